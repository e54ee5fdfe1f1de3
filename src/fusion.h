// La fusion d'une sauvegarde : les changements d'une session appliqués au fichier
// tel qu'une autre session a pu le réécrire depuis que celle-ci l'a chargé.
#pragma once

#include <string>

#include "types_communs.h"

// Applique à `disque` (le fichier tel qu'il est maintenant) les changements de la
// session, différence clé par clé entre `chargee` (la table telle que la session l'a
// chargée) et `memoire`, et range le résultat dans `resultat`, qui peut être l'une
// des trois autres tables. Ajoute à `rapport` une ligne, nommant `chemin`, par
// changement non appliqué. Quand `disque` est `chargee`, `resultat` est `memoire`,
// sans rapport ; sinon il garde le garderCopie de `disque`. Rend faux si le résultat
// dépasserait CAPACITE_TABLE lignes : les premières sont gardées, les autres signalées.
bool fusionnerArticles(const char* chemin, const ArticleTable& chargee, const ArticleTable& memoire,
                       const ArticleTable& disque, ArticleTable& resultat, std::string& rapport);
bool fusionnerClients(const char* chemin, const ClientTable& chargee, const ClientTable& memoire,
                      const ClientTable& disque, ClientTable& resultat, std::string& rapport);
