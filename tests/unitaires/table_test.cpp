// Les tables en colonnes parallèles : bornes des lignes, recherches, retrait
// d'une ligne.
#include "table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(Table, LesRecherchesNeLisentQueLesLignesBornees) {
    const struct {
        int32_t nb, borne;
    } bornes[] = {
        {-1, 0},  // fichier non ouvert
        {std::numeric_limits<int32_t>::min(), 0},
        {0, 0},
        {4, 4},
        {CAPACITE_TABLE, CAPACITE_TABLE},
        {1000, CAPACITE_TABLE},
    };
    for (const auto& c : bornes) EXPECT_EQ(bornerLignes(c.nb), c.borne) << c.nb;

    const Colonne<int32_t> colonne = {5, 7, 5, 9};  // puis des zéros
    const struct {
        int32_t valeur, n, attendu;
    } cas[] = {
        {5, 4, 0},
        {7, 4, 1},
        {9, 4, 3},
        {9, 3, -1},
        {8, 4, -1},
        {5, 0, -1},
        {5, -1, -1},
        {42, 1000, -1},  // un nombre de lignes au-delà de la colonne n'y
                         // lit pas
        {0, 4, -1},      // 0 n'est qu'au-delà des lignes
        {0, 5, 4},
    };
    for (const auto& c : cas)
        EXPECT_EQ(trouverIndex(c.valeur, colonne, c.n), c.attendu) << c.valeur << "/" << c.n;
    // Sur toute la colonne (le catalogue reçu sans son nombre de lignes) : la
    // première occurrence.
    EXPECT_EQ(trouverIndex(5, colonne, CAPACITE_TABLE), 0);
    EXPECT_EQ(trouverIndex(9, colonne, CAPACITE_TABLE), 3);
    EXPECT_EQ(trouverIndex(8, colonne, CAPACITE_TABLE), -1);
}

TEST(Table, RetirerUneLigneRemonteLesSuivantes) {
    struct {
        int32_t i, nb;
        // Les quatre premières lignes après le retrait ; la dernière des `nb` reste,
        // l'appelant décompte la ligne.
        const char* attendu;
    } cas[] = {
        {0, 4, "2344"},    {1, 4, "1344"},  {3, 4, "1234"},
        {4, 4, "1234"},    {-1, 4, "1234"},  // hors des lignes : rien ne bouge
        {1, 1000, "1345"},                   // jamais au-delà des colonnes
    };
    for (const auto& c : cas) {
        Colonne<int32_t> refs{}, autres{};
        for (int32_t i = 0; i < CAPACITE_TABLE; ++i) refs[i] = autres[i] = i + 1;
        retirerLigne(c.i, c.nb, refs, autres);
        std::string debut;
        for (int32_t i = 0; i < 4; ++i) debut += std::to_string(refs[i]);
        EXPECT_EQ(debut, c.attendu) << c.i << "/" << c.nb;
        EXPECT_EQ(refs, autres) << c.i << "/" << c.nb;
    }
}

}  // namespace
