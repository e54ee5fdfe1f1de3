#include "fichier.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "sortie.h"

namespace {

constexpr const char* PAS_ORDINAIRE = "pas un fichier ordinaire";
constexpr const char* LIEN_ETRANGER = "lien symbolique d'un autre compte, non suivi";

// Les noms qu'une sauvegarde crée à côté d'un fichier de données, et nul autre :
// son temporaire, sa copie, le temporaire de sa copie. Fixes, ils ne servent que
// sous le verrou des sauvegardes ; une sauvegarde tuée en laisse au plus un, que
// la suivante retire (supprimerTemporairesRestes).
// Une restauration met de même, sous ce verrou, le fichier qui en remplacera un.
enum class Voisin { temporaire, copie, copieTemporaire, restaure };
constexpr std::string_view SUFFIXES[] = {".tmp", ".bak", ".bak.tmp", ".restaure"};

std::string voisin(const std::string& cible, Voisin quel) {
    return cible + std::string(SUFFIXES[static_cast<int>(quel)]);
}

// Le flux d'un fichier de données : son descripteur, puis son tampon, dans un
// seul bloc que la fermeture rend.
struct Lecteur {
    int fd;
};

// Lu par read() directement, comme l'entrée standard : un seul chemin des
// octets du système au programme.
ssize_t lireDescripteur(void* cookie, char* tampon, size_t taille) {
    const int fd = static_cast<Lecteur*>(cookie)->fd;
    ssize_t n;
    do {
        n = read(fd, tampon, taille);
    } while (n < 0 && errno == EINTR);
    return n;
}

int fermerDescripteur(void* cookie) {
    auto* lecteur = static_cast<Lecteur*>(cookie);
    const int resultat = close(lecteur->fd);
    std::free(lecteur);
    return resultat;
}

// Un flux de lecture sur `fd`, qu'il possède ; nullptr (fd fermé) sans mémoire.
// Son tampon a la taille du fichier, `octets`, une page au plus : un fichier de
// données se lit d'un seul read(), sans réserver plus qu'il ne contient.
std::FILE* fluxDeLecture(int fd, off_t octets) {
    constexpr off_t PAGE = 4096;
    const auto taille = static_cast<size_t>(std::clamp<off_t>(octets, 1, PAGE));
    auto* lecteur = static_cast<Lecteur*>(std::malloc(sizeof(Lecteur) + taille));
    std::FILE* fichier = nullptr;
    if (lecteur != nullptr) {
        lecteur->fd = fd;
        fichier = fopencookie(lecteur, "r", {lireDescripteur, nullptr, nullptr, fermerDescripteur});
    }
    if (fichier == nullptr) {
        const int cause = lecteur == nullptr ? ENOMEM : errno;
        std::free(lecteur);
        close(fd);
        errno = cause;
        return nullptr;
    }
    std::setvbuf(fichier, reinterpret_cast<char*>(lecteur + 1), _IOFBF, taille);
    return fichier;
}

}  // namespace

Erreur signalerEchec(const char* enCause) {
    Erreur erreur = erreurSysteme(Quoi::ecriture);
    ecrireErreurFormat("%s: %s\n", enCause, erreur.detail.c_str());
    return erreur;
}

std::string dossierDe(const std::string& fichier) {
    const size_t barre = fichier.rfind('/');
    return barre == std::string::npos ? std::string("./") : fichier.substr(0, barre + 1);
}

namespace {

// Le lien `lien` examiné par un descripteur sur lui-même : son propriétaire et sa
// cible sont lus du même lien, qu'aucun autre ne peut remplacer entre les deux
// lectures. Un lien qui n'est pas au compte du processus n'est pas suivi : un
// autre compte qui peut écrire dans le dossier l'y aurait mis pour faire lire ou
// écrire par ce programme un fichier qu'il ne peut atteindre lui-même. Rend rien,
// et dans `suivant` la cible (une cible relative l'est au dossier du lien), vide
// si `lien` n'est pas (ou plus) un lien ; pasOrdinaire pour un lien refusé ; ou
// l'erreur qui empêche de l'examiner.
Erreur lireLien(int base, const std::string& lien, std::string& suivant) {
    suivant.clear();
    const int fd = openat(base, lien.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
    struct stat etat {};
    Erreur erreur;
    char cible[4096];
    if (fstat(fd, &etat) != 0) {
        erreur = erreurSysteme(Quoi::ouverture);
    } else if (S_ISLNK(etat.st_mode) && etat.st_uid != geteuid()) {
        erreur = {.quoi = Quoi::pasOrdinaire, .errnum = 0, .detail = LIEN_ETRANGER};
    } else if (S_ISLNK(etat.st_mode)) {
        const ssize_t n = readlinkat(fd, "", cible, sizeof cible);
        if (n < 0) {
            erreur = erreurSysteme(Quoi::ouverture);
        } else if (n == 0 || static_cast<size_t>(n) == sizeof cible) {
            erreur = {.quoi = Quoi::ouverture,
                      .errnum = ENAMETOOLONG,
                      .detail = std::strerror(ENAMETOOLONG)};
        } else {
            suivant.assign(cible, static_cast<size_t>(n));
            if (suivant.front() != '/') suivant = dossierDe(lien) + suivant;
        }
    }
    close(fd);
    return erreur;
}

}  // namespace

Erreur suivreLiens(int base, const char* chemin, std::string& cible) {
    cible = chemin;
    for (int sauts = 0; sauts < 40; ++sauts) {  // la limite du noyau
        // readlink, sans descripteur, ne fait qu'écarter un nom qui n'est pas un lien.
        char octet;
        if (readlinkat(base, cible.c_str(), &octet, 1) < 0) break;
        std::string suivant;
        if (const Erreur lien = lireLien(base, cible, suivant); lien.quoi != Quoi::absent) {
            if (!reussi(lien)) return lien;
        }
        if (suivant.empty()) break;
        cible = std::move(suivant);
    }
    return {};
}

std::string cheminReel(int base, const char* chemin) {
    std::string cible;
    if (!reussi(suivreLiens(base, chemin, cible))) cible = chemin;
    return cible;
}

Erreur liensAuCompte(int base, const char* chemin) {
    std::string cible;
    Erreur erreur = suivreLiens(base, chemin, cible);
    if (reussi(erreur)) return {};
    ecrireErreurFormat("%s: %s\n", chemin, erreur.detail.c_str());
    erreur.quoi = Quoi::ecriture;
    return erreur;
}

bool ecrireTout(int fd, const char* octets, size_t taille) {
    while (taille > 0) {
        const ssize_t n = write(fd, octets, taille);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        octets += n;
        taille -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

// Copie les octets de `source` dans `destination`, créé avec les droits de la
// source et synchronisé. Un échec est signalé avec le nom du fichier en cause
// (`nomSource` pour la lecture) ; `destination` ne reste pas.
Erreur copierOctets(int base, const std::string& source, const char* nomSource,
                    const std::string& destination) {
    // `source` est déjà au bout de ses liens : un lien venu entre-temps n'est pas suivi.
    const int entree = openat(base, source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat etat {};
    if (entree < 0 || fstat(entree, &etat) != 0) {
        const Erreur erreur = signalerEchec(nomSource);
        if (entree >= 0) close(entree);
        return erreur;
    }
    const int sortie =
        openat(base, destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               etat.st_mode & 07777);
    const char* enCause = destination.c_str();
    bool copie = sortie >= 0;
    char tampon[8192];
    ssize_t lus = 0;
    while (copie && (lus = read(entree, tampon, sizeof tampon)) != 0) {
        // La lecture d'un dossier échoue ici (EISDIR) : la vraie cause, au nom du fichier.
        if (lus < 0) {
            copie = errno == EINTR;
            if (!copie) enCause = nomSource;
            continue;
        }
        copie = ecrireTout(sortie, tampon, static_cast<size_t>(lus));
    }
    copie = copie && fsync(sortie) == 0;
    Erreur erreur;
    if (!copie) erreur = signalerEchec(enCause);
    close(entree);
    if (sortie >= 0 && close(sortie) != 0 && copie) {
        erreur = signalerEchec(enCause);
        copie = false;
    }
    if (!copie && sortie >= 0) unlinkat(base, destination.c_str(), 0);
    return erreur;
}

// Un nom temporaire fixe, à côté du fichier : un reste d'une sauvegarde tuée est
// d'abord retiré (sous le verrou, personne d'autre ne s'en sert).
void libererNom(int base, const std::string& nom) { unlinkat(base, nom.c_str(), 0); }

// Le `rang`-ième nom de copie de `chemin` : « .bak », puis « .bak.1 », « .bak.2 »...
std::string nomDeCopie(const std::string& chemin, uint64_t rang) {
    std::string nom = voisin(chemin, Voisin::copie);
    // Ajouté en deux fois : « "." + std::to_string » fait voir à g++ 12 -O3 un
    // chevauchement qui n'existe pas (-Wrestrict).
    if (rang > 0) nom.append(".").append(std::to_string(rang));
    return nom;
}

// Une copie qui est déjà un autre nom du fichier (laissée par une sauvegarde ratée
// après un chargement partiel) garde déjà son contenu actuel : le renommage du
// nouveau fichier ne la touchera pas. Rend son nom, ou vide. Cherchée parmi les
// noms pris jusqu'au premier libre : ceux où copieLibre a pu la mettre.
std::string copieDejaFaite(int base, const std::string& cible) {
    struct stat fichier {
    }, copie{};
    if (fstatat(base, cible.c_str(), &fichier, AT_SYMLINK_NOFOLLOW) != 0) return {};
    for (uint64_t rang = 0;; ++rang) {
        std::string nom = nomDeCopie(cible, rang);
        if (fstatat(base, nom.c_str(), &copie, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if (fichier.st_dev == copie.st_dev && fichier.st_ino == copie.st_ino) return nom;
    }
}

// Donne à `temporaire` le premier nom de copie libre de `cible`, rangé dans
// `copie`, sans jamais remplacer un nom : un lien physique, ou, sans liens
// physiques, un renommage qui refuse de remplacer. Un nom apparu entre-temps fait
// prendre le suivant. L'échec est signalé.
Erreur nommerCopie(int base, const std::string& cible, const std::string& temporaire,
                   std::string& copie) {
    for (;;) {
        copie = copieLibre(base, cible);
        if (linkat(base, temporaire.c_str(), base, copie.c_str(), 0) == 0) return {};
        if (errno == EEXIST) continue;
        if (renameat2(base, temporaire.c_str(), base, copie.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno == EEXIST) continue;
        return signalerEchec(copie.c_str());
    }
}

// Où l'ancien contenu est gardé : `nom` (vide : plus rien à garder), et si cet
// appel l'y a mis.
struct Garde {
    std::string nom;
    bool faite = false;
};

// Garde l'ancien contenu sans remplacer aucune copie : un lien physique (ou, sans
// liens physiques, une copie des octets) sous « .bak.tmp », puis nommé « .bak »,
// ou « .bak.1 », « .bak.2 »... si elle existe ; à aucun moment le fichier de
// données ni une copie complète ne manquent.
Erreur garderAncien(int base, const std::string& cible, const char* chemin, Garde& garde) {
    if (std::string faite = copieDejaFaite(base, cible); !faite.empty()) {
        garde.nom = std::move(faite);
        return {};
    }
    const std::string temporaire = voisin(cible, Voisin::copieTemporaire);
    libererNom(base, temporaire);
    if (linkat(base, cible.c_str(), base, temporaire.c_str(), 0) != 0) {
        if (errno == ENOENT) return {};  // plus rien à garder
        // Un système de fichiers sans liens physiques, ou un dossier à la place du
        // fichier : la copie des octets dit la vraie cause, au nom du fichier.
        Erreur copie = copierOctets(base, cible, chemin, temporaire);
        if (!reussi(copie)) return copie;
    }
    std::string nom;
    Erreur nommee = nommerCopie(base, cible, temporaire, nom);
    unlinkat(base, temporaire.c_str(), 0);
    if (reussi(nommee)) garde = {.nom = nom, .faite = true};
    return nommee;
}

// Les droits du fichier remplacé, ou ceux qu'une création ordinaire donnerait.
// Le nouveau fichier est à nous et doit se relire : sans la lecture par son
// propriétaire, la visite suivante ne le chargerait pas, et sa sauvegarde, qui
// ne le relirait pas, ne pourrait plus l'enregistrer.
mode_t droitsVoulus(int base, const std::string& cible) {
    struct stat etat {};
    if (fstatat(base, cible.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(etat.st_mode))
        return (etat.st_mode & 07777) | S_IRUSR;
    return sousMasque(0666);
}

// Synchronise le dossier du fichier renommé : sans cela, une coupure de courant
// pourrait rendre l'ancien nom. Le dossier qui ne s'ouvre pas, ou que le disque
// n'a pas confirmé, est signalé (chacun sa phrase, la cause n'étant pas la même) :
// nonConfirme.
Erreur confirmerNom(int base, const char* chemin, const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    Erreur erreur = synchroniserDossier(base, dossier);
    if (erreur.quoi == Quoi::ouverture) {
        ecrireErreurFormat(
            Gravite::attention,
            "%s est enregistré, mais son dossier ne s'ouvre pas pour confirmer son nouveau nom "
            "(%s : %s) : après une coupure de courant, l'ancien contenu pourrait revenir.\n",
            chemin, dossier.c_str(), erreur.detail.c_str());
    } else if (!reussi(erreur)) {
        ecrireErreurFormat(
            Gravite::attention,
            "%s est enregistré, mais le disque n'a pas confirmé son nouveau nom (%s : %s) : "
            "après une coupure de courant, l'ancien contenu pourrait revenir.\n",
            chemin, dossier.c_str(), erreur.detail.c_str());
    }
    if (!reussi(erreur)) erreur.quoi = Quoi::nonConfirme;
    return erreur;
}

// Ouvre le temporaire neuf avec ses droits ; -1 après avoir signalé l'échec,
// rangé dans `erreur` : messageOuverture, ou, s'il est nul, « enCause: <cause> ».
int creerTemporaire(int base, const char* chemin, const std::string& temporaire,
                    const char* messageOuverture, const char* enCause, mode_t droits,
                    Erreur& erreur) {
    libererNom(base, temporaire);
    const int fd = creerNeuf(base, temporaire, droits);
    if (fd >= 0) return fd;
    if (fd == -2) {
        erreur = signalerEchec(chemin);
    } else if (messageOuverture == nullptr) {
        erreur = signalerEchec(enCause);
    } else {
        erreur = erreurSysteme(Quoi::ecriture);
        ecrireErreur(messageOuverture);
    }
    return -1;
}

// Ajoute à `fd` les octets de `source` à partir de l'octet `depuis`, jusqu'à sa fin
// telle qu'elle est maintenant, par morceaux : la mémoire ne grandit pas avec le
// fichier. Faux sur échec, errno disant pourquoi.
bool recopierDepuis(int base, const std::string& source, int64_t depuis, int fd) {
    // `source` est déjà au bout de ses liens : un lien venu entre-temps n'est pas suivi.
    const int entree = openat(base, source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (entree < 0) return false;
    bool fait = lseek(entree, static_cast<off_t>(depuis), SEEK_SET) >= 0;
    char tampon[65536];
    while (fait) {
        const ssize_t lus = read(entree, tampon, sizeof tampon);
        if (lus < 0 && errno == EINTR) continue;
        if (lus <= 0 || !ecrireTout(fd, tampon, static_cast<size_t>(lus))) {
            fait = lus == 0;
            break;
        }
    }
    const int cause = errno;
    close(entree);
    errno = cause;
    return fait;
}

}  // namespace

int creerNeuf(int base, const std::string& nom, mode_t droits) {
    const int fd =
        openat(base, nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (fchmod(fd, droits) == 0) return fd;
    const int cause = errno;
    close(fd);
    unlinkat(base, nom.c_str(), 0);
    errno = cause;
    return -2;
}

Erreur remplirTemporaire(const char* chemin, int fd, const std::string& contenu, int base,
                         const std::string& source, int64_t depuis) {
    Erreur erreur;
    if (!ecrireTout(fd, contenu.data(), contenu.size()) ||
        (depuis >= 0 && !recopierDepuis(base, source, depuis, fd)) || fsync(fd) != 0)
        erreur = signalerEchec(chemin);
    // close peut signaler une erreur différée (un système de fichiers réseau).
    if (close(fd) != 0 && reussi(erreur)) erreur = signalerEchec(chemin);
    return erreur;
}

namespace {

// La réécriture sûre ; `garde` dit où l'ancien contenu a été gardé. Sans
// messageOuverture, un temporaire qui ne se crée pas est signalé au nom
// `enCauseOuverture`.
Erreur reecrire(int base, const char* chemin, bool garderCopie, const char* messageOuverture,
                const char* enCauseOuverture, EcrireContenu ecrire, std::optional<mode_t> droits,
                int64_t debutNonLu, std::optional<AvantDeRemplacer> avant, Garde& garde) {
    const std::string cible = cheminReel(base, chemin);
    Erreur erreur;
    // Au bout d'un lien d'un autre compte, rien n'est écrit ni gardé.
    if (!reussi(erreur = liensAuCompte(base, chemin))) return erreur;
    if (garderCopie && !reussi(erreur = garderAncien(base, cible, chemin, garde))) return erreur;
    const std::string temporaire = voisin(cible, Voisin::temporaire);
    const int fd = creerTemporaire(base, chemin, temporaire, messageOuverture, enCauseOuverture,
                                   droits ? *droits : droitsVoulus(base, cible), erreur);
    if (fd < 0) return erreur;
    std::string contenu;
    ecrire(contenu);
    erreur = remplirTemporaire(chemin, fd, contenu, base, cible, debutNonLu);
    if (reussi(erreur) && avant) erreur = (*avant)();
    if (reussi(erreur) && renameat(base, temporaire.c_str(), base, cible.c_str()) != 0)
        erreur = signalerEchec(chemin);
    if (!reussi(erreur)) {
        unlinkat(base, temporaire.c_str(), 0);
        return erreur;
    }
    return confirmerNom(base, chemin, cible);
}

}  // namespace

int ouvrirSansLienEtranger(int base, const char* chemin, int drapeaux, mode_t mode,
                           Erreur& erreur) {
    std::string courant = chemin;
    for (int sauts = 0; sauts <= 40; ++sauts) {  // la limite du noyau
        // O_NOFOLLOW : ce qui s'ouvre n'est jamais un lien qu'on n'a pas examiné.
        const int fd = openat(base, courant.c_str(), drapeaux | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            erreur = {};
            return fd;
        }
        if (errno != ELOOP) {
            erreur = erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
            return -1;
        }
        std::string suivant;
        erreur = lireLien(base, courant, suivant);
        if (!reussi(erreur)) return -1;
        // Plus un lien : remplacé entre-temps, il est ouvert à nouveau.
        if (!suivant.empty()) courant = std::move(suivant);
    }
    errno = ELOOP;
    erreur = erreurSysteme(Quoi::ouverture);
    return -1;
}

std::FILE* ouvrirEnLecture(int base, const char* chemin, Erreur& erreur) {
    // O_NONBLOCK : l'ouverture d'un tube nommé sans écrivain n'attend pas.
    const int fd = ouvrirSansLienEtranger(base, chemin, O_RDONLY | O_NONBLOCK, 0, erreur);
    if (fd < 0) return nullptr;
    struct stat etat {};
    if (fstat(fd, &etat) != 0) {
        erreur = erreurSysteme(Quoi::ouverture);
        close(fd);
        return nullptr;
    }
    if (S_ISDIR(etat.st_mode)) {
        erreur = {.quoi = Quoi::dossier, .errnum = EISDIR, .detail = std::strerror(EISDIR)};
    } else if (!S_ISREG(etat.st_mode)) {
        erreur = {.quoi = Quoi::pasOrdinaire, .errnum = 0, .detail = PAS_ORDINAIRE};
    } else {
        std::FILE* fichier = fluxDeLecture(fd, etat.st_size);
        erreur = fichier == nullptr ? erreurSysteme(Quoi::ouverture) : Erreur{};
        return fichier;
    }
    close(fd);
    return nullptr;
}

std::FILE* ouvrirOctets(const std::string& octets) {
    // Ouvert en lecture seule, le flux n'écrit rien dans la chaîne (la glibc admet la
    // taille nulle).
    return fmemopen(const_cast<char*>(octets.data()), octets.size(), "r");
}

std::string copieLibre(int base, const std::string& chemin) {
    uint64_t rang = 0;
    // Un lien, même brisé, est un nom pris.
    while (reussi(chercherNom(base, nomDeCopie(chemin, rang)))) ++rang;
    return nomDeCopie(chemin, rang);
}

Erreur reecrireFichier(int base, const char* chemin, bool garderCopie, const char* messageOuverture,
                       EcrireContenu ecrire, std::optional<mode_t> droits, int64_t debutNonLu,
                       std::optional<AvantDeRemplacer> avant) {
    Garde garde;
    return reecrire(base, chemin, garderCopie, messageOuverture, "fopen", ecrire, droits,
                    debutNonLu, avant, garde);
}

Erreur remplacerEnGardant(int base, const char* chemin, EcrireContenu ecrire,
                          std::optional<mode_t> droits, std::string& copie,
                          std::optional<AvantDeRemplacer> avant) {
    Garde garde;
    // Un temporaire qui ne se crée pas est dit au nom du fichier, comme tout autre échec.
    const Erreur erreur =
        reecrire(base, chemin, true, nullptr, chemin, ecrire, droits, -1, avant, garde);
    // Rien n'est remplacé : la copie que cet appel a faite n'a plus lieu d'être.
    const bool remplace = erreur.quoi != Quoi::ecriture && erreur.quoi != Quoi::verrouPerdu;
    if (!remplace && garde.faite) {
        unlinkat(base, garde.nom.c_str(), 0);
        garde.nom.clear();
    }
    copie = garde.nom;
    return erreur;
}

Erreur lireOctets(int base, const char* chemin, std::string& octets) {
    Erreur erreur;
    std::FILE* fichier = ouvrirEnLecture(base, chemin, erreur);
    if (fichier == nullptr) return erreur;
    octets.clear();
    char tampon[8192];
    size_t lus;
    while ((lus = std::fread(tampon, 1, sizeof tampon, fichier)) > 0) octets.append(tampon, lus);
    if (std::ferror(fichier)) erreur = erreurSysteme(Quoi::lecture);  // avant fclose
    std::fclose(fichier);
    return erreur;
}

mode_t sousMasque(mode_t droits) {
    // L'umask ne se lit qu'en le changeant : il est aussitôt remis.
    const mode_t masque = umask(0);
    umask(masque);
    return droits & ~masque;
}

Erreur synchroniserDossier(int base, const std::string& dossier) {
    const int fd = openat(base, dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return erreurSysteme(Quoi::ouverture);
    Erreur erreur;
    // Un système de fichiers qui ne synchronise pas ses dossiers (EINVAL) n'a rien à faire.
    if (fsync(fd) != 0 && errno != EINVAL) erreur = erreurSysteme(Quoi::nonConfirme);
    close(fd);
    return erreur;
}

Erreur chercherNom(int base, const std::string& nom) {
    struct stat etat {};
    if (fstatat(base, nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0) return {};
    return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
}

std::array<std::string, 2> nomsTemporaires(int base, const char* chemin) {
    // Au bout d'un lien refusé, rien n'est à nous : ceux d'à côté du lien seulement.
    const std::string cible = cheminReel(base, chemin);
    return {voisin(cible, Voisin::temporaire), voisin(cible, Voisin::copieTemporaire)};
}

void supprimerTemporairesRestes(int base, const char* chemin) {
    for (const std::string& reste : nomsTemporaires(base, chemin)) unlinkat(base, reste.c_str(), 0);
}

std::string nomRestaure(int base, const char* chemin) {
    return voisin(cheminReel(base, chemin), Voisin::restaure);
}

Erreur installerEnGardant(int base, const char* chemin, const std::string& prepare,
                          std::string& copie) {
    const std::string cible = cheminReel(base, chemin);
    Garde garde;
    if (const Erreur gardee = garderAncien(base, cible, chemin, garde); !reussi(gardee))
        return gardee;
    copie = garde.nom;
    if (renameat(base, prepare.c_str(), base, cible.c_str()) != 0) return signalerEchec(chemin);
    return confirmerNom(base, chemin, cible);
}

int64_t rangDeCopie(std::string_view nom, std::string_view fichier) {
    const std::string_view bak = SUFFIXES[static_cast<int>(Voisin::copie)];
    if (nom.substr(0, fichier.size()) != fichier) return -1;
    nom.remove_prefix(fichier.size());
    if (nom.substr(0, bak.size()) != bak) return -1;
    nom.remove_prefix(bak.size());
    if (nom.empty()) return 0;
    if (nom.front() != '.' || nom.size() < 2 || nom.size() > 19) return -1;
    int64_t rang = 0;
    for (const char c : nom.substr(1)) {
        if (c < '0' || c > '9') return -1;
        rang = rang * 10 + (c - '0');
    }
    return rang;
}

Erreur prendreCompteDuDossier(int base) {
    if (geteuid() != 0) return {};
    struct stat etat {};
    if (fstatat(base, ".", &etat, 0) != 0) return erreurSysteme(Quoi::ouverture);
    if (etat.st_uid == 0) return {};  // le dossier est à root : rien à quitter
    const uid_t compte = etat.st_uid;
    const gid_t groupe = etat.st_gid;
    // Les groupes d'abord, le compte en dernier : après lui, plus rien ne se change.
    bool quitte = setgroups(0, nullptr) == 0 && setgid(groupe) == 0 && setuid(compte) == 0;
    Erreur erreur = quitte ? Erreur{} : erreurSysteme(Quoi::ecriture);
    // Vérifié : un root qui resterait, réel, effectif ou gardé, pourrait tout reprendre.
    if (quitte && (setuid(0) == 0 || getuid() != compte || geteuid() != compte ||
                   getgid() != groupe || getegid() != groupe)) {
        erreur = {.quoi = Quoi::ecriture, .errnum = EPERM, .detail = "root n'est pas quitté"};
    }
    if (reussi(erreur)) return {};
    erreur.detail = "compte " + std::to_string(compte) + ", groupe " + std::to_string(groupe) +
                    " : " + erreur.detail;
    return erreur;
}
