// Bout en bout, interface responsable : le vrai binaire dans un dossier neuf,
// entrée fournie d'avance (ou tapée dans un pseudo-terminal) ; sortie, erreur,
// statut et fichiers comparés octet pour octet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"

namespace fs = std::filesystem;

namespace {

// Expected texts are compared byte for byte, so tabs, double spaces and missing final newlines
// count. These constants are initialised in the order they are written: one built from others,
// like SAUVEGARDES or AU_MENU, has to come after its parts.
const std::string INVITE_MDP = "Entrer le mot de passe responsable : ";
const std::string BIENVENUE = "+" + std::string(44, '-') +
                              "+\n|| Mot de passe correct, bienvenue patron ! ||\n+" +
                              std::string(44, '-') + "+\n";
const std::string REFUS = "+" + std::string(50, '-') +
                          "+\n|| \tMot de passe incorrect, Au revoir ! \t||\n+" +
                          std::string(50, '-') + "+\n";
const std::string SANS_MDP = "\t Problème ouverture fichier !\n";

const std::string MENU = BONJOUR + CADRE +
                         "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
                         "||\t1 : Afficher les articles\t\t\t\t||\n"
                         "||\t2 : Afficher un article\t\t\t\t\t||\n"
                         "||\t3 : Afficher un client\t\t\t\t\t||\n"
                         "||\t4 : Afficher les clients\t\t\t\t||\n"
                         "||\t5 : Ajouter un article\t\t\t\t\t||\n"
                         "||\t6 : Supprimer un article\t\t\t\t||\n"
                         "||\t7 : Modifier un article\t\t\t\t\t||\n"
                         "||\t8 : Ajouter un client\t\t\t\t\t||\n"
                         "||\t9 : Modifier le statut du client\t\t\t||\n"
                         "||\t10 : Supprimer un client\t\t\t\t||\n"
                         "||\t11 : Modifier le mot de passe\t\t\t\t||\n"
                         "||\t12 : Quittez.\t\t\t\t\t\t||\n" +
                         CADRE;
// A refused choice shows the menu again with this text in place of the usual prompt, hence MENU +
// ERREUR_MENU in the cases. Choice 0 is accepted as a number, so it gives its own message first
// and then MENU + INVITE_MENU.
const std::string ERREUR_MENU = "Veuillez entrer un choix valide : ";
const std::string CHOIX_ZERO = "Veuillez entrer un choix valide ! \n";
const std::string ARTICLES_SAUVES = "Sauvegarde des articles effectuée.\n";
const std::string CLIENTS_SAUVES = "Sauvegarde des clients effectuée.\n";
// Full output of a quit where both saves succeed. Cases where one save fails put together just the
// parts that still appear, and the farewell stays.
const std::string SAUVEGARDES = ARTICLES_SAUVES + CLIENTS_SAUVES + AU_REVOIR;

// Le changement de mot de passe (choix 11).
const std::string ENTREE_MDP =
    "\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
    "\t Êtes-vous sur de vouloir changer le mot de passe ?\n"
    " Si oui, entrez 0 et sinon entrez 1\n";
// No newline at the end: with input supplied in advance, several refusals in a row come out glued
// together on one line.
const std::string ERREUR_OUI_NON_MDP = "/!/ Entrez une valeur valide /!/";
const std::string QUITTE_MDP = "\t Vous quittez le menu de modification du mot de passe.\n";
const std::string INVITE_NOUVEAU =
    "Veuillez entrer le nouveau mot de passe.\n\n"
    "\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t";
const std::string TROP_LONG = "\t /!/ Mot de passe trop long /!/ \n";
const std::string INVITE_CONFIRMATION = "Veuillez entrer à nouveau le mot de passe.\n\t";
const std::string INVITE_DECALAGE = "\t Veuillez entrer le nouveau décalage\n";
const std::string ERREUR_DECALAGE = "\t Veuillez entrer un nombre valide : ";
const std::string MODIFIE = "\t Mot de passe modifié !\n";
const std::string ECHEC_CHANGEMENT = "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
const std::string DIFFERENTS = "\tLes mot de passe ne sont pas identiques !\n";
const std::string CREATION_IMPOSSIBLE = "Erreur lors de l'ouverture du fichier.\n";
// The three questions follow each other directly because piped input leaves no trace in the
// output. A run that goes as far as the shift shows all three, even when the two words turn out to
// differ.
const std::string QUESTIONS_MDP = INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE;

// Everything displayed up to the password question. AU_MENU goes on from there to the first menu
// question, and ENTRE is the input that leads to it with the password of MDP_EXEMPLE.
const std::string CONNEXION = ECRAN_CHOIX + INVITE_CHOIX + CHOIX_RESPONSABLE + INVITE_MDP;
const std::string AU_MENU = CONNEXION + BIENVENUE + MENU + INVITE_MENU;
const std::string ENTRE = "1\npatron\n";

// Mis en forme à la main : la sauvegarde les réécrit à ses formats.
const std::string CATALOGUE = "101 35 25 8.9\n  102\t2.5 3 12.99";
// Same values after a load and a save: quantities and prices get two decimals (35 becomes 35.00,
// 8.9 becomes 8.90), and each record ends with a newline although the source had none after the
// last one.
const std::string CATALOGUE_ECRIT =
    "\t 101\t  35.00\t 25.00\t 8.90\n\t 102\t  2.50\t 3.00\t 12.99\n";
// The last record has no final newline and must still be read in full: 12.5 comes back as 12.50 in
// REGISTRE_ECRIT.
const std::string REGISTRE = "1 0 0\n2 12.5 1";
const std::string REGISTRE_ECRIT = "1 0.00 0\n2 12.50 1\n";
const std::string MDP_EXEMPLE = "sdwurq 3";  // « patron », décalage 3

using Noms = std::vector<std::string>;

// An empty string and std::nullopt are different cases: the first gives an empty file, which loads
// without a message, the second an absent file, which is reported on standard error. The password
// comes first in the parameters since it is the one varied most often, but the list keeps the
// order articles, clients, password.
std::vector<Fichier> donnees(std::optional<std::string> mdp = MDP_EXEMPLE,
                             std::optional<std::string> articles = CATALOGUE,
                             std::optional<std::string> clients = REGISTRE) {
    return {{ARTICLES, std::move(articles)}, {CLIENTS, std::move(clients)}, {MDP, std::move(mdp)}};
}

// Les deux fichiers tels que le choix 12 les écrit.
std::vector<Fichier> reecrits() { return {{ARTICLES, CATALOGUE_ECRIT}, {CLIENTS, REGISTRE_ECRIT}}; }

// Reading still works under this limit, so login and loading succeed and the failure shows up at
// the first write, as « File too large ».
OptionsExecution sansFichiers() {
    OptionsExecution options;
    options.fichiersInterdits = true;
    return options;
}

// For the tests that start the program themselves instead of going through jouer. Dereferencing
// contenu is valid because donnees() without arguments gives a value to all three files.
void ecrireDonnees(const DossierTemporaire& d) {
    for (const Fichier& f : donnees()) d.ecrire(f.nom, *f.contenu);
}

// Permission bits without the file type. A file that cannot be examined gives 0, which differs
// from the 0600 and 0644 expected here, so a vanished file fails the comparison.
unsigned droits(const fs::path& chemin) {
    struct stat etat {};
    if (stat(chemin.c_str(), &etat) != 0) return 0;
    return etat.st_mode & 07777;
}

// Each input is followed by « 12 ». After a good password it quits the menu and saves; after a bad
// one it stays unread, since the expected output stops at the refusal, which shows that there is
// no second try.
TEST(Connexion, UnSeulEssai) {
    struct CasConnexion {
        std::string nom;
        std::string mdp, entree;
        bool entre;
    };
    // The 26 letters followed by abcd, 30 bytes in all. Stored whole it is accepted; with 29 bytes
    // stored and 30 typed it must be refused, so a comparison cut at 29 bytes would be noticed.
    const std::string trente = "abcdefghijklmnopqrstuvwxyzabcd";
    const std::vector<CasConnexion> connexions = {
        {"bon mot de passe", MDP_EXEMPLE, ENTRE, true},
        {"1abc : abc est le mot de passe", MDP_EXEMPLE, "1patron\n", true},
        {"mot tapé avec le choix", MDP_EXEMPLE, "1 patron\n", true},
        {"casse", MDP_EXEMPLE, "1\nPatron\n", false},
        {"préfixe", MDP_EXEMPLE, "1\npatro\n", false},
        {"plus long", MDP_EXEMPLE, "1\npatronne\n", false},
        {"mot stocké tapé tel quel", MDP_EXEMPLE, "1\nsdwurq\n", false},
        {"fichier vide", "", ENTRE, false},
        {"mot sans décalage", "sdwurq", ENTRE, false},
        {"mot puis blancs", "sdwurq \n", ENTRE, false},
        {"décalage qui n'est pas un nombre", "sdwurq x", ENTRE, false},
        {"décalage d'abord", "3 sdwurq", ENTRE, false},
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
    };
    // The expected output and files both follow from `entre`. The empty vector is spelled with its
    // type because a conditional expression does not accept a bare {} as an operand.
    std::vector<CasBoutEnBout> cas;
    for (const CasConnexion& c : connexions)
        cas.push_back(
            {.nom = c.nom,
             .fichiers = donnees(c.mdp),
             .entree = c.entree + "12\n",
             .sortie = CONNEXION + (c.entre ? BIENVENUE + MENU + INVITE_MENU + SAUVEGARDES : REFUS),
             .apres = c.entre ? reecrits() : std::vector<Fichier>{}});
    jouer(cas);
}

// Four ways to stop before the menu. Opening a directory for reading succeeds on Linux and the
// error comes at the read, so that case checks that a failed read ends with the same message as a
// missing file. The end of input is told apart by its message and by status 2.
TEST(Connexion, RefusSansRienLireNiEcrire) {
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
        {.nom = "fin de l'entrée au mot de passe",
         .fichiers = donnees(),
         .entree = "1\n",
         .sortie = CONNEXION,
         .erreur = FIN_ENTREE,
         .statut = 2},
    });
}

// `sortie` holds just what appears between the first menu question and the final saves; the common
// beginning and end are added in the loop. Each input therefore has to finish by choosing 12, or
// the run would end on the end of input instead.
TEST(Menu, ChoixValideDeZeroADouze) {
    struct CasMenu {
        std::string nom, entree, sortie;
    };
    std::vector<CasMenu> menus = {
        {"12 d'emblée", ENTRE + "12\n", ""},
        {"choix tapé avec le mot de passe", "1\npatron 12\n", ""},
        {"0 : message puis le menu", ENTRE + "0\n12\n", CHOIX_ZERO + MENU + INVITE_MENU},
        {"refus qui vide la ligne", ENTRE + "13 12\n12\n", MENU + ERREUR_MENU},
        {"deux refus", ENTRE + "x\n13\n12\n", MENU + ERREUR_MENU + MENU + ERREUR_MENU},
        {"signe plus", ENTRE + "+12\n", ""},
        {"12.5 : .5 reste sans effet", ENTRE + "12.5\n", ""},
    };
    // The two 11-digit values do not fit in 32 bits: they must be refused like 13 or abc, not cut
    // down to some valid choice. Each refusal is followed by a plain 12 to leave the menu.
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

// The two files are saved independently: when one fails, the other is still written and announced,
// and the status becomes 3. With a directory in place of a file, the first error comes from
// loading and the second from the attempt to keep it as .bak, since Linux refuses a hard link to a
// directory with EPERM.
TEST(Quitter, SauvegardeLesDeuxFichiers) {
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
        {.nom = "catalogue lu en partie : copie de l'ancien",
         .fichiers = donnees(MDP_EXEMPLE, "101 1 1 1\n102 1"),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + SAUVEGARDES,
         .erreur = illisible(ARTICLES, 2),
         .apres = {{ARTICLES, "\t 101\t  1.00\t 1.00\t 1.00\n"},
                   {ARTICLES + ".bak", "101 1 1 1\n102 1"},
                   {CLIENTS, REGISTRE_ECRIT}}},
        {.nom = "toute écriture de fichier échoue",
         .fichiers = donnees(),
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + AU_REVOIR,
         .erreur = "donnee/articles.txt: File too large\ndonnee/client.txt: File too large\n",
         .statut = 3,
         .options = sansFichiers()},
        // Un dossier ne se lit pas et ne se copie pas : l'autre fichier est quand même écrit.
        {.nom = "un dossier à la place du catalogue",
         .fichiers = {{CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}},
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + CLIENTS_SAUVES + AU_REVOIR,
         .erreur = "donnee/articles.txt: Is a directory\n"
                   "donnee/articles.txt.bak: Operation not permitted\n",
         .statut = 3,
         .apres = {{CLIENTS, REGISTRE_ECRIT}},
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / ARTICLES); },
         .donnee = Noms{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "un dossier à la place du registre",
         .fichiers = {{ARTICLES, CATALOGUE}, {MDP, MDP_EXEMPLE}},
         .entree = ENTRE + "12\n",
         .sortie = AU_MENU + ARTICLES_SAUVES + AU_REVOIR,
         .erreur = "donnee/client.txt: Is a directory\n"
                   "donnee/client.txt.bak: Operation not permitted\n",
         .statut = 3,
         .apres = {{ARTICLES, CATALOGUE_ECRIT}},
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / CLIENTS); },
         .donnee = Noms{"articles.txt", "client.txt", "mdp.txt"}},
    });
}

// The cases start from the same three files and return to the menu, whatever the outcome of the
// change; only the part between ENTREE_MDP and the next menu varies.
TEST(ChangementDeMotDePasse, ChaqueBranche) {
    struct CasMdp {
        std::string nom, entree, sortie, erreur;
        std::optional<std::string> mdp;  // absent : le fichier reste tel quel
    };
    // Exactly the accepted maximum; adding one letter gives the first length refused.
    const std::string vingt = "abcdefghijklmnopqrst";
    const std::string e10 = "éééééééééé";  // 10 caractères, 20 octets
    // The limit counts bytes: ten é take 20 and pass, eleven take 22 and are refused. A word that
    // is too long ends the change at once, so in « u 0 » the 0 left on the line becomes a menu
    // choice. A refused answer drops the rest of its line: in « x 4 » then « 3 », abc becomes def
    // with 3; had the 4 been kept, the file would hold « efg 4 ». Differing words are reported
    // after the shift has been asked, with DIFFERENTS on standard error.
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
        // Quitting with 12 rewrites the catalogue and the register in all these cases; the
        // password file is added to the expected changes only when the change succeeds.
        std::vector<Fichier> apres = reecrits();
        // The file is set to 0644 beforehand so that the mode shows what happened: 0600 means a
        // new file took its place, 0644 that the old one was left alone.
        if (c.mdp) apres.push_back({MDP, *c.mdp});
        // Le fichier remplacé est en 0644 : le nouveau est en 0600 quoi qu'il en soit.
        const unsigned mode = c.mdp ? 0600u : 0644u;
        // `mode` is captured by value because the check runs later, in jouer, when this turn of
        // the loop is over and its local variable is gone.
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
    jouer(cas);
}

// The change has to survive from one process to the next. After it, the old word is refused, and
// so is « xjhwjy », the stored form of « secret » with shift 5, typed as it is.
TEST(ChangementDeMotDePasse, LaConnexionSuivanteVeutLeNouveau) {
    DossierTemporaire d;
    ecrireDonnees(d);
    Execution r = executer(d.chemin, ENTRE + "11\n0\nsecret\nsecret\n5\n12\n");
    // Fatal on failure: the logins below mean nothing if the password was not changed.
    ASSERT_EQ(r.statut, 0) << r.erreur;
    struct {
        const char* mot;
        bool entre;
    } connexions[] = {{"secret", true}, {"patron", false}, {"xjhwjy", false}};
    for (const auto& c : connexions) {
        r = executer(d.chemin, "1\n" + std::string(c.mot) + "\n12\n");
        EXPECT_EQ(r.sortie,
                  CONNEXION + (c.entre ? BIENVENUE + MENU + INVITE_MENU + SAUVEGARDES : REFUS))
            << c.mot;
        EXPECT_EQ(r.statut, 0) << c.mot;
    }
    // Successful and refused logins alike leave the password file as the change wrote it.
    EXPECT_EQ(d.lire(MDP), "xjhwjy 5");
}

// The end of the input at any of these questions gives status 2 and no save. The catalogue is cut
// in its second record on purpose: a normal quit would rewrite it and leave a .bak, so a save made
// by mistake would be visible in the folder.
TEST(FinDeLEntree, ArretSansSauvegarde) {
    // Catalogue lu en partie : même ainsi, ni copie ni réécriture.
    const std::string catalogue = "101 1 1 1\n102";
    struct CasFin {
        std::string nom, entree, sortie;
    };
    // Each input stops right after an answer, so the output ends on the question left without one.
    // « x » has no newline: the choice is still refused before the end of the input is noticed.
    const std::vector<CasFin> fins = {
        {"au menu", "", ""},
        {"après un choix refusé", "x", MENU + ERREUR_MENU},
        {"après le choix 0", "0\n", CHOIX_ZERO + MENU + INVITE_MENU},
        {"à la question du mot de passe", "11\n", ENTREE_MDP},
        {"après une réponse refusée", "11\n2\n", ENTREE_MDP + ERREUR_OUI_NON_MDP},
        {"au nouveau mot de passe", "11\n0\n", ENTREE_MDP + INVITE_NOUVEAU},
        {"à la confirmation", "11\n0\nsecret\n", ENTREE_MDP + INVITE_NOUVEAU + INVITE_CONFIRMATION},
        {"au décalage", "11\n0\nsecret\nsecret\n", ENTREE_MDP + QUESTIONS_MDP},
        {"après un décalage refusé", "11\n0\nsecret\nsecret\n-1\n",
         ENTREE_MDP + QUESTIONS_MDP + ERREUR_DECALAGE},
    };
    std::vector<CasBoutEnBout> cas;
    for (const CasFin& c : fins)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(MDP_EXEMPLE, catalogue),
                       .entree = ENTRE + c.entree,
                       .sortie = AU_MENU + c.sortie,
                       .erreur = illisible(ARTICLES, 2) + FIN_ENTREE,
                       .statut = 2});
    jouer(cas);
}

// Un pseudo-terminal : le programme y lit et y écrit comme devant un clavier.
// Le côté esclave reste aussi ouvert ici, pour en lire les réglages à tout
// moment, même après la fin du programme.
struct Terminal {
    // The side held by the test: what is written here arrives as typed keys, and what is read here
    // is the screen.
    int maitre = -1;
    int esclave = -1;
    pid_t pid = -1;
    std::string ecran;  // tout ce qui s'est affiché : sorties du programme et écho
    // Position just after the last text found. Without it, a step waiting for INVITE_MENU a second
    // time would match the first one and type too early.
    size_t vu = 0;      // l'écran déjà consommé par les étapes
};

// Attendre `attendu` à l'écran, puis faire `avant`, puis taper `tape`.
struct Etape {
    std::string attendu;
    std::string tape;
    // Runs while the program waits for its answer, which leaves time to look at the terminal or
    // move files. As it runs as soon as the prompt is visible, the echo must already be set when
    // the prompt is displayed.
    std::function<void(const Terminal&)> avant{};
};

struct Seance {
    std::string ecran;
    int statut = -1;  // 128 + signal ; -1 au délai dépassé
    // Read after the program has ended, to see in what state it leaves the terminal to the shell.
    bool echoFinal = false;
};

// Also false when the settings cannot be read, so a false result does not by itself prove that the
// echo was switched off.
bool echoActif(const Terminal& t) {
    termios reglages{};
    return tcgetattr(t.esclave, &reglages) == 0 && (reglages.c_lflag & ECHO) != 0;
}

// The terminal is set up before the fork, so the settings apply from the first byte the program
// displays. The parent keeps both sides open and must close them and wait for the child, which
// auTerminal does.
Terminal lancerAuTerminal(const fs::path& dossier) {
    Terminal t;
    if (openpty(&t.maitre, &t.esclave, nullptr, nullptr, nullptr) != 0) std::abort();
    termios reglages{};
    tcgetattr(t.esclave, &reglages);
    // With output processing on, the terminal would turn each "\n" into "\r\n" and the screen
    // could not be compared with the texts used for pipes.
    reglages.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // "\n" reste "\n" à l'écran
    tcsetattr(t.esclave, TCSANOW, &reglages);
    t.pid = fork();
    if (t.pid == 0) {
        close(t.maitre);
        // login_tty opens a new session, makes the slave side its controlling terminal and puts it
        // on descriptors 0, 1 and 2. The change of folder is needed because the data paths are
        // relative.
        if (login_tty(t.esclave) != 0 || chdir(dossier.c_str()) != 0) _exit(126);
        execl(MAGASIN_BINAIRE, MAGASIN_BINAIRE, nullptr);
        // _exit rather than exit, so that the child does not run the exit handlers or flush the
        // buffers copied from the test process. 126 and 127 tell a failed setup from a failed
        // launch.
        _exit(127);
    }
    return t;
}

// Lit l'écran jusqu'à ce que `assez()` soit vrai ; faux au délai dépassé.
template <typename Assez>
bool lireEcran(Terminal& t, Assez assez, std::chrono::steady_clock::time_point limite) {
    // The condition is tested before the clock, so something already on the screen counts even if
    // the limit has just passed.
    while (!assez()) {
        if (std::chrono::steady_clock::now() >= limite) return false;
        pollfd attente{t.maitre, POLLIN, 0};
        // Waits at most 20 ms at a time: a condition that does not depend on the screen, such as
        // the end of the process, is checked again even when nothing is displayed.
        if (poll(&attente, 1, 20) <= 0) continue;
        char tampon[4096];
        ssize_t n = read(t.maitre, tampon, sizeof tampon);
        // A read that gives nothing does not end the loop; only the condition or the limit does.
        // Since the slave side is also open here, the end of the program does not turn into a read
        // error on the master side.
        if (n > 0) t.ecran.append(tampon, static_cast<size_t>(n));
    }
    return true;
}

// Lit ce qui reste à l'écran, sans attendre.
void viderEcran(Terminal& t) {
    // The program may have written its last lines between the final read and the moment its end
    // was noticed; with a zero timeout, only what is already there is collected.
    pollfd attente{t.maitre, POLLIN, 0};
    char tampon[4096];
    ssize_t n;
    while (poll(&attente, 1, 0) > 0 && (n = read(t.maitre, tampon, sizeof tampon)) > 0)
        t.ecran.append(tampon, static_cast<size_t>(n));
}

// Joue les étapes, envoie `signalFinal` s'il y en a un, et attend la fin.
Seance auTerminal(const fs::path& dossier, const std::vector<Etape>& etapes, int signalFinal = 0) {
    Terminal t = lancerAuTerminal(dossier);
    // One limit of 20 seconds for the whole session, not for each step.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool aTemps = true;
    for (const Etape& e : etapes) {
        auto trouve = [&] { return t.ecran.find(e.attendu, t.vu) != std::string::npos; };
        aTemps = lireEcran(t, trouve, limite);
        if (!aTemps) break;
        // Moves past the text found, so that the next step searches only what was displayed after
        // it.
        t.vu = t.ecran.find(e.attendu, t.vu) + e.attendu.size();
        if (e.avant) e.avant(t);
        // An empty `tape` writes zero bytes and passes, which lets a step just wait for a prompt
        // before a signal. A partial write ends the session as a failure.
        if (write(t.maitre, e.tape.data(), e.tape.size()) != static_cast<ssize_t>(e.tape.size()))
            aTemps = false;
    }
    // Sent only once the last prompt has been seen, so the signal reaches the program in the
    // middle of the intended read.
    if (aTemps && signalFinal != 0) kill(t.pid, signalFinal);
    int etat = 0;
    // The screen is still read while waiting for the end: a program blocked on a full terminal
    // buffer would never finish. When waitpid returns the pid, it has also filled `etat` and
    // released the process.
    if (aTemps)
        aTemps = lireEcran(
            t, [&] { return waitpid(t.pid, &etat, WNOHANG) == t.pid; }, limite);
    // Reached only when waitpid has not yet collected the child, so the pid still belongs to it.
    // Waiting again after SIGKILL avoids leaving a zombie.
    if (!aTemps) {
        kill(t.pid, SIGKILL);
        waitpid(t.pid, &etat, 0);
    }
    viderEcran(t);
    // The echo has to be read before the slave side is closed just below. The status stays at -1
    // if the session ran out of time.
    Seance s{t.ecran, -1, echoActif(t)};
    if (aTemps) s.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    close(t.maitre);
    close(t.esclave);
    return s;
}

// Non-fatal checks: the session goes on to its end, and the child is still waited for.
void sansEcho(const Terminal& t) { EXPECT_FALSE(echoActif(t)); }
void avecEcho(const Terminal& t) { EXPECT_TRUE(echoActif(t)); }

TEST(Terminal, MotsDePasseSansEcho) {
    DossierTemporaire d;
    ecrireDonnees(d);
    // The echo is checked at each prompt: off for the three password entries, on again for the
    // menu, the confirmation question and the shift. The final 12 shows that the program goes on
    // normally after the hidden entries.
    Seance s = auTerminal(d.chemin, {
                                        {INVITE_CHOIX, "1\n", avecEcho},
                                        {INVITE_MDP, "patron\n", sansEcho},
                                        {INVITE_MENU, "11\n", avecEcho},
                                        {ENTREE_MDP, "0\n", avecEcho},
                                        {INVITE_NOUVEAU, "secret\n", sansEcho},
                                        {INVITE_CONFIRMATION, "secret\n", sansEcho},
                                        {INVITE_DECALAGE, "5\n", avecEcho},
                                        {INVITE_MENU, "12\n", avecEcho},
                                    });
    // L'écho des réponses ordinaires, un simple retour à la ligne pour les mots de passe.
    EXPECT_EQ(s.ecran, ECRAN_CHOIX + INVITE_CHOIX + "1\n" + CHOIX_RESPONSABLE + INVITE_MDP + "\n" +
                           BIENVENUE + MENU + INVITE_MENU + "11\n" + ENTREE_MDP + "0\n" +
                           INVITE_NOUVEAU + "\n" + INVITE_CONFIRMATION + "\n" + INVITE_DECALAGE +
                           "5\n" + MODIFIE + MENU + INVITE_MENU + "12\n" + SAUVEGARDES);
    EXPECT_EQ(s.ecran.find("patron\n"), std::string::npos);  // « patron » seul est dans l'accueil
    // Neither of the two entries of the new password may appear on the screen, which holds the
    // echo as well as the output.
    EXPECT_EQ(s.ecran.find("secret"), std::string::npos);
    EXPECT_EQ(s.statut, 0);
    EXPECT_TRUE(s.echoFinal);
    EXPECT_EQ(d.lire(MDP), "xjhwjy 5");
}

// Each case first plays the steps that lead to a hidden entry, then interrupts it by the end of
// input or a signal. The terminal must get its echo back, whatever the way out.
TEST(Terminal, EchoRetabliQuandLeProgrammeSArrete) {
    const std::vector<Etape> connexion = {{INVITE_CHOIX, "1\n"}};
    const std::vector<Etape> changement = {{INVITE_CHOIX, "1\n"},
                                           {INVITE_MDP, "patron\n"},
                                           {INVITE_MENU, "11\n"},
                                           {ENTREE_MDP, "0\n"},
                                           {INVITE_NOUVEAU, "secret\n"}};
    // The screen expected before the interrupted prompt, with the echo of ordinary answers and a
    // bare newline for each password already entered.
    const std::string ecranConnexion = ECRAN_CHOIX + INVITE_CHOIX + "1\n" + CHOIX_RESPONSABLE;
    const std::string ecranChangement = ecranConnexion + INVITE_MDP + "\n" + BIENVENUE + MENU +
                                        INVITE_MENU + "11\n" + ENTREE_MDP + "0\n" + INVITE_NOUVEAU +
                                        "\n";
    struct CasArret {
        std::string nom;
        std::vector<Etape> etapes;
        std::string invite, tape;  // la lecture sans écho interrompue
        int signal, statut;
        std::string ecran;
    };
    // "\x04" is ^D: on an empty line it makes the read return nothing, hence status 2, and the
    // error message is on the same screen. For signals the expected status is 128 plus the number,
    // so 130 for SIGINT (2), and nothing is displayed after the prompt.
    const std::vector<CasArret> arrets = {
        {"fin de l'entrée", connexion, INVITE_MDP, "\x04", 0, 2,
         ecranConnexion + INVITE_MDP + FIN_ENTREE},
        {"SIGINT", connexion, INVITE_MDP, "", SIGINT, 128 + SIGINT, ecranConnexion + INVITE_MDP},
        {"SIGTERM", connexion, INVITE_MDP, "", SIGTERM, 128 + SIGTERM, ecranConnexion + INVITE_MDP},
        {"SIGHUP", connexion, INVITE_MDP, "", SIGHUP, 128 + SIGHUP, ecranConnexion + INVITE_MDP},
        {"SIGTERM à la confirmation", changement, INVITE_CONFIRMATION, "", SIGTERM, 128 + SIGTERM,
         ecranChangement + INVITE_CONFIRMATION},
    };
    for (const CasArret& c : arrets) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        ecrireDonnees(d);
        std::vector<Etape> etapes = c.etapes;
        // The last step checks that the echo is off before typing or sending the signal; otherwise
        // finding it on at the end would prove nothing.
        etapes.push_back({c.invite, c.tape, sansEcho});
        Seance s = auTerminal(d.chemin, etapes, c.signal);
        EXPECT_EQ(s.ecran, c.ecran);
        EXPECT_EQ(s.statut, c.statut);
        EXPECT_TRUE(s.echoFinal);
        // Stopping in the middle of an entry saves nothing: the catalogue keeps its hand-made
        // layout, and the password is unchanged even when the new one had already been typed once.
        EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
        EXPECT_EQ(d.lire(ARTICLES), CATALOGUE);
    }
}

// Le terminal sert ici à agir entre deux réponses : le dossier des données
// disparaît le temps du changement de mot de passe.
TEST(ChangementDeMotDePasse, CreationDuTemporaireImpossible) {
    DossierTemporaire d;
    ecrireDonnees(d);
    const fs::path donnee = d.chemin / "donnee";
    const fs::path ailleurs = d.chemin / "ailleurs";
    // The folder is moved away once the menu is displayed, after the files have been loaded, and
    // put back just before 12 is typed. The change thus finds no place for its temporary file,
    // while the final saves succeed. The captures by reference hold because the steps are played
    // before auTerminal returns.
    Seance s = auTerminal(
        d.chemin, {
                      {INVITE_CHOIX, "1\n"},
                      {INVITE_MDP, "patron\n"},
                      {INVITE_MENU, "11\n", [&](const Terminal&) { fs::rename(donnee, ailleurs); }},
                      {ENTREE_MDP, "0\n"},
                      {INVITE_NOUVEAU, "secret\n"},
                      {INVITE_CONFIRMATION, "secret\n"},
                      {INVITE_DECALAGE, "5\n"},
                      {INVITE_MENU, "12\n", [&](const Terminal&) { fs::rename(ailleurs, donnee); }},
                  });
    EXPECT_EQ(s.ecran, ECRAN_CHOIX + INVITE_CHOIX + "1\n" + CHOIX_RESPONSABLE + INVITE_MDP + "\n" +
                           BIENVENUE + MENU + INVITE_MENU + "11\n" + ENTREE_MDP + "0\n" +
                           INVITE_NOUVEAU + "\n" + INVITE_CONFIRMATION + "\n" + INVITE_DECALAGE +
                           "5\n" + CREATION_IMPOSSIBLE + ECHEC_CHANGEMENT + MENU + INVITE_MENU +
                           "12\n" + SAUVEGARDES);
    // The failed change does not affect the final status: both saves succeeded, so it is 0.
    EXPECT_EQ(s.statut, 0);
    EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
    // The list of names shows that no temporary file is left behind and that the folder came back
    // with its three files.
    EXPECT_EQ(d.contenuDonnee(), (Noms{"articles.txt", "client.txt", "mdp.txt"}));
}

}  // namespace
