#include "verrou.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "sortie.h"
#include "types_communs.h"

namespace {

// L'octet 0 est celui des sauvegardes ; le client n a l'octet 1 + (n - INT32_MIN),
// si bien que chaque numéro, négatif compris, a le sien. Un verrou peut porter
// au-delà de la fin du fichier, qui reste vide.
constexpr off_t OCTET_SAUVEGARDE = 0;

off_t octetDuClient(int32_t numClient) { return 1 + (static_cast<off_t>(numClient) - INT32_MIN); }

// La raison d'un verrou impossible, de la dernière erreur système.
std::string causeVerrou() { return std::string(CHEMIN_VERROU) + " : " + std::strerror(errno); }

// Ouvert en écriture : un verrou exclusif l'exige. Créé au premier usage, comme un
// nouveau fichier de données (0666 moins l'umask), et jamais supprimé : le
// supprimer pendant qu'un autre le tient ouvert ferait deux fichiers de verrou.
int ouvrirVerrou(std::string& cause) {
    const int fd = open(CHEMIN_VERROU, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) cause = causeVerrou();
    return fd;
}

Prise verrouiller(int fd, off_t octet, bool attendre) {
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_start = octet;
    verrou.l_len = 1;
    verrou.l_pid = 0;  // exigé par les verrous de description
    int issue;
    do {
        issue = fcntl(fd, attendre ? F_OFD_SETLKW : F_OFD_SETLK, &verrou);
        // Seule l'attente est interrompue par un signal ; l'essai, lui, ne l'est pas.
    } while (issue != 0 && attendre && errno == EINTR);
    if (issue == 0) return Prise::prise;
    return !attendre && (errno == EAGAIN || errno == EACCES) ? Prise::occupe : Prise::impossible;
}

void dormir(long millisecondes) {
    timespec duree{0, millisecondes * 1000000L};
    nanosleep(&duree, nullptr);
}

// Une autre sauvegarde tient le verrou : une sauvegarde dure quelques
// millisecondes, l'attente essaie donc souvent ; au-delà d'une seconde, le
// terminal le dit, pour ne pas sembler figé, puis attend que le verrou se libère.
Prise attendreVerrou(int fd) {
    constexpr long PAS = 5;
    for (long attendu = 0; attendu < 1000; attendu += PAS) {
        dormir(PAS);
        const Prise prise = verrouiller(fd, OCTET_SAUVEGARDE, false);
        if (prise != Prise::occupe) return prise;
    }
    std::puts("Enregistrement en attente d'un autre terminal...");
    viderSortie();
    return verrouiller(fd, OCTET_SAUVEGARDE, true);
}

}  // namespace

int prendreVerrouSauvegarde(std::string& cause) {
    const int fd = ouvrirVerrou(cause);
    if (fd < 0) return -1;
    Prise prise = verrouiller(fd, OCTET_SAUVEGARDE, false);
    if (prise == Prise::occupe) {
        viderSortie();  // ce qui est écrit reste visible pendant l'attente
        prise = attendreVerrou(fd);
    }
    if (prise == Prise::prise) return fd;
    cause = causeVerrou();
    close(fd);
    return -1;
}

void rendreVerrou(int verrou) {
    if (verrou >= 0) close(verrou);  // la fermeture rend les verrous de la description
}

Prise prendreVerrouVisite(int32_t numClient, int& verrou, std::string& cause) {
    verrou = ouvrirVerrou(cause);
    if (verrou < 0) return Prise::impossible;
    const Prise prise = verrouiller(verrou, octetDuClient(numClient), false);
    // Pris, le descripteur reste ouvert jusqu'à ce que la visite le rende, ou jusqu'à
    // la fin du processus, qui rend le verrou.
    if (prise == Prise::prise) return prise;
    if (prise == Prise::impossible) cause = causeVerrou();
    close(verrou);
    verrou = -1;
    return prise;
}
