// Bout en bout, magasin-admin sous l'injecteur de pannes (magasin_admin_panne) :
// chaque commande joue une fois sans panne, sa trace (MAGASIN_TRACE) donnant
// chacun de ses appels au système ; puis chacun de ces appels échoue à son tour,
// et la commande est tuée à chacun. Après chaque essai, ce qu'elle a dit et son
// statut sont vrais, et le dossier de travail est un état cohérent : tel qu'avant,
// ou tel qu'elle l'a annoncé (à mi-chemin, s'il le dit, et sa relance l'achève) ;
// tuée, tel qu'avant ou fait, et la commande relancée finit le travail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bout_en_bout.h"
#include "magasin_admin.h"
#include "magasin_panne.h"
#include "textes.h"

namespace {

namespace fs = std::filesystem;

// Le dossier de travail : chaque fichier sous son chemin relatif, avec son
// contenu ; un dossier, son chemin suivi de « / ». Le fichier des verrous, toujours
// vide, n'y est pas.
using Etat = std::map<std::string, std::string>;

Etat etatDe(const fs::path& dossier) {
    Etat etat;
    for (const auto& entree : fs::recursive_directory_iterator(dossier)) {
        const std::string nom = fs::relative(entree.path(), dossier).string();
        if (entree.path().filename() == ".verrou") continue;
        if (entree.is_directory() && !entree.is_symlink()) {
            etat[nom + "/"] = "";
        } else {
            std::ifstream flux(entree.path(), std::ios::binary);
            std::ostringstream octets;
            octets << flux.rdbuf();
            etat[nom] = octets.str();
        }
    }
    return etat;
}

// `etat` sans les noms que `ecarte` désigne (les restes qu'une commande tuée
// laisse et que la suivante retire).
Etat sans(Etat etat, const std::function<bool(const std::string&)>& ecarte) {
    std::erase_if(etat, [&](const auto& entree) { return ecarte(entree.first); });
    return etat;
}

bool commencePar(const std::string& nom, const std::string& debut) {
    return nom.rfind(debut, 0) == 0;
}

bool temporaire(const std::string& nom) {
    return commencePar(nom, "donnee/") && nom.ends_with(".tmp");
}

// Un appel de la trace : la règle qui le vise, sans son errno.
struct Appel {
    std::string nom, chemin;
    long rang;
    bool operator<(const Appel& autre) const {
        return std::tie(nom, chemin, rang) < std::tie(autre.nom, autre.chemin, autre.rang);
    }
};

std::vector<Appel> lireTrace(const fs::path& fichier) {
    std::vector<Appel> appels;
    std::ifstream flux(fichier);
    Appel a;
    while (flux >> a.nom >> a.chemin >> a.rang) appels.push_back(a);
    return appels;
}

// Une erreur plausible pour chaque sorte d'appel.
std::string regle(const Appel& a) {
    const char* erreur = a.nom == "fcntl" ? "ENOLCK" : a.nom == "write" ? "ENOSPC" : "EIO";
    return a.nom + ":" + a.chemin + ":" + erreur + ":" + std::to_string(a.rang);
}

const std::string COPIE_ARTICLES = "\t 201\t  1.00\t 1.00\t 1.00\n";
const std::string COPIE_CLIENTS = "9 1.00 0\n";
const std::string COPIE_MDP = MDP_SECRET;

// Une commande, le dossier qu'elle trouve, et ce qu'on attend d'elle.
struct Commande {
    std::string nom;
    std::vector<std::string> arguments;
    std::string entree;
    std::function<void(const DossierTemporaire&)> preparer;
    // Les statuts d'un échec dit.
    std::set<int> echecs = {3};
    // L'état qu'un échec doit laisser, de ce qui était là `avant`, de ce qu'une
    // exécution sans panne laisse (`fait`), et de ce que la commande a dit.
    std::function<Etat(const Etat& avant, const Etat& fait, const Execution& r)> annonce;
    // Tuée : les noms qu'une commande tuée peut laisser et que sa relance retire
    // ou ignore ; et si elle doit être relancée pour finir son travail.
    std::function<bool(const std::string&)> restes;
    bool relancer = true;
    // Les noms d'un travail laissé à mi-chemin, que la commande dit et que sa relance
    // achève (la marque d'une restauration interrompue) ; aucun par défaut.
    std::function<bool(const std::string&)> inacheve = [](const std::string&) { return false; };
};

// Ce qui est fait quand la sortie dit `texte`, sinon ce qui était là.
auto faitSiDit(const std::string& texte) {
    return [texte](const Etat& avant, const Etat& fait, const Execution& r) {
        return r.sortie.find(texte) != std::string::npos ? fait : avant;
    };
}

// restaurer : chaque fichier dit restauré a le contenu de la copie, et l'ancien
// est gardé sous le nom dit ; les autres sont tels quels.
Etat restaure(const Etat& avant, const Etat& fait, const Execution& r) {
    Etat attendu = avant;
    for (const std::string& fichier : {ARTICLES, CLIENTS, MDP}) {
        const std::string dit = fichier + " restauré, l'ancien gardé sous ";
        const size_t debut = r.sortie.find(dit);
        if (debut == std::string::npos) continue;
        const size_t nom = debut + dit.size();
        const std::string copie = r.sortie.substr(nom, r.sortie.find(".\n", nom) - nom);
        attendu[fichier] = fait.at(fichier);
        attendu[copie] = avant.at(fichier);
    }
    return attendu;
}

const std::vector<Commande>& commandes() {
    static const std::vector<Commande> liste = {
        {.nom = "creer",
         .arguments = {"creer", "--exemple"},
         .entree = SECRET,
         .preparer = [](const DossierTemporaire& d) { fs::remove_all(d.chemin / "donnee"); },
         .annonce = faitSiDit("Dossier donnee créé"),
         .restes = [](const std::string& nom) { return commencePar(nom, "donnee."); }},
        {.nom = "verifier",
         .arguments = {"verifier"},
         .entree = "",
         // Le fichier des verrous d'une caisse qui a déjà sauvegardé : verifier l'ouvre.
         .preparer =
             [](const DossierTemporaire& d) {
                 copierExemple(d);
                 d.ecrire("donnee/.verrou", "");
             },
         .echecs = {1},
         .annonce = [](const Etat& avant, const Etat&, const Execution&) { return avant; },
         .restes = [](const std::string&) { return false; },
         .relancer = false},
        {.nom = "copier",
         .arguments = {"copier", "copie"},
         .entree = "",
         .preparer = copierExemple,
         .annonce = faitSiDit("Copie de donnee faite dans copie."),
         .restes = [](const std::string& nom) { return commencePar(nom, "copie."); }},
        // Le dossier des copies, d'où le nom de la copie se confirme.
        {.nom = "copier-ailleurs",
         .arguments = {"copier", "copies/jour"},
         .entree = "",
         .preparer =
             [](const DossierTemporaire& d) {
                 copierExemple(d);
                 fs::create_directory(d.chemin / "copies");
             },
         .annonce = faitSiDit("Copie de donnee faite dans copies/jour."),
         .restes = [](const std::string& nom) { return commencePar(nom, "copies/jour."); }},
        {.nom = "restaurer",
         .arguments = {"restaurer", "source"},
         .entree = "",
         .preparer =
             [](const DossierTemporaire& d) {
                 copierExemple(d);
                 fs::create_directory(d.chemin / "source");
                 d.ecrire("source/articles.txt", COPIE_ARTICLES);
                 d.ecrire("source/client.txt", COPIE_CLIENTS);
                 d.ecrire("source/mdp.txt", COPIE_MDP);
             },
         // 1 : la copie ne se lit pas, rien n'est restauré.
         .echecs = {1, 3},
         .annonce = restaure,
         .restes =
             [](const std::string& nom) {
                 return temporaire(nom) ||
                        (commencePar(nom, "donnee/") && nom.find(".bak") != std::string::npos);
             },
         .inacheve =
             [](const std::string& nom) {
                 return nom == "donnee/.restauration" || nom.ends_with(".restaure");
             }},
        {.nom = "mot-de-passe",
         .arguments = {"mot-de-passe"},
         .entree = SECRET,
         .preparer = copierExemple,
         .annonce = faitSiDit(CHANGE),
         .restes = temporaire},
    };
    return liste;
}

// Une exécution de `c` sous `variables`, dans un dossier neuf préparé pour elle.
struct Essai {
    DossierTemporaire d;
    Etat avant;
    Execution r;
    Essai(const Commande& c, std::vector<std::pair<std::string, std::string>> variables) {
        c.preparer(d);
        avant = etatDe(d.chemin);
        r = executer(d.chemin, c.entree, adminSousPannes(c.arguments, std::move(variables)));
    }
};

// L'exécution sans panne : ce qu'elle dit et laisse, et ses appels.
struct Reference {
    Execution r;
    Etat fait;
    std::vector<Appel> appels;
};

Reference reference(const Commande& c) {
    DossierTemporaire trace;
    const fs::path fichier = trace.chemin / "trace";
    Essai e(c, {{"MAGASIN_TRACE", fichier.string()}});
    EXPECT_EQ(e.r.statut, 0) << e.r.erreur;
    EXPECT_EQ(e.r.erreur, "");
    return {e.r, etatDe(e.d.chemin), lireTrace(fichier)};
}

// Une commande par instance, que ctest joue en parallèle.
class AdminSousPannes : public testing::TestWithParam<size_t> {};

INSTANTIATE_TEST_SUITE_P(Commandes, AdminSousPannes, testing::Range<size_t>(0, commandes().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string nom = commandes()[info.param].nom;
                             std::replace(nom.begin(), nom.end(), '-', '_');
                             return nom;
                         });

TEST_P(AdminSousPannes, ChaqueAppelQuiEchoueEstDitEtNeLaisseRienAMoitie) {
    const Commande& c = commandes()[GetParam()];
    const Reference ref = reference(c);
    ASSERT_FALSE(ref.appels.empty());
    const std::set<Appel> distincts(ref.appels.begin(), ref.appels.end());
    for (const Appel& a : distincts) {
        const std::string r = regle(a);
        SCOPED_TRACE(r);
        Essai e(c, {{"MAGASIN_PANNE", r}});
        const Etat apres = etatDe(e.d.chemin);
        // verifier ne dit jamais sain un fichier qu'il n'a pu lire ; la liste des
        // copies de donnee/, pour information, n'en lit aucun.
        const bool lecture =
            (a.nom == "open" && a.chemin != "donnee") || a.nom == "fstat" || a.nom == "read";
        if (c.nom == "verifier" && lecture) {
            EXPECT_EQ(e.r.statut, 1) << e.r.sortie;
        }
        if (e.r.statut == 0) {
            // Une panne sans effet : une fermeture après lecture, un nom temporaire
            // qui ne se retire pas (il reste, la sauvegarde suivante le retire)...
            EXPECT_EQ(e.r.sortie, ref.r.sortie);
            EXPECT_EQ(e.r.erreur, "");
            const auto reste = [&](const std::string& nom) {
                return a.nom == "unlink" && temporaire(nom);
            };
            EXPECT_EQ(sans(apres, reste), ref.fait);
            continue;
        }
        EXPECT_TRUE(c.echecs.contains(e.r.statut)) << e.r.statut << e.r.erreur;
        // Un échec se dit : sur l'erreur standard, ou dans le rapport de verifier.
        EXPECT_NE(e.r.erreur + (c.nom == "verifier" ? e.r.sortie : ""), "");
        const Etat annonce = c.annonce(e.avant, ref.fait, e.r);
        if (sans(apres, c.inacheve) == apres) {
            EXPECT_EQ(apres, annonce) << e.r.sortie << e.r.erreur;
            continue;
        }
        // Laissé à mi-chemin, et dit : ce qu'elle dit fait l'est, ses restes à part ;
        // la relance achève le travail.
        const auto aMiChemin = [&](const std::string& nom) {
            return c.inacheve(nom) || c.restes(nom);
        };
        EXPECT_EQ(sans(apres, aMiChemin), sans(annonce, aMiChemin)) << e.r.sortie << e.r.erreur;
        const Execution suite = executer(e.d.chemin, c.entree, admin(c.arguments));
        EXPECT_EQ(suite.statut, 0) << suite.erreur;
        EXPECT_EQ(sans(etatDe(e.d.chemin), c.restes), sans(ref.fait, c.restes));
    }
}

TEST_P(AdminSousPannes, TueeAChaqueAppelPuisRelancee) {
    const Commande& c = commandes()[GetParam()];
    const Reference ref = reference(c);
    for (size_t n = 1; n <= ref.appels.size(); ++n) {
        SCOPED_TRACE("MAGASIN_TUER=" + std::to_string(n));
        Essai e(c, {{"MAGASIN_TUER", std::to_string(n)}});
        ASSERT_EQ(e.r.statut, TUE) << e.r.erreur;
        const Etat apres = sans(etatDe(e.d.chemin), c.restes);
        const Etat avant = sans(e.avant, c.restes);
        const Etat fait = sans(ref.fait, c.restes);
        // Ce que la commande a dit avant d'être tuée est fait ; elle peut en avoir
        // fait plus, que sa sortie, perdue, n'a pas dit.
        const Etat annonce = c.annonce(e.avant, ref.fait, e.r);
        if (c.nom == "restaurer") {
            // Chaque fichier entier : l'ancien ou celui de la copie.
            for (const std::string& fichier : {ARTICLES, CLIENTS, MDP}) {
                EXPECT_TRUE(apres.at(fichier) == avant.at(fichier) ||
                            apres.at(fichier) == fait.at(fichier))
                    << fichier << " : " << apres.at(fichier);
                if (annonce.at(fichier) != avant.at(fichier)) {
                    EXPECT_EQ(apres.at(fichier), fait.at(fichier)) << fichier;
                }
            }
            // Une copie « .bak » est l'ancien fichier.
            for (const auto& [nom, contenu] : etatDe(e.d.chemin)) {
                const size_t bak = nom.find(".bak");
                if (commencePar(nom, "donnee/") && bak != std::string::npos && !temporaire(nom)) {
                    EXPECT_EQ(contenu, e.avant.at(nom.substr(0, bak))) << nom;
                }
            }
        } else {
            EXPECT_TRUE(apres == avant || apres == fait);
            if (sans(annonce, c.restes) == fait) {
                EXPECT_EQ(apres, fait) << e.r.sortie;
            }
        }
        if (!c.relancer || apres == fait) continue;
        // Relancée, la commande fait ce qu'elle n'avait pas fini, sans reste.
        const Execution suite = executer(e.d.chemin, c.entree, admin(c.arguments));
        EXPECT_EQ(suite.statut, 0) << suite.erreur;
        const Etat fin = etatDe(e.d.chemin);
        EXPECT_EQ(sans(fin, c.restes), fait);
        EXPECT_EQ(sans(fin, [](const std::string& nom) { return !temporaire(nom); }), Etat{});
    }
}

// Les pannes qu'un patron rencontre, chacune avec ce qu'elle fait dire : un
// dossier que le disque n'a pas confirmé, un fichier qui ne se lit pas.
TEST(AdminPannes, CeQueChaquePanneFaitDire) {
    const std::string eio = "Input/output error";
    const auto enPlace = [&](const std::string& nom) {
        return "magasin-admin: " + nom +
               " est en place, mais le disque n'a pas confirmé son nom (. : " + eio +
               ") : après une coupure de courant, il pourrait disparaître.\n";
    };
    const auto sansDonnee = [](const DossierTemporaire& d) { fs::remove_all(d.chemin / "donnee"); };
    const auto rien = [](const DossierTemporaire& d) { EXPECT_TRUE(fs::is_empty(d.chemin)); };
    const auto sansCopie = [](const DossierTemporaire& d) { EXPECT_FALSE(d.existe("copie")); };
    const auto source = [](const DossierTemporaire& d) {
        copierExemple(d);
        fs::create_directory(d.chemin / "source");
        d.ecrire("source/articles.txt", COPIE_ARTICLES);
        d.ecrire("source/client.txt", COPIE_CLIENTS);
        d.ecrire("source/mdp.txt", COPIE_MDP);
    };
    const auto sousPanne = [](std::vector<std::string> arguments, const std::string& regle) {
        return adminSousPannes(std::move(arguments), {{"MAGASIN_PANNE", regle}});
    };
    const std::vector<Fichier> donnees = {
        {ARTICLES, exemple(ARTICLES)}, {CLIENTS, exemple(CLIENTS)}, {MDP, MDP_EXEMPLE}};
    jouer({
        // donnee/ est en place et complet, mais son nom peut se perdre : dit, statut 3.
        {.nom = "creer, le dossier de travail non confirmé",
         .entree = SECRET,
         .sortie = QUESTIONS + CREE_VIDE,
         .erreur = enPlace("donnee"),
         .statut = 3,
         .apres = {{ARTICLES, ""}, {CLIENTS, ""}, {MDP, MDP_SECRET}},
         .options = sousPanne({"creer"}, "fsync:.:EIO"),
         .preparer = sansDonnee},
        // Le mot de passe de l'atelier non confirmé : rien n'est mis en place.
        {.nom = "creer, le mot de passe non confirmé",
         .entree = SECRET,
         .sortie = QUESTIONS,
         .erreur = nonConfirme(MDP, eio) + "magasin-admin: rien n'est créé.\n",
         .statut = 3,
         .options = sousPanne({"creer"}, "fsync:donnee.atelier-000001/donnee:EIO:1"),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "copier, le dossier de la copie non confirmé",
         .fichiers = donnees,
         .erreur = "magasin-admin: copie : le disque n'a pas confirmé son contenu (" + eio +
                   ") : rien n'est copié.\n",
         .statut = 3,
         .options = sousPanne({"copier", "copie"}, "fsync:copie.atelier-000001:EIO"),
         .verifier = sansCopie},
        {.nom = "copier, un fichier de la copie qui ne s'écrit pas",
         .fichiers = donnees,
         .erreur = "copie/client.txt: No space left on device\nmagasin-admin: rien n'est copié.\n",
         .statut = 3,
         .options = sousPanne({"copier", "copie"}, "write:copie.atelier-000001/client.txt:ENOSPC"),
         .verifier = sansCopie},
        // L'atelier de creer, retiré, n'est pas nommé.
        {.nom = "creer, donnee/ ne se crée pas dans l'atelier",
         .entree = SECRET,
         .sortie = QUESTIONS,
         .erreur = "magasin-admin: donnee : " + eio + " : rien n'est créé.\n",
         .statut = 3,
         .options = sousPanne({"creer"}, "mkdir:donnee.atelier-000001/donnee:EIO"),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "copier, un fichier qui ne se lit pas",
         .fichiers = donnees,
         .erreur = "donnee/client.txt: " + eio + "\nmagasin-admin: rien n'est copié.\n",
         .statut = 3,
         .options = sousPanne({"copier", "copie"}, "read:donnee/client.txt:EIO"),
         .verifier = sansCopie},
        {.nom = "copier, le nom de la copie non confirmé",
         .fichiers = donnees,
         .sortie = "Copie de donnee faite dans copie.\n",
         .erreur = enPlace("copie"),
         .statut = 3,
         .apres = {{"copie/articles.txt", exemple(ARTICLES)},
                   {"copie/client.txt", exemple(CLIENTS)},
                   {"copie/mdp.txt", MDP_EXEMPLE}},
         .options = sousPanne({"copier", "copie"}, "fsync:.:EIO")},
        // Chaque fichier remplacé garde son ancien contenu en copie, même non confirmé :
        // la synchronisation de donnee/ qui suit le premier remplacement échoue.
        {.nom = "restaurer, donnee/ non confirmé",
         .sortie = "donnee/articles.txt restauré, l'ancien gardé sous donnee/articles.txt.bak.\n"
                   "donnee/client.txt restauré, l'ancien gardé sous donnee/client.txt.bak.\n"
                   "donnee/mdp.txt restauré, l'ancien gardé sous donnee/mdp.txt.bak.\n",
         .erreur = nonConfirme(ARTICLES, eio),
         .statut = 3,
         .apres = {{ARTICLES, COPIE_ARTICLES},
                   {CLIENTS, COPIE_CLIENTS},
                   {MDP, COPIE_MDP},
                   {ARTICLES + ".bak", exemple(ARTICLES)},
                   {CLIENTS + ".bak", exemple(CLIENTS)},
                   {MDP + ".bak", MDP_EXEMPLE}},
         .options = sousPanne({"restaurer", "source"}, "fsync:donnee:EIO:5"),
         .preparer = source},
        // Le fichier préparé qui ne se crée pas est dit au nom de son fichier.
        {.nom = "restaurer, le registre préparé ne se crée pas",
         .erreur = "donnee/client.txt: Permission denied\nmagasin-admin: rien n'est restauré.\n",
         .statut = 3,
         .apres = {{ARTICLES, exemple(ARTICLES)}, {CLIENTS, exemple(CLIENTS)}, {MDP, MDP_EXEMPLE}},
         .options = sousPanne({"restaurer", "source"}, "open:donnee/client.txt.restaure:EACCES"),
         .preparer = source},
        {.nom = "creer, le temporaire du catalogue ne se crée pas",
         .entree = SECRET,
         .sortie = QUESTIONS,
         .erreur = "donnee/articles.txt: " + eio + "\nmagasin-admin: rien n'est créé.\n",
         .statut = 3,
         .options = sousPanne({"creer"}, "open:donnee.atelier-000001/donnee/articles.txt.tmp:EIO"),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "mot-de-passe non confirmé",
         .fichiers = donnees,
         .entree = SECRET,
         .sortie = QUESTIONS + CHANGE,
         .erreur = nonConfirme(MDP, eio),
         .statut = 3,
         .apres = {{MDP, MDP_SECRET}},
         .options = sousPanne({"mot-de-passe"}, "fsync:donnee:EIO")},
    });
}

}  // namespace
