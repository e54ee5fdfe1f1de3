// Le terminal de l'entrée standard : l'écho coupé le temps d'une lecture
// secrète, toujours rétabli.
#pragma once

#include <signal.h>

#include <array>

// Les signaux qui terminent le processus : pendant que l'écho est coupé, leur
// gestionnaire le rétablit avant de les laisser agir.
inline constexpr std::array<int, 4> SIGNAUX_FIN = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ce que couperEcho a remplacé, rendu par remettreEcho.
struct EchoSuspendu {
    std::array<struct sigaction, SIGNAUX_FIN.size()> anciens;
    bool coupe;
};

// Coupe l'écho quand l'entrée standard est un terminal (rien sinon, `coupe`
// restant faux). Les réponses déjà tapées restent à lire. L'écho revient aussi
// si le processus se termine, ou reçoit l'un des SIGNAUX_FIN, avant remettreEcho.
void couperEcho(EchoSuspendu& suspendu);

// Rétablit l'écho et les gestionnaires de signaux d'avant couperEcho.
void remettreEcho(EchoSuspendu& suspendu);
