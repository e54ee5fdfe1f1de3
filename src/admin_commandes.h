// Les commandes de magasin-admin, chacune sur le dossier donnee/ du dossier
// courant ; chacune rend le statut de fin du processus et dit sur l'erreur
// standard ce qui l'a empêchée.
#pragma once

#include <string>

#include "format.h"
#include "sortie.h"

// Statuts propres à magasin-admin ; 0, 2, 3 et 4 sont ceux de la caisse.
inline constexpr int STATUT_A_VOIR = 1;  // un point demande le responsable
inline constexpr int STATUT_ECHEC = 3;   // l'opération n'a pu se faire
inline constexpr int STATUT_USAGE = 64;

// Écrit sur l'erreur standard « magasin-admin: » et le texte formaté, en une
// écriture, après avoir vidé la sortie standard.
template <ArgumentDeFormat... Args>
void signaler(FormatDe<Args...> format, const Args&... args) {
    std::string texte = "magasin-admin: ";
    ajouterFormat(texte, format, args...);
    ecrireErreur(texte.c_str());
}

// Crée donnee/ (catalogue et registre vides, ou ceux de l'exemple) et son premier
// mot de passe, demandé comme au choix 11 ; refuse un donnee/ existant. Rien ne
// reste d'une création qui échoue ; ce qu'une création tuée a laissé, la suivante
// le retire.
int creer(bool exemple);

// Dit tout ce qu'une caisse ignorerait, refuserait ou signalerait, et ce qui ferait
// échouer ses sauvegardes ; n'écrit rien.
int verifier();

// Copie les trois fichiers, ouverts sous le verrou des sauvegardes, chacun avec
// ses droits, dans le nouveau dossier `destination`, qui n'existe pas encore ; ce
// qu'une copie tuée vers la même destination a laissé est d'abord retiré.
int copier(const std::string& destination);

// Vérifie la copie du dossier `source`, puis, sous le verrou des sauvegardes et
// si aucune visite n'est ouverte, remplace par elle les fichiers de donnee/, tous
// ou aucun, l'ancien gardé sous le premier nom « .bak » libre. Une restauration
// interrompue après sa marque est d'abord achevée.
int restaurer(const std::string& source);

// Remplace le mot de passe responsable sans demander l'ancien.
int changerMotDePasse();
