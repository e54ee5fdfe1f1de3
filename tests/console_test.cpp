// Lecture des jetons : plus long début valide, reste en attente, saturation,
// refus des valeurs non finies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "console.h"

namespace {

// Fait les lectures décrites par `genres` (i entier, f décimal, d décimal 64 bits,
// m mot) sur `entree` et décrit leurs issues : « i:12 m:abc f:refus fin ».
std::string lectures(const std::string& entree, const std::string& genres) {
    std::string texte = entree;
    // fmemopen refuse un tampon vide.
    std::FILE* fichier = entree.empty() ? std::fopen("/dev/null", "r")
                                        : fmemopen(texte.data(), texte.size(), "r");
    Flux flux{fichier, {}};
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
            if (issue == Lecture::refus) issues += "refus";
            else issues += genre == 'm' ? mot : valeur;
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

// Un long jeton lu morceau par morceau reste en place dans le flux : recopier
// sa fin à chaque lecture coûterait le carré de sa longueur. Vérifié sans
// chronomètre, la vitesse étant l'affaire de make bench.
TEST(LectureJetons, UnLongJetonLuParMorceauxResteEnPlace) {
    constexpr int n = 100000;
    std::string texte;
    for (int i = 0; i < n; ++i) texte += "0+";  // 0, puis +0 à chaque lecture ; + reste
    std::FILE* fichier = fmemopen(texte.data(), texte.size(), "r");
    Flux flux{fichier, {}};
    int32_t v = -1;
    ASSERT_EQ(lire(flux, v), Lecture::valeur);
    const char* jeton = flux.reste.data();
    int lus = 1;
    bool enPlace = true;
    while (lire(flux, v) == Lecture::valeur && v == 0) {
        ++lus;
        enPlace = enPlace && flux.reste.data() == jeton && flux.reste.size() == texte.size();
    }
    std::fclose(fichier);
    EXPECT_EQ(lus, n);
    EXPECT_TRUE(enPlace);
}

}  // namespace

namespace {

// Joue une saisie sur une entrée standard préparée et rend ce qu'elle a écrit
// sur la sortie standard, suivi de « => » et de la valeur rendue.
template <typename Saisie>
std::string jouer(const std::string& entree, Saisie saisie) {
    char nomEntree[] = "/tmp/saisie-entree-XXXXXX";
    char nomSortie[] = "/tmp/saisie-sortie-XXXXXX";
    int fdEntree = mkstemp(nomEntree);
    int fdSortie = mkstemp(nomSortie);
    if (write(fdEntree, entree.data(), entree.size()) < 0) return "écriture impossible";
    std::freopen(nomEntree, "r", stdin);
    std::fflush(stdout);
    int sortieSauvee = dup(1);
    dup2(fdSortie, 1);
    std::string valeur = "=>" + std::to_string(saisie());
    std::fflush(stdout);
    dup2(sortieSauvee, 1);
    close(sortieSauvee);
    std::ifstream flux(nomSortie, std::ios::binary);
    std::string ecrit{std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
    close(fdEntree);
    close(fdSortie);
    unlink(nomEntree);
    unlink(nomSortie);
    return ecrit + valeur;
}

bool positif(int32_t v) { return v > 0; }
bool unOuDeux(int32_t v) { return v == 1 || v == 2; }
void menu() { std::fputs("MENU\n", stdout); }

// Chaque cas finit sa ligne : rien ne reste en attente pour le suivant.
TEST(FormesDeSaisie, DisposentInviteEtErreurSelonLaForme) {
    struct {
        const char* nom;
        std::string entree;
        std::string (*jouerCas)(const std::string&);
        const char* attendu;
    } cas[] = {
        {"erreur en ligne, sans nouvelle invite", "x 9\n0\n7\n",
         [](const std::string& e) {
             return jouer(e, [] { return saisieErreurLigne<int32_t>("invite\n", positif, "err"); });
         },
         "invite\nerr\nerr\n=>7"},
        {"erreur telle quelle", "x\n-1\n3\n",
         [](const std::string& e) {
             return jouer(e, [] { return saisieErreurTexte<int32_t>("invite ", positif, "err "); });
         },
         "invite err err =>3"},
        {"l'erreur relance", "x\n\n  -4 5\n3\n",
         [](const std::string& e) {
             return jouer(e, [] { return saisieRelance<int32_t>("invite ", positif, "err "); });
         },
         "invite err err =>3"},
        {"invite avant chaque essai", "0\n3 1\n2\n",
         [](const std::string& e) {
             return jouer(e, [] { return saisieInviteRepetee<int32_t>("inv ", unOuDeux, "err "); });
         },
         "inv err inv err inv =>2"},
        {"menu avant chaque essai", "13\nabc\n4\n",
         [](const std::string& e) {
             return jouer(e, [] {
                 return saisieMenuRepete<int32_t>(menu, "inv ", [](int32_t v) { return v < 12; },
                                                  "err ");
             });
         },
         "MENU\ninv MENU\nerr MENU\nerr =>4"},
        {"décimal sans condition", "x\n2.5\n",
         [](const std::string& e) {
             return jouer(e, [] { return saisieRelance<float>("inv ", "err ") * 2; });
         },
         "inv err =>5.000000"},
    };
    for (const auto& c : cas) EXPECT_EQ(c.jouerCas(c.entree), c.attendu) << c.nom;
}

// Après une lecture acceptée, le reste de la ligne attend la lecture suivante.
TEST(FormesDeSaisie, NeJettentRienApresUneLectureAcceptee) {
    EXPECT_EQ(jouer("2 7\n", [] {
                  int32_t a = saisieRelance<int32_t>("a ", "err ");
                  int32_t b = saisieRelance<int32_t>("b ", "err ");
                  viderLigne();
                  return a * 10 + b;
              }),
              "a b =>27");
    // Un refus jette le reste de sa ligne : le 2 est perdu.
    EXPECT_EQ(jouer("7 2\n5\n1\n", [] { return saisieRelance<int32_t>("a ", unOuDeux, "err "); }),
              "a err err =>1");
}

}  // namespace
