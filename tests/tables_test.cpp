// Tables et fichiers : recherches, chargements, sauvegardes sûres.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "client.h"
#include "dossier_temporaire.h"
#include "interface_client.h"
#include "responsable.h"
#include "table.h"

namespace fs = std::filesystem;

namespace {

// Les chemins des données sont relatifs : chaque test entre dans un dossier neuf.
class DansDossierNeuf : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old directory must be saved before the move, since TearDown returns to it.
        // GoogleTest runs TearDown before destroying the fixture, so the process has left the
        // temporary directory by the time dossier_ goes away.
        ancien_ = fs::current_path();
        fs::current_path(dossier_.chemin);
    }
    void TearDown() override { fs::current_path(ancien_); }

    DossierTemporaire dossier_;
    // The braces zero every column. Tests that fill only some cells count on it:
    // EcritLesDeuxFormats expects 0.00 for a weight it never sets.
    ClientTable clients_{};
    ArticleTable articles_{};

    // Returns the number of rows loaded, or -1 when the file could not be read. The other result,
    // whether the old file deserves a copy at the next save, is read from clients_.garderCopie.
    int32_t chargerClients(int32_t capacite = CAPACITE_TABLE) {
        return charger_clients(clients_.numClient, clients_.cagnotte, clients_.etat, capacite,
                               clients_.garderCopie);
    }
    // The flag is the parameter, not clients_.garderCopie, so a load done earlier in the test has
    // no effect on the save unless its flag is passed on. Every result other than Ecriture::faite
    // becomes false.
    bool sauverClients(int32_t nb, bool garderCopie = false) {
        return sauvegarde_clients(clients_.numClient, clients_.cagnotte, clients_.etat, nb,
                                  garderCopie) == Ecriture::faite;
    }

  private:
    fs::path ancien_;
};

// Numbers run from 1 and each record is complete: n = 2 gives "1 0 0" and "2 0 0", one per line.
std::string clientsEnSerie(int n) {
    std::string texte;
    for (int i = 1; i <= n; ++i) texte += std::to_string(i) + " 0 0\n";
    return texte;
}

TEST(Recherche, RendLaPremiereLigneParmiLesNPremieres) {
    Colonne<int32_t> colonne{};
    colonne[0] = 5;
    colonne[1] = 7;
    colonne[2] = 5;
    colonne[3] = 9;
    // The value 5 sits in rows 0 and 2, and the first one wins. The value 9 sits in row 3, so it
    // is found with n = 4 but not with n = 3, which covers rows 0 to 2 only. A zero or negative n
    // finds nothing.
    struct {
        int32_t valeur, n, attendu;
    } cas[] = {
        {5, 4, 0},  {7, 4, 1},   {9, 4, 3},      {9, 3, -1}, {8, 4, -1},
        {5, 0, -1}, {5, -1, -1}, {42, 1000, -1},  // un nombre de lignes au-delà de la colonne n'y
                                                  // lit pas
    };
    for (const auto& c : cas) {
        EXPECT_EQ(trouver_index_client(c.valeur, colonne, c.n), c.attendu)
            << c.valeur << "/" << c.n;
        EXPECT_EQ(trouver_index_article(c.valeur, colonne, c.n), c.attendu)
            << c.valeur << "/" << c.n;
    }
    // Starts at a value that neither search can return, so a call that left index untouched would
    // be noticed. A failed search must overwrite the earlier 3 with -1.
    int32_t index = 12;
    rechercheRefArticle(colonne, 9, index, 4);
    EXPECT_EQ(index, 3);
    rechercheRefArticle(colonne, 8, index, 4);
    EXPECT_EQ(index, -1);
}

TEST(Recherche, RetirerUneLigneRemonteLesSuivantes) {
    // Removing row 0 of 4 from 1 2 3 4 copies rows 1 to 3 up by one, giving 2 3 4 4: the last row
    // is now a duplicate. Removing row 3 has nothing to move. With nb = 1000 the shift runs to the
    // end of the column, so row 3 receives the 5 that followed it.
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
        // Both columns get the same values, so comparing them after the removal proves that they
        // moved together and that each row still describes a single record.
        for (int32_t i = 0; i < CAPACITE_TABLE; ++i) refs[i] = autres[i] = i + 1;
        retirerLigne(c.i, c.nb, refs, autres);
        std::string debut;
        for (int32_t i = 0; i < 4; ++i) debut += std::to_string(refs[i]);
        EXPECT_EQ(debut, c.attendu) << c.i << "/" << c.nb;
        EXPECT_EQ(refs, autres) << c.i << "/" << c.nb;
    }
}

TEST_F(DansDossierNeuf, ChargeLesClientsQuelleQueSoitLaMiseEnLigne) {
    // Records are cut by counting fields, three at a time, whatever whitespace lies between them.
    // Loading stops at the first record that cannot be read whole: in the case with nan, client 3
    // is valid but comes after it, so only one row counts. garderCopie is true exactly when
    // something was left unread, because a later save would otherwise lose it. 1e39 is refused as
    // it exceeds the largest float, about 3.4e38.
    struct {
        const char* contenu;
        int32_t nb;
        bool garderCopie;
    } cas[] = {
        {"", 0, false},
        {" \n\t\n", 0, false},
        {"1 2.5 0\n2 3 1\n", 2, false},
        {"1 2.5 0 2 3 1", 2, false},
        {"1\n2.5\n0\n2\n3\n1\n\n", 2, false},
        {"1 2.5 0\n2 3\n", 1, true},                 // dernier enregistrement incomplet
        {"Numero Cagnotte Etat\n1 2 0\n", 0, true},  // un titre arrête tout
        {"1 2 0\n2 nan 0\n3 1 0\n", 1, true},
        {"1 2 0\n2 1e39 0\n", 1, true},
        {"1 2 0\n12abc 0 0\n", 1, true},
    };
    for (const auto& c : cas) {
        dossier_.ecrire("donnee/client.txt", c.contenu);
        EXPECT_EQ(chargerClients(), c.nb) << c.contenu;
        EXPECT_EQ(clients_.garderCopie, c.garderCopie) << c.contenu;
    }
}

TEST_F(DansDossierNeuf, GardeLesValeursTellesQuelles) {
    // Five records with negative numbers, both 32-bit extremes, states other than 0 and 1, and
    // client 7 twice. The loader neither filters nor merges, so all five rows come back in file
    // order.
    dossier_.ecrire("donnee/client.txt",
                    "7 2.5 0\n-3 -1.25 2\n2147483647 0 1\n-2147483648 0 -2147483648\n7 0 1\n");
    ASSERT_EQ(chargerClients(), 5);
    EXPECT_FALSE(clients_.garderCopie);
    EXPECT_EQ(clients_.numClient[0], 7);
    EXPECT_FLOAT_EQ(clients_.cagnotte[0], 2.5f);
    EXPECT_EQ(clients_.numClient[1], -3);
    EXPECT_FLOAT_EQ(clients_.cagnotte[1], -1.25f);
    EXPECT_EQ(clients_.etat[1], 2);
    EXPECT_EQ(clients_.numClient[2], 2147483647);
    EXPECT_EQ(clients_.numClient[3], -2147483648);
    EXPECT_EQ(clients_.etat[3], -2147483648);
    EXPECT_EQ(clients_.etat[4], 1);
}

// Un entier hors des 32 bits n'est pas saturé : deux numéros différents
// deviendraient le même, réécrit deux fois. L'enregistrement est illisible.
TEST_F(DansDossierNeuf, UnEntierHorsDesTrenteDeuxBitsRendLEnregistrementIllisible) {
    // 2147483648 and -2147483649 are each one step outside the range. 4294967296 is 2^32, which
    // would become a plausible state 0 if cut to 32 bits. In each text the first record stays
    // loaded and the second one stops the reading.
    for (const char* contenu : {"7 2.5 0\n99999999999 0 1\n", "7 2.5 0\n2147483648 0 0\n",
                                "7 2.5 0\n-2147483649 0 0\n", "7 2.5 0\n8 0 4294967296\n"}) {
        dossier_.ecrire("donnee/client.txt", contenu);
        EXPECT_EQ(chargerClients(), 1) << contenu;
        EXPECT_TRUE(clients_.garderCopie) << contenu;
    }
}

TEST_F(DansDossierNeuf, ArreteLeChargementALaCapacite) {
    // What matters is whether a record is left once the table is full: 100 records fill it exactly
    // and need no copy, while 101 leave one behind. The smaller of the requested capacity and the
    // real column size applies, hence 2 rows for a capacity of 2 and 100 for a capacity of 1000.
    struct {
        int n;
        int32_t capacite, nb;
        bool garderCopie;
    } cas[] = {
        {100, CAPACITE_TABLE, 100, false},
        {101, CAPACITE_TABLE, 100, true},
        {150, CAPACITE_TABLE, 100, true},
        {3, 2, 2, true},
        {150, 1000, 100, true},  // jamais au-delà des colonnes
    };
    for (const auto& c : cas) {
        dossier_.ecrire("donnee/client.txt", clientsEnSerie(c.n));
        EXPECT_EQ(chargerClients(c.capacite), c.nb) << c.n << "/" << c.capacite;
        EXPECT_EQ(clients_.garderCopie, c.garderCopie) << c.n << "/" << c.capacite;
    }
    dossier_.ecrire("donnee/client.txt", clientsEnSerie(100) + "101 0");  // incomplet : pas plein
    EXPECT_EQ(chargerClients(), 100);
}

TEST_F(DansDossierNeuf, UnFichierAbsentOuIllisibleDonneMoinsUn) {
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_FALSE(clients_.garderCopie);  // absent : rien à garder
    // create_directory does not create parents, so this relies on donnee already existing in the
    // new directory. A directory bearing the file's name exists but cannot be read as data: same
    // -1 as an absent file, but the flag is now set.
    fs::create_directory("donnee/client.txt");
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_TRUE(clients_.garderCopie);
}

TEST_F(DansDossierNeuf, ChargeLesArticles) {
    // Articles take four fields. Hexadecimal and exponent forms are read as numbers (0x1p1 is 2,
    // 1e1 is 10) and a negative price is kept. The third record lacks its price, so two rows count
    // and the copy flag is raised.
    dossier_.ecrire("donnee/articles.txt", "\t 5\t  1.50\t 2.00\t 3.46\n6 0x1p1 1e1 -2\n7 1 2\n");
    EXPECT_EQ(chargementArticles(articles_.ref, articles_.poids, articles_.volume, articles_.prix,
                                 CAPACITE_TABLE, articles_.garderCopie),
              2);
    EXPECT_TRUE(articles_.garderCopie);
    EXPECT_EQ(articles_.ref[1], 6);
    EXPECT_FLOAT_EQ(articles_.poids[1], 2.0f);
    EXPECT_FLOAT_EQ(articles_.volume[1], 10.0f);
    EXPECT_FLOAT_EQ(articles_.prix[1], -2.0f);
}

TEST_F(DansDossierNeuf, EcritLesDeuxFormats) {
    articles_.ref[0] = 5;
    articles_.poids[0] = 1.5f;
    articles_.volume[0] = 2;
    // Two decimals are written, so 3.456 comes out as 3.46.
    articles_.prix[0] = 3.456f;
    articles_.ref[1] = -1;
    articles_.prix[1] = 1234567.0f;
    EXPECT_EQ(sauvegardArticles(articles_.ref, articles_.poids, articles_.volume, articles_.prix, 2,
                                false),
              Ecriture::faite);
    EXPECT_EQ(dossier_.lire("donnee/articles.txt"),
              "\t 5\t  1.50\t 2.00\t 3.46\n\t -1\t  0.00\t 0.00\t 1234567.00\n");

    clients_.numClient[0] = 7;
    clients_.cagnotte[0] = 2.5f;
    clients_.numClient[1] = 8;
    // 0.125 is exact in binary, hence a true tie at two decimals; it goes to the even digit and is
    // written 0.12, not 0.13.
    clients_.cagnotte[1] = 0.125f;
    clients_.etat[1] = 1;
    EXPECT_TRUE(sauverClients(2));
    EXPECT_EQ(dossier_.lire("donnee/client.txt"), "7 2.50 0\n8 0.12 1\n");
    // A zero or negative count is a successful save that empties the file, not a failure.
    for (int32_t vide : {0, -1}) {
        EXPECT_TRUE(sauverClients(vide));
        EXPECT_EQ(dossier_.lire("donnee/client.txt"), "") << vide;
    }
    // The exact listing also shows that no temporary file and no needless copy remain after these
    // saves.
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"articles.txt", "client.txt"}));
}

TEST_F(DansDossierNeuf, UneSauvegardeGardeLesDroitsDuFichier) {
    dossier_.ecrire("donnee/client.txt", "1 0 0\n");
    // The save puts a new file in place of the old one, so the mode has to be carried over. 0640
    // grants the group less than the usual 0644 would grant to others, so a default mode would
    // show.
    chmod("donnee/client.txt", 0640);
    EXPECT_TRUE(sauverClients(0));
    EXPECT_EQ(droits("donnee/client.txt"), 0640u);

    fs::remove("donnee/client.txt");
    // With no old file to imitate, the mode comes from the umask: 0666 without the bits of 027 is
    // 0640. The umask belongs to the whole process, so it is put back before the check.
    mode_t masque = umask(027);
    EXPECT_TRUE(sauverClients(0));
    umask(masque);
    EXPECT_EQ(droits("donnee/client.txt"), 0640u);  // comme une création ordinaire
}

TEST_F(DansDossierNeuf, UneCopieDeLAncienFichierQuandIlNAPasEteLuEnEntier) {
    dossier_.ecrire("donnee/client.txt", "ancien\n");
    // An older copy is already there: it must be replaced by the content being overwritten, not
    // kept and not appended to.
    dossier_.ecrire("donnee/client.txt.bak", "plus ancien\n");
    clients_.numClient[0] = 1;
    EXPECT_TRUE(sauverClients(1, true));
    EXPECT_EQ(dossier_.lire("donnee/client.txt"), "1 0.00 0\n");
    EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), "ancien\n");

    EXPECT_TRUE(sauverClients(0, false));  // lu en entier : la copie n'est pas touchée
    EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), "ancien\n");
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"client.txt", "client.txt.bak"}));
}

// Une copie qui est déjà un autre nom du fichier (laissée par une sauvegarde ratée
// après un chargement partiel) : la sauvegarde la remplace sans laisser de nom
// temporaire.
TEST_F(DansDossierNeuf, UneCopieQuiEtaitUnLienVersLeFichier) {
    dossier_.ecrire("donnee/client.txt", "ancien\n");
    // Both names now lead to the same file. Writing in place would change the copy too, and a
    // POSIX rename between two names of one file does nothing and leaves both, which is how a
    // temporary name could survive.
    ASSERT_EQ(link("donnee/client.txt", "donnee/client.txt.bak"), 0);
    clients_.numClient[0] = 1;
    EXPECT_TRUE(sauverClients(1, true));
    EXPECT_EQ(dossier_.lire("donnee/client.txt"), "1 0.00 0\n");
    EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), "ancien\n");
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"client.txt", "client.txt.bak"}));
}

// Un fichier de données qui est un lien symbolique le reste : la sauvegarde
// remplace le fichier qu'il désigne, son temporaire et sa copie à côté de lui.
// Un chemin sans dossier, lien vers un nom sans dossier : la cible est voisine du
// lien (et non « .cible »).
TEST_F(DansDossierNeuf, UnLienRelatifSansDossierDesigneSonVoisin) {
    dossier_.ecrire("cible", "ancien\n");
    fs::create_symlink("cible", "lien");
    // Calls the writer directly, since the table functions use fixed paths under donnee. The
    // lambda supplies the whole new content, and true asks for the copy.
    EXPECT_EQ(reecrireFichier("lien", true, nullptr, [](std::string& c) { c = "nouveau\n"; }),
              Ecriture::faite);
    EXPECT_TRUE(fs::is_symlink("lien"));
    EXPECT_EQ(dossier_.lire("cible"), "nouveau\n");
    EXPECT_EQ(dossier_.lire("cible.bak"), "ancien\n");
    EXPECT_FALSE(fs::exists(".cible"));
}

TEST_F(DansDossierNeuf, UnLienSymboliqueResteUnLien) {
    fs::create_directory("ailleurs");
    dossier_.ecrire("ailleurs/clients.txt", "ancien\n");
    // A relative target is resolved from the folder of the link, donnee, not from the current
    // directory. Resolved from the latter, it would point outside the test's folder.
    fs::create_symlink("../ailleurs/clients.txt", "donnee/client.txt");
    clients_.numClient[0] = 1;
    EXPECT_TRUE(sauverClients(1, true));
    EXPECT_TRUE(fs::is_symlink("donnee/client.txt"));
    EXPECT_EQ(fs::read_symlink("donnee/client.txt"), "../ailleurs/clients.txt");
    EXPECT_EQ(dossier_.lire("ailleurs/clients.txt"), "1 0.00 0\n");
    EXPECT_EQ(dossier_.lire("ailleurs/clients.txt.bak"), "ancien\n");
    // The copy and any temporary belong beside the target, so donnee must hold the link alone.
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"client.txt"}));
    std::vector<std::string> ailleurs;
    for (const auto& e : fs::directory_iterator("ailleurs"))
        ailleurs.push_back(e.path().filename().string());
    // directory_iterator gives no guaranteed order, so the names are sorted before being compared.
    std::sort(ailleurs.begin(), ailleurs.end());
    EXPECT_EQ(ailleurs, (std::vector<std::string>{"clients.txt", "clients.txt.bak"}));
}

TEST_F(DansDossierNeuf, UneSauvegardeRateeLaisseLAncienFichierIntact) {
    // Un dossier à la place du fichier : le renommage échoue.
    fs::create_directories("donnee/client.txt/dedans");
    EXPECT_FALSE(sauverClients(0, false));
    EXPECT_TRUE(fs::is_directory("donnee/client.txt/dedans"));
    // La copie demandée ne peut se faire (pas de lien sur un dossier) : rien n'est écrit.
    EXPECT_FALSE(sauverClients(0, true));
    // Neither failure may leave a temporary file or a partial copy behind.
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"client.txt"}));

    fs::remove_all("donnee");  // plus de dossier : l'ouverture échoue
    // The save does not recreate the missing folder. Even with zero rows, where there is nothing
    // to write, the failure must be reported.
    EXPECT_FALSE(sauverClients(0));
    EXPECT_EQ(sauvegardArticles(articles_.ref, articles_.poids, articles_.volume, articles_.prix, 0,
                                false),
              Ecriture::ratee);
}

TEST(Cagnotte, FinieEtAdmise) {
    constexpr float max = std::numeric_limits<float>::max();
    // Values within range are simply rounded to the nearest float; those beyond are held at the
    // largest float of the same sign. The largest float is 2^128 - 2^104, so adding 2^103 lands
    // halfway to the next step, where the conversion would round up to infinity.
    const struct {
        double cagnotte;
        float finie;
    } finies[] = {
        {2.5, 2.5f},
        {0.1, 0.1f},
        {1e39, max},
        {-1e39, -max},
        // Sans la borne, ce double s'arrondirait à l'infini.
        {static_cast<double>(max) + 0x1p103, max},
        {INFINITY, max},
        {-INFINITY, -max},
    };
    for (const auto& c : finies) EXPECT_EQ(cagnotteFinie(c.cagnotte), c.finie) << c.cagnotte;
    // A new balance passes if its magnitude is below 32768 or no greater than the previous one.
    // From 1, 32768 is refused; from 40000, which is already beyond the limit, -40000 passes but
    // 40000.01 does not. An oversized balance can therefore still shrink, but not grow.
    const struct {
        float avant, apres;
        bool admise;
    } admises[] = {
        {1, 32767.99f, true},       {1, 32768, false},         {1, -32767.99f, true},
        {1, -32768, false},         {40000, 39999, true},      {40000, 40000, true},
        {40000, -40000, true},      {40000, 40000.01f, false}, {-40000, 40001, false},
        {-40000, -39999.99f, true}, {40000, 32767.99f, true},  {max, max, true},
    };
    for (const auto& c : admises)
        EXPECT_EQ(cagnotteAdmise(c.avant, c.apres), c.admise) << c.avant << " -> " << c.apres;
}

// Ce qu'une visite ne peut pas lui passer (un client absent, un montant NaN ou
// négatif), et les montants comparés à la cagnotte telle qu'affichée.
TEST(Deduction, RefusSansChangementEtCagnotteToujoursFinie) {
    constexpr float max = std::numeric_limits<float>::max();
    Colonne<int32_t> numeros{};
    numeros[0] = 7;
    // The amount is compared with the balance rounded to cents: 13.799 counts as 13.80, so 13.80
    // is accepted and the remainder of -0.001 becomes 0, while 13.81 is refused. A remainder of
    // 0.004 also becomes 0. The float nearest 10.005 lies slightly above it, so its remainder
    // reaches the half cent and is kept. Deducting -max from max would double it, hence the bound.
    struct {
        const char* nom;
        int32_t client;
        float cagnotte, montant;
        bool deduit;
        float reste;
    } cas[] = {
        {"client absent", 8, 6, 1, false, 6},
        {"montant NaN", 7, 6, std::nanf(""), false, 6},
        {"montant négatif : borné au plus grand float", 7, max, -max, true, max},
        // 12.50 + 1.299 : 13.799, affiché 13.80.
        {"cagnotte affichée, dépensée entière : 0", 7, 13.799f, 13.8f, true, 0},
        {"un centime au-delà de la cagnotte affichée", 7, 13.799f, 13.81f, false, 13.799f},
        {"reste sous le demi-centime : 0", 7, 10.004f, 10, true, 0},
        {"reste d'un demi-centime : gardé", 7, 10.005f, 10, true, 10.005f - 10},
        {"reste d'un centime : gardé", 7, 10.01f, 10, true, 10.01f - 10},
    };
    for (const auto& c : cas) {
        // A new column for each case, so that one deduction does not change the starting balance
        // of the next.
        Colonne<float> cagnotte{};
        cagnotte[0] = c.cagnotte;
        EXPECT_EQ(deduire_cagnotte(c.client, c.montant, numeros, cagnotte, 1), c.deduit) << c.nom;
        // The comparison is exact: a refusal must leave the very same float, and an accepted
        // deduction must not round the remainder it keeps.
        EXPECT_EQ(cagnotte[0], c.reste) << c.nom;
    }
}

}  // namespace
