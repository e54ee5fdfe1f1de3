// Bout en bout, l'écran de choix de l'interface : chaque réponse, et ce que la
// lecture laisse du reste de la ligne à la question suivante.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "dossier_temporaire.h"
#include "processus.h"
#include "textes.h"

namespace {

// Mis en forme à la main : le programme ne doit jamais le réécrire.
const std::vector<Fichier> DONNEES = {{ARTICLES, "1 0.5 2 3.25\n  2\t1e1 1 1"},
                                      {CLIENTS, "7 2.5 0\n"}};

// Une réponse, puis la fin de l'entrée : statut 2, rien d'écrit.
CasBoutEnBout puisFin(const std::string& nom, const std::string& entree,
                      const std::string& sortie) {
    return {.nom = nom,
            .fichiers = DONNEES,
            .entree = entree,
            .sortie = sortie,
            .erreur = FIN_ENTREE,
            .statut = 2};
}

TEST(EcranDeChoix, ReponsesEtResteDeLaLigne) {
    const std::string refus = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX;
    jouer({
        puisFin("zéro", "0\n", refus),
        puisFin("trois", "3\n", refus),
        puisFin("négatif", "-1\n", refus),
        puisFin("mot", "x\n", refus),
        puisFin("mot sans fin de ligne", "x", refus),
        puisFin("saturé", "99999999999\n", refus),
        puisFin("signe seul", "-\n", refus),
        puisFin("7 2 : le 2 est perdu", "7 2\n", refus),
        puisFin("deux refus", "0\n3\n", refus + ERREUR_CHOIX + INVITE_CHOIX),
        puisFin("lignes vides", "\n\n  \t\n", ECRAN_CHOIX + INVITE_CHOIX),
        puisFin("blancs devant", "  2\n", DEBUT_CLIENT + INVITE_NUMERO),
        puisFin("signe plus", "+2\n", DEBUT_CLIENT + INVITE_NUMERO),
        puisFin("2 7 : 7 est le numéro", "2 7\n", DEBUT_CLIENT + INVITE_NUMERO + QUESTION_BUDGET),
        puisFin("2.5 : .5 reste", "2.5\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO),
        puisFin("2abc : abc reste", "2abc\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO),
    });
}

}  // namespace

// La ligne de commande : --help et --version répondent sur la sortie standard sans
// rien lire ni toucher ; tout autre argument est une erreur d'usage, dite en une
// ligne qui mène à --help, avant tout dialogue.
TEST(LigneDeCommande, AideVersionEtUsage) {
    const std::string USAGE =
        "magasin: argument non reconnu, le dialogue se lance sans argument ; essayez « magasin "
        "--help ».\n";
    const auto appel = [](std::vector<std::string> arguments) {
        OptionsExecution options;
        options.arguments = std::move(arguments);
        return options;
    };
    const auto usage = [&](const std::string& nom, std::vector<std::string> arguments) {
        return CasBoutEnBout{.nom = nom,
                             .fichiers = DONNEES,
                             .entree = "2\n7\n",
                             .erreur = USAGE,
                             .statut = 64,
                             .options = appel(std::move(arguments))};
    };
    jouer({
        {.nom = "--version",
         .fichiers = DONNEES,
         .entree = "2\n7\n",
         .sortie = "magasin " MAGASIN_VERSION "\n",
         .options = appel({"--version"})},
        usage("option inconnue", {"-x"}),
        usage("mot", {"donnee"}),
        usage("--help suivi d'un mot", {"--help", "x"}),
        usage("--version deux fois", {"--version", "--version"}),
        usage("mot vide", {""}),
        usage("-h n'est pas --help", {"-h"}),
    });
    // L'aide dit l'usage et les statuts, celui de l'erreur d'usage compris.
    DossierTemporaire d;
    const Execution aide = executer(d.chemin, "2\n7\n", appel({"--help"}));
    EXPECT_EQ(aide.statut, 0);
    EXPECT_EQ(aide.erreur, "");
    EXPECT_EQ(aide.sortie.rfind("Usage : magasin\n        magasin --help | --version\n", 0), 0u);
    EXPECT_NE(aide.sortie.find("\n  64  erreur d'usage\n"), std::string::npos) << aide.sortie;
    EXPECT_NE(aide.sortie.find("\n  1   client suspendu\n"), std::string::npos) << aide.sortie;
}
