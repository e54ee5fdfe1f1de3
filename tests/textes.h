// Les textes du programme que plusieurs fichiers de tests attendent.
#pragma once

#include <string>

inline const std::string ECRAN_CHOIX =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n";
inline const std::string INVITE_CHOIX = "Vous choisissez l'interface n°: ";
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

inline const std::string FIN_ENTREE = "\nFin de l'entrée standard : arrêt sans sauvegarde.\n";
inline const std::string FICHIER_ABSENT = "fopen: No such file or directory\n";
inline const std::string ARTICLES = "donnee/articles.txt";
inline const std::string CLIENTS = "donnee/client.txt";
inline const std::string MDP = "donnee/mdp.txt";

// L'avertissement d'un chargement arrêté à l'enregistrement `numero`.
inline std::string illisible(const std::string& chemin, int numero) {
    return "Attention : " + chemin + " : enregistrement " + std::to_string(numero) +
           " illisible, la suite du fichier est ignorée.\n";
}

// Lignes « i 0.00 0 » pour i de premier à dernier, telles que le programme les écrit.
inline std::string lignesClients(int premier, int dernier) {
    std::string texte;
    for (int i = premier; i <= dernier; ++i) texte += std::to_string(i) + " 0.00 0\n";
    return texte;
}
