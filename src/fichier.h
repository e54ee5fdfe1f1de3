// Les fichiers, pour les deux programmes : ouverture en lecture, réécriture sûre
// (fichier temporaire renommé, copie « .bak » au besoin), lecture entière, sans
// jamais suivre le lien symbolique d'un autre compte ; les noms que les sauvegardes
// et les restaurations mettent à côté d'un fichier ; lancé en root, le compte du
// dossier du magasin pris avant tout. Ce que seul magasin-admin fait des dossiers
// est dans admin_fichiers.h.
//
// Chaque chemin relatif se résout depuis le dossier `base` : un descripteur de
// dossier ouvert une fois, ou AT_FDCWD pour le dossier courant. Les messages
// nomment le chemin tel qu'il est donné.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "erreur.h"
#include "rappel.h"

// open(chemin, drapeaux | O_NOFOLLOW | O_CLOEXEC, mode), où un lien symbolique
// n'est suivi que s'il est au compte du processus : chaque lien est examiné et lu
// par un descripteur sur lui-même, et ce qui s'ouvre au bout l'est avec
// O_NOFOLLOW ; un lien glissé entre l'examen et l'ouverture n'est donc jamais
// suivi sans examen. Ni O_PATH ni O_EXCL (qui ne suivent pas de lien). Rend le
// descripteur, ou -1 avec `erreur` : absent, ouverture, ou pasOrdinaire et « lien
// symbolique d'un autre compte, non suivi ».
int ouvrirSansLienEtranger(int base, const char* chemin, int drapeaux, mode_t mode, Erreur& erreur);

// Ouvre `chemin` en lecture sans jamais attendre : un tube nommé, un
// périphérique (ou un lien vers l'un d'eux) n'est pas un fichier ordinaire et
// est refusé aussitôt, comme un lien d'un autre compte (ouvrirSansLienEtranger).
// nullptr sur refus, `erreur` disant lequel (absent, ouverture, dossier,
// pasOrdinaire) et sa cause en texte (« No such file or directory », « pas un
// fichier ordinaire »...).
std::FILE* ouvrirEnLecture(int base, const char* chemin, Erreur& erreur);

// Un flux de lecture sur `octets`, qui doivent vivre autant que lui : un contenu
// déjà lu se relit comme un fichier. nullptr sans mémoire, errno disant pourquoi.
std::FILE* ouvrirOctets(const std::string& octets);

// Le nom où garder une copie de `chemin` sans en remplacer aucune : « <chemin>.bak »,
// ou, s'il existe, le premier libre de « <chemin>.bak.1 », « <chemin>.bak.2 »...
// Un nom dont l'existence ne peut être vérifiée est rendu : sa création dira
// pourquoi.
std::string copieLibre(int base, const std::string& chemin);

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
Erreur reecrireFichier(int base, const char* chemin, bool garderCopie, const char* messageOuverture,
                       EcrireContenu ecrire, std::optional<mode_t> droits = {},
                       int64_t debutNonLu = -1, std::optional<AvantDeRemplacer> avant = {});

// reecrireFichier qui garde toujours l'ancien contenu, et range dans `copie` le nom
// où il est gardé (vide quand `chemin` n'existait pas). Quand rien n'est remplacé
// (ecriture, ou l'erreur d'`avant`), la copie que l'appel a faite est retirée :
// tout reste tel quel. Tout échec, celui du temporaire compris, est signalé
// « chemin: <cause> ».
Erreur remplacerEnGardant(int base, const char* chemin, EcrireContenu ecrire,
                          std::optional<mode_t> droits, std::string& copie,
                          std::optional<AvantDeRemplacer> avant = {});

// Lit tout `chemin`, ouvert comme ouvrirEnLecture l'ouvre, dans `octets`. Rend rien,
// ou l'erreur d'ouvrirEnLecture, ou lecture (`octets` alors incomplet).
Erreur lireOctets(int base, const char* chemin, std::string& octets);

// Le dossier d'un chemin, barre finale comprise ; « ./ » pour un nom sans dossier.
std::string dossierDe(const std::string& fichier);

// Ce qui porte le nom `nom`, un lien (même brisé) compris : rien s'il est pris,
// absent s'il est libre, ouverture si on ne peut le savoir (`detail` la cause). Ne
// suit aucun lien ; ne signale rien.
Erreur chercherNom(int base, const std::string& nom);

// Le fichier que `chemin` désigne au bout de ses liens symboliques, dans `cible` :
// c'est lui qu'une sauvegarde remplace, si bien qu'un lien reste un lien. Chaque
// lien doit être au compte du processus, sinon pasOrdinaire (« lien symbolique
// d'un autre compte, non suivi »). Un chemin qui n'est pas un lien (ou n'existe
// pas) est rendu tel quel.
Erreur suivreLiens(int base, const char* chemin, std::string& cible);

// suivreLiens, ou `chemin` lui-même au bout d'un lien refusé : un nom à côté duquel
// chercher ou retirer des noms sans rien suivre (unlink, rename ne suivent pas le
// lien qu'ils retirent ou remplacent).
std::string cheminReel(int base, const char* chemin);

// Rien si chaque lien symbolique au bout duquel est `chemin` est au compte du
// processus ; sinon signale « chemin: <cause> » et rend ecriture.
Erreur liensAuCompte(int base, const char* chemin);

// Signale « enCause: <cause> » de la dernière erreur système et la rend
// (ecriture).
Erreur signalerEchec(const char* enCause);

// Écrit tous les octets ; faux sur la première écriture ratée.
bool ecrireTout(int fd, const char* octets, size_t taille);

// Crée `nom`, qui doit être libre, avec les droits `droits`. O_EXCL et O_NOFOLLOW :
// c'est toujours un fichier neuf, jamais un lien vers un autre ; fchmod et non le
// mode d'open : l'umask ne doit rien retirer de `droits` (ceux de l'ancien fichier,
// pour un temporaire). Rend le descripteur ; -1 si l'ouverture échoue, -2 si les
// droits ne se posent pas (le nom est alors retiré) ; errno dit pourquoi.
int creerNeuf(int base, const std::string& nom, mode_t droits);

// Écrit `contenu` dans `fd`, le synchronise et le ferme ; l'échec est signalé au
// nom `chemin`. Avec `depuis` (0 ou plus), la fin de `source` (depuis `base`) à
// partir de cet octet suit `contenu`.
Erreur remplirTemporaire(const char* chemin, int fd, const std::string& contenu, int base = -1,
                         const std::string& source = {}, int64_t depuis = -1);

// Le rang de copie du nom `nom` de `fichier` : 0 pour « .bak », N pour « .bak.N » ;
// -1 pour un autre nom.
int64_t rangDeCopie(std::string_view nom, std::string_view fichier);

// Les droits `droits` moins l'umask : ceux que donnerait une création ordinaire.
mode_t sousMasque(mode_t droits);

// Synchronise le dossier `dossier` : les noms qu'on vient d'y mettre survivent
// alors à une coupure de courant. Rend rien, ouverture (il ne s'ouvre pas) ou
// nonConfirme (le disque ne l'a pas confirmé) ; ne signale rien.
Erreur synchroniserDossier(int base, const std::string& dossier);

// Les noms temporaires qu'une sauvegarde crée à côté de `chemin` (de sa cible, pour
// un lien), les seuls : « <fichier>.tmp » et « <fichier>.bak.tmp ».
std::array<std::string, 2> nomsTemporaires(int base, const char* chemin);

// Supprime, à côté de `chemin` (de sa cible, pour un lien), les noms temporaires
// qu'une sauvegarde tuée a pu laisser : « <fichier>.tmp » et « <fichier>.bak.tmp »,
// les seuls que le programme crée. Rien d'autre, pas même un nom qui leur
// ressemble : il peut être la copie de quelqu'un. Sous le verrou des sauvegardes.
void supprimerTemporairesRestes(int base, const char* chemin);

// Le nom du fichier préparé qui remplacera `chemin` (sa cible, pour un lien) à une
// restauration : « <fichier>.restaure », à côté de lui.
std::string nomRestaure(int base, const char* chemin);

// Met `prepare` à la place de `chemin` (de sa cible, pour un lien), l'ancien
// contenu gardé sous le premier nom de copie libre (`copie`, vide si `chemin`
// n'existait pas ; une copie déjà faite de ce contenu sert), puis synchronise le
// dossier. Rend rien, nonConfirme, ou ecriture (signalé : `prepare` reste alors).
Erreur installerEnGardant(int base, const char* chemin, const std::string& prepare,
                          std::string& copie);

// Lancé en root, le processus devient le compte propriétaire de `dossier`, celui
// du magasin, avec le groupe du dossier pour seul groupe, avant de toucher à un
// fichier de données : rien de ce qu'il crée n'est à root, et un lien que ce
// compte a mis dans donnee/ ne mène qu'où ce compte peut aller. Vérifie ensuite
// que root ne peut être repris. Hors de root, ou pour un dossier à root, ne change
// rien. Rend rien ; ouverture si `dossier` ne s'examine pas (`detail` la cause) ;
// ecriture si un changement est refusé (`detail` : « compte N, groupe G : cause »),
// le processus ne devant alors rien faire.
Erreur prendreCompteDuDossier(int base);
