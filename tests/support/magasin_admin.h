// Le lancement de magasin-admin par les tests de bout en bout, et ses textes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "processus.h"

inline const std::string CREE_VIDE =
    "Dossier donnee créé : catalogue et registre des clients vides, mot de passe responsable "
    "enregistré.\n";
inline const std::string CREE_EXEMPLE =
    "Dossier donnee créé : catalogue et registre des clients de l'exemple, mot de passe "
    "responsable enregistré.\n";
// Les réponses au dialogue du mot de passe de creer et mot-de-passe : « secret »,
// décalage 5 ; et ce qu'elles font écrire.
inline const std::string SECRET = "secret\nsecret\n5\n";
inline const std::string MDP_SECRET = "xjhwjy 5";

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
