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

// Relit le fichier en silence, y fusionne les changements de la visite, signale
// ce qui n'a pu l'être et écrit le résultat.
template <typename Table, typename Relire, typename Fusionner, typename Ecrire>
Enregistrement enregistrer(const char* chemin, const Table& chargee, const Table& memoire,
                           Relire relire, Fusionner fusionner, Ecrire ecrire) {
    Table disque{};
    BilanChargement bilan;
    disque.nb = relire(disque, bilan);
    if (disque.nb < 0 && disque.garderCopie) {
        // Présent mais illisible : l'écraser perdrait ce que d'autres y ont écrit.
        signalerPerdu(chargee, memoire,
                      std::string(chemin) + " n'est pas enregistré : il ne se relit pas (" +
                          bilan.cause + ") et reste tel quel.\n");
        return {false, false};
    }
    // La copie se décide sur le fichier tel qu'il est maintenant : lu en partie, il
    // est gardé en « .bak » ; disparu, la visite l'écrit de ce qu'elle a, comme si
    // personne n'y avait touché.
    const bool garderCopie = disque.garderCopie;
    if (disque.nb < 0) disque = chargee;
    Table resultat{};
    std::string rapport;
    const bool complet = fusionner(chargee, memoire, disque, resultat, rapport);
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
