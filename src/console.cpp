#include "console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "types_communs.h"

namespace {

// L'entrée standard vue comme flux de jetons. Le reste en attente prolonge le
// tampon de stdio : comme lui il appartient au processus, pas à une interface.
Flux& entree() {
    static Flux flux{stdin, {}};
    return flux;
}

bool estBlanc(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void oublierReste(Flux& flux) {
    flux.reste.clear();
    flux.pris = 0;
}

// Met dans flux.reste, à partir de flux.pris, le jeton à lire : la fin en
// attente d'un jeton entamé, sinon le jeton suivant du fichier. Le délimiteur
// qui suit un jeton reste dans le fichier : viderLigne doit encore y trouver la
// fin de la ligne du jeton.
Lecture jetonCourant(Flux& flux) {
    if (flux.pris < flux.reste.size()) return Lecture::valeur;
    oublierReste(flux);
    std::string& jeton = flux.reste;
    int c;
    do {
        c = std::getc(flux.fichier);
    } while (c != EOF && estBlanc(c));
    if (c == EOF) return std::ferror(flux.fichier) ? Lecture::erreur : Lecture::fin;
    do {
        jeton.push_back(static_cast<char>(c));
        c = std::getc(flux.fichier);
    } while (c != EOF && !estBlanc(c));
    if (c != EOF) {
        std::ungetc(c, flux.fichier);
    } else if (std::ferror(flux.fichier)) {
        oublierReste(flux);  // un jeton coupé par l'erreur n'est pas un jeton
        return Lecture::erreur;
    }
    return Lecture::valeur;
}

// Convertit le plus long début valide du jeton ; la suite reste à lire. Elle
// est lue en place : la recopier à chaque lecture rendrait quadratique un long
// jeton lu par petits morceaux (0+0+0... au menu).
// `convertir(debut, &fin, valeur)` rend faux pour une valeur refusée.
template <typename T, typename Convertir>
Lecture lireNombre(Flux& flux, T& valeur, Convertir convertir) {
    Lecture issue = jetonCourant(flux);
    if (issue != Lecture::valeur) return issue;
    const char* debut = flux.reste.c_str() + flux.pris;
    char* fin = nullptr;
    T lu{};
    if (!convertir(debut, &fin, lu) || fin == debut) return Lecture::refus;
    flux.pris += static_cast<size_t>(fin - debut);
    valeur = lu;
    return Lecture::valeur;
}

// Les signaux qui terminent le processus : pendant une lecture sans écho, leur
// gestionnaire rétablit l'écho avant de les laisser agir.
constexpr int SIGNAUX_FIN[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
using Gestionnaires = struct sigaction[std::size(SIGNAUX_FIN)];

// Les réglages du terminal d'avant la coupure de l'écho. Ils ne peuvent être que
// l'état du processus : le gestionnaire de signal et la fin du processus
// (atexit) n'ont pas d'autre moyen de les retrouver. Type simple, mis à zéro
// avant toute exécution : le lire dans un gestionnaire de signal est sûr.
struct EchoCoupe {
    termios avant;
    volatile sig_atomic_t coupe;
    bool finInscrite;
};

EchoCoupe& echoCoupe() {
    static EchoCoupe etat;
    return etat;
}

void retablirEcho() {
    EchoCoupe& etat = echoCoupe();
    if (etat.coupe) tcsetattr(STDIN_FILENO, TCSANOW, &etat.avant);
}

// Le programme n'installe pas d'autre gestionnaire : l'action d'origine de ces
// signaux est celle par défaut.
void surSignalFin(int signal) {
    retablirEcho();
    struct sigaction parDefaut {};
    parDefaut.sa_handler = SIG_DFL;
    sigaction(signal, &parDefaut, nullptr);
    raise(signal);  // bloqué jusqu'au retour du gestionnaire, puis fatal
}

void couperEcho(const termios& avant, Gestionnaires& anciens) {
    EchoCoupe& etat = echoCoupe();
    etat.avant = avant;
    etat.coupe = 1;
    if (!etat.finInscrite) etat.finInscrite = std::atexit(retablirEcho) == 0;
    struct sigaction action {};
    action.sa_handler = surSignalFin;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(SIGNAUX_FIN); ++i) {
        sigaction(SIGNAUX_FIN[i], nullptr, &anciens[i]);
        // Un signal ignoré (nohup) le reste.
        if (anciens[i].sa_handler != SIG_IGN) sigaction(SIGNAUX_FIN[i], &action, nullptr);
    }
    termios sansEcho = avant;
    sansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    // TCSANOW et non TCSAFLUSH : les réponses déjà tapées restent à lire.
    tcsetattr(STDIN_FILENO, TCSANOW, &sansEcho);
}

void remettreEcho(const Gestionnaires& anciens) {
    retablirEcho();
    echoCoupe().coupe = 0;
    for (size_t i = 0; i < std::size(SIGNAUX_FIN); ++i)
        sigaction(SIGNAUX_FIN[i], &anciens[i], nullptr);
}

}  // namespace

Lecture lire(Flux& flux, int32_t& valeur) {
    return lireNombre(flux, valeur, [](const char* debut, char** fin, int32_t& lu) {
        long long v = std::strtoll(debut, fin, 10);  // déjà saturé à 64 bits
        constexpr long long min = std::numeric_limits<int32_t>::min();
        constexpr long long max = std::numeric_limits<int32_t>::max();
        lu = static_cast<int32_t>(v < min ? min : (v > max ? max : v));
        return true;
    });
}

Lecture lire(Flux& flux, float& valeur) {
    return lireNombre(flux, valeur, [](const char* debut, char** fin, float& lu) {
        lu = std::strtof(debut, fin);
        return std::isfinite(lu);
    });
}

Lecture lire(Flux& flux, double& valeur) {
    return lireNombre(flux, valeur, [](const char* debut, char** fin, double& lu) {
        lu = std::strtod(debut, fin);
        return std::isfinite(lu);
    });
}

Lecture lire(Flux& flux, std::string& mot) {
    Lecture issue = jetonCourant(flux);
    if (issue == Lecture::valeur) mot.assign(flux.reste, flux.pris);
    oublierReste(flux);
    return issue;
}

template <typename T>
bool lireEntree(T& valeur) {
    std::fflush(stdout);
    Lecture issue = lire(entree(), valeur);
    if (issue == Lecture::fin || issue == Lecture::erreur) {
        ecrireErreur("\nFin de l'entrée standard : arrêt sans sauvegarde.\n");
        std::exit(SORTIE_FIN_ENTREE);
    }
    return issue == Lecture::valeur;
}

template bool lireEntree(int32_t&);
template bool lireEntree(float&);
template bool lireEntree(double&);
template bool lireEntree(std::string&);

bool lireEntree(MotSecret& secret) {
    termios avant{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &avant) != 0)
        return lireEntree(secret.mot);
    Gestionnaires anciens{};
    // Coupé avant que lireEntree vide la sortie : l'invite n'est visible
    // qu'une fois l'écho coupé, rien de tapé après elle ne s'affiche.
    couperEcho(avant, anciens);
    bool lu = lireEntree(secret.mot);
    remettreEcho(anciens);
    std::fputc('\n', stdout);
    return lu;
}

void viderLigne() {
    oublierReste(entree());
    std::fflush(stdout);
    int c;
    do {
        c = std::getc(stdin);
    } while (c != EOF && c != '\n');
}

void ecrireErreur(const char* texte) {
    std::fflush(stdout);
    std::fputs(texte, stderr);
}

void ecrireErreurFormat(const char* format, ...) {
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void rapportErreurSysteme(const char* prefixe) {
    int cause = errno;  // fflush pourrait la changer
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", prefixe, std::strerror(cause));
}
