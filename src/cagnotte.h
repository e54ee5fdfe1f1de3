// La borne d'une cagnotte, que partagent les opérations de la caisse et la
// fusion d'une sauvegarde.
#pragma once

// La cagnotte en 32 bits, bornée d'abord à ±FLT_MAX : un double hors de l'étendue
// des float n'a pas de float. Pour un crédit, une reprise, une déduction, une fusion.
float cagnotteFinie(double cagnotte);
