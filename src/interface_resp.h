// L'interface responsable : connexion, menu et boucle, écrans du catalogue,
// des clients et du mot de passe.
#pragma once

#include <cstdint>
#include <string>

#include "erreur.h"
#include "types_communs.h"

// Demande le mot de passe une fois et le compare à mdp.txt de `donnee`. Rend 0 s'il
// est le bon, -1 si le fichier n'a pu être ouvert ou lu, -2 sinon.
int32_t affichageConnexion(const Dossier& donnee);

// La boucle responsable : charge les deux fichiers de `donnee` et sert le menu jusqu'au
// choix 12, qui sauvegarde le catalogue puis les clients. Rend le statut de fin
// du processus : 0, ou 3 si une sauvegarde (mot de passe compris) a échoué ou n'a
// pu tout enregistrer.
int global_resp(const Dossier& donnee);

void affiche_resp();

// Affiche le menu avant chaque essai et range dans `choix` un choix de 0 à 12.
void menu_resp(int32_t& choix);

// Choix 11 : demande un nouveau mot de passe, sa confirmation et un décalage,
// et réécrit mdp.txt de `donnee` aussitôt. Faux si un mot confirmé n'a pu être
// enregistré, ou sans que le disque le confirme (signalé) ; vrai sinon, même
// quand le responsable renonce.
bool affichModifMDP(const Dossier& donnee);

// Le nouveau mot de passe tel que le choix 11 le demande.
struct NouveauMotDePasse {
    std::string mot;
    std::string confirmation;
    int32_t decalage = 0;
};

// Les questions du choix 11 après sa confirmation : le mot (sans écho sur un
// terminal), le mot encore, le décalage. Faux, après l'avoir dit, pour un mot de
// plus de LONGUEUR_MAX_MDP octets : rien d'autre n'est demandé.
bool demanderNouveauMDP(NouveauMotDePasse& saisie);

// Enregistre la saisie (verifModifMDP) ; un échec est dit comme au choix 11. Vrai
// si mdp.txt de `donnee` est réécrit ; `ecriture` reçoit l'issue de la réécriture (rien
// quand les mots diffèrent : rien n'était à écrire).
bool enregistrerNouveauMDP(const Dossier& donnee, NouveauMotDePasse& saisie, Erreur& ecriture);

// Le catalogue.
void affichArticles(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                    const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb);
void affichUnArticle(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                     const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb);
// Lit la référence du nouvel article, puis, si elle n'est pas parmi les `nb`
// premières de `refs`, son poids, son volume et son prix.
void affichAjoutArticle(int32_t& ref, float& poids, float& volume, float& prix,
                        const Colonne<int32_t>& refs, int32_t nb);
void affichSupprimerArticle(int32_t& ref);
void affichModifierArticle(int32_t& ref, float& poids, float& volume, float& prix);

// Le registre des clients.
void affichUnClient(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                    const Colonne<int32_t>& etat, int32_t nb);
void affichClients(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                   const Colonne<int32_t>& etat, int32_t nb);
// Lit le numéro du nouveau client ; signale sur l'erreur standard un numéro
// déjà pris.
void affichAjoutClient(const Colonne<int32_t>& numClient, int32_t nb, int32_t& nouveau);
// Suspend ou réactive la cagnotte d'un client, après confirmation.
void affichModifClient(const Colonne<int32_t>& numClient, Colonne<int32_t>& etat, int32_t nb);
// Retire un client du registre, après confirmation.
void suppressionClient(Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
                       Colonne<int32_t>& etat, int32_t& nb);
