// Le registre des clients et son fichier ; les recherches dans les colonnes.
#pragma once

#include <cstdint>
#include <string>

#include "fichier.h"
#include "types_communs.h"

// Charge au plus `capacite` clients de donnee/client.txt ; mêmes règles que
// chargementArticles.
int32_t charger_clients(Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
                        Colonne<int32_t>& etat, int32_t capacite, bool& garderCopie,
                        BilanChargement* bilan = nullptr);

// Réécrit donnee/client.txt avec les `nb` premières lignes (reecrireFichier) ;
// ratée, le fichier reste tel qu'il était (échec déjà signalé).
Ecriture sauvegarde_clients(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                            const Colonne<int32_t>& etat, int32_t nb, bool garderCopie);

// Les deux recherches des tables, sous les noms que leurs appelants connaissent :
// trouverIndex (table.h) sur une colonne de références (le catalogue, le panier)
// ou de numéros de client. Indice de la première des `n` premières entrées égale
// à la valeur, sinon -1. Les opérations du panier reçoivent le catalogue sans son
// nombre de lignes : elles cherchent dans la colonne entière (n = CAPACITE_TABLE),
// le panier ne nommant que des lignes chargées, qui viennent en tête.
int32_t trouver_index_article(int32_t ref, const Colonne<int32_t>& refs, int32_t n);
int32_t trouver_index_client(int32_t numClient, const Colonne<int32_t>& numeros, int32_t n);

// La cagnotte après le crédit ou la reprise de TAUX_CAGNOTTE × montant, calculée
// en 64 bits, cagnotte et montant élargis ; l'appelant la ramène en 32 bits après
// s'être assuré qu'elle y tient.
double cagnotteCreditee(float cagnotte, float montant);
double cagnotteDebitee(float cagnotte, float montant);

// Vrai si l'arrondi de v au float le plus proche est fini : à partir de
// 2^128 - 2^103 (en valeur absolue), il donne l'infini.
bool arrondiFini(double v);

// La cagnotte en 32 bits, bornée d'abord à ±FLT_MAX : un double hors de l'étendue
// des float n'a pas de float. Pour une reprise, une déduction, une fusion.
float cagnotteFinie(double cagnotte);

// À partir de cette borne, en valeur absolue, un crédit ne fait plus grandir une
// cagnotte.
inline constexpr float CAGNOTTE_MAX = 32768.0f;

// Vrai si un crédit peut porter la cagnotte de `avant` à `apres` (calculée en 64
// bits) : rangée en 32 bits, elle est finie, et sous CAGNOTTE_MAX en valeur absolue
// ou au moins aussi près de zéro qu'avant.
bool cagnotteAdmise(float avant, double apres);

// Reprend sur la cagnotte du client `numClient` le crédit d'une ligne de panier :
// TAUX_CAGNOTTE × (quantite × prix unitaire de `ref`), la cagnotte restant finie
// (cagnotteFinie).
void reprendre_credit(int32_t ref, int32_t quantite, int32_t numClient,
                      const Colonne<int32_t>& numClients, int32_t nbClients,
                      const Colonne<int32_t>& refArticles, const Colonne<float>& prix,
                      Colonne<float>& cagnotte);

// Retire du panier la première ligne de référence `ref` (les suivantes avancent d'un
// rang) et reprend son crédit sur la cagnotte du client. N'affiche rien ; `ref`
// doit nommer une ligne du panier.
void supprimer_article(Colonne<int32_t>& refPanier, Colonne<int32_t>& quantite, int32_t& nbLignes,
                       int32_t ref, int32_t numClient, const Colonne<int32_t>& numClients,
                       int32_t nbClients, const Colonne<int32_t>& refArticles,
                       const Colonne<float>& prix, Colonne<float>& cagnotte);
