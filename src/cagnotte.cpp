#include "cagnotte.h"

#include <algorithm>
#include <limits>

float cagnotteFinie(double cagnotte) {
    constexpr double max = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(cagnotte, -max, max));
}
