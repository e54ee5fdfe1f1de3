// Le stockage du programme : les trois fichiers de données, leur chargement,
// leur réécriture et le verrou des sauvegardes. Une sauvegarde est une petite
// transaction sous ce verrou : chaque fichier est relu tel qu'il est maintenant,
// les changements de la visite y sont appliqués (fusion.h), puis il est réécrit.
// Sans verrou, rien n'est écrit. Les interfaces y entrent par les noms que leur
// donnent responsable.h et client.h (les tables, sauvegardées entre ouvrirSauvegarde
// et fermerSauvegarde), et par le verrou de visite ci-dessous ; magasin-admin, par
// les contenus lus entiers, leur chargement et leur remplacement.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "erreur.h"
#include "rappel.h"
#include "types_communs.h"
#include "verrou.h"

// Ce qu'un chargement dit de son arrêt : `erreur` est rien s'il a lu le fichier
// jusqu'à sa fin ; sinon, avant la fin du fichier, la ligne (à partir de 1) où
// commence l'enregistrement qui l'a arrêté, et son numéro (à partir de 1).
// Un enregistrement illisible dit de plus le rang (à partir de 0) du champ qui
// l'arrête, le mot refusé (vide quand le fichier s'arrête avant ce champ, ou pour
// un mot de plus de LONGUEUR_MAX_JETON octets : `tropLong`) et la ligne où la
// lecture s'est arrêtée, celle de ce mot. Un enregistrement illisible ou au-delà de
// la capacité dit où commence la partie non lue du fichier (`debutNonLu`, en
// octets) : au début de la ligne de l'enregistrement qui a arrêté la lecture si
// seuls des blancs l'y précèdent, sinon à son premier octet ; -1 sinon.
struct BilanChargement {
    Erreur erreur;
    int64_t ligne = 0;
    int32_t enregistrement = 0;
    int32_t champ = 0;
    std::string jeton{};
    int64_t ligneArret = 0;
    bool tropLong = false;
    int64_t debutNonLu = -1;
};

// Dit sur l'erreur standard pourquoi le chargement de `chemin` s'est arrêté avant
// la fin : « fopen: ... » pour un fichier qui ne s'ouvre pas, « chemin: ... » pour
// un dossier, un fichier qui n'est pas ordinaire ou une erreur de lecture, ou
// l'avertissement d'un chargement partiel. Rien pour un fichier lu en entier.
void signalerChargement(const char* chemin, const BilanChargement& bilan);

// Chaque fonction travaille sur le dossier de données `donnee` qu'elle reçoit.

// Charge au plus `capacite` articles de articles.txt, ou clients de client.txt. Rend
// le nombre de lignes lues, ou -1 quand le fichier n'a pu être ouvert ou lu
// (colonnes alors sans valeur). garderCopie devient vrai quand un fichier présent
// n'a pas été lu en entier : la prochaine sauvegarde ne doit rien en perdre. Avec
// `bilan`, rien n'est signalé sur l'erreur standard : l'arrêt y est décrit ; sans,
// il est signalé (signalerChargement).
int32_t chargerCatalogue(const Dossier& donnee, Colonne<int32_t>& ref, Colonne<float>& poids,
                         Colonne<float>& volume, Colonne<float>& prix, int32_t capacite,
                         bool& garderCopie, BilanChargement* bilan);
int32_t chargerRegistre(const Dossier& donnee, Colonne<int32_t>& numClient,
                        Colonne<float>& cagnotte, Colonne<int32_t>& etat, int32_t capacite,
                        bool& garderCopie, BilanChargement* bilan);

// Charge, comme chargerCatalogue ou chargerRegistre mais d'un contenu déjà lu
// (`octets`, celui d'un fichier de données), au plus CAPACITE_TABLE lignes dans
// `table` ; `lignes` reçoit la ligne du fichier où commence chacune. Rend le
// nombre de lignes, ou -1 sur une erreur de lecture ; table.garderCopie devient vrai
// si le contenu n'est pas lu en entier. Ne signale rien : `bilan` décrit l'arrêt.
int32_t chargerCatalogueDe(const std::string& octets, ArticleTable& table, Colonne<int64_t>& lignes,
                           BilanChargement& bilan);
int32_t chargerRegistreDe(const std::string& octets, ClientTable& table, Colonne<int64_t>& lignes,
                          BilanChargement& bilan);
// Les mêmes sur un fichier ouvert (ouvrirEnLecture), qu'elles ferment : la mémoire ne
// dépend pas de sa taille. Un fichier nul est une ouverture ratée, errno disant pourquoi.
int32_t chargerCatalogueDe(std::FILE* fichier, ArticleTable& table, Colonne<int64_t>& lignes,
                           BilanChargement& bilan);
int32_t chargerRegistreDe(std::FILE* fichier, ClientTable& table, Colonne<int64_t>& lignes,
                          BilanChargement& bilan);

// Lit « mot décalage » de mdp.txt. Rend rien ; illisible pour un fichier
// qui ne commence pas par un mot puis un entier (signalé) ; ou l'erreur qui
// l'empêche d'être ouvert ou lu (seul un tube ou un périphérique est signalé : la
// connexion dit elle-même qu'elle n'a pu ouvrir le fichier). Le fichier est fermé.
Erreur lireMotDePasse(const Dossier& donnee, std::string& chiffre, int32_t& decalage);

// lireMotDePasse sur `octets`, le contenu d'un mdp.txt déjà lu : rend rien ou
// illisible, sans rien signaler. Avec `ligneSuivante`, y range la ligne où un
// jeton suit l'enregistrement (la connexion ne le lit jamais), ou 0.
Erreur lireMotDePasseDe(const std::string& octets, std::string& chiffre, int32_t& decalage,
                        int64_t* ligneSuivante = nullptr);
// Le même sur un fichier ouvert, qu'il ferme.
Erreur lireMotDePasseDe(std::FILE* fichier, std::string& chiffre, int32_t& decalage,
                        int64_t* ligneSuivante = nullptr);

// Réécrit mdp.txt (droits 0600) sous le verrou des sauvegardes : « chiffre
// décalage », sans retour à la ligne. Sur échec, signalé, l'ancien fichier reste
// intact.
Erreur ecrireMotDePasse(const Dossier& donnee, const std::string& chiffre, int32_t decalage);

// Ouvre la visite du client `numClient` : prend son verrou, sans attendre, puis
// relit `registre` en silence, comme la relecture d'une sauvegarde, pour que la
// visite parte du fichier tel qu'il est maintenant. Rend la ligne du client dans
// le registre relu, ou -1. `prise` : rien, le verrou tenu dans `verrou` jusqu'à la
// fin du processus ; occupe, le client est en visite ailleurs (`registre` n'est
// pas changé) ; sansVerrou, `detail` disant pourquoi (le registre est relu quand
// même). Un numéro qu'aucun client du fichier ne porte rend -1 et rien dans
// `prise`, même quand un autre terminal tient son verrou ; le sien est rendu. Une
// relecture qui échoue, ou s'arrête plus tôt que le chargement de `registre`, le
// laisse tel quel.
int32_t ouvrirVisite(const Dossier& donnee, int32_t numClient, ClientTable& registre,
                     Verrou& verrou, Erreur& prise);

// Vrai si une sauvegarde a mis en place le nouveau fichier : réussie, non
// confirmée par le disque ou incomplète.
bool ecrit(const Erreur& sauvegarde);

// Qui sauvegarde les tables : le responsable (choix 12) ou une caisse (choix 9).
enum class Cote { responsable, caisse };

// Une sauvegarde des tables en cours : le verrou des sauvegardes qu'elle tient, ou
// pourquoi elle n'a pu le prendre (`prise`), et qui sauvegarde, dans quel dossier.
struct Sauvegarde {
    Dossier donnee;
    Verrou verrou;
    Erreur prise;
    Cote cote;
};

// Ouvre une sauvegarde des tables de `donnee` : prend le verrou des sauvegardes
// (attendant qu'une autre ait fini), puis retire les noms temporaires qu'une
// sauvegarde tuée a laissés. Sans verrou, signale qu'aucun fichier n'est écrit et
// pourquoi, et le range dans `prise` : chaque table dira ce qui n'est pas
// enregistré. Tous les fichiers d'une visite s'écrivent sous ce même verrou, rendu
// par fermerSauvegarde.
Sauvegarde ouvrirSauvegarde(const Dossier& donnee, Cote cote);

// Relit articles.txt, ou client.txt, du dossier de `sauvegarde`, sous son verrou, y
// applique ce que la visite a changé de `chargee` (la table telle qu'elle l'a
// chargée) à `memoire` (fusion.h), et le réécrit. Rend rien s'il porte tous ces
// changements et que le disque l'a confirmé ; incomplet ou nonConfirme s'il est
// écrit sans cela ; sinon l'erreur qui l'a laissé tel quel (sans verrou, `prise`).
// Tout écart est signalé sur l'erreur standard, avec ce qui n'est pas enregistré.
Erreur enregistrerArticles(const Sauvegarde& sauvegarde, const ArticleTable& chargee,
                           const ArticleTable& memoire);
Erreur enregistrerClients(const Sauvegarde& sauvegarde, const ClientTable& chargee,
                          const ClientTable& memoire);

// Rend le verrou de `sauvegarde`, s'il est tenu.
void fermerSauvegarde(Sauvegarde& sauvegarde);

// Les trois fichiers d'un dossier de données lus entiers : pour chacun son
// chemin, ses octets, ou pourquoi il ne s'ouvre pas ou ne se lit pas (lireOctets).
struct OctetsLus {
    std::string chemin;
    Erreur erreur;
    std::string octets;
};
struct Donnees {
    OctetsLus articles;
    OctetsLus clients;
    OctetsLus mdp;
};

// Lit articles.txt, client.txt et mdp.txt de `dossier` (donnee/, ou le dossier
// d'une copie) comme une caisse les ouvre. N'écrit rien.
Donnees lireDonnees(const Dossier& dossier);

// lireDonnees de `donnee` sous le verrou des sauvegardes : aucune sauvegarde n'est
// à moitié dans ce qui est lu. Rend rien, ou l'erreur du verrou (rien n'est lu).
Erreur lireDonneesSousVerrou(const Dossier& donnee, Donnees& lues);

// Un fichier de `donnee` à remplacer : son nom (NOM_ARTICLES...), son nouveau
// contenu, ses droits (par défaut ceux du fichier remplacé).
struct Remplacement {
    const char* nom;
    std::string_view octets;
    std::optional<mode_t> droits;
};

// Appelé après chaque fichier remplacé : son chemin, et le nom où son ancien
// contenu est gardé (vide s'il n'existait pas).
using RapportRemplacement = Rappel<void(const std::string& chemin, const std::string& copie)>;

// Une sauvegarde de contenus donnés : sous le verrou des sauvegardes, remplace
// chaque fichier dans l'ordre (remplacerEnGardant : l'ancien contenu gardé sous le
// premier nom de copie libre). S'arrête au premier qui ne peut être remplacé,
// signalé, lui et les suivants restant tels quels. Rend rien ; nonConfirme si tout
// est remplacé mais un nom non confirmé par le disque ; sinon l'erreur qui l'a
// arrêté (sansVerrou : rien n'est écrit, signalé).
Erreur remplacerDonnees(const Dossier& donnee, std::span<const Remplacement> fichiers,
                        RapportRemplacement rapporter);
