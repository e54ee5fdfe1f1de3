/*
 * Creates a uniquely named directory with a donnee/ inside, resolves the helpers' relative names
 * against it, and removes the whole tree on destruction.
 */
#include "dossier_temporaire.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

unsigned droits(const std::filesystem::path& chemin) {
    struct stat etat {};
    // No regular mode is likely to equal this value, so a comparison with expected permissions
    // exposes the failed stat.
    if (stat(chemin.c_str(), &etat) != 0) return 07777;
    return etat.st_mode & 07777;
}

DossierTemporaire::DossierTemporaire() {
    std::string modele = (std::filesystem::temp_directory_path() / "magasin-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the template is a mutable string and holds the real
    // path afterwards.
    if (mkdtemp(modele.data()) == nullptr) std::abort();
    chemin = modele;
    std::filesystem::create_directory(chemin / "donnee");
}

DossierTemporaire::~DossierTemporaire() {
    // The error_code overload reports failures without throwing a filesystem error out of the
    // destructor.
    std::error_code ignore;
    std::filesystem::remove_all(chemin, ignore);
}

void DossierTemporaire::ecrire(const std::string& nom, const std::string& contenu) const {
    std::ofstream(chemin / nom, std::ios::binary) << contenu;
}

std::string DossierTemporaire::lire(const std::string& nom) const {
    // A file that cannot be opened yields an empty string, like an empty file; existe tells them
    // apart.
    std::ifstream flux(chemin / nom, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

bool DossierTemporaire::existe(const std::string& nom) const {
    return std::filesystem::exists(chemin / nom);
}

std::vector<std::string> DossierTemporaire::contenuDonnee() const {
    std::vector<std::string> noms;
    std::error_code absent;  // sans dossier donnee/, aucun nom
    for (const auto& entree : std::filesystem::directory_iterator(chemin / "donnee", absent)) {
        // Le fichier des verrous n'est pas un reste : les tests des verrous le regardent.
        if (entree.path().filename() != ".verrou")
            noms.push_back(entree.path().filename().string());
    }
    std::sort(noms.begin(), noms.end());
    return noms;
}
