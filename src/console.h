// Dialogue console : lecture des réponses jeton par jeton, les cinq formes de
// saisie validée, et les écritures sur l'erreur standard.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Issue d'une lecture : une valeur, un jeton refusé (qui reste à lire), la fin
// du flux, ou une erreur de lecture (errno la décrit).
enum class Lecture { valeur, refus, fin, erreur };

// Un flux de jetons. `reste` garde un jeton dont la lecture n'a pris que le
// début (12 dans 12abc) : sa fin, à partir de l'octet `pris`, est encore un
// jeton pour la lecture suivante.
struct Flux {
    std::FILE* fichier;
    std::string reste;
    size_t pris = 0;
};

// Lit le jeton suivant (séparé par des blancs) et en prend le plus long début
// valide, selon strtol (base 10), strtof ou strtod ; un entier hors des 32 bits
// est saturé ; une valeur décimale non finie est refusée. Le mot prend le jeton
// entier. Sur refus, le jeton entier reste à lire.
Lecture lire(Flux& flux, int32_t& valeur);
Lecture lire(Flux& flux, float& valeur);
Lecture lire(Flux& flux, double& valeur);
Lecture lire(Flux& flux, std::string& mot);

// Lit une valeur sur l'entrée standard (après avoir vidé la sortie standard) ;
// faux si le jeton ne convient pas. À la fin de l'entrée, termine le processus
// avec le statut 2, sans rien sauvegarder. Définie pour int32_t, float, double
// et std::string.
template <typename T>
bool lireEntree(T& valeur);

// Un mot de passe : un mot lu entier, sans écho quand l'entrée standard est un
// terminal.
struct MotSecret {
    std::string mot;
};

// Comme lireEntree pour un mot ; quand l'entrée standard est un terminal, l'écho
// est coupé pendant la lecture puis rétabli (aussi si le processus se termine
// pendant la lecture), et un retour à la ligne remplace celui que le terminal
// n'a pas affiché.
bool lireEntree(MotSecret& secret);

// Abandonne le reste de la ligne d'entrée, retour à la ligne compris ; rend la
// main à la fin de l'entrée.
void viderLigne();

// Écrit sur l'erreur standard, après avoir vidé la sortie standard pour que les
// deux flux gardent l'ordre du programme.
void ecrireErreur(const char* texte);
[[gnu::format(printf, 1, 2)]] void ecrireErreurFormat(const char* format, ...);
// « prefixe: <cause de la dernière erreur système> » et un retour à la ligne.
void rapportErreurSysteme(const char* prefixe);

template <typename T>
bool toutAccepter(const T&) {
    return true;
}

// Les cinq formes de saisie. L'invite est écrite telle quelle (l'appelant y met
// le retour à la ligne d'une invite « en ligne »), l'erreur aussi, sauf pour
// saisieErreurLigne ; rien n'est abandonné après une lecture acceptée.

// Invite une fois, puis lit jusqu'à une valeur acceptée ; `surEchec()` après
// chaque lecture ratée ou refusée. Le tronc commun des trois formes suivantes.
template <typename T, typename Condition, typename SurEchec>
T saisieInviteUnique(const char* invite, Condition accepte, SurEchec surEchec) {
    std::fputs(invite, stdout);
    T valeur{};
    while (!lireEntree(valeur) || !accepte(valeur)) surEchec();
    return valeur;
}

// Sur échec, l'erreur en ligne, puis viderLigne.
template <typename T, typename Condition>
T saisieErreurLigne(const char* invite, Condition accepte, const char* erreur) {
    return saisieInviteUnique<T>(invite, accepte, [erreur] {
        std::puts(erreur);
        viderLigne();
    });
}

// Sur échec, l'erreur telle quelle, puis viderLigne.
template <typename T, typename Condition>
T saisieErreurTexte(const char* invite, Condition accepte, const char* erreur) {
    return saisieInviteUnique<T>(invite, accepte, [erreur] {
        std::fputs(erreur, stdout);
        viderLigne();
    });
}

// Sur échec, viderLigne, puis l'erreur, qui sert de nouvelle invite.
template <typename T, typename Condition>
T saisieRelance(const char* invite, Condition accepte, const char* erreur) {
    return saisieInviteUnique<T>(invite, accepte, [erreur] {
        viderLigne();
        std::fputs(erreur, stdout);
    });
}

template <typename T>
T saisieRelance(const char* invite, const char* erreur) {
    return saisieRelance<T>(invite, toutAccepter<T>, erreur);
}

// Invite avant chaque essai ; sur échec, l'erreur puis viderLigne, si bien que
// l'erreur et l'invite suivante tiennent sur une ligne.
template <typename T, typename Condition>
T saisieInviteRepetee(const char* invite, Condition accepte, const char* erreur) {
    T valeur{};
    for (;;) {
        std::fputs(invite, stdout);
        if (lireEntree(valeur) && accepte(valeur)) return valeur;
        std::fputs(erreur, stdout);
        viderLigne();
    }
}

// Le menu entier avant chaque essai, suivi de l'invite la première fois et de
// l'erreur ensuite ; sur échec, viderLigne avant de montrer le menu.
template <typename T, typename Menu, typename Condition>
T saisieMenuRepete(Menu afficherMenu, const char* invite, Condition accepte, const char* erreur) {
    afficherMenu();
    std::fputs(invite, stdout);
    T valeur{};
    while (!lireEntree(valeur) || !accepte(valeur)) {
        viderLigne();
        afficherMenu();
        std::fputs(erreur, stdout);
    }
    return valeur;
}
