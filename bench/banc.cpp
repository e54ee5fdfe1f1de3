// Banc d'essai de make bench : rejoue de longues sessions scriptées, sortie vers
// /dev/null, et donne pour chacune le débit, le temps CPU par tour et la mémoire
// maximale du programme.
//
// Usage : banc <binaire magasin> [nombre de tours...]   (par défaut 10000 100000)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Les données de chaque session : un catalogue, le client 1 actif, le mot de
// passe « patron » chiffré avec le décalage 3.
constexpr const char* CATALOGUE =
    "101 35 25 8.9\n102 25 40 6.5\n103 12 45 29.9\n104 2.5 3 12.99\n105 18 60 89\n";
constexpr const char* CLIENTS = "1 0 0\n2 12.5 0\n";
constexpr const char* MOT_DE_PASSE = "sdwurq 3";

// Une session : son ouverture, ses tours (joués l'un après l'autre, en boucle)
// et sa sortie. Chaque cycle de tours laisse le panier ou le catalogue comme au
// départ, si bien que le travail d'un tour ne dépend pas de sa place.
struct Session {
    const char* genre;
    std::string ouverture;
    std::vector<std::string> tours;
    std::string sortie;
};

// Client 1, sans budget, 1000 litres et 1000 kg ; ajout, récapitulatif,
// changement de quantité, retrait (choix 2, 1, 4, 3).
Session sessionClient() {
    return {"client",
            "2\n1\n0\n1000\n1000\n",
            {"2\n101\n3\n", "1\n", "4\n101\n5\n", "3\n101\n"},
            "9\n"};
}

// Le responsable : ajout, liste, modification, suppression (choix 5, 1, 7, 6).
Session sessionResponsable() {
    return {"responsable",
            "1\npatron\n",
            {"5\n900\n1.5\n2\n3.25\n", "1\n", "7\n900\n2\n3\n4\n", "6\n900\n"},
            "12\n"};
}

bool ecrireFichier(const std::filesystem::path& chemin, const char* contenu) {
    std::FILE* fichier = std::fopen(chemin.c_str(), "w");
    if (fichier == nullptr) return false;
    bool ecrit = std::fputs(contenu, fichier) >= 0;
    return std::fclose(fichier) == 0 && ecrit;
}

// Un dossier de travail neuf avec ses données ; vide en cas d'échec.
std::filesystem::path preparerDossier() {
    std::string modele = (std::filesystem::temp_directory_path() / "banc-XXXXXX").string();
    if (mkdtemp(modele.data()) == nullptr) return {};
    std::filesystem::path dossier = modele;
    std::error_code erreur;
    std::filesystem::create_directory(dossier / "donnee", erreur);
    if (erreur || !ecrireFichier(dossier / "donnee/articles.txt", CATALOGUE) ||
        !ecrireFichier(dossier / "donnee/client.txt", CLIENTS) ||
        !ecrireFichier(dossier / "donnee/mdp.txt", MOT_DE_PASSE)) {
        std::filesystem::remove_all(dossier, erreur);
        return {};
    }
    return dossier;
}

// La mémoire maximale d'un processus compte celle qu'il avait avant exec : par
// fork, les seules pages privées du banc (moins d'1 Mo, sans tampon à la taille
// de la session), et non toute sa mémoire comme par posix_spawn.
pid_t lancer(const char* binaire, const std::filesystem::path& dossier, int& entree) {
    int tube[2];
    if (pipe(tube) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int nul = open("/dev/null", O_WRONLY);
        if (nul < 0 || chdir(dossier.c_str()) != 0) _exit(126);
        dup2(tube[0], 0);
        dup2(nul, 1);
        dup2(nul, 2);
        close(tube[0]);
        close(tube[1]);
        close(nul);
        execl(binaire, binaire, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tube[0]);
    entree = tube[1];
    return pid;
}

// Écrit tout, ou s'arrête si le programme a fermé son entrée.
bool envoyer(int fd, std::string& texte) {
    size_t fait = 0;
    while (fait < texte.size()) {
        ssize_t n = write(fd, texte.data() + fait, texte.size() - fait);
        if (n <= 0) return false;
        fait += static_cast<size_t>(n);
    }
    texte.clear();
    return true;
}

// Envoie la session par morceaux, au fil de sa lecture : ni fichier ni tampon
// à la taille de la session.
void envoyerSession(int fd, const Session& session, long tours) {
    constexpr size_t MORCEAU = 32 << 10;
    std::string tampon = session.ouverture;
    bool ouvert = true;
    for (long i = 0; i < tours && ouvert; ++i) {
        tampon += session.tours[static_cast<size_t>(i) % session.tours.size()];
        if (tampon.size() >= MORCEAU) ouvert = envoyer(fd, tampon);
    }
    if (ouvert) {
        tampon += session.sortie;
        envoyer(fd, tampon);
    }
    close(fd);
}

struct Mesure {
    double secondes;     // temps écoulé
    double secondesCpu;  // utilisateur + système du programme
    long kioMax;         // mémoire résidente maximale
    int statut;          // -1 : pas lancé ou arrêté par un signal
};

double secondes(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

Mesure jouer(const char* binaire, const Session& session, long tours) {
    Mesure mesure{0, 0, 0, -1};
    std::filesystem::path dossier = preparerDossier();
    if (dossier.empty()) return mesure;
    auto debut = std::chrono::steady_clock::now();
    int entree = -1;
    pid_t pid = lancer(binaire, dossier, entree);
    if (pid > 0) {
        envoyerSession(entree, session, tours);
        int etat = 0;
        rusage usage{};
        // wait4 rend l'usage de ce seul enfant, là où RUSAGE_CHILDREN garderait
        // le maximum de tous les lancements précédents.
        if (wait4(pid, &etat, 0, &usage) == pid) {
            mesure.secondes =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            mesure.secondesCpu = secondes(usage.ru_utime) + secondes(usage.ru_stime);
            mesure.kioMax = usage.ru_maxrss;
            if (WIFEXITED(etat)) mesure.statut = WEXITSTATUS(etat);
        }
    }
    std::error_code erreur;
    std::filesystem::remove_all(dossier, erreur);
    return mesure;
}

// La machine est partagée : de sept lancements on garde le temps CPU le
// plus bas, et la mémoire la plus haute.
constexpr int REPETITIONS = 7;

Mesure meilleure(const char* binaire, const Session& session, long tours) {
    Mesure retenue = jouer(binaire, session, tours);
    for (int i = 1; i < REPETITIONS; ++i) {
        Mesure m = jouer(binaire, session, tours);
        long kioMax = std::max(retenue.kioMax, m.kioMax);
        int statut = retenue.statut != 0 ? retenue.statut : m.statut;
        if (m.secondesCpu < retenue.secondesCpu) retenue = m;
        retenue.kioMax = kioMax;
        retenue.statut = statut;
    }
    return retenue;
}

// Le temps CPU par tour ne compte pas le démarrage (exec, chargement des
// fichiers), mesuré par une session sans tour : sinon il baisserait avec N.
void afficher(const char* genre, long tours, const Mesure& m, const Mesure& demarrage) {
    double cpuTours = std::max(0.0, m.secondesCpu - demarrage.secondesCpu);
    std::printf("%-12s %8ld %12.0f %14.2f %16.2f", genre, tours, tours / m.secondes,
                cpuTours * 1e6 / static_cast<double>(tours), m.kioMax / 1024.0);
    if (m.statut != 0) std::printf("   (statut %d)", m.statut);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage : %s <binaire> [tours...]\n", argv[0]);
        return 2;
    }
    // Le programme est lancé dans son dossier de travail : chemin absolu.
    const std::string binaire = std::filesystem::absolute(argv[1]).string();
    std::vector<long> nombres;
    for (int i = 2; i < argc; ++i) nombres.push_back(std::strtol(argv[i], nullptr, 10));
    if (nombres.empty()) nombres = {10000, 100000};
    signal(SIGPIPE, SIG_IGN);
    // Largeurs en octets : µ et é en prennent deux.
    std::printf("%-12s %8s %12s %15s %17s\n", "genre", "tours", "tours/s", "µs CPU/tour",
                "mémoire max (Mo)");
    int statut = 0;
    for (const Session& session : {sessionClient(), sessionResponsable()}) {
        Mesure demarrage = meilleure(binaire.c_str(), session, 0);
        for (long tours : nombres) {
            if (tours <= 0) continue;
            Mesure m = meilleure(binaire.c_str(), session, tours);
            afficher(session.genre, tours, m, demarrage);
            if (m.statut != 0 || demarrage.statut != 0) statut = 1;
        }
    }
    return statut;
}
