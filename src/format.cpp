// Écrits à la main parce que make bench (binaire statique) les mesure plus sobres :
// les chiffres d'un float ou d'un double, en un seul chemin exact (std::to_chars à
// deux décimales coûtait 12 à 25 % de temps CPU par tour de plus, 120 Ko de
// programme et 0,08 à 0,14 Mo de mémoire maximale) ; le tampon d'une écriture vers
// un flux (un std::string par écriture coûtait 8 à 15 % de temps CPU par tour).
#include "format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Entier de 128 bits de gcc et clang ; __extension__ le tait à -Wpedantic.
__extension__ typedef unsigned __int128 Naturel128;

// produit / 2^decalage arrondi au plus proche, au pair à égalité ; decalage ≥ 1.
// Le produit, mantisse × 100, tient sur 60 bits : au-delà de 60 bits de décalage,
// il est sous la moitié et le quotient vaut 0.
uint64_t diviserArrondi(uint64_t produit, int decalage) {
    if (decalage > 60) return 0;
    const uint64_t quotient = produit >> decalage;
    const uint64_t reste = produit & ((uint64_t{1} << decalage) - 1);
    const uint64_t moitie = uint64_t{1} << (decalage - 1);
    return quotient + (reste > moitie || (reste == moitie && (quotient & 1) != 0));
}

// Écrit en décimal l'entier des mots `mots[0..haut]` (le plus bas d'abord), au
// moins un chiffre, en finissant à `fin` ; rend le début. Les mots sont perdus.
char* ecrireEntier(uint32_t* mots, int haut, char* fin) {
    do {
        uint64_t reste = 0;
        for (int i = haut; i >= 0; --i) {
            const uint64_t courant = reste << 32 | mots[i];
            mots[i] = static_cast<uint32_t>(courant / 10);
            reste = courant % 10;
        }
        *--fin = static_cast<char>('0' + reste);
        while (haut >= 0 && mots[haut] == 0) --haut;
    } while (haut >= 0);
    return fin;
}

// Écrit, en finissant à `fin`, mantisse × 2^exposant (mantisse < 2^53) arrondi au
// centième le plus proche, au pair à égalité ; rend le début. Un seul chemin, exact
// jusqu'à DBL_MAX : la partie entière en mots de 32 bits.
char* ecrireCentiemes(uint64_t mantisse, int exposant, char* fin) {
    uint32_t mots[33];  // 2^53 × 2^971 = 2^1024 : 32 mots, et un de marge
    int haut = 1;
    uint64_t fraction = 0;
    if (exposant < 0) {
        // En centièmes : mantisse × 100 / 2^-exposant, arrondi une seule fois.
        const uint64_t centiemes = diviserArrondi(mantisse * 100, -exposant);
        fraction = centiemes % 100;
        mots[0] = static_cast<uint32_t>(centiemes / 100);
        mots[1] = static_cast<uint32_t>(centiemes / 100 >> 32);
    } else {
        // Un entier : la mantisse décalée de `exposant` bits, sur trois mots.
        const int premier = exposant / 32;
        std::fill_n(mots, premier, 0u);
        const Naturel128 decale = Naturel128{mantisse} << (exposant % 32);
        for (int i = 0; i < 3; ++i) mots[premier + i] = static_cast<uint32_t>(decale >> (32 * i));
        haut = premier + 2;
    }
    *--fin = static_cast<char>('0' + fraction % 10);
    *--fin = static_cast<char>('0' + fraction / 10);
    *--fin = '.';
    return ecrireEntier(mots, haut, fin);
}

// Écrit `valeur` avec deux décimales, le signe `plus` (s'il n'est pas '\0') devant
// ce qui n'est pas négatif ; rend le nombre d'octets écrits. Un négatif arrondi à zéro s'écrit sans
// signe moins : le « -0.00 » de printf, à l'écran ou dans un fichier, ne voudrait rien dire.
size_t ecrireDeuxDecimales(double valeur, char plus, char* sortie) {
    const uint64_t bits = std::bit_cast<uint64_t>(valeur);
    const int champExposant = static_cast<int>(bits >> 52 & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    char texte[LONGUEUR_MAX_ECART];
    char* const fin = texte + sizeof texte;
    char* debut = fin - 3;
    if (champExposant == 0x7ff) {
        std::memcpy(debut, fraction != 0 ? "nan" : "inf", 3);
    } else {
        // valeur = ±mantisse × 2^exposant, exactement ; les sous-normaux ont
        // l'exposant du plus petit normal, sans le bit implicite.
        const uint64_t mantisse = champExposant != 0 ? fraction | uint64_t{1} << 52 : fraction;
        debut = ecrireCentiemes(mantisse, std::max(champExposant, 1) - 1075, fin);
    }
    // Comme la glibc, le signe des NaN et des infinis.
    const char signe = bits >> 63 != 0 && std::string_view(debut, fin) != "0.00" ? '-' : plus;
    if (signe != '\0') *--debut = signe;
    const size_t longueur = static_cast<size_t>(fin - debut);
    std::memcpy(sortie, debut, longueur);
    return longueur;
}

}  // namespace

// Tout float est exactement un double.
size_t formaterDeuxDecimales(float valeur, char* sortie) {
    return ecrireDeuxDecimales(valeur, '\0', sortie);
}

size_t formaterEcart(double valeur, char* sortie) {
    return ecrireDeuxDecimales(valeur, '+', sortie);
}

float valeurImprimee(float valeur) {
    char texte[LONGUEUR_MAX_DEUX_DECIMALES + 1];
    texte[formaterDeuxDecimales(valeur, texte)] = '\0';
    return std::strtof(texte, nullptr);
}

size_t formaterEntier(int32_t valeur, char* sortie) {
    return static_cast<size_t>(std::to_chars(sortie, sortie + LONGUEUR_MAX_ENTIER, valeur).ptr -
                               sortie);
}

namespace format_interne {

Argument argument(int32_t valeur) { return {valeur, 0, 0, nullptr, 0}; }

Argument argument(float valeur) { return {0, valeur, 0, nullptr, 0}; }

Argument argument(double valeur) { return {0, 0, valeur, nullptr, 0}; }

Argument argument(const char* texte) {
    if (texte == nullptr) texte = "(null)";
    return {0, 0, 0, texte, std::strlen(texte)};
}

Argument argument(const std::string& texte) { return argument(texte.c_str()); }

namespace {

// Une écriture vers un flux, réunie dans un tampon : un seul fwrite pour presque
// toutes les lignes, comme fprintf (l'erreur standard, sans tampon, ne reçoit pas
// une ligne en morceaux). Un morceau plus long que le tampon y va directement.
struct Tampon {
    std::FILE* flux;
    size_t utilise = 0;
    bool reussi = true;
    char octets[256];
};

// Sans verrou : le programme n'a qu'un fil.
void envoyer(Tampon& tampon, const char* octets, size_t longueur) {
    if (fwrite_unlocked(octets, 1, longueur, tampon.flux) != longueur) tampon.reussi = false;
}

void vider(Tampon& tampon) {
    envoyer(tampon, tampon.octets, tampon.utilise);
    tampon.utilise = 0;
}

void ajouterOctets(Tampon& tampon, const char* octets, size_t longueur) {
    if (longueur > sizeof tampon.octets - tampon.utilise) vider(tampon);
    if (longueur > sizeof tampon.octets) return envoyer(tampon, octets, longueur);
    std::memcpy(tampon.octets + tampon.utilise, octets, longueur);
    tampon.utilise += longueur;
}

void ajouterOctets(std::string& texte, const char* octets, size_t longueur) {
    texte.append(octets, longueur);
}

template <typename Destination>
void ajouterConversion(Destination& destination, Conversion conversion, const Argument& argument) {
    if (conversion == Conversion::texte)
        return ajouterOctets(destination, argument.texte, argument.longueur);
    char nombre[LONGUEUR_MAX_ECART];
    size_t longueur = 0;
    if (conversion == Conversion::entier) {
        longueur = formaterEntier(argument.entier, nombre);
    } else if (conversion == Conversion::ecart) {
        longueur = formaterEcart(argument.ecart, nombre);
    } else {
        longueur = formaterDeuxDecimales(argument.decimal, nombre);
    }
    ajouterOctets(destination, nombre, longueur);
}

// Ajoute le format à `destination`, un Tampon ou un texte qui reçoit les morceaux
// directement. Le format a été vérifié à la compilation : chaque conversion est
// connue et a son argument, du bon genre.
template <typename Destination>
void ajouterFormate(Destination& destination, std::string_view format, const Argument* arguments,
                    [[maybe_unused]] size_t nombre) {
    size_t pris = 0;
    for (size_t debut = 0;;) {
        const size_t pourcent = std::min(format.find('%', debut), format.size());
        ajouterOctets(destination, format.data() + debut, pourcent - debut);
        if (pourcent == format.size()) break;
        const Conversion conversion = conversionAuDebut(format.substr(pourcent));
        debut = pourcent + TEXTES_CONVERSIONS[static_cast<int>(conversion)].size();
        if (conversion == Conversion::pourcent) {
            ajouterOctets(destination, "%", 1);
            continue;
        }
        assert(conversion != Conversion::inconnue && pris < nombre);
        ajouterConversion(destination, conversion, arguments[pris++]);
    }
    assert(pris == nombre);
}

}  // namespace

bool ecrire(std::FILE* flux, std::string_view format, const Argument* arguments, size_t nombre) {
    // Pas de Tampon{flux} : il mettrait à zéro les octets à chaque écriture.
    Tampon tampon;
    tampon.flux = flux;
    ajouterFormate(tampon, format, arguments, nombre);
    vider(tampon);
    return tampon.reussi;
}

void ajouter(std::string& texte, std::string_view format, const Argument* arguments,
             size_t nombre) {
    ajouterFormate(texte, format, arguments, nombre);
}

}  // namespace format_interne
