// Bout en bout, les comptes : lancés en root sur un dossier de magasin qui est à
// un autre compte, les deux programmes travaillent sous ce compte, et un lien
// symbolique qu'un troisième compte a mis dans donnee/ n'est jamais suivi : ce
// qu'il désigne n'est ni lu, ni écrit, ni créé, ni supprimé, et le refus nomme
// le fichier.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bout_en_bout.h"
#include "magasin_admin.h"
#include "textes.h"

namespace {

namespace fs = std::filesystem;

// Ce que garde un fichier hors de donnee/ : une ligne qu'un chargement, ou
// verifier, citerait s'il la lisait.
const std::string SECRET_CIBLE = "motsecret 1 0\n";
// The spacing differs from what a save writes: choice 12 turns this line into "\t 101\t  1.00\t
// 2.00\t 3.00\n", so comparing the bytes tells a rewritten catalogue from an untouched one.
// REGISTRE has no such mark, as a save gives it back byte for byte.
const std::string CATALOGUE = "101 1.00 2.00 3.00\n";
const std::string REGISTRE = "1 2.50 0\n";
// Expected when the link belongs to another account. When the owner's own link leads to root's
// file, the cases expect the system's refusal instead, such as "Permission denied", so the two
// reasons for failing can't be confused.
const std::string LIEN_REFUSE = "lien symbolique d'un autre compte, non suivi";
const std::string UN_POINT = "1 point à corriger.\n";

// Deux comptes sans nom (ni dans /etc/passwd ni dans /etc/group), propres à ce
// processus : le propriétaire du dossier du magasin, et un intrus qui peut
// écrire dans son donnee/.
struct Comptes {
    // Each number also serves as a group id, because changerProprietaire sets both from one value.
    uid_t proprietaire;
    uid_t intrus;
};

// A number must be free as an account and as a group, since it's used for both. Nothing is
// reserved: the pair is only looked up, and the files then carry the bare numbers.
Comptes comptesNeufs() {
    auto libre = [](uid_t n) { return getpwuid(n) == nullptr && getgrgid(n) == nullptr; };
    // The pid gives each process its own pair: pid 1234567 leaves 234567, hence 3469134 and
    // 3469135. Multiplying by 2, then stepping by 2 when a number is taken, keeps pairs aligned,
    // so the starting pairs of neighbouring pids don't overlap.
    uid_t base = 3000000 + static_cast<uid_t>(getpid() % 1000000) * 2;
    while (!libre(base) || !libre(base + 1)) base += 2;
    return {base, base + 1};
}

// lchown changes the link itself, where chown would hand over the file it leads to. ASSERT_EQ
// needs a void function and leaves only this one: after a failure the caller carries on, with the
// test marked as failed.
void changerProprietaire(const fs::path& chemin, uid_t compte) {
    ASSERT_EQ(lchown(chemin.c_str(), compte, compte), 0) << chemin;
}

// Tout ce que `dossier` contient, lui compris, au compte `compte`.
void donnerA(const fs::path& dossier, uid_t compte) {
    // The iterator below yields what is inside the folder but not the folder itself, so it is
    // handed over separately.
    changerProprietaire(dossier, compte);
    // By default this iterator doesn't descend through links to folders, so the walk stays inside
    // the tree even when a link in it leads elsewhere.
    for (const auto& entree : fs::recursive_directory_iterator(dossier))
        changerProprietaire(entree.path(), compte);
}

// Le compte et le groupe de `chemin` lui-même (un lien n'est pas suivi).
std::pair<uid_t, gid_t> proprietaireDe(const fs::path& chemin) {
    struct stat etat {};
    // A path that can't be examined is reported as root's. The accounts expected by the tests are
    // never 0, so a missing file makes the comparison fail instead of passing unnoticed.
    if (lstat(chemin.c_str(), &etat) != 0) return {0, 0};
    return {etat.st_uid, etat.st_gid};
}

// Les noms d'un dossier hors de donnee/ et leurs contenus, triés : où mène un lien.
std::vector<std::pair<std::string, std::string>> contenus(const fs::path& dossier) {
    // Names and bytes are kept together, so one comparison of two lists reveals a file that was
    // added, removed or modified.
    std::vector<std::pair<std::string, std::string>> trouves;
    for (const auto& entree : fs::directory_iterator(dossier)) {
        std::string octets;
        // A file that can't be opened keeps its place in the list with empty contents, so it still
        // counts as present.
        if (FILE* f = std::fopen(entree.path().c_str(), "rb")) {
            char tampon[256];
            // Only the n bytes just read are appended, so a short last block adds no leftovers
            // from the buffer, and zero bytes are kept like the others.
            for (size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;)
                octets.append(tampon, n);
            std::fclose(f);
        }
        trouves.emplace_back(entree.path().filename().string(), octets);
    }
    // Directory order is unspecified; without the sort, two listings of the same folder could
    // compare as different.
    std::sort(trouves.begin(), trouves.end());
    return trouves;
}

// Où mène le lien planté : un fichier du propriétaire, qu'il peut lire et écrire
// (l'intrus non), ou un fichier de root qu'aucun des deux ne peut atteindre ; un
// nom qui n'existe pas encore, pour un lien brisé.
enum class Vers { fichierDuProprietaire, nomLibreDuProprietaire, fichierDeRoot };

// The tests fill this by position after the case: link, planter, target, then the optional flag.
// Setting pendantLeDialogue requires at least one entry in cas.options.etapes, because
// jouerAttaques attaches the planting to the first one.
struct Attaque {
    CasBoutEnBout cas;
    std::string lien;  // le nom planté, relatif au dossier du magasin ; vide : aucun
    bool parLIntrus;   // faux : le lien est au propriétaire du dossier lui-même
    Vers vers;
    // Planté à la première étape du dialogue, le programme déjà lancé, plutôt qu'avant.
    bool pendantLeDialogue = false;
};

// Joue chaque attaque en root : le dossier du magasin donné au propriétaire, le
// lien planté, puis, après le lancement, la cible intacte et rien à root.
void jouerAttaques(std::vector<Attaque> attaques) {
    // The skip returns from this function only. The tests that call it do nothing afterwards, so
    // they end there too. Root is needed to give files to accounts that aren't the caller's.
    if (geteuid() != 0) GTEST_SKIP() << "il faut être root pour changer de compte";
    const Comptes comptes = comptesNeufs();
    // Un dossier de root, hors de tout dossier du magasin : 0700, à root.
    const DossierTemporaire dossierDeRoot;
    // The closures below keep only this path, not the folder object, so dossierDeRoot has to
    // outlive the call to jouer at the end, where they run.
    const fs::path racine = dossierDeRoot.chemin;
    dossierDeRoot.ecrire("cible", SECRET_CIBLE);
    fs::permissions(racine / "cible", fs::perms::owner_read | fs::perms::owner_write);
    // Taken once, before the first case: each case compares root's folder with this same state, so
    // damage done by one case also shows up in the cases that follow.
    const auto avantRacine = contenus(racine);
    std::vector<CasBoutEnBout> cas;
    for (Attaque& a : attaques) {
        CasBoutEnBout c = std::move(a.cas);
        // The case's own preparation is taken out here, then called from inside the new one
        // assigned to c.preparer further down.
        auto preparer = std::move(c.preparer);
        // The closures capture plain values by copy. They run later, inside jouer, when the case
        // inside `a` has already been moved out.
        const std::string lien = a.lien;
        const Vers vers = a.vers;
        const uid_t planteur = a.parLIntrus ? comptes.intrus : comptes.proprietaire;
        const auto planter = [=](const fs::path& dossier) {
            // maison/nologin is a name the preparation doesn't create, so the link is broken. A
            // program that opened it with creation would make that file appear, and the listing of
            // maison would then hold three names instead of two.
            const fs::path cible = vers == Vers::fichierDeRoot ? racine / "cible"
                                   : vers == Vers::fichierDuProprietaire
                                       ? dossier / "maison/cible"
                                       : dossier / "maison/nologin";
            // create_symlink fails if the name is taken, so a real file already there, such as the
            // mdp.txt used to log in before choice 11, has to go first. remove_all accepts a
            // missing name and removes a link without touching its target.
            fs::remove_all(dossier / lien);
            fs::create_symlink(cible, dossier / lien);
            // A link created by root belongs to root. This step gives it the owner that the case
            // is about, which decides whether the programs refuse it or follow it.
            changerProprietaire(dossier / lien, planteur);
        };
        const bool plusTard = a.pendantLeDialogue;
        // The swap happens while the program is running, after it has already read the real file.
        // front() needs a non-empty list of steps.
        if (plusTard) c.options.etapes.front().agir = planter;
        c.preparer = [=](const DossierTemporaire& d) {
            // The case's own preparation goes first, so whatever it creates, such as the folder
            // copie, is also handed to the owner by donnerA below.
            if (preparer) preparer(d);
            fs::create_directory(d.chemin / "maison");
            d.ecrire("maison/cible", SECRET_CIBLE);
            // Le nom qu'une sauvegarde à travers le lien retirerait comme son temporaire.
            d.ecrire("maison/cible.tmp", SECRET_CIBLE);
            // Mode 0600 leaves the file to its owner alone: the owner's account could read it
            // through the link, while the intruder couldn't read it directly.
            fs::permissions(d.chemin / "maison/cible",
                            fs::perms::owner_read | fs::perms::owner_write);
            // The handover must come before the planting. In the other order donnerA would give
            // the intruder's link to the owner, and the case would no longer test a foreign link.
            donnerA(d.chemin, comptes.proprietaire);
            if (!lien.empty() && !plusTard) planter(d.chemin);
        };
        auto verifier = std::move(c.verifier);
        c.verifier = [=](const DossierTemporaire& d) {
            // The exact list catches each way of following the link: changed bytes in cible, a
            // missing cible.tmp, or a new nologin.
            EXPECT_EQ(contenus(d.chemin / "maison"),
                      (std::vector<std::pair<std::string, std::string>>{
                          {"cible", SECRET_CIBLE}, {"cible.tmp", SECRET_CIBLE}}));
            EXPECT_EQ(contenus(racine), avantRacine);
            // With no link, d.chemin / lien would designate the store folder itself, so the check
            // on the planter is skipped.
            if (!lien.empty()) {
                // The link must still carry its planter's account. If a save had renamed a new
                // file over the intruder's link, the owner's number would be found here.
                EXPECT_EQ(proprietaireDe(d.chemin / lien), std::make_pair(planteur, planteur));
            }
            // This is what shows that the programs changed account: a file or folder created while
            // still acting as root would carry 0 instead of the owner's number.
            for (const auto& entree : fs::recursive_directory_iterator(d.chemin)) {
                // The link was compared with its planter just above; when the intruder planted it,
                // it would fail the comparison with the owner.
                if (!lien.empty() && entree.path() == d.chemin / lien) continue;
                EXPECT_EQ(proprietaireDe(entree.path()),
                          std::make_pair(comptes.proprietaire, comptes.proprietaire))
                    << entree.path();
            }
            if (verifier) verifier(d);
        };
        cas.push_back(std::move(c));
    }
    // The wrapped cases are run here in one go, while the accounts, root's folder and its snapshot
    // are still alive.
    jouer(cas);
}

std::vector<Fichier> magasin() {
    return {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}};
}

// magasin() sans le fichier dont le lien prend la place : le lanceur le relirait à
// travers lui.
std::vector<Fichier> magasinSans(const std::string& nom) {
    std::vector<Fichier> fichiers;
    // `nom` is given without its folder: magasinSans("mdp.txt") compares against "donnee/mdp.txt"
    // and keeps the catalogue and the register.
    for (Fichier& f : magasin())
        if (f.nom != "donnee/" + nom) fichiers.push_back(f);
    return fichiers;
}

// A case can list its names in whatever order it likes; they come out sorted.
std::vector<std::string> donneeAvec(std::vector<std::string> noms) {
    std::sort(noms.begin(), noms.end());
    return noms;
}

// Article 102 and client 2 differ from the 101 and 1 of the store, so a refused restore that had
// already replaced a file would show in its contents. Used as a preparation, it runs before the
// handover, so the copy belongs to the owner.
void copieDuMagasin(const DossierTemporaire& d) {
    fs::create_directory(d.chemin / "copie");
    d.ecrire("copie/articles.txt", "102 1.00 1.00 1.00\n");
    d.ecrire("copie/client.txt", "2 0.00 0\n");
    d.ecrire("copie/mdp.txt", MDP_EXEMPLE);
}

// Shared by the password change, choice 12 and the client's visit. On the same refused link,
// verifier, copier and restaurer expect their own wording.
std::string sansVerrouLien() { return sansVerrou(LIEN_REFUSE); }

// Three situations recur. An intruder's link to the owner's file could be opened by the owner's
// account, so only the check on the link's owner stops it. The owner's link to root's file is
// stopped by permissions, provided the program has given up root. A broken .verrou would create
// its target if it were opened with creation. Where a link replaces a store file, the expected
// listing of donnee still includes its name.
TEST(Comptes, LesVerbesDuProprietaireNeSuiventAucunLienEtranger) {
    // For creer, a broken link named donnee counts as an existing folder; judging by the target
    // would find nothing there. The last case plants no link, so its planter and target have no
    // effect: it relies on the ownership check in jouerAttaques to show that the new folder and
    // files belong to the owner although root launched the program.
    jouerAttaques({
        {{.nom = "mot-de-passe : mdp.txt vers un fichier du propriétaire",
          .fichiers = magasinSans("mdp.txt"),
          .entree = SECRET,
          .sortie = QUESTIONS + ECHEC_CHANGEMENT,
          .erreur = "donnee/mdp.txt: " + LIEN_REFUSE + "\n",
          .statut = 3,
          .options = admin({"mot-de-passe"}),
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/mdp.txt",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "mot-de-passe : mdp.txt du propriétaire vers un fichier de root",
          .fichiers = magasinSans("mdp.txt"),
          .entree = SECRET,
          .sortie = QUESTIONS + ECHEC_CHANGEMENT,
          .erreur = CREATION_IMPOSSIBLE,
          .statut = 3,
          .options = admin({"mot-de-passe"}),
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/mdp.txt",
         false,
         Vers::fichierDeRoot},
        {{.nom = "mot-de-passe : .verrou brisé",
          .fichiers = magasin(),
          .entree = SECRET,
          .sortie = QUESTIONS + ECHEC_CHANGEMENT,
          .erreur = sansVerrouLien() + MDP_NON_ENREGISTRE,
          .statut = 3,
          .options = admin({"mot-de-passe"})},
         "donnee/.verrou",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "verifier : client.txt vers un fichier du propriétaire",
          .fichiers = magasinSans("client.txt"),
          .sortie = "donnee/client.txt : ne se lit pas (" + LIEN_REFUSE +
                    ") ; magasin ne le charge pas et ne le sauvegarde pas.\n" + UN_POINT,
          .statut = 1,
          .options = admin({"verifier"}),
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/client.txt",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "verifier : articles.txt du propriétaire vers un fichier de root",
          .fichiers = magasinSans("articles.txt"),
          .sortie = "donnee/articles.txt : ne se lit pas (Permission denied) ; magasin ne le "
                    "charge pas et ne le sauvegarde pas.\n" +
                    UN_POINT,
          .statut = 1,
          .options = admin({"verifier"}),
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/articles.txt",
         false,
         Vers::fichierDeRoot},
        {{.nom = "verifier : .verrou brisé",
          .fichiers = magasin(),
          .sortie = "donnee/.verrou : ne s'ouvre pas (" + LIEN_REFUSE +
                    ") ; aucun terminal ne peut sauvegarder.\n" + UN_POINT,
          .statut = 1,
          .options = admin({"verifier"})},
         "donnee/.verrou",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "verifier : .verrou vers un fichier du propriétaire",
          .fichiers = magasin(),
          .sortie = "donnee/.verrou : ne s'ouvre pas (" + LIEN_REFUSE +
                    ") ; aucun terminal ne peut sauvegarder.\n" + UN_POINT,
          .statut = 1,
          .options = admin({"verifier"})},
         "donnee/.verrou",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "copier : mdp.txt vers un fichier du propriétaire",
          .fichiers = magasinSans("mdp.txt"),
          .erreur = "magasin-admin: donnee/mdp.txt ne se lit pas (" + LIEN_REFUSE +
                    ") : rien n'est copié.\n",
          .statut = 3,
          .apres = {{"copie/mdp.txt", {}}},
          .options = admin({"copier", "copie"}),
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/mdp.txt",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "copier : articles.txt du propriétaire vers un fichier de root",
          .fichiers = magasinSans("articles.txt"),
          .erreur = "magasin-admin: donnee/articles.txt ne se lit pas (Permission denied) : rien "
                    "n'est copié.\n",
          .statut = 3,
          .apres = {{"copie/articles.txt", {}}},
          .options = admin({"copier", "copie"}),
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/articles.txt",
         false,
         Vers::fichierDeRoot},
        {{.nom = "copier : .verrou brisé",
          .fichiers = magasin(),
          .erreur = "magasin-admin: pas de verrou des sauvegardes (donnee/.verrou : " +
                    LIEN_REFUSE + ") : rien n'est copié.\n",
          .statut = 3,
          .apres = {{"copie/mdp.txt", {}}},
          .options = admin({"copier", "copie"})},
         "donnee/.verrou",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "restaurer : client.txt vers un fichier du propriétaire",
          .fichiers = magasinSans("client.txt"),
          .erreur = "donnee/client.txt: " + LIEN_REFUSE + "\nmagasin-admin: rien n'est restauré.\n",
          .statut = 3,
          .apres = {{ARTICLES, CATALOGUE}},
          .options = admin({"restaurer", "copie"}),
          .preparer = copieDuMagasin,
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/client.txt",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "restaurer : mdp.txt du propriétaire vers un fichier de root",
          .fichiers = magasinSans("mdp.txt"),
          .erreur = "donnee/mdp.txt: Permission denied\nmagasin-admin: rien n'est restauré.\n",
          .statut = 3,
          .apres = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}},
          .options = admin({"restaurer", "copie"}),
          .preparer = copieDuMagasin,
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/mdp.txt",
         false,
         Vers::fichierDeRoot},
        {{.nom = "restaurer : .verrou brisé",
          .fichiers = magasin(),
          .erreur = "magasin-admin: pas de verrou des sauvegardes (donnee/.verrou : " +
                    LIEN_REFUSE + ") : rien n'est restauré.\n",
          .statut = 3,
          .options = admin({"restaurer", "copie"}),
          .preparer = copieDuMagasin},
         "donnee/.verrou",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "creer : donnee, lien brisé",
          .entree = SECRET,
          .erreur = "magasin-admin: donnee existe déjà : rien n'est créé.\n",
          .statut = 3,
          .options = admin({"creer"}),
          .preparer = [](const DossierTemporaire& d) { fs::remove_all(d.chemin / "donnee"); },
          .donnee = std::vector<std::string>{}},
         "donnee",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "creer : le dossier neuf est au propriétaire",
          .entree = SECRET,
          .sortie = QUESTIONS +
                    "Dossier donnee créé : catalogue et registre des clients vides, mot de passe "
                    "responsable enregistré.\n",
          .apres = {{ARTICLES, ""}, {CLIENTS, ""}, {MDP, "xjhwjy 5"}},
          .options = admin({"creer"}),
          .preparer = [](const DossierTemporaire& d) { fs::remove_all(d.chemin / "donnee"); },
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "",
         true,
         Vers::nomLibreDuProprietaire},
    });
}

// A visit by client 1 that ends with a total of 0.00, so rewriting the register gives REGISTRE
// back unchanged.
const std::string VISITE = "2\n1\n0\n1\n1\n9\n";
// Both visit cases expect this same output: a refused .verrou or articles.txt shows only on the
// error stream, and the client's dialogue goes on to its end.
const std::string SORTIE_VISITE = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU_CLIENT +
                                  INVITE_MENU + "Prix total à payer: 0.00 euros\n" + AU_REVOIR;
// Kept apart from the clients' message because choice 12 saves the two files independently: when
// one is refused, the other's message still appears. Without the lock, neither does.
const std::string SAUVEGARDE_ARTICLES = "Sauvegarde des articles effectuée.\n";
const std::string SAUVEGARDE_CLIENTS = "Sauvegarde des clients effectuée.\n";

// Le choix 12 du responsable et la sauvegarde d'une visite de caisse.
TEST(Comptes, LesSauvegardesDesCaissesNeSuiventAucunLienEtranger) {
    // In the choice 11 case the link isn't there at login: the preparation writes a real mdp.txt,
    // the login succeeds, then the first step swaps in the link before the password change is
    // sent. That change is refused, yet the choice 12 sent after it must still save the articles
    // and the clients.
    jouerAttaques({
        {{.nom = "choix 12 : client.txt vers un fichier du propriétaire",
          .fichiers = magasinSans("client.txt"),
          .entree = ENTRE + "12\n",
          .sortie = AU_MENU_RESPONSABLE + SAUVEGARDE_ARTICLES + AU_REVOIR,
          .erreur = "donnee/client.txt: " + LIEN_REFUSE +
                    "\ndonnee/client.txt n'est pas enregistré : il ne se relit pas (" +
                    LIEN_REFUSE +
                    ") et reste tel quel. À faire par le propriétaire : magasin-admin verifier.\n",
          .statut = 3,
          .apres = {{ARTICLES, "\t 101\t  1.00\t 2.00\t 3.00\n"}},
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/client.txt",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "choix 12 : articles.txt du propriétaire vers un fichier de root",
          .fichiers = magasinSans("articles.txt"),
          .entree = ENTRE + "12\n",
          .sortie = AU_MENU_RESPONSABLE + SAUVEGARDE_CLIENTS + AU_REVOIR,
          .erreur = "fopen: Permission denied\ndonnee/articles.txt n'est pas enregistré : il ne "
                    "se relit pas (Permission denied) et reste tel quel. À faire par le "
                    "propriétaire : magasin-admin verifier.\n",
          .statut = 3,
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/articles.txt",
         false,
         Vers::fichierDeRoot},
        {{.nom = "choix 12 : .verrou brisé",
          .fichiers = magasin(),
          .entree = ENTRE + "12\n",
          .sortie = AU_MENU_RESPONSABLE + AU_REVOIR,
          .erreur = sansVerrouLien(),
          .statut = 3},
         "donnee/.verrou",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "choix 11 : mdp.txt remplacé par un lien après la connexion",
          .fichiers = magasinSans("mdp.txt"),
          .entree = ENTRE,
          .sortie = AU_MENU_RESPONSABLE + ENTREE_MDP + QUESTIONS_MDP + ECHEC_CHANGEMENT +
                    MENU_RESPONSABLE + INVITE_MENU + SAUVEGARDE_ARTICLES + SAUVEGARDE_CLIENTS +
                    AU_REVOIR,
          .erreur = "donnee/mdp.txt: " + LIEN_REFUSE + "\n",
          .statut = 3,
          .apres = {{ARTICLES, "\t 101\t  1.00\t 2.00\t 3.00\n"}, {CLIENTS, REGISTRE}},
          .options = {.etapes = {{.attendu = INVITE_MENU, .envoi = "11\n0\n" + SECRET + "12\n"}}},
          .preparer = [](const DossierTemporaire& d) { d.ecrire(MDP, MDP_EXEMPLE); },
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/mdp.txt",
         true,
         Vers::fichierDuProprietaire,
         true},
        {{.nom = "connexion : mdp.txt vers un fichier du propriétaire",
          .fichiers = magasinSans("mdp.txt"),
          .entree = ENTRE,
          .sortie = CONNEXION + SANS_MDP,
          .erreur = "donnee/mdp.txt: " + LIEN_REFUSE + "\n",
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/mdp.txt",
         true,
         Vers::fichierDuProprietaire},
        {{.nom = "visite : .verrou brisé",
          .fichiers = magasin(),
          .entree = VISITE,
          .sortie = SORTIE_VISITE,
          .erreur = aLaCaisse("Attention : donnee/.verrou : " + LIEN_REFUSE +
                              " ; rien n'empêche une autre visite du client 1 en même temps : sa "
                              "cagnotte ne pourra pas être déduite à ce terminal.\n") +
                    aLaCaisse(sansVerrouLien()),
          .statut = 3},
         "donnee/.verrou",
         true,
         Vers::nomLibreDuProprietaire},
        {{.nom = "visite : articles.txt vers un fichier du propriétaire, le registre réécrit",
          .fichiers = magasinSans("articles.txt"),
          .entree = VISITE,
          .sortie = SORTIE_VISITE,
          .erreur = aLaCaisse("donnee/articles.txt: " + LIEN_REFUSE + "\n"),
          .apres = {{CLIENTS, REGISTRE}},
          .donnee = donneeAvec({"articles.txt", "client.txt", "mdp.txt"})},
         "donnee/articles.txt",
         true,
         Vers::fichierDuProprietaire},
    });
}

// Un lien au compte du programme reste suivi : le fichier qu'il désigne est
// remplacé, le lien reste un lien. En root, dans le dossier d'un autre compte, le
// lien de ce compte est suivi sous ce compte, et le fichier remplacé reste le sien.
TEST(Comptes, UnLienDuCompteDuProgrammeEstSuivi) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(MDP, MDP_EXEMPLE);
    fs::create_directory(d.chemin / "ailleurs");
    d.ecrire("ailleurs/client.txt", REGISTRE);
    // The relative target is resolved from the folder holding the link, so ../ailleurs leads from
    // donnee/ to the folder beside it.
    fs::create_symlink("../ailleurs/client.txt", d.chemin / CLIENTS);
    // As root, an account other than the launcher's is needed to see the program switch to it.
    // Otherwise the test runs under the current account, so this test isn't skipped without root.
    const uid_t compte = geteuid() == 0 ? comptesNeufs().proprietaire : geteuid();
    // Done once the link exists, so that the link and its target both belong to the account the
    // program will work under; this is the condition for the link to be followed.
    donnerA(d.chemin, compte);
    // After the login, 8 then 5 adds client 5, and 12 saves. The register therefore has to change,
    // which proves that the save really went through the link.
    const Execution r = executer(d.chemin, ENTRE + "8\n5\n12\n");
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.statut, 0);
    // A save that renamed its new file over the link's own name would leave an ordinary file here,
    // and the old register in ailleurs.
    EXPECT_TRUE(fs::is_symlink(d.chemin / CLIENTS));
    // The existing client is kept and the new one follows with zero values: "1 2.50 0\n5 0.00
    // 0\n".
    EXPECT_EQ(d.lire("ailleurs/client.txt"), REGISTRE + "5 0.00 0\n");
    // Only the account is compared, not the group. A replacement written as root would give 0
    // here.
    EXPECT_EQ(proprietaireDe(d.chemin / "ailleurs/client.txt").first, compte);
}

// Un nom venu de la ligne de commande est cité ses octets de contrôle écrits
// \xHH, partout où il paraît ; mdp.txt n'a qu'un enregistrement, la suite est
// signalée, et une copie qui en a une n'est pas restaurée.
TEST(Comptes, NomsEtMotDePasseCitesSansOctetDeControle) {
    // The folder on disk really carries the bytes 0x1b and 0x07, and the expected message spells
    // each as four visible characters. In C++ a \x escape takes in every hexadecimal digit that
    // follows; it stops here because "]" and "p" aren't digits.
    const std::string echappe = "co\x1b]0;pris\x07pie";
    jouer({
        {.nom = "-C",
         .erreur = "magasin-admin: -C \\x1b[2J\\x01: No such file or directory.\n",
         .statut = 3,
         .options = admin({"-C", "\x1b[2J\x01", "verifier"})},
        {.nom = "copier",
         .fichiers = magasin(),
         .sortie = "Copie de donnee faite dans co\\x1b]0;pris\\x07pie.\n",
         .apres = {{echappe + "/articles.txt", CATALOGUE}},
         .options = admin({"copier", echappe})},
        {.nom = "copier, refusé",
         .fichiers = magasin(),
         .erreur = "magasin-admin: absent/\\x1b[31m : No such file or directory : rien n'est "
                   "copié.\n",
         .statut = 3,
         .options = admin({"copier", "absent/\x1b[31m"})},
        {.nom = "verifier : un second enregistrement",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, "sdwurq 3\n* * * * * x\n"}},
         .sortie = "donnee/mdp.txt, ligne 2 : du texte suit le mot de passe ; une caisse ne lit "
                   "que le premier enregistrement.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "verifier : la suite d'un décalage",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, "sdwurq 3x"}},
         .sortie = "donnee/mdp.txt, ligne 1 : du texte suit le mot de passe ; une caisse ne lit "
                   "que le premier enregistrement.\n" +
                   UN_POINT,
         .statut = 1,
         .options = admin({"verifier"})},
        {.nom = "verifier : des blancs après le mot de passe",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, "sdwurq 3\n \t\n"}},
         .sortie = "Tout est sain : rien à corriger.\n",
         .options = admin({"verifier"})},
        {.nom = "restaurer : un second enregistrement dans la copie",
         .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}},
         .sortie = "copie/mdp.txt, ligne 2 : du texte suit le mot de passe ; une caisse ne lit "
                   "que le premier enregistrement.\n" +
                   UN_POINT,
         .erreur =
             "magasin-admin: la copie de copie a des points à corriger : rien n'est restauré.\n",
         .statut = 1,
         .options = admin({"restaurer", "copie"}),
         .preparer =
             [](const DossierTemporaire& d) {
                 fs::create_directory(d.chemin / "copie");
                 // An empty catalogue and an empty register aren't counted as points to correct,
                 // so the single point expected comes from mdp.txt.
                 d.ecrire("copie/articles.txt", "");
                 d.ecrire("copie/client.txt", "");
                 d.ecrire("copie/mdp.txt", "vhfuhw 3\n* * * * * root x\n");
             }},
    });
}

}  // namespace
