// La sortie standard et le statut de fin : une écriture ratée plus tôt compte,
// même quand le dernier vidage réussit.
#include "sortie.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "types_communs.h"

namespace {

// Dans un enfant : la sortie standard échoue une fois (descripteur fermé), puis
// retrouve /dev/null, où le vidage suivant réussit. Rend le statut de fin que
// l'enfant a calculé et ce qu'il a écrit sur l'erreur standard.
std::pair<int, std::string> statutApresUnEchec() {
    int tube[2];
    if (pipe(tube) != 0) return {-1, "pipe"};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tube[1], 2);
        close(1);
        std::fputs("perdu", stdout);
        std::fflush(stdout);  // EBADF : l'indicateur d'erreur du flux reste levé
        const int nul = open("/dev/null", O_WRONLY);
        dup2(nul, 1);
        _exit(statutDeFin(SORTIE_NORMALE));
    }
    close(tube[1]);
    std::string erreur;
    char tampon[256];
    for (ssize_t n; (n = read(tube[0], tampon, sizeof tampon)) > 0;)
        erreur.append(tampon, static_cast<size_t>(n));
    close(tube[0]);
    int etat = 0;
    waitpid(pid, &etat, 0);
    return {WIFEXITED(etat) ? WEXITSTATUS(etat) : -1, erreur};
}

TEST(Sortie, UneEcritureRateePlusTotDonneLeStatutQuatre) {
    const auto [statut, erreur] = statutApresUnEchec();
    EXPECT_EQ(statut, SORTIE_ECHEC_ECRITURE);
    EXPECT_EQ(erreur, "Écriture impossible sur la sortie standard : erreur d'écriture\n");
}

}  // namespace
