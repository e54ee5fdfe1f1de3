#include "fichier.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "types_communs.h"

std::FILE* ouvrirDonnees(const char* chemin, bool& garderCopie) {
    std::FILE* fichier = std::fopen(chemin, "r");
    if (fichier == nullptr) {
        // Un fichier présent mais illisible ne doit pas être écrasé sans copie.
        garderCopie = errno != ENOENT;
        rapportErreurSysteme("fopen");
    }
    return fichier;
}

int32_t finirChargement(Flux& flux, const char* chemin, Lecture arret, int32_t nb,
                        bool& garderCopie) {
    switch (arret) {
        case Lecture::fin:
            break;
        case Lecture::valeur:  // un enregistrement complet au-delà de la capacité
            ecrireErreur("Tableau plein");
            garderCopie = true;
            break;
        case Lecture::refus:
            ecrireErreurFormat(
                "Attention : %s : enregistrement %d illisible, la suite du fichier est "
                "ignorée.\n",
                chemin, nb + 1);
            garderCopie = true;
            break;
        case Lecture::erreur:
            rapportErreurSysteme(chemin);
            garderCopie = true;
            nb = -1;
            break;
    }
    std::fclose(flux.fichier);
    return nb;
}

namespace {

// Copie l'ancien fichier en « .bak » par un lien physique renommé sur la copie :
// à aucun moment le fichier de données ni une copie complète ne manquent.
bool garderAncien(const char* chemin) {
    std::string copie = std::string(chemin) + ".bak";
    std::string lienTemporaire = copie + "." + std::to_string(getpid());
    unlink(lienTemporaire.c_str());
    if (link(chemin, lienTemporaire.c_str()) != 0) {
        if (errno == ENOENT) return true;  // plus rien à garder
        rapportErreurSysteme(copie.c_str());
        return false;
    }
    if (std::rename(lienTemporaire.c_str(), copie.c_str()) != 0) {
        rapportErreurSysteme(copie.c_str());
        unlink(lienTemporaire.c_str());
        return false;
    }
    return true;
}

// Les droits du fichier remplacé, ou ceux qu'une création ordinaire donnerait.
// Le nouveau fichier est à nous et doit se relire : sans la lecture par son
// propriétaire, la visite suivante ne le chargerait pas et remplacerait par lui
// la copie « .bak », seule à garder l'ancien contenu.
mode_t droitsVoulus(const char* chemin) {
    struct stat etat {};
    if (stat(chemin, &etat) == 0) return (etat.st_mode & 07777) | S_IRUSR;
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

}  // namespace

bool commencerRemplacement(const char* chemin, bool garderCopie, const char* messageOuverture,
                           Remplacement& remplacement, std::optional<mode_t> droits) {
    if (garderCopie && !garderAncien(chemin)) return false;
    remplacement.fichier = nullptr;
    remplacement.temporaire = std::string(chemin) + ".XXXXXX";
    int fd = mkstemp(remplacement.temporaire.data());
    if (fd < 0) {
        if (messageOuverture != nullptr) {
            ecrireErreur(messageOuverture);
        } else {
            rapportErreurSysteme("fopen");
        }
        return false;
    }
    if (fchmod(fd, droits ? *droits : droitsVoulus(chemin)) != 0 ||
        (remplacement.fichier = fdopen(fd, "w")) == nullptr) {
        int cause = errno;
        close(fd);
        errno = cause;
        return abandonner(chemin, remplacement);
    }
    return true;
}

bool terminerRemplacement(const char* chemin, Remplacement& remplacement, bool ecrit) {
    // fclose signale aussi les erreurs différées, un disque plein par exemple.
    if (!ecrit || std::fflush(remplacement.fichier) != 0 ||
        fsync(fileno(remplacement.fichier)) != 0)
        return abandonner(chemin, remplacement);
    std::FILE* fichier = remplacement.fichier;
    remplacement.fichier = nullptr;
    if (std::fclose(fichier) != 0 ||
        std::rename(remplacement.temporaire.c_str(), chemin) != 0)
        return abandonner(chemin, remplacement);
    return true;
}

int32_t bornerLignes(int32_t nb) {
    if (nb < 0) return 0;
    return nb > CAPACITE_TABLE ? CAPACITE_TABLE : nb;
}
