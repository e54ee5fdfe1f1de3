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
