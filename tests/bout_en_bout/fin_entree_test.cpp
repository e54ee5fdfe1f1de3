// Bout en bout, la fin de l'entrée standard : à chaque lecture des deux
// interfaces, le programme s'arrête sur le message de fin avec le statut 2, sans
// rien sauvegarder. Une ligne de la table par genre de lecture, et par lecture
// qui suit un refus (la fin arrive alors pendant que le reste de la ligne est
// abandonné).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"
#include "visite_client.h"

namespace {

// Le catalogue et le registre lus en partie : même ainsi, ni copie de secours
// ni réécriture.
const std::string CATALOGUE = "10 2 3 10\n11";
const std::string REGISTRE = "7 4 0\n8 1\n";
const std::vector<Fichier> DONNEES = {
    {ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}};
const std::string CHARGEMENTS = illisible(ARTICLES, 2) + illisible(CLIENTS, 2);
// À la caisse, le client qui les voit est invité à prévenir le responsable.
const std::string CHARGEMENTS_CAISSE = CHARGEMENTS + PREVENEZ;

// `charge` : l'interface a chargé le catalogue et le registre avant la fin.
struct CasFin {
    std::string nom, entree, sortie;
    bool charge;
};

CasFin avantLInterface(const std::string& nom, const std::string& entree,
                       const std::string& sortie) {
    return {nom, entree, ECRAN_CHOIX + INVITE_CHOIX + sortie, false};
}

// Le client 7, qui a répondu jusqu'à `entree`.
CasFin client(const std::string& nom, const std::string& entree, const std::string& sortie) {
    return {nom, "2\n" + entree, DEBUT_CLIENT + INVITE_NUMERO + sortie, true};
}

// Le client 7 au menu, sans budget, sous des limites larges.
const std::string CLIENT_AU_MENU = "7\n0\n100\n100\n";
const std::string MENU_CLIENT_AFFICHE = REGLAGES + MENU_CLIENT + INVITE_MENU;
CasFin menuClient(const std::string& nom, const std::string& entree, const std::string& sortie) {
    return client(nom, CLIENT_AU_MENU + entree, MENU_CLIENT_AFFICHE + sortie);
}

// 10 × 2 au panier : 20 euros, la cagnotte passe de 4.00 à 6.00.
const std::string AJOUT = "2\n10\n2\n";
std::string ajoutAffiche(const std::string& depassements = "") {
    return INVITE_REFERENCE + INVITE_QUANTITE + depassements + recap(dixFoisDeux("6.00")) +
           MENU_CLIENT + INVITE_MENU;
}
CasFin apresAjout(const std::string& nom, const std::string& entree, const std::string& sortie) {
    return menuClient(nom, AJOUT + entree, ajoutAffiche() + sortie);
}

// À la caisse, budget 15 : le dépassement de 5.00 tient dans la cagnotte de 6.00.
CasFin enCaisse(const std::string& nom, const std::string& entree, const std::string& sortie) {
    const std::string reglages = QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE;
    return client(nom, "7\n1\n15\n100\n100\n" + AJOUT + "9\n" + entree,
                  reglages + MENU_CLIENT + INVITE_MENU +
                      ajoutAffiche(depassementsAjout("", "", "5.00")) + aPayer("20.00") +
                      budgetAffiche("15.00") + "Attention : " + budgetDepasse("5.00") + PAYABLE +
                      cagnotteAffichee("6.00") + QUESTION_DEDUCTION + sortie);
}

// Le responsable entré, au menu.
CasFin responsable(const std::string& nom, const std::string& entree, const std::string& sortie) {
    return {nom, ENTRE + entree, AU_MENU_RESPONSABLE + sortie, true};
}
std::string puisMenu(const std::string& ecran) { return ecran + MENU_RESPONSABLE + INVITE_MENU; }

TEST(FinDeLEntree, ArretSansSauvegardeAChaqueLecture) {
    const std::vector<CasFin> fins = {
        // L'écran de choix.
        avantLInterface("rien", "", ""),
        avantLInterface("lignes vides", "\n \n", ""),
        avantLInterface("après un refus du choix", "0\n", ERREUR_CHOIX + INVITE_CHOIX),
        // L'identification et les réglages du client.
        client("au numéro", "", ""),
        client("après un numéro inconnu", "5\n", ERREUR_NUMERO),
        client("à la question du budget", "7\n", QUESTION_BUDGET),
        client("au budget", "7\n1\n", QUESTION_BUDGET + INVITE_BUDGET),
        client("après un budget refusé, au milieu de sa ligne", "7\n1\nx",
               QUESTION_BUDGET + INVITE_BUDGET + ERREUR_BUDGET),
        client("au volume", "7\n0\n", QUESTION_BUDGET + INVITE_VOLUME),
        client("à la charge", "7\n0\n1\n", REGLAGES),
        // Le menu client et le panier.
        menuClient("au menu client", "", ""),
        menuClient("après le choix 0 du client", "0\n", MENU_CLIENT + INVITE_MENU),
        menuClient("après un choix client refusé, au milieu de sa ligne", "x", ERREUR_MENU_CLIENT),
        menuClient("à la référence d'un ajout", "2\n", INVITE_REFERENCE),
        menuClient("après une référence inconnue", "2\n5\n", INVITE_REFERENCE + INCONNUE_CATALOGUE),
        menuClient("à la quantité", "2\n10\n", INVITE_REFERENCE + INVITE_QUANTITE),
        menuClient("après une quantité refusée", "2\n10\nx\n",
                   INVITE_REFERENCE + INVITE_QUANTITE + ERREUR_QUANTITE),
        apresAjout("au menu, après un ajout", "", ""),
        apresAjout("à la référence d'un retrait", "3\n", INVITE_RETRAIT),
        apresAjout("après une référence absente du panier (retrait)", "3\n5\n",
                   INVITE_RETRAIT + INCONNUE_RETRAIT),
        apresAjout("à la référence d'un changement", "4\n", INVITE_REFERENCE),
        apresAjout("après une référence absente du panier (changement)", "4\n5\n",
                   INVITE_REFERENCE + INCONNUE_CHANGEMENT),
        apresAjout("à la quantité d'un changement", "4\n10\n", INVITE_REFERENCE + INVITE_QUANTITE),
        // La caisse.
        enCaisse("à la question de la caisse", "", ""),
        enCaisse("après une réponse refusée à la caisse", "2\n", ERREUR_OUI_NON),
        enCaisse("au montant", "1\n", INVITE_MONTANT),
        enCaisse("après un montant trop petit", "1\n4\n",
                 INVITE_MONTANT + TROP_PEU + minimum("5.00") + INVITE_MONTANT),
        // La connexion et le menu du responsable.
        {"au mot de passe", "1\n", CONNEXION, false},
        responsable("au menu responsable", "", ""),
        responsable("après un choix responsable refusé, au milieu de sa ligne", "x",
                    MENU_RESPONSABLE + ERREUR_MENU_RESPONSABLE),
        responsable("après le choix 0 du responsable", "0\n", puisMenu(CHOIX_ZERO)),
        // Le catalogue.
        responsable("à la référence cherchée", "2\n", Q_RECHERCHE),
        responsable("à la référence du nouvel article", "5\n", Q_AJOUT_REF),
        responsable("au poids du nouvel article", "5\n104\n", Q_AJOUT_REF + Q_AJOUT_POIDS),
        responsable("au volume du nouvel article", "5\n104\n1\n",
                    Q_AJOUT_REF + Q_AJOUT_POIDS + Q_AJOUT_VOLUME),
        responsable("au prix du nouvel article", "5\n104\n1\n1\n", QUESTIONS_AJOUT),
        responsable("après un ajout d'article", "5\n104\n1\n1\n1\n", puisMenu(QUESTIONS_AJOUT)),
        responsable("à la référence à supprimer", "6\n", Q_SUPPRESSION),
        responsable("après une suppression d'article", "6\n10\n", puisMenu(Q_SUPPRESSION)),
        responsable("à la référence à modifier", "7\n", Q_MODIF_REF),
        responsable("au poids modifié", "7\n10\n", Q_MODIF_REF + Q_MODIF_POIDS),
        responsable("au volume modifié", "7\n10\n1\n",
                    Q_MODIF_REF + Q_MODIF_POIDS + Q_MODIF_VOLUME),
        responsable("au prix modifié", "7\n10\n1\n1\n", QUESTIONS_MODIF),
        // Les clients.
        responsable("au client cherché", "3\n", Q_UN_CLIENT),
        responsable("au nouveau client", "8\n", Q_NOUVEAU_CLIENT),
        responsable("après un ajout de client", "8\n9\n", puisMenu(Q_NOUVEAU_CLIENT)),
        responsable("au client à suspendre", "9\n", Q_NUMERO),
        responsable("à la suspension", "9\n7\n", Q_NUMERO + Q_SUSPENDRE),
        responsable("au client à supprimer", "10\n", Q_NUMERO),
        responsable("à la confirmation de suppression", "10\n7\n", Q_NUMERO + Q_SUPPRIMER_CLIENT),
        responsable("après une confirmation refusée", "10\n7\nx\n",
                    Q_NUMERO + Q_SUPPRIMER_CLIENT + E_OUI_NON),
        responsable("après une suppression de client", "10\n7\n0\n",
                    puisMenu(Q_NUMERO + Q_SUPPRIMER_CLIENT + clientSupprime("7"))),
        // Le changement du mot de passe.
        responsable("à la question du changement de mot de passe", "11\n", ENTREE_MDP),
        responsable("après une réponse refusée au changement", "11\n2\n",
                    ENTREE_MDP + ERREUR_OUI_NON_MDP),
        responsable("au nouveau mot de passe", "11\n0\n", ENTREE_MDP + INVITE_NOUVEAU),
        responsable("à la confirmation du mot de passe", "11\n0\nsecret\n",
                    ENTREE_MDP + INVITE_NOUVEAU + INVITE_CONFIRMATION),
        responsable("au décalage", "11\n0\nsecret\nsecret\n", ENTREE_MDP + QUESTIONS_MDP),
        responsable("après un décalage refusé", "11\n0\nsecret\nsecret\n-1\n",
                    ENTREE_MDP + QUESTIONS_MDP + ERREUR_DECALAGE),
    };
    std::vector<CasBoutEnBout> cas;
    for (const CasFin& c : fins)
        cas.push_back({.nom = c.nom,
                       .fichiers = DONNEES,
                       .entree = c.entree,
                       .sortie = c.sortie,
                       .erreur = (!c.charge                       ? ""
                                  : c.entree.rfind("2\n", 0) == 0 ? CHARGEMENTS_CAISSE
                                                                  : CHARGEMENTS) +
                                 FIN_ENTREE,
                       .statut = 2});
    OptionsExecution fermee;
    fermee.sansEntree = true;
    cas.push_back({.nom = "entrée fermée d'emblée",
                   .fichiers = DONNEES,
                   .sortie = ECRAN_CHOIX + INVITE_CHOIX,
                   .erreur = FIN_ENTREE,
                   .statut = 2,
                   .options = fermee});
    jouer(cas);
}

// Un mot de plus de 1 Mo (1 048 576 octets) sur l'entrée arrête le programme
// comme la fin de l'entrée, avec son propre message : la mémoire reste bornée,
// même sur /dev/zero. Un mot de 1 Mo tout juste se lit encore.
TEST(FinDeLEntree, MotDePlusDUnMo) {
    const std::string MOT_TROP_LONG =
        "\nMot de plus de 1 Mo sur l'entrée standard : arrêt sans sauvegarde.\n";
    const std::string unMo(size_t{1} << 20, 'x');
    OptionsExecution zero;
    zero.entreeDepuis = "/dev/zero";
    const std::vector<CasBoutEnBout> cas = {
        {.nom = "1 Mo tout juste, au choix : lu et refusé",
         .fichiers = DONNEES,
         .entree = unMo + "\n",
         .sortie = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX,
         .erreur = FIN_ENTREE,
         .statut = 2},
        {.nom = "un octet de plus, au choix",
         .fichiers = DONNEES,
         .entree = unMo + "x\n1\n",
         .sortie = ECRAN_CHOIX + INVITE_CHOIX,
         .erreur = MOT_TROP_LONG,
         .statut = 2},
        {.nom = "au mot de passe",
         .fichiers = DONNEES,
         .entree = "1\n" + unMo + "x",
         .sortie = CONNEXION,
         .erreur = MOT_TROP_LONG,
         .statut = 2},
        {.nom = "au menu après un ajout : rien n'est sauvegardé",
         .fichiers = DONNEES,
         .entree = "2\n" + CLIENT_AU_MENU + AJOUT + unMo + "0",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + MENU_CLIENT_AFFICHE + ajoutAffiche(),
         .erreur = CHARGEMENTS_CAISSE + MOT_TROP_LONG,
         .statut = 2},
        {.nom = "entrée sur /dev/zero",
         .fichiers = DONNEES,
         .sortie = ECRAN_CHOIX + INVITE_CHOIX,
         .erreur = MOT_TROP_LONG,
         .statut = 2,
         .options = zero},
    };
    jouer(cas);
}

}  // namespace
