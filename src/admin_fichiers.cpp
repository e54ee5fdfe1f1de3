/*
 * Does the file and directory work on which admin commands build a new directory or read existing
 * ones: paths resolve from `base`, and results come back as an Erreur or a plain value. New
 * content is made under a name that must be free, and a failed write removes only what it created.
 * A directory can be prepared under a random ".atelier-" name beside its target, held by a shared
 * flock, then renamed into place. A later run lists such names and takes an exclusive flock to
 * tell abandoned ones from those in use. That protocol needs creation and cleanup to build the
 * same name prefix.
 */
#include "admin_fichiers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

namespace {

// Les noms du dossier `dossier` (sans « . » ni « .. ») ; rien s'il ne se lit pas.
std::vector<std::string> nomsDe(int base, const std::string& dossier) {
    std::vector<std::string> noms;
    const int fd = openat(base, dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success fdopendir takes over `fd`, and closedir releases both. On failure the descriptor
    // is still ours, hence the close below.
    DIR* flux = fd < 0 ? nullptr : fdopendir(fd);
    if (flux == nullptr) {
        if (fd >= 0) close(fd);
        return noms;
    }
    while (const dirent* entree = readdir(flux)) {
        const std::string_view nom = entree->d_name;
        if (nom != "." && nom != "..") noms.emplace_back(nom);
    }
    closedir(flux);
    return noms;
}

// Le nom de `chemin` sans son dossier.
std::string_view nomSeul(const std::string& chemin) {
    // The view returned points into `chemin`, so the string must outlive it. "a/b" gives "b";
    // without a slash the whole path is the name.
    const size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? std::string_view(chemin)
                                      : std::string_view(chemin).substr(barre + 1);
}

// Le début de nom des ateliers de `cible` : son nom, raccourci pour que
// « .atelier-XXXXXX » tienne dans un nom de fichier, puis « .atelier- ». Un nom
// que le propriétaire ne donne pas à une copie : seul un atelier le porte.
constexpr std::string_view ATELIER = ".atelier-";
std::string debutAtelier(const std::string& cible) {
    const std::string_view nom = nomSeul(cible);
    // With NAME_MAX at 255, 9 bytes for ".atelier-" and 6 for the suffix, 240 bytes of the name
    // remain: a 250-byte name loses its last 10.
    const size_t garde = std::min(nom.size(), static_cast<size_t>(NAME_MAX) - ATELIER.size() - 6);
    const size_t barre = cible.rfind('/');
    const std::string dossier = barre == std::string::npos ? "" : cible.substr(0, barre + 1);
    return dossier + std::string(nom.substr(0, garde)) + std::string(ATELIER);
}

// Crée le dossier neuf (0700) `debut` suivi de six lettres ou chiffres, le premier
// libre à partir d'un tirage au hasard, et range son nom dans `nom`. Rend rien, ou
// ecriture (`detail` la cause).
Erreur creerDossierUnique(int base, const std::string& debut, std::string& nom) {
    constexpr std::string_view CHIFFRES =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    uint64_t tirage = 0;
    // Chance only makes a collision rare; mkdirat guarantees uniqueness. If random bytes aren't
    // available at once, process id and time are enough as a starting point.
    if (getrandom(&tirage, sizeof tirage, GRND_NONBLOCK) != sizeof tirage)
        tirage =
            static_cast<uint64_t>(getpid()) * 1000003u + static_cast<uint64_t>(std::time(nullptr));
    for (uint64_t essai = 1; essai <= 10000; ++essai) {
        uint64_t n = tirage + essai;
        std::string suite(6, '0');
        // Writes `n` in base 62 from the right, dropping the higher digits: 125 = 2 × 62 + 1 gives
        // "000021". Successive tries are successive numbers, so they don't retry the same name.
        for (size_t i = suite.size(); i-- > 0; n /= CHIFFRES.size())
            suite[i] = CHIFFRES[n % CHIFFRES.size()];
        nom = debut + suite;
        if (mkdirat(base, nom.c_str(), 0700) == 0) return {};
        // Only a name already taken justifies another try; a full disk or a refused right would
        // fail the same way 10000 times.
        if (errno != EEXIST) return erreurSysteme(Quoi::ecriture);
    }
    errno = EEXIST;
    return erreurSysteme(Quoi::ecriture);
}

}  // namespace

Erreur ecrireFichierNeuf(int base, const std::string& chemin, const char* dit,
                         const std::string& octets, mode_t droits) {
    // Les mêmes pas que le temporaire d'une réécriture, sans rien retirer avant :
    // le nom doit être libre.
    const int fd = creerNeuf(base, chemin, droits);
    // Nothing is removed here: creation failed, so whatever bears this name isn't ours. The
    // unlinkat below runs only once creerNeuf has made the file.
    if (fd < 0) return signalerEchec(dit);
    const Erreur erreur = remplirTemporaire(dit, fd, octets);
    if (!reussi(erreur)) unlinkat(base, chemin.c_str(), 0);
    return erreur;
}

Erreur creerDossier(int base, const std::string& chemin) {
    if (mkdirat(base, chemin.c_str(), 0777) != 0) return erreurSysteme(Quoi::ecriture);
    return {};
}

Erreur ouvrirDossier(int base, const char* dossier, int& descripteur) {
    // O_PATH needs no read permission on the directory itself, but the descriptor then serves only
    // as a starting point for paths, not for listing or flock.
    descripteur = openat(base, dossier, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descripteur < 0) return erreurSysteme(Quoi::ouverture);
    return {};
}

void fermerDossier(int& descripteur) {
    if (descripteur >= 0) close(descripteur);
    // The reset makes a second call harmless; otherwise it could close an unrelated file that had
    // since received the same number.
    descripteur = -1;
}

std::string cheminAbsolu(int base) {
    char chemin[4096];
    if (base == AT_FDCWD)
        return getcwd(chemin, sizeof chemin) != nullptr ? std::string(chemin) : std::string();
    const std::string lien = "/proc/self/fd/" + std::to_string(base);
    const ssize_t n = readlink(lien.c_str(), chemin, sizeof chemin);
    // readlink adds no final null and cuts silently, so a completely filled buffer counts as
    // possibly truncated and is refused.
    if (n <= 0 || static_cast<size_t>(n) == sizeof chemin || chemin[0] != '/') return {};
    return std::string(chemin, static_cast<size_t>(n));
}

Erreur modeDe(int base, const char* chemin, mode_t& mode) {
    std::string cible;
    // Links are resolved first, then the result is examined without following: a link put there in
    // between is described as a link, not traversed.
    if (const Erreur lien = suivreLiens(base, chemin, cible); !reussi(lien)) return lien;
    struct stat etat {};
    if (fstatat(base, cible.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
    mode = etat.st_mode;
    return {};
}

bool memeObjet(int base, const std::string& a, const std::string& b) {
    struct stat etatA {
    }, etatB{};
    // An inode number is unique only within its device, so both must match.
    return fstatat(base, a.c_str(), &etatA, 0) == 0 && fstatat(base, b.c_str(), &etatB, 0) == 0 &&
           etatA.st_dev == etatB.st_dev && etatA.st_ino == etatB.st_ino;
}

Erreur essayerEnEcriture(int base, const char* chemin) {
    Erreur erreur;
    // O_NONBLOCK avoids waiting on a special file, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ouvrirSansLienEtranger(base, chemin, O_RDWR | O_NOCTTY | O_NONBLOCK, 0, erreur);
    if (fd < 0) {
        erreur.quoi = Quoi::ouverture;
        return erreur;
    }
    close(fd);
    return {};
}

Erreur dossierModifiable(int base, const char* dossier) {
    // Changing names in a directory takes both rights: writing alone, without the right to enter,
    // isn't enough.
    if (faccessat(base, dossier, W_OK | X_OK, 0) != 0) return erreurSysteme(Quoi::ouverture);
    return {};
}

Erreur mettreDossierEnPlace(int base, const std::string& dossier, const std::string& cible) {
    // Par un descripteur : un lien mis entre-temps à la place du dossier n'est pas suivi.
    if (const int fd =
            openat(base, dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        fd >= 0) {
        // fchmod ignores the umask, so it is applied by hand: 022 gives 0755. This comes before
        // the rename so that the final name appears with its rights set. A failure isn't reported,
        // and the directory keeps its earlier rights.
        fchmod(fd, sousMasque(0777));
        close(fd);
    }
    // A file system that doesn't know RENAME_NOREPLACE makes the call fail; there is no fallback
    // to a rename that could replace something.
    if (renameat2(base, dossier.c_str(), base, cible.c_str(), RENAME_NOREPLACE) != 0)
        return erreurSysteme(Quoi::ecriture);
    return {};
}

void retirerDossier(int base, const std::string& dossier, std::span<const char* const> noms) {
    // Failures are ignored here and below, so a caller that must know whether the directory is
    // gone has to check. AT_REMOVEDIR refuses a directory that isn't empty, which protects foreign
    // names.
    for (const char* nom : noms) unlinkat(base, (dossier + "/" + nom).c_str(), 0);
    unlinkat(base, dossier.c_str(), AT_REMOVEDIR);
}

Erreur ouvrirFichier(int base, const char* chemin, FichierOuvert& fichier, mode_t& droits) {
    Erreur erreur;
    fichier.flux = ouvrirEnLecture(base, chemin, erreur);
    if (fichier.flux == nullptr) return erreur;
    // Les droits du nom : une sauvegarde qui l'aurait remplacé entre-temps lui a
    // donné ceux du fichier ouvert.
    mode_t mode = 0;
    if (const Erreur etat = modeDe(base, chemin, mode); !reussi(etat)) {
        fermer(fichier);
        return etat;
    }
    // Drops the file type and keeps the rights with the setuid, setgid and sticky bits: 0100644
    // becomes 0644.
    droits = mode & 07777;
    return {};
}

void fermer(FichierOuvert& fichier) {
    if (fichier.flux != nullptr) std::fclose(fichier.flux);
    fichier.flux = nullptr;
}

Erreur copierFichier(FichierOuvert& source, const char* nomSource, int base,
                     const std::string& destination, const char* dit, mode_t droits) {
    const int sortie = creerNeuf(base, destination, droits);
    if (sortie < 0) return signalerEchec(dit);
    const char* enCause = dit;
    char tampon[65536];
    size_t lus;
    bool copie = true;
    // `copie` is tested before fread, so a failed write stops the loop without another read.
    // Reading starts at the stream's current position, and the caller still has to close `source`.
    while (copie && (lus = std::fread(tampon, 1, sizeof tampon, source.flux)) > 0)
        copie = ecrireTout(sortie, tampon, lus);
    // fread returns 0 at the end as well as on an error; without this test a source that breaks
    // off would pass for a complete copy. The blame then moves to the source.
    if (copie && std::ferror(source.flux)) {
        copie = false;
        enCause = nomSource;
    }
    copie = copie && fsync(sortie) == 0;
    Erreur erreur;
    // Reported before close, which could overwrite the errno of the real failure.
    if (!copie) erreur = signalerEchec(enCause);
    // close comes first in the condition so that the descriptor is released in every case; `copie`
    // then prevents a second message after a failure already reported.
    if (close(sortie) != 0 && copie) {
        erreur = signalerEchec(dit);
        copie = false;
    }
    if (!copie) unlinkat(base, destination.c_str(), 0);
    return erreur;
}

Erreur retirerFichier(int base, const std::string& nom) {
    // An absent name already is the wanted result, so the call can be repeated.
    if (unlinkat(base, nom.c_str(), 0) != 0 && errno != ENOENT)
        return erreurSysteme(Quoi::ecriture);
    return {};
}

Erreur etatDe(int base, const std::string& nom, bool suivre, EtatNom& etat) {
    // Suivre, c'est suivre les seuls liens du compte du processus.
    std::string cible = nom;
    // Without `suivre`, `cible` stays `nom`, and a final link is itself described instead of what
    // it points to.
    if (suivre) {
        if (const Erreur lien = suivreLiens(base, nom.c_str(), cible); !reussi(lien)) return lien;
    }
    struct stat lu {};
    if (fstatat(base, cible.c_str(), &lu, AT_SYMLINK_NOFOLLOW) != 0)
        return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
    etat = {.mode = lu.st_mode, .proprietaire = lu.st_uid};
    return {};
}

uid_t utilisateur() { return geteuid(); }

Erreur creerAtelier(int base, const std::string& cible, Atelier& atelier) {
    const std::string debut = debutAtelier(cible);
    if (const Erreur creee = creerDossierUnique(base, debut, atelier.nom); !reussi(creee))
        return creee;
    // Un système de fichiers qui refuse ce verrou laisse l'atelier sans : le
    // prochain ne saura pas s'il sert encore, et le nommera sans le retirer.
    atelier.descripteur =
        openat(base, atelier.nom.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The shared lock is what makes the exclusive attempt in retirerAteliersAbandonnes fail. It
    // belongs to this open descriptor, which must therefore stay open while the atelier is in use.
    if (atelier.descripteur >= 0 && flock(atelier.descripteur, LOCK_SH | LOCK_NB) != 0) {
        close(atelier.descripteur);
        atelier.descripteur = -1;
    }
    return {};
}

void quitterAtelier(Atelier& atelier) {
    // Closing gives up the lock: from here on, a cleanup may treat the directory as abandoned if
    // it still bears its atelier name.
    if (atelier.descripteur >= 0) close(atelier.descripteur);
    atelier.descripteur = -1;
}

void retirerAteliersAbandonnes(int base, const std::string& cible, RetirerAtelier retirer,
                               DireAtelier dire) {
    const std::string debut = debutAtelier(cible);
    const std::string_view prefixe = nomSeul(debut);
    // For "a/copie", `debut` is "a/copie.atelier-", `prefixe` "copie.atelier-" and `dossier` "a/",
    // slash included, so names can be appended directly.
    const std::string dossier = debut.substr(0, debut.size() - prefixe.size());
    // nomsDe has read the whole list before the loop starts, so removals don't disturb the
    // directory reading.
    for (const std::string& nom : nomsDe(base, dossier.empty() ? "." : dossier)) {
        // Le reste est celui de creerDossierUnique : six lettres ou chiffres.
        if (nom.size() != prefixe.size() + 6 || nom.compare(0, prefixe.size(), prefixe) != 0 ||
            !std::all_of(nom.begin() + static_cast<ptrdiff_t>(prefixe.size()), nom.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        const std::string atelier = dossier + nom;
        // A separate open carries its own flock, so even an atelier held by this same process
        // refuses the exclusive lock and is left alone.
        const int fd =
            openat(base, atelier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // pas un dossier : pas un atelier
        // Tenu par un processus vivant, il sert : on n'y touche pas. Un verrou
        // refusé pour une autre raison ne dit rien : il est nommé, pas retiré.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            dire(atelier, retirer(atelier));
        } else if (errno != EWOULDBLOCK) {
            dire(atelier, false);
        }
        // Closed only after `retirer` has run, so the exclusive lock covers the whole removal.
        close(fd);
    }
}

bool memesOctets(int base, const std::string& a, const std::string& b) {
    Erreur erreur;
    std::FILE* fa = ouvrirEnLecture(base, a.c_str(), erreur);
    std::FILE* fb = fa == nullptr ? nullptr : ouvrirEnLecture(base, b.c_str(), erreur);
    bool memes = fa != nullptr && fb != nullptr;
    char tamponA[32768], tamponB[32768];
    while (memes) {
        const size_t na = std::fread(tamponA, 1, sizeof tamponA, fa);
        const size_t nb = std::fread(tamponB, 1, sizeof tamponB, fb);
        // Equal lengths are checked before memcmp, which thus compares only bytes just read. Files
        // of 40000 and 40001 bytes match on the first 32768, then differ at 7232 against 7233.
        memes = na == nb && std::memcmp(tamponA, tamponB, na) == 0 && !std::ferror(fa) &&
                !std::ferror(fb);
        // Both files ended together, or an error has already made `memes` false. Two empty files
        // count as equal.
        if (na == 0) break;
    }
    if (fa != nullptr) std::fclose(fa);
    if (fb != nullptr) std::fclose(fb);
    return memes;
}

std::vector<CopieGardee> copiesGardees(int base, const char* chemin) {
    const std::string cible = cheminReel(base, chemin);
    const std::string dossier = dossierDe(cible);
    const std::string_view fichier = nomSeul(cible);
    std::vector<std::pair<int64_t, CopieGardee>> trouvees;
    for (const std::string& nom : nomsDe(base, dossier)) {
        const int64_t rang = rangDeCopie(nom, fichier);
        struct stat etat {};
        // A negative rank marks a name that isn't a copy. A copy that vanished since the listing
        // is skipped too, and a link is dated itself, not its target.
        if (rang < 0 || fstatat(base, (dossier + nom).c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        trouvees.push_back({rang, {.nom = dossier + nom, .date = etat.st_mtime}});
    }
    // Directory order is arbitrary, and sorting by text would put ".bak.10" before ".bak.2"; the
    // numeric rank avoids both.
    std::sort(trouvees.begin(), trouvees.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CopieGardee> copies;
    for (auto& [rang, copie] : trouvees) copies.push_back(std::move(copie));
    return copies;
}
