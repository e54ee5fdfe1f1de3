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
        {Quoi::rien, true},      {Quoi::nonConfirme, true}, {Quoi::incomplet, true},
        {Quoi::ecriture, false}, {Quoi::sansVerrou, false}, {Quoi::illisible, false},
        {Quoi::plein, false},    {Quoi::ouverture, false},  {Quoi::pasOrdinaire, false},
        {Quoi::dossier, false},  {Quoi::lecture, false},    {Quoi::absent, false},
        {Quoi::occupe, false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ecrit({.quoi = c.quoi}), c.ecrit) << static_cast<int>(c.quoi);
}

using MotDePasseLu = DansDossierNeuf;

TEST_F(MotDePasseLu, ChaqueIssueEtCeQuElleSignale) {
    const std::string illisible = "donnee/mdp.txt: enregistrement illisible\n";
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
        fs::remove("donnee/mdp.txt");
        if (c.fichier) dossier_.ecrire("donnee/mdp.txt", *c.fichier);
        std::string chiffre;
        int32_t decalage = 0;
        Erreur lu;
        EXPECT_EQ(erreurDe([&] { lu = lireMotDePasse(chiffre, decalage); }), c.erreur) << c.nom;
        EXPECT_EQ(lu.quoi, c.quoi) << c.nom;
        EXPECT_EQ(lu.errnum, c.errnum) << c.nom;
        EXPECT_EQ(chiffre, c.chiffre) << c.nom;
        EXPECT_EQ(decalage, c.decalage) << c.nom;
    }
    // Un dossier à la place du fichier est refusé à l'ouverture, sans rapport ici :
    // la connexion dit elle-même qu'elle n'a pu ouvrir le fichier.
    fs::remove("donnee/mdp.txt");
    fs::create_directory("donnee/mdp.txt");
    std::string chiffre;
    int32_t decalage = 0;
    Erreur lu;
    EXPECT_EQ(erreurDe([&] { lu = lireMotDePasse(chiffre, decalage); }), "");
    EXPECT_EQ(lu.quoi, Quoi::dossier);
}

}  // namespace
