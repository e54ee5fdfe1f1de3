#include "client.h"

#include <cstdio>

#include "console.h"
#include "fichier.h"

namespace {

int32_t trouverIndex(int32_t valeur, const Colonne<int32_t>& colonne, int32_t n) {
    for (int32_t i = 0; i < bornerLignes(n); ++i) {
        if (colonne[i] == valeur) return i;
    }
    return -1;
}

}  // namespace

int32_t charger_clients(Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
                        Colonne<int32_t>& etat, int32_t capacite, bool& garderCopie) {
    return chargerTable<Client>(
        CHEMIN_CLIENTS, capacite, garderCopie,
        [](Flux& flux, Client& c) {
            return lireEnregistrement(flux, c.numClient, c.cagnotte, c.etat);
        },
        [&](int32_t i, const Client& c) {
            numClient[i] = c.numClient;
            cagnotte[i] = c.cagnotte;
            etat[i] = c.etat;
        });
}

bool sauvegarde_clients(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                        const Colonne<int32_t>& etat, int32_t nb, bool garderCopie) {
    return reecrireFichier(CHEMIN_CLIENTS, garderCopie, nullptr, [&](std::FILE* fichier) {
        for (int32_t i = 0; i < bornerLignes(nb); ++i) {
            if (std::fprintf(fichier, "%d %.2f %d\n", numClient[i], cagnotte[i], etat[i]) < 0)
                return false;
        }
        return true;
    });
}

int32_t trouver_index_article(int32_t ref, const Colonne<int32_t>& refs, int32_t n) {
    return trouverIndex(ref, refs, n);
}

int32_t trouver_index_client(int32_t numClient, const Colonne<int32_t>& numeros, int32_t n) {
    return trouverIndex(numClient, numeros, n);
}
