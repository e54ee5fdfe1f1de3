// Ce que le code appelé dans le processus du test écrit sur la sortie ou l'erreur
// standard : pendant un appel, ou jusqu'à la fin d'un processus enfant.
#pragma once

#include <functional>
#include <string>

// Ce que `appel` écrit sur le descripteur `fd` (1 ou 2), détourné le temps de
// l'appel vers un fichier temporaire ; les flux stdio sont vidés avant et après.
std::string ecritPendant(int fd, const std::function<void()>& appel);

inline std::string sortieDe(const std::function<void()>& appel) { return ecritPendant(1, appel); }
inline std::string erreurDe(const std::function<void()>& appel) { return ecritPendant(2, appel); }

// La fin d'un enfant : son code de sortie (-1 s'il n'est pas sorti de lui-même)
// et ce qu'il a écrit sur l'erreur standard.
struct FinEnfant {
    int statut;
    std::string erreur;
};

// Joue `corps` dans un processus enfant, son erreur standard dans un tube, puis
// le termine par _exit avec ce que `corps` rend : rien de ce qu'il change (son
// utilisateur, ses descripteurs, l'état d'un flux) ne touche le test.
FinEnfant dansUnEnfant(const std::function<int()>& corps);
