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

// Signale « enCause: <cause> » de la dernière erreur système et la rend : rien
// n'est écrit.
Erreur echec(const char* enCause) {
    Erreur erreur = erreurSysteme(Quoi::ecriture);
    ecrireErreurFormat("%s: %s\n", enCause, erreur.detail.c_str());
    return erreur;
}

}  // namespace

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
Erreur lireLien(const std::string& lien, std::string& suivant) {
    suivant.clear();
    const int fd = open(lien.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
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

// Le fichier que `chemin` désigne au bout de ses liens symboliques, dans `cible` :
// c'est lui que la sauvegarde remplace, si bien qu'un lien reste un lien. Chaque
// lien doit être au compte du processus (lireLien), sinon pasOrdinaire. Un chemin
// qui n'est pas un lien (ou n'existe pas) est rendu tel quel.
Erreur suivreLiens(const char* chemin, std::string& cible) {
    cible = chemin;
    for (int sauts = 0; sauts < 40; ++sauts) {  // la limite du noyau
        // readlink, sans descripteur, ne fait qu'écarter un nom qui n'est pas un lien.
        char octet;
        if (readlink(cible.c_str(), &octet, 1) < 0) break;
        std::string suivant;
        if (const Erreur lien = lireLien(cible, suivant); lien.quoi != Quoi::absent) {
            if (!reussi(lien)) return lien;
        }
        if (suivant.empty()) break;
        cible = std::move(suivant);
    }
    return {};
}

// suivreLiens, ou `chemin` lui-même au bout d'un lien refusé : un nom à côté duquel
// chercher ou retirer des noms sans rien suivre (unlink, rename ne suivent pas le
// lien qu'ils retirent ou remplacent).
std::string cheminReel(const char* chemin) {
    std::string cible;
    if (!reussi(suivreLiens(chemin, cible))) cible = chemin;
    return cible;
}

// Rien si les liens de `chemin` sont tous au compte du processus ; sinon signale
// « chemin: <cause> » et rend ecriture.
Erreur lienSuivi(const char* chemin) {
    std::string cible;
    Erreur erreur = suivreLiens(chemin, cible);
    if (reussi(erreur)) return {};
    ecrireErreurFormat("%s: %s\n", chemin, erreur.detail.c_str());
    erreur.quoi = Quoi::ecriture;
    return erreur;
}

// Écrit tous les octets ; faux sur la première écriture ratée.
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

// Copie les octets de `source` dans `destination`, créé avec les droits de la
// source et synchronisé. Un échec est signalé avec le nom du fichier en cause
// (`nomSource` pour la lecture) ; `destination` ne reste pas.
Erreur copierOctets(const std::string& source, const char* nomSource,
                    const std::string& destination) {
    // `source` est déjà au bout de ses liens : un lien venu entre-temps n'est pas suivi.
    const int entree = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat etat {};
    if (entree < 0 || fstat(entree, &etat) != 0) {
        const Erreur erreur = echec(nomSource);
        if (entree >= 0) close(entree);
        return erreur;
    }
    const int sortie =
        open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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
    if (!copie) erreur = echec(enCause);
    close(entree);
    if (sortie >= 0 && close(sortie) != 0 && copie) {
        erreur = echec(enCause);
        copie = false;
    }
    if (!copie && sortie >= 0) unlink(destination.c_str());
    return erreur;
}

// Un nom temporaire fixe, à côté du fichier : un reste d'une sauvegarde tuée est
// d'abord retiré (sous le verrou, personne d'autre ne s'en sert).
void libererNom(const std::string& nom) { unlink(nom.c_str()); }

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
std::string copieDejaFaite(const std::string& cible) {
    struct stat fichier {
    }, copie{};
    if (lstat(cible.c_str(), &fichier) != 0) return {};
    for (uint64_t rang = 0;; ++rang) {
        std::string nom = nomDeCopie(cible, rang);
        if (lstat(nom.c_str(), &copie) != 0) return {};
        if (fichier.st_dev == copie.st_dev && fichier.st_ino == copie.st_ino) return nom;
    }
}

// Donne à `temporaire` le premier nom de copie libre de `cible`, rangé dans
// `copie`, sans jamais remplacer un nom : un lien physique, ou, sans liens
// physiques, un renommage qui refuse de remplacer. Un nom apparu entre-temps fait
// prendre le suivant. L'échec est signalé.
Erreur nommerCopie(const std::string& cible, const std::string& temporaire, std::string& copie) {
    for (;;) {
        copie = copieLibre(cible);
        if (link(temporaire.c_str(), copie.c_str()) == 0) return {};
        if (errno == EEXIST) continue;
        if (renameat2(AT_FDCWD, temporaire.c_str(), AT_FDCWD, copie.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno == EEXIST) continue;
        return echec(copie.c_str());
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
Erreur garderAncien(const std::string& cible, const char* chemin, Garde& garde) {
    if (std::string faite = copieDejaFaite(cible); !faite.empty()) {
        garde.nom = std::move(faite);
        return {};
    }
    const std::string temporaire = voisin(cible, Voisin::copieTemporaire);
    libererNom(temporaire);
    if (link(cible.c_str(), temporaire.c_str()) != 0) {
        if (errno == ENOENT) return {};  // plus rien à garder
        // Un système de fichiers sans liens physiques, ou un dossier à la place du
        // fichier : la copie des octets dit la vraie cause, au nom du fichier.
        Erreur copie = copierOctets(cible, chemin, temporaire);
        if (!reussi(copie)) return copie;
    }
    std::string nom;
    Erreur nommee = nommerCopie(cible, temporaire, nom);
    unlink(temporaire.c_str());
    if (reussi(nommee)) garde = {.nom = nom, .faite = true};
    return nommee;
}

// Les droits du fichier remplacé, ou ceux qu'une création ordinaire donnerait.
// Le nouveau fichier est à nous et doit se relire : sans la lecture par son
// propriétaire, la visite suivante ne le chargerait pas, et sa sauvegarde, qui
// ne le relirait pas, ne pourrait plus l'enregistrer.
mode_t droitsVoulus(const std::string& cible) {
    struct stat etat {};
    if (lstat(cible.c_str(), &etat) == 0 && !S_ISLNK(etat.st_mode))
        return (etat.st_mode & 07777) | S_IRUSR;
    return sousMasque(0666);
}

// Synchronise le dossier du fichier renommé : sans cela, une coupure de courant
// pourrait rendre l'ancien nom. Le dossier qui ne s'ouvre pas, ou que le disque
// n'a pas confirmé, est signalé (chacun sa phrase, la cause n'étant pas la même) :
// nonConfirme.
Erreur confirmerNom(const char* chemin, const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    Erreur erreur = synchroniserDossier(dossier);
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

// Crée `nom`, qui doit être libre, avec les droits `droits`. O_EXCL et O_NOFOLLOW :
// c'est toujours un fichier neuf, jamais un lien vers un autre ; fchmod et non le
// mode d'open : l'umask ne doit rien retirer de `droits` (ceux de l'ancien fichier,
// pour un temporaire). Rend le descripteur ; -1 si l'ouverture échoue, -2 si les
// droits ne se posent pas (le nom est alors retiré) ; errno dit pourquoi.
int creerNeuf(const std::string& nom, mode_t droits) {
    const int fd = open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (fchmod(fd, droits) == 0) return fd;
    const int cause = errno;
    close(fd);
    unlink(nom.c_str());
    errno = cause;
    return -2;
}

// Ouvre le temporaire neuf avec ses droits ; -1 après avoir signalé l'échec,
// rangé dans `erreur` : messageOuverture, ou, s'il est nul, « enCause: <cause> ».
int creerTemporaire(const char* chemin, const std::string& temporaire, const char* messageOuverture,
                    const char* enCause, mode_t droits, Erreur& erreur) {
    libererNom(temporaire);
    const int fd = creerNeuf(temporaire, droits);
    if (fd >= 0) return fd;
    if (fd == -2) {
        erreur = echec(chemin);
    } else if (messageOuverture == nullptr) {
        erreur = echec(enCause);
    } else {
        erreur = erreurSysteme(Quoi::ecriture);
        ecrireErreur(messageOuverture);
    }
    return -1;
}

// Ajoute à `fd` les octets de `source` à partir de l'octet `depuis`, jusqu'à sa fin
// telle qu'elle est maintenant, par morceaux : la mémoire ne grandit pas avec le
// fichier. Faux sur échec, errno disant pourquoi.
bool recopierDepuis(const std::string& source, int64_t depuis, int fd) {
    // `source` est déjà au bout de ses liens : un lien venu entre-temps n'est pas suivi.
    const int entree = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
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

// Écrit, synchronise et ferme le temporaire ; l'échec est signalé au nom `chemin`.
// Avec `depuis` (0 ou plus), la fin de `source` à partir de cet octet suit `contenu`.
Erreur remplirTemporaire(const char* chemin, int fd, const std::string& contenu,
                         const std::string& source = {}, int64_t depuis = -1) {
    Erreur erreur;
    if (!ecrireTout(fd, contenu.data(), contenu.size()) ||
        (depuis >= 0 && !recopierDepuis(source, depuis, fd)) || fsync(fd) != 0)
        erreur = echec(chemin);
    // close peut signaler une erreur différée (un système de fichiers réseau).
    if (close(fd) != 0 && reussi(erreur)) erreur = echec(chemin);
    return erreur;
}

// La réécriture sûre ; `garde` dit où l'ancien contenu a été gardé. Sans
// messageOuverture, un temporaire qui ne se crée pas est signalé au nom
// `enCauseOuverture`.
Erreur reecrire(const char* chemin, bool garderCopie, const char* messageOuverture,
                const char* enCauseOuverture, EcrireContenu ecrire, std::optional<mode_t> droits,
                int64_t debutNonLu, std::optional<AvantDeRemplacer> avant, Garde& garde) {
    const std::string cible = cheminReel(chemin);
    Erreur erreur;
    // Au bout d'un lien d'un autre compte, rien n'est écrit ni gardé.
    if (!reussi(erreur = lienSuivi(chemin))) return erreur;
    if (garderCopie && !reussi(erreur = garderAncien(cible, chemin, garde))) return erreur;
    const std::string temporaire = voisin(cible, Voisin::temporaire);
    const int fd = creerTemporaire(chemin, temporaire, messageOuverture, enCauseOuverture,
                                   droits ? *droits : droitsVoulus(cible), erreur);
    if (fd < 0) return erreur;
    std::string contenu;
    ecrire(contenu);
    erreur = remplirTemporaire(chemin, fd, contenu, cible, debutNonLu);
    if (reussi(erreur) && avant) erreur = (*avant)();
    if (reussi(erreur) && rename(temporaire.c_str(), cible.c_str()) != 0) erreur = echec(chemin);
    if (!reussi(erreur)) {
        unlink(temporaire.c_str());
        return erreur;
    }
    return confirmerNom(chemin, cible);
}

}  // namespace

Erreur liensAuCompte(const char* chemin) { return lienSuivi(chemin); }

int ouvrirSansLienEtranger(const char* chemin, int drapeaux, mode_t mode, Erreur& erreur) {
    std::string courant = chemin;
    for (int sauts = 0; sauts <= 40; ++sauts) {  // la limite du noyau
        // O_NOFOLLOW : ce qui s'ouvre n'est jamais un lien qu'on n'a pas examiné.
        const int fd = open(courant.c_str(), drapeaux | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            erreur = {};
            return fd;
        }
        if (errno != ELOOP) {
            erreur = erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
            return -1;
        }
        std::string suivant;
        erreur = lireLien(courant, suivant);
        if (!reussi(erreur)) return -1;
        // Plus un lien : remplacé entre-temps, il est ouvert à nouveau.
        if (!suivant.empty()) courant = std::move(suivant);
    }
    errno = ELOOP;
    erreur = erreurSysteme(Quoi::ouverture);
    return -1;
}

std::FILE* ouvrirEnLecture(const char* chemin, Erreur& erreur) {
    // O_NONBLOCK : l'ouverture d'un tube nommé sans écrivain n'attend pas.
    const int fd = ouvrirSansLienEtranger(chemin, O_RDONLY | O_NONBLOCK, 0, erreur);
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

std::string copieLibre(const std::string& chemin) {
    uint64_t rang = 0;
    // Un lien, même brisé, est un nom pris.
    while (reussi(chercherNom(nomDeCopie(chemin, rang)))) ++rang;
    return nomDeCopie(chemin, rang);
}

Erreur reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                       EcrireContenu ecrire, std::optional<mode_t> droits, int64_t debutNonLu,
                       std::optional<AvantDeRemplacer> avant) {
    Garde garde;
    return reecrire(chemin, garderCopie, messageOuverture, "fopen", ecrire, droits, debutNonLu,
                    avant, garde);
}

Erreur remplacerEnGardant(const char* chemin, EcrireContenu ecrire, std::optional<mode_t> droits,
                          std::string& copie, std::optional<AvantDeRemplacer> avant) {
    Garde garde;
    // Un temporaire qui ne se crée pas est dit au nom du fichier, comme tout autre échec.
    const Erreur erreur = reecrire(chemin, true, nullptr, chemin, ecrire, droits, -1, avant, garde);
    // Rien n'est remplacé : la copie que cet appel a faite n'a plus lieu d'être.
    const bool remplace = erreur.quoi != Quoi::ecriture && erreur.quoi != Quoi::verrouPerdu;
    if (!remplace && garde.faite) {
        unlink(garde.nom.c_str());
        garde.nom.clear();
    }
    copie = garde.nom;
    return erreur;
}

Erreur lireOctets(const char* chemin, std::string& octets) {
    Erreur erreur;
    std::FILE* fichier = ouvrirEnLecture(chemin, erreur);
    if (fichier == nullptr) return erreur;
    octets.clear();
    char tampon[8192];
    size_t lus;
    while ((lus = std::fread(tampon, 1, sizeof tampon, fichier)) > 0) octets.append(tampon, lus);
    if (std::ferror(fichier)) erreur = erreurSysteme(Quoi::lecture);  // avant fclose
    std::fclose(fichier);
    return erreur;
}

Erreur ecrireFichierNeuf(const std::string& chemin, const char* dit, const std::string& octets,
                         mode_t droits) {
    // Les mêmes pas que le temporaire d'une réécriture, sans rien retirer avant :
    // le nom doit être libre.
    const int fd = creerNeuf(chemin, droits);
    if (fd < 0) return echec(dit);
    const Erreur erreur = remplirTemporaire(dit, fd, octets);
    if (!reussi(erreur)) unlink(chemin.c_str());
    return erreur;
}

mode_t sousMasque(mode_t droits) {
    // L'umask ne se lit qu'en le changeant : il est aussitôt remis.
    const mode_t masque = umask(0);
    umask(masque);
    return droits & ~masque;
}

Erreur synchroniserDossier(const std::string& dossier) {
    const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return erreurSysteme(Quoi::ouverture);
    Erreur erreur;
    // Un système de fichiers qui ne synchronise pas ses dossiers (EINVAL) n'a rien à faire.
    if (fsync(fd) != 0 && errno != EINVAL) erreur = erreurSysteme(Quoi::nonConfirme);
    close(fd);
    return erreur;
}

Erreur creerDossier(const std::string& chemin) {
    if (mkdir(chemin.c_str(), 0777) != 0) return erreurSysteme(Quoi::ecriture);
    return {};
}

Erreur changerDeDossier(const char* dossier) {
    if (chdir(dossier) != 0) return erreurSysteme(Quoi::ouverture);
    return {};
}

std::string dossierCourant() {
    char chemin[4096];
    return getcwd(chemin, sizeof chemin) != nullptr ? std::string(chemin) : std::string();
}

Erreur entrerDans(const std::string& dossier, DossierQuitte& quitte) {
    const int courant = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (courant < 0) return erreurSysteme(Quoi::ouverture);
    if (const Erreur erreur = changerDeDossier(dossier.c_str()); !reussi(erreur)) {
        close(courant);
        return erreur;
    }
    quitte.descripteur = courant;
    return {};
}

Erreur revenir(DossierQuitte& quitte) {
    Erreur erreur;
    if (fchdir(quitte.descripteur) != 0) erreur = erreurSysteme(Quoi::ouverture);
    close(quitte.descripteur);
    quitte.descripteur = -1;
    return erreur;
}

Erreur modeDe(const char* chemin, mode_t& mode) {
    std::string cible;
    if (const Erreur lien = suivreLiens(chemin, cible); !reussi(lien)) return lien;
    struct stat etat {};
    if (lstat(cible.c_str(), &etat) != 0)
        return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
    mode = etat.st_mode;
    return {};
}

bool memeObjet(const std::string& a, const std::string& b) {
    struct stat etatA {
    }, etatB{};
    return stat(a.c_str(), &etatA) == 0 && stat(b.c_str(), &etatB) == 0 &&
           etatA.st_dev == etatB.st_dev && etatA.st_ino == etatB.st_ino;
}

Erreur essayerEnEcriture(const char* chemin) {
    Erreur erreur;
    const int fd = ouvrirSansLienEtranger(chemin, O_RDWR | O_NOCTTY | O_NONBLOCK, 0, erreur);
    if (fd < 0) {
        erreur.quoi = Quoi::ouverture;
        return erreur;
    }
    close(fd);
    return {};
}

Erreur dossierModifiable(const char* dossier) {
    if (access(dossier, W_OK | X_OK) != 0) return erreurSysteme(Quoi::ouverture);
    return {};
}

Erreur chercherNom(const std::string& nom) {
    struct stat etat {};
    if (lstat(nom.c_str(), &etat) == 0) return {};
    return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
}

Erreur creerDossierVoisin(const std::string& cible, std::string& dossier) {
    dossier = cible + ".XXXXXX";
    return mkdtemp(dossier.data()) != nullptr ? Erreur{} : erreurSysteme(Quoi::ecriture);
}

Erreur mettreDossierEnPlace(const std::string& dossier, const std::string& cible) {
    // Par un descripteur : un lien mis entre-temps à la place du dossier n'est pas suivi.
    if (const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        fd >= 0) {
        fchmod(fd, sousMasque(0777));
        close(fd);
    }
    if (renameat2(AT_FDCWD, dossier.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) != 0)
        return erreurSysteme(Quoi::ecriture);
    return {};
}

void retirerDossier(const std::string& dossier, std::span<const char* const> noms) {
    for (const char* nom : noms) unlink((dossier + "/" + nom).c_str());
    rmdir(dossier.c_str());
}

std::array<std::string, 2> nomsTemporaires(const char* chemin) {
    // Au bout d'un lien refusé, rien n'est à nous : ceux d'à côté du lien seulement.
    const std::string cible = cheminReel(chemin);
    return {voisin(cible, Voisin::temporaire), voisin(cible, Voisin::copieTemporaire)};
}

void supprimerTemporairesRestes(const char* chemin) {
    for (const std::string& reste : nomsTemporaires(chemin)) unlink(reste.c_str());
}

Erreur ouvrirFichier(const char* chemin, FichierOuvert& fichier, mode_t& droits) {
    Erreur erreur;
    fichier.flux = ouvrirEnLecture(chemin, erreur);
    if (fichier.flux == nullptr) return erreur;
    // Les droits du nom : une sauvegarde qui l'aurait remplacé entre-temps lui a
    // donné ceux du fichier ouvert.
    mode_t mode = 0;
    if (const Erreur etat = modeDe(chemin, mode); !reussi(etat)) {
        fermer(fichier);
        return etat;
    }
    droits = mode & 07777;
    return {};
}

void fermer(FichierOuvert& fichier) {
    if (fichier.flux != nullptr) std::fclose(fichier.flux);
    fichier.flux = nullptr;
}

Erreur copierFichier(FichierOuvert& source, const char* nomSource, const std::string& destination,
                     const char* dit, mode_t droits) {
    const int sortie = creerNeuf(destination, droits);
    if (sortie < 0) return echec(dit);
    const char* enCause = dit;
    char tampon[65536];
    size_t lus;
    bool copie = true;
    while (copie && (lus = std::fread(tampon, 1, sizeof tampon, source.flux)) > 0)
        copie = ecrireTout(sortie, tampon, lus);
    if (copie && std::ferror(source.flux)) {
        copie = false;
        enCause = nomSource;
    }
    copie = copie && fsync(sortie) == 0;
    Erreur erreur;
    if (!copie) erreur = echec(enCause);
    if (close(sortie) != 0 && copie) {
        erreur = echec(dit);
        copie = false;
    }
    if (!copie) unlink(destination.c_str());
    return erreur;
}

std::string nomRestaure(const char* chemin) { return voisin(cheminReel(chemin), Voisin::restaure); }

Erreur installerEnGardant(const char* chemin, const std::string& prepare, std::string& copie) {
    const std::string cible = cheminReel(chemin);
    Garde garde;
    if (const Erreur gardee = garderAncien(cible, chemin, garde); !reussi(gardee)) return gardee;
    copie = garde.nom;
    if (rename(prepare.c_str(), cible.c_str()) != 0) return echec(chemin);
    return confirmerNom(chemin, cible);
}

Erreur retirerFichier(const std::string& nom) {
    if (unlink(nom.c_str()) != 0 && errno != ENOENT) return erreurSysteme(Quoi::ecriture);
    return {};
}

Erreur etatDe(const std::string& nom, bool suivre, EtatNom& etat) {
    // Suivre, c'est suivre les seuls liens du compte du processus.
    std::string cible = nom;
    if (suivre) {
        if (const Erreur lien = suivreLiens(nom.c_str(), cible); !reussi(lien)) return lien;
    }
    struct stat lu {};
    if (lstat(cible.c_str(), &lu) != 0)
        return erreurSysteme(errno == ENOENT ? Quoi::absent : Quoi::ouverture);
    etat = {.mode = lu.st_mode, .proprietaire = lu.st_uid};
    return {};
}

uid_t utilisateur() { return geteuid(); }

namespace {

// Les noms du dossier `dossier` (sans « . » ni « .. ») ; rien s'il ne se lit pas.
std::vector<std::string> nomsDe(const std::string& dossier) {
    std::vector<std::string> noms;
    DIR* flux = opendir(dossier.c_str());
    if (flux == nullptr) return noms;
    while (const dirent* entree = readdir(flux)) {
        const std::string_view nom = entree->d_name;
        if (nom != "." && nom != "..") noms.emplace_back(nom);
    }
    closedir(flux);
    return noms;
}

// Le rang de copie du nom `nom` de `fichier` : 0 pour « .bak », N pour « .bak.N » ;
// -1 pour un autre nom.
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

// Le nom de `chemin` sans son dossier.
std::string_view nomSeul(const std::string& chemin) {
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
    const size_t garde = std::min(nom.size(), static_cast<size_t>(NAME_MAX) - ATELIER.size() - 6);
    const size_t barre = cible.rfind('/');
    const std::string dossier = barre == std::string::npos ? "" : cible.substr(0, barre + 1);
    return dossier + std::string(nom.substr(0, garde)) + std::string(ATELIER);
}

}  // namespace

std::vector<CopieGardee> copiesGardees(const char* chemin) {
    const std::string cible = cheminReel(chemin);
    const std::string dossier = dossierDe(cible);
    const std::string_view fichier = nomSeul(cible);
    std::vector<std::pair<int64_t, CopieGardee>> trouvees;
    for (const std::string& nom : nomsDe(dossier)) {
        const int64_t rang = rangDeCopie(nom, fichier);
        struct stat etat {};
        if (rang < 0 || lstat((dossier + nom).c_str(), &etat) != 0) continue;
        trouvees.push_back({rang, {.nom = dossier + nom, .date = etat.st_mtime}});
    }
    std::sort(trouvees.begin(), trouvees.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CopieGardee> copies;
    for (auto& [rang, copie] : trouvees) copies.push_back(std::move(copie));
    return copies;
}

Erreur creerAtelier(const std::string& cible, Atelier& atelier) {
    atelier.nom = debutAtelier(cible) + "XXXXXX";
    if (mkdtemp(atelier.nom.data()) == nullptr) return erreurSysteme(Quoi::ecriture);
    // Un système de fichiers qui refuse ce verrou laisse l'atelier sans : le
    // prochain ne saura pas s'il sert encore, et le nommera sans le retirer.
    atelier.descripteur = open(atelier.nom.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (atelier.descripteur >= 0 && flock(atelier.descripteur, LOCK_SH | LOCK_NB) != 0) {
        close(atelier.descripteur);
        atelier.descripteur = -1;
    }
    return {};
}

void quitterAtelier(Atelier& atelier) {
    if (atelier.descripteur >= 0) close(atelier.descripteur);
    atelier.descripteur = -1;
}

void retirerAteliersAbandonnes(const std::string& cible, RetirerAtelier retirer, DireAtelier dire) {
    const std::string debut = debutAtelier(cible);
    const std::string_view prefixe = nomSeul(debut);
    const std::string dossier = debut.substr(0, debut.size() - prefixe.size());
    for (const std::string& nom : nomsDe(dossier.empty() ? "." : dossier)) {
        // Le reste est celui de mkdtemp : six lettres ou chiffres.
        if (nom.size() != prefixe.size() + 6 || nom.compare(0, prefixe.size(), prefixe) != 0 ||
            !std::all_of(nom.begin() + static_cast<ptrdiff_t>(prefixe.size()), nom.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        const std::string atelier = dossier + nom;
        const int fd = open(atelier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // pas un dossier : pas un atelier
        // Tenu par un processus vivant, il sert : on n'y touche pas. Un verrou
        // refusé pour une autre raison ne dit rien : il est nommé, pas retiré.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            dire(atelier, retirer(atelier));
        } else if (errno != EWOULDBLOCK) {
            dire(atelier, false);
        }
        close(fd);
    }
}

bool memesOctets(const std::string& a, const std::string& b) {
    Erreur erreur;
    std::FILE* fa = ouvrirEnLecture(a.c_str(), erreur);
    std::FILE* fb = fa == nullptr ? nullptr : ouvrirEnLecture(b.c_str(), erreur);
    bool memes = fa != nullptr && fb != nullptr;
    char tamponA[32768], tamponB[32768];
    while (memes) {
        const size_t na = std::fread(tamponA, 1, sizeof tamponA, fa);
        const size_t nb = std::fread(tamponB, 1, sizeof tamponB, fb);
        memes = na == nb && std::memcmp(tamponA, tamponB, na) == 0 && !std::ferror(fa) &&
                !std::ferror(fb);
        if (na == 0) break;
    }
    if (fa != nullptr) std::fclose(fa);
    if (fb != nullptr) std::fclose(fb);
    return memes;
}

Erreur prendreCompteDuDossier(const char* dossier) {
    if (geteuid() != 0) return {};
    struct stat etat {};
    if (stat(dossier, &etat) != 0) return erreurSysteme(Quoi::ouverture);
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
