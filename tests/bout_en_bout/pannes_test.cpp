// Bout en bout, les pannes : entrée standard illisible, fichier de données
// refusé à un utilisateur sans privilèges, ordre des deux flux sur un terminal ;
// côté responsable, dossier des données absent ou en lecture seule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"

namespace {

namespace fs = std::filesystem;

const std::string CATALOGUE = "1 0.5 2 3.25\n";

// Le dossier ouvert à tous, pour un programme lancé en nobody, et `nom` écrit
// puis rendu illisible. Hors de la liste des fichiers du cas : hors de root, le
// lanceur ne pourrait le relire avant que `intact` ne lui rende ses droits.
std::function<void(const DossierTemporaire&)> refuser(const std::string& nom,
                                                      const std::string& contenu) {
    return [=](const DossierTemporaire& d) {
        fs::permissions(d.chemin, fs::perms::all);
        fs::permissions(d.chemin / "donnee", fs::perms::all);
        d.ecrire(nom, contenu);
        fs::permissions(d.chemin / nom, fs::perms::none);
    };
}

// Le fichier refusé est resté tel quel, droits compris.
std::function<void(const DossierTemporaire&)> intact(const std::string& nom,
                                                     const std::string& contenu) {
    return [=](const DossierTemporaire& d) {
        EXPECT_EQ(fs::status(d.chemin / nom).permissions(), fs::perms::none) << nom;
        fs::permissions(d.chemin / nom, fs::perms::owner_read);
        EXPECT_EQ(d.lire(nom), contenu) << nom;
    };
}

// Le dossier de travail ouvert à tous, donnee/ en lecture seule : un programme
// lancé en nobody y lit tout et n'y crée rien.
void donneeEnLectureSeule(const DossierTemporaire& d) {
    using fs::perms;
    fs::permissions(d.chemin, perms::all);
    fs::permissions(d.chemin / "donnee", perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read |
                                             perms::others_exec);
}

// Rend donnee/ inscriptible, pour que le dossier temporaire se supprime.
void rendreInscriptible(const DossierTemporaire& d) {
    fs::permissions(d.chemin / "donnee", fs::perms::owner_write, fs::perm_options::add);
}

void supprimerDonnee(const DossierTemporaire& d) { fs::remove_all(d.chemin / "donnee"); }

void donneeToujoursAbsent(const DossierTemporaire& d) { EXPECT_FALSE(d.existe("donnee")); }

OptionsExecution entreeSurDossier() {
    OptionsExecution options;
    options.entreeDepuis = "donnee";
    return options;
}

OptionsExecution sansPrivileges() {
    OptionsExecution options;
    options.sansPrivileges = true;
    return options;
}

// Au terminal, le choix 2 puis un ^D au numéro.
OptionsExecution terminal() {
    OptionsExecution options;
    options.terminal = true;
    options.etapes = {{INVITE_CHOIX, "2\n"}, {INVITE_NUMERO, "\x04"}};
    return options;
}

TEST(Pannes, EntreeFichiersEtTerminal) {
    jouer({
        // read() échoue (EISDIR) : c'est une fin de l'entrée, pas une boucle.
        {.nom = "entrée standard ouverte sur un dossier",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}},
         .sortie = ECRAN_CHOIX + INVITE_CHOIX,
         .erreur = FIN_ENTREE,
         .statut = 2,
         .options = entreeSurDossier()},
        // Présent mais refusé : aucun client ne peut entrer, rien n'est sauvé.
        {.nom = "registre refusé à l'utilisateur",
         .fichiers = {{ARTICLES, CATALOGUE}},
         .entree = "2\n7\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO,
         .erreur = aLaCaisse("fopen: Permission denied\n") + FIN_ENTREE,
         .statut = 2,
         .options = sansPrivileges(),
         .preparer = refuser(CLIENTS, "7 2.5 0\n"),
         .verifier = intact(CLIENTS, "7 2.5 0\n"),
         .donnee = std::vector<std::string>{"articles.txt", "client.txt"}},
        // Ni tube nommé ni périphérique ne se lit comme un fichier : refusés sans attendre.
        {.nom = "mot de passe sur un tube nommé",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}},
         .entree = "1\npatron\n",
         .sortie = CONNEXION + SANS_MDP,
         .erreur = "donnee/mdp.txt: pas un fichier ordinaire\n",
         .preparer =
             [](const DossierTemporaire& d) {
                 ASSERT_EQ(mkfifo((d.chemin / MDP).c_str(), 0600), 0);
             },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "catalogue lié à /dev/zero : la visite a lieu sans catalogue",
         .fichiers = {{CLIENTS, "7 2.5 0\n"}},
         .entree = "2\n7\n0\n1\n1\n2\n9\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU_CLIENT + INVITE_MENU +
                   "Le catalogue est vide.\n" + MENU_CLIENT + INVITE_MENU +
                   "Prix total à payer: 0.00 euros\n" + AU_REVOIR,
         .erreur = aLaCaisse("donnee/articles.txt: pas un fichier ordinaire\n"),
         .apres = {{CLIENTS, "7 2.50 0\n"}},
         .preparer =
             [](const DossierTemporaire& d) {
                 fs::create_symlink("/dev/zero", d.chemin / ARTICLES);
             },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt"}},
        // Les avertissements du chargement s'intercalent à leur place entre la
        // confirmation du choix et l'invite suivante.
        {.nom = "avertissements sur le terminal",
         .fichiers = {{CLIENTS, "7 2.5 0\n8\n"}},
         .sortie = ECRAN_CHOIX + INVITE_CHOIX + "2\n" + CHOIX_CLIENT +
                   aLaCaisse(FICHIER_ABSENT + illisible(CLIENTS, 2)) + INVITE_NUMERO + FIN_ENTREE,
         .statut = 2,
         .options = terminal()},
    });
}

// Une sortie standard qui refuse d'écrire : dit sur l'erreur standard, statut 4, et
// le dialogue s'arrête à la première attente, sans rien sauvegarder.
TEST(Pannes, SortieStandardRefusee) {
    OptionsExecution pleine;
    pleine.sortieVers = "/dev/full";
    const std::string refus =
        "Écriture impossible sur la sortie standard : No space left on device\n";
    jouer({
        {.nom = "visite client",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}},
         .entree = "2\n7\n0\n1\n1\n2\n1\n1\n9\n",
         .erreur = refus,
         .statut = 4,
         .options = pleine},
        {.nom = "visite responsable",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}, {MDP, MDP_EXEMPLE}},
         .entree = "1\npatron\n8\n9\n12\n",
         .erreur = refus,
         .statut = 4,
         .options = pleine},
    });
}

// La sortie se ferme pendant que les réponses, envoyées d'un coup, restent à lire
// (« | head ») : le programme n'est pas tué (SIGPIPE est ignoré), et une
// sauvegarde en cours va à son terme, les deux fichiers du responsable compris,
// même quand l'échec se révèle entre les deux ; le statut dit la sortie.
TEST(Pannes, SortieFermeePendantLaVisite) {
    const std::string refus = "Écriture impossible sur la sortie standard : Broken pipe\n";
    auto fermeeA = [](const std::string& invite, const std::string& reponses) {
        OptionsExecution options;
        options.etapes = {{.attendu = invite, .envoi = reponses, .fermerSortie = true}};
        return options;
    };
    jouer({
        {.nom = "visite client : sauvegardée, statut 4",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}},
         .sortie = ECRAN_CHOIX + INVITE_CHOIX,
         .erreur = refus,
         .statut = 4,
         .apres = {{CLIENTS, "7 3.15 0\n"}},
         .options = fermeeA(INVITE_CHOIX, "2\n7\n0\n1\n1\n2\n1\n2\n9\n")},
        // Le catalogue est un dossier : ses rapports écrivent sur l'erreur, donc
        // vident d'abord la sortie, qui échoue alors, au milieu de la sauvegarde.
        {.nom = "visite responsable : l'échec se révèle entre les deux fichiers",
         .fichiers = {{CLIENTS, "7 2.5 0\n"}, {MDP, MDP_EXEMPLE}},
         .entree = "1\n",
         .sortie = CONNEXION,
         .erreur =
             "donnee/articles.txt: Is a directory\n" + nonRelu(ARTICLES, "Is a directory") + refus,
         .statut = 4,
         .apres = {{CLIENTS, "7 2.50 0\n55 0.00 0\n"}},
         .options = fermeeA(INVITE_MDP, "patron\n8\n55\n12\n"),
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / ARTICLES); },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
    });
}

// Le dernier vidage de la sortie échoue (un fichier de sortie limité en taille) :
// le registre est écrit, le statut le dit quand même.
TEST(Pannes, DernierVidageRate) {
    const std::string avantLaCaisse = ECRAN_CHOIX + INVITE_CHOIX;
    OptionsExecution limitee;
    limitee.sortieVers = "sortie";
    limitee.limiteFichiers = static_cast<long>(avantLaCaisse.size()) + 10;
    jouer({{.nom = "visite client",
            .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}},
            .entree = "2\n7\n0\n1\n1\n9\n",
            .erreur = "Écriture impossible sur la sortie standard : File too large\n",
            .statut = 4,
            .apres = {{CLIENTS, "7 2.50 0\n"}},
            .options = limitee,
            .verifier = [&](const DossierTemporaire& d) {
                EXPECT_EQ(d.lire("sortie"),
                          (avantLaCaisse + CHOIX_CLIENT).substr(0, avantLaCaisse.size() + 10));
            }}});
}

TEST(Pannes, DonneesDuResponsable) {
    const std::vector<Fichier> donnees = {
        {ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}, {MDP, MDP_EXEMPLE}};
    // Ni le catalogue ni le registre ne peuvent être remplacés : aucune ligne de succès.
    // Le fichier des verrous ne peut y être créé : aucune sauvegarde ne se fait.
    const std::string sauvegardesRefusees = sansVerrou("Permission denied");
    jouer({
        {.nom = "sans dossier donnee, le responsable n'entre pas",
         .entree = "1\npatron\n12\n",
         .sortie = CONNEXION + SANS_MDP,
         .preparer = supprimerDonnee,
         .verifier = donneeToujoursAbsent},
        {.nom = "sans dossier donnee, aucun client n'entre",
         .entree = "2\n7\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO,
         .erreur = aLaCaisse(FICHIER_ABSENT + FICHIER_ABSENT) + FIN_ENTREE,
         .statut = 2,
         .preparer = supprimerDonnee,
         .verifier = donneeToujoursAbsent},
        {.nom = "mot de passe refusé à l'utilisateur",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, "7 2.5 0\n"}},
         .entree = "1\npatron\n12\n",
         .sortie = CONNEXION + SANS_MDP,
         .options = sansPrivileges(),
         .preparer = refuser(MDP, MDP_EXEMPLE),
         .verifier = intact(MDP, MDP_EXEMPLE),
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "donnee en lecture seule : le choix 12 ne remplace rien",
         .fichiers = donnees,
         .entree = "1\npatron\n12\n",
         .sortie = AU_MENU_RESPONSABLE + AU_REVOIR,
         .erreur = sauvegardesRefusees,
         .statut = 3,
         .options = sansPrivileges(),
         .preparer = donneeEnLectureSeule,
         .verifier = rendreInscriptible},
        {.nom = "donnee en lecture seule : le mot de passe reste l'ancien",
         .fichiers = donnees,
         .entree = "1\npatron\n11\n0\nsecret\nsecret\n5\n12\n",
         .sortie = AU_MENU_RESPONSABLE + ENTREE_MDP + QUESTIONS_MDP + ECHEC_CHANGEMENT +
                   MENU_RESPONSABLE + INVITE_MENU + AU_REVOIR,
         .erreur = sauvegardesRefusees + MDP_NON_ENREGISTRE + sauvegardesRefusees,
         .statut = 3,
         .options = sansPrivileges(),
         .preparer = donneeEnLectureSeule,
         .verifier = rendreInscriptible},
        // Le verrou se prend, mais rien ne peut être créé à côté des fichiers.
        {.nom = "donnee en lecture seule, fichier des verrous ouvert à tous",
         .fichiers = donnees,
         .entree = "1\npatron\n11\n0\nsecret\nsecret\n5\n12\n",
         .sortie = AU_MENU_RESPONSABLE + ENTREE_MDP + QUESTIONS_MDP + ECHEC_CHANGEMENT +
                   MENU_RESPONSABLE + INVITE_MENU + AU_REVOIR,
         .erreur = CREATION_IMPOSSIBLE + "\n Problème ouverture ficher\nfopen: Permission denied\n",
         .statut = 3,
         .options = sansPrivileges(),
         .preparer =
             [](const DossierTemporaire& d) {
                 d.ecrire("donnee/.verrou", "");
                 fs::permissions(d.chemin / "donnee/.verrou", fs::perms::all);
                 donneeEnLectureSeule(d);
             },
         .verifier = rendreInscriptible},
    });
}

}  // namespace
