// Bout en bout, les pannes d'une sauvegarde : magasin_panne fait échouer un appel
// système de la première visite pendant qu'un autre terminal sauvegarde entre son
// chargement et sa sauvegarde. Ou bien les changements des deux sont dans le
// fichier, ou bien la première dit son échec et ce qu'elle n'a pas enregistré, et
// le fichier reste tel que l'autre l'a écrit. Jamais elle n'écrit sans verrou.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "magasin_panne.h"
#include "textes.h"

namespace {

namespace fs = std::filesystem;

// Le client 2 (12.50) prend un article 101 (crédit 0.89) ; l'autre terminal, une
// visite du client 4 (37.80), un article 103 (crédit 2.99).
const std::string ACHAT_2 = "2\n2\n0\n1000\n1000\n2\n101\n1\n";
const std::string ACHAT_4 = "2\n4\n0\n1000\n1000\n2\n103\n1\n9\n";
const std::string LES_DEUX = "1 0.00 0\n2 13.39 0\n3 4.20 1\n4 40.79 0\n5 0.00 1\n";
const std::string L_AUTRE = "1 0.00 0\n2 12.50 0\n3 4.20 1\n4 40.79 0\n5 0.00 1\n";
const std::string PERDU_2 = "Non enregistré : client 2, cagnotte +0.89.\n";

std::string visiteLibre(const std::string& cause, int client = 2) {
    return "Attention : donnee/.verrou : " + cause +
           " ; rien n'empêche une autre visite du client " + std::to_string(client) +
           " en même temps : sa cagnotte ne pourra pas être déduite à ce terminal.\n";
}

std::string systeme(const std::string& cause) { return "donnee/client.txt: " + cause + "\n"; }

std::string dossierFerme(const std::string& chemin, const std::string& cause) {
    return chemin +
           " est enregistré, mais son dossier ne s'ouvre pas pour confirmer son nouveau nom "
           "(donnee/ : " +
           cause + ") : après une coupure de courant, l'ancien contenu pourrait revenir.\n";
}

void sauvegardeAilleurs(const fs::path& dossier) {
    const Execution r = executer(dossier, ACHAT_4);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
}

// magasin_panne, sous la règle `regle`, joue `entree` sur les données d'exemple
// copiées dans `d` ; quand `attendu` paraît, l'autre terminal sauvegarde, puis la
// visite reçoit `suite`.
Execution pendantUneAutreSauvegarde(const DossierTemporaire& d, const std::string& regle,
                                    const std::string& entree, const std::string& attendu,
                                    const std::string& suite) {
    copierExemple(d);
    OptionsExecution options = sousPannes({{"MAGASIN_PANNE", regle}});
    options.etapes = {{.attendu = attendu, .envoi = suite, .agir = sauvegardeAilleurs}};
    return executer(d.chemin, entree, options);
}

TEST(PannesDeSauvegarde, UneVisiteNEcritJamaisSansVerrouNiRelecture) {
    struct Cas {
        std::string regle;
        int statut;
        std::string erreur;
        std::string registre;
    } cas[] = {
        // Le fichier des verrous : ouvert une fois à l'identification, une fois à la sauvegarde.
        {"open:donnee/.verrou:EMFILE:2", 3, sansVerrou("Too many open files") + PERDU_2, L_AUTRE},
        {"open:donnee/.verrou:EACCES:2", 3, sansVerrou("Permission denied") + PERDU_2, L_AUTRE},
        {"fcntl:donnee/.verrou:ENOLCK:2", 3, sansVerrou("No locks available") + PERDU_2, L_AUTRE},
        {"fcntl:donnee/.verrou:EBADF:2", 3, sansVerrou("Bad file descriptor") + PERDU_2, L_AUTRE},
        {"fcntl:donnee/.verrou:EINVAL:2", 3, sansVerrou("Invalid argument") + PERDU_2, L_AUTRE},
        {"fcntl:donnee/.verrou:EINTR:2", 3, sansVerrou("Interrupted system call") + PERDU_2,
         L_AUTRE},
        // Créé au même instant par une autre machine, un partage répond EEXIST : le
        // fichier des verrous existe alors, et s'ouvre.
        {"open:donnee/.verrou:EEXIST:1", 0, "", LES_DEUX},
        {"open:donnee/.verrou:EEXIST:2", 0, "", LES_DEUX},
        // Sans verrou de visite, la visite a lieu ; sa sauvegarde, elle, est verrouillée.
        {"open:donnee/.verrou:EACCES:1", 0, visiteLibre("Permission denied"), LES_DEUX},
        {"fcntl:donnee/.verrou:ENOLCK:1", 0, visiteLibre("No locks available"), LES_DEUX},
        // Le verrou des sauvegardes vérifié avant le renommage, par une seconde ouverture
        // du fichier des verrous : s'il ne se vérifie pas, rien n'est remplacé.
        {"open:donnee/.verrou:EIO:3", 3, plusTenu(CLIENTS, "Input/output error") + PERDU_2,
         L_AUTRE},
        {"fcntl:donnee/.verrou:EIO:3", 3, plusTenu(CLIENTS, "Input/output error") + PERDU_2,
         L_AUTRE},
        // Le registre : chargé, relu à l'ouverture de la visite, puis à la sauvegarde.
        {"open:donnee/client.txt:EACCES:3", 3, nonRelu(CLIENTS, "Permission denied") + PERDU_2,
         L_AUTRE},
        {"open:donnee/client.txt:EMFILE:3", 3, nonRelu(CLIENTS, "Too many open files") + PERDU_2,
         L_AUTRE},
        {"open:donnee/client.txt:ENOMEM:3", 3, nonRelu(CLIENTS, "Cannot allocate memory") + PERDU_2,
         L_AUTRE},
        {"fstat:donnee/client.txt:EIO:3", 3, nonRelu(CLIENTS, "Input/output error") + PERDU_2,
         L_AUTRE},
        {"read:donnee/client.txt:EIO:3", 3, nonRelu(CLIENTS, "Input/output error") + PERDU_2,
         L_AUTRE},
        // Le nouveau registre.
        {"write:donnee/client.txt.tmp:ENOSPC", 3, systeme("No space left on device") + PERDU_2,
         L_AUTRE},
        {"write:donnee/client.txt.tmp:EDQUOT", 3, systeme("Disk quota exceeded") + PERDU_2,
         L_AUTRE},
        {"fsync:donnee/client.txt.tmp:EIO", 3, systeme("Input/output error") + PERDU_2, L_AUTRE},
        {"rename:donnee/client.txt.tmp:EXDEV", 3, systeme("Invalid cross-device link") + PERDU_2,
         L_AUTRE},
        // En place, mais le disque n'a pas confirmé le nouveau nom : écrit, statut 3.
        {"fsync:donnee:EIO", 3, nonConfirme(CLIENTS, "Input/output error"), LES_DEUX},
        {"fsync:donnee:EROFS", 3, nonConfirme(CLIENTS, "Read-only file system"), LES_DEUX},
        // Un système de fichiers qui ne synchronise pas ses dossiers n'a rien à confirmer.
        {"fsync:donnee:EINVAL", 0, "", LES_DEUX},
        // Le dossier ne s'ouvre pas pour être synchronisé : dit comme tel.
        {"open:donnee:EACCES", 3, dossierFerme(CLIENTS, "Permission denied"), LES_DEUX},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.regle);
        DossierTemporaire d;
        const Execution r =
            pendantUneAutreSauvegarde(d, c.regle, ACHAT_2, "Charge restante", "9\n");
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_EQ(r.erreur, aLaCaisse(c.erreur));
        EXPECT_EQ(d.lire(CLIENTS), c.registre);
        EXPECT_NE(r.sortie.find(AU_REVOIR), std::string::npos);
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// La caisse ne déduit de la cagnotte que sous le verrou de la visite, vérifié avant
// la question puis avant la déduction : refusé à l'identification, ou qui ne se
// vérifie plus, rien n'est déduit, c'est dit, et le crédit de la visite est
// enregistré. Le client 4 (37.80) prend un article 103 (crédit 2.99) avec un budget
// de 10 et veut payer les 19.90 de dépassement par sa cagnotte.
TEST(PannesDeSauvegarde, SansSonVerrouUneVisiteNeDeduitRien) {
    const std::string avecCredit = "1 0.00 0\n2 12.50 0\n3 4.20 1\n4 40.79 0\n5 0.00 1\n";
    const std::string avant = cagnotteAffichee("40.79");
    const std::string questions = QUESTION_DEDUCTION + INVITE_MONTANT;
    const std::string perdu = verrouDeVisitePerdu("Input/output error");
    struct Cas {
        std::string regle, erreur, finSortie, registre;
    } cas[] = {
        {"open:donnee/.verrou:EACCES:9", "", avant + questions + DEDUIT + AU_REVOIR,
         "1 0.00 0\n2 12.50 0\n3 4.20 1\n4 20.89 0\n5 0.00 1\n"},
        {"fcntl:donnee/.verrou:ENOLCK:1", aLaCaisse(visiteLibre("No locks available", 4)),
         avant + SANS_VERROU_DE_VISITE + AU_REVOIR, avecCredit},
        // La vérification avant la question, puis celle d'avant la déduction.
        {"open:donnee/.verrou:EIO:2", "", avant + perdu + AU_REVOIR, avecCredit},
        {"fcntl:donnee/.verrou:EIO:2", "", avant + perdu + AU_REVOIR, avecCredit},
        {"open:donnee/.verrou:EIO:3", "", avant + questions + perdu + AU_REVOIR, avecCredit},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.regle);
        DossierTemporaire d;
        copierExemple(d);
        const Execution r = executer(d.chemin, "2\n4\n1\n10\n1000\n1000\n2\n103\n1\n9\n1\n19.90\n",
                                     sousPannes({{"MAGASIN_PANNE", c.regle}}));
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.erreur, c.erreur);
        ASSERT_GE(r.sortie.size(), c.finSortie.size());
        EXPECT_EQ(r.sortie.substr(r.sortie.size() - c.finSortie.size()), c.finSortie);
        EXPECT_EQ(d.lire(CLIENTS), c.registre);
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// Le responsable : ses deux fichiers sous un même verrou, et le mot de passe
// sous le même.
TEST(PannesDeSauvegarde, LeResponsableNEcritJamaisSansVerrou) {
    const std::string gestion = ENTRE + "5\n109\n1\n2\n3\n8\n55\n";
    const std::string ajouts =
        "Non enregistré : article 109 ajouté (poids 1.00, volume 2.00, prix 3.00).\n"
        "Non enregistré : client 55 ajouté (cagnotte 0.00, état 0).\n";
    const std::string catalogue = exemple(ARTICLES) + "\t 109\t  1.00\t 2.00\t 3.00\n";
    struct Cas {
        std::string nom, regle, suite;
        int statut;
        std::string erreur, catalogue, registre;
    } cas[] = {
        {"sans verrou, aucun des deux fichiers", "fcntl:donnee/.verrou:ENOLCK", "12\n", 3,
         sansVerrou("No locks available") + ajouts, exemple(ARTICLES), L_AUTRE},
        {"catalogue qui ne se relit pas : le registre est écrit", "open:donnee/articles.txt:EIO:2",
         "12\n", 3,
         nonRelu(ARTICLES, "Input/output error") +
             "Non enregistré : article 109 ajouté (poids 1.00, volume 2.00, prix 3.00).\n",
         exemple(ARTICLES), L_AUTRE + "55 0.00 0\n"},
        // Vérifié avant chaque renommage : le catalogue, puis le registre.
        {"verrou qui ne se vérifie pas avant le catalogue : le registre est écrit",
         "open:donnee/.verrou:EIO:2", "12\n", 3,
         plusTenu(ARTICLES, "Input/output error") +
             "Non enregistré : article 109 ajouté (poids 1.00, volume 2.00, prix 3.00).\n",
         exemple(ARTICLES), L_AUTRE + "55 0.00 0\n"},
        {"verrou qui ne se vérifie pas avant le registre", "open:donnee/.verrou:EIO:3", "12\n", 3,
         plusTenu(CLIENTS, "Input/output error") +
             "Non enregistré : client 55 ajouté (cagnotte 0.00, état 0).\n",
         catalogue, L_AUTRE},
        // Le changement de mot de passe est refusé aussitôt ; la visite continue et
        // sauvegarde au choix 12, mais finit avec le statut 3.
        {"mot de passe sans verrou", "fcntl:donnee/.verrou:ENOLCK:1",
         "11\n0\nsecret\nsecret\n5\n12\n", 3, sansVerrou("No locks available") + MDP_NON_ENREGISTRE,
         catalogue, L_AUTRE + "55 0.00 0\n"},
        {"mot de passe, verrou qui ne se vérifie pas avant son remplacement",
         "open:donnee/.verrou:EIO:2", "11\n0\nsecret\nsecret\n5\n12\n", 3,
         plusTenu(MDP, "Input/output error") + MDP_NON_ENREGISTRE, catalogue,
         L_AUTRE + "55 0.00 0\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        const Execution r =
            pendantUneAutreSauvegarde(d, c.regle, gestion, Q_NOUVEAU_CLIENT, c.suite);
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(d.lire(ARTICLES), c.catalogue);
        EXPECT_EQ(d.lire(CLIENTS), c.registre);
        EXPECT_EQ(d.lire(MDP), exemple(MDP));
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// Un fichier que le chargement n'a pu ouvrir n'a rien chargé qui couvre ce qu'il
// devient ensuite : abîmé entre-temps, il n'est pas réécrit ; disparu, sa
// réécriture le dit. Statut 3 dans les deux cas.
TEST(PannesDeSauvegarde, UnFichierNonChargeQuiChangeEnsuite) {
    const std::string gestion = ENTRE + "5\n109\n1\n2\n3\n8\n55\n";
    const std::string article109 = "\t 109\t  1.00\t 2.00\t 3.00\n";
    const std::string abime = exemple(CLIENTS) + "\n6 abc 0\n";
    const struct {
        std::string nom, regle;
        std::function<void(const DossierTemporaire&)> ensuite;
        std::string erreur, finSortie, catalogue, registre;
    } cas[] = {
        {"registre abîmé après un chargement refusé", "open:donnee/client.txt:EACCES:1",
         [&](const DossierTemporaire& d) { d.ecrire(CLIENTS, abime); },
         "fopen: Permission denied\n" + CLIENTS +
             " n'est pas enregistré : il ne se relit pas (ligne 7 : enregistrement illisible) et "
             "reste tel quel. À faire par le propriétaire : magasin-admin verifier.\nNon "
             "enregistré : client 55 ajouté (cagnotte 0.00, état 0).\n",
         "Sauvegarde des articles effectuée.\n" + AU_REVOIR, exemple(ARTICLES) + article109, abime},
        {"catalogue disparu après un chargement refusé", "open:donnee/articles.txt:EACCES:1",
         [](const DossierTemporaire& d) { fs::remove(d.chemin / ARTICLES); },
         "fopen: Permission denied\n" + ARTICLES +
             " avait disparu : il est réécrit de cette visite seule ; ce que d'autres terminaux y "
             "avaient enregistré depuis son chargement n'y est pas.\n",
         "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n" + AU_REVOIR,
         article109, exemple(CLIENTS) + "55 0.00 0\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        copierExemple(d);
        OptionsExecution options = sousPannes({{"MAGASIN_PANNE", c.regle}});
        options.etapes = {{.attendu = Q_NOUVEAU_CLIENT,
                           .envoi = "12\n",
                           .agir = [&](const fs::path&) { c.ensuite(d); }}};
        const Execution r = executer(d.chemin, gestion, options);
        EXPECT_EQ(r.statut, 3);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_TRUE(r.sortie.ends_with(INVITE_MENU + c.finSortie)) << r.sortie;
        EXPECT_EQ(d.lire(ARTICLES), c.catalogue);
        EXPECT_EQ(d.lire(CLIENTS), c.registre);
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// La partie non lue qui ne se recopie pas : le registre reste tel quel, la visite
// dit ce qu'elle n'a pas enregistré.
TEST(PannesDeSauvegarde, UnePartieNonLueQuiNeSeRecopiePasLaisseLeFichier) {
    const std::string abime = exemple(CLIENTS) + "6 x 0\n";
    struct Cas {
        std::string nom, regle;
        int statut;
        std::string erreur, apres;
    } cas[] = {
        // Le registre : chargé, relu à l'ouverture de la visite, relu à la sauvegarde,
        // puis ouvert pour en recopier la partie non lue.
        {"partie non lue qui ne s'ouvre pas", "open:donnee/client.txt:EIO:4", 3,
         aLaCaisse(illisible(CLIENTS, 6)) + aLaCaisse(systeme("Input/output error") + PERDU_2),
         abime},
        {"partie non lue qui ne se lit pas", "read:donnee/client.txt:EIO:4", 3,
         aLaCaisse(illisible(CLIENTS, 6)) + aLaCaisse(systeme("Input/output error") + PERDU_2),
         abime},
        {"partie non lue recopiée", "open:donnee/client.txt:EIO:5", 0,
         aLaCaisse(illisible(CLIENTS, 6)),
         "1 0.00 0\n2 13.39 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n6 x 0\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        copierExemple(d);
        d.ecrire(CLIENTS, abime);
        const Execution r =
            executer(d.chemin, ACHAT_2 + "9\n", sousPannes({{"MAGASIN_PANNE", c.regle}}));
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(d.lire(CLIENTS), c.apres);
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// Un changement du mot de passe que le disque n'a pas confirmé est fait, mais la
// visite finit avec le statut 3, comme pour les deux autres fichiers.
TEST(PannesDeSauvegarde, UnMotDePasseNonConfirmeEstIncomplet) {
    const struct {
        std::string regle, erreur;
    } cas[] = {
        {"fsync:donnee:EIO:1", nonConfirme(MDP, "Input/output error")},
        {"open:donnee:EACCES:1", dossierFerme(MDP, "Permission denied")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.regle);
        DossierTemporaire d;
        copierExemple(d);
        const Execution r = executer(d.chemin, ENTRE + "11\n0\nsecret\nsecret\n5\n12\n",
                                     sousPannes({{"MAGASIN_PANNE", c.regle}}));
        EXPECT_EQ(r.statut, 3);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_NE(r.sortie.find(MODIFIE), std::string::npos);
        EXPECT_EQ(d.lire(MDP), "xjhwjy 5");
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// Sans le droit de lire donnee/ (0333), un utilisateur sans privilèges y remplace
// le registre mais ne peut ouvrir le dossier pour le synchroniser : dit comme tel.
TEST(PannesDeSauvegarde, UnDossierFermeALaLectureEstDitCommeTel) {
    DossierTemporaire d;
    copierExemple(d);
    fs::permissions(d.chemin, fs::perms::all);
    for (const auto& nom : {ARTICLES, CLIENTS})
        fs::permissions(d.chemin / nom, fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
    using fs::perms;
    fs::permissions(d.chemin / "donnee", perms::owner_write | perms::owner_exec |
                                             perms::group_write | perms::group_exec |
                                             perms::others_write | perms::others_exec);
    OptionsExecution options;
    options.sansPrivileges = true;
    const Execution r = executer(d.chemin, ACHAT_2 + "9\n", options);
    fs::permissions(d.chemin / "donnee", perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.erreur, aLaCaisse(dossierFerme(CLIENTS, "Permission denied")));
    EXPECT_EQ(d.lire(CLIENTS), "1 0.00 0\n2 13.39 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n");
    EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
}

// Le mot de passe qui ne se lit pas (erreur à l'ouverture ou à la lecture) : la
// connexion le dit elle-même, sans rien charger ni écrire.
TEST(PannesDeSauvegarde, LeMotDePasseIllisiblePourLeSysteme) {
    for (const char* regle : {"open:donnee/mdp.txt:EACCES", "fstat:donnee/mdp.txt:EIO",
                              "read:donnee/mdp.txt:EIO", "read:donnee/mdp.txt:EISDIR"}) {
        SCOPED_TRACE(regle);
        DossierTemporaire d;
        copierExemple(d);
        const Execution r = executer(d.chemin, ENTRE, sousPannes({{"MAGASIN_PANNE", regle}}));
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.sortie, CONNEXION + SANS_MDP);
        EXPECT_EQ(r.erreur, "");
        EXPECT_EQ(d.contenuDonnee(),
                  (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    }
}

// Une taille de fichier limitée (ulimit -f), SIGXFSZ à son action par défaut :
// l'écriture au-delà échoue comme une autre, sans tuer le programme ; chaque
// fichier reste entier, l'ancien ou le nouveau, et aucun temporaire ne reste.
TEST(PannesDeSauvegarde, UneTailleDeFichierLimiteeEstUnEchecDEcriture) {
    const std::string gestion = ENTRE + "5\n109\n1\n2\n3\n8\n55\n12\n";
    const std::string article109 =
        "Non enregistré : article 109 ajouté (poids 1.00, volume 2.00, prix 3.00).\n";
    const std::string trop = "File too large";
    struct Cas {
        std::string nom, entree;
        long limite;
        std::string erreur, finSortie, catalogue, registre;
    } cas[] = {
        {"visite client", ACHAT_2 + "9\n", 20, aLaCaisse(systeme(trop) + PERDU_2), AU_REVOIR,
         exemple(ARTICLES), exemple(CLIENTS)},
        {"choix 12 : le registre tient, pas le catalogue", gestion, 100,
         "donnee/articles.txt: " + trop + "\n" + article109,
         "Sauvegarde des clients effectuée.\n" + AU_REVOIR, exemple(ARTICLES),
         exemple(CLIENTS) + "55 0.00 0\n"},
        {"choix 12 : aucun des deux", gestion, 10,
         "donnee/articles.txt: " + trop + "\n" + article109 + systeme(trop) +
             "Non enregistré : client 55 ajouté (cagnotte 0.00, état 0).\n",
         INVITE_MENU + AU_REVOIR, exemple(ARTICLES), exemple(CLIENTS)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        copierExemple(d);
        OptionsExecution options;
        options.limiteFichiers = c.limite;
        const Execution r = executer(d.chemin, c.entree, options);
        EXPECT_EQ(r.statut, 3);
        EXPECT_EQ(r.erreur, c.erreur);
        ASSERT_GE(r.sortie.size(), c.finSortie.size());
        EXPECT_EQ(r.sortie.substr(r.sortie.size() - c.finSortie.size()), c.finSortie);
        EXPECT_EQ(d.lire(ARTICLES), c.catalogue);
        EXPECT_EQ(d.lire(CLIENTS), c.registre);
        EXPECT_EQ(temporairesRestes(d), std::vector<std::string>{});
    }
}

// Une sauvegarde ne retire que les noms que le programme crée, « .tmp » et
// « .bak.tmp », restés d'une sauvegarde tuée, à côté de la cible d'un lien aussi ;
// les copies que quelqu'un a faites, quel que soit leur nom, restent.
TEST(PannesDeSauvegarde, UneSauvegardeNeRetireQueSesPropresTemporaires) {
    const std::vector<std::string> copies = {"donnee/client.txt.backup", "donnee/client.txt.261225",
                                             "donnee/articles.txt.orig01",
                                             "donnee/client.txt.bak.12345", "ailleurs/mdp.261225"};
    const std::vector<std::string> restes = {
        "donnee/client.txt.tmp",       "donnee/client.txt.bak.tmp", "donnee/articles.txt.tmp",
        "donnee/articles.txt.bak.tmp", "ailleurs/mdp.tmp",          "ailleurs/mdp.bak.tmp"};
    const struct {
        std::string nom, entree;
        int statut;
        std::string erreur, motDePasse;
    } cas[] = {
        {"visite client", ACHAT_2 + "9\n", 0, "", exemple(MDP)},
        {"choix 12", ENTRE + "12\n", 0, "", exemple(MDP)},
        {"changement du mot de passe", ENTRE + "11\n0\nsecret\nsecret\n5\n", 2, FIN_ENTREE,
         "xjhwjy 5"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        copierExemple(d);
        fs::create_directory(d.chemin / "ailleurs");
        fs::rename(d.chemin / MDP, d.chemin / "ailleurs/mdp");
        fs::create_symlink("../ailleurs/mdp", d.chemin / MDP);
        for (const std::string& nom : copies) d.ecrire(nom, "copie de " + nom);
        for (const std::string& nom : restes) d.ecrire(nom, "reste");
        const Execution r = executer(d.chemin, c.entree);
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(d.lire("ailleurs/mdp"), c.motDePasse);
        for (const std::string& nom : copies) EXPECT_EQ(d.lire(nom), "copie de " + nom);
        for (const std::string& nom : restes) EXPECT_FALSE(fs::exists(d.chemin / nom)) << nom;
        EXPECT_TRUE(fs::is_symlink(d.chemin / MDP));
    }
}

}  // namespace
