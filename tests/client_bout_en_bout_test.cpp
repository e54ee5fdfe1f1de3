// Bout en bout, écran de choix et interface client : le vrai binaire dans un
// dossier neuf, entrée fournie d'avance ; sortie, erreur, statut et fichiers
// comparés octet pour octet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"

namespace {

// Typed answers are not echoed into the captured output, so an expected run is the texts joined
// end to end. Prompts stop after a colon and a space with no newline; a space added or lost here
// breaks the comparisons that use the text.
const std::string INVITE_NUMERO = "Veuillez saisir votre numéro de client : ";
// From the customer number onwards, a refusal prints only the error text, which doubles as the new
// prompt. The first screen differs: there ERREUR_CHOIX is followed by INVITE_CHOIX again.
const std::string ERREUR_NUMERO = "ERREUR : Veuillez entrer un numéro de client valide : ";
const std::string SUSPENDU = "Le client est suspendu et ne peut pas utiliser l'application.\n";
const std::string QUESTION_BUDGET =
    "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ";
const std::string ERREUR_OUI_NON = "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ";
const std::string INVITE_BUDGET = "Entrez le budget à ne pas dépasser : ";
const std::string ERREUR_BUDGET = "ERREUR : Veuillez entrer un budget valide (nombre positif) : ";
const std::string INVITE_VOLUME = "Veuillez saisir la taille disponible du véhicule (en litres) : ";
const std::string ERREUR_VOLUME =
    "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ";
const std::string INVITE_CHARGE = "Veuillez saisir la charge maximale autorisée (en kg) : ";
const std::string ERREUR_CHARGE = "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ";

// The greeting belongs to the menu, so it is expected again each time the menu is redrawn. The
// tabs and the odd space before a tab are part of the compared bytes.
const std::string MENU = BONJOUR + CADRE +
                         "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
                         "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
                         "||\t2 : Ajouter un article au panier.   \t\t\t||\n"
                         "||\t3 : Supprimer un article du panier. \t\t\t||\n"
                         "||\t4 : Modifier la quantité d'un article du panier. \t||\n"
                         "||\t5 : Réinitialiser le panier.\t\t\t\t||\n"
                         "||\t9 : Quitter.\t\t\t\t\t\t||\n" +
                         CADRE;
const std::string ERREUR_MENU = "ERREUR : Veuillez entrer un choix valide : ";

// Une visite ordinaire : client 7, sans budget, volume 1, charge 1, puis quitter.
const std::string VISITE = "2\n7\n0\n1\n1\n9\n";
const std::string DEBUT_CLIENT = ECRAN_CHOIX + INVITE_CHOIX + CHOIX_CLIENT;
// These are the texts of a visit that declines a budget. INVITE_BUDGET is left out because it
// appears only after a yes; cases that answer 1 spell out the sequence themselves.
const std::string REGLAGES = QUESTION_BUDGET + INVITE_VOLUME + INVITE_CHARGE;
const std::string AU_MENU = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU;
const std::string SORTIE_VISITE = AU_MENU + AU_REVOIR;

// Mis en forme à la main : le programme ne doit jamais le réécrire.
const std::string CATALOGUE = "1 0.5 2 3.25\n  2\t1e1 1 1";

using Noms = std::vector<std::string>;

// Passing std::nullopt for the articles describes a run without a catalogue, which is different
// from an empty one. The parameter is taken by value so that it can be moved into the result.
std::vector<Fichier> donnees(const std::string& clients,
                             std::optional<std::string> articles = CATALOGUE) {
    return {{ARTICLES, std::move(articles)}, {CLIENTS, clients}};
}

// Le registre tel que la sauvegarde à la sortie l'écrit.
std::vector<Fichier> registre(const std::string& reecrit) { return {{CLIENTS, reecrit}}; }

// With both streams merged, error messages are expected inside sortie at the point where they
// appear, and erreur stays unset. This is how the order between the two streams is checked.
OptionsExecution fusionnee() {
    OptionsExecution options;
    options.fusionner = true;
    return options;
}

// Takes existing options by value and adds one flag, so it can be stacked, as in
// sansFichiers(fusionnee()). Under it the register cannot be written, while the console output is
// still expected in full.
OptionsExecution sansFichiers(OptionsExecution options = {}) {
    options.fichiersInterdits = true;
    return options;
}

// The mask drops the file type bits that st_mode also carries, keeping the permissions and the
// setuid, setgid and sticky bits. A failed stat gives 0, which matches none of the modes compared
// below, so a missing file cannot pass for a correct one.
unsigned droits(const std::filesystem::path& chemin) {
    struct stat etat {};
    if (stat(chemin.c_str(), &etat) != 0) return 0;
    return etat.st_mode & 07777;
}

// Shows which part of a line survives an answer. A refused answer discards the rest of its line,
// while an accepted one leaves the rest for the next question.
TEST(EcranDeChoix, ReponsesEtResteDeLaLigne) {
    // Tous finissent sur la fin de l'entrée, sauf le choix 1 accepté.
    const std::string refus = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX;
    struct CasChoix {
        std::string nom, entree, sortie;
    };
    // In "7 2" the 7 is refused and the 2 goes with it, so the input ends at the repeated prompt.
    // In "2 7" the 2 is accepted and the 7 is read as the customer number, which leads to the
    // budget question. In "2.5" the integer stops at the dot and ".5" is refused as a number.
    // Blank lines are skipped without an error or a new prompt.
    const std::vector<CasChoix> choix = {
        {"zéro", "0\n", refus},
        {"trois", "3\n", refus},
        {"négatif", "-1\n", refus},
        {"mot", "x\n", refus},
        {"mot sans fin de ligne", "x", refus},
        {"saturé", "99999999999\n", refus},
        {"signe seul", "-\n", refus},
        {"7 2 : le 2 est perdu", "7 2\n", refus},
        {"deux refus", "0\n3\n", refus + ERREUR_CHOIX + INVITE_CHOIX},
        {"lignes vides", "\n\n  \t\n", ECRAN_CHOIX + INVITE_CHOIX},
        {"blancs devant", "  2\n", DEBUT_CLIENT + INVITE_NUMERO},
        {"signe plus", "+2\n", DEBUT_CLIENT + INVITE_NUMERO},
        {"2 7 : 7 est le numéro", "2 7\n", DEBUT_CLIENT + INVITE_NUMERO + QUESTION_BUDGET},
        {"2.5 : .5 reste", "2.5\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO},
        {"2abc : abc reste", "2abc\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO},
    };
    std::vector<CasBoutEnBout> cas;
    // All cases share the same register and the same ending, running out of input, hence status 2
    // and the end-of-input message even after a valid choice.
    for (const CasChoix& c : choix)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees("7 2.5 0\n"),
                       .entree = c.entree,
                       .sortie = c.sortie,
                       .erreur = FIN_ENTREE,
                       .statut = 2});
    jouer(cas);
}

// The typed number is matched against the register first, then the state of the matching entry is
// examined. With duplicates the first entry decides, and only state 1 blocks the visit; 2 and -1
// let it through.
TEST(Identification, NumeroCherchePuisEtat) {
    // What follows an accepted number when the answers are no budget, volume 1, load 1 and quit.
    const std::string suite = REGLAGES + MENU + INVITE_MENU + AU_REVOIR;
    struct CasClient {
        std::string nom, clients, entree, sortie;
        int statut;
        // Saving writes amounts with two decimals, so "7 2.5 0" becoming "7 2.50 0" reveals a
        // rewrite.
        std::string reecrit;  // vide : le registre n'est pas réécrit
    };
    // The first case refuses 5, -1, 0 and x, four errors in all; the 7 after x is dropped with its
    // line, and the 7 on the next line is the one accepted. Numbers too large for 32 bits are
    // clamped both at the console and in the file: typing 99999999999 finds client 2147483647, and
    // -99999999999 in the file is found by typing -2147483648.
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
        {"saturé dans le fichier", "-99999999999 1 0\n", "2\n-2147483648\n0\n1\n1\n9\n",
         INVITE_NUMERO + suite, 0, "-2147483648 1.00 0\n"},
        {"suspendu", "7 2.5 1\n", VISITE, INVITE_NUMERO + SUSPENDU, 1, ""},
        {"doublon, premier suspendu", "7 0 1\n7 0 0\n", VISITE, INVITE_NUMERO + SUSPENDU, 1, ""},
        {"doublon, premier actif", "7 0 0\n7 0 1\n", VISITE, INVITE_NUMERO + suite, 0,
         "7 0.00 0\n7 0.00 1\n"},
        {"état 2", "7 0 2\n", VISITE, INVITE_NUMERO + suite, 0, "7 0.00 2\n"},
        {"état -1", "7 0 -1\n", VISITE, INVITE_NUMERO + suite, 0, "7 0.00 -1\n"},
        {"7abc : abc à la question", "7 0 0\n", "2\n7abc\n0\n1\n1\n9\n",
         INVITE_NUMERO + QUESTION_BUDGET + ERREUR_OUI_NON + INVITE_VOLUME + INVITE_CHARGE + MENU +
             INVITE_MENU + AU_REVOIR,
         0, "7 0.00 0\n"},
    };
    std::vector<CasBoutEnBout> cas;
    // A suspended client ends the run with status 1 before any save, so apres is left empty for
    // it. The empty vector is written with its type because both branches of the conditional must
    // yield the same one.
    for (const CasClient& c : clients)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(c.clients),
                       .entree = c.entree,
                       .sortie = DEBUT_CLIENT + c.sortie,
                       .statut = c.statut,
                       .apres = c.reecrit.empty() ? std::vector<Fichier>{} : registre(c.reecrit)});
    jouer(cas);
}

TEST(Identification, SuspenduOuRegistreIllisible) {
    // A missing or unreadable register does not stop the program: it carries on with no clients,
    // refuses each number, then ends with status 2 when the input runs out. The donnee lists give
    // the names expected in the folder afterwards, so a register created again by the run would
    // show up.
    jouer({
        // Même un registre lu en partie ne laisse ni copie ni réécriture.
        {.nom = "suspendu, registre lu en partie",
         .fichiers = donnees("7 2.5 1\n8 1\n"),
         .entree = VISITE,
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + SUSPENDU,
         .erreur = illisible(CLIENTS, 2),
         .statut = 1},
        {.nom = "registre absent : aucun numéro ne convient",
         .fichiers = donnees("", CATALOGUE),
         .entree = "2\n7\n0\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO,
         .erreur = FICHIER_ABSENT + FIN_ENTREE,
         .statut = 2,
         .preparer =
             [](const DossierTemporaire& d) { std::filesystem::remove(d.chemin / CLIENTS); },
         .donnee = Noms{"articles.txt"}},
        {.nom = "registre qui est un dossier",
         .fichiers = {{ARTICLES, CATALOGUE}},
         .entree = "2\n7\n0\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO,
         .erreur = "donnee/client.txt: Is a directory\n" + FIN_ENTREE,
         .statut = 2,
         .preparer =
             [](const DossierTemporaire& d) {
                 // Preparation runs once the listed files are in place. That matters here, because
                 // create_directory makes only the last path component and needs the data folder
                 // to exist already.
                 std::filesystem::create_directory(d.chemin / CLIENTS);
             },
         .donnee = Noms{"articles.txt", "client.txt"}},
    });
}

// The three settings are read as a stream of values rather than one per line, so what remains of
// an accepted answer becomes the answer to the next question.
TEST(Reglages, BudgetVolumeCharge) {
    struct CasReglage {
        std::string nom, entree, sortie;
    };
    // With "1.5" the 1 means yes and ".5" is taken as the budget, so no refusal appears. With
    // "0.5" the 0 means no and ".5" becomes the volume, leaving a single 1 for the load. With
    // "1,5" as volume, 1 is accepted and ",5" is refused as load. With "0 5" the 0 is refused and
    // the 5 is discarded, so the volume comes from the next line.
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
         QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE},
        {"0.5 : .5 devient le volume", "0.5\n1\n", QUESTION_BUDGET + INVITE_VOLUME + INVITE_CHARGE},
        {"volume 1,5 : ,5 fait échouer la charge", "0\n1,5\n2\n", REGLAGES + ERREUR_CHARGE},
        {"volume 0 : la ligne est vidée", "0\n0 5\n1\n1\n",
         QUESTION_BUDGET + INVITE_VOLUME + ERREUR_VOLUME + INVITE_CHARGE},
    };
    // Budgets acceptés : finis une fois ramenés à 32 bits ; le dernier est le plus grand
    // double qui s'arrondit encore au plus grand float, le suivant s'arrondit à l'infini.
    for (const char* budget : {"1e3", "0.01", "0x10", "1e38", "3.4028235677973362e38"})
        reglages.push_back({std::string("budget ") + budget,
                            "1\n" + std::string(budget) + "\n1\n1\n",
                            QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE});
    // A budget must be strictly positive and finite after conversion to float, so "-0" is refused
    // like "0", and 1e300 is refused although it fits a double. The 5 on the next line is the
    // valid answer that lets the run continue.
    for (const char* budget : {"0", "-3", "-0", "inf", "-inf", "infinity", "nan", "nan(1)", "1e300",
                               "1e39", "3.4028235677973366e38", "abc", ",5"})
        reglages.push_back(
            {std::string("budget refusé ") + budget, "1\n" + std::string(budget) + "\n5\n1\n1\n",
             QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET + INVITE_VOLUME + INVITE_CHARGE});
    // Volume and load follow the same rule, so each bad value is tried at both questions. As
    // volume it is followed by two good answers, as load by one; an answer too many would be read
    // as a menu choice.
    for (const char* valeur : {"0", "-1", "inf", "nan", "1e39", "x"}) {
        reglages.push_back({std::string("volume refusé ") + valeur,
                            "0\n" + std::string(valeur) + "\n1\n1\n",
                            QUESTION_BUDGET + INVITE_VOLUME + ERREUR_VOLUME + INVITE_CHARGE});
        reglages.push_back({std::string("charge refusée ") + valeur,
                            "0\n1\n" + std::string(valeur) + "\n1\n", REGLAGES + ERREUR_CHARGE});
    }
    std::vector<CasBoutEnBout> cas;
    // The common prefix selects the client interface and client 7, and the final 9 quits. Each
    // entree must therefore supply exactly the answers its settings consume, or the 9 would land
    // on the wrong question.
    for (const CasReglage& c : reglages)
        cas.push_back(
            {.nom = c.nom,
             .fichiers = donnees("7 2.5 0\n"),
             .entree = "2\n7\n" + c.entree + "9\n",
             .sortie = DEBUT_CLIENT + INVITE_NUMERO + c.sortie + MENU + INVITE_MENU + AU_REVOIR,
             .apres = registre("7 2.50 0\n")});
    jouer(cas);
}

// Choice 0 redraws the menu without an error, whereas a refused choice prints only the error and
// waits again.
TEST(Menu, ChoixRefusesSansLeMenu) {
    struct CasMenu {
        std::string nom, entree, sortie;
    };
    // In "6 9" the 9 must vanish with the refused 6; if it stayed, the program would quit at once.
    // The 0 on the following line redraws the menu, which proves that the run is still going.
    std::vector<CasMenu> menus = {
        {"0 remontre le menu", "0\n9\n", MENU + INVITE_MENU + MENU + INVITE_MENU},
        {"refus qui vide la ligne", "6 9\n0\n9\n",
         MENU + INVITE_MENU + ERREUR_MENU + MENU + INVITE_MENU},
        {"signe plus", "+9\n", MENU + INVITE_MENU},
    };
    // The number is judged whole: "10" is refused once, not read as 1 followed by 0. The 9 after
    // each refusal is accepted directly at the error text, without the menu coming back.
    for (const char* choix : {"6", "7", "8", "10", "-1", "x", "-", "99999999999", "-99999999999"})
        menus.push_back({std::string("refusé ") + choix, std::string(choix) + "\n9\n",
                         MENU + INVITE_MENU + ERREUR_MENU});
    std::vector<CasBoutEnBout> cas;
    // Unlike the settings test, nothing is appended here, so each entree has to contain its own 9
    // to end the run normally and trigger the save.
    for (const CasMenu& c : menus)
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees("7 2.5 0\n"),
                       .entree = "2\n7\n0\n1\n1\n" + c.entree,
                       .sortie = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + c.sortie + AU_REVOIR,
                       .apres = registre("7 2.50 0\n")});
    jouer(cas);
}

TEST(Menu, ChoixUnACinqAcceptes) {
    std::vector<CasBoutEnBout> cas;
    // On an empty basket these four choices print nothing of their own and ask nothing more: the
    // expected output goes straight back to the menu, and the next line, 9, is read there.
    for (const char* choix : {"1", "2", "3", "4"})
        cas.push_back({.nom = choix,
                       .fichiers = donnees("7 2.5 0\n"),
                       .entree = "2\n7\n0\n1\n1\n" + std::string(choix) + "\n9\n",
                       .sortie = AU_MENU + MENU + INVITE_MENU + AU_REVOIR,
                       .apres = registre("7 2.50 0\n")});
    // Le panier vide reste vide ; la boucle confirme quand même.
    cas.push_back(
        {.nom = "5",
         .fichiers = donnees("7 2.5 0\n"),
         .entree = "2\n7\n0\n1\n1\n5\n9\n",
         .sortie = AU_MENU + "Le panier a été réinitialisé.\n" + MENU + INVITE_MENU + AU_REVOIR,
         .apres = registre("7 2.50 0\n")});
    jouer(cas);
}

// Wherever the input stops, the program ends with status 2 and without the goodbye. No apres is
// given, because only a normal exit saves; the register keeps its bytes even after clients were
// loaded from it.
TEST(FinDeLEntree, ArretSansSauvegarde) {
    // Registre lu en partie : même ainsi, aucune copie ni réécriture.
    const std::string clients = "7 2.5 0\n8 1\n";
    const std::string client = DEBUT_CLIENT + INVITE_NUMERO;
    struct CasFin {
        std::string nom, entree, sortie;
    };
    // Each case cuts the visit one step later than an earlier one, or just after a refusal. A last
    // word without a newline is still judged before the end is noticed: the final "x" at the
    // budget gives ERREUR_BUDGET, and only then the end-of-input message.
    const std::vector<CasFin> fins = {
        {"rien", "", ECRAN_CHOIX + INVITE_CHOIX},
        {"lignes vides", "\n \n", ECRAN_CHOIX + INVITE_CHOIX},
        {"après un refus du choix", "0\n",
         ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX},
        {"au numéro", "2\n", client},
        {"après un numéro inconnu", "2\n5\n", client + ERREUR_NUMERO},
        {"à la question", "2\n7\n", client + QUESTION_BUDGET},
        {"au budget", "2\n7\n1\n", client + QUESTION_BUDGET + INVITE_BUDGET},
        {"après un budget refusé", "2\n7\n1\nx",
         client + QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET},
        {"au volume", "2\n7\n0\n", client + QUESTION_BUDGET + INVITE_VOLUME},
        {"à la charge", "2\n7\n0\n1\n", client + REGLAGES},
        {"au menu", "2\n7\n0\n1\n1\n", AU_MENU},
        {"après le choix 0", "2\n7\n0\n1\n1\n0\n", AU_MENU + MENU + INVITE_MENU},
        {"après un choix refusé", "2\n7\n0\n1\n1\nx", AU_MENU + ERREUR_MENU},
    };
    std::vector<CasBoutEnBout> cas;
    for (const CasFin& c : fins) {
        // Le registre est chargé dès que l'interface client est choisie.
        const bool charge = c.sortie.find(CHOIX_CLIENT) != std::string::npos;
        // A run that never gets past the first screen, such as "0", reports only the end of input.
        // Once the client interface is chosen, the complaint about the second register entry comes
        // first.
        cas.push_back({.nom = c.nom,
                       .fichiers = donnees(clients),
                       .entree = c.entree,
                       .sortie = c.sortie,
                       .erreur = (charge ? illisible(CLIENTS, 2) : "") + FIN_ENTREE,
                       .statut = 2});
    }
    // A closed standard input must behave exactly like an empty one, with the same output, error
    // and status as the first case above.
    OptionsExecution fermee;
    fermee.sansEntree = true;
    cas.push_back({.nom = "entrée fermée d'emblée",
                   .fichiers = donnees(clients),
                   .sortie = ECRAN_CHOIX + INVITE_CHOIX,
                   .erreur = FIN_ENTREE,
                   .statut = 2,
                   .options = fermee});
    jouer(cas);
}

TEST(Sauvegarde, ChargementPuisReecriture) {
    struct CasFichiers {
        std::string nom;
        std::optional<std::string> articles;  // absent : pas de catalogue
        // Every case plays VISITE, so each register must contain client 7 in a state other than 1;
        // otherwise the visit would not reach the save.
        std::string clients;
        // The number passed to illisible is the rank of the entry, counted from 1, not the line.
        // In "7 2.5 0 8" everything is on one line, yet the unfinished entry is reported as 2.
        std::string erreur;
        std::string reecrit;
        bool copie;                                // client.txt.bak = ancien client.txt
        // When copie is false, an existing copy must survive untouched; when it is true, the old
        // content is replaced by the register as it was before this run.
        std::optional<std::string> ancienneCopie;  // client.txt.bak présent avant
    };
    std::string catalogue101;
    // One article more than the table holds. The message is expected on its own and the visit
    // continues, with the register saved as usual.
    for (int i = 1; i <= 101; ++i) catalogue101 += std::to_string(i) + " 1 1 1\n";
    // This text serves as both input and expected rewrite, so it must already have the layout the
    // save produces. A hundred clients fill the table exactly. With 101 or 150 the first hundred
    // are kept, the full-table message appears once, and the original is backed up.
    const std::string cent = lignesClients(1, 100);
    // clang-format off
    const std::vector<CasFichiers> fichiers = {
        {"complet", CATALOGUE, "7 2.5 0\n8 1 1\n", "", "7 2.50 0\n8 1.00 1\n", false, {}},
        {"plusieurs par ligne", CATALOGUE, "7 2.5 0 8 1 1 9 0 2\n", "",
         "7 2.50 0\n8 1.00 1\n9 0.00 2\n", false, {}},
        {"un champ par ligne", CATALOGUE, "7\n2.5\n0\n8\n1\n1\n", "", "7 2.50 0\n8 1.00 1\n",
         false, {}},
        {"blancs en fin", CATALOGUE, "7 2.5 0\n\n \t\n  ", "", "7 2.50 0\n", false, {}},
        {"sans saut de ligne final", CATALOGUE, "7 2.5 0", "", "7 2.50 0\n", false, {}},
        {"saturés", CATALOGUE, "7 2.5 0\n99999999999 1 -99999999999\n", "",
         "7 2.50 0\n2147483647 1.00 -2147483648\n", false, {}},
        {"complet : l'ancienne copie reste", CATALOGUE, "7 2.5 0\n", "", "7 2.50 0\n", false,
         "ancienne copie\n"},
        {"sans état en fin", CATALOGUE, "7 2.5 0\n8 1.5\n", illisible(CLIENTS, 2), "7 2.50 0\n",
         true, {}},
        {"numéro seul en fin", CATALOGUE, "7 2.5 0\n8", illisible(CLIENTS, 2), "7 2.50 0\n", true,
         {}},
        {"entête au milieu", CATALOGUE, "7 2.5 0\nnumero cagnotte etat\n8 1 0\n",
         illisible(CLIENTS, 2), "7 2.50 0\n", true, {}},
        {"état mot", CATALOGUE, "7 2.5 0\n8 1 x\n", illisible(CLIENTS, 2), "7 2.50 0\n", true, {}},
        {"virgule décimale", CATALOGUE, "7 2.5 0\n8 1,5 0\n9 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n", true, {}},
        {"reste collé à l'état", CATALOGUE, "7 2.5 0abc\n8 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n", true, {}},
        {"cagnotte nan", CATALOGUE, "7 2.5 0\n8 nan 0\n9 1 0\n", illisible(CLIENTS, 2),
         "7 2.50 0\n", true, {}},
        {"cagnotte inf", CATALOGUE, "7 2.5 0\n8 9 0\n9 -inf 0\n", illisible(CLIENTS, 3),
         "7 2.50 0\n8 9.00 0\n", true, {}},
        {"cagnotte 1e39", CATALOGUE, "7 2.5 0\n8 1e39 0\n", illisible(CLIENTS, 2), "7 2.50 0\n",
         true, {}},
        {"incomplet : l'ancienne copie est remplacée", CATALOGUE, "7 2.5 0\n8 1.5\n",
         illisible(CLIENTS, 2), "7 2.50 0\n", true, "ancienne copie\n"},
        {"catalogue absent", std::nullopt, "7 2.5 0\n", FICHIER_ABSENT, "7 2.50 0\n", false, {}},
        {"catalogue avec entête", "1 2 3 4\nref poids volume prix\n", "7 2.5 0\n",
         illisible(ARTICLES, 2), "7 2.50 0\n", false, {}},
        {"catalogue nan", "1 2 nan 4\n", "7 2.5 0\n", illisible(ARTICLES, 1), "7 2.50 0\n", false,
         {}},
        {"catalogue de 101 articles", catalogue101, "7 2.5 0\n", "Tableau plein", "7 2.50 0\n",
         false, {}},
        {"catalogue puis registre incomplets", "1 2 3\n", "7 2.5 0 8\n",
         illisible(ARTICLES, 1) + illisible(CLIENTS, 2), "7 2.50 0\n", true, {}},
        {"100 clients", CATALOGUE, cent, "", cent, false, {}},
        {"101 clients", CATALOGUE, lignesClients(1, 101), "Tableau plein", cent, true, {}},
        {"150 clients", CATALOGUE, lignesClients(1, 150), "Tableau plein", cent, true, {}},
        {"100 clients puis un incomplet", CATALOGUE, cent + "101 1.5\n", illisible(CLIENTS, 101),
         cent, true, {}},
    };
    // clang-format on
    std::vector<CasBoutEnBout> cas;
    for (const CasFichiers& c : fichiers) {
        std::vector<Fichier> avant = donnees(c.clients, c.articles);
        if (c.ancienneCopie) avant.push_back({CLIENTS + ".bak", *c.ancienneCopie});
        std::vector<Fichier> apres = registre(c.reecrit);
        // The copy is compared with the exact bytes supplied, including the unreadable part, since
        // it is the only place where the dropped entries remain.
        if (c.copie) apres.push_back({CLIENTS + ".bak", c.clients});
        cas.push_back({.nom = c.nom,
                       .fichiers = avant,
                       .entree = VISITE,
                       .sortie = SORTIE_VISITE,
                       .erreur = c.erreur,
                       .apres = apres});
    }
    jouer(cas);
}

TEST(Sauvegarde, CagnottesArrondiesAuCentime) {
    // Une cagnotte lue en 32 bits puis écrite avec deux décimales, arrondi de printf.
    struct CasCagnotte {
        const char* lue;
        const char* ecrite;
    };
    // Both float precision and printf rounding show here. As a float, 1.005 is slightly below its
    // written value and gives 1.00. 0.125 and 0.375 are exact ties and go to the even digit, 0.12
    // and 0.38. 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216. A tiny
    // negative amount keeps its sign as -0.00.
    const std::vector<CasCagnotte> cagnottes = {
        {"2.5", "2.50"},     {"1.005", "1.00"},  {"0.125", "0.12"},   {"0.375", "0.38"},
        {"2.675", "2.67"},   {"1e3", "1000.00"}, {".5", "0.50"},      {"5.", "5.00"},
        {"0x1.8p1", "3.00"}, {"-2.5", "-2.50"},  {"-0.001", "-0.00"}, {"16777217", "16777216.00"},
        {"+0.1", "0.10"},
    };
    // Client 7 comes first because VISITE logs in with that number; without it nothing would be
    // saved.
    std::string lues = "7 0 0\n";
    std::string ecrites = "7 0.00 0\n";
    for (size_t i = 0; i < cagnottes.size(); ++i) {
        // Numbering from 10 gives 10 to 22 for the thirteen amounts, clear of client 7 and well
        // below the limit of 100 clients.
        lues += std::to_string(i + 10) + " " + cagnottes[i].lue + " 0\n";
        ecrites += std::to_string(i + 10) + " " + cagnottes[i].ecrite + " 0\n";
    }
    jouer({{.nom = "cagnottes",
            .fichiers = donnees(lues),
            .entree = VISITE,
            .sortie = SORTIE_VISITE,
            .apres = registre(ecrites)}});
}

// Saving must leave the register with the mode it had before. A file newly created under the usual
// umask of 022 would end up as 0644, which is none of the three modes tried.
TEST(Sauvegarde, DroitsDuFichierConserves) {
    std::vector<CasBoutEnBout> cas;
    // std::to_string prints in decimal, so 0640 appears in the case name as 416, 0666 as 438 and
    // 0600 as 384.
    for (unsigned mode : {0640u, 0666u, 0600u}) {
        auto chemin = [](const DossierTemporaire& d) { return d.chemin / CLIENTS; };
        // The callbacks run only in jouer, after the loop has finished. They must capture mode and
        // chemin by copy, since references to these loop locals would dangle by then.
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

TEST(Sauvegarde, EchecsLaissentLAncienRegistre) {
    // A failed save still lets the visit reach its goodbye, but the status becomes 3. No apres is
    // given, so the register must keep its old bytes. In the first case it was read completely, no
    // copy is needed, and the error names client.txt itself; in the second the copy fails first,
    // and the error names that path instead.
    jouer({
        {.nom = "toute écriture de fichier échoue",
         .fichiers = donnees("7 2.5 0\n8 1 1\n"),
         .entree = VISITE,
         .sortie = SORTIE_VISITE,
         .erreur = "donnee/client.txt: File too large\n",
         .statut = 3,
         .options = sansFichiers()},
        // Un dossier occupe la place de la copie : sans copie, pas de réécriture.
        {.nom = "copie de secours impossible",
         .fichiers = donnees("7 2.5 0\n8 1.5\n"),
         .entree = VISITE,
         .sortie = SORTIE_VISITE,
         .erreur = illisible(CLIENTS, 2) + "donnee/client.txt.bak: Is a directory\n",
         .statut = 3,
         .preparer =
             [](const DossierTemporaire& d) {
                 // The inner folder keeps client.txt.bak from being empty, so a plain remove could
                 // not clear it out of the way. create_directories builds both levels in one call.
                 std::filesystem::create_directories(d.chemin / "donnee/client.txt.bak/dedans");
             },
         .donnee = Noms{"articles.txt", "client.txt", "client.txt.bak"}},
    });
}

TEST(Console, SortieEtErreurDansLOrdre) {
    // The merged stream fixes the order: the catalogue is loaded before the register, both
    // complaints come before the number is asked for, and a failed save is reported before the
    // goodbye. No catalogue is supplied in the first case, hence FICHIER_ABSENT.
    jouer({
        {.nom = "chargements puis fin de l'entrée",
         .fichiers = {{CLIENTS, "7 2.5 0\n8\n"}},
         .entree = "2\n7\n0\n1\n1\n",
         .sortie = DEBUT_CLIENT + FICHIER_ABSENT + illisible(CLIENTS, 2) + INVITE_NUMERO +
                   REGLAGES + MENU + INVITE_MENU + FIN_ENTREE,
         .statut = 2,
         .options = fusionnee()},
        {.nom = "échec de la sauvegarde avant l'au revoir",
         .fichiers = donnees("7 2.5 0\n"),
         .entree = VISITE,
         .sortie = AU_MENU + "donnee/client.txt: File too large\n" + AU_REVOIR,
         .statut = 3,
         .options = sansFichiers(fusionnee())},
    });
}

TEST(Console, InvitesVisiblesAvantLAttente) {
    // Chaque texte doit paraître sans que rien d'autre ne soit envoyé.
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, "7 2.5 0\n");
    // Each pair is a text to wait for and the reply sent once it has appeared. A prompt left in an
    // output buffer would block the exchange, as the program would be waiting for input at the
    // same time. "2 7" answers two questions at once, so INVITE_NUMERO is not waited for here.
    Execution r = dialoguer(d.chemin, {
                                          {INVITE_CHOIX, "x\n"},
                                          {ERREUR_CHOIX + INVITE_CHOIX, "2 7\n"},
                                          {QUESTION_BUDGET, "1\n"},
                                          {INVITE_BUDGET, "abc\n"},
                                          {ERREUR_BUDGET, "5\n"},
                                          {INVITE_VOLUME, "1\n"},
                                          {INVITE_CHARGE, "1\n"},
                                          {INVITE_MENU, "6\n"},
                                          {ERREUR_MENU, "9\n"},
                                      });
    EXPECT_EQ(r.statut, 0);
    // The whole output is compared as well, which covers texts that no pair waits for, such as the
    // menu and the goodbye.
    EXPECT_EQ(r.sortie, ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX + CHOIX_CLIENT +
                            INVITE_NUMERO + QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET +
                            INVITE_VOLUME + INVITE_CHARGE + MENU + INVITE_MENU + ERREUR_MENU +
                            AU_REVOIR);
    EXPECT_EQ(r.erreur, "");

    DossierTemporaire inconnu;
    inconnu.ecrire(ARTICLES, CATALOGUE);
    inconnu.ecrire(CLIENTS, "7 2.5 0\n");
    // ERREUR_NUMERO is awaited twice because 5 and x are refused in turn. After "1,5" the leftover
    // ",5" is refused at once as the load, so the next text to answer is ERREUR_CHARGE, not
    // INVITE_CHARGE.
    r = dialoguer(inconnu.chemin, {{INVITE_CHOIX, "2\n"},
                                   {INVITE_NUMERO, "5\n"},
                                   {ERREUR_NUMERO, "x\n"},
                                   {ERREUR_NUMERO, "7\n"},
                                   {QUESTION_BUDGET, "0\n"},
                                   {INVITE_VOLUME, "1,5\n"},
                                   {ERREUR_CHARGE, "1\n"},
                                   {INVITE_MENU, "9\n"}});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + REGLAGES +
                            ERREUR_CHARGE + MENU + INVITE_MENU + AU_REVOIR);
}

}  // namespace
