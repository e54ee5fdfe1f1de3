#include "fichier.h"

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
int32_t finirChargement(const char* chemin, Lecture arret, int32_t nb, bool& garderCopie) {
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
    return nb;
}

struct Remplacement {
    std::FILE* fichier;
    std::string temporaire;
};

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

// Ouvre le temporaire voisin de `chemin`, après avoir gardé la copie demandée.
// Faux sur tout échec, rien n'étant changé.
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

// Vide, synchronise et ferme le temporaire puis le renomme sur `chemin` ; sur
// échec (ou si `ecrit` est faux), le supprime.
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

}  // namespace

int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie,
                     LireEnregistrement lireUn, RangerLigne ranger) {
    garderCopie = false;
    std::FILE* fichier = std::fopen(chemin, "r");
    if (fichier == nullptr) {
        // Un fichier présent mais illisible ne doit pas être écrasé sans copie.
        garderCopie = errno != ENOENT;
        rapportErreurSysteme("fopen");
        return -1;
    }
    return chargerDepuis(fichier, chemin, capacite, garderCopie, lireUn, ranger);
}

int32_t chargerDepuis(std::FILE* fichier, const char* chemin, int32_t capacite, bool& garderCopie,
                      LireEnregistrement lireUn, RangerLigne ranger) {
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
    nb = finirChargement(chemin, issue, nb, garderCopie);  // avant fclose, qui changerait errno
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
