// Les verrous d'un dossier de données, tous dans un fichier, .verrou : un
// octet pour les sauvegardes, un octet par numéro de client pour les visites.
// Verrous d'enregistrement POSIX liés à la description de fichier ouverte
// (F_OFD_SETLK) : le noyau les rend quand le processus finit, de quelque façon
// qu'il finisse, et un système de fichiers réseau les porte d'une machine à
// l'autre. Un serveur de fichiers qui redémarre, ou une machine coupée du réseau
// trop longtemps, les perd sans le dire : verifierVerrou le voit avant qu'on s'y
// fie.
#pragma once

#include <fcntl.h>

#include <cstdint>

#include "erreur.h"
#include "types_communs.h"

// Un verrou tenu, celui des sauvegardes ou celui d'une visite ; à rendre par
// rendreVerrou. Le descripteur du fichier des verrous, que seul verrou.cpp touche,
// et le dossier dont il est le fichier des verrous.
struct Verrou {
    int descripteur = -1;
    int64_t octet = 0;                     // l'octet verrouillé du fichier
    Dossier dossier = donneeDe(AT_FDCWD);  // pris, celui qu'il verrouille
};

// Prend le verrou des sauvegardes, pour le temps d'une sauvegarde. Si une autre
// sauvegarde le tient, vide la sortie standard, attend, et après une seconde le
// dit sur la sortie standard. Rend rien, le verrou dans `verrou` ; ou sansVerrou
// (fichier de verrou qui ne s'ouvre pas ou n'est pas un fichier ordinaire, verrous
// refusés par le système de fichiers...), `detail` disant pourquoi
// (« donnee/.verrou : <cause> ») : la sauvegarde ne doit pas se faire.
Erreur prendreVerrouSauvegarde(const Dossier& dossier, Verrou& verrou);

// Rend le verrou pris par prendreVerrouSauvegarde ou prendreVerrouVisite ; `verrou`
// ne tient plus rien.
void rendreVerrou(Verrou& verrou);

// Le verrou de la visite du client `numClient`, sans attendre. Rend rien, le verrou
// dans `verrou` : rendu par rendreVerrou si la visite n'a pas lieu, sinon jusqu'à
// la fin du processus, c'est le noyau qui le rend ; occupe : un autre processus le
// tient ; ou sansVerrou, `detail` disant pourquoi.
Erreur prendreVerrouVisite(const Dossier& dossier, int32_t numClient, Verrou& verrou);

// Rend rien si `verrou` est toujours tenu : une seconde description du fichier des
// verrous voit un verrou à son octet, et la première n'en voit aucun d'un autre.
// Sinon verrouPerdu, `detail` disant pourquoi (« donnee/.verrou : verrou
// perdu »...), ou sansVerrou pour un verrou qui n'a jamais été pris : ce que ce
// verrou devait protéger ne doit pas se faire. Quelques
// appels système : à faire au moment de s'y fier, pas à chaque invite.
Erreur verifierVerrou(const Verrou& verrou);

// Dit dans `enCours` si la visite du client `numClient` est ouverte : si une autre
// description de fichier que celle de `verrou`, un verrou tenu, en tient l'octet.
// Rend rien, ou sansVerrou si le système ne peut le dire (`enCours` reste faux).
Erreur visiteEnCours(const Verrou& verrou, int32_t numClient, bool& enCours);

// Prend, sur `verrou` (celui des sauvegardes, tenu), les verrous de toutes les
// visites à la fois, sans attendre : tant qu'il est tenu, aucune visite ne s'ouvre,
// et rendreVerrou les rend avec lui. Rend rien ; occupe si une visite est ouverte
// (rien n'est pris) ; ou sansVerrou.
Erreur retenirVisites(const Verrou& verrou);

// Prend le verrou des sauvegardes comme prendreVerrouSauvegarde, sans créer le
// fichier des verrous : absent, le système de fichiers est seulement éprouvé, sur
// le dossier même, et rien n'est tenu. Rend rien (`verrou` tenu s'il y a un fichier
// des verrous), ou sansVerrou (la cause, absent compris, dans `detail` et errnum).
Erreur prendreVerrouExistant(const Dossier& dossier, Verrou& verrou);
