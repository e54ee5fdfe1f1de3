// Ce que magasin-admin prend au code de la caisse, en un seul endroit : la
// lecture d'un fichier de données et ses chargements, le verrou des
// sauvegardes, la réécriture sûre, le mot de passe et son dialogue. Les
// commandes de magasin-admin n'appellent la caisse que par ici : elles jugent
// et écrivent les fichiers exactement comme une caisse.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "types_communs.h"

// Un fichier tel qu'une caisse l'ouvre : tous ses octets, ou pourquoi il ne
// s'ouvre pas (un tube, un dossier, un périphérique sont refusés sans attendre).
struct Contenu {
    bool lu;
    bool absent;         // non lu : le fichier n'existe pas
    std::string octets;  // lu : le fichier entier
    std::string cause;   // non lu : la raison, en texte
};

Contenu lireCommeUneCaisse(const char* chemin);

// Pourquoi le chargement d'une table s'est arrêté : au bout du fichier, au-delà
// de CAPACITE_TABLE enregistrements, sur un enregistrement illisible.
enum class ArretTable { fin, plein, illisible };

// Ce que le chargement d'une caisse fait d'un fichier : `nb` lignes chargées, la
// ligne du fichier où commence chacune, puis l'arrêt, à la ligne `ligne`.
// Illisible : `champ` est le rang (à partir de 0) du champ en cause dans
// l'enregistrement nb + 1, `jeton` le mot refusé (vide quand l'enregistrement
// s'arrête avant ce champ : `ligne` est alors celle où il commence), `tropLong`
// un mot de plus de 1 Mo.
struct Chargement {
    int32_t nb;
    Colonne<int64_t> lignes;
    ArretTable arret;
    int64_t ligne;
    int32_t champ;
    std::string jeton;
    bool tropLong;
};

// Charge `octets` (le contenu d'un fichier de données) comme la caisse charge
// le catalogue ou le registre.
Chargement chargerArticles(const std::string& octets, ArticleTable& table);
Chargement chargerClients(const std::string& octets, ClientTable& table);

// Le nombre de champs d'un enregistrement du catalogue, du registre.
inline constexpr int32_t CHAMPS_ARTICLE = 4;
inline constexpr int32_t CHAMPS_CLIENT = 3;

// Lit l'enregistrement du mot de passe (`octets`, le contenu de mdp.txt) comme la
// connexion : un mot puis un entier. Faux s'il ne se lit pas ainsi.
bool lireMotDePasse(const std::string& octets, std::string& mot, int32_t& decalage);

// Le verrou des sauvegardes, comme une caisse le prend (attente dite après une
// seconde) ; -1 sans verrou, `cause` disant pourquoi.
int verrouiller(std::string& cause);
void deverrouiller(int verrou);

// Remplace `chemin` par `octets`, comme une sauvegarde : temporaire
// « <fichier>.tmp » synchronisé puis renommé, dossier synchronisé ; droits
// `droits`, ou ceux du fichier remplacé. Faux après avoir signalé l'échec,
// `chemin` restant tel qu'il était ; `confirme` dit si le disque a confirmé le
// nouveau nom.
bool remplacerFichier(const char* chemin, const std::string& octets, std::optional<mode_t> droits,
                      bool& confirme);

// Le premier nom libre parmi « <chemin>.bak », « <chemin>.bak.1 », « .bak.2 »...
std::string premiereCopieLibre(const std::string& chemin);

// Demande un nouveau mot de passe comme le choix 11 du responsable (le mot, le
// mot encore, le décalage), sans la question qui l'ouvre. Faux, après le message
// du choix 11, pour un mot trop long ; la fin de l'entrée termine le processus
// (statut 2).
struct NouveauMotDePasse {
    std::string mot;
    std::string confirmation;
    int32_t decalage;
};
bool demanderMotDePasse(NouveauMotDePasse& saisie);

// Enregistre la saisie dans donnee/mdp.txt (droits 0600) sous le verrou des
// sauvegardes, avec les messages du choix 11 : deux mots différents ou un échec
// d'écriture sont signalés et rendent faux, le fichier restant tel qu'il était.
// Vrai quand il est en place ; `confirme` dit si le disque a confirmé son nom.
bool enregistrerSaisie(NouveauMotDePasse& saisie, bool& confirme);

// Écrit sur l'erreur standard « magasin-admin: » et le texte formaté, après
// avoir vidé la sortie standard.
[[gnu::format(printf, 1, 2)]] void signaler(const char* format, ...);

// Vide la sortie standard et rend `statut`, ou 4 si elle n'a pu être écrite.
int statutFinal(int statut);
