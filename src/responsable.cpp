#include "responsable.h"

#include <cstdio>

#include "client.h"
#include "console.h"
#include "fichier.h"

int32_t chargementArticles(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                           Colonne<float>& prix, int32_t capacite, bool& garderCopie) {
    return chargerTable<Article>(
        CHEMIN_ARTICLES, capacite, garderCopie,
        [](Flux& flux, Article& a) {
            return lireEnregistrement(flux, a.ref, a.poids, a.volume, a.prix);
        },
        [&](int32_t i, const Article& a) {
            ref[i] = a.ref;
            poids[i] = a.poids;
            volume[i] = a.volume;
            prix[i] = a.prix;
        });
}

bool sauvegardArticles(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                       const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb,
                       bool garderCopie) {
    return reecrireFichier(CHEMIN_ARTICLES, garderCopie, "\n Problème ouverture ficher\n",
                           [&](std::FILE* fichier) {
                               for (int32_t i = 0; i < bornerLignes(nb); ++i) {
                                   if (std::fprintf(fichier, "\t %d\t  %.2f\t %.2f\t %.2f\n",
                                                    ref[i], poids[i], volume[i], prix[i]) < 0)
                                       return false;
                               }
                               return true;
                           });
}

void rechercheRefArticle(const Colonne<int32_t>& ref, int32_t refCherchee, int32_t& index,
                         int32_t nb) {
    index = trouver_index_article(refCherchee, ref, nb);
    if (index < 0) ecrireErreur("\t Article non trouvé.\n");
}
