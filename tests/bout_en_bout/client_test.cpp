// Bout en bout, l'interface client : le vrai binaire dans un dossier neuf, entrée
// fournie d'avance ; sortie, erreur, statut et fichiers comparés octet pour octet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"
#include "visite_client.h"

namespace {

// These aliases have to stay above AU_MENU, because objects at namespace scope in one source file
// are initialised in the order they are written and AU_MENU is built from MENU. Being references,
// they follow the shared texts without copying them.
const std::string& MENU = MENU_CLIENT;
const std::string& ERREUR_MENU = ERREUR_MENU_CLIENT;

// Une visite ordinaire : client 7, sans budget, volume 1, charge 1, puis quitter.
const std::string VISITE = "2\n7\n0\n1\n1\n9\n";
// What standard output holds once the first five answers of VISITE (2, 7, 0, 1, 1) are consumed:
// the opening, the number prompt, the settings dialogue without a budget, then the menu and its
// prompt. The typed answers themselves do not appear, so the expected texts simply follow one
// another.
const std::string AU_MENU = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU;
// La caisse d'un panier vide, sans budget.
const std::string CAISSE_VIDE = "Prix total à payer: 0.00 euros\n";
// The whole standard output of VISITE, whose final 9 leads straight to the till with an empty
// basket. The saving tests reuse it unchanged for very different registers, which also checks that
// a loading problem shows on the error stream and leaves this text alone.
const std::string SORTIE_VISITE = AU_MENU + CAISSE_VIDE + AU_REVOIR;

// Mis en forme à la main : le programme ne doit jamais le réécrire.
const std::string CATALOGUE = "1 0.5 2 3.25\n  2\t1e1 1 1";

using Noms = std::vector<std::string>;

// Builds the starting files of a case. The register is a plain string, so it exists even when its
// text is empty, and a case that needs it absent removes it in its preparer step. The catalogue is
// optional: std::nullopt means no catalogue file, whereas an empty string means a file with
// nothing in it.
std::vector<Fichier> donnees(const std::string& clients,
                             std::optional<std::string> articles = CATALOGUE) {
    // The catalogue was received by value, so it can be moved into the list; the register text
    // came by const reference and has to be copied.
    return {{ARTICLES, std::move(articles)}, {CLIENTS, clients}};
}

// Le registre tel que la sauvegarde à la sortie l'écrit.
std::vector<Fichier> registre(const std::string& reecrit) { return {{CLIENTS, reecrit}}; }

// Puts the error stream into the same text as standard output, so that a case can check the order
// in which the two were written. The cases that use it give a single expected text in .sortie and
// put the error messages there, at the place where they must appear.
OptionsExecution fusionnee() {
    OptionsExecution options;
    options.fusionner = true;
    return options;
}

// Makes file writes fail in the program under test, which then reports "File too large" and ends
// with status 3. The options come in by value and go out changed, so the helpers combine:
// sansFichiers(fusionnee()) both forbids the writes and merges the two streams.
OptionsExecution sansFichiers(OptionsExecution options = {}) {
    options.fichiersInterdits = true;
    return options;
}

// The number is searched first and the state judged afterwards, on the first matching row: with "7
// 0 0" then "7 0 1" the visit goes on, and with the rows swapped it stops. State 1 is the one that
// suspends; 0, 2 and -1 let the client in. In the first case 5, -1 and 0 match nobody, x is
// refused and takes the 7 of its line with it, so four errors come out before the lone 7 is
// accepted.
TEST(Identification, NumeroCherchePuisEtat) {
    const std::string suite = REGLAGES + MENU + INVITE_MENU + CAISSE_VIDE + AU_REVOIR;
    // One client dialogue. The text in sortie starts at the number prompt, since the opening is
    // common to the cases and is added when they are built. The register and the input vary
    // together: the number typed has to be one that the register of the same case contains, or the
    // dialogue runs out of answers.
    struct CasClient {
        std::string nom, clients, entree, sortie;
        int statut;
        std::string reecrit;  // vide : le registre n'est pas réécrit
    };
    // Two cases rest on how a number is read. 99999999999 saturates to 2147483647 at the console
    // and so finds the client who has that number. In 7abc the 7 is taken as the number and abc
    // stays in the input, where the budget question refuses it once before reading the 0 of the
    // next line.
    const std::vector<CasClient> clients = {
        {"inconnus redemandés", "7 2.5 0\n", "2\n5\n-1\n0\nx 7\n7\n0\n1\n1\n9\n",
         INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + suite, 0,
         "7 2.50 0\n"},
        {"mot au premier essai", "7 2.5 0\n", "2\nx\n7\n0\n1\n1\n9\n",
         INVITE_NUMERO + ERREUR_NUMERO + suite, 0, "7 2.50 0\n"},
        {"numéro 0", "0 1 0\n", "2\n0\n0\n1\n1\n9\n", INVITE_NUMERO + suite, 0, "0 1.00 0\n"},
        {"numéro négatif", "-4 1 0\n", "2\n-4\n0\n1\n1\n9\n", INVITE_NUMERO + suite, 0,
         "-4 1.00 0\n"},
        {"saturé à la console", "2147483647 1 0\n", "2\n99999999999\n0\n1\n1\n9\n",
         INVITE_NUMERO + suite, 0, "2147483647 1.00 0\n"},
        {"plus petit int32 dans le fichier", "-2147483648 1 0\n", "2\n-2147483648\n0\n1\n1\n9\n",
         INVITE_NUMERO + suite, 0, "-2147483648 1.00 0\n"},
        {"suspendu", "7 2.5 1\n", VISITE, INVITE_NUMERO + SUSPENDU, 1, ""},
        {"doublon, premier suspendu", "7 0 1\n7 0 0\n", VISITE, INVITE_NUMERO + SUSPENDU, 1, ""},
        {"doublon, premier actif", "7 0 0\n7 0 1\n", VISITE, INVITE_NUMERO + suite, 0,
         "7 0.00 0\n7 0.00 1\n"},
        {"état 2", "7 0 2\n", VISITE, INVITE_NUMERO + suite, 0, "7 0.00 2\n"},
        {"état -1", "7 0 -1\n", VISITE, INVITE_NUMERO + suite, 0, "7 0.00 -1\n"},
        {"7abc : abc à la question", "7 0 0\n", "2\n7abc\n0\n1\n1\n9\n",
         INVITE_NUMERO + QUESTION_BUDGET + ERREUR_OUI_NON + INVITE_VOLUME + INVITE_CHARGE + MENU +
             INVITE_MENU + CAISSE_VIDE + AU_REVOIR,
         0, "7 0.00 0\n"},
    };
    // Turns the short descriptions into full cases. A visit that ends normally rewrites the
    // register with two decimals, hence "7 2.5 0" in and "7 2.50 0" out; a suspended client ends
    // with status 1 before any save, so no rewritten register is listed.
    std::vector<CasBoutEnBout> cas;
    for (const CasClient& c : clients)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(c.clients),
                       .entree = c.entree,
                       .sortie = DEBUT_CLIENT + c.sortie,
                       .statut = c.statut,
                       .apres = c.reecrit.empty() ? std::vector<Fichier>{} : registre(c.reecrit)});
    jouer(cas);
}

// A register that cannot be opened or read does not stop the program: it reports the problem, then
// asks for a number that nobody can have. With the input "2, 7, 0" both 7 and 0 are refused, and
// the end of the input gives status 2. When part of the register was read, as with client 8 here,
// the clients loaded before the stop can still be served.
TEST(Identification, SuspenduOuRegistreIllisible) {
    jouer({
        // Même un registre lu en partie ne laisse ni copie ni réécriture.
        {.nom = "suspendu, registre lu en partie",
         .fichiers = donnees("7 2.5 1\n8 1\n"),
         .entree = VISITE,
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + SUSPENDU,
         .erreur = aLaCaisse(illisible(CLIENTS, 2)),
         .statut = 1},
        {.nom = "registre absent : aucun numéro ne convient",
         .fichiers = donnees("", CATALOGUE),
         .entree = "2\n7\n0\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO,
         .erreur = aLaCaisse(FICHIER_ABSENT) + FIN_ENTREE,
         .statut = 2,
         .preparer =
             [](const DossierTemporaire& d) { std::filesystem::remove(d.chemin / CLIENTS); },
         .donnee = Noms{"articles.txt"}},
        // Saturés, les deux deviendraient deux lignes 2147483647 à la sauvegarde.
        {.nom = "numéros hors des 32 bits dans le registre : illisibles, gardés tels quels",
         .fichiers = donnees("8 1 0\n99999999999 1 0\n88888888888 2 0\n"),
         .entree = "2\n8\n0\n1\n1\n9\n",
         .sortie =
             DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU + CAISSE_VIDE + AU_REVOIR,
         .erreur = aLaCaisse(illisible(CLIENTS, 2)),
         .apres = {{CLIENTS, "8 1.00 0\n99999999999 1 0\n88888888888 2 0\n"},
                   {CLIENTS + ".bak", std::nullopt}}},
        {.nom = "registre qui est un tube nommé : refusé sans attendre",
         .fichiers = {{ARTICLES, CATALOGUE}},
         .entree = "2\n7\n0\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO,
         .erreur = aLaCaisse("donnee/client.txt: pas un fichier ordinaire\n") + FIN_ENTREE,
         .statut = 2,
         .preparer =
             [](const DossierTemporaire& d) {
                 // Opening a named pipe for reading normally blocks until someone opens it for
                 // writing, so a program that opened it without precaution would hang here instead
                 // of failing. ASSERT_EQ leaves the enclosing function by a plain return, which is
                 // why it may be used in this lambda: it returns nothing.
                 ASSERT_EQ(mkfifo((d.chemin / CLIENTS).c_str(), 0644), 0);
             },
         .donnee = Noms{"articles.txt", "client.txt"}},
        {.nom = "registre qui est un dossier",
         .fichiers = {{ARTICLES, CATALOGUE}},
         .entree = "2\n7\n0\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO,
         .erreur = aLaCaisse("donnee/client.txt: Is a directory\n") + FIN_ENTREE,
         .statut = 2,
         .preparer =
             [](const DossierTemporaire& d) {
                 // A directory exists under the expected name, so a mere existence test would
                 // accept it. The expected message ends with the C library's text for EISDIR, and
                 // therefore depends on the wording of the platform that runs the tests.
                 std::filesystem::create_directory(d.chemin / CLIENTS);
             },
         .donnee = Noms{"articles.txt", "client.txt"}},
    });
}

// Follows the settings questions in order: budget yes or no, the amount if yes, volume, charge. An
// accepted number leaves the rest of its line for the next question, whereas a refused one clears
// it. So "1.5" answers yes with 1 and gives .5 as the budget, while "x 0" loses its 0 and needs
// another line. After a refusal the error text stands alone, without the prompt being shown again.
TEST(Reglages, BudgetVolumeCharge) {
    // `budget` : le budget tel que la caisse l'affiche, une fois réduit à 32 bits.
    struct CasReglage {
        // An empty budget means that the client set none, and the till must then print no budget
        // line. The field has a default so that the cases without a budget can leave it out.
        std::string nom, entree, sortie, budget = "";
    };
    // The comma works as a decimal separator, and a second separator ends the number. "1.5,3"
    // therefore gives a budget of 1.5 and leaves ",3", which is accepted as a volume of 0.3; the
    // following 1 is then the charge. In "1," the comma belongs to the number, so the volume has
    // to come from the next line.
    std::vector<CasReglage> reglages = {
        {"sans budget", "0\n1\n1\n", REGLAGES},
        {"oui/non refusés", "2\n-1\nx\n0\n1\n1\n",
         QUESTION_BUDGET + ERREUR_OUI_NON + ERREUR_OUI_NON + ERREUR_OUI_NON + INVITE_VOLUME +
             INVITE_CHARGE},
        {"refus qui vide la ligne", "x 0\n0\n1\n1\n",
         QUESTION_BUDGET + ERREUR_OUI_NON + INVITE_VOLUME + INVITE_CHARGE},
        {"mot à la question", "abc\n0\n1\n1\n",
         QUESTION_BUDGET + ERREUR_OUI_NON + INVITE_VOLUME + INVITE_CHARGE},
        {"1.5 : .5 devient le budget", "1.5\n1\n1\n",
         QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE, "0.50"},
        {"0.5 : .5 devient le volume", "0.5\n1\n", QUESTION_BUDGET + INVITE_VOLUME + INVITE_CHARGE},
        {"volume 1,5 : lu en entier", "0\n1,5\n2\n", REGLAGES},
        {"budget 1.5,3 : ,3 devient le volume", "1\n1.5,3\n1\n",
         QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE, "1.50"},
        {"budget 1, : la virgule est prise", "1\n1,\n1\n1\n",
         QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE, "1.00"},
        {"volume 0 : la ligne est vidée", "0\n0 5\n1\n1\n",
         QUESTION_BUDGET + INVITE_VOLUME + ERREUR_VOLUME + INVITE_CHARGE},
    };
    // Budgets acceptés : finis une fois ramenés à 32 bits ; le dernier est le plus grand
    // double qui s'arrondit encore au plus grand float, le suivant s'arrondit à l'infini.
    const std::vector<std::pair<const char*, const char*>> acceptes = {
        {"1e3", "1000.00"},
        {"0.01", "0.01"},
        {"0x10", "16.00"},
        {"1e38", "99999996802856924650656260769173209088.00"},
        {"3.4028235677973362e38", "340282346638528859811704183484516925440.00"},
        {"1e-45", "0.00"},  // le plus petit float positif : encore un budget
        {"100,50", "100.50"},
        {",5", "0.50"},
        {"1,5e2", "150.00"},
    };
    // Each accepted budget is typed on a line of its own after the 1 that says yes, then volume
    // and charge are both 1. No error text is expected, and the till proves which value was kept:
    // "1,5e2" must come back as 150.00, and 1e38 as the nearest 32-bit value written out in full.
    for (const auto& [budget, affiche] : acceptes)
        reglages.push_back(
            {std::string("budget ") + budget, "1\n" + std::string(budget) + "\n1\n1\n",
             QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE, affiche});
    // Each refused budget must produce exactly one error, after which the 5 on the next line is
    // accepted and shown as 5.00. The lower limit lies at half the smallest positive float, about
    // 7e-46: 1e-45 rounds up to that float and is accepted above, while 1e-46 rounds to zero and
    // is refused here.
    for (const char* budget : {"0", "-3", "-0", "inf", "-inf", "infinity", "nan", "nan(1)", "1e300",
                               "1e39", "3.4028235677973366e38", "abc", "-,5", ",",
                               // 0 une fois ramenés à 32 bits : ce ne serait plus un budget.
                               "1e-50", "1e-46"})
        reglages.push_back(
            {std::string("budget refusé ") + budget, "1\n" + std::string(budget) + "\n5\n1\n1\n",
             QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET + INVITE_VOLUME + INVITE_CHARGE,
             "5.00"});
    // Volume and charge follow the same rule, so each value is tried at both questions.
    for (const char* valeur : {"0", "-1", "inf", "nan", "1e39", "x"}) {
        // The refused value sits on the volume line, so the error must come between the volume
        // prompt and the charge prompt. The first 1 after it is the new volume and the second is
        // the charge.
        reglages.push_back({std::string("volume refusé ") + valeur,
                            "0\n" + std::string(valeur) + "\n1\n1\n",
                            QUESTION_BUDGET + INVITE_VOLUME + ERREUR_VOLUME + INVITE_CHARGE});
        // Here the volume is already given as 1, so the settings texts have all been printed when
        // the charge is refused. The error therefore comes after the complete REGLAGES, and one
        // more 1 ends the dialogue.
        reglages.push_back({std::string("charge refusée ") + valeur,
                            "0\n1\n" + std::string(valeur) + "\n1\n", REGLAGES + ERREUR_CHARGE});
    }
    // The cases differ in their settings alone: same client, same empty basket, same register
    // afterwards. The opening 2 and 7 and the closing 9 are added here, so the entries above hold
    // just the answers to the settings questions.
    std::vector<CasBoutEnBout> cas;
    for (const CasReglage& c : reglages) {
        // The till repeats the budget after the total, and only if there is one. With an empty
        // basket the total is 0.00, so even the smallest accepted budget is not exceeded and no
        // warning can follow.
        const std::string caisse =
            CAISSE_VIDE + (c.budget.empty() ? "" : "Budget : " + c.budget + " euros\n");
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees("7 2.5 0\n"),
                       .entree = "2\n7\n" + c.entree + "9\n",
                       .sortie = DEBUT_CLIENT + INVITE_NUMERO + c.sortie + MENU + INVITE_MENU +
                                 caisse + AU_REVOIR,
                       .apres = registre("7 2.50 0\n")});
    }
    jouer(cas);
}

// A refused choice prints the error alone and waits again; it takes a 0 to see the menu once more.
// This is why most of the expected texts here contain the menu a single time, although two choices
// are read.
TEST(MenuClient, ChoixRefusesSansLeMenu) {
    struct CasMenu {
        std::string nom, entree, sortie;
    };
    // In "6 9" the 6 is refused and the 9 goes with it. Had the 9 survived, the visit would have
    // ended at once, without the second menu that the 0 on the next line brings.
    std::vector<CasMenu> menus = {
        {"0 remontre le menu", "0\n9\n", MENU + INVITE_MENU + MENU + INVITE_MENU},
        {"refus qui vide la ligne", "6 9\n0\n9\n",
         MENU + INVITE_MENU + ERREUR_MENU + MENU + INVITE_MENU},
        {"signe plus", "+9\n", MENU + INVITE_MENU},
    };
    // The values surround the accepted choices on both sides: 6, 7 and 8 lie in the gap before 9,
    // and 10 comes just after it. The two long numbers are beyond 32 bits and must not turn into a
    // valid choice once read. In each case the 9 on the next line still ends the visit, which
    // shows that one error consumed one line.
    for (const char* choix : {"6", "7", "8", "10", "-1", "x", "-", "99999999999", "-99999999999"})
        menus.push_back({std::string("refusé ") + choix, std::string(choix) + "\n9\n",
                         MENU + INVITE_MENU + ERREUR_MENU});
    std::vector<CasBoutEnBout> cas;
    for (const CasMenu& c : menus)
        cas.push_back(
            {.nom = c.nom,
             .fichiers = donnees("7 2.5 0\n"),
             .entree = "2\n7\n0\n1\n1\n" + c.entree,
             .sortie = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + c.sortie + CAISSE_VIDE + AU_REVOIR,
             .apres = registre("7 2.50 0\n")});
    jouer(cas);
}

// Ce qu'un chargement n'a pu lire reste dans le fichier, octet pour octet, à la
// suite des lignes réécrites, sans copie : depuis le début de la ligne de
// l'enregistrement qui l'a arrêté, ou depuis son premier octet si un autre le
// précède sur sa ligne. Une marque d'ordre des octets au tout début n'est pas une
// donnée, et n'est pas réécrite.
TEST(Sauvegarde, ChargementPuisReecriture) {
    // One pair of files, loaded and then saved by the same ordinary visit. The records read come
    // back one per line with two decimals, and whatever follows them is kept as it was. For "7 2.5
    // 0", "8 1,5 0", "9 1 0" the load stops at record 2: 7 becomes 7 2.50 0, while 8 and 9 are
    // copied byte for byte, although the line of 9 is well formed.
    struct CasFichiers {
        std::string nom;
        std::optional<std::string> articles;  // absent : pas de catalogue
        std::string clients;
        // The messages of the two loads, catalogue first and register second. The number given to
        // illisible counts records, not lines: in "7 2.5 0   8 x 0" the damaged record is on the
        // first line of the file and is still number 2.
        std::string erreur;
        // The complete register expected after the visit, reformatted lines and kept remainder
        // together. The remainder has to match to the byte, including a missing final newline: "8"
        // at the end of the file stays "8" with nothing after it.
        std::string reecrit;
        std::optional<std::string> ancienneCopie;  // client.txt.bak présent avant, qui reste
    };
    // One article more than the 100 that are loaded. The catalogue is not rewritten at the till,
    // so the surplus has no effect beyond the message, and the register is still saved normally.
    std::string catalogue101;
    for (int i = 1; i <= 101; ++i) catalogue101 += std::to_string(i) + " 1 1 1\n";
    // This text serves both as the input and as the expected result, so lignesClients has to
    // produce lines already in the saved format. Around the limit, the 101st record is read before
    // the table is declared full: "101 1.5" alone is reported as unreadable record 101, whereas a
    // complete 101st record gives "Tableau plein".
    const std::string cent = lignesClients(1, 100);
    // The UTF-8 byte order mark. It has to remain a separate string: a hexadecimal escape takes in
    // the hexadecimal digits that follow it, so writing the 7 of a client number directly after
    // \xBF in one literal would change the last byte instead of adding a character.
    const std::string marque = "\xEF\xBB\xBF";
    // clang-format off
    const std::vector<CasFichiers> fichiers = {
        {"complet", CATALOGUE, "7 2.5 0\n8 1 1\n", "", "7 2.50 0\n8 1.00 1\n", {}},
        {"plusieurs par ligne", CATALOGUE, "7 2.5 0 8 1 1 9 0 2\n", "",
         "7 2.50 0\n8 1.00 1\n9 0.00 2\n", {}},
        {"un champ par ligne", CATALOGUE, "7\n2.5\n0\n8\n1\n1\n", "", "7 2.50 0\n8 1.00 1\n", {}},
        {"blancs en fin", CATALOGUE, "7 2.5 0\n\n \t\n  ", "", "7 2.50 0\n", {}},
        {"sans saut de ligne final", CATALOGUE, "7 2.5 0", "", "7 2.50 0\n", {}},
        {"entiers hors des 32 bits", CATALOGUE, "7 2.5 0\n99999999999 1 -99999999999\n",
         illisible(CLIENTS, 2), "7 2.50 0\n99999999999 1 -99999999999\n", {}},
        {"complet : l'ancienne copie reste", CATALOGUE, "7 2.5 0\n", "", "7 2.50 0\n",
         "ancienne copie\n"},
        {"sans état en fin", CATALOGUE, "7 2.5 0\n8 1.5\n", illisible(CLIENTS, 2),
         "7 2.50 0\n8 1.5\n", {}},
        {"numéro seul en fin", CATALOGUE, "7 2.5 0\n8", illisible(CLIENTS, 2), "7 2.50 0\n8", {}},
        {"entête au milieu", CATALOGUE, "7 2.5 0\nnumero cagnotte etat\n8 1 0\n",
         illisible(CLIENTS, 2), "7 2.50 0\nnumero cagnotte etat\n8 1 0\n", {}},
        {"état mot", CATALOGUE, "7 2.5 0\n8 1 x\n", illisible(CLIENTS, 2), "7 2.50 0\n8 1 x\n", {}},
        {"virgule décimale", CATALOGUE, "7 2.5 0\n8 1,5 0\n9 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n8 1,5 0\n9 1 0\n", {}},
        // Un jeton qu'un champ ne prend pas en entier abîme son enregistrement.
        {"reste collé à l'état", CATALOGUE, "7 2.5 0\n8 1 0abc\n9 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n8 1 0abc\n9 1 0\n", {}},
        {"numéro décimal", CATALOGUE, "7 2.5 0\n12.00 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n12.00 1 0\n", {}},
        {"catalogue à un champ manquant", "1 2.00 3.00\n4 5.00 6.00 7.00\n", "7 2.5 0\n",
         illisible(ARTICLES, 2), "7 2.50 0\n", {}},
        {"cagnotte nan", CATALOGUE, "7 2.5 0\n8 nan 0\n9 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n8 nan 0\n9 1 0\n", {}},
        {"cagnotte inf", CATALOGUE, "7 2.5 0\n8 9 0\n9 -inf 0\n", illisible(CLIENTS, 3),
         "7 2.50 0\n8 9.00 0\n9 -inf 0\n", {}},
        {"cagnotte 1e39", CATALOGUE, "7 2.5 0\n8 1e39 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n8 1e39 0\n", {}},
        // Précédé d'un autre sur sa ligne : depuis son premier octet ; blancs et
        // retours chariot de la partie non lue gardés tels quels.
        {"abîmé après un autre sur sa ligne", CATALOGUE, "7 2.5 0   8 x 0\r\n9 1 0",
         illisible(CLIENTS, 2), "7 2.50 0\n8 x 0\r\n9 1 0", {}},
        {"abîmé après des blancs en début de ligne", CATALOGUE, "7 2.5 0\n \t 8 x 0\n",
         illisible(CLIENTS, 2), "7 2.50 0\n \t 8 x 0\n", {}},
        {"incomplet : l'ancienne copie reste, aucune nouvelle", CATALOGUE, "7 2.5 0\n8 1.5\n",
         illisible(CLIENTS, 2), "7 2.50 0\n8 1.5\n", "ancienne copie\n"},
        {"catalogue absent", std::nullopt, "7 2.5 0\n", FICHIER_ABSENT, "7 2.50 0\n", {}},
        {"catalogue avec entête", "1 2 3 4\nref poids volume prix\n", "7 2.5 0\n",
         illisible(ARTICLES, 2), "7 2.50 0\n", {}},
        {"catalogue nan", "1 2 nan 4\n", "7 2.5 0\n", illisible(ARTICLES, 1), "7 2.50 0\n", {}},
        {"catalogue de 101 articles", catalogue101, "7 2.5 0\n", "Tableau plein", "7 2.50 0\n", {}},
        {"catalogue puis registre incomplets", "1 2 3\n", "7 2.5 0 8\n",
         illisible(ARTICLES, 1) + illisible(CLIENTS, 2), "7 2.50 0\n8\n", {}},
        {"100 clients", CATALOGUE, cent, "", cent, {}},
        {"101 clients", CATALOGUE, lignesClients(1, 101), "Tableau plein", lignesClients(1, 101), {}},
        {"150 clients", CATALOGUE, lignesClients(1, 150), "Tableau plein", lignesClients(1, 150), {}},
        {"101 clients à la main", CATALOGUE, cent + "  101 1.5 0 102 x\n", "Tableau plein",
         cent + "  101 1.5 0 102 x\n", {}},
        {"100 clients puis un incomplet", CATALOGUE, cent + "101 1.5\n", illisible(CLIENTS, 101),
         cent + "101 1.5\n", {}},
        // La marque d'ordre des octets en tête n'est pas une donnée ; ailleurs, si.
        {"marque d'ordre en tête", CATALOGUE, marque + "7 2.5 0\n", "", "7 2.50 0\n", {}},
        {"marque d'ordre en tête, puis un abîmé", CATALOGUE, marque + "7 2.5 0\n8 x 0\n",
         illisible(CLIENTS, 2), "7 2.50 0\n8 x 0\n", {}},
        {"marque d'ordre en tête des deux fichiers", marque + "1 0.5 2 3.25\n", marque + "7 2.5 0\n",
         "", "7 2.50 0\n", {}},
        {"marque d'ordre au milieu", CATALOGUE, "7 2.5 0\n" + marque + "8 1 0\n",
         illisible(CLIENTS, 2), "7 2.50 0\n" + marque + "8 1 0\n", {}},
    };
    // clang-format on
    std::vector<CasBoutEnBout> cas;
    // The same visit and the same standard output serve for the whole table, so what distinguishes
    // the cases is the error stream and the files left behind.
    for (const CasFichiers& c : fichiers) {
        std::vector<Fichier> avant = donnees(c.clients, c.articles);
        // The old copy is placed beside the register before the visit. Whether the load is
        // complete or stops early, the save must neither replace this copy nor remove it.
        if (c.ancienneCopie) avant.push_back({CLIENTS + ".bak", *c.ancienneCopie});
        // The optional catalogue is passed on as it is, so both situations are covered: a
        // catalogue that existed must keep its bytes, and one that was absent must not have been
        // created by the visit.
        std::vector<Fichier> apres = registre(c.reecrit);
        // Le catalogue, que la caisse n'écrit pas, reste tel quel.
        apres.push_back({ARTICLES, c.articles});
        cas.push_back({.nom = c.nom,
                       .fichiers = avant,
                       .entree = VISITE,
                       .sortie = SORTIE_VISITE,
                       .erreur = aLaCaisse(c.erreur),
                       .apres = apres});
    }
    jouer(cas);
}

// Une visite qui crédite le client 7 de 1.00 réécrit sa ligne et garde telle
// quelle la suite que le chargement n'a pu lire.
TEST(Sauvegarde, LaPartieNonLueSuitLaLigneCreditee) {
    // One unit of article 10 costs 10.00 and credits a tenth of that, so the balance goes from
    // 2.50 to 3.50. The credit changes the record in memory, and the save must write that new
    // value in front of the part that was not read, which begins at "8 x 0" and includes the valid
    // record 9.
    CasBoutEnBout c = casVisite(
        {.nom = "client 7 crédité, enregistrement 2 abîmé",
         .clients = "7 2.5 0\n8 x 0\n9 1 0\n",
         .numero = "7",
         .choix = {ajout({"10 ", A10, "1", "2.00", "3.00", "10.00", "3.50", "97.00", "98.00"})},
         .fin = caisse(aPayer("10.00")),
         .reecrit = "7 3.50 0\n8 x 0\n9 1 0\n"});
    // The visit description covers the dialogue and the register; the expected error text is put
    // on the finished case afterwards. It has to be set before jouer is called, since the partial
    // load does print its warning.
    c.erreur = aLaCaisse(illisible(CLIENTS, 2));
    jouer({c});
}

TEST(Sauvegarde, CagnottesArrondiesAuCentime) {
    // Une cagnotte lue en 32 bits puis écrite avec deux décimales, arrondi de printf.
    struct CasCagnotte {
        // The balance as a person could type it in the file. Forms that printf would not produce
        // are accepted, such as .5, 5. and the hexadecimal 0x1.8p1, which is 1.5 times 2 and comes
        // back as 3.00.
        const char* lue;
        // The balance after one load and one save. A negative value that rounds to zero loses its
        // sign, so -0.001 gives 0.00 and not -0.00.
        const char* ecrite;
    };
    // 16777217 is 2^24 + 1, the first positive integer that a float cannot hold; it is read as
    // 16777216 and the lost unit does not come back on saving.
    const std::vector<CasCagnotte> cagnottes = {
        {"2.5", "2.50"},     {"1.005", "1.00"},  {"0.125", "0.12"},  {"0.375", "0.38"},
        {"2.675", "2.67"},   {"1e3", "1000.00"}, {".5", "0.50"},     {"5.", "5.00"},
        {"0x1.8p1", "3.00"}, {"-2.5", "-2.50"},  {"-0.001", "0.00"}, {"16777217", "16777216.00"},
        {"+0.1", "0.10"},
    };
    // Client 7 opens both texts because VISITE identifies itself with that number. Without this
    // line the visit would run out of input at the number prompt and would not reach the save.
    std::string lues = "7 0 0\n";
    std::string ecrites = "7 0.00 0\n";
    // The numbers start at 10, so no row added here can be taken for client 7. One visit is enough
    // for the whole table, because saving rewrites every loaded client and not just the one who
    // came.
    for (size_t i = 0; i < cagnottes.size(); ++i) {
        lues += std::to_string(i + 10) + " " + cagnottes[i].lue + " 0\n";
        ecrites += std::to_string(i + 10) + " " + cagnottes[i].ecrite + " 0\n";
    }
    jouer({{.nom = "cagnottes",
            .fichiers = donnees(lues),
            .entree = VISITE,
            .sortie = SORTIE_VISITE,
            .apres = registre(ecrites)}});
}

// The register must keep its access rights when its content is replaced. 0666 is the demanding
// value upward, since a new file created under a usual umask of 022 would come out as 0644; 0600
// is the demanding one downward, since the rewritten file must not become readable by others.
TEST(Sauvegarde, DroitsDuFichierConserves) {
    std::vector<CasBoutEnBout> cas;
    // The case name shows the mode in decimal, because std::to_string knows no octal: 0640 appears
    // as 416, 0666 as 438 and 0600 as 384.
    for (unsigned mode : {0640u, 0666u, 0600u}) {
        // The two lambdas below capture by value, and they have to: they run when jouer plays the
        // cases, after this iteration has ended. A capture by reference would then read a mode and
        // a path helper that no longer exist.
        auto chemin = [](const DossierTemporaire& d) { return d.chemin / CLIENTS; };
        cas.push_back(
            {.nom = "droits " + std::to_string(mode),
             .fichiers = donnees("7 2.5 0\n"),
             .entree = VISITE,
             .sortie = SORTIE_VISITE,
             .apres = registre("7 2.50 0\n"),
             .preparer =
                 [=](const DossierTemporaire& d) { ASSERT_EQ(chmod(chemin(d).c_str(), mode), 0); },
             .verifier = [=](const DossierTemporaire& d) { EXPECT_EQ(droits(chemin(d)), mode); }});
    }
    jouer(cas);
}

// Une sauvegarde retire les temporaires restés à côté des trois fichiers : les
// siens, d'une sauvegarde tuée. Rien d'autre : ni la copie, ni un nom d'une autre
// forme, même s'il ressemble à un temporaire (mkstemp, « .bak.<nombre> »).
TEST(Sauvegarde, RetireLesTemporairesRestes) {
    // The names that a save must clear away: a known file name followed by .tmp, or by .bak.tmp
    // for the register. The last one belongs to a file this visit does not otherwise touch, which
    // shows that the cleaning covers the neighbouring files and not just the one being saved.
    const std::vector<std::string> restes = {"client.txt.tmp", "client.txt.bak.tmp", "mdp.txt.tmp"};
    // Names chosen to lie close to the removed ones. autre.txt.tmp has the right ending but an
    // unknown beginning, and client.txt.Ab12cZ has a known beginning but another ending. A rule
    // based on one half of the name would delete some of them, so the match has to cover the whole
    // name.
    const std::vector<std::string> gardes = {
        "client.txt.bak",    "client.txt.ancienne", "client.txt.Ab12c",    "client.txt.bak.42a",
        "client.txt.bak.",   "notes.txt.Ab12cZ",    "autre.txt.tmp",       "client.txtAb12cZ",
        "client.txt.Ab12cZ", "client.txt.bak.4242", "articles.txt.zZ9zZ9", "mdp.txt.bak.7"};
    // The leftovers go into both lists, with a content before and std::nullopt after, which stands
    // for a file that must be gone. The kept names go into the starting files with a content of
    // their own, so that they can be told apart from the leftovers.
    std::vector<Fichier> fichiers = donnees("7 2.5 0\n");
    for (const auto& nom : restes) fichiers.push_back({"donnee/" + nom, "reste\n"});
    std::vector<Fichier> apres = registre("7 2.50 0\n");
    for (const auto& nom : restes) apres.push_back({"donnee/" + nom, std::nullopt});
    for (const auto& nom : gardes) fichiers.push_back({"donnee/" + nom, "gardé\n"});
    jouer({{.nom = "visite qui sauvegarde",
            .fichiers = fichiers,
            .entree = VISITE,
            .sortie = SORTIE_VISITE,
            .apres = apres}});
}

// A failed save must not cost the client the visit: the till and the goodbye are printed as usual,
// the error stream says what happened, and status 3 carries the failure. The register keeps its
// former bytes, so "7 2.5 0" is not even reformatted. In the second case nothing fails, and the
// unread "8 1.5" goes back into the register itself.
TEST(Sauvegarde, EchecsLaissentLAncienRegistre) {
    jouer({
        {.nom = "toute écriture de fichier échoue",
         .fichiers = donnees("7 2.5 0\n8 1 1\n"),
         .entree = VISITE,
         .sortie = SORTIE_VISITE,
         .erreur = "donnee/client.txt: File too large\n" + PREVENEZ,
         .statut = 3,
         .options = sansFichiers()},
        // Un chargement partiel ne fait plus de copie : des dossiers aux noms de
        // copie n'empêchent rien, et restent.
        {.nom = "dossiers aux noms de copie",
         .fichiers = donnees("7 2.5 0\n8 1.5\n"),
         .entree = VISITE,
         .sortie = SORTIE_VISITE,
         .erreur = aLaCaisse(illisible(CLIENTS, 2)),
         .apres = {{CLIENTS, "7 2.50 0\n8 1.5\n"}},
         .preparer =
             [](const DossierTemporaire& d) {
                 // Each path ends in an inner directory, so the two directories that bear the copy
                 // names are not empty. An unlink, an rmdir or a rename over them would fail,
                 // which makes them real obstacles to a save that tried to use or remove these
                 // names. The expected listing of the folder contains both.
                 for (const char* nom :
                      {"donnee/client.txt.bak.tmp/dedans", "donnee/client.txt.bak/dedans"})
                     std::filesystem::create_directories(d.chemin / nom);
             },
         .donnee = Noms{"articles.txt", "client.txt", "client.txt.bak", "client.txt.bak.tmp"}},
    });
}

// Standard output is usually buffered when it is not a terminal, whereas the error stream is not.
// Without a flush before each message, the warnings would overtake texts written earlier. The
// merged text fixes their place: load warnings between the confirmation of the choice and the
// number prompt, a failed save between the till and the goodbye.
TEST(Console, SortieEtErreurDansLOrdre) {
    jouer({
        {.nom = "chargements puis fin de l'entrée",
         .fichiers = {{CLIENTS, "7 2.5 0\n8\n"}},
         .entree = "2\n7\n0\n1\n1\n",
         .sortie = DEBUT_CLIENT + aLaCaisse(FICHIER_ABSENT + illisible(CLIENTS, 2)) +
                   INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU + FIN_ENTREE,
         .statut = 2,
         .options = fusionnee()},
        // Catalogue présent : aucun rapport « fopen » ne vide la sortie avant
        // l'avertissement, qui doit le faire lui-même.
        {.nom = "avertissement du chargement en premier sur l'erreur",
         .fichiers = donnees("7 2.5 0\n8\n"),
         .entree = "2\n",
         .sortie = DEBUT_CLIENT + aLaCaisse(illisible(CLIENTS, 2)) + INVITE_NUMERO + FIN_ENTREE,
         .statut = 2,
         .options = fusionnee()},
        // « Tableau plein » n'a pas de fin de ligne : la ligne pour le client commence
        // la sienne.
        {.nom = "registre de 101 lignes : l'avertissement entre la confirmation et l'invite",
         .fichiers = donnees(lignesClients(1, 101)),
         .entree = "2\n",
         .sortie = DEBUT_CLIENT + "Tableau plein\n" + PREVENEZ + INVITE_NUMERO + FIN_ENTREE,
         .statut = 2,
         .options = fusionnee()},
        {.nom = "échec de la sauvegarde avant l'au revoir",
         .fichiers = donnees("7 2.5 0\n"),
         .entree = VISITE,
         .sortie =
             AU_MENU + CAISSE_VIDE + "donnee/client.txt: File too large\n" + PREVENEZ + AU_REVOIR,
         .statut = 3,
         .options = sansFichiers(fusionnee())},
    });
}

// Chaque texte attendu doit paraître sans que rien d'autre ne soit envoyé.
OptionsExecution dialogue(std::vector<Etape> etapes) {
    // Each step pairs a text to wait for with the input to send once it has appeared. The cases
    // built this way leave .entree out, because their whole input is spread over the steps.
    OptionsExecution options;
    options.etapes = std::move(etapes);
    return options;
}

// A prompt that stayed in a buffer while the program waits for input would block these dialogues,
// since the next answer is sent only after the awaited text has shown. In the first case "x " is
// sent without an end of line: the error has to appear at once, and the rest of that line, which
// arrives later, must still be thrown away before the 2 is read.
TEST(Console, InvitesVisiblesAvantLAttente) {
    jouer({
        // L'erreur d'un jeton refusé paraît avant que le reste de sa ligne n'arrive.
        {.nom = "jeton refusé, sa ligne pas encore finie",
         .fichiers = donnees("7 2.5 0\n"),
         .sortie = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX + CHOIX_CLIENT +
                   INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU + CAISSE_VIDE + AU_REVOIR,
         .apres = registre("7 2.50 0\n"),
         .options = dialogue({
             {INVITE_CHOIX, "x "},
             {ERREUR_CHOIX, "reste de la ligne\n2\n7\n0\n1\n1\n9\n"},
         })},
        {.nom = "refus et relances",
         .fichiers = donnees("7 2.5 0\n"),
         .sortie = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX + CHOIX_CLIENT +
                   INVITE_NUMERO + QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET + INVITE_VOLUME +
                   INVITE_CHARGE + MENU + INVITE_MENU + ERREUR_MENU + CAISSE_VIDE +
                   "Budget : 5.00 euros\n" + AU_REVOIR,
         .apres = registre("7 2.50 0\n"),
         .options = dialogue({
             {INVITE_CHOIX, "x\n"},
             {ERREUR_CHOIX + INVITE_CHOIX, "2 7\n"},
             {QUESTION_BUDGET, "1\n"},
             {INVITE_BUDGET, "abc\n"},
             {ERREUR_BUDGET, "5\n"},
             {INVITE_VOLUME, "1\n"},
             {INVITE_CHARGE, "1\n"},
             {INVITE_MENU, "6\n"},
             {ERREUR_MENU, "9\n"},
         })},
        {.nom = "numéros inconnus, charge refusée",
         .fichiers = donnees("7 2.5 0\n"),
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + REGLAGES +
                   ERREUR_CHARGE + MENU + INVITE_MENU + CAISSE_VIDE + AU_REVOIR,
         .apres = registre("7 2.50 0\n"),
         .options = dialogue({
             {INVITE_CHOIX, "2\n"},
             {INVITE_NUMERO, "5\n"},
             {ERREUR_NUMERO, "x\n"},
             {ERREUR_NUMERO, "7\n"},
             {QUESTION_BUDGET, "0\n"},
             {INVITE_VOLUME, "1x\n"},
             {ERREUR_CHARGE, "1\n"},
             {INVITE_MENU, "9\n"},
         })},
    });
}

// Le panier, son récapitulatif et la caisse. ------------------------------------------

// Le plus grand float fini, et ce qu'en fait le crédit d'une ligne de 2^127 (en %.2f).
const std::string FMAX = "340282346638528859811704183484516925440.00";
// The largest float is 2^128 - 2^104. A line priced at 2^127 credits a tenth of it, about 1.70e37,
// which leaves about 3.23e38. Floats of this size are 2^104 apart, so the digits are those of the
// nearest float and not of the exact decimal subtraction.
const std::string FMAX_MOINS_CREDIT = "323268224236000015908201368323478257664.00";

// Les fichiers d'exemple livrés (exemple/donnee).
const std::string CATALOGUE_EXEMPLE =
    "\t 101\t  35.00\t 25.00\t 8.90\n\t 102\t  25.00\t 40.00\t 6.50\n"
    "\t 103\t  12.00\t 45.00\t 29.90\n\t 104\t  2.50\t 3.00\t 12.99\n"
    "\t 105\t  18.00\t 60.00\t 89.00\n\t 106\t  0.80\t 1.20\t 3.49\n"
    "\t 107\t  45.00\t 120.00\t 249.00\n\t 108\t  5.00\t 10.00\t 15.00\n";
// The lines already have the form in which the register is saved, so the clients who do not take
// part must come back identical. Clients 3 and 5 are in state 1 and could not be used for a visit;
// the tests identify themselves as 1 and 2.
const std::string CLIENTS_EXEMPLE = "1 0.00 0\n2 12.50 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n";
// The values repeat the line of article 102 in the catalogue above, in the same order: reference,
// weight, volume, price. If one is changed the other has to follow, or the expected recaps no
// longer match what the program loads.
const Unites A102{"102", "25.00", "40.00", "6.50"};
const Unites A104{"104", "2.50", "3.00", "12.99"};

// Four choices are typed on a single line. The first exchange therefore carries the whole input,
// and the next three have an empty input but still an expected text, because the menu finds their
// choice already waiting. If choice 3 or 4 read a reference, it would swallow one of the digits
// and the sequence would break.
TEST(MenuClient, ChoixSurPanierVide) {
    // Rien n'est lu aux choix 3 et 4 : le reste de la ligne va au menu.
    jouer({{.nom = "3, 4, 5 puis 1",
            .choix = {{"3 4 5 1\n", PANIER_VIDE},
                      {"", PANIER_VIDE},
                      {"", VIDE},
                      {"", resume({"", {}, "0.00", "1.00", "0.00", "0.00"})}},
            .fin = caisse(CAISSE_VIDE),
            .reecrit = "7 1.00 0\n"}});
}

// Sans article chargé, l'ajout le dit et ne lit rien : le reste de la ligne va au menu.
TEST(MenuClient, AjoutSansCatalogue) {
    // Three ways to have no article: a file without content, no file, and a file whose first
    // record cannot be read. The client sees the same sentence each time; the error stream tells
    // the cases apart, and for the empty file it stays silent.
    struct CasCatalogue {
        std::string nom;
        std::optional<std::string> catalogue;
        std::string erreur;
    };
    const std::vector<CasCatalogue> catalogues = {
        {"catalogue vide", "", ""},
        {"catalogue absent", std::nullopt, FICHIER_ABSENT},
        {"catalogue illisible dès le premier article", "ref poids volume prix\n",
         illisible(ARTICLES, 1)},
    };
    std::vector<CasBoutEnBout> cas;
    for (const CasCatalogue& c : catalogues) {
        // In "2 1" the 2 asks for an addition, which is declined before any reference is read. The
        // 1 is then taken by the menu and shows the empty summary, which proves that the addition
        // left the line alone.
        CasBoutEnBout v =
            casVisite({.nom = c.nom,
                       .choix = {{"2 1\n", "Le catalogue est vide.\n"},
                                 {"", resume({"", {}, "0.00", "1.00", "0.00", "0.00"})}},
                       .fin = caisse(CAISSE_VIDE),
                       .reecrit = "7 1.00 0\n"});
        // Replaces the files set up by casVisite, because donnees can also leave the catalogue out
        // altogether. The balance of 1 has to be repeated here: the expected summary shows 1.00.
        v.fichiers = donnees("7 1 0\n", c.catalogue);
        v.erreur = aLaCaisse(c.erreur);
        cas.push_back(v);
    }
    jouer(cas);
}

// The first reading of a reference clears its line, but the repeated reading after an unknown
// reference does not. So "5 10" loses the 10, which has to be typed again, while "5" followed by
// "10 2" takes 10 as the reference and 2 as the quantity. A token that is not a number clears its
// line in both situations.
TEST(Panier, DialogueDAjout) {
    // Ten euros times two makes 20.00, a tenth of which is credited: the starting balance of 1.00
    // becomes 3.00. The dialogues built with seul must all arrive at this recap, whatever detour
    // they take.
    const std::string ligne = recap(dixFoisDeux("3.00"));
    // Wraps one variation of the dialogue: the 2 that opens the addition is put in front, and the
    // outcome is the same for all, 20.00 to pay and a balance of 3.00. An answer misread along the
    // way would thus show in the till and in the register as well as in the dialogue.
    auto seul = [&](const std::string& nom, const std::string& entree, const std::string& sortie) {
        return Visite{.nom = nom,
                      .choix = {{"2\n" + entree, sortie}},
                      .fin = caisse(aPayer("20.00")),
                      .reecrit = "7 3.00 0\n"};
    };
    jouer({
        seul("référence mot", "x\n10\n2\n",
             INVITE_REFERENCE + ERREUR_REFERENCE + INVITE_QUANTITE + ligne),
        seul("référence inconnue", "5\n10\n2\n",
             INVITE_REFERENCE + INCONNUE_CATALOGUE + INVITE_QUANTITE + ligne),
        // La colonne des références vaut 0 au-delà des articles chargés.
        seul("référence 0, au-delà du catalogue : inconnue", "0\n10\n2\n",
             INVITE_REFERENCE + INCONNUE_CATALOGUE + INVITE_QUANTITE + ligne),
        {.nom = "référence en double au catalogue : la première ligne",
         .catalogue = CATALOGUE_PANIER + "10 5 5 99\n",
         .choix = {ajout(dixFoisDeux("3.00"))},
         .fin = caisse(aPayer("20.00")),
         .reecrit = "7 3.00 0\n"},
        seul("la première lecture vide sa ligne", "5 10\n10\n2\n",
             INVITE_REFERENCE + INCONNUE_CATALOGUE + INVITE_QUANTITE + ligne),
        seul("une relance ne vide pas sa ligne", "5\n10 2\n",
             INVITE_REFERENCE + INCONNUE_CATALOGUE + INVITE_QUANTITE + ligne),
        seul("relance refusée", "5\nx 10\n10\n2\n",
             INVITE_REFERENCE + INCONNUE_CATALOGUE + ERREUR_REFERENCE + INVITE_QUANTITE + ligne),
        seul("quantité mot", "10\nx 5\n2\n",
             INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE + ligne),
        // Sinon le 5 viderait le panier.
        seul("la quantité vide sa ligne", "10\n2 5\n", INVITE_REFERENCE + INVITE_QUANTITE + ligne),
        {.nom = "même référence : deux lignes, le second récapitulatif ne montre que la sienne",
         .choix = {ajout(dixFoisDeux("3.00")),
                   ajout({"10 10 ", A10, "1", "2.00", "3.00", "10.00", "4.00", "97.00", "98.00"})},
         .fin = caisse(aPayer("30.00")),
         .reecrit = "7 4.00 0\n"},
    });
}

TEST(Panier, DepassementsDUneLigneSeule) {
    // 10 × 2 : 4 kg, 6 litres, 20 euros ; la visite s'arrête au menu qui suit l'ajout.
    struct CasLimites {
        std::string nom;
        Echange reglages;
        // An empty text means that no warning is expected for that limit, which is different from
        // an excess of zero.
        std::string charge, volume, budget;  // dépassements attendus
        // What the line leaves of each limit, printed whether or not it is exceeded. It becomes
        // negative by exactly the excess, so these values and the excesses above have to be
        // changed together.
        std::string volumeRestant, chargeRestante;
    };
    // The arguments of limites follow the order of the questions: volume, charge, then an optional
    // budget. The excesses are listed with the charge first, as the program prints them, so the
    // two orders must not be mixed up when a row is added.
    const std::vector<CasLimites> limitesCas = {
        {"charge seule", limites("6", "3", "20"), "1.00", "", "", "0.00", "-1.00"},
        {"volume seul", limites("5", "4", "20"), "", "1.00", "", "-1.00", "0.00"},
        {"budget seul", limites("6", "4", "19.5"), "", "", "0.50", "0.00", "0.00"},
        {"égalités : aucun", limites("6", "4", "20"), "", "", "", "0.00", "0.00"},
        {"sans budget : aucun", limites("6", "4"), "", "", "", "0.00", "0.00"},
        {"les trois, dans l'ordre", limites("1", "1", "1"), "3.00", "5.00", "19.00", "-5.00",
         "-3.00"},
        {"limites à virgule", limites("5,5", "3,5", "19,5"), "0.50", "0.50", "0.50", "-0.50",
         "-0.50"},
    };
    // These visits stop at the menu after the addition, which is what .quitte = false stands for;
    // no till and no rewritten register are described. For the quantity -3 added last, the weight
    // is -6 and the volume -9, so limits of 1 leave 1 + 9 = 10.00 of volume and 1 + 6 = 7.00 of
    // charge.
    std::vector<Visite> visites;
    for (const CasLimites& c : limitesCas)
        visites.push_back({.nom = c.nom,
                           .reglages = c.reglages,
                           .choix = {ajout({"10 ", A10, "2", "4.00", "6.00", "20.00", "3.00",
                                            c.volumeRestant, c.chargeRestante},
                                           depassementsAjout(c.charge, c.volume, c.budget))},
                           .quitte = false});
    // Une ligne négative ne dépasse rien et laisse plus que les limites.
    visites.push_back(
        {.nom = "quantité négative : aucun",
         .reglages = limites("1", "1", "1"),
         .choix = {ajout({"10 ", A10, "-3", "-6.00", "-9.00", "-30.00", "-2.00", "10.00", "7.00"})},
         .quitte = false});
    jouer(visites);
}

// The balance follows the basket at once, without waiting for the till: adding credits a tenth of
// the line, a change credits a tenth of the price difference, and removing or emptying takes the
// credit back. Adding and then undoing must therefore bring the starting balance back, even for
// quantities that a float cannot hold exactly.
TEST(Panier, CreditDeLaCagnotte) {
    // Cagnotte de départ 1.00 ; chaque ligne crédite un dixième de son prix.
    const Recap extreme{"60 ",       A60,        "2147483647",     "2147483648.00", "2147483648.00",
                        "214748.36", "21475.84", "-2147483520.00", "-2147483520.00"};
    // -(2^24 + 1) devient -2^24 en float : une reprise qui prendrait la quantité exacte
    // rendrait 0.15 de trop, et la cagnotte finirait à 2000000.12.
    const Recap audelaDe2p24{"20 ",         A20,           "-16777217",
                             "-8388608.00", "-4194304.00", "-25165824.00",
                             "-516582.41",  "4194404.00",  "8388708.00"};
    // In the first visit the change from 2 to 5 raises the line from 20.00 to 50.00, so 3.00 is
    // added to the 3.00 reached after the addition. In the duplicate cases the two lines are worth
    // 20.00 and 50.00 and the balance is 8.00: removing the first takes 2.00 back and leaves 6.00,
    // whereas acting on the second would leave 3.00.
    jouer({
        {.nom = "quantité 2 puis 5 : +3.00",
         .choix = {ajout(dixFoisDeux("3.00")), changement("10", "5")},
         .fin = caisse(aPayer("50.00")),
         .reecrit = "7 6.00 0\n"},
        {.nom = "quantité 5 puis 2 : -3.00",
         .choix = {ajout({"10 ", A10, "5", "10.00", "15.00", "50.00", "6.00", "85.00", "90.00"}),
                   changement("10", "2")},
         .fin = caisse(aPayer("20.00")),
         .reecrit = "7 3.00 0\n"},
        {.nom = "numéro en double au registre : la première ligne est créditée",
         .clients = "7 1 0\n7 5 0\n",
         .choix = {ajout(dixFoisDeux("3.00"))},
         .fin = caisse(aPayer("20.00")),
         .reecrit = "7 3.00 0\n7 5.00 0\n"},
        {.nom = "ajout puis retrait : cagnotte rendue",
         .choix = {ajout(dixFoisDeux("3.00")), retrait("10")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        // 0.65 n'est pas un float : la cagnotte rendue vaut un rien sous zéro, écrit 0.00.
        {.nom = "exemple : client 1, article 102 ajouté puis retiré",
         .clients = CLIENTS_EXEMPLE,
         .numero = "1",
         .catalogue = CATALOGUE_EXEMPLE,
         .choix = {ajout({"102 ", A102, "1", "25.00", "40.00", "6.50", "0.65", "60.00", "75.00"}),
                   retrait("102")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "1 0.00 0\n" + CLIENTS_EXEMPLE.substr(CLIENTS_EXEMPLE.find('\n') + 1)},
        {.nom = "quantité nulle : cagnotte inchangée",
         .choix = {ajout({"10 ", A10, "0", "0.00", "0.00", "0.00", "1.00", "100.00", "100.00"})},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "quantité négative : cagnotte baissée",
         .choix = {ajout(
             {"10 ", A10, "-3", "-6.00", "-9.00", "-30.00", "-2.00", "109.00", "106.00"})},
         .fin = caisse(aPayer("-30.00")),
         .reecrit = "7 -2.00 0\n"},
        // 5 × 7.77 vaut 38.849998 en 32 bits : 4.885 et 4.89 si le calcul restait en 32 bits.
        {.nom = "crédit calculé en 64 bits",
         .choix = {ajout({"77 ", A77, "5", "0.00", "0.00", "38.85", "4.88", "100.00", "100.00"})},
         .fin = caisse(aPayer("38.85")),
         .reecrit = "7 4.88 0\n"},
        {.nom = "vidage de trois lignes",
         .choix = {ajout(dixFoisDeux("3.00")),
                   ajout({"10 20 ", A20, "4", "2.00", "1.00", "6.00", "3.60", "99.00", "98.00"}),
                   ajout(
                       {"10 20 10 ", A10, "1", "2.00", "3.00", "10.00", "4.60", "97.00", "98.00"}),
                   VIDAGE},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "doublon : le retrait prend la première ligne",
         .choix = {ajout(dixFoisDeux("3.00")),
                   ajout({"10 10 ", A10, "5", "10.00", "15.00", "50.00", "8.00", "85.00", "90.00"}),
                   retrait("10")},
         .fin = caisse(aPayer("50.00")),
         .reecrit = "7 6.00 0\n"},
        {.nom = "doublon : le changement prend la première ligne",
         .choix = {ajout(dixFoisDeux("3.00")),
                   ajout({"10 10 ", A10, "5", "10.00", "15.00", "50.00", "8.00", "85.00", "90.00"}),
                   changement("10", "1")},
         .fin = caisse(aPayer("60.00")),
         .reecrit = "7 7.00 0\n"},
        // L'écart de quantité ne tient pas dans un int32_t : il se calcule en float (en
        // int32_t, il vaudrait -1 et la cagnotte resterait à 21475.84).
        {.nom = "quantités extrêmes",
         .choix = {ajout(extreme, depassementsAjout("2147483520.00", "2147483520.00", "")),
                   changement("60", "-2147483648")},
         .fin = caisse(aPayer("-214748.36")),
         .reecrit = "7 -21473.84 0\n"},
        {.nom = "quantité au-delà de 2^24 ajoutée puis retirée, puis vidée : cagnotte rendue",
         .clients = "7 2000000 0\n",
         .choix = {ajout(audelaDe2p24), retrait("20"), ajout(audelaDe2p24), VIDAGE},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 2000000.00 0\n"},
        {.nom = "changement : cagnotte 32767.00 acceptée, 32768.00 refusée",
         .choix = {ajout(dixFoisDeux("3.00")),
                   {"4\n10\n32767\n32766\n",
                    INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE + CHANGEE}},
         .fin = caisse(aPayer("327660.00")),
         .reecrit = "7 32767.00 0\n"},
    });
}

// Une quantité dont une valeur de ligne ne serait pas finie, ou dont la cagnotte passerait
// 32768.00 en s'éloignant de zéro.
TEST(Panier, QuantitesRefusees) {
    // Refusée comme un jeton qui n'est pas un nombre : le reste de la ligne est perdu.
    auto refusPuisZero = [](const Unites& a, const std::string& refusee,
                            const std::string& cagnotte = "1.00") {
        // The refused quantity is followed by a 1 on the same line, then by 0 on the next. If the
        // 1 survived the refusal it would become the quantity, and the recap would show one unit
        // instead of zero. Accepting 0 also shows that the balance is the same as before the
        // refusal, since a line without value credits nothing.
        return Echange{
            "2\n" + a.ref + "\n" + refusee + " 1\n0\n",
            INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE +
                recap({a.ref + " ", a, "0", "0.00", "0.00", "0.00", cagnotte, "100.00", "100.00"})};
    };
    // Seventeen significant digits, enough to be read back as exactly the largest float.
    // Neighbouring floats are 2^104 apart there, so a credit below 2^103, about 1.014e31, is
    // rounded away. The credit for 101 units is 1.01e31 and leaves the balance where it is; for
    // 102 units it is 1.02e31 and would make it infinite.
    const std::string fmaxFichier = "7 3.4028234663852886e38 0\n";
    // The same magnitude below zero. A positive line brings this balance closer to zero, so it is
    // accepted in spite of the distance, and the opposite movement is refused.
    const std::string moinsFmaxFichier = "7 -3.4028234663852886e38 0\n";
    // Two rules are tried here: line values, price differences and balances must stay finite, and
    // a balance may not move away from zero if it then reaches 32768.00 in size. Starting from
    // 1.00, article 10 credits 1.00 per unit, so 32766 units give 32767.00 and pass, while 32767
    // units are refused. On the negative side -32769 units would give -32768.00 and are refused
    // too.
    jouer({
        {.nom = "cagnotte 32767.00 acceptée",
         .choix = {ajout({"10 ", A10, "32766", "65532.00", "98298.00", "327660.00", "32767.00",
                          "-98198.00", "-65432.00"},
                         depassementsAjout("65432.00", "98198.00", ""))},
         .fin = caisse(aPayer("327660.00")),
         .reecrit = "7 32767.00 0\n"},
        {.nom = "cagnotte 32768.00 refusée",
         .choix = {refusPuisZero(A10, "32767")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "cagnotte -32768.00 refusée",
         .choix = {refusPuisZero(A10, "-32769")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        // 32767.85 + 0.15 vaut 32767.9996 en 64 bits, mais 32768 une fois rangé en 32 bits.
        {.nom = "borne jugée sur la cagnotte rangée en 32 bits",
         .clients = "7 32767.85 0\n",
         .choix = {refusPuisZero(A20, "1", "32767.85")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 32767.85 0\n"},
        // 99999999999 se lit 2147483647 : un crédit de 429496729.60.
        {.nom = "quantité saisie de travers",
         .choix = {refusPuisZero(A40, "99999999999")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        // Au-delà de la borne, une quantité nulle la laisse où elle est : acceptée.
        {.nom = "cagnotte au-delà de la borne : un crédit qui l'éloigne de zéro est refusé",
         .clients = "7 40000 0\n",
         .choix = {refusPuisZero(A10, "1", "40000.00")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 40000.00 0\n"},
        {.nom = "cagnotte au-delà de la borne : un débit qui la rapproche de zéro est accepté",
         .clients = "7 40000 0\n",
         .choix = {ajout(
             {"10 ", A10, "-1", "-2.00", "-3.00", "-10.00", "39999.00", "103.00", "102.00"})},
         .fin = caisse(aPayer("-10.00")),
         .reecrit = "7 39999.00 0\n"},
        {.nom = "poids de ligne infini",
         .choix = {refusPuisZero(A50, "2")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "volume de ligne infini",
         .choix = {refusPuisZero(A51, "-2")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "prix de ligne infini",
         .choix = {refusPuisZero(A52, "2")},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        // Le crédit de 101 × 1e30 s'arrondit encore au plus grand float, pas celui de 102.
        {.nom = "cagnotte qui ne serait plus finie",
         .clients = fmaxFichier,
         .choix = {{"2\n53\n102\n101\n",
                    INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE +
                        recap({"53 ", A53, "101", "0.00", "0.00",
                               "100999997741900901911829403402240.00", FMAX, "100.00", "100.00"})}},
         .fin = caisse(aPayer("100999997741900901911829403402240.00")),
         .reecrit = "7 " + FMAX + " 0\n"},
        {.nom = "changement vers un poids infini",
         .choix = {ajout({"50 ", A50, "1", P127, "0.00", "0.00", "1.00", "100.00", "-" + P127},
                         depassementsAjout(P127, "", "")),
                   {"4\n50\n2\n0\n",
                    INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE + CHANGEE}},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        // De 1 à -1, les prix de ligne restent finis, mais pas leur écart. Le crédit de la
        // ligne rapproche de zéro la cagnotte de départ, au plus grand float négatif.
        {.nom = "changement à l'écart de prix infini",
         .clients = moinsFmaxFichier,
         .choix = {ajout({"52 ", A52, "1", "0.00", "0.00", P127, "-" + FMAX_MOINS_CREDIT, "100.00",
                          "100.00"}),
                   {"4\n52\n-1\n1\n",
                    INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE + CHANGEE}},
         .fin = caisse(aPayer(P127)),
         .reecrit = "7 -" + FMAX_MOINS_CREDIT + " 0\n"},
        // Le retrait, lui, n'est jamais refusé : il rend la cagnotte de départ.
        {.nom = "loin au-delà de la borne : refusé, puis retrait",
         .clients = moinsFmaxFichier,
         .choix = {ajout({"52 ", A52, "1", "0.00", "0.00", P127, "-" + FMAX_MOINS_CREDIT, "100.00",
                          "100.00"}),
                   {"2\n52\n-1\n0\n", INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE +
                                          recap({"52 52 ", A52, "0", "0.00", "0.00", "0.00",
                                                 "-" + FMAX_MOINS_CREDIT, "100.00", "100.00"})},
                   retrait("52")},
         .fin = caisse(aPayer("0.00")),
         .reecrit = "7 -" + FMAX + " 0\n"},
        // Au-delà de la borne, les arrondis ne sont plus sous le demi-centime : reprises
        // dans l'ordre inverse, les deux lignes rendraient 40000.01.
        {.nom = "vidage : lignes reprises dans l'ordre",
         .clients = "7 40000.01 0\n",
         .choix = {ajout({"10 ", A10, "-12345", "-24690.00", "-37035.00", "-123450.00", "27655.01",
                          "37135.00", "24790.00"}),
                   ajout(
                       {"10 20 ", A20, "1", "0.50", "0.25", "1.50", "27655.16", "99.75", "99.50"}),
                   VIDAGE},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 40000.02 0\n"},
    });
}

// Fills the basket to its hundred lines, then tries one more. Article 30 weighs 1, takes a volume
// of 1 and costs nothing, so the totals reach exactly the limits of 100 and the balance does not
// move. A 101st line would show as a longer content in the final summary.
TEST(Panier, PleinACentLignes) {
    Visite v{.nom = "101e ajout refusé sans rien lire", .reglages = limites("100", "100")};
    std::string contenu;
    // The summary expected at the end, prepared with its totals and completed line by line in the
    // loop. 100 lines of weight 1 and volume 1 give 100.00 for both, equal to the limits and
    // therefore without a warning.
    Resume cent{.prix = "0.00", .cagnotte = "1.00", .volume = "100.00", .charge = "100.00"};
    for (int i = 1; i <= 100; ++i) {
        // Each recap prints the references of the whole basket so far, not just the new one, so
        // the expected text grows by one reference per addition. It must be extended before the
        // exchange of this turn is built.
        contenu += "30 ";
        // The same 99.00 on every turn, and not a decreasing number: the recap after an addition
        // subtracts only the line just added from the limits. The cumulative totals appear in the
        // summary alone.
        const std::string reste = std::to_string(100 - 1) + ".00";
        v.choix.push_back(ajout({contenu, A30, "1", "1.00", "1.00", "0.00", "1.00", reste, reste}));
        cent.lignes.push_back(ligneResume(A30, "1", "1.00", "1.00", "0.00"));
    }
    cent.contenu = contenu;
    // Rien n'est lu : « 30 » va au menu, qui le refuse. Totaux égaux aux limites : aucun
    // avertissement.
    v.choix.push_back({"2 30\n", PANIER_PLEIN});
    // The 30 left over from the previous line is refused when the menu reads on, so its error
    // comes at the start of the text expected for this step, ahead of the summary that the 1 asks
    // for.
    v.choix.push_back({"1\n", ERREUR_MENU + resume(cent)});
    v.fin = caisse(CAISSE_VIDE);
    v.reecrit = "7 1.00 0\n";
    jouer({v});
}

// Removal and change read their reference as an addition does: the first reading clears the line,
// a repeated one keeps it. Hence "3", "5 10", "10" needs the second 10, while in "10 9" after a
// refusal the 9 is left for the menu and ends the visit, so the final exchange of that case has no
// input of its own.
TEST(Panier, DialoguesDeRetraitEtDeChangement) {
    auto apres = [](const std::string& nom, const Echange& e, const std::string& total,
                    const std::string& cagnotte) {
        // The visits start from the same basket, 10 times 2, with a balance of 3.00. A removal
        // leaves 0.00 to pay and gives the balance of 1.00 back; a change to 5 units brings the
        // total to 50.00 and the balance to 6.00. A dialogue that picked up a wrong number would
        // miss these amounts.
        return Visite{.nom = nom,
                      .choix = {ajout(dixFoisDeux("3.00")), e},
                      .fin = caisse(aPayer(total)),
                      .reecrit = "7 " + cagnotte + " 0\n"};
    };
    // The end shared by the successful changes: once the reference is accepted the quantity is
    // asked for and the change confirmed, without a recap of the line.
    const std::string change = INVITE_QUANTITE + CHANGEE;
    jouer({
        apres("retrait, référence mot", {"3\nx\n10\n", INVITE_RETRAIT + ERREUR_REFERENCE + RETIRE},
              "0.00", "1.00"),
        apres("retrait, référence absente",
              {"3\n5\n10\n", INVITE_RETRAIT + INCONNUE_RETRAIT + RETIRE}, "0.00", "1.00"),
        // La colonne du panier vaut 0 au-delà de ses lignes.
        apres("retrait, référence 0 au-delà du panier",
              {"3\n0\n10\n", INVITE_RETRAIT + INCONNUE_RETRAIT + RETIRE}, "0.00", "1.00"),
        // Sinon le second 10 irait au menu.
        apres("retrait : la première lecture vide sa ligne",
              {"3\n5 10\n10\n", INVITE_RETRAIT + INCONNUE_RETRAIT + RETIRE}, "0.00", "1.00"),
        apres("retrait, relance refusée",
              {"3\n5\nx 10\n10\n", INVITE_RETRAIT + INCONNUE_RETRAIT + ERREUR_REFERENCE + RETIRE},
              "0.00", "1.00"),
        // Le 9 de la ligne de la relance est le choix suivant.
        {.nom = "retrait : une relance ne vide pas sa ligne",
         .choix = {ajout(dixFoisDeux("3.00")),
                   {"3\n5\n10 9\n", INVITE_RETRAIT + INCONNUE_RETRAIT + RETIRE}},
         .fin = {"", CAISSE_VIDE},
         .reecrit = "7 1.00 0\n"},
        apres("changement, référence mot",
              {"4\nx\n10\n5\n", INVITE_REFERENCE + ERREUR_REFERENCE + change}, "50.00", "6.00"),
        apres("changement, référence absente",
              {"4\n5\n10\n5\n", INVITE_REFERENCE + INCONNUE_CHANGEMENT + change}, "50.00", "6.00"),
        apres("changement, référence 0 au-delà du panier",
              {"4\n0\n10\n5\n", INVITE_REFERENCE + INCONNUE_CHANGEMENT + change}, "50.00", "6.00"),
        apres("changement : la première lecture vide sa ligne",
              {"4\n5 10\n10\n5\n", INVITE_REFERENCE + INCONNUE_CHANGEMENT + change}, "50.00",
              "6.00"),
        apres("changement, relance refusée",
              {"4\n5\nx 10\n10\n5\n",
               INVITE_REFERENCE + INCONNUE_CHANGEMENT + ERREUR_REFERENCE + change},
              "50.00", "6.00"),
        apres("changement : une relance ne vide pas sa ligne",
              {"4\n5\n10 5\n", INVITE_REFERENCE + INCONNUE_CHANGEMENT + change}, "50.00", "6.00"),
        apres("changement, quantité mot",
              {"4\n10\nx 7\n5\n", INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE + CHANGEE},
              "50.00", "6.00"),
        // Sinon le 5 viderait le panier.
        apres("changement : la quantité vide sa ligne", {"4\n10\n5 5\n", INVITE_REFERENCE + change},
              "50.00", "6.00"),
        {.nom = "quantité 0 : la ligne reste",
         .choix = {ajout(dixFoisDeux("3.00")), changement("10", "0"),
                   affichage({"10 ",
                              {ligneResume(A10, "0", "0.00", "0.00", "0.00")},
                              "0.00",
                              "1.00",
                              "0.00",
                              "0.00"})},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
    });
}

// The summary goes through the basket adding up, and gives a warning at each line where the
// running total is above a limit. With a charge limit of 2.5 and weights 1, 2, 1 the totals are 1,
// 3, 4, hence warnings of 0.50 and 1.50. With 3, -1, 1 they are 3, 2, 3, hence 0.50 twice and
// silence at the negative line.
TEST(Recapitulatif, TotauxEtAvertissementsCumules) {
    auto trente = [](const std::string& contenu, const std::string& qte, const std::string& valeur,
                     const std::string& prix, const std::string& volumeRestant,
                     const std::string& chargeRestante) {
        // For article 30 weight and volume are equal, so a single value serves for both columns,
        // and its zero price leaves the balance at 1.00. Neither shortcut would hold for another
        // article.
        return Recap{contenu, A30,    qte,           valeur,        valeur,
                     prix,    "1.00", volumeRestant, chargeRestante};
    };
    // Plus de 200 octets d'avertissements : cinq lignes dépassant chacune charge et volume.
    Visite longue{.nom = "avertissements au-delà de 200 octets, tous affichés",
                  .reglages = limites("0.5", "0.5")};
    // The five lines weigh 1 each and take a volume of 1 each, which gives the two totals of 5.00.
    // The warnings are joined in the loop below, in the order of the lines.
    Resume cinq{.prix = "0.00", .cagnotte = "1.00", .volume = "5.00", .charge = "5.00"};
    for (int i = 1; i <= 5; ++i) {
        cinq.contenu += "30 ";
        // With limits of 0.5, each addition on its own exceeds both by 1 - 0.5 = 0.50. The amount
        // is the same at each turn, unlike the warnings of the summary, which grow with the
        // running totals.
        longue.choix.push_back(ajout(trente(cinq.contenu, "1", "1.00", "0.00", "-0.50", "-0.50"),
                                     depassementsAjout("0.50", "0.50", "")));
        cinq.lignes.push_back(ligneResume(A30, "1", "1.00", "1.00", "0.00"));
        // The running total after line i is i, so the excess over 0.5 is i - 0.5: the first line
        // gives "0" + ".50", the fifth "4" + ".50". Building the text from an integer avoids
        // depending on how a floating value would be printed.
        const std::string exces = std::to_string(i - 1) + ".50";
        cinq.avertissements += chargeDepassee(exces) + volumeDepasse(exces);
    }
    longue.choix.push_back(affichage(cinq));
    longue.fin = caisse(CAISSE_VIDE);
    longue.reecrit = "7 1.00 0\n";
    // The case with limits 1, 1 and 5 shows the two ways of counting side by side. Two units of
    // article 20 weigh 1.00, take 0.50 and cost 3.00, so the addition gives no warning. In the
    // summary they come on top of article 10, and the totals 3.00, 3.50 and 13.00 exceed the
    // limits by 2.00, 2.50 and 8.00. The till repeats the budget warnings and leaves out the
    // others.
    jouer({
        {.nom = "une ligne au-delà de la charge, sans budget",
         .reglages = limites("100", "3"),
         .choix = {ajout({"10 ", A10, "2", "4.00", "6.00", "20.00", "3.00", "94.00", "-1.00"},
                         depassementsAjout("1.00", "", "")),
                   affichage({"10 ",
                              {ligneResume(A10, "2", "4.00", "6.00", "20.00")},
                              "20.00",
                              "3.00",
                              "6.00",
                              "4.00",
                              chargeDepassee("1.00")})},
         .fin = caisse(aPayer("20.00")),
         .reecrit = "7 3.00 0\n"},
        {.nom = "charge franchie à la deuxième ligne, avertie ensuite à chaque ligne",
         .reglages = limites("100", "2.5"),
         .choix = {ajout(trente("30 ", "1", "1.00", "0.00", "99.00", "1.50")),
                   ajout(trente("30 30 ", "2", "2.00", "0.00", "98.00", "0.50")),
                   ajout(trente("30 30 30 ", "1", "1.00", "0.00", "99.00", "1.50")),
                   affichage({"30 30 30 ",
                              {ligneResume(A30, "1", "1.00", "1.00", "0.00"),
                               ligneResume(A30, "2", "2.00", "2.00", "0.00"),
                               ligneResume(A30, "1", "1.00", "1.00", "0.00")},
                              "0.00",
                              "1.00",
                              "4.00",
                              "4.00",
                              chargeDepassee("0.50") + chargeDepassee("1.50")})},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "une ligne négative ramène les totaux sous la limite",
         .reglages = limites("100", "2.5"),
         .choix = {ajout(trente("30 ", "3", "3.00", "0.00", "97.00", "-0.50"),
                         depassementsAjout("0.50", "", "")),
                   ajout(trente("30 30 ", "-1", "-1.00", "0.00", "101.00", "3.50")),
                   ajout(trente("30 30 30 ", "1", "1.00", "0.00", "99.00", "1.50")),
                   affichage({"30 30 30 ",
                              {ligneResume(A30, "3", "3.00", "3.00", "0.00"),
                               ligneResume(A30, "-1", "-1.00", "-1.00", "0.00"),
                               ligneResume(A30, "1", "1.00", "1.00", "0.00")},
                              "0.00",
                              "1.00",
                              "3.00",
                              "3.00",
                              chargeDepassee("0.50") + chargeDepassee("0.50")})},
         .fin = caisse(CAISSE_VIDE),
         .reecrit = "7 1.00 0\n"},
        {.nom = "total égal au budget : pas d'avertissement",
         .reglages = limites("100", "100", "20"),
         .choix = {ajout(dixFoisDeux("3.00")),
                   affichage({"10 ",
                              {ligneResume(A10, "2", "4.00", "6.00", "20.00")},
                              "20.00",
                              "3.00",
                              "6.00",
                              "4.00"})},
         .fin = caisse(aPayer("20.00") + budgetAffiche("20.00")),
         .reecrit = "7 3.00 0\n"},
        {.nom = "par ligne, dans l'ordre charge, volume, budget",
         .reglages = limites("1", "1", "5"),
         .choix = {ajout({"10 ", A10, "1", "2.00", "3.00", "10.00", "2.00", "-2.00", "-1.00"},
                         depassementsAjout("1.00", "2.00", "5.00")),
                   ajout({"10 20 ", A20, "2", "1.00", "0.50", "3.00", "2.30", "0.50", "0.00"}),
                   affichage({"10 20 ",
                              {ligneResume(A10, "1", "2.00", "3.00", "10.00"),
                               ligneResume(A20, "2", "1.00", "0.50", "3.00")},
                              "13.00",
                              "2.30",
                              "3.50",
                              "3.00",
                              chargeDepassee("1.00") + volumeDepasse("2.00") +
                                  budgetDepasse("5.00") + chargeDepassee("2.00") +
                                  volumeDepasse("2.50") + budgetDepasse("8.00")})},
         .fin = caisse(aPayer("13.00") + budgetAffiche("5.00") +
                       "Attention : " + budgetDepasse("5.00") + budgetDepasse("8.00") + IMPAYABLE +
                       cagnotteAffichee("2.30")),
         .reecrit = "7 2.30 0\n"},
        longue,
    });
}

// The till prints the total and the budget, then a warning per line where the running total is
// above the budget. If the balance covers the final excess, a deduction is offered: the amount
// must be at least that excess and at most the balance. An amount below is asked for again, while
// one above the balance ends the matter with the balance untouched.
TEST(Caisse, MontantDuBudgetEtCagnotte) {
    // Le panier : 10 × 2, 20 euros, qui crédite 2.00.
    auto vingt = [](const std::string& cagnotte, const std::string& depassement) {
        // The basket of 20.00 shared by most cases. The excess passed here is the one announced at
        // the moment of the addition; an empty text means that the budget is absent or not
        // exceeded.
        return ajout(dixFoisDeux(cagnotte), depassementsAjout("", "", depassement));
    };
    auto avecBudget = [&](const std::string& nom, const std::string& clients,
                          const std::string& budget, const std::string& cagnotte,
                          const std::string& depassement, const Echange& fin,
                          const std::string& reecrite) {
        // The starting balance is inside clients, and cagnotte is that balance plus the 2.00
        // credited by the basket; the two have to be kept in step. A register line of "7 4 0" thus
        // goes with 6.00.
        return Visite{.nom = nom,
                      .clients = clients,
                      .reglages = limites("100", "100", budget),
                      .choix = {vingt(cagnotte, depassement)},
                      .fin = fin,
                      .reecrit = "7 " + reecrite + " 0\n"};
    };
    // Budget 15 : dépassement 5.00, que la cagnotte couvre.
    auto proposee = [](const std::string& cagnotte) {
        // With 20.00 to pay and a budget of 15.00, the excess is 5.00. The text stops at the
        // question itself, so a case adds what its own answers bring.
        return aPayer("20.00") + budgetAffiche("15.00") + "Attention : " + budgetDepasse("5.00") +
               PAYABLE + cagnotteAffichee(cagnotte) + QUESTION_DEDUCTION;
    };
    // Cagnotte 6.00 après l'ajout.
    const std::string payable = proposee("6.00");
    auto deduction = [&](const std::string& nom, const std::string& reponses,
                         const std::string& dialogue, const std::string& reecrite) {
        // Balance 4 plus the credit of 2.00 makes 6.00, and the excess is 5.00, so amounts from
        // 5.00 to 6.00 are accepted. The last argument is what remains: 5.5 leaves 0.50, 6 leaves
        // 0.00, and 7 is refused and leaves 6.00. In "1 5" the yes does not clear its line, so the
        // 5 is read as the amount.
        return avecBudget(nom, "7 4 0\n", "15", "6.00", "5.00",
                          caisse(payable + dialogue, reponses), reecrite);
    };
    // Budget 1 et cagnotte 100 : cinq lignes de 10 euros, chacune au-delà du budget.
    Visite cinq{.nom = "avertissements au-delà de 200 octets, tous affichés",
                .clients = "7 100 0\n",
                .reglages = limites("100", "100", "1")};
    std::string contenu, avertissements;
    // Each turn adds a line of 10 euros, which credits 1.00, so the balance shown goes from 101.00
    // to 105.00.
    for (int i = 1; i <= 5; ++i) {
        contenu += "10 ";
        cinq.choix.push_back(ajout({contenu, A10, "1", "2.00", "3.00", "10.00",
                                    std::to_string(100 + i) + ".00", "97.00", "98.00"},
                                   depassementsAjout("", "", "9.00")));
        // The till adds the lines up, so its excess over a budget of 1 is 10 times i, minus 1:
        // 9.00, 19.00, up to 49.00. The warning at the addition concerns one line and stays at
        // 9.00.
        avertissements += budgetDepasse(std::to_string(10 * i - 1) + ".00");
    }
    // The balance of 105.00 covers the last excess of 49.00, so the deduction is offered even
    // after this many warnings. Answering 0 declines it, and the register must keep the full
    // 105.00.
    cinq.fin = caisse(aPayer("50.00") + budgetAffiche("1.00") + "Attention : " + avertissements +
                          PAYABLE + cagnotteAffichee("105.00") + QUESTION_DEDUCTION,
                      "0\n");
    cinq.reecrit = "7 105.00 0\n";
    // The comparison uses amounts rounded as they are displayed. 2.999 plus 2.00 makes 4.999,
    // shown as 5.00: it covers an excess of 5.00 and can be spent in full, leaving 0.00. 2.994
    // leads to 4.994, shown as 4.99, and the deduction is not offered.
    jouer({
        {.nom = "sans budget",
         .choix = {vingt("3.00", "")},
         .fin = caisse(aPayer("20.00")),
         .reecrit = "7 3.00 0\n"},
        avecBudget("total égal au budget", "7 1 0\n", "20", "3.00", "",
                   caisse(aPayer("20.00") + budgetAffiche("20.00")), "3.00"),
        avecBudget("total sous le budget", "7 1 0\n", "25", "3.00", "",
                   caisse(aPayer("20.00") + budgetAffiche("25.00")), "3.00"),
        {.nom = "panier vide, avec budget",
         .reglages = limites("100", "100", "25"),
         .fin = caisse(CAISSE_VIDE + budgetAffiche("25.00")),
         .reecrit = "7 1.00 0\n"},
        avecBudget("dépassement au-delà de la cagnotte", "7 1 0\n", "10", "3.00", "10.00",
                   caisse(aPayer("20.00") + budgetAffiche("10.00") + "Attention : " +
                          budgetDepasse("10.00") + IMPAYABLE + cagnotteAffichee("3.00")),
                   "3.00"),
        // Dépassement et cagnotte comparés tels qu'affichés : 5.00 couvre 5.00.
        avecBudget("cagnotte égale au dépassement : déduction proposée", "7 3 0\n", "15", "5.00",
                   "5.00", caisse(proposee("5.00") + INVITE_MONTANT + DEDUIT, "1\n5\n"), "0.00"),
        // 4.999 s'affiche 5.00 : il couvre le dépassement, et se dépense entier.
        avecBudget("cagnotte affichée égale au dépassement, un rien dessous", "7 2.999 0\n", "15",
                   "5.00", "5.00", caisse(proposee("5.00") + INVITE_MONTANT + DEDUIT, "1\n5\n"),
                   "0.00"),
        avecBudget(
            "cagnotte affichée un centime sous le dépassement", "7 2.994 0\n", "15", "4.99", "5.00",
            caisse(aPayer("20.00") + budgetAffiche("15.00") +
                   "Attention : " + budgetDepasse("5.00") + IMPAYABLE + cagnotteAffichee("4.99")),
            "4.99"),
        deduction("réponse 0", "0\n", "", "6.00"),
        deduction("réponses 2 et mot refusées", "2\nx\n0\n", ERREUR_OUI_NON + ERREUR_OUI_NON,
                  "6.00"),
        deduction("montant égal au dépassement", "1\n5\n", INVITE_MONTANT + DEDUIT, "1.00"),
        deduction("montant sous le dépassement, redemandé", "1\n4\n5\n",
                  INVITE_MONTANT + TROP_PEU + minimum("5.00") + INVITE_MONTANT + DEDUIT, "1.00"),
        deduction("deux montants sous le dépassement, redemandé chaque fois", "1\n4\n3\n5\n",
                  INVITE_MONTANT + TROP_PEU + minimum("5.00") + INVITE_MONTANT + TROP_PEU +
                      minimum("5.00") + INVITE_MONTANT + DEDUIT,
                  "1.00"),
        deduction("montant entre dépassement et cagnotte", "1\n5.5\n", INVITE_MONTANT + DEDUIT,
                  "0.50"),
        deduction("montant à virgule", "1\n5,5\n", INVITE_MONTANT + DEDUIT, "0.50"),
        deduction("montant égal à la cagnotte", "1\n6\n", INVITE_MONTANT + DEDUIT, "0.00"),
        deduction("montant au-delà de la cagnotte : refusé, sans confirmation", "1\n7\n",
                  INVITE_MONTANT + INSUFFISANTE, "6.00"),
        deduction("montant mot", "1\nx 6\n5\n", INVITE_MONTANT + ERREUR_MONTANT + DEDUIT, "1.00"),
        // Sinon le 6 serait le montant suivant.
        deduction("le montant vide sa ligne", "1\n4 6\n5\n",
                  INVITE_MONTANT + TROP_PEU + minimum("5.00") + INVITE_MONTANT + DEDUIT, "1.00"),
        deduction("la réponse ne vide pas sa ligne", "1 5\n", INVITE_MONTANT + DEDUIT, "1.00"),
        // Un total égal au budget ne le dépasse pas : aucun avertissement à la première ligne.
        {.nom = "budget atteint tout juste à la première ligne, franchi à la deuxième",
         .clients = "7 1 0\n",
         .reglages = limites("100", "100", "20"),
         .choix = {vingt("3.00", ""),
                   ajout({"10 10 ", A10, "1", "2.00", "3.00", "10.00", "4.00", "97.00", "98.00"})},
         .fin = caisse(aPayer("30.00") + budgetAffiche("20.00") + "Attention : " +
                       budgetDepasse("10.00") + IMPAYABLE + cagnotteAffichee("4.00")),
         .reecrit = "7 4.00 0\n"},
        {.nom = "budget franchi à la deuxième ligne, averti à chaque ligne ensuite",
         .clients = "7 0 0\n",
         .reglages = limites("100", "100", "25"),
         .choix = {vingt("2.00", ""),
                   ajout({"10 10 ", A10, "1", "2.00", "3.00", "10.00", "3.00", "97.00", "98.00"}),
                   ajout(
                       {"10 10 20 ", A20, "2", "1.00", "0.50", "3.00", "3.30", "99.50", "99.00"})},
         .fin = caisse(aPayer("33.00") + budgetAffiche("25.00") +
                       "Attention : " + budgetDepasse("5.00") + budgetDepasse("8.00") + IMPAYABLE +
                       cagnotteAffichee("3.30")),
         .reecrit = "7 3.30 0\n"},
        cinq,
    });
}

// A client who types back an amount read on the screen must have it accepted, even when the stored
// value differs by a fraction of a cent. One group of cases tests this at the upper end, with the
// balance, the other at the lower end, with the minimum.
TEST(Caisse, MontantsTelsQuAffiches) {
    // L'exemple livré : le client 2 (12.50) achète l'article 104 (12.99) avec un budget
    // de 1 ; sa cagnotte vaut 13.799, affichée 13.80.
    auto exemple = [](const std::string& nom, const std::string& montant,
                      const std::string& dialogue, const std::string& cagnotte) {
        // The purchase of 12.99 credits 1.299, and 12.50 + 1.299 = 13.799 is shown as 13.80.
        // Typing 13.80 is slightly more than what is stored, yet it is accepted and leaves 0.00,
        // not a negative rest. 13.81 is refused and the register receives 13.80. The other
        // clients' lines are repeated because the whole file is compared.
        return Visite{
            .nom = nom,
            .clients = CLIENTS_EXEMPLE,
            .numero = "2",
            .catalogue = CATALOGUE_EXEMPLE,
            .reglages = limites("100", "100", "1"),
            .choix = {ajout({"104 ", A104, "1", "2.50", "3.00", "12.99", "13.80", "97.00", "97.50"},
                            depassementsAjout("", "", "11.99"))},
            .fin = caisse(aPayer("12.99") + budgetAffiche("1.00") + "Attention : " +
                              budgetDepasse("11.99") + PAYABLE + cagnotteAffichee("13.80") +
                              QUESTION_DEDUCTION + INVITE_MONTANT + dialogue,
                          "1\n" + montant + "\n"),
            .reecrit = "1 0.00 0\n2 " + cagnotte + " 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n"};
    };
    // 30 euros, budget 16.71 : le dépassement vaut un rien de plus que 13.29, affiché 13.29.
    auto minimum1329 = [](const std::string& nom, const std::string& montants,
                          const std::string& dialogue, const std::string& cagnotte) {
        // Three units cost 30.00 and credit 3.00, so the balance goes from 11 to 14.00, and paying
        // 13.29 leaves 0.71. Here montants may hold several answers and brings its own line ends,
        // unlike the single amount of exemple.
        return Visite{
            .nom = nom,
            .clients = "7 11 0\n",
            .reglages = limites("100", "100", "16.71"),
            .choix = {ajout({"10 ", A10, "3", "6.00", "9.00", "30.00", "14.00", "91.00", "94.00"},
                            depassementsAjout("", "", "13.29"))},
            .fin = caisse(aPayer("30.00") + budgetAffiche("16.71") + "Attention : " +
                              budgetDepasse("13.29") + PAYABLE + cagnotteAffichee("14.00") +
                              QUESTION_DEDUCTION + INVITE_MONTANT + dialogue,
                          "1\n" + montants),
            .reecrit = "7 " + cagnotte + " 0\n"};
    };
    // What follows an amount that is too small: the refusal, the minimum as displayed, and the
    // prompt again. Both cases below pass through it once, with 13 and with 13.28, before 13.29 is
    // accepted.
    const std::string redemande = TROP_PEU + minimum("13.29") + INVITE_MONTANT;
    jouer({
        exemple("exemple : la cagnotte affichée se dépense entière", "13.80", DEDUIT, "0.00"),
        exemple("exemple : un centime de plus est refusé", "13.81", INSUFFISANTE, "13.80"),
        minimum1329("minimum affiché, retapé tel quel : accepté", "13\n13.29\n", redemande + DEDUIT,
                    "0.71"),
        minimum1329("un centime sous le minimum affiché : redemandé", "13.28\n13.29\n",
                    redemande + DEDUIT, "0.71"),
    });
}

}  // namespace
