// La sauvegarde d'une visite, sous le verrou du dossier des données : chaque
// fichier est relu tel qu'il est maintenant, les changements de la visite y sont
// appliqués (fusion.h), puis il est réécrit.
#pragma once

#include "types_communs.h"

struct Sauvegardes {
    bool articles;
    bool clients;
};

// Le choix 12 du responsable : le catalogue, puis le registre. `...Charges` : les
// tables telles que la visite les a chargées. Chaque champ dit si son fichier est
// écrit avec tous les changements de la visite (sinon, signalé).
Sauvegardes sauvegarderVisiteResponsable(const ArticleTable& articlesCharges,
                                         const ArticleTable& articles,
                                         const ClientTable& clientsCharges,
                                         const ClientTable& clients);

// Le choix 9 du client : le registre seul.
bool sauvegarderVisiteClient(const ClientTable& clientsCharges, const ClientTable& clients);
