#include "sauvegarde.h"

#include <string>

#include "client.h"
#include "fichier.h"
#include "fusion.h"
#include "responsable.h"
#include "sortie.h"

namespace {

// Relit le fichier sans avertir, y fusionne les changements de la visite, signale
// ce qui n'a pu l'être et écrit le résultat. Vrai si tout est écrit.
template <typename Table, typename Relire, typename Fusionner, typename Ecrire>
bool enregistrer(const char* chemin, const Table& chargee, const Table& memoire, Relire relire,
                 Fusionner fusionner, Ecrire ecrire) {
    Table disque{};
    disque.nb = relire(disque);
    // Un fichier qui ne se relit plus (disparu, illisible) : la visite écrit ce
    // qu'elle a, comme si personne n'y avait touché, et en garde l'ancien contenu
    // s'il en reste un.
    if (disque.nb < 0) {
        const bool garderCopie = disque.garderCopie;
        disque = chargee;
        disque.garderCopie = garderCopie;
    }
    Table resultat{};
    std::string rapport;
    const bool complet = fusionner(chemin, chargee, memoire, disque, resultat, rapport);
    if (!rapport.empty()) ecrireErreur(rapport.c_str());
    // La copie se décide sur le fichier tel qu'il est maintenant.
    return ecrire(resultat, disque.garderCopie) && complet;
}

bool enregistrerArticles(const ArticleTable& chargee, const ArticleTable& memoire) {
    return enregistrer(
        CHEMIN_ARTICLES, chargee, memoire,
        [](ArticleTable& t) {
            return chargementArticles(t.ref, t.poids, t.volume, t.prix, CAPACITE_TABLE,
                                      t.garderCopie, false);
        },
        fusionnerArticles,
        [](const ArticleTable& t, bool garderCopie) {
            return sauvegardArticles(t.ref, t.poids, t.volume, t.prix, t.nb, garderCopie);
        });
}

bool enregistrerClients(const ClientTable& chargee, const ClientTable& memoire) {
    return enregistrer(
        CHEMIN_CLIENTS, chargee, memoire,
        [](ClientTable& t) {
            return charger_clients(t.numClient, t.cagnotte, t.etat, CAPACITE_TABLE, t.garderCopie,
                                   false);
        },
        fusionnerClients,
        [](const ClientTable& t, bool garderCopie) {
            return sauvegarde_clients(t.numClient, t.cagnotte, t.etat, t.nb, garderCopie);
        });
}

}  // namespace

Sauvegardes sauvegarderVisiteResponsable(const ArticleTable& articlesCharges,
                                         const ArticleTable& articles,
                                         const ClientTable& clientsCharges,
                                         const ClientTable& clients) {
    const int verrou = verrouillerDossier(CHEMIN_DONNEE);
    Sauvegardes faites{};
    faites.articles = enregistrerArticles(articlesCharges, articles);
    faites.clients = enregistrerClients(clientsCharges, clients);
    deverrouillerDossier(verrou);
    return faites;
}

bool sauvegarderVisiteClient(const ClientTable& clientsCharges, const ClientTable& clients) {
    const int verrou = verrouillerDossier(CHEMIN_DONNEE);
    const bool faite = enregistrerClients(clientsCharges, clients);
    deverrouillerDossier(verrou);
    return faite;
}
