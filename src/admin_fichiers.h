// Ce que seul magasin-admin fait des fichiers et des dossiers : les créer neufs,
// les copier par morceaux d'un fichier ouvert, préparer un dossier à côté de sa
// place et l'y mettre, examiner les noms, droits et copies. Les chemins se
// résolvent depuis `base`, comme dans fichier.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "erreur.h"
#include "fichier.h"
#include "rappel.h"

// Crée `chemin`, qui ne doit pas exister, avec `octets` et les droits `droits`
// (l'umask n'y retire rien), synchronisé. Sur échec, signalé au nom `dit`
// (« dit: <cause> »), rend ecriture et ne laisse rien.
Erreur ecrireFichierNeuf(int base, const std::string& chemin, const char* dit,
                         const std::string& octets, mode_t droits);

// Crée le dossier `chemin` (0777 moins l'umask). Rend rien, ou ecriture (`detail`
// la cause) ; ne signale rien.
Erreur creerDossier(int base, const std::string& chemin);

// Ouvre le dossier `dossier` (depuis `base`) pour y résoudre des chemins, sans
// y entrer : `descripteur` le tient, jusqu'à fermerDossier. Rend rien, ou
// ouverture (`detail` la cause).
Erreur ouvrirDossier(int base, const char* dossier, int& descripteur);

// Ferme le dossier que `descripteur` tient, qui ne tient plus rien.
void fermerDossier(int& descripteur);

// Le chemin absolu du dossier `base` ; vide s'il ne se dit pas (effacé...).
std::string cheminAbsolu(int base);

// Range dans `mode` le type et les droits (st_mode) de ce que `chemin` désigne, au
// bout de ses liens, chacun au compte du processus. Rend rien, absent, pasOrdinaire
// (un lien d'un autre compte), ou ouverture (`detail` la cause) ; `mode` reste
// alors tel quel.
Erreur modeDe(int base, const char* chemin, mode_t& mode);

// Vrai si `a` et `b` désignent, au bout de leurs liens, le même fichier ou dossier ;
// faux aussi quand l'un des deux ne se trouve pas. Ne signale rien.
bool memeObjet(int base, const std::string& a, const std::string& b);

// Essaie d'ouvrir `chemin` en lecture et écriture, sans le créer ni attendre ni
// suivre un lien d'un autre compte, et le referme aussitôt. Rend rien, ou ouverture (`detail` la
// cause) ; ne signale rien.
Erreur essayerEnEcriture(int base, const char* chemin);

// Rend rien si le processus peut entrer dans le dossier `dossier` et y changer des
// noms, sinon ouverture (`detail` la cause) ; ne signale rien.
Erreur dossierModifiable(int base, const char* dossier);

// Donne au dossier préparé `dossier` les droits d'un mkdir, puis le nom `cible`, qui
// ne doit pas exister : le renommage refuse de remplacer même un dossier vide venu
// entre-temps. Rend rien, ou ecriture (`detail` la cause) ; ne signale rien.
Erreur mettreDossierEnPlace(int base, const std::string& dossier, const std::string& cible);

// Retire les seuls noms `noms` de `dossier`, puis le dossier s'il est alors vide :
// un nom qu'on n'y a pas mis reste, et le dossier avec lui.
void retirerDossier(int base, const std::string& dossier, std::span<const char* const> noms);

// Un fichier ouvert en lecture (ouvrirEnLecture), que seul admin_fichiers.cpp lit.
struct FichierOuvert {
    std::FILE* flux = nullptr;
};

// Ouvre `chemin` comme ouvrirEnLecture, et range ses droits dans `droits`. Rend
// rien, ou l'erreur d'ouvrirEnLecture (rien n'est alors ouvert).
Erreur ouvrirFichier(int base, const char* chemin, FichierOuvert& fichier, mode_t& droits);

// Ferme `fichier`, qui n'est plus ouvert.
void fermer(FichierOuvert& fichier);

// Crée `destination`, qui ne doit pas exister, avec les droits `droits` (l'umask
// n'y retire rien), et y copie ce qui reste à lire de `source`, par morceaux : la
// mémoire ne dépend pas de la taille. Synchronisé. Sur échec, signalé (« dit: » ou
// « nomSource: » selon le côté en cause), rend ecriture (ou lecture) et ne laisse
// rien.
Erreur copierFichier(FichierOuvert& source, const char* nomSource, int base,
                     const std::string& destination, const char* dit, mode_t droits);

// Retire le fichier `nom`, s'il existe. Rend rien (absent compris), ou ecriture.
Erreur retirerFichier(int base, const std::string& nom);

// Ce que lstat (ou stat, `suivre`) dit de `nom` : son type et ses droits, son
// propriétaire. Rend rien, absent, ou ouverture (`detail` la cause).
struct EtatNom {
    mode_t mode = 0;
    uid_t proprietaire = 0;
};
Erreur etatDe(int base, const std::string& nom, bool suivre, EtatNom& etat);

// L'utilisateur effectif du processus.
uid_t utilisateur();

// Une copie gardée à côté d'un fichier de données : son nom et sa date.
struct CopieGardee {
    std::string nom;
    int64_t date = 0;  // secondes depuis 1970
};

// Les copies gardées de `chemin` (de sa cible, pour un lien) : « .bak » et
// « .bak.N », dans l'ordre de leur rang. Rien si son dossier ne se lit pas.
std::vector<CopieGardee> copiesGardees(int base, const char* chemin);

// Un dossier de préparation (creerAtelier) : son nom, et le descripteur qui le
// tient occupé tant que le processus y travaille.
struct Atelier {
    std::string nom;
    int descripteur = -1;
};

// Crée un dossier neuf (0700) à côté de `cible`, « <cible>.atelier-XXXXXX », le
// nom de `cible` raccourci s'il le faut pour que ce nom tienne dans un nom de
// fichier, et le tient occupé (un verrou partagé, que le noyau rend à la fin du
// processus).
// Rend rien, ou ecriture (`detail` la cause) ; ne signale rien.
Erreur creerAtelier(int base, const std::string& cible, Atelier& atelier);

// Rend le verrou de `atelier` (le dossier reste).
void quitterAtelier(Atelier& atelier);

// Les ateliers de `cible` qu'un processus tué a laissés : chaque
// « <cible>.atelier-XXXXXX » (nommé comme creerAtelier le nomme) que nul ne tient
// occupé est passé à `retirer`, qui rend vrai s'il l'a retiré ; `dire(nom, retire)`
// est appelé pour chacun, et pour ceux dont on ne peut savoir s'ils servent
// (retire faux). Un nom d'une autre forme n'est jamais touché.
using RetirerAtelier = Rappel<bool(const std::string& atelier)>;
using DireAtelier = Rappel<void(const std::string& atelier, bool retire)>;
void retirerAteliersAbandonnes(int base, const std::string& cible, RetirerAtelier retirer,
                               DireAtelier dire);

// Vrai si `a` et `b` se lisent (comme ouvrirEnLecture les ouvre) et ont les mêmes
// octets, comparés par morceaux ; faux sinon, ou sur une erreur.
bool memesOctets(int base, const std::string& a, const std::string& b);
