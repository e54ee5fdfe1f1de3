// Les textes du programme que plusieurs fichiers de tests attendent.
#pragma once

#include <string>

// Fixes, byte for byte, the screens, prompts, errors and data paths that tests compare with the
// program's behaviour, so tabs, accents, trailing spaces and final newlines all count. Larger
// screens are concatenated from smaller strings, which keeps a shared piece such as the frame
// identical wherever it appears. A string must be defined after the ones it uses, because these
// inline variables are initialised in order of appearance. Two functions build the texts that
// depend on numbers: a loading warning and lines of the client file.
inline const std::string ECRAN_CHOIX =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n";
inline const std::string INVITE_CHOIX = "Vous choisissez l'interface n°: ";
// Ends with a space and no newline, so in captured output whatever is printed next follows on the
// same line.
inline const std::string ERREUR_CHOIX = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";
inline const std::string CHOIX_RESPONSABLE = "Vous avez choisi l'interface responsable.\n";
inline const std::string CHOIX_CLIENT = "Vous avez choisi l'interface client.\n";
inline const std::string INVITE_NUMERO = "Veuillez saisir votre numéro de client : ";
inline const std::string ERREUR_NUMERO = "ERREUR : Veuillez entrer un numéro de client valide : ";

// Le cadre des deux menus et leur salutation.
inline const std::string CADRE = "+" + std::string(64, '-') + "+\n";
inline const std::string BONJOUR = "\n+-------------+\n|| Bonjour ! ||\n+-------------+\n\n";
inline const std::string INVITE_MENU = "Vous choisissez: ";
inline const std::string AU_REVOIR = "Au revoir !\n";

// L'interface responsable : connexion, menu, changement du mot de passe.
inline const std::string INVITE_MDP = "Entrer le mot de passe responsable : ";
// The 44 dashes plus two corners make 46 columns, the exact width of the middle line; a change to
// the message means changing both counts.
inline const std::string BIENVENUE = "+" + std::string(44, '-') +
                                     "+\n|| Mot de passe correct, bienvenue patron ! ||\n+" +
                                     std::string(44, '-') + "+\n";
inline const std::string REFUS = "+" + std::string(50, '-') +
                                 "+\n|| \tMot de passe incorrect, Au revoir ! \t||\n+" +
                                 std::string(50, '-') + "+\n";
inline const std::string SANS_MDP = "\t Problème ouverture fichier !\n";

// The chain starts with a std::string so that + works; the adjacent literals are already one
// single literal by then.
inline const std::string MENU_RESPONSABLE = BONJOUR + CADRE +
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
inline const std::string ENTREE_MDP =
    "\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
    "\t Êtes-vous sur de vouloir changer le mot de passe ?\n"
    " Si oui, entrez 0 et sinon entrez 1\n";
inline const std::string INVITE_NOUVEAU =
    "Veuillez entrer le nouveau mot de passe.\n\n"
    "\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t";
inline const std::string INVITE_CONFIRMATION = "Veuillez entrer à nouveau le mot de passe.\n\t";
inline const std::string INVITE_DECALAGE = "\t Veuillez entrer le nouveau décalage\n";
inline const std::string ECHEC_CHANGEMENT =
    "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
inline const std::string CREATION_IMPOSSIBLE = "Erreur lors de l'ouverture du fichier.\n";
// The three questions follow one another with nothing between them, since typed answers come from
// standard input and do not appear in captured output.
inline const std::string QUESTIONS_MDP = INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE;
// Each letter moves three places, p to s and a to d, then come a space and the shift, without a
// newline.
inline const std::string MDP_EXEMPLE = "sdwurq 3";  // « patron », décalage 3

// Fin de l'entrée et fichiers de données.
inline const std::string FIN_ENTREE = "\nFin de l'entrée standard : arrêt sans sauvegarde.\n";
// The form perror gives for "fopen" when the file does not exist.
inline const std::string FICHIER_ABSENT = "fopen: No such file or directory\n";
// Relative paths, so they depend on the current directory of the process.
inline const std::string ARTICLES = "donnee/articles.txt";
inline const std::string CLIENTS = "donnee/client.txt";
inline const std::string MDP = "donnee/mdp.txt";

// L'avertissement d'un chargement arrêté à l'enregistrement `numero`.
inline std::string illisible(const std::string& chemin, int numero) {
    // The number is printed as received: 2 gives "enregistrement 2 illisible", with no offset
    // added.
    return "Attention : " + chemin + " : enregistrement " + std::to_string(numero) +
           " illisible, la suite du fichier est ignorée.\n";
}

// Lignes « i 0.00 0 » pour i de premier à dernier, telles que le programme les écrit.
inline std::string lignesClients(int premier, int dernier) {
    std::string texte;
    // The last index is included: 1 to 3 gives three lines, each with its newline, and a first
    // index above the last gives an empty string.
    for (int i = premier; i <= dernier; ++i) texte += std::to_string(i) + " 0.00 0\n";
    return texte;
}
