// Bout en bout, l'injecteur de pannes lui-même : magasin_panne joue une visite
// sur les données d'exemple ; une règle fait échouer l'appel qu'elle vise, et
// lui seul ; MAGASIN_TUER arrête le programme au point dit, MAGASIN_APPELS
// compte ces points ; MAGASIN_TRACE les écrit, ici sous magasin_admin_panne ; un
// MAGASIN_ARRETER illisible arrête le programme.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "magasin_admin.h"
#include "magasin_panne.h"
#include "textes.h"

namespace {

// Le client 2 (12.50), sans budget, prend un article 101 (8.90, crédit 0.89) et sort.
const std::string VISITE = "2\n2\n0\n1000\n1000\n2\n101\n1\n9\n";
const std::string REGISTRE_APRES_VISITE = "1 0.00 0\n2 13.39 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n";
// Le responsable ajoute l'article 109 et le client 55, puis sauvegarde.
const std::string GESTION = ENTRE + "5\n109\n1\n2\n3\n8\n55\n12\n";

// Une variable de l'injecteur pour magasin_panne.
using Variables = std::vector<std::pair<std::string, std::string>>;

TEST(Injecteur, LaRegleFaitEchouerLAppelVise) {
    const std::string catalogueApresGestion = exemple(ARTICLES) + "\t 109\t  1.00\t 2.00\t 3.00\n";
    struct Cas {
        std::string nom;
        Variables variables;
        std::string entree;
        int statut;
        std::string erreur;
        // Après : sans contenu, celui de l'exemple.
        std::optional<std::string> catalogue{};
        std::optional<std::string> registre{};
    } cas[] = {
        {"sans règle, le vrai programme", {}, VISITE, 0, "", {}, REGISTRE_APRES_VISITE},
        {"rename refusé : le registre reste l'ancien",
         {{"MAGASIN_PANNE", "rename:*:EXDEV"}},
         VISITE,
         3,
         "donnee/client.txt: Invalid cross-device link\n"
         "Non enregistré : client 2, cagnotte +0.89.\n" +
             PREVENEZ},
        {"avec un rang, seul le second renommage échoue",
         {{"MAGASIN_PANNE", "rename:*:EXDEV:2"}},
         GESTION,
         3,
         "donnee/client.txt: Invalid cross-device link\n"
         "Non enregistré : client 55 ajouté (cagnotte 0.00, état 0).\n",
         catalogueApresGestion},
        {"deux règles ; le dossier, nommé sans « / », vise sa synchronisation",
         {{"MAGASIN_PANNE", "rename:donnee/mdp.txt:EXDEV;fsync:donnee:EIO"}},
         VISITE,
         3,
         "donnee/client.txt est enregistré, mais le disque n'a pas confirmé son nouveau nom "
         "(donnee/ : Input/output error) : après une coupure de courant, l'ancien contenu "
         "pourrait revenir.\n" +
             PREVENEZ,
         {},
         REGISTRE_APRES_VISITE},
        {"l'écriture du temporaire refusée : le registre reste l'ancien",
         {{"MAGASIN_PANNE", "write:donnee/client.txt.tmp:ENOSPC"}},
         VISITE,
         3,
         "donnee/client.txt: No space left on device\n"
         "Non enregistré : client 2, cagnotte +0.89.\n" +
             PREVENEZ},
        {"une règle illisible arrête le programme",
         {{"MAGASIN_PANNE", "fsync:donnee:EIOX"}},
         VISITE,
         125,
         "MAGASIN_PANNE : illisible : fsync:donnee:EIOX\n"},
        // L'arrêt ne vise qu'un appel sur un chemin, à son rang.
        {"un arrêt sans rang est illisible",
         {{"MAGASIN_ARRETER", "open:donnee/client.txt"}},
         VISITE,
         125,
         "MAGASIN_ARRETER : illisible : open:donnee/client.txt\n"},
        {"un arrêt sur un descripteur est illisible",
         {{"MAGASIN_ARRETER", "fsync:donnee:1"}},
         VISITE,
         125,
         "MAGASIN_ARRETER : illisible : fsync:donnee:1\n"},
        {"tué au premier appel sur donnee : rien n'est écrit",
         {{"MAGASIN_TUER", "1"}},
         VISITE,
         TUE,
         ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        copierExemple(d);
        const Execution r = executer(d.chemin, c.entree, sousPannes(c.variables));
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(d.lire(ARTICLES), c.catalogue.value_or(exemple(ARTICLES)));
        EXPECT_EQ(d.lire(CLIENTS), c.registre.value_or(exemple(CLIENTS)));
        EXPECT_EQ(d.lire(MDP), exemple(MDP));
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// MAGASIN_APPELS compte les points d'arrêt d'une visite : tuée au dernier, elle
// ne finit pas ; un de plus, et elle finit comme sans injecteur.
TEST(Injecteur, LeDernierAppelCompteEstLeDernierPoint) {
    DossierTemporaire d;
    copierExemple(d);
    const std::string appels = (d.chemin / "appels").string();
    ASSERT_EQ(executer(d.chemin, VISITE, sousPannes({{"MAGASIN_APPELS", appels}})).statut, 0);
    const long n = std::stol(d.lire("appels"));
    ASSERT_GT(n, 0);
    const std::pair<long, int> points[] = {{n, TUE}, {n + 1, 0}};
    for (const auto& [tuer, statut] : points) {
        DossierTemporaire e;
        copierExemple(e);
        const Variables variables = {{"MAGASIN_TUER", std::to_string(tuer)}};
        EXPECT_EQ(executer(e.chemin, VISITE, sousPannes(variables)).statut, statut) << tuer;
    }
}

// MAGASIN_TRACE : une ligne par appel compté (autant que MAGASIN_APPELS en dit),
// chacune la règle qui le vise ; mkdtemp y nomme son dossier par un compte, que
// cette règle fait échouer comme tout autre appel, renameat2 compris.
TEST(Injecteur, LaTraceDonneLaRegleDeChaqueAppel) {
    DossierTemporaire d;
    copierExemple(d);
    DossierTemporaire ailleurs;
    const std::string trace = (ailleurs.chemin / "trace").string();
    const std::string appels = (ailleurs.chemin / "appels").string();
    const Execution r =
        executer(d.chemin, "",
                 adminSousPannes({"copier", "copie"},
                                 {{"MAGASIN_TRACE", trace}, {"MAGASIN_APPELS", appels}}));
    ASSERT_EQ(r.statut, 0) << r.erreur;
    std::vector<std::string> lignes;
    std::istringstream flux(ailleurs.lire("trace"));
    for (std::string ligne; std::getline(flux, ligne);) lignes.push_back(ligne);
    EXPECT_EQ(std::to_string(lignes.size()) + "\n", ailleurs.lire("appels"));
    for (const char* attendue :
         {"open donnee/.verrou 1", "fcntl donnee/.verrou 1", "read donnee/client.txt 1",
          "mkdir copie.atelier-000001 1", "write copie.atelier-000001/mdp.txt 1",
          "fsync copie.atelier-000001 2", "rename copie.atelier-000001 1", "fsync . 2"})
        EXPECT_NE(std::find(lignes.begin(), lignes.end(), attendue), lignes.end()) << attendue;
    const struct {
        std::string regle, erreur;
    } cas[] = {
        {"mkdir:copie.atelier-000001:EACCES", "copie : Permission denied : rien n'est copié.\n"},
        {"rename:copie.atelier-000001:EXDEV",
         "copie : Invalid cross-device link : rien n'est copié.\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.regle);
        DossierTemporaire e;
        copierExemple(e);
        const Execution refus = executer(
            e.chemin, "", adminSousPannes({"copier", "copie"}, {{"MAGASIN_PANNE", c.regle}}));
        EXPECT_EQ(refus.statut, 3);
        EXPECT_EQ(refus.erreur, "magasin-admin: " + c.erreur);
        EXPECT_FALSE(e.existe("copie"));
        EXPECT_FALSE(e.existe("copie.atelier-000001"));
    }
}

}  // namespace
