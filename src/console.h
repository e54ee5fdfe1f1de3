// Dialogue console : une réponse lue sur l'entrée standard, les conditions
// communes, viderLigne et les cinq formes de saisie validée.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Lit une valeur sur l'entrée standard ; faux si le jeton ne convient pas. À la
// fin de l'entrée, ou sur un mot de plus de LONGUEUR_MAX_JETON octets, termine
// le processus avec le statut 2, sans rien sauvegarder ; si la sortie standard
// refuse d'écrire, avec le statut 4. Définie pour int32_t, float, double et
// std::string.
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

// Un menu des deux interfaces : la salutation « Bonjour ! », le cadre, la question,
// `entrees` (ses lignes, chacune finie par un retour à la ligne), le cadre.
void afficherMenu(const char* entrees);

// Les conditions d'acceptation communes aux écrans.
template <typename T>
bool toutAccepter(const T&) {
    return true;
}

template <typename T>
bool positif(T v) {
    return v > 0;
}

// Oui ou non : 0 ou 1 (lequel veut dire oui dépend de l'interface).
inline bool ouiNon(int32_t v) { return v == 0 || v == 1; }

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
