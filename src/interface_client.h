// L'interface client : identification, limites de la visite, menu et boucle.
#pragma once

#include <cstdint>

#include "types_communs.h"

// La boucle client : charge les deux fichiers, prépare la visite et sert le menu
// jusqu'au choix 9, qui sauvegarde les clients. Rend le statut de fin du
// processus : 0, ou 3 si la sauvegarde a échoué. Termine le processus avec le
// statut 1 pour un client suspendu.
int global_client();

// Identifie le client (redemandé tant qu'aucune ligne n'a son numéro), termine
// le processus s'il est suspendu, puis lit le budget éventuel (`budget` reste à
// -1.0 sans budget), le volume disponible et la charge maximale.
void configurer_session_client(const Colonne<int32_t>& numClients, const Colonne<int32_t>& etat,
                               int32_t nbClients, double& budget, float& volumeDisponible,
                               float& chargeMax, int32_t& numClient);

void affiche_client();

// Affiche le menu une fois et lit un choix valide (0 à 5, ou 9).
void menu_client(int32_t& choix);
