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

// Les clients 1 à `enTete`, cagnotte 0, actifs, puis `lignes`.
ClientTable clients(std::initializer_list<Client> lignes, int32_t enTete = 0) {
    // The empty braces start nb at 0, which the lambda below relies on: nb is both the row count
    // and the index of the next free row.
    ClientTable t{};
    // Writes one client across the parallel columns at index nb, then counts it. The caller keeps
    // the total within the table's capacity; the largest case fills 98 leading rows plus 2, the
    // 100 clients at which the merge reports a full register.
    auto ajouter = [&](Client l) {
        t.numClient[t.nb] = l.numClient;
        t.cagnotte[t.nb] = l.cagnotte;
        t.etat[t.nb] = l.etat;
        ++t.nb;
    };
    // The leading clients take indexes 0 to enTete - 1, so with 98 of them the first listed row
    // lands at index 98. Listed rows need numbers above enTete unless a duplicate key is wanted.
    for (int32_t i = 1; i <= enTete; ++i) ajouter({i, 0, 0});
    // Order and duplicates are kept as given, because the expected tables are compared row by row
    // and several cases depend on a repeated number.
    for (Client l : lignes) ajouter(l);
    return t;
}

// Same filling for articles. A row reads reference, weight, volume, price, so {101, 1, 2, 3} has
// weight 1, volume 2 and price 3.
ArticleTable articles(std::initializer_list<Article> lignes) {
    ArticleTable t{};
    for (Article l : lignes) {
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
    // Only the count becomes -1; the rows stay in the columns underneath. That is what the case
    // with clients 5 and 6 under unreadable tables uses: neither may show up in the merged result.
    t.nb = -1;
    return t;
}

// Le fichier n'a pas été lu en entier.
template <typename Table>
Table relu(Table t) {
    // decrire prints this flag, so a case whose file is marked this way must mark its expected
    // table too, or the comparison fails.
    t.garderCopie = true;
    return t;
}

// Une ligne en texte ; %.9g rend un float exactement.
std::string ligne(const ClientTable& t, int32_t i) {
    // The longest row takes 42 characters: 11 for each integer, 15 for a float such as
    // -3.40282347e+38, and 5 of punctuation. It therefore fits with its terminator, and no digits
    // are cut from the comparison.
    char texte[64];
    std::snprintf(texte, sizeof texte, " [%d %.9g %d]", t.numClient[i], t.cagnotte[i], t.etat[i]);
    return texte;
}

// Overload picked by table type, which lets decrire stay a single template. Its longest row is 62
// characters: one integer, three floats and 6 of punctuation.
std::string ligne(const ArticleTable& t, int32_t i) {
    char texte[96];
    std::snprintf(texte, sizeof texte, " [%d %.9g %.9g %.9g]", t.ref[i], t.poids[i], t.volume[i],
                  t.prix[i]);
    return texte;
}

// Une table en texte, pour que l'écart se lise.
template <typename Table>
std::string decrire(const Table& t) {
    // The count is printed as it stands, -1 included, so an empty table and an unreadable one give
    // different texts. One client {7, 1, 0} gives "nb 1 : [7 1 0]", or "nb 1 copie : [7 1 0]" when
    // the flag is set.
    std::string texte = "nb " + std::to_string(t.nb) + (t.garderCopie ? " copie" : "") + " :";
    for (int32_t i = 0; i < std::max(t.nb, 0); ++i) texte += ligne(t, i);
    return texte;
}

// One three-way merge scenario. The cases fill it by position, so the order of the fields matters,
// above all among the four tables, which share a type and could be swapped without a compile
// error.
template <typename Table>
struct Cas {
    const char* nom;
    // In order: the table as loaded at the start of the session, the same table after the
    // session's changes, the file as reread when saving, and the table the merge must produce.
    Table chargee, memoire, disque, attendu;
    // The exact text expected, line ends included; empty when the merge has nothing to tell the
    // user.
    std::string rapport;
    // Expected return value. In these cases false goes with a change of the session that did not
    // fully reach the result. A report alone does not make it false: a balance falling to -4.00 is
    // reported, yet the change was applied.
    bool complet = true;
};

// Chaque cas est joué deux fois : dans une table neuve, puis en place dans la table
// en mémoire, à la suite d'un rapport déjà commencé.
template <typename Table, typename Fusionner>
void verifier(const Cas<Table>& c, Fusionner fusionner) {
    // Starts empty, so every row compared below was put there by the merge.
    Table resultat{};
    std::string rapport;
    // EXPECT rather than ASSERT: a mismatch is recorded with the case name, and the remaining
    // checks and cases still run.
    EXPECT_EQ(fusionner(c.chargee, c.memoire, c.disque, resultat, rapport), c.complet) << c.nom;
    EXPECT_EQ(decrire(resultat), decrire(c.attendu)) << c.nom;
    EXPECT_EQ(rapport, c.rapport) << c.nom;

    // The same object now serves as memory input and as result, so the merge must not overwrite a
    // row it still has to read. With memory 7, 9, 4 and file 7, 8, 6, the result is 7, 8, 6, 9, 4:
    // writing 8 at index 1 first would destroy client 9.
    Table enPlace = c.memoire;
    // A report already begun must be extended, not replaced; the prefix has to survive in front of
    // the same lines.
    std::string suite = "avant\n";
    fusionner(c.chargee, enPlace, c.disque, enPlace, suite);
    EXPECT_EQ(decrire(enPlace), decrire(c.attendu)) << c.nom << " (en place)";
    EXPECT_EQ(suite, "avant\n" + c.rapport) << c.nom << " (en place)";
}

// Les rapports de la fusion, dans les mots de la caisse.
std::string negative(const std::string& num, const std::string& cagnotte) {
    // The amount is the merged balance, not the change. Loaded 10, session 2, file 4: the
    // session's change is -8, and 4 - 8 gives "-4.00".
    return "Client " + num + " : la cagnotte, dépensée aussi depuis un autre terminal, passe à " +
           cagnotte +
           " et est enregistrée ainsi. À faire par le responsable : voir avec le client.\n";
}

// Takes the limit actually written and the session's whole signed change. The cases add 2^104 to
// FLT_MAX, which is 2^128 - 2^104: the sum is 2^128, the first power of two beyond the float
// range, so the balance stays at FLT_MAX and the 2^104 is listed as lost. The negative side
// mirrors it.
std::string bornee(const std::string& num, const std::string& ecrite, const std::string& perdu) {
    return "Client " + num +
           " : la cagnotte dépasserait le plus grand montant possible ; elle est enregistrée à " +
           ecrite + ", non enregistré : cagnotte " + perdu +
           ". À faire par le responsable : corriger la cagnotte du client " + num +
           " dans donnee/client.txt.\n";
}

// Here the detail is the session's own change, lost because the row is gone from the file: a
// balance going from 10 to 11.5 is given as a difference, "+1.50", while a state is given as its
// new value. An unreadable file at saving time leads to the same message.
std::string clientSupprime(const std::string& num, const std::string& detail) {
    return "Client " + num + " supprimé depuis un autre terminal ; non enregistré : " + detail +
           ". Pour le garder, à faire par le responsable : recréer le client " + num +
           " (choix 8) et reporter ce changement dans donnee/client.txt.\n";
}

// The mirror case: the detail describes the other terminal's change, 1 to 4 giving "+3.00". The
// session's deletion is applied, so the merge still counts as complete.
std::string clientEfface(const std::string& num, const std::string& detail) {
    return "Client " + num +
           " changé depuis un autre terminal, supprimé sur ce terminal ; la suppression "
           "l'emporte ; non enregistré : " +
           detail + ". Pour le garder, à faire par le responsable : recréer le client " + num +
           " (choix 8) et reporter ce changement dans donnee/client.txt.\n";
}

// Used when a repeated number has changed on both sides and its row counts no longer agree. Rows
// of a repeated key are matched by rank, and with one row gone the ranks cannot tell which
// survived, so the file's rows stay and the session's change is only reported.
std::string clientDouble(const std::string& num, const std::string& detail) {
    return "Client " + num +
           " présent plusieurs fois et changé aussi depuis un autre terminal ; non enregistré : " +
           detail +
           ". À faire par le responsable : n'en garder qu'une ligne (choix 10) et reporter ce "
           "changement dans "
           "donnee/client.txt.\n";
}

// The session's change is the difference between loaded and memory, replayed on the file. Balances
// add up: 10 loaded, 11.5 here, 12.25 in the file give 12.25 + 1.5 = 13.75. A state cannot be
// added, so the session's value replaces the other one, with a report if both sides chose
// differently.
TEST(Fusion, AppliqueLesChangementsDeLaSessionAuxClientsDuFichier) {
    // Row order is part of each expectation. When the file is still as loaded, the memory table
    // comes out in its own order; otherwise the file's rows keep their places and the session's
    // additions follow. Report lines are ordered too: in the bounded case, both limit messages
    // come before the negative balance of client 8.
    const Cas<ClientTable> cas[] = {
        {"fichier inchangé, 7 supprimé puis rajouté", clients({{7, 1, 0}, {8, 2, 0}}),
         clients({{8, 2.5, 1}, {9, 0, 0}, {7, 1, 0}}), clients({{7, 1, 0}, {8, 2, 0}}),
         clients({{8, 2.5, 1}, {9, 0, 0}, {7, 1, 0}}), ""},
        {"ajouts ici et ailleurs", clients({{7, 1, 0}}), clients({{7, 1, 0}, {9, 0, 0}, {4, 0, 0}}),
         clients({{7, 1, 0}, {8, 3, 0}, {6, 0, 0}}),
         clients({{7, 1, 0}, {8, 3, 0}, {6, 0, 0}, {9, 0, 0}, {4, 0, 0}}), ""},
        {"supprimé ici, changé ailleurs : la suppression l'emporte, signalée",
         clients({{7, 1, 0}, {8, 2, 0}}), clients({{8, 2, 0}}),
         clients({{7, 4, 1}, {8, 2, 0}, {5, 0, 0}}), clients({{8, 2, 0}, {5, 0, 0}}),
         clientEfface("7", "cagnotte +3.00, état 1")},
        {"supprimé des deux côtés : rien à dire", clients({{7, 1, 0}, {8, 2, 0}}),
         clients({{8, 2, 0}}), clients({{8, 3, 0}}), clients({{8, 3, 0}}), ""},
        {"clé en double supprimée ici, une ligne supprimée ailleurs",
         clients({{7, 1, 0}, {7, 2, 0}, {8, 0, 0}}), clients({{8, 0, 0}}),
         clients({{7, 1, 0}, {8, 0, 0}}), clients({{8, 0, 0}}),
         clientEfface("7", "une ligne supprimée")},
        {"état changé ici, ailleurs, des deux côtés", clients({{7, 1, 0}, {8, 2, 0}, {9, 3, 0}}),
         clients({{7, 1, 1}, {8, 2, 0}, {9, 3, 1}}), clients({{7, 1, 0}, {8, 2, 1}, {9, 3, 2}}),
         clients({{7, 1, 1}, {8, 2, 1}, {9, 3, 1}}),
         "Client 9 : état changé aussi depuis un autre terminal ; 1 (ce terminal) remplace 2. À "
         "faire par le responsable : vérifier le client 9 (choix 3).\n"},
        {"même état choisi des deux côtés : rien à dire", clients({{7, 1, 0}}),
         clients({{7, 1, 1}}), clients({{7, 1, 1}}), clients({{7, 1, 1}}), ""},
        {"cagnotte changée d'un seul côté", clients({{7, 10, 0}, {8, 5, 0}, {9, 1, 0}}),
         clients({{7, 10, 0}, {8, 6, 0}, {9, -2, 0}}), clients({{7, 12, 0}, {8, 5, 0}, {9, 1, 0}}),
         clients({{7, 12, 0}, {8, 6, 0}, {9, -2, 0}}), ""},
        {"deux visites : les crédits s'additionnent", clients({{7, 10, 0}}),
         clients({{7, 11.5, 0}}), clients({{7, 12.25, 0}}), clients({{7, 13.75, 0}}), ""},
        {"cagnotte dépensée à deux caisses", clients({{7, 10, 0}}), clients({{7, 2, 0}}),
         clients({{7, 4, 0}}), clients({{7, -4, 0}}), negative("7", "-4.00")},
        // La visite n'a changé que l'état : la cagnotte sous zéro est celle du fichier.
        {"cagnotte laissée ici, sous zéro ailleurs : rien à dire", clients({{7, 10, 0}}),
         clients({{7, 10, 1}}), clients({{7, -4, 0}}), clients({{7, -4, 1}}), ""},
        {"cagnotte fusionnée à zéro : rien à dire", clients({{7, 10, 0}}), clients({{7, 4, 0}}),
         clients({{7, 6, 0}}), clients({{7, 0, 0}}), ""},
        // -0.004 s'affiche 0.00 : l'écran ne la montre pas sous zéro.
        {"cagnotte fusionnée un rien sous zéro : rien à dire", clients({{7, 10, 0}}),
         clients({{7, 4, 0}}), clients({{7, 5.996f, 0}}),
         clients({{7, static_cast<float>(5.996f + (4.0 - 10.0)), 0}}), ""},
        // En 32 bits, 1e8 - 1 vaut 1e8 et la somme 0.
        {"écart calculé en 64 bits", clients({{7, 1, 0}}), clients({{7, 1e8, 0}}),
         clients({{7, -1e8, 0}}), clients({{7, -1, 0}}), negative("7", "-1.00")},
        {"cagnotte bornée", clients({{7, 0, 0}, {8, 0, 0}}),
         clients({{7, 0x1p104f, 0}, {8, -0x1p104f, 0}}),
         clients({{7, FLT_MAX, 0}, {8, -FLT_MAX, 0}}), clients({{7, FLT_MAX, 0}, {8, -FLT_MAX, 0}}),
         bornee("7", "340282346638528859811704183484516925440.00",
                "+20282409603651670423947251286016.00") +
             bornee("8", "-340282346638528859811704183484516925440.00",
                    "-20282409603651670423947251286016.00") +
             negative("8", "-340282346638528859811704183484516925440.00"),
         false},
        {"changé ici, supprimé ailleurs", clients({{7, 10, 0}, {8, 1, 0}, {9, 1, 0}}),
         clients({{7, 11.5, 1}, {8, 1, 0}, {9, 1, 0}}), clients({{8, 1, 0}}), clients({{8, 1, 0}}),
         clientSupprime("7", "cagnotte +1.50, état 1"), false},
        {"ajouté ici et ailleurs", clients({}), clients({{7, 0, 0}}), clients({{7, 5, 0}}),
         clients({{7, 5, 0}}),
         "Client 7 créé aussi depuis un autre terminal, dont la ligne est gardée ; non enregistré "
         ": cagnotte 0.00, état 0. À faire par le responsable : vérifier le client 7 (choix 3).\n",
         false},
        {"ajouté ici et ailleurs à l'identique : une seule ligne, rien à dire", clients({}),
         clients({{7, 0, 0}, {6, 1, 1}}), clients({{6, 1, 1}, {7, 0, 0}}),
         clients({{6, 1, 1}, {7, 0, 0}}), ""},
        {"ajouté en double ici, une fois ailleurs", clients({}), clients({{7, 0, 0}, {7, 0, 0}}),
         clients({{7, 0, 0}}), clients({{7, 0, 0}}),
         "Client 7 créé aussi depuis un autre terminal, dont la ligne est gardée ; non enregistré "
         ": cagnotte 0.00, état 0 ; cagnotte 0.00, état 0. À faire par le responsable : vérifier "
         "le client 7 "
         "(choix 3).\n",
         false},
        {"clés en double : même nombre de lignes partout, suivies rang par rang",
         clients({{7, 1, 0}, {7, 2, 0}, {8, 0, 0}}), clients({{7, 1, 0}, {7, 3, 0}, {8, 0, 0}}),
         clients({{7, 1, 0}, {7, 2, 1}, {8, 0, 1}}), clients({{7, 1, 0}, {7, 3, 1}, {8, 0, 1}}),
         ""},
        {"clé en double dont une ligne a disparu ailleurs : rien n'est deviné",
         clients({{7, 1, 0}, {7, 2, 0}}), clients({{7, 2.5, 0}, {7, 2, 0}}), clients({{7, 2, 0}}),
         clients({{7, 2, 0}}), clientDouble("7", "cagnotte +1.50"), false},
        {"clé en double que seule la visite a changée : ses lignes l'emportent",
         clients({{7, 1, 0}, {7, 2, 0}, {8, 0, 0}}),
         clients({{7, 2, 0}, {8, 0, 0}, {7, 5, 0}, {7, 6, 0}}),
         clients({{7, 1, 0}, {7, 2, 0}, {8, 5, 0}}),
         clients({{7, 2, 0}, {7, 5, 0}, {8, 5, 0}, {7, 6, 0}}), ""},
        {"clé ajoutée en double ici, changée ailleurs", clients({{8, 0, 0}}),
         clients({{8, 0, 0}, {8, 4, 0}}), clients({{8, 0, 1}}), clients({{8, 0, 1}}),
         clientDouble("8", "une ligne ajoutée (cagnotte 4.00, état 0)"), false},
        {"plus de 100 lignes", clients({}, 98), clients({{201, 1, 0}, {202, 2, 0}}, 98),
         clients({{101, 0, 0}, {102, 0, 0}}, 98), clients({{101, 0, 0}, {102, 0, 0}}, 98),
         "Registre plein (100 clients) ; non enregistré : client 201, cagnotte 1.00, état 0. À "
         "faire par le responsable : supprimer un client (choix 10), puis recréer le client 201 "
         "(choix 8).\n"
         "Registre plein (100 clients) ; non enregistré : client 202, cagnotte 2.00, état 0. À "
         "faire par le responsable : supprimer un client (choix 10), puis recréer le client 202 "
         "(choix 8).\n",
         false},
        {"illisible au chargement et à la relecture", illisible(clients({{5, 1, 0}})),
         clients({{7, 0, 0}}), illisible(clients({{6, 1, 0}})), clients({{7, 0, 0}}), ""},
        {"illisible au chargement, écrit depuis", illisible(clients({})), illisible(clients({})),
         clients({{8, 1, 0}}), clients({{8, 1, 0}}), ""},
        {"illisible à la relecture", clients({{7, 1, 0}}), clients({{7, 2, 0}}),
         illisible(clients({{7, 1, 0}})), clients({}), clientSupprime("7", "cagnotte +1.00"),
         false},
        {"relu en partie : la copie est gardée", clients({{7, 1, 0}}), clients({{7, 2, 0}}),
         relu(clients({{7, 1, 0}, {8, 0, 0}})), relu(clients({{7, 2, 0}, {8, 0, 0}})), ""},
    };
    // Taken by reference, since each case holds four whole tables.
    for (const auto& c : cas) verifier(c, fusionnerClients);
}

// Article fields are merged one by one, and as values, never as sums: a weight changed here and a
// price changed in the file both survive. With price 3 loaded, 6.75 here and 7 in the file, the
// result is 6.75; adding the changes as for balances would give 10.75.
TEST(Fusion, AppliqueLesChangementsDeLaSessionAuxArticlesDuFichier) {
    // The details list only the fields that differ, with their new values: going from {1, 2, 3} to
    // {1, 2.5, 3.5} names volume and price but not weight. An article added on both sides is
    // silent when identical; otherwise the file's row is kept and the merge is incomplete.
    const Cas<ArticleTable> cas[] = {
        {"fichier inchangé", articles({{101, 1, 2, 3}}),
         articles({{101, 1, 2, 3.5}, {102, 4, 5, 6}}), articles({{101, 1, 2, 3}}),
         articles({{101, 1, 2, 3.5}, {102, 4, 5, 6}}), ""},
        {"seul le prix changé ailleurs", articles({{101, 1, 2, 3}}), articles({{101, 1.5, 2, 3}}),
         articles({{101, 1, 2, 4}}), articles({{101, 1.5, 2, 4}}), ""},
        {"changé ici, supprimé ailleurs", articles({{101, 1, 2, 3}, {102, 4, 5, 6}}),
         articles({{101, 1, 2.5, 3.5}, {102, 4, 5, 6}}), articles({{102, 4, 5, 6}}),
         articles({{102, 4, 5, 6}}),
         "Article 101 supprimé depuis un autre terminal ; non enregistré : volume 2.50, prix "
         "3.50. Pour le garder, à faire par le responsable : recréer l'article 101 (choix 5) et le "
         "modifier (choix 7).\n",
         false},
        {"supprimé ici, changé ailleurs : la suppression l'emporte, signalée",
         articles({{101, 1, 2, 3}, {102, 4, 5, 6}}), articles({{102, 4, 5, 6}}),
         articles({{101, 1, 2, 7}, {102, 4, 5, 6}}), articles({{102, 4, 5, 6}}),
         "Article 101 changé depuis un autre terminal, supprimé sur ce terminal ; la suppression "
         "l'emporte ; non enregistré : prix 7.00. Pour le garder, à faire par le responsable : "
         "recréer l'article 101 (choix "
         "5) et le modifier (choix 7).\n"},
        {"ajouté ici et ailleurs à l'identique", articles({}), articles({{103, 1, 2, 3}}),
         articles({{103, 1, 2, 3}}), articles({{103, 1, 2, 3}}), ""},
        {"ajouté ici et ailleurs", articles({}), articles({{103, 1, 2, 3}}),
         articles({{103, 1, 1, 1}}), articles({{103, 1, 1, 1}}),
         "Article 103 créé aussi depuis un autre terminal, dont la ligne est gardée ; non "
         "enregistré : poids 1.00, volume 2.00, prix 3.00. À faire par le responsable : vérifier "
         "l'article 103 "
         "(choix 2).\n",
         false},
        {"même prix changé des deux côtés : celui de la visite, l'autre signalé",
         articles({{101, 1, 2, 3}}), articles({{101, 1, 2, 6.75}}), articles({{101, 1, 2, 7}}),
         articles({{101, 1, 2, 6.75}}),
         "Article 101 : prix changé aussi depuis un autre terminal ; 6.75 (ce terminal) remplace "
         "7.00. À faire par le responsable : vérifier l'article 101 (choix 2).\n"},
    };
    for (const auto& c : cas) verifier(c, fusionnerArticles);
}

// Ce que perd une sauvegarde qui ne peut se faire : chaque clé changée par la visite.
TEST(Fusion, ListeCeQueLaVisiteAChange) {
    std::string liste;
    // Only the loaded and memory tables are compared; the file plays no part.
    listerChangements(clients({{7, 1, 0}, {8, 2, 0}, {3, 0, 0}}),
                      clients({{7, 2.5, 0}, {8, 2, 1}, {9, 0, 0}}), liste);
    // Loaded clients come first, in loaded order, so the deleted client 3 precedes the added
    // client 9. Client 7 shows the difference 2.5 - 1, while client 9, with nothing to be compared
    // to, shows its full row, zeros included.
    EXPECT_EQ(liste,
              "Non enregistré : client 7, cagnotte +1.50.\n"
              "Non enregistré : client 8, état 1.\n"
              "Non enregistré : client 3 supprimé.\n"
              "Non enregistré : client 9 ajouté (cagnotte 0.00, état 0).\n");
    // Emptied so that the empty text expected next reflects that call alone, not the client lines
    // above.
    liste.clear();
    listerChangements(articles({{101, 1, 2, 3}}), articles({{101, 1, 2, 3}}), liste);
    EXPECT_EQ(liste, "");
    // A changed price is listed as its new value, 3.50, where a balance would be listed as +0.50.
    listerChangements(articles({{101, 1, 2, 3}}), articles({{101, 1, 2, 3.5}, {105, 1, 1, 2}}),
                      liste);
    EXPECT_EQ(liste,
              "Non enregistré : article 101, prix 3.50.\n"
              "Non enregistré : article 105 ajouté (poids 1.00, volume 1.00, prix 2.00).\n");
}

}  // namespace
