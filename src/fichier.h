// Les fichiers et les dossiers : ouverture en lecture, réécriture sûre (fichier
// temporaire renommé, copie « .bak » au besoin), lecture entière, création d'un
// fichier neuf, sans jamais suivre le lien symbolique d'un autre compte ; pour
// magasin-admin, la copie par morceaux d'un fichier ouvert, la mise en place d'un
// fichier préparé, les dossiers qu'il prépare et les noms, droits et copies qu'il
// examine ; lancé en root, le compte du dossier du magasin pris avant tout.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "erreur.h"
#include "rappel.h"

// open(chemin, drapeaux | O_NOFOLLOW | O_CLOEXEC, mode), où un lien symbolique
// n'est suivi que s'il est au compte du processus : chaque lien est examiné et lu
// par un descripteur sur lui-même, et ce qui s'ouvre au bout l'est avec
// O_NOFOLLOW ; un lien glissé entre l'examen et l'ouverture n'est donc jamais
// suivi sans examen. Ni O_PATH ni O_EXCL (qui ne suivent pas de lien). Rend le
// descripteur, ou -1 avec `erreur` : absent, ouverture, ou pasOrdinaire et « lien
// symbolique d'un autre compte, non suivi ».
int ouvrirSansLienEtranger(const char* chemin, int drapeaux, mode_t mode, Erreur& erreur);

// Ouvre `chemin` en lecture sans jamais attendre : un tube nommé, un
// périphérique (ou un lien vers l'un d'eux) n'est pas un fichier ordinaire et
// est refusé aussitôt, comme un lien d'un autre compte (ouvrirSansLienEtranger).
// nullptr sur refus, `erreur` disant lequel (absent, ouverture, dossier,
// pasOrdinaire) et sa cause en texte (« No such file or directory », « pas un
// fichier ordinaire »...).
std::FILE* ouvrirEnLecture(const char* chemin, Erreur& erreur);

// Un flux de lecture sur `octets`, qui doivent vivre autant que lui : un contenu
// déjà lu se relit comme un fichier. nullptr sans mémoire, errno disant pourquoi.
std::FILE* ouvrirOctets(const std::string& octets);

// Le nom où garder une copie de `chemin` sans en remplacer aucune : « <chemin>.bak »,
// ou, s'il existe, le premier libre de « <chemin>.bak.1 », « <chemin>.bak.2 »...
// Un nom dont l'existence ne peut être vérifiée est rendu : sa création dira
// pourquoi.
std::string copieLibre(const std::string& chemin);

// Ajoute à `contenu` tout le nouveau contenu du fichier.
using EcrireContenu = Rappel<void(std::string& contenu)>;

// Appelé quand le temporaire est écrit et synchronisé, juste avant qu'il prenne la
// place du fichier : rien pour l'y mettre, ou l'erreur qui l'en empêche, déjà
// signalée (le temporaire est alors retiré, le fichier reste tel quel).
using AvantDeRemplacer = Rappel<Erreur()>;

// Réécrit `chemin` en entier avec `ecrire`, par le fichier temporaire voisin
// « <fichier>.tmp » renommé sur lui, avec les droits `droits`, ou à défaut ceux
// du fichier actuel. Garde d'abord l'ancien contenu si garderCopie, sous le nom
// que donne copieLibre : aucune copie n'est jamais remplacée. Si le temporaire ne
// peut être créé, écrit messageOuverture sur l'erreur standard, ou le rapport
// « fopen » s'il est nul ; tout autre échec est signalé avec le nom du fichier en
// cause en préfixe. Un lien d'un autre compte n'est pas suivi : « chemin: lien
// symbolique d'un autre compte, non suivi », rien d'écrit. Rend rien (le nouveau
// contenu en place et sûr), nonConfirme
// (en place, mais le dossier ne s'est pas ouvert ou synchronisé : une coupure de
// courant pourrait rendre l'ancien fichier), ou ecriture : `chemin` reste alors
// tel qu'il était et aucun temporaire ne reste ; ou l'erreur d'`avant`, de même.
// Avec `debutNonLu` (0 ou plus), le nouveau contenu est suivi, octet pour octet,
// de la fin du fichier actuel à partir de cet octet : ce que son chargement n'a
// pu lire y reste. À faire sous le verrou des sauvegardes : les noms temporaires
// sont fixes.
Erreur reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                       EcrireContenu ecrire, std::optional<mode_t> droits = {},
                       int64_t debutNonLu = -1, std::optional<AvantDeRemplacer> avant = {});

// reecrireFichier qui garde toujours l'ancien contenu, et range dans `copie` le nom
// où il est gardé (vide quand `chemin` n'existait pas). Quand rien n'est remplacé
// (ecriture, ou l'erreur d'`avant`), la copie que l'appel a faite est retirée :
// tout reste tel quel. Tout échec, celui du temporaire compris, est signalé
// « chemin: <cause> ».
Erreur remplacerEnGardant(const char* chemin, EcrireContenu ecrire, std::optional<mode_t> droits,
                          std::string& copie, std::optional<AvantDeRemplacer> avant = {});

// Lit tout `chemin`, ouvert comme ouvrirEnLecture l'ouvre, dans `octets`. Rend rien,
// ou l'erreur d'ouvrirEnLecture, ou lecture (`octets` alors incomplet).
Erreur lireOctets(const char* chemin, std::string& octets);

// Crée `chemin`, qui ne doit pas exister, avec `octets` et les droits `droits`
// (l'umask n'y retire rien), synchronisé. Sur échec, signalé au nom `dit`
// (« dit: <cause> »), rend ecriture et ne laisse rien.
Erreur ecrireFichierNeuf(const std::string& chemin, const char* dit, const std::string& octets,
                         mode_t droits);

// Les droits `droits` moins l'umask : ceux que donnerait une création ordinaire.
mode_t sousMasque(mode_t droits);

// Synchronise le dossier `dossier` : les noms qu'on vient d'y mettre survivent
// alors à une coupure de courant. Rend rien, ouverture (il ne s'ouvre pas) ou
// nonConfirme (le disque ne l'a pas confirmé) ; ne signale rien.
Erreur synchroniserDossier(const std::string& dossier);

// Crée le dossier `chemin` (0777 moins l'umask). Rend rien, ou ecriture (`detail`
// la cause) ; ne signale rien.
Erreur creerDossier(const std::string& chemin);

// Fait de `dossier` le dossier courant. Rend rien, ou ouverture (`detail` la cause).
Erreur changerDeDossier(const char* dossier);

// Le dossier d'un chemin, barre finale comprise ; « ./ » pour un nom sans dossier.
std::string dossierDe(const std::string& fichier);

// Le chemin absolu du dossier courant ; vide s'il ne se dit pas (effacé...).
std::string dossierCourant();

// Le dossier courant d'avant entrerDans, pour y revenir : un descripteur, que seul
// fichier.cpp touche.
struct DossierQuitte {
    int descripteur = -1;
};

// Entre dans `dossier`, l'ancien dossier courant gardé dans `quitte`. Rend rien, ou
// ouverture (`detail` la cause), le dossier courant restant alors le même.
Erreur entrerDans(const std::string& dossier, DossierQuitte& quitte);

// Revient au dossier que garde `quitte`, qui ne garde plus rien. Rend rien, ou
// ouverture (`detail` la cause).
Erreur revenir(DossierQuitte& quitte);

// Range dans `mode` le type et les droits (st_mode) de ce que `chemin` désigne, au
// bout de ses liens, chacun au compte du processus. Rend rien, absent, pasOrdinaire
// (un lien d'un autre compte), ou ouverture (`detail` la cause) ; `mode` reste
// alors tel quel.
Erreur modeDe(const char* chemin, mode_t& mode);

// Vrai si `a` et `b` désignent, au bout de leurs liens, le même fichier ou dossier ;
// faux aussi quand l'un des deux ne se trouve pas. Ne signale rien.
bool memeObjet(const std::string& a, const std::string& b);

// Essaie d'ouvrir `chemin` en lecture et écriture, sans le créer ni attendre ni
// suivre un lien d'un autre compte, et le referme aussitôt. Rend rien, ou ouverture (`detail` la
// cause) ; ne signale rien.
Erreur essayerEnEcriture(const char* chemin);

// Rend rien si le processus peut entrer dans le dossier `dossier` et y changer des
// noms, sinon ouverture (`detail` la cause) ; ne signale rien.
Erreur dossierModifiable(const char* dossier);

// Ce qui porte le nom `nom`, un lien (même brisé) compris : rien s'il est pris,
// absent s'il est libre, ouverture si on ne peut le savoir (`detail` la cause). Ne
// suit aucun lien ; ne signale rien.
Erreur chercherNom(const std::string& nom);

// Crée un dossier neuf (0700) à côté de `cible`, « <cible>.XXXXXX », et range son
// nom dans `dossier`. Rend rien, ou ecriture (`detail` la cause) ; ne signale rien.
Erreur creerDossierVoisin(const std::string& cible, std::string& dossier);

// Donne au dossier préparé `dossier` les droits d'un mkdir, puis le nom `cible`, qui
// ne doit pas exister : le renommage refuse de remplacer même un dossier vide venu
// entre-temps. Rend rien, ou ecriture (`detail` la cause) ; ne signale rien.
Erreur mettreDossierEnPlace(const std::string& dossier, const std::string& cible);

// Retire les seuls noms `noms` de `dossier`, puis le dossier s'il est alors vide :
// un nom qu'on n'y a pas mis reste, et le dossier avec lui.
void retirerDossier(const std::string& dossier, std::span<const char* const> noms);

// Les noms temporaires qu'une sauvegarde crée à côté de `chemin` (de sa cible, pour
// un lien), les seuls : « <fichier>.tmp » et « <fichier>.bak.tmp ».
std::array<std::string, 2> nomsTemporaires(const char* chemin);

// Supprime, à côté de `chemin` (de sa cible, pour un lien), les noms temporaires
// qu'une sauvegarde tuée a pu laisser : « <fichier>.tmp » et « <fichier>.bak.tmp »,
// les seuls que le programme crée. Rien d'autre, pas même un nom qui leur
// ressemble : il peut être la copie de quelqu'un. Sous le verrou des sauvegardes.
void supprimerTemporairesRestes(const char* chemin);

// Un fichier ouvert en lecture (ouvrirEnLecture), que seul fichier.cpp lit.
struct FichierOuvert {
    std::FILE* flux = nullptr;
};

// Ouvre `chemin` comme ouvrirEnLecture, et range ses droits dans `droits`. Rend
// rien, ou l'erreur d'ouvrirEnLecture (rien n'est alors ouvert).
Erreur ouvrirFichier(const char* chemin, FichierOuvert& fichier, mode_t& droits);

// Ferme `fichier`, qui n'est plus ouvert.
void fermer(FichierOuvert& fichier);

// Crée `destination`, qui ne doit pas exister, avec les droits `droits` (l'umask
// n'y retire rien), et y copie ce qui reste à lire de `source`, par morceaux : la
// mémoire ne dépend pas de la taille. Synchronisé. Sur échec, signalé (« dit: » ou
// « nomSource: » selon le côté en cause), rend ecriture (ou lecture) et ne laisse
// rien.
Erreur copierFichier(FichierOuvert& source, const char* nomSource, const std::string& destination,
                     const char* dit, mode_t droits);

// Rien si chaque lien symbolique au bout duquel est `chemin` est au compte du
// processus ; sinon signale « chemin: <cause> » et rend ecriture.
Erreur liensAuCompte(const char* chemin);

// Le nom du fichier préparé qui remplacera `chemin` (sa cible, pour un lien) à une
// restauration : « <fichier>.restaure », à côté de lui.
std::string nomRestaure(const char* chemin);

// Met `prepare` à la place de `chemin` (de sa cible, pour un lien), l'ancien
// contenu gardé sous le premier nom de copie libre (`copie`, vide si `chemin`
// n'existait pas ; une copie déjà faite de ce contenu sert), puis synchronise le
// dossier. Rend rien, nonConfirme, ou ecriture (signalé : `prepare` reste alors).
Erreur installerEnGardant(const char* chemin, const std::string& prepare, std::string& copie);

// Retire le fichier `nom`, s'il existe. Rend rien (absent compris), ou ecriture.
Erreur retirerFichier(const std::string& nom);

// Ce que lstat (ou stat, `suivre`) dit de `nom` : son type et ses droits, son
// propriétaire. Rend rien, absent, ou ouverture (`detail` la cause).
struct EtatNom {
    mode_t mode = 0;
    uid_t proprietaire = 0;
};
Erreur etatDe(const std::string& nom, bool suivre, EtatNom& etat);

// L'utilisateur effectif du processus.
uid_t utilisateur();

// Une copie gardée à côté d'un fichier de données : son nom et sa date.
struct CopieGardee {
    std::string nom;
    int64_t date = 0;  // secondes depuis 1970
};

// Les copies gardées de `chemin` (de sa cible, pour un lien) : « .bak » et
// « .bak.N », dans l'ordre de leur rang. Rien si son dossier ne se lit pas.
std::vector<CopieGardee> copiesGardees(const char* chemin);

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
Erreur creerAtelier(const std::string& cible, Atelier& atelier);

// Rend le verrou de `atelier` (le dossier reste).
void quitterAtelier(Atelier& atelier);

// Les ateliers de `cible` qu'un processus tué a laissés : chaque
// « <cible>.atelier-XXXXXX » (nommé comme creerAtelier le nomme) que nul ne tient
// occupé est passé à `retirer`, qui rend vrai s'il l'a retiré ; `dire(nom, retire)`
// est appelé pour chacun, et pour ceux dont on ne peut savoir s'ils servent
// (retire faux). Un nom d'une autre forme n'est jamais touché.
using RetirerAtelier = Rappel<bool(const std::string& atelier)>;
using DireAtelier = Rappel<void(const std::string& atelier, bool retire)>;
void retirerAteliersAbandonnes(const std::string& cible, RetirerAtelier retirer, DireAtelier dire);

// Vrai si `a` et `b` se lisent (comme ouvrirEnLecture les ouvre) et ont les mêmes
// octets, comparés par morceaux ; faux sinon, ou sur une erreur.
bool memesOctets(const std::string& a, const std::string& b);

// Lancé en root, le processus devient le compte propriétaire de `dossier`, celui
// du magasin, avec le groupe du dossier pour seul groupe, avant de toucher à un
// fichier de données : rien de ce qu'il crée n'est à root, et un lien que ce
// compte a mis dans donnee/ ne mène qu'où ce compte peut aller. Vérifie ensuite
// que root ne peut être repris. Hors de root, ou pour un dossier à root, ne change
// rien. Rend rien ; ouverture si `dossier` ne s'examine pas (`detail` la cause) ;
// ecriture si un changement est refusé (`detail` : « compte N, groupe G : cause »),
// le processus ne devant alors rien faire.
Erreur prendreCompteDuDossier(const char* dossier);
