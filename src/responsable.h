// Le catalogue et son fichier, côté responsable.
#pragma once

#include <cstdint>

#include "types_communs.h"

// Charge au plus `capacite` articles de donnee/articles.txt. Rend le nombre de
// lignes lues, ou -1 quand le fichier n'a pu être ouvert ou lu (colonnes alors
// sans valeur). garderCopie dit si la prochaine sauvegarde doit garder une copie.
int32_t chargementArticles(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                           Colonne<float>& prix, int32_t capacite, bool& garderCopie);

// Réécrit donnee/articles.txt avec les `nb` premières lignes. Faux, le fichier
// restant tel qu'il était, si la sauvegarde a échoué (échec déjà signalé).
bool sauvegardArticles(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                       const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb,
                       bool garderCopie);

// Range dans `index` la première ligne parmi les `nb` premières dont la référence
// est `refCherchee`, ou -1 après avoir signalé l'absence sur l'erreur standard.
void rechercheRefArticle(const Colonne<int32_t>& ref, int32_t refCherchee, int32_t& index,
                         int32_t nb);
