// Les nombres écrits sans printf : mêmes octets que snprintf, aux valeurs limites
// comme sur de larges balayages.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "format.h"

namespace {

// Le float écrit en hexadécimal, sa valeur exacte : l'étiquette des cas.
std::string hexa(float valeur) {
    char texte[32];
    std::snprintf(texte, sizeof texte, "%a", static_cast<double>(valeur));
    return texte;
}

std::string deuxDecimales(float valeur) {
    char texte[LONGUEUR_MAX_DEUX_DECIMALES];
    return std::string(texte, formaterDeuxDecimales(valeur, texte));
}

std::string commeSnprintf(float valeur) {
    char texte[64];
    std::snprintf(texte, sizeof texte, "%.2f", static_cast<double>(valeur));
    return texte;
}

TEST(DeuxDecimales, CommeSnprintfAuxValeursLimites) {
    const struct {
        float valeur;
        const char* attendu;
    } cas[] = {
        {0.0f, "0.00"},
        {-0.0f, "-0.00"},
        // Les seules égalités exactes au demi-centième : arrondi au pair.
        {0.125f, "0.12"},
        {0.375f, "0.38"},
        {0.625f, "0.62"},
        {0.875f, "0.88"},
        {-0.125f, "-0.12"},
        {-0.375f, "-0.38"},
        {1.125f, "1.12"},
        {131071.125f, "131071.12"},
        {2097151.375f, "2097151.38"},  // 24 bits significatifs, le dernier pour le 0.125
        // Pas des égalités : la valeur binaire est d'un côté ou de l'autre.
        {1.005f, "1.00"},
        {2.675f, "2.67"},
        {0.005f, "0.00"},
        {0x1.47ae16p-8f, "0.01"},  // le float qui suit 0.005f
        {0.015f, "0.01"},
        {0.995f, "1.00"},
        {99.995f, "100.00"},
        {1234.565f, "1234.56"},
        {0.1f, "0.10"},
        {0.01f, "0.01"},
        {0.004f, "0.00"},
        {-0.004f, "-0.00"},
        {8388607.5f, "8388607.50"},
        // Les entiers, jusqu'aux 39 chiffres de FLT_MAX.
        {16777216.0f, "16777216.00"},
        {16777217.0f, "16777216.00"},  // 2^24 + 1 n'est pas un float
        {16777218.0f, "16777218.00"},
        {1e10f, "10000000000.00"},
        {1e19f, "9999999980506447872.00"},
        {0x1p63f, "9223372036854775808.00"},
        {0x1.fffffep63f, "18446742974197923840.00"},  // 20 chiffres, encore sur 64 bits
        {0x1p64f, "18446744073709551616.00"},
        {FLT_MAX, "340282346638528859811704183484516925440.00"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.00"},
        // Minuscules : normal, sous-normaux.
        {FLT_MIN, "0.00"},
        {-FLT_MIN, "-0.00"},
        {std::bit_cast<float>(0x007fffffu), "0.00"},
        {std::numeric_limits<float>::denorm_min(), "0.00"},
        {-std::numeric_limits<float>::denorm_min(), "-0.00"},
        // Non finis : la glibc écrit le signe d'un NaN.
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {std::bit_cast<float>(0x7fc00000u), "nan"},
        {std::bit_cast<float>(0xffc00000u), "-nan"},
        {std::bit_cast<float>(0x7f800001u), "nan"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(deuxDecimales(c.valeur), c.attendu) << hexa(c.valeur);
        EXPECT_EQ(commeSnprintf(c.valeur), c.attendu) << "snprintf " << hexa(c.valeur);
    }
}

// Les premiers octets qui diffèrent de snprintf arrêtent le balayage.
void verifierDeuxDecimales(float valeur) {
    char obtenu[LONGUEUR_MAX_DEUX_DECIMALES];
    char attendu[64];
    const size_t longueur = formaterDeuxDecimales(valeur, obtenu);
    std::snprintf(attendu, sizeof attendu, "%.2f", static_cast<double>(valeur));
    ASSERT_EQ(std::string_view(obtenu, longueur), std::string_view(attendu)) << hexa(valeur);
}

TEST(DeuxDecimales, CommeSnprintfSurTousLesMotifsDeBitsAUnPasPremier) {
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 9973) {
        verifierDeuxDecimales(std::bit_cast<float>(static_cast<uint32_t>(bits)));
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(DeuxDecimales, CommeSnprintfSurLesMontantsAuMillieme) {
    for (int32_t n = -1'000'000; n <= 1'000'000; ++n) {
        verifierDeuxDecimales(static_cast<float>(n) / 1000.0f);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(Entier, CommeSnprintf) {
    // clang-format off
    const int32_t cas[] = {
        0, 1, -1, 9, 10, -10, 99, 100,                  // passages à 2 et 3 chiffres
        123456789, 999999999, 1000000000, -1000000000,  // passage à 10 chiffres
        INT32_MAX, INT32_MIN, INT32_MIN + 1,            // -INT32_MIN ne tient pas sur 32 bits
    };
    // clang-format on
    for (int32_t valeur : cas) {
        char obtenu[LONGUEUR_MAX_ENTIER];
        char attendu[16];
        std::snprintf(attendu, sizeof attendu, "%d", valeur);
        EXPECT_EQ(std::string_view(obtenu, formaterEntier(valeur, obtenu)), attendu) << valeur;
    }
}

}  // namespace
