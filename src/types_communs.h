// Types et constantes partagés par les unités des deux programmes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t CAPACITE_TABLE = 100;
// Part du prix d'une ligne de panier créditée à la cagnotte.
inline constexpr double TAUX_CAGNOTTE = 0.1;
// Longueur maximale, en octets, d'un nouveau mot de passe responsable.
inline constexpr int32_t LONGUEUR_MAX_MDP = 20;

// Les fichiers d'un dossier de données ; le dernier porte les verrous des
// sauvegardes et des visites (verrou.h).
inline constexpr const char* NOM_ARTICLES = "articles.txt";
inline constexpr const char* NOM_CLIENTS = "client.txt";
inline constexpr const char* NOM_MDP = "mdp.txt";
inline constexpr const char* NOM_VERROU = ".verrou";

// Le dossier des données du magasin, dans son dossier, et ses fichiers tels que
// magasin-admin les nomme.
inline constexpr const char* CHEMIN_DONNEE = "donnee";
inline constexpr const char* CHEMIN_ARTICLES = "donnee/articles.txt";
inline constexpr const char* CHEMIN_CLIENTS = "donnee/client.txt";
inline constexpr const char* CHEMIN_MDP = "donnee/mdp.txt";
inline constexpr const char* CHEMIN_VERROU = "donnee/.verrou";

// Le dossier de données où le stockage lit et écrit : `nom` (« donnee »), résolu
// depuis le dossier `base`, un descripteur ouvert une fois ou AT_FDCWD (le dossier
// courant). Les messages nomment ses fichiers « nom/fichier ».
struct Dossier {
    int base;
    std::string nom;
};

// Le dossier des données du magasin dont `base` est le dossier : son donnee/.
inline Dossier donneeDe(int base) { return {.base = base, .nom = CHEMIN_DONNEE}; }

// Le chemin de `fichier` dans `dossier`, depuis sa base.
inline std::string cheminDans(const Dossier& dossier, std::string_view fichier) {
    std::string chemin = dossier.nom;
    chemin += '/';
    chemin += fichier;
    return chemin;
}

// Statuts de fin du processus, ceux de la caisse et ceux de magasin-admin.
inline constexpr int SORTIE_NORMALE = 0;
inline constexpr int SORTIE_CLIENT_SUSPENDU = 1;  // la caisse : le client est suspendu
inline constexpr int SORTIE_A_VOIR = 1;           // magasin-admin : un point à corriger
inline constexpr int SORTIE_FIN_ENTREE = 2;
inline constexpr int SORTIE_ECHEC = 3;           // une sauvegarde ou une commande n'a pu se faire
inline constexpr int SORTIE_ECHEC_ECRITURE = 4;  // la sortie standard refuse d'écrire
inline constexpr int SORTIE_USAGE = 64;          // une ligne de commande refusée

template <typename T>
using Colonne = std::array<T, CAPACITE_TABLE>;

struct Article {
    int32_t ref;
    float poids;   // kg
    float volume;  // litres
    float prix;    // euros
};

struct Client {
    int32_t numClient;
    float cagnotte;  // euros
    int32_t etat;    // 0 : actif ; 1 : suspendu
};

// Les tables sont des colonnes parallèles ; nb vaut -1 quand le fichier n'a pu
// être ouvert, ce qui se comporte partout comme une table vide.
// garderCopie : le fichier n'a pas été lu en entier ; la prochaine sauvegarde en
// garde, à la suite des lignes qu'elle écrit, la partie non lue.
struct ArticleTable {
    Colonne<int32_t> ref;
    Colonne<float> poids;
    Colonne<float> volume;
    Colonne<float> prix;
    int32_t nb;
    bool garderCopie;
};

struct ClientTable {
    Colonne<int32_t> numClient;
    Colonne<float> cagnotte;
    Colonne<int32_t> etat;
    int32_t nb;
    bool garderCopie;
};

// Le panier : lignes dans l'ordre d'ajout, jamais fusionnées.
struct Panier {
    Colonne<int32_t> ref;
    Colonne<int32_t> quantite;
    int32_t nb;
};

// Les limites d'une visite client.
struct SessionClient {
    int32_t numClient;
    double budget;           // -1.0 sans budget, sinon > 0
    float volumeDisponible;  // litres, > 0
    float chargeMax;         // kg, > 0
};
