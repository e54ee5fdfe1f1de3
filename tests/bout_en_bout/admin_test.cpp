// Bout en bout, magasin-admin : la ligne de commande, creer, verifier, copier,
// restaurer et mot-de-passe, joués par le vrai binaire dans un dossier neuf ; la
// caisse relit ensuite ce qu'il a écrit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "magasin_admin.h"
#include "magasin_panne.h"
#include "textes.h"

namespace {

namespace fs = std::filesystem;

const std::string ESSAYEZ = "Essayez « magasin-admin --help ».\n";
const std::string SAIN = "Tout est sain : rien ne demande le responsable.\n";
const std::string UN_POINT = "1 point demande le responsable.\n";
const std::string FIN_ENTREE = "\nFin de l'entrée standard : arrêt sans sauvegarde.\n";
const std::string RIEN_CREE = "magasin-admin: rien n'est créé.\n";

mode_t masque() {
    const mode_t m = umask(0);
    umask(m);
    return m;
}

// magasin-admin, toute écriture de fichier refusée au-delà de `octets` (EFBIG).
OptionsExecution adminLimite(std::vector<std::string> arguments, long octets) {
    OptionsExecution options = admin(std::move(arguments));
    options.limiteFichiers = octets;
    return options;
}

void sansDonnee(const DossierTemporaire& d) { fs::remove_all(d.chemin / "donnee"); }

// magasin-admin en nobody quand les tests tournent en root, pour qui les droits ne
// comptent pas.
OptionsExecution sansPrivileges(std::vector<std::string> arguments) {
    OptionsExecution options = admin(std::move(arguments));
    options.sansPrivileges = true;
    return options;
}

// Les noms du dossier de travail : rien ne reste d'une opération refusée.
std::vector<std::string> noms(const fs::path& dossier) {
    std::vector<std::string> trouves;
    for (const auto& entree : fs::directory_iterator(dossier))
        trouves.push_back(entree.path().filename().string());
    std::sort(trouves.begin(), trouves.end());
    return trouves;
}

// Les fichiers d'exemple, `changes` remplaçant les leurs ou s'y ajoutant ; un
// changement sans contenu retire le fichier.
std::vector<Fichier> exemplaire(const std::vector<Fichier>& changes = {}) {
    std::vector<Fichier> fichiers = {
        {ARTICLES, exemple(ARTICLES)}, {CLIENTS, exemple(CLIENTS)}, {MDP, MDP_EXEMPLE}};
    for (const Fichier& change : changes) {
        auto f = std::find_if(fichiers.begin(), fichiers.end(),
                              [&](const Fichier& f) { return f.nom == change.nom; });
        if (f != fichiers.end()) fichiers.erase(f);
        if (change.contenu) fichiers.push_back(change);
    }
    return fichiers;
}

// Le verrou des sauvegardes, tenu comme une caisse le tiendrait (l'octet 0 de
// donnee/.verrou) jusqu'à la fermeture du descripteur rendu.
int tenirVerrou(const fs::path& dossier) {
    const int fd = open((dossier / "donnee/.verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_len = 1;
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &verrou), 0);
    return fd;
}

TEST(AdminLigneDeCommande, ErreursDUsage) {
    struct Cas {
        std::vector<std::string> arguments;
        std::string erreur;
    };
    const Cas cas[] = {
        {{}, "commande manquante"},
        {{"-C", "."}, "commande manquante"},
        {{"verifie"}, "commande inconnue : « verifie »"},
        {{"-x", "verifier"}, "option inconnue : « -x »"},
        {{"verifier", "--exemple"}, "option inconnue : « --exemple »"},
        {{"creer", "--exempel"}, "option inconnue : « --exempel »"},
        {{"copier"}, "argument manquant pour « copier »"},
        {{"restaurer"}, "argument manquant pour « restaurer »"},
        {{"restaurer", ""}, "argument manquant pour « restaurer »"},
        {{"verifier", "-C"}, "option inconnue : « -C »"},
        {{"-C"}, "argument manquant pour « -C »"},
        {{"verifier", "donnee"}, "argument en trop : « donnee »"},
        {{"creer", "--exemple", "x"}, "argument en trop : « x »"},
        {{"copier", "a", "b"}, "argument en trop : « b »"},
        // Après son chemin, un mot en « - » n'est pas une option de plus.
        {{"copier", "a", "-x"}, "argument en trop : « -x »"},
        {{"mot-de-passe", "patron"}, "argument en trop : « patron »"},
        {{"--help", "verifier"}, "argument en trop : « verifier »"},
    };
    for (const Cas& c : cas) {
        std::string ligne;
        for (const std::string& a : c.arguments) ligne += " " + a;
        DossierTemporaire d;
        const Execution r = executer(d.chemin, "", admin(c.arguments));
        EXPECT_EQ(r.statut, 64) << ligne;
        EXPECT_EQ(r.sortie, "") << ligne;
        EXPECT_EQ(r.erreur, "magasin-admin: " + c.erreur + "\n" + ESSAYEZ) << ligne;
        EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"}) << ligne;
        EXPECT_TRUE(fs::is_empty(d.chemin / "donnee")) << ligne;
    }
}

TEST(AdminLigneDeCommande, AideEtVersion) {
    DossierTemporaire d;
    const Execution version = executer(d.chemin, "", admin({"--version"}));
    EXPECT_EQ(version.statut, 0);
    EXPECT_EQ(version.sortie, "magasin-admin 1.0.0\n");
    EXPECT_EQ(version.erreur, "");
    const Execution aide = executer(d.chemin, "", admin({"-C", "absent", "--help"}));
    EXPECT_EQ(aide.statut, 0);
    EXPECT_EQ(aide.erreur, "");
    EXPECT_EQ(aide.sortie.rfind("Usage : magasin-admin [-C DOSSIER] COMMANDE [ARGUMENT]\n", 0), 0u);
    for (const char* mot : {"creer [--exemple]", "verifier", "copier DESTINATION",
                            "restaurer SOURCE", "mot-de-passe", "  64  erreur d'usage\n"})
        EXPECT_NE(aide.sortie.find(mot), std::string::npos) << mot;
}

// Le compte rendu qui ne peut s'écrire : le statut le dit, comme pour la caisse.
TEST(AdminLigneDeCommande, SortieRefusee) {
    DossierTemporaire d;
    copierExemple(d);
    OptionsExecution options = admin({"verifier"});
    options.sortieVers = "/dev/full";
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 4);
    EXPECT_EQ(r.erreur, "Écriture impossible sur la sortie standard : No space left on device\n");
}

// -C : le dossier donnee/ d'ailleurs ; un dossier qui n'existe pas n'est pas un
// usage faux mais une opération impossible, dite avec sa cause.
TEST(AdminLigneDeCommande, DossierDeTravail) {
    DossierTemporaire d;
    fs::create_directories(d.chemin / "a/b");
    copierExemple(d);
    fs::rename(d.chemin / "donnee", d.chemin / "a/b/donnee");
    const Execution ailleurs = executer(d.chemin, "", admin({"-C", "a", "-C", "b", "verifier"}));
    EXPECT_EQ(ailleurs.statut, 0);
    EXPECT_EQ(ailleurs.sortie, SAIN);
    EXPECT_EQ(ailleurs.erreur, "");
    const Execution absent = executer(d.chemin, "", admin({"-C", "c", "verifier"}));
    EXPECT_EQ(absent.statut, 3);
    EXPECT_EQ(absent.sortie, "");
    EXPECT_EQ(absent.erreur, "magasin-admin: -C c : No such file or directory.\n");
}

// Le mot de passe de creer se relit par la connexion de la caisse.
TEST(AdminCreer, PuisConnexion) {
    DossierTemporaire d;
    sansDonnee(d);
    const Execution r = executer(d.chemin, SECRET, admin({"creer"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, QUESTIONS_MDP + CREE_VIDE);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire(ARTICLES), "");
    EXPECT_EQ(d.lire(CLIENTS), "");
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    EXPECT_EQ(droits(d.chemin / MDP), 0600u);
    EXPECT_EQ(droits(d.chemin / ARTICLES), 0666u & ~masque());
    EXPECT_EQ(droits(d.chemin / "donnee"), 0777u & ~masque());
    EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"});
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    const Execution connexion = executer(d.chemin, "1\nsecret\n12\n");
    EXPECT_EQ(connexion.statut, 0);
    EXPECT_EQ(connexion.erreur, "");
    EXPECT_EQ(connexion.sortie.rfind(CONNEXION + BIENVENUE, 0), 0u) << connexion.sortie;
}

TEST(AdminCreer, Exemple) {
    DossierTemporaire d;
    sansDonnee(d);
    const Execution r = executer(d.chemin, SECRET, admin({"creer", "--exemple"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, QUESTIONS_MDP + CREE_EXEMPLE);
    EXPECT_EQ(d.lire(ARTICLES), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    EXPECT_EQ(executer(d.chemin, "", admin({"verifier"})).sortie, SAIN);
}

// Refusée, la création ne laisse rien : ni donnee/, ni son dossier de préparation.
TEST(AdminCreer, Refus) {
    const auto rienQueCeDonnee = [](const DossierTemporaire& d) {
        EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"});
    };
    const auto rien = [](const DossierTemporaire& d) { EXPECT_TRUE(fs::is_empty(d.chemin)); };
    const std::string trop = std::string(21, 'a');  // un octet de plus que les 20 admis
    jouer({
        {.nom = "donnee/ existe",
         .fichiers = {{CLIENTS, "1 0.00 0\n"}},
         .entree = SECRET,
         .erreur = "magasin-admin: donnee existe déjà : rien n'est créé.\n",
         .statut = 3,
         .options = admin({"creer"}),
         .verifier = rienQueCeDonnee},
        {.nom = "donnee est un fichier",
         .entree = SECRET,
         .erreur = "magasin-admin: donnee existe déjà : rien n'est créé.\n",
         .statut = 3,
         .options = admin({"creer", "--exemple"}),
         .preparer =
             [](const DossierTemporaire& d) {
                 fs::remove(d.chemin / "donnee");
                 d.ecrire("donnee", "");
             }},
        {.nom = "mots différents",
         .entree = "secret\nsecrte\n5\n",
         .sortie = QUESTIONS_MDP + ECHEC_CHANGEMENT,
         .erreur = DIFFERENTS + RIEN_CREE,
         .statut = 3,
         .options = admin({"creer"}),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "mot trop long",
         .entree = trop + "\n" + trop + "\n5\n",
         .sortie = INVITE_NOUVEAU + TROP_LONG,
         .statut = 3,
         .options = admin({"creer"}),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "fin de l'entrée au décalage",
         .entree = "secret\nsecret\n",
         .sortie = QUESTIONS_MDP,
         .erreur = FIN_ENTREE,
         .statut = 2,
         .options = admin({"creer"}),
         .preparer = sansDonnee,
         .verifier = rien},
        // Rien n'est demandé à qui ne pourrait rien créer.
        {.nom = "dossier de travail en lecture seule",
         .entree = SECRET,
         .erreur = "magasin-admin: . : Permission denied : rien n'est créé.\n",
         .statut = 3,
         .options = sansPrivileges({"creer"}),
         .preparer =
             [](const DossierTemporaire& d) {
                 sansDonnee(d);
                 fs::permissions(d.chemin, static_cast<fs::perms>(0555));
             },
         .verifier = rien},
        {.nom = "mot de passe non écrit",
         .entree = SECRET,
         .sortie = QUESTIONS_MDP + ECHEC_CHANGEMENT,
         .erreur = "donnee/mdp.txt: File too large\n" + RIEN_CREE,
         .statut = 3,
         .options = adminLimite({"creer"}, 0),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "catalogue d'exemple non écrit",
         .entree = SECRET,
         .sortie = QUESTIONS_MDP,
         .erreur = "donnee/articles.txt: File too large\n" + RIEN_CREE,
         .statut = 3,
         .options = adminLimite({"creer", "--exemple"}, 100),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "décalage négatif redemandé",
         .entree = "secret\nsecret\n-1\n5\n",
         .sortie = QUESTIONS_MDP + ERREUR_DECALAGE + CREE_VIDE,
         .apres = {{ARTICLES, ""}, {CLIENTS, ""}, {MDP, MDP_SECRET}},
         .options = admin({"creer"}),
         .preparer = sansDonnee},
    });
}

// Au terminal, les deux mots ne s'affichent pas ; l'écho revient pour le décalage.
TEST(AdminCreer, AuTerminal) {
    DossierTemporaire d;
    sansDonnee(d);
    OptionsExecution options = admin({"creer"});
    options.terminal = true;
    options.etapes = {{.attendu = INVITE_NOUVEAU, .envoi = "secret\n", .echo = false},
                      {.attendu = INVITE_CONFIRMATION, .envoi = "secret\n", .echo = false},
                      {.attendu = INVITE_DECALAGE, .envoi = "5\n", .echo = true},
                      {.attendu = CREE_VIDE}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, INVITE_NOUVEAU + "\n" + INVITE_CONFIRMATION + "\n" + INVITE_DECALAGE +
                            "5\n" + CREE_VIDE);
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
}

// Chaque sorte de dommage, au fichier et à la ligne où la caisse la rencontre.
TEST(AdminVerifier, Dommages) {
    std::string centUn;
    for (int i = 1; i <= 101; ++i) centUn += std::to_string(i) + " 0.00 0\n";
    const auto ligne = [](const std::string& fichier, int n, const std::string& texte) {
        return fichier + ", ligne " + std::to_string(n) + " : " + texte + "\n" + UN_POINT;
    };
    const std::string SUITE = " ; une caisse ignore la suite du fichier.";
    const std::string HORS = " (un nombre hors limites rend l'enregistrement illisible)";
    const auto aucunVerrouCree = [](const DossierTemporaire& d) {
        EXPECT_FALSE(d.existe("donnee/.verrou"));
    };
    jouer({
        {.nom = "exemple",
         .fichiers = exemplaire(),
         .sortie = SAIN,
         .options = admin({"verifier"}),
         .verifier = aucunVerrouCree},
        {.nom = "référence deux fois",
         .fichiers = exemplaire({{ARTICLES, "1 1 1 1\n2 1 1 1\n\n1 2 2 2\n"}}),
         .sortie = ligne(ARTICLES, 4,
                         "la référence 1 figure déjà ligne 1 ; une caisse ne trouve que la "
                         "première."),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "client deux fois",
         .fichiers = exemplaire({{CLIENTS, "7 1 0\n8 1 0 7\n2.5 1\n"}}),
         .sortie = ligne(CLIENTS, 2,
                         "le numéro de client 7 figure déjà ligne 1 ; une caisse ne trouve que "
                         "la première."),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "poids qui n'est pas un nombre",
         .fichiers = exemplaire({{ARTICLES, "1 1 1 1\n2\n abc 1 1\n"}}),
         .sortie = ligne(ARTICLES, 3,
                         "enregistrement 2 illisible, le poids « abc » n'est pas un nombre "
                         "fini" +
                             SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "état décimal",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\n2 0.00 0.5\n"}}),
         .sortie = ligne(CLIENTS, 2,
                         "enregistrement 2 illisible, l'état « 0.5 » n'est pas un entier" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "octets de contrôle dans un numéro",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\n" + std::string("\0\x1b[2J 0.00 0\n", 14)}}),
         .sortie = ligne(CLIENTS, 2,
                         "enregistrement 2 illisible, le numéro de client « \\x00\\x1b[2J » n'est "
                         "pas un entier" +
                             SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "octet DEL dans un numéro",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\na\x7f 0.00 0\n"}}),
         .sortie = ligne(CLIENTS, 2,
                         "enregistrement 2 illisible, le numéro de client « a\\x7f » n'est pas "
                         "un entier" +
                             SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        // Un mot est cité entier jusqu'à 32 octets, coupé au-delà.
        {.nom = "mot de 32 octets",
         .fichiers = exemplaire({{CLIENTS, std::string(32, 'x') + " 0.00 0\n"}}),
         .sortie = ligne(CLIENTS, 1,
                         "enregistrement 1 illisible, le numéro de client « " +
                             std::string(32, 'x') + " » n'est pas un entier" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "mot de 33 octets",
         .fichiers = exemplaire({{CLIENTS, std::string(33, 'x') + " 0.00 0\n"}}),
         .sortie = ligne(CLIENTS, 1,
                         "enregistrement 1 illisible, le numéro de client « " +
                             std::string(32, 'x') + "... » n'est pas un entier" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "numéro au-delà des 32 bits",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\n2147483648 0.00 0\n"}}),
         .sortie = ligne(CLIENTS, 2,
                         "enregistrement 2 illisible, le numéro de client « 2147483648 » dépasse "
                         "les entiers de 32 bits" +
                             HORS + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "référence en deçà des 32 bits",
         .fichiers = exemplaire({{ARTICLES, "-2147483649 1 1 1\n"}}),
         .sortie = ligne(ARTICLES, 1,
                         "enregistrement 1 illisible, la référence « -2147483649 » dépasse les "
                         "entiers de 32 bits" +
                             HORS + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "prix au-delà des float",
         .fichiers = exemplaire({{ARTICLES, "1 1 1 1\n2 1 1 3.5e38\n"}}),
         .sortie = ligne(ARTICLES, 2,
                         "enregistrement 2 illisible, le prix « 3.5e38 » dépasse les nombres "
                         "décimaux de 32 bits" +
                             HORS + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "dernier enregistrement coupé",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\n2 0.00\n"}}),
         .sortie = ligne(CLIENTS, 2,
                         "enregistrement 2 illisible, le fichier s'arrête avant l'état" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "plus de 100 clients",
         .fichiers = exemplaire({{CLIENTS, centUn}}),
         .sortie = ligne(CLIENTS, 101,
                         "plus de 100 enregistrements ; une caisse ignore le suivant et la suite "
                         "du fichier."),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "catalogue absent",
         .fichiers = exemplaire({{ARTICLES, std::nullopt}}),
         .sortie = ARTICLES + " : absent ; une caisse le lit comme vide.\n" + UN_POINT,
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "mot de passe absent",
         .fichiers = exemplaire({{MDP, std::nullopt}}),
         .sortie = MDP + " : absent ; le responsable ne peut pas se connecter.\n" + UN_POINT,
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "registre en dossier",
         .fichiers = exemplaire({{CLIENTS, std::nullopt}}),
         .sortie = CLIENTS +
                   " : ne se lit pas (Is a directory) ; une caisse ne le charge pas et ne le "
                   "sauvegarde pas.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / CLIENTS); },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "catalogue en tube nommé",
         .fichiers = exemplaire({{ARTICLES, std::nullopt}}),
         .sortie = ARTICLES +
                   " : ne se lit pas (pas un fichier ordinaire) ; une caisse ne le charge pas "
                   "et ne le sauvegarde pas.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer =
             [](const DossierTemporaire& d) {
                 ASSERT_EQ(mkfifo((d.chemin / ARTICLES).c_str(), 0644), 0);
             },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "mot de plus de 1 Mo",
         .fichiers =
             exemplaire({{CLIENTS, "1 0.00 0\n\n2 0.00 " + std::string((1 << 20) + 1, '0')}}),
         .sortie = ligne(CLIENTS, 3, "enregistrement 2 illisible, un mot de plus de 1 Mo" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        // Le mot trop long est dit à sa ligne, pas à celle où son enregistrement commence.
        {.nom = "mot de plus de 1 Mo deux lignes après le début de son enregistrement",
         .fichiers =
             exemplaire({{CLIENTS, "1 0.00 0\n2\n0.00\n" + std::string((1 << 20) + 1, '0')}}),
         .sortie = ligne(CLIENTS, 4, "enregistrement 2 illisible, un mot de plus de 1 Mo" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "mot de passe sur un périphérique",
         .fichiers = exemplaire({{MDP, std::nullopt}}),
         .sortie = MDP +
                   " : ne se lit pas (pas un fichier ordinaire) ; le responsable ne peut pas se "
                   "connecter.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer =
             [](const DossierTemporaire& d) { fs::create_symlink("/dev/null", d.chemin / MDP); },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "mot de passe sans décalage",
         .fichiers = exemplaire({{MDP, "patron"}}),
         .sortie = MDP +
                   " : illisible, il faut un mot puis un entier ; le responsable ne peut pas se "
                   "connecter.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "mot de passe de 24 octets",
         .fichiers = exemplaire({{MDP, std::string(24, 'a') + " 3"}}),
         .sortie = MDP + " : le mot enregistré a 24 octets, plus que les 23 permis.\n" + UN_POINT,
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "mot de passe de 23 octets",
         .fichiers = exemplaire({{MDP, std::string(23, 'a') + " 3"}}),
         .sortie = SAIN,
         .options = admin({"verifier"})},
        {.nom = "temporaires restés",
         .fichiers = exemplaire({{ARTICLES + ".tmp", "x"}, {MDP + ".bak.tmp", "y"}}),
         .sortie = ARTICLES +
                   ".tmp : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                   "sauvegarde le supprime.\n" +
                   MDP +
                   ".bak.tmp : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                   "sauvegarde le supprime.\n2 points demandent le responsable.\n",
         .statut = 1,
         .options = admin({"verifier"})},
    });
}

// Le fichier des verrous doit s'ouvrir en écriture pour toute caisse qui écrit
// dans donnee/.
TEST(AdminVerifier, FichierDesVerrous) {
    const std::string VERROU = "donnee/.verrou : ";
    const auto droitsDe = [](unsigned dossier, unsigned verrou) {
        return [dossier, verrou](const DossierTemporaire& d) {
            d.ecrire("donnee/.verrou", "");
            fs::permissions(d.chemin / "donnee/.verrou", static_cast<fs::perms>(verrou));
            fs::permissions(d.chemin / "donnee", static_cast<fs::perms>(dossier));
        };
    };
    const OptionsExecution nobody = sansPrivileges({"verifier"});
    jouer({
        {.nom = "ouvert à tous",
         .fichiers = exemplaire(),
         .sortie = SAIN,
         .options = admin({"verifier"}),
         .preparer = droitsDe(0777, 0666)},
        {.nom = "dossier du groupe, verrou sans son écriture",
         .fichiers = exemplaire(),
         .sortie = VERROU +
                   "le groupe peut écrire dans donnee, pas dans ce fichier ; ses caisses ne "
                   "pourront pas sauvegarder.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer = droitsDe(0775, 0644)},
        {.nom = "dossier de tous, verrou du groupe seul",
         .fichiers = exemplaire(),
         .sortie = VERROU +
                   "les autres peuvent écrire dans donnee, pas dans ce fichier ; leurs caisses "
                   "ne pourront pas sauvegarder.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer = droitsDe(0777, 0664)},
        {.nom = "verrou en dossier",
         .fichiers = exemplaire(),
         .sortie =
             VERROU + "pas un fichier ordinaire ; aucune caisse ne peut sauvegarder.\n" + UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer =
             [](const DossierTemporaire& d) { fs::create_directory(d.chemin / "donnee/.verrou"); }},
        {.nom = "verrou fermé en écriture à qui lance verifier",
         .fichiers = exemplaire(),
         .sortie = VERROU +
                   "ne s'ouvre pas en lecture et écriture (Permission denied) ; aucune caisse "
                   "ne peut sauvegarder.\n" +
                   UN_POINT,
         .statut = 1,
         .options = nobody,
         .preparer =
             [&](const DossierTemporaire& d) {
                 droitsDe(0755, 0644)(d);
                 fs::permissions(d.chemin, static_cast<fs::perms>(0755));
             }},
    });
}

// Un fichier des verrous qui n'est pas un fichier ordinaire : verifier dit ce qu'en
// fait une caisse, qui ne s'en sert pas et n'enregistre rien.
TEST(AdminVerifier, UnVerrouQuiNEstPasUnFichierCommeLaCaisse) {
    const struct {
        std::string nom, cause;
        std::function<void(const fs::path&)> faire;
    } cas[] = {
        {"dossier", "Is a directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"tube nommé", "pas un fichier ordinaire",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        copierExemple(d);
        c.faire(d.chemin / "donnee/.verrou");
        const Execution verdict = executer(d.chemin, "", admin({"verifier"}));
        EXPECT_EQ(verdict.statut, 1);
        EXPECT_EQ(verdict.sortie,
                  "donnee/.verrou : pas un fichier ordinaire ; aucune caisse ne peut "
                  "sauvegarder.\n" +
                      UN_POINT);
        const Execution visite = executer(d.chemin, "2\n2\n0\n1000\n1000\n2\n101\n1\n9\n");
        EXPECT_EQ(visite.statut, 3);
        EXPECT_EQ(visite.erreur, "Attention : donnee/.verrou : " + c.cause +
                                     " ; rien n'empêche une autre visite du client 2 en même "
                                     "temps.\n" +
                                     sansVerrou(c.cause) +
                                     "Non enregistré : client 2, cagnotte +0.89.\n");
        EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    }
}

// La copie attend la sauvegarde en cours et prend l'état qu'elle laisse : le
// catalogue est déjà écrit au lancement, le registre pas encore ; jamais l'un
// sans l'autre.
TEST(AdminCopier, AttendLaSauvegardeEnCours) {
    DossierTemporaire d;
    copierExemple(d);
    const std::string catalogue = "\t 101\t  35.00\t 25.00\t 9.90\n";
    const std::string registre = "1 0.99 0\n";
    const int verrou = tenirVerrou(d.chemin);
    d.ecrire(ARTICLES, catalogue);
    OptionsExecution options = admin({"copier", "copie/"});
    options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           EXPECT_FALSE(d.existe("copie"));
                           d.ecrire(CLIENTS, registre);
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, ATTENTE + "Copie de donnee faite dans copie.\n");
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire("copie/articles.txt"), catalogue);
    EXPECT_EQ(d.lire("copie/client.txt"), registre);
    EXPECT_EQ(d.lire("copie/mdp.txt"), MDP_EXEMPLE);
    EXPECT_EQ(droits(d.chemin / "copie/mdp.txt"), 0600u);
    EXPECT_EQ(droits(d.chemin / "copie/client.txt"), 0666u & ~masque());
    EXPECT_EQ(droits(d.chemin / "copie"), 0777u & ~masque());
    EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"copie", "donnee"}));
    EXPECT_EQ(noms(d.chemin / "copie"),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
}

TEST(AdminCopier, Refus) {
    const auto sansCopie = [](const DossierTemporaire& d) {
        EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"donnee"}));
    };
    jouer({
        {.nom = "destination existante",
         .fichiers = exemplaire({{"copie", ""}}),
         .erreur = "magasin-admin: copie existe déjà : rien n'est copié.\n",
         .statut = 3,
         .options = admin({"copier", "copie"})},
        {.nom = "registre absent",
         .fichiers = exemplaire({{CLIENTS, std::nullopt}}),
         .erreur = "magasin-admin: donnee/client.txt ne se lit pas (No such file or directory) : "
                   "rien n'est copié.\n",
         .statut = 3,
         .options = admin({"copier", "copie"}),
         .verifier = sansCopie},
        // Sans mot de passe, la copie ne servirait pas à restaurer.
        {.nom = "mot de passe absent",
         .fichiers = exemplaire({{MDP, std::nullopt}}),
         .erreur = "magasin-admin: donnee/mdp.txt ne se lit pas (No such file or directory) : "
                   "rien n'est copié.\n",
         .statut = 3,
         .options = admin({"copier", "copie"}),
         .verifier = sansCopie},
        {.nom = "copie du catalogue refusée",
         .fichiers = exemplaire(),
         .erreur = "copie/articles.txt: File too large\nmagasin-admin: rien n'est copié.\n",
         .statut = 3,
         .options = adminLimite({"copier", "copie/"}, 100),
         .verifier = sansCopie},
        {.nom = "destination dans donnee/",
         .fichiers = exemplaire(),
         .erreur = "magasin-admin: ./donnee/client.txt.tmp est dans le dossier des données "
                   "lui-même : rien n'est copié.\n",
         .statut = 3,
         .options = admin({"copier", "./donnee/client.txt.tmp/"}),
         .verifier = sansCopie},
        {.nom = "sans donnee/",
         .erreur = "magasin-admin: pas de verrou des sauvegardes (donnee/.verrou : No such file "
                   "or directory) : rien n'est copié.\n",
         .statut = 3,
         .options = admin({"copier", "copie"}),
         .preparer = sansDonnee,
         .verifier = [](const DossierTemporaire& d) { EXPECT_TRUE(fs::is_empty(d.chemin)); }},
    });
}

// Les barres finales de DESTINATION ne comptent pas, qu'il y en ait une ou plusieurs.
TEST(AdminCopier, DestinationAvecBarres) {
    for (const char* destination : {"copie/", "copie//"}) {
        jouer({{.nom = destination,
                .fichiers = exemplaire(),
                .sortie = "Copie de donnee faite dans copie.\n",
                .apres = {{"copie/articles.txt", exemple(ARTICLES)},
                          {"copie/client.txt", exemple(CLIENTS)},
                          {"copie/mdp.txt", MDP_EXEMPLE}},
                .options = admin({"copier", destination})}});
    }
}

// Un dossier fait à DESTINATION pendant que la copie attend le verrou n'est pas
// remplacé, même vide : la copie est refusée et n'y laisse rien.
TEST(AdminCopier, UnDossierVenuPendantLAttenteResteTelQuel) {
    DossierTemporaire d;
    copierExemple(d);
    const int verrou = tenirVerrou(d.chemin);
    OptionsExecution options = admin({"copier", "copie"});
    options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           fs::create_directory(d.chemin / "copie");
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.sortie, ATTENTE);
    EXPECT_EQ(r.erreur, "magasin-admin: copie : File exists : rien n'est copié.\n");
    EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"copie", "donnee"}));
    EXPECT_TRUE(fs::is_empty(d.chemin / "copie"));
}

// Une visite ouverte pendant la restauration y fusionne son crédit à sa
// sauvegarde, comme sur tout autre fichier sauvegardé entre-temps.
TEST(AdminRestaurer, PendantUneVisite) {
    DossierTemporaire d;
    copierExemple(d);
    d.ecrire(ARTICLES + ".bak", "ancienne copie");
    fs::create_directory(d.chemin / "copie");
    const std::string catalogue = "\t 101\t  35.00\t 25.00\t 10.00\n";
    d.ecrire("copie/articles.txt", catalogue);
    d.ecrire("copie/client.txt", "9 1.00 0\n1 5.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    fs::permissions(d.chemin / CLIENTS, static_cast<fs::perms>(0640));
    OptionsExecution visite;
    visite.etapes = {{.attendu = INVITE_MENU, .envoi = "9\n", .agir = [](const fs::path& dossier) {
                          const Execution r = executer(dossier, "", admin({"restaurer", "copie"}));
                          EXPECT_EQ(r.statut, 0);
                          EXPECT_EQ(r.erreur, "");
                          EXPECT_EQ(r.sortie,
                                    "donnee/articles.txt restauré, l'ancien gardé en "
                                    "donnee/articles.txt.bak.1.\n"
                                    "donnee/client.txt restauré, l'ancien gardé en "
                                    "donnee/client.txt.bak.\n"
                                    "donnee/mdp.txt restauré, l'ancien gardé en "
                                    "donnee/mdp.txt.bak.\n");
                      }}};
    // Le client 1 achète 101 × 1 au prix chargé avant la restauration, 8.90 : 0.89 de crédit.
    const Execution r = executer(d.chemin, "2\n1\n0\n1000\n1000\n2\n101\n1\n", visite);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire(CLIENTS), "9 1.00 0\n1 5.89 0\n");
    EXPECT_EQ(d.lire(ARTICLES), catalogue);
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    EXPECT_EQ(d.lire(ARTICLES + ".bak"), "ancienne copie");
    EXPECT_EQ(d.lire(ARTICLES + ".bak.1"), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS + ".bak"), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP + ".bak"), MDP_EXEMPLE);
    EXPECT_EQ(droits(d.chemin / CLIENTS), 0640u);
    EXPECT_EQ(droits(d.chemin / MDP), 0600u);
    EXPECT_EQ(d.lire("copie/client.txt"), "9 1.00 0\n1 5.00 0\n");
}

// Un fichier de données qui est un lien reste un lien : la restauration remplace
// le fichier qu'il désigne, et garde l'ancien contenu de celui-ci à côté de lui,
// comme une sauvegarde.
TEST(AdminRestaurer, LienSymbolique) {
    DossierTemporaire d;
    copierExemple(d);
    fs::rename(d.chemin / CLIENTS, d.chemin / "registre.txt");
    fs::create_symlink("../registre.txt", d.chemin / CLIENTS);
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", exemple(ARTICLES));
    d.ecrire("copie/client.txt", "3 1.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_EXEMPLE);
    const Execution r = executer(d.chemin, "", admin({"restaurer", "copie"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie,
              "donnee/articles.txt restauré, l'ancien gardé en donnee/articles.txt.bak.\n"
              "donnee/client.txt restauré, l'ancien gardé en donnee/../registre.txt.bak.\n"
              "donnee/mdp.txt restauré, l'ancien gardé en donnee/mdp.txt.bak.\n");
    EXPECT_TRUE(fs::is_symlink(d.chemin / CLIENTS));
    EXPECT_EQ(d.lire("registre.txt"), "3 1.00 0\n");
    EXPECT_FALSE(fs::is_symlink(d.chemin / "registre.txt.bak"));
    EXPECT_EQ(d.lire("registre.txt.bak"), exemple(CLIENTS));
    EXPECT_FALSE(d.existe(CLIENTS + ".bak"));
}

// Une copie qui demande le responsable n'est pas restaurée : donnee/ reste tel quel.
TEST(AdminRestaurer, CopieAbimee) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", exemple(ARTICLES));
    d.ecrire("copie/client.txt", "1 0.00 0\n1 2.00 0\n");
    const Execution r = executer(d.chemin, "", admin({"restaurer", "copie/"}));
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie,
              "copie/client.txt, ligne 2 : le numéro de client 1 figure déjà ligne 1 ; une "
              "caisse ne trouve que la première.\n"
              "copie/mdp.txt : absent ; le responsable ne peut pas se connecter.\n"
              "2 points demandent le responsable.\n");
    EXPECT_EQ(r.erreur,
              "magasin-admin: la copie de copie demande le responsable : rien n'est restauré.\n");
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    EXPECT_FALSE(d.existe("donnee/.verrou"));
}

// Refusée, la restauration ne change rien et dit pourquoi, sans plus.
TEST(AdminRestaurer, Refus) {
    const auto copie = [](bool motDePasse) {
        return [motDePasse](const DossierTemporaire& d) {
            fs::create_directory(d.chemin / "copie");
            d.ecrire("copie/articles.txt", exemple(ARTICLES));
            d.ecrire("copie/client.txt", "3 1.00 0\n");
            if (motDePasse) d.ecrire("copie/mdp.txt", MDP_SECRET);
        };
    };
    jouer({
        {.nom = "copie sans mot de passe",
         .fichiers = exemplaire(),
         .sortie = "copie/mdp.txt : absent ; le responsable ne peut pas se connecter.\n" + UN_POINT,
         .erreur =
             "magasin-admin: la copie de copie demande le responsable : rien n'est restauré.\n",
         .statut = 1,
         .options = admin({"restaurer", "copie"}),
         .preparer = copie(false)},
        // Sans verrou, rien n'est écrit, et rien n'est « interrompu ».
        {.nom = "verrou en dossier",
         .fichiers = exemplaire(),
         .erreur = sansVerrou("Is a directory"),
         .statut = 3,
         .options = admin({"restaurer", "copie"}),
         .preparer =
             [&](const DossierTemporaire& d) {
                 copie(true)(d);
                 fs::create_directory(d.chemin / "donnee/.verrou");
             }},
    });
}

// donnee/ lui-même, sous quelque nom que ce soit, n'est pas une copie : rien ne change.
TEST(AdminRestaurer, DepuisDonnee) {
    const auto cas = [](const char* nom, const std::string& source) {
        return CasBoutEnBout{
            .nom = nom,
            .fichiers = exemplaire(),
            .erreur = "magasin-admin: " + source +
                      " est le dossier des données lui-même : rien n'est restauré.\n",
            .statut = 3,
            .options = admin({"restaurer", source + "/"}),
            .preparer = [](const DossierTemporaire& d) {
                fs::create_directory_symlink("donnee", d.chemin / "lien");
            }};
    };
    jouer(
        {cas("donnee", "donnee"), cas("./donnee", "./donnee"), cas("un lien vers donnee", "lien")});
}

// Un fichier qui ne peut être écrit arrête la restauration : il reste tel quel,
// sans copie « .bak » de plus, et les suivants aussi ; ceux d'avant sont dits.
TEST(AdminRestaurer, EcritureRefusee) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    const std::string catalogue = "\t 201\t  1.00\t 1.00\t 1.00\n";
    std::string registre;  // plus de 300 octets
    for (int i = 1; i <= 40; ++i) registre += std::to_string(i) + " 0.00 0\n";
    d.ecrire("copie/articles.txt", catalogue);
    d.ecrire("copie/client.txt", registre);
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    const Execution r = executer(d.chemin, "", adminLimite({"restaurer", "copie"}, 300));
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.sortie,
              "donnee/articles.txt restauré, l'ancien gardé en donnee/articles.txt.bak.\n");
    EXPECT_EQ(r.erreur,
              "donnee/client.txt: File too large\n"
              "magasin-admin: restauration interrompue : les fichiers dits restaurés le sont, pas "
              "les autres.\n");
    EXPECT_EQ(d.lire(ARTICLES), catalogue);
    EXPECT_EQ(d.lire(ARTICLES + ".bak"), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
    EXPECT_EQ(d.contenuDonnee(), (std::vector<std::string>{"articles.txt", "articles.txt.bak",
                                                           "client.txt", "mdp.txt"}));
}

TEST(AdminMotDePasse, PuisConnexion) {
    DossierTemporaire d;
    copierExemple(d);
    fs::permissions(d.chemin / MDP, static_cast<fs::perms>(0644));
    const Execution r = executer(d.chemin, SECRET, admin({"mot-de-passe"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, QUESTIONS_MDP + MODIFIE);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    EXPECT_EQ(droits(d.chemin / MDP), 0600u);
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    const Execution ancien = executer(d.chemin, ENTRE);
    EXPECT_EQ(ancien.sortie, CONNEXION + REFUS);
    const Execution connexion = executer(d.chemin, "1\nsecret\n12\n");
    EXPECT_EQ(connexion.statut, 0);
    EXPECT_EQ(connexion.sortie.rfind(CONNEXION + BIENVENUE, 0), 0u) << connexion.sortie;
}

// Le mot de passe et la restauration s'écrivent sous le verrou des sauvegardes :
// tenu ailleurs, ils l'attendent, et rien n'est écrit avant qu'il soit rendu.
TEST(AdminVerrou, MotDePasseEtRestaurationLAttendent) {
    DossierTemporaire d;
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", "");
    d.ecrire("copie/client.txt", "");
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    struct Cas {
        std::vector<std::string> arguments;
        std::string entree;
        std::string avant;  // la sortie avant l'attente
        std::string apres;  // et après
    };
    const Cas cas[] = {
        {{"mot-de-passe"}, SECRET, QUESTIONS_MDP, MODIFIE},
        {{"restaurer", "copie"},
         "",
         "",
         "donnee/articles.txt restauré, l'ancien gardé en donnee/articles.txt.bak.\n"
         "donnee/client.txt restauré, l'ancien gardé en donnee/client.txt.bak.\n"
         "donnee/mdp.txt restauré, l'ancien gardé en donnee/mdp.txt.bak.\n"},
    };
    for (const Cas& c : cas) {
        const std::string nom = c.arguments[0];
        fs::remove_all(d.chemin / "donnee");
        copierExemple(d);
        const int verrou = tenirVerrou(d.chemin);
        OptionsExecution options = admin(c.arguments);
        options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                               EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE) << nom;
                               close(verrou);
                           }}};
        const Execution r = executer(d.chemin, c.entree, options);
        EXPECT_EQ(r.statut, 0) << nom;
        EXPECT_EQ(r.sortie, c.avant + ATTENTE + c.apres) << nom;
        EXPECT_EQ(r.erreur, "") << nom;
        EXPECT_EQ(d.lire(MDP), MDP_SECRET) << nom;
    }
}

TEST(AdminMotDePasse, Refus) {
    jouer({
        {.nom = "sans donnee/",
         .entree = SECRET,
         .erreur = "magasin-admin: donnee : No such file or directory : rien n'est changé.\n",
         .statut = 3,
         .options = admin({"mot-de-passe"}),
         .preparer = sansDonnee},
        {.nom = "mots différents",
         .fichiers = exemplaire(),
         .entree = "secret\nsecrte\n5\n",
         .sortie = QUESTIONS_MDP + ECHEC_CHANGEMENT,
         .erreur = DIFFERENTS,
         .statut = 3,
         .options = admin({"mot-de-passe"})},
    });
}

}  // namespace
