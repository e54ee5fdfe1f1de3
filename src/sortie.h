// Sortie du programme : quand la sortie standard est vidée, ses échecs, le statut
// de fin, et les écritures sur l'erreur standard.
#pragma once

#include <cstdio>
#include <string>

#include "format.h"
#include "journal.h"

// Vide la sortie standard ; faux si une écriture de la sortie standard a échoué,
// maintenant ou plus tôt. Appelée seulement quand le programme va attendre
// (l'entrée standard doit remplir son tampon) et avant d'écrire sur l'erreur
// standard : des réponses envoyées d'avance ne coûtent alors aucune écriture par
// invite. Ne termine jamais le processus : une sauvegarde en cours va à son terme.
bool viderSortie();

// Vrai si une écriture de la sortie standard a échoué.
bool sortieEnEchec();

// Au début du programme : une sortie fermée (un tube sans lecteur) est un échec
// d'écriture comme un autre, signalé avec le statut 4, et une écriture au-delà de
// la taille de fichier permise (ulimit -f) échoue (EFBIG) ; ni SIGPIPE ni SIGXFSZ
// ne tuent le processus au milieu d'une sauvegarde ou l'écho coupé.
void ignorerSignauxDEcriture();

// Le seul endroit qui décide du statut de fin : vide la sortie standard et rend
// `statut`, ou 4 (après l'avoir signalé) si une écriture de la sortie a échoué.
int statutDeFin(int statut);

// Termine le processus avec statutDeFin(statut). Hors d'une sauvegarde seulement :
// à la fin de l'entrée, pour un client suspendu.
[[noreturn]] void terminer(int statut);

// Écrit sur l'erreur standard, après avoir vidé la sortie standard pour que les
// deux flux gardent l'ordre du programme ; puis au journal du système, à la
// gravité `gravite` (un rapport, par défaut une erreur ; une réponse du dialogue
// n'y va pas). Le seul endroit où un rapport rejoint le journal.
void ecrireErreur(const char* texte, Gravite gravite = Gravite::erreur);

// Le nombre de rapports (tout ce qui n'est pas du dialogue) que ecrireErreur a
// écrits depuis le début du programme.
int rapportsEcrits();

// Faux si le dernier texte écrit sur l'erreur standard n'a pas fini sa ligne
// (« Tableau plein ») : ce qui suit doit en commencer une.
bool erreurEnFinDeLigne();

// ecrireErreur d'un format vérifié à la compilation (format.h).
template <ArgumentDeFormat... Args>
void ecrireErreurFormat(Gravite gravite, FormatDe<Args...> format, const Args&... args) {
    std::string texte;
    ajouterFormat(texte, format, args...);
    ecrireErreur(texte.c_str(), gravite);
}
template <ArgumentDeFormat... Args>
void ecrireErreurFormat(FormatDe<Args...> format, const Args&... args) {
    ecrireErreurFormat(Gravite::erreur, format, args...);
}
