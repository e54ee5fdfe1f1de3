// Le dossier des tests qui appellent le code : un dossier temporaire neuf, avec son
// sous-dossier donnee/, que chaque test passe au code, ouvert, comme la caisse lui
// passe le sien ; le dossier courant ne change pas.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dossier_temporaire.h"
#include "types_communs.h"

// Chaque fichier de tests en fait sa suite sous un nom à lui (using Suite =
// DansDossierNeuf;), ou en dérive une fixture avec ses propres aides.
class DansDossierNeuf : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Le chemin de `nom` (« donnee/client.txt »...) dans le dossier neuf.
    std::string ici(const std::string& nom) const;

    DossierTemporaire dossier_;
    // Le dossier neuf ouvert, où le code résout ses chemins, et son donnee/.
    int base_ = -1;
    Dossier donnee_{};
};
