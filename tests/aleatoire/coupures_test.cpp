// Coupures : une sauvegarde tuée (SIGKILL) à chaque appel au système qui touche
// donnee/, l'un après l'autre (MAGASIN_TUER=1, 2, ... de magasin_panne). Chaque
// fichier de données reste entier, l'ancien ou le nouveau octet pour octet, et
// aucune copie « .bak » ne paraît ; puis une sauvegarde ordinaire ne laisse dans
// donnee/ aucun temporaire, qu'elle vienne d'elle ou de la sauvegarde tuée.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "magasin_panne.h"
#include "textes.h"

namespace {

using Contenus = std::map<std::string, std::string>;

Contenus contenus(const DossierTemporaire& d) {
    return {{ARTICLES, d.lire(ARTICLES)}, {CLIENTS, d.lire(CLIENTS)}, {MDP, d.lire(MDP)}};
}

struct Cas {
    std::string nom;
    std::string entree;  // la session dont la sauvegarde est coupée
    std::string suite;   // la session suivante, qui sauvegarde à son tour
    int statut;          // celui des deux sessions quand rien ne les coupe
    std::string registre = exemple(CLIENTS);
};

// Les données d'exemple, le registre de la session.
void preparer(const DossierTemporaire& d, const Cas& c) {
    copierExemple(d);
    d.ecrire(CLIENTS, c.registre);
}

// La session tuée au n-ième appel : ce qu'elle laisse, puis après la suite.
void couperAu(const Cas& c, long n, const Contenus& anciens, const Contenus& nouveaux) {
    SCOPED_TRACE("MAGASIN_TUER=" + std::to_string(n));
    DossierTemporaire d;
    preparer(d, c);
    const Execution r =
        executer(d.chemin, c.entree, sousPannes({{"MAGASIN_TUER", std::to_string(n)}}));
    ASSERT_EQ(r.statut, TUE) << r.erreur;
    for (const auto& [nom, contenu] : contenus(d)) {
        EXPECT_TRUE(contenu == anciens.at(nom) || contenu == nouveaux.at(nom))
            << nom << " coupé : " << contenu;
        EXPECT_FALSE(d.existe(nom + ".bak")) << nom;
    }
    const Execution suite = executer(d.chemin, c.suite);
    EXPECT_EQ(suite.statut, c.statut) << suite.erreur;
    EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
}

TEST(Coupures, ChaqueFichierResteEntier) {
    const std::string visite = "2\n2\n0\n1000\n1000\n2\n101\n1\n9\n";
    const std::string motDePasse = ENTRE + "11\n0\npatron\npatron\n5\n";  // puis la fin de l'entrée
    const Cas cas[] = {
        {"visite client, choix 9", visite, visite, 0},
        // Le registre abîmé : la sauvegarde en recopie la partie non lue.
        {"responsable, choix 12, partie non lue du registre",
         ENTRE + "5\n109\n1\n2\n3\n8\n55\n12\n", ENTRE + "12\n", 0,
         exemple(CLIENTS) + "\n6 abc 0\n"},
        {"mot de passe, choix 11", motDePasse, motDePasse, 2},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        preparer(d, c);
        const Contenus anciens = contenus(d);
        const std::string appels = (d.chemin / "appels").string();
        const Execution r = executer(d.chemin, c.entree, sousPannes({{"MAGASIN_APPELS", appels}}));
        ASSERT_EQ(r.statut, c.statut) << r.erreur;
        const Contenus nouveaux = contenus(d);
        ASSERT_NE(nouveaux, anciens);
        const long points = std::stol(d.lire("appels"));
        for (long n = 1; n <= points; ++n) couperAu(c, n, anciens, nouveaux);
    }
}

}  // namespace
