// Le catalogue et son fichier, côté responsable ; le mot de passe responsable ;
// l'ajout d'un client.
#pragma once

#include <cstdint>
#include <string>

#include "erreur.h"
#include "sauvegarde.h"
#include "types_communs.h"

// Le dossier de données `donnee` que reçoivent les chargements, les sauvegardes et
// le mot de passe est celui de la caisse (« donnee »), ou un autre pour
// magasin-admin et les tests : les signatures du programme ne le portaient pas.

// Charge au plus `capacite` articles de articles.txt dans `donnee` (chargerCatalogue).
// Rend le nombre de lignes lues, ou -1 quand le fichier n'a pu être ouvert ou lu
// (colonnes alors sans valeur), l'arrêt signalé sur l'erreur standard. garderCopie,
// pour la sauvegarde, dit si le fichier n'a pas été lu en entier.
int32_t chargementArticles(const Dossier& donnee, Colonne<int32_t>& ref, Colonne<float>& poids,
                           Colonne<float>& volume, Colonne<float>& prix, int32_t capacite,
                           bool& garderCopie);

// Le choix 12, d'abord : enregistre dans articles.txt ce que la visite a changé au
// catalogue (enregistrerArticles). La fusion avec le fichier relu demande le
// catalogue tel que chargé à côté du catalogue entier, et la sauvegarde ouverte
// (ouvrirSauvegarde), son dossier et son verrou, qui tient aussi pour le registre
// qui suit. Rend ce qu'a rendu enregistrerArticles.
Erreur sauvegardArticles(const Sauvegarde& sauvegarde, const ArticleTable& charges,
                         const ArticleTable& articles);

// Range dans `index` la première ligne parmi les `nb` premières dont la référence
// est `refCherchee`, ou -1 après avoir signalé l'absence sur l'erreur standard.
void rechercheRefArticle(const Colonne<int32_t>& ref, int32_t refCherchee, int32_t& index,
                         int32_t nb);

// Demande un article (écran d'ajout) et l'ajoute en fin de catalogue. Rend 0
// s'il est ajouté, -1 si sa référence existe déjà, -2 si le catalogue est plein
// (signalés sur l'erreur standard). Un `nb` de -1 compte pour un catalogue vide.
int32_t ajouterArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                       Colonne<float>& prix, int32_t& nb, int32_t capacite, Article nouveau);

// Demande une référence et retire la première ligne qui l'a ; absente, le
// catalogue ne change pas (signalé sur l'erreur standard).
void supprimerArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                      Colonne<float>& prix, int32_t& nb);

// Demande une référence et ses trois nouvelles valeurs, puis les range dans la
// première ligne qui l'a ; absente, le catalogue ne change pas.
void modifierArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                     Colonne<float>& prix, int32_t nb);

// Demande un numéro (écran d'ajout) et ajoute le client en fin de registre,
// cagnotte 0 et actif ; rien si le registre est plein ou si le numéro existe.
void ajouterClient(Colonne<int32_t>& numClient, Colonne<float>& cagnotte, Colonne<int32_t>& etat,
                   int32_t& nb, int32_t capacite);

// Le décalage de lettres, en place : chaque lettre ASCII avance de `decalage`
// dans sa casse (reste de la division tronquée, donc en dessous de « a » ou
// « A » pour une somme négative) ; tout autre octet reste tel quel.
void chiffrementCesar(std::string& mot, int32_t decalage);
// Le même décalage, vers l'avant : la connexion compare deux formes chiffrées.
void dechiffrerCesar(std::string& mot, int32_t decalage);

// Compare le mot tapé (chiffré en place) au mot de mdp.txt (lireMotDePasse).
// Rend 0 s'il est le bon, -1 si le fichier n'a pu être ouvert ou lu, -2 sinon ; un
// fichier qui ne commence pas par un mot puis un entier est de plus signalé sur
// l'erreur standard (« donnee/mdp.txt : enregistrement illisible »).
int32_t decodageMDP(const Dossier& donnee, std::string& mot);

// Enregistre `nouveau` avec `decalage` s'il est identique à `confirmation`.
// Rend 0 si mdp.txt de `donnee` est réécrit, -1 sinon (signalé sur l'erreur standard),
// le fichier restant alors tel qu'il était. `erreur` reçoit l'issue de la
// réécriture, s'il y en a une : des mots qui diffèrent la laissent telle quelle.
int32_t verifModifMDP(const Dossier& donnee, std::string& nouveau, const std::string& confirmation,
                      int32_t decalage, Erreur* erreur = nullptr);

// Réécrit mdp.txt de `donnee` (ecrireMotDePasse : droits 0600, sous le verrou des
// sauvegardes) avec `mot` chiffré par le décalage, puis range la forme chiffrée
// dans `mot`. Rend 0, ou -1 après avoir signalé l'échec, l'ancien fichier et `mot`
// restant intacts ; `erreur` reçoit l'issue de la réécriture.
int32_t enregistrerMotDePasse(const Dossier& donnee, std::string& mot, int32_t decalage,
                              Erreur* erreur = nullptr);
