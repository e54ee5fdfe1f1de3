// Tirages reproductibles des tests aléatoires : une graine donne toujours la même
// suite, d'une bibliothèque standard à l'autre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// splitmix64 : reproductible d'une bibliothèque standard à l'autre, contrairement
// aux distributions de <random>.
struct Hasard {
    uint64_t etat;
};

inline uint64_t tirer(Hasard& h) {
    uint64_t z = (h.etat += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// Un entier de [min, max].
inline int64_t entre(Hasard& h, int64_t min, int64_t max) {
    return min + static_cast<int64_t>(tirer(h) % static_cast<uint64_t>(max - min + 1));
}

inline bool chance(Hasard& h, int pourcent) { return entre(h, 0, 99) < pourcent; }

// Un indice de [0, taille[ ; taille > 0.
inline size_t indice(Hasard& h, size_t taille) { return static_cast<size_t>(tirer(h) % taille); }

template <typename T>
const T& parmi(Hasard& h, const std::vector<T>& valeurs) {
    return valeurs[indice(h, valeurs.size())];
}
