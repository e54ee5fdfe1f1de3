// Le stockage : ce qui compte pour écrit, et le fichier du mot de passe lu tel
// qu'il est, chaque issue avec ce qu'elle signale.
#include "sauvegarde.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "capture.h"
#include "dans_dossier_neuf.h"

namespace fs = std::filesystem;

namespace {

// Le nouveau fichier est en place pour une sauvegarde réussie, non confirmée par
// le disque ou incomplète ; pour toute autre issue, rien n'est écrit.
TEST(Stockage, CeQuiCompteCommeEcrit) {
    const struct {
        Quoi quoi;
        bool ecrit;
    } cas[] = {
        {Quoi::rien, true},      {Quoi::nonConfirme, true},  {Quoi::incomplet, true},
        {Quoi::ecriture, false}, {Quoi::sansVerrou, false},  {Quoi::illisible, false},
        {Quoi::plein, false},    {Quoi::ouverture, false},   {Quoi::pasOrdinaire, false},
        {Quoi::dossier, false},  {Quoi::lecture, false},     {Quoi::absent, false},
        {Quoi::occupe, false},   {Quoi::verrouPerdu, false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ecrit({.quoi = c.quoi}), c.ecrit) << static_cast<int>(c.quoi);
}

using MotDePasseLu = DansDossierNeuf;

TEST_F(MotDePasseLu, ChaqueIssueEtCeQuElleSignale) {
    const std::string illisible = "donnee/mdp.txt : enregistrement illisible\n";
    const struct {
        const char* nom;
        std::optional<std::string> fichier;
        Quoi quoi;
        int errnum;
        std::string erreur, chiffre;
        int32_t decalage;
    } cas[] = {
        {"lu", "sdwurq 3\n", Quoi::rien, 0, "", "sdwurq", 3},
        {"sur deux lignes", "sdwurq\n-3", Quoi::rien, 0, "", "sdwurq", -3},
        {"absent", std::nullopt, Quoi::absent, ENOENT, "", "", 0},
        {"vide", "", Quoi::illisible, 0, illisible, "", 0},
        {"sans décalage", "sdwurq", Quoi::illisible, 0, illisible, "sdwurq", 0},
    };
    for (const auto& c : cas) {
        fs::remove(ici("donnee/mdp.txt"));
        if (c.fichier) dossier_.ecrire("donnee/mdp.txt", *c.fichier);
        std::string chiffre;
        int32_t decalage = 0;
        Erreur lu;
        EXPECT_EQ(erreurDe([&] { lu = lireMotDePasse(donnee_, chiffre, decalage); }), c.erreur)
            << c.nom;
        EXPECT_EQ(lu.quoi, c.quoi) << c.nom;
        EXPECT_EQ(lu.errnum, c.errnum) << c.nom;
        EXPECT_EQ(chiffre, c.chiffre) << c.nom;
        EXPECT_EQ(decalage, c.decalage) << c.nom;
    }
    // Un dossier à la place du fichier est refusé à l'ouverture, sans rapport ici :
    // la connexion dit elle-même qu'elle n'a pu ouvrir le fichier.
    fs::remove(ici("donnee/mdp.txt"));
    fs::create_directory(ici("donnee/mdp.txt"));
    std::string chiffre;
    int32_t decalage = 0;
    Erreur lu;
    EXPECT_EQ(erreurDe([&] { lu = lireMotDePasse(donnee_, chiffre, decalage); }), "");
    EXPECT_EQ(lu.quoi, Quoi::dossier);
}

// Un contenu déjà lu se charge comme le fichier : les mêmes lignes, la ligne où
// commence chacune (les lignes vides comptées, un enregistrement réparti sur
// plusieurs lignes à sa première), et l'arrêt ; rien n'est signalé.
TEST(Stockage, UnContenuLuSeChargeCommeLeFichier) {
    ClientTable registre{};
    Colonne<int64_t> lignes{};
    BilanChargement bilan;
    int32_t nb = 0;
    EXPECT_EQ(erreurDe([&] {
                  nb = chargerRegistreDe("\n7 1.5 0\n\n8 2\n1\n9 x 0\n", registre, lignes, bilan);
              }),
              "");
    ASSERT_EQ(nb, 2);
    EXPECT_EQ(registre.numClient[1], 8);
    EXPECT_EQ(registre.cagnotte[1], 2.0f);
    EXPECT_EQ(registre.etat[1], 1);
    EXPECT_EQ(lignes[0], 2);
    EXPECT_EQ(lignes[1], 4);
    EXPECT_TRUE(registre.garderCopie);
    EXPECT_EQ(bilan.erreur.quoi, Quoi::illisible);
    EXPECT_EQ(bilan.ligne, 6);
    EXPECT_EQ(bilan.jeton, "x");

    ArticleTable catalogue{};
    EXPECT_EQ(chargerCatalogueDe("\t 101\t  35.00\t 25.00\t 10.00\n", catalogue, lignes, bilan), 1);
    EXPECT_EQ(catalogue.prix[0], 10.0f);
    EXPECT_EQ(bilan.erreur.quoi, Quoi::rien);
    EXPECT_FALSE(catalogue.garderCopie);
}

// Le mot de passe d'un contenu déjà lu : un mot puis un entier, sans rien signaler.
TEST(Stockage, UnMotDePasseLuSeLitCommeLeFichier) {
    const struct {
        std::string contenu;
        Quoi issue;
    } cas[] = {{"xjhwjy 5", Quoi::rien},
               {"patron", Quoi::illisible},
               {"", Quoi::illisible},
               {"patron x", Quoi::illisible}};
    for (const auto& c : cas) {
        std::string chiffre;
        int32_t decalage = 0;
        Erreur issue;
        EXPECT_EQ(erreurDe([&] { issue = lireMotDePasseDe(c.contenu, chiffre, decalage); }), "")
            << c.contenu;
        EXPECT_EQ(issue.quoi, c.issue) << c.contenu;
        if (c.issue == Quoi::rien) {
            EXPECT_EQ(chiffre, "xjhwjy") << c.contenu;
            EXPECT_EQ(decalage, 5) << c.contenu;
        }
    }
}

}  // namespace
