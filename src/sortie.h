// Sortie du programme : quand la sortie standard est vidée, et les écritures
// sur l'erreur standard.
#pragma once

// Vide la sortie standard, pour que tout ce qui est écrit soit visible avant
// que le programme attende une réponse.
void viderSortie();

// Écrit sur l'erreur standard, après avoir vidé la sortie standard pour que les
// deux flux gardent l'ordre du programme.
void ecrireErreur(const char* texte);
[[gnu::format(printf, 1, 2)]] void ecrireErreurFormat(const char* format, ...);
// « prefixe: <cause de la dernière erreur système> » et un retour à la ligne.
void rapportErreurSysteme(const char* prefixe);
