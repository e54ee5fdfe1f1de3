// Une sauvegarde est une petite transaction sous le verrou des sauvegardes :
// chaque fichier est relu tel qu'il est maintenant, les changements de la visite
// y sont appliqués (fusion.h), puis il est réécrit. Sans verrou, rien n'est écrit.
#pragma once

#include "types_communs.h"

// Ce qu'une sauvegarde a fait d'un fichier : `ecrit`, le nouveau contenu est en
// place ; `complet`, il porte tous les changements de la visite et le disque l'a
// confirmé. Tout écart est signalé sur l'erreur standard.
struct Enregistrement {
    bool ecrit;
    bool complet;
};

struct Sauvegardes {
    Enregistrement articles;
    Enregistrement clients;
};

// Le choix 12 du responsable : le catalogue, puis le registre, sous un même
// verrou. `...Charges` : les tables telles que la visite les a chargées.
Sauvegardes sauvegarderVisiteResponsable(const ArticleTable& articlesCharges,
                                         const ArticleTable& articles,
                                         const ClientTable& clientsCharges,
                                         const ClientTable& clients);

// Le choix 9 du client : le registre seul.
Enregistrement sauvegarderVisiteClient(const ClientTable& clientsCharges,
                                       const ClientTable& clients);

// Ouvre une sauvegarde : prend le verrou des sauvegardes (attendant qu'une autre
// ait fini), puis supprime les noms temporaires restés à côté des trois fichiers
// (une sauvegarde tuée, une version précédente). Rend le verrou à passer à finirSauvegarde, ou -1
// après avoir signalé qu'aucun fichier n'est écrit et pourquoi ; l'appelant dit alors ce qui n'est
// pas enregistré.
int commencerSauvegarde();
void finirSauvegarde(int verrou);
