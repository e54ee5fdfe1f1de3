/*
 * Lets an administration tool read, judge and write the till's data files through the till's own
 * routines. A file is first read whole into a string, then that string is wrapped in an in-memory
 * stream and parsed through a Flux, so parsing depends only on the bytes already held. Loading
 * fills a table and returns a Chargement saying how far it got and what stopped it. Writing goes
 * the other way, either from ready-made bytes or from a password dialogue whose answers are
 * collected first and saved by a separate call.
 */
#include "admin_caisse.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "entree.h"
#include "fichier.h"
#include "responsable.h"
#include "sortie.h"
#include "verrou.h"

namespace {

constexpr const char* ERREUR_SAISIE_MOT = "Veuillez recommencer la saisie : ";

// lireEnregistrement champ à champ, avec la même issue ; `champ` compte les
// champs lus, donc désigne à l'arrêt celui qui manque.
template <typename T, typename... Reste>
Lecture lireChamps(Flux& flux, int32_t& champ, T& premier, Reste&... reste) {
    Lecture issue = lire(flux, premier);
    if (issue != Lecture::valeur) return issue;
    ++champ;
    // Each call reads one field and recurses on the rest. End of input is an ordinary end only
    // before the first field; further on it means a truncated record, hence a refusal. With "101
    // 35" and nothing after, champ reaches 2, the third read gives fin, and the caller receives
    // refus.
    if constexpr (sizeof...(reste) > 0) {
        issue = lireChamps(flux, champ, reste...);
        return issue == Lecture::fin ? Lecture::refus : issue;
    }
    return issue;
}

// Un flux de lecture sur `octets`, qui doivent vivre jusqu'à sa fermeture ; ouvert
// en lecture seule, il n'écrit rien dans la chaîne (la glibc admet la taille nulle).
std::FILE* fluxDe(const std::string& octets) {
    return fmemopen(const_cast<char*>(octets.data()), octets.size(), "r");
}

// Charge `octets` avec le chargement de la caisse ; `lireUn(flux, champ)` lit un
// enregistrement en comptant ses champs lus.
template <typename LireUn>
Chargement chargerOctets(const std::string& octets, LireUn lireUn, RangerLigne ranger) {
    Chargement c{0, {}, ArretTable::fin, 0, 0, {}, false};
    std::FILE* fichier = fluxDe(octets);
    if (fichier == nullptr) {
        c.arret = ArretTable::illisible;  // sans mémoire : rien ne se lit
        return c;
    }
    Lecture derniere = Lecture::fin;
    // debut and derniere carry state between the two lambdas below: the reader sets them, then the
    // storing lambda or the code after the load uses them.
    int64_t debut = 0;
    bool garderCopie = false;
    BilanChargement bilan;
    c.nb = chargerDepuis(
        fichier, "", CAPACITE_TABLE, garderCopie,
        [&](Flux& flux) {
            // Restarted for each record, so that after the stop it gives a rank within the failing
            // record and not a running total.
            c.champ = 0;
            derniere = lireUn(flux, c.champ);
            debut = flux.ligneMarquee;
            // Un mot refusé reste à lire, entier, et la lecture en est à sa ligne.
            if (derniere == Lecture::refus) c.jeton = flux.reste.substr(flux.pris);
            // Left at 0 when the record simply ends early, since there is no word to point at; the
            // line from bilan then takes over after the load.
            if (!c.jeton.empty() || derniere == Lecture::tropLong) c.ligne = flux.ligne;
            return derniere;
        },
        [&](int32_t i) {
            c.lignes[i] = debut;
            ranger(i);
        },
        &bilan);
    if (bilan.arret == Arret::plein) c.arret = ArretTable::plein;
    if (bilan.arret == Arret::illisible) c.arret = ArretTable::illisible;
    c.tropLong = derniere == Lecture::tropLong;
    if (c.ligne == 0) c.ligne = bilan.ligne;
    return c;
}

}  // namespace

Contenu lireCommeUneCaisse(const char* chemin) {
    Contenu c{false, false, {}, {}};
    Refus refus = Refus::aucun;
    std::FILE* fichier = ouvrirEnLecture(chemin, refus, c.cause);
    if (fichier == nullptr) {
        c.absent = refus == Refus::absent;
        return c;
    }
    char tampon[8192];
    size_t lus;
    while ((lus = std::fread(tampon, 1, sizeof tampon, fichier)) > 0) c.octets.append(tampon, lus);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. An empty
    // file therefore counts as read, while after an error octets may hold a partial content that
    // must not be used.
    c.lu = !std::ferror(fichier);
    // Taken before fclose, which may change errno.
    if (!c.lu) c.cause = std::strerror(errno);
    std::fclose(fichier);
    return c;
}

Chargement chargerArticles(const std::string& octets, ArticleTable& t) {
    // Scratch record shared by both lambdas: reading writes only here, and the columns are filled
    // only by the second lambda, so a half-read record never reaches the table. The order of the
    // fields passed to lireChamps is their order in the file and fixes the ranks in champ: prix is
    // 3.
    Article a{};
    return chargerOctets(
        octets,
        [&](Flux& flux, int32_t& champ) {
            return lireChamps(flux, champ, a.ref, a.poids, a.volume, a.prix);
        },
        [&](int32_t i) {
            t.ref[i] = a.ref;
            t.poids[i] = a.poids;
            t.volume[i] = a.volume;
            t.prix[i] = a.prix;
        });
}

Chargement chargerClients(const std::string& octets, ClientTable& t) {
    Client c{};
    return chargerOctets(
        octets,
        [&](Flux& flux, int32_t& champ) {
            return lireChamps(flux, champ, c.numClient, c.cagnotte, c.etat);
        },
        [&](int32_t i) {
            t.numClient[i] = c.numClient;
            t.cagnotte[i] = c.cagnotte;
            t.etat[i] = c.etat;
        });
}

bool lireMotDePasse(const std::string& octets, std::string& mot, int32_t& decalage) {
    std::FILE* fichier = fluxDe(octets);
    if (fichier == nullptr) return false;
    // Comme la connexion : des jetons lus comme sur l'entrée standard.
    Flux flux{fichier, {}};
    // Only one record is read, and whatever follows it is not examined. The results go straight
    // into the caller's variables, so they mean nothing when this returns false.
    const Lecture issue = lireEnregistrement(flux, mot, decalage);
    std::fclose(fichier);
    return issue == Lecture::valeur;
}

int verrouiller(std::string& cause) { return prendreVerrouSauvegarde(cause); }

void deverrouiller(int verrou) { rendreVerrou(verrou); }

bool remplacerFichier(const char* chemin, const std::string& octets, std::optional<mode_t> droits,
                      bool& confirme) {
    const Ecriture issue = reecrireFichier(
        chemin, false, nullptr, [&](std::string& contenu) { contenu += octets; }, droits);
    confirme = issue == Ecriture::faite;
    // There are three outcomes: faite gives true and confirmed, ratee gives false, and anything
    // else gives true with confirme false, meaning the file is replaced but its new name is not
    // confirmed on disk.
    return issue != Ecriture::ratee;
}

std::string premiereCopieLibre(const std::string& chemin) { return copieLibre(chemin); }

bool demanderMotDePasse(NouveauMotDePasse& saisie) {
    saisie.mot = saisieErreurTexte<MotSecret>(
                     "Veuillez entrer le nouveau mot de passe.\n\n"
                     "\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t",
                     toutAccepter<MotSecret>, ERREUR_SAISIE_MOT)
                     .mot;
    // La longueur se compte en octets, et avant la confirmation, comme au choix 11.
    if (saisie.mot.size() > static_cast<size_t>(LONGUEUR_MAX_MDP)) {
        std::puts("\t /!/ Mot de passe trop long /!/ ");
        return false;
    }
    // The two entries are not compared here; enregistrerSaisie hands both to verifModifMDP, whose
    // result decides.
    saisie.confirmation =
        saisieErreurTexte<MotSecret>("Veuillez entrer à nouveau le mot de passe.\n\t",
                                     toutAccepter<MotSecret>, ERREUR_SAISIE_MOT)
            .mot;
    std::puts("\t Veuillez entrer le nouveau décalage");
    // Zero is accepted; a negative shift is asked for again.
    saisie.decalage = saisieErreurTexte<int32_t>(
        "", [](int32_t v) { return v >= 0; }, "\t Veuillez entrer un nombre valide : ");
    return true;
}

bool enregistrerSaisie(NouveauMotDePasse& saisie, bool& confirme) {
    // Starts as a failure so that confirme stays false if the check refuses the entry without
    // reporting any write.
    Ecriture ecriture = Ecriture::ratee;
    const bool fait =
        verifModifMDP(saisie.mot, saisie.confirmation, saisie.decalage, &ecriture) == 0;
    if (!fait) std::puts("\t/!/ Erreur lors du changement de mot de passe. /!/");
    confirme = ecriture == Ecriture::faite;
    return fait;
}

void signaler(const char* format, ...) {
    // Flushed first so that, when both outputs share a terminal, the error appears after the text
    // printed before it. No newline is added: the format must carry its own.
    viderSortie();
    std::fputs("magasin-admin: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

int statutFinal(int statut) { return statutDeFin(statut); }
