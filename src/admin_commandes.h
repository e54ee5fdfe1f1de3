// Les commandes de magasin-admin, chacune sur le dossier donnee/ du dossier du
// magasin `base` (un descripteur, ou AT_FDCWD : le dossier courant), où se
// résolvent aussi les chemins qu'elle reçoit ; chacune rend le statut de fin du
// processus et dit sur l'erreur standard ce qui l'a empêchée.
#pragma once

#include <string>
#include <string_view>

#include "format.h"
#include "sortie.h"
#include "types_communs.h"

// `mot` tel quel, sauf ses octets de contrôle, écrits \xHH : un nom venu de la
// ligne de commande (DESTINATION, -C...) ou un mot d'un fichier peut en contenir ;
// un octet nul couperait le message, un échappement agirait sur le terminal. Le
// seul chemin par lequel magasin-admin montre un texte qui n'est pas le sien.
std::string sansControle(std::string_view mot);

// `mot` entre guillemets, passé par sansControle ; au-delà de `longueur` octets,
// son début seul, suivi de « ... ».
std::string cite(std::string_view mot, size_t longueur = std::string_view::npos);

namespace admin_interne {
inline std::string citable(const std::string& texte) { return sansControle(texte); }
inline std::string citable(const char* texte) { return sansControle(texte); }
inline std::string citable(char* texte) { return sansControle(texte); }
template <typename T>
const T& citable(const T& valeur) {
    return valeur;
}
}  // namespace admin_interne

// Écrit sur l'erreur standard « magasin-admin: » et le texte formaté, en une
// écriture, après avoir vidé la sortie standard ; les textes en argument y passent
// par sansControle.
template <ArgumentDeFormat... Args>
void signaler(FormatDe<Args...> format, const Args&... args) {
    std::string texte = "magasin-admin: ";
    format_interne::ecrire(nullptr, &texte, format.texte, admin_interne::citable(args)...);
    ecrireErreur(texte.c_str());
}

// afficher, les textes en argument passés par sansControle.
template <ArgumentDeFormat... Args>
bool annoncer(FormatDe<Args...> format, const Args&... args) {
    return format_interne::ecrire(stdout, nullptr, format.texte, admin_interne::citable(args)...);
}

// Crée donnee/ (catalogue et registre vides, ou ceux de l'exemple) et son premier
// mot de passe, demandé comme au choix 11 ; refuse un donnee/ existant. Rien ne
// reste d'une création qui échoue ; ce qu'une création tuée a laissé, la suivante
// le retire.
int creer(int base, bool exemple);

// Dit tout ce qu'une caisse ignorerait, refuserait ou signalerait, et ce qui ferait
// échouer ses sauvegardes ; n'écrit rien.
int verifier(int base);

// Copie les trois fichiers, ouverts sous le verrou des sauvegardes, chacun avec
// ses droits, dans le nouveau dossier `destination`, qui n'existe pas encore ; ce
// qu'une copie tuée vers la même destination a laissé est d'abord retiré.
int copier(int base, const std::string& destination);

// Vérifie la copie du dossier `source`, puis, sous le verrou des sauvegardes et
// si aucune visite n'est ouverte, remplace par elle les fichiers de donnee/, tous
// ou aucun, l'ancien gardé sous le premier nom « .bak » libre. Une restauration
// interrompue après sa marque est d'abord achevée.
int restaurer(int base, const std::string& source);

// Remplace le mot de passe responsable sans demander l'ancien.
int changerMotDePasse(int base);

// Dit, des fichiers lus sous le verrou des sauvegardes, la taille du catalogue,
// les clients par état et la cagnotte que le magasin leur doit : à tous, et aux
// clients actifs ; chaque cagnotte comptée au centime, telle que le registre
// l'écrit.
int rapport(int base);

// Écrit le catalogue et le registre, lus sous le verrou des sauvegardes, dans le
// nouveau dossier `destination` : articles.csv et clients.csv, tels qu'un
// tableur français les ouvre (UTF-8, point-virgule, virgule décimale, en-tête).
int exporter(int base, const std::string& destination);
