// Bout en bout, interface responsable : le vrai binaire dans un dossier neuf,
// entrée fournie d'avance (ou tapée dans un pseudo-terminal) ; sortie, erreur,
// statut et fichiers comparés octet pour octet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bout_en_bout.h"
#include "magasin_panne.h"
#include "textes.h"

namespace fs = std::filesystem;

namespace {

// MENU, ERREUR_MENU and AU_MENU are references to strings defined in the shared headers. No text
// is copied here, so a change of wording there reaches the expected screens built from them in
// this suite.
const std::string& MENU = MENU_RESPONSABLE;
const std::string& ERREUR_MENU = ERREUR_MENU_RESPONSABLE;
// Kept apart from CLIENTS_SAUVES because the two saves succeed or fail independently. With a
// folder in place of the catalogue, just the clients line is expected; with a folder in place of
// the registry, just this one.
const std::string ARTICLES_SAUVES = "Sauvegarde des articles effectuée.\n";
const std::string CLIENTS_SAUVES = "Sauvegarde des clients effectuée.\n";
// End of a visit in which choice 12 manages both saves: articles first, then clients, then the
// farewell. It is concatenated during static initialisation from the two strings above, so they
// must stay defined before it. Cases where a save fails spell out the remaining parts themselves.
const std::string SAUVEGARDES = ARTICLES_SAUVES + CLIENTS_SAUVES + AU_REVOIR;

const std::string& AU_MENU = AU_MENU_RESPONSABLE;

// Mis en forme à la main : la sauvegarde les réécrit à ses formats.
const std::string CATALOGUE = "101 35 25 8.9\n  102\t2.5 3 12.99";
// Each number comes back with two decimals and fixed separators: the weight 35 is written as a
// tab, two spaces and 35.00, while the volume and price have a tab and one space. The input above
// has no final newline, so the last record must be read at the end of the file; the written form
// gains one.
const std::string CATALOGUE_ECRIT =
    "\t 101\t  35.00\t 25.00\t 8.90\n\t 102\t  2.50\t 3.00\t 12.99\n";
// Like the catalogue, this input differs from its saved form (12.5 becomes 12.50, and a final
// newline appears). A visit that quits without really rewriting the registry is therefore noticed.
const std::string REGISTRE = "1 0 0\n2 12.5 1";
const std::string REGISTRE_ECRIT = "1 0.00 0\n2 12.50 1\n";

using Noms = std::vector<std::string>;

// Builds the three data files of a run. For each argument, std::nullopt means the file does not
// exist, while an empty string means it exists and is empty; the program treats the two
// differently, since a missing table is reported and an empty one is not. The password comes
// first, so a login test can vary it alone.
std::vector<Fichier> donnees(std::optional<std::string> mdp = MDP_EXEMPLE,
                             std::optional<std::string> articles = CATALOGUE,
                             std::optional<std::string> clients = REGISTRE) {
    return {{ARTICLES, std::move(articles)}, {CLIENTS, std::move(clients)}, {MDP, std::move(mdp)}};
}

// Les deux fichiers tels que le choix 12 les écrit.
std::vector<Fichier> reecrits() { return {{ARTICLES, CATALOGUE_ECRIT}, {CLIENTS, REGISTRE_ECRIT}}; }

// Makes the program's file writes fail. The cases that use it expect a "File too large" message
// for each file the visit tries to write, exit status 3, and no "saved" line.
OptionsExecution sansFichiers() {
    OptionsExecution options;
    options.fichiersInterdits = true;
    return options;
}

void ecrireDonnees(const DossierTemporaire& d) {
    // The dereference needs a value in every entry. That holds because donnees() is called with
    // its defaults, which fill all three files; if a default became std::nullopt, this line would
    // have to skip the missing entries.
    for (const Fichier& f : donnees()) d.ecrire(f.nom, *f.contenu);
}

// Each row is one visit to the login screen with a given password file. Every input gets a final
// 12: after a good password the menu reads it and saves both tables, while after a refusal the
// program has already stopped. A second password prompt would change the expected screen, which is
// how the single attempt is checked.
TEST(Connexion, UnSeulEssai) {
    struct CasConnexion {
        std::string nom;
        std::string mdp, entree;
        // Selects the whole expected outcome: welcome, menu and both tables rewritten when true,
        // the refusal text and no listed file change when false.
        bool entre;
        bool illisible = false;  // pas un mot suivi d'un entier : signalé
    };
    // Thirty bytes: the 26 letters, then abcd. The rows that use it store it with shift 0, so the
    // stored and typed words are identical and length alone is tested. Typing all 30 against a
    // stored 29 must fail, which rules out comparing a shortened copy.
    const std::string trente = "abcdefghijklmnopqrstuvwxyzabcd";
    // The rows fit one rule: a lowercase letter becomes 'a' + (position + shift) % 26, with a
    // 32-bit sum and a remainder that keeps its sign. With 29, p gives (15 + 29) % 26 = 18, so s.
    // With -3, a gives -3, so ^, three places before a. With 2147483647, a gives 23, so x, but for
    // b the sum wraps to -2147483648, whose remainder -24 gives I. Other characters are stored
    // unchanged. The null-byte row passes an explicit length because a plain literal would stop at
    // the first zero.
    const std::vector<CasConnexion> connexions = {
        {"bon mot de passe", MDP_EXEMPLE, ENTRE, true},
        {"1abc : abc est le mot de passe", MDP_EXEMPLE, "1patron\n", true},
        {"mot tapé avec le choix", MDP_EXEMPLE, "1 patron\n", true},
        {"casse", MDP_EXEMPLE, "1\nPatron\n", false},
        {"préfixe", MDP_EXEMPLE, "1\npatro\n", false},
        {"plus long", MDP_EXEMPLE, "1\npatronne\n", false},
        {"mot stocké tapé tel quel", MDP_EXEMPLE, "1\nsdwurq\n", false},
        {"fichier vide", "", ENTRE, false, true},
        {"mot sans décalage", "sdwurq", ENTRE, false, true},
        {"mot puis blancs", "sdwurq \n", ENTRE, false, true},
        {"décalage qui n'est pas un nombre", "sdwurq x", ENTRE, false, true},
        {"décalage d'abord", "3 sdwurq", ENTRE, false, true},
        {"octets nuls", std::string("\0\0\0\0", 4), ENTRE, false, true},
        {"décalage hors des 32 bits : saturé", "sdwurq 99999999999", ENTRE, false},
        // Sans décalage lu, aucun décalage ne s'applique : le mot stocké lui-même est refusé.
        {"sans décalage, le mot stocké tapé", "sdwurq", "1\nsdwurq\n", false, true},
        {"décalage qui n'est pas un nombre, le mot stocké tapé", "sdwurq x", "1\nsdwurq\n", false,
         true},
        {"décalage d'abord, le premier mot tapé", "3 sdwurq", "1\n3\n", false, true},
        {"plusieurs blancs", "sdwurq   3", ENTRE, true},
        {"retour à la ligne entre les deux", "sdwurq\n3", ENTRE, true},
        {"retour à la ligne final", "sdwurq 3\n", ENTRE, true},
        {"suite ignorée", "sdwurq 3 et la suite", ENTRE, true},
        {"décalage 29", "sdwurq 29", ENTRE, true},
        {"décalage 29 mal appliqué", "sdwurq 29", "1\nmdwurq\n", false},
        {"décalage négatif", "^_`uvw -3", "1\nabcxyz\n", true},
        {"décalage près du plus grand int32", "xIa 2147483647", "1\nabz\n", true},
        {"mot stocké de 30 octets", trente + " 0", "1\n" + trente + "\n", true},
        {"30 octets tapés, les 29 premiers stockés", trente.substr(0, 29) + " 0",
         "1\n" + trente + "\n", false},
        {"autres caractères que des lettres", "s@vv-1é 3", "1\np@ss-1é\n", true},
        // La marque d'ordre des octets en tête n'est pas une donnée ; ailleurs, si.
        {"marque d'ordre des octets en tête", "\xEF\xBB\xBF" + MDP_EXEMPLE, ENTRE, true},
        {"marque d'ordre des octets deux fois", "\xEF\xBB\xBF\xEF\xBB\xBF" + MDP_EXEMPLE, ENTRE,
         false},
        {"marque d'ordre des octets après un blanc", " \xEF\xBB\xBF" + MDP_EXEMPLE, ENTRE, false},
    };
    std::vector<CasBoutEnBout> cas;
    // The designated initialisers here and in the other tables must follow the declaration order
    // of CasBoutEnBout, as C++20 requires; fields left out keep their defaults. A shift that is
    // too large is refused without a message, whereas a missing or non-numeric one also reports an
    // unreadable record, hence the separate flag for .erreur.
    for (const CasConnexion& c : connexions)
        cas.push_back(
            {.nom = c.nom,
             .fichiers = donnees(c.mdp),
             .entree = c.entree + "12\n",
             .sortie = CONNEXION + (c.entre ? BIENVENUE + MENU + INVITE_MENU + SAUVEGARDES : REFUS),
             .erreur = c.illisible ? "donnee/mdp.txt : enregistrement illisible\n" : "",
             .apres = c.entre ? reecrits() : std::vector<Fichier>{}});
    jouer(cas);
}

TEST(Connexion, RefusSansRienLireNiEcrire) {
    // Two different endings are told apart: REFUS when a password was read and does not match,
    // SANS_MDP when the file is missing, is a folder or fails while being read. The folder case
    // creates its directory in .preparer, because .fichiers describes regular files, and lists in
    // .donnee the names found in the data folder.
    jouer({
        // Sans catalogue ni registre, aucun « fopen » : ils ne sont pas lus.
        {.nom = "mot de passe refusé",
         .fichiers = {{MDP, MDP_EXEMPLE}},
         .entree = "1\nautre\n",
         .sortie = CONNEXION + REFUS},
        {.nom = "pas de fichier du mot de passe",
         .fichiers = donnees(std::nullopt),
         .entree = ENTRE,
         .sortie = CONNEXION + SANS_MDP},
        {.nom = "un dossier à la place du fichier",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}},
         .entree = ENTRE,
         .sortie = CONNEXION + SANS_MDP,
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / MDP); },
         .donnee = Noms{"articles.txt", "client.txt", "mdp.txt"}},
        // Ouvert, puis illisible : un problème de fichier, non un mot refusé.
        {.nom = "erreur de lecture du fichier du mot de passe",
         .fichiers = donnees(),
         .entree = ENTRE,
         .sortie = CONNEXION + SANS_MDP,
         .options = sousPannes({{"MAGASIN_PANNE", "read:donnee/mdp.txt:EIO"}})},
    });
}

// Checks which inputs the menu accepts as a number from 0 to 12. The login and first menu are
// common to all rows, so a row holds just the text printed between that first menu and the final
// save messages; an empty text means that 12 was accepted at once.
TEST(MenuResponsable, ChoixValideDeZeroADouze) {
    struct CasMenu {
        std::string nom, entree, sortie;
    };
    // After a refusal the menu is shown again followed by ERREUR_MENU, without INVITE_MENU,
    // whereas choice 0 prints its message and then the ordinary menu and prompt. In the 12.5 row
    // the number stops at the dot: 12 is obeyed and the program ends before .5 could be read as
    // another choice.
    std::vector<CasMenu> menus = {
        {"12 d'emblée", ENTRE + "12\n", ""},
        {"choix tapé avec le mot de passe", "1\npatron 12\n", ""},
        {"0 : message puis le menu", ENTRE + "0\n12\n", CHOIX_ZERO + MENU + INVITE_MENU},
        {"refus qui vide la ligne", ENTRE + "13 12\n12\n", MENU + ERREUR_MENU},
        {"deux refus", ENTRE + "x\n13\n12\n", MENU + ERREUR_MENU + MENU + ERREUR_MENU},
        {"signe plus", ENTRE + "+12\n", ""},
        {"12.5 : .5 reste sans effet", ENTRE + "12.5\n", ""},
    };
    // Values just outside both ends of the range, text, a lone sign, and numbers too large for 32
    // bits in both directions. All must give exactly one refusal; an overflowing number that
    // wrapped round into 0 to 12 would show up here as an accepted choice.
    for (const char* choix : {"13", "-1", "abc", "-", "99999999999", "-99999999999"})
        menus.push_back(
            {std::string("refusé ") + choix, ENTRE + choix + "\n12\n", MENU + ERREUR_MENU});
    std::vector<CasBoutEnBout> cas;
    for (const CasMenu& c : menus)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(),
                       .entree = c.entree,
                       .sortie = AU_MENU + c.sortie + SAUVEGARDES,
                       .apres = reecrits()});
    jouer(cas);
}

// Covers what choice 12 writes back when the tables were read fully, partly or not at all. The
// part of a file that could not be read must survive the save, and a failure on one file must not
// prevent the other from being written.
TEST(Quitter, SauvegardeLesDeuxFichiers) {
    std::string cent2;
    // The table holds 100 articles, so of these 102 lines the last two stay outside it and are
    // reported with "Tableau plein". They must still be in the file after the save. The lines
    // already use the program's own output format, so the whole file can be compared with the same
    // string.
    for (int i = 1; i <= 102; ++i) cent2 += "\t " + std::to_string(i) + "\t  1.50\t 2.00\t 3.46\n";
    // Reading stops at the first bad record, and everything from there on is kept as raw text. In
    // the comma case, record 7 is read, " 8 1,5 1 1" is reported as record 2, and the valid record
    // 9 after it is also kept unparsed, leading space included. Missing files are created empty. A
    // failed save gives status 3, even if the other table was written.
    jouer({
        {.nom = "tables vides",
         .fichiers = donnees(MDP_EXEMPLE, "", ""),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES},
        {.nom = "fichiers absents : écrits vides",
         .fichiers = donnees(MDP_EXEMPLE, std::nullopt, std::nullopt),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES,
         .erreur = FICHIER_ABSENT + FICHIER_ABSENT,
         .apres = {{ARTICLES, ""}, {CLIENTS, ""}}},
        {.nom = "catalogue lu en partie : la suite gardée telle quelle, sans copie",
         .fichiers = donnees(MDP_EXEMPLE, "101 1 1 1\n102 1"),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES,
         .erreur = illisible(ARTICLES, 2),
         .apres = {{ARTICLES, "\t 101\t  1.00\t 1.00\t 1.00\n102 1"},
                   {ARTICLES + ".bak", std::nullopt},
                   {CLIENTS, REGISTRE_ECRIT}}},
        // Au format du programme, 102 articles reviennent octet pour octet, et le registre
        // garde sa partie non lue, même sans un seul enregistrement lu.
        {.nom = "102 articles et un registre à entête : rendus tels quels",
         .fichiers = donnees(MDP_EXEMPLE, cent2, "numero cagnotte etat\n1 0 0\n"),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES,
         .erreur = "Tableau plein" + illisible(CLIENTS, 1),
         .apres = {{ARTICLES, cent2}, {CLIENTS, "numero cagnotte etat\n1 0 0\n"}}},
        {.nom = "une virgule au catalogue, 101 clients : rendus tels quels",
         .fichiers = donnees(MDP_EXEMPLE, "\t 7\t  1.00\t 1.00\t 1.00\n 8 1,5 1 1\n9 1 1 1",
                             lignesClients(1, 101)),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES,
         .erreur = illisible(ARTICLES, 2) + "Tableau plein",
         .apres = {{ARTICLES, "\t 7\t  1.00\t 1.00\t 1.00\n 8 1,5 1 1\n9 1 1 1"},
                   {CLIENTS, lignesClients(1, 101)}}},
        {.nom = "marques d'ordre des octets en tête : jamais réécrites",
         .fichiers = donnees(MDP_EXEMPLE, "\xEF\xBB\xBF" + CATALOGUE, "\xEF\xBB\xBF" + REGISTRE),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES,
         .apres = reecrits()},
        {.nom = "toute écriture de fichier échoue",
         .fichiers = donnees(),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + AU_REVOIR,
         .erreur = "donnee/articles.txt: File too large\ndonnee/client.txt: File too large\n",
         .statut = 3,
         .options = sansFichiers()},
        // Un dossier ne se relit pas : sa sauvegarde ne se fait pas, l'autre fichier
        // est quand même écrit.
        {.nom = "un dossier à la place du catalogue",
         .fichiers = {{CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}},
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + CLIENTS_SAUVES + AU_REVOIR,
         .erreur = "donnee/articles.txt: Is a directory\n" + nonRelu(ARTICLES, "Is a directory"),
         .statut = 3,
         .apres = {{CLIENTS, REGISTRE_ECRIT}},
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / ARTICLES); },
         .donnee = Noms{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "un dossier à la place du registre",
         .fichiers = {{ARTICLES, CATALOGUE}, {MDP, MDP_EXEMPLE}},
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + ARTICLES_SAUVES + AU_REVOIR,
         .erreur = "donnee/client.txt: Is a directory\n" + nonRelu(CLIENTS, "Is a directory"),
         .statut = 3,
         .apres = {{ARTICLES, CATALOGUE_ECRIT}},
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / CLIENTS); },
         .donnee = Noms{"articles.txt", "client.txt", "mdp.txt"}},
    });
}

// Runs choice 11 through its questions, then leaves with 12. The answers to the first question are
// 0 for yes and 1 for no; anything else is refused and the rest of its line is dropped. Whatever
// the outcome, the visit returns to the menu.
TEST(ChangementDeMotDePasse, ChaqueBranche) {
    struct CasMdp {
        std::string nom, entree, sortie, erreur;
        // Expected content of the password file: the shifted word, a space and the shift as typed,
        // without a final newline. For example secret with 5 is stored as "xjhwjy 5", and abc with
        // 29 as "def 29": the shift itself is not reduced modulo 26.
        std::optional<std::string> mdp;  // absent : le fichier reste tel quel
    };
    // Exactly the longest password accepted, 20 bytes. With one more letter the change is
    // abandoned right after the first question: no confirmation is asked, and what remains on the
    // line goes to the menu, which is why "u 0" then triggers choice 0.
    const std::string vingt = "abcdefghijklmnopqrst";
    // Shows that the limit counts bytes, not characters: é takes two bytes in UTF-8, so ten reach
    // 20 and are accepted, and eleven make 22 and are refused. These bytes are not letters to be
    // shifted, so the word is stored unchanged in front of its shift.
    const std::string e10 = "éééééééééé";  // 10 caractères, 20 octets
    // When the confirmation differs, the shift is still asked for and read before the failure is
    // announced. The 5 in those rows is needed: without it the following 12 would be taken as the
    // shift. In the refused shifts row, "x 4" loses its 4 with the rest of the line, so 3 is the
    // shift used.
    const std::vector<CasMdp> changements = {
        {"non", "1\n", QUITTE_MDP, "", {}},
        {"réponses refusées",
         "2\n-1\nx\n1\n",
         ERREUR_OUI_NON_MDP + ERREUR_OUI_NON_MDP + ERREUR_OUI_NON_MDP + QUITTE_MDP,
         "",
         {}},
        {"refus qui vide la ligne", "2 0\n1\n", ERREUR_OUI_NON_MDP + QUITTE_MDP, "", {}},
        {"oui", "0\nsecret\nsecret\n5\n", QUESTIONS_MDP + MODIFIE, "", "xjhwjy 5"},
        {"deux mots sur la ligne", "0\nsecret secret\n5\n", QUESTIONS_MDP + MODIFIE, "",
         "xjhwjy 5"},
        {"décalage 0", "0\nabc\nabc\n0\n", QUESTIONS_MDP + MODIFIE, "", "abc 0"},
        {"décalage 29", "0\nabc\nabc\n29\n", QUESTIONS_MDP + MODIFIE, "", "def 29"},
        {"décalages refusés", "0\nabc\nabc\n-1\nx 4\n3\n",
         QUESTIONS_MDP + ERREUR_DECALAGE + ERREUR_DECALAGE + MODIFIE, "", "def 3"},
        {"20 octets", "0\n" + vingt + "\n" + vingt + "\n1\n", QUESTIONS_MDP + MODIFIE, "",
         "bcdefghijklmnopqrstu 1"},
        {"21 octets", "0\n" + vingt + "u\n", INVITE_NOUVEAU + TROP_LONG, "", {}},
        {"21 octets : le menu lit la suite de la ligne",
         "0\n" + vingt + "u 0\n",
         INVITE_NOUVEAU + TROP_LONG + MENU + INVITE_MENU + CHOIX_ZERO,
         "",
         {}},
        {"10 caractères accentués", "0\n" + e10 + "\n" + e10 + "\n3\n", QUESTIONS_MDP + MODIFIE, "",
         e10 + " 3"},
        {"11 caractères accentués", "0\n" + e10 + "é\n", INVITE_NOUVEAU + TROP_LONG, "", {}},
        {"autres caractères que des lettres", "0\np@ss-1é\np@ss-1é\n3\n", QUESTIONS_MDP + MODIFIE,
         "", "s@vv-1é 3"},
        {"confirmation d'une autre lettre",
         "0\nsecret\nsecreu\n5\n",
         QUESTIONS_MDP + ECHEC_CHANGEMENT,
         DIFFERENTS,
         {}},
        {"confirmation d'une autre casse",
         "0\nsecret\nSecret\n5\n",
         QUESTIONS_MDP + ECHEC_CHANGEMENT,
         DIFFERENTS,
         {}},
        {"confirmation plus longue",
         "0\nsecret\nsecrets\n5\n",
         QUESTIONS_MDP + ECHEC_CHANGEMENT,
         DIFFERENTS,
         {}},
    };
    std::vector<CasBoutEnBout> cas;
    for (const CasMdp& c : changements) {
        // Both tables are rewritten by the final 12 whatever happened to the password, so each row
        // starts from them and adds the password file just when it changes.
        std::vector<Fichier> apres = reecrits();
        if (c.mdp) apres.push_back({MDP, *c.mdp});
        // Le fichier remplacé est en 0644 : le nouveau est en 0600 quoi qu'il en soit.
        const unsigned mode = c.mdp ? 0600u : 0644u;
        // The input and screen of the row are framed by the login, choice 11 and the final save.
        // .preparer sets the old file to 0644 so that a replacement can be recognised by its mode
        // as well as its content. The check captures mode by value because it runs inside jouer,
        // once this iteration's variables are gone.
        cas.push_back(
            {.nom = c.nom,
             .fichiers = donnees(),
             .entree = ENTRE + "11\n" + c.entree + "12\n",
             .sortie = AU_MENU + ENTREE_MDP + c.sortie + MENU + INVITE_MENU + SAUVEGARDES,
             .erreur = c.erreur,
             .apres = apres,
             .preparer = [](const DossierTemporaire& d) { chmod((d.chemin / MDP).c_str(), 0644); },
             .verifier =
                 [mode](const DossierTemporaire& d) { EXPECT_EQ(droits(d.chemin / MDP), mode); }});
    }
    // L'écriture échoue après la création du temporaire, qui ne reste pas.
    cas.push_back({.nom = "écriture impossible",
                   .fichiers = donnees(),
                   .entree = ENTRE + "11\n0\nsecret\nsecret\n5\n12\n",
                   .sortie = AU_MENU + ENTREE_MDP + QUESTIONS_MDP + ECHEC_CHANGEMENT + MENU +
                             INVITE_MENU + AU_REVOIR,
                   .erreur = "donnee/mdp.txt: File too large\n"
                             "donnee/articles.txt: File too large\n"
                             "donnee/client.txt: File too large\n",
                   .statut = 3,
                   .options = sansFichiers()});
    // In the last case the failed password change does not end the visit: the menu returns, 12 is
    // accepted, and the two tables then fail in turn, which gives the three messages in that
    // order.
    jouer(cas);
}

// Keeps one folder through four runs, so the later logins read the password file really written by
// the first run instead of a prepared one.
TEST(ChangementDeMotDePasse, LaConnexionSuivanteVeutLeNouveau) {
    DossierTemporaire d;
    ecrireDonnees(d);
    Execution r = executer(d.chemin, ENTRE + "11\n0\nsecret\nsecret\n5\n12\n");
    // Stops the test at once if the change did not go through, since the logins below would then
    // fail for a reason unrelated to what they check.
    ASSERT_EQ(r.statut, 0) << r.erreur;
    // The new word must open the menu, and the old one must not. The third entry is the stored
    // form itself: the typed word is shifted before being compared, so typing what the file
    // contains is refused.
    struct {
        const char* mot;
        bool entre;
    } connexions[] = {{"secret", true}, {"patron", false}, {"xjhwjy", false}};
    for (const auto& c : connexions) {
        // The final 12 lets the accepted visit save and stop. For the refused ones it stays
        // unread, because the program ends after a single attempt.
        r = executer(d.chemin, "1\n" + std::string(c.mot) + "\n12\n");
        EXPECT_EQ(r.sortie,
                  CONNEXION + (c.entre ? BIENVENUE + MENU + INVITE_MENU + SAUVEGARDES : REFUS))
            << c.mot;
        // A refused login also ends with status 0. In this suite status 3 goes with a write that
        // failed or was not confirmed, and 2 with the end of the input.
        EXPECT_EQ(r.statut, 0) << c.mot;
    }
    // Read after all the logins, so it also shows that neither an accepted visit nor a refused one
    // alters the password file.
    EXPECT_EQ(d.lire(MDP), "xjhwjy 5");
}

// Les lignes du catalogue et du registre, par leurs valeurs telles que le
// programme les écrit (deux décimales).
struct ArticleTexte {
    // Kept as text rather than numbers, so that the expected output never goes through a number
    // formatter of its own. Values must be given with two decimals, because the same strings serve
    // for the input file, the screen and the saved file.
    std::string ref, poids, volume, prix;
};
struct ClientTexte {
    // The state is text as well, which lets a test put unusual values such as 2 or -1 in the
    // registry.
    std::string num, cagnotte, etat;
};
using Articles = std::vector<ArticleTexte>;
using Clients = std::vector<ClientTexte>;

// A101, A102 and A103 form the default catalogue, in this order. Their values all differ, so a
// deletion or change applied to the wrong row shows in the comparison.
const ArticleTexte A101{"101", "35.00", "25.00", "8.90"};
const ArticleTexte A102{"102", "2.50", "3.00", "12.99"};
const ArticleTexte A103{"103", "1.00", "2.00", "3.00"};
const ClientTexte C1{"1", "0.00", "0"};
// The suspended client of the default registry, with a balance that is not zero. Both matter in
// the tests that look for values wrongly carried over to another row.
const ClientTexte C2{"2", "12.50", "1"};
const ClientTexte C3{"3", "4.20", "0"};

// Writes the catalogue as input, with single spaces, which is deliberately not the layout produced
// by articlesEcrits. For a catalogue that is not empty, a visit that failed to rewrite the file
// would therefore leave text that does not match.
std::string fichierArticles(const Articles& articles) {
    std::string texte;
    for (const ArticleTexte& a : articles)
        texte += a.ref + " " + a.poids + " " + a.volume + " " + a.prix + "\n";
    return texte;
}

// Layout written by choice 12: the weight has two spaces after its tab, the other columns one. For
// A102 this gives a tab, " 102", a tab, "  2.50", a tab, " 3.00", a tab and " 12.99".
std::string articlesEcrits(const Articles& articles) {
    std::string texte;
    for (const ArticleTexte& a : articles)
        texte += "\t " + a.ref + "\t  " + a.poids + "\t " + a.volume + "\t " + a.prix + "\n";
    return texte;
}

// Le fichier des clients s'écrit comme il se lit ici.
std::string fichierClients(const Clients& clients) {
    std::string texte;
    for (const ClientTexte& c : clients) texte += c.num + " " + c.cagnotte + " " + c.etat + "\n";
    return texte;
}

// n articles numérotés de 1 à n.
Articles articlesEnSerie(int n) {
    Articles articles;
    // All rows have the same values, so adding article 100 with 1, 1 and 1 to a series of 99 gives
    // exactly articlesEnSerie(100). The test of the capacity limit relies on this.
    for (int i = 1; i <= n; ++i) articles.push_back({std::to_string(i), "1.00", "1.00", "1.00"});
    return articles;
}

const std::string ENTETE_ARTICLES = "\t Ref\t Poids\t Volume\t Prix\n";
const std::string ENTETE_CLIENTS = "\t NumClient\t Cagnotte\t Etat\n";

// Expected screen of choice 1. Each article is followed by a blank line, and an empty catalogue
// still shows the title and the column headings, with no special message.
std::string listeArticles(const Articles& articles) {
    std::string texte = "\t Liste des articles\n\n" + ENTETE_ARTICLES;
    for (const ArticleTexte& a : articles)
        texte += "\t " + a.ref + "\t  " + a.poids + "\t  " + a.volume + "\t  " + a.prix + "\n\n";
    return texte;
}

// Une espace de moins que la liste après les deuxième et troisième tabulations.
std::string unArticle(const ArticleTexte& a) {
    return ENTETE_ARTICLES + "\t " + a.ref + "\t " + a.poids + "\t " + a.volume + "\t  " + a.prix +
           "\n\n";
}

// Shared by the list and the single client view, which print this row identically, unlike the two
// article views. The columns are separated by two tabs.
std::string ligneClient(const ClientTexte& c) {
    return "\t " + c.num + "\t\t " + c.cagnotte + "\t\t " + c.etat + "\n\n";
}

// Unlike the article list, there is no blank line between the title and the headings, and a
// closing line ends the list even when the registry is empty.
std::string listeClients(const Clients& clients) {
    std::string texte = "\t Liste des clients\n" + ENTETE_CLIENTS;
    for (const ClientTexte& c : clients) texte += ligneClient(c);
    return texte + "\t Fin de la liste !\n";
}

std::string unClient(const ClientTexte& c) { return ENTETE_CLIENTS + ligneClient(c); }

// Un écran suivi du menu, qui revient après chaque choix.
std::string puisMenu(const std::string& ecran) { return ecran + MENU + INVITE_MENU; }

// Une visite : connexion, les choix de `entree`, puis 12, qui écrit les deux
// tables telles qu'elles sont alors.
struct CasAdmin {
    std::string nom;
    Articles articles = {A101, A102, A103};
    // Le registre : son fichier, qui s'écrit comme il se lit ici.
    std::string clients = fichierClients({C1, C2, C3});
    // Must consume exactly the questions it triggers: a missing answer would take the final 12 as
    // a reply, and a surplus one would be read as a menu choice.
    std::string entree;  // après la connexion, avant le 12 final
    // Normally built with puisMenu, because the menu must be back on screen before the final 12 is
    // read.
    std::string sortie;  // entre le premier menu et le dernier
    std::string erreur{};
    // Absent and empty do not mean the same: to expect a table that ends up empty, give an empty
    // Articles, or an empty string for clientsApres. Leaving the field out claims that the
    // contents did not change.
    std::optional<Articles> articlesApres{};  // absent : tels que lus
    std::optional<std::string> clientsApres{};
};

// Turns each visit into a full case. It expects both save messages every time, so a visit where a
// save fails, or where a table file is missing, must call jouer directly. The catalogue given must
// fit in the 100 rows: lines beyond them are kept in their input format, which articlesEcrits
// would not reproduce.
void jouerAdmin(const std::vector<CasAdmin>& visites) {
    std::vector<CasBoutEnBout> cas;
    for (const CasAdmin& c : visites)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(MDP_EXEMPLE, fichierArticles(c.articles), c.clients),
                       .entree = ENTRE + c.entree + "12\n",
                       .sortie = AU_MENU + c.sortie + SAUVEGARDES,
                       .erreur = c.erreur,
                       .apres = {{ARTICLES, articlesEcrits(c.articlesApres.value_or(c.articles))},
                                 {CLIENTS, c.clientsApres.value_or(c.clients)}}});
    jouer(cas);
}

// Deux lignes de même référence ou de même numéro, lues du fichier.
const ArticleTexte A101_BIS{"101", "7.00", "8.00", "9.00"};
// The two rows numbered 101 have different values, and A101 comes first. The tests can thus tell
// which one was shown, changed or deleted, and that the other was left alone.
const Articles AVEC_DOUBLON = {A101, A102, A101_BIS};
const ClientTexte C7{"7", "1.00", "0"};
const ClientTexte C7_BIS{"7", "2.00", "1"};
// The first client 7 is active and the second suspended, with different balances. The question
// asked by choice 9 already reveals which of the two was found.
const std::string CLIENTS_DOUBLON = fichierClients({C7, C7_BIS});

TEST(Catalogue, ListeEtUnArticle) {
    // In the refused references case, 0, "-5 101" and abc each cost one error message, then 103 is
    // found. If the rest of a refused line were kept, 101 would be taken as the answer and the
    // wrong article shown.
    jouerAdmin({
        {.nom = "liste", .entree = "1\n", .sortie = puisMenu(listeArticles({A101, A102, A103}))},
        {.nom = "liste vide",
         .articles = {},
         .entree = "1\n",
         .sortie = puisMenu(listeArticles({}))},
        {.nom = "un article",
         .entree = "2\n102\n",
         .sortie = puisMenu(Q_RECHERCHE + unArticle(A102))},
        {.nom = "article absent",
         .entree = "2\n104\n",
         .sortie = puisMenu(Q_RECHERCHE + INTROUVABLE)},
        {.nom = "catalogue vide",
         .articles = {},
         .entree = "2\n101\n",
         .sortie = puisMenu(Q_RECHERCHE + INTROUVABLE)},
        {.nom = "références refusées, le reste de la ligne perdu",
         .entree = "2\n0\n-5 101\nabc\n103\n",
         .sortie =
             puisMenu(Q_RECHERCHE + E_RECHERCHE + E_RECHERCHE + E_RECHERCHE + unArticle(A103))},
        {.nom = "doublon : le premier",
         .articles = AVEC_DOUBLON,
         .entree = "2\n101\n",
         .sortie = puisMenu(Q_RECHERCHE + unArticle(A101))},
    });
}

TEST(Catalogue, Ajout) {
    // The result of typing 1.5, 2 and 3.456: the price is rounded to 3.46 when displayed and
    // saved.
    const ArticleTexte nouveau{"104", "1.50", "2.00", "3.46"};
    // Choice 5, then the reference, weight, volume and price, in the order in which they are
    // asked.
    const std::string ajout = "5\n104\n1.5\n2\n3.456\n";
    // Each question is repeated until its own answer is valid. In the refused values case the
    // reference fails twice (0 and -1), the weight twice (0 and -2), the volume once (nan) and the
    // price three times (-0.5, inf, x). A comma counts as a decimal point, even in front: ",5"
    // gives 0.50. A known reference ends the addition after one question, and in a full catalogue
    // the message is then PLEIN, not ARTICLE_EXISTANT.
    jouerAdmin({
        {.nom = "nouvel article, en dernier",
         .entree = ajout + "1\n",
         .sortie = puisMenu(QUESTIONS_AJOUT) + puisMenu(listeArticles({A101, A102, A103, nouveau})),
         .articlesApres = Articles{A101, A102, A103, nouveau}},
        {.nom = "catalogue vide",
         .articles = {},
         .entree = ajout,
         .sortie = puisMenu(QUESTIONS_AJOUT),
         .articlesApres = Articles{nouveau}},
        {.nom = "référence existante : une seule question",
         .entree = "5\n102\n",
         .sortie = puisMenu(Q_AJOUT_REF),
         .erreur = ARTICLE_EXISTANT},
        {.nom = "valeurs refusées, le reste de la ligne perdu",
         .entree = "5\n0\n-1 104\n104\n0 9\n-2\n1.5\nnan\n2\n-0.5\ninf\nx\n3.456\n",
         .sortie = puisMenu(Q_AJOUT_REF + E_AJOUT_REF + E_AJOUT_REF + Q_AJOUT_POIDS +
                            E_AJOUT_POIDS + E_AJOUT_POIDS + Q_AJOUT_VOLUME + E_AJOUT_VOLUME +
                            Q_AJOUT_PRIX + E_AJOUT_PRIX + E_AJOUT_PRIX + E_AJOUT_PRIX),
         .articlesApres = Articles{A101, A102, A103, nouveau}},
        {.nom = "valeurs à virgule",
         .entree = "5\n104\n1,5\n,5\n6,75\n",
         .sortie = puisMenu(QUESTIONS_AJOUT),
         .articlesApres = Articles{A101, A102, A103, {"104", "1.50", "0.50", "6.75"}}},
        {.nom = "deux ajouts : chacun part de zéro",
         .entree = ajout + "5\n105\n1\n1\n1\n",
         .sortie = puisMenu(QUESTIONS_AJOUT) + puisMenu(QUESTIONS_AJOUT),
         .articlesApres = Articles{A101, A102, A103, nouveau, {"105", "1.00", "1.00", "1.00"}}},
        // Plein : refusé après toutes les questions, avant le test du doublon.
        {.nom = "100 articles : refusé",
         .articles = articlesEnSerie(100),
         .entree = "5\n200\n1\n1\n1\n",
         .sortie = puisMenu(QUESTIONS_AJOUT),
         .erreur = PLEIN},
        {.nom = "100 articles, référence existante",
         .articles = articlesEnSerie(100),
         .entree = "5\n50\n",
         .sortie = puisMenu(Q_AJOUT_REF),
         .erreur = PLEIN},
        {.nom = "99 articles : accepté",
         .articles = articlesEnSerie(99),
         .entree = "5\n100\n1\n1\n1\n",
         .sortie = puisMenu(QUESTIONS_AJOUT),
         .articlesApres = articlesEnSerie(100)},
    });
}

TEST(Catalogue, SuppressionEtModification) {
    const ArticleTexte modifie{"102", "9.00", "8.00", "7.00"};
    // Deletion closes the gap and keeps the order. The case that recreates 103 lists no expected
    // catalogue because 1, 2 and 3 restore exactly A103. In "1.5,3" the weight stops at the comma,
    // since a number has one decimal mark; ",3" is then read as the volume 0.30, and 9,25 is the
    // price. Deleting asks for no confirmation, and modifying reads its three values before
    // searching for the reference.
    jouerAdmin({
        {.nom = "supprime le premier",
         .entree = "6\n101\n",
         .sortie = puisMenu(Q_SUPPRESSION),
         .articlesApres = Articles{A102, A103}},
        {.nom = "supprime celui du milieu",
         .entree = "6\n102\n1\n",
         .sortie = puisMenu(Q_SUPPRESSION) + puisMenu(listeArticles({A101, A103})),
         .articlesApres = Articles{A101, A103}},
        {.nom = "supprime le dernier",
         .entree = "6\n103\n",
         .sortie = puisMenu(Q_SUPPRESSION),
         .articlesApres = Articles{A101, A102}},
        // Sa ligne reste au-delà du catalogue, que ni la recherche ni l'ajout ne lisent.
        {.nom = "supprime le dernier : introuvable ensuite, puis recréé",
         .entree = "6\n103\n2\n103\n5\n103\n1\n2\n3\n",
         .sortie = puisMenu(Q_SUPPRESSION) + puisMenu(Q_RECHERCHE + INTROUVABLE) +
                   puisMenu(QUESTIONS_AJOUT)},
        {.nom = "supprime un absent",
         .entree = "6\n104\n",
         .sortie = puisMenu(Q_SUPPRESSION),
         .erreur = NON_TROUVE},
        {.nom = "supprime dans un catalogue vide",
         .articles = {},
         .entree = "6\n101\n",
         .sortie = puisMenu(Q_SUPPRESSION),
         .erreur = NON_TROUVE},
        {.nom = "supprime : références refusées",
         .entree = "6\n0\nx 101\n103\n",
         .sortie = puisMenu(Q_SUPPRESSION + E_AJOUT_REF + E_AJOUT_REF),
         .articlesApres = Articles{A101, A102}},
        {.nom = "doublon : le premier supprimé, le second devient visible",
         .articles = AVEC_DOUBLON,
         .entree = "6\n101\n2\n101\n",
         .sortie = puisMenu(Q_SUPPRESSION) + puisMenu(Q_RECHERCHE + unArticle(A101_BIS)),
         .articlesApres = Articles{A102, A101_BIS}},
        {.nom = "modifie",
         .entree = "7\n102\n9\n8\n7\n",
         .sortie = puisMenu(QUESTIONS_MODIF),
         .articlesApres = Articles{A101, modifie, A103}},
        {.nom = "modifie un absent : les trois valeurs lues d'abord",
         .entree = "7\n104\n9\n8\n7\n",
         .sortie = puisMenu(QUESTIONS_MODIF),
         .erreur = NON_TROUVE},
        {.nom = "modifie : valeurs refusées, le reste de la ligne perdu",
         .entree = "7\n-1\n102\n0 5\n9\n-3 5\n8\n0\nnan\n7\n",
         .sortie =
             puisMenu(Q_MODIF_REF + E_MODIF_REF + Q_MODIF_POIDS + E_MODIF_POIDS + Q_MODIF_VOLUME +
                      E_MODIF_VOLUME + Q_MODIF_PRIX + E_MODIF_PRIX + E_MODIF_PRIX),
         .articlesApres = Articles{A101, modifie, A103}},
        {.nom = "modifie : valeurs à virgule, 1.5,3 en deux réponses",
         .entree = "7\n102\n1.5,3\n9,25\n",
         .sortie = puisMenu(QUESTIONS_MODIF),
         .articlesApres = Articles{A101, {"102", "1.50", "0.30", "9.25"}, A103}},
        {.nom = "doublon : le premier modifié",
         .articles = AVEC_DOUBLON,
         .entree = "7\n101\n1\n2\n3\n",
         .sortie = puisMenu(QUESTIONS_MODIF),
         .articlesApres = Articles{{"101", "1.00", "2.00", "3.00"}, A102, A101_BIS}},
    });
}

TEST(Clients, UnClientEtListe) {
    // An unknown client is reported on the screen, so .erreur stays empty. In the refused numbers
    // case, "-1 2" loses its 2 with the line; otherwise client 2 would be shown instead of client
    // 3.
    jouerAdmin({
        {.nom = "liste", .entree = "4\n", .sortie = puisMenu(listeClients({C1, C2, C3}))},
        {.nom = "liste vide", .clients = "", .entree = "4\n", .sortie = puisMenu(listeClients({}))},
        {.nom = "un client", .entree = "3\n2\n", .sortie = puisMenu(Q_UN_CLIENT + unClient(C2))},
        {.nom = "client absent",
         .entree = "3\n4\n",
         .sortie = puisMenu(Q_UN_CLIENT + CLIENT_INTROUVABLE)},
        {.nom = "registre vide",
         .clients = "",
         .entree = "3\n1\n",
         .sortie = puisMenu(Q_UN_CLIENT + CLIENT_INTROUVABLE)},
        {.nom = "numéros refusés, le reste de la ligne perdu",
         .entree = "3\n0\n-1 2\nx\n3\n",
         .sortie = puisMenu(Q_UN_CLIENT + E_UN_CLIENT + E_UN_CLIENT + E_UN_CLIENT + unClient(C3))},
        {.nom = "doublon : le premier",
         .clients = CLIENTS_DOUBLON,
         .entree = "3\n7\n",
         .sortie = puisMenu(Q_UN_CLIENT + unClient(C7))},
    });
}

TEST(Clients, Ajout) {
    // A client is created from the number alone: the balance and state are not asked for and must
    // start at 0.00 and 0.
    const ClientTexte nouveau{"9", "0.00", "0"};
    // The full registry differs from the full catalogue: an existing number produces both
    // messages, CLIENT_EXISTANT then PLEIN, where the catalogue gives PLEIN alone. The 99 clients
    // case needs lignesClients to write rows with 0.00 and 0, so that adding number 100 yields the
    // same text as a series of 100.
    jouerAdmin({
        {.nom = "nouveau client, en dernier",
         .entree = "8\n9\n4\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT) + puisMenu(listeClients({C1, C2, C3, nouveau})),
         .clientsApres = fichierClients({C1, C2, C3, nouveau})},
        {.nom = "registre vide",
         .clients = "",
         .entree = "8\n9\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT),
         .clientsApres = fichierClients({nouveau})},
        {.nom = "numéro existant",
         .entree = "8\n2\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT),
         .erreur = CLIENT_EXISTANT},
        // La première ligne est à l'indice 0 : un test « indice > 0 » la croirait absente.
        {.nom = "numéro de la première ligne",
         .entree = "8\n1\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT),
         .erreur = CLIENT_EXISTANT},
        // La ligne libérée garde une copie de l'ancienne dernière (12.50, suspendue) :
        // le nouveau client ne doit rien en hériter.
        {.nom = "après une suppression : cagnotte 0.00, état 0",
         .clients = fichierClients({C1, C3, C2}),
         .entree = "10\n1\n0\n8\n9\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("1")) +
                   puisMenu(Q_NOUVEAU_CLIENT),
         .clientsApres = fichierClients({C3, C2, nouveau})},
        {.nom = "numéros refusés, le reste de la ligne perdu",
         .entree = "8\n0\n-4 9\nx\n9\n",
         .sortie =
             puisMenu(Q_NOUVEAU_CLIENT + E_NOUVEAU_CLIENT + E_NOUVEAU_CLIENT + E_NOUVEAU_CLIENT),
         .clientsApres = fichierClients({C1, C2, C3, nouveau})},
        {.nom = "100 clients : refusé",
         .clients = lignesClients(1, 100),
         .entree = "8\n200\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT),
         .erreur = PLEIN},
        {.nom = "100 clients, numéro existant : les deux messages",
         .clients = lignesClients(1, 100),
         .entree = "8\n50\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT),
         .erreur = CLIENT_EXISTANT + PLEIN},
        {.nom = "99 clients : accepté",
         .clients = lignesClients(1, 99),
         .entree = "8\n100\n",
         .sortie = puisMenu(Q_NOUVEAU_CLIENT),
         .clientsApres = lignesClients(1, 100)},
    });
}

TEST(Clients, StatutDeLaCagnotte) {
    // C1 est actif, C2 suspendu.
    const ClientTexte c1Suspendu{"1", "0.00", "1"};
    // C2 with its state alone changed. The 12.50 must survive reactivation, which touches nothing
    // but the state.
    const ClientTexte c2Actif{"2", "12.50", "0"};
    // The state decides which question is asked: 0 is active and leads to Q_SUSPENDRE, any other
    // value tested, even 2 or -1, is treated as suspended. Answer 0 accepts and 1 keeps things as
    // they are; reactivating writes 0, but declining leaves an unusual value such as -1 untouched.
    // In the refused answers case, 2, "-1 0" and oui give three errors, then 0 suspends.
    jouerAdmin({
        {.nom = "actif : suspendre",
         .entree = "9\n1\n0\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUSPENDRE + SUSPENDUE),
         .clientsApres = fichierClients({c1Suspendu, C2, C3})},
        {.nom = "actif : garder",
         .entree = "9\n1\n1\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUSPENDRE + PAS_CHANGEE)},
        {.nom = "suspendu : réactiver",
         .entree = "9\n2\n0\n",
         .sortie = puisMenu(Q_NUMERO + questionActiver("2") + REACTIVEE),
         .clientsApres = fichierClients({C1, c2Actif, C3})},
        {.nom = "suspendu : garder",
         .entree = "9\n2\n1\n",
         .sortie = puisMenu(Q_NUMERO + questionActiver("2") + PAS_CHANGEE)},
        {.nom = "état 2 : compté suspendu",
         .clients = fichierClients({{"5", "3.00", "2"}}),
         .entree = "9\n5\n0\n",
         .sortie = puisMenu(Q_NUMERO + questionActiver("5") + REACTIVEE),
         .clientsApres = fichierClients({{"5", "3.00", "0"}})},
        {.nom = "état -1 : compté suspendu",
         .clients = fichierClients({{"5", "3.00", "-1"}}),
         .entree = "9\n5\n1\n",
         .sortie = puisMenu(Q_NUMERO + questionActiver("5") + PAS_CHANGEE)},
        {.nom = "client absent",
         .entree = "9\n99\n",
         .sortie = puisMenu(Q_NUMERO + clientAbsent("99"))},
        {.nom = "registre vide",
         .clients = "",
         .entree = "9\n1\n",
         .sortie = puisMenu(Q_NUMERO + clientAbsent("1"))},
        {.nom = "numéros refusés",
         .entree = "9\n0\nx 1\n-2\n1\n1\n",
         .sortie = puisMenu(Q_NUMERO + E_NUMERO + E_NUMERO + E_NUMERO + Q_SUSPENDRE + PAS_CHANGEE)},
        {.nom = "réponses refusées, la question n'est pas reposée",
         .entree = "9\n1\n2\n-1 0\noui\n0\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUSPENDRE + E_OUI_NON + E_OUI_NON + E_OUI_NON + SUSPENDUE),
         .clientsApres = fichierClients({c1Suspendu, C2, C3})},
        {.nom = "doublon : le premier",
         .clients = CLIENTS_DOUBLON,
         .entree = "9\n7\n0\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUSPENDRE + SUSPENDUE),
         .clientsApres = fichierClients({{"7", "1.00", "1"}, C7_BIS})},
    });
}

TEST(Clients, Suppression) {
    // Unlike articles, clients are deleted after a confirmation: 0 deletes, 1 keeps. The question
    // is not asked for an absent client. The case of the middle client depends on this: after its
    // second "10, 2" the 4 must reach the menu and print the list, not be taken as an answer.
    jouerAdmin({
        {.nom = "le premier",
         .entree = "10\n1\n0\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("1")),
         .clientsApres = fichierClients({C2, C3})},
        {.nom = "celui du milieu, puis introuvable",
         .entree = "10\n2\n0\n3\n2\n9\n2\n10\n2\n4\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("2")) +
                   puisMenu(Q_UN_CLIENT + CLIENT_INTROUVABLE) +
                   puisMenu(Q_NUMERO + clientAbsent("2")) + puisMenu(Q_NUMERO + clientAbsent("2")) +
                   puisMenu(listeClients({C1, C3})),
         .clientsApres = fichierClients({C1, C3})},
        {.nom = "le dernier",
         .entree = "10\n3\n0\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("3")),
         .clientsApres = fichierClients({C1, C2})},
        // Sa ligne reste au-delà du registre, que ni la recherche ni l'ajout ne lisent.
        {.nom = "le dernier : introuvable ensuite, puis recréé",
         .entree = "10\n3\n0\n3\n3\n8\n3\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("3")) +
                   puisMenu(Q_UN_CLIENT + CLIENT_INTROUVABLE) + puisMenu(Q_NOUVEAU_CLIENT),
         .clientsApres = fichierClients({C1, C2, {"3", "0.00", "0"}})},
        {.nom = "refusée",
         .entree = "10\n2\n1\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientGarde("2"))},
        {.nom = "réponses refusées, le reste de la ligne perdu",
         .entree = "10\n2\noui 0\n2\n-1\n0\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + E_OUI_NON + E_OUI_NON + E_OUI_NON +
                            clientSupprime("2")),
         .clientsApres = fichierClients({C1, C3})},
        {.nom = "client absent",
         .entree = "10\n99\n",
         .sortie = puisMenu(Q_NUMERO + clientAbsent("99"))},
        {.nom = "registre vide",
         .clients = "",
         .entree = "10\n0\n1\n",
         .sortie = puisMenu(Q_NUMERO + E_NUMERO + clientAbsent("1"))},
        {.nom = "doublon : le premier supprimé, le second devient visible",
         .clients = CLIENTS_DOUBLON,
         .entree = "10\n7\n0\n3\n7\n",
         .sortie = puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("7")) +
                   puisMenu(Q_UN_CLIENT + unClient(C7_BIS)),
         .clientsApres = fichierClients({C7_BIS})},
    });
}

TEST(Administration, ChangementsEcritsEnQuittant) {
    // One visit mixing all six kinds of change, to check that they add up in memory and are
    // written together. In order: add article 104, delete 101, change 103 to 4, 5 and 6, add
    // client 4, suspend client 3, delete client 1. Articles 102, 103 and 104 and clients 2, 3 and
    // 4 must remain.
    jouerAdmin(
        {{.nom = "plusieurs changements",
          .entree = "5\n104\n1\n1\n1\n6\n101\n7\n103\n4\n5\n6\n8\n4\n9\n3\n0\n10\n1\n0\n",
          .sortie = puisMenu(QUESTIONS_AJOUT) + puisMenu(Q_SUPPRESSION) +
                    puisMenu(QUESTIONS_MODIF) + puisMenu(Q_NOUVEAU_CLIENT) +
                    puisMenu(Q_NUMERO + Q_SUSPENDRE + SUSPENDUE) +
                    puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("1")),
          .articlesApres =
              Articles{A102, {"103", "4.00", "5.00", "6.00"}, {"104", "1.00", "1.00", "1.00"}},
          .clientsApres = fichierClients({C2, {"3", "4.20", "1"}, {"4", "0.00", "0"}})}});
}

// Un fichier qui n'a pu être ouvert donne une table vide : l'ajout va en
// première ligne.
TEST(Administration, TableSansFichier) {
    // Calls jouer directly because jouerAdmin creates both tables. The list, search and deletion
    // run first on the empty table, then row 7 is added and listed again. The missing file is
    // reported once, at loading, and choice 12 creates it.
    jouer({
        {.nom = "catalogue absent",
         .fichiers = donnees(MDP_EXEMPLE, std::nullopt, REGISTRE),
         .entree = ENTRE + "1\n2\n7\n6\n7\n5\n7\n1\n1\n1\n1\n12\n",
         .sortie = AU_MENU + puisMenu(listeArticles({})) + puisMenu(Q_RECHERCHE + INTROUVABLE) +
                   puisMenu(Q_SUPPRESSION) + puisMenu(QUESTIONS_AJOUT) +
                   puisMenu(listeArticles({{"7", "1.00", "1.00", "1.00"}})) + SAUVEGARDES,
         .erreur = FICHIER_ABSENT + NON_TROUVE,
         .apres = {{ARTICLES, articlesEcrits({{"7", "1.00", "1.00", "1.00"}})},
                   {CLIENTS, REGISTRE_ECRIT}}},
        {.nom = "registre absent",
         .fichiers = donnees(MDP_EXEMPLE, CATALOGUE, std::nullopt),
         .entree = ENTRE + "4\n9\n7\n10\n7\n8\n7\n4\n12\n",
         .sortie = AU_MENU + puisMenu(listeClients({})) + puisMenu(Q_NUMERO + clientAbsent("7")) +
                   puisMenu(Q_NUMERO + clientAbsent("7")) + puisMenu(Q_NOUVEAU_CLIENT) +
                   puisMenu(listeClients({{"7", "0.00", "0"}})) + SAUVEGARDES,
         .erreur = FICHIER_ABSENT,
         .apres = {{ARTICLES, CATALOGUE_ECRIT}, {CLIENTS, "7 0.00 0\n"}}},
    });
}

// Sur un pseudo-terminal, le programme lit et écrit comme devant un clavier ;
// l'écran montre aussi l'écho de ce qui est tapé.
OptionsExecution auTerminal(std::vector<Etape> etapes, int signalIgnore = 0) {
    // Here the input comes from the steps, not from .entree, so cases built with this function
    // leave that field out. A signalIgnore of 0 means that no signal is ignored when the program
    // starts.
    OptionsExecution options;
    options.terminal = true;
    options.etapes = std::move(etapes);
    options.signalIgnore = signalIgnore;
    return options;
}

// Attendre `attendu`, y trouver l'écho actif ou coupé, puis taper `tape`.
Etape avecEcho(const std::string& attendu, const std::string& tape) {
    return {.attendu = attendu, .envoi = tape, .echo = true};
}
Etape sansEcho(const std::string& attendu, const std::string& tape) {
    return {.attendu = attendu, .envoi = tape, .echo = false};
}

// The "1" is the echo of what was typed, which a run with piped input does not show. This is why
// the terminal tests need their own screens instead of AU_MENU.
const std::string ECRAN_CONNEXION = ECRAN_CHOIX + INVITE_CHOIX + "1\n" + CHOIX_RESPONSABLE;
// Les mots de passe ne s'affichent pas : un simple retour à la ligne à leur place.
const std::string ECRAN_AU_MENU =
    ECRAN_CONNEXION + INVITE_MDP + "\n" + BIENVENUE + MENU + INVITE_MENU;

TEST(Terminal, MotsDePasseSansEcho) {
    std::vector<Fichier> changes = reecrits();
    changes.push_back({MDP, "xjhwjy 5"});
    // Each step waits for its prompt before typing, so the program has already set the echo as
    // that step expects. The second case breaks this on purpose by sending the password together
    // with the choice: it appears on the screen, and there is no step for INVITE_MDP because
    // nothing more has to be typed there.
    jouer({
        // Ni « patron » ni « secret » à l'écran.
        {.nom = "connexion puis changement du mot de passe",
         .fichiers = donnees(),
         .sortie = ECRAN_AU_MENU + "11\n" + ENTREE_MDP + "0\n" + INVITE_NOUVEAU + "\n" +
                   INVITE_CONFIRMATION + "\n" + INVITE_DECALAGE + "5\n" + MODIFIE + MENU +
                   INVITE_MENU + "12\n" + SAUVEGARDES,
         .apres = changes,
         .options = auTerminal({
             avecEcho(INVITE_CHOIX, "1\n"),
             sansEcho(INVITE_MDP, "patron\n"),
             avecEcho(INVITE_MENU, "11\n"),
             avecEcho(ENTREE_MDP, "0\n"),
             sansEcho(INVITE_NOUVEAU, "secret\n"),
             sansEcho(INVITE_CONFIRMATION, "secret\n"),
             avecEcho(INVITE_DECALAGE, "5\n"),
             avecEcho(INVITE_MENU, "12\n"),
         })},
        // Tapé avant l'invite, le mot de passe s'affiche en écho mais reste à lire :
        // couper l'écho ne vide pas ce qui attend.
        {.nom = "choix et mot de passe tapés d'un coup",
         .fichiers = donnees(),
         .sortie = ECRAN_CHOIX + INVITE_CHOIX + "1\npatron\n" + CHOIX_RESPONSABLE + INVITE_MDP +
                   "\n" + BIENVENUE + MENU + INVITE_MENU + "12\n" + SAUVEGARDES,
         .apres = reecrits(),
         .options = auTerminal({
             avecEcho(INVITE_CHOIX, "1\npatron\n"),
             avecEcho(INVITE_MENU, "12\n"),
         })},
        // ECHONL actif au départ : coupé avec l'écho, rétabli avec lui.
        {.nom = "ECHONL actif au départ",
         .fichiers = donnees(),
         .sortie = ECRAN_AU_MENU + "12\n" + SAUVEGARDES,
         .apres = reecrits(),
         .options =
             [] {
                 OptionsExecution options =
                     auTerminal({avecEcho(INVITE_CHOIX, "1\n"), sansEcho(INVITE_MDP, "patron\n"),
                                 avecEcho(INVITE_MENU, "12\n")});
                 // ECHONL makes a terminal echo newlines even when ECHO is off. If the program cut
                 // just ECHO, the Enter typed after the password would add a second line break to
                 // the single one expected after INVITE_MDP.
                 options.echonl = true;
                 return options;
             }()},
        // Ignoré au lancement (nohup), SIGINT le reste pendant la lecture sans écho.
        {.nom = "SIGINT ignoré dès le lancement",
         .fichiers = donnees(),
         .sortie = ECRAN_AU_MENU + "12\n" + SAUVEGARDES,
         .apres = reecrits(),
         .options = auTerminal(
             {
                 avecEcho(INVITE_CHOIX, "1\n"),
                 {.attendu = INVITE_MDP, .envoi = "patron\n", .signal = SIGINT, .echo = false},
                 avecEcho(INVITE_MENU, "12\n"),
             },
             SIGINT)},
        // Tapé pendant la lecture sans écho, le choix suivant n'a pas d'écho mais reste à
        // lire : rétablir l'écho ne vide pas ce qui attend.
        {.nom = "mot de passe et choix tapés d'un coup",
         .fichiers = donnees(),
         .sortie = ECRAN_AU_MENU + SAUVEGARDES,
         .apres = reecrits(),
         .options = auTerminal({
             avecEcho(INVITE_CHOIX, "1\n"),
             sansEcho(INVITE_MDP, "patron\n12\n"),
         })},
    });
}

TEST(Terminal, EchoRetabliQuandLeProgrammeSArrete) {
    const std::vector<Etape> connexion = {avecEcho(INVITE_CHOIX, "1\n")};
    // Leads up to the confirmation of a new password, so that the second reading without echo of
    // the same visit can be interrupted too. The file must not have changed at that point.
    const std::vector<Etape> changement = {
        avecEcho(INVITE_CHOIX, "1\n"), sansEcho(INVITE_MDP, "patron\n"),
        avecEcho(INVITE_MENU, "11\n"), avecEcho(ENTREE_MDP, "0\n"),
        sansEcho(INVITE_NOUVEAU, "secret\n")};
    // The bare newline after INVITE_NOUVEAU stands where the hidden word was typed. The
    // interrupted prompt is added by the case itself, without a newline.
    const std::string ecranChangement =
        ECRAN_AU_MENU + "11\n" + ENTREE_MDP + "0\n" + INVITE_NOUVEAU + "\n";
    struct CasArret {
        std::string nom;
        std::vector<Etape> etapes;
        std::string invite, tape;  // la lecture sans écho interrompue
        // A signal of 0 means that none is sent. After a signal, the expected status follows the
        // shell convention of 128 plus its number: 130 for SIGINT (2), 143 for SIGTERM (15), 129
        // for SIGHUP (1).
        int signal, statut;
        std::string ecran;
    };
    // The byte 0x04 is Ctrl-D, which a terminal in line mode turns into an end of input at the
    // start of a line. This ending has its own message and status 2, while the signals leave the
    // screen as it was at the prompt.
    const std::vector<CasArret> arrets = {
        {"fin de l'entrée", connexion, INVITE_MDP, "\x04", 0, 2,
         ECRAN_CONNEXION + INVITE_MDP + FIN_ENTREE},
        {"SIGINT", connexion, INVITE_MDP, "", SIGINT, 128 + SIGINT, ECRAN_CONNEXION + INVITE_MDP},
        {"SIGTERM", connexion, INVITE_MDP, "", SIGTERM, 128 + SIGTERM,
         ECRAN_CONNEXION + INVITE_MDP},
        {"SIGHUP", connexion, INVITE_MDP, "", SIGHUP, 128 + SIGHUP, ECRAN_CONNEXION + INVITE_MDP},
        {"SIGTERM à la confirmation", changement, INVITE_CONFIRMATION, "", SIGTERM, 128 + SIGTERM,
         ecranChangement + INVITE_CONFIRMATION},
    };
    // Le lanceur vérifie qu'aucun fichier ne change et que l'écho revient à la fin.
    std::vector<CasBoutEnBout> cas;
    for (const CasArret& c : arrets) {
        // A copy, because the rows share their opening steps and each needs its own last step.
        // That step also checks that the echo is off at the moment of the interruption, without
        // which finding it on at the end would prove nothing.
        std::vector<Etape> etapes = c.etapes;
        etapes.push_back({.attendu = c.invite, .envoi = c.tape, .signal = c.signal, .echo = false});
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(),
                       .sortie = c.ecran,
                       .statut = c.statut,
                       .options = auTerminal(etapes)});
    }
    jouer(cas);
}

// Le terminal sert ici à agir entre deux réponses : le dossier des données
// disparaît le temps du changement de mot de passe.
// Un mot de passe confirmé mais non enregistré : l'ancien reste, et la visite finit
// avec le statut 3.
TEST(ChangementDeMotDePasse, EnregistrementImpossible) {
    // The returned function runs much later, when its step is reached. The [=] capture copies both
    // names; capturing by reference would leave it with strings that no longer exist by then.
    auto renommer = [](const std::string& de, const std::string& vers) {
        return [=](const fs::path& dossier) { fs::rename(dossier / de, dossier / vers); };
    };
    const std::string changement = "11\n0\nsecret\nsecret\n5\n";
    // In the first case the folder is renamed just before 11 is typed and put back before 12. Both
    // tables are therefore saved normally, yet the status stays 3 because of the earlier failure.
    // The messages are expected in .sortie there, as part of the terminal screen, while the two
    // piped cases expect theirs in .erreur. In the last case the password really changes, so
    // MODIFIE is shown despite status 3.
    jouer({{.nom = "dossier des données absent : pas de verrou",
            .fichiers = donnees(),
            .sortie = ECRAN_AU_MENU + "11\n" + ENTREE_MDP + "0\n" + INVITE_NOUVEAU + "\n" +
                      INVITE_CONFIRMATION + "\n" + INVITE_DECALAGE + "5\n" +
                      sansVerrou("No such file or directory") + MDP_NON_ENREGISTRE +
                      ECHEC_CHANGEMENT + MENU + INVITE_MENU + "12\n" + SAUVEGARDES,
            .statut = 3,
            .apres = reecrits(),
            .options = auTerminal({
                {INVITE_CHOIX, "1\n"},
                {INVITE_MDP, "patron\n"},
                {.attendu = INVITE_MENU, .envoi = "11\n", .agir = renommer("donnee", "ailleurs")},
                {ENTREE_MDP, "0\n"},
                {INVITE_NOUVEAU, "secret\n"},
                {INVITE_CONFIRMATION, "secret\n"},
                {INVITE_DECALAGE, "5\n"},
                {.attendu = INVITE_MENU, .envoi = "12\n", .agir = renommer("ailleurs", "donnee")},
            })},
           {.nom = "temporaire impossible à créer",
            .fichiers = donnees(),
            .entree = ENTRE + changement + "12\n",
            .sortie = AU_MENU + ENTREE_MDP + QUESTIONS_MDP + ECHEC_CHANGEMENT + MENU + INVITE_MENU +
                      SAUVEGARDES,
            .erreur = CREATION_IMPOSSIBLE,
            .statut = 3,
            .apres = reecrits(),
            .preparer =
                [](const DossierTemporaire& d) {
                    // A directory already holding the temporary's name keeps the program from
                    // creating its file there. It is not removed either, so it appears among the
                    // names expected at the end.
                    fs::create_directory(d.chemin / "donnee/mdp.txt.tmp");
                },
            .donnee = Noms{"articles.txt", "client.txt", "mdp.txt", "mdp.txt.tmp"}},
           // Le nouveau mot de passe est en place, mais peut-être pas sur le disque.
           {.nom = "nouveau nom non confirmé par le disque : écrit, statut 3",
            .fichiers = donnees(),
            .entree = ENTRE + changement + "12\n",
            .sortie =
                AU_MENU + ENTREE_MDP + QUESTIONS_MDP + MODIFIE + MENU + INVITE_MENU + SAUVEGARDES,
            .erreur = "donnee/mdp.txt est enregistré, mais le disque n'a pas confirmé son nouveau "
                      "nom (donnee/ : Input/output error) : après une coupure de courant, l'ancien "
                      "contenu pourrait revenir.\n",
            .statut = 3,
            .apres = {{ARTICLES, CATALOGUE_ECRIT}, {CLIENTS, REGISTRE_ECRIT}, {MDP, "xjhwjy 5"}},
            .options = sousPannes({{"MAGASIN_PANNE", "fsync:donnee:EIO:1"}})}});
}

}  // namespace
