#include "interface_resp.h"

#include <cstdio>
#include <iterator>

#include "client.h"
#include "console.h"
#include "responsable.h"

namespace {

constexpr int32_t CHOIX_QUITTER = 12;
constexpr const char* ERREUR_SAISIE_MOT = "Veuillez recommencer la saisie : ";

bool ouiNon(int32_t v) { return v == 0 || v == 1; }

// Tout ce que possède la visite du responsable, du chargement au choix 12.
struct VisiteResp {
    ArticleTable articles;
    ClientTable clients;
    Article nouvelArticle;  // toujours nul : chaque ajout part de zéro
};

using Operation = void (*)(VisiteResp&);

// Les choix 0 à 11 du menu, à leur rang ; ceux du catalogue et des clients
// restent à venir.
constexpr Operation RIEN = [](VisiteResp&) {};
constexpr Operation OPERATIONS[] = {
    [](VisiteResp&) { std::puts("Veuillez entrer un choix valide ! "); },
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    RIEN,
    [](VisiteResp&) { affichModifMDP(); },
};
static_assert(std::size(OPERATIONS) == CHOIX_QUITTER);

// Tente les deux sauvegardes, dans l'ordre, et n'annonce que celles qui ont
// réussi. Rend le statut de fin du processus.
int quitter(const VisiteResp& v) {
    const ArticleTable& a = v.articles;
    const ClientTable& c = v.clients;
    const bool articlesSauves =
        sauvegardArticles(a.ref, a.poids, a.volume, a.prix, a.nb, a.garderCopie);
    const bool clientsSauves =
        sauvegarde_clients(c.numClient, c.cagnotte, c.etat, c.nb, c.garderCopie);
    if (articlesSauves) std::puts("Sauvegarde des articles effectuée.");
    if (clientsSauves) std::puts("Sauvegarde des clients effectuée.");
    std::puts("Au revoir !");
    return articlesSauves && clientsSauves ? SORTIE_NORMALE : SORTIE_ECHEC_SAUVEGARDE;
}

}  // namespace

int32_t affichageConnexion() {
    std::fputs("Entrer le mot de passe responsable : ", stdout);
    MotSecret saisi;
    lireEntree(saisi);  // une seule lecture : un mot n'est jamais refusé
    const int32_t issue = decodageMDP(saisi.mot);
    if (issue == 0) {
        std::puts("+--------------------------------------------+");
        std::puts("|| Mot de passe correct, bienvenue patron ! ||");
        std::puts("+--------------------------------------------+");
        return 0;
    }
    if (issue == -1) {
        std::puts("\t Problème ouverture fichier !");
        return -1;
    }
    std::puts("+--------------------------------------------------+");
    std::puts("|| \tMot de passe incorrect, Au revoir ! \t||");
    std::puts("+--------------------------------------------------+");
    return -2;
}

void affiche_resp() {
    std::fputs(
        "\n"
        "+-------------+\n"
        "|| Bonjour ! ||\n"
        "+-------------+\n"
        "\n"
        "+----------------------------------------------------------------+\n"
        "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
        "||\t1 : Afficher les articles\t\t\t\t||\n"
        "||\t2 : Afficher un article\t\t\t\t\t||\n"
        "||\t3 : Afficher un client\t\t\t\t\t||\n"
        "||\t4 : Afficher les clients\t\t\t\t||\n"
        "||\t5 : Ajouter un article\t\t\t\t\t||\n"
        "||\t6 : Supprimer un article\t\t\t\t||\n"
        "||\t7 : Modifier un article\t\t\t\t\t||\n"
        "||\t8 : Ajouter un client\t\t\t\t\t||\n"
        "||\t9 : Modifier le statut du client\t\t\t||\n"
        "||\t10 : Supprimer un client\t\t\t\t||\n"
        "||\t11 : Modifier le mot de passe\t\t\t\t||\n"
        "||\t12 : Quittez.\t\t\t\t\t\t||\n"
        "+----------------------------------------------------------------+\n",
        stdout);
}

void menu_resp(int32_t& choix) {
    choix = saisieMenuRepete<int32_t>(
        affiche_resp, "Vous choisissez: ", [](int32_t v) { return v >= 0 && v <= CHOIX_QUITTER; },
        "Veuillez entrer un choix valide : ");
}

int global_resp() {
    VisiteResp v{};
    ArticleTable& a = v.articles;
    ClientTable& c = v.clients;
    a.nb = chargementArticles(a.ref, a.poids, a.volume, a.prix, CAPACITE_TABLE, a.garderCopie);
    c.nb = charger_clients(c.numClient, c.cagnotte, c.etat, CAPACITE_TABLE, c.garderCopie);
    int32_t choix = 0;
    for (menu_resp(choix); choix != CHOIX_QUITTER; menu_resp(choix)) OPERATIONS[choix](v);
    return quitter(v);
}

void affichModifMDP() {
    std::puts("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/");
    std::puts(
        "\t Êtes-vous sur de vouloir changer le mot de passe ?\n"
        " Si oui, entrez 0 et sinon entrez 1");
    if (saisieErreurTexte<int32_t>("", ouiNon, "/!/ Entrez une valeur valide /!/") == 1) {
        std::puts("\t Vous quittez le menu de modification du mot de passe.");
        return;
    }
    MotSecret nouveau = saisieErreurTexte<MotSecret>(
        "Veuillez entrer le nouveau mot de passe.\n\n"
        "\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t",
        toutAccepter<MotSecret>, ERREUR_SAISIE_MOT);
    // La longueur se compte en octets : un « é » en vaut deux.
    if (nouveau.mot.size() > static_cast<size_t>(LONGUEUR_MAX_MDP)) {
        std::puts("\t /!/ Mot de passe trop long /!/ ");
        return;
    }
    const MotSecret confirmation =
        saisieErreurTexte<MotSecret>("Veuillez entrer à nouveau le mot de passe.\n\t",
                                     toutAccepter<MotSecret>, ERREUR_SAISIE_MOT);
    std::puts("\t Veuillez entrer le nouveau décalage");
    const int32_t decalage = saisieErreurTexte<int32_t>(
        "", [](int32_t v) { return v >= 0; }, "\t Veuillez entrer un nombre valide : ");
    std::puts(verifModifMDP(nouveau.mot, confirmation.mot, decalage) == 0
                  ? "\t Mot de passe modifié !"
                  : "\t/!/ Erreur lors du changement de mot de passe. /!/");
}
