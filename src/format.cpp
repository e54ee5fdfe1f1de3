#include "format.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Entier de 128 bits de gcc et clang ; __extension__ le tait à -Wpedantic.
__extension__ typedef unsigned __int128 Naturel128;

// Écrit les chiffres de `valeur` à partir de `sortie` ; rend la fin. Le nombre de
// chiffres est compté d'abord pour les écrire en place, du dernier au premier.
char* ecrireNaturel(uint64_t valeur, char* sortie) {
    size_t chiffres = 1;
    for (uint64_t borne = 10; valeur >= borne; borne *= 10) {
        // 10^19, la dernière borne : la suivante ne tient plus sur 64 bits.
        if (++chiffres == 20) break;
    }
    char* fin = sortie + chiffres;
    for (char* p = fin; p != sortie; valeur /= 10) *--p = static_cast<char>('0' + valeur % 10);
    return fin;
}

// Les entiers au-delà de 64 bits (les float de 2^64 à FLT_MAX) sont rares : une
// division de 128 bits par chiffre jusqu'à repasser sur 64 bits suffit.
char* ecrireGrandNaturel(Naturel128 valeur, char* sortie) {
    char bas[LONGUEUR_MAX_DEUX_DECIMALES];
    char* debut = bas + sizeof bas;
    while (valeur > UINT64_MAX) {
        *--debut = static_cast<char>('0' + static_cast<unsigned>(valeur % 10));
        valeur /= 10;
    }
    sortie = ecrireNaturel(static_cast<uint64_t>(valeur), sortie);
    const size_t longueur = static_cast<size_t>(bas + sizeof bas - debut);
    std::memcpy(sortie, debut, longueur);
    return sortie + longueur;
}

char* ecrireTexte(std::string_view texte, char* sortie) {
    std::memcpy(sortie, texte.data(), texte.size());
    return sortie + texte.size();
}

// produit / 2^decalage arrondi au plus proche, au pair à égalité ; decalage ≥ 1. Le
// produit tient sur 31 bits : au-delà de 63 bits de décalage, il est loin sous la
// moitié et le quotient vaut 0.
uint64_t diviserArrondi(uint64_t produit, int decalage) {
    if (decalage >= 64) return 0;
    const uint64_t quotient = produit >> decalage;
    const uint64_t reste = produit & ((uint64_t{1} << decalage) - 1);
    const uint64_t moitie = uint64_t{1} << (decalage - 1);
    return quotient + (reste > moitie || (reste == moitie && (quotient & 1) != 0));
}

}  // namespace

namespace {

// Les entiers au-delà de 128 bits (des double seulement, jusqu'à 2^1024) : une
// division par 10 de tout le nombre, en mots de 32 bits, par chiffre. Rare et lent.
char* ecrireTresGrandNaturel(uint64_t mantisse, int exposant, char* sortie) {
    uint32_t mots[34] = {};  // 2^53 × 2^971 < 2^1024 = 2^(32 × 32), et deux mots de marge
    const int premier = exposant / 32;
    const Naturel128 decale = static_cast<Naturel128>(mantisse) << (exposant % 32);
    for (int i = 0; i < 3; ++i) mots[premier + i] = static_cast<uint32_t>(decale >> (32 * i));
    char chiffres[LONGUEUR_MAX_ECART];
    char* debut = chiffres + sizeof chiffres;
    for (int haut = premier + 2; haut >= 0;) {
        uint64_t reste = 0;
        for (int i = haut; i >= 0; --i) {
            const uint64_t courant = reste << 32 | mots[i];
            mots[i] = static_cast<uint32_t>(courant / 10);
            reste = courant % 10;
        }
        *--debut = static_cast<char>('0' + reste);
        while (haut >= 0 && mots[haut] == 0) --haut;
    }
    const size_t longueur = static_cast<size_t>(chiffres + sizeof chiffres - debut);
    std::memcpy(sortie, debut, longueur);
    return sortie + longueur;
}

// Écrit ±mantisse × 2^exposant avec deux décimales : la valeur exacte arrondie au
// centième le plus proche, au pair à égalité ; le signe `plus` (ou rien) devant
// ce qui n'est pas négatif. Un négatif arrondi à zéro s'écrit sans signe moins :
// là où printf écrit -0.00, un « -0.00 » à l'écran ou dans un fichier ne voudrait
// rien dire.
char* ecrireCentiemes(uint64_t mantisse, int exposant, bool negatif, const char* plus, char* p) {
    if (exposant >= 0) {
        p = ecrireTexte(negatif ? "-" : plus, p);
        // Un entier : sur 128 bits tant que mantisse × 2^exposant < 2^128.
        if (std::bit_width(mantisse) + exposant <= 128) {
            p = ecrireGrandNaturel(static_cast<Naturel128>(mantisse) << exposant, p);
        } else {
            p = ecrireTresGrandNaturel(mantisse, exposant, p);
        }
        return ecrireTexte(".00", p);
    }
    // En centièmes : mantisse × 100 / 2^-exposant, arrondi une seule fois. La
    // mantisse a au plus 53 bits : le produit tient sur 64.
    const uint64_t centiemes = diviserArrondi(mantisse * 100, -exposant);
    p = ecrireTexte(negatif && centiemes != 0 ? "-" : plus, p);
    p = ecrireNaturel(centiemes / 100, p);
    *p++ = '.';
    *p++ = static_cast<char>('0' + centiemes / 10 % 10);
    *p++ = static_cast<char>('0' + centiemes % 10);
    return p;
}

}  // namespace

size_t formaterDeuxDecimales(float valeur, char* sortie) {
    const uint32_t bits = std::bit_cast<uint32_t>(valeur);
    const uint32_t champExposant = (bits >> 23) & 0xff;
    const uint32_t fraction = bits & 0x7fffff;
    const bool negatif = (bits >> 31) != 0;
    char* p = sortie;
    // Comme la glibc, le signe des NaN et des infinis.
    if (champExposant == 0xff) {
        if (negatif) *p++ = '-';
        return static_cast<size_t>(ecrireTexte(fraction != 0 ? "nan" : "inf", p) - sortie);
    }
    // valeur = ±mantisse × 2^exposant, exactement ; les sous-normaux ont l'exposant
    // du plus petit normal, sans le bit implicite.
    const uint64_t mantisse = champExposant != 0 ? fraction | uint32_t{1} << 23 : fraction;
    const int exposant = static_cast<int>(champExposant != 0 ? champExposant : 1) - 150;
    return static_cast<size_t>(ecrireCentiemes(mantisse, exposant, negatif, "", p) - sortie);
}

size_t formaterEcart(double valeur, char* sortie) {
    const uint64_t bits = std::bit_cast<uint64_t>(valeur);
    const uint32_t champExposant = static_cast<uint32_t>(bits >> 52) & 0x7ff;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const bool negatif = (bits >> 63) != 0;
    char* p = sortie;
    if (champExposant == 0x7ff) {
        p = ecrireTexte(negatif ? "-" : "+", p);
        return static_cast<size_t>(ecrireTexte(fraction != 0 ? "nan" : "inf", p) - sortie);
    }
    const uint64_t mantisse = champExposant != 0 ? fraction | uint64_t{1} << 52 : fraction;
    const int exposant = static_cast<int>(champExposant != 0 ? champExposant : 1) - 1075;
    return static_cast<size_t>(ecrireCentiemes(mantisse, exposant, negatif, "+", p) - sortie);
}

float valeurImprimee(float valeur) {
    char texte[LONGUEUR_MAX_DEUX_DECIMALES + 1];
    texte[formaterDeuxDecimales(valeur, texte)] = '\0';
    return std::strtof(texte, nullptr);
}

size_t formaterEntier(int32_t valeur, char* sortie) {
    char* p = sortie;
    // La valeur absolue en non signé : -INT32_MIN déborde un int32_t.
    uint32_t absolue = static_cast<uint32_t>(valeur);
    if (valeur < 0) {
        *p++ = '-';
        absolue = 0u - absolue;
    }
    return static_cast<size_t>(ecrireNaturel(uint64_t{absolue}, p) - sortie);
}

namespace {

// Les morceaux d'une écriture réunis avant d'aller à leur destination, un flux ou
// la fin d'un texte : un seul fwrite pour presque toutes les lignes. Un morceau plus
// long que le tampon y va directement.
struct Tampon {
    std::FILE* flux = nullptr;
    std::string* texte = nullptr;
    size_t utilise = 0;
    bool reussi = true;
    char octets[256];
};

// Sans verrou : le programme n'a qu'un fil.
void envoyer(Tampon& tampon, const char* octets, size_t longueur) {
    if (tampon.texte != nullptr) {
        tampon.texte->append(octets, longueur);
    } else if (fwrite_unlocked(octets, 1, longueur, tampon.flux) != longueur) {
        tampon.reussi = false;
    }
}

void vider(Tampon& tampon) {
    if (tampon.utilise == 0) return;
    envoyer(tampon, tampon.octets, tampon.utilise);
    tampon.utilise = 0;
}

// La place pour `longueur` octets à la suite du tampon, vidé s'il le faut.
char* reserver(Tampon& tampon, size_t longueur) {
    if (longueur > sizeof tampon.octets - tampon.utilise) vider(tampon);
    return tampon.octets + tampon.utilise;
}

void ajouter(Tampon& tampon, const char* octets, size_t longueur) {
    if (longueur > sizeof tampon.octets) {
        vider(tampon);
        envoyer(tampon, octets, longueur);
        return;
    }
    std::memcpy(reserver(tampon, longueur), octets, longueur);
    tampon.utilise += longueur;
}

void ajouterConversion(Tampon& tampon, Conversion conversion,
                       const format_interne::Argument& argument) {
    if (conversion == Conversion::texte) {
        ajouter(tampon, argument.texte, argument.longueur);
    } else if (conversion == Conversion::entier) {
        tampon.utilise += formaterEntier(argument.entier, reserver(tampon, LONGUEUR_MAX_ENTIER));
    } else if (conversion == Conversion::ecart) {
        // Plus long que le tampon : écrit à part.
        char texte[LONGUEUR_MAX_ECART];
        ajouter(tampon, texte, formaterEcart(argument.ecart, texte));
    } else {
        tampon.utilise +=
            formaterDeuxDecimales(argument.decimal, reserver(tampon, LONGUEUR_MAX_DEUX_DECIMALES));
    }
}

}  // namespace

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

// Le format a été vérifié à la compilation : chaque conversion est connue et a
// son argument, du bon genre.
bool ecrireVers(Tampon& tampon, std::string_view format, const Argument* arguments,
                [[maybe_unused]] size_t nombre) {
    size_t pris = 0;
    for (size_t debut = 0;;) {
        const size_t pourcent = std::min(format.find('%', debut), format.size());
        ajouter(tampon, format.data() + debut, pourcent - debut);
        if (pourcent == format.size()) break;
        const Conversion conversion = conversionAuDebut(format.substr(pourcent));
        debut = pourcent + TEXTES_CONVERSIONS[static_cast<int>(conversion)].size();
        if (conversion == Conversion::pourcent) {
            ajouter(tampon, "%", 1);
            continue;
        }
        assert(conversion != Conversion::inconnue && pris < nombre);
        ajouterConversion(tampon, conversion, arguments[pris++]);
    }
    assert(pris == nombre);
    vider(tampon);
    return tampon.reussi;
}

}  // namespace

bool ecrire(std::FILE* flux, std::string_view format, const Argument* arguments, size_t nombre) {
    // Pas de Tampon{flux} : il mettrait à zéro les octets à chaque écriture.
    Tampon tampon;
    tampon.flux = flux;
    return ecrireVers(tampon, format, arguments, nombre);
}

void ajouter(std::string& texte, std::string_view format, const Argument* arguments,
             size_t nombre) {
    Tampon tampon;
    tampon.texte = &texte;
    ecrireVers(tampon, format, arguments, nombre);
}

}  // namespace format_interne
