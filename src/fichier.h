// Fichiers de données : chargement d'une table enregistrement par
// enregistrement, et réécriture sûre (fichier temporaire renommé, copie
// « .bak » au besoin).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "entree.h"
#include "rappel.h"

// Lit un enregistrement de `flux` ; rend l'issue de la lecture (valeur quand il
// est complet).
using LireEnregistrement = Rappel<Lecture(Flux& flux)>;
// Range à la ligne `i` l'enregistrement que la dernière lecture a donné.
using RangerLigne = Rappel<void(int32_t i)>;

// Charge au plus `capacite` enregistrements de `chemin` : `lireUn` en lit un,
// `ranger` le range à sa ligne. Rend le nombre de lignes, ou -1 quand le fichier
// n'a pu être ouvert ou lu (rapport « fopen » ou rapport de l'erreur sur
// l'erreur standard). garderCopie devient vrai quand le fichier n'a pas été lu
// en entier (signalé) : la prochaine sauvegarde doit en garder l'ancien contenu.
// Sans `avertir`, rien n'est signalé.
int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie,
                     LireEnregistrement lireUn, RangerLigne ranger, bool avertir = true);

// Le chargement sur un fichier déjà ouvert, que la fonction ferme ; `chemin` ne
// sert qu'aux messages.
int32_t chargerDepuis(std::FILE* fichier, const char* chemin, int32_t capacite, bool& garderCopie,
                      LireEnregistrement lireUn, RangerLigne ranger, bool avertir = true);

// Écrit tout le nouveau contenu dans `fichier` ; faux si une écriture a échoué.
using EcrireContenu = Rappel<bool(std::FILE* fichier)>;

// Réécrit `chemin` en entier avec `ecrire`, par un fichier temporaire voisin
// renommé sur lui, avec les droits `droits`, ou à défaut ceux du fichier actuel.
// Garde d'abord l'ancien contenu en « chemin.bak » si garderCopie. Si le
// temporaire ne peut être créé, écrit messageOuverture sur l'erreur standard, ou
// le rapport « fopen » s'il est nul ; tout autre échec est signalé avec `chemin`
// en préfixe. Rend vrai si le nouveau contenu est en place ; sinon `chemin`
// reste tel qu'il était et aucun temporaire ne reste.
bool reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                     EcrireContenu ecrire, std::optional<mode_t> droits = {});

// Verrou exclusif (flock) sur le dossier `dossier` lui-même, pour le temps d'une
// sauvegarde : attend qu'une autre session ait fini la sienne, après avoir vidé
// la sortie standard. Rend le descripteur à passer à deverrouillerDossier, ou -1
// sans verrou (dossier absent : la sauvegarde échouera et le dira).
int verrouillerDossier(const char* dossier);
void deverrouillerDossier(int verrou);
