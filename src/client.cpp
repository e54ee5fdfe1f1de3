#include "client.h"

#include <cmath>
#include <limits>

#include "sauvegarde.h"
#include "table.h"

int32_t charger_clients(Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
                        Colonne<int32_t>& etat, int32_t capacite, bool& garderCopie,
                        BilanChargement* bilan) {
    return chargerRegistre(numClient, cagnotte, etat, capacite, garderCopie, bilan);
}

Erreur sauvegarde_clients(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                          const Colonne<int32_t>& etat, int32_t nb, bool garderCopie) {
    return ecrireRegistre(numClient, cagnotte, etat, nb, garderCopie);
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

// Sous 2^15, deux float voisins sont au plus à 2^-9 : une cagnotte garde ses
// centimes à travers les crédits, leurs reprises et le fichier. Une cagnotte
// déjà au-delà (lue du fichier) peut encore s'en rapprocher.
bool cagnotteAdmise(float avant, double apres) {
    if (!arrondiFini(apres)) return false;
    const float rangee = static_cast<float>(apres);
    return std::fabs(rangee) < CAGNOTTE_MAX || std::fabs(rangee) <= std::fabs(avant);
}

Valeurs valeursLigne(int32_t quantite, const Valeurs& unites) {
    const float q = static_cast<float>(quantite);
    return {q * unites.poids, q * unites.volume, q * unites.prix};
}

float prixLigne(int32_t quantite, float prixUnitaire) {
    return valeursLigne(quantite, {0, 0, prixUnitaire}).prix;
}

void crediter(float& cagnotte, float prix) {
    cagnotte = cagnotteFinie(cagnotteCreditee(cagnotte, prix));
}

void reprendre(float& cagnotte, float prix) {
    cagnotte = cagnotteFinie(cagnotteDebitee(cagnotte, prix));
}

void reprendre_credit(int32_t ref, int32_t quantite, int32_t client,
                      const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                      Colonne<float>& cagnotte) {
    int32_t article = trouver_index_article(ref, refArticles, CAPACITE_TABLE);
    if (article < 0) return;
    reprendre(cagnotte[client], prixLigne(quantite, prix[article]));
}

void supprimer_article(Colonne<int32_t>& refPanier, Colonne<int32_t>& quantite, int32_t& nbLignes,
                       int32_t ref, int32_t client, const Colonne<int32_t>& refArticles,
                       const Colonne<float>& prix, Colonne<float>& cagnotte) {
    int32_t ligne = trouver_index_article(ref, refPanier, nbLignes);
    if (ligne < 0) return;
    reprendre_credit(ref, quantite[ligne], client, refArticles, prix, cagnotte);
    retirerLigne(ligne, nbLignes, refPanier, quantite);
    --nbLignes;
}
