// Écrits à la main parce que make bench (binaire statique) les mesure plus sobres :
// les chiffres d'un float ou d'un double (std::to_chars à deux décimales coûtait 12
// à 25 % de temps CPU par tour de plus, 120 Ko de programme et 0,08 à 0,14 Mo de
// mémoire maximale ; gardé pour les seuls doubles de 2^128 ou plus, jamais appelé
// par un tour, encore 0,08 à 0,11 Mo) ; le tampon d'une écriture (un std::string
// par écriture coûtait 8 à 15 % de temps CPU par tour).
#include "format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// produit / 2^decalage (decalage ≥ 1) arrondi au plus proche, au pair à égalité :
// la moitié moins un, plus le bit de parité du quotient, ne fait monter que ce qui
// doit l'être. produit < 2^60 : au-delà de 60 bits de décalage, le quotient vaut 0.
uint64_t diviserArrondi(uint64_t produit, int decalage) {
    if (decalage > 60) return 0;
    const uint64_t moitie = uint64_t{1} << (decalage - 1);
    return (produit + moitie - 1 + (produit >> decalage & 1)) >> decalage;
}

// Écrit `n` en décimal, au moins un chiffre, en finissant à `fin` ; rend le début.
char* ecrireEntier(uint64_t n, char* fin) {
    do *--fin = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    return fin;
}

// Multiplie par 2^decalage l'entier des chiffres décimaux [debut, fin) ; rend le
// nouveau début. decalage ≤ 59 : un chiffre × 2^59 plus la retenue tient sur 64 bits.
char* doubler(char* debut, char* fin, int decalage) {
    uint64_t retenue = 0;
    for (char* chiffre = fin; chiffre-- != debut; retenue /= 10) {
        retenue += static_cast<uint64_t>(*chiffre - '0') << decalage;
        *chiffre = static_cast<char>('0' + retenue % 10);
    }
    return retenue != 0 ? ecrireEntier(retenue, debut) : debut;
}

// Écrit `valeur` avec deux décimales, le signe `plus` (s'il n'est pas '\0') devant
// ce qui n'est pas négatif ; rend le nombre d'octets écrits. Un négatif arrondi à
// zéro s'écrit sans signe moins : le « -0.00 » de printf ne voudrait rien dire.
size_t ecrireDeuxDecimales(double valeur, char plus, char* sortie) {
    const uint64_t bits = std::bit_cast<uint64_t>(valeur);
    const int champExposant = static_cast<int>(bits >> 52 & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    // valeur = ±mantisse × 2^exposant, exactement ; les sous-normaux ont l'exposant
    // du plus petit normal, sans le bit implicite.
    const uint64_t mantisse = champExposant != 0 ? fraction | uint64_t{1} << 52 : fraction;
    const int exposant = std::max(champExposant, 1) - 1075;
    // En centièmes, mantisse × 100 / 2^-exposant, arrondi une seule fois.
    const uint64_t centiemes = exposant < 0 ? diviserArrondi(mantisse * 100, -exposant) : 0;
    char texte[LONGUEUR_MAX_ECART];
    char* const fin = texte + sizeof texte;
    char* debut = fin - 3;
    if (champExposant == 0x7ff) {
        std::memcpy(debut, fraction != 0 ? "nan" : "inf", 3);
    } else {
        debut[0] = '.';
        debut[1] = static_cast<char>('0' + centiemes / 10 % 10);
        debut[2] = static_cast<char>('0' + centiemes % 10);
        // Un entier (exposant ≥ 0) : la mantisse en décimal, doublée ensuite.
        debut = ecrireEntier(exposant < 0 ? centiemes / 100 : mantisse, debut);
        for (int reste = exposant; reste > 0; reste -= 59)
            debut = doubler(debut, fin - 3, std::min(reste, 59));
    }
    // Comme la glibc, le signe des NaN et des infinis.
    const char signe = bits >> 63 != 0 && std::string_view(debut, fin) != "0.00" ? '-' : plus;
    if (signe != '\0') *--debut = signe;
    std::memcpy(sortie, debut, static_cast<size_t>(fin - debut));
    return static_cast<size_t>(fin - debut);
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

namespace {

// Sans verrou : le programme n'a qu'un fil.
void envoyer(Destination& vers, const char* octets, size_t longueur) {
    if (vers.texte != nullptr) return (void)vers.texte->append(octets, longueur);
    if (fwrite_unlocked(octets, 1, longueur, vers.flux) != longueur) vers.reussi = false;
}

// Un morceau plus long que le tampon va directement au flux.
void ajouterOctets(Destination& vers, const char* octets, size_t longueur) {
    if (longueur > sizeof vers.octets - vers.utilise) {
        envoyer(vers, vers.octets, vers.utilise);
        vers.utilise = 0;
    }
    if (longueur > sizeof vers.octets) return envoyer(vers, octets, longueur);
    std::memcpy(vers.octets + vers.utilise, octets, longueur);
    vers.utilise += longueur;
}

// Un nombre écrit par `formater`.
template <typename Nombre>
void ajouterPar(Destination& vers, size_t (*formater)(Nombre, char*), Nombre valeur) {
    char nombre[LONGUEUR_MAX_ECART];
    ajouterOctets(vers, nombre, formater(valeur, nombre));
}

}  // namespace

size_t ajouterJusquA(Destination& vers, std::string_view format, size_t debut) {
    const size_t pourcent = std::min(format.find('%', debut), format.size());
    const bool pourcentDouble = pourcent < format.size() && format[pourcent + 1] == '%';
    ajouterOctets(vers, format.data() + debut, pourcent + pourcentDouble - debut);
    return pourcentDouble ? ajouterJusquA(vers, format, pourcent + 2) : pourcent;
}

void ajouter(Destination& vers, int32_t valeur) { ajouterPar(vers, formaterEntier, valeur); }
void ajouter(Destination& vers, float valeur) { ajouterPar(vers, formaterDeuxDecimales, valeur); }
void ajouter(Destination& vers, double valeur) { ajouterPar(vers, formaterEcart, valeur); }
void ajouter(Destination& vers, const std::string& texte) { ajouter(vers, texte.c_str()); }

void ajouter(Destination& vers, const char* texte) {
    if (texte == nullptr) texte = "(null)";
    ajouterOctets(vers, texte, std::strlen(texte));
}

bool finir(Destination& vers, std::string_view format, size_t debut) {
    ajouterJusquA(vers, format, debut);
    envoyer(vers, vers.octets, vers.utilise);
    return vers.reussi;
}

}  // namespace format_interne
