// Injecteur de pannes de magasin_panne et de magasin_admin_panne : le vrai
// programme, lié avec -Wl,--wrap=open,--wrap=openat,... pour que ses appels à
// open, openat, fstat, read, write, fsync, close, renameat, renameat2, linkat,
// unlinkat, fcntl, mkdirat et getrandom passent par ici. Seuls les appels des objets
// liés (le programme et sa bibliothèque) sont détournés : ceux que la
// bibliothèque C fait pour elle-même (fopen, fclose...) vont droit au système.
//
// MAGASIN_PANNE : des règles séparées par « ; », chacune appel:chemin:errno[:rang]
//   appel   open, fstat, read, write, fsync, close, rename, link, unlink, fcntl,
//           mkdir. open vise openat (openat est un autre nom d'open) ; rename,
//           renameat et renameat2 ; link, linkat ; unlink, unlinkat (sauf le
//           retrait d'un dossier) ; mkdir, mkdirat.
//   chemin  tel que le programme le donne (relatif au dossier courant), sans « : »,
//           joint à celui de son dossier quand l'appel en reçoit un ouvert ici.
//           Un « / » final ne compte pas : « donnee » et « donnee/ » désignent
//           tous deux le dossier. « * » : tout chemin. Pour rename et link, le
//           chemin source. Pour un appel sur un descripteur
//           (fstat, read, write, fsync, close, fcntl), le chemin de son ouverture
//           (open ou openat, ou le fcntl F_DUPFD qui l'a copié).
//   errno   son nom : ENOLCK, EIO, ENOSPC, EACCES... (la table NOMS_ERREURS).
//   rang    entier > 0. Sans rang, chaque appel visé échoue. Avec, pour open,
//           rename, link, unlink et mkdir : seul le rang-ième appel de cette
//           fonction que la règle vise ; pour un appel sur un descripteur :
//           chaque appel sur le descripteur de la rang-ième ouverture (open ou
//           openat, réussie ou non) que la règle vise.
// Chaque règle compte pour elle-même ; la première qui fait échouer un appel
// l'emporte. Un appel qui échoue rend -1 avec errno, sans rien faire ; sauf
// close, qui ferme vraiment le descripteur puis rend l'erreur, comme Linux pour
// EIO ou EINTR : le programme ne peut pas le refermer.
// Un descripteur qui n'a pas été ouvert par ces appels (0 à 2, fopen, mkstemp)
// n'a pas de chemin : aucune règle ne le vise, pas même « * ».
// Une règle illisible, ou un MAGASIN_TUER illisible, arrête le programme au
// premier appel détourné, au statut 125, un message sur l'erreur standard.
//
// MAGASIN_TUER=n : le programme se tue (SIGKILL) au début du n-ième appel
// détourné sur un chemin (donnee/, ou ce que magasin-admin prépare à côté),
// appels sur ses descripteurs compris, dans l'ordre des appels.
// MAGASIN_ARRETER=appel:chemin:rang : le programme s'arrête (SIGSTOP) au début du
// rang-ième appel `appel` (open, rename, link ou unlink) sur `chemin`,
// avant de le faire ; SIGCONT le reprend. Un test y voit ce que fait un autre
// terminal pendant qu'il tient ce qu'il tient à ce moment-là.
// MAGASIN_APPELS=fichier : à la fin normale du programme, le nombre de ces
// appels y est écrit (en décimal, puis un retour à la ligne).
// MAGASIN_TRACE=fichier : chacun de ces appels y ajoute une ligne « appel
// chemin rang », la règle qui le viserait avec son rang : un test fait ainsi
// échouer chaque appel d'une exécution, l'un après l'autre.
// getrandom ne rend que des zéros : les dossiers que magasin-admin prépare à côté
// d'une cible, nommés d'un tirage puis du suivant libre (000001, puis 000002 si le
// nom est pris...), ont d'une exécution à l'autre le même nom, qu'une règle peut
// viser.
//
// Les variables sont lues au premier appel détourné. Ni allocation ni
// exception : des tables fixes de MAX_REGLES règles et MAX_DESCRIPTEURS
// descripteurs (au-delà, un descripteur n'a pas de chemin), des chemins d'au
// plus MAX_CHEMIN - 1 octets. Un seul fil d'exécution, comme le programme.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
int __real_open(const char* chemin, int drapeaux, ...);
int __real_openat(int dossier, const char* chemin, int drapeaux, ...);
int __real_fstat(int fd, struct stat* etat);
ssize_t __real_read(int fd, void* tampon, size_t taille);
ssize_t __real_write(int fd, const void* tampon, size_t taille);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_renameat(int dossierAncien, const char* ancien, int dossierNouveau, const char* nouveau);
int __real_linkat(int dossierAncien, const char* ancien, int dossierNouveau, const char* nouveau,
                  int drapeaux);
int __real_unlinkat(int dossier, const char* chemin, int drapeaux);
int __real_fcntl(int fd, int commande, ...);
int __real_renameat2(int dossierAncien, const char* ancien, int dossierNouveau, const char* nouveau,
                     unsigned drapeaux);
int __real_mkdirat(int dossier, const char* chemin, mode_t mode);
}

namespace {

constexpr int MAX_REGLES = 32;  // un bit chacune dans Descripteur::regles
constexpr int MAX_DESCRIPTEURS = 256;
constexpr size_t MAX_CHEMIN = 256;
constexpr int MAX_COMPTES = 512;  // pour MAGASIN_TRACE : les couples (appel, chemin) vus

enum class Appel { open, fstat, read, write, fsync, close, rename, link, unlink, fcntl, mkdir };

struct NomAppel {
    const char* nom;
    Appel appel;
};
constexpr NomAppel NOMS_APPELS[] = {
    {"open", Appel::open},     {"openat", Appel::open},   {"fstat", Appel::fstat},
    {"read", Appel::read},     {"write", Appel::write},   {"fsync", Appel::fsync},
    {"close", Appel::close},   {"rename", Appel::rename}, {"link", Appel::link},
    {"unlink", Appel::unlink}, {"fcntl", Appel::fcntl},   {"mkdir", Appel::mkdir},
};

struct NomErreur {
    const char* nom;
    int erreur;
};
constexpr NomErreur NOMS_ERREURS[] = {
    {"EACCES", EACCES},   {"EAGAIN", EAGAIN},
    {"EBADF", EBADF},     {"EBUSY", EBUSY},
    {"EDEADLK", EDEADLK}, {"EDQUOT", EDQUOT},
    {"EEXIST", EEXIST},   {"EFBIG", EFBIG},
    {"EINTR", EINTR},     {"EINVAL", EINVAL},
    {"EIO", EIO},         {"EISDIR", EISDIR},
    {"ELOOP", ELOOP},     {"EMFILE", EMFILE},
    {"EMLINK", EMLINK},   {"ENAMETOOLONG", ENAMETOOLONG},
    {"ENFILE", ENFILE},   {"ENOENT", ENOENT},
    {"ENOLCK", ENOLCK},   {"ENOMEM", ENOMEM},
    {"ENOSPC", ENOSPC},   {"ENOTDIR", ENOTDIR},
    {"EPERM", EPERM},     {"EROFS", EROFS},
    {"ETXTBSY", ETXTBSY}, {"EWOULDBLOCK", EWOULDBLOCK},
    {"EXDEV", EXDEV},
};

struct Regle {
    Appel appel;
    char chemin[MAX_CHEMIN];  // "*" : tout chemin
    int erreur;
    long rang;  // 0 : chaque appel visé
    long vus;   // appels (ou ouvertures, pour un descripteur) visés jusqu'ici
};

struct Descripteur {
    bool suivi;  // ouvert ici : son chemin est connu
    char chemin[MAX_CHEMIN];
    uint32_t regles;  // les règles sur descripteur qui le visent, un bit chacune
    long ouverture;   // son rang parmi les ouvertures de ce chemin (MAGASIN_TRACE)
};

// Combien d'appels `appel` sur `chemin` jusqu'ici ; ouverture à vrai, combien
// d'ouvertures (open ou openat), le rang que compte une règle sur descripteur.
struct Compte {
    Appel appel;
    bool ouverture;
    char chemin[MAX_CHEMIN];
    long n;
};

struct Etat {
    bool pret;
    Regle regles[MAX_REGLES];
    int nbRegles;
    Regle arret;  // son errno ne sert pas ; rang 0 : jamais
    long tuer;    // 0 : jamais
    long appels;  // appels sur un chemin, jusqu'ici
    Descripteur descripteurs[MAX_DESCRIPTEURS];
    int trace;  // le descripteur de MAGASIN_TRACE, ou -1
    Compte comptes[MAX_COMPTES];
    int nbComptes;
};

Etat etat;

bool surDescripteur(Appel appel) {
    return appel != Appel::open && appel != Appel::rename && appel != Appel::link &&
           appel != Appel::unlink && appel != Appel::mkdir;
}

// Sans le « / » final ; faux si le chemin ne tient pas.
bool copierChemin(char* destination, const char* debut, size_t longueur) {
    while (longueur > 1 && debut[longueur - 1] == '/') --longueur;
    if (longueur >= MAX_CHEMIN) return false;
    std::memcpy(destination, debut, longueur);
    destination[longueur] = '\0';
    return true;
}

bool vise(const Regle& regle, const char* chemin) {
    return std::strcmp(regle.chemin, "*") == 0 || std::strcmp(regle.chemin, chemin) == 0;
}

[[noreturn]] void refuser(const char* variable, const char* debut, size_t longueur) {
    char message[512];
    const int n = std::snprintf(message, sizeof message, "%s : illisible : %.*s\n", variable,
                                static_cast<int>(longueur), debut);
    if (n > 0) __real_write(2, message, std::min(static_cast<size_t>(n), sizeof message - 1));
    _exit(125);
}

// Un entier > 0 écrit en décimal, tout le texte ; 0 sinon.
long entierPositif(const char* debut, size_t longueur) {
    long valeur = 0;
    for (size_t i = 0; i < longueur; ++i) {
        if (debut[i] < '0' || debut[i] > '9' || valeur > 100000000) return 0;
        valeur = valeur * 10 + (debut[i] - '0');
    }
    return valeur;
}

bool egal(const char* debut, size_t longueur, const char* mot) {
    return std::strlen(mot) == longueur && std::strncmp(debut, mot, longueur) == 0;
}

// Une règle appel:chemin:errno[:rang], du texte [debut, debut + longueur).
bool lireRegle(const char* debut, size_t longueur, Regle& regle) {
    const char* champs[4];
    size_t longueurs[4];
    size_t nb = 0;
    for (size_t i = 0, depart = 0; i <= longueur; ++i) {
        if (i < longueur && debut[i] != ':') continue;
        if (nb == 4) return false;
        champs[nb] = debut + depart;
        longueurs[nb++] = i - depart;
        depart = i + 1;
    }
    if (nb < 3 || longueurs[1] == 0) return false;
    bool appelConnu = false, erreurConnue = false;
    for (const NomAppel& a : NOMS_APPELS) {
        if (egal(champs[0], longueurs[0], a.nom)) {
            regle.appel = a.appel;
            appelConnu = true;
        }
    }
    for (const NomErreur& e : NOMS_ERREURS) {
        if (egal(champs[2], longueurs[2], e.nom)) {
            regle.erreur = e.erreur;
            erreurConnue = true;
        }
    }
    regle.rang = nb == 4 ? entierPositif(champs[3], longueurs[3]) : 0;
    regle.vus = 0;
    return appelConnu && erreurConnue && (nb == 3 || regle.rang > 0) &&
           copierChemin(regle.chemin, champs[1], longueurs[1]);
}

void preparer() {
    if (etat.pret) return;
    etat.pret = true;
    etat.trace = -1;
    if (const char* trace = std::getenv("MAGASIN_TRACE"))
        etat.trace = __real_open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (const char* tuer = std::getenv("MAGASIN_TUER")) {
        etat.tuer = entierPositif(tuer, std::strlen(tuer));
        if (etat.tuer == 0) refuser("MAGASIN_TUER", tuer, std::strlen(tuer));
    }
    if (const char* arret = std::getenv("MAGASIN_ARRETER")) {
        // Lu comme une règle à l'errno fixé, pour un seul appel.
        char regle[2 * MAX_CHEMIN];
        const char* rang = std::strrchr(arret, ':');
        const int n = rang == nullptr ? -1
                                      : std::snprintf(regle, sizeof regle, "%.*s:EIO%s",
                                                      static_cast<int>(rang - arret), arret, rang);
        if (n < 0 || static_cast<size_t>(n) >= sizeof regle ||
            !lireRegle(regle, static_cast<size_t>(n), etat.arret) || etat.arret.rang == 0 ||
            surDescripteur(etat.arret.appel))
            refuser("MAGASIN_ARRETER", arret, std::strlen(arret));
    }
    const char* texte = std::getenv("MAGASIN_PANNE");
    if (texte == nullptr) return;
    for (const char* debut = texte; *debut != '\0';) {
        const char* fin = std::strchr(debut, ';');
        const size_t longueur =
            fin != nullptr ? static_cast<size_t>(fin - debut) : std::strlen(debut);
        if (longueur > 0 && (etat.nbRegles == MAX_REGLES ||
                             !lireRegle(debut, longueur, etat.regles[etat.nbRegles])))
            refuser("MAGASIN_PANNE", debut, longueur);
        if (longueur > 0) ++etat.nbRegles;
        debut += longueur + (fin != nullptr ? 1 : 0);
    }
}

// Un appel de plus sur un chemin : au n-ième, la fin.
void compter() {
    if (++etat.appels == etat.tuer) kill(getpid(), SIGKILL);
}

// Le compte de plus des appels `appel` (ou des ouvertures) sur `chemin` ; 0 quand
// la table est pleine.
long compterPour(Appel appel, bool ouverture, const char* chemin) {
    for (int i = 0; i < etat.nbComptes; ++i) {
        Compte& c = etat.comptes[i];
        if (c.appel == appel && c.ouverture == ouverture && std::strcmp(c.chemin, chemin) == 0)
            return ++c.n;
    }
    if (etat.nbComptes == MAX_COMPTES) return 0;
    Compte& c = etat.comptes[etat.nbComptes++];
    c.appel = appel;
    c.ouverture = ouverture;
    std::strcpy(c.chemin, chemin);
    c.n = 1;
    return 1;
}

const char* nomDe(Appel appel) {
    for (const NomAppel& a : NOMS_APPELS)
        if (a.appel == appel) return a.nom;
    return "?";
}

// La ligne de MAGASIN_TRACE d'un appel : la règle qui le viserait.
void tracer(Appel appel, const char* chemin, long rang) {
    if (etat.trace < 0) return;
    char ligne[MAX_CHEMIN + 64];
    const int n = std::snprintf(ligne, sizeof ligne, "%s %s %ld\n", nomDe(appel), chemin, rang);
    if (n > 0) __real_write(etat.trace, ligne, std::min(static_cast<size_t>(n), sizeof ligne - 1));
}

Descripteur* descripteur(int fd) {
    if (fd < 0 || fd >= MAX_DESCRIPTEURS || !etat.descripteurs[fd].suivi) return nullptr;
    return &etat.descripteurs[fd];
}

// Ce que les règles décident d'un appel sur un chemin.
struct Verdict {
    const Regle* echec;  // la règle qui le fait échouer, ou aucune
    uint32_t regles;     // pour une ouverture : les règles qui visent le descripteur
    long ouverture;      // pour une ouverture : son rang parmi celles du chemin
};

// Au rang-ième appel que vise MAGASIN_ARRETER, l'arrêt, jusqu'à SIGCONT.
void arreterPeutEtre(Appel appel, const char* chemin) {
    Regle& arret = etat.arret;
    if (arret.rang == 0 || arret.appel != appel || !vise(arret, chemin)) return;
    if (++arret.vus == arret.rang) raise(SIGSTOP);
}

Verdict decider(Appel appel, const char* chemin) {
    preparer();
    compter();
    arreterPeutEtre(appel, chemin);
    const bool ouverture = appel == Appel::open;
    Verdict verdict{nullptr, 0, 0};
    if (etat.trace >= 0) {
        tracer(appel, chemin, compterPour(appel, false, chemin));
        // open et openat comptent ensemble, comme pour une règle sur descripteur.
        if (ouverture) verdict.ouverture = compterPour(Appel::open, true, chemin);
    }
    for (int i = 0; i < etat.nbRegles; ++i) {
        Regle& regle = etat.regles[i];
        const bool pourDescripteur = ouverture && surDescripteur(regle.appel);
        if ((regle.appel != appel && !pourDescripteur) || !vise(regle, chemin)) continue;
        ++regle.vus;
        if (regle.rang != 0 && regle.vus != regle.rang) continue;
        if (pourDescripteur) {
            verdict.regles |= uint32_t{1} << i;
        } else if (verdict.echec == nullptr) {
            verdict.echec = &regle;
        }
    }
    return verdict;
}

// La règle qui fait échouer cet appel sur `fd`, ou aucune.
const Regle* deciderDescripteur(Appel appel, int fd) {
    preparer();
    const Descripteur* d = descripteur(fd);
    if (d == nullptr) return nullptr;
    compter();
    tracer(appel, d->chemin, d->ouverture);
    for (int i = 0; i < etat.nbRegles; ++i) {
        if ((d->regles & (uint32_t{1} << i)) != 0 && etat.regles[i].appel == appel)
            return &etat.regles[i];
    }
    return nullptr;
}

void suivre(int fd, const char* chemin, uint32_t regles, long ouverture) {
    if (fd < 0 || fd >= MAX_DESCRIPTEURS) return;
    Descripteur& d = etat.descripteurs[fd];
    d.suivi = true;
    std::strcpy(d.chemin, chemin);
    d.regles = regles;
    d.ouverture = ouverture;
}

void oublier(int fd) {
    if (fd >= 0 && fd < MAX_DESCRIPTEURS) etat.descripteurs[fd].suivi = false;
}

int echouer(const Regle& regle) {
    errno = regle.erreur;
    return -1;
}

bool avecMode(int drapeaux) {
    return (drapeaux & O_CREAT) != 0 || (drapeaux & O_TMPFILE) == O_TMPFILE;
}

// Le mode d'une ouverture qui crée, lu dans ses arguments variables ; 0 sinon, que
// le système ignore alors.
mode_t modeDe(int drapeaux, va_list arguments) {
    return avecMode(drapeaux) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Le chemin qu'une règle voit ; vide s'il ne tient pas : seule « * » le vise.
void normaliser(char* destination, const char* chemin) {
    if (!copierChemin(destination, chemin, std::strlen(chemin))) destination[0] = '\0';
}

// Le chemin qu'une règle voit d'un appel sur `chemin` depuis le dossier `dossier` :
// joint au chemin de ce dossier quand il a été ouvert ici.
void joindre(char* vu, int dossier, const char* chemin) {
    const Descripteur* parent = descripteur(dossier);
    char joint[2 * MAX_CHEMIN];
    if (parent != nullptr && chemin[0] != '/') {
        std::snprintf(joint, sizeof joint, "%s/%s", parent->chemin, chemin);
        normaliser(vu, joint);
    } else {
        normaliser(vu, chemin);
    }
}

// La règle qui fait échouer cet appel sur `chemin` (depuis `dossier`), ou aucune.
const Regle* deciderChemin(Appel appel, int dossier, const char* chemin) {
    char vu[MAX_CHEMIN];
    joindre(vu, dossier, chemin);
    return decider(appel, vu).echec;
}

// Une ouverture de `vu` (le chemin tel qu'une règle le voit) : échoue si une règle
// le dit, sinon suit le descripteur que `reelle` ouvre.
template <typename Ouverture>
int ouvrir(Appel appel, const char* vu, Ouverture reelle) {
    const Verdict verdict = decider(appel, vu);
    if (verdict.echec != nullptr) return echouer(*verdict.echec);
    const int fd = reelle();
    suivre(fd, vu, verdict.regles, verdict.ouverture);
    return fd;
}

[[gnu::destructor]] void ecrireAppels() {
    const char* fichier = std::getenv("MAGASIN_APPELS");
    if (fichier == nullptr) return;
    const int fd = __real_open(fichier, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char texte[32];
    const int n = std::snprintf(texte, sizeof texte, "%ld\n", etat.appels);
    if (n > 0) __real_write(fd, texte, static_cast<size_t>(n));
    __real_close(fd);
}

}  // namespace

extern "C" {

int __wrap_open(const char* chemin, int drapeaux, ...) {
    va_list arguments;
    va_start(arguments, drapeaux);
    const mode_t mode = modeDe(drapeaux, arguments);
    va_end(arguments);
    char vu[MAX_CHEMIN];
    normaliser(vu, chemin);
    return ouvrir(Appel::open, vu, [&] { return __real_open(chemin, drapeaux, mode); });
}

int __wrap_openat(int dossier, const char* chemin, int drapeaux, ...) {
    va_list arguments;
    va_start(arguments, drapeaux);
    const mode_t mode = modeDe(drapeaux, arguments);
    va_end(arguments);
    char vu[MAX_CHEMIN];
    joindre(vu, dossier, chemin);
    return ouvrir(Appel::open, vu, [&] { return __real_openat(dossier, chemin, drapeaux, mode); });
}

int __wrap_fstat(int fd, struct stat* etatFichier) {
    if (const Regle* r = deciderDescripteur(Appel::fstat, fd)) return echouer(*r);
    return __real_fstat(fd, etatFichier);
}

ssize_t __wrap_read(int fd, void* tampon, size_t taille) {
    if (const Regle* r = deciderDescripteur(Appel::read, fd)) return echouer(*r);
    return __real_read(fd, tampon, taille);
}

ssize_t __wrap_write(int fd, const void* tampon, size_t taille) {
    if (const Regle* r = deciderDescripteur(Appel::write, fd)) return echouer(*r);
    return __real_write(fd, tampon, taille);
}

int __wrap_fsync(int fd) {
    if (const Regle* r = deciderDescripteur(Appel::fsync, fd)) return echouer(*r);
    return __real_fsync(fd);
}

int __wrap_close(int fd) {
    const Regle* r = deciderDescripteur(Appel::close, fd);
    oublier(fd);
    const int resultat = __real_close(fd);
    return r != nullptr ? echouer(*r) : resultat;
}

// Le chemin source compte, pour rename comme pour link.
int __wrap_renameat(int dossierAncien, const char* ancien, int dossierNouveau,
                    const char* nouveau) {
    if (const Regle* r = deciderChemin(Appel::rename, dossierAncien, ancien)) return echouer(*r);
    return __real_renameat(dossierAncien, ancien, dossierNouveau, nouveau);
}

int __wrap_renameat2(int dossierAncien, const char* ancien, int dossierNouveau, const char* nouveau,
                     unsigned drapeaux) {
    if (const Regle* r = deciderChemin(Appel::rename, dossierAncien, ancien)) return echouer(*r);
    return __real_renameat2(dossierAncien, ancien, dossierNouveau, nouveau, drapeaux);
}

int __wrap_linkat(int dossierAncien, const char* ancien, int dossierNouveau, const char* nouveau,
                  int drapeaux) {
    if (const Regle* r = deciderChemin(Appel::link, dossierAncien, ancien)) return echouer(*r);
    return __real_linkat(dossierAncien, ancien, dossierNouveau, nouveau, drapeaux);
}

// Le retrait d'un dossier n'est pas un unlink : aucune règle ne le vise.
int __wrap_unlinkat(int dossier, const char* chemin, int drapeaux) {
    if ((drapeaux & AT_REMOVEDIR) == 0) {
        if (const Regle* r = deciderChemin(Appel::unlink, dossier, chemin)) return echouer(*r);
    }
    return __real_unlinkat(dossier, chemin, drapeaux);
}

int __wrap_mkdirat(int dossier, const char* chemin, mode_t mode) {
    if (const Regle* r = deciderChemin(Appel::mkdir, dossier, chemin)) return echouer(*r);
    return __real_mkdirat(dossier, chemin, mode);
}

ssize_t __wrap_getrandom(void* tampon, size_t taille, unsigned) {
    std::memset(tampon, 0, taille);
    return static_cast<ssize_t>(taille);
}

// Le troisième argument selon la commande : un pointeur (struct flock pour les
// verrous), rien pour une lecture de réglage, un int sinon.
int __wrap_fcntl(int fd, int commande, ...) {
    va_list arguments;
    va_start(arguments, commande);
    enum { aucun, pointeur, entier } genre = entier;
    switch (commande) {
        case F_GETLK:
        case F_SETLK:
        case F_SETLKW:
        case F_OFD_GETLK:
        case F_OFD_SETLK:
        case F_OFD_SETLKW:
        case F_GETOWN_EX:
        case F_SETOWN_EX:
        case F_GET_RW_HINT:
        case F_SET_RW_HINT:
        case F_GET_FILE_RW_HINT:
        case F_SET_FILE_RW_HINT:
            genre = pointeur;
            break;
        case F_GETFD:
        case F_GETFL:
        case F_GETOWN:
        case F_GETSIG:
        case F_GETLEASE:
        case F_GETPIPE_SZ:
        case F_GET_SEALS:
            genre = aucun;
            break;
        default:
            break;
    }
    void* adresse = genre == pointeur ? va_arg(arguments, void*) : nullptr;
    const int valeur = genre == entier ? va_arg(arguments, int) : 0;
    va_end(arguments);
    if (const Regle* r = deciderDescripteur(Appel::fcntl, fd)) return echouer(*r);
    if (genre == pointeur) return __real_fcntl(fd, commande, adresse);
    if (genre == aucun) return __real_fcntl(fd, commande);
    const int resultat = __real_fcntl(fd, commande, valeur);
    // La copie d'un descripteur garde son chemin et ses règles.
    const Descripteur* original = descripteur(fd);
    if ((commande == F_DUPFD || commande == F_DUPFD_CLOEXEC) && original != nullptr)
        suivre(resultat, original->chemin, original->regles, original->ouverture);
    return resultat;
}

}  // extern "C"
