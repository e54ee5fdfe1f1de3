// La sortie standard et le statut de fin : une écriture ratée plus tôt compte,
// même quand le dernier vidage réussit.
#include "sortie.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "capture.h"
#include "types_communs.h"

namespace {

// Dans un enfant : la sortie standard échoue une fois (descripteur fermé), puis
// retrouve /dev/null, où le vidage suivant réussit. L'enfant finit avec le statut
// de fin qu'il a calculé.
int statutApresUnEchec() {
    close(1);
    std::fputs("perdu", stdout);
    std::fflush(stdout);  // EBADF : l'indicateur d'erreur du flux reste levé
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, 1);
    return statutDeFin(SORTIE_NORMALE);
}

TEST(Sortie, UneEcritureRateePlusTotDonneLeStatutQuatre) {
    const FinEnfant fin = dansUnEnfant(statutApresUnEchec);
    EXPECT_EQ(fin.statut, SORTIE_ECHEC_ECRITURE);
    EXPECT_EQ(fin.erreur, "Écriture impossible sur la sortie standard : erreur d'écriture\n");
}

}  // namespace
