// Lecture jeton par jeton, commune à l'entrée standard et aux fichiers de
// données : chaque lecture prend le plus long début valide du jeton suivant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Issue d'une lecture : une valeur, un jeton refusé (qui reste à lire), la fin
// du flux, une erreur de lecture (errno la décrit), ou un jeton plus long que
// LONGUEUR_MAX_JETON (ni gardé ni lu plus loin).
enum class Lecture { valeur, refus, fin, erreur, tropLong };

// Le plus long jeton lu : au-delà, rien d'un dialogue ni d'un fichier de données
// n'a de sens, et le garder ferait grandir la mémoire sans borne (une entrée
// branchée sur /dev/zero).
inline constexpr size_t LONGUEUR_MAX_JETON = size_t{1} << 20;

// Un flux de jetons. `reste` garde un jeton dont la lecture n'a pris que le
// début (12 dans 12abc) : sa fin, à partir de l'octet `pris`, est encore un
// jeton pour la lecture suivante. Avec `jetonsEntiers` (un fichier de données),
// une lecture qui ne prendrait que le début d'un jeton le refuse : « 12.00 » lu
// comme entier signale un enregistrement abîmé au lieu de décaler les champs ; un
// entier hors des 32 bits aussi, au lieu d'être saturé. Avec `virguleDecimale`
// (l'entrée standard seule), un décimal lit une virgule comme le point, là où un
// point serait pris et que le nombre n'en a pas encore : « 6,75 » vaut 6.75 ; les
// fichiers de données gardent le point seul. `ligne` est la ligne (à partir de 1)
// où en est la lecture des jetons, qui compte les fins de ligne qu'elle passe ;
// `ligneMarquee`, celle du premier jeton lu depuis que l'appelant l'a remise à 0 :
// le chargement d'un fichier la remet à 0 avant chaque enregistrement, pour dire
// où commence celui qui l'arrête ; il remet aussi à 0 `valeursLues`, qui compte
// les valeurs prises depuis, pour dire quel champ l'arrête. `octetMarque` dit où
// commence ce qui n'a pas été lu depuis la marque : au début de la ligne de ce
// premier jeton si seuls des blancs l'y précèdent, sinon à son premier octet (en
// octets depuis le début du flux). Avec `sauterMarqueDOrdre` (un fichier), une
// marque d'ordre des octets UTF-8 (EF BB BF) tout au début du flux n'est pas une
// donnée : elle est passée, et la première ligne commence après elle.
struct Flux {
    std::FILE* fichier;
    std::string reste;
    size_t pris = 0;
    bool jetonsEntiers = false;
    bool virguleDecimale = false;
    int64_t ligne = 1;  // 64 bits : une entrée sans fin ne le fait pas déborder
    int64_t ligneMarquee = 0;
    int32_t valeursLues = 0;
    bool sauterMarqueDOrdre = false;
    int64_t octetMarque = 0;
    int64_t octets = 0;            // les octets pris au fichier
    int64_t debutLigne = 0;        // l'octet où commence la ligne en cours
    bool jetonSurLaLigne = false;  // un jeton a déjà commencé sur cette ligne
};

// Lit le jeton suivant (séparé par des blancs) et en prend le plus long début
// valide, selon strtol (base 10), strtof ou strtod (et la virgule décimale du
// flux) ; un entier hors des 32 bits est saturé (refusé avec jetonsEntiers) ; une
// valeur décimale non finie est refusée. Le mot prend le jeton entier. Sur refus,
// le jeton entier reste à lire.
Lecture lire(Flux& flux, int32_t& valeur);
Lecture lire(Flux& flux, float& valeur);
Lecture lire(Flux& flux, double& valeur);
Lecture lire(Flux& flux, std::string& mot);

// Oublie la fin en attente d'un jeton entamé : la lecture suivante part du
// fichier.
void oublierReste(Flux& flux);

// L'entrée standard vue comme flux de jetons.
Flux& entreeStandard();

// Lit tous les champs d'un enregistrement. Un enregistrement commencé mais
// incomplet est refusé ; la fin du flux avant son premier champ est la fin.
template <typename T, typename... Reste>
Lecture lireEnregistrement(Flux& flux, T& premier, Reste&... reste) {
    Lecture issue = lire(flux, premier);
    if constexpr (sizeof...(reste) > 0) {
        if (issue != Lecture::valeur) return issue;
        issue = lireEnregistrement(flux, reste...);
        return issue == Lecture::fin ? Lecture::refus : issue;
    }
    return issue;
}
