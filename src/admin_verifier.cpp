#include "admin_verifier.h"

#include <sys/stat.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "admin_commandes.h"
#include "entree.h"
#include "fichier.h"
#include "format.h"
#include "table.h"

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

// Dans l'ordre des champs de chaque enregistrement.
constexpr Champ CHAMPS_ARTICLES[] = {
    {"la référence", true}, {"le poids", false}, {"le volume", false}, {"le prix", false}};
constexpr Champ CHAMPS_CLIENTS[] = {
    {"le numéro de client", true}, {"la cagnotte", false}, {"l'état", true}};

// Vrai si `mot`, seul, se lit entier en un T : avec `jetonsEntiers` comme dans un
// fichier de données, sinon comme sur l'entrée standard (un entier saturé).
template <typename T>
bool prisEntier(const std::string& mot, bool jetonsEntiers) {
    std::FILE* fichier = ouvrirOctets(mot);
    if (fichier == nullptr) return false;
    Flux flux{.fichier = fichier, .reste = {}, .jetonsEntiers = jetonsEntiers};
    T valeur{};
    const bool pris = lire(flux, valeur) == Lecture::valeur && flux.pris == flux.reste.size();
    std::fclose(fichier);
    return pris;
}

// Vrai si le mot refusé est un nombre que la caisse refuse pour sa seule
// grandeur, jugé par la lecture même de la caisse : un entier qu'elle prend en
// entier une fois saturé est au-delà des 32 bits ; un décimal qu'elle prend en
// double, au-delà des float.
bool horsLimites(const std::string& mot, bool entier) {
    return entier ? prisEntier<int32_t>(mot, false) : prisEntier<double>(mot, true);
}

// Pourquoi l'enregistrement s'est arrêté sur `champ`.
std::string raison(const BilanChargement& bilan, const Champ& champ) {
    if (bilan.tropLong) return "un mot de plus de 1 Mo";
    if (bilan.jeton.empty()) return std::string("le fichier s'arrête avant ") + champ.nom;
    const std::string debut = std::string(champ.nom) + " " + cite(bilan.jeton, LONGUEUR_CITEE);
    if (horsLimites(bilan.jeton, champ.entier))
        return debut +
               (champ.entier ? " dépasse les entiers de 32 bits"
                             : " dépasse les nombres décimaux de 32 bits") +
               " (un nombre hors limites rend l'enregistrement illisible)";
    return debut + (champ.entier ? " n'est pas un entier" : " n'est pas un nombre fini");
}

// Ce qui suit la dernière ligne chargée : un enregistrement illisible, ou plus
// d'enregistrements que la table n'en tient.
int32_t examinerArret(const std::string& chemin, const BilanChargement& bilan,
                      std::span<const Champ> champs) {
    if (bilan.erreur.quoi == Quoi::plein) {
        afficher(
            "%s, ligne %s : plus de %d enregistrements ; une caisse ignore le suivant et la "
            "suite du fichier.\n",
            chemin, std::to_string(bilan.ligne), CAPACITE_TABLE);
        return 1;
    }
    if (bilan.erreur.quoi != Quoi::illisible) return 0;
    const Champ& champ = champs[static_cast<size_t>(bilan.champ) % champs.size()];
    // Un mot en cause est dit à sa ligne ; un enregistrement coupé, là où il commence.
    const bool surUnMot = !bilan.jeton.empty() || bilan.tropLong;
    afficher(
        "%s, ligne %s : enregistrement %d illisible, %s ; une caisse ignore la suite du "
        "fichier.\n",
        chemin, std::to_string(surUnMot ? bilan.ligneArret : bilan.ligne), bilan.enregistrement,
        raison(bilan, champ));
    return 1;
}

// Les clés présentes deux fois parmi les `nb` lignes chargées : une recherche, celle
// des caisses, trouve la première, la ligne suivante n'est jamais atteinte. Au plus
// CAPACITE_TABLE lignes, chacune cherchée parmi celles d'avant.
int32_t examinerDoublons(const std::string& chemin, const Colonne<int32_t>& cles, int32_t nb,
                         const Colonne<int64_t>& lignes, const Champ& cle) {
    int32_t points = 0;
    for (int32_t i = 1; i < nb; ++i) {
        const int32_t premiere = trouverIndex(cles[i], cles, i);
        if (premiere < 0) continue;
        afficher(
            "%s, ligne %s : %s %d figure déjà ligne %s ; une caisse ne trouve que la "
            "première.\n",
            chemin, std::to_string(lignes[i]), cle.nom, cles[i], std::to_string(lignes[premiere]));
        ++points;
    }
    return points;
}

// Un fichier qui ne se lit pas, suivi de ce qu'en fait la caisse : `siAbsent`
// quand il n'existe pas, `siRefuse` quand il ne s'ouvre pas ou ne se lit pas.
int32_t examinerOuverture(const OctetsLus& lu, const char* siAbsent, const char* siRefuse) {
    if (reussi(lu.erreur)) return 0;
    if (lu.erreur.quoi == Quoi::absent) {
        afficher("%s : absent ; %s.\n", lu.chemin, siAbsent);
    } else {
        afficher("%s : ne se lit pas (%s) ; %s.\n", lu.chemin, lu.erreur.detail, siRefuse);
    }
    return 1;
}

constexpr const char* TABLE_ABSENTE = "une caisse le lit comme vide";
constexpr const char* TABLE_REFUSEE = "une caisse ne le charge pas et ne le sauvegarde pas";
constexpr const char* SANS_CONNEXION = "le responsable ne peut pas se connecter";

// `charger(octets, table, lignes, bilan)` : chargerCatalogueDe ou chargerRegistreDe.
template <typename Table, typename Charger>
int32_t examinerTable(const OctetsLus& lu, std::span<const Champ> champs, Charger charger,
                      const Colonne<int32_t> Table::*cles) {
    if (!reussi(lu.erreur)) return examinerOuverture(lu, TABLE_ABSENTE, TABLE_REFUSEE);
    Table table{};
    Colonne<int64_t> lignes{};
    BilanChargement bilan;
    const int32_t nb = charger(lu.octets, table, lignes, bilan);
    if (nb < 0) {  // sans mémoire pour lire ce qui est déjà lu
        afficher("%s : ne se lit pas (%s) ; %s.\n", lu.chemin, bilan.erreur.detail, TABLE_REFUSEE);
        return 1;
    }
    return examinerDoublons(lu.chemin, table.*cles, nb, lignes, champs[0]) +
           examinerArret(lu.chemin, bilan, champs);
}

int32_t examinerMotDePasse(const OctetsLus& lu) {
    if (!reussi(lu.erreur)) return examinerOuverture(lu, SANS_CONNEXION, SANS_CONNEXION);
    std::string mot;
    int32_t decalage = 0;
    int64_t suite = 0;
    if (!reussi(lireMotDePasseDe(lu.octets, mot, decalage, &suite))) {
        afficher("%s : illisible, il faut un mot puis un entier ; %s.\n", lu.chemin,
                 SANS_CONNEXION);
        return 1;
    }
    int32_t points = 0;
    if (mot.size() > LONGUEUR_MAX_MOT_STOCKE) {
        afficher("%s : le mot enregistré a %s octets, plus que les %s permis.\n", lu.chemin,
                 std::to_string(mot.size()), std::to_string(LONGUEUR_MAX_MOT_STOCKE));
        ++points;
    }
    // Copiée telle quelle, une suite que la connexion ne lit jamais irait partout où
    // va le fichier : elle n'a rien à y faire.
    if (suite > 0) {
        afficher(
            "%s, ligne %s : du texte suit le mot de passe ; une caisse ne lit que le premier "
            "enregistrement.\n",
            lu.chemin, std::to_string(suite));
        ++points;
    }
    return points;
}

// Le fichier des verrous doit s'ouvrir en lecture et écriture pour toute caisse :
// sinon, aucune ne peut sauvegarder.
int32_t examinerVerrou() {
    mode_t verrou = 0;
    const Erreur etat = modeDe(CHEMIN_VERROU, verrou);
    if (etat.quoi == Quoi::absent) return 0;  // la première caisse qui sauvegarde le crée
    if (!reussi(etat)) {
        afficher("%s : ne s'ouvre pas (%s) ; aucune caisse ne peut sauvegarder.\n", CHEMIN_VERROU,
                 etat.detail);
        return 1;
    }
    if (!S_ISREG(verrou)) {
        afficher("%s : pas un fichier ordinaire ; aucune caisse ne peut sauvegarder.\n",
                 CHEMIN_VERROU);
        return 1;
    }
    const Erreur ouvert = essayerEnEcriture(CHEMIN_VERROU);
    if (reussi(ouvert)) return 0;
    afficher(
        "%s : ne s'ouvre pas en lecture et écriture (%s) ; aucune caisse ne peut "
        "sauvegarder.\n",
        CHEMIN_VERROU, ouvert.detail);
    return 1;
}

// Qui peut écrire dans donnee/ y fait des sauvegardes : il doit pouvoir écrire
// aussi dans le fichier des verrous, qu'une caisse ouvre en écriture.
int32_t examinerDroitsVerrou() {
    mode_t dossier = 0, verrou = 0;
    if (!reussi(modeDe(CHEMIN_DONNEE, dossier)) || !reussi(modeDe(CHEMIN_VERROU, verrou)) ||
        !S_ISREG(verrou))
        return 0;
    int32_t points = 0;
    if ((dossier & S_IWGRP) != 0 && (verrou & S_IWGRP) == 0) {
        afficher(
            "%s : le groupe peut écrire dans %s, pas dans ce fichier ; ses caisses ne pourront "
            "pas sauvegarder.\n",
            CHEMIN_VERROU, CHEMIN_DONNEE);
        ++points;
    }
    if ((dossier & S_IWOTH) != 0 && (verrou & S_IWOTH) == 0) {
        afficher(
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
        for (const std::string& nom : nomsTemporaires(fichier)) {
            if (!reussi(chercherNom(nom))) continue;
            afficher(
                "%s : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                "sauvegarde le supprime.\n",
                nom);
            ++points;
        }
    }
    return points;
}

}  // namespace

int32_t examinerFichiers(const Donnees& lues) {
    return examinerTable<ArticleTable>(lues.articles, CHAMPS_ARTICLES, chargerCatalogueDe,
                                       &ArticleTable::ref) +
           examinerTable<ClientTable>(lues.clients, CHAMPS_CLIENTS, chargerRegistreDe,
                                      &ClientTable::numClient) +
           examinerMotDePasse(lues.mdp);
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
        afficher("%d points demandent le responsable.\n", points);
    }
}
