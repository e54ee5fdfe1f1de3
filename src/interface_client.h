// L'interface client : identification, limites de la visite, menu et boucle.
#pragma once

#include <cstdint>

#include "types_communs.h"
#include "verrou.h"

// La boucle client : charge les deux fichiers de `donnee`, prépare la visite et sert
// le menu jusqu'au choix 9, qui sauvegarde les clients. Rend le statut de fin du
// processus : 0, ou 3 si la sauvegarde a échoué. Termine le processus avec le
// statut 1 pour un client suspendu.
int global_client(const Dossier& donnee);

// Identifie le client (redemandé tant qu'aucune ligne n'a son numéro), termine
// le processus s'il est suspendu, puis lit le budget éventuel (`budget` reste à
// -1.0 sans budget), le volume disponible et la charge maximale. Reçoit, dans
// l'ordre : le dossier des données, le registre chargé, puis par référence budget,
// volumeDisponible, chargeMax et numClient, et `visite`, qui reçoit le verrou de la visite. Sa
// visite ouverte, le registre est relu (ouvrirVisite) : le client, son état et sa cagnotte sont
// ceux du fichier tel qu'il est alors, et un client qui n'y est plus est redemandé comme un numéro
// inconnu. Rend la ligne du client dans le registre relu : celle que reçoivent les opérations de la
// visite.
int32_t configurer_session_client(const Dossier& donnee, ClientTable& clients, double& budget,
                                  float& volumeDisponible, float& chargeMax, int32_t& numClient,
                                  Verrou& visite);

void affiche_client();

// Affiche le menu une fois et lit un choix valide (0 à 5, ou 9).
void menu_client(int32_t& choix);

// Le panier. Hors l'ajout, les colonnes du catalogue viennent sans leur nombre de
// lignes : chaque ligne du panier nomme une ligne chargée. Le budget est celui de la
// visite réduit à 32 bits (-1.0 sans budget). `client` est la ligne du client au
// registre, que rend configurer_session_client : elle tient lieu du numéro de la
// visite, de la colonne des numéros et du nombre de lignes du registre.

// Choix 2 : lit une référence du catalogue et une quantité, avertit des limites que
// cette ligne seule dépasse, crédite la cagnotte, ajoute la ligne et la récapitule.
// Panier plein : le dit et ne lit rien.
void ajouter_article_au_panier(int32_t client, const Colonne<int32_t>& refArticles,
                               const Colonne<float>& poids, const Colonne<float>& volume,
                               const Colonne<float>& prix, int32_t nbArticles,
                               Colonne<float>& cagnotte, float volumeDisponible, float chargeMax,
                               float budget, Panier& panier);

// Choix 3 : lit une référence du panier, en retire la première ligne et reprend son
// crédit. Panier vide : le dit et ne lit rien.
void supprimer_article_du_panier(Panier& panier, Colonne<float>& cagnotte, int32_t client,
                                 const Colonne<int32_t>& refArticles, const Colonne<float>& prix);

// Choix 4 : lit une référence du panier et une nouvelle quantité pour sa première ligne,
// et ajuste la cagnotte de la différence de crédit. Panier vide : le dit et ne lit rien.
// Reçoit aussi poids et volume : une quantité dont une valeur de ligne ne serait pas
// finie est refusée.
void modifier_quantite_article_panier(Panier& panier, Colonne<float>& cagnotte, int32_t client,
                                      const Colonne<int32_t>& refArticles,
                                      const Colonne<float>& poids, const Colonne<float>& volume,
                                      const Colonne<float>& prix);

// Choix 5 : vide le panier en reprenant le crédit de chaque ligne, dans l'ordre ; sans
// rien lire ni afficher.
void reinitialiser_panier(Panier& panier, Colonne<float>& cagnotte, int32_t client,
                          const Colonne<int32_t>& refArticles, const Colonne<float>& prix);

// Choix 1 : affiche tout le panier, ses totaux cumulés, la cagnotte du client, et un
// avertissement à chaque ligne pour chaque limite que les totaux dépassent alors.
void affiche_recap_panier(const Panier& panier, const Colonne<int32_t>& refArticles,
                          const Colonne<float>& poids, const Colonne<float>& volume,
                          const Colonne<float>& prix, float volumeDisponible, float chargeMax,
                          float budget, const Colonne<float>& cagnotte, int32_t client);

// Choix 9, avant la sauvegarde : affiche le montant dû et, quand la cagnotte peut couvrir
// le dépassement du budget, propose d'y prélever un montant choisi, que deduire_cagnotte
// déduit : d'où le registre reçu en entier et le numéro de la visite, que la ligne du
// client ne remplace pas ici. Rien n'est déduit si la visite ne tient plus le verrou
// `visite` (vérifié avant la question et avant la déduction) : c'est dit.
void quitter_application(const Panier& panier, const Colonne<int32_t>& refArticles,
                         const Colonne<float>& prix, float budget, Colonne<float>& cagnotte,
                         const Colonne<int32_t>& numClients, int32_t nbClients, int32_t numClient,
                         const Verrou& visite);

// Retire `montant` de la cagnotte du client ; un reste de moins d'un demi-centime devient
// 0. Faux, la cagnotte restant telle quelle, si le client est absent ou si le montant
// dépasse sa cagnotte telle qu'affichée (message affiché).
bool deduire_cagnotte(int32_t numClient, float montant, const Colonne<int32_t>& numClients,
                      Colonne<float>& cagnotte, int32_t nbClients);
