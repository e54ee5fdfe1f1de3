// Le registre des clients et son fichier ; les recherches dans les colonnes ; les
// valeurs d'une ligne de panier, son crédit et sa reprise ; l'état d'un client.
#pragma once

#include <cstdint>

#include "cagnotte.h"
#include "erreur.h"
#include "sauvegarde.h"
#include "types_communs.h"

// Charge au plus `capacite` clients de client.txt dans `donnee` (chargerRegistre) ;
// mêmes règles que chargementArticles.
int32_t charger_clients(const Dossier& donnee, Colonne<int32_t>& numClient,
                        Colonne<float>& cagnotte, Colonne<int32_t>& etat, int32_t capacite,
                        bool& garderCopie);

// Le choix 9, et le choix 12 après le catalogue : enregistre dans client.txt ce que
// la visite a changé au registre (enregistrerClients). La fusion avec le fichier
// relu demande le registre tel que chargé à côté du registre entier, et la
// sauvegarde ouverte (ouvrirSauvegarde) : son dossier, son verrou, et qui
// sauvegarde, le responsable ou une caisse, qui ne laissent pas les mêmes lignes
// telles quelles. Rend ce qu'a rendu enregistrerClients.
Erreur sauvegarde_clients(const Sauvegarde& sauvegarde, const ClientTable& charges,
                          const ClientTable& clients);

// Les deux recherches des tables, sous les noms que leurs appelants connaissent :
// trouverIndex (table.h) sur une colonne de références (le catalogue, le panier)
// ou de numéros de client. Indice de la première des `n` premières entrées égale
// à la valeur, sinon -1. Les opérations du panier reçoivent le catalogue sans son
// nombre de lignes : elles cherchent dans la colonne entière (n = CAPACITE_TABLE),
// le panier ne nommant que des lignes chargées, qui viennent en tête.
int32_t trouver_index_article(int32_t ref, const Colonne<int32_t>& refs, int32_t n);
int32_t trouver_index_client(int32_t numClient, const Colonne<int32_t>& numeros, int32_t n);

// Poids, volume et prix : ceux d'une unité, d'une ligne ou les totaux d'un panier.
struct Valeurs {
    float poids, volume, prix;
};

// Les valeurs d'une ligne de panier : produits en 32 bits de la quantité, convertie en
// float, et des valeurs unitaires ; le seul calcul d'une ligne, pour que son crédit et
// sa reprise prennent le même prix.
Valeurs valeursLigne(int32_t quantite, const Valeurs& unites);
// Le prix seul de valeursLigne, pour qui ne reçoit du catalogue que les prix.
float prixLigne(int32_t quantite, float prixUnitaire);

// Le crédit d'une ligne de panier, et sa reprise : TAUX_CAGNOTTE × `prix` (celui d'une
// ligne ou d'un changement de quantité) ajouté à la cagnotte ou retiré, calculé en
// 64 bits, cagnotte et prix élargis, puis rangé en 32 bits, borné aux float finis
// (cagnotteFinie). Un crédit se fait une fois admis (cagnotteAdmise), la borne ne le
// change donc pas.
void crediter(float& cagnotte, float prix);
void reprendre(float& cagnotte, float prix);
// Vrai si ce crédit, ou cette reprise, laisse une cagnotte admise (cagnotteAdmise) :
// une quantité qui la porterait au-delà est refusée avant que rien ne change.
bool creditAdmis(float cagnotte, float prix);
bool repriseAdmise(float cagnotte, float prix);

// Reprend sur la cagnotte de la ligne `client` du registre le crédit d'une ligne de
// panier : `quantite` unités de l'article `ref`.
void reprendre_credit(int32_t ref, int32_t quantite, int32_t client,
                      const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                      Colonne<float>& cagnotte);

// Retire du panier la première ligne de référence `ref` (les suivantes avancent d'un
// rang) et reprend son crédit sur la cagnotte de la ligne `client` du registre, la
// ligne du client de la visite. N'affiche rien ; `ref` doit nommer une ligne du panier.
void supprimer_article(Panier& panier, int32_t ref, int32_t client,
                       const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                       Colonne<float>& cagnotte);

// Les deux lectures de l'état d'un client, côte à côte parce qu'elles diffèrent.
// La caisse ne refuse que l'état 1, celui qu'écrit une suspension : un état que le
// programme n'écrit jamais (2, -1, d'un fichier édité à la main) laisse entrer.
inline bool refuseEnCaisse(int32_t etat) { return etat == 1; }
// L'écran du statut du responsable tient pour suspendu tout état autre que 0 : un état
// inconnu y est proposé à la réactivation, qui le ramène à 0.
inline bool suspenduPourLeResponsable(int32_t etat) { return etat != 0; }
