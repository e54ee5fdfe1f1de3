// Le dossier de travail des tests qui appellent le code : les chemins des données
// sont relatifs (donnee/...), si bien que chaque test entre dans un dossier
// temporaire neuf, avec son sous-dossier donnee/, et en ressort à la fin.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dossier_temporaire.h"
#include "types_communs.h"

// Chaque fichier de tests en fait sa suite sous un nom à lui (using Suite =
// DansDossierNeuf;), ou en dérive une fixture avec ses propres aides.
class DansDossierNeuf : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    DossierTemporaire dossier_;
    // Le dossier des données que le test passe au code : donnee/ du dossier neuf.
    const Dossier donnee_{.base = AT_FDCWD, .nom = CHEMIN_DONNEE};

  private:
    std::filesystem::path ancien_;
};
