// Banc d'essai de make bench : rejoue de longues sessions scriptées, sortie vers
// /dev/null, et donne pour chacune le débit, le temps CPU par tour, la mémoire
// anonyme et résidente du programme à sa fin et le nombre de lancements ; puis, pour chaque genre
// de session, le rapport des temps par tour du dernier au premier nombre de tours, et un verdict.
//
// Usage : banc <binaire magasin> [nombre de tours...]   (par défaut 10000 100000)
//         banc --ordre <binaire magasin> <archive du programme...>   (make ordre, voir ordre())
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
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

// Les appels par lesquels un processus peut rendre de la mémoire : le programme
// s'arrête devant chacun (seccomp le signale au banc qui le suit), et ses pages y
// sont lues, à leur maximum. Les autres appels passent sans arrêt.
bool arreterAvantDeRendre() {
    sock_filter filtre[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_munmap, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_brk, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_madvise, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_mremap, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
    };
    sock_fprog programme{static_cast<unsigned short>(sizeof filtre / sizeof filtre[0]), filtre};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programme) == 0;
}

// Le programme est lancé sous le regard du banc (ptrace), qui l'arrête devant
// chaque appel qui peut rendre de la mémoire et au seuil de sa fin pour lire ses
// pages, et sans placement aléatoire en mémoire : d'un lancement à l'autre, ses
// pages sont les mêmes.
// Sans `filtre`, le programme n'est arrêté que par le banc lui-même (pas à pas).
pid_t lancer(const char* binaire, const std::filesystem::path& dossier, int& entree,
             bool filtre = true) {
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
        personality(ADDR_NO_RANDOMIZE);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || (filtre && !arreterAvantDeRendre()))
            _exit(126);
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
    long kioAnonyme;     // pages anonymes du programme, au plus haut
    long kioResident;    // pages résidentes, anonymes et du fichier, au plus haut
    int statut;          // -1 : pas lancé ou arrêté par un signal
};

// Lit Anonymous et Rss dans les tables de pages du processus arrêté `pid`, au
// kio près (getrusage ne compte que par pas de 128 Kio), et garde le plus haut.
void lirePages(pid_t pid, Mesure& mesure) {
    const std::string chemin = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    std::FILE* fichier = std::fopen(chemin.c_str(), "r");
    if (fichier == nullptr) return;
    char ligne[256];
    while (std::fgets(ligne, sizeof ligne, fichier) != nullptr) {
        long kio = 0;
        if (std::sscanf(ligne, "Anonymous: %ld kB", &kio) == 1)
            mesure.kioAnonyme = std::max(mesure.kioAnonyme, kio);
        if (std::sscanf(ligne, "Rss: %ld kB", &kio) == 1)
            mesure.kioResident = std::max(mesure.kioResident, kio);
    }
    std::fclose(fichier);
}

// Suit le programme jusqu'à sa fin : arrêté après exec, il est relancé avec les
// arrêts devant un appel qui peut rendre de la mémoire et au seuil de sa fin, où
// ses pages sont lues ; un signal qu'il reçoit entre-temps lui est rendu. Rend le statut de wait4
// et l'usage de ce seul enfant, là où RUSAGE_CHILDREN garderait le maximum des lancements
// précédents.
bool suivre(pid_t pid, int entree, const Session& session, long tours, Mesure& mesure, int& etat,
            rusage& usage) {
    const bool suivi = wait4(pid, &etat, 0, &usage) == pid;
    if (!suivi || !WIFSTOPPED(etat)) {
        close(entree);
        return suivi;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACEEXIT | PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    // La session est écrite par un processus à part : le banc, qui doit relancer
    // le programme à chaque arrêt, ne reste jamais bloqué sur un tube plein que
    // seul le programme arrêté viderait.
    const pid_t ecrivain = fork();
    if (ecrivain == 0) {
        envoyerSession(entree, session, tours);
        _exit(0);
    }
    close(entree);
    const auto attendreEcrivain = [ecrivain] {
        if (ecrivain > 0) waitpid(ecrivain, nullptr, 0);
    };
    if (ecrivain < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    for (;;) {
        if (wait4(pid, &etat, 0, &usage) != pid) {
            attendreEcrivain();
            return false;
        }
        if (!WIFSTOPPED(etat)) {
            attendreEcrivain();
            return true;
        }
        long signal = 0;
        if (etat >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)) ||
            etat >> 8 == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8)))
            lirePages(pid, mesure);
        else
            signal = WSTOPSIG(etat);
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
    }
}

double secondes(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

Mesure jouer(const char* binaire, const Session& session, long tours) {
    Mesure mesure{0, 0, 0, 0, -1};
    std::filesystem::path dossier = preparerDossier();
    if (dossier.empty()) return mesure;
    auto debut = std::chrono::steady_clock::now();
    int entree = -1;
    pid_t pid = lancer(binaire, dossier, entree);
    if (pid > 0) {
        int etat = 0;
        rusage usage{};
        if (suivre(pid, entree, session, tours, mesure, etat, usage)) {
            mesure.secondes =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            mesure.secondesCpu = secondes(usage.ru_utime) + secondes(usage.ru_stime);
            if (WIFEXITED(etat)) mesure.statut = WEXITSTATUS(etat);
        }
    }
    std::error_code erreur;
    std::filesystem::remove_all(dossier, erreur);
    return mesure;
}

// Une ligne du tableau : ses lancements jusqu'ici.
struct Ligne {
    long tours;
    Mesure retenue;  // le lancement au temps CPU le plus bas
    // Les pages anonymes et résidentes de chaque lancement ; la ligne en donne
    // la médiane, qu'un lancement dérangé par une charge voisine ne déplace pas.
    std::vector<long> anonyme;
    std::vector<long> resident;
    int statut;  // le premier statut autre que 0, sinon 0
    // Le temps CPU retenu après chaque lancement : meilleurs[i] après le (i + 1)-ième.
    std::vector<double> meilleurs;
};

void jouerUneFois(const char* binaire, const Session& session, Ligne& ligne) {
    Mesure m = jouer(binaire, session, ligne.tours);
    if (ligne.meilleurs.empty() || m.secondesCpu < ligne.retenue.secondesCpu) ligne.retenue = m;
    ligne.anonyme.push_back(m.kioAnonyme);
    ligne.resident.push_back(m.kioResident);
    if (ligne.statut == 0) ligne.statut = m.statut;
    ligne.meilleurs.push_back(ligne.retenue.secondesCpu);
}

// Le temps CPU par tour ne compte pas le démarrage (exec, chargement des
// fichiers), mesuré par une session sans tour : sinon il baisserait avec N.
// Rend celui d'après le (k + 1)-ième lancement de chaque ligne.
double microsParTour(const Ligne& ligne, const Ligne& demarrage, size_t k) {
    double cpuTours = std::max(0.0, ligne.meilleurs[k] - demarrage.meilleurs[k]);
    return cpuTours * 1e6 / static_cast<double>(ligne.tours);
}

// La machine est partagée : un lancement isolé peut s'écarter de moitié, et
// une charge voisine durer quelques secondes. Les lignes d'une session (le
// démarrage, puis chaque nombre de tours) sont donc jouées à tour de rôle, si
// bien qu'une charge passagère pèse sur toutes, et rejouées jusqu'à ce que le
// temps CPU par tour de chacune soit stable : il n'a pas bougé de plus de
// ECART_STABLE pendant la seconde moitié des lancements.
constexpr size_t LANCEMENTS_MIN = 6;
constexpr size_t LANCEMENTS_MAX = 400;
constexpr double ECART_STABLE = 0.01;
constexpr double SECONDES_MIN = 4.0;
constexpr double SECONDES_MAX = 60.0;

bool stable(const Ligne& ligne, const Ligne& demarrage) {
    size_t n = ligne.meilleurs.size();
    if (n < LANCEMENTS_MIN) return false;
    double avant = microsParTour(ligne, demarrage, n / 2 - 1);
    return std::abs(microsParTour(ligne, demarrage, n - 1) - avant) <= avant * ECART_STABLE;
}

// Rend les lignes de la session : d'abord le démarrage (0 tour), puis une par nombre de tours.
std::vector<Ligne> mesurer(const char* binaire, const Session& session,
                           const std::vector<long>& nombres) {
    std::vector<Ligne> lignes{{0, {}, {}, {}, 0, {}}};
    for (long tours : nombres) lignes.push_back({tours, {}, {}, {}, 0, {}});
    auto debut = std::chrono::steady_clock::now();
    for (;;) {
        for (Ligne& ligne : lignes) jouerUneFois(binaire, session, ligne);
        double ecoule =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        bool stables = std::all_of(lignes.begin() + 1, lignes.end(),
                                   [&](const Ligne& ligne) { return stable(ligne, lignes[0]); });
        bool echec = std::any_of(lignes.begin(), lignes.end(),
                                 [](const Ligne& ligne) { return ligne.statut != 0; });
        if ((stables && ecoule >= SECONDES_MIN) || echec ||
            lignes[0].meilleurs.size() >= LANCEMENTS_MAX || ecoule >= SECONDES_MAX)
            return lignes;
    }
}

long median(std::vector<long> kio) {
    std::nth_element(kio.begin(), kio.begin() + static_cast<long>(kio.size() / 2), kio.end());
    return kio[kio.size() / 2];
}

double moMedian(const Ligne& ligne) { return static_cast<double>(median(ligne.resident)) / 1024.0; }

void afficher(const char* genre, const Ligne& ligne, double micros) {
    std::printf("%-12s %8ld %12.0f %14.2f %14ld %14ld %11zu", genre, ligne.tours,
                static_cast<double>(ligne.tours) / ligne.retenue.secondes, micros,
                median(ligne.anonyme), median(ligne.resident), ligne.meilleurs.size());
    if (ligne.statut != 0) std::printf("   (statut %d)", ligne.statut);
    std::printf("\n");
    std::fflush(stdout);
}

// Le temps CPU par tour doit rester le même, à 10 % près, du premier au dernier
// nombre de tours, et la mémoire rester sous 2 Mo.
constexpr double ECART_MAX = 0.10;
constexpr double MO_MAX = 2.0;

struct Rapport {
    const char* genre;
    double rapport;  // µs par tour au dernier nombre de tours / au premier
};

void afficherVerdict(const std::vector<Rapport>& rapports, long premier, long dernier,
                     double moMax) {
    std::printf("\nrapport des µs CPU/tour, %ld tours / %ld tours :\n", dernier, premier);
    std::string ecarts;
    for (const Rapport& r : rapports) {
        std::printf("%-12s %8.2f\n", r.genre, r.rapport);
        // Écrit ainsi, le test compte aussi un rapport NaN pour un écart.
        if (!(std::abs(r.rapport - 1) <= ECART_MAX)) {
            char texte[64];
            std::snprintf(texte, sizeof texte, "%s%s %.2f", ecarts.empty() ? " (" : ", ", r.genre,
                          r.rapport);
            ecarts += texte;
        }
    }
    if (!ecarts.empty()) ecarts += ")";
    std::printf("verdict : µs CPU/tour constant à %.0f %% près : %s%s ; ", ECART_MAX * 100,
                ecarts.empty() ? "oui" : "non", ecarts.c_str());
    std::printf("mémoire sous %.0f Mo : %s (au plus %.2f Mo)\n", MO_MAX,
                moMax < MO_MAX ? "oui" : "non", moMax);
}

// Les adresses des instructions que le programme exécute, suivi pas à pas jusqu'à
// sa fin. Vide si la session n'a pas fini par un statut 0.
std::set<unsigned long> instructionsJouees(const char* binaire, const Session& session,
                                           long tours) {
    std::set<unsigned long> adresses;
    std::filesystem::path dossier = preparerDossier();
    if (dossier.empty()) return adresses;
    int entree = -1;
    pid_t pid = lancer(binaire, dossier, entree, false);
    int etat = 0;
    bool fini = false;
    if (pid > 0 && waitpid(pid, &etat, 0) == pid && WIFSTOPPED(etat)) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_EXITKILL);
        const pid_t ecrivain = fork();
        if (ecrivain == 0) {
            envoyerSession(entree, session, tours);
            _exit(0);
        }
        long signal = 0;
        for (;;) {
            user_regs_struct registres{};
            ptrace(PTRACE_GETREGS, pid, nullptr, &registres);
            adresses.insert(registres.rip);
            ptrace(PTRACE_SINGLESTEP, pid, nullptr, reinterpret_cast<void*>(signal));
            if (waitpid(pid, &etat, 0) != pid || !WIFSTOPPED(etat)) break;
            signal = WSTOPSIG(etat) == SIGTRAP ? 0 : WSTOPSIG(etat);
        }
        fini = WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
        if (ecrivain > 0) waitpid(ecrivain, nullptr, 0);
    }
    if (entree >= 0) close(entree);
    std::error_code erreur;
    std::filesystem::remove_all(dossier, erreur);
    if (!fini) adresses.clear();
    return adresses;
}

struct Symbole {
    unsigned long taille;
    std::string nom;
};

// Les fonctions du binaire, par adresse de début, lues par nm ; `porteurs` compte
// les symboles de chaque nom.
bool lireSymboles(const std::string& binaire, std::multimap<unsigned long, Symbole>& symboles,
                  std::map<std::string, int>& porteurs) {
    const std::string commande = "nm -S --defined-only '" + binaire + "'";
    std::FILE* nm = popen(commande.c_str(), "r");
    if (nm == nullptr) return false;
    char ligne[4096];
    while (std::fgets(ligne, sizeof ligne, nm) != nullptr) {
        unsigned long adresse = 0, taille = 0;
        char genre = 0;
        char nom[4000];
        if (std::sscanf(ligne, "%lx %lx %c %3999s", &adresse, &taille, &genre, nom) != 4) continue;
        ++porteurs[nom];
        if (std::string_view("tTwW").find(genre) != std::string_view::npos)
            symboles.insert({adresse, {taille, nom}});
    }
    return pclose(nm) == 0;
}

// Les noms de fonction que définissent les archives ou objets `fichiers`.
bool lireNoms(const std::vector<std::string>& fichiers, std::set<std::string>& noms) {
    for (const std::string& fichier : fichiers) {
        std::multimap<unsigned long, Symbole> symboles;
        std::map<std::string, int> porteurs;
        if (!lireSymboles(fichier, symboles, porteurs)) return false;
        for (const auto& [adresse, symbole] : symboles) noms.insert(symbole.nom);
    }
    return true;
}

// make ordre : les fonctions de la bibliothèque C (et du démarrage) qu'une visite
// de chaque genre exécute, un nom par ligne dans l'ordre des adresses, que lld
// range en tête du code de la caisse liée statiquement (cmake/ordre_chaud.txt) :
// ce qu'une visite joue tient dans peu de pages, celles que le noyau charge par
// blocs autour de chaque page lue. Le code du programme (`propres`, ses archives)
// n'est pas nommé : il suit, d'un bloc, dans l'ordre du lien, si bien que la liste
// ne dépend que de la chaîne de compilation, pas des changements du programme.
// Une fonction est nommée par un nom qu'un seul symbole porte (pas un
// « round_and_return » que plusieurs fichiers de la bibliothèque C définissent) ;
// une fonction qui n'en a pas est rangée avec son fichier par une voisine qui en a.
// Le binaire est sans placement en mémoire (non PIE) : ses adresses sont celles de nm.
int ordre(const char* binaire, const std::vector<std::string>& propres) {
    std::multimap<unsigned long, Symbole> symboles;
    std::map<std::string, int> porteurs;
    std::set<std::string> nomsPropres;
    if (!lireSymboles(binaire, symboles, porteurs) || !lireNoms(propres, nomsPropres)) {
        std::fprintf(stderr, "banc : nm n'a pu lire %s ou les archives du programme\n", binaire);
        return 1;
    }
    std::set<unsigned long> jouees;
    for (const Session& session : {sessionClient(), sessionResponsable()}) {
        std::set<unsigned long> adresses = instructionsJouees(binaire, session, 40);
        if (adresses.empty()) {
            std::fprintf(stderr, "banc : la session %s n'a pas fini normalement\n", session.genre);
            return 1;
        }
        jouees.insert(adresses.begin(), adresses.end());
    }
    std::printf(
        "# Les fonctions de la bibliothèque C qu'une visite de la caisse exécute, que lld\n"
        "# range en tête du code du programme lié statiquement, devant le code du\n"
        "# programme : make ordre les relève (build/banc --ordre).\n");
    std::set<unsigned long> departs;
    for (unsigned long adresse : jouees) {
        auto suivant = symboles.upper_bound(adresse);
        if (suivant == symboles.begin()) continue;
        const unsigned long depart = std::prev(suivant)->first;
        if (!departs.insert(depart).second) continue;
        for (auto s = symboles.lower_bound(depart); s != suivant; ++s) {
            if (nomsPropres.count(s->second.nom) != 0) break;
            if (adresse < depart + std::max(s->second.taille, 1UL) &&
                porteurs[s->second.nom] == 1) {
                std::printf("%s\n", s->second.nom.c_str());
                break;
            }
        }
    }
    return 0;
}

}  // namespace

// Statut 1 si une session n'a pas fini normalement ; un verdict défavorable ne
// change pas le statut : sur une machine partagée, il peut venir d'une autre charge.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage : %s <binaire> [tours...]\n       %s --ordre <binaire> <archive...>\n",
                     argv[0], argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    if (std::string_view(argv[1]) == "--ordre") {
        if (argc < 3) return 2;
        return ordre(std::filesystem::absolute(argv[2]).c_str(),
                     std::vector<std::string>(argv + 3, argv + argc));
    }
    // Le programme est lancé dans son dossier de travail : chemin absolu.
    const std::string binaire = std::filesystem::absolute(argv[1]).string();
    std::vector<long> nombres;
    for (int i = 2; i < argc; ++i) {
        long n = std::strtol(argv[i], nullptr, 10);
        if (n > 0) nombres.push_back(n);
    }
    if (nombres.empty()) nombres = {10000, 100000};
    // Largeurs en octets : µ et é en prennent deux.
    std::printf("%-12s %8s %12s %15s %14s %15s %11s\n", "genre", "tours", "tours/s", "µs CPU/tour",
                "anonyme (kio)", "résident (kio)", "lancements");
    int statut = 0;
    double moMax = 0;
    std::vector<Rapport> rapports;
    for (const Session& session : {sessionClient(), sessionResponsable()}) {
        std::vector<Ligne> lignes = mesurer(binaire.c_str(), session, nombres);
        std::vector<double> micros;
        for (size_t i = 1; i < lignes.size(); ++i) {
            micros.push_back(microsParTour(lignes[i], lignes[0], lignes[0].meilleurs.size() - 1));
            afficher(session.genre, lignes[i], micros.back());
            moMax = std::max(moMax, moMedian(lignes[i]));
        }
        for (const Ligne& ligne : lignes) {
            if (ligne.statut != 0) statut = 1;
        }
        rapports.push_back({session.genre, micros.back() / micros.front()});
    }
    if (nombres.size() > 1) afficherVerdict(rapports, nombres.front(), nombres.back(), moMax);
    return statut;
}
