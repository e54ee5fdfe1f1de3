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
// Une sauvegarde qui attend depuis une seconde le verrou tenu par un autre terminal.
inline const std::string ATTENTE = "Sauvegarde en attente d'un autre terminal...\n";

// L'interface responsable : connexion et menu.
inline const std::string INVITE_MDP = "Entrer le mot de passe responsable : ";
inline const std::string BIENVENUE = "+" + std::string(44, '-') +
                                     "+\n|| Mot de passe correct, bienvenue patron ! ||\n+" +
                                     std::string(44, '-') + "+\n";
inline const std::string REFUS = "+" + std::string(50, '-') +
                                 "+\n|| \tMot de passe incorrect, Au revoir ! \t||\n+" +
                                 std::string(50, '-') + "+\n";
inline const std::string SANS_MDP = "\t Problème ouverture fichier !\n";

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
inline const std::string ERREUR_MENU_RESPONSABLE = "Veuillez entrer un choix valide : ";
inline const std::string CHOIX_ZERO = "Veuillez entrer un choix valide ! \n";
inline const std::string CONNEXION = ECRAN_CHOIX + INVITE_CHOIX + CHOIX_RESPONSABLE + INVITE_MDP;
inline const std::string AU_MENU_RESPONSABLE =
    CONNEXION + BIENVENUE + MENU_RESPONSABLE + INVITE_MENU;
inline const std::string ENTRE = "1\npatron\n";

// Le changement du mot de passe (choix 11).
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
// Le verrou des sauvegardes ne peut être pris : rien n'est écrit.
inline std::string sansVerrou(const std::string& cause) {
    return "Rien n'est enregistré : le verrou des sauvegardes n'a pu être pris (donnee/.verrou : " +
           cause + ") ; les fichiers restent tels quels.\n";
}
// Le fichier est en place, mais la synchronisation de donnee/ a échoué.
inline std::string nonConfirme(const std::string& chemin, const std::string& cause) {
    return chemin +
           " est enregistré, mais le disque n'a pas confirmé son nouveau nom (donnee/ : " + cause +
           ") : après une coupure de courant, l'ancien contenu pourrait revenir.\n";
}
// Le verrou des sauvegardes, tenu au début, ne l'est plus quand `chemin` allait être
// remplacé : rien n'est remplacé.
inline std::string plusTenu(const std::string& chemin, const std::string& cause) {
    return chemin +
           " n'est pas enregistré : le verrou des sauvegardes n'est plus tenu "
           "(donnee/.verrou : " +
           cause +
           ") ; le serveur des données a été injoignable ou a redémarré. Le fichier reste tel "
           "quel.\n";
}
inline const std::string MDP_NON_ENREGISTRE = "Non enregistré : le nouveau mot de passe.\n";
inline const std::string QUESTIONS_MDP = INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE;
// Les questions du mot de passe de magasin-admin, celles du propriétaire.
inline const std::string Q_MOT = "Nouveau mot de passe responsable (20 octets au plus) : ";
inline const std::string Q_ENCORE = "Le même mot, encore : ";
inline const std::string Q_DECALAGE = "Décalage (un entier de 0 ou plus) : ";
inline const std::string QUESTIONS = Q_MOT + Q_ENCORE + Q_DECALAGE;
inline const std::string ENTIER_REDEMANDE = "Un entier de 0 ou plus : ";
inline const std::string CHANGE = "Mot de passe responsable changé.\n";
inline const std::string MDP_EXEMPLE = "sdwurq 3";  // « patron », décalage 3
inline const std::string ERREUR_OUI_NON_MDP = "/!/ Entrez une valeur valide /!/";
inline const std::string QUITTE_MDP = "\t Vous quittez le menu de modification du mot de passe.\n";
inline const std::string TROP_LONG = "\t /!/ Mot de passe trop long /!/ \n";
inline const std::string ERREUR_DECALAGE = "\t Veuillez entrer un nombre valide : ";
inline const std::string MODIFIE = "\t Mot de passe modifié !\n";
inline const std::string DIFFERENTS = "\tLes mot de passe ne sont pas identiques !\n";

// Les écrans du catalogue (choix 1, 2, 5 à 7).
inline const std::string Q_RECHERCHE = "\tQuelle est la référence de l'article à rechercher ?\n";
inline const std::string E_RECHERCHE = "\tEntrez une référence valide\n";
inline const std::string INTROUVABLE = "\t Article introuvable\n";
inline const std::string Q_AJOUT_REF = "\t Entrez la ref du nouveau produit\n";
inline const std::string E_AJOUT_REF = "\t Veuillez entrer une référence valide.\n";
inline const std::string Q_AJOUT_POIDS = "\t Entrez le poids du nouveau produit\n";
inline const std::string E_AJOUT_POIDS = "\t Veuillez entrer un poids valide.\n";
inline const std::string Q_AJOUT_VOLUME = "\t Entrez le volume du nouveau produit\n";
inline const std::string E_AJOUT_VOLUME = "\t Veuillez entrer un volume valide.\n";
inline const std::string Q_AJOUT_PRIX = "\t Entrez le prix du nouveau produit\n";
inline const std::string E_AJOUT_PRIX = "\t Veuillez entrer un prix valide.\n";
inline const std::string QUESTIONS_AJOUT =
    Q_AJOUT_REF + Q_AJOUT_POIDS + Q_AJOUT_VOLUME + Q_AJOUT_PRIX;
inline const std::string PLEIN = "Tableau plein !";
inline const std::string ARTICLE_EXISTANT = "\t /!/ Article déjà existant. /!/ \n";
inline const std::string Q_SUPPRESSION =
    "\t Quelle est la référence de l'article que vous voulez supprimer ?\n";
inline const std::string NON_TROUVE = "\t Article non trouvé.\n";
inline const std::string Q_MODIF_REF =
    "\t Quelle est la référence de l'article que vous voulez modifier ?\n";
inline const std::string E_MODIF_REF = "\t Veuillez entrer une référence correcte !\n";
inline const std::string Q_MODIF_POIDS = "\t Quel est le nouveau poids à entrer ?\n";
inline const std::string E_MODIF_POIDS = "\t Veuillez entrer un poids correct !\n";
inline const std::string Q_MODIF_VOLUME = "\t Quel est le nouveau volume à entrer ?\n";
inline const std::string E_MODIF_VOLUME = "\t Veuillez entrer un volume correct !\n";
inline const std::string Q_MODIF_PRIX = "\t Quel est le nouveau prix à entrer ?\n";
inline const std::string E_MODIF_PRIX = "\t Veuillez entrer un prix correct !\n";
inline const std::string QUESTIONS_MODIF =
    Q_MODIF_REF + Q_MODIF_POIDS + Q_MODIF_VOLUME + Q_MODIF_PRIX;

// Les écrans des clients (choix 3, 4, 8 à 10).
inline const std::string Q_UN_CLIENT = "\tVeuillez entrer le numéro du client à rechercher\n";
inline const std::string E_UN_CLIENT = "\t Veuillez entrez un numéro valide !\n";
inline const std::string CLIENT_INTROUVABLE = "\t Client introuvable\n";
inline const std::string Q_NOUVEAU_CLIENT = "\t Veuillez entrer le numéro du nouveau client\n";
inline const std::string E_NOUVEAU_CLIENT = "Entrez un numéro valide !\n";
inline const std::string CLIENT_EXISTANT = "\t /!/ Client déjà existant. /!/\n";
inline const std::string Q_NUMERO = "\tEntrez le numéro du client : ";
inline const std::string E_NUMERO = "\t Entrez une valeur valide ! \n";
inline const std::string Q_SUSPENDRE =
    "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n"
    " ( Oui = 0 / Non = 1 )\n ";
inline const std::string E_OUI_NON = "\t Veuillez entrer un choix valide ! \n";
inline const std::string SUSPENDUE = "\t La cagnotte est maintenant suspendu\n";
inline const std::string REACTIVEE = "\t La cagnotte n'est plus suspendu\n";
inline const std::string PAS_CHANGEE = "\t La cagnotte n'a pas été changé. Au revoir ! \n";
inline const std::string Q_SUPPRIMER_CLIENT =
    "\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n";

inline std::string questionActiver(const std::string& num) {
    return "\t La cagnotte du client " + num +
           " est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n";
}
inline std::string clientAbsent(const std::string& num) {
    return "\t Le client " + num + " n'a pas été trouvé. \n";
}
inline std::string clientGarde(const std::string& num) {
    return "\t Le client " + num + " n'a pas été supprimé.\n";
}
inline std::string clientSupprime(const std::string& num) {
    return "Le client " + num + " a été supprimé.\n";
}

// L'interface client : identification, réglages et menu.
inline const std::string SUSPENDU =
    "Le client est suspendu et ne peut pas utiliser l'application.\n";
inline const std::string DEBUT_CLIENT = ECRAN_CHOIX + INVITE_CHOIX + CHOIX_CLIENT;
inline const std::string QUESTION_BUDGET =
    "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ";
inline const std::string ERREUR_OUI_NON = "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ";
inline const std::string INVITE_BUDGET = "Entrez le budget à ne pas dépasser : ";
inline const std::string ERREUR_BUDGET =
    "ERREUR : Veuillez entrer un budget valide (nombre positif) : ";
inline const std::string INVITE_VOLUME =
    "Veuillez saisir la taille disponible du véhicule (en litres) : ";
inline const std::string ERREUR_VOLUME =
    "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ";
inline const std::string INVITE_CHARGE = "Veuillez saisir la charge maximale autorisée (en kg) : ";
inline const std::string ERREUR_CHARGE =
    "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ";
// Sans budget.
inline const std::string REGLAGES = QUESTION_BUDGET + INVITE_VOLUME + INVITE_CHARGE;

inline const std::string MENU_CLIENT = BONJOUR + CADRE +
                                       "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
                                       "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
                                       "||\t2 : Ajouter un article au panier.   \t\t\t||\n"
                                       "||\t3 : Supprimer un article du panier. \t\t\t||\n"
                                       "||\t4 : Modifier la quantité d'un article du panier. \t||\n"
                                       "||\t5 : Réinitialiser le panier.\t\t\t\t||\n"
                                       "||\t9 : Quitter.\t\t\t\t\t\t||\n" +
                                       CADRE;
inline const std::string ERREUR_MENU_CLIENT = "ERREUR : Veuillez entrer un choix valide : ";

// Le panier et la caisse.
inline const std::string INVITE_REFERENCE = "Entrez la référence de l'article : ";
inline const std::string ERREUR_REFERENCE =
    "ERREUR : Veuillez entrer une référence valide (nombre) : ";
inline const std::string INCONNUE_CATALOGUE =
    "ERREUR : Article non trouvé. Veuillez entrer une référence valide : ";
inline const std::string INVITE_QUANTITE = "Entrez la quantité : ";
inline const std::string ERREUR_QUANTITE =
    "ERREUR : Veuillez entrer une quantité valide (nombre) : ";
inline const std::string INVITE_RETRAIT = "Entrez la référence de l'article à supprimer : ";
inline const std::string INCONNUE_RETRAIT =
    "Article non trouvé dans le panier. Veuillez entrer une référence valide : ";
// Sans espace ni saut de ligne : la suite s'écrit sur la même ligne.
inline const std::string INCONNUE_CHANGEMENT =
    "Article non trouvé dans le panier. Veuillez entrer une référence valide.";
inline const std::string RETIRE = "Article supprimé du panier avec succès.\n";
inline const std::string CHANGEE = "Quantité modifiée avec succès.\n";
inline const std::string VIDE = "Le panier a été réinitialisé.\n";
inline const std::string PANIER_VIDE = "Le panier est vide.\n";
inline const std::string PANIER_PLEIN =
    "ERREUR : Le panier est plein, impossible d'ajouter un article.\n";

inline const std::string QUESTION_DEDUCTION =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
inline const std::string INVITE_MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
inline const std::string ERREUR_MONTANT = "ERREUR : Veuillez entrer un montant valide (nombre) : ";
inline const std::string IMPAYABLE =
    "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la déduire "
    "et payer\n";
inline const std::string PAYABLE =
    "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour payer.\n";
inline const std::string TROP_PEU =
    "ERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.\n";
inline const std::string DEDUIT =
    "Montant déduit de la cagnotte avec succès.\nLe montant a été déduit de votre cagnotte.\n";
inline const std::string INSUFFISANTE =
    "Cagnotte insuffisante. Impossible de déduire la cagnotte.\n";
// La caisse ne déduit rien sans le verrou de la visite : jamais pris, ou perdu.
inline const std::string SANS_VERROU_DE_VISITE =
    "La cagnotte ne peut pas être déduite : le verrou de cette visite n'a pu être pris, rien "
    "n'empêche de dépenser la même cagnotte sur un autre terminal. Les crédits de la visite "
    "sont gardés.\n";
inline std::string verrouDeVisitePerdu(const std::string& cause) {
    return "La cagnotte ne peut pas être déduite : le verrou de cette visite s'est perdu "
           "(donnee/.verrou : " +
           cause +
           ") ; le serveur des données a été injoignable ou a redémarré, et une autre visite du "
           "client a pu s'ouvrir ailleurs. Les crédits de la visite sont gardés.\n";
}

// Les dépassements d'une ligne seule (vide : pas de dépassement).
inline std::string depassementsAjout(const std::string& charge, const std::string& volume,
                                     const std::string& budget) {
    std::string texte;
    if (!charge.empty()) texte += "\tDépassement de la charge autorisée de " + charge + " kg \n";
    if (!volume.empty()) texte += "\tDépassement du volume autorisé de " + volume + " litres \n";
    if (!budget.empty()) texte += "\tDépassement du budget autorisé de " + budget + " euros \n";
    return texte.empty() ? texte : "Attention : \n" + texte + "\n";
}

// Les avertissements cumulés du récapitulatif et de la caisse.
inline std::string chargeDepassee(const std::string& x) {
    return "Dépassement de la charge autorisée de " + x + " kg.\n";
}
inline std::string volumeDepasse(const std::string& x) {
    return "Dépassement du volume autorisé de " + x + " litres.\n";
}
inline std::string budgetDepasse(const std::string& x) {
    return "Dépassement du budget autorisé de " + x + " euros.\n";
}

inline std::string aPayer(const std::string& total) {
    return "Prix total à payer: " + total + " euros\n";
}
inline std::string budgetAffiche(const std::string& budget) {
    return "Budget : " + budget + " euros\n";
}
inline std::string cagnotteAffichee(const std::string& c) {
    return "Montant de votre cagnotte " + c + "\n";
}
inline std::string minimum(const std::string& x) {
    return "Montant minimum à déduire pour payer : " + x + "\n";
}

// Fin de l'entrée et fichiers de données.
inline const std::string FIN_ENTREE = "\nFin de l'entrée standard : arrêt sans sauvegarde.\n";
// Ce qu'une caisse ajoute, pour le client, à un rapport qu'il voit à l'écran.
inline const std::string PREVENEZ = "Prévenez le responsable.\n";
// Les rapports de la caisse, suivis de cette ligne s'il y en a, sur une ligne à
// elle (« Tableau plein » ne finit pas la sienne).
inline std::string aLaCaisse(const std::string& rapports) {
    if (rapports.empty()) return rapports;
    return rapports + (rapports.back() == '\n' ? "" : "\n") + PREVENEZ;
}
inline const std::string FICHIER_ABSENT = "fopen: No such file or directory\n";

// La sauvegarde d'un fichier présent qui ne se relit plus : rien n'y est écrit.
inline std::string nonRelu(const std::string& chemin, const std::string& cause) {
    return chemin + " n'est pas enregistré : il ne se relit pas (" + cause +
           ") et reste tel quel. À faire par le propriétaire : magasin-admin verifier.\n";
}
// La sauvegarde d'un fichier chargé qui a disparu depuis : réécrit de la visite seule.
inline std::string disparu(const std::string& chemin) {
    return chemin +
           " avait disparu : il est réécrit de cette visite seule ; ce que d'autres terminaux y "
           "avaient enregistré depuis son chargement n'y est pas.\n";
}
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
