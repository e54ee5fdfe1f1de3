// Harnais de fuzzing (AFL++) : une entrée du fuzzer devient les fichiers de
// donnee/ et l'entrée standard d'une session entière, que ce processus joue
// avec le vrai dialogue (le main du programme, renommé magasin_main à la
// compilation). À la fin du processus, par le retour de main comme par un
// std::exit du programme (fin de l'entrée, client suspendu), les invariants des
// sessions aléatoires sont vérifiés ; un écart finit en abort(), qu'AFL++ compte
// comme un plantage. Les rapports des sanitizers arrêtent le processus d'eux-mêmes.
//
// Une entrée :
//   octet 0 : drapeaux ; bit 0 : pas de dossier donnee ; bits 1, 2, 3 :
//     articles.txt, client.txt, mdp.txt absents ; bits 4, 5, 6 : ces fichiers
//     remplacés par un dossier ;
//   puis le contenu de articles.txt, de client.txt et de mdp.txt, chacun terminé
//     par un octet nul ; sans octet nul, un fichier prend le reste et les
//     suivants sont absents ;
//   le reste : l'entrée standard de la session.
//
// Rejouer une entrée : magasin_fuzz < entree (ou magasin_fuzz entree) ; les
// écarts s'écrivent sur l'erreur standard.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "invariants.h"

int magasin_main(int argc, char** argv);

extern "C" [[noreturn]] void __real_exit(int statut);

namespace {

namespace fs = std::filesystem;

// Au-delà, l'entrée est coupée : une session plus longue n'apprend rien de plus
// et ralentirait la campagne.
constexpr size_t ENTREE_MAX = 16 << 10;
constexpr int SANS_DOSSIER = 1;
constexpr int ABSENT = 1 << 1;   // décalé du rang du fichier
constexpr int DOSSIER = 1 << 4;  // décalé du rang du fichier
constexpr std::array<const char*, 3> FICHIERS = {"articles.txt", "client.txt", "mdp.txt"};

// Ce que la vérification finale doit connaître : un seul jeu par processus.
struct Session {
    fs::path dossier;
    EtatDonnee avant;
    int statut = -1;
};

Session& session() {
    static Session s;
    return s;
}

std::string lireTout(int fd) {
    std::string texte;
    char tampon[4096];
    ssize_t n;
    while (texte.size() < ENTREE_MAX && (n = read(fd, tampon, sizeof tampon)) > 0)
        texte.append(tampon, static_cast<size_t>(n));
    if (texte.size() > ENTREE_MAX) texte.resize(ENTREE_MAX);
    return texte;
}

void ecrire(const fs::path& chemin, const std::string& contenu) {
    std::ofstream(chemin, std::ios::binary) << contenu;
}

// Prépare donnee/ dans `dossier` ; rend l'entrée standard de la session.
std::string preparer(const fs::path& dossier, const std::string& donnees) {
    int drapeaux = donnees.empty() ? 0 : static_cast<unsigned char>(donnees[0]);
    fs::path donnee = dossier / "donnee";
    if ((drapeaux & SANS_DOSSIER) == 0) fs::create_directory(donnee);
    size_t debut = 1;
    for (size_t k = 0; k < FICHIERS.size(); ++k) {
        if (debut > donnees.size()) break;
        size_t nul = donnees.find('\0', debut);
        std::string contenu = donnees.substr(debut, nul == std::string::npos ? nul : nul - debut);
        debut = nul == std::string::npos ? donnees.size() + 1 : nul + 1;
        if ((drapeaux & SANS_DOSSIER) != 0 || (drapeaux & (ABSENT << k)) != 0) continue;
        if ((drapeaux & (DOSSIER << k)) != 0) {
            fs::create_directory(donnee / FICHIERS[k]);
        } else {
            ecrire(donnee / FICHIERS[k], contenu);
        }
    }
    return debut < donnees.size() ? donnees.substr(debut) : "";
}

// Remplace le descripteur `cible` par le fichier `chemin` ouvert avec `mode`.
void rediriger(int cible, const fs::path& chemin, int mode) {
    int fd = open(chemin.c_str(), mode, 0600);
    if (fd < 0 || dup2(fd, cible) < 0) std::abort();
    close(fd);
}

std::string lireFichier(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

void verifier() {
    Session& s = session();
    std::fflush(stdout);
    IssueSession issue{s.statut, lireFichier(s.dossier / "sortie"), ""};
    std::vector<std::string> ecarts = violations(s.avant, photographier(s.dossier), issue);
    std::error_code ignore;
    fs::remove_all(s.dossier, ignore);
    if (ecarts.empty()) return;
    for (const std::string& e : ecarts) std::fprintf(stderr, "écart : %s\n", e.c_str());
    std::abort();
}

}  // namespace

// Le statut d'un std::exit du programme (l'éditeur de liens y renvoie exit).
extern "C" [[noreturn]] void __wrap_exit(int statut) {
    session().statut = statut;
    __real_exit(statut);
}

int main(int argc, char** argv) {
    int fd = argc > 1 ? open(argv[1], O_RDONLY) : 0;
    if (fd < 0) return 1;
    std::string donnees = lireTout(fd);
    Session& s = session();
    std::string modele = (fs::temp_directory_path() / "magasin-fuzz-XXXXXX").string();
    if (mkdtemp(modele.data()) == nullptr) std::abort();
    s.dossier = modele;
    ecrire(s.dossier / "entree", preparer(s.dossier, donnees));
    rediriger(0, s.dossier / "entree", O_RDONLY);
    rediriger(1, s.dossier / "sortie", O_WRONLY | O_CREAT | O_TRUNC);
    s.avant = photographier(s.dossier);
    if (chdir(s.dossier.c_str()) != 0) std::abort();
    std::atexit(verifier);
    // Sans argument, comme une caisse : le dialogue.
    char nom[] = "magasin";
    char* arguments[] = {nom, nullptr};
    s.statut = magasin_main(1, arguments);
    return s.statut;
}
