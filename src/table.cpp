/*
 * Clamps row counts so that the linear column search stays within capacity.
 */
#include "table.h"

int32_t bornerLignes(int32_t nb) {
    if (nb < 0) return 0;
    return nb > CAPACITE_TABLE ? CAPACITE_TABLE : nb;
}

int32_t trouverIndex(int32_t valeur, const Colonne<int32_t>& colonne, int32_t n) {
    // With n = -1 the bound is 0, so no entry is read.
    for (int32_t i = 0; i < bornerLignes(n); ++i) {
        if (colonne[i] == valeur) return i;
    }
    return -1;
}
