// Bout en bout, magasin-admin : la ligne de commande, creer, verifier, copier,
// restaurer et mot-de-passe, joués par le vrai binaire dans un dossier neuf ; la
// caisse relit ensuite ce qu'il a écrit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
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

// The tests build a temporary folder, put files in its donnee/, run the program with executer,
// then compare the exit status, both output streams and what is left on disk. Plain cases go as
// rows to jouer; those that need a held lock, a kill or a failing system call are driven by hand
// with the helpers below. Most expected messages are compared whole, so a word changed in the
// program must change here too.
const std::string ESSAYEZ = "Essayez « magasin-admin --help ».\n";
const std::string SAIN = "Tout est sain : rien à corriger.\n";
const std::string UN_POINT = "1 point à corriger.\n";
const std::string FIN_ENTREE = "\nFin de l'entrée standard : arrêt sans sauvegarde.\n";
const std::string RIEN_CREE = "magasin-admin: rien n'est créé.\n";

// The system has no call that only reads the mask: umask returns the old one while setting a new
// one. It is set to 0 to obtain it, then put back at once, since children inherit it and files
// created in between would get wider rights. Callers derive expected rights from it: with a mask
// of 022, 0666 & ~022 gives 0644.
mode_t masque() {
    const mode_t m = umask(0);
    umask(m);
    return m;
}

// magasin-admin, toute écriture de fichier refusée au-delà de `octets` (EFBIG).
OptionsExecution adminLimite(std::vector<std::string> arguments, long octets) {
    OptionsExecution options = admin(std::move(arguments));
    // The limit counts bytes per file, not calls. At 0 an empty file can still be made but the
    // first byte is refused; at 100 the short password file passes and the example catalogue does
    // not, which lets a test choose the file that fails.
    options.limiteFichiers = octets;
    return options;
}

// A new DossierTemporaire already holds an empty donnee/, which creer would refuse as existing, so
// the tests of creer remove it first. Removing a folder that is not there is no error, so the
// order against other preparation does not matter.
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
    // Only the first level is read, with bare names and no path. Hidden names are included, so a
    // leftover beginning with a dot would show up as well.
    std::vector<std::string> trouves;
    for (const auto& entree : fs::directory_iterator(dossier))
        trouves.push_back(entree.path().filename().string());
    // The file system gives names in no set order, so they are sorted by bytes before being
    // compared with a literal list. Expected lists must follow the same order: « 26-12 », then «
    // 26-12.atelier-Tenu00 », then « 26-12.backup ».
    std::sort(trouves.begin(), trouves.end());
    return trouves;
}

// Les fichiers d'exemple, `changes` remplaçant les leurs ou s'y ajoutant ; un
// changement sans contenu retire le fichier.
std::vector<Fichier> exemplaire(const std::vector<Fichier>& changes = {}) {
    // The three data files come first with their example contents, so a case has to state only
    // what differs. For example {{MDP, std::nullopt}} leaves the catalogue and the register, and
    // {{"copie", ""}} adds an empty file beside donnee/.
    std::vector<Fichier> fichiers = {
        {ARTICLES, exemple(ARTICLES)}, {CLIENTS, exemple(CLIENTS)}, {MDP, MDP_EXEMPLE}};
    for (const Fichier& change : changes) {
        // The search is by exact name. A name that is not among the three is not found, and the
        // change is then an addition.
        auto f = std::find_if(fichiers.begin(), fichiers.end(),
                              [&](const Fichier& f) { return f.nom == change.nom; });
        // The old entry goes before the new one is appended, so a name never figures twice when
        // the changes name it once. The iterator is no longer valid after this and is not used
        // again. A replaced file moves to the end of the list, which has no effect as each entry
        // is a separate file.
        if (f != fichiers.end()) fichiers.erase(f);
        // An empty content and no content differ: "" writes an empty file, std::nullopt writes
        // none. What is returned therefore always has a content, and a caller may dereference it
        // without a test.
        if (change.contenu) fichiers.push_back(change);
    }
    return fichiers;
}

// Le verrou des sauvegardes, tenu comme une caisse le tiendrait (l'octet 0 de
// donnee/.verrou) jusqu'à la fermeture du descripteur rendu.
int tenirVerrou(const fs::path& dossier) {
    // O_CREAT serves both a folder that already has its lock file and one that does not, but
    // donnee/ itself must exist. O_CLOEXEC matters: this kind of lock belongs to the open file
    // description, so a child that inherited the descriptor would keep the lock alive after the
    // test closes its own copy, and the waiting program would never get it.
    const int fd = open((dossier / "donnee/.verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // The empty braces set the remaining fields to zero. l_start is then 0, so the range is byte 0
    // alone with l_len at 1, and l_pid is 0, which the open-file-description commands require.
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_len = 1;
    // F_OFD_SETLK does not wait: if someone else held the byte, the call would fail here rather
    // than block the test. A failed open gives -1 and is caught by the same check. The caller owns
    // the descriptor and must close it, or the launched program waits without end.
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &verrou), 0);
    return fd;
}

// magasin-admin, ou la caisse (programme vide), lancé sous strace, qui applique à
// ses appels système les règles `regles` (« inject=fcntl:error=ENOLCK »...) et
// écrit sa trace dans `trace`.
OptionsExecution sousStrace(OptionsExecution options, const std::vector<std::string>& regles,
                            const std::string& trace = "/dev/null") {
    // The command is built in the order strace reads it: its own options, one -e per rule, « -- »,
    // then the program and its arguments. -f also follows child processes. Some tests later insert
    // a -P option near the front, which works because everything before « -- » belongs to strace.
    std::vector<std::string> arguments = {"-f", "-o", trace};
    for (const std::string& regle : regles) arguments.insert(arguments.end(), {"-e", regle});
    // Without this separator, an option of the program such as -C could be taken for one of
    // strace's.
    arguments.push_back("--");
    // The old program and arguments are read here, before both fields are overwritten below. An
    // empty program stands for the till, as in executer, so it has to be named outright once
    // strace becomes the program.
    arguments.push_back(options.programme.empty() ? MAGASIN_BINAIRE : options.programme);
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    options.programme = "strace";
    options.arguments = std::move(arguments);
    // LeakSanitizer ne marche pas sous ptrace ; les fuites se voient aux autres lancements.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The setting is appended after whatever the caller's environment already holds, since the
    // last value of a repeated option wins. With « a=1 » the result is « a=1:detect_leaks=0 »;
    // with the variable unset it is « detect_leaks=0 » alone, with no leading colon.
    options.environnement.emplace_back(
        "ASAN_OPTIONS", (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0");
    return options;
}

// Each wrong command line must stop before any work: status 64, nothing on standard output, one
// line naming the fault and one pointing to the help. The folder is examined after each run
// because a command that parsed its arguments late could have created something first.
TEST(AdminLigneDeCommande, ErreursDUsage) {
    struct Cas {
        std::vector<std::string> arguments;
        std::string erreur;
    };
    // The rows fix the order of parsing. -C is read only before the command: alone it lacks its
    // argument, after verifier it is an unknown option. An empty path counts as a missing
    // argument. A surplus word is named exactly as typed, even when it starts with a dash.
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
        // The joined arguments serve only to name the row in a failure message; {"-C", "."} gives
        // « -C . ». The row with no arguments gives an empty label.
        for (const std::string& a : c.arguments) ligne += " " + a;
        DossierTemporaire d;
        const Execution r = executer(d.chemin, "", admin(c.arguments));
        EXPECT_EQ(r.statut, 64) << ligne;
        EXPECT_EQ(r.sortie, "") << ligne;
        EXPECT_EQ(r.erreur, "magasin-admin: " + c.erreur + "\n" + ESSAYEZ) << ligne;
        // The only entry is the empty donnee/ that the temporary folder starts with. Checking its
        // contents too shows that not even a lock file was made.
        EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"}) << ligne;
        EXPECT_TRUE(fs::is_empty(d.chemin / "donnee")) << ligne;
    }
}

// Help and version succeed without any valid data: this folder has an empty donnee/, which
// verifier would complain about.
TEST(AdminLigneDeCommande, AideEtVersion) {
    DossierTemporaire d;
    const Execution version = executer(d.chemin, "", admin({"--version"}));
    EXPECT_EQ(version.statut, 0);
    EXPECT_EQ(version.sortie, "magasin-admin 1.0.0\n");
    EXPECT_EQ(version.erreur, "");
    // The folder named by -C does not exist and the status is still 0, so the help is served
    // without entering it. Moving the change of folder ahead of the help would break this.
    const Execution aide = executer(d.chemin, "", admin({"-C", "absent", "--help"}));
    EXPECT_EQ(aide.statut, 0);
    EXPECT_EQ(aide.erreur, "");
    // rfind limited to position 0 tests a prefix: it tries the start alone and returns npos
    // otherwise, without searching the whole text. The same form is used below wherever only the
    // beginning of an output is known.
    EXPECT_EQ(aide.sortie.rfind("Usage : magasin-admin [-C DOSSIER] COMMANDE [ARGUMENT]\n", 0), 0u);
    // The commands are looked for as fragments, so the layout of the help can change freely. The
    // line for status 64 is sought with its spaces and line break, which ties that part down
    // exactly.
    for (const char* mot : {"creer [--exemple]", "verifier", "copier DESTINATION",
                            "restaurer SOURCE", "mot-de-passe", "  64  erreur d'usage\n"})
        EXPECT_NE(aide.sortie.find(mot), std::string::npos) << mot;
}

// Le compte rendu qui ne peut s'écrire : le statut le dit, comme pour la caisse.
TEST(AdminLigneDeCommande, SortieRefusee) {
    DossierTemporaire d;
    copierExemple(d);
    OptionsExecution options = admin({"verifier"});
    // Writes to this device fail with « No space left on device ». The folder is the sound
    // example, so verifier would otherwise return 0; status 4 therefore comes from the lost report
    // alone.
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
    // The folder is moved, not copied, so no donnee/ is left at the top. If -C were ignored,
    // verifier would find nothing there and could not report it sound.
    fs::rename(d.chemin / "donnee", d.chemin / "a/b/donnee");
    // Several -C options add up, each taken from the folder the previous one led to: a, then b
    // inside a, hence a/b. If the last one replaced the first, b would be sought at the top, where
    // it does not exist.
    const Execution ailleurs = executer(d.chemin, "", admin({"-C", "a", "-C", "b", "verifier"}));
    EXPECT_EQ(ailleurs.statut, 0);
    EXPECT_EQ(ailleurs.sortie, SAIN);
    EXPECT_EQ(ailleurs.erreur, "");
    // The command line is well formed, so the status is 3 and not 64, and the hint to read the
    // help does not appear.
    const Execution absent = executer(d.chemin, "", admin({"-C", "c", "verifier"}));
    EXPECT_EQ(absent.statut, 3);
    EXPECT_EQ(absent.sortie, "");
    EXPECT_EQ(absent.erreur, "magasin-admin: -C c: No such file or directory.\n");
}

// Le mot de passe de creer se relit par la connexion de la caisse.
TEST(AdminCreer, PuisConnexion) {
    DossierTemporaire d;
    sansDonnee(d);
    const Execution r = executer(d.chemin, SECRET, admin({"creer"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, QUESTIONS + CREE_VIDE);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire(ARTICLES), "");
    EXPECT_EQ(d.lire(CLIENTS), "");
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    // The password file is private whatever the mask, while the others follow it: with 022, the
    // catalogue gets 0644 and the folder 0755. The folder's rights are checked because it is
    // prepared under another name, and a private mode used during preparation must not survive.
    EXPECT_EQ(droits(d.chemin / MDP), 0600u);
    EXPECT_EQ(droits(d.chemin / ARTICLES), 0666u & ~masque());
    EXPECT_EQ(droits(d.chemin / "donnee"), 0777u & ~masque());
    EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"});
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    // The clear word is typed here, whereas the file holds its shifted form. A successful login
    // proves that the two programs agree on the shift and on the format, which comparing the file
    // with MDP_SECRET alone would not show.
    const Execution connexion = executer(d.chemin, "1\nsecret\n12\n");
    EXPECT_EQ(connexion.statut, 0);
    EXPECT_EQ(connexion.erreur, "");
    // Only the login and the welcome are compared; what the session prints afterwards is attached
    // to the failure message but not fixed by this test.
    EXPECT_EQ(connexion.sortie.rfind(CONNEXION + BIENVENUE, 0), 0u) << connexion.sortie;
}

// With --exemple the catalogue and the register are those of the example, and the password is
// still the one typed, not the example's. The last check has verifier read the result, so seed
// data that broke one of its rules would be caught.
TEST(AdminCreer, Exemple) {
    DossierTemporaire d;
    sansDonnee(d);
    const Execution r = executer(d.chemin, SECRET, admin({"creer", "--exemple"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, QUESTIONS + CREE_EXEMPLE);
    EXPECT_EQ(d.lire(ARTICLES), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    EXPECT_EQ(executer(d.chemin, "", admin({"verifier"})).sortie, SAIN);
}

// Refusée, la création ne laisse rien : ni donnee/, ni son dossier de préparation.
TEST(AdminCreer, Refus) {
    // Two different final states count as a refusal: where donnee existed it must be the only name
    // left, and where it did not the folder must be empty.
    const auto rienQueCeDonnee = [](const DossierTemporaire& d) {
        EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"});
    };
    const auto rien = [](const DossierTemporaire& d) { EXPECT_TRUE(fs::is_empty(d.chemin)); };
    const std::string trop = std::string(21, 'a');  // un octet de plus que les 20 admis
    // The printed questions show how far each attempt went. An existing donnee or a folder closed
    // to writing is refused before the first question; an overlong word after the first; differing
    // words before the shift is asked. Write failures come after all the questions. The last row
    // is no refusal: -1 is asked again, 5 is taken and the folder is created.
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
                 // The empty donnee/ has to go before a plain file can take its name. fs::remove
                 // is enough because nothing has been put in the folder.
                 fs::remove(d.chemin / "donnee");
                 d.ecrire("donnee", "");
             }},
        {.nom = "mots différents : le décalage n'est pas demandé",
         .entree = "secret\nsecrte\n5\n",
         .sortie = Q_MOT + Q_ENCORE,
         .erreur = "magasin-admin: les deux mots diffèrent : rien n'est créé.\n",
         .statut = 3,
         .options = admin({"creer"}),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "mot trop long",
         .entree = trop + "\n" + trop + "\n5\n",
         .sortie = Q_MOT,
         .erreur = "magasin-admin: le mot de passe dépasse 20 octets : rien n'est créé.\n",
         .statut = 3,
         .options = admin({"creer"}),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "fin de l'entrée au décalage",
         .entree = "secret\nsecret\n",
         .sortie = QUESTIONS,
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
                 // The order counts: removing donnee/ needs write permission on its parent, which
                 // the next line takes away. Mode 0555 still lets the program enter and list the
                 // folder, so the refusal is about creating and not about reaching it.
                 sansDonnee(d);
                 fs::permissions(d.chemin, static_cast<fs::perms>(0555));
             },
         .verifier = rien},
        {.nom = "mot de passe non écrit",
         .entree = SECRET,
         .sortie = QUESTIONS + ECHEC_CHANGEMENT,
         .erreur = "donnee/mdp.txt: File too large\n" + RIEN_CREE,
         .statut = 3,
         .options = adminLimite({"creer"}, 0),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "catalogue d'exemple non écrit",
         .entree = SECRET,
         .sortie = QUESTIONS,
         .erreur = "donnee/articles.txt: File too large\n" + RIEN_CREE,
         .statut = 3,
         .options = adminLimite({"creer", "--exemple"}, 100),
         .preparer = sansDonnee,
         .verifier = rien},
        {.nom = "décalage négatif redemandé",
         .entree = "secret\nsecret\n-1\n5\n",
         .sortie = QUESTIONS + ENTIER_REDEMANDE + CREE_VIDE,
         .apres = {{ARTICLES, ""}, {CLIENTS, ""}, {MDP, MDP_SECRET}},
         .options = admin({"creer"}),
         .preparer = sansDonnee},
    });
}

// Une création tuée à chacun de ses appels système ne laisse rien que la suivante
// ne retire : elle crée alors donnee/, ou le trouve fait.
TEST(AdminCreer, TueeAChaquePas) {
    // This counts the runs that were really killed, so that the test cannot pass by never killing
    // anything.
    int tuees = 0;
    // Each call is handled on its own. A name that the program does not use costs one run: nothing
    // is killed, the status is 0 and the loop moves on, which is why both forms of rename can be
    // listed.
    for (const std::string appel : {"mkdirat", "openat", "write", "renameat", "renameat2"}) {
        // There is no fixed number of calls to keep up to date. The rank rises until it exceeds
        // the calls made: a command with five writes is killed at ranks 1 to 5, and rank 6 ends
        // normally and stops the loop.
        for (int rang = 1;; ++rang) {
            const std::string trace = appel + " n° " + std::to_string(rang);
            DossierTemporaire d;
            sansDonnee(d);
            const Execution r = executer(
                d.chemin, SECRET,
                sousStrace(admin({"creer", "--exemple"}),
                           {"trace=" + appel,
                            "inject=" + appel + ":signal=KILL:when=" + std::to_string(rang)}));
            if (r.statut == 0) break;
            // Any end other than success or the kill must leave the test. With a mere EXPECT, a
            // status that stayed wrong at every rank would keep the loop running for ever.
            ASSERT_EQ(r.statut, 128 + SIGKILL) << trace << r.erreur;
            ++tuees;
            // This is read before the second run, which creates donnee/ itself. The kill may fall
            // before or after the folder gets its final name, and the expected status depends on
            // which.
            const bool fait = d.existe("donnee");
            const Execution suivante = executer(d.chemin, SECRET, admin({"creer", "--exemple"}));
            // If the killed run had already put the folder in place, the second must refuse it
            // with 3 like any existing donnee/. Otherwise it must complete with 0. Both ways the
            // folder ends whole, as the checks below demand.
            EXPECT_EQ(suivante.statut, fait ? 3 : 0) << trace << suivante.erreur;
            // This phrase would announce a leftover that the program did not remove. Looking for
            // it catches a leftover that is merely reported instead of taken away.
            EXPECT_EQ(suivante.erreur.find("laissé tel quel"), std::string::npos) << trace;
            EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"}) << trace;
            EXPECT_EQ(d.lire(MDP), MDP_SECRET) << trace;
            EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS)) << trace;
        }
    }
    // A rule that no longer matched, after a change of system call for instance, would let every
    // loop end at rank 1 without one failure. This floor makes that visible.
    EXPECT_GT(tuees, 10);
}

// Au terminal, les deux mots ne s'affichent pas ; l'écho revient pour le décalage.
TEST(AdminCreer, AuTerminal) {
    DossierTemporaire d;
    sansDonnee(d);
    OptionsExecution options = admin({"creer"});
    options.terminal = true;
    // Each step waits for its question, states whether the terminal should be echoing at that
    // moment, then types the answer. The last step only waits for the final message. The standard
    // input passed to executer is empty because the answers come from these steps.
    options.etapes = {{.attendu = Q_MOT, .envoi = "secret\n", .echo = false},
                      {.attendu = Q_ENCORE, .envoi = "secret\n", .echo = false},
                      {.attendu = Q_DECALAGE, .envoi = "5\n", .echo = true},
                      {.attendu = CREE_VIDE}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 0);
    // The hidden words are absent and each leaves just a line break after its question. The « 5 »
    // does appear, shown by the terminal once echo is back. An echo not restored would lose it
    // here as well as fail the step.
    EXPECT_EQ(r.sortie, Q_MOT + "\n" + Q_ENCORE + "\n" + Q_DECALAGE + "5\n" + CREE_VIDE);
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
}

// Chaque sorte de dommage, au fichier et à la ligne où la caisse la rencontre.
TEST(AdminVerifier, Dommages) {
    std::string centUn;
    for (int i = 1; i <= 101; ++i) centUn += std::to_string(i) + " 0.00 0\n";
    // This builds the whole report for a single damage: for CLIENTS, 2 and « x » it gives the
    // path, « , ligne 2 : x », then the count of one point. A second, unexpected point would
    // change the count and fail the comparison.
    const auto ligne = [](const std::string& fichier, int n, const std::string& texte) {
        return fichier + ", ligne " + std::to_string(n) + " : " + texte + "\n" + UN_POINT;
    };
    // Reading stops at the first unreadable record, since without it the words that follow cannot
    // be assigned to fields. That is why one bad word gives one point, whatever comes after it.
    const std::string SUITE = " ; magasin ignore la suite du fichier.";
    const std::string HORS = " (un nombre hors limites rend l'enregistrement illisible)";
    // Examining a folder that has no lock file must not create one: verifier only looks.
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
         .sortie =
             ligne(ARTICLES, 4,
                   "la référence 1 figure déjà à la ligne 1 ; magasin ne trouve que la première."),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "client deux fois",
         .fichiers = exemplaire({{CLIENTS, "7 1 0\n8 1 0 7\n2.5 1\n"}}),
         .sortie = ligne(
             CLIENTS, 2,
             "le numéro de client 7 figure déjà à la ligne 1 ; magasin ne trouve que la première."),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "poids qui n'est pas un nombre",
         .fichiers = exemplaire({{ARTICLES, "1 1 1 1\n2\n abc 1 1\n"}}),
         .sortie =
             ligne(ARTICLES, 3,
                   "enregistrement 2 illisible, le poids « abc » n'est pas un nombre" + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "cagnotte infinie : un nombre, mais pas fini",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\n2 -inf 0\n"}}),
         .sortie = ligne(CLIENTS, 2,
                         "enregistrement 2 illisible, la cagnotte « -inf » n'est pas un nombre "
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
                         "le plus grand entier accepté, 2147483647" +
                             HORS + SUITE),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "référence en deçà des 32 bits",
         .fichiers = exemplaire({{ARTICLES, "-2147483649 1 1 1\n"}}),
         .sortie = ligne(ARTICLES, 1,
                         "enregistrement 1 illisible, la référence « -2147483649 » dépasse le plus "
                         "grand entier accepté, 2147483647" +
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
                         "plus de 100 enregistrements ; magasin ignore le suivant et la suite "
                         "du fichier."),
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "catalogue absent",
         .fichiers = exemplaire({{ARTICLES, std::nullopt}}),
         .sortie = ARTICLES + " : absent ; magasin le lit comme vide.\n" + UN_POINT,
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
                   " : ne se lit pas (Is a directory) ; magasin ne le charge pas et ne le "
                   "sauvegarde pas.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer = [](const DossierTemporaire& d) { fs::create_directory(d.chemin / CLIENTS); },
         .donnee = std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}},
        {.nom = "catalogue en tube nommé",
         .fichiers = exemplaire({{ARTICLES, std::nullopt}}),
         .sortie = ARTICLES +
                   " : ne se lit pas (pas un fichier ordinaire) ; magasin ne le charge pas et ne "
                   "le sauvegarde pas.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer =
             [](const DossierTemporaire& d) {
                 // Opening a named pipe for reading normally blocks until someone writes to it.
                 // The program has to recognise the pipe and report it, or this test would hang.
                 // The assertion leaves only this lambda when it fails.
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
        // La connexion lit le mot enregistré entier : sa longueur ne compte pas.
        {.nom = "mot de passe de 24 octets",
         .fichiers = exemplaire({{MDP, std::string(24, 'a') + " 3"}}),
         .sortie = SAIN,
         .options = admin({"verifier"})},
        {.nom = "temporaires restés",
         .fichiers = exemplaire({{ARTICLES + ".tmp", "x"}, {MDP + ".bak.tmp", "y"}}),
         .sortie = ARTICLES +
                   ".tmp : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                   "sauvegarde le supprime.\n" +
                   MDP +
                   ".bak.tmp : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                   "sauvegarde le supprime.\n2 points à corriger.\n",
         .statut = 1,
         .options = admin({"verifier"})},
    });
}

// verifier examine sous le verrou des sauvegardes : il attend celle en cours, et
// ne voit que l'état qu'elle laisse, jamais le sien à mi-chemin.
TEST(AdminVerifier, AttendLaSauvegardeEnCours) {
    DossierTemporaire d;
    copierExemple(d);
    // The lock is taken before the program starts. Taken later, it could lose the race and
    // verifier would read the half-written register.
    const int verrou = tenirVerrou(d.chemin);
    // The last record is cut and its balance is not a number. If verifier read before getting the
    // lock, it would report a damage and the status would be 1.
    d.ecrire(CLIENTS, "1 0.00 0\n2 x");  // à mi-chemin, pour l'exemple
    OptionsExecution options = admin({"verifier"});
    options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           // The register is completed first and the lock released second, as a
                           // real save does. In the other order the program could wake between the
                           // two and read the broken text.
                           d.ecrire(CLIENTS, exemple(CLIENTS));
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 0);
    // The waiting message comes once, then the verdict on the repaired file. The earlier content
    // leaves no trace in the report.
    EXPECT_EQ(r.sortie, ATTENTE + SAIN);
    EXPECT_EQ(r.erreur, "");
}

// Le fichier des verrous doit s'ouvrir en écriture pour toute caisse qui écrit
// dans donnee/.
TEST(AdminVerifier, FichierDesVerrous) {
    const std::string VERROU = "donnee/.verrou : ";
    // This returns the preparation step for one pair of rights. Modes are set explicitly after the
    // file is made because the mask would otherwise trim them: under 022 a file asked for at 0666
    // is created at 0644.
    const auto droitsDe = [](unsigned dossier, unsigned verrou) {
        return [dossier, verrou](const DossierTemporaire& d) {
            d.ecrire("donnee/.verrou", "");
            fs::permissions(d.chemin / "donnee/.verrou", static_cast<fs::perms>(verrou));
            fs::permissions(d.chemin / "donnee", static_cast<fs::perms>(dossier));
        };
    };
    // These options are shared by value, so the row that uses them gets its own copy.
    const OptionsExecution nobody = sansPrivileges({"verifier"});
    // What matters is whether those who may write in the folder may also write to the lock file.
    // With 0775 and 0644 the group may save but cannot take the lock; with 0777 and 0664 the group
    // is in order and the others are not. When both agree, as 0777 and 0666, nothing is reported.
    jouer({
        {.nom = "ouvert à tous",
         .fichiers = exemplaire(),
         .sortie = SAIN,
         .options = admin({"verifier"}),
         .preparer = droitsDe(0777, 0666)},
        {.nom = "dossier du groupe, verrou sans son écriture",
         .fichiers = exemplaire(),
         .sortie = VERROU +
                   "le groupe peut écrire dans donnee, pas dans ce fichier ; ses terminaux ne "
                   "pourront pas sauvegarder.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer = droitsDe(0775, 0644)},
        {.nom = "dossier de tous, verrou du groupe seul",
         .fichiers = exemplaire(),
         .sortie = VERROU +
                   "les autres peuvent écrire dans donnee, pas dans ce fichier ; leurs terminaux "
                   "ne pourront pas sauvegarder.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer = droitsDe(0777, 0664)},
        {.nom = "verrou en dossier",
         .fichiers = exemplaire(),
         .sortie =
             VERROU + "pas un fichier ordinaire ; aucun terminal ne peut sauvegarder.\n" + UN_POINT,
         .statut = 1,
         .options = admin({"verifier"}),
         .preparer =
             [](const DossierTemporaire& d) { fs::create_directory(d.chemin / "donnee/.verrou"); }},
        {.nom = "verrou fermé en écriture à qui lance verifier",
         .fichiers = exemplaire(),
         .sortie = "donnee : ce compte ne peut y écrire ou y entrer (Permission denied) ; aucune "
                   "de ses caisses ne peut sauvegarder.\n" +
                   VERROU +
                   "ne s'ouvre pas en lecture et écriture (Permission denied) ; aucun terminal ne "
                   "peut sauvegarder.\n2 points à corriger.\n",
         .statut = 1,
         .options = nobody,
         .preparer =
             [&](const DossierTemporaire& d) {
                 // The account nobody falls among the others here: it can read both the folder and
                 // the lock file but write to neither, which gives two separate points.
                 droitsDe(0755, 0644)(d);
                 // The folder above is opened for reading and entry, so that the two refusals come
                 // from donnee/ and its lock file and not from a path the account cannot cross.
                 fs::permissions(d.chemin, static_cast<fs::perms>(0755));
             }},
    });
}

// Un fichier des verrous qui n'est pas un fichier ordinaire : verifier dit ce qu'en
// fait une caisse, qui ne s'en sert pas et n'enregistre rien.
TEST(AdminVerifier, UnVerrouQuiNEstPasUnFichierCommeLaCaisse) {
    // Each row gives the cause as the till words it and the way to make the odd file. The wording
    // differs from verifier's for a folder: the till repeats the system's « Is a directory »,
    // while verifier says it is not a plain file.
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
        // The verdict is the same for both rows, because the consequence is the same: no terminal
        // can save.
        EXPECT_EQ(
            verdict.sortie,
            "donnee/.verrou : pas un fichier ordinaire ; aucun terminal ne peut sauvegarder.\n" +
                UN_POINT);
        // Client 2 buys one article 101 at 8.90, worth 0.89 of credit, and leaves. The purchase is
        // needed so that there is something to save and the missing lock is met.
        const Execution visite = executer(d.chemin, "2\n2\n0\n1000\n1000\n2\n101\n1\n9\n");
        EXPECT_EQ(visite.statut, 3);
        // The till speaks twice: at the start of the visit, where it cannot keep another terminal
        // off the same client, and at the end, where it names the credit that was not recorded.
        // Each message gives the same cause.
        EXPECT_EQ(
            visite.erreur,
            aLaCaisse("Attention : donnee/.verrou : " + c.cause +
                      " ; rien n'empêche une autre visite du client 2 en même temps : sa "
                      "cagnotte ne pourra pas être déduite à ce terminal.\n") +
                aLaCaisse(sansVerrou(c.cause) + "Non enregistré : client 2, cagnotte +0.89.\n"));
        // Without the lock nothing may be written, so the register is still the example to the
        // byte.
        EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    }
}

// donnee/ et ses fichiers à nobody, donnee/ aux droits `dossier` : le compte des
// caisses, pour root qui lance verifier.
std::function<void(const DossierTemporaire&)> aNobody(unsigned dossier) {
    return [dossier](const DossierTemporaire& d) {
        // The owner changes below do not help if the account cannot reach donnee/ at all, so the
        // folder above is opened first.
        fs::permissions(d.chemin, static_cast<fs::perms>(0755));
        // Only the files present at this moment change hands. A case that needs a file belonging
        // to someone else creates it, or takes it back, after this call. Changing owners requires
        // root, and 65534 is the usual number of nobody.
        for (const auto& entree : fs::directory_iterator(d.chemin / "donnee"))
            ASSERT_EQ(chown(entree.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown((d.chemin / "donnee").c_str(), 65534, 65534), 0);
        // The mode comes last, once the owner is settled, because its first digit is meant for
        // that owner: 0555 denies writing to the tills' own account.
        fs::permissions(d.chemin / "donnee", static_cast<fs::perms>(dossier));
    };
}

// Chaque verdict de verifier face à ce qu'une caisse fait ensuite du même dossier :
// le client 1 achète l'article 101 (0.89 de crédit) et s'en va. Sain, la visite
// s'enregistre ; chaque point dit ce que la caisse y rencontre.
TEST(AdminVerifier, CeQueLaCaisseRencontre) {
    // The same keystrokes serve every row, so a difference in what the till does comes from the
    // folder and the account alone.
    const std::string VISITE = "2\n1\n0\n1000\n1000\n2\n101\n1\n9\n";
    // Only the start of the message is kept here; each row adds the cause in brackets, such as a
    // refused permission or no locks available.
    const std::string SANS_VERROU =
        "Rien n'est enregistré : le verrou des sauvegardes n'a pu être pris";
    // Every fcntl call fails with ENOLCK, as on a file system that does not support locks. Both
    // programs get these rules, so their accounts of the same fault can be compared.
    const std::vector<std::string> VERROUS_REFUSES = {"trace=fcntl", "inject=fcntl:error=ENOLCK"};
    // A row states only what departs from the usual: verifier finds one thing wrong and the till
    // still ends well. The two account flags differ: enNobody lowers both programs, caisseEnNobody
    // only the till, which leaves verifier to judge on behalf of an account that is not its own.
    struct Cas {
        std::string nom;
        std::vector<Fichier> changes{};
        std::function<void(const DossierTemporaire&)> preparer{};
        std::string verdict;  // la sortie de verifier
        int statutVerifier = 1;
        int statutCaisse = 0;
        std::string caisseDit{};            // dans la sortie ou l'erreur de la caisse
        std::string registreApres{};        // client.txt après la caisse ; vide : inchangé
        bool enNobody = false;              // verifier et la caisse en nobody
        bool caisseEnNobody = false;        // la caisse seule, sous le compte à qui est donnee/
        std::vector<std::string> strace{};  // les deux sous strace, avec ces règles
    };
    // This is the example register after the visit: client 1 goes from 0.00 to 0.89 and the other
    // four keep their balances. It is the proof that a save took place.
    const std::string VENDU = "1 0.89 0\n2 12.50 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n";
    // A bad verdict does not always mean a failed visit. A leftover temporary, an odd state or an
    // interrupted restoration is reported while the sale is still recorded. A refused lock or a
    // blocked temporary stops the save with 3, and a sale the till cannot take ends with 2 when
    // the input runs out.
    const Cas cas[] = {
        {.nom = "exemple", .verdict = SAIN, .statutVerifier = 0, .registreApres = VENDU},
        {.nom = "donnee/ fermé en écriture à son propriétaire, le compte des caisses",
         .preparer = aNobody(0555),
         .verdict = "donnee : son propriétaire, le compte des caisses, ne peut y écrire ou y "
                    "entrer (droits 0555) ; aucun terminal ne peut sauvegarder.\n" +
                    UN_POINT,
         .statutCaisse = 3,
         .caisseDit = SANS_VERROU + " (donnee/.verrou : Permission denied)",
         .caisseEnNobody = true},
        {.nom = "donnee/ où son propriétaire ne peut entrer",
         .preparer = aNobody(0644),
         .verdict = "donnee : son propriétaire, le compte des caisses, ne peut y écrire ou y "
                    "entrer (droits 0644) ; aucun terminal ne peut sauvegarder.\n" +
                    UN_POINT,
         // Elle ne lit même pas le registre : aucun numéro n'est un client.
         .statutCaisse = 2,
         .caisseDit = "fopen: Permission denied\n",
         .caisseEnNobody = true},
        {.nom = "donnee/ ouvert à son propriétaire",
         .preparer = aNobody(0700),
         .verdict = SAIN,
         .statutVerifier = 0,
         .registreApres = VENDU,
         .caisseEnNobody = true},
        {.nom = "un registre que le compte des caisses ne lit pas",
         .preparer =
             [](const DossierTemporaire& d) {
                 // The files first go to nobody, then the register alone returns to root with mode
                 // 0600. Root can read it, so verifier must work out what the owner of donnee/
                 // could do and not rely on its own access.
                 aNobody(0755)(d);
                 ASSERT_EQ(chown((d.chemin / CLIENTS).c_str(), 0, 0), 0);
                 fs::permissions(d.chemin / CLIENTS, static_cast<fs::perms>(0600));
             },
         .verdict = CLIENTS +
                    " : le compte des caisses, propriétaire de donnee, ne peut le lire (droits "
                    "0600) ; magasin ne le charge pas et ne le sauvegarde pas.\n" +
                    UN_POINT,
         .statutCaisse = 2,
         .caisseDit = "fopen: Permission denied\n",
         .caisseEnNobody = true},
        {.nom = "un fichier des verrous à root, que le compte des caisses n'ouvre pas",
         .preparer =
             [](const DossierTemporaire& d) {
                 // The lock file is written after the change of owners, so it stays with the
                 // account running the tests. At 0644 nobody can read it but not open it for
                 // writing, which taking the lock needs.
                 aNobody(0755)(d);
                 d.ecrire("donnee/.verrou", "");
                 fs::permissions(d.chemin / "donnee/.verrou", static_cast<fs::perms>(0644));
             },
         .verdict = "donnee/.verrou : ne s'ouvre pas en lecture et écriture pour le compte des "
                    "caisses, propriétaire de donnee (droits 0644) ; aucun terminal ne peut "
                    "sauvegarder.\n" +
                    UN_POINT,
         .statutCaisse = 3,
         .caisseDit = SANS_VERROU + " (donnee/.verrou : Permission denied)",
         .caisseEnNobody = true},
        {.nom = "donnee/ fermé au compte qui lance la caisse",
         .preparer =
             [](const DossierTemporaire& d) {
                 // donnee/ stays with the account that made it, and 0755 lets the others read
                 // only. The till can therefore serve the client from the register and fails only
                 // when it has to save.
                 fs::permissions(d.chemin, static_cast<fs::perms>(0755));
                 fs::permissions(d.chemin / "donnee", static_cast<fs::perms>(0755));
             },
         .verdict = "donnee : ce compte ne peut y écrire ou y entrer (Permission denied) ; "
                    "aucune de ses caisses ne peut sauvegarder.\n" +
                    UN_POINT,
         .statutCaisse = 3,
         .caisseDit = SANS_VERROU + " (donnee/.verrou : Permission denied)",
         .enNobody = true},
        {.nom = "un dossier au nom du temporaire du registre",
         .preparer =
             [](const DossierTemporaire& d) {
                 // A save clears an old temporary by unlinking it, which does not work on a
                 // folder. The name stays taken and creating the new temporary fails with « File
                 // exists ».
                 fs::create_directory(d.chemin / (CLIENTS + ".tmp"));
             },
         .verdict = CLIENTS +
                    ".tmp : un dossier, qu'une sauvegarde ne peut retirer, occupe le "
                    "nom d'un de ses temporaires ; chaque sauvegarde de " +
                    CLIENTS + " échoue tant qu'il est là.\n" + UN_POINT,
         .statutCaisse = 3,
         .caisseDit = "fopen: File exists\n"},
        {.nom = "un dossier au nom du temporaire de la copie du catalogue",
         .preparer =
             [](const DossierTemporaire& d) {
                 // The blocked name belongs to the backup of the catalogue. The till writes the
                 // register alone in this visit, so the sale goes through even though verifier
                 // rightly announces trouble for the catalogue.
                 fs::create_directory(d.chemin / (ARTICLES + ".bak.tmp"));
             },
         .verdict = ARTICLES +
                    ".bak.tmp : un dossier, qu'une sauvegarde ne peut retirer, occupe "
                    "le nom d'un de ses temporaires ; chaque sauvegarde de " +
                    ARTICLES + " échoue tant qu'il est là.\n" + UN_POINT,
         .registreApres = VENDU},  // la caisse n'écrit pas le catalogue
        {.nom = "dans donnee/ à sticky bit, le temporaire d'un autre compte",
         .changes = {{CLIENTS + ".tmp", ""}},
         .preparer =
             [](const DossierTemporaire& d) {
                 // In a folder with the sticky bit, a file can be removed only by its owner, the
                 // owner of the folder or root. Both the temporary and donnee/ are therefore given
                 // back to root below, or nobody would still be entitled to delete it.
                 aNobody(01777)(d);
                 ASSERT_EQ(chown((d.chemin / (CLIENTS + ".tmp")).c_str(), 0, 0), 0);
                 ASSERT_EQ(chown((d.chemin / "donnee").c_str(), 0, 0), 0);
                 fs::permissions(d.chemin / "donnee", static_cast<fs::perms>(01777));
             },
         .verdict = CLIENTS +
                    ".tmp : un fichier d'un autre compte, qu'une sauvegarde ne peut "
                    "retirer, occupe le nom d'un de ses temporaires ; chaque "
                    "sauvegarde de " +
                    CLIENTS + " échoue tant qu'il est là.\n" + UN_POINT,
         .statutCaisse = 3,
         .caisseDit = "fopen: File exists\n",
         .enNobody = true},
        {.nom = "un temporaire resté",
         .changes = {{CLIENTS + ".tmp", "1 99.00 0\n"}},
         .verdict = CLIENTS +
                    ".tmp : temporaire resté d'une sauvegarde interrompue ; la "
                    "prochaine sauvegarde le supprime.\n" +
                    UN_POINT,
         .registreApres = VENDU},
        {.nom = "verrous refusés par le système de fichiers, fichier des verrous présent",
         .changes = {{"donnee/.verrou", ""}},
         .verdict = "donnee/.verrou : le verrou des sauvegardes ne se prend pas (No locks "
                    "available) ; aucun terminal ne peut sauvegarder.\n" +
                    UN_POINT,
         .statutCaisse = 3,
         .caisseDit = SANS_VERROU + " (donnee/.verrou : No locks available)",
         .strace = VERROUS_REFUSES},
        {.nom = "verrous refusés, sans fichier des verrous",
         .verdict = "donnee/.verrou : le verrou des sauvegardes ne se prend pas (No locks "
                    "available) ; aucun terminal ne peut sauvegarder.\n" +
                    UN_POINT,
         .statutCaisse = 3,
         .caisseDit = SANS_VERROU + " (donnee/.verrou : No locks available)",
         .strace = VERROUS_REFUSES},
        {.nom = "état 2 : servi par la caisse, suspendu pour le responsable",
         .changes = {{CLIENTS, "1 0.00 2\n"}},
         .verdict = CLIENTS +
                    ", ligne 1 : le client 1 a l'état 2 ; une caisse le sert, le responsable le "
                    "voit suspendu.\n" +
                    UN_POINT,
         .registreApres = "1 0.89 2\n"},
        {.nom = "état -1",
         .changes = {{CLIENTS, "2 1.00 0\n\n1 0.00 -1\n"}},
         .verdict = CLIENTS +
                    ", ligne 3 : le client 1 a l'état -1 ; une caisse le sert, le responsable le "
                    "voit suspendu.\n" +
                    UN_POINT,
         .registreApres = "2 1.00 0\n1 0.89 -1\n"},
        {.nom = "cagnotte à la borne : aucun article ne s'ajoute",
         .changes = {{CLIENTS, "1 32768.00 0\n"}},
         .verdict = CLIENTS +
                    ", ligne 1 : la cagnotte du client 1, 32768.00, atteint la borne de "
                    "32768.00 ; une caisse refuse tout article qui la créditerait.\n" +
                    UN_POINT,
         .statutCaisse = 2,
         .caisseDit = "ERREUR : Veuillez entrer une quantité valide (nombre) : "},
        {.nom = "cagnotte juste sous la borne",
         .changes = {{CLIENTS, "1 32767.00 0\n"}},
         .verdict = SAIN,
         .statutVerifier = 0,
         .registreApres = "1 32767.89 0\n"},
        {.nom = "restauration interrompue",
         .changes = {{"donnee/.restauration", ""}},
         .verdict = "donnee/.restauration : une restauration interrompue ; donnee peut mêler la "
                    "copie et les fichiers d'avant : relancer magasin-admin restaurer, qui "
                    "l'achève.\n" +
                    UN_POINT,
         .registreApres = VENDU},
        {.nom = "copies gardées, pour information",
         .changes = {{CLIENTS + ".bak", "1 0.00 0\n"},
                     {CLIENTS + ".bak.2", ""},
                     {CLIENTS + ".bak.10", ""},
                     {CLIENTS + ".bak.x", ""},
                     {ARTICLES + ".bak.1", ""}},
         .preparer =
             [](const DossierTemporaire& d) {
                 // The pair is the access time and the modification time. Fixing it makes the
                 // dates in the report predictable, together with the time zone set to UTC when
                 // the programs are launched.
                 const timespec date[2] = {{1797755400, 0},
                                           {1797755400, 0}};  // 2026-12-20 08:30 UTC
                 // The file ending in « .bak.x » is left out: its suffix is not a number and the
                 // report does not list it as a backup. The expected order is numeric, with 2
                 // before 10, where sorting by text would put 10 first.
                 for (const char* nom : {"donnee/client.txt.bak", "donnee/client.txt.bak.2",
                                         "donnee/client.txt.bak.10", "donnee/articles.txt.bak.1"})
                     ASSERT_EQ(utimensat(AT_FDCWD, (d.chemin / nom).c_str(), date, 0), 0);
             },
         .verdict = "Pour information : donnee/articles.txt.bak.1, copie du 2026-12-20 08:30:00.\n"
                    "Pour information : donnee/client.txt.bak, copie du 2026-12-20 08:30:00.\n"
                    "Pour information : donnee/client.txt.bak.2, copie du 2026-12-20 08:30:00.\n"
                    "Pour information : donnee/client.txt.bak.10, copie du 2026-12-20 08:30:00.\n" +
                    SAIN,
         .statutVerifier = 0,
         .registreApres = VENDU},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        // Every entry that exemplaire returns has a content, so the dereference is valid. Files
        // are written before the row's own preparation, which may change their owner or rights.
        for (const Fichier& f : exemplaire(c.changes)) d.ecrire(f.nom, *f.contenu);
        if (c.preparer) c.preparer(d);
        // This applies what both programs share: the account, the time zone and, when the row asks
        // for it, strace. The settings are made before wrapping because sousStrace keeps the other
        // fields of the options it receives.
        const auto lancer = [&](OptionsExecution options) {
            options.sansPrivileges = c.enNobody;
            options.environnement.emplace_back("TZ", "UTC");
            return c.strace.empty() ? options : sousStrace(std::move(options), c.strace);
        };
        const Execution verdict = executer(d.chemin, "", lancer(admin({"verifier"})));
        EXPECT_EQ(verdict.sortie, c.verdict);
        EXPECT_EQ(verdict.erreur, "");
        EXPECT_EQ(verdict.statut, c.statutVerifier);
        // The register is read after verifier and before the till. A row that expects no change is
        // compared with this text, not with the example, since some rows start from a different
        // register.
        const std::string registre = d.lire(CLIENTS);
        // Options with no program launch the till.
        OptionsExecution caisse = lancer(OptionsExecution{});
        // This replaces the account chosen just above. With caisseEnNobody alone, verifier has run
        // as the account of the tests and only the till runs as nobody.
        caisse.sansPrivileges = c.enNobody || c.caisseEnNobody;
        const Execution visite = executer(d.chemin, VISITE, caisse);
        EXPECT_EQ(visite.statut, c.statutCaisse) << visite.erreur;
        // Both streams are searched together because the message of interest is on standard output
        // when a question is asked again and on standard error for a failure. A row that leaves
        // the text out checks nothing here.
        EXPECT_NE((visite.sortie + visite.erreur).find(c.caisseDit), std::string::npos)
            << visite.erreur;
        EXPECT_EQ(d.lire(CLIENTS), c.registreApres.empty() ? registre : c.registreApres);
        // A save that succeeded must not leave its temporary behind, including one that was there
        // beforehand. After a failure the name may remain, as when it is a folder.
        EXPECT_FALSE(d.existe(CLIENTS + ".tmp") && c.statutCaisse == 0);
    }
}

// La mémoire de verifier et de copier ne suit pas la taille d'un fichier : un
// registre de 3 Go (creux) se vérifie, un catalogue de 100 Mo se copie, sous une
// limite d'espace d'adressage de 64 Mo. Sous ASan, dont l'ombre dépasse toute
// limite, sans elle.
TEST(AdminVerifier, MemoireBornee) {
    // The address sanitizer is detected in two ways: GCC defines a macro, Clang answers through
    // __has_feature. The second test is nested because a compiler without __has_feature could not
    // parse it within the same condition.
    bool limiter = true;
#if defined(__SANITIZE_ADDRESS__)
    limiter = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    limiter = false;
#endif
#endif
    // The program becomes « prlimit --as=67108864 -- program arguments ». The number is 64 × 1024
    // × 1024. The old program name is inserted into the arguments before the field is overwritten;
    // swapping the two steps would make prlimit launch itself.
    const auto borne = [&](std::vector<std::string> arguments) {
        OptionsExecution options = admin(std::move(arguments));
        if (!limiter) return options;
        options.arguments.insert(options.arguments.begin(),
                                 {"--as=67108864", "--", options.programme});
        options.programme = "prlimit";
        return options;
    };
    DossierTemporaire d;
    copierExemple(d);
    d.ecrire(CLIENTS, "1 0.00 0\n");
    // Growing a file this way leaves a hole that reads as zero bytes and takes almost no disk. The
    // ull suffix is needed because 3 << 30 does not fit in an int. Zero bytes are not blanks, so
    // what follows the first line is one huge word and reading stops once it passes 1 MB.
    fs::resize_file(d.chemin / CLIENTS, 3ull << 30);
    const Execution verdict = executer(d.chemin, "", borne({"verifier"}));
    EXPECT_EQ(verdict.statut, 1) << verdict.erreur;
    EXPECT_EQ(verdict.sortie, CLIENTS +
                                  ", ligne 2 : enregistrement 2 illisible, un mot de plus de 1 Mo "
                                  "; magasin ignore la suite du fichier.\n" +
                                  UN_POINT);
    // The register goes back to its normal size, so that the copy is tested on the large catalogue
    // alone.
    d.ecrire(CLIENTS, exemple(CLIENTS));
    // The example catalogue is extended with zero bytes to 100 × 1024 × 1024. verifier would
    // complain about it, but copier carries bytes over without judging them, so the copy succeeds.
    fs::resize_file(d.chemin / ARTICLES, 100 << 20);
    const Execution copie = executer(d.chemin, "", borne({"copier", "copie"}));
    EXPECT_EQ(copie.statut, 0) << copie.erreur;
    EXPECT_EQ(fs::file_size(d.chemin / "copie/articles.txt"), 100u << 20);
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
    // This is written once the lock is held, like the first half of a save. The register changes
    // only when the program is seen waiting, so a copy taken too early would pair the new
    // catalogue with the old register.
    d.ecrire(ARTICLES, catalogue);
    OptionsExecution options = admin({"copier", "copie/"});
    options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           // Nothing may bear the final name while the copy waits, or someone
                           // could mistake it for a finished one.
                           EXPECT_FALSE(d.existe("copie"));
                           d.ecrire(CLIENTS, registre);
                           // Closing the descriptor gives up the lock. It comes after the register
                           // is written, which makes the two files a matching pair when the copy
                           // begins.
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 0);
    // The destination was typed with a final slash and is reported without it.
    EXPECT_EQ(r.sortie, ATTENTE + "Copie de donnee faite dans copie.\n");
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire("copie/articles.txt"), catalogue);
    EXPECT_EQ(d.lire("copie/client.txt"), registre);
    EXPECT_EQ(d.lire("copie/mdp.txt"), MDP_EXEMPLE);
    // The password is private in the copy too, while the register and the folder follow the mask
    // here, because the example files were themselves created under it.
    EXPECT_EQ(droits(d.chemin / "copie/mdp.txt"), 0600u);
    EXPECT_EQ(droits(d.chemin / "copie/client.txt"), 0666u & ~masque());
    EXPECT_EQ(droits(d.chemin / "copie"), 0777u & ~masque());
    EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"copie", "donnee"}));
    EXPECT_EQ(noms(d.chemin / "copie"),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
}

// La copie garde les droits de chaque fichier, quelle que soit l'umask ; le mot de
// passe reste au seul propriétaire.
TEST(AdminCopier, GardeLesDroits) {
    // Two masks are tried because they hide different mistakes. Under 000 a file created at the
    // default 0666 would be visibly too open; under 022 the folder must come out at 0755 while the
    // files keep their own modes.
    for (const mode_t umaskEssai : {mode_t{000}, mode_t{022}}) {
        SCOPED_TRACE(umaskEssai);
        DossierTemporaire d;
        copierExemple(d);
        fs::permissions(d.chemin / ARTICLES, static_cast<fs::perms>(0640));
        fs::permissions(d.chemin / CLIENTS, static_cast<fs::perms>(0604));
        fs::permissions(d.chemin / MDP, static_cast<fs::perms>(0640));
        // The mask is changed only once the source files exist, and only around the launch,
        // because the child inherits it. It is put back before any check, so that a failure does
        // not pass it on to later tests.
        const mode_t avant = umask(umaskEssai);
        const Execution r = executer(d.chemin, "", admin({"copier", "copie"}));
        umask(avant);
        EXPECT_EQ(r.statut, 0) << r.erreur;
        EXPECT_EQ(droits(d.chemin / "copie/articles.txt"), 0640u);
        EXPECT_EQ(droits(d.chemin / "copie/client.txt"), 0604u);
        // The source was 0640 and the group loses its access: for the password, privacy goes
        // before keeping the mode. The catalogue, also at 0640, keeps it.
        EXPECT_EQ(droits(d.chemin / "copie/mdp.txt"), 0600u);
        EXPECT_EQ(droits(d.chemin / "copie"), 0777u & ~umaskEssai);
        EXPECT_EQ(d.lire("copie/client.txt"), exemple(CLIENTS));
    }
}

// Tout nom que le système de fichiers accepte est une destination : le dossier de
// préparation raccourcit le sien pour tenir dans 255 octets.
TEST(AdminCopier, NomDe255Octets) {
    // The longest name has the full 255 bytes a file name may have, so any suffix added to it for
    // the preparation folder would be refused unless the name is shortened.
    DossierTemporaire d;
    copierExemple(d);
    for (const size_t longueur : {size_t{248}, size_t{249}, size_t{255}}) {
        const std::string nom(longueur, 'c');
        const Execution r = executer(d.chemin, "", admin({"copier", nom}));
        EXPECT_EQ(r.statut, 0) << longueur << r.erreur;
        EXPECT_EQ(r.sortie, "Copie de donnee faite dans " + nom + ".\n");
        EXPECT_EQ(d.lire(nom + "/client.txt"), exemple(CLIENTS));
    }
    // There are three copies, whose names differ by their length, and donnee/. A preparation
    // folder left behind under its shortened name would make a fifth.
    EXPECT_EQ(noms(d.chemin).size(), 4u);
}

// Un copier ou un creer tué juste avant de mettre son dossier en place laisse son
// dossier de préparation : la commande suivante le retire, et le dit. Celui d'une
// commande encore en cours (qui le tient) reste.
TEST(AdminCopier, TueeLaSuivanteRetireSesRestes) {
    // The kill falls on the call that gives the prepared folder its final name. At that point
    // every file is written and nothing is in place, which leaves the fullest possible remains.
    const std::vector<std::string> tuer = {"trace=renameat2", "inject=renameat2:signal=KILL"};
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copies");
    const Execution tuee =
        executer(d.chemin, "", sousStrace(admin({"copier", "copies/26-12"}), tuer));
    ASSERT_EQ(tuee.statut, 128 + SIGKILL);
    const std::vector<std::string> restes = noms(d.chemin / "copies");
    // This is an assertion because the next lines read the first element, which an empty list
    // would not have.
    ASSERT_EQ(restes.size(), 1u);
    ASSERT_EQ(restes[0].rfind("26-12.atelier-", 0), 0u);
    EXPECT_EQ(noms(d.chemin / "copies" / restes[0]),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    // Un dossier de préparation tenu par une commande vivante ; une copie du
    // propriétaire au nom proche, avec les mêmes fichiers.
    fs::create_directory(d.chemin / "copies/26-12.atelier-Tenu00");
    const int tenu =
        open((d.chemin / "copies/26-12.atelier-Tenu00").c_str(), O_RDONLY | O_DIRECTORY);
    fs::create_directory(d.chemin / "copies/26-12.backup");
    d.ecrire("copies/26-12.backup/client.txt", exemple(CLIENTS));
    // A running command marks its preparation folder with a lock of this kind, and the test plays
    // its part. The descriptor stays open until the run is over; closed earlier, the folder would
    // look abandoned and be removed.
    ASSERT_EQ(flock(tenu, LOCK_SH), 0);
    const Execution r = executer(d.chemin, "", admin({"copier", "copies/26-12"}));
    close(tenu);
    EXPECT_EQ(r.statut, 0) << r.erreur;
    // Only the abandoned folder is announced, with its path, before the result. The held one and
    // the backup are not mentioned, and the listing below confirms that both are still there.
    EXPECT_EQ(r.sortie, "copies/" + restes[0] +
                            " : reste d'un copier interrompu, retiré.\n"
                            "Copie de donnee faite dans copies/26-12.\n");
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(noms(d.chemin / "copies"),
              (std::vector<std::string>{"26-12", "26-12.atelier-Tenu00", "26-12.backup"}));
    EXPECT_EQ(d.lire("copies/26-12.backup/client.txt"), exemple(CLIENTS));

    // The second half repeats the scene for creer, in the same folder. The names left by the
    // copies must survive it.
    sansDonnee(d);
    const Execution creation = executer(d.chemin, SECRET, sousStrace(admin({"creer"}), tuer));
    ASSERT_EQ(creation.statut, 128 + SIGKILL);
    const std::vector<std::string> avecAtelier = noms(d.chemin);
    ASSERT_EQ(avecAtelier.size(), 2u);  // copies/ et l'atelier
    // The names are sorted, so « copies » comes first and the preparation folder, beginning with «
    // donnee », second. The size checked just above makes the index valid.
    const std::string atelier = avecAtelier[1];
    ASSERT_EQ(atelier.rfind("donnee.atelier-", 0), 0u);
    EXPECT_TRUE(d.existe(atelier + "/donnee/mdp.txt"));
    const Execution recreation = executer(d.chemin, SECRET, admin({"creer"}));
    EXPECT_EQ(recreation.statut, 0) << recreation.erreur;
    // The removal is reported before the questions, so the old remains go before anything is
    // asked.
    EXPECT_EQ(recreation.sortie,
              atelier + " : reste d'un creer interrompu, retiré.\n" + QUESTIONS + CREE_VIDE);
    EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"copies", "donnee"}));
}

// Une copie tuée à chacun de ses appels système ne laisse rien que la suivante
// vers la même destination ne retire : elle copie alors, ou trouve la copie faite.
TEST(AdminCopier, TueeAChaquePas) {
    int tuees = 0;
    // The list covers creating, opening, writing, confirming on disk and the final rename. Each
    // loop ends, as for creer, with the first rank that no call reaches.
    for (const std::string appel : {"mkdirat", "openat", "write", "fsync", "renameat2"}) {
        for (int rang = 1;; ++rang) {
            const std::string trace = appel + " n° " + std::to_string(rang);
            DossierTemporaire d;
            copierExemple(d);
            const Execution r = executer(
                d.chemin, "",
                sousStrace(admin({"copier", "copie"}),
                           {"trace=" + appel,
                            "inject=" + appel + ":signal=KILL:when=" + std::to_string(rang)}));
            if (r.statut == 0) break;
            ASSERT_EQ(r.statut, 128 + SIGKILL) << trace << r.erreur;
            ++tuees;
            // It must be read before the second run creates the copy. A kill that comes after the
            // rename leaves a finished copy, which the second run then refuses with 3.
            const bool fait = d.existe("copie");
            const Execution suivante = executer(d.chemin, "", admin({"copier", "copie"}));
            EXPECT_EQ(suivante.statut, fait ? 3 : 0) << trace << suivante.erreur;
            // Whichever way the first run ended, the result is one whole copy and no preparation
            // folder, with nothing for the user to remove by hand.
            EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"copie", "donnee"})) << trace;
            EXPECT_EQ(d.lire("copie/client.txt"), exemple(CLIENTS)) << trace;
            EXPECT_EQ(d.lire("copie/mdp.txt"), MDP_EXEMPLE) << trace;
        }
    }
    EXPECT_GT(tuees, 10);
}

// Chaque appel système qui échoue, l'un après l'autre : la copie se fait, ou ne
// laisse rien, ni destination ni dossier de préparation.
TEST(AdminCopier, ChaqueAppelQuiEchoue) {
    int echecs = 0;
    for (const std::string panne : {"mkdirat:error=ENOSPC", "write:error=ENOSPC", "fsync:error=EIO",
                                    "renameat2:error=EXDEV"}) {
        // The part before the colon selects the calls to trace: « write:error=ENOSPC » gives «
        // write ». The whole text then goes into the injection rule.
        const std::string appel = panne.substr(0, panne.find(':'));
        for (int rang = 1;; ++rang) {
            const std::string trace = panne + " n° " + std::to_string(rang);
            DossierTemporaire d;
            copierExemple(d);
            // The trace is written to a separate folder. In the working folder it would appear in
            // the listing and be taken for a leftover.
            const DossierTemporaire journal;
            const Execution r = executer(
                d.chemin, "",
                sousStrace(admin({"copier", "copie"}),
                           {"trace=" + appel, "inject=" + panne + ":when=" + std::to_string(rang)},
                           (journal.chemin / "trace").string()));
            // strace marks the calls it altered with this word, and its absence means the rank was
            // never reached. The status cannot end this loop as it does for the kills, because a
            // failed call may be tolerated and the command still return 0.
            if (journal.lire("trace").find("(INJECTED)") == std::string::npos) break;
            if (r.statut == 0 || r.statut == 4) {  // 4 : le compte rendu seul ne s'écrit pas
                EXPECT_EQ(d.lire("copie/client.txt"), exemple(CLIENTS)) << trace;
                continue;
            }
            ++echecs;
            EXPECT_EQ(r.statut, 3) << trace << r.erreur;
            // A failure must explain itself; a bare status 3 would leave the user without a cause.
            EXPECT_NE(r.erreur, "") << trace;
            // Le nom déjà en place mais non confirmé par le disque reste, dit.
            if (!d.existe("copie")) {
                // With no destination, nothing else may remain either: the preparation folder was
                // removed on the failure path.
                EXPECT_EQ(noms(d.chemin), std::vector<std::string>{"donnee"}) << trace;
            } else {
                // When the name is there despite status 3, the copy behind it must be complete.
                EXPECT_EQ(d.lire("copie/client.txt"), exemple(CLIENTS)) << trace;
            }
        }
    }
    EXPECT_GT(echecs, 5);
}

// Each refusal must leave the folder as it was. A destination inside donnee/ is refused since it
// could take the name of a save's temporary. An interrupted restoration is refused since the files
// may belong to two states. Messages name the destination that was typed, never the preparation
// folder, and write out its control bytes.
TEST(AdminCopier, Refus) {
    // Used where the destination did not exist beforehand: donnee/ must be the only name left.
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
        {.nom = "copie refusée, nom de destination à octets de contrôle",
         .fichiers = exemplaire(),
         .erreur = "c\\x1b[2J/articles.txt: File too large\nmagasin-admin: rien n'est copié.\n",
         .statut = 3,
         .options = adminLimite({"copier", "c\x1b[2J"}, 100),
         .verifier = sansCopie},
        {.nom = "destination dans donnee/",
         .fichiers = exemplaire(),
         .erreur = "magasin-admin: ./donnee/client.txt.tmp est dans le dossier des données "
                   "lui-même : rien n'est copié.\n",
         .statut = 3,
         .options = admin({"copier", "./donnee/client.txt.tmp/"}),
         .verifier = sansCopie},
        {.nom = "restauration interrompue",
         .fichiers = exemplaire({{"donnee/.restauration", ""}}),
         .erreur = "magasin-admin: donnee/.restauration : une restauration interrompue ; donnee "
                   "peut mêler deux états : rien n'est copié (relancer d'abord magasin-admin "
                   "restaurer, qui l'achève).\n",
         .statut = 3,
         .options = admin({"copier", "copie"}),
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
    // The name is free when the command starts, so an early check passes. The folder then appears
    // while the program waits for the lock, and only the step that puts the copy in place can
    // notice it.
    options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           fs::create_directory(d.chemin / "copie");
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.sortie, ATTENTE);
    // The system's « File exists » shows that the final rename refused, where the early check says
    // « existe déjà ». A plain rename would silently replace an empty folder, so the program has
    // to ask for one that does not replace.
    EXPECT_EQ(r.erreur, "magasin-admin: copie : File exists : rien n'est copié.\n");
    EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"copie", "donnee"}));
    EXPECT_TRUE(fs::is_empty(d.chemin / "copie"));
}

// Une visite ouverte sur les fichiers d'aujourd'hui, enregistrée sur ceux de la
// copie, y reporterait une cagnotte qu'ils n'ont pas : la restauration la refuse,
// nomme le client et ne change rien ; la visite finie, elle se fait.
// Une lecture de la copie refusée en cours de copie (strace, sur ce seul fichier,
// après la lecture de verifier) : le nom tapé est dit sans ses octets de contrôle.
TEST(AdminRestaurer, LectureRefuseeNommeLaCopieSansSesOctetsDeControle) {
    DossierTemporaire d;
    copierExemple(d);
    // The name holds a real escape byte, the start of a sequence that would clear a terminal. The
    // folder is created under exactly these bytes.
    const std::string copie = "c\x1b[2J";
    fs::create_directory(d.chemin / copie);
    d.ecrire(copie + "/articles.txt", exemple(ARTICLES));
    d.ecrire(copie + "/client.txt", "1 5.00 0\n");
    d.ecrire(copie + "/mdp.txt", exemple(MDP));
    OptionsExecution options =
        sousStrace(admin({"restaurer", copie}), {"trace=read", "inject=read:error=EIO:when=3+"});
    // -P restricts strace to calls on this one file, so the rank counts reads of the copied
    // register alone and not those of libraries or other files. It is placed at the front, among
    // strace's own options. With « 3+ » the first two reads succeed and the third and later ones
    // fail.
    options.arguments.insert(options.arguments.begin(),
                             {"-P", (d.chemin / copie / "client.txt").string()});
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 3);
    // The escape byte appears as the four characters \x1b, which a terminal only prints. The file
    // name is that of the copy, where the read failed, and not that of the file to be replaced.
    EXPECT_EQ(r.erreur,
              "c\\x1b[2J/client.txt: Input/output error\nmagasin-admin: rien n'est restauré.\n");
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
}

// A visit holds balances read from today's register, so replacing the register under it would mix
// two states. The test runs restaurer from inside the steps of a visit, first with one client
// present and then with two, and once more after both have left.
TEST(AdminRestaurer, RefuseePendantUneVisite) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    const std::string catalogue = "\t 101\t  35.00\t 25.00\t 10.00\n";
    d.ecrire("copie/articles.txt", catalogue);
    d.ecrire("copie/client.txt", "9 1.00 0\n2 5.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    // The check is shared by both moments and expects the full refusal, which differs only by the
    // clients named. Nothing goes to standard output.
    const auto refusee = [](const fs::path& dossier, const std::string& clients) {
        const Execution r = executer(dossier, "", admin({"restaurer", "copie"}));
        EXPECT_EQ(r.statut, 3);
        EXPECT_EQ(r.sortie, "");
        EXPECT_EQ(r.erreur, "magasin-admin: en visite sur une caisse : " + clients +
                                " : rien n'est restauré ; relancer restaurer une fois ces "
                                "visites finies.\n");
    };
    // Pendant la visite du client 2, celle du client 4 s'ouvre sur une autre caisse.
    OptionsExecution deuxieme;
    // These are the steps of the second till. At its menu prompt both visits are open, so the
    // refusal must list both numbers.
    deuxieme.etapes = {
        {.attendu = INVITE_MENU, .envoi = "9\n", .agir = [&](const fs::path& dossier) {
             refusee(dossier, "clients 2, 4");
         }}};
    OptionsExecution visite;
    // The second till is run to its end from within the first one's step, while the first still
    // waits at its menu. That nesting, and no timing, guarantees that the two visits overlap.
    visite.etapes = {{.attendu = INVITE_MENU, .envoi = "9\n", .agir = [&](const fs::path& dossier) {
                          refusee(dossier, "client 2");
                          EXPECT_EQ(executer(dossier, "2\n4\n0\n1000\n1000\n", deuxieme).statut, 0);
                      }}};
    // Le client 2 (12.50) achète 101 × 1 à 8.90 : 0.89 de crédit, sur le registre d'aujourd'hui.
    const Execution r = executer(d.chemin, "2\n2\n0\n1000\n1000\n2\n101\n1\n", visite);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    // Client 2 goes from 12.50 to 13.39. Client 4 opened a visit but bought nothing and keeps
    // 37.80. The two refused restorations did not prevent this save.
    EXPECT_EQ(d.lire(CLIENTS), "1 0.00 0\n2 13.39 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n");
    EXPECT_EQ(d.lire(ARTICLES), exemple(ARTICLES));
    EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
    // The refused attempts left no backup and no prepared file.
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    const Execution apres = executer(d.chemin, "", admin({"restaurer", "copie"}));
    EXPECT_EQ(apres.statut, 0);
    EXPECT_EQ(apres.erreur, "");
    // Once nobody is visiting, the same command succeeds and the register becomes the copy's. The
    // 13.39 just saved gives way to 5.00, as a restoration implies.
    EXPECT_EQ(d.lire(CLIENTS), "9 1.00 0\n2 5.00 0\n");
}

// Les droits d'un fichier restauré sont ceux du fichier qu'il remplace ; le mot de
// passe reste au seul propriétaire, et un mot enregistré de plus de 23 octets, que
// la connexion lit entier, se restaure. Une copie « .bak » existante n'est pas touchée.
TEST(AdminRestaurer, DroitsEtCopiesGardes) {
    DossierTemporaire d;
    copierExemple(d);
    // The first backup name is already taken, so the next free one, « .bak.1 », is expected for
    // the catalogue. The other two files still get the plain « .bak ».
    d.ecrire(ARTICLES + ".bak", "ancienne copie");
    fs::create_directory(d.chemin / "copie");
    const std::string motLong = std::string(30, 'd') + " 3";  // « aaa...a », décalage 3
    d.ecrire("copie/articles.txt", "");
    d.ecrire("copie/client.txt", "1 5.00 0\n");
    d.ecrire("copie/mdp.txt", motLong);
    // The two modes differ on purpose: the restored register must keep the 0640 of the file it
    // replaces and not take the 0666 of the copy.
    fs::permissions(d.chemin / CLIENTS, static_cast<fs::perms>(0640));
    fs::permissions(d.chemin / "copie/client.txt", static_cast<fs::perms>(0666));
    const Execution r = executer(d.chemin, "", admin({"restaurer", "copie"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie,
              "donnee/articles.txt restauré, l'ancien gardé sous donnee/articles.txt.bak.1.\n"
              "donnee/client.txt restauré, l'ancien gardé sous donnee/client.txt.bak.\n"
              "donnee/mdp.txt restauré, l'ancien gardé sous donnee/mdp.txt.bak.\n");
    EXPECT_EQ(d.lire(ARTICLES + ".bak"), "ancienne copie");
    EXPECT_EQ(d.lire(ARTICLES + ".bak.1"), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS + ".bak"), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP + ".bak"), MDP_EXEMPLE);
    EXPECT_EQ(droits(d.chemin / CLIENTS), 0640u);
    EXPECT_EQ(droits(d.chemin / MDP), 0600u);
    EXPECT_EQ(d.lire(MDP), motLong);
    // The copy itself is only read and can serve again.
    EXPECT_EQ(d.lire("copie/client.txt"), "1 5.00 0\n");
    // Shifting thirty « d » back by 3 gives thirty « a », which is what is typed. This exceeds the
    // 20 bytes allowed for a new word, but the login compares the stored word in full.
    const Execution connexion = executer(d.chemin, "1\n" + std::string(30, 'a') + "\n12\n");
    EXPECT_EQ(connexion.sortie.rfind(CONNEXION + BIENVENUE, 0), 0u) << connexion.sortie;
}

// Une restauration tuée à chacun de ses appels système qui touchent aux fichiers :
// verifier ne dit jamais sain un donnee/ qui mêle la copie et les fichiers
// d'avant ; la restauration suivante achève ou défait, et chaque ancien fichier
// est gardé une fois, sous « .bak ».
TEST(AdminRestaurer, TueeAChaquePas) {
    // The order is catalogue, register, password, the same as in the two lists below, so three
    // files can be compared with one equality. A mixed state equals neither list.
    const std::vector<std::string> aujourdhui = {exemple(ARTICLES), exemple(CLIENTS), MDP_EXEMPLE};
    const std::vector<std::string> copie = {"\t 201\t  1.00\t 1.00\t 1.00\n", "1 5.00 0\n",
                                            MDP_SECRET};
    const auto preparer = [&](const DossierTemporaire& d) {
        copierExemple(d);
        fs::create_directory(d.chemin / "copie");
        d.ecrire("copie/articles.txt", copie[0]);
        d.ecrire("copie/client.txt", copie[1]);
        d.ecrire("copie/mdp.txt", copie[2]);
    };
    const auto fichiers = [](const DossierTemporaire& d) {
        return std::vector<std::string>{d.lire(ARTICLES), d.lire(CLIENTS), d.lire(MDP)};
    };
    int tuees = 0;
    // These calls cover preparing the new files, keeping the old ones through a link, putting
    // files in place and removing the mark. Each is killed at every rank it reaches.
    for (const std::string appel : {"openat", "write", "fsync", "linkat", "renameat", "unlinkat"}) {
        for (int rang = 1;; ++rang) {
            const std::string trace = appel + " n° " + std::to_string(rang);
            DossierTemporaire d;
            preparer(d);
            const Execution r = executer(
                d.chemin, "",
                sousStrace(admin({"restaurer", "copie"}),
                           {"trace=" + appel,
                            "inject=" + appel + ":signal=KILL:when=" + std::to_string(rang)}));
            if (r.statut == 0) break;  // tous ces appels passés : la restauration est faite
            ASSERT_EQ(r.statut, 128 + SIGKILL) << trace << r.erreur;
            ++tuees;
            // verifier runs before the second restoration, while the folder is still as the kill
            // left it.
            const Execution verdict = executer(d.chemin, "", admin({"verifier"}));
            // The files may be all old or all new, and verifier is then free to say either thing.
            // For any mixture it must return 1 and name the interrupted restoration, because each
            // file is valid alone and only the mark reveals the problem.
            const bool entier = fichiers(d) == aujourdhui || fichiers(d) == copie;
            EXPECT_TRUE(entier || verdict.statut == 1) << trace << verdict.sortie;
            EXPECT_TRUE(entier || verdict.sortie.find(".restauration : une restauration "
                                                      "interrompue") != std::string::npos)
                << trace << verdict.sortie;
            // The same command is enough to recover, whatever the kill left. It must end with the
            // copy in place and no error.
            const Execution reprise = executer(d.chemin, "", admin({"restaurer", "copie"}));
            EXPECT_EQ(reprise.statut, 0) << trace << reprise.erreur;
            EXPECT_EQ(fichiers(d), copie) << trace;
            // The backup must hold the old file even if the kill came after its replacement. A
            // second run that saved what it found would keep the restored catalogue as the old
            // one.
            EXPECT_EQ(d.lire(ARTICLES + ".bak"), aujourdhui[0]) << trace;
            EXPECT_EQ(d.lire(CLIENTS + ".bak"), aujourdhui[1]) << trace;
            EXPECT_EQ(d.lire(MDP + ".bak"), aujourdhui[2]) << trace;
            // There is one backup per file and nothing else: no « .bak.1 » from a repeated
            // replacement, no prepared file and no mark.
            EXPECT_EQ(d.contenuDonnee(),
                      (std::vector<std::string>{"articles.txt", "articles.txt.bak", "client.txt",
                                                "client.txt.bak", "mdp.txt", "mdp.txt.bak"}))
                << trace;
        }
    }
    EXPECT_GT(tuees, 30);
}

// Un remplacement refusé après la marque (le disque, ici un renommage en erreur)
// laisse la marque : le statut et verifier le disent, la restauration suivante
// achève sans refaire ce qui est fait.
TEST(AdminRestaurer, ArreteeApresLaMarque) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", "");
    d.ecrire("copie/client.txt", "1 5.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    // The first renameat puts the catalogue in place and the second, for the register, fails. That
    // stops the work exactly between two files.
    const Execution r =
        executer(d.chemin, "",
                 sousStrace(admin({"restaurer", "copie"}),
                            {"trace=renameat", "inject=renameat:error=EIO:when=2"}));
    EXPECT_EQ(r.statut, 3);
    // Only what was really done is announced, even though the command fails.
    EXPECT_EQ(r.sortie,
              "donnee/articles.txt restauré, l'ancien gardé sous donnee/articles.txt.bak.\n");
    EXPECT_EQ(r.erreur,
              "donnee/client.txt: Input/output error\n"
              "magasin-admin: restauration interrompue : donnee/.restauration la garde, et la "
              "prochaine restauration l'achève ; d'ici là, donnee mêle la copie et les fichiers "
              "d'avant.\n");
    // These two lines establish the mixture: the catalogue is the copy's, empty, and the register
    // is still today's.
    EXPECT_EQ(d.lire(ARTICLES), "");
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    const Execution verdict = executer(d.chemin, "", admin({"verifier"}));
    EXPECT_EQ(verdict.statut, 1);
    EXPECT_NE(verdict.sortie.find("donnee/.restauration : une restauration interrompue"),
              std::string::npos);
    const Execution reprise = executer(d.chemin, "", admin({"restaurer", "copie"}));
    EXPECT_EQ(reprise.statut, 0) << reprise.erreur;
    // The second run works in two stages. It first finishes the interrupted one from the files
    // already prepared, so the register and the password are replaced. Then it carries out the
    // restoration asked for and finds all three files equal to the copy, so it leaves them alone.
    EXPECT_EQ(reprise.sortie,
              "Une restauration interrompue est d'abord achevée :\n"
              "donnee/client.txt restauré, l'ancien gardé sous donnee/client.txt.bak.\n"
              "donnee/mdp.txt restauré, l'ancien gardé sous donnee/mdp.txt.bak.\n"
              "donnee/articles.txt est déjà celui de la copie : laissé tel quel.\n"
              "donnee/client.txt est déjà celui de la copie : laissé tel quel.\n"
              "donnee/mdp.txt est déjà celui de la copie : laissé tel quel.\n");
    EXPECT_EQ(d.lire(CLIENTS), "1 5.00 0\n");
    EXPECT_EQ(d.lire(CLIENTS + ".bak"), exemple(CLIENTS));
    // The catalogue was replaced in the first run and is not saved again, hence a single backup
    // for each file.
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "articles.txt.bak", "client.txt",
                                        "client.txt.bak", "mdp.txt", "mdp.txt.bak"}));
}

// Le verrou des sauvegardes, vérifié par une seconde ouverture du fichier des
// verrous avant chaque mise en place, ne se vérifie pas (strace fait échouer cette
// ouverture) : rien n'est mis en place, la marque reste, la suivante achève.
TEST(AdminRestaurer, UnVerrouQuiNeSeVerifiePasArreteLaMiseEnPlace) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", "");
    d.ecrire("copie/client.txt", "1 5.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    // With the path filter added below, only openings of the lock file count. The first takes the
    // lock and succeeds; the second, made to check that it is still held, fails with EIO.
    OptionsExecution options = sousStrace(admin({"restaurer", "copie"}),
                                          {"trace=openat", "inject=openat:error=EIO:when=2"});
    // Les seules ouvertures du fichier des verrous : la prise, puis la vérification.
    options.arguments.insert(options.arguments.begin() + 1, {"-P", "donnee/.verrou"});
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.sortie, "");
    // The message names the first file that was due, with the cause from the lock file. The second
    // part shows that the mark had been set by then, so the work can be resumed.
    EXPECT_EQ(r.erreur,
              "magasin-admin: donnee/articles.txt n'est pas restauré : le verrou des sauvegardes "
              "n'est plus tenu (donnee/.verrou : Input/output error) ; le serveur des données a "
              "été injoignable ou a redémarré.\n"
              "magasin-admin: restauration interrompue : donnee/.restauration la garde, et la "
              "prochaine restauration l'achève ; d'ici là, donnee mêle la copie et les fichiers "
              "d'avant.\n");
    // Not one file was replaced, though everything was prepared: putting files in place without
    // being sure of the lock could overwrite another terminal's save.
    EXPECT_EQ(d.lire(ARTICLES), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    const Execution reprise = executer(d.chemin, "", admin({"restaurer", "copie"}));
    EXPECT_EQ(reprise.statut, 0) << reprise.erreur;
    EXPECT_EQ(d.lire(ARTICLES), "");
    EXPECT_EQ(d.lire(CLIENTS), "1 5.00 0\n");
}

// Chaque appel système qui échoue, l'un après l'autre (strace le fait échouer) :
// la restauration se fait, ou ne change rien, ou garde sa marque et la suivante
// l'achève ; jamais de fichier préparé laissé sans marque.
TEST(AdminRestaurer, ChaqueAppelQuiEchoue) {
    const std::vector<std::string> aujourdhui = {exemple(ARTICLES), exemple(CLIENTS), MDP_EXEMPLE};
    const std::vector<std::string> copie = {"", "1 5.00 0\n", MDP_SECRET};
    const auto fichiers = [](const DossierTemporaire& d) {
        return std::vector<std::string>{d.lire(ARTICLES), d.lire(CLIENTS), d.lire(MDP)};
    };
    int echecs = 0;
    for (const std::string panne : {"write:error=ENOSPC", "fsync:error=EIO", "linkat:error=EIO",
                                    "renameat:error=EIO", "unlinkat:error=EIO"}) {
        const std::string appel = panne.substr(0, panne.find(':'));
        for (int rang = 1;; ++rang) {
            const std::string trace = panne + " n° " + std::to_string(rang);
            DossierTemporaire d;
            copierExemple(d);
            fs::create_directory(d.chemin / "copie");
            d.ecrire("copie/articles.txt", copie[0]);
            d.ecrire("copie/client.txt", copie[1]);
            d.ecrire("copie/mdp.txt", copie[2]);
            // The trace has its own folder, apart from the one being restored.
            const DossierTemporaire journal;
            const Execution r = executer(
                d.chemin, "",
                sousStrace(admin({"restaurer", "copie"}),
                           {"trace=" + appel, "inject=" + panne + ":when=" + std::to_string(rang)},
                           (journal.chemin / "trace").string()));
            // The word marks an altered call. When it is missing the rank is beyond the last call
            // and this fault has been tried everywhere.
            if (journal.lire("trace").find("(INJECTED)") == std::string::npos) break;
            // Un lien refusé se remplace par une copie des octets ; un retrait raté
            // d'un temporaire, la sauvegarde suivante le refait ; le compte rendu
            // seul qui ne s'écrit pas (4) : tout est fait.
            if (r.statut == 0 || r.statut == 4) {
                // A success must be complete: all three files from the copy, and no mark that
                // would make verifier announce an interruption.
                EXPECT_EQ(fichiers(d), copie) << trace;
                EXPECT_FALSE(d.existe("donnee/.restauration")) << trace;
                continue;
            }
            ++echecs;
            EXPECT_EQ(r.statut, 3) << trace << r.erreur;
            EXPECT_NE(r.erreur, "") << trace;
            // The mark separates two kinds of failure. With it, a mixture is allowed because the
            // next run can finish. Without it, nobody would know that work remained, so the files
            // must be all old or all new.
            const bool marque = d.existe("donnee/.restauration");
            if (!marque) {
                EXPECT_TRUE(fichiers(d) == aujourdhui || fichiers(d) == copie) << trace;
                // A prepared file without a mark would have no restoration left to finish it, so
                // none may stay.
                for (const std::string& nom : d.contenuDonnee())
                    EXPECT_EQ(nom.find(".restaure"), std::string::npos) << trace << nom;
            }
            const Execution reprise = executer(d.chemin, "", admin({"restaurer", "copie"}));
            EXPECT_EQ(reprise.statut, 0) << trace << reprise.erreur;
            EXPECT_EQ(fichiers(d), copie) << trace;
            // The register's backup holds today's text after the second run, whether the first had
            // replaced the file or not.
            EXPECT_EQ(d.lire(CLIENTS + ".bak"), aujourdhui[1]) << trace;
        }
    }
    EXPECT_GT(echecs, 10);
}

// Un fichier de données qui est un lien reste un lien : la restauration remplace
// le fichier qu'il désigne, et garde l'ancien contenu de celui-ci à côté de lui,
// comme une sauvegarde.
TEST(AdminRestaurer, LienSymbolique) {
    DossierTemporaire d;
    copierExemple(d);
    fs::rename(d.chemin / CLIENTS, d.chemin / "registre.txt");
    // The target is relative and is resolved from the folder of the link, donnee/, so it leads to
    // the file just moved one level up.
    fs::create_symlink("../registre.txt", d.chemin / CLIENTS);
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", exemple(ARTICLES));
    d.ecrire("copie/client.txt", "3 1.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_EXEMPLE);
    const Execution r = executer(d.chemin, "", admin({"restaurer", "copie"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    // Files equal to the copy are reported first and get no backup. The register's backup is named
    // from the link's folder and its target, which gives « donnee/../registre.txt.bak ».
    EXPECT_EQ(r.sortie,
              "donnee/articles.txt est déjà celui de la copie : laissé tel quel.\n"
              "donnee/mdp.txt est déjà celui de la copie : laissé tel quel.\n"
              "donnee/client.txt restauré, l'ancien gardé sous donnee/../registre.txt.bak.\n");
    EXPECT_TRUE(fs::is_symlink(d.chemin / CLIENTS));
    EXPECT_EQ(d.lire("registre.txt"), "3 1.00 0\n");
    // The backup is a plain file with the old text, beside the real register. Nothing is saved
    // next to the link in donnee/.
    EXPECT_FALSE(fs::is_symlink(d.chemin / "registre.txt.bak"));
    EXPECT_EQ(d.lire("registre.txt.bak"), exemple(CLIENTS));
    EXPECT_FALSE(d.existe(CLIENTS + ".bak"));
}

// Une copie qui a des points à corriger n'est pas restaurée : donnee/ reste tel quel.
TEST(AdminRestaurer, CopieAbimee) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", exemple(ARTICLES));
    // Client 1 figures twice, and no password file is written, so the copy has two faults. Both
    // must be listed, which shows that the examination does not stop at the first.
    d.ecrire("copie/client.txt", "1 0.00 0\n1 2.00 0\n");
    const Execution r = executer(d.chemin, "", admin({"restaurer", "copie/"}));
    // The status is 1, as when verifier finds something, and not the 3 of an operation that could
    // not be done.
    EXPECT_EQ(r.statut, 1);
    // The findings go to standard output in verifier's words, with the paths of the copy. The
    // refusal itself goes to standard error.
    EXPECT_EQ(r.sortie,
              "copie/client.txt, ligne 2 : le numéro de client 1 figure déjà à la ligne 1 ; "
              "magasin ne trouve que la première.\n"
              "copie/mdp.txt : absent ; le responsable ne peut pas se connecter.\n"
              "2 points à corriger.\n");
    EXPECT_EQ(r.erreur,
              "magasin-admin: la copie de copie a des points à corriger : rien n'est restauré.\n");
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    // The absence of a lock file shows that the copy is judged before the lock is asked for, so a
    // bad copy never makes the tills wait.
    EXPECT_FALSE(d.existe("donnee/.verrou"));
}

// Refusée, la restauration ne change rien et dit pourquoi, sans plus.
TEST(AdminRestaurer, Refus) {
    // This returns the preparation step, with or without the password file, so that a row can
    // offer either a complete copy or one that lacks it.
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
             "magasin-admin: la copie de copie a des points à corriger : rien n'est restauré.\n",
         .statut = 1,
         .options = admin({"restaurer", "copie"}),
         .preparer = copie(false)},
        // Sans verrou, rien n'est écrit, et rien n'est « interrompu ».
        {.nom = "verrou en dossier",
         .fichiers = exemplaire(),
         .erreur = "magasin-admin: pas de verrou des sauvegardes (donnee/.verrou : Is a "
                   "directory) : rien n'est restauré.\n",
         .statut = 3,
         .options = admin({"restaurer", "copie"}),
         .preparer =
             [&](const DossierTemporaire& d) {
                 // The copy is complete here, which leaves the lock as the only possible reason to
                 // refuse.
                 copie(true)(d);
                 fs::create_directory(d.chemin / "donnee/.verrou");
             }},
    });
}

// donnee/ lui-même, sous quelque nom que ce soit, n'est pas une copie : rien ne change.
// Une copie qui n'existe pas est nommée comme telle, rien n'est touché.
TEST(AdminRestaurer, CopieAbsente) {
    jouer({{.nom = "dossier absent",
            .fichiers = exemplaire(),
            .erreur = "magasin-admin: nulle n'existe pas : rien n'est restauré.\n",
            .statut = 3,
            .options = admin({"restaurer", "nulle"})}});
}

// The same folder is given under three spellings. A comparison of names would miss the link, so
// the program has to recognise the folder itself. Restoring from it would read and replace the
// same files.
TEST(AdminRestaurer, DepuisDonnee) {
    const auto cas = [](const char* nom, const std::string& source) {
        // The source is passed with a final slash and reported without it.
        return CasBoutEnBout{
            .nom = nom,
            .fichiers = exemplaire(),
            .erreur = "magasin-admin: " + source +
                      " est le dossier des données lui-même : rien n'est restauré.\n",
            .statut = 3,
            .options = admin({"restaurer", source + "/"}),
            .preparer = [](const DossierTemporaire& d) {
                // The link is made in every case but used only by the third. Its target is
                // relative to the working folder, where donnee/ is.
                fs::create_directory_symlink("donnee", d.chemin / "lien");
            }};
    };
    jouer(
        {cas("donnee", "donnee"), cas("./donnee", "./donnee"), cas("un lien vers donnee", "lien")});
}

// Un fichier qui ne peut être préparé arrête la restauration avant qu'elle ne
// remplace rien : tout reste tel quel, sans copie « .bak » ni fichier préparé.
TEST(AdminRestaurer, EcritureRefusee) {
    DossierTemporaire d;
    copierExemple(d);
    fs::create_directory(d.chemin / "copie");
    const std::string catalogue = "\t 201\t  1.00\t 1.00\t 1.00\n";
    std::string registre;  // plus de 300 octets
    // Nine lines of 9 bytes and thirty-one of 10 make 391 bytes, above the limit of 300. The
    // catalogue is far shorter, so it is prepared without trouble and the failure falls on the
    // second file.
    for (int i = 1; i <= 40; ++i) registre += std::to_string(i) + " 0.00 0\n";
    d.ecrire("copie/articles.txt", catalogue);
    d.ecrire("copie/client.txt", registre);
    d.ecrire("copie/mdp.txt", MDP_SECRET);
    const Execution r = executer(d.chemin, "", adminLimite({"restaurer", "copie"}, 300));
    EXPECT_EQ(r.statut, 3);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, "donnee/client.txt: File too large\nmagasin-admin: rien n'est restauré.\n");
    // The catalogue could have been replaced, since its new version was ready. It must not be: all
    // files are prepared before the first is put in place.
    EXPECT_EQ(d.lire(ARTICLES), exemple(ARTICLES));
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    EXPECT_EQ(d.lire(MDP), MDP_EXEMPLE);
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
}

// The whole path of a change: the new word is accepted by the till and the old one refused. The
// register is compared as well, because the command has no reason to touch it.
TEST(AdminMotDePasse, PuisConnexion) {
    DossierTemporaire d;
    copierExemple(d);
    // The old file is readable by everyone, so the 0600 checked afterwards shows that its rights
    // are tightened and not carried over.
    fs::permissions(d.chemin / MDP, static_cast<fs::perms>(0644));
    const Execution r = executer(d.chemin, SECRET, admin({"mot-de-passe"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, QUESTIONS + CHANGE);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire(MDP), MDP_SECRET);
    EXPECT_EQ(droits(d.chemin / MDP), 0600u);
    EXPECT_EQ(d.lire(CLIENTS), exemple(CLIENTS));
    // The example's login is tried before the new one, to show that the old word is no longer
    // accepted.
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
    // The expected output is split around the wait, which shows on which side of it each command
    // does its talking.
    struct Cas {
        std::vector<std::string> arguments;
        std::string entree;
        std::string avant;  // la sortie avant l'attente
        std::string apres;  // et après
    };
    // mot-de-passe asks its questions before taking the lock, so the tills are not held up while
    // someone types. restaurer has nothing to say before the wait. Both rows end with the same
    // password file.
    const Cas cas[] = {
        {{"mot-de-passe"}, SECRET, QUESTIONS, CHANGE},
        {{"restaurer", "copie"},
         "",
         "",
         "donnee/articles.txt restauré, l'ancien gardé sous donnee/articles.txt.bak.\n"
         "donnee/client.txt restauré, l'ancien gardé sous donnee/client.txt.bak.\n"
         "donnee/mdp.txt restauré, l'ancien gardé sous donnee/mdp.txt.bak.\n"},
    };
    for (const Cas& c : cas) {
        const std::string nom = c.arguments[0];
        // donnee/ is made afresh for each row. Otherwise the second would find the password
        // already changed and perhaps a lock file or backups from the first.
        fs::remove_all(d.chemin / "donnee");
        copierExemple(d);
        const int verrou = tenirVerrou(d.chemin);
        OptionsExecution options = admin(c.arguments);
        options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                               // While the command waits, the old password must still be there.
                               // Written before the lock was obtained, the new one would already
                               // be visible.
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

// Without donnee/ the refusal comes before any question, so nobody types a word for nothing.
// Differing words stop before the shift is asked, as in creer.
TEST(AdminMotDePasse, Refus) {
    jouer({
        {.nom = "sans donnee/",
         .entree = SECRET,
         .erreur = "magasin-admin: donnee: No such file or directory : rien n'est changé.\n",
         .statut = 3,
         .options = admin({"mot-de-passe"}),
         .preparer = sansDonnee},
        {.nom = "mots différents",
         .fichiers = exemplaire(),
         .entree = "secret\nsecrte\n5\n",
         .sortie = Q_MOT + Q_ENCORE,
         .erreur = "magasin-admin: les deux mots diffèrent : rien n'est changé.\n",
         .statut = 3,
         .options = admin({"mot-de-passe"})},
    });
}

}  // namespace

// Le rapport de l'exemple ; puis une table de registres : chaque cagnotte compte
// au centime qu'écrit le fichier, là où une somme en float en perdrait.
TEST(AdminRapport, Cagnottes) {
    // The catalogue is always the example's, so its line is the same for each register and only
    // the clients' part is passed in.
    const auto rapport = [](const std::string& nom, const std::string& registre,
                            const std::string& sortie) {
        return CasBoutEnBout{.nom = nom,
                             .fichiers = exemplaire({{CLIENTS, registre}}),
                             .sortie = "Catalogue : 8 article(s).\n" + sortie,
                             .options = admin({"rapport"})};
    };
    // One hundred clients at 30000.01 make 3000001.00. The last one is suspended, so the active
    // clients total 99 × 30000.01, or 2970000.99. Around three million, neighbouring float values
    // are 0.25 apart and such a sum would lose the cents.
    std::string cent;
    for (int i = 1; i <= 100; ++i)
        cent += std::to_string(i) + " 30000.01 " + (i > 99 ? "1" : "0") + "\n";
    // Each balance is rounded as the file writes it and then added in cents: 0.00, 0.01 and 2.67
    // give 2.68, where adding first would give about 2.70. A client in another state counts in the
    // overall total only: -0.01, 0.01, -12.30 and 0.10 give -12.20, and the two active ones 0.09.
    jouer({
        rapport("exemple", exemple(CLIENTS),
                "Clients : 5, dont 3 actif(s), 2 suspendu(s).\n"
                "Cagnotte due à tous les clients : 54.50 euros.\n"
                "Cagnotte due aux clients actifs : 50.30 euros.\n"),
        rapport("cent cagnottes de 30000.01", cent,
                "Clients : 100, dont 99 actif(s), 1 suspendu(s).\n"
                "Cagnotte due à tous les clients : 3000001.00 euros.\n"
                "Cagnotte due aux clients actifs : 2970000.99 euros.\n"),
        rapport("négatives, un autre état", "1 -0.01 0\n2 0.01 2\n3 -12.30 1\n4 0.10 0\n",
                "Clients : 4, dont 2 actif(s), 1 suspendu(s), 1 à un autre état.\n"
                "Cagnotte due à tous les clients : -12.20 euros.\n"
                "Cagnotte due aux clients actifs : 0.09 euros.\n"),
        // 0.005, 0.015 et 2.675 en float s'écrivent 0.00, 0.01 et 2.67.
        rapport("arrondies comme le fichier les écrit", "1 0.005 0\n2 0.015 0\n3 2.675 0\n",
                "Clients : 3, dont 3 actif(s), 0 suspendu(s).\n"
                "Cagnotte due à tous les clients : 2.68 euros.\n"
                "Cagnotte due aux clients actifs : 2.68 euros.\n"),
        rapport("registre vide", "",
                "Clients : 0, dont 0 actif(s), 0 suspendu(s).\n"
                "Cagnotte due à tous les clients : 0.00 euros.\n"
                "Cagnotte due aux clients actifs : 0.00 euros.\n"),
        {.nom = "cagnotte trop grande pour un total",
         .fichiers = exemplaire({{CLIENTS, "1 1e20 0\n"}}),
         .sortie = "Catalogue : 8 article(s).\nClients : 1, dont 1 actif(s), 0 suspendu(s).\n",
         .erreur = "magasin-admin: une cagnotte de donnee/client.txt dépasse ce qu'un rapport "
                   "additionne : aucun total.\n",
         .statut = 1,
         .options = admin({"rapport"})},
        {.nom = "registre abîmé",
         .fichiers = exemplaire({{CLIENTS, "1 0.00 0\n2 x 0\n"}}),
         .erreur = "magasin-admin: donnee/client.txt ne se lit pas en entier (magasin-admin "
                   "verifier dit pourquoi) : aucun rapport.\n",
         .statut = 3,
         .options = admin({"rapport"})},
        // Une restauration interrompue peut avoir mêlé deux états : pas de total.
        {.nom = "marque d'une restauration interrompue",
         .fichiers = exemplaire({{"donnee/.restauration", ""}}),
         .erreur = "magasin-admin: donnee/.restauration : une restauration interrompue ; donnee "
                   "peut mêler deux états : aucun rapport (relancer d'abord magasin-admin "
                   "restaurer, qui l'achève).\n",
         .statut = 3,
         .options = admin({"rapport"})},
        {.nom = "catalogue absent",
         .fichiers = exemplaire({{ARTICLES, std::nullopt}}),
         .erreur = "magasin-admin: donnee/articles.txt ne se lit pas (No such file or directory) "
                   ": aucun rapport.\n",
         .statut = 3,
         .options = admin({"rapport"})},
        // Le mot de passe ne compte pas dans un rapport.
        {.nom = "sans mot de passe",
         .fichiers = exemplaire({{MDP, std::nullopt}}),
         .sortie = "Catalogue : 8 article(s).\nClients : 5, dont 3 actif(s), 2 suspendu(s).\n"
                   "Cagnotte due à tous les clients : 54.50 euros.\n"
                   "Cagnotte due aux clients actifs : 50.30 euros.\n",
         .options = admin({"rapport"})},
    });
}

// Le rapport lit sous le verrou des sauvegardes : il attend celle qui est en
// cours, et compte ce qu'elle a écrit.
TEST(AdminRapport, AttendLaSauvegardeEnCours) {
    DossierTemporaire d;
    copierExemple(d);
    const int verrou = tenirVerrou(d.chemin);
    OptionsExecution options = admin({"rapport"});
    options.etapes = {{.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           // The register changes while the report waits. A report that read too
                           // early would give the example's five clients and 54.50 in place of one
                           // client and 0.99.
                           d.ecrire(CLIENTS, "1 0.99 0\n");
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, ATTENTE +
                            "Catalogue : 8 article(s).\n"
                            "Clients : 1, dont 1 actif(s), 0 suspendu(s).\n"
                            "Cagnotte due à tous les clients : 0.99 euros.\n"
                            "Cagnotte due aux clients actifs : 0.99 euros.\n");
}

// L'export relu par le lecteur CSV de Python, comme un tableur le lit : le
// point-virgule, l'UTF-8 et sa marque, CRLF, la virgule décimale, l'en-tête.
TEST(AdminExporter, ReluParUnLecteurCsv) {
    DossierTemporaire d;
    copierExemple(d);
    // The three clients cover the three ways a state is written: 0 as « actif », 1 as « suspendu
    // », and any other, here 7, as its number. The negative balance checks that the sign goes with
    // the decimal comma.
    d.ecrire(CLIENTS, "1 0.00 0\n2 -12.50 1\n3 4.20 7\n");
    const Execution r = executer(d.chemin, "", admin({"exporter", "tableur/"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie,
              "Catalogue et registre des clients exportés dans tableur : articles.csv, "
              "clients.csv.\n");
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(noms(d.chemin / "tableur"),
              (std::vector<std::string>{"articles.csv", "clients.csv"}));
    EXPECT_EQ(droits(d.chemin / "tableur/clients.csv"), 0666u & ~masque());
    // The bytes are compared before any reader handles them, since a tolerant reader would hide a
    // missing mark or a wrong line ending. The first three bytes are the UTF-8 mark.
    EXPECT_EQ(d.lire("tableur/clients.csv"),
              "\xEF\xBB\xBFNuméro;Cagnotte (euros);État\r\n1;0,00;actif\r\n2;-12,50;suspendu\r\n"
              "3;4,20;7\r\n");
    OptionsExecution lecteur;
    lecteur.programme = "python3";
    // Opening with newline='' leaves the line endings to the csv module, utf-8-sig removes the
    // mark so that it does not stick to the first heading, and strict=True makes bad quoting an
    // error. The fields are joined with a bar to make their limits visible.
    lecteur.arguments = {"-c",
                         "import csv, sys\n"
                         "for nom in sys.argv[1:]:\n"
                         "    with open(nom, newline='', encoding='utf-8-sig') as f:\n"
                         "        for ligne in csv.reader(f, delimiter=';', strict=True):\n"
                         "            print('|'.join(ligne))\n",
                         "tableur/articles.csv", "tableur/clients.csv"};
    const Execution lu = executer(d.chemin, "", lecteur);
    EXPECT_EQ(lu.erreur, "");
    // Each amount comes back as one field although it contains a comma, which a comma-separated
    // file would have split in two unless quoted. An empty standard error shows that the reader
    // met no fault.
    EXPECT_EQ(lu.sortie,
              "Référence|Poids (kg)|Volume (litres)|Prix (euros)\n"
              "101|35,00|25,00|8,90\n102|25,00|40,00|6,50\n103|12,00|45,00|29,90\n"
              "104|2,50|3,00|12,99\n105|18,00|60,00|89,00\n106|0,80|1,20|3,49\n"
              "107|45,00|120,00|249,00\n108|5,00|10,00|15,00\n"
              "Numéro|Cagnotte (euros)|État\n1|0,00|actif\n2|-12,50|suspendu\n3|4,20|7\n");
}

// Le dossier d'export est nommé comme l'utilisateur l'a tapé, ses octets de
// contrôle écrits \xHH : un échappement n'agit pas sur le terminal.
TEST(AdminExporter, LeDossierNommeSansSesOctetsDeControle) {
    DossierTemporaire d;
    copierExemple(d);
    // The name contains an escape sequence and a tab, both given to the program as real bytes.
    const Execution r = executer(d.chemin, "", admin({"exporter", "t\x1b[2J\t"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie,
              "Catalogue et registre des clients exportés dans t\\x1b[2J\\x09 : articles.csv, "
              "clients.csv.\n");
    EXPECT_EQ(r.erreur, "");
    // Only the message is rewritten: the folder on disk bears exactly the bytes that were typed.
    EXPECT_EQ(noms(d.chemin / "t\x1b[2J\t"),
              (std::vector<std::string>{"articles.csv", "clients.csv"}));
}

// An export is refused in the same situations as a copy, and also when the catalogue cannot be
// read to its end, since a shortened table would look complete. A missing argument is the one
// usage error here, with status 64. In each row, what was there before stays alone.
TEST(AdminExporter, Refus) {
    const auto sansExport = [](const DossierTemporaire& d) {
        EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"donnee"}));
    };
    jouer({
        {.nom = "destination existante",
         .fichiers = exemplaire({{"tableur", ""}}),
         .erreur = "magasin-admin: tableur existe déjà : rien n'est exporté.\n",
         .statut = 3,
         .options = admin({"exporter", "tableur"})},
        {.nom = "destination dans donnee/",
         .fichiers = exemplaire(),
         .erreur = "magasin-admin: donnee/articles.txt.tmp est dans le dossier des données "
                   "lui-même : rien n'est exporté.\n",
         .statut = 3,
         .options = admin({"exporter", "donnee/articles.txt.tmp"}),
         .verifier = sansExport},
        {.nom = "catalogue abîmé",
         .fichiers = exemplaire({{ARTICLES, "101 1 1 x\n"}}),
         .erreur = "magasin-admin: donnee/articles.txt ne se lit pas en entier (magasin-admin "
                   "verifier dit pourquoi) : rien n'est exporté.\n",
         .statut = 3,
         .options = admin({"exporter", "tableur"}),
         .verifier = sansExport},
        {.nom = "écriture refusée au-delà de 100 octets",
         .fichiers = exemplaire(),
         .erreur = "tableur/articles.csv: File too large\n",
         .statut = 3,
         .options = adminLimite({"exporter", "tableur"}, 100),
         .verifier = sansExport},
        {.nom = "écriture refusée, nom de dossier à octets de contrôle",
         .fichiers = exemplaire(),
         .erreur = "t\\x1b[2J/articles.csv: File too large\n",
         .statut = 3,
         .options = adminLimite({"exporter", "t\x1b[2J"}, 100),
         .verifier = sansExport},
        {.nom = "sans dossier",
         .fichiers = exemplaire(),
         .erreur = "magasin-admin: argument manquant pour « exporter »\n" + ESSAYEZ,
         .statut = 64,
         .options = admin({"exporter"}),
         .verifier = sansExport},
    });
}

// L'atelier d'un export tué (son dossier de préparation, abandonné) est retiré par
// l'export suivant, qui le dit ; un nom voisin qui n'en est pas un reste.
TEST(AdminExporter, RetireLesRestesDUnExportTue) {
    DossierTemporaire d;
    copierExemple(d);
    // The second argument gives each new folder the attributes of the working folder. Two names
    // close to the destination are made, and only one has the form of a preparation folder.
    for (const char* dossier : {"tableur.atelier-AbC123", "tableur.backup"})
        fs::create_directory(d.chemin / dossier, d.chemin);
    // The preparation folder is reduced to its owner alone, mode 0700. No process holds a lock on
    // it, unlike the one in the copier test, so it counts as abandoned.
    fs::permissions(d.chemin / "tableur.atelier-AbC123", fs::perms::owner_all);
    d.ecrire("tableur.atelier-AbC123/articles.csv", "101;35,00\r\n");
    d.ecrire("tableur.backup/articles.csv", "copie du propriétaire\n");
    const Execution r = executer(d.chemin, "", admin({"exporter", "tableur"}));
    EXPECT_EQ(r.statut, 0) << r.erreur;
    // The removal is told before the result. The neighbouring backup is not mentioned, and the
    // listing that follows shows it is still in place.
    EXPECT_EQ(r.sortie,
              "tableur.atelier-AbC123 : reste d'un exporter interrompu, retiré.\n"
              "Catalogue et registre des clients exportés dans tableur : articles.csv, "
              "clients.csv.\n");
    EXPECT_EQ(noms(d.chemin), (std::vector<std::string>{"donnee", "tableur", "tableur.backup"}));
}
