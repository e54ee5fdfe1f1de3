// Les verrous du dossier des données, tous dans un fichier, donnee/.verrou : un
// octet pour les sauvegardes, un octet par numéro de client pour les visites.
// Verrous d'enregistrement POSIX liés à la description de fichier ouverte
// (F_OFD_SETLK) : le noyau les rend quand le processus finit, de quelque façon
// qu'il finisse, et un système de fichiers réseau (NFS) les porte d'une machine
// à l'autre.
#pragma once

#include <cstdint>
#include <string>

// Issue d'une prise : un verrou `occupe` est tenu par un autre processus ; un
// verrou `impossible` ne peut être pris pour une autre raison (fichier de
// verrou qui ne s'ouvre pas, verrous refusés par le système de fichiers...).
enum class Prise { prise, occupe, impossible };

// Le verrou des sauvegardes, pour le temps d'une sauvegarde. Si une autre
// sauvegarde le tient, vide la sortie standard, attend, et après une seconde le
// dit sur la sortie standard. Rend le descripteur à passer à rendreVerrou, ou -1
// sans verrou, `cause` disant pourquoi : la sauvegarde ne doit pas se faire.
int prendreVerrouSauvegarde(std::string& cause);

// Rend le verrou pris par prendreVerrouSauvegarde.
void rendreVerrou(int verrou);

// Le verrou de la visite du client `numClient`, sans attendre. Pris, `verrou` est
// son descripteur, que rendreVerrou rend ; sinon -1. Non rendu, il dure jusqu'à la
// fin du processus : c'est le noyau qui le rend. Impossible, `cause` dit pourquoi.
Prise prendreVerrouVisite(int32_t numClient, int& verrou, std::string& cause);
