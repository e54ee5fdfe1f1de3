// Le lanceur commun des tests de bout en bout : une table de cas, chacun joué
// par le vrai binaire dans un dossier neuf ; sortie, erreur, statut et fichiers
// comparés octet pour octet.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dossier_temporaire.h"
#include "processus.h"

// Un fichier relatif au dossier de travail (« donnee/client.txt ») ; sans
// contenu, il n'existe pas.
struct Fichier {
    std::string nom;
    std::optional<std::string> contenu;
};

struct CasBoutEnBout {
    std::string nom{};
    std::vector<Fichier> fichiers{};  // écrits avant le lancement
    std::string entree{};
    std::string sortie{};
    std::string erreur{};
    int statut = 0;
    // Contenus attendus après l'exécution ; tout autre fichier de `fichiers`
    // doit être resté tel quel.
    std::vector<Fichier> apres{};
    OptionsExecution options{};
    // Préparation de plus, après l'écriture des fichiers (droits, dossiers...).
    std::function<void(const DossierTemporaire&)> preparer{};
    // Vérifications de plus, après celles des fichiers (droits...).
    std::function<void(const DossierTemporaire&)> verifier{};
    // Noms attendus dans donnee/ (triés) ; par défaut, ceux de `fichiers` et
    // `apres` qui existent : aucun temporaire ne doit rester.
    std::optional<std::vector<std::string>> donnee{};
};

// Joue chaque cas, le nom du cas accompagnant chaque écart.
void jouer(const std::vector<CasBoutEnBout>& cas);
