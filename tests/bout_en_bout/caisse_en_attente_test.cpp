// Bout en bout, une caisse ouverte et laissée à l'invite du numéro pendant qu'un
// autre terminal change le registre : la visite part du fichier tel qu'il est une
// fois le numéro tapé, pas tel que la caisse l'a chargé en s'ouvrant.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"
#include "visite_client.h"

namespace {

namespace fs = std::filesystem;

// Au format des deux écrivains : la sauvegarde du responsable les réécrit tels quels.
const std::string CATALOGUE = "\t 10\t  2.00\t 3.00\t 10.00\n";
const std::string REGISTRE = "1 0.00 0\n2 20.00 0\n3 5.00 0\n";
// Le client 2 après une visite qui a dépensé toute sa cagnotte.
const std::string DEPENSE = "1 0.00 0\n2 0.00 0\n3 5.00 0\n";

using Pendant = std::function<void(const fs::path&)>;

void ecrireRegistre(const fs::path& dossier, const std::string& contenu) {
    std::ofstream(dossier / CLIENTS, std::ios::binary | std::ios::trunc) << contenu;
}

// Un autre terminal joue `entree` jusqu'au bout ; le registre est alors `apres`.
void autreTerminal(const fs::path& dossier, const std::string& entree, const std::string& apres) {
    const Execution r = executer(dossier, entree);
    EXPECT_EQ(r.statut, 0) << entree << r.sortie;
    EXPECT_EQ(r.erreur, "") << entree;
    EXPECT_TRUE(r.sortie.ends_with(AU_REVOIR)) << entree << r.sortie;
    std::ifstream flux(dossier / CLIENTS, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(flux), {}), apres) << entree;
}

// Le client 2 (20.00), budget 10, prend 10 × 3 (30.00, crédit 3.00) et paie les 20.00
// de dépassement de toute sa cagnotte, 23.00 : il lui reste 0.
void depenseAilleurs(const fs::path& dossier) {
    autreTerminal(dossier, "2\n2\n1\n10\n100\n100\n2\n10\n3\n9\n1\n23\n", DEPENSE);
}

// Le cas de la visite, la caisse attendant au numéro pendant que `pendant` se joue.
CasBoutEnBout enAttente(const Visite& v, const Pendant& pendant) {
    CasBoutEnBout c = casVisite(v);
    const std::string suite = c.entree.substr(std::string("2\n").size());
    c.entree = "2\n";
    c.fichiers.push_back({MDP, MDP_EXEMPLE});
    c.options.etapes = {{.attendu = INVITE_NUMERO, .envoi = suite, .agir = pendant}};
    return c;
}

const Echange BUDGET_10 = limites("100", "100", "10");

// Ce que montre le choix 1 d'un panier vide : la cagnotte seule change.
Echange cagnotteVue(const std::string& cagnotte) {
    return affichage({"", {}, "0.00", cagnotte, "0.00", "0.00"});
}

// La visite du client 2 qui regarde sa cagnotte, puis s'arrête au menu sans sauvegarder.
Visite regarde(const std::string& nom, const std::string& registre, const std::string& cagnotte) {
    return {.nom = nom,
            .clients = registre,
            .numero = "2",
            .catalogue = CATALOGUE,
            .reglages = BUDGET_10,
            .choix = {cagnotteVue(cagnotte)},
            .quitte = false};
}

// La caisse B dépense la cagnotte du client 2 pendant que la caisse A attend ; A
// entre ensuite le client 2, montre la cagnotte restée, ne peut plus la dépenser, et
// le fichier ne passe jamais sous zéro.
TEST(CaisseEnAttente, RepartDeLaCagnotteDepenseeAilleurs) {
    const Recap trois{"10 ", A10, "3", "6.00", "9.00", "30.00", "3.00", "91.00", "94.00"};
    const std::string impayable = aPayer("30.00") + budgetAffiche("10.00") +
                                  "Attention : " + budgetDepasse("20.00") + IMPAYABLE +
                                  cagnotteAffichee("3.00");
    jouer({enAttente(
        {.nom = "cagnotte dépensée par l'autre caisse",
         .clients = REGISTRE,
         .numero = "2",
         .catalogue = CATALOGUE,
         .reglages = BUDGET_10,
         .choix = {cagnotteVue("0.00"), ajout(trois, depassementsAjout("", "", "20.00"))},
         .fin = caisse(impayable),
         .reecrit = "1 0.00 0\n2 3.00 0\n3 5.00 0\n"},
        depenseAilleurs)});
}

// Relu sous le verrou, le fichier ne remplace le registre chargé que s'il a été lu au
// moins aussi loin : rien de ce que la caisse a chargé ne se perd.
TEST(CaisseEnAttente, RelectureQuiNeVaPasAussiLoin) {
    const std::string abime = "1 0.00 0\n2 20.00 0\nabîmé\n";
    struct Cas {
        Visite visite;
        std::optional<std::string> ailleurs;  // le registre pendant l'attente ; sans : supprimé
        std::string erreur;                   // du chargement, avant la fin de l'entrée
        bool absent = false;                  // pas de registre au chargement
    };
    const Cas tables[] = {
        // Même plus long : le chargement l'avait lu jusqu'au bout.
        {regarde("registre abîmé depuis un chargement entier : le chargé est gardé", REGISTRE,
                 "20.00"),
         DEPENSE + "4 1.00 0\nabîmé\n", ""},
        {regarde("lus en partie, relu aussi loin : le fichier l'emporte", abime, "0.00"),
         "1 0.00 0\n2 0.00 0\nabîmé\n", illisible(CLIENTS, 3)},
        {regarde("lus en partie, relu moins loin : le chargé est gardé", REGISTRE + "abîmé\n",
                 "20.00"),
         "2 0.00 0\nabîmé\n", illisible(CLIENTS, 4)},
        {regarde("registre disparu pendant l'attente : le chargé est gardé", REGISTRE, "20.00"),
         std::nullopt, ""},
        // Rien de chargé, rien à perdre : le client 2 est servi.
        {regarde("registre absent au chargement, relu en partie : le fichier l'emporte", "",
                 "20.00"),
         abime, "fopen: No such file or directory\n", true},
    };
    std::vector<CasBoutEnBout> cas;
    for (const Cas& t : tables) {
        CasBoutEnBout c = enAttente(t.visite, [&t](const fs::path& dossier) {
            if (t.ailleurs) {
                ecrireRegistre(dossier, *t.ailleurs);
            } else {
                fs::remove(dossier / CLIENTS);
            }
        });
        c.erreur = aLaCaisse(t.erreur) + c.erreur;
        for (Fichier& f : c.fichiers)
            if (t.absent && f.nom == CLIENTS) f.contenu = std::nullopt;
        c.apres = {{CLIENTS, t.ailleurs}};  // la visite s'arrête avant la sauvegarde
        cas.push_back(c);
    }
    // Vidé, le fichier est lu jusqu'au bout : il l'emporte, le client 2 n'y est plus.
    cas.push_back({.nom = "registre vidé pendant l'attente : numéro redemandé",
                   .fichiers = {{ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}},
                   .entree = "2\n",
                   .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO,
                   .erreur = FIN_ENTREE,
                   .statut = 2,
                   .apres = {{CLIENTS, ""}},
                   .options = {.etapes = {{.attendu = INVITE_NUMERO,
                                           .envoi = "2\n",
                                           .agir = [](const fs::path& dossier) {
                                               ecrireRegistre(dossier, "");
                                           }}}}});
    jouer(cas);
}

// Un registre qui ne se relit pas : la visite part de celui qu'elle a chargé, sans rien
// en dire ; sa sauvegarde, elle, relit le fichier et y ajoute ce qu'elle a changé.
TEST(CaisseEnAttente, RelectureImpossible) {
    Visite v = regarde("relecture refusée, la cagnotte dépensée ailleurs", REGISTRE, "20.00");
    v.quitte = true;
    v.fin = caisse(aPayer("0.00") + budgetAffiche("10.00"));
    v.reecrit = DEPENSE;
    CasBoutEnBout c = enAttente(v, depenseAilleurs);
    c.options.programme = MAGASIN_PANNE_BINAIRE;
    // Le deuxième accès au registre est la relecture de l'identification.
    c.options.environnement = {{"MAGASIN_PANNE", "open:donnee/client.txt:EACCES:2"}};
    jouer({c});
}

// Le responsable suspend, ajoute ou supprime le client pendant que la caisse attend.
TEST(CaisseEnAttente, ClientChangeParLeResponsable) {
    const auto responsable = [](const std::string& gestion, const std::string& apres) -> Pendant {
        return [=](const fs::path& dossier) { autreTerminal(dossier, ENTRE + gestion, apres); };
    };
    const std::vector<Fichier> fichiers = {
        {ARTICLES, CATALOGUE}, {CLIENTS, REGISTRE}, {MDP, MDP_EXEMPLE}};
    const std::string sansLe2 = "1 0.00 0\n3 5.00 0\n";
    // Le client 2 recréé ensuite : une autre caisse l'ouvre, la visite refusée de la
    // caisse en attente ne le tient plus.
    const Pendant recree = [&](const fs::path& dossier) {
        ecrireRegistre(dossier, sansLe2 + "2 20.00 0\n");
        const Execution r = executer(dossier, "2\n2\n0\n1\n1\n9\n");
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU_CLIENT + INVITE_MENU +
                                aPayer("0.00") + AU_REVOIR);
    };
    jouer({
        {.nom = "suspendu pendant l'attente : refusé, statut 1",
         .fichiers = fichiers,
         .entree = "2\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + SUSPENDU,
         .statut = 1,
         .apres = {{CLIENTS, "1 0.00 0\n2 20.00 1\n3 5.00 0\n"}},
         .options = {.etapes = {{.attendu = INVITE_NUMERO,
                                 .envoi = "2\n",
                                 .agir = responsable("9\n2\n0\n12\n",
                                                     "1 0.00 0\n2 20.00 1\n3 5.00 0\n")}}}},
        {.nom = "ajouté pendant l'attente : servi, le registre chargé ne l'avait pas",
         .fichiers = fichiers,
         .entree = "2\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + REGLAGES + MENU_CLIENT + INVITE_MENU +
                   aPayer("0.00") + AU_REVOIR,
         .apres = {{CLIENTS, REGISTRE + "4 0.00 0\n"}},
         .options = {.etapes = {{.attendu = INVITE_NUMERO,
                                 .envoi = "4\n0\n1\n1\n9\n",
                                 .agir = responsable("8\n4\n12\n", REGISTRE + "4 0.00 0\n")}}}},
        {.nom = "supprimé pendant l'attente : numéro redemandé",
         .fichiers = fichiers,
         .entree = "2\n",
         .sortie = DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO + REGLAGES + MENU_CLIENT +
                   INVITE_MENU + aPayer("0.00") + AU_REVOIR,
         .apres = {{CLIENTS, sansLe2 + "2 20.00 0\n"}},
         .options =
             {.etapes = {{.attendu = INVITE_NUMERO,
                          .envoi = "2\n",
                          .agir = responsable("10\n2\n0\n12\n", sansLe2)},
                         {.attendu = ERREUR_NUMERO, .envoi = "3\n0\n1\n1\n9\n", .agir = recree}}}},
    });
}

// Une ligne de client ne change pas de mains pendant sa visite. La caisse tient le
// client 2 ouvert, un article ajouté (+1.00) ; le responsable, pendant ce temps, le
// supprime ou le remplace par un nouveau client 2 : sa ligne reste telle quelle,
// il le dit, statut 3, et le reste de sa sauvegarde se fait. La caisse enregistre
// ensuite son crédit sur la ligne restée. Remplacée sans le responsable, la caisse
// ne donne pas son crédit au nouveau client : elle le dit, statut 3.
TEST(CaisseEnAttente, LeClientEnVisiteNeChangePasDeMains) {
    const Recap un{"10 ", A10, "1", "2.00", "3.00", "10.00", "21.00", "97.00", "98.00"};
    const std::string enVisite = "Client 2 en visite sur un autre terminal : ";
    const std::string suppression =
        enVisite +
        "sa suppression n'est pas enregistrée, sa ligne reste telle quelle. À faire par le "
        "responsable : supprimer le client 2 (choix 10) une fois sa visite finie.\n";
    const std::string remplacement =
        enVisite +
        "son remplacement par un nouveau client 2 n'est pas enregistré, sa ligne reste telle "
        "quelle. À faire par le responsable : le supprimer (choix 10) et le recréer (choix 8) une "
        "fois sa "
        "visite finie.\n";
    // Le responsable joue `gestion` jusqu'au bout : statut 3 (0 sans `erreur`),
    // `erreur`, et le registre est alors `apres`.
    const auto responsable = [](std::string gestion, std::string erreur,
                                std::string apres) -> Pendant {
        return [=](const fs::path& dossier) {
            const Execution r = executer(dossier, ENTRE + gestion);
            EXPECT_EQ(r.statut, erreur.empty() ? 0 : 3) << gestion;
            EXPECT_EQ(r.erreur, erreur) << gestion;
            std::ifstream flux(dossier / CLIENTS, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(flux), {}), apres) << gestion;
        };
    };
    const std::string credite = "1 0.00 0\n2 21.00 0\n3 5.00 0\n";
    struct Cas {
        std::string nom;
        Pendant pendant;
        std::string reecrit;
        std::string erreur{};
        int statut = 0;
    };
    const Cas tables[] = {
        {"supprimé par le responsable", responsable("10\n2\n0\n12\n", suppression, REGISTRE),
         credite},
        {"supprimé puis recréé par le responsable",
         responsable("10\n2\n0\n8\n2\n12\n", remplacement, REGISTRE), credite},
        // Le reste de la sauvegarde du responsable se fait : le client 3 est supprimé.
        {"recréé, un autre supprimé : seul le client en visite reste",
         responsable("10\n2\n0\n8\n2\n10\n3\n0\n12\n", remplacement, "1 0.00 0\n2 20.00 0\n"),
         "1 0.00 0\n2 21.00 0\n"},
        // Suspendre n'est ni supprimer ni remplacer : enregistré, la visite finit.
        {"suspendu par le responsable",
         responsable("9\n2\n0\n12\n", "", "1 0.00 0\n2 20.00 1\n3 5.00 0\n"),
         "1 0.00 0\n2 21.00 1\n3 5.00 0\n"},
        // Ce qu'un responsable sans cette règle, ou une main, aurait fait.
        {"remplacé dans le fichier : la caisse ne crédite pas le nouveau client",
         [](const fs::path& dossier) { ecrireRegistre(dossier, "1 0.00 0\n3 5.00 0\n2 0.00 0\n"); },
         "1 0.00 0\n3 5.00 0\n2 0.00 0\n",
         "Client 2 : sa ligne a été remplacée depuis un autre terminal pendant cette visite "
         "(cagnotte 0.00 au lieu de 20.00) ; elle reste telle quelle. À faire par le responsable : "
         "voir avec le client.\nNon enregistré : client 2, cagnotte +1.00.\n",
         3},
    };
    std::vector<CasBoutEnBout> cas;
    for (const Cas& t : tables) {
        CasBoutEnBout c = casVisite({.nom = t.nom,
                                     .clients = REGISTRE,
                                     .numero = "2",
                                     .catalogue = CATALOGUE,
                                     .reglages = LARGES,
                                     .choix = {ajout(un)},
                                     .fin = caisse(aPayer("10.00")),
                                     .reecrit = t.reecrit});
        ASSERT_TRUE(c.entree.ends_with("9\n"));
        c.entree.resize(c.entree.size() - 2);
        c.fichiers.push_back({MDP, MDP_EXEMPLE});
        c.options.etapes = {{.attendu = "Charge restante", .envoi = "9\n", .agir = t.pendant}};
        // La caisse est la visite jouée ici : ce qu'elle rapporte, le client le voit.
        c.erreur = aLaCaisse(t.erreur);
        c.statut = t.statut;
        cas.push_back(c);
    }
    jouer(cas);
}

}  // namespace
