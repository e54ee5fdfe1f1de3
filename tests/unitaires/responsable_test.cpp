// Le catalogue et son fichier, côté responsable ; le décalage de lettres du mot de
// passe, vérifié aussi par la connexion sur un fichier préparé.
#include "responsable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "capture.h"
#include "dans_dossier_neuf.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();

class Articles : public DansDossierNeuf {
  protected:
    ArticleTable articles_{};

    int32_t chargerArticles() {
        return chargementArticles(donnee_, articles_.ref, articles_.poids, articles_.volume,
                                  articles_.prix, CAPACITE_TABLE, articles_.garderCopie);
    }
    // Le choix 12 d'une visite qui n'a trouvé aucun catalogue et laisse les `nb`
    // premières lignes de articles_.
    Quoi sauverArticles(int32_t nb) {
        ArticleTable charges{};
        charges.nb = -1;
        articles_.nb = nb;
        Sauvegarde sauvegarde = ouvrirSauvegarde(donnee_, Cote::responsable);
        const Quoi issue = sauvegardArticles(sauvegarde, charges, articles_).quoi;
        fermerSauvegarde(sauvegarde);
        return issue;
    }
};

TEST_F(Articles, ChargeLesArticles) {
    dossier_.ecrire("donnee/articles.txt", "\t 5\t  1.50\t 2.00\t 3.46\n6 0x1p1 1e1 -2\n7 1 2\n");
    EXPECT_EQ(chargerArticles(), 2);
    EXPECT_TRUE(articles_.garderCopie);
    EXPECT_EQ(articles_.ref[1], 6);
    EXPECT_FLOAT_EQ(articles_.poids[1], 2.0f);
    EXPECT_FLOAT_EQ(articles_.volume[1], 10.0f);
    EXPECT_FLOAT_EQ(articles_.prix[1], -2.0f);
}

// Le format du catalogue ; un temporaire qui ne se crée pas (un dossier à sa place)
// est signalé par le message du catalogue, et rien n'est écrit.
TEST_F(Articles, EcritSonFormat) {
    articles_.ref[0] = 5;
    articles_.poids[0] = 1.5f;
    articles_.volume[0] = 2;
    articles_.prix[0] = 3.456f;
    articles_.ref[1] = -1;
    articles_.prix[1] = 1234567.0f;
    EXPECT_EQ(sauverArticles(2), Quoi::rien);
    EXPECT_EQ(dossier_.lire("donnee/articles.txt"),
              "\t 5\t  1.50\t 2.00\t 3.46\n\t -1\t  0.00\t 0.00\t 1234567.00\n");
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"articles.txt"}));

    fs::remove(ici("donnee/articles.txt"));
    fs::create_directory(ici("donnee/articles.txt.tmp"));
    Quoi ecriture = Quoi::rien;
    EXPECT_EQ(erreurDe([&] { ecriture = sauverArticles(0); }), "\n Problème ouverture ficher\n");
    EXPECT_EQ(ecriture, Quoi::ecriture);
    EXPECT_FALSE(fs::exists(ici("donnee/articles.txt")));
}

// La première des `nb` premières lignes ; l'absence est signalée.
TEST(RechercheArticle, LaPremiereLigneParmiLesChargees) {
    const Colonne<int32_t> refs = {5, 7, 5, 9};  // puis des zéros
    const struct {
        int32_t cherchee, nb, index;
    } cas[] = {{9, 4, 3}, {5, 4, 0}, {9, 3, -1}, {8, 4, -1}, {0, 4, -1}};
    for (const auto& c : cas) {
        int32_t index = 12;
        const std::string erreur =
            erreurDe([&] { rechercheRefArticle(refs, c.cherchee, index, c.nb); });
        EXPECT_EQ(index, c.index) << c.cherchee << "/" << c.nb;
        EXPECT_EQ(erreur, c.index < 0 ? "\t Article non trouvé.\n" : "") << c.cherchee;
    }
}

// La connexion chiffre le mot tapé et le compare au mot du fichier : chaque mot
// chiffré, rangé avec son décalage dans donnee/mdp.txt, y fait entrer le mot
// clair. Le même sens de décalage, pas l'inverse.
using DecalageDeLettres = DansDossierNeuf;

TEST_F(DecalageDeLettres, ChaqueLettreAvanceDansSaCasse) {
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
        // Un mot vide ne s'écrit pas dans le fichier : il n'y aurait que le décalage.
        if (*c.mot == '\0') continue;
        dossier_.ecrire("donnee/mdp.txt",
                        std::string(c.attendu) + " " + std::to_string(c.decalage));
        std::string tape = c.mot;
        EXPECT_EQ(decodageMDP(donnee_, tape), 0) << "connexion " << c.mot << " / " << c.decalage;
    }
}

// Ce que rend la connexion pour le fichier du mot de passe tel qu'il est, et ce
// qu'elle signale : un enregistrement qui n'est pas un mot suivi d'un entier est
// dit illisible ; un mauvais mot ou un fichier absent ne disent rien ici.
using MotDePasse = DansDossierNeuf;

TEST_F(MotDePasse, LaConnexionSignaleUnEnregistrementIllisible) {
    const std::string illisible = "donnee/mdp.txt : enregistrement illisible\n";
    const struct {
        const char* nom;
        std::optional<std::string> fichier;
        int32_t rendu;
        std::string erreur;
    } cas[] = {
        {"bon mot", "sdwurq 3", 0, ""},
        {"mauvais mot", "autre 3", -2, ""},
        {"absent", std::nullopt, -1, ""},
        {"vide", "", -2, illisible},
        {"blancs seuls", " \n\t", -2, illisible},
        {"octets nuls", std::string("\0\0\0", 3), -2, illisible},
        {"mot seul", "sdwurq", -2, illisible},
        {"décalage d'abord", "3 sdwurq", -2, illisible},
        {"décalage mot", "sdwurq trois", -2, illisible},
    };
    for (const auto& c : cas) {
        fs::remove(ici("donnee/mdp.txt"));
        if (c.fichier) dossier_.ecrire("donnee/mdp.txt", *c.fichier);
        std::string tape = "patron";
        int32_t rendu = 0;
        EXPECT_EQ(erreurDe([&] { rendu = decodageMDP(donnee_, tape); }), c.erreur) << c.nom;
        EXPECT_EQ(rendu, c.rendu) << c.nom;
    }
}

}  // namespace
