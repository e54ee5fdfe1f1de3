#include "admin_commandes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "admin_caisse.h"
#include "admin_exemple.h"
#include "admin_verifier.h"
#include "types_communs.h"

namespace {

// Les noms qu'une création ou une copie met dans son dossier, et nul autre.
constexpr const char* NOMS_DONNEE[] = {"articles.txt", "client.txt", "mdp.txt", ".verrou"};

std::string sansBarreFinale(std::string chemin) {
    while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
    return chemin;
}

// Le dossier d'un chemin, « . » pour un nom sans dossier.
std::string dossierDe(const std::string& chemin) {
    const size_t barre = chemin.rfind('/');
    if (barre == std::string::npos) return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

// Les droits d'un nouveau dossier ou fichier, comme mkdir ou open les donnent.
mode_t sousMasque(mode_t droits) {
    const mode_t masque = umask(0);
    umask(masque);
    return droits & ~masque;
}

// Vrai si rien ne porte le nom `chemin` ; sinon le dit, suivi de `refus`.
bool nomLibre(const std::string& chemin, const char* refus) {
    struct stat etat {};
    if (lstat(chemin.c_str(), &etat) == 0) {
        signaler("%s existe déjà : %s.\n", chemin.c_str(), refus);
        return false;
    }
    if (errno == ENOENT) return true;
    signaler("%s : %s : %s.\n", chemin.c_str(), std::strerror(errno), refus);
    return false;
}

// Un dossier neuf (0700) à côté de `cible`, « <cible>.XXXXXX » ; vide si
// impossible, après l'avoir signalé au nom de `cible`.
std::string dossierVoisin(const std::string& cible, const char* refus) {
    std::string modele = cible + ".XXXXXX";
    if (mkdtemp(modele.data()) != nullptr) return modele;
    signaler("%s : %s : %s.\n", cible.c_str(), std::strerror(errno), refus);
    return {};
}

// Retire un dossier en préparation et les seuls noms qu'on a pu y mettre.
void defaire(const std::string& dossier) {
    for (const char* nom : NOMS_DONNEE) unlink((dossier + "/" + nom).c_str());
    rmdir(dossier.c_str());
}

// Synchronise un dossier : sans cela, une coupure de courant pourrait perdre les
// noms qu'on vient d'y mettre. Un système de fichiers qui ne synchronise pas ses
// dossiers (EINVAL) n'a rien à faire.
bool synchroniser(const std::string& dossier) {
    const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool fait = fd >= 0 && (fsync(fd) == 0 || errno == EINVAL);
    if (!fait)
        signaler("%s : le disque n'a pas confirmé (%s).\n", dossier.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return fait;
}

bool ecrireTout(int fd, std::string_view octets) {
    while (!octets.empty()) {
        const ssize_t n = write(fd, octets.data(), octets.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        octets.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Crée `chemin` avec `octets` et `droits` (fchmod : l'umask n'y retire rien),
// synchronisé ; faux après avoir signalé l'échec au nom `dit`, celui que
// l'utilisateur connaît.
bool ecrireFichierNeuf(const std::string& chemin, const std::string& dit, std::string_view octets,
                       mode_t droits) {
    const int fd = open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool fait = fd >= 0 && fchmod(fd, droits) == 0 && ecrireTout(fd, octets) && fsync(fd) == 0;
    if (!fait) signaler("%s : %s.\n", dit.c_str(), std::strerror(errno));
    if (fd >= 0 && close(fd) != 0 && fait) {
        signaler("%s : %s.\n", dit.c_str(), std::strerror(errno));
        fait = false;
    }
    return fait;
}

// Renomme le dossier préparé `dossier` en `cible`, qui ne doit pas exister :
// renameat2 refuse de remplacer un dossier vide venu entre-temps. Le dossier
// prend les droits d'un mkdir, et son parent est synchronisé (`confirme`).
bool mettreEnPlace(const std::string& dossier, const std::string& cible, const char* refus,
                   bool& confirme) {
    chmod(dossier.c_str(), sousMasque(0777));
    if (renameat2(AT_FDCWD, dossier.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE) != 0) {
        signaler("%s : %s : %s.\n", cible.c_str(), std::strerror(errno), refus);
        return false;
    }
    confirme = synchroniser(dossierDe(cible));
    return true;
}

// Remplit le donnee/ neuf du dossier `atelier`, où les chemins de la caisse
// mènent le temps de l'écriture : le mot de passe d'abord, qui peut être refusé.
bool remplirAtelier(const std::string& atelier, NouveauMotDePasse& saisie, bool exemple,
                    bool& confirme) {
    const int retour = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (retour < 0 || mkdir((atelier + "/" + CHEMIN_DONNEE).c_str(), 0777) != 0 ||
        chdir(atelier.c_str()) != 0) {
        signaler("%s : %s : rien n'est créé.\n", atelier.c_str(), std::strerror(errno));
        if (retour >= 0) close(retour);
        return false;
    }
    bool articles = true, clients = true, mdp = true;
    bool fait = enregistrerSaisie(saisie, mdp) &&
                remplacerFichier(CHEMIN_ARTICLES, exemple ? EXEMPLE_ARTICLES : "", {}, articles) &&
                remplacerFichier(CHEMIN_CLIENTS, exemple ? EXEMPLE_CLIENTS : "", {}, clients);
    confirme = articles && clients && mdp;
    if (fchdir(retour) != 0) {
        signaler(".: %s.\n", std::strerror(errno));
        fait = false;
    }
    close(retour);
    return fait;
}

// Lit les trois fichiers sous le verrou des sauvegardes : aucune sauvegarde
// n'est à moitié faite dans ce qu'ils ont. Faux, après l'avoir dit, si l'un ne se
// lit pas.
bool lireSousVerrou(Donnees& lues) {
    std::string cause;
    const int verrou = verrouiller(cause);
    if (verrou < 0) {
        signaler("pas de verrou des sauvegardes (%s) : rien n'est copié.\n", cause.c_str());
        return false;
    }
    lues = {lireCommeUneCaisse(CHEMIN_ARTICLES), lireCommeUneCaisse(CHEMIN_CLIENTS),
            lireCommeUneCaisse(CHEMIN_MDP)};
    deverrouiller(verrou);
    const std::pair<const char*, const Contenu*> fichiers[] = {{CHEMIN_ARTICLES, &lues.articles},
                                                               {CHEMIN_CLIENTS, &lues.clients},
                                                               {CHEMIN_MDP, &lues.mdp}};
    for (const auto& [chemin, contenu] : fichiers) {
        if (contenu->lu) continue;
        signaler("%s ne se lit pas (%s) : rien n'est copié.\n", chemin, contenu->cause.c_str());
        return false;
    }
    return true;
}

bool ecrireCopie(const std::string& dossier, const std::string& dit, const Donnees& lues) {
    const mode_t droits = sousMasque(0666);
    const auto ecrire = [&](const char* nom, const Contenu& contenu, mode_t mode) {
        const std::string fin = std::string("/") + nom;
        return ecrireFichierNeuf(dossier + fin, dit + fin, contenu.octets, mode);
    };
    return ecrire("articles.txt", lues.articles, droits) &&
           ecrire("client.txt", lues.clients, droits) && ecrire("mdp.txt", lues.mdp, 0600) &&
           synchroniser(dossier);
}

enum class Garde { gardee, rien, echec };

// Garde l'ancien `chemin` sous `copie` : un lien physique vers le fichier qu'il
// désigne (la sauvegarde suit elle aussi un lien symbolique), ou, sans liens
// physiques, une copie synchronisée de ses octets. `rien` : il n'existe pas.
Garde garderAncien(const char* chemin, const std::string& copie) {
    if (linkat(AT_FDCWD, chemin, AT_FDCWD, copie.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return Garde::gardee;
    if (errno == ENOENT) return Garde::rien;
    struct stat etat {};
    const Contenu ancien = lireCommeUneCaisse(chemin);
    if (ancien.lu && stat(chemin, &etat) == 0 &&
        ecrireFichierNeuf(copie, copie, ancien.octets, etat.st_mode & 07777))
        return Garde::gardee;
    signaler("%s : l'ancien ne peut être gardé (%s), il n'est pas restauré.\n", chemin,
             ancien.lu ? std::strerror(errno) : ancien.cause.c_str());
    return Garde::echec;
}

// Remplace un fichier de donnee/ par `octets`, l'ancien gardé d'abord sous le
// premier nom « .bak » libre : à aucun moment ni le fichier ni sa copie ne
// manquent. Faux après avoir signalé l'échec.
bool restaurerFichier(const char* chemin, const std::string& octets, std::optional<mode_t> droits,
                      bool& confirme) {
    const std::string copie = premiereCopieLibre(chemin);
    const Garde garde = garderAncien(chemin, copie);
    if (garde == Garde::echec) return false;
    bool fichierConfirme = true;
    if (!remplacerFichier(chemin, octets, droits, fichierConfirme)) {
        if (garde == Garde::gardee) unlink(copie.c_str());
        return false;
    }
    confirme = confirme && fichierConfirme;
    if (garde == Garde::gardee) {
        std::printf("%s restauré, l'ancien gardé en %s.\n", chemin, copie.c_str());
    } else {
        std::printf("%s restauré.\n", chemin);
    }
    return true;
}

bool restaurerTout(const Donnees& lues, bool& confirme) {
    // Les droits d'un fichier de données restent les siens ; le mot de passe est un secret.
    return restaurerFichier(CHEMIN_ARTICLES, lues.articles.octets, {}, confirme) &&
           restaurerFichier(CHEMIN_CLIENTS, lues.clients.octets, {}, confirme) &&
           restaurerFichier(CHEMIN_MDP, lues.mdp.octets, 0600, confirme);
}

}  // namespace

int creer(bool exemple) {
    constexpr const char* REFUS = "rien n'est créé";
    if (!nomLibre(CHEMIN_DONNEE, REFUS)) return STATUT_ECHEC;
    NouveauMotDePasse saisie{};
    if (!demanderMotDePasse(saisie)) return STATUT_ECHEC;
    // Préparé à côté puis renommé : donnee/ paraît entier ou pas du tout.
    const std::string atelier = dossierVoisin(CHEMIN_DONNEE, REFUS);
    if (atelier.empty()) return STATUT_ECHEC;
    const std::string prepare = atelier + "/" + CHEMIN_DONNEE;
    bool confirme = false;
    if (!remplirAtelier(atelier, saisie, exemple, confirme) || !confirme ||
        !mettreEnPlace(prepare, CHEMIN_DONNEE, REFUS, confirme)) {
        defaire(prepare);
        rmdir(atelier.c_str());
        return STATUT_ECHEC;
    }
    rmdir(atelier.c_str());
    std::printf(
        "Dossier %s créé : catalogue et registre des clients %s, mot de passe responsable "
        "enregistré.\n",
        CHEMIN_DONNEE, exemple ? "de l'exemple" : "vides");
    return confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}

int verifier() {
    Donnees lues{};
    const int32_t points = examinerFichiers(CHEMIN_DONNEE, lues) + examinerDossier();
    conclure(points);
    return points == 0 ? SORTIE_NORMALE : STATUT_A_VOIR;
}

int copier(const std::string& destinationDonnee) {
    constexpr const char* REFUS = "rien n'est copié";
    const std::string destination = sansBarreFinale(destinationDonnee);
    if (!nomLibre(destination, REFUS)) return STATUT_ECHEC;
    Donnees lues{};
    if (!lireSousVerrou(lues)) return STATUT_ECHEC;
    const std::string atelier = dossierVoisin(destination, REFUS);
    if (atelier.empty()) return STATUT_ECHEC;
    bool confirme = false;
    if (!ecrireCopie(atelier, destination, lues) ||
        !mettreEnPlace(atelier, destination, REFUS, confirme)) {
        defaire(atelier);
        return STATUT_ECHEC;
    }
    std::printf("Copie de %s faite dans %s.\n", CHEMIN_DONNEE, destination.c_str());
    return confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}

int restaurer(const std::string& sourceDonnee) {
    const std::string source = sansBarreFinale(sourceDonnee);
    Donnees lues{};
    const int32_t points = examinerFichiers(source, lues);
    if (points > 0) {
        conclure(points);
        signaler("la copie de %s demande le responsable : rien n'est restauré.\n", source.c_str());
        return STATUT_A_VOIR;
    }
    std::string cause;
    const int verrou = verrouiller(cause);
    if (verrou < 0) {
        signaler("pas de verrou des sauvegardes (%s) : rien n'est restauré.\n", cause.c_str());
        return STATUT_ECHEC;
    }
    bool confirme = true;
    const bool fait = restaurerTout(lues, confirme);
    deverrouiller(verrou);
    if (!fait)
        signaler(
            "restauration interrompue : les fichiers dits restaurés le sont, pas les autres.\n");
    return fait && confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}

int changerMotDePasse() {
    // Demandé seulement à qui peut écrire dans donnee/ : sinon rien ne serait enregistré.
    if (access(CHEMIN_DONNEE, W_OK | X_OK) != 0) {
        signaler("%s : %s : rien n'est changé.\n", CHEMIN_DONNEE, std::strerror(errno));
        return STATUT_ECHEC;
    }
    NouveauMotDePasse saisie{};
    if (!demanderMotDePasse(saisie)) return STATUT_ECHEC;
    bool confirme = false;
    if (!enregistrerSaisie(saisie, confirme)) return STATUT_ECHEC;
    std::puts("\t Mot de passe modifié !");
    return confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}
