// Point d'entrée : le choix de l'interface.
#pragma once

#include <cstdint>

// Affiche l'écran de choix, lit une réponse valide, la confirme et la rend :
// 1 (responsable) ou 2 (client).
int32_t choixInterface();
