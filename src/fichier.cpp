#include "fichier.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sortie.h"
#include "table.h"

namespace {

constexpr const char* PAS_ORDINAIRE = "pas un fichier ordinaire";

// Les noms qu'une sauvegarde crée à côté d'un fichier de données, et nul autre :
// son temporaire, sa copie, le temporaire de sa copie. Fixes, ils ne servent que
// sous le verrou des sauvegardes ; une sauvegarde tuée en laisse au plus un, que
// la suivante retire (supprimerTemporairesRestes).
enum class Voisin { temporaire, copie, copieTemporaire };
constexpr std::string_view SUFFIXES[] = {".tmp", ".bak", ".bak.tmp"};

std::string voisin(const std::string& cible, Voisin quel) {
    return cible + std::string(SUFFIXES[static_cast<int>(quel)]);
}

// Lu par read() directement, comme l'entrée standard : un seul chemin des
// octets du système au programme.
ssize_t lireDescripteur(void* cookie, char* tampon, size_t taille) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    ssize_t n;
    do {
        n = read(fd, tampon, taille);
    } while (n < 0 && errno == EINTR);
    return n;
}

int fermerDescripteur(void* cookie) {
    return close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

// Un flux de lecture sur `fd`, qu'il possède ; nullptr (fd fermé) sans mémoire.
std::FILE* fluxDeLecture(int fd) {
    std::FILE* fichier = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "r",
                                     {lireDescripteur, nullptr, nullptr, fermerDescripteur});
    if (fichier == nullptr) {
        const int cause = errno;
        close(fd);
        errno = cause;
    }
    return fichier;
}

void signalerRefus(const char* chemin, Refus refus, const std::string& cause) {
    if (refus == Refus::dossier || refus == Refus::pasOrdinaire) {
        ecrireErreurFormat("%s: %s\n", chemin, cause.c_str());
    } else {
        ecrireErreurFormat("fopen: %s\n", cause.c_str());
    }
}

// L'arrêt d'un chargement, vu de la dernière lecture.
Arret arretDe(Lecture arret) {
    switch (arret) {
        case Lecture::fin:
            return Arret::fin;
        case Lecture::valeur:  // un enregistrement complet au-delà de la capacité
            return Arret::plein;
        case Lecture::refus:
        case Lecture::tropLong:
            return Arret::illisible;
        case Lecture::erreur:
            break;
    }
    return Arret::echec;
}

// Signale pourquoi le chargement s'est arrêté avant la fin (sur l'erreur standard
// ou dans `bilan`) et rend le nombre de lignes chargées, -1 sur une erreur de
// lecture. `ligne` : celle où commence l'enregistrement qui l'a arrêté.
int32_t finirChargement(const char* chemin, Lecture lecture, int64_t ligne, int32_t nb,
                        bool& garderCopie, BilanChargement* bilan) {
    const Arret arret = arretDe(lecture);
    if (arret == Arret::fin) return nb;
    garderCopie = true;
    if (bilan != nullptr) {
        *bilan = {.arret = arret, .ligne = ligne, .enregistrement = nb + 1, .cause = {}};
        if (arret == Arret::echec) bilan->cause = std::strerror(errno);
    } else if (arret == Arret::plein) {
        ecrireErreur("Tableau plein");
    } else if (arret == Arret::illisible) {
        ecrireErreurFormat(
            "Attention : %s : enregistrement %d illisible, la suite du fichier est ignorée.\n",
            chemin, nb + 1);
    } else {
        rapportErreurSysteme(chemin);
    }
    return arret == Arret::echec ? -1 : nb;
}

// Le dossier d'un chemin, barre finale comprise ; « ./ » pour un nom sans dossier.
std::string dossierDe(const std::string& fichier) {
    const size_t barre = fichier.rfind('/');
    return barre == std::string::npos ? std::string("./") : fichier.substr(0, barre + 1);
}

// Le nom d'un chemin, sans son dossier.
std::string nomDe(const std::string& fichier) {
    const size_t barre = fichier.rfind('/');
    return barre == std::string::npos ? fichier : fichier.substr(barre + 1);
}

// Le fichier que `chemin` désigne au bout de ses liens symboliques : c'est lui
// que la sauvegarde remplace, si bien qu'un lien reste un lien. Une cible
// relative l'est au dossier du lien. Un chemin qui n'est pas un lien (ou
// n'existe pas) est rendu tel quel.
std::string cheminReel(const char* chemin) {
    std::string courant = chemin;
    for (int sauts = 0; sauts < 40; ++sauts) {  // la limite du noyau
        char lien[4096];
        const ssize_t n = readlink(courant.c_str(), lien, sizeof lien);
        if (n <= 0 || static_cast<size_t>(n) == sizeof lien) break;
        std::string suivant(lien, static_cast<size_t>(n));
        if (suivant.front() != '/') suivant = dossierDe(courant) + suivant;
        courant = suivant;
    }
    return courant;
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
bool copierOctets(const std::string& source, const char* nomSource,
                  const std::string& destination) {
    const int entree = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat etat {};
    if (entree < 0 || fstat(entree, &etat) != 0) {
        rapportErreurSysteme(nomSource);
        if (entree >= 0) close(entree);
        return false;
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
    if (!copie) rapportErreurSysteme(enCause);
    close(entree);
    if (sortie >= 0 && close(sortie) != 0 && copie) {
        rapportErreurSysteme(enCause);
        copie = false;
    }
    if (!copie && sortie >= 0) unlink(destination.c_str());
    return copie;
}

// Un nom temporaire fixe, à côté du fichier : un reste d'une sauvegarde tuée est
// d'abord retiré (sous le verrou, personne d'autre ne s'en sert).
void libererNom(const std::string& nom) { unlink(nom.c_str()); }

// Garde l'ancien contenu en « .bak » : un lien physique (ou, sans liens
// physiques, une copie) sous « .bak.tmp », renommé sur la copie ; à aucun moment
// le fichier de données ni une copie complète ne manquent.
bool garderAncien(const std::string& cible, const char* chemin) {
    const std::string copie = voisin(cible, Voisin::copie);
    const std::string temporaire = voisin(cible, Voisin::copieTemporaire);
    libererNom(temporaire);
    if (link(cible.c_str(), temporaire.c_str()) != 0) {
        if (errno == ENOENT) return true;  // plus rien à garder
        // Un système de fichiers sans liens physiques, ou un dossier à la place du
        // fichier : la copie des octets dit la vraie cause, au nom du fichier.
        if (!copierOctets(cible, chemin, temporaire)) return false;
    }
    const bool renommee = rename(temporaire.c_str(), copie.c_str()) == 0;
    if (!renommee) rapportErreurSysteme(copie.c_str());
    // Renommer sur une copie qui était déjà un autre nom du même fichier ne fait
    // rien et réussit : le nom temporaire resterait.
    unlink(temporaire.c_str());
    return renommee;
}

// Les droits du fichier remplacé, ou ceux qu'une création ordinaire donnerait.
// Le nouveau fichier est à nous et doit se relire : sans la lecture par son
// propriétaire, la visite suivante ne le chargerait pas et remplacerait par lui
// la copie « .bak », seule à garder l'ancien contenu.
mode_t droitsVoulus(const std::string& cible) {
    struct stat etat {};
    if (stat(cible.c_str(), &etat) == 0) return (etat.st_mode & 07777) | S_IRUSR;
    mode_t masque = umask(0);
    umask(masque);
    return 0666 & ~masque;
}

// Synchronise le dossier du fichier renommé : sans cela, une coupure de courant
// pourrait rendre l'ancien nom. Un système de fichiers qui ne synchronise pas
// ses dossiers (EINVAL) n'a rien à faire. Faux, après l'avoir signalé, si le
// disque ne l'a pas confirmé.
bool synchroniserDossier(const char* chemin, const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synchronise = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
    if (!synchronise)
        ecrireErreurFormat(
            "%s est enregistré, mais le disque n'a pas confirmé son nouveau nom (%s : %s) : "
            "après une coupure de courant, l'ancien contenu pourrait revenir.\n",
            chemin, dossier.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return synchronise;
}

// Ouvre le temporaire neuf avec ses droits ; -1 après avoir signalé
// l'échec.
int creerTemporaire(const char* chemin, const std::string& temporaire, const char* messageOuverture,
                    mode_t droits) {
    libererNom(temporaire);
    // O_EXCL et O_NOFOLLOW : le nom est toujours un fichier neuf, jamais un lien
    // vers un autre.
    const int fd =
        open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (messageOuverture != nullptr) {
            ecrireErreur(messageOuverture);
        } else {
            rapportErreurSysteme("fopen");
        }
        return -1;
    }
    // fchmod et non le mode d'open : l'umask ne doit pas retirer les droits de
    // l'ancien fichier.
    if (fchmod(fd, droits) != 0) {
        rapportErreurSysteme(chemin);
        close(fd);
        unlink(temporaire.c_str());
        return -1;
    }
    return fd;
}

// Écrit, synchronise et ferme le temporaire ; faux après avoir signalé l'échec.
bool remplirTemporaire(const char* chemin, int fd, const std::string& contenu) {
    bool ecrit = ecrireTout(fd, contenu.data(), contenu.size()) && fsync(fd) == 0;
    if (!ecrit) rapportErreurSysteme(chemin);
    // close peut signaler une erreur différée (un système de fichiers réseau).
    if (close(fd) != 0 && ecrit) {
        rapportErreurSysteme(chemin);
        ecrit = false;
    }
    return ecrit;
}

// Le nom d'un temporaire resté à côté de `base` : les nôtres, qu'une sauvegarde
// tuée peut laisser ; ceux des versions précédentes, « base.XXXXXX » (mkstemp :
// six lettres ou chiffres) et « base.bak.<chiffres> ».
bool temporaireReste(std::string_view nom, std::string_view base) {
    if (nom.size() <= base.size() + 1 || nom.substr(0, base.size()) != base ||
        nom[base.size()] != '.')
        return false;
    const std::string_view fin = nom.substr(base.size());
    if (fin == SUFFIXES[static_cast<int>(Voisin::temporaire)] ||
        fin == SUFFIXES[static_cast<int>(Voisin::copieTemporaire)])
        return true;
    const std::string_view suite = fin.substr(1);
    const auto tous = [](std::string_view texte, int (*classe)(int)) {
        for (char c : texte)
            if (classe(static_cast<unsigned char>(c)) == 0) return false;
        return true;
    };
    if (suite.size() == 6 && tous(suite, isalnum)) return true;
    constexpr std::string_view BAK = "bak.";
    return suite.size() > BAK.size() && suite.substr(0, BAK.size()) == BAK &&
           tous(suite.substr(BAK.size()), isdigit);
}

}  // namespace

std::FILE* ouvrirEnLecture(const char* chemin, Refus& refus, std::string& cause) {
    // O_NONBLOCK : l'ouverture d'un tube nommé sans écrivain n'attend pas.
    const int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat etat {};
    if (fd < 0 || fstat(fd, &etat) != 0) {
        refus = fd < 0 && errno == ENOENT ? Refus::absent : Refus::ouverture;
        cause = std::strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    if (!S_ISREG(etat.st_mode)) {
        refus = S_ISDIR(etat.st_mode) ? Refus::dossier : Refus::pasOrdinaire;
        cause = refus == Refus::dossier ? std::strerror(EISDIR) : PAS_ORDINAIRE;
        close(fd);
        return nullptr;
    }
    std::FILE* fichier = fluxDeLecture(fd);
    refus = fichier == nullptr ? Refus::ouverture : Refus::aucun;
    if (fichier == nullptr) cause = std::strerror(errno);
    return fichier;
}

int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie,
                     LireEnregistrement lireUn, RangerLigne ranger, BilanChargement* bilan) {
    garderCopie = false;
    Refus refus = Refus::aucun;
    std::string raison;
    std::FILE* fichier = ouvrirEnLecture(chemin, refus, raison);
    if (fichier == nullptr) {
        // Un fichier présent mais illisible ne doit pas être écrasé sans copie.
        garderCopie = refus != Refus::absent;
        if (bilan != nullptr) {
            *bilan = {.arret = Arret::echec, .ligne = 0, .enregistrement = 0, .cause = raison};
        } else {
            signalerRefus(chemin, refus, raison);
        }
        return -1;
    }
    return chargerDepuis(fichier, chemin, capacite, garderCopie, lireUn, ranger, bilan);
}

int32_t chargerDepuis(std::FILE* fichier, const char* chemin, int32_t capacite, bool& garderCopie,
                      LireEnregistrement lireUn, RangerLigne ranger, BilanChargement* bilan) {
    capacite = bornerLignes(capacite);
    Flux flux{.fichier = fichier, .reste = {}, .jetonsEntiers = true};
    if (bilan != nullptr) *bilan = {};
    int32_t nb = 0;
    Lecture issue;
    // La capacité n'est testée qu'après un enregistrement complet : un fichier
    // d'exactement `capacite` enregistrements se charge sans message. La marque,
    // remise à 0 avant chaque enregistrement, garde la ligne de son premier jeton.
    while ((issue = lireUn(flux)) == Lecture::valeur && nb < capacite) {
        ranger(nb);
        ++nb;
        flux.ligneMarquee = 0;
    }
    // Avant fclose, qui changerait errno.
    nb = finirChargement(chemin, issue, flux.ligneMarquee, nb, garderCopie, bilan);
    std::fclose(fichier);
    return nb;
}

std::string copieLibre(const std::string& chemin) {
    std::string nom = voisin(chemin, Voisin::copie);
    const size_t base = nom.size();
    struct stat etat {};
    // lstat : un lien, même brisé, est un nom pris.
    for (uint64_t n = 1; lstat(nom.c_str(), &etat) == 0; ++n) {
        nom.resize(base);
        nom += '.';
        nom += std::to_string(n);
    }
    return nom;
}

Ecriture reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                         EcrireContenu ecrire, std::optional<mode_t> droits) {
    const std::string cible = cheminReel(chemin);
    if (garderCopie && !garderAncien(cible, chemin)) return Ecriture::ratee;
    const std::string temporaire = voisin(cible, Voisin::temporaire);
    const int fd = creerTemporaire(chemin, temporaire, messageOuverture,
                                   droits ? *droits : droitsVoulus(cible));
    if (fd < 0) return Ecriture::ratee;
    std::string contenu;
    ecrire(contenu);
    if (!remplirTemporaire(chemin, fd, contenu)) {
        unlink(temporaire.c_str());
        return Ecriture::ratee;
    }
    if (rename(temporaire.c_str(), cible.c_str()) != 0) {
        rapportErreurSysteme(chemin);
        unlink(temporaire.c_str());
        return Ecriture::ratee;
    }
    return synchroniserDossier(chemin, cible) ? Ecriture::faite : Ecriture::nonConfirmee;
}

void supprimerTemporairesRestes(const char* chemin) {
    const std::string cible = cheminReel(chemin);
    const std::string dossier = dossierDe(cible);
    const std::string base = nomDe(cible);
    DIR* entrees = opendir(dossier.c_str());
    if (entrees == nullptr) return;
    while (const dirent* entree = readdir(entrees)) {
        if (temporaireReste(entree->d_name, base)) unlink((dossier + entree->d_name).c_str());
    }
    closedir(entrees);
}
