#include "interface_client.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "client.h"
#include "console.h"
#include "format.h"
#include "responsable.h"
#include "sauvegarde.h"
#include "sortie.h"
#include "table.h"
#include "verrou.h"

namespace {

constexpr const char* ERREUR_NUMERO = "ERREUR : Veuillez entrer un numéro de client valide : ";
constexpr const char* ERREUR_OUI_NON = "ERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non : ";
constexpr const char* INVITE_REFERENCE = "Entrez la référence de l'article : ";
constexpr const char* ERREUR_REFERENCE =
    "ERREUR : Veuillez entrer une référence valide (nombre) : ";

// Les opérations reçoivent le budget réduit à 32 bits : il doit y rester fini, et
// positif, sans quoi il vaudrait « pas de budget ».
bool budgetValide(double v) { return v > 0 && arrondiFini(v) && static_cast<float>(v) > 0; }

constexpr int32_t CHOIX_QUITTER = 9;

// 0 à 5, les opérations du menu, ou 9.
bool choixMenuValide(int32_t v) { return (v >= 0 && v <= 5) || v == CHOIX_QUITTER; }

// Un rapport qu'une caisse a écrit depuis `avant` (rapportsEcrits) est pour le
// responsable, mais c'est le client qui le voit : une ligne lui dit quoi faire.
// Le détail est aussi au journal.
void prevenirDepuis(int avant) {
    if (rapportsEcrits() == avant) return;
    ecrireErreur(
        erreurEnFinDeLigne() ? "Prévenez le responsable.\n" : "\nPrévenez le responsable.\n",
        Gravite::dialogue);
}

// Un client n'a qu'une visite à la fois : faux si une autre est ouverte. Un verrou
// qui ne peut être pris pour une autre raison est signalé, et la visite a lieu,
// mais sans déduction de la cagnotte (cagnotteDeductible).
bool visiteAdmise(const Erreur& prise, int32_t numClient) {
    if (reussi(prise)) return true;
    if (prise.quoi == Quoi::occupe) {
        afficher("Le client %d est déjà en visite sur un autre terminal.\n", numClient);
        return false;
    }
    ecrireErreurFormat(
        Gravite::attention,
        "Attention : %s ; rien n'empêche une autre visite du client %d en même temps : sa "
        "cagnotte ne pourra pas être déduite à ce terminal.\n",
        prise.detail.c_str(), numClient);
    return true;
}

// La ligne du client dans le registre tel qu'est le fichier une fois sa visite
// ouverte, ou -1 : client déjà en visite, ou numéro qui ne nomme aucun client du
// fichier (sa visite est alors refermée). Le numéro est cherché dans le fichier
// relu, pas dans le registre chargé : un client supprimé depuis est refusé, un
// client ajouté depuis est servi.
int32_t accueillirClient(const Dossier& donnee, ClientTable& clients, int32_t numClient,
                         Verrou& visite) {
    Erreur prise;
    const int32_t index = ouvrirVisite(donnee, numClient, clients, visite, prise);
    if (index < 0 && prise.quoi != Quoi::occupe) return -1;
    const int avant = rapportsEcrits();
    const bool admise = visiteAdmise(prise, numClient);
    prevenirDepuis(avant);
    return admise ? index : -1;
}

// Rend la ligne du registre du client, relu une fois sa visite ouverte ; un client
// déjà en visite, ou supprimé depuis le chargement, est redemandé comme un numéro
// inconnu.
int32_t identifierClient(const Dossier& donnee, ClientTable& clients, int32_t& numClient,
                         Verrou& visite) {
    numClient = saisieRelance<int32_t>("Veuillez saisir votre numéro de client : ", ERREUR_NUMERO);
    int32_t index;
    while ((index = accueillirClient(donnee, clients, numClient, visite)) < 0)
        numClient = saisieRelance<int32_t>(ERREUR_NUMERO, ERREUR_NUMERO);
    return index;
}

}  // namespace

int32_t configurer_session_client(const Dossier& donnee, ClientTable& clients, double& budget,
                                  float& volumeDisponible, float& chargeMax, int32_t& numClient,
                                  Verrou& visite) {
    const int32_t client = identifierClient(donnee, clients, numClient, visite);
    if (refuseEnCaisse(clients.etat[client])) {
        std::puts("Le client est suspendu et ne peut pas utiliser l'application.");
        std::string ligne;
        ajouterFormat(ligne, "Visite du client %d refusée : client suspendu, statut %d.", numClient,
                      SORTIE_CLIENT_SUSPENDU);
        journaliser(Gravite::avis, ligne);
        terminer(SORTIE_CLIENT_SUSPENDU);
    }
    int32_t avecBudget = saisieRelance<int32_t>(
        "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ", ouiNon,
        ERREUR_OUI_NON);
    if (avecBudget == 1)
        budget =
            saisieRelance<double>("Entrez le budget à ne pas dépasser : ", budgetValide,
                                  "ERREUR : Veuillez entrer un budget valide (nombre positif) : ");
    volumeDisponible = saisieRelance<float>(
        "Veuillez saisir la taille disponible du véhicule (en litres) : ", positif<float>,
        "ERREUR : Veuillez entrer une taille de coffre valide (en litres) : ");
    chargeMax = saisieRelance<float>(
        "Veuillez saisir la charge maximale autorisée (en kg) : ", positif<float>,
        "ERREUR : Veuillez entrer une charge maximale valide (en kg) : ");
    return client;
}

void affiche_client() {
    afficherMenu(
        "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
        "||\t2 : Ajouter un article au panier.   \t\t\t||\n"
        "||\t3 : Supprimer un article du panier. \t\t\t||\n"
        "||\t4 : Modifier la quantité d'un article du panier. \t||\n"
        "||\t5 : Réinitialiser le panier.\t\t\t\t||\n"
        "||\t9 : Quitter.\t\t\t\t\t\t||\n");
}

void menu_client(int32_t& choix) {
    affiche_client();
    choix = saisieRelance<int32_t>("Vous choisissez: ", choixMenuValide,
                                   "ERREUR : Veuillez entrer un choix valide : ");
}

namespace {

constexpr const char* INVITE_QUANTITE = "Entrez la quantité : ";
constexpr const char* ERREUR_QUANTITE = "ERREUR : Veuillez entrer une quantité valide (nombre) : ";

Valeurs unitaires(int32_t article, const Colonne<float>& poids, const Colonne<float>& volume,
                  const Colonne<float>& prix) {
    return {poids[article], volume[article], prix[article]};
}

bool finies(const Valeurs& v) {
    return std::isfinite(v.poids) && std::isfinite(v.volume) && std::isfinite(v.prix);
}

// Prix d'un changement de quantité : la différence se fait en float, où elle ne peut
// déborder comme entre deux int32_t.
float prixEcart(int32_t ancienne, int32_t nouvelle, float prix) {
    return (static_cast<float>(ancienne) - static_cast<float>(nouvelle)) * prix;
}

// Une quantité pour laquelle une valeur de la ligne ne serait pas un float fini, ou la
// cagnotte ajustée pas une cagnotte admise, est refusée comme un jeton qui n'est pas un
// nombre : rien de non fini n'entre dans les tables.
template <typename Condition>
int32_t lireQuantite(Condition acceptable) {
    int32_t quantite = saisieRelance<int32_t>(INVITE_QUANTITE, acceptable, ERREUR_QUANTITE);
    viderLigne();
    return quantite;
}

// Lit une référence, puis la relit après `inconnue` tant que `connue` la refuse ; seule
// la première lecture abandonne la fin de sa ligne.
template <typename Connue>
int32_t lireReference(const char* invite, const char* inconnue, Connue connue) {
    int32_t ref = saisieRelance<int32_t>(invite, ERREUR_REFERENCE);
    viderLigne();
    while (!connue(ref)) ref = saisieRelance<int32_t>(inconnue, ERREUR_REFERENCE);
    return ref;
}

int32_t lireReferencePanier(const char* invite, const char* inconnue, const Panier& panier) {
    return lireReference(invite, inconnue, [&](int32_t ref) {
        return trouver_index_article(ref, panier.ref, panier.nb) >= 0;
    });
}

bool panierVide(const Panier& panier) {
    if (panier.nb > 0) return false;
    std::puts("Le panier est vide.");
    return true;
}

void afficheContenu(const Panier& panier) {
    std::fputs("Contenu du panier : ", stdout);
    for (int32_t i = 0; i < bornerLignes(panier.nb); ++i) afficher("%d ", panier.ref[i]);
    std::putchar('\n');
}

// Ce que la ligne seule dépasse ; les lignes déjà au panier ne comptent pas.
void afficheDepassementsLigne(const Valeurs& ligne, float volumeDisponible, float chargeMax,
                              float budget) {
    float charge = ligne.poids > chargeMax ? ligne.poids - chargeMax : 0;
    float volume = ligne.volume > volumeDisponible ? ligne.volume - volumeDisponible : 0;
    float prix = budget > 0 && ligne.prix > budget ? ligne.prix - budget : 0;
    if (charge == 0 && volume == 0 && prix == 0) return;
    std::puts("Attention : ");
    if (charge != 0) afficher("\tDépassement de la charge autorisée de %.2f kg \n", charge);
    if (volume != 0) afficher("\tDépassement du volume autorisé de %.2f litres \n", volume);
    if (prix != 0) afficher("\tDépassement du budget autorisé de %.2f euros \n", prix);
    std::putchar('\n');
}

// Hors la cagnotte, tout y concerne la ligne ajoutée, pas le panier entier.
void afficheRecapAjout(int32_t ref, int32_t quantite, const Valeurs& unites, const Valeurs& ligne,
                       float cagnotte, float volumeDisponible, float chargeMax) {
    afficher("Référence : %d\nQuantité : %d\n", ref, quantite);
    std::puts("Récap :");
    std::puts("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot   Cagnotte");
    afficher("%d   %d     %.2f        %.2f      %.2f     %.2f           %.2f      %.2f      %.2f\n",
             ref, quantite, unites.poids, unites.volume, unites.prix, ligne.poids, ligne.volume,
             ligne.prix, cagnotte);
    afficher("Prix total à payer: %.2f euros\n", ligne.prix);
    afficher("Cagnotte totale : %.2f euros\n", cagnotte);
    afficher("Volume utilise : %.2f litres\n", ligne.volume);
    afficher("Volume restant : %.2f litres\n", volumeDisponible - ligne.volume);
    afficher("Charge Actuelle: %.2f kg\n", ligne.poids);
    afficher("Charge restante: %.2f kg\n", chargeMax - ligne.poids);
}

// Les limites que les totaux dépassent après une ligne, dans l'ordre charge, volume, budget.
void ajouterDepassementsCumules(std::string& texte, const Valeurs& totaux, float volumeDisponible,
                                float chargeMax, float budget) {
    if (totaux.poids > chargeMax)
        ajouterFormat(texte, "Dépassement de la charge autorisée de %.2f kg.\n",
                      totaux.poids - chargeMax);
    if (totaux.volume > volumeDisponible)
        ajouterFormat(texte, "Dépassement du volume autorisé de %.2f litres.\n",
                      totaux.volume - volumeDisponible);
    if (budget > 0 && totaux.prix > budget)
        ajouterFormat(texte, "Dépassement du budget autorisé de %.2f euros.\n",
                      totaux.prix - budget);
}

float lireMontant() {
    float montant = saisieRelance<float>("Entrez le montant à déduire de votre cagnotte : ",
                                         "ERREUR : Veuillez entrer un montant valide (nombre) : ");
    viderLigne();
    return montant;
}

// Vrai si la visite tient encore le verrou de son client : sans lui, une autre
// visite du même client a pu s'ouvrir ailleurs et dépenser la même cagnotte. Sinon
// dit pourquoi la cagnotte ne peut être déduite ; les crédits, eux, s'enregistrent
// par différence, sans risque.
bool cagnotteDeductible(const Verrou& visite) {
    const Erreur tenu = verifierVerrou(visite);
    if (reussi(tenu)) return true;
    if (tenu.quoi == Quoi::sansVerrou) {
        std::puts(
            "La cagnotte ne peut pas être déduite : le verrou de cette visite n'a pu être pris, "
            "rien n'empêche de dépenser la même cagnotte sur un autre terminal. Les crédits de "
            "la visite sont gardés.");
    } else {
        afficher(
            "La cagnotte ne peut pas être déduite : le verrou de cette visite s'est perdu (%s) ; "
            "le serveur des données a été injoignable ou a redémarré, et une autre visite du "
            "client a pu s'ouvrir ailleurs. Les crédits de la visite sont gardés.\n",
            tenu.detail.c_str());
    }
    return false;
}

// Le client choisit ce qu'il prélève, au moins le dépassement tel qu'affiché ; au-delà
// de sa cagnotte affichée, la déduction refuse. Rend le montant à déduire, ou rien
// s'il n'en veut pas ou si la visite ne tient plus son verrou, vérifié avant la
// question puis avant de rendre le montant.
std::optional<float> proposerDeduction(const std::string& avertissements, float depassement,
                                       float cagnotte, const Verrou& visite) {
    afficher("Attention : %s", avertissements);
    std::puts(
        "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour payer.");
    afficher("Montant de votre cagnotte %.2f\n", cagnotte);
    if (!cagnotteDeductible(visite)) return {};
    int32_t oui = saisieRelance<int32_t>(
        "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ",
        ouiNon, ERREUR_OUI_NON);
    if (oui == 0) return {};
    // Comparé au minimum affiché, pas au dépassement exact : 13.29 tapé doit suffire
    // quand l'écran dit 13.29, même si le dépassement vaut un rien de plus.
    const float minimum = valeurImprimee(depassement);
    float montant = lireMontant();
    while (montant < minimum) {
        std::puts(
            "ERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.");
        afficher("Montant minimum à déduire pour payer : %.2f\n", depassement);
        montant = lireMontant();
    }
    if (!cagnotteDeductible(visite)) return {};
    return montant;
}

}  // namespace

void ajouter_article_au_panier(int32_t client, const Colonne<int32_t>& refArticles,
                               const Colonne<float>& poids, const Colonne<float>& volume,
                               const Colonne<float>& prix, int32_t nbArticles,
                               Colonne<float>& cagnotte, float volumeDisponible, float chargeMax,
                               float budget, Panier& panier) {
    if (panier.nb >= CAPACITE_TABLE) {
        std::puts("ERREUR : Le panier est plein, impossible d'ajouter un article.");
        return;
    }
    // Sans article, aucune référence ne serait jamais trouvée.
    if (nbArticles <= 0) {
        std::puts("Le catalogue est vide.");
        return;
    }
    int32_t ref = lireReference(
        INVITE_REFERENCE, "ERREUR : Article non trouvé. Veuillez entrer une référence valide : ",
        [&](int32_t r) { return trouver_index_article(r, refArticles, nbArticles) >= 0; });
    Valeurs unites =
        unitaires(trouver_index_article(ref, refArticles, nbArticles), poids, volume, prix);
    int32_t q = lireQuantite([&](int32_t essai) {
        Valeurs ligne = valeursLigne(essai, unites);
        return finies(ligne) && creditAdmis(cagnotte[client], ligne.prix);
    });
    Valeurs ligne = valeursLigne(q, unites);
    afficheDepassementsLigne(ligne, volumeDisponible, chargeMax, budget);
    crediter(cagnotte[client], ligne.prix);
    panier.ref[panier.nb] = ref;
    panier.quantite[panier.nb] = q;
    ++panier.nb;
    afficheContenu(panier);
    afficheRecapAjout(ref, q, unites, ligne, cagnotte[client], volumeDisponible, chargeMax);
}

void supprimer_article_du_panier(Panier& panier, Colonne<float>& cagnotte, int32_t client,
                                 const Colonne<int32_t>& refArticles, const Colonne<float>& prix) {
    if (panierVide(panier)) return;
    int32_t ref = lireReferencePanier(
        "Entrez la référence de l'article à supprimer : ",
        "Article non trouvé dans le panier. Veuillez entrer une référence valide : ", panier);
    supprimer_article(panier, ref, client, refArticles, prix, cagnotte);
    std::puts("Article supprimé du panier avec succès.");
}

void modifier_quantite_article_panier(Panier& panier, Colonne<float>& cagnotte, int32_t client,
                                      const Colonne<int32_t>& refArticles,
                                      const Colonne<float>& poids, const Colonne<float>& volume,
                                      const Colonne<float>& prix) {
    if (panierVide(panier)) return;
    // Pas d'espace après le point : la réponse suit sur la même ligne.
    int32_t ref = lireReferencePanier(
        INVITE_REFERENCE,
        "Article non trouvé dans le panier. Veuillez entrer une référence valide.", panier);
    int32_t ligne = trouver_index_article(ref, panier.ref, panier.nb);
    int32_t article = trouver_index_article(ref, refArticles, CAPACITE_TABLE);
    if (article < 0) return;
    Valeurs unites = unitaires(article, poids, volume, prix);
    int32_t ancienne = panier.quantite[ligne];
    int32_t nouvelle = lireQuantite([&](int32_t essai) {
        float ecart = prixEcart(ancienne, essai, unites.prix);
        return finies(valeursLigne(essai, unites)) && repriseAdmise(cagnotte[client], ecart);
    });
    reprendre(cagnotte[client], prixEcart(ancienne, nouvelle, unites.prix));
    panier.quantite[ligne] = nouvelle;
    std::puts("Quantité modifiée avec succès.");
}

void reinitialiser_panier(Panier& panier, Colonne<float>& cagnotte, int32_t client,
                          const Colonne<int32_t>& refArticles, const Colonne<float>& prix) {
    // Les crédits sont repris dans l'ordre des lignes, comme par des retraits successifs
    // de la première, mais sans décaler le reste du panier à chaque fois.
    for (int32_t i = 0; i < bornerLignes(panier.nb); ++i)
        reprendre_credit(panier.ref[i], panier.quantite[i], client, refArticles, prix, cagnotte);
    panier.nb = 0;
}

void affiche_recap_panier(const Panier& panier, const Colonne<int32_t>& refArticles,
                          const Colonne<float>& poids, const Colonne<float>& volume,
                          const Colonne<float>& prix, float volumeDisponible, float chargeMax,
                          float budget, const Colonne<float>& cagnotte, int32_t client) {
    Valeurs totaux{0, 0, 0};
    std::string avertissements;
    afficheContenu(panier);
    std::puts("Récap :");
    std::puts("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot");
    for (int32_t i = 0; i < bornerLignes(panier.nb); ++i) {
        int32_t article = trouver_index_article(panier.ref[i], refArticles, CAPACITE_TABLE);
        if (article < 0) continue;
        Valeurs unites = unitaires(article, poids, volume, prix);
        Valeurs ligne = valeursLigne(panier.quantite[i], unites);
        afficher("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", panier.ref[i],
                 panier.quantite[i], unites.poids, unites.volume, unites.prix, ligne.poids,
                 ligne.volume, ligne.prix);
        totaux = {totaux.poids + ligne.poids, totaux.volume + ligne.volume,
                  totaux.prix + ligne.prix};
        ajouterDepassementsCumules(avertissements, totaux, volumeDisponible, chargeMax, budget);
    }
    afficher("Prix total à payer: %.2f euros\n", totaux.prix);
    afficher("Cagnotte totale : %.2f euros\n", cagnotte[client]);
    afficher("Volume utilise : %.2f litres\n", totaux.volume);
    afficher("Charge Actuelle: %.2f kg\n", totaux.poids);
    if (!avertissements.empty()) afficher("Attention : %s", avertissements);
}

void quitter_application(const Panier& panier, const Colonne<int32_t>& refArticles,
                         const Colonne<float>& prix, float budget, Colonne<float>& cagnotte,
                         const Colonne<int32_t>& numClients, int32_t nbClients, int32_t numClient,
                         const Verrou& visite) {
    float total = 0;
    std::string avertissements;
    for (int32_t i = 0; i < bornerLignes(panier.nb); ++i) {
        int32_t article = trouver_index_article(panier.ref[i], refArticles, CAPACITE_TABLE);
        if (article < 0) continue;
        total += prixLigne(panier.quantite[i], prix[article]);
        if (budget > 0 && total > budget)
            ajouterFormat(avertissements, "Dépassement du budget autorisé de %.2f euros.\n",
                          total - budget);
    }
    afficher("Prix total à payer: %.2f euros\n", total);
    if (budget <= 0) return;
    afficher("Budget : %.2f euros\n", budget);
    if (total <= budget) return;
    // La ligne du client, qu'a toute visite ouverte.
    const int32_t client = trouver_index_client(numClient, numClients, nbClients);
    if (client < 0) return;
    float depassement = total - budget;
    // Les deux nombres tels que l'écran les montre : une cagnotte affichée égale au
    // dépassement affiché le couvre. Les deux cas sont complémentaires.
    if (valeurImprimee(depassement) <= valeurImprimee(cagnotte[client])) {
        const std::optional<float> montant =
            proposerDeduction(avertissements, depassement, cagnotte[client], visite);
        if (montant && deduire_cagnotte(numClient, *montant, numClients, cagnotte, nbClients))
            std::puts("Le montant a été déduit de votre cagnotte.");
        return;
    }
    afficher("Attention : %s", avertissements);
    std::puts(
        "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la "
        "déduire et payer");
    afficher("Montant de votre cagnotte %.2f\n", cagnotte[client]);
}

bool deduire_cagnotte(int32_t numClient, float montant, const Colonne<int32_t>& numClients,
                      Colonne<float>& cagnotte, int32_t nbClients) {
    int32_t client = trouver_index_client(numClient, numClients, nbClients);
    if (client < 0) {
        std::puts("Client non trouvé. Impossible de déduire la cagnotte.");
        return false;
    }
    // La cagnotte affichée peut être dépensée entière, même un rien au-dessus de la
    // cagnotte exacte. Écrit ainsi, le test refuse aussi un montant NaN.
    if (!(montant <= valeurImprimee(cagnotte[client]))) {
        std::puts("Cagnotte insuffisante. Impossible de déduire la cagnotte.");
        return false;
    }
    // Un montant négatif ne doit pas porter la cagnotte au-delà des float finis.
    float reste = cagnotteFinie(static_cast<double>(cagnotte[client] - montant));
    // Ce que laisse une cagnotte dépensée entière, à moins d'un demi-centime : 0.
    if (std::fabs(static_cast<double>(reste)) < 0.005) reste = 0;
    cagnotte[client] = reste;
    std::puts("Montant déduit de la cagnotte avec succès.");
    return true;
}

namespace {

// Tout ce que possède la visite du client, du chargement à la caisse.
struct VisiteClient {
    ArticleTable articles;
    ClientTable clients;
    // Le registre tel que chargé : la sauvegarde n'applique au fichier que ce que
    // la visite a changé depuis.
    ClientTable clientsCharges;
    SessionClient session;
    // La ligne du client au registre, trouvée une fois, à l'identification.
    int32_t client;
    // Le verrou de sa visite, tenu jusqu'à la fin du processus (ou pas pris).
    Verrou visite;
    Panier panier;
};

// Le budget de la session tel que les opérations le reçoivent, réduit à 32 bits : la
// saisie garantit qu'il y reste fini (budgetValide).
float budgetReduit(const VisiteClient& v) { return static_cast<float>(v.session.budget); }

using Operation = void (*)(VisiteClient&);

// Les choix 0 à 5 du menu, à leur rang ; 0 remontre le menu, 9 est servi après la boucle.
constexpr Operation OPERATIONS[] = {
    [](VisiteClient&) {},
    [](VisiteClient& v) {
        const ArticleTable& a = v.articles;
        const SessionClient& s = v.session;
        affiche_recap_panier(v.panier, a.ref, a.poids, a.volume, a.prix, s.volumeDisponible,
                             s.chargeMax, budgetReduit(v), v.clients.cagnotte, v.client);
    },
    [](VisiteClient& v) {
        const ArticleTable& a = v.articles;
        const SessionClient& s = v.session;
        ajouter_article_au_panier(v.client, a.ref, a.poids, a.volume, a.prix, a.nb,
                                  v.clients.cagnotte, s.volumeDisponible, s.chargeMax,
                                  budgetReduit(v), v.panier);
    },
    [](VisiteClient& v) {
        supprimer_article_du_panier(v.panier, v.clients.cagnotte, v.client, v.articles.ref,
                                    v.articles.prix);
    },
    [](VisiteClient& v) {
        const ArticleTable& a = v.articles;
        modifier_quantite_article_panier(v.panier, v.clients.cagnotte, v.client, a.ref, a.poids,
                                         a.volume, a.prix);
    },
    [](VisiteClient& v) {
        reinitialiser_panier(v.panier, v.clients.cagnotte, v.client, v.articles.ref,
                             v.articles.prix);
        std::puts("Le panier a été réinitialisé.");
    },
};
static_assert(std::size(OPERATIONS) == 6);

// Le prix total du panier, tel que la caisse le fait payer.
float totalPanier(const VisiteClient& v) {
    const Panier& p = v.panier;
    float total = 0;
    for (int32_t i = 0; i < bornerLignes(p.nb); ++i) {
        const int32_t article = trouver_index_article(p.ref[i], v.articles.ref, CAPACITE_TABLE);
        if (article >= 0) total += prixLigne(p.quantite[i], v.articles.prix[article]);
    }
    return total;
}

// La trace de l'argent d'une visite, au journal : une ligne. `avantCaisse` : la
// cagnotte avant la déduction ; le crédit est ce que le panier y a mis depuis
// l'identification.
void journaliserVisite(const VisiteClient& v, float avantCaisse, int statut) {
    const float depart = v.clientsCharges.cagnotte[v.client];
    const float apres = v.clients.cagnotte[v.client];
    std::string ligne;
    ajouterFormat(ligne,
                  "Visite du client %d : %d ligne(s), total %.2f, cagnotte créditée %.2f, "
                  "déduite %.2f, cagnotte après %.2f, statut %d.",
                  v.session.numClient, bornerLignes(v.panier.nb), totalPanier(v),
                  avantCaisse - depart, avantCaisse - apres, apres, statut);
    journaliser(statut == SORTIE_NORMALE ? Gravite::avis : Gravite::erreur, ligne);
}

// Le passage en caisse, puis la sauvegarde, où une déduction doit figurer. Rend le
// statut de fin du processus.
int quitter(const Dossier& donnee, VisiteClient& v) {
    const float avantCaisse = v.clients.cagnotte[v.client];
    ClientTable& c = v.clients;
    quitter_application(v.panier, v.articles.ref, v.articles.prix, budgetReduit(v), c.cagnotte,
                        c.numClient, c.nb, v.session.numClient, v.visite);
    const int avant = rapportsEcrits();
    Sauvegarde sauvegarde = ouvrirSauvegarde(donnee, Cote::caisse);
    const Erreur fait = sauvegarde_clients(sauvegarde, v.clientsCharges, c);
    fermerSauvegarde(sauvegarde);
    prevenirDepuis(avant);
    std::puts("Au revoir !");
    const int statut = reussi(fait) ? SORTIE_NORMALE : SORTIE_ECHEC;
    journaliserVisite(v, avantCaisse, statut);
    return statut;
}

}  // namespace

int global_client(const Dossier& donnee) {
    VisiteClient v{};
    v.session.budget = -1.0;
    ArticleTable& a = v.articles;
    ClientTable& c = v.clients;
    SessionClient& s = v.session;
    const int avant = rapportsEcrits();
    a.nb =
        chargementArticles(donnee, a.ref, a.poids, a.volume, a.prix, CAPACITE_TABLE, a.garderCopie);
    c.nb = charger_clients(donnee, c.numClient, c.cagnotte, c.etat, CAPACITE_TABLE, c.garderCopie);
    prevenirDepuis(avant);
    v.client = configurer_session_client(donnee, c, s.budget, s.volumeDisponible, s.chargeMax,
                                         s.numClient, v.visite);
    // Le registre relu par l'identification, que rien n'a encore changé.
    v.clientsCharges = c;
    int32_t choix = 0;
    for (menu_client(choix); choix != CHOIX_QUITTER; menu_client(choix)) OPERATIONS[choix](v);
    return quitter(donnee, v);
}
