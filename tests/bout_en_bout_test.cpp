// Bout en bout : le vrai binaire dans un dossier neuf, entrée fournie d'avance ;
// sortie, erreur, statut et fichiers comparés octet pour octet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "processus.h"

namespace {

// Les textes du programme.
const std::string ECRAN_CHOIX =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n";
const std::string INVITE_CHOIX = "Vous choisissez l'interface n°: ";
// This error is followed by INVITE_CHOIX again, while the later questions show only their error
// text after a refusal. Expected outputs must respect that difference.
const std::string ERREUR_CHOIX = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";
const std::string CHOIX_RESPONSABLE = "Vous avez choisi l'interface responsable.\n";
const std::string CHOIX_CLIENT = "Vous avez choisi l'interface client.\n";

const std::string INVITE_NUMERO = "Veuillez saisir votre numéro de client : ";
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

// 67 bytes in all: two plus signs, 64 dashes and the line break. It must stay defined above MENU,
// since constants of one source file are initialised in order and MENU copies its value.
const std::string CADRE = "+" + std::string(64, '-') + "+\n";
// Outputs are compared byte for byte, so the tabs and the uneven spaces before them are part of
// what is expected.
const std::string MENU = "\n+-------------+\n|| Bonjour ! ||\n+-------------+\n\n" + CADRE +
                         "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
                         "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
                         "||\t2 : Ajouter un article au panier.   \t\t\t||\n"
                         "||\t3 : Supprimer un article du panier. \t\t\t||\n"
                         "||\t4 : Modifier la quantité d'un article du panier. \t||\n"
                         "||\t5 : Réinitialiser le panier.\t\t\t\t||\n"
                         "||\t9 : Quitter.\t\t\t\t\t\t||\n" +
                         CADRE;
const std::string INVITE_MENU = "Vous choisissez: ";
const std::string ERREUR_MENU = "ERREUR : Veuillez entrer un choix valide : ";
const std::string AU_REVOIR = "Au revoir !\n";

// The leading line break ends the prompt still waiting for an answer; this shows when both streams
// are captured together, as in SortieEtErreurDansLOrdre.
const std::string FIN_ENTREE = "\nFin de l'entrée standard : arrêt sans sauvegarde.\n";
// The message names no path, so the same text serves for an absent catalogue and for an absent
// register.
const std::string FICHIER_ABSENT = "fopen: No such file or directory\n";

// The number counts records from 1, not lines: "7 2.5 0 8" on a single line reports record 2,
// because the second record starts at the 8.
std::string illisible(const std::string& chemin, int numero) {
    return "Attention : " + chemin + " : enregistrement " + std::to_string(numero) +
           " illisible, la suite du fichier est ignorée.\n";
}

// Une visite ordinaire : client 7, sans budget, volume 1, charge 1, puis quitter.
const std::string VISITE = "2\n7\n0\n1\n1\n9\n";
const std::string DEBUT_CLIENT = ECRAN_CHOIX + INVITE_CHOIX + CHOIX_CLIENT;
// Holds the answer 0 to the budget question, so INVITE_BUDGET is missing. Cases that answer 1 or
// get an error in the middle must spell out their prompts one by one.
const std::string REGLAGES = QUESTION_BUDGET + INVITE_VOLUME + INVITE_CHARGE;
// Prompts follow each other without a line break because the answers come through the input and
// are not echoed into the captured output.
const std::string SORTIE_VISITE =
    DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU + AU_REVOIR;

// Mis en forme à la main : le programme ne doit jamais le réécrire.
const std::string CATALOGUE = "1 0.5 2 3.25\n  2\t1e1 1 1";

using Noms = std::vector<std::string>;

// The default catalogue holds two complete records of four fields, so it adds nothing to the error
// stream. Tests that need a file to be absent call ecrire themselves instead.
void preparer(const DossierTemporaire& d, const std::string& clients,
              const std::string& articles = CATALOGUE) {
    d.ecrire("donnee/articles.txt", articles);
    d.ecrire("donnee/client.txt", clients);
}

// Lignes "i 0.00 0" pour i de premier à dernier, telles que le programme les écrit.
std::string lignesClients(int premier, int dernier) {
    // For 1 to 3 this gives "1 0.00 0", "2 0.00 0" and "3 0.00 0", each on its own line. If
    // dernier is below premier the text is empty.
    std::string texte;
    for (int i = premier; i <= dernier; ++i) texte += std::to_string(i) + " 0.00 0\n";
    return texte;
}

unsigned droits(const std::filesystem::path& chemin) {
    // The struct keyword is required here, because the function stat hides the type of the same
    // name.
    struct stat etat {};
    // A failed stat gives 0, which matches none of the modes under test, so a vanished file makes
    // the comparison fail.
    if (stat(chemin.c_str(), &etat) != 0) return 0;
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits: a regular file 0100640 gives 0640.
    return etat.st_mode & 07777;
}

// What sortie covers depends on the test: the whole output in FinDeLEntree, but only the part that
// varies in Reglages and Menu, where the loop adds the common beginning and end.
struct Cas {
    std::string nom;
    std::string entree;
    std::string sortie;
};

// Fixes the reading rule that the later tests rely on: a refused answer discards the rest of its
// line, an accepted one leaves it for the next question. With "7 2" the 2 is lost and the choice
// is asked again; with "2 7" the 7 becomes the client number.
TEST(EcranDeChoix, ReponsesEtResteDeLaLigne) {
    // Tous finissent sur la fin de l'entrée, sauf le choix 1 accepté.
    struct CasChoix {
        std::string nom, entree, sortie;
        int statut;
    };
    // The output of one refusal followed by the end of input: the second prompt appears and
    // nothing answers it. Each further refusal adds one error and one prompt, as in the "0", "3"
    // case.
    const std::string refus = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX;
    const std::vector<CasChoix> cas = {
        {"responsable", "1\n", ECRAN_CHOIX + INVITE_CHOIX + CHOIX_RESPONSABLE, 0},
        {"zéro", "0\n", refus, 2},
        {"trois", "3\n", refus, 2},
        {"négatif", "-1\n", refus, 2},
        {"mot", "x\n", refus, 2},
        {"mot sans fin de ligne", "x", refus, 2},
        {"saturé", "99999999999\n", refus, 2},
        {"signe seul", "-\n", refus, 2},
        {"7 2 : le 2 est perdu", "7 2\n", refus, 2},
        {"deux refus", "0\n3\n", refus + ERREUR_CHOIX + INVITE_CHOIX, 2},
        {"lignes vides", "\n\n  \t\n", ECRAN_CHOIX + INVITE_CHOIX, 2},
        {"blancs devant", "  2\n", DEBUT_CLIENT + INVITE_NUMERO, 2},
        {"signe plus", "+2\n", DEBUT_CLIENT + INVITE_NUMERO, 2},
        {"2 7 : 7 est le numéro", "2 7\n", DEBUT_CLIENT + INVITE_NUMERO + QUESTION_BUDGET, 2},
        {"2.5 : .5 reste", "2.5\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO, 2},
        {"2abc : abc reste", "2abc\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO, 2},
    };
    for (const CasChoix& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        // Client 7 is active and his record is complete, so the cases that reach the client
        // interface get no loading warning.
        preparer(d, "7 2.5 0\n");
        Execution r = executer(d.chemin, c.entree);
        EXPECT_EQ(r.sortie, c.sortie);
        // Only the accepted choice 1 ends normally with an empty error stream; the other cases run
        // out of input and must report it.
        EXPECT_EQ(r.erreur, c.statut == 2 ? FIN_ENTREE : "");
        EXPECT_EQ(r.statut, c.statut);
    }
}

// Any integer is a possible number, including 0 and negatives: only a match in the register
// counts. With duplicates the first record decides, and only state 1 suspends, so 2 and -1 pass.
// Out-of-range numbers are clamped to the int limits, which is why 99999999999 typed at the
// console finds client 2147483647.
TEST(Identification, NumeroCherchePuisEtat) {
    struct CasClient {
        std::string nom, clients, entree, sortie;
        int statut;
    };
    // What follows an accepted number when the rest of the visit is ordinary. The "7abc" case
    // cannot use it, because the leftover abc is first refused at the budget question and adds
    // ERREUR_OUI_NON.
    const std::string suite = REGLAGES + MENU + INVITE_MENU + AU_REVOIR;
    const std::vector<CasClient> cas = {
        {"inconnus redemandés", "7 2.5 0\n", "2\n5\n-1\n0\nx 7\n7\n0\n1\n1\n9\n",
         INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO + suite, 0},
        {"mot au premier essai", "7 2.5 0\n", "2\nx\n7\n0\n1\n1\n9\n",
         INVITE_NUMERO + ERREUR_NUMERO + suite, 0},
        {"numéro 0", "0 1 0\n", "2\n0\n0\n1\n1\n9\n", INVITE_NUMERO + suite, 0},
        {"numéro négatif", "-4 1 0\n", "2\n-4\n0\n1\n1\n9\n", INVITE_NUMERO + suite, 0},
        {"saturé à la console", "2147483647 1 0\n", "2\n99999999999\n0\n1\n1\n9\n",
         INVITE_NUMERO + suite, 0},
        {"saturé dans le fichier", "-99999999999 1 0\n", "2\n-2147483648\n0\n1\n1\n9\n",
         INVITE_NUMERO + suite, 0},
        {"suspendu", "7 2.5 1\n", VISITE, INVITE_NUMERO + SUSPENDU, 1},
        {"doublon, premier suspendu", "7 0 1\n7 0 0\n", VISITE, INVITE_NUMERO + SUSPENDU, 1},
        {"doublon, premier actif", "7 0 0\n7 0 1\n", VISITE, INVITE_NUMERO + suite, 0},
        {"état 2", "7 0 2\n", VISITE, INVITE_NUMERO + suite, 0},
        {"état -1", "7 0 -1\n", VISITE, INVITE_NUMERO + suite, 0},
        {"7abc : abc à la question", "7 0 0\n", "2\n7abc\n0\n1\n1\n9\n",
         INVITE_NUMERO + QUESTION_BUDGET + ERREUR_OUI_NON + INVITE_VOLUME + INVITE_CHARGE + MENU +
             INVITE_MENU + AU_REVOIR,
         0},
    };
    for (const CasClient& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        preparer(d, c.clients);
        Execution r = executer(d.chemin, c.entree);
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + c.sortie);
        // Clamped numbers, duplicates and unusual states are all accepted silently on loading; a
        // warning here would mean that a record was rejected.
        EXPECT_EQ(r.erreur, "");
        EXPECT_EQ(r.statut, c.statut);
    }
}

TEST(Identification, SuspenduSortSansRienEcrire) {
    // Même un registre lu en partie ne laisse ni copie ni réécriture.
    DossierTemporaire d;
    // Record 2 lacks its state, so the load is partial. On a normal exit that would produce a
    // backup and a rewrite, which makes their absence here meaningful.
    const std::string clients = "7 2.5 1\n8 1\n";
    preparer(d, clients);
    Execution r = executer(d.chemin, VISITE);
    EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + SUSPENDU);
    EXPECT_EQ(r.erreur, illisible("donnee/client.txt", 2));
    // Status 1 is kept for a suspended client. The other tests expect 0 for a normal end, 2 when
    // the input runs out and 3 when the register cannot be saved.
    EXPECT_EQ(r.statut, 1);
    // The text must still read 2.5: a rewrite would have turned it into 2.50.
    EXPECT_EQ(d.lire("donnee/client.txt"), clients);
    EXPECT_EQ(d.lire("donnee/articles.txt"), CATALOGUE);
    EXPECT_EQ(d.contenuDonnee(), (Noms{"articles.txt", "client.txt"}));
}

// Without a readable register the program goes on with no clients, so both 7 and 0 are refused.
// Trying 0 also shows that an empty table does not match number 0 by accident.
TEST(Identification, RegistreIllisibleAucunClient) {
    struct CasRegistre {
        std::string nom;
        bool dossier;  // sinon le fichier est absent
        std::string message;
    };
    const std::vector<CasRegistre> cas = {
        {"absent", false, FICHIER_ABSENT},
        {"dossier", true, "donnee/client.txt: Is a directory\n"},
    };
    for (const CasRegistre& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        d.ecrire("donnee/articles.txt", CATALOGUE);
        // On Linux a directory can be opened for reading and fails only at the read itself, hence
        // a message different from the one for an absent file.
        if (c.dossier) std::filesystem::create_directory(d.chemin / "donnee/client.txt");
        Execution r = executer(d.chemin, "2\n7\n0\n");
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + ERREUR_NUMERO);
        EXPECT_EQ(r.erreur, c.message + FIN_ENTREE);
        EXPECT_EQ(r.statut, 2);
        // An absent register must not be created on the way out: the folder has to hold exactly
        // what it held before.
        EXPECT_EQ(d.contenuDonnee(),
                  (c.dossier ? Noms{"articles.txt", "client.txt"} : Noms{"articles.txt"}));
    }
}

// Follows leftovers from one question to the next. In "1.5", the 1 means yes and .5 becomes the
// budget; in "0.5", the 0 means no and .5 becomes the volume. A comma ends a number, so "1,5"
// gives volume 1 and leaves ",5", which the charge question refuses.
TEST(Reglages, BudgetVolumeCharge) {
    std::vector<Cas> cas = {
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
        cas.push_back({std::string("budget ") + budget, "1\n" + std::string(budget) + "\n1\n1\n",
                       QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE});
    // A budget must be above zero and finite once stored as a float. So -0, which equals 0, is
    // refused, and so is 1e39, finite as a double but infinite in 32 bits. The 5 on the next line
    // is the budget finally accepted.
    for (const char* budget : {"0", "-3", "-0", "inf", "-inf", "infinity", "nan", "nan(1)", "1e300",
                               "1e39", "3.4028235677973366e38", "abc", ",5"})
        cas.push_back(
            {std::string("budget refusé ") + budget, "1\n" + std::string(budget) + "\n5\n1\n1\n",
             QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET + INVITE_VOLUME + INVITE_CHARGE});
    // Volume and charge obey the same limits, so each value is tried at both questions, followed
    // by a valid 1.
    for (const char* valeur : {"0", "-1", "inf", "nan", "1e39", "x"}) {
        cas.push_back({std::string("volume refusé ") + valeur,
                       "0\n" + std::string(valeur) + "\n1\n1\n",
                       QUESTION_BUDGET + INVITE_VOLUME + ERREUR_VOLUME + INVITE_CHARGE});
        // Here the volume is already accepted, so all three prompts have appeared before the
        // error; for a refused volume the error comes before INVITE_CHARGE.
        cas.push_back({std::string("charge refusée ") + valeur,
                       "0\n1\n" + std::string(valeur) + "\n1\n", REGLAGES + ERREUR_CHARGE});
    }
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        preparer(d, "7 2.5 0\n");
        // The final 9 must land on the menu. If a case consumed one answer too many or too few,
        // the menu would receive something else and the output would differ.
        Execution r = executer(d.chemin, "2\n7\n" + c.entree + "9\n");
        EXPECT_EQ(r.sortie,
                  DEBUT_CLIENT + INVITE_NUMERO + c.sortie + MENU + INVITE_MENU + AU_REVOIR);
        EXPECT_EQ(r.erreur, "");
        EXPECT_EQ(r.statut, 0);
    }
}

// Choice 0 draws the whole menu again, while a refused choice shows only the error. With "6 9" the
// 9 is thrown away with its line; were it kept, the program would quit before the 0 could bring
// back the menu.
TEST(Menu, ChoixRefusesSansLeMenu) {
    std::vector<Cas> cas = {
        {"0 remontre le menu", "0\n9\n", MENU + INVITE_MENU + MENU + INVITE_MENU},
        {"refus qui vide la ligne", "6 9\n0\n9\n",
         MENU + INVITE_MENU + ERREUR_MENU + MENU + INVITE_MENU},
        {"signe plus", "+9\n", MENU + INVITE_MENU},
    };
    // The two huge values are clamped to the int limits, which are not menu choices either, so
    // they are refused like the others.
    for (const char* choix : {"6", "7", "8", "10", "-1", "x", "-", "99999999999", "-99999999999"})
        cas.push_back({std::string("refusé ") + choix, std::string(choix) + "\n9\n",
                       MENU + INVITE_MENU + ERREUR_MENU});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        preparer(d, "7 2.5 0\n");
        Execution r = executer(d.chemin, "2\n7\n0\n1\n1\n" + c.entree);
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + c.sortie + AU_REVOIR);
        EXPECT_EQ(r.erreur, "");
        EXPECT_EQ(r.statut, 0);
    }
}

// Checks only that 1 to 5 are accepted. The text each action prints is not compared here, so the
// wording of the actions can change without touching this test.
TEST(Menu, ChoixUnACinqAcceptes) {
    for (const char* choix : {"1", "2", "3", "4", "5"}) {
        SCOPED_TRACE(choix);
        DossierTemporaire d;
        preparer(d, "7 2.5 0\n");
        Execution r = executer(d.chemin, "2\n7\n0\n1\n1\n" + std::string(choix) + "\n");
        const std::string debut = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU;
        // substr stops at the end of a shorter output instead of throwing, so a truncated output
        // gives a readable mismatch.
        EXPECT_EQ(r.sortie.substr(0, debut.size()), debut);
        EXPECT_EQ(r.sortie.find(ERREUR_MENU), std::string::npos);
        // The input stops right after the choice, so the program runs out of it, whether inside
        // the action or back at the menu.
        EXPECT_EQ(r.statut, 2);
    }
}

TEST(Menu, ChoixCinqConfirmeLaReinitialisation) {
    // Le panier vide reste vide ; la boucle confirme quand même.
    DossierTemporaire d;
    preparer(d, "7 2.5 0\n");
    Execution r = executer(d.chemin, "2\n7\n0\n1\n1\n5\n9\n");
    EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU +
                            "Le panier a été réinitialisé.\n" + MENU + INVITE_MENU + AU_REVOIR);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.statut, 0);
}

// Cuts the input at successive questions, before an answer and after a refusal. Cases ending in
// "x" without a line break show that the last word is still read and refused before the end of
// input is noticed.
TEST(FinDeLEntree, ArretSansSauvegarde) {
    // Registre lu en partie : même ainsi, aucune copie ni réécriture.
    const std::string clients = "7 2.5 0\n8 1\n";
    const std::string client = DEBUT_CLIENT + INVITE_NUMERO;
    const std::string auMenu = client + REGLAGES + MENU + INVITE_MENU;
    const std::vector<Cas> cas = {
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
        {"au menu", "2\n7\n0\n1\n1\n", auMenu},
        {"après le choix 0", "2\n7\n0\n1\n1\n0\n", auMenu + MENU + INVITE_MENU},
        {"après un choix refusé", "2\n7\n0\n1\n1\nx", auMenu + ERREUR_MENU},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        preparer(d, clients);
        Execution r = executer(d.chemin, c.entree);
        // Le registre est chargé dès que l'interface client est choisie.
        const bool charge = c.sortie.find(CHOIX_CLIENT) != std::string::npos;
        EXPECT_EQ(r.sortie, c.sortie);
        // The loading warning comes first, then the end-of-input message. Cases that stop at the
        // choice screen expect no warning, since the register has not been opened yet.
        EXPECT_EQ(r.erreur, (charge ? illisible("donnee/client.txt", 2) : "") + FIN_ENTREE);
        EXPECT_EQ(r.statut, 2);
        // Even a visit that reached the menu must leave 2.5 as it was and the incomplete record 8
        // in place; only leaving through choice 9 saves.
        EXPECT_EQ(d.lire("donnee/client.txt"), clients);
        EXPECT_EQ(d.contenuDonnee(), (Noms{"articles.txt", "client.txt"}));
    }
}

TEST(FinDeLEntree, EntreeFermeeDEmblee) {
    DossierTemporaire d;
    preparer(d, "7 2.5 0\n");
    OptionsExecution options;
    // The result must be the same as with an empty input: the first prompt still appears, then the
    // message and status 2.
    options.sansEntree = true;
    Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.sortie, ECRAN_CHOIX + INVITE_CHOIX);
    EXPECT_EQ(r.erreur, FIN_ENTREE);
    EXPECT_EQ(r.statut, 2);
}

// Leaving through the menu rewrites client.txt in one fixed layout: one record per line, two
// decimals. If the register was read only in part, its old content first goes to client.txt.bak,
// because the rewrite drops everything from the first unreadable record on. Faults in the
// catalogue give a message but never a copy.
TEST(Sauvegarde, ChargementPuisReecriture) {
    struct CasFichiers {
        std::string nom;
        std::optional<std::string> articles;  // absent : pas de catalogue
        std::string clients;
        std::string erreur;
        // Only the records read before the first fault remain. In "7 2.5 0abc" the record of
        // client 7 is complete; abc then spoils record 2, so client 8 on the next line is lost
        // from the rewritten file.
        std::string reecrit;
        bool copie;                                // client.txt.bak = ancien client.txt
        std::optional<std::string> ancienneCopie;  // client.txt.bak présent avant
    };
    const std::string ARTICLES = "donnee/articles.txt";
    const std::string CLIENTS = "donnee/client.txt";
    // Too many records for the table: loading reports "Tableau plein", without a line break, and
    // the visit still ends with status 0.
    std::string catalogue101;
    for (int i = 1; i <= 101; ++i) catalogue101 += std::to_string(i) + " 1 1 1\n";
    // clang-format off
    const std::vector<CasFichiers> cas = {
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
    };
    // clang-format on
    for (const CasFichiers& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        // With no value the file is not written at all, which differs from an empty catalogue.
        if (c.articles) d.ecrire("donnee/articles.txt", *c.articles);
        d.ecrire("donnee/client.txt", c.clients);
        if (c.ancienneCopie) d.ecrire("donnee/client.txt.bak", *c.ancienneCopie);
        Execution r = executer(d.chemin, VISITE);
        EXPECT_EQ(r.sortie, SORTIE_VISITE);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(d.lire("donnee/client.txt"), c.reecrit);
        // The catalogue must come back byte for byte, even when part of it could not be read.
        if (c.articles) {
            EXPECT_EQ(d.lire("donnee/articles.txt"), *c.articles);
        }
        // The vectors are compared in order, so the names are added alphabetically.
        Noms attendus;
        if (c.articles) attendus.push_back("articles.txt");
        attendus.push_back("client.txt");
        // The copy is expected either because this run made it or because it was there before.
        if (c.copie || c.ancienneCopie) attendus.push_back("client.txt.bak");
        EXPECT_EQ(d.contenuDonnee(), attendus);
        // This branch comes first because a case can have both flags: the new copy then replaces
        // the old one. It must hold the full former register, unreadable end included.
        if (c.copie) {
            EXPECT_EQ(d.lire("donnee/client.txt.bak"), c.clients);
        } else if (c.ancienneCopie) {
            // After a complete load the earlier copy stays as it was, so a good visit does not
            // erase what a previous partial load had saved.
            EXPECT_EQ(d.lire("donnee/client.txt.bak"), *c.ancienneCopie);
        }
    }
}

TEST(Sauvegarde, CagnottesArrondiesAuCentime) {
    // Une cagnotte lue en 32 bits puis écrite avec deux décimales, arrondi de printf.
    struct CasCagnotte {
        const char* lue;
        const char* ecrite;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its written value and gives 2.67. 16777217 is 2^24
    // + 1, which a float cannot hold, so it becomes 16777216. Hexadecimal 0x1.8p1 is 1.5 times 2,
    // hence 3.00.
    const std::vector<CasCagnotte> cas = {
        {"2.5", "2.50"},     {"1.005", "1.00"},  {"0.125", "0.12"},   {"0.375", "0.38"},
        {"2.675", "2.67"},   {"1e3", "1000.00"}, {".5", "0.50"},      {"5.", "5.00"},
        {"0x1.8p1", "3.00"}, {"-2.5", "-2.50"},  {"-0.001", "-0.00"}, {"16777217", "16777216.00"},
        {"+0.1", "0.10"},
    };
    DossierTemporaire d;
    // Client 7 is there only so that VISITE can log in. The tested amounts take numbers from 10
    // up, which keeps them clear of 7.
    std::string clients = "7 0 0\n";
    for (size_t i = 0; i < cas.size(); ++i)
        clients += std::to_string(i + 10) + " " + cas[i].lue + " 0\n";
    preparer(d, clients);
    Execution r = executer(d.chemin, VISITE);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    std::string reecrit = d.lire("donnee/client.txt");
    std::string attendu = "7 0.00 0\n";
    for (size_t i = 0; i < cas.size(); ++i) {
        const std::string ligne = std::to_string(i + 10) + " " + cas[i].ecrite + " 0\n";
        attendu += ligne;
        // Looking for each line separately names the amount that went wrong; the full comparison
        // after the loop then catches extra, missing or misplaced lines.
        EXPECT_NE(reecrit.find(ligne), std::string::npos) << cas[i].lue;
    }
    EXPECT_EQ(reecrit, attendu);
}

// The register holds 100 records and the excess counts as a partial load, so a copy is made. With
// 150 records the message still appears once: loading stops at the first one too many. An
// incomplete record 101 is reported as unreadable, not as a full table.
TEST(Sauvegarde, CapaciteDeCentLignes) {
    struct CasCapacite {
        std::string nom, clients, erreur, reecrit;
        bool copie;
    };
    // These lines are already in the layout the program writes, so the same text serves as input
    // and as expected result. Client 7, needed by VISITE, is among them.
    const std::string cent = lignesClients(1, 100);
    const std::vector<CasCapacite> cas = {
        {"100", cent, "", cent, false},
        {"101", lignesClients(1, 101), "Tableau plein", cent, true},
        {"150", lignesClients(1, 150), "Tableau plein", cent, true},
        {"100 puis un incomplet", cent + "101 1.5\n", illisible("donnee/client.txt", 101), cent,
         true},
    };
    for (const CasCapacite& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        preparer(d, c.clients);
        Execution r = executer(d.chemin, VISITE);
        EXPECT_EQ(r.sortie, SORTIE_VISITE);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(d.lire("donnee/client.txt"), c.reecrit);
        EXPECT_EQ(d.existe("donnee/client.txt.bak"), c.copie);
        if (c.copie) {
            EXPECT_EQ(d.lire("donnee/client.txt.bak"), c.clients);
        }
    }
}

TEST(Sauvegarde, DroitsDuFichierConserves) {
    // A file created anew under the common umask 022 would get 0644, which differs from all three
    // modes, so a replacement that forgets the permissions is noticed.
    for (unsigned mode : {0640u, 0666u, 0600u}) {
        // The trace prints the mode in decimal: 0640 shows as 416.
        SCOPED_TRACE(mode);
        DossierTemporaire d;
        preparer(d, "7 2.5 0\n");
        const auto chemin = d.chemin / "donnee/client.txt";
        // An assertion that stops the test, since the final check means nothing if the starting
        // mode was not set.
        ASSERT_EQ(chmod(chemin.c_str(), mode), 0);
        Execution r = executer(d.chemin, VISITE);
        EXPECT_EQ(r.statut, 0);
        // Proves that the file was really rewritten; otherwise unchanged permissions would show
        // nothing.
        EXPECT_EQ(d.lire("donnee/client.txt"), "7 2.50 0\n");
        EXPECT_EQ(droits(chemin), mode);
    }
}

TEST(Sauvegarde, EcritureImpossible) {
    // Toute écriture de fichier échoue : l'ancien registre reste intact.
    DossierTemporaire d;
    const std::string clients = "7 2.5 0\n8 1 1\n";
    preparer(d, clients);
    OptionsExecution options;
    options.fichiersInterdits = true;
    Execution r = executer(d.chemin, VISITE, options);
    // The failure does not cut the visit short: the farewell is still printed, and only the error
    // stream and status 3 tell that nothing was saved.
    EXPECT_EQ(r.sortie, SORTIE_VISITE);
    EXPECT_EQ(r.erreur, "donnee/client.txt: File too large\n");
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(d.lire("donnee/client.txt"), clients);
    // Neither a backup nor a half-written temporary file may remain in the folder.
    EXPECT_EQ(d.contenuDonnee(), (Noms{"articles.txt", "client.txt"}));
}

TEST(Sauvegarde, CopieDeSecoursImpossible) {
    // Un dossier occupe la place de la copie : sans copie, pas de réécriture.
    DossierTemporaire d;
    const std::string clients = "7 2.5 0\n8 1.5\n";
    preparer(d, clients);
    // The inner folder keeps the obstacle from being empty, so a simple remove cannot clear it
    // away either.
    std::filesystem::create_directories(d.chemin / "donnee/client.txt.bak/dedans");
    Execution r = executer(d.chemin, VISITE);
    EXPECT_EQ(r.sortie, SORTIE_VISITE);
    const std::string avertissement = illisible("donnee/client.txt", 2);
    EXPECT_EQ(r.erreur.substr(0, avertissement.size()), avertissement);
    // substr throws when its start lies beyond the end. The min turns an error text shorter than
    // the warning into an empty report, which the next checks then reject.
    const std::string rapport = r.erreur.substr(std::min(avertissement.size(), r.erreur.size()));
    // rfind from position 0 tests the beginning only. The report may name client.txt or
    // client.txt.bak, since both start this way, and the rest of its wording is left free.
    EXPECT_EQ(rapport.rfind("donnee/client.txt", 0), 0u) << rapport;
    // Calling back on an empty string is undefined, so an empty report is replaced by a null
    // character, which fails the comparison cleanly.
    EXPECT_EQ(rapport.empty() ? '\0' : rapport.back(), '\n') << rapport;
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(d.lire("donnee/client.txt"), clients);
    EXPECT_EQ(d.contenuDonnee(), (Noms{"articles.txt", "client.txt", "client.txt.bak"}));
}

TEST(Console, InvitesVisiblesAvantLAttente) {
    // Chaque texte doit paraître sans que rien d'autre ne soit envoyé.
    DossierTemporaire d;
    preparer(d, "7 2.5 0\n");
    // Each pair gives the text to wait for, then the answer to send. INVITE_NUMERO is not awaited
    // here because "2 7" has already supplied the number; it still appears in the full output
    // checked below.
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
    EXPECT_EQ(r.sortie, ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX + CHOIX_CLIENT +
                            INVITE_NUMERO + QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET +
                            INVITE_VOLUME + INVITE_CHARGE + MENU + INVITE_MENU + ERREUR_MENU +
                            AU_REVOIR);
    EXPECT_EQ(r.erreur, "");

    // A second dialogue covers the number prompts. ERREUR_NUMERO is awaited twice, once for each
    // refusal. The answer "1,5" to the volume makes ERREUR_CHARGE appear on its own, as the
    // leftover ",5" is refused without a new answer.
    DossierTemporaire inconnu;
    preparer(inconnu, "7 2.5 0\n");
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

// Captured separately, the two streams cannot show which text came first. Merged into sortie, they
// reveal whether the normal output was flushed before each error message.
TEST(Console, SortieEtErreurDansLOrdre) {
    OptionsExecution fusion;
    fusion.fusionner = true;
    {
        SCOPED_TRACE("chargements puis fin de l'entrée");
        DossierTemporaire d;
        // No catalogue is written and record 2 has only its number, so loading gives two messages:
        // catalogue first, then register, both between the chosen interface and the number prompt.
        d.ecrire("donnee/client.txt", "7 2.5 0\n8\n");
        Execution r = executer(d.chemin, "2\n7\n0\n1\n1\n", fusion);
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + FICHIER_ABSENT + illisible("donnee/client.txt", 2) +
                                INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU + FIN_ENTREE);
        EXPECT_EQ(r.statut, 2);
    }
    {
        SCOPED_TRACE("échec de la sauvegarde avant l'au revoir");
        DossierTemporaire d;
        preparer(d, "7 2.5 0\n");
        OptionsExecution interdits = fusion;
        interdits.fichiersInterdits = true;
        Execution r = executer(d.chemin, VISITE, interdits);
        // The save takes place before the farewell, so its error must come between the last menu
        // prompt and AU_REVOIR.
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU + INVITE_MENU +
                                "donnee/client.txt: File too large\n" + AU_REVOIR);
        EXPECT_EQ(r.statut, 3);
    }
}

}  // namespace
