/*
 * Prices a basket line and carries that price into the client's cagnotte, as a credit or as its
 * reversal. valeursLigne gives the line price, cagnotteCreditee or cagnotteDebitee the new amount
 * in 64 bits, and cagnotteFinie the float that is stored. crediter and reprendre do not test
 * admission themselves; creditAdmis and repriseAdmise answer that separately and change nothing.
 */
#include "client.h"

#include "sauvegarde.h"
#include "table.h"

int32_t charger_clients(const Dossier& donnee, Colonne<int32_t>& numClient,
                        Colonne<float>& cagnotte, Colonne<int32_t>& etat, int32_t capacite,
                        bool& garderCopie) {
    return chargerRegistre(donnee, numClient, cagnotte, etat, capacite, garderCopie, nullptr);
}

Erreur sauvegarde_clients(const Sauvegarde& sauvegarde, const ClientTable& charges,
                          const ClientTable& clients) {
    return enregistrerClients(sauvegarde, charges, clients);
}

int32_t trouver_index_article(int32_t ref, const Colonne<int32_t>& refs, int32_t n) {
    return trouverIndex(ref, refs, n);
}

int32_t trouver_index_client(int32_t numClient, const Colonne<int32_t>& numeros, int32_t n) {
    return trouverIndex(numClient, numeros, n);
}

Valeurs valeursLigne(int32_t quantite, const Valeurs& unites) {
    // Above 2^24 this conversion can round: 16777217 units count as 16777216.
    const float q = static_cast<float>(quantite);
    return {q * unites.poids, q * unites.volume, q * unites.prix};
}

float prixLigne(int32_t quantite, float prixUnitaire) {
    return valeursLigne(quantite, {0, 0, prixUnitaire}).prix;
}

namespace {

// La cagnotte après le crédit ou la reprise de TAUX_CAGNOTTE × montant, en 64 bits.
double cagnotteCreditee(float cagnotte, float montant) {
    return static_cast<double>(cagnotte) + TAUX_CAGNOTTE * static_cast<double>(montant);
}

double cagnotteDebitee(float cagnotte, float montant) {
    return static_cast<double>(cagnotte) - TAUX_CAGNOTTE * static_cast<double>(montant);
}

}  // namespace

void crediter(float& cagnotte, float prix) {
    cagnotte = cagnotteFinie(cagnotteCreditee(cagnotte, prix));
}

void reprendre(float& cagnotte, float prix) {
    cagnotte = cagnotteFinie(cagnotteDebitee(cagnotte, prix));
}

bool creditAdmis(float cagnotte, float prix) {
    // Judges the same sum that crediter would store, so the answer holds only while cagnotte and
    // prix stay unchanged.
    return cagnotteAdmise(cagnotte, cagnotteCreditee(cagnotte, prix));
}

bool repriseAdmise(float cagnotte, float prix) {
    // A cagnotte of 40000 may go down to 39990, which is closer to zero, but one of -40000 may not
    // go to -40010.
    return cagnotteAdmise(cagnotte, cagnotteDebitee(cagnotte, prix));
}

void reprendre_credit(int32_t ref, int32_t quantite, int32_t client,
                      const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                      Colonne<float>& cagnotte) {
    int32_t article = trouver_index_article(ref, refArticles, CAPACITE_TABLE);
    // An unknown reference leaves the cagnotte as it was; supprimer_article still removes the
    // line.
    if (article < 0) return;
    reprendre(cagnotte[client], prixLigne(quantite, prix[article]));
}

void supprimer_article(Panier& panier, int32_t ref, int32_t client,
                       const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                       Colonne<float>& cagnotte) {
    int32_t ligne = trouver_index_article(ref, panier.ref, panier.nb);
    if (ligne < 0) return;
    // Must precede retirerLigne, after which this rank no longer holds the removed line's
    // quantity.
    reprendre_credit(ref, panier.quantite[ligne], client, refArticles, prix, cagnotte);
    // panier.nb still counts the removed line during this call.
    retirerLigne(ligne, panier.nb, panier.ref, panier.quantite);
    --panier.nb;
}
