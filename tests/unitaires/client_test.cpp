// Le registre des clients et son fichier, les deux lectures de l'état, la déduction de
// la cagnotte à la caisse.
#include "client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "dans_dossier_neuf.h"
#include "interface_client.h"
#include "textes.h"

namespace fs = std::filesystem;

namespace {

class Registre : public DansDossierNeuf {
  protected:
    ClientTable clients_{};

    int32_t chargerClients(int32_t capacite = CAPACITE_TABLE) {
        return charger_clients(donnee_, clients_.numClient, clients_.cagnotte, clients_.etat,
                               capacite, clients_.garderCopie);
    }
    // Le choix 12 d'une visite qui a chargé le fichier tel qu'il est et laisse les
    // `nb` premières lignes de clients_.
    bool sauverClients(int32_t nb) {
        ClientTable charges{};
        BilanChargement bilan;
        charges.nb = chargerRegistre(donnee_, charges.numClient, charges.cagnotte, charges.etat,
                                     CAPACITE_TABLE, charges.garderCopie, &bilan);
        clients_.nb = nb;
        Sauvegarde sauvegarde = ouvrirSauvegarde(donnee_, Cote::responsable);
        const Erreur issue = sauvegarde_clients(sauvegarde, charges, clients_);
        fermerSauvegarde(sauvegarde);
        return reussi(issue);
    }
};

TEST_F(Registre, ChargeLesClientsQuelleQueSoitLaMiseEnLigne) {
    struct {
        const char* contenu;
        int32_t nb;
        bool garderCopie;
    } cas[] = {
        {"", 0, false},
        {" \n\t\n", 0, false},
        {"1 2.5 0\n2 3 1\n", 2, false},
        {"1 2.5 0 2 3 1", 2, false},
        {"1\n2.5\n0\n2\n3\n1\n\n", 2, false},
        {"1 2.5 0\n2 3\n", 1, true},                 // dernier enregistrement incomplet
        {"Numero Cagnotte Etat\n1 2 0\n", 0, true},  // un titre arrête tout
        {"1 2 0\n2 nan 0\n3 1 0\n", 1, true},
        {"1 2 0\n2 1e39 0\n", 1, true},
        {"1 2 0\n12abc 0 0\n", 1, true},
    };
    for (const auto& c : cas) {
        dossier_.ecrire("donnee/client.txt", c.contenu);
        EXPECT_EQ(chargerClients(), c.nb) << c.contenu;
        EXPECT_EQ(clients_.garderCopie, c.garderCopie) << c.contenu;
    }
}

TEST_F(Registre, GardeLesValeursTellesQuelles) {
    dossier_.ecrire("donnee/client.txt",
                    "7 2.5 0\n-3 -1.25 2\n2147483647 0 1\n-2147483648 0 -2147483648\n7 0 1\n");
    ASSERT_EQ(chargerClients(), 5);
    EXPECT_FALSE(clients_.garderCopie);
    EXPECT_EQ(clients_.numClient[0], 7);
    EXPECT_FLOAT_EQ(clients_.cagnotte[0], 2.5f);
    EXPECT_EQ(clients_.numClient[1], -3);
    EXPECT_FLOAT_EQ(clients_.cagnotte[1], -1.25f);
    EXPECT_EQ(clients_.etat[1], 2);
    EXPECT_EQ(clients_.numClient[2], 2147483647);
    EXPECT_EQ(clients_.numClient[3], -2147483648);
    EXPECT_EQ(clients_.etat[3], -2147483648);
    EXPECT_EQ(clients_.etat[4], 1);
}

// Un entier hors des 32 bits n'est pas saturé : deux numéros différents
// deviendraient le même, réécrit deux fois. L'enregistrement est illisible.
TEST_F(Registre, UnEntierHorsDesTrenteDeuxBitsRendLEnregistrementIllisible) {
    for (const char* contenu : {"7 2.5 0\n99999999999 0 1\n", "7 2.5 0\n2147483648 0 0\n",
                                "7 2.5 0\n-2147483649 0 0\n", "7 2.5 0\n8 0 4294967296\n"}) {
        dossier_.ecrire("donnee/client.txt", contenu);
        EXPECT_EQ(chargerClients(), 1) << contenu;
        EXPECT_TRUE(clients_.garderCopie) << contenu;
    }
}

TEST_F(Registre, ArreteLeChargementALaCapacite) {
    struct {
        int n;
        int32_t capacite, nb;
        bool garderCopie;
    } cas[] = {
        {100, CAPACITE_TABLE, 100, false},
        {101, CAPACITE_TABLE, 100, true},
        {150, CAPACITE_TABLE, 100, true},
        {3, 2, 2, true},
        {150, 1000, 100, true},  // jamais au-delà des colonnes
    };
    for (const auto& c : cas) {
        dossier_.ecrire("donnee/client.txt", lignesClients(1, c.n));
        EXPECT_EQ(chargerClients(c.capacite), c.nb) << c.n << "/" << c.capacite;
        EXPECT_EQ(clients_.garderCopie, c.garderCopie) << c.n << "/" << c.capacite;
    }
    dossier_.ecrire("donnee/client.txt", lignesClients(1, 100) + "101 0");  // incomplet : pas plein
    EXPECT_EQ(chargerClients(), 100);
}

TEST_F(Registre, UnFichierAbsentOuIllisibleDonneMoinsUn) {
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_FALSE(clients_.garderCopie);  // absent : rien à garder
    fs::create_directory(ici("donnee/client.txt"));
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_TRUE(clients_.garderCopie);
}

// Le format du registre ; la partie non lue de l'ancien à la suite, octet pour octet,
// sans copie ; sans dossier, rien n'est écrit.
TEST_F(Registre, EcritSonFormat) {
    clients_.numClient[0] = 7;
    clients_.cagnotte[0] = 2.5f;
    clients_.numClient[1] = 8;
    clients_.cagnotte[1] = 0.125f;
    clients_.etat[1] = 1;
    EXPECT_TRUE(sauverClients(2));
    EXPECT_EQ(dossier_.lire("donnee/client.txt"), "7 2.50 0\n8 0.12 1\n");
    for (int32_t vide : {0, -1}) {
        EXPECT_TRUE(sauverClients(vide));
        EXPECT_EQ(dossier_.lire("donnee/client.txt"), "") << vide;
    }
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"client.txt"}));

    const std::string nonLu("8 1,5 0\r\n\0fin", 13);
    dossier_.ecrire("donnee/client.txt", "7 1 0\n" + nonLu);
    EXPECT_TRUE(sauverClients(1));
    EXPECT_EQ(dossier_.lire("donnee/client.txt"), "7 2.50 0\n" + nonLu);
    EXPECT_EQ(dossier_.contenuDonnee(), (std::vector<std::string>{"client.txt"}));

    fs::remove_all(ici("donnee"));
    EXPECT_FALSE(sauverClients(0));
}

// La caisse ne refuse que l'état 1 ; le responsable voit suspendu tout état autre que 0.
TEST(Etat, LesDeuxLecturesDeLEtat) {
    const struct {
        int32_t etat;
        bool refuse, suspendu;
    } cas[] = {
        {0, false, false}, {1, true, true},          {2, false, true},
        {-1, false, true}, {INT32_MIN, false, true}, {INT32_MAX, false, true},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(refuseEnCaisse(c.etat), c.refuse) << c.etat;
        EXPECT_EQ(suspenduPourLeResponsable(c.etat), c.suspendu) << c.etat;
    }
}

// Ce qu'une visite ne peut pas lui passer (un client absent, un montant NaN ou
// négatif), et les montants comparés à la cagnotte telle qu'affichée.
TEST(Deduction, RefusSansChangementEtCagnotteToujoursFinie) {
    constexpr float max = std::numeric_limits<float>::max();
    Colonne<int32_t> numeros{};
    numeros[0] = 7;
    struct {
        const char* nom;
        int32_t client;
        float cagnotte, montant;
        bool deduit;
        float reste;
    } cas[] = {
        {"client absent", 8, 6, 1, false, 6},
        {"montant NaN", 7, 6, std::nanf(""), false, 6},
        {"montant négatif : borné au plus grand float", 7, max, -max, true, max},
        // 12.50 + 1.299 : 13.799, affiché 13.80.
        {"cagnotte affichée, dépensée entière : 0", 7, 13.799f, 13.8f, true, 0},
        {"un centime au-delà de la cagnotte affichée", 7, 13.799f, 13.81f, false, 13.799f},
        {"reste sous le demi-centime : 0", 7, 10.004f, 10, true, 0},
        {"reste d'un demi-centime : gardé", 7, 10.005f, 10, true, 10.005f - 10},
        {"reste d'un centime : gardé", 7, 10.01f, 10, true, 10.01f - 10},
    };
    for (const auto& c : cas) {
        Colonne<float> cagnotte{};
        cagnotte[0] = c.cagnotte;
        EXPECT_EQ(deduire_cagnotte(c.client, c.montant, numeros, cagnotte, 1), c.deduit) << c.nom;
        EXPECT_EQ(cagnotte[0], c.reste) << c.nom;
    }
}

}  // namespace
