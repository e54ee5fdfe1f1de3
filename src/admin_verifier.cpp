#include "admin_verifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

namespace {

// Le plus long mot enregistré admis : il doit tenir dans une entrée de 24
// octets, zéro final compris. Seul un fichier retouché à la main en a de plus
// longs : le choix 11 n'en écrit pas de plus de 20.
constexpr size_t LONGUEUR_MAX_MOT_STOCKE = 23;
// Un mot refusé est cité par son début : il peut faire 1 Mo.
constexpr size_t LONGUEUR_CITEE = 32;

// Un champ d'un enregistrement : son nom dans les messages, et s'il est entier.
struct Champ {
    const char* nom;
    bool entier;
};

constexpr Champ CHAMPS_ARTICLES[CHAMPS_ARTICLE] = {
    {"la référence", true}, {"le poids", false}, {"le volume", false}, {"le prix", false}};
constexpr Champ CHAMPS_CLIENTS[CHAMPS_CLIENT] = {
    {"le numéro de client", true}, {"la cagnotte", false}, {"l'état", true}};

// Vrai si le mot entier est un nombre que la caisse refuse pour sa seule
// grandeur : un entier au-delà des 32 bits, un décimal au-delà des float.
bool horsLimites(const std::string& mot, bool entier) {
    const char* debut = mot.c_str();
    char* fin = nullptr;
    errno = 0;
    if (entier) {
        const long long v = std::strtoll(debut, &fin, 10);
        const bool dehors = errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
                            v > std::numeric_limits<int32_t>::max();
        return fin != debut && *fin == '\0' && dehors;
    }
    const float v = std::strtof(debut, &fin);
    return fin != debut && *fin == '\0' && errno == ERANGE && std::isinf(v);
}

std::string cite(const std::string& mot) {
    if (mot.size() <= LONGUEUR_CITEE) return "« " + mot + " »";
    return "« " + mot.substr(0, LONGUEUR_CITEE) + "... »";
}

// Pourquoi l'enregistrement s'est arrêté sur `champ`.
std::string raison(const Chargement& c, const Champ& champ) {
    if (c.tropLong) return "un mot de plus de 1 Mo";
    if (c.jeton.empty()) return std::string("le fichier s'arrête avant ") + champ.nom;
    const std::string debut = std::string(champ.nom) + " " + cite(c.jeton);
    if (horsLimites(c.jeton, champ.entier))
        return debut +
               (champ.entier ? " dépasse les entiers de 32 bits"
                             : " dépasse les nombres décimaux de 32 bits") +
               " (un nombre hors limites rend l'enregistrement illisible)";
    return debut + (champ.entier ? " n'est pas un entier" : " n'est pas un nombre fini");
}

// Ce qui suit la dernière ligne chargée : un enregistrement illisible, ou plus
// d'enregistrements que la table n'en tient.
int32_t examinerArret(const char* chemin, const Chargement& c, std::span<const Champ> champs) {
    if (c.arret == ArretTable::plein) {
        std::printf(
            "%s, ligne %lld : plus de %d enregistrements ; une caisse ignore le suivant et la "
            "suite du fichier.\n",
            chemin, static_cast<long long>(c.ligne), CAPACITE_TABLE);
        return 1;
    }
    if (c.arret != ArretTable::illisible) return 0;
    const Champ& champ = champs[static_cast<size_t>(c.champ) % champs.size()];
    std::printf(
        "%s, ligne %lld : enregistrement %d illisible, %s ; une caisse ignore la suite du "
        "fichier.\n",
        chemin, static_cast<long long>(c.ligne), c.nb + 1, raison(c, champ).c_str());
    return 1;
}

// Les clés présentes deux fois parmi les lignes chargées : une recherche trouve la
// première, la ligne suivante n'est jamais atteinte.
int32_t examinerDoublons(const char* chemin, const Colonne<int32_t>& cles, const Chargement& c,
                         const Champ& cle) {
    int32_t points = 0;
    for (int32_t i = 1; i < c.nb; ++i) {
        int32_t premiere = 0;
        while (cles[premiere] != cles[i]) ++premiere;
        if (premiere == i) continue;
        std::printf(
            "%s, ligne %lld : %s %d figure déjà ligne %lld ; une caisse ne trouve que la "
            "première.\n",
            chemin, static_cast<long long>(c.lignes[i]), cle.nom, cles[i],
            static_cast<long long>(c.lignes[premiere]));
        ++points;
    }
    return points;
}

// Un fichier qui ne se lit pas, suivi de ce qu'en fait la caisse : `siAbsent`
// quand il n'existe pas, `siRefuse` quand il ne s'ouvre pas ou ne se lit pas.
int32_t examinerOuverture(const char* chemin, const Contenu& lu, const char* siAbsent,
                          const char* siRefuse) {
    if (lu.lu) return 0;
    if (lu.absent) {
        std::printf("%s : absent ; %s.\n", chemin, siAbsent);
    } else {
        std::printf("%s : ne se lit pas (%s) ; %s.\n", chemin, lu.cause.c_str(), siRefuse);
    }
    return 1;
}

constexpr const char* TABLE_ABSENTE = "une caisse le lit comme vide";
constexpr const char* TABLE_REFUSEE = "une caisse ne le charge pas et ne le sauvegarde pas";
constexpr const char* SANS_CONNEXION = "le responsable ne peut pas se connecter";

template <typename Table, typename Charger>
int32_t examinerTable(const std::string& chemin, const Contenu& lu, std::span<const Champ> champs,
                      Charger charger, const Colonne<int32_t> Table::*cles) {
    int32_t points = examinerOuverture(chemin.c_str(), lu, TABLE_ABSENTE, TABLE_REFUSEE);
    if (!lu.lu) return points;
    Table table{};
    const Chargement c = charger(lu.octets, table);
    points += examinerDoublons(chemin.c_str(), table.*cles, c, champs[0]);
    return points + examinerArret(chemin.c_str(), c, champs);
}

int32_t examinerMotDePasse(const std::string& chemin, const Contenu& lu) {
    if (!lu.lu) return examinerOuverture(chemin.c_str(), lu, SANS_CONNEXION, SANS_CONNEXION);
    std::string mot;
    int32_t decalage = 0;
    if (!lireMotDePasse(lu.octets, mot, decalage)) {
        std::printf("%s : illisible, il faut un mot puis un entier ; %s.\n", chemin.c_str(),
                    SANS_CONNEXION);
        return 1;
    }
    if (mot.size() <= LONGUEUR_MAX_MOT_STOCKE) return 0;
    std::printf("%s : le mot enregistré a %zu octets, plus que les %zu permis.\n", chemin.c_str(),
                mot.size(), LONGUEUR_MAX_MOT_STOCKE);
    return 1;
}

// Le fichier des verrous doit s'ouvrir en lecture et écriture pour toute caisse :
// sinon, aucune ne peut sauvegarder.
int32_t examinerVerrou() {
    struct stat verrou {};
    if (stat(CHEMIN_VERROU, &verrou) != 0) {
        if (errno == ENOENT) return 0;  // la première caisse qui sauvegarde le crée
        std::printf("%s : ne s'ouvre pas (%s) ; aucune caisse ne peut sauvegarder.\n",
                    CHEMIN_VERROU, std::strerror(errno));
        return 1;
    }
    if (!S_ISREG(verrou.st_mode)) {
        std::printf("%s : pas un fichier ordinaire ; aucune caisse ne peut sauvegarder.\n",
                    CHEMIN_VERROU);
        return 1;
    }
    const int fd = open(CHEMIN_VERROU, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf(
            "%s : ne s'ouvre pas en lecture et écriture (%s) ; aucune caisse ne peut "
            "sauvegarder.\n",
            CHEMIN_VERROU, std::strerror(errno));
        return 1;
    }
    close(fd);
    return 0;
}

// Qui peut écrire dans donnee/ y fait des sauvegardes : il doit pouvoir écrire
// aussi dans le fichier des verrous, qu'une caisse ouvre en écriture.
int32_t examinerDroitsVerrou() {
    struct stat dossier {
    }, verrou{};
    if (stat(CHEMIN_DONNEE, &dossier) != 0 || stat(CHEMIN_VERROU, &verrou) != 0 ||
        !S_ISREG(verrou.st_mode))
        return 0;
    int32_t points = 0;
    if ((dossier.st_mode & S_IWGRP) != 0 && (verrou.st_mode & S_IWGRP) == 0) {
        std::printf(
            "%s : le groupe peut écrire dans %s, pas dans ce fichier ; ses caisses ne pourront "
            "pas sauvegarder.\n",
            CHEMIN_VERROU, CHEMIN_DONNEE);
        ++points;
    }
    if ((dossier.st_mode & S_IWOTH) != 0 && (verrou.st_mode & S_IWOTH) == 0) {
        std::printf(
            "%s : les autres peuvent écrire dans %s, pas dans ce fichier ; leurs caisses ne "
            "pourront pas sauvegarder.\n",
            CHEMIN_VERROU, CHEMIN_DONNEE);
        ++points;
    }
    return points;
}

// Les noms temporaires d'une sauvegarde, et nul autre : ceux que la caisse
// retire à sa prochaine sauvegarde.
int32_t examinerTemporaires() {
    int32_t points = 0;
    for (const char* fichier : {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP}) {
        for (const char* suffixe : {".tmp", ".bak.tmp"}) {
            const std::string nom = std::string(fichier) + suffixe;
            struct stat etat {};
            if (lstat(nom.c_str(), &etat) != 0) continue;
            std::printf(
                "%s : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                "sauvegarde le supprime.\n",
                nom.c_str());
            ++points;
        }
    }
    return points;
}

}  // namespace

int32_t examinerFichiers(const std::string& dossier, Donnees& lues) {
    const std::string articles = dossier + "/articles.txt";
    const std::string clients = dossier + "/client.txt";
    const std::string mdp = dossier + "/mdp.txt";
    lues = {lireCommeUneCaisse(articles.c_str()), lireCommeUneCaisse(clients.c_str()),
            lireCommeUneCaisse(mdp.c_str())};
    return examinerTable<ArticleTable>(articles, lues.articles, CHAMPS_ARTICLES, chargerArticles,
                                       &ArticleTable::ref) +
           examinerTable<ClientTable>(clients, lues.clients, CHAMPS_CLIENTS, chargerClients,
                                      &ClientTable::numClient) +
           examinerMotDePasse(mdp, lues.mdp);
}

int32_t examinerDossier() {
    return examinerVerrou() + examinerDroitsVerrou() + examinerTemporaires();
}

void conclure(int32_t points) {
    if (points == 0) {
        std::puts("Tout est sain : rien ne demande le responsable.");
    } else if (points == 1) {
        std::puts("1 point demande le responsable.");
    } else {
        std::printf("%d points demandent le responsable.\n", points);
    }
}
