// Le décalage de lettres qui chiffre le mot de passe responsable.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "responsable.h"

namespace {

constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();

TEST(DecalageDeLettres, ChaqueLettreAvanceDansSaCasse) {
    struct {
        const char* mot;
        int32_t decalage;
        const char* attendu;
    } cas[] = {
        {"patron", 3, "sdwurq"},  // le mot de passe d'exemple
        {"xyzXYZ", 3, "abcABC"},
        {"abcABC", 0, "abcABC"},
        {"abcABC", 26, "abcABC"},
        {"abcABC", 29, "defDEF"},
        {"abcABC", 53, "bcdBCD"},
        {"a1-b!.Z9", 1, "b1-c!.A9"},  // chiffres et ponctuation intacts
        {"éàb", 1, "éàc"},            // les octets des caractères accentués restent tels quels
        {"\xe1\xc1", 1, "\xe1\xc1"},  // 0xE1 et 0xC1 sont négatifs en signé, pas des lettres
        {"", 5, ""},
        // Décalage négatif d'un fichier modifié à la main : la somme négative
        // donne un reste négatif, donc un octet sous « a » ou « A ».
        {"abcxyz", -3, "^_`uvw"},
        {"ABCXYZ", -3, ">?@UVW"},
        {"az", -26, "a`"},
        {"aZ", -27, "`?"},
        // Près du plus grand int32 la somme repasse par les négatifs : d'abord
        // pour « z », puis pour « b ».
        {"abz", MAX - 25, "yzx"},
        {"abz", MAX - 24, "zaI"},
        {"abz", MAX, "xIa"},
        {"ABZ", MAX, "X)A"},
        {"aAz", MIN, "I)H"},
    };
    for (const auto& c : cas) {
        std::string mot = c.mot;
        chiffrementCesar(mot, c.decalage);
        EXPECT_EQ(mot, c.attendu) << c.mot << " / " << c.decalage;
        // La connexion chiffre le mot tapé : le même sens, pas l'inverse.
        std::string tape = c.mot;
        dechiffrerCesar(tape, c.decalage);
        EXPECT_EQ(tape, c.attendu) << "dechiffrerCesar " << c.mot << " / " << c.decalage;
    }
}

}  // namespace
