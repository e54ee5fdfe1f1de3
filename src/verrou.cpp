#include "verrou.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "fichier.h"
#include "sortie.h"
#include "types_communs.h"

namespace {

// L'octet 0 est celui des sauvegardes ; le client n > 0 a l'octet n, sous 2^31 :
// des gestionnaires de verrous réseau refusent les octets au-delà. 0 et les
// négatifs, que seul un fichier écrit à la main peut porter (le responsable ne
// crée que des numéros > 0), ont chacun le leur au-delà, 2^32 + n ; où le serveur
// le refuse, leur visite a lieu sans verrou, et donc sans déduction. Un verrou
// peut porter au-delà de la fin du fichier, qui reste vide.
constexpr off_t OCTET_SAUVEGARDE = 0;

off_t octetDuClient(int32_t numClient) {
    return numClient > 0 ? numClient : (off_t{1} << 32) + numClient;
}

// Un verrou impossible, de `erreur` : le rapport nomme le fichier des verrous.
Erreur sansVerrou(const Dossier& dossier, Erreur erreur) {
    erreur.quoi = Quoi::sansVerrou;
    erreur.detail = cheminDans(dossier, NOM_VERROU) + " : " + erreur.detail;
    return erreur;
}

// De la dernière erreur système.
Erreur sansVerrou(const Dossier& dossier) {
    return sansVerrou(dossier, erreurSysteme(Quoi::sansVerrou));
}

// Ouvert en écriture : un verrou exclusif l'exige. Créé au premier usage, comme un
// nouveau fichier de données (0666 moins l'umask), et jamais supprimé : le
// supprimer pendant qu'un autre le tient ouvert ferait deux fichiers de verrou.
// Un lien d'un autre compte n'est pas suivi : il ferait créer ou ouvrir ailleurs.
// Un tube ou un périphérique à sa place n'est pas un verrou que toutes les caisses
// partagent (un tube nommé sur NFS est propre à chaque machine) : refusé, sans
// l'attendre ni en faire le terminal du processus. Un partage réseau (GlusterFS)
// répond EEXIST à la création quand une autre machine le crée au même instant : il
// existe alors, et s'ouvre sans être créé ; s'il ne se trouve pas non plus, la
// création est essayée de nouveau. Rend le descripteur, ou -1 et l'erreur dans
// `erreur`.
int ouvrirVerrou(const Dossier& dossier, Erreur& erreur) {
    constexpr int DRAPEAUX = O_RDWR | O_NONBLOCK | O_NOCTTY;
    const std::string chemin = cheminDans(dossier, NOM_VERROU);
    int fd = -1;
    for (int essai = 0; essai < 3; ++essai) {
        fd = ouvrirSansLienEtranger(dossier.base, chemin.c_str(), DRAPEAUX | O_CREAT, 0666, erreur);
        if (fd >= 0 || erreur.errnum != EEXIST) break;
        fd = ouvrirSansLienEtranger(dossier.base, chemin.c_str(), DRAPEAUX, 0, erreur);
        if (fd >= 0 || erreur.errnum != ENOENT) break;
    }
    if (fd < 0) {
        erreur = sansVerrou(dossier, erreur);
        return -1;
    }
    struct stat etat {};
    if (fstat(fd, &etat) != 0) {
        erreur = sansVerrou(dossier);  // avant close, qui changerait errno
    } else if (!S_ISREG(etat.st_mode)) {
        erreur = {.quoi = Quoi::sansVerrou,
                  .errnum = 0,
                  .detail = chemin + " : pas un fichier ordinaire"};
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

// Un verrou exclusif de l'octet `octet`.
struct flock verrouDe(off_t octet) {
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_start = octet;
    verrou.l_len = 1;
    verrou.l_pid = 0;  // exigé par les verrous de description
    return verrou;
}

// Pose le verrou de l'octet `octet` : rien (pris), occupe (essai seulement) ou
// sansVerrou, errno disant pourquoi.
Quoi verrouiller(int fd, off_t octet, bool attendre) {
    struct flock verrou = verrouDe(octet);
    int issue;
    do {
        issue = fcntl(fd, attendre ? F_OFD_SETLKW : F_OFD_SETLK, &verrou);
        // Seule l'attente est interrompue par un signal ; l'essai, lui, ne l'est pas.
    } while (issue != 0 && attendre && errno == EINTR);
    if (issue == 0) return Quoi::rien;
    return !attendre && (errno == EAGAIN || errno == EACCES) ? Quoi::occupe : Quoi::sansVerrou;
}

void dormir(long millisecondes) {
    timespec duree{0, millisecondes * 1000000L};
    nanosleep(&duree, nullptr);
}

// Une autre sauvegarde tient le verrou : une sauvegarde dure quelques
// millisecondes, l'attente essaie donc souvent ; au-delà d'une seconde, le
// terminal le dit, pour ne pas sembler figé, puis attend que le verrou se libère.
Quoi attendreVerrou(int fd) {
    constexpr long PAS = 5;
    for (long attendu = 0; attendu < 1000; attendu += PAS) {
        dormir(PAS);
        const Quoi prise = verrouiller(fd, OCTET_SAUVEGARDE, false);
        if (prise != Quoi::occupe) return prise;
    }
    std::puts("Sauvegarde en attente d'un autre terminal...");
    viderSortie();
    return verrouiller(fd, OCTET_SAUVEGARDE, true);
}

// Pose sur `fd`, le fichier des verrous ouvert, le verrou des sauvegardes, en
// l'attendant s'il est tenu ; `fd` passe à `verrou`, ou est fermé sur un refus.
Erreur tenirSauvegarde(const Dossier& dossier, int fd, Verrou& verrou) {
    Quoi prise = verrouiller(fd, OCTET_SAUVEGARDE, false);
    if (prise == Quoi::occupe) {
        viderSortie();  // ce qui est écrit reste visible pendant l'attente
        prise = attendreVerrou(fd);
    }
    if (prise == Quoi::rien) {
        verrou.descripteur = fd;
        verrou.octet = OCTET_SAUVEGARDE;
        return {};
    }
    const Erreur erreur = sansVerrou(dossier);
    close(fd);
    return erreur;
}

}  // namespace

Erreur prendreVerrouSauvegarde(const Dossier& dossier, Verrou& verrou) {
    verrou.dossier = dossier;  // nommé dans les rapports, même sans verrou
    Erreur ouverture;
    const int fd = ouvrirVerrou(dossier, ouverture);
    if (fd < 0) return ouverture;
    return tenirSauvegarde(dossier, fd, verrou);
}

void rendreVerrou(Verrou& verrou) {
    // La fermeture rend les verrous de la description.
    if (verrou.descripteur >= 0) close(verrou.descripteur);
    verrou.descripteur = -1;
}

Erreur prendreVerrouVisite(const Dossier& dossier, int32_t numClient, Verrou& verrou) {
    verrou.dossier = dossier;  // nommé dans les rapports, même sans verrou
    Erreur ouverture;
    const int fd = ouvrirVerrou(dossier, ouverture);
    if (fd < 0) return ouverture;
    const off_t octet = octetDuClient(numClient);
    const Quoi prise = verrouiller(fd, octet, false);
    if (prise == Quoi::rien) {
        verrou.descripteur = fd;
        verrou.octet = octet;
        return {};
    }
    const Erreur erreur =
        prise == Quoi::occupe ? Erreur{.quoi = Quoi::occupe} : sansVerrou(dossier);
    close(fd);
    return erreur;
}

namespace {

Erreur perdu(const Verrou& verrou, const char* pourquoi) {
    return {.quoi = Quoi::verrouPerdu,
            .detail = cheminDans(verrou.dossier, NOM_VERROU) + " : " + pourquoi};
}

// Le verrou que `fd` verrait à `octet` : F_UNLCK si aucun ne s'oppose au sien ; -1
// si la question échoue, errno disant pourquoi.
int verrouVu(int fd, off_t octet) {
    struct flock question = verrouDe(octet);
    if (fcntl(fd, F_OFD_GETLK, &question) != 0) return -1;
    return question.l_type;
}

}  // namespace

Erreur verifierVerrou(const Verrou& verrou) {
    if (verrou.descripteur < 0)
        return {.quoi = Quoi::sansVerrou,
                .detail = cheminDans(verrou.dossier, NOM_VERROU) + " : verrou non pris"};
    // Une autre description, comme celle d'un autre terminal : elle voit le verrou
    // de la première tant que le serveur le tient. Sans O_CREAT : un fichier des
    // verrous disparu ou remplacé ne porte plus le nôtre.
    Erreur erreur;
    const int autre = ouvrirSansLienEtranger(
        verrou.dossier.base, cheminDans(verrou.dossier, NOM_VERROU).c_str(), O_RDWR, 0, erreur);
    if (autre < 0) {
        erreur = sansVerrou(verrou.dossier, erreur);
        erreur.quoi = Quoi::verrouPerdu;
        return erreur;
    }
    const int vuAilleurs = verrouVu(autre, verrou.octet);
    // La première ne voit pas le sien, seulement celui d'un autre : un verrou perdu
    // puis pris par un autre terminal se voit encore de la seconde.
    const int vuIci = vuAilleurs == F_WRLCK ? verrouVu(verrou.descripteur, verrou.octet) : F_UNLCK;
    if (vuAilleurs < 0 || vuIci < 0) {
        erreur = sansVerrou(verrou.dossier);
        erreur.quoi = Quoi::verrouPerdu;
    } else if (vuAilleurs != F_WRLCK) {
        erreur = perdu(verrou, "verrou perdu");
    } else if (vuIci != F_UNLCK) {
        erreur = perdu(verrou, "verrou pris par un autre terminal");
    }
    close(autre);
    return erreur;
}

Erreur visiteEnCours(const Verrou& verrou, int32_t numClient, bool& enCours) {
    enCours = false;
    struct flock sonde = verrouDe(octetDuClient(numClient));
    if (fcntl(verrou.descripteur, F_OFD_GETLK, &sonde) != 0) return sansVerrou(verrou.dossier);
    enCours = sonde.l_type != F_UNLCK;
    return {};
}

Erreur retenirVisites(const Verrou& verrou) {
    // De l'octet 1 à la fin (l_len 0) : tous les octets des clients, quel qu'en soit
    // le plan.
    struct flock visites = verrouDe(1);
    visites.l_len = 0;
    if (fcntl(verrou.descripteur, F_OFD_SETLK, &visites) == 0) return {};
    return errno == EAGAIN || errno == EACCES ? Erreur{.quoi = Quoi::occupe}
                                              : sansVerrou(verrou.dossier);
}

namespace {

// Sans fichier des verrous, que seule une caisse doit créer (créé par root, il
// serait fermé aux caisses), le système de fichiers est éprouvé sur le dossier même :
// un verrou partagé, que le dossier ouvert en lecture permet, puis rendu.
Erreur eprouverSansFichier(const Dossier& dossier) {
    const int fd = openat(dossier.base, dossier.nom.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return sansVerrou(dossier);
    struct flock essai {};
    essai.l_type = F_RDLCK;
    essai.l_whence = SEEK_SET;
    essai.l_len = 1;
    Erreur erreur;
    if (fcntl(fd, F_OFD_SETLK, &essai) != 0) erreur = sansVerrou(dossier);
    close(fd);
    return erreur;
}

}  // namespace

Erreur prendreVerrouExistant(const Dossier& dossier, Verrou& verrou) {
    verrou.dossier = dossier;  // nommé dans les rapports, même sans verrou
    // Comme ouvrirVerrou, sans créer : un lien d'un autre compte n'est pas suivi.
    Erreur ouverture;
    const int fd = ouvrirSansLienEtranger(dossier.base, cheminDans(dossier, NOM_VERROU).c_str(),
                                          O_RDWR, 0, ouverture);
    if (fd < 0)
        return ouverture.quoi == Quoi::absent ? eprouverSansFichier(dossier)
                                              : sansVerrou(dossier, ouverture);
    return tenirSauvegarde(dossier, fd, verrou);
}
