#include "entree.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "sortie.h"

namespace {

// Le remplissage du tampon de l'entrée standard : le seul moment où le
// programme attend une réponse, donc celui où tout ce qu'il a écrit doit être
// visible. Tant que le tampon garde des réponses envoyées d'avance, rien n'est
// vidé ; un tampon qui ne garde que la fin de ligne de la dernière réponse se
// remplit, donc attend, aussi. Une sortie qui refuse d'écrire arrête la lecture :
// le dialogue n'a plus de témoin, et lireEntree s'arrête avec le statut de la
// sortie.
ssize_t remplirEntree(void*, char* tampon, size_t taille) {
    if (!viderSortie()) {
        errno = EPIPE;
        return -1;
    }
    ssize_t n;
    do {
        n = read(STDIN_FILENO, tampon, taille);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool estBlanc(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Un octet du fichier, compté.
int prendreOctet(Flux& flux) {
    const int c = getc_unlocked(flux.fichier);
    if (c != EOF) ++flux.octets;
    return c;
}

// Au tout début du flux, passe la marque d'ordre des octets UTF-8 : rend l'octet
// qui la suit. Une marque commencée mais incomplète est le début d'un jeton : ses
// octets vont dans `jeton`, et l'octet rendu est celui qui les suit.
int passerMarqueDOrdre(Flux& flux, int c, std::string& jeton) {
    static constexpr unsigned char MARQUE[] = {0xEF, 0xBB, 0xBF};
    for (unsigned char octet : MARQUE) {
        if (c != octet) return c;
        jeton.push_back(static_cast<char>(c));
        c = prendreOctet(flux);
    }
    jeton.clear();
    flux.debutLigne = flux.octets - (c == EOF ? 0 : 1);
    return c;
}

// Met dans flux.reste, à partir de flux.pris, le jeton à lire : la fin en
// attente d'un jeton entamé, sinon le jeton suivant du fichier. Le délimiteur
// qui suit un jeton reste dans le fichier : viderLigne doit encore y trouver la
// fin de la ligne du jeton.
Lecture jetonCourant(Flux& flux) {
    if (flux.pris < flux.reste.size()) return Lecture::valeur;
    oublierReste(flux);
    std::string& jeton = flux.reste;
    const bool auDebut = flux.octets == 0;
    int c = prendreOctet(flux);
    if (auDebut && flux.sauterMarqueDOrdre) c = passerMarqueDOrdre(flux, c, jeton);
    if (jeton.empty()) {
        // Un jeton ne contient pas de fin de ligne, et celle qui le suit revient au
        // fichier : chacune est comptée ici, une fois.
        for (; c != EOF && estBlanc(c); c = prendreOctet(flux)) {
            if (c != '\n') continue;
            ++flux.ligne;
            flux.debutLigne = flux.octets;
            flux.jetonSurLaLigne = false;
        }
        if (c == EOF) return std::ferror(flux.fichier) ? Lecture::erreur : Lecture::fin;
    }
    if (flux.ligneMarquee == 0) {
        flux.ligneMarquee = flux.ligne;
        // Le premier octet du jeton, avant `c` (pris, sauf à la fin) et ce que le jeton tient déjà.
        const int64_t premier =
            flux.octets - (c == EOF ? 0 : 1) - static_cast<int64_t>(jeton.size());
        flux.octetMarque = flux.jetonSurLaLigne ? premier : flux.debutLigne;
    }
    flux.jetonSurLaLigne = true;
    while (c != EOF && !estBlanc(c)) {
        if (jeton.size() == LONGUEUR_MAX_JETON) {
            oublierReste(flux);
            return Lecture::tropLong;
        }
        jeton.push_back(static_cast<char>(c));
        c = prendreOctet(flux);
    }
    if (c != EOF) {
        std::ungetc(c, flux.fichier);
        --flux.octets;
    } else if (std::ferror(flux.fichier)) {
        oublierReste(flux);  // un jeton coupé par l'erreur n'est pas un jeton
        return Lecture::erreur;
    }
    return Lecture::valeur;
}

// Convertit le plus long début valide du jeton ; la suite reste à lire. Elle
// est lue en place : la recopier à chaque lecture rendrait quadratique un long
// jeton lu par petits morceaux (0+0+0... au menu).
// `convertir(debut, &fin, valeur)` rend faux pour une valeur refusée.
template <typename T, typename Convertir>
Lecture lireNombre(Flux& flux, T& valeur, Convertir convertir) {
    Lecture issue = jetonCourant(flux);
    if (issue != Lecture::valeur) return issue;
    // data() et non c_str() : la conversion d'un décimal peut écrire dans le jeton.
    char* debut = flux.reste.data() + flux.pris;
    char* fin = nullptr;
    T lu{};
    if (!convertir(debut, &fin, lu) || fin == debut) return Lecture::refus;
    if (flux.jetonsEntiers && fin != flux.reste.c_str() + flux.reste.size()) return Lecture::refus;
    flux.pris += static_cast<size_t>(fin - debut);
    valeur = lu;
    ++flux.valeursLues;
    return Lecture::valeur;
}

// Convertit par `strto` (strtof ou strtod) ; avec `virgule`, une conversion arrêtée sur
// une virgule (ou qui échoue sur une virgule après un signe) est refaite, la virgule
// changée en point le temps de la conversion, dans le jeton même : le recopier à chaque
// lecture rendrait quadratique la lecture d'un long jeton. La seconde conversion ne
// compte que si elle va au-delà de la virgule : dans « 1.5,3 », le nombre a déjà son
// point et « ,3 » reste à lire. `debut` pointe dans flux.reste.
template <typename Strto>
auto convertirDecimal(char* debut, char** fin, bool virgule, Strto strto) {
    auto valeur = strto(debut, fin);
    if (!virgule) return valeur;
    char* arret = *fin;
    if (arret == debut && (*arret == '+' || *arret == '-')) ++arret;
    if (*arret != ',') return valeur;
    *arret = '.';
    char* finPoint = nullptr;
    auto avecPoint = strto(debut, &finPoint);
    *arret = ',';
    if (finPoint <= arret) return valeur;
    *fin = finPoint;
    return avecPoint;
}

std::FILE* ouvrirEntreeStandard() {
    // Une page de tampon, posée avant toute lecture : assez pour des réponses
    // envoyées d'avance, la moitié de ce que stdio prendrait de lui-même.
    alignas(4096) static char tampon[4096];
    std::FILE* fichier =
        fopencookie(nullptr, "r", cookie_io_functions_t{remplirEntree, nullptr, nullptr, nullptr});
    if (fichier == nullptr) {
        // Sans mémoire pour ce flux : stdin, et une sortie sans tampon, toujours visible.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        fichier = stdin;
    }
    std::setvbuf(fichier, tampon, _IOFBF, sizeof tampon);
    return fichier;
}

}  // namespace

void oublierReste(Flux& flux) {
    flux.reste.clear();
    flux.pris = 0;
}

Flux& entreeStandard() {
    // Le reste en attente prolonge le tampon de stdio : comme lui il appartient
    // au processus, pas à une interface.
    static Flux flux{.fichier = ouvrirEntreeStandard(), .reste = {}, .virguleDecimale = true};
    return flux;
}

Lecture lire(Flux& flux, int32_t& valeur) {
    const bool saturer = !flux.jetonsEntiers;
    return lireNombre(flux, valeur, [saturer](const char* debut, char** fin, int32_t& lu) {
        long long v = std::strtoll(debut, fin, 10);  // déjà saturé à 64 bits
        constexpr long long min = std::numeric_limits<int32_t>::min();
        constexpr long long max = std::numeric_limits<int32_t>::max();
        lu = static_cast<int32_t>(v < min ? min : (v > max ? max : v));
        return saturer || lu == v;
    });
}

namespace {

// Un décimal de type T, converti par `strto` (strtof ou strtod) ; non fini, refusé.
template <typename T, typename Strto>
Lecture lireDecimal(Flux& flux, T& valeur, Strto strto) {
    const bool virgule = flux.virguleDecimale;
    return lireNombre(flux, valeur, [virgule, strto](char* debut, char** fin, T& lu) {
        lu = convertirDecimal(debut, fin, virgule, strto);
        return std::isfinite(lu);
    });
}

}  // namespace

Lecture lire(Flux& flux, float& valeur) {
    return lireDecimal(flux, valeur, [](const char* d, char** f) { return std::strtof(d, f); });
}

Lecture lire(Flux& flux, double& valeur) {
    return lireDecimal(flux, valeur, [](const char* d, char** f) { return std::strtod(d, f); });
}

Lecture lire(Flux& flux, std::string& mot) {
    Lecture issue = jetonCourant(flux);
    if (issue == Lecture::valeur) {
        mot.assign(flux.reste, flux.pris);
        ++flux.valeursLues;
    }
    oublierReste(flux);
    return issue;
}
