// Ce que partagent les tests joués par magasin_panne (le programme aux pannes
// injectées, tests/panne/panne.cpp) : les données d'exemple, le lancement, les
// noms que donnee/ peut garder après une sauvegarde.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dossier_temporaire.h"
#include "processus.h"

// Les données d'exemple, copiées dans le dossier donnee/ du dossier de travail.
inline void copierExemple(const DossierTemporaire& d) {
    std::filesystem::copy(MAGASIN_EXEMPLE, d.chemin / "donnee",
                          std::filesystem::copy_options::recursive);
}

// Un fichier de l'exemple, nommé comme dans le dossier de travail (« donnee/client.txt »).
inline std::string exemple(const std::string& nom) {
    std::ifstream flux(
        std::filesystem::path(MAGASIN_EXEMPLE) / std::filesystem::path(nom).filename(),
        std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// magasin_panne, avec ces variables (MAGASIN_PANNE, MAGASIN_TUER, MAGASIN_APPELS).
inline OptionsExecution sousPannes(std::vector<std::pair<std::string, std::string>> variables) {
    OptionsExecution options;
    options.programme = MAGASIN_PANNE_BINAIRE;
    options.environnement = std::move(variables);
    return options;
}

// Un nom que donnee/ garde : un fichier de données, le fichier de verrou ou une
// copie « .bak ». Tout autre est un temporaire resté.
inline bool nomDurable(const std::string& nom) {
    for (const char* fichier : {"articles.txt", "client.txt", "mdp.txt"}) {
        if (nom == fichier || nom == std::string(fichier) + ".bak") return true;
    }
    return nom == ".verrou";
}
