// Lancement du vrai binaire pour les tests de bout en bout : un dossier
// temporaire neuf, une entrée fournie d'avance, sorties et statut capturés.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dossier_temporaire.h"

struct Execution {
    std::string sortie;  // sortie standard
    std::string erreur;  // erreur standard (vide quand fusionnee)
    int statut = -1;     // code de sortie ; 128 + signal ; -1 si délai ou taille dépassés
};

struct OptionsExecution {
    bool fusionner = false;          // erreur standard dans le même tube que la sortie
    bool fichiersInterdits = false;  // RLIMIT_FSIZE à 0 : toute écriture de fichier échoue
    bool sansEntree = false;         // entrée standard fermée d'emblée (/dev/null)
    // Entrée standard ouverte sur ce chemin (relatif au dossier) au lieu du tube.
    std::string entreeDepuis{};
    // Lancé en nobody:nogroup (setpriv) quand les tests tournent en root, pour
    // qui les droits des fichiers ne comptent pas.
    bool sansPrivileges = false;
    // Entrée, sortie et erreur sur un même pseudo-terminal, sans écho ni
    // traduction des fins de ligne ; l'entrée est suivie d'un ^D, qui en est la
    // fin si elle finit par un retour à la ligne.
    bool terminal = false;
    std::chrono::milliseconds delai{20000};  // au-delà, le programme est tué (statut -1)
    // Variables d'environnement de plus pour le programme (nom, valeur).
    std::vector<std::pair<std::string, std::string>> environnement{};
};

// Lance le programme dans `dossier`, lui donne `entree` puis ferme son entrée.
// Le lanceur de la variable MAGASIN_LANCEUR (par ex. « valgrind -q ») le précède.
Execution executer(const std::filesystem::path& dossier, const std::string& entree,
                   const OptionsExecution& options = {});

// Dialogue : pour chaque paire, attend que la sortie accumulée contienne le
// texte attendu (sans rien envoyer d'autre), puis envoie la réponse. Un texte
// jamais vu dans le délai fait échouer l'exécution (statut -1).
Execution dialoguer(const std::filesystem::path& dossier,
                    const std::vector<std::pair<std::string, std::string>>& echanges);
