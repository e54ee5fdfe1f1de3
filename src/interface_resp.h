// L'interface responsable : connexion, menu et boucle, écrans du catalogue,
// des clients et du mot de passe.
#pragma once

#include <cstdint>

#include "types_communs.h"

// Demande le mot de passe une fois et le compare à donnee/mdp.txt. Rend 0 s'il
// est le bon, -1 si le fichier n'a pu être ouvert, -2 sinon.
int32_t affichageConnexion();

// La boucle responsable : charge les deux fichiers et sert le menu jusqu'au
// choix 12, qui sauvegarde le catalogue puis les clients. Rend le statut de fin
// du processus : 0, ou 3 si une sauvegarde a échoué.
int global_resp();

void affiche_resp();

// Affiche le menu avant chaque essai et range dans `choix` un choix de 0 à 12.
void menu_resp(int32_t& choix);

// Choix 11 : demande un nouveau mot de passe, sa confirmation et un décalage,
// et réécrit donnee/mdp.txt aussitôt.
void affichModifMDP();
