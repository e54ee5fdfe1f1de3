// Ce que partagent les tests joués par magasin_panne (le programme aux pannes
// injectées, tests/panne/panne.cpp) : les données d'exemple, le lancement, le
// statut d'un arrêt, les noms que donnee/ peut garder après une sauvegarde.
#pragma once

#include <csignal>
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

// Le statut de magasin_panne tué au point que dit MAGASIN_TUER.
inline constexpr int TUE = 128 + SIGKILL;

// Les noms de donnee/ qu'une sauvegarde n'y laisse pas : tout autre qu'un fichier
// de données ou sa copie « .bak » est un temporaire resté.
inline std::vector<std::string> temporairesRestes(const DossierTemporaire& d) {
    std::vector<std::string> restes;
    for (const std::string& nom : d.contenuDonnee()) {
        bool durable = false;
        for (const char* fichier : {"articles.txt", "client.txt", "mdp.txt"})
            durable = durable || nom == fichier || nom == std::string(fichier) + ".bak";
        if (!durable) restes.push_back(nom);
    }
    return restes;
}
