// La vérification des fichiers de données : tout ce qu'un chargement de la
// caisse ignorerait, refuserait ou signalerait, dit sur la sortie standard, une
// ligne par point à corriger. Rien n'est écrit dans les fichiers.
#pragma once

#include <cstdint>

#include "sauvegarde.h"

// Examine les trois fichiers `lues` (lireDonnees : ceux de donnee/, ou d'une
// copie) comme une caisse les chargerait. Rend le nombre de points signalés.
int32_t examinerFichiers(const Donnees& lues);

// Examine ce que donnee/ garde à côté de ses fichiers : le fichier des verrous,
// que toute caisse doit pouvoir ouvrir, et les temporaires d'une sauvegarde
// interrompue. Rend le nombre de points signalés ; ne crée ni ne change rien.
int32_t examinerDossier();

// La ligne finale : tout est sain, ou combien de points sont à corriger.
void conclure(int32_t points);
