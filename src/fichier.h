// Fichiers de données : chargement d'une table enregistrement par
// enregistrement, et réécriture sûre (fichier temporaire renommé, copie
// « .bak » au besoin).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "entree.h"
#include "rappel.h"

// Lit un enregistrement de `flux` ; rend l'issue de la lecture (valeur quand il
// est complet).
using LireEnregistrement = Rappel<Lecture(Flux& flux)>;
// Range à la ligne `i` l'enregistrement que la dernière lecture a donné.
using RangerLigne = Rappel<void(int32_t i)>;

// Pourquoi un fichier de données n'a pu être ouvert en lecture.
enum class Refus { aucun, absent, ouverture, dossier, pasOrdinaire };

// Ouvre `chemin` en lecture sans jamais attendre : un tube nommé, un
// périphérique (ou un lien vers l'un d'eux) n'est pas un fichier ordinaire et
// est refusé aussitôt. nullptr sur refus, `refus` disant lequel et `cause` sa
// raison en texte (« No such file or directory », « pas un fichier ordinaire »...).
std::FILE* ouvrirEnLecture(const char* chemin, Refus& refus, std::string& cause);

// Pourquoi un chargement s'est arrêté : à la fin du fichier ; sur un fichier qui
// n'a pu être ouvert ou lu (-1) ; sur un enregistrement abîmé (mal formé, hors des
// bornes, jeton trop long) ; sur un enregistrement complet au-delà de la capacité.
enum class Arret { fin, echec, illisible, plein };

// Ce qu'un chargement silencieux dit de son arrêt. Avant la fin du fichier :
// la ligne (à partir de 1) où commence l'enregistrement qui l'a arrêté, et son
// numéro (à partir de 1) ; pour un échec, sa raison en texte.
struct BilanChargement {
    Arret arret = Arret::fin;
    int64_t ligne = 0;
    int32_t enregistrement = 0;
    std::string cause;
};

// Charge au plus `capacite` enregistrements de `chemin` : `lireUn` en lit un,
// `ranger` le range à sa ligne. Rend le nombre de lignes, ou -1 quand le fichier
// n'a pu être ouvert ou lu. garderCopie devient vrai quand un fichier présent n'a
// pas été lu en entier : la prochaine sauvegarde doit en garder l'ancien contenu.
// Sans `bilan`, tout est signalé sur l'erreur standard (« fopen: ... » pour un
// fichier qui ne s'ouvre pas, « chemin: ... » sinon, ou l'avertissement d'un
// chargement partiel) ; avec `bilan` (la relecture d'une sauvegarde), rien n'est
// signalé, et l'arrêt y est décrit.
int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie,
                     LireEnregistrement lireUn, RangerLigne ranger,
                     BilanChargement* bilan = nullptr);

// Le chargement sur un fichier déjà ouvert, que la fonction ferme ; `chemin` ne
// sert qu'aux messages.
int32_t chargerDepuis(std::FILE* fichier, const char* chemin, int32_t capacite, bool& garderCopie,
                      LireEnregistrement lireUn, RangerLigne ranger,
                      BilanChargement* bilan = nullptr);

// Le nom où garder une copie de `chemin` sans en remplacer aucune : « <chemin>.bak »,
// ou, s'il existe, le premier libre de « <chemin>.bak.1 », « <chemin>.bak.2 »...
// Un nom dont l'existence ne peut être vérifiée est rendu : sa création dira
// pourquoi.
std::string copieLibre(const std::string& chemin);

// Ajoute à `contenu` tout le nouveau contenu du fichier.
using EcrireContenu = Rappel<void(std::string& contenu)>;

// Issue d'une réécriture : le nouveau contenu en place et sûr ; en place, mais le
// disque n'a pas confirmé le nouveau nom (une coupure de courant pourrait rendre
// l'ancien fichier) ; ou rien de changé.
enum class Ecriture { faite, nonConfirmee, ratee };

// Réécrit `chemin` en entier avec `ecrire`, par le fichier temporaire voisin
// « <fichier>.tmp » renommé sur lui, avec les droits `droits`, ou à défaut ceux
// du fichier actuel. Garde d'abord l'ancien contenu en « chemin.bak » si
// garderCopie. Si le temporaire ne peut être créé, écrit messageOuverture sur
// l'erreur standard, ou le rapport « fopen » s'il est nul ; tout autre échec est
// signalé avec `chemin` en préfixe. Sur échec, `chemin` reste tel qu'il était et
// aucun temporaire ne reste. À faire sous le verrou des sauvegardes : les noms
// temporaires sont fixes.
Ecriture reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                         EcrireContenu ecrire, std::optional<mode_t> droits = {});

// Supprime, à côté de `chemin`, les noms temporaires qu'une sauvegarde tuée a pu
// laisser : « <fichier>.tmp » et « <fichier>.bak.tmp », et ceux des versions
// précédentes du programme, « <fichier>.XXXXXX » (six lettres ou chiffres) et
// « <fichier>.bak.<nombre> ». Rien d'autre. Sous le verrou des sauvegardes.
void supprimerTemporairesRestes(const char* chemin);
