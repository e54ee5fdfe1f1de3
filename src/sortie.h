// Sortie du programme : quand la sortie standard est vidée, ses échecs, et les
// écritures sur l'erreur standard.
#pragma once

// Vide la sortie standard. Appelée seulement quand le programme va attendre
// (l'entrée standard doit remplir son tampon) et avant d'écrire sur l'erreur
// standard : des réponses envoyées d'avance ne coûtent alors aucune écriture par
// invite. Si une écriture de la sortie standard a échoué, le signale sur
// l'erreur standard et termine le processus avec le statut 4.
void viderSortie();

// Vide la sortie standard avant la fin du processus et rend le statut de fin :
// `statut`, ou 4 (après l'avoir signalé) si une écriture de la sortie a échoué.
int statutDeFin(int statut);

// Termine le processus avec statutDeFin(statut).
[[noreturn]] void terminer(int statut);

// Écrit sur l'erreur standard, après avoir vidé la sortie standard pour que les
// deux flux gardent l'ordre du programme.
void ecrireErreur(const char* texte);
[[gnu::format(printf, 1, 2)]] void ecrireErreurFormat(const char* format, ...);
// « prefixe: <cause de la dernière erreur système> » et un retour à la ligne.
void rapportErreurSysteme(const char* prefixe);
