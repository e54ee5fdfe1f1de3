#include "admin_verifier.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "admin_commandes.h"
#include "admin_fichiers.h"
#include "cagnotte.h"
#include "entree.h"
#include "fichier.h"
#include "format.h"
#include "sauvegarde.h"
#include "table.h"
#include "verrou.h"

namespace {

// Un mot refusé est cité par son début : il peut faire 1 Mo.
constexpr size_t LONGUEUR_CITEE = 32;

// Un champ d'un enregistrement : son nom dans les messages, et s'il est entier.
struct Champ {
    const char* nom;
    bool entier;
};

// Dans l'ordre des champs de chaque enregistrement.
constexpr Champ CHAMPS_ARTICLES[] = {
    {"la référence", true}, {"le poids", false}, {"le volume", false}, {"le prix", false}};
constexpr Champ CHAMPS_CLIENTS[] = {
    {"le numéro de client", true}, {"la cagnotte", false}, {"l'état", true}};

// Vrai si `mot`, seul, se lit entier en un T : avec `jetonsEntiers` comme dans un
// fichier de données, sinon comme sur l'entrée standard (un entier saturé).
template <typename T>
bool prisEntier(const std::string& mot, bool jetonsEntiers) {
    std::FILE* fichier = ouvrirOctets(mot);
    if (fichier == nullptr) return false;
    Flux flux{.fichier = fichier, .reste = {}, .jetonsEntiers = jetonsEntiers};
    T valeur{};
    const bool pris = lire(flux, valeur) == Lecture::valeur && flux.pris == flux.reste.size();
    std::fclose(fichier);
    return pris;
}

// Vrai si le mot refusé est un nombre que la caisse refuse pour sa seule
// grandeur, jugé par la lecture même de la caisse : un entier qu'elle prend en
// entier une fois saturé est au-delà des 32 bits ; un décimal qu'elle prend en
// double, au-delà des float.
bool horsLimites(const std::string& mot, bool entier) {
    return entier ? prisEntier<int32_t>(mot, false) : prisEntier<double>(mot, true);
}

// Les droits de `mode` en octal, comme chmod les prend : « 0555 ».
std::string droitsEnOctal(mode_t mode) {
    std::string texte;
    for (int decalage = 9; decalage >= 0; decalage -= 3)
        texte += static_cast<char>('0' + ((mode >> decalage) & 07));
    return texte;
}

// Pourquoi l'enregistrement s'est arrêté sur `champ`.
std::string raison(const BilanChargement& bilan, const Champ& champ) {
    if (bilan.tropLong) return "un mot de plus de 1 Mo";
    if (bilan.jeton.empty()) return std::string("le fichier s'arrête avant ") + champ.nom;
    const std::string debut = std::string(champ.nom) + " " + cite(bilan.jeton, LONGUEUR_CITEE);
    if (horsLimites(bilan.jeton, champ.entier))
        return debut +
               (champ.entier ? " dépasse le plus grand entier accepté, 2147483647"
                             : " dépasse les nombres décimaux de 32 bits") +
               " (un nombre hors limites rend l'enregistrement illisible)";
    if (champ.entier) return debut + " n'est pas un entier";
    // inf, nan : des nombres, mais que la caisse refuse ; un mot n'en est pas un.
    char* fin = nullptr;
    const double valeur = std::strtod(bilan.jeton.c_str(), &fin);
    const bool nombre = fin != bilan.jeton.c_str();
    return debut + (nombre && !std::isfinite(valeur) ? " n'est pas un nombre fini"
                                                     : " n'est pas un nombre");
}

// Ce qui suit la dernière ligne chargée : un enregistrement illisible, ou plus
// d'enregistrements que la table n'en tient.
int32_t examinerArret(const std::string& chemin, const BilanChargement& bilan,
                      std::span<const Champ> champs) {
    if (bilan.erreur.quoi == Quoi::plein) {
        annoncer(
            "%s, ligne %s : plus de %d enregistrements ; magasin ignore le suivant et la "
            "suite du fichier.\n",
            chemin, std::to_string(bilan.ligne), CAPACITE_TABLE);
        return 1;
    }
    if (bilan.erreur.quoi != Quoi::illisible) return 0;
    const Champ& champ = champs[static_cast<size_t>(bilan.champ) % champs.size()];
    // Un mot en cause est dit à sa ligne ; un enregistrement coupé, là où il commence.
    const bool surUnMot = !bilan.jeton.empty() || bilan.tropLong;
    annoncer(
        "%s, ligne %s : enregistrement %d illisible, %s ; magasin ignore la suite du fichier.\n",
        chemin, std::to_string(surUnMot ? bilan.ligneArret : bilan.ligne), bilan.enregistrement,
        raison(bilan, champ));
    return 1;
}

// Les clés présentes deux fois parmi les `nb` lignes chargées : une recherche, celle
// des caisses, trouve la première, la ligne suivante n'est jamais atteinte. Au plus
// CAPACITE_TABLE lignes, chacune cherchée parmi celles d'avant.
int32_t examinerDoublons(const std::string& chemin, const Colonne<int32_t>& cles, int32_t nb,
                         const Colonne<int64_t>& lignes, const Champ& cle) {
    int32_t points = 0;
    for (int32_t i = 1; i < nb; ++i) {
        const int32_t premiere = trouverIndex(cles[i], cles, i);
        if (premiere < 0) continue;
        annoncer(
            "%s, ligne %s : %s %d figure déjà à la ligne %s ; magasin ne trouve que la première.\n",
            chemin, std::to_string(lignes[i]), cle.nom, cles[i], std::to_string(lignes[premiere]));
        ++points;
    }
    return points;
}

// Un fichier qui ne se lit pas, suivi de ce qu'en fait la caisse : `siAbsent`
// quand il n'existe pas, `siRefuse` quand il ne s'ouvre pas ou ne se lit pas.
int32_t examinerOuverture(const std::string& chemin, const Erreur& erreur, const char* siAbsent,
                          const char* siRefuse) {
    if (erreur.quoi == Quoi::absent) {
        annoncer("%s : absent ; %s.\n", chemin, siAbsent);
    } else {
        annoncer("%s : ne se lit pas (%s) ; %s.\n", chemin, erreur.detail, siRefuse);
    }
    return 1;
}

constexpr const char* TABLE_ABSENTE = "magasin le lit comme vide";
constexpr const char* TABLE_REFUSEE = "magasin ne le charge pas et ne le sauvegarde pas";
constexpr const char* SANS_CONNEXION = "le responsable ne peut pas se connecter";

// Les valeurs qu'une caisse et le responsable lisent différemment : un état autre
// que 0 ou 1 (la caisse ne refuse que 1, le responsable voit suspendu tout autre
// que 0) ; une cagnotte déjà à la borne des crédits : la caisse refuse la quantité
// de tout article qui la créditerait.
int32_t examinerValeurs(const std::string& chemin, const ClientTable& table,
                        const Colonne<int64_t>& lignes) {
    int32_t points = 0;
    for (int32_t i = 0; i < bornerLignes(table.nb); ++i) {
        const std::string ligne = chemin + ", ligne " + std::to_string(lignes[i]);
        if (table.etat[i] != 0 && table.etat[i] != 1) {
            annoncer(
                "%s : le client %d a l'état %d ; une caisse le sert, le responsable le voit "
                "suspendu.\n",
                ligne, table.numClient[i], table.etat[i]);
            ++points;
        }
        if (table.cagnotte[i] >= CAGNOTTE_MAX) {
            annoncer(
                "%s : la cagnotte du client %d, %.2f, atteint la borne de %.2f ; une caisse "
                "refuse tout article qui la créditerait.\n",
                ligne, table.numClient[i], table.cagnotte[i], CAGNOTTE_MAX);
            ++points;
        }
    }
    return points;
}

// Un article n'a pas de telles valeurs.
int32_t examinerValeurs(const std::string&, const ArticleTable&, const Colonne<int64_t>&) {
    return 0;
}

// `charger(fichier, table, lignes, bilan)` : chargerCatalogueDe ou chargerRegistreDe.
template <typename Table, typename Charger>
int32_t examinerTable(int base, const std::string& chemin, std::span<const Champ> champs,
                      Charger charger, const Colonne<int32_t> Table::*cles) {
    Erreur ouverture;
    std::FILE* fichier = ouvrirEnLecture(base, chemin.c_str(), ouverture);
    if (fichier == nullptr)
        return examinerOuverture(chemin, ouverture, TABLE_ABSENTE, TABLE_REFUSEE);
    Table table{};
    Colonne<int64_t> lignes{};
    BilanChargement bilan;
    table.nb = charger(fichier, table, lignes, bilan);
    if (table.nb < 0) {  // une lecture qui échoue
        annoncer("%s : ne se lit pas (%s) ; %s.\n", chemin, bilan.erreur.detail, TABLE_REFUSEE);
        return 1;
    }
    return examinerDoublons(chemin, table.*cles, table.nb, lignes, champs[0]) +
           examinerValeurs(chemin, table, lignes) + examinerArret(chemin, bilan, champs);
}

// Le mot enregistré est lu comme la connexion le lit : entier jusqu'à
// LONGUEUR_MAX_JETON octets ; au-delà, le fichier est illisible pour l'une comme
// pour l'autre.
int32_t examinerMotDePasse(int base, const std::string& chemin) {
    Erreur ouverture;
    std::FILE* fichier = ouvrirEnLecture(base, chemin.c_str(), ouverture);
    if (fichier == nullptr)
        return examinerOuverture(chemin, ouverture, SANS_CONNEXION, SANS_CONNEXION);
    std::string mot;
    int32_t decalage = 0;
    int64_t suite = 0;
    const Erreur lu = lireMotDePasseDe(fichier, mot, decalage, &suite);
    if (lu.quoi == Quoi::lecture) {
        annoncer("%s : ne se lit pas (%s) ; %s.\n", chemin, lu.detail, SANS_CONNEXION);
        return 1;
    }
    if (!reussi(lu)) {
        annoncer("%s : illisible, il faut un mot puis un entier ; %s.\n", chemin, SANS_CONNEXION);
        return 1;
    }
    // Copiée telle quelle, une suite que la connexion ne lit jamais irait partout où
    // va le fichier : elle n'a rien à y faire.
    if (suite == 0) return 0;
    annoncer(
        "%s, ligne %s : du texte suit le mot de passe ; une caisse ne lit que le premier "
        "enregistrement.\n",
        chemin, std::to_string(suite));
    return 1;
}

// Le compte des caisses : celui qui lance verifier, ou, pour root, que les droits
// n'arrêtent pas, le propriétaire de donnee/.
uid_t compteDesCaisses(const EtatNom& donnee) {
    return utilisateur() == 0 ? donnee.proprietaire : utilisateur();
}

// Vrai si le compte `compte` a les droits `voulus` (S_IRUSR, S_IWUSR, S_IXUSR,
// combinés) sur ce que décrit `etat`, lu de ses bits. Un compte autre que le
// propriétaire est jugé sur les droits du groupe quand ils suffisent (root ne
// sait pas de quels groupes il est), sinon sur ceux des autres.
bool permisA(const EtatNom& etat, uid_t compte, mode_t voulus) {
    if (compte == 0) return true;
    if (etat.proprietaire == compte) return (etat.mode & voulus) == voulus;
    return (etat.mode & (voulus >> 3)) == (voulus >> 3) ||
           (etat.mode & (voulus >> 6)) == (voulus >> 6);
}

// Le fichier des verrous doit s'ouvrir en lecture et écriture pour toute caisse :
// sinon, aucune ne peut sauvegarder.
int32_t examinerVerrou(int base) {
    mode_t verrou = 0;
    const Erreur etat = modeDe(base, CHEMIN_VERROU, verrou);
    if (etat.quoi == Quoi::absent) return 0;  // la première caisse qui sauvegarde le crée
    if (!reussi(etat)) {
        annoncer("%s : ne s'ouvre pas (%s) ; aucun terminal ne peut sauvegarder.\n", CHEMIN_VERROU,
                 etat.detail);
        return 1;
    }
    if (!S_ISREG(verrou)) {
        annoncer("%s : pas un fichier ordinaire ; aucun terminal ne peut sauvegarder.\n",
                 CHEMIN_VERROU);
        return 1;
    }
    EtatNom donnee, fichier;
    if (utilisateur() == 0 && reussi(etatDe(base, CHEMIN_DONNEE, true, donnee)) &&
        reussi(etatDe(base, CHEMIN_VERROU, true, fichier)) &&
        !permisA(fichier, compteDesCaisses(donnee), S_IRUSR | S_IWUSR)) {
        annoncer(
            "%s : ne s'ouvre pas en lecture et écriture pour le compte des caisses, "
            "propriétaire de %s (droits %s) ; aucun terminal ne peut sauvegarder.\n",
            CHEMIN_VERROU, CHEMIN_DONNEE, droitsEnOctal(fichier.mode));
        return 1;
    }
    const Erreur ouvert = essayerEnEcriture(base, CHEMIN_VERROU);
    if (reussi(ouvert)) return 0;
    annoncer(
        "%s : ne s'ouvre pas en lecture et écriture (%s) ; aucun terminal ne peut sauvegarder.\n",
        CHEMIN_VERROU, ouvert.detail);
    return 1;
}

// Qui peut écrire dans donnee/ y fait des sauvegardes : il doit pouvoir écrire
// aussi dans le fichier des verrous, qu'une caisse ouvre en écriture.
int32_t examinerDroitsVerrou(int base) {
    mode_t dossier = 0, verrou = 0;
    if (!reussi(modeDe(base, CHEMIN_DONNEE, dossier)) ||
        !reussi(modeDe(base, CHEMIN_VERROU, verrou)) || !S_ISREG(verrou))
        return 0;
    int32_t points = 0;
    if ((dossier & S_IWGRP) != 0 && (verrou & S_IWGRP) == 0) {
        annoncer(
            "%s : le groupe peut écrire dans %s, pas dans ce fichier ; ses terminaux ne pourront "
            "pas sauvegarder.\n",
            CHEMIN_VERROU, CHEMIN_DONNEE);
        ++points;
    }
    if ((dossier & S_IWOTH) != 0 && (verrou & S_IWOTH) == 0) {
        annoncer(
            "%s : les autres peuvent écrire dans %s, pas dans ce fichier ; leurs terminaux ne "
            "pourront pas sauvegarder.\n",
            CHEMIN_VERROU, CHEMIN_DONNEE);
        ++points;
    }
    return points;
}

// Une sauvegarde crée ses temporaires dans donnee/ et y renomme : il faut y entrer
// et y écrire. Root entre partout : c'est pour le compte des caisses qu'on juge.
int32_t examinerAcces(int base) {
    EtatNom donnee;
    if (!reussi(etatDe(base, CHEMIN_DONNEE, true, donnee))) return 0;  // ses fichiers le disent
    if (utilisateur() != 0) {
        const Erreur acces = dossierModifiable(base, CHEMIN_DONNEE);
        if (reussi(acces)) return 0;
        annoncer(
            "%s : ce compte ne peut y écrire ou y entrer (%s) ; aucune de ses caisses ne peut "
            "sauvegarder.\n",
            CHEMIN_DONNEE, acces.detail);
        return 1;
    }
    if (permisA(donnee, donnee.proprietaire, S_IWUSR | S_IXUSR)) return 0;
    annoncer(
        "%s : son propriétaire, le compte des caisses, ne peut y écrire ou y entrer (droits "
        "%s) ; aucun terminal ne peut sauvegarder.\n",
        CHEMIN_DONNEE, droitsEnOctal(donnee.mode));
    return 1;
}

// Root lit tout : ce que le compte des caisses ne pourrait lire, verifier lancé en
// root le dit d'après les droits. Lancé sous un autre compte, l'ouverture même le dit.
int32_t examinerLecture(int base) {
    EtatNom donnee;
    if (utilisateur() != 0 || !reussi(etatDe(base, CHEMIN_DONNEE, true, donnee))) return 0;
    int32_t points = 0;
    for (const char* fichier : {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP}) {
        EtatNom etat;
        if (!reussi(etatDe(base, fichier, true, etat)) || !S_ISREG(etat.mode) ||
            permisA(etat, compteDesCaisses(donnee), S_IRUSR))
            continue;
        annoncer(
            "%s : le compte des caisses, propriétaire de %s, ne peut le lire (droits %s) ; %s.\n",
            fichier, CHEMIN_DONNEE, droitsEnOctal(etat.mode),
            fichier == std::string_view(CHEMIN_MDP) ? SANS_CONNEXION : TABLE_REFUSEE);
        ++points;
    }
    return points;
}

// Le verrou des sauvegardes, pris comme une sauvegarde le prendrait : un système
// de fichiers qui refuse les verrous (ENOLCK) fait échouer chacune.
int32_t examinerPriseDuVerrou(const Erreur& prise) {
    if (reussi(prise) || prise.errnum == ENOENT || prise.errnum == EACCES) return 0;
    annoncer(
        "%s : le verrou des sauvegardes ne se prend pas (%s) ; aucun terminal ne peut "
        "sauvegarder.\n",
        CHEMIN_VERROU, std::string(std::strerror(prise.errnum)));
    return 1;
}

// Vrai si une sauvegarde peut retirer `nom`, décrit par `etat` : un dossier, non ;
// dans un dossier à sticky bit, seulement ce qui est au compte des caisses ou dont
// le dossier est à lui.
bool retirable(int base, const std::string& nom, const EtatNom& etat) {
    if (S_ISDIR(etat.mode)) return false;
    const size_t barre = nom.rfind('/');
    EtatNom dossier, donnee;
    if (!reussi(
            etatDe(base, barre == std::string::npos ? "." : nom.substr(0, barre), true, dossier)) ||
        !reussi(etatDe(base, CHEMIN_DONNEE, true, donnee)) || (dossier.mode & S_ISVTX) == 0)
        return true;
    const uid_t compte = compteDesCaisses(donnee);
    return compte == 0 || etat.proprietaire == compte || dossier.proprietaire == compte;
}

// Les noms temporaires d'une sauvegarde, et nul autre : la suivante retire ce qui
// les occupe, ou, si elle ne le peut, échoue chaque fois.
int32_t examinerTemporaires(int base) {
    int32_t points = 0;
    for (const char* fichier : {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP}) {
        for (const std::string& nom : nomsTemporaires(base, fichier)) {
            EtatNom etat;
            if (!reussi(etatDe(base, nom, false, etat))) continue;
            if (retirable(base, nom, etat)) {
                annoncer(
                    "%s : temporaire resté d'une sauvegarde interrompue ; la prochaine "
                    "sauvegarde le supprime.\n",
                    nom);
            } else {
                annoncer(
                    "%s : %s, qu'une sauvegarde ne peut retirer, occupe le nom d'un de ses "
                    "temporaires ; chaque sauvegarde de %s échoue tant qu'il est là.\n",
                    nom, S_ISDIR(etat.mode) ? "un dossier" : "un fichier d'un autre compte",
                    fichier);
            }
            ++points;
        }
    }
    return points;
}

// Une restauration interrompue : après sa marque, donnee/ peut mêler la copie et
// les fichiers d'avant ; avant, ses fichiers préparés restent.
int32_t examinerRestauration(int base) {
    if (reussi(chercherNom(base, CHEMIN_RESTAURATION))) {
        annoncer(
            "%s : une restauration interrompue ; %s peut mêler la copie et les fichiers "
            "d'avant : relancer magasin-admin restaurer, qui l'achève.\n",
            CHEMIN_RESTAURATION, CHEMIN_DONNEE);
        return 1;
    }
    int32_t points = 0;
    for (const char* fichier : {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP}) {
        const std::string prepare = nomRestaure(base, fichier);
        if (!reussi(chercherNom(base, prepare))) continue;
        annoncer(
            "%s : reste d'une restauration interrompue avant de rien remplacer ; la prochaine "
            "restauration le retire.\n",
            prepare);
        ++points;
    }
    return points;
}

// La date d'une copie, en heure locale : « 2026-12-26 13:10:00 ».
std::string dateDe(int64_t secondes) {
    const auto temps = static_cast<std::time_t>(secondes);
    std::tm local{};
    char texte[32] = "?";
    if (localtime_r(&temps, &local) != nullptr)
        std::strftime(texte, sizeof texte, "%Y-%m-%d %H:%M:%S", &local);
    return texte;
}

}  // namespace

int32_t examinerFichiers(const Dossier& dossier) {
    const int base = dossier.base;
    const auto catalogue = [](std::FILE* f, ArticleTable& t, Colonne<int64_t>& l,
                              BilanChargement& b) { return chargerCatalogueDe(f, t, l, b); };
    const auto registre = [](std::FILE* f, ClientTable& t, Colonne<int64_t>& l,
                             BilanChargement& b) { return chargerRegistreDe(f, t, l, b); };
    return examinerTable<ArticleTable>(base, cheminDans(dossier, NOM_ARTICLES), CHAMPS_ARTICLES,
                                       catalogue, &ArticleTable::ref) +
           examinerTable<ClientTable>(base, cheminDans(dossier, NOM_CLIENTS), CHAMPS_CLIENTS,
                                      registre, &ClientTable::numClient) +
           examinerMotDePasse(base, cheminDans(dossier, NOM_MDP));
}

int32_t examinerDossier(int base, const Erreur& prise) {
    const int32_t acces = examinerAcces(base);
    const int32_t verrou = examinerVerrou(base);
    return acces + examinerLecture(base) + verrou + examinerDroitsVerrou(base) +
           (verrou == 0 ? examinerPriseDuVerrou(prise) : 0) + examinerTemporaires(base) +
           examinerRestauration(base);
}

void listerCopies(int base) {
    for (const char* fichier : {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP})
        for (const CopieGardee& copie : copiesGardees(base, fichier))
            annoncer("Pour information : %s, copie du %s.\n", copie.nom, dateDe(copie.date));
}

void conclure(int32_t points) {
    if (points == 0) {
        std::puts("Tout est sain : rien à corriger.");
    } else if (points == 1) {
        std::puts("1 point à corriger.");
    } else {
        annoncer("%d points à corriger.\n", points);
    }
}
