// Écriture formatée des nombres et des textes, octet pour octet comme printf de la
// glibc dans la locale C, mais sans printf : arithmétique entière, aucune table.
#pragma once

#include <cstddef>
#include <cstdint>

// « -340282346638528859811704183484516925440.00 » : FLT_MAX et ses 39 chiffres.
inline constexpr size_t LONGUEUR_MAX_DEUX_DECIMALES = 43;
// « -2147483648 ».
inline constexpr size_t LONGUEUR_MAX_ENTIER = 11;

// Écrit `valeur` comme printf("%.2f", (double)valeur) : la valeur binaire exacte
// arrondie au centième le plus proche, au pair à égalité ; un signe négatif est
// toujours écrit (-0.00, -nan). Au plus LONGUEUR_MAX_DEUX_DECIMALES octets, sans
// zéro final ; rend le nombre d'octets écrits.
size_t formaterDeuxDecimales(float valeur, char* sortie);

// Écrit `valeur` comme printf("%d") ; au plus LONGUEUR_MAX_ENTIER octets, sans
// zéro final ; rend le nombre d'octets écrits.
size_t formaterEntier(int32_t valeur, char* sortie);
