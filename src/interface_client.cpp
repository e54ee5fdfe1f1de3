#include "interface_client.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "client.h"
#include "console.h"
#include "responsable.h"

namespace {

constexpr const char* ERREUR_NUMERO = "ERREUR : Veuillez entrer un numéro de client valide : ";

bool ouiNon(int32_t v) { return v == 0 || v == 1; }
bool positif(float v) { return v > 0; }

// Les opérations reçoivent le budget réduit à 32 bits : il doit y rester fini.
// À partir de 2^128 - 2^103, l'arrondi au float le plus proche donne l'infini.
bool budgetValide(double v) {
    constexpr double limite = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    return v > 0 && v < limite;
}

bool choixMenuValide(int32_t v) { return (v >= 0 && v <= 5) || v == 9; }

// Rend la ligne du registre du client, une fois son numéro trouvé.
int32_t identifierClient(const Colonne<int32_t>& numClients, int32_t nbClients,
                         int32_t& numClient) {
    numClient = saisieRelance<int32_t>("Veuillez saisir votre numéro de client : ", ERREUR_NUMERO);
    int32_t index;
    while ((index = trouver_index_client(numClient, numClients, nbClients)) < 0)
        numClient = saisieRelance<int32_t>(ERREUR_NUMERO, ERREUR_NUMERO);
    return index;
}

}  // namespace

void configurer_session_client(const Colonne<int32_t>& numClients, const Colonne<int32_t>& etat,
                               int32_t nbClients, double& budget, float& volumeDisponible,
                               float& chargeMax, int32_t& numClient) {
    if (etat[identifierClient(numClients, nbClients, numClient)] == 1) {
        std::puts("Le client est suspendu et ne peut pas utiliser l'application.");
        std::exit(SORTIE_CLIENT_SUSPENDU);
    }
    int32_t avecBudget = saisieRelance<int32_t>(
        "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ", ouiNon,
        "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ");
    if (avecBudget == 1)
        budget = saisieRelance<double>("Entrez le budget à ne pas dépasser : ", budgetValide,
                                       "ERREUR : Veuillez entrer un budget valide (nombre positif) : ");
    volumeDisponible = saisieRelance<float>(
        "Veuillez saisir la taille disponible du véhicule (en litres) : ", positif,
        "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ");
    chargeMax = saisieRelance<float>("Veuillez saisir la charge maximale autorisée (en kg) : ",
                                     positif,
                                     "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ");
}

void affiche_client() {
    std::fputs(
        "\n"
        "+-------------+\n"
        "|| Bonjour ! ||\n"
        "+-------------+\n"
        "\n"
        "+----------------------------------------------------------------+\n"
        "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
        "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
        "||\t2 : Ajouter un article au panier.   \t\t\t||\n"
        "||\t3 : Supprimer un article du panier. \t\t\t||\n"
        "||\t4 : Modifier la quantité d'un article du panier. \t||\n"
        "||\t5 : Réinitialiser le panier.\t\t\t\t||\n"
        "||\t9 : Quitter.\t\t\t\t\t\t||\n"
        "+----------------------------------------------------------------+\n",
        stdout);
}

void menu_client(int32_t& choix) {
    affiche_client();
    choix = saisieRelance<int32_t>("Vous choisissez: ", choixMenuValide,
                                   "ERREUR : Veuillez entrer un choix valide : ");
}

int global_client() {
    SessionClient session{};
    session.budget = -1.0;
    ArticleTable articles{};
    ClientTable clients{};
    articles.nb = chargementArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                                     CAPACITE_TABLE, articles.garderCopie);
    clients.nb = charger_clients(clients.numClient, clients.cagnotte, clients.etat,
                                 CAPACITE_TABLE, clients.garderCopie);
    configurer_session_client(clients.numClient, clients.etat, clients.nb, session.budget,
                              session.volumeDisponible, session.chargeMax, session.numClient);
    int32_t choix = 0;
    do {
        menu_client(choix);  // les choix 1 à 4 serviront le panier
        if (choix == 5) std::puts("Le panier a été réinitialisé.");
    } while (choix != 9);
    bool sauvee = sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat, clients.nb,
                                     clients.garderCopie);
    std::puts("Au revoir !");
    return sauvee ? SORTIE_NORMALE : SORTIE_ECHEC_SAUVEGARDE;
}
