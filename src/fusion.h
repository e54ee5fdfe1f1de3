// La fusion d'une sauvegarde : les changements d'une visite appliqués au fichier
// tel qu'un autre terminal a pu le réécrire depuis qu'elle l'a chargé.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "types_communs.h"

// Applique à `disque` (le fichier tel qu'il est maintenant) les changements de la
// visite, clé par clé entre `chargee` (la table telle que la visite l'a chargée)
// et `memoire`, et range le résultat dans `resultat`, qui peut être l'une des
// trois autres tables. Ajoute à `rapport` une ligne par changement qui n'a pu
// s'appliquer tel quel, dans les mots de la caisse. Quand `disque` est
// `chargee`, `resultat` est `memoire`, sans rapport ; sinon il garde le
// garderCopie de `disque`. Rend faux si un changement de la visite n'est pas
// enregistré (ligne supprimée ailleurs, ou ajoutée ailleurs autrement, clé en double
// dont les lignes ont changé des deux côtés, plus de CAPACITE_TABLE lignes, cagnotte
// bornée) ; une ligne supprimée par la visite l'emporte sur ce qu'un autre terminal
// y a changé, signalé.
bool fusionnerArticles(const ArticleTable& chargee, const ArticleTable& memoire,
                       const ArticleTable& disque, ArticleTable& resultat, std::string& rapport);
bool fusionnerClients(const ClientTable& chargee, const ClientTable& memoire,
                      const ClientTable& disque, ClientTable& resultat, std::string& rapport);

// fusionnerClients, où les clients de `gardees` gardent les lignes du fichier telles
// quelles, quoi que la visite leur ait fait (l'appelant dit pourquoi).
bool fusionnerClientsEnGardant(const ClientTable& chargee, const ClientTable& memoire,
                               const ClientTable& disque, ClientTable& resultat,
                               std::string& rapport, std::span<const int32_t> gardees);

// Ajoute à `liste` une ligne « Non enregistré : ... » par clé que la visite a
// changée entre `chargee` et `memoire`, ou une seule ligne si elle n'a rien
// changé : ce que perd une sauvegarde qui ne peut se faire.
void listerChangements(const ArticleTable& chargee, const ArticleTable& memoire,
                       std::string& liste);
void listerChangements(const ClientTable& chargee, const ClientTable& memoire, std::string& liste);
