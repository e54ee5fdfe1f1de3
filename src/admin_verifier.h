// La vérification des fichiers de données : tout ce qu'un chargement de la
// caisse ignorerait, refuserait ou signalerait, et tout ce qui ferait échouer ses
// sauvegardes, dit sur la sortie standard, une ligne par point à corriger. Rien
// n'est écrit dans les fichiers.
#pragma once

#include <cstdint>
#include <string>

#include "erreur.h"
#include "types_communs.h"

// La marque d'une restauration en cours : posée quand les trois fichiers préparés
// sont complets, retirée quand tous sont en place. Seul restaurer y touche.
inline constexpr const char* CHEMIN_RESTAURATION = "donnee/.restauration";

// Examine les trois fichiers du dossier `dossier` (donnee/, ou celui d'une copie)
// comme une caisse les chargerait, sans en garder plus qu'elle en mémoire. Rend le
// nombre de points signalés.
int32_t examinerFichiers(const Dossier& dossier);

// Examine ce que les sauvegardes rencontreront dans donnee/ du dossier du magasin
// `base` : son accès pour le
// compte des caisses (son propriétaire quand root le lance), le fichier des
// verrous et le verrou des sauvegardes (`prise` : ce qu'en a dit
// prendreVerrouExistant), les noms temporaires occupés, la marque d'une
// restauration interrompue. Rend le nombre de points signalés ; ne crée ni ne
// change rien.
int32_t examinerDossier(int base, const Erreur& prise);

// Les copies gardées à côté des trois fichiers, leur nom et leur date : pour
// information, elles ne demandent rien.
void listerCopies(int base);

// La ligne finale : tout est sain, ou combien de points sont à corriger.
void conclure(int32_t points);
