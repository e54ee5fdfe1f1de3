// Les tables en colonnes parallèles : bornes des lignes, recherches, retrait
// d'une ligne.
#pragma once

#include <algorithm>
#include <cstdint>

#include "types_communs.h"

// Borne un nombre de lignes reçu à l'intervalle des lignes d'une colonne : -1
// (fichier non ouvert) compte pour 0, rien ne se lit au-delà de la colonne.
int32_t bornerLignes(int32_t nb);

// Indice de la première des `n` premières entrées égale à `valeur`, sinon -1 : la
// recherche de toute table, que client.h nomme pour chacune.
int32_t trouverIndex(int32_t valeur, const Colonne<int32_t>& colonne, int32_t n);

// Retire la ligne `i` des `nb` premières de chaque colonne ; les suivantes
// remontent d'un cran, dans leur ordre. L'appelant décompte la ligne.
template <typename... Colonnes>
void retirerLigne(int32_t i, int32_t nb, Colonnes&... colonnes) {
    const int32_t fin = bornerLignes(nb);
    if (i < 0 || i >= fin) return;
    (std::copy(colonnes.begin() + i + 1, colonnes.begin() + fin, colonnes.begin() + i), ...);
}
