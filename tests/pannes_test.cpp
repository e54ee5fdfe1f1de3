// Les pannes qu'il faut provoquer de l'intérieur : erreur de lecture au milieu
// d'un fichier, fichier disparu ou illisible au moment de la sauvegarde, liens
// physiques refusés ; et ce que la sauvegarde demande au système (la
// synchronisation du dossier).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client.h"
#include "dossier_temporaire.h"
#include "fichier.h"

namespace fs = std::filesystem;

namespace {

// Les appels système que ce binaire intercepte (édition de liens avec --wrap) :
// link refusé comme sur un système de fichiers sans liens physiques ; le contenu
// du registre au moment de chaque synchronisation d'un dossier, et le nom et le
// contenu de chaque fichier synchronisé.
struct Interception {
    bool lienRefuse = false;
    std::vector<std::string> registreASynchro;
    std::vector<std::string> fichiersASynchro;  // « nom : contenu »
};

Interception& interception() {
    static Interception etat;
    return etat;
}

}  // namespace

extern "C" int __real_link(const char* ancien, const char* nouveau);
extern "C" int __wrap_link(const char* ancien, const char* nouveau) {
    if (interception().lienRefuse) {
        errno = EPERM;
        return -1;
    }
    return __real_link(ancien, nouveau);
}

namespace {

std::string contenuDe(const char* chemin) {
    std::FILE* fichier = std::fopen(chemin, "r");
    std::string contenu;
    for (int c; fichier != nullptr && (c = std::getc(fichier)) != EOF;)
        contenu.push_back(static_cast<char>(c));
    if (fichier != nullptr) std::fclose(fichier);
    return contenu;
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    struct stat etat {};
    if (fstat(fd, &etat) == 0 && S_ISDIR(etat.st_mode)) {
        interception().registreASynchro.push_back(contenuDe(CHEMIN_CLIENTS));
    } else {
        const fs::path chemin = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
        interception().fichiersASynchro.push_back(chemin.filename().string() + " : " +
                                                  contenuDe(chemin.c_str()));
    }
    return __real_fsync(fd);
}

namespace {

using Noms = std::vector<std::string>;

// Les chemins des données sont relatifs : chaque test entre dans un dossier neuf.
class Panne : public ::testing::Test {
  protected:
    void SetUp() override {
        ancien_ = fs::current_path();
        fs::current_path(dossier_.chemin);
    }
    void TearDown() override { fs::current_path(ancien_); }

    DossierTemporaire dossier_;
    ClientTable clients_{};

    int32_t charger() {
        return charger_clients(clients_.numClient, clients_.cagnotte, clients_.etat, CAPACITE_TABLE,
                               clients_.garderCopie);
    }
    bool sauver(int32_t nb) {
        return sauvegarde_clients(clients_.numClient, clients_.cagnotte, clients_.etat, nb,
                                  clients_.garderCopie) == Ecriture::faite;
    }

  private:
    fs::path ancien_;
};

// Un fichier qui donne ses octets puis une erreur de lecture (EIO).
struct LectureCoupee {
    std::string octets;
    size_t lus = 0;
};

ssize_t lireCoupe(void* cookie, char* tampon, size_t taille) {
    auto& lecture = *static_cast<LectureCoupee*>(cookie);
    if (lecture.lus == lecture.octets.size()) {
        errno = EIO;
        return -1;
    }
    size_t n = std::min(taille, lecture.octets.size() - lecture.lus);
    std::memcpy(tampon, lecture.octets.data() + lecture.lus, n);
    lecture.lus += n;
    return static_cast<ssize_t>(n);
}

// Ce que `f` écrit sur l'erreur standard, détournée le temps de l'appel.
template <typename F>
std::string erreurDe(F f) {
    std::FILE* capture = std::tmpfile();
    int ancienne = dup(2);
    dup2(fileno(capture), 2);
    f();
    dup2(ancienne, 2);
    close(ancienne);
    std::string texte;
    std::rewind(capture);
    for (int c; (c = std::getc(capture)) != EOF;) texte.push_back(static_cast<char>(c));
    std::fclose(capture);
    return texte;
}

TEST_F(Panne, ErreurDeLectureAuMilieuDuRegistre) {
    // Coupé en plein jeton, « 1 » aurait pu être « 12 » : rien n'en est pris.
    const struct {
        const char* avant;
        int32_t completsAvant;
    } cas[] = {
        {"7 2.5 0\n8 1.5 1", 1},
        {"7 2.5 0\n8 1.", 1},
        {"7 2.5 0\n", 1},
        {"", 0},
    };
    for (const auto& c : cas) {
        LectureCoupee lecture{c.avant};
        std::FILE* fichier = fopencookie(&lecture, "r", {lireCoupe, nullptr, nullptr, nullptr});
        ASSERT_NE(fichier, nullptr);
        int32_t ranges = 0, nb = 0;
        bool garderCopie = false;
        Client client{};
        std::string erreur = erreurDe([&] {
            nb = chargerDepuis(
                fichier, CHEMIN_CLIENTS, CAPACITE_TABLE, garderCopie,
                [&](Flux& flux) {
                    return lireEnregistrement(flux, client.numClient, client.cagnotte, client.etat);
                },
                [&](int32_t i) { ranges = i + 1; });
        });
        EXPECT_EQ(ranges, c.completsAvant) << c.avant;
        EXPECT_EQ(nb, -1) << c.avant;
        EXPECT_TRUE(garderCopie) << c.avant;
        EXPECT_EQ(lecture.lus, std::strlen(c.avant)) << c.avant;
        EXPECT_EQ(erreur, "donnee/client.txt: Input/output error\n") << c.avant;

        // La sauvegarde suivante garde d'abord le fichier lu en partie.
        dossier_.ecrire(CHEMIN_CLIENTS, c.avant);
        clients_.garderCopie = garderCopie;
        EXPECT_TRUE(sauver(c.completsAvant)) << c.avant;
        EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), c.avant);
    }
}

TEST_F(Panne, FichierDisparuAvantLaSauvegarde) {
    // Le fichier à garder en copie n'est plus là : rien à garder, la sauvegarde
    // le crée avec les droits d'une création ordinaire.
    const struct {
        mode_t masque;
        unsigned droits;
    } cas[] = {{0, 0666}, {002, 0664}, {077, 0600}};
    for (const auto& c : cas) {
        dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n8");
        int32_t nb = 0;
        EXPECT_EQ(erreurDe([&] { nb = charger(); }),
                  "Attention : donnee/client.txt : enregistrement 2 illisible, la suite du "
                  "fichier est ignorée.\n");
        ASSERT_EQ(nb, 1);
        ASSERT_TRUE(clients_.garderCopie);
        fs::remove(CHEMIN_CLIENTS);
        mode_t ancien = umask(c.masque);
        bool sauvee = sauver(1);
        umask(ancien);
        EXPECT_TRUE(sauvee) << c.masque;
        EXPECT_EQ(dossier_.lire(CHEMIN_CLIENTS), "7 2.50 0\n") << c.masque;
        EXPECT_EQ(droits(CHEMIN_CLIENTS), c.droits) << c.masque;
        EXPECT_EQ(dossier_.contenuDonnee(), Noms{"client.txt"}) << c.masque;
    }
}

// Sans liens physiques, la copie de l'ancien fichier se fait octet par octet,
// avec ses droits : un fichier lu en partie peut encore être sauvegardé.
TEST_F(Panne, SansLienPhysiqueLaCopieSeFaitParLesOctets) {
    dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n8");
    ASSERT_EQ(chmod(CHEMIN_CLIENTS, 0640), 0);
    erreurDe([&] { EXPECT_EQ(charger(), 1); });
    ASSERT_TRUE(clients_.garderCopie);
    interception().lienRefuse = true;
    interception().fichiersASynchro.clear();
    const bool sauvee = sauver(1);
    interception().lienRefuse = false;
    EXPECT_TRUE(sauvee);
    // La copie et le nouveau fichier sont sur le disque avant d'être renommés.
    EXPECT_EQ(interception().fichiersASynchro,
              (Noms{"client.txt.bak.tmp : 7 2.5 0\n8", "client.txt.tmp : 7 2.50 0\n"}));
    EXPECT_EQ(dossier_.lire(CHEMIN_CLIENTS), "7 2.50 0\n");
    EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), "7 2.5 0\n8");
    EXPECT_EQ(droits("donnee/client.txt.bak"), 0640u);
    EXPECT_EQ(dossier_.contenuDonnee(), (Noms{"client.txt", "client.txt.bak"}));
}

// Le dossier est synchronisé une fois le nouveau nom en place, pour qu'il
// survive à une coupure de courant.
TEST_F(Panne, LeDossierEstSynchroniseApresLeRenommage) {
    dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n");
    ASSERT_EQ(charger(), 1);
    clients_.cagnotte[0] = 4;
    interception().registreASynchro.clear();
    interception().fichiersASynchro.clear();
    EXPECT_TRUE(sauver(1));
    EXPECT_EQ(interception().registreASynchro, Noms{"7 4.00 0\n"});
    EXPECT_EQ(interception().fichiersASynchro, Noms{"client.txt.tmp : 7 4.00 0\n"});
}

// Dans l'enfant : devient nobody quand le test tourne en root (pour qui les
// droits ne comptent pas), propriétaire du dossier et du registre, puis charge
// et sauvegarde. Le statut dit quelle étape a failli.
[[noreturn]] void chargerPuisSauverSansPrivileges(uid_t personne, gid_t groupe) {
    if (geteuid() == 0) {
        for (const char* nom : {".", "donnee", CHEMIN_CLIENTS})
            if (chown(nom, personne, groupe) != 0) _exit(10);
        if (setgroups(0, nullptr) != 0 || setgid(groupe) != 0 || setuid(personne) != 0) _exit(11);
    }
    ClientTable clients{};
    int32_t nb = charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE_TABLE,
                                 clients.garderCopie);
    if (nb != -1 || !clients.garderCopie) _exit(1);
    if (Ecriture::faite != sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat, nb,
                                              clients.garderCopie))
        _exit(2);
    // Le fichier réécrit se relit en entier : la visite suivante ne remplace pas
    // la copie, seule à garder l'ancien contenu.
    nb = charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE_TABLE,
                         clients.garderCopie);
    if (nb != 0 || clients.garderCopie) _exit(3);
    if (Ecriture::faite != sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat, nb,
                                              clients.garderCopie))
        _exit(4);
    _exit(0);
}

TEST_F(Panne, FichierIllisibleGardeSaCopieALaSauvegarde) {
    const passwd* personne = getpwnam("nobody");
    const group* groupe = getgrnam("nogroup");
    if (personne == nullptr || groupe == nullptr) GTEST_SKIP() << "ni nobody ni nogroup";
    dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n");
    ASSERT_EQ(chmod(CHEMIN_CLIENTS, 0), 0);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(tube[1], 2);
        chargerPuisSauverSansPrivileges(personne->pw_uid, groupe->gr_gid);
    }
    close(tube[1]);
    int etat = 0;
    ASSERT_EQ(waitpid(pid, &etat, 0), pid);
    char tampon[256];
    ssize_t n = read(tube[0], tampon, sizeof tampon);
    close(tube[0]);
    ASSERT_TRUE(WIFEXITED(etat));
    EXPECT_EQ(WEXITSTATUS(etat), 0);
    EXPECT_EQ(std::string(tampon, static_cast<size_t>(std::max<ssize_t>(n, 0))),
              "fopen: Permission denied\n");

    // La table vide est écrite, avec les droits de l'ancien fichier plus la lecture
    // par son propriétaire ; l'ancien est gardé en copie.
    EXPECT_EQ(dossier_.contenuDonnee(), (Noms{"client.txt", "client.txt.bak"}));
    EXPECT_EQ(droits(CHEMIN_CLIENTS), 0400u);
    EXPECT_EQ(droits("donnee/client.txt.bak"), 0u);
    chmod(CHEMIN_CLIENTS, 0600);
    chmod("donnee/client.txt.bak", 0600);
    EXPECT_EQ(dossier_.lire(CHEMIN_CLIENTS), "");
    EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), "7 2.5 0\n");
}

}  // namespace
