#include "cagnotte.h"

#include <algorithm>
#include <cmath>
#include <limits>

float cagnotteFinie(double cagnotte) {
    constexpr double max = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(cagnotte, -max, max));
}

bool arrondiFini(double v) {
    constexpr double limite = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    return v > -limite && v < limite;
}

// Sous 2^15, deux float voisins sont au plus à 2^-9 : une cagnotte garde ses
// centimes à travers les crédits, leurs reprises et le fichier. Une cagnotte
// déjà au-delà (lue du fichier) peut encore s'en rapprocher.
bool cagnotteAdmise(float avant, double apres) {
    if (!arrondiFini(apres)) return false;
    const float rangee = static_cast<float>(apres);
    return std::fabs(rangee) < CAGNOTTE_MAX || std::fabs(rangee) <= std::fabs(avant);
}
