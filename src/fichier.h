// Fichiers de données : chargement d'une table enregistrement par enregistrement,
// et réécriture sûre (fichier temporaire renommé, copie « .bak » au besoin).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "console.h"

// Borne un nombre de lignes reçu à l'intervalle des lignes d'une colonne.
int32_t bornerLignes(int32_t nb);

// Lit tous les champs d'un enregistrement. Un enregistrement commencé mais
// incomplet est refusé ; la fin du flux avant son premier champ est la fin.
template <typename T, typename... Reste>
Lecture lireEnregistrement(Flux& flux, T& premier, Reste&... reste) {
    Lecture issue = lire(flux, premier);
    if constexpr (sizeof...(reste) > 0) {
        if (issue != Lecture::valeur) return issue;
        issue = lireEnregistrement(flux, reste...);
        return issue == Lecture::fin ? Lecture::refus : issue;
    }
    return issue;
}

// Ouvre `chemin` en lecture ; nul après le rapport « fopen » en cas d'échec.
// garderCopie devient vrai quand le fichier existe mais n'a pu être ouvert.
std::FILE* ouvrirDonnees(const char* chemin, bool& garderCopie);

// Ferme le fichier et rend le nombre de lignes chargées, après avoir signalé
// pourquoi le chargement s'est arrêté avant la fin (garderCopie devient vrai) ;
// -1 sur une erreur de lecture.
int32_t finirChargement(Flux& flux, const char* chemin, Lecture arret, int32_t nb,
                        bool& garderCopie);

// Charge au plus `capacite` enregistrements de `chemin` : `lireUn(flux, e)` en lit
// un, `ranger(i, e)` le range à la ligne i. Rend le nombre de lignes, ou -1.
template <typename Enregistrement, typename LireUn, typename Ranger>
int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie, LireUn lireUn,
                     Ranger ranger) {
    garderCopie = false;
    capacite = bornerLignes(capacite);
    std::FILE* fichier = ouvrirDonnees(chemin, garderCopie);
    if (fichier == nullptr) return -1;
    Flux flux{fichier, {}};
    int32_t nb = 0;
    Enregistrement e{};
    Lecture issue;
    // La capacité n'est testée qu'après un enregistrement complet : un fichier
    // d'exactement `capacite` enregistrements se charge sans message.
    while ((issue = lireUn(flux, e)) == Lecture::valeur && nb < capacite) {
        ranger(nb, e);
        ++nb;
    }
    return finirChargement(flux, chemin, issue, nb, garderCopie);
}

struct Remplacement {
    std::FILE* fichier;
    std::string temporaire;
};

// Ouvre un fichier temporaire à côté de `chemin`, avec les droits `droits`, ou
// à défaut ceux du fichier actuel ; garde d'abord l'ancien contenu en
// « chemin.bak » si garderCopie. Sur échec d'ouverture, écrit messageOuverture
// sur l'erreur standard, ou le rapport « fopen » s'il est nul. Faux sur tout
// échec, rien n'étant changé.
bool commencerRemplacement(const char* chemin, bool garderCopie, const char* messageOuverture,
                           Remplacement& remplacement, std::optional<mode_t> droits = {});

// Vide, synchronise et ferme le temporaire puis le renomme sur `chemin`. Sur
// échec (ou si `ecrit` est faux) le signale avec `chemin` en préfixe, supprime
// le temporaire et laisse `chemin` intact.
bool terminerRemplacement(const char* chemin, Remplacement& remplacement, bool ecrit);

// Réécrit `chemin` en entier avec `ecrire(fichier)`, qui rend faux si une
// écriture a échoué. Rend vrai si le nouveau contenu est en place.
template <typename Ecrire>
bool reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                     Ecrire ecrire, std::optional<mode_t> droits = {}) {
    Remplacement remplacement{};
    if (!commencerRemplacement(chemin, garderCopie, messageOuverture, remplacement, droits))
        return false;
    return terminerRemplacement(chemin, remplacement, ecrire(remplacement.fichier));
}
