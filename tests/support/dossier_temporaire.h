// Dossier temporaire neuf pour les tests : les chemins des données sont relatifs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Les droits d'un fichier (07777 quand il n'existe pas).
unsigned droits(const std::filesystem::path& chemin);

// Dossier temporaire neuf, avec son sous-dossier donnee/, supprimé à la fin.
struct DossierTemporaire {
    std::filesystem::path chemin;
    DossierTemporaire();
    ~DossierTemporaire();
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;

    // Écrit ou lit un fichier relatif au dossier (par ex. "donnee/client.txt").
    void ecrire(const std::string& nom, const std::string& contenu) const;
    std::string lire(const std::string& nom) const;
    bool existe(const std::string& nom) const;
    // Noms des entrées de donnee/, triés (pour vérifier qu'aucun temporaire ne reste),
    // hors le fichier des verrous « .verrou » ; aucun sans dossier donnee/.
    std::vector<std::string> contenuDonnee() const;
};
