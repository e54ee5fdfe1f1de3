// Lecture des jetons : plus long début valide, reste en attente, saturation,
// refus des valeurs non finies.
#include "entree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Fait les lectures décrites par `genres` (i entier, f décimal, d décimal 64 bits,
// m mot) sur `entree` et décrit leurs issues : « i:12 m:abc f:refus fin ».
std::string lectures(const std::string& entree, const std::string& genres,
                     bool jetonsEntiers = false, bool virgule = false) {
    std::string texte = entree;
    // fmemopen refuse un tampon vide.
    std::FILE* fichier =
        entree.empty() ? std::fopen("/dev/null", "r") : fmemopen(texte.data(), texte.size(), "r");
    Flux flux{.fichier = fichier,
              .reste = {},
              .jetonsEntiers = jetonsEntiers,
              .virguleDecimale = virgule};
    std::string issues;
    for (char genre : genres) {
        char valeur[64] = "";
        Lecture issue = Lecture::erreur;
        std::string mot;
        if (genre == 'i') {
            int32_t v = 0;
            issue = lire(flux, v);
            std::snprintf(valeur, sizeof valeur, "%d", v);
        } else if (genre == 'f') {
            float v = 0;
            issue = lire(flux, v);
            std::snprintf(valeur, sizeof valeur, "%g", v);
        } else if (genre == 'd') {
            double v = 0;
            issue = lire(flux, v);
            std::snprintf(valeur, sizeof valeur, "%g", v);
        } else {
            issue = lire(flux, mot);
        }
        if (!issues.empty()) issues += ' ';
        if (issue == Lecture::fin) {
            issues += "fin";
        } else {
            issues += std::string(1, genre) + ":";
            if (issue == Lecture::refus)
                issues += "refus";
            else
                issues += genre == 'm' ? mot : valeur;
        }
    }
    std::fclose(fichier);
    return issues;
}

struct Cas {
    const char* entree;
    const char* genres;
    const char* attendu;
};

// Sans la virgule décimale, celle des fichiers.
TEST(LectureJetons, PrendLePlusLongDebutValideEtGardeLeReste) {
    const Cas cas[] = {
        {"12abc", "im", "i:12 m:abc"},
        {"12abc 5", "imi", "i:12 m:abc i:5"},
        {"1.5", "if", "i:1 f:0.5"},
        {"1,5", "fm", "f:1 m:,5"},
        {"2 7\n", "ii", "i:2 i:7"},
        {"  \n\t 2\n", "ii", "i:2 fin"},
        {"+7 -3", "ii", "i:7 i:-3"},
        {"007", "i", "i:7"},
        {"1e3 1E-2", "ff", "f:1000 f:0.01"},
        {"0x1p3", "f", "f:8"},
        {"1e", "fm", "f:1 m:e"},
        {"1.5e+x", "fm", "f:1.5 m:e+x"},
        {".5", "f", "f:0.5"},
        {"1e39", "d", "d:1e+39"},
        {"1e-60", "f", "f:0"},
        {"h\xc3\xa9llo monde", "mm", "m:h\xc3\xa9llo m:monde"},
        {"", "imf", "fin fin fin"},
        {" \n\t\n", "m", "fin"},
    };
    for (const Cas& c : cas) EXPECT_EQ(lectures(c.entree, c.genres), c.attendu) << c.entree;
}

TEST(LectureJetons, SatureLesEntiersHorsDes32Bits) {
    const Cas cas[] = {
        {"2147483647 -2147483648", "ii", "i:2147483647 i:-2147483648"},
        {"2147483648 -2147483649", "ii", "i:2147483647 i:-2147483648"},
        {"99999999999999999999999 -99999999999999999999999", "ii", "i:2147483647 i:-2147483648"},
    };
    for (const Cas& c : cas) EXPECT_EQ(lectures(c.entree, c.genres), c.attendu) << c.entree;
}

// Un jeton refusé reste entier dans le flux : la lecture d'un mot le retrouve.
TEST(LectureJetons, RefuseCeQuiNEstPasUnNombreFini) {
    const Cas cas[] = {
        {"x", "im", "i:refus m:x"},
        {"-", "im", "i:refus m:-"},
        {".5", "im", "i:refus m:.5"},
        {"abc", "fm", "f:refus m:abc"},
        {",5", "fm", "f:refus m:,5"},
        {"inf", "fm", "f:refus m:inf"},
        {"-infinity", "dm", "d:refus m:-infinity"},
        {"nan", "fm", "f:refus m:nan"},
        {"nan(12)", "dm", "d:refus m:nan(12)"},
        {"1e39", "fm", "f:refus m:1e39"},
        {"1e400", "dm", "d:refus m:1e400"},
    };
    for (const Cas& c : cas) EXPECT_EQ(lectures(c.entree, c.genres), c.attendu) << c.entree;
}

// À l'entrée standard, la virgule vaut le point là où un point serait pris et que le
// nombre n'en a pas encore ; les entiers ne la connaissent pas.
TEST(LectureJetons, AvecLaVirguleDecimale) {
    const Cas cas[] = {
        {"6,75", "f", "f:6.75"},
        {"100,50", "d", "d:100.5"},
        {",5", "f", "f:0.5"},
        {"-,5", "f", "f:-0.5"},
        {"+,5", "d", "d:0.5"},
        {"1,5e2", "f", "f:150"},
        {"0x1,8", "f", "f:1.5"},
        {"1, x", "fm", "f:1 m:x"},  // la virgule prise, comme le point de « 1. »
        {"1.5,3", "ff", "f:1.5 f:0.3"},
        {"1,5,3", "ff", "f:1.5 f:0.3"},
        {"1.,5", "fm", "f:1 m:,5"},
        {"1e5,3", "fm", "f:100000 m:,3"},
        {"1,5", "im", "i:1 m:,5"},
        {",", "fm", "f:refus m:,"},
        {"-,", "dm", "d:refus m:-,"},
        {",,5", "fm", "f:refus m:,,5"},
        {"x,5", "fm", "f:refus m:x,5"},
        {"3,5e38", "fm", "f:refus m:3,5e38"},  // 3.5e38 n'est pas un float fini
    };
    for (const Cas& c : cas)
        EXPECT_EQ(lectures(c.entree, c.genres, false, true), c.attendu) << c.entree;
}

// Dans un fichier de données, un champ prend son jeton entier ou le refuse : un
// champ manquant ne décale pas les suivants.
TEST(LectureJetons, EnFichierUnChampPrendSonJetonEntier) {
    const Cas cas[] = {
        {"12.00", "im", "i:refus m:12.00"},
        {"7abc", "im", "i:refus m:7abc"},
        {"0,75", "fm", "f:refus m:0,75"},
        {"1.5e+x", "f", "f:refus"},
        {"12 -7 +3", "iii", "i:12 i:-7 i:3"},
        {"0x1p3 2.50 1e3", "ffd", "f:8 f:2.5 d:1000"},
        {"mot", "m", "m:mot"},
    };
    for (const Cas& c : cas) EXPECT_EQ(lectures(c.entree, c.genres, true), c.attendu) << c.entree;
}

// Lit tant que les valeurs lues valent `attendue` ; rend leur nombre.
template <typename T>
int lireTantQue(Flux& flux, T attendue) {
    T v{};
    int lus = 0;
    while (lire(flux, v) == Lecture::valeur && v == attendue) ++lus;
    return lus;
}

// Un long jeton (1 Mio) se lit morceau par morceau jusqu'au bout, chaque lecture
// reprenant où la précédente s'est arrêtée ; recopié à chaque lecture, il rendrait
// la lecture quadratique. « 0+ » : 0, puis +0 à chaque lecture, et le dernier « + »
// reste un mot ; « ,5 » : 0.5 à chaque lecture, sa virgule changée en point puis
// remise.
TEST(LectureJetons, UnLongJetonSeLitParMorceaux) {
    constexpr int n = 1 << 19;
    const struct {
        const char* motif;
        bool virgule;
        const char* reste;  // le dernier mot, vide : la fin
    } cas[] = {{"0+", false, "+"}, {",5", true, ""}};
    for (const auto& c : cas) {
        std::string texte;
        for (int i = 0; i < n; ++i) texte += c.motif;
        std::FILE* fichier = fmemopen(texte.data(), texte.size(), "r");
        Flux flux{.fichier = fichier, .reste = {}, .virguleDecimale = c.virgule};
        const int lus = c.virgule ? lireTantQue(flux, 0.5f) : lireTantQue(flux, int32_t{0});
        std::string reste;
        const Lecture issue = lire(flux, reste);
        std::fclose(fichier);
        EXPECT_EQ(lus, n) << c.motif;
        EXPECT_EQ(issue, *c.reste == '\0' ? Lecture::fin : Lecture::valeur) << c.motif;
        EXPECT_EQ(reste, c.reste) << c.motif;
    }
}

}  // namespace
