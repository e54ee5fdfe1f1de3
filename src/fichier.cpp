#include "fichier.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "sortie.h"
#include "table.h"

namespace {

// Signale pourquoi le chargement s'est arrêté avant la fin et rend le nombre de
// lignes chargées, -1 sur une erreur de lecture.
int32_t finirChargement(const char* chemin, Lecture arret, int32_t nb, bool& garderCopie,
                        bool avertir) {
    switch (arret) {
        case Lecture::fin:
            break;
        case Lecture::valeur:  // un enregistrement complet au-delà de la capacité
            if (avertir) ecrireErreur("Tableau plein");
            garderCopie = true;
            break;
        case Lecture::refus:
            if (avertir)
                ecrireErreurFormat(
                    "Attention : %s : enregistrement %d illisible, la suite du fichier est "
                    "ignorée.\n",
                    chemin, nb + 1);
            garderCopie = true;
            break;
        case Lecture::erreur:
            if (avertir) rapportErreurSysteme(chemin);
            garderCopie = true;
            nb = -1;
            break;
    }
    return nb;
}

struct Remplacement {
    std::string cible;  // le fichier remplacé, au bout des liens symboliques
    std::FILE* fichier;
    std::string temporaire;
};

std::string dossierDe(const std::string& fichier) {
    const size_t barre = fichier.rfind('/');
    return barre == std::string::npos ? "." : fichier.substr(0, barre + 1);
}

// Le fichier que `chemin` désigne au bout de ses liens symboliques : c'est lui
// que la sauvegarde remplace, si bien qu'un lien reste un lien. Un chemin qui
// n'est pas un lien (ou n'existe pas) est rendu tel quel.
std::string cheminReel(const char* chemin) {
    std::string courant = chemin;
    for (int sauts = 0; sauts < 40; ++sauts) {  // la limite du noyau
        char lien[4096];
        const ssize_t n = readlink(courant.c_str(), lien, sizeof lien);
        if (n < 0 || static_cast<size_t>(n) == sizeof lien) break;
        std::string suivant(lien, static_cast<size_t>(n));
        if (suivant.front() != '/') suivant = dossierDe(courant) + suivant;
        courant = suivant;
    }
    return courant;
}

// Copie les octets de `source` dans `destination`, créé avec les droits de la
// source. Un échec est signalé avec le nom du fichier en cause (`nomSource` pour
// la lecture) ; `destination` ne reste pas.
bool copierOctets(const std::string& source, const char* nomSource,
                  const std::string& destination) {
    const int entree = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat etat {};
    if (entree < 0 || fstat(entree, &etat) != 0) {
        rapportErreurSysteme(nomSource);
        if (entree >= 0) close(entree);
        return false;
    }
    const int sortie =
        open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, etat.st_mode & 07777);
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
        for (ssize_t ecrits = 0, n = 0; copie && ecrits < lus; ecrits += n) {
            n = write(sortie, tampon + ecrits, static_cast<size_t>(lus - ecrits));
            copie = n > 0;
        }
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

// Garde l'ancien contenu en « .bak » : un lien physique (ou, sans liens
// physiques, une copie) sous un nom temporaire, renommé sur la copie ; à aucun
// moment le fichier de données ni une copie complète ne manquent.
bool garderAncien(const std::string& cible, const char* chemin) {
    const std::string copie = cible + ".bak";
    const std::string temporaire = copie + "." + std::to_string(getpid());
    unlink(temporaire.c_str());
    if (link(cible.c_str(), temporaire.c_str()) != 0) {
        if (errno == ENOENT) return true;  // plus rien à garder
        // Un système de fichiers sans liens physiques, ou un dossier à la place du
        // fichier : la copie des octets dit la vraie cause, au nom du fichier.
        if (!copierOctets(cible, chemin, temporaire)) return false;
    }
    const bool renommee = std::rename(temporaire.c_str(), copie.c_str()) == 0;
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

bool abandonner(const char* chemin, Remplacement& remplacement) {
    rapportErreurSysteme(chemin);
    if (remplacement.fichier != nullptr) std::fclose(remplacement.fichier);
    remplacement.fichier = nullptr;
    unlink(remplacement.temporaire.c_str());
    return false;
}

// Synchronise le dossier du fichier renommé : sans cela, une coupure de courant
// pourrait rendre l'ancien nom. Un système de fichiers qui ne synchronise pas
// ses dossiers (EINVAL) n'a rien à faire.
bool synchroniserDossier(const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synchronise = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
    if (!synchronise) rapportErreurSysteme(dossier.c_str());
    if (fd >= 0) close(fd);
    return synchronise;
}

// Ouvre le temporaire voisin du fichier remplacé, après avoir gardé la copie
// demandée. Faux sur tout échec, rien n'étant changé.
bool commencerRemplacement(const char* chemin, bool garderCopie, const char* messageOuverture,
                           Remplacement& remplacement, std::optional<mode_t> droits) {
    remplacement.cible = cheminReel(chemin);
    if (garderCopie && !garderAncien(remplacement.cible, chemin)) return false;
    remplacement.fichier = nullptr;
    remplacement.temporaire = remplacement.cible + ".XXXXXX";
    int fd = mkstemp(remplacement.temporaire.data());
    if (fd < 0) {
        if (messageOuverture != nullptr) {
            ecrireErreur(messageOuverture);
        } else {
            rapportErreurSysteme("fopen");
        }
        return false;
    }
    if (fchmod(fd, droits ? *droits : droitsVoulus(remplacement.cible)) != 0 ||
        (remplacement.fichier = fdopen(fd, "w")) == nullptr) {
        int cause = errno;
        close(fd);
        errno = cause;
        return abandonner(chemin, remplacement);
    }
    return true;
}

// Vide, synchronise et ferme le temporaire, le renomme sur le fichier remplacé,
// puis synchronise le dossier ; sur échec (ou si `ecrit` est faux), supprime le
// temporaire.
bool terminerRemplacement(const char* chemin, Remplacement& remplacement, bool ecrit) {
    // fclose signale aussi les erreurs différées, un disque plein par exemple.
    if (!ecrit || std::fflush(remplacement.fichier) != 0 ||
        fsync(fileno(remplacement.fichier)) != 0)
        return abandonner(chemin, remplacement);
    std::FILE* fichier = remplacement.fichier;
    remplacement.fichier = nullptr;
    if (std::fclose(fichier) != 0 ||
        std::rename(remplacement.temporaire.c_str(), remplacement.cible.c_str()) != 0)
        return abandonner(chemin, remplacement);
    return synchroniserDossier(remplacement.cible);
}

}  // namespace

int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie,
                     LireEnregistrement lireUn, RangerLigne ranger, bool avertir) {
    garderCopie = false;
    std::FILE* fichier = std::fopen(chemin, "r");
    if (fichier == nullptr) {
        // Un fichier présent mais illisible ne doit pas être écrasé sans copie.
        garderCopie = errno != ENOENT;
        if (avertir) rapportErreurSysteme("fopen");
        return -1;
    }
    return chargerDepuis(fichier, chemin, capacite, garderCopie, lireUn, ranger, avertir);
}

int32_t chargerDepuis(std::FILE* fichier, const char* chemin, int32_t capacite, bool& garderCopie,
                      LireEnregistrement lireUn, RangerLigne ranger, bool avertir) {
    capacite = bornerLignes(capacite);
    Flux flux{fichier, {}, 0, true};
    int32_t nb = 0;
    Lecture issue;
    // La capacité n'est testée qu'après un enregistrement complet : un fichier
    // d'exactement `capacite` enregistrements se charge sans message.
    while ((issue = lireUn(flux)) == Lecture::valeur && nb < capacite) {
        ranger(nb);
        ++nb;
    }
    // Avant fclose, qui changerait errno.
    nb = finirChargement(chemin, issue, nb, garderCopie, avertir);
    std::fclose(fichier);
    return nb;
}

bool reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                     EcrireContenu ecrire, std::optional<mode_t> droits) {
    Remplacement remplacement{};
    if (!commencerRemplacement(chemin, garderCopie, messageOuverture, remplacement, droits))
        return false;
    return terminerRemplacement(chemin, remplacement, ecrire(remplacement.fichier));
}

int verrouillerDossier(const char* dossier) {
    const int verrou = open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (verrou < 0) return -1;
    if (flock(verrou, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        // Une autre session sauvegarde : ce qui est écrit reste visible pendant l'attente.
        viderSortie();
        while (flock(verrou, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return verrou;
}

void deverrouillerDossier(int verrou) {
    if (verrou >= 0) close(verrou);  // la fermeture rend le verrou
}
