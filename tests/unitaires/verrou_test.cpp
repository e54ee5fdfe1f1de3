// Le verrou vérifié avant qu'on s'y fie : tenu, perdu (comme par un serveur de
// fichiers redémarré), perdu puis pris par un autre terminal, jamais pris, ou
// dont le fichier a disparu.
#include "verrou.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dans_dossier_neuf.h"

namespace {

using VerrouVerifie = DansDossierNeuf;

// Retire le verrou que tient `verrou`, sans fermer son descripteur : ce que fait
// un serveur qui l'oublie.
bool oublier(const Verrou& verrou) {
    struct flock retrait {};
    retrait.l_type = F_UNLCK;
    retrait.l_whence = SEEK_SET;
    retrait.l_start = verrou.octet;
    retrait.l_len = 1;
    return fcntl(verrou.descripteur, F_OFD_SETLK, &retrait) == 0;
}

TEST_F(VerrouVerifie, ChaqueEtatDuVerrou) {
    Verrou visite;
    ASSERT_TRUE(reussi(prendreVerrouVisite(donnee_, 7, visite)));
    EXPECT_TRUE(reussi(verifierVerrou(visite)));

    ASSERT_TRUE(oublier(visite));
    Erreur vu = verifierVerrou(visite);
    EXPECT_EQ(vu.quoi, Quoi::verrouPerdu);
    EXPECT_EQ(vu.detail, "donnee/.verrou : verrou perdu");

    // La seconde description voit alors un verrou, qui n'est pas le sien.
    Verrou autre;
    ASSERT_TRUE(reussi(prendreVerrouVisite(donnee_, 7, autre)));
    vu = verifierVerrou(visite);
    EXPECT_EQ(vu.quoi, Quoi::verrouPerdu);
    EXPECT_EQ(vu.detail, "donnee/.verrou : verrou pris par un autre terminal");
    EXPECT_TRUE(reussi(verifierVerrou(autre)));
    rendreVerrou(autre);
    rendreVerrou(visite);

    vu = verifierVerrou(Verrou{});
    EXPECT_EQ(vu.quoi, Quoi::sansVerrou);
    EXPECT_EQ(vu.detail, "donnee/.verrou : verrou non pris");

    // Le verrou des sauvegardes de même ; son fichier disparu ne porte plus rien.
    Verrou sauvegarde;
    ASSERT_TRUE(reussi(prendreVerrouSauvegarde(donnee_, sauvegarde)));
    EXPECT_TRUE(reussi(verifierVerrou(sauvegarde)));
    std::filesystem::remove(ici("donnee/.verrou"));
    vu = verifierVerrou(sauvegarde);
    EXPECT_EQ(vu.quoi, Quoi::verrouPerdu);
    EXPECT_EQ(vu.detail, "donnee/.verrou : No such file or directory");
    rendreVerrou(sauvegarde);
}

}  // namespace
