// La fusion d'une sauvegarde : table chargée, en mémoire et sur disque, table
// écrite et rapport.
#include "fusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// A case writes one client per brace, filled by position: {7, 11.5, 1} is numClient 7, cagnotte
// 11.5, etat 1. The tables keep one array per field, so clients() spreads each line over three
// arrays at the same index.
struct LigneClient {
    int32_t numClient;
    float cagnotte;
    int32_t etat;
};

// poids, volume and prix share one type and are filled by position, so two values swapped in a
// case still compile.
struct LigneArticle {
    int32_t ref;
    float poids, volume, prix;
};

// Les clients 1 à `enTete`, cagnotte 0, actifs, puis `lignes`.
ClientTable clients(std::initializer_list<LigneClient> lignes, int32_t enTete = 0) {
    // The braces zero the counter, which ajouter uses as the next free index.
    ClientTable t{};
    // Nothing checks the bound here: a case must not list more lines than the arrays hold. The
    // longest tables below have 98 + 2 = 100.
    auto ajouter = [&](LigneClient l) {
        t.numClient[t.nb] = l.numClient;
        t.cagnotte[t.nb] = l.cagnotte;
        t.etat[t.nb] = l.etat;
        ++t.nb;
    };
    // The numbered clients come first, so enTete = 98 with two lines puts those two at indexes 98
    // and 99.
    for (int32_t i = 1; i <= enTete; ++i) ajouter({i, 0, 0});
    for (LigneClient l : lignes) ajouter(l);
    return t;
}

ArticleTable articles(std::initializer_list<LigneArticle> lignes) {
    ArticleTable t{};
    for (LigneArticle l : lignes) {
        t.ref[t.nb] = l.ref;
        t.poids[t.nb] = l.poids;
        t.volume[t.nb] = l.volume;
        t.prix[t.nb] = l.prix;
        ++t.nb;
    }
    return t;
}

// Le fichier n'a pu être ouvert : ses lignes ne comptent pas.
template <typename Table>
Table illisible(Table t) {
    // Only the counter changes. The lines stay in the arrays, so a merge that read them despite nb
    // = -1 would bring client 5 or 6 into the result and fail the case.
    t.nb = -1;
    return t;
}

// Le fichier n'a pas été lu en entier.
template <typename Table>
Table relu(Table t) {
    t.garderCopie = true;
    return t;
}

// Une ligne en texte ; %.9g rend un float exactement.
std::string ligne(const ClientTable& t, int32_t i) {
    // The longest line fits: 11 characters for each int32_t, 15 for a float such as
    // -3.40282347e+38, plus spaces and brackets.
    char texte[64];
    std::snprintf(texte, sizeof texte, " [%d %.9g %d]", t.numClient[i], t.cagnotte[i], t.etat[i]);
    return texte;
}

std::string ligne(const ArticleTable& t, int32_t i) {
    char texte[96];
    std::snprintf(texte, sizeof texte, " [%d %.9g %.9g %.9g]", t.ref[i], t.poids[i], t.volume[i],
                  t.prix[i]);
    return texte;
}

// Une table en texte, pour que l'écart se lise.
template <typename Table>
std::string decrire(const Table& t) {
    // clients({{7, 1, 0}}) gives "nb 1 : [7 1 0]", and "nb 1 copie : [7 1 0]" after relu().
    // Counter, copy flag and line order are thus all compared; what lies in the arrays past nb is
    // not.
    std::string texte = "nb " + std::to_string(t.nb) + (t.garderCopie ? " copie" : "") + " :";
    for (int32_t i = 0; i < std::max(t.nb, 0); ++i) texte += ligne(t, i);
    return texte;
}

// One merge to play: the table as loaded at the start, as the session left it in memory, as reread
// from disk, then the table, report and return value expected.
template <typename Table>
struct Cas {
    const char* nom;
    Table chargee, memoire, disque, attendu;
    std::string rapport;
    // Only the case that overflows 100 lines expects false. Changes refused for another reason,
    // such as a client deleted elsewhere, are reported but still expect true.
    bool complet = true;
};

// Chaque cas est joué deux fois : dans une table neuve, puis en place dans la table
// en mémoire, à la suite d'un rapport déjà commencé.
template <typename Table, typename Fusionner>
void verifier(const Cas<Table>& c, const char* chemin, Fusionner fusionner) {
    Table resultat{};
    std::string rapport;
    // EXPECT rather than ASSERT: a wrong return value does not hide the table and report
    // comparisons, nor the following cases.
    EXPECT_EQ(fusionner(chemin, c.chargee, c.memoire, c.disque, resultat, rapport), c.complet)
        << c.nom;
    EXPECT_EQ(decrire(resultat), decrire(c.attendu)) << c.nom;
    EXPECT_EQ(rapport, c.rapport) << c.nom;

    // The same object is both the memory input and the result, so the merge must not overwrite a
    // line it still has to read. The text already in suite must survive, the new lines being
    // appended after it.
    Table enPlace = c.memoire;
    std::string suite = "avant\n";
    fusionner(chemin, c.chargee, enPlace, c.disque, enPlace, suite);
    EXPECT_EQ(decrire(enPlace), decrire(c.attendu)) << c.nom << " (en place)";
    EXPECT_EQ(suite, "avant\n" + c.rapport) << c.nom << " (en place)";
}

// The path is spelled out, not built from CHEMIN_CLIENTS, so changing that constant makes the
// cases with a report fail. The type is std::string because the cases add literals to it with +.
const std::string CLIENTS = "donnee/client.txt : client ";
const std::string ARTICLES = "donnee/articles.txt : article ";

// When the disk still equals the loaded table, the memory table is expected as is, order included.
// Otherwise the disk order rules and local additions follow. The cagnotte takes the session's
// difference: loaded 10, memory 11.5, disk 12.25 give 12.25 + 1.5 = 13.75. The etat takes the
// memory value if the session changed it, even against another change, and the disk value if not.
TEST(Fusion, AppliqueLesChangementsDeLaSessionAuxClientsDuFichier) {
    // Duplicate keys pair by rank: the second 7 of memory meets the second 7 of the other tables,
    // and a second 8 found only in memory counts as an addition. An unreadable table acts as an
    // empty one: if only the reread fails, client 7 passes for deleted elsewhere and the result
    // has nb 0, not -1. For the bounded cagnotte, FLT_MAX + 2^104 is 2^128, beyond a float, so the
    // disk value stays and the refused difference is reported.
    const Cas<ClientTable> cas[] = {
        {"fichier inchangé, 7 supprimé puis rajouté", clients({{7, 1, 0}, {8, 2, 0}}),
         clients({{8, 2.5, 1}, {9, 0, 0}, {7, 1, 0}}), clients({{7, 1, 0}, {8, 2, 0}}),
         clients({{8, 2.5, 1}, {9, 0, 0}, {7, 1, 0}}), ""},
        {"ajouts ici et ailleurs", clients({{7, 1, 0}}), clients({{7, 1, 0}, {9, 0, 0}, {4, 0, 0}}),
         clients({{7, 1, 0}, {8, 3, 0}, {6, 0, 0}}),
         clients({{7, 1, 0}, {8, 3, 0}, {6, 0, 0}, {9, 0, 0}, {4, 0, 0}}), ""},
        {"supprimé ici, changé ailleurs", clients({{7, 1, 0}, {8, 2, 0}}), clients({{8, 2, 0}}),
         clients({{7, 4, 1}, {8, 2, 0}, {5, 0, 0}}), clients({{8, 2, 0}, {5, 0, 0}}), ""},
        {"état changé ici, ailleurs, des deux côtés", clients({{7, 1, 0}, {8, 2, 0}, {9, 3, 0}}),
         clients({{7, 1, 1}, {8, 2, 0}, {9, 3, 1}}), clients({{7, 1, 0}, {8, 2, 1}, {9, 3, 2}}),
         clients({{7, 1, 1}, {8, 2, 1}, {9, 3, 1}}), ""},
        {"cagnotte changée d'un seul côté", clients({{7, 10, 0}, {8, 5, 0}, {9, 1, 0}}),
         clients({{7, 10, 0}, {8, 6, 0}, {9, -2, 0}}), clients({{7, 12, 0}, {8, 5, 0}, {9, 1, 0}}),
         clients({{7, 12, 0}, {8, 6, 0}, {9, -2, 0}}), ""},
        {"deux visites : les crédits s'additionnent", clients({{7, 10, 0}}),
         clients({{7, 11.5, 0}}), clients({{7, 12.25, 0}}), clients({{7, 13.75, 0}}), ""},
        {"cagnotte dépensée à deux caisses", clients({{7, 10, 0}}), clients({{7, 2, 0}}),
         clients({{7, 4, 0}}), clients({{7, -4, 0}}),
         CLIENTS + "7 cagnotte négative après fusion : -4.00.\n"},
        // En 32 bits, 1e8 - 1 vaut 1e8 et la somme 0.
        {"écart calculé en 64 bits", clients({{7, 1, 0}}), clients({{7, 1e8, 0}}),
         clients({{7, -1e8, 0}}), clients({{7, -1, 0}}),
         CLIENTS + "7 cagnotte négative après fusion : -1.00.\n"},
        {"cagnotte bornée", clients({{7, 0, 0}, {8, 0, 0}}),
         clients({{7, 0x1p104f, 0}, {8, -0x1p104f, 0}}),
         clients({{7, FLT_MAX, 0}, {8, -FLT_MAX, 0}}), clients({{7, FLT_MAX, 0}, {8, -FLT_MAX, 0}}),
         CLIENTS + "7 cagnotte hors limites, non enregistré : cagnotte " +
             "+20282409603651670423947251286016.00.\n" + CLIENTS +
             "8 cagnotte hors limites, non enregistré : cagnotte " +
             "-20282409603651670423947251286016.00.\n" + CLIENTS +
             "8 cagnotte négative après fusion : -340282346638528859811704183484516925440.00.\n"},
        {"changé ici, supprimé ailleurs", clients({{7, 10, 0}, {8, 1, 0}, {9, 1, 0}}),
         clients({{7, 11.5, 1}, {8, 1, 0}, {9, 1, 0}}), clients({{8, 1, 0}}), clients({{8, 1, 0}}),
         CLIENTS + "7 supprimé par une autre session, non enregistré : cagnotte +1.50, état 1.\n"},
        {"ajouté ici et ailleurs", clients({}), clients({{7, 0, 0}}), clients({{7, 5, 0}}),
         clients({{7, 5, 0}}),
         CLIENTS +
             "7 ajouté aussi par une autre session, non enregistré : cagnotte 0.00, état 0.\n"},
        {"clés en double : même rang, même ligne", clients({{7, 1, 0}, {7, 2, 0}, {8, 0, 0}}),
         clients({{7, 1, 0}, {7, 3, 0}, {8, 0, 0}, {8, 4, 0}}),
         clients({{7, 1, 0}, {7, 2, 1}, {8, 0, 1}}),
         clients({{7, 1, 0}, {7, 3, 1}, {8, 0, 1}, {8, 4, 0}}), ""},
        {"plus de 100 lignes", clients({}, 98), clients({{201, 1, 0}, {202, 2, 0}}, 98),
         clients({{101, 0, 0}, {102, 0, 0}}, 98), clients({{101, 0, 0}, {102, 0, 0}}, 98),
         CLIENTS + "201 au-delà de 100 lignes, non enregistré : cagnotte 1.00, état 0.\n" +
             CLIENTS + "202 au-delà de 100 lignes, non enregistré : cagnotte 2.00, état 0.\n",
         false},
        {"illisible au chargement et à la relecture", illisible(clients({{5, 1, 0}})),
         clients({{7, 0, 0}}), illisible(clients({{6, 1, 0}})), clients({{7, 0, 0}}), ""},
        {"illisible au chargement, écrit depuis", illisible(clients({})), illisible(clients({})),
         clients({{8, 1, 0}}), clients({{8, 1, 0}}), ""},
        {"illisible à la relecture", clients({{7, 1, 0}}), clients({{7, 2, 0}}),
         illisible(clients({{7, 1, 0}})), clients({}),
         CLIENTS + "7 supprimé par une autre session, non enregistré : cagnotte +1.00.\n"},
        {"relu en partie : la copie est gardée", clients({{7, 1, 0}}), clients({{7, 2, 0}}),
         relu(clients({{7, 1, 0}, {8, 0, 0}})), relu(clients({{7, 2, 0}, {8, 0, 0}})), ""},
    };
    // The path only has to match the start of the expected report lines; the tables themselves
    // come from the case.
    for (const auto& c : cas) verifier(c, CHEMIN_CLIENTS, fusionnerClients);
}

TEST(Fusion, AppliqueLesChangementsDeLaSessionAuxArticlesDuFichier) {
    // For an article deleted elsewhere the report names only the fields the session changed, hence
    // no poids for 101. For one added on both sides it gives all three, and the disk line wins.
    const Cas<ArticleTable> cas[] = {
        {"fichier inchangé", articles({{101, 1, 2, 3}}),
         articles({{101, 1, 2, 3.5}, {102, 4, 5, 6}}), articles({{101, 1, 2, 3}}),
         articles({{101, 1, 2, 3.5}, {102, 4, 5, 6}}), ""},
        {"seul le prix changé ailleurs", articles({{101, 1, 2, 3}}), articles({{101, 1.5, 2, 3}}),
         articles({{101, 1, 2, 4}}), articles({{101, 1.5, 2, 4}}), ""},
        {"changé ici, supprimé ailleurs", articles({{101, 1, 2, 3}, {102, 4, 5, 6}}),
         articles({{101, 1, 2.5, 3.5}, {102, 4, 5, 6}}), articles({{102, 4, 5, 6}}),
         articles({{102, 4, 5, 6}}),
         ARTICLES +
             "101 supprimé par une autre session, non enregistré : volume 2.50, prix 3.50.\n"},
        {"ajouté ici et ailleurs", articles({}), articles({{103, 1, 2, 3}}),
         articles({{103, 1, 1, 1}}), articles({{103, 1, 1, 1}}),
         ARTICLES + "103 ajouté aussi par une autre session, non enregistré : poids 1.00, " +
             "volume 2.00, prix 3.00.\n"},
    };
    for (const auto& c : cas) verifier(c, CHEMIN_ARTICLES, fusionnerArticles);
}

}  // namespace
