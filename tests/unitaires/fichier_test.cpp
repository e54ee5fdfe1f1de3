// Les fichiers de données : chargement enregistrement par enregistrement, et
// réécriture sûre (temporaire renommé, copie « .bak », droits, synchronisation).
// Les pannes qu'il faut provoquer de l'intérieur : erreur de lecture au milieu
// d'un fichier, fichier disparu ou illisible au moment de la sauvegarde, liens
// physiques refusés ; et ce que la réécriture demande au système.
#include "fichier.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "admin_fichiers.h"
#include "capture.h"
#include "dans_dossier_neuf.h"
#include "entree.h"
#include "sauvegarde.h"
#include "types_communs.h"

namespace fs = std::filesystem;

namespace {

// Les appels système que ce binaire intercepte (édition de liens avec --wrap) :
// link refusé comme sur un système de fichiers sans liens physiques ; le contenu
// du registre au moment de chaque synchronisation d'un dossier, et le nom et le
// contenu de chaque fichier synchronisé.
struct Interception {
    bool lienRefuse = false;
    // Créé juste avant un lien vers ce nom, comme par un autre programme.
    std::string concurrent;
    std::string registre;  // le chemin complet du registre, pour registreASynchro
    std::vector<std::string> registreASynchro;
    std::vector<std::string> fichiersASynchro;  // « nom : contenu »
};

Interception& interception() {
    static Interception etat;
    return etat;
}

}  // namespace

extern "C" int __real_linkat(int dossierAncien, const char* ancien, int dossierNouveau,
                             const char* nouveau, int drapeaux);
extern "C" int __wrap_linkat(int dossierAncien, const char* ancien, int dossierNouveau,
                             const char* nouveau, int drapeaux) {
    if (interception().concurrent == nouveau) {
        const int autre = openat(dossierNouveau, nouveau, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (autre >= 0) {
            constexpr char texte[] = "concurrent\n";
            if (write(autre, texte, sizeof texte - 1) < 0) std::abort();
            close(autre);
        }
    }
    if (interception().lienRefuse) {
        errno = EPERM;
        return -1;
    }
    return __real_linkat(dossierAncien, ancien, dossierNouveau, nouveau, drapeaux);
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
        interception().registreASynchro.push_back(contenuDe(interception().registre.c_str()));
    } else {
        const fs::path chemin = fs::read_symlink("/proc/self/fd/" + std::to_string(fd));
        interception().fichiersASynchro.push_back(chemin.filename().string() + " : " +
                                                  contenuDe(chemin.c_str()));
    }
    return __real_fsync(fd);
}

namespace {

using Noms = std::vector<std::string>;
using FichierDeDonnees = DansDossierNeuf;

// Charge le registre de donnee/ dans `base`, l'arrêt signalé.
int32_t chargerRegistre(int base, bool& garderCopie) {
    ClientTable t{};
    const Dossier donnee = donneeDe(base);
    return ::chargerRegistre(donnee, t.numClient, t.cagnotte, t.etat, CAPACITE_TABLE, garderCopie,
                             nullptr);
}

// Réécrit `chemin` avec `contenu`, le rapport d'ouverture par défaut ; rend ce
// qui s'est passé.
Quoi reecrire(int base, const char* chemin, bool garderCopie, const std::string& contenu,
              std::optional<mode_t> droits = {}) {
    return reecrireFichier(
               base, chemin, garderCopie, nullptr, [&](std::string& texte) { texte += contenu; },
               droits)
        .quoi;
}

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

TEST_F(FichierDeDonnees, ErreurDeLectureAuMilieuDuRegistre) {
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
        fs::remove(ici("donnee/client.txt.bak"));
        LectureCoupee lecture{c.avant};
        std::FILE* fichier = fopencookie(&lecture, "r", {lireCoupe, nullptr, nullptr, nullptr});
        ASSERT_NE(fichier, nullptr);
        int32_t nb = 0;
        ClientTable registre{};
        Colonne<int64_t> lignes{};
        BilanChargement bilan;
        std::string erreur = erreurDe([&] {
            nb = chargerRegistreDe(fichier, registre, lignes, bilan);
            signalerChargement(CHEMIN_CLIENTS, bilan);
        });
        // Chaque enregistrement rangé a sa ligne, à partir de 1.
        const auto ranges =
            std::count_if(lignes.begin(), lignes.end(), [](int64_t l) { return l > 0; });
        const bool garderCopie = registre.garderCopie;
        EXPECT_EQ(bilan.erreur.quoi, Quoi::lecture) << c.avant;
        EXPECT_EQ(bilan.erreur.errnum, EIO) << c.avant;
        EXPECT_EQ(ranges, c.completsAvant) << c.avant;
        EXPECT_EQ(nb, -1) << c.avant;
        EXPECT_TRUE(garderCopie) << c.avant;
        EXPECT_EQ(lecture.lus, std::strlen(c.avant)) << c.avant;
        EXPECT_EQ(erreur, "donnee/client.txt: Input/output error\n") << c.avant;

        // La sauvegarde suivante garde d'abord le fichier lu en partie.
        dossier_.ecrire(CHEMIN_CLIENTS, c.avant);
        EXPECT_EQ(reecrire(base_, CHEMIN_CLIENTS, garderCopie, "7 2.50 0\n"), Quoi::rien)
            << c.avant;
        EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), c.avant);
    }
}

// Charge le registre en silence (la relecture d'une sauvegarde) ; rend le
// nombre de lignes, le bilan dans `bilan`.
int32_t relireRegistre(int base, BilanChargement& bilan, int32_t capacite = CAPACITE_TABLE) {
    ClientTable t{};
    const Dossier donnee = donneeDe(base);
    return ::chargerRegistre(donnee, t.numClient, t.cagnotte, t.etat, capacite, t.garderCopie,
                             &bilan);
}

// Le bilan d'une relecture : où commence l'enregistrement qui l'arrête (les
// fins de ligne comptées entre les jetons, y compris celles d'un enregistrement
// réparti sur plusieurs lignes), son numéro, et pourquoi ; où commence ce qui n'a
// pas été lu (le début de sa ligne s'il y est le premier jeton, sinon son premier
// octet) ; et rien sur l'erreur standard. La marque d'ordre des octets UTF-8 tout
// au début n'est pas une donnée ; ailleurs, elle abîme son enregistrement.
TEST_F(FichierDeDonnees, LeBilanDitOuEtPourquoiLeChargementSArrete) {
    const std::string marque = "\xEF\xBB\xBF";
    const struct {
        std::string contenu;
        int32_t capacite;
        int32_t nb;
        Quoi arret;
        int64_t ligne;
        int32_t enregistrement;
        int64_t debutNonLu;
    } cas[] = {
        {"7 2.5 0\n8 1.5 1\n", CAPACITE_TABLE, 2, Quoi::rien, 0, 0, -1},
        {"", CAPACITE_TABLE, 0, Quoi::rien, 0, 0, -1},
        {"7 2.5 0\n8 12,50 1\n9 1 0\n", CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 8},
        {"\n\n7 2.5 0\n\n8 1.5 1\nx\n", CAPACITE_TABLE, 2, Quoi::illisible, 6, 3, 19},
        // Commencé ligne 2, refusé sur un champ de la ligne 4.
        {"7 2.5 0\n8\n1.5\nabc\n", CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 8},
        {"7 2.5 0\n8 1.5", CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 8},
        {"7 2.5 0\n\n8 1.5 99999999999\n", CAPACITE_TABLE, 1, Quoi::illisible, 3, 2, 9},
        {std::string("7 2.5 0\n8 \0 1\n", 14), CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 8},
        {"7 2.5 0\n" + std::string(LONGUEUR_MAX_JETON + 1, '1'), CAPACITE_TABLE, 1, Quoi::illisible,
         2, 2, 8},
        {"7 2.5 0\n8 1.5 1\n\n9 0 0\n", 2, 2, Quoi::plein, 4, 3, 17},
        {"7 2.5 0\n8 1.5 1\n", 2, 2, Quoi::rien, 0, 0, -1},
        // Des blancs seuls devant lui : le début de sa ligne ; sinon son premier octet.
        {"7 2.5 0\n \t8 x 0\n", CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 8},
        {"7 2.5 0  8 x 0\n", CAPACITE_TABLE, 1, Quoi::illisible, 1, 2, 9},
        {"\r\n7 2.5 0\r\n8 x 0\r\n", CAPACITE_TABLE, 1, Quoi::illisible, 3, 2, 11},
        {marque + "7 2.5 0\n8 x 0\n", CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 11},
        {marque + " x 0 0\n", CAPACITE_TABLE, 0, Quoi::illisible, 1, 1, 3},
        {marque + "\n7 2.5 0\n", CAPACITE_TABLE, 1, Quoi::rien, 0, 0, -1},
        {marque, CAPACITE_TABLE, 0, Quoi::rien, 0, 0, -1},
        {marque + marque + "7 1 0\n", CAPACITE_TABLE, 0, Quoi::illisible, 1, 1, 3},
        {"7 2.5 0\n" + marque + "8 1 0\n", CAPACITE_TABLE, 1, Quoi::illisible, 2, 2, 8},
        {"\xEF\xBB"
         "7 1 0\n",
         CAPACITE_TABLE, 0, Quoi::illisible, 1, 1, 0},
        {"\xEF 7 1 0\n", CAPACITE_TABLE, 0, Quoi::illisible, 1, 1, 0},
    };
    for (const auto& c : cas) {
        dossier_.ecrire(CHEMIN_CLIENTS, c.contenu);
        BilanChargement bilan;
        bilan.erreur.detail = "reste d'avant";
        int32_t nb = 0;
        EXPECT_EQ(erreurDe([&] { nb = relireRegistre(base_, bilan, c.capacite); }), "")
            << c.contenu;
        EXPECT_EQ(nb, c.nb) << c.contenu;
        EXPECT_EQ(bilan.erreur.quoi, c.arret) << c.contenu;
        EXPECT_EQ(bilan.ligne, c.ligne) << c.contenu;
        EXPECT_EQ(bilan.enregistrement, c.enregistrement) << c.contenu;
        EXPECT_EQ(bilan.debutNonLu, c.debutNonLu) << c.contenu;
        EXPECT_EQ(bilan.erreur.detail, "") << c.contenu;
    }
}

// Le bilan d'un enregistrement illisible : le rang du champ qui l'arrête (compté
// dans cet enregistrement seul), le mot refusé et sa ligne ; rien de cela pour
// un fichier lu en entier ou plein.
TEST_F(FichierDeDonnees, LeBilanDitLeChampEtLeMotRefuses) {
    const struct {
        std::string contenu;
        int32_t capacite;
        int32_t champ;
        std::string jeton;
        int64_t ligneArret;
        bool tropLong;
    } cas[] = {
        {"7 2.5 0\n8 1.5 1\n", CAPACITE_TABLE, 0, "", 0, false},
        {"x\n", CAPACITE_TABLE, 0, "x", 1, false},
        {"7 2.5 0\n8 12,50 1\n", CAPACITE_TABLE, 1, "12,50", 2, false},
        {"7 2.5 0\n8 1.5 1\n9 abc 0\n", CAPACITE_TABLE, 1, "abc", 3, false},
        {"7 2.5 0\n8\n1.5\nabc\n", CAPACITE_TABLE, 2, "abc", 4, false},
        {"7 2.5 0\n\n8 1.5 99999999999\n", CAPACITE_TABLE, 2, "99999999999", 3, false},
        {"7 2.5 0\n8 1.5", CAPACITE_TABLE, 2, "", 2, false},
        {"7 2.5 0\n\n" + std::string(LONGUEUR_MAX_JETON + 1, '1'), CAPACITE_TABLE, 0, "", 3, true},
        {"7 2.5 0\n8 1.5 1\n9 0 0\n", 2, 0, "", 0, false},
    };
    for (const auto& c : cas) {
        const std::string debut = c.contenu.substr(0, 40);
        dossier_.ecrire(CHEMIN_CLIENTS, c.contenu);
        BilanChargement bilan;
        relireRegistre(base_, bilan, c.capacite);
        EXPECT_EQ(bilan.champ, c.champ) << debut;
        EXPECT_EQ(bilan.jeton, c.jeton) << debut;
        EXPECT_EQ(bilan.ligneArret, c.ligneArret) << debut;
        EXPECT_EQ(bilan.tropLong, c.tropLong) << debut;
    }
}

TEST_F(FichierDeDonnees, LeBilanDitPourquoiLeFichierNeSeLitPas) {
    BilanChargement bilan;
    EXPECT_EQ(erreurDe([&] { EXPECT_EQ(relireRegistre(base_, bilan), -1); }), "");
    EXPECT_EQ(bilan.erreur.quoi, Quoi::absent);
    EXPECT_EQ(bilan.erreur.errnum, ENOENT);
    EXPECT_EQ(bilan.erreur.detail, "No such file or directory");
    fs::create_directory(ici(CHEMIN_CLIENTS));
    EXPECT_EQ(erreurDe([&] { EXPECT_EQ(relireRegistre(base_, bilan), -1); }), "");
    EXPECT_EQ(bilan.erreur.quoi, Quoi::dossier);
    EXPECT_EQ(bilan.erreur.detail, "Is a directory");
}

// Le nom d'une copie qui n'en remplace aucune : un lien brisé est un nom pris.
TEST_F(FichierDeDonnees, LaCopieLibreNeRemplaceAucunNom) {
    const struct {
        Noms presents;
        const char* libre;
    } cas[] = {
        {{}, "donnee/client.txt.bak"},
        {{"client.txt.bak"}, "donnee/client.txt.bak.1"},
        {{"client.txt.bak", "client.txt.bak.1"}, "donnee/client.txt.bak.2"},
        {{"client.txt.bak", "client.txt.bak.2"}, "donnee/client.txt.bak.1"},
        {{"client.txt.bak.1"}, "donnee/client.txt.bak"},
        {{"client.txt.bak", "client.txt.bak.1", "client.txt.bak.2", "client.txt.bak.3",
          "client.txt.bak.4", "client.txt.bak.5", "client.txt.bak.6", "client.txt.bak.7",
          "client.txt.bak.8", "client.txt.bak.9"},
         "donnee/client.txt.bak.10"},
    };
    for (const auto& c : cas) {
        fs::remove_all(ici("donnee"));
        fs::create_directory(ici("donnee"));
        std::string noms;
        for (const std::string& nom : c.presents) {
            dossier_.ecrire("donnee/" + nom, "");
            noms += nom + " ";
        }
        EXPECT_EQ(copieLibre(base_, CHEMIN_CLIENTS), c.libre) << noms;
    }
    fs::create_symlink("nulle-part", ici("donnee/client.txt.bak.10"));
    EXPECT_EQ(copieLibre(base_, CHEMIN_CLIENTS), "donnee/client.txt.bak.11");
}

// Les droits du fichier écrit : ceux du fichier remplacé ; sans fichier, ceux
// d'une création ordinaire, même quand le fichier lu en partie a disparu depuis
// (la copie demandée n'a plus rien à garder) ; ou ceux que l'appelant donne.
TEST_F(FichierDeDonnees, DroitsDuFichierEcrit) {
    const struct {
        const char* nom;
        std::optional<unsigned> avant;  // les droits du fichier présent ; absent : pas de fichier
        mode_t masque;
        bool disparu;  // lu en partie, puis supprimé avant la sauvegarde
        std::optional<mode_t> donnes;
        unsigned apres;
    } cas[] = {
        {"présent : ses droits", 0640, 022, false, {}, 0640},
        {"présent, droits donnés", 0644, 022, false, 0600, 0600},
        {"absent : une création ordinaire", {}, 027, false, {}, 0640},
        {"disparu depuis un chargement partiel, masque 0", {}, 0, true, {}, 0666},
        {"disparu depuis un chargement partiel, masque 002", {}, 002, true, {}, 0664},
        {"disparu depuis un chargement partiel, masque 077", {}, 077, true, {}, 0600},
    };
    for (const auto& c : cas) {
        fs::remove(ici(CHEMIN_CLIENTS));
        if (c.avant) {
            dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n8");
            ASSERT_EQ(chmod(ici(CHEMIN_CLIENTS).c_str(), *c.avant), 0) << c.nom;
        }
        bool garderCopie = false;
        if (c.disparu) {
            dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n8");
            int32_t nb = 0;
            EXPECT_EQ(erreurDe([&] { nb = chargerRegistre(base_, garderCopie); }),
                      "Attention : donnee/client.txt : enregistrement 2 illisible, la suite du "
                      "fichier est ignorée.\n")
                << c.nom;
            ASSERT_EQ(nb, 1) << c.nom;
            ASSERT_TRUE(garderCopie) << c.nom;
            fs::remove(ici(CHEMIN_CLIENTS));
        }
        const mode_t ancien = umask(c.masque);
        const Quoi ecriture = reecrire(base_, CHEMIN_CLIENTS, garderCopie, "7 2.50 0\n", c.donnes);
        umask(ancien);
        EXPECT_EQ(ecriture, Quoi::rien) << c.nom;
        EXPECT_EQ(dossier_.lire(CHEMIN_CLIENTS), "7 2.50 0\n") << c.nom;
        EXPECT_EQ(droits(ici(CHEMIN_CLIENTS)), c.apres) << c.nom;
        EXPECT_EQ(dossier_.contenuDonnee(), Noms{"client.txt"}) << c.nom;
    }
}

// La copie de l'ancien fichier, faite quand il n'a pas été lu en entier : par un
// lien physique, ou, sans liens physiques, octet par octet avec ses droits ; la
// copie et le nouveau fichier sont alors sur le disque avant d'être nommés. Elle
// ne remplace jamais une copie : « .bak » pris, elle prend le premier nom libre,
// y compris quand un nom paraît juste avant qu'elle le prenne.
TEST_F(FichierDeDonnees, CopieDeLAncienFichier) {
    const struct {
        const char* nom;
        std::optional<std::string> ancienneCopie;
        const char* copieLiee;  // un nom de copie qui est déjà un autre nom du fichier
        bool garderCopie;
        bool lienRefuse;
        Noms apres;         // donnee/ après la sauvegarde
        std::string copie;  // le contenu de la copie faite, apres.back()
        std::optional<Noms> synchronises{};
        const char* concurrent = nullptr;  // un nom créé juste avant que la copie le prenne
    } cas[] = {
        {"lu en partie : l'ancienne copie reste", "plus ancien\n", nullptr, true, false,
         Noms{"client.txt", "client.txt.bak", "client.txt.bak.1"}, "7 2.5 0\n8"},
        {"lu en entier : la copie n'est pas touchée", "plus ancien\n", nullptr, false, false,
         Noms{"client.txt", "client.txt.bak"}, "plus ancien\n"},
        // Laissée par une sauvegarde ratée après un chargement partiel : elle garde
        // déjà l'ancien contenu, sans nom de plus.
        {"une copie qui était un lien vers le fichier",
         {},
         "donnee/client.txt.bak",
         true,
         false,
         Noms{"client.txt", "client.txt.bak"},
         "7 2.5 0\n8"},
        // Même laissée sous un numéro, « .bak » étant pris : pas de deuxième copie.
        {"une copie numérotée qui était un lien vers le fichier", "plus ancien\n",
         "donnee/client.txt.bak.1", true, false,
         Noms{"client.txt", "client.txt.bak", "client.txt.bak.1"}, "7 2.5 0\n8"},
        {"sans liens physiques, par les octets",
         {},
         nullptr,
         true,
         true,
         Noms{"client.txt", "client.txt.bak"},
         "7 2.5 0\n8",
         Noms{"client.txt.bak.tmp : 7 2.5 0\n8", "client.txt.tmp : 7 2.50 0\n"}},
        {"un nom pris au dernier moment",
         {},
         nullptr,
         true,
         false,
         Noms{"client.txt", "client.txt.bak", "client.txt.bak.1"},
         "7 2.5 0\n8",
         {},
         "donnee/client.txt.bak"},
        {"sans liens physiques, un nom pris au dernier moment",
         "plus ancien\n",
         nullptr,
         true,
         true,
         Noms{"client.txt", "client.txt.bak", "client.txt.bak.1", "client.txt.bak.2"},
         "7 2.5 0\n8",
         {},
         "donnee/client.txt.bak.1"},
    };
    for (const auto& c : cas) {
        fs::remove_all(ici("donnee"));
        fs::create_directory(ici("donnee"));
        dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n8");
        ASSERT_EQ(chmod(ici(CHEMIN_CLIENTS).c_str(), 0640), 0);
        if (c.ancienneCopie) dossier_.ecrire("donnee/client.txt.bak", *c.ancienneCopie);
        if (c.copieLiee != nullptr) {
            ASSERT_EQ(link(ici(CHEMIN_CLIENTS).c_str(), ici(c.copieLiee).c_str()), 0) << c.nom;
        }
        interception().lienRefuse = c.lienRefuse;
        interception().concurrent = c.concurrent != nullptr ? c.concurrent : "";
        interception().fichiersASynchro.clear();
        const Quoi ecriture = reecrire(base_, CHEMIN_CLIENTS, c.garderCopie, "7 2.50 0\n");
        interception().lienRefuse = false;
        interception().concurrent.clear();
        EXPECT_EQ(ecriture, Quoi::rien) << c.nom;
        EXPECT_EQ(dossier_.lire(CHEMIN_CLIENTS), "7 2.50 0\n") << c.nom;
        EXPECT_EQ(dossier_.contenuDonnee(), c.apres) << c.nom;
        const std::string copie = "donnee/" + c.apres.back();
        EXPECT_EQ(dossier_.lire(copie), c.copie) << c.nom;
        if (c.ancienneCopie && copie != "donnee/client.txt.bak") {
            EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), *c.ancienneCopie) << c.nom;
        }
        if (c.concurrent != nullptr) {
            EXPECT_EQ(dossier_.lire(c.concurrent), "concurrent\n") << c.nom;
        }
        if (c.garderCopie) {
            EXPECT_EQ(droits(ici(copie)), 0640u) << c.nom;
        }
        if (c.synchronises) {
            EXPECT_EQ(interception().fichiersASynchro, *c.synchronises) << c.nom;
        }
    }
}

// Un fichier de données qui est un lien symbolique le reste : la sauvegarde
// remplace le fichier qu'il désigne, son temporaire et sa copie à côté de lui.
// Un chemin sans dossier, lien vers un nom sans dossier : la cible est voisine du
// lien (et non « .cible »).
TEST_F(FichierDeDonnees, UnLienRelatifSansDossierDesigneSonVoisin) {
    dossier_.ecrire("cible", "ancien\n");
    fs::create_symlink("cible", ici("lien"));
    EXPECT_EQ(reecrire(base_, "lien", true, "nouveau\n"), Quoi::rien);
    EXPECT_TRUE(fs::is_symlink(ici("lien")));
    EXPECT_EQ(dossier_.lire("cible"), "nouveau\n");
    EXPECT_EQ(dossier_.lire("cible.bak"), "ancien\n");
    EXPECT_FALSE(fs::exists(ici(".cible")));
}

TEST_F(FichierDeDonnees, UnLienSymboliqueResteUnLien) {
    fs::create_directory(ici("ailleurs"));
    dossier_.ecrire("ailleurs/clients.txt", "ancien\n");
    fs::create_symlink("../ailleurs/clients.txt", ici("donnee/client.txt"));
    EXPECT_EQ(reecrire(base_, CHEMIN_CLIENTS, true, "1 0.00 0\n"), Quoi::rien);
    EXPECT_TRUE(fs::is_symlink(ici("donnee/client.txt")));
    EXPECT_EQ(fs::read_symlink(ici("donnee/client.txt")), "../ailleurs/clients.txt");
    EXPECT_EQ(dossier_.lire("ailleurs/clients.txt"), "1 0.00 0\n");
    EXPECT_EQ(dossier_.lire("ailleurs/clients.txt.bak"), "ancien\n");
    EXPECT_EQ(dossier_.contenuDonnee(), (Noms{"client.txt"}));
    Noms ailleurs;
    for (const auto& e : fs::directory_iterator(ici("ailleurs")))
        ailleurs.push_back(e.path().filename().string());
    std::sort(ailleurs.begin(), ailleurs.end());
    EXPECT_EQ(ailleurs, (Noms{"clients.txt", "clients.txt.bak"}));
}

// Un lien d'un autre compte n'est suivi par rien, même au bout d'un lien du compte
// du programme : ni lu, ni remplacé, ni ouvert en écriture, ni examiné ; les
// temporaires à retirer sont ceux d'à côté du lien de donnee/. En root seulement :
// seul root donne un lien à un autre compte.
TEST_F(FichierDeDonnees, UnLienDUnAutreCompteNEstPasSuivi) {
    if (geteuid() != 0) GTEST_SKIP() << "il faut être root pour donner un lien à un autre compte";
    fs::create_directory(ici("ailleurs"));
    dossier_.ecrire("ailleurs/clients.txt", "secret\n");
    fs::create_symlink("../ailleurs/clients.txt", ici("donnee/relais"));
    ASSERT_EQ(lchown(ici("donnee/relais").c_str(), 4242, 4242), 0);
    fs::create_symlink("relais", ici("donnee/client.txt"));
    const std::string refus = "lien symbolique d'un autre compte, non suivi";

    Erreur lecture;
    EXPECT_EQ(ouvrirEnLecture(base_, CHEMIN_CLIENTS, lecture), nullptr);
    EXPECT_EQ(lecture.quoi, Quoi::pasOrdinaire);
    EXPECT_EQ(lecture.detail, refus);
    Quoi ecriture = Quoi::rien;
    EXPECT_EQ(erreurDe([&] { ecriture = reecrire(base_, CHEMIN_CLIENTS, true, "1 0.00 0\n"); }),
              "donnee/client.txt: " + refus + "\n");
    EXPECT_EQ(ecriture, Quoi::ecriture);
    EXPECT_EQ(essayerEnEcriture(base_, CHEMIN_CLIENTS).detail, refus);
    mode_t mode = 0;
    EXPECT_EQ(modeDe(base_, CHEMIN_CLIENTS, mode).quoi, Quoi::pasOrdinaire);
    EXPECT_EQ(nomsTemporaires(base_, CHEMIN_CLIENTS),
              (std::array<std::string, 2>{"donnee/client.txt.tmp", "donnee/client.txt.bak.tmp"}));
    Erreur verrou;
    EXPECT_EQ(ouvrirSansLienEtranger(base_, "donnee/client.txt", O_RDWR | O_CREAT, 0666, verrou),
              -1);
    EXPECT_EQ(verrou.detail, refus);
    EXPECT_EQ(dossier_.lire("ailleurs/clients.txt"), "secret\n");
    EXPECT_EQ(dossier_.contenuDonnee(), (Noms{"client.txt", "relais"}));
}

TEST_F(FichierDeDonnees, UneReecritureRateeLaisseLAncienFichierIntact) {
    // Un dossier à la place du fichier : le renommage échoue.
    fs::create_directories(ici("donnee/client.txt/dedans"));
    EXPECT_EQ(reecrire(base_, CHEMIN_CLIENTS, false, ""), Quoi::ecriture);
    EXPECT_TRUE(fs::is_directory(ici("donnee/client.txt/dedans")));
    // La copie demandée ne peut se faire (pas de lien sur un dossier) : rien n'est écrit.
    EXPECT_EQ(reecrire(base_, CHEMIN_CLIENTS, true, ""), Quoi::ecriture);
    EXPECT_EQ(dossier_.contenuDonnee(), (Noms{"client.txt"}));

    fs::remove_all(ici("donnee"));  // plus de dossier : l'ouverture échoue
    EXPECT_EQ(reecrire(base_, CHEMIN_CLIENTS, false, ""), Quoi::ecriture);
}

// Le remplacement qui garde toujours l'ancien contenu dit sous quel nom ; quand
// rien n'est remplacé, la copie qu'il a faite ne reste pas, celle d'avant si.
TEST_F(FichierDeDonnees, LeRemplacementDitOuIlGardeLAncien) {
    const struct {
        const char* nom;
        std::optional<std::string> ancien;
        std::optional<std::string> ancienneCopie;
        bool temporaireBloque;  // un dossier au nom du temporaire : la création échoue
        Quoi issue;
        std::string copie;
        Noms apres;
    } cas[] = {
        {"la première copie",
         "ancien\n",
         {},
         false,
         Quoi::rien,
         "donnee/client.txt.bak",
         Noms{"client.txt", "client.txt.bak"}},
        {"la suivante", "ancien\n", "plus ancien\n", false, Quoi::rien, "donnee/client.txt.bak.1",
         Noms{"client.txt", "client.txt.bak", "client.txt.bak.1"}},
        {"rien à garder", {}, {}, false, Quoi::rien, "", Noms{"client.txt"}},
        {"rien n'est remplacé", "ancien\n", "plus ancien\n", true, Quoi::ecriture, "",
         Noms{"client.txt", "client.txt.bak", "client.txt.tmp"}},
    };
    for (const auto& c : cas) {
        fs::remove_all(ici("donnee"));
        fs::create_directory(ici("donnee"));
        if (c.ancien) dossier_.ecrire(CHEMIN_CLIENTS, *c.ancien);
        if (c.ancienneCopie) dossier_.ecrire("donnee/client.txt.bak", *c.ancienneCopie);
        if (c.temporaireBloque) fs::create_directories(ici("donnee/client.txt.tmp/dedans"));
        std::string copie = "reste d'avant";
        Erreur issue;
        erreurDe([&] {
            issue = remplacerEnGardant(
                base_, CHEMIN_CLIENTS, [](std::string& contenu) { contenu += "1 0.00 0\n"; }, {},
                copie);
        });
        EXPECT_EQ(issue.quoi, c.issue) << c.nom;
        EXPECT_EQ(copie, c.copie) << c.nom;
        EXPECT_EQ(dossier_.contenuDonnee(), c.apres) << c.nom;
        if (!c.copie.empty()) {
            EXPECT_EQ(dossier_.lire(c.copie), *c.ancien) << c.nom;
        }
        if (c.ancienneCopie) {
            EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), *c.ancienneCopie) << c.nom;
        }
    }
}

// Un fichier neuf a ses droits tels quels, malgré l'umask, et ne prend jamais un
// nom déjà pris, même par un lien : l'échec est dit au nom donné.
TEST_F(FichierDeDonnees, UnFichierNeufNeRemplaceAucunNom) {
    const mode_t masque = umask(077);
    Erreur issue;
    EXPECT_EQ(
        erreurDe([&] { issue = ecrireFichierNeuf(base_, "neuf", "copie/neuf", "abc", 0644); }), "");
    umask(masque);
    EXPECT_TRUE(reussi(issue));
    EXPECT_EQ(dossier_.lire("neuf"), "abc");
    EXPECT_EQ(droits(ici("neuf")), 0644u);
    fs::create_symlink("absent", ici("lien"));
    for (const char* pris : {"neuf", "lien"}) {
        EXPECT_EQ(
            erreurDe([&] { issue = ecrireFichierNeuf(base_, pris, "copie/neuf", "x", 0600); }),
            "copie/neuf: File exists\n")
            << pris;
        EXPECT_EQ(issue.quoi, Quoi::ecriture) << pris;
    }
    EXPECT_EQ(dossier_.lire("neuf"), "abc");
    EXPECT_FALSE(fs::exists(ici("absent")));
}

// Le dossier est synchronisé une fois le nouveau nom en place, pour qu'il
// survive à une coupure de courant.
TEST_F(FichierDeDonnees, LeDossierEstSynchroniseApresLeRenommage) {
    dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n");
    interception().registre = ici(CHEMIN_CLIENTS);
    interception().registreASynchro.clear();
    interception().fichiersASynchro.clear();
    EXPECT_EQ(reecrire(base_, CHEMIN_CLIENTS, false, "7 4.00 0\n"), Quoi::rien);
    EXPECT_EQ(interception().registreASynchro, Noms{"7 4.00 0\n"});
    EXPECT_EQ(interception().fichiersASynchro, Noms{"client.txt.tmp : 7 4.00 0\n"});
}

// Dans l'enfant : devient nobody quand le test tourne en root (pour qui les
// droits ne comptent pas), propriétaire du dossier et du registre, puis charge
// et sauvegarde. Le statut dit quelle étape a failli.
int chargerPuisSauverSansPrivileges(int base, uid_t personne, gid_t groupe) {
    if (geteuid() == 0) {
        for (const char* nom : {".", "donnee", CHEMIN_CLIENTS})
            if (fchownat(base, nom, personne, groupe, 0) != 0) return 10;
        if (setgroups(0, nullptr) != 0 || setgid(groupe) != 0 || setuid(personne) != 0) return 11;
    }
    bool garderCopie = false;
    if (chargerRegistre(base, garderCopie) != -1 || !garderCopie) return 1;
    if (reecrire(base, CHEMIN_CLIENTS, garderCopie, "") != Quoi::rien) return 2;
    // Le fichier réécrit se relit en entier : la visite suivante le charge et n'en
    // fait pas d'autre copie.
    if (chargerRegistre(base, garderCopie) != 0 || garderCopie) return 3;
    if (reecrire(base, CHEMIN_CLIENTS, garderCopie, "") != Quoi::rien) return 4;
    return 0;
}

TEST_F(FichierDeDonnees, FichierIllisibleGardeSaCopieALaSauvegarde) {
    const passwd* personne = getpwnam("nobody");
    const group* groupe = getgrnam("nogroup");
    if (personne == nullptr || groupe == nullptr) GTEST_SKIP() << "ni nobody ni nogroup";
    dossier_.ecrire(CHEMIN_CLIENTS, "7 2.5 0\n");
    ASSERT_EQ(chmod(ici(CHEMIN_CLIENTS).c_str(), 0), 0);
    const FinEnfant fin = dansUnEnfant(
        [&] { return chargerPuisSauverSansPrivileges(base_, personne->pw_uid, groupe->gr_gid); });
    EXPECT_EQ(fin.statut, 0);
    EXPECT_EQ(fin.erreur, "fopen: Permission denied\n");

    // La table vide est écrite, avec les droits de l'ancien fichier plus la lecture
    // par son propriétaire ; l'ancien est gardé en copie.
    EXPECT_EQ(dossier_.contenuDonnee(), (Noms{"client.txt", "client.txt.bak"}));
    EXPECT_EQ(droits(ici(CHEMIN_CLIENTS)), 0400u);
    EXPECT_EQ(droits(ici("donnee/client.txt.bak")), 0u);
    chmod(ici(CHEMIN_CLIENTS).c_str(), 0600);
    chmod(ici("donnee/client.txt.bak").c_str(), 0600);
    EXPECT_EQ(dossier_.lire(CHEMIN_CLIENTS), "");
    EXPECT_EQ(dossier_.lire("donnee/client.txt.bak"), "7 2.5 0\n");
}

}  // namespace

// Dans l'enfant, en root : prend le compte du dossier courant, puis dit par son
// statut ce qui en reste : 0 s'il est ce compte et ce groupe, sans autre groupe,
// et ne peut redevenir root.
int apresLeCompteDuDossier(int base) {
    struct stat dossier {};
    if (fstatat(base, ".", &dossier, 0) != 0) return 10;
    const gid_t autres[] = {0, 4242};  // des groupes de root, à quitter
    if (setgroups(2, autres) != 0) return 12;
    if (!reussi(prendreCompteDuDossier(base))) return 11;
    if (getuid() != dossier.st_uid || geteuid() != dossier.st_uid) return 1;
    if (getgid() != dossier.st_gid || getegid() != dossier.st_gid) return 2;
    if (getgroups(0, nullptr) != (dossier.st_uid == 0 ? 2 : 0)) return 3;
    if (dossier.st_uid != 0 && setuid(0) == 0) return 4;
    return 0;
}

// Lancé en root, le programme devient le compte du dossier du magasin, son groupe
// pour seul groupe, sans retour ; un dossier à root le laisse root.
TEST_F(FichierDeDonnees, EnRootLeCompteDuDossierEstPris) {
    if (geteuid() != 0) GTEST_SKIP() << "il faut être root pour changer de compte";
    const uid_t compte = 3000000 + static_cast<uid_t>(getpid() % 1000000);
    const auto enfant = [&] { return apresLeCompteDuDossier(base_); };
    EXPECT_EQ(dansUnEnfant(enfant).statut, 0);  // à root
    ASSERT_EQ(chown(dossier_.chemin.c_str(), compte, compte + 1), 0);
    const FinEnfant fin = dansUnEnfant(enfant);
    EXPECT_EQ(fin.statut, 0);
    EXPECT_EQ(fin.erreur, "");
    ASSERT_EQ(chown(dossier_.chemin.c_str(), 0, 0), 0);
}

TEST(CheminDeDonnees, LeDossierDUnCheminGardeSaBarreFinale) {
    struct Cas {
        const char* chemin;
        const char* dossier;
    };
    constexpr Cas CAS[] = {
        {"donnee/client.txt", "donnee/"},
        {"client.txt", "./"},
        {"/client.txt", "/"},
        {"a//b", "a//"},
        {"a/b/", "a/b/"},
        {"./a", "./"},
    };
    for (const Cas& c : CAS) EXPECT_EQ(dossierDe(c.chemin), c.dossier) << c.chemin;
}
