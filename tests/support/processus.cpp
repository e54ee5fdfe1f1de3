#include "processus.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Au-delà, le programme boucle sans doute : on l'arrête comme au délai plutôt que
// d'épuiser la mémoire du test.
constexpr size_t SORTIE_MAX = 16 << 20;

std::vector<std::string> commande(const OptionsExecution& options) {
    std::vector<std::string> mots;
    if (options.sansPrivileges && geteuid() == 0)
        mots = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    if (const char* lanceur = std::getenv("MAGASIN_LANCEUR")) {
        std::istringstream flux(lanceur);
        for (std::string mot; flux >> mot;) mots.push_back(mot);
    }
    mots.push_back(options.programme.empty() ? MAGASIN_BINAIRE : options.programme);
    mots.insert(mots.end(), options.arguments.begin(), options.arguments.end());
    return mots;
}

struct Enfant {
    pid_t pid = -1;
    int entree = -1;  // on y écrit
    int sortie = -1;  // on y lit
    int erreur = -1;  // on y lit ; -1 si fusionnée
    int maitre = -1;  // le pseudo-terminal, gardé ouvert pour en lire les réglages
};

// Les actions par défaut que le programme trouverait lancé d'un shell : le lanceur
// ignore SIGPIPE pour lui-même, et un signal ignoré le reste à travers exec. Le
// programme doit ignorer SIGPIPE de lui-même. Rejouable sans effet de plus.
void signauxParDefaut() {
    for (int numero : {SIGPIPE, SIGXFSZ}) signal(numero, SIG_DFL);
}

// Monte `source` (un descripteur O_PATH, pris avant que /dev soit recouvert) sur
// `cible`, le nom créé au besoin comme un fichier ou un dossier.
bool lier(int source, const char* cible, bool dossier) {
    if (dossier ? mkdir(cible, 0755) != 0 : mknod(cible, S_IFREG | 0644, 0) != 0) return false;
    const std::string chemin = "/proc/self/fd/" + std::to_string(source);
    return mount(chemin.c_str(), cible, nullptr, MS_BIND, nullptr) == 0;
}

// Un /dev neuf, dans un espace de montage à l'enfant seul, où log mène à `socket`
// (« - » : pas de log). Faux si le système le refuse.
bool journalAlui(const std::string& socket) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const int nul = open("/dev/null", O_PATH | O_CLOEXEC);
    const int pts = open("/dev/pts", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool fait = nul >= 0 && pts >= 0 &&
                      mount("tmpfs", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755") == 0 &&
                      lier(nul, "/dev/null", false) && lier(pts, "/dev/pts", true) &&
                      (socket == "-" || symlink(socket.c_str(), "/dev/log") == 0);
    close(nul);
    close(pts);
    return fait;
}

// La suite de l'enfant, ses trois descripteurs en place.
[[noreturn]] void lancerProgramme(const std::filesystem::path& dossier,
                                  const OptionsExecution& options) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (chdir(dossier.c_str()) != 0) _exit(126);
    if (!options.entreeDepuis.empty()) {
        int fd = open(options.entreeDepuis.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
        close(fd);
    }
    if (!options.sortieVers.empty()) {
        int fd = open(options.sortieVers.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
        close(fd);
    }
    if (!options.journal.empty() && !journalAlui(options.journal)) _exit(125);
    signauxParDefaut();
    if (options.signalIgnore != 0) signal(options.signalIgnore, SIG_IGN);
    if (options.fichiersInterdits || options.limiteFichiers >= 0) {
        const rlim_t octets =
            options.fichiersInterdits ? 0 : static_cast<rlim_t>(options.limiteFichiers);
        rlimit limite{octets, octets};
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    for (const auto& [nom, valeur] : options.environnement) setenv(nom.c_str(), valeur.c_str(), 1);
    std::vector<std::string> mots = commande(options);
    std::vector<char*> argv;
    for (std::string& mot : mots) argv.push_back(mot.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

[[noreturn]] void lancerEnfant(const std::filesystem::path& dossier, int tubeEntree[2],
                               int tubeSortie[2], int tubeErreur[2],
                               const OptionsExecution& options) {
    if (options.sansEntree) {
        int nul = open("/dev/null", O_RDONLY);
        dup2(nul, 0);
    } else {
        dup2(tubeEntree[0], 0);
    }
    dup2(tubeSortie[1], 1);
    dup2(options.fusionner ? tubeSortie[1] : tubeErreur[1], 2);
    lancerProgramme(dossier, options);
}

// Le pseudo-terminal : on écrit l'entrée sur un double du maître et on lit sur
// un autre la sortie et l'erreur mêlées, dans l'ordre où le programme les
// écrit. Le parent ne garde pas l'esclave : une fois le programme fini, plus
// personne ne le tient ouvert et la lecture du maître échoue (EIO), ce qui
// marque la fin de l'écran.
Enfant demarrerTerminal(const std::filesystem::path& dossier, const OptionsExecution& options) {
    int maitre = -1, esclave = -1;
    if (openpty(&maitre, &esclave, nullptr, nullptr, nullptr) != 0) std::abort();
    termios reglages{};
    if (tcgetattr(esclave, &reglages) != 0) std::abort();
    reglages.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // "\n" reste "\n" à l'écran
    if (options.echonl) reglages.c_lflag |= ECHONL;
    if (tcsetattr(esclave, TCSANOW, &reglages) != 0) std::abort();
    Enfant enfant;
    enfant.pid = fork();
    if (enfant.pid == 0) {
        if (login_tty(esclave) != 0) _exit(126);
        lancerProgramme(dossier, options);
    }
    close(esclave);
    enfant.entree = dup(maitre);
    enfant.sortie = dup(maitre);
    enfant.maitre = maitre;
    return enfant;
}

// Côté maître, tcgetattr donne les réglages de l'esclave, même après sa fermeture.
bool drapeauActif(int maitre, tcflag_t drapeau) {
    termios reglages{};
    return tcgetattr(maitre, &reglages) == 0 && (reglages.c_lflag & drapeau) != 0;
}

bool echoActif(int maitre) { return drapeauActif(maitre, ECHO); }

Enfant demarrer(const std::filesystem::path& dossier, const OptionsExecution& options) {
    if (options.terminal) return demarrerTerminal(dossier, options);
    int tubeEntree[2], tubeSortie[2], tubeErreur[2];
    if (pipe(tubeEntree) != 0 || pipe(tubeSortie) != 0 || pipe(tubeErreur) != 0) std::abort();
    Enfant enfant;
    enfant.pid = fork();
    if (enfant.pid == 0) lancerEnfant(dossier, tubeEntree, tubeSortie, tubeErreur, options);
    close(tubeEntree[0]);
    close(tubeSortie[1]);
    close(tubeErreur[1]);
    enfant.entree = tubeEntree[1];
    enfant.sortie = tubeSortie[0];
    if (options.fusionner) {
        close(tubeErreur[0]);
    } else {
        enfant.erreur = tubeErreur[0];
    }
    return enfant;
}

void fermer(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Écrit tout ou abandonne (le programme peut s'être arrêté avant de tout lire).
void envoyer(Enfant& enfant, const std::string& texte) {
    size_t fait = 0;
    while (enfant.entree >= 0 && fait < texte.size()) {
        ssize_t n = write(enfant.entree, texte.data() + fait, texte.size() - fait);
        if (n <= 0) {
            fermer(enfant.entree);
            return;
        }
        fait += static_cast<size_t>(n);
    }
}

// Lit les deux tubes jusqu'à ce que `assez` soit vrai ou que tout soit fermé.
// Rend faux si le délai est dépassé.
template <typename Assez>
bool recevoir(Enfant& enfant, Execution& resultat, Assez assez,
              std::chrono::steady_clock::time_point limite) {
    while (!assez() && (enfant.sortie >= 0 || enfant.erreur >= 0)) {
        auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now());
        if (reste.count() <= 0) return false;
        pollfd attente[2] = {{enfant.sortie, POLLIN, 0}, {enfant.erreur, POLLIN, 0}};
        if (poll(attente, 2, static_cast<int>(reste.count())) < 0) return false;
        int* fds[2] = {&enfant.sortie, &enfant.erreur};
        std::string* cibles[2] = {&resultat.sortie, &resultat.erreur};
        for (int i = 0; i < 2; ++i) {
            if (*fds[i] < 0 || attente[i].revents == 0) continue;
            char tampon[4096];
            ssize_t n = read(*fds[i], tampon, sizeof tampon);
            if (n <= 0) {
                fermer(*fds[i]);
            } else {
                cibles[i]->append(tampon, static_cast<size_t>(n));
                if (cibles[i]->size() > SORTIE_MAX) return false;
            }
        }
    }
    return true;
}

int attendreFin(pid_t pid, bool aTemps) {
    if (!aTemps) kill(pid, SIGKILL);
    int etat = 0;
    waitpid(pid, &etat, 0);
    if (!aTemps) return -1;
    if (WIFEXITED(etat)) return WEXITSTATUS(etat);
    return 128 + WTERMSIG(etat);
}

// Joue les étapes ; faux si le texte de l'une d'elles ne paraît pas à temps.
bool jouerEtapes(Enfant& enfant, const std::filesystem::path& dossier,
                 const std::vector<Etape>& etapes, Execution& resultat,
                 std::chrono::steady_clock::time_point limite) {
    size_t vu = 0;  // la sortie déjà consommée par les étapes précédentes
    for (const Etape& e : etapes) {
        auto trouve = [&] { return resultat.sortie.find(e.attendu, vu) != std::string::npos; };
        if (!recevoir(enfant, resultat, trouve, limite) || !trouve()) return false;
        vu = resultat.sortie.find(e.attendu, vu) + e.attendu.size();
        if (!e.pasEncore.empty() && resultat.sortie.find(e.pasEncore, vu) != std::string::npos)
            return false;
        if (enfant.maitre >= 0) resultat.echoAuxEtapes.push_back(echoActif(enfant.maitre));
        if (e.signal != 0) kill(enfant.pid, e.signal);
        if (e.fermerSortie) fermer(enfant.sortie);
        if (e.agir) e.agir(dossier);
        envoyer(enfant, e.envoi);
    }
    return true;
}

// Les sessions de ce processus lancées et pas encore finies.
int& sessionsEnCours() {
    static int nombre = 0;
    return nombre;
}

// MAGASIN_DEUX_MONTAGES=A:B : deux montages d'un même partage réseau, comme deux
// machines ; les dossiers des tests sont sous A (TMPDIR=A). Une session lancée
// pendant une autre (depuis une étape) joue sur l'autre montage ; des sessions
// lancées ensemble, chacune de son processus, se répartissent entre les deux.
std::filesystem::path vueDe(const std::filesystem::path& dossier, int profondeur) {
    const char* montages = std::getenv("MAGASIN_DEUX_MONTAGES");
    if (montages == nullptr || (profondeur + getpid()) % 2 == 0) return dossier;
    const std::string textes(montages);
    const size_t separation = textes.find(':');
    const std::string a = textes.substr(0, separation), b = textes.substr(separation + 1);
    const std::string chemin = dossier.string();
    if (separation == std::string::npos || chemin.compare(0, a.size(), a) != 0) return dossier;
    return b + chemin.substr(a.size());
}

}  // namespace

bool journalPrive() {
    if (geteuid() != 0) return false;
    const pid_t enfant = fork();
    if (enfant == 0) _exit(journalAlui("-") ? 0 : 1);
    int etat = 0;
    return waitpid(enfant, &etat, 0) == enfant && WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
}

Execution executer(const std::filesystem::path& dossier, const std::string& entree,
                   const OptionsExecution& options) {
    signal(SIGPIPE, SIG_IGN);
    struct Compte {
        int profondeur = sessionsEnCours()++;
        ~Compte() { --sessionsEnCours(); }
    } compte;
    Enfant enfant = demarrer(vueDe(dossier, compte.profondeur), options);
    auto limite = std::chrono::steady_clock::now() + options.delai;
    Execution resultat;
    envoyer(enfant, entree);
    bool aTemps = jouerEtapes(enfant, dossier, options.etapes, resultat, limite);
    fermer(enfant.entree);
    auto jamais = [] { return false; };  // lire jusqu'à la fermeture de la sortie
    if (aTemps) aTemps = recevoir(enfant, resultat, jamais, limite);
    fermer(enfant.sortie);
    fermer(enfant.erreur);
    if (enfant.maitre >= 0) {
        resultat.echoFinal = echoActif(enfant.maitre);
        resultat.echonlFinal = drapeauActif(enfant.maitre, ECHONL);
    }
    fermer(enfant.maitre);
    resultat.statut = attendreFin(enfant.pid, aTemps);
    return resultat;
}
