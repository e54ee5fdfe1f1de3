#include "terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Les réglages du terminal d'avant la coupure de l'écho. Ils ne peuvent être que
// l'état du processus : le gestionnaire de signal et la fin du processus
// (atexit) n'ont pas d'autre moyen de les retrouver. Type simple, mis à zéro
// avant toute exécution : le lire dans un gestionnaire de signal est sûr.
struct Reglages {
    termios avant;
    volatile sig_atomic_t coupe;
    bool finInscrite;
};

Reglages& reglages() {
    static Reglages etat;
    return etat;
}

void retablirReglages() {
    Reglages& etat = reglages();
    // TCSANOW : ce qui a été tapé d'avance pendant la lecture secrète reste à lire.
    if (etat.coupe) tcsetattr(STDIN_FILENO, TCSANOW, &etat.avant);
}

// Le programme n'installe pas d'autre gestionnaire : l'action d'origine de ces
// signaux est celle par défaut.
void surSignalFin(int signal) {
    retablirReglages();
    struct sigaction parDefaut {};
    parDefaut.sa_handler = SIG_DFL;
    sigaction(signal, &parDefaut, nullptr);
    raise(signal);  // bloqué jusqu'au retour du gestionnaire, puis fatal
}

}  // namespace

void couperEcho(EchoSuspendu& suspendu) {
    suspendu.coupe = false;
    termios avant{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &avant) != 0) return;
    Reglages& etat = reglages();
    etat.avant = avant;
    etat.coupe = 1;
    if (!etat.finInscrite) etat.finInscrite = std::atexit(retablirReglages) == 0;
    struct sigaction action {};
    action.sa_handler = surSignalFin;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < SIGNAUX_FIN.size(); ++i) {
        sigaction(SIGNAUX_FIN[i], nullptr, &suspendu.anciens[i]);
        // Un signal ignoré (nohup) le reste.
        if (suspendu.anciens[i].sa_handler != SIG_IGN) sigaction(SIGNAUX_FIN[i], &action, nullptr);
    }
    termios sansEcho = avant;
    sansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    // TCSANOW et non TCSAFLUSH : les réponses déjà tapées restent à lire.
    tcsetattr(STDIN_FILENO, TCSANOW, &sansEcho);
    suspendu.coupe = true;
}

void remettreEcho(EchoSuspendu& suspendu) {
    if (!suspendu.coupe) return;
    retablirReglages();
    reglages().coupe = 0;
    for (size_t i = 0; i < SIGNAUX_FIN.size(); ++i)
        sigaction(SIGNAUX_FIN[i], &suspendu.anciens[i], nullptr);
    suspendu.coupe = false;
}
