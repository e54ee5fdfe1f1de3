// Les fichiers et les dossiers : chargement d'une table enregistrement par
// enregistrement, réécriture sûre (fichier temporaire renommé, copie « .bak » au
// besoin), lecture entière, création d'un fichier neuf ; pour magasin-admin, les
// dossiers qu'il prépare et les noms et droits qu'il examine.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "entree.h"
#include "erreur.h"
#include "rappel.h"

// Lit un enregistrement de `flux` ; rend l'issue de la lecture (valeur quand il
// est complet).
using LireEnregistrement = Rappel<Lecture(Flux& flux)>;
// Range à la ligne `i` l'enregistrement que la dernière lecture a donné.
using RangerLigne = Rappel<void(int32_t i)>;

// Ouvre `chemin` en lecture sans jamais attendre : un tube nommé, un
// périphérique (ou un lien vers l'un d'eux) n'est pas un fichier ordinaire et
// est refusé aussitôt. nullptr sur refus, `erreur` disant lequel (absent,
// ouverture, dossier, pasOrdinaire) et sa cause en texte (« No such file or
// directory », « pas un fichier ordinaire »...).
std::FILE* ouvrirEnLecture(const char* chemin, Erreur& erreur);

// Un flux de lecture sur `octets`, qui doivent vivre autant que lui : un contenu
// déjà lu se relit comme un fichier. nullptr sans mémoire, errno disant pourquoi.
std::FILE* ouvrirOctets(const std::string& octets);

// Ce qu'un chargement dit de son arrêt : `erreur` est rien s'il a lu le fichier
// jusqu'à sa fin ; sinon, avant la fin du fichier, la ligne (à partir de 1) où
// commence l'enregistrement qui l'a arrêté, et son numéro (à partir de 1).
// Un enregistrement illisible dit de plus le rang (à partir de 0) du champ qui
// l'arrête, le mot refusé (vide quand le fichier s'arrête avant ce champ, ou pour
// un mot de plus de LONGUEUR_MAX_JETON octets : `tropLong`) et la ligne où la
// lecture s'est arrêtée, celle de ce mot.
struct BilanChargement {
    Erreur erreur;
    int64_t ligne = 0;
    int32_t enregistrement = 0;
    int32_t champ = 0;
    std::string jeton{};
    int64_t ligneArret = 0;
    bool tropLong = false;
};

// Charge au plus `capacite` enregistrements de `chemin` : `lireUn` en lit un,
// `ranger` le range à sa ligne. Rend le nombre de lignes, ou -1 quand le fichier
// n'a pu être ouvert ou lu. garderCopie devient vrai quand un fichier présent n'a
// pas été lu en entier : la prochaine sauvegarde doit en garder l'ancien contenu.
// Ne signale rien : `bilan` décrit l'arrêt (signalerChargement le dit).
int32_t chargerTable(const char* chemin, int32_t capacite, bool& garderCopie,
                     LireEnregistrement lireUn, RangerLigne ranger, BilanChargement& bilan);

// Le chargement sur un fichier déjà ouvert, que la fonction ferme.
int32_t chargerDepuis(std::FILE* fichier, int32_t capacite, bool& garderCopie,
                      LireEnregistrement lireUn, RangerLigne ranger, BilanChargement& bilan);

// Dit sur l'erreur standard pourquoi le chargement de `chemin` s'est arrêté avant
// la fin : « fopen: ... » pour un fichier qui ne s'ouvre pas, « chemin: ... » pour
// un dossier, un fichier qui n'est pas ordinaire ou une erreur de lecture, ou
// l'avertissement d'un chargement partiel. Rien pour un fichier lu en entier.
void signalerChargement(const char* chemin, const BilanChargement& bilan);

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
// cause en préfixe. Rend rien (le nouveau contenu en place et sûr), nonConfirme
// (en place, mais le dossier ne s'est pas ouvert ou synchronisé : une coupure de
// courant pourrait rendre l'ancien fichier), ou ecriture : `chemin` reste alors
// tel qu'il était et aucun temporaire ne reste ; ou l'erreur d'`avant`, de même.
// À faire sous le verrou des sauvegardes : les noms temporaires sont fixes.
Erreur reecrireFichier(const char* chemin, bool garderCopie, const char* messageOuverture,
                       EcrireContenu ecrire, std::optional<mode_t> droits = {},
                       std::optional<AvantDeRemplacer> avant = {});

// reecrireFichier qui garde toujours l'ancien contenu, et range dans `copie` le nom
// où il est gardé (vide quand `chemin` n'existait pas). Quand rien n'est remplacé
// (ecriture, ou l'erreur d'`avant`), la copie que l'appel a faite est retirée :
// tout reste tel quel.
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
// bout de ses liens. Rend rien, absent, ou ouverture (`detail` la cause) ; `mode`
// reste alors tel quel.
Erreur modeDe(const char* chemin, mode_t& mode);

// Vrai si `a` et `b` désignent, au bout de leurs liens, le même fichier ou dossier ;
// faux aussi quand l'un des deux ne se trouve pas. Ne signale rien.
bool memeObjet(const std::string& a, const std::string& b);

// Essaie d'ouvrir `chemin` en lecture et écriture, sans le créer ni attendre, et le
// referme aussitôt. Rend rien, ou ouverture (`detail` la cause) ; ne signale rien.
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
