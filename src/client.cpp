#include "client.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "entree.h"
#include "fichier.h"
#include "format.h"
#include "table.h"

int32_t charger_clients(Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
                        Colonne<int32_t>& etat, int32_t capacite, bool& garderCopie,
                        BilanChargement* bilan) {
    Client c{};
    return chargerTable(
        CHEMIN_CLIENTS, capacite, garderCopie,
        [&](Flux& flux) { return lireEnregistrement(flux, c.numClient, c.cagnotte, c.etat); },
        [&](int32_t i) {
            numClient[i] = c.numClient;
            cagnotte[i] = c.cagnotte;
            etat[i] = c.etat;
        },
        bilan);
}

Ecriture sauvegarde_clients(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                            const Colonne<int32_t>& etat, int32_t nb, bool garderCopie) {
    return reecrireFichier(CHEMIN_CLIENTS, garderCopie, nullptr, [&](std::string& contenu) {
        for (int32_t i = 0; i < bornerLignes(nb); ++i)
            ajouterFormat(contenu, "%d %.2f %d\n", numClient[i], cagnotte[i], etat[i]);
    });
}

int32_t trouver_index_article(int32_t ref, const Colonne<int32_t>& refs, int32_t n) {
    return trouverIndex(ref, refs, n);
}

int32_t trouver_index_client(int32_t numClient, const Colonne<int32_t>& numeros, int32_t n) {
    return trouverIndex(numClient, numeros, n);
}

double cagnotteCreditee(float cagnotte, float montant) {
    return static_cast<double>(cagnotte) + TAUX_CAGNOTTE * static_cast<double>(montant);
}

double cagnotteDebitee(float cagnotte, float montant) {
    return static_cast<double>(cagnotte) - TAUX_CAGNOTTE * static_cast<double>(montant);
}

bool arrondiFini(double v) {
    constexpr double limite = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    return v > -limite && v < limite;
}

float cagnotteFinie(double cagnotte) {
    constexpr double max = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(cagnotte, -max, max));
}

// Sous 2^15, deux float voisins sont au plus à 2^-9 : une cagnotte garde ses
// centimes à travers les crédits, leurs reprises et le fichier. Une cagnotte
// déjà au-delà (lue du fichier) peut encore s'en rapprocher.
bool cagnotteAdmise(float avant, double apres) {
    if (!arrondiFini(apres)) return false;
    const float rangee = static_cast<float>(apres);
    return std::fabs(rangee) < CAGNOTTE_MAX || std::fabs(rangee) <= std::fabs(avant);
}

void reprendre_credit(int32_t ref, int32_t quantite, int32_t numClient,
                      const Colonne<int32_t>& numClients, int32_t nbClients,
                      const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                      Colonne<float>& cagnotte) {
    int32_t client = trouver_index_client(numClient, numClients, nbClients);
    int32_t article = trouver_index_article(ref, refArticles, CAPACITE_TABLE);
    if (client < 0 || article < 0) return;
    float prixLigne = static_cast<float>(quantite) * prix[article];
    cagnotte[client] = cagnotteFinie(cagnotteDebitee(cagnotte[client], prixLigne));
}

void supprimer_article(Colonne<int32_t>& refPanier, Colonne<int32_t>& quantite, int32_t& nbLignes,
                       int32_t ref, int32_t numClient, const Colonne<int32_t>& numClients,
                       int32_t nbClients, const Colonne<int32_t>& refArticles,
                       const Colonne<float>& prix, Colonne<float>& cagnotte) {
    int32_t ligne = trouver_index_article(ref, refPanier, nbLignes);
    if (ligne < 0) return;
    reprendre_credit(ref, quantite[ligne], numClient, numClients, nbClients, refArticles, prix,
                     cagnotte);
    retirerLigne(ligne, nbLignes, refPanier, quantite);
    --nbLignes;
}
