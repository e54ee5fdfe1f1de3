// Le lancement de magasin-admin par les tests de bout en bout.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "processus.h"

// magasin-admin (MAGASIN_ADMIN_BINAIRE), avec ces arguments.
inline OptionsExecution admin(std::vector<std::string> arguments) {
    OptionsExecution options;
    options.programme = MAGASIN_ADMIN_BINAIRE;
    options.arguments = std::move(arguments);
    return options;
}

// magasin_admin_panne (magasin-admin, ses appels au système passés par l'injecteur
// de pannes de tests/panne/panne.cpp), avec ces arguments et ces variables
// (MAGASIN_PANNE, MAGASIN_TUER, MAGASIN_TRACE...).
inline OptionsExecution adminSousPannes(
    std::vector<std::string> arguments,
    std::vector<std::pair<std::string, std::string>> variables) {
    OptionsExecution options = admin(std::move(arguments));
    options.programme = MAGASIN_ADMIN_PANNE_BINAIRE;
    options.environnement = std::move(variables);
    return options;
}
