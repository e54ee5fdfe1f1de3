// Les bornes d'une cagnotte, que partagent les opérations de la caisse et la
// fusion d'une sauvegarde : finie en 32 bits, et sous CAGNOTTE_MAX pour garder ses centimes.
#pragma once

// Vrai si l'arrondi de v au float le plus proche est fini : à partir de
// 2^128 - 2^103 (en valeur absolue), il donne l'infini.
bool arrondiFini(double v);

// À partir de cette borne, en valeur absolue, un crédit ne fait plus grandir une
// cagnotte.
inline constexpr float CAGNOTTE_MAX = 32768.0f;

// Vrai si un crédit peut porter la cagnotte de `avant` à `apres` (calculée en 64
// bits) : rangée en 32 bits, elle est finie, et sous CAGNOTTE_MAX en valeur absolue
// ou au moins aussi près de zéro qu'avant.
bool cagnotteAdmise(float avant, double apres);

// La cagnotte en 32 bits, bornée d'abord à ±FLT_MAX : un double hors de l'étendue
// des float n'a pas de float. Pour un crédit, une reprise, une déduction, une fusion.
float cagnotteFinie(double cagnotte);
