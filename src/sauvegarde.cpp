#include "sauvegarde.h"

#include <string>

#include "client.h"
#include "fichier.h"
#include "fusion.h"
#include "responsable.h"
#include "sortie.h"
#include "verrou.h"

namespace {

// Signale `texte`, suivi de ce que la visite a changé dans cette table et qui
// n'est pas enregistré ; rien si les deux sont vides.
template <typename Table>
void signalerPerdu(const Table& chargee, const Table& memoire, std::string texte = {}) {
    listerChangements(chargee, memoire, texte);
    if (!texte.empty()) ecrireErreur(texte.c_str());
}

// Pourquoi le fichier relu ne peut être réécrit, ou rien s'il le peut. Présent
// mais illisible, l'écraser perdrait ce que d'autres y ont écrit. Arrêté avant sa
// fin quand le chargement de la visite l'avait lu en entier, ou plus tôt que lui :
// c'est un abîme nouveau, et l'écrire de ce qui a été relu perdrait les lignes
// d'après. Arrêté au même endroit (ou plus loin), c'est l'abîme que le chargement
// a déjà signalé : il s'écrit de ce qui a été lu, l'ancien gardé en copie.
template <typename Table>
std::string raisonDeNePasEcrire(const Table& chargee, const Table& disque,
                                const BilanChargement& bilan) {
    if (bilan.arret == Arret::echec) return disque.garderCopie ? bilan.cause : std::string();
    if (bilan.arret == Arret::fin) return {};
    const bool chargeeEnPartie = chargee.garderCopie && chargee.nb >= 0;
    if (chargeeEnPartie && disque.nb >= chargee.nb) return {};
    return "ligne " + std::to_string(bilan.ligne) + " : " +
           (bilan.arret == Arret::plein
                ? "plus de " + std::to_string(CAPACITE_TABLE) + " enregistrements"
                : std::string("enregistrement illisible"));
}

// Un fichier absent à la relecture : la visite l'écrit de ce qu'elle a chargé,
// comme si personne n'y avait touché. Disparu depuis son chargement, ce que
// d'autres y avaient écrit entre-temps est perdu : signalé, la sauvegarde n'est
// pas complète (vrai). Absent dès le chargement, il est simplement créé.
template <typename Table>
bool remplacerAbsent(const char* chemin, const Table& chargee, Table& disque) {
    if (disque.nb >= 0) return false;
    disque = chargee;
    if (chargee.nb < 0 && !chargee.garderCopie) return false;
    ecrireErreurFormat(
        "%s avait disparu : il est réécrit de cette visite seule ; ce que d'autres terminaux y "
        "avaient enregistré depuis son chargement n'y est pas.\n",
        chemin);
    return true;
}

// Relit le fichier en silence, y fusionne les changements de la visite, signale
// ce qui n'a pu l'être et écrit le résultat.
template <typename Table, typename Relire, typename Fusionner, typename Ecrire>
Enregistrement enregistrer(const char* chemin, const Table& chargee, const Table& memoire,
                           Relire relire, Fusionner fusionner, Ecrire ecrire) {
    Table disque{};
    BilanChargement bilan;
    disque.nb = relire(disque, bilan);
    const std::string illisible = raisonDeNePasEcrire(chargee, disque, bilan);
    if (!illisible.empty()) {
        signalerPerdu(chargee, memoire,
                      std::string(chemin) + " n'est pas enregistré : il ne se relit pas (" +
                          illisible + ") et reste tel quel.\n");
        return {false, false};
    }
    // La copie se décide sur le fichier tel qu'il est maintenant : lu en partie, il
    // est gardé en « .bak ».
    const bool garderCopie = disque.garderCopie;
    const bool disparu = remplacerAbsent(chemin, chargee, disque);
    Table resultat{};
    std::string rapport;
    const bool complet = fusionner(chargee, memoire, disque, resultat, rapport) && !disparu;
    if (!rapport.empty()) ecrireErreur(rapport.c_str());
    const Ecriture ecriture = ecrire(resultat, garderCopie);
    if (ecriture == Ecriture::ratee) signalerPerdu(chargee, memoire);
    return {ecriture != Ecriture::ratee, ecriture == Ecriture::faite && complet};
}

Enregistrement enregistrerArticles(const ArticleTable& chargee, const ArticleTable& memoire) {
    return enregistrer(
        CHEMIN_ARTICLES, chargee, memoire,
        [](ArticleTable& t, BilanChargement& bilan) {
            return chargementArticles(t.ref, t.poids, t.volume, t.prix, CAPACITE_TABLE,
                                      t.garderCopie, &bilan);
        },
        fusionnerArticles,
        [](const ArticleTable& t, bool garderCopie) {
            return sauvegardArticles(t.ref, t.poids, t.volume, t.prix, t.nb, garderCopie);
        });
}

Enregistrement enregistrerClients(const ClientTable& chargee, const ClientTable& memoire) {
    return enregistrer(
        CHEMIN_CLIENTS, chargee, memoire,
        [](ClientTable& t, BilanChargement& bilan) {
            return charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE_TABLE, t.garderCopie,
                                   &bilan);
        },
        fusionnerClients,
        [](const ClientTable& t, bool garderCopie) {
            return sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nb, garderCopie);
        });
}

}  // namespace

int commencerSauvegarde() {
    std::string cause;
    const int verrou = prendreVerrouSauvegarde(cause);
    if (verrou < 0) {
        ecrireErreurFormat(
            "Rien n'est enregistré, le verrou des sauvegardes manque (%s) : les "
            "fichiers restent tels quels.\n",
            cause.c_str());
        return -1;
    }
    for (const char* chemin : {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP})
        supprimerTemporairesRestes(chemin);
    return verrou;
}

void finirSauvegarde(int verrou) { rendreVerrou(verrou); }

Sauvegardes sauvegarderVisiteResponsable(const ArticleTable& articlesCharges,
                                         const ArticleTable& articles,
                                         const ClientTable& clientsCharges,
                                         const ClientTable& clients) {
    const int verrou = commencerSauvegarde();
    if (verrou < 0) {
        signalerPerdu(articlesCharges, articles);
        signalerPerdu(clientsCharges, clients);
        return {};
    }
    Sauvegardes faites{};
    faites.articles = enregistrerArticles(articlesCharges, articles);
    faites.clients = enregistrerClients(clientsCharges, clients);
    finirSauvegarde(verrou);
    return faites;
}

Enregistrement sauvegarderVisiteClient(const ClientTable& clientsCharges,
                                       const ClientTable& clients) {
    const int verrou = commencerSauvegarde();
    if (verrou < 0) {
        signalerPerdu(clientsCharges, clients);
        return {};
    }
    const Enregistrement fait = enregistrerClients(clientsCharges, clients);
    finirSauvegarde(verrou);
    return fait;
}
