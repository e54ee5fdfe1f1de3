// L'écriture formatée sans printf : mêmes octets que snprintf (sauf -0.00, écrit
// 0.00), aux valeurs limites comme sur de larges balayages, et l'échec d'écriture
// rapporté.
#include "format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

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

// Le seul écart voulu avec printf : un « -0.00 » (-0, ou un négatif arrondi à zéro)
// s'écrit « 0.00 ». Aucun format du programme ne contient -0.00 en toutes lettres.
std::string sansMoinsZero(std::string texte) {
    for (size_t i = texte.find("-0.00"); i != std::string::npos; i = texte.find("-0.00", i))
        texte.erase(i, 1);
    return texte;
}

std::string commeSnprintf(float valeur) {
    char texte[64];
    std::snprintf(texte, sizeof texte, "%.2f", static_cast<double>(valeur));
    return sansMoinsZero(texte);
}

TEST(DeuxDecimales, CommeSnprintfAuxValeursLimites) {
    const struct {
        float valeur;
        const char* attendu;
    } cas[] = {
        {0.0f, "0.00"},
        {-0.0f, "0.00"},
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
        // Arrondis à zéro, les négatifs perdent leur signe ; à un centime, ils le gardent.
        {-0.005f, "0.00"},
        {-0x1.47ae16p-8f, "-0.01"},
        {-0.01f, "-0.01"},
        {-0.5f, "-0.50"},
        {0.015f, "0.01"},
        {0.995f, "1.00"},
        {99.995f, "100.00"},
        {1234.565f, "1234.56"},
        {0.1f, "0.10"},
        {0.01f, "0.01"},
        {0.004f, "0.00"},
        {-0.004f, "0.00"},
        {8388607.5f, "8388607.50"},
        // Les entiers, jusqu'aux 39 chiffres de FLT_MAX.
        {16777216.0f, "16777216.00"},
        {16777217.0f, "16777216.00"},  // 2^24 + 1 n'est pas un float
        {16777218.0f, "16777218.00"},
        {0x1p32f, "4294967296.00"},  // sur deux mots de 32 bits, le plus bas nul
        {1e10f, "10000000000.00"},
        {1e19f, "9999999980506447872.00"},
        {0x1p63f, "9223372036854775808.00"},
        {0x1.fffffep63f, "18446742974197923840.00"},  // 20 chiffres, encore sur 64 bits
        {0x1p64f, "18446744073709551616.00"},
        {FLT_MAX, "340282346638528859811704183484516925440.00"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.00"},
        // Minuscules : normal, sous-normaux.
        {FLT_MIN, "0.00"},
        {-FLT_MIN, "0.00"},
        {std::bit_cast<float>(0x007fffffu), "0.00"},
        {std::numeric_limits<float>::denorm_min(), "0.00"},
        {-std::numeric_limits<float>::denorm_min(), "0.00"},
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

// Les premiers octets qui diffèrent de snprintf (hors -0.00) arrêtent le balayage.
void verifierDeuxDecimales(float valeur) {
    char obtenu[LONGUEUR_MAX_DEUX_DECIMALES];
    const size_t longueur = formaterDeuxDecimales(valeur, obtenu);
    ASSERT_EQ(std::string_view(obtenu, longueur), commeSnprintf(valeur)) << hexa(valeur);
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

TEST(ValeurImprimee, LeNombreAffiche) {
    const struct {
        float valeur, attendue;
    } cas[] = {
        {13.799f, 13.8f},
        {std::nextafter(13.29f, 14.0f), 13.29f},  // au-dessus de 13.29, affiché 13.29
        {0.125f, 0.12f},                          // égalité : au pair, comme l'affichage
        {0.135f, 0.14f},
        {-0.001f, 0.0f},
        {-1.005f, -1.0f},
        {16777217.0f, 16777216.0f},
        {1e10f, 1e10f},
        {FLT_MAX, FLT_MAX},
        {-FLT_MAX, -FLT_MAX},
        {INFINITY, INFINITY},
    };
    for (const auto& c : cas) EXPECT_EQ(valeurImprimee(c.valeur), c.attendue) << hexa(c.valeur);
    EXPECT_FALSE(std::signbit(valeurImprimee(-0.001f))) << "0.00 se relit +0";
    EXPECT_TRUE(std::isnan(valeurImprimee(NAN)));
}

// Le nombre affiché s'affiche comme la valeur : un minimum affiché, retapé, vaut le
// minimum comparé.
TEST(ValeurImprimee, SAfficheCommeLaValeur) {
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 9973) {
        const float valeur = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isfinite(valeur)) continue;
        ASSERT_EQ(deuxDecimales(valeurImprimee(valeur)), deuxDecimales(valeur)) << hexa(valeur);
    }
    for (int32_t n = -1'000'000; n <= 1'000'000; ++n) {
        const float valeur = static_cast<float>(n) / 1000.0f;
        ASSERT_EQ(deuxDecimales(valeurImprimee(valeur)), deuxDecimales(valeur)) << hexa(valeur);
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

TEST(Format, FautesReconnues) {
    using F = FauteDeFormat;
    const struct {
        const char* format;
        FauteDeFormat attendue;
    } cas[] = {
        // Pour des arguments int32_t, float, const char*, dans cet ordre.
        {"%d\t %.2f\t %s\n", F::aucune},
        {"%d%.2f%s", F::aucune},
        {"100%% : %d %.2f %s %%", F::aucune},
        // Les conversions connues, mais pas dans l'ordre des arguments ou pas autant.
        {"%d %s %.2f", F::argumentDuMauvaisType},
        {"%.2f %d %s", F::argumentDuMauvaisType},
        {"%d %.2f", F::argumentSansConversion},
        {"", F::argumentSansConversion},
        {"%d %.2f %s %d", F::conversionSansArgument},
        // Ce que printf accepterait, mais pas cette écriture.
        {"%i %.2f %s", F::conversionInconnue},
        {"%5d %.2f %s", F::conversionInconnue},
        {"%d %f %s", F::conversionInconnue},
        {"%d %.3f %s", F::conversionInconnue},
        {"%d %.2g %s", F::conversionInconnue},
        {"%d %.2f %ls", F::conversionInconnue},
        // Un % que rien ne complète.
        {"%d %.2f %s %", F::conversionInconnue},
        {"%d %.2f %s %.2", F::conversionInconnue},
    };
    for (const auto& c : cas)
        EXPECT_EQ((fauteDeFormat<int32_t, float, const char*>(c.format)), c.attendue) << c.format;
    // Chaque type d'argument a sa conversion ; les autres types n'en ont aucune.
    EXPECT_EQ(fauteDeFormat<std::string>("%s"), F::aucune);
    EXPECT_EQ(fauteDeFormat<char[4]>("%s"), F::aucune);
    EXPECT_EQ(fauteDeFormat<const int32_t&>("%d"), F::aucune);
    EXPECT_EQ(fauteDeFormat<double>("%+.2f"), F::aucune);
    EXPECT_EQ(fauteDeFormat<double>("%.2f"), F::argumentDuMauvaisType);
    EXPECT_EQ(fauteDeFormat<float>("%+.2f"), F::argumentDuMauvaisType);
    static_assert(!ArgumentDeFormat<long double> && !ArgumentDeFormat<int64_t> &&
                  !ArgumentDeFormat<uint32_t> && !ArgumentDeFormat<char> &&
                  !ArgumentDeFormat<bool> && !ArgumentDeFormat<std::string_view>);
}

std::string ecart(double valeur) {
    char texte[LONGUEUR_MAX_ECART];
    return std::string(texte, formaterEcart(valeur, texte));
}

// Comme printf("%+.2f"), un « -0.00 » devenant « +0.00 ».
std::string ecartCommeSnprintf(double valeur) {
    char texte[400];
    std::snprintf(texte, sizeof texte, "%+.2f", valeur);
    std::string ecrit = texte;
    if (ecrit == "-0.00") ecrit = "+0.00";
    return ecrit;
}

// Un écart est un double : exact à toute valeur, jusqu'aux plus grandes, dont
// l'entier dépasse 128 bits (2 × FLT_MAX, une cagnotte bornée, en est un).
TEST(Ecart, CommeSnprintfPourToutDouble) {
    const double cas[] = {0.0,
                          -0.0,
                          -0.001,
                          0.004,
                          0.005,
                          0.125,
                          -0.125,
                          1.5,
                          -2.99,
                          12.345,
                          0x1p32 + 0.25,
                          0x1p52 - 0.5,  // le plus grand double non entier
                          0x1p52,        // la mantisse × 2^0
                          0x1p53 + 1,
                          0x1p64,
                          0x1p95,
                          0x1p127 + 0x1p80,
                          0x1p128,
                          2.0 * FLT_MAX,
                          -2.0 * FLT_MAX,
                          1e300,
                          0x1p1023,
                          DBL_MAX,
                          -DBL_MAX,
                          DBL_MIN,
                          std::numeric_limits<double>::denorm_min()};
    for (double v : cas)
        EXPECT_EQ(ecart(v), ecartCommeSnprintf(v)) << hexa(static_cast<float>(v)) << " " << v;
    // Balayage des exposants et des mantisses, signes compris.
    uint64_t graine = 0x243f6a8885a308d3;
    for (int i = 0; i < 50000; ++i) {
        graine = graine * 6364136223846793005u + 1442695040888963407u;
        const double v = std::bit_cast<double>(graine);
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(ecart(v), ecartCommeSnprintf(v)) << v;
    }
}

// Non finis, un écart garde son signe, « + » compris, comme printf("%+.2f").
TEST(Ecart, NonFiniGardeSonSigne) {
    const struct {
        double valeur;
        const char* attendu;
    } cas[] = {
        {INFINITY, "+inf"},
        {-INFINITY, "-inf"},
        {std::bit_cast<double>(0x7ff8000000000000u), "+nan"},
        {std::bit_cast<double>(0xfff8000000000000u), "-nan"},
        {std::bit_cast<double>(0x7ff0000000000001u), "+nan"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ecart(c.valeur), c.attendu) << c.attendu;
        EXPECT_EQ(ecartCommeSnprintf(c.valeur), c.attendu) << "snprintf " << c.attendu;
    }
}

// printf ne connaît ni float (promu en double) ni std::string.
int32_t pourPrintf(int32_t valeur) { return valeur; }
double pourPrintf(float valeur) { return valeur; }
double pourPrintf(double valeur) { return valeur; }
const char* pourPrintf(const char* texte) { return texte; }
const char* pourPrintf(const std::string& texte) { return texte.c_str(); }

// Ce que ecrireFormat écrit dans un fichier en mémoire.
template <ArgumentDeFormat... Args>
std::string ecrit(FormatDe<Args...> format, const Args&... args) {
    char* octets = nullptr;
    size_t longueur = 0;
    std::FILE* fichier = open_memstream(&octets, &longueur);
    if (fichier == nullptr) return "open_memstream a échoué";
    const bool reussi = ecrireFormat(fichier, format, args...);
    std::fclose(fichier);
    std::string texte(octets, longueur);
    std::free(octets);
    return reussi ? texte : "ecrireFormat a rendu faux";
}

template <ArgumentDeFormat... Args>
void verifierCommeSnprintf(FormatDe<Args...> format, const Args&... args) {
    // Le 0 de plus, ignoré par snprintf, évite l'avertissement d'un format non
    // littéral sans argument.
    const int taille = std::snprintf(nullptr, 0, format.texte.data(), pourPrintf(args)..., 0);
    std::string attendu(static_cast<size_t>(taille), '\0');
    std::snprintf(attendu.data(), attendu.size() + 1, format.texte.data(), pourPrintf(args)..., 0);
    attendu = sansMoinsZero(attendu);
    EXPECT_EQ(ecrit(format, args...), attendu) << format.texte;
    std::string texte = "avant ";
    ajouterFormat(texte, format, args...);
    EXPECT_EQ(texte, "avant " + attendu) << "ajouterFormat " << format.texte;
}

TEST(Format, CommeSnprintfSurLesFormatsDuProgramme) {
    using namespace std::string_literals;
    const int32_t ref = 1042;
    const float prix = 12.345f;
    const std::string avertissements = "\tDépassement du budget autorisé de 3.50 euros \n";
    const char* nom = "caf\xc3\xa9";
    verifierCommeSnprintf("%d\t %d\t %.2f\t %.2f\n", ref, INT32_MIN, prix, -0.0f);
    // La ligne d'un client dont la cagnotte est un rien sous zéro.
    EXPECT_EQ(ecrit("%d %.2f %d\n", 1, -0.001f, 0), "1 0.00 0\n");
    verifierCommeSnprintf("Prix total à payer: %.2f euros\n", 0.125f);
    // Un écart, puis plus long que le tampon : 2 × DBL_MAX n'existe pas, DBL_MAX si.
    verifierCommeSnprintf("cagnotte %+.2f, %+.2f.\n", 1.5, -2.0 * FLT_MAX);
    verifierCommeSnprintf("%+.2f %+.2f\n", DBL_MAX, -DBL_MAX);
    verifierCommeSnprintf("%d %.2f %d\n", INT32_MAX, FLT_MAX, -1);
    verifierCommeSnprintf("Attention : %s", avertissements);
    verifierCommeSnprintf("Le client %s (%d) : %s.\n", nom, ref, "supprimé");
    verifierCommeSnprintf("Remise de 10%% sur %.2f : %.2f%%\n", prix, -INFINITY);
    // Des %% collés aux conversions et l'un à l'autre.
    verifierCommeSnprintf("%%%d%%%%%s%%%.2f", ref, nom, prix);
    verifierCommeSnprintf("Référence inconnue.\n");
    verifierCommeSnprintf("");
    verifierCommeSnprintf("%s%s", "avant\0apr\xc3\xa8s"s, std::string());
    // Plus long que le tampon d'une écriture : un texte, des nombres, du littéral.
    verifierCommeSnprintf("[%s]\n", std::string(1000, 'x'));
    verifierCommeSnprintf("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", -FLT_MAX, -FLT_MAX, -FLT_MAX,
                          -FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    verifierCommeSnprintf(
        "Un littéral de plus de 256 octets, écrit d'un bloc : 0123456789 0123456789 0123456789 "
        "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 "
        "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789, puis %d.\n",
        12);
}

TEST(Format, PointeurNulEcritCommeLaGlibc) {
    const char* nul = nullptr;
    EXPECT_EQ(ecrit("<%s>", nul), "<(null)>");
}

// /dev/full refuse toute écriture ; sans tampon de flux, l'échec est immédiat.
TEST(Format, EcritureRefuseeRendFaux) {
    std::FILE* plein = std::fopen("/dev/full", "w");
    ASSERT_NE(plein, nullptr);
    std::setvbuf(plein, nullptr, _IONBF, 0);
    EXPECT_FALSE(ecrireFormat(plein, "%d %.2f %d\n", 1, 2.5f, 0)) << "ligne courte";
    EXPECT_FALSE(ecrireFormat(plein, "%s\n", std::string(1000, 'x')))
        << "texte plus long que le tampon";
    std::fclose(plein);
}

}  // namespace
