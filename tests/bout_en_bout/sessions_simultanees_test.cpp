// Bout en bout, plusieurs sessions sur un même dossier donnee/ : une session
// tenue ouverte pendant que d'autres chargent, changent et sauvegardent, puis
// sauvegarde à son tour. Rien de ce qu'une session a sauvegardé ne se perd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bout_en_bout.h"
#include "magasin_panne.h"
#include "textes.h"

namespace {

namespace fs = std::filesystem;

const std::string CATALOGUE =
    "\t 101\t  35.00\t 25.00\t 8.90\n"
    "\t 102\t  25.00\t 40.00\t 6.50\n"
    "\t 103\t  12.00\t 45.00\t 29.90\n";
const std::string REGISTRE = "1 0.00 0\n2 12.50 0\n4 37.80 0\n";

// Une session jouée jusqu'au bout pendant qu'une autre attend ; elle doit finir
// normalement, sans rien dire sur l'erreur standard.
void jouerPendant(const fs::path& dossier, const std::string& entree,
                  const std::vector<Etape>& etapes = {}) {
    OptionsExecution options;
    options.etapes = etapes;
    const Execution r = executer(dossier, entree, options);
    EXPECT_EQ(r.statut, 0) << entree << r.sortie;
    EXPECT_EQ(r.erreur, "") << entree;
    EXPECT_NE(r.sortie.find(AU_REVOIR), std::string::npos) << entree;
}

// Une visite sans budget, limites larges, qui ajoute `ref` × `quantite`.
std::string achat(int client, int ref, int quantite) {
    return "2\n" + std::to_string(client) + "\n0\n1000\n1000\n2\n" + std::to_string(ref) + "\n" +
           std::to_string(quantite) + "\n";
}

// Le responsable se connecte et attend au menu. Pendant ce temps :
// - une visite du client 1 achète 101 × 10 (crédit 8.90) et attend au menu ;
//   pendant qu'elle attend, une visite du client 2 achète 102 × 4 (2.60) et
//   sauvegarde, et une visite du client 4 (37.80) achète 103 (2.99), avec un
//   budget de 10, et paie les 19.90 de dépassement par sa cagnotte ;
// - la visite du client 1 sauvegarde.
// Puis le responsable ajoute le client 55, suspend le client 2 et sauvegarde.
TEST(SessionsSimultanees, RienNeSePerd) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    d.ecrire(MDP, MDP_EXEMPLE);
    const auto autresVisites = [](const fs::path& dossier) {
        jouerPendant(dossier, achat(2, 102, 4) + "9\n");
        jouerPendant(dossier, "2\n4\n1\n10\n1000\n1000\n2\n103\n1\n9\n1\n19.90\n");
    };
    const auto premiereVisite = [&](const fs::path& dossier) {
        jouerPendant(dossier, achat(1, 101, 10),
                     {{.attendu = "Charge restante", .envoi = "9\n", .agir = autresVisites}});
    };
    OptionsExecution responsable;
    responsable.etapes = {
        {.attendu = INVITE_MENU, .envoi = "8\n55\n9\n2\n0\n12\n", .agir = premiereVisite}};
    const Execution r = executer(d.chemin, ENTRE, responsable);
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(d.lire(CLIENTS), "1 8.90 0\n2 15.10 1\n4 20.89 0\n55 0.00 0\n");
    EXPECT_EQ(d.lire(ARTICLES), CATALOGUE);
    EXPECT_EQ(d.contenuDonnee(),
              (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
}

// Ce que la sauvegarde ne peut appliquer au fichier tel qu'une autre session l'a
// laissé est dit sur l'erreur standard ; la ligne du fichier reste telle quelle.
TEST(SessionsSimultanees, CeQuiNePeutSAppliquerEstSignale) {
    const std::string cent = lignesClients(1, 100);
    const std::string abime = "1 0.00 0\n2 12.50 0\n4 37.80 0\nabîmé\n";
    const std::string TUBE = "<tube nommé>";
    const std::string SUPPRIME = "<supprimé>";
    // Des lignes après l'abîme : relu, le registre en perdrait.
    const std::string virgule = "1 0.00 0\n2 12.50 0\n\n4 12,50 0\n5 1.00 0\n6 2.00 1\n";
    const std::string nul = std::string("1 0.00 0\n2 \0 0\n4 37.80 0\n", 25);
    // Par ajout : g++ 12 en -O3 voit à tort un recouvrement dans « "\n" + std::string ».
    std::string centUn = "\n";
    centUn += lignesClients(1, 101);
    const std::string PERDU_4 = "Non enregistré : client 4, cagnotte +2.99.\n";
    struct Cas {
        std::string nom;
        std::string chargé;    // le registre au lancement
        std::string entree;    // jusqu'à l'attente
        std::string attendu;   // un texte qui paraît une fois les fichiers chargés
        std::string ailleurs;  // le registre qu'un autre terminal écrit alors
        std::string suite;     // la fin de la session
        std::string erreur;
        int statut;
        std::string registre;  // après la sauvegarde
        std::optional<std::string> finSortie{};
    } cas[] = {
        {"client supprimé pendant sa visite : statut 3", REGISTRE, achat(4, 103, 1),
         "Charge restante", "1 0.00 0\n2 12.50 0\n", "9\n",
         "Client 4 supprimé depuis un autre terminal ; non enregistré : cagnotte +2.99. Pour le "
         "garder, à faire par le responsable : recréer le client 4 (choix 8) et reporter ce "
         "changement dans "
         "donnee/client.txt.\n",
         3, "1 0.00 0\n2 12.50 0\n"},
        // Relu à 0 ligne, il n'est pas illisible : la visite ne le remplit pas des siennes.
        {"registre vidé pendant la visite", REGISTRE, achat(4, 103, 1), "Charge restante", "",
         "9\n",
         "Client 4 supprimé depuis un autre terminal ; non enregistré : cagnotte +2.99. Pour le "
         "garder, à faire par le responsable : recréer le client 4 (choix 8) et reporter ce "
         "changement dans "
         "donnee/client.txt.\n",
         3, ""},
        {"client ajouté des deux côtés : statut 3", REGISTRE, ENTRE + "8\n7\n", Q_NOUVEAU_CLIENT,
         REGISTRE + "7 3.00 1\n", "12\n",
         "Client 7 créé aussi depuis un autre terminal, dont la ligne est gardée ; non enregistré "
         ": cagnotte 0.00, état 0. À faire par le responsable : vérifier le client 7 (choix 3).\n",
         3, REGISTRE + "7 3.00 1\n"},
        {"plus de 100 lignes : les premières, statut 3", REGISTRE, ENTRE + "8\n101\n",
         Q_NOUVEAU_CLIENT, cent, "12\n",
         "Registre plein (100 clients) ; non enregistré : client 101, cagnotte 0.00, état 0. À "
         "faire par le responsable : supprimer un client (choix 10), puis recréer le client 101 "
         "(choix 8).\n",
         3, cent},
        // Un abîme nouveau : écrire ce qui se relit perdrait les lignes d'après.
        {"registre abîmé pendant la visite : rien d'écrit", REGISTRE, achat(4, 103, 1),
         "Charge restante", abime, "9\n",
         nonRelu(CLIENTS, "ligne 4 : enregistrement illisible") + PERDU_4, 3, abime},
        {"une cagnotte à virgule au milieu : aucune ligne perdue", REGISTRE, achat(4, 103, 1),
         "Charge restante", virgule, "9\n",
         nonRelu(CLIENTS, "ligne 4 : enregistrement illisible") + PERDU_4, 3, virgule},
        {"un octet nul au milieu : aucune ligne perdue", REGISTRE, achat(4, 103, 1),
         "Charge restante", nul, "9\n",
         nonRelu(CLIENTS, "ligne 2 : enregistrement illisible") + PERDU_4, 3, nul},
        {"le responsable, registre abîmé pendant sa visite : rien d'écrit", REGISTRE,
         ENTRE + "8\n7\n", Q_NOUVEAU_CLIENT, virgule, "12\n",
         nonRelu(CLIENTS, "ligne 4 : enregistrement illisible") +
             "Non enregistré : client 7 ajouté (cagnotte 0.00, état 0).\n",
         3, virgule, "Sauvegarde des articles effectuée.\n" + AU_REVOIR},
        {"plus de 100 lignes à la relecture : rien d'écrit", REGISTRE, achat(4, 103, 1),
         "Charge restante", centUn, "9\n",
         nonRelu(CLIENTS, "ligne 102 : plus de 100 enregistrements") + PERDU_4, 3, centUn},
        // Lu en partie au chargement : s'il se relit jusqu'au même endroit, il
        // s'écrit de ce qui a été lu, suivi tel quel de ce qui ne l'a pas été, sans
        // copie ; plus tôt, c'est un abîme nouveau.
        {"registre lu en partie, relu au même endroit : écrit, la suite gardée", abime,
         achat(4, 103, 1), "Charge restante", abime, "9\n", aLaCaisse(illisible(CLIENTS, 4)), 0,
         "1 0.00 0\n2 12.50 0\n4 40.79 0\nabîmé\n"},
        {"le responsable, registre lu en partie, relu au même endroit : écrit, la suite gardée",
         abime, ENTRE + "8\n7\n", Q_NOUVEAU_CLIENT, abime, "12\n", illisible(CLIENTS, 4), 0,
         "1 0.00 0\n2 12.50 0\n4 37.80 0\n7 0.00 0\nabîmé\n"},
        {"registre lu en partie, abîmé plus tôt pendant la visite : rien d'écrit", abime,
         achat(4, 103, 1), "Charge restante", nul, "9\n",
         aLaCaisse(illisible(CLIENTS, 4)) + nonRelu(CLIENTS, "ligne 2 : enregistrement illisible") +
             PERDU_4,
         3, nul},
        {"registre lu en partie, réparé pendant la visite : pas de copie", abime, achat(4, 103, 1),
         "Charge restante", REGISTRE + "5 1.00 0\n", "9\n", aLaCaisse(illisible(CLIENTS, 4)), 0,
         "1 0.00 0\n2 12.50 0\n4 40.79 0\n5 1.00 0\n"},
        // Disparu, il est réécrit de la visite seule, et la sauvegarde le dit.
        {"registre supprimé pendant la visite : réécrit, statut 3", REGISTRE, achat(4, 103, 1),
         "Charge restante", SUPPRIME, "9\n", disparu(CLIENTS), 3,
         "1 0.00 0\n2 12.50 0\n4 40.79 0\n"},
        {"registre lu en partie, supprimé pendant la visite : réécrit, statut 3", abime,
         achat(4, 103, 1), "Charge restante", SUPPRIME, "9\n",
         aLaCaisse(illisible(CLIENTS, 4)) + disparu(CLIENTS), 3,
         "1 0.00 0\n2 12.50 0\n4 40.79 0\n"},
        {"registre remplacé par un tube pendant la visite : rien d'écrit, ni copie", REGISTRE,
         achat(4, 103, 1), "Charge restante", TUBE, "9\n",
         nonRelu(CLIENTS, "pas un fichier ordinaire") +
             "Non enregistré : client 4, cagnotte +2.99.\n",
         3, TUBE},
        {"client supprimé ici, changé ailleurs : la suppression l'emporte, statut 0", REGISTRE,
         ENTRE + "10\n4\n0\n", clientSupprime("4"), "1 0.00 0\n2 12.50 0\n4 40.79 1\n", "12\n",
         "Client 4 changé depuis un autre terminal, supprimé sur ce terminal ; la suppression "
         "l'emporte ; non enregistré : cagnotte +2.99, état 1. Pour le garder, à faire par le "
         "responsable : recréer le "
         "client 4 (choix 8) et reporter ce changement dans donnee/client.txt.\n",
         0, "1 0.00 0\n2 12.50 0\n"},
        {"client supprimé des deux côtés : statut 0", REGISTRE, ENTRE + "10\n4\n0\n",
         clientSupprime("4"), "1 0.00 0\n2 12.50 0\n", "12\n", "", 0, "1 0.00 0\n2 12.50 0\n"},
        {"client ajouté des deux côtés à l'identique : une fois, statut 0", REGISTRE,
         ENTRE + "8\n7\n", Q_NOUVEAU_CLIENT, REGISTRE + "7 0.00 0\n", "12\n", "", 0,
         REGISTRE + "7 0.00 0\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        d.ecrire(ARTICLES, CATALOGUE);
        d.ecrire(CLIENTS, c.chargé);
        d.ecrire(MDP, MDP_EXEMPLE);
        OptionsExecution options;
        options.etapes = {{.attendu = c.attendu, .envoi = c.suite, .agir = [&](const fs::path&) {
                               if (c.ailleurs != TUBE && c.ailleurs != SUPPRIME)
                                   return d.ecrire(CLIENTS, c.ailleurs);
                               fs::remove(d.chemin / CLIENTS);
                               if (c.ailleurs == SUPPRIME) return;
                               ASSERT_EQ(mkfifo((d.chemin / CLIENTS).c_str(), 0644), 0);
                           }}};
        const Execution r = executer(d.chemin, c.entree, options);
        EXPECT_EQ(r.statut, c.statut);
        // À la caisse, une sauvegarde incomplète l'est devant le client.
        const bool caisseIncomplete = c.entree.rfind("2\n", 0) == 0 && c.statut == 3;
        EXPECT_EQ(r.erreur, caisseIncomplete ? aLaCaisse(c.erreur) : c.erreur);
        if (c.registre == TUBE) {
            EXPECT_TRUE(fs::is_fifo(d.chemin / CLIENTS));
        } else {
            EXPECT_EQ(d.lire(CLIENTS), c.registre);
        }
        EXPECT_EQ(d.contenuDonnee(),
                  (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
        if (c.finSortie) {
            EXPECT_EQ(
                r.sortie.substr(r.sortie.size() - std::min(r.sortie.size(), c.finSortie->size())),
                *c.finSortie);
        }
    }
}

// Au choix 12, chaque fichier se décide seul : le catalogue abîmé pendant la
// visite n'est pas écrit, le registre l'est, et seul lui est annoncé ; disparu,
// le catalogue est réécrit de la visite, mais la sauvegarde n'est pas complète.
TEST(SessionsSimultanees, LeCatalogueSeDecideSansLeRegistre) {
    const std::string abime = CATALOGUE + "\t 104\t  1.00\t 2,00\t 3.00\n\t 105\t 1 1 1\n";
    const std::string ajout109 = "\t 109\t  1.00\t 2.00\t 3.00\n";
    const struct {
        std::string nom;
        std::optional<std::string> ailleurs;  // le catalogue qu'un autre terminal laisse
        std::string erreur, finSortie, catalogue;
    } cas[] = {
        {"catalogue abîmé", abime,
         nonRelu(ARTICLES, "ligne 4 : enregistrement illisible") +
             "Non enregistré : article 109 ajouté (poids 1.00, volume 2.00, prix 3.00).\n",
         "Sauvegarde des clients effectuée.\n" + AU_REVOIR, abime},
        {"catalogue disparu", std::nullopt, disparu(ARTICLES),
         "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n" + AU_REVOIR,
         CATALOGUE + ajout109},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        d.ecrire(ARTICLES, CATALOGUE);
        d.ecrire(CLIENTS, REGISTRE);
        d.ecrire(MDP, MDP_EXEMPLE);
        OptionsExecution options;
        options.etapes = {
            {.attendu = Q_NOUVEAU_CLIENT, .envoi = "12\n", .agir = [&](const fs::path&) {
                 if (c.ailleurs) return d.ecrire(ARTICLES, *c.ailleurs);
                 fs::remove(d.chemin / ARTICLES);
             }}};
        const Execution r = executer(d.chemin, ENTRE + "5\n109\n1\n2\n3\n8\n7\n", options);
        EXPECT_EQ(r.statut, 3);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(r.sortie.substr(r.sortie.rfind(INVITE_MENU)), INVITE_MENU + c.finSortie);
        EXPECT_EQ(d.lire(ARTICLES), c.catalogue);
        EXPECT_EQ(d.lire(CLIENTS), REGISTRE + "7 0.00 0\n");
        EXPECT_EQ(d.contenuDonnee(),
                  (std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"}));
    }
}

// Deux responsables changent le même prix : celui qui sauvegarde en dernier
// l'emporte, et dit quelle valeur il remplace.
TEST(SessionsSimultanees, UnChampChangeDesDeuxCotesEstSignale) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    d.ecrire(MDP, MDP_EXEMPLE);
    const std::string modifier101 = "7\n101\n35\n25\n";
    OptionsExecution options;
    options.etapes = {
        {.attendu = Q_NOUVEAU_CLIENT, .envoi = "6.75\n12\n", .agir = [&](const fs::path& dossier) {
             jouerPendant(dossier, ENTRE + modifier101 + "7\n12\n");
         }}};
    const Execution r = executer(d.chemin, ENTRE + "8\n55\n" + modifier101, options);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur,
              "Article 101 : prix changé aussi depuis un autre terminal ; 6.75 (ce terminal) "
              "remplace 7.00. À faire par le responsable : vérifier l'article 101 (choix 2).\n");
    EXPECT_EQ(d.lire(ARTICLES),
              "\t 101\t  35.00\t 25.00\t 6.75\n" + CATALOGUE.substr(CATALOGUE.find("\t 102")));
}

// Le fichier des verrous est un format que partagent tous les terminaux, d'une
// machine à l'autre : l'octet 0 pour les sauvegardes, n pour la visite du client
// n > 0 (sous 2^31, que tout gestionnaire de verrous accepte), 2^32 + n pour 0 et
// les négatifs. Le test tient l'un d'eux comme un autre terminal le ferait ;
// fermer le descripteur le rend.
constexpr off_t OCTET_SAUVEGARDE = 0;
off_t octetDuClient(int32_t n) { return n > 0 ? n : (off_t{1} << 32) + n; }

int tenirVerrou(const fs::path& dossier, off_t octet) {
    const int fd = open((dossier / "donnee/.verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_start = octet;
    verrou.l_len = 1;
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &verrou), 0) << "verrou de l'octet " << octet;
    return fd;
}

const std::string DEJA_EN_VISITE = "Le client 2 est déjà en visite sur un autre terminal.\n";

// Un client n'a qu'une visite à la fois, sur n'importe quel terminal : la seconde
// est redemandée comme un numéro inconnu. Le verrou est au client, pas au
// registre : un autre client entre ; et il part avec le processus, même tué.
TEST(SessionsSimultanees, UneVisiteParClient) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    const auto secondeVisite = [](const fs::path& dossier) {
        const Execution r = executer(dossier, "2\n2\n2\n4\n0\n1\n1\n9\n");
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.erreur, "");
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + DEJA_EN_VISITE + ERREUR_NUMERO +
                                DEJA_EN_VISITE + ERREUR_NUMERO + REGLAGES + MENU_CLIENT +
                                INVITE_MENU + "Prix total à payer: 0.00 euros\n" + AU_REVOIR);
    };
    OptionsExecution premiere;
    premiere.etapes = {{.attendu = INVITE_MENU, .agir = secondeVisite},
                       {.attendu = "", .signal = SIGKILL}};
    const Execution tuee = executer(d.chemin, "2\n2\n0\n1\n1\n", premiere);
    EXPECT_EQ(tuee.statut, 128 + SIGKILL);
    // Le processus tué, le verrou est rendu aussitôt.
    const Execution apres = executer(d.chemin, "2\n2\n0\n1\n1\n9\n");
    EXPECT_EQ(apres.statut, 0);
    EXPECT_EQ(apres.sortie.find("déjà en visite"), std::string::npos);
    EXPECT_EQ(d.lire(CLIENTS), REGISTRE);
    // Créé au premier verrou, vide, avec les droits d'un nouveau fichier ; jamais supprimé.
    const mode_t masque = umask(0);
    umask(masque);
    EXPECT_EQ(droits(d.chemin / "donnee/.verrou"), 0666u & ~masque);
    EXPECT_EQ(d.lire("donnee/.verrou"), "");
}

// Chaque numéro a son octet : tenu, ce client est dit en visite, et le client
// voisin entre. Un numéro qu'aucun client ne porte n'est jamais dit en visite,
// même quand un autre terminal, où l'on vient de le taper, tient son octet.
TEST(SessionsSimultanees, ChaqueNumeroASonOctet) {
    const struct {
        int32_t tenu, voisin;
    } cas[] = {{1, 2}, {2, 1},           {2147483647, 2147483646},
               {0, 1}, {-1, 2147483647}, {-2147483648, 2147483647}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tenu);
        DossierTemporaire d;
        d.ecrire(ARTICLES, CATALOGUE);
        d.ecrire(CLIENTS,
                 std::to_string(c.tenu) + " 1.00 0\n" + std::to_string(c.voisin) + " 2.00 0\n");
        const int verrou = tenirVerrou(d.chemin, octetDuClient(c.tenu));
        const Execution r = executer(d.chemin, "2\n" + std::to_string(c.tenu) + "\n" +
                                                   std::to_string(c.voisin) + "\n0\n1\n1\n9\n");
        close(verrou);
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.erreur, "");
        EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + "Le client " + std::to_string(c.tenu) +
                                " est déjà en visite sur un autre terminal.\n" + ERREUR_NUMERO +
                                REGLAGES + MENU_CLIENT + INVITE_MENU +
                                "Prix total à payer: 0.00 euros\n" + AU_REVOIR);
    }
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    const int verrou = tenirVerrou(d.chemin, octetDuClient(987654));
    const Execution r = executer(d.chemin, "2\n987654\n");
    close(verrou);
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO);
    EXPECT_EQ(d.lire(CLIENTS), REGISTRE);
}

// Vrai si un autre que le test tient l'octet `octet` du fichier des verrous.
bool tenuAilleurs(const fs::path& dossier, off_t octet) {
    const int fd = open((dossier / "donnee/.verrou").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock question {};
    question.l_type = F_WRLCK;
    question.l_whence = SEEK_SET;
    question.l_start = octet;
    question.l_len = 1;
    const bool tenu = fcntl(fd, F_OFD_GETLK, &question) == 0 && question.l_type != F_UNLCK;
    close(fd);
    return tenu;
}

// Deux caisses tapent le même numéro inconnu au même moment : la première, arrêtée
// (MAGASIN_ARRETER) pendant qu'elle tient son verrou et relit le registre, la
// seconde est servie entre-temps. Aucune des deux ne le dit « en visite ».
TEST(SessionsSimultanees, DeuxCaissesSurUnMemeNumeroInconnu) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    OptionsExecution premiere = sousPannes({{"MAGASIN_ARRETER", "open:donnee/client.txt:2"}});
    // Rien n'est encore affiché : la sortie n'est vidée qu'avant de lire l'entrée.
    premiere.etapes = {
        {.attendu = "",
         .agir =
             [](const fs::path& dossier) {
                 for (int essai = 0; essai < 20000 && !tenuAilleurs(dossier, 987654); ++essai)
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 ASSERT_TRUE(tenuAilleurs(dossier, 987654));
                 const Execution seconde = executer(dossier, "2\n987654\n");
                 EXPECT_EQ(seconde.statut, 2);
                 EXPECT_EQ(seconde.sortie, DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO);
             }},
        {.attendu = "", .signal = SIGCONT}};
    const Execution r = executer(d.chemin, "2\n987654\n", premiere);
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO);
    EXPECT_EQ(d.lire(CLIENTS), REGISTRE);
}

// Un client en visite ailleurs n'empêche ni le responsable d'entrer ni de
// sauvegarder ; un suspendu en visite ailleurs est dit en visite, pas suspendu.
TEST(SessionsSimultanees, LeVerrouDUneVisitePrecedeLEtat) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, "2 1 1\n");
    d.ecrire(MDP, MDP_EXEMPLE);
    const int verrou = tenirVerrou(d.chemin, octetDuClient(2));
    const Execution client = executer(d.chemin, "2\n2\n");
    EXPECT_EQ(client.statut, 2);
    EXPECT_EQ(client.sortie, DEBUT_CLIENT + INVITE_NUMERO + DEJA_EN_VISITE + ERREUR_NUMERO);
    const Execution responsable = executer(d.chemin, ENTRE + "12\n");
    EXPECT_EQ(responsable.statut, 0);
    EXPECT_EQ(responsable.erreur, "");
    close(verrou);
    EXPECT_EQ(executer(d.chemin, "2\n2\n").statut, 1);  // libre : le client est suspendu
}

// Une sauvegarde qui attend un autre terminal a d'abord rendu visible ce qu'elle a
// écrit, puis le dit au bout d'une seconde, et se fait dès le verrou rendu.
TEST(SessionsSimultanees, UneSauvegardeAttendLeVerrou) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    int verrou = tenirVerrou(d.chemin, OCTET_SAUVEGARDE);
    OptionsExecution options;
    const std::string caisse = INVITE_MENU + "Prix total à payer: 8.90 euros\n";
    options.etapes = {{.attendu = caisse, .pasEncore = ATTENTE},
                      {.attendu = ATTENTE, .agir = [&](const fs::path&) {
                           // Rien n'est encore écrit pendant l'attente.
                           EXPECT_EQ(d.lire(CLIENTS), REGISTRE);
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, achat(1, 101, 1) + "9\n", options);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie.substr(r.sortie.rfind(caisse)), caisse + ATTENTE + AU_REVOIR);
    EXPECT_EQ(d.lire(CLIENTS), "1 0.89 0\n2 12.50 0\n4 37.80 0\n");
}

// Attendre le verrou une demi-seconde ne se dit pas : seule une attente de plus
// d'une seconde semblerait figer le terminal.
TEST(SessionsSimultanees, UneAttenteCourteNeSeDitPas) {
    DossierTemporaire d;
    d.ecrire(ARTICLES, CATALOGUE);
    d.ecrire(CLIENTS, REGISTRE);
    const int verrou = tenirVerrou(d.chemin, OCTET_SAUVEGARDE);
    OptionsExecution options;
    const std::string caisse = INVITE_MENU + "Prix total à payer: 8.90 euros\n";
    // La caisse paraît quand l'attente commence : la sortie est vidée avant d'attendre.
    options.etapes = {{.attendu = caisse, .agir = [&](const fs::path&) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(500));
                           close(verrou);
                       }}};
    const Execution r = executer(d.chemin, achat(1, 101, 1) + "9\n", options);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie.substr(r.sortie.rfind(caisse)), caisse + AU_REVOIR);
    EXPECT_EQ(d.lire(CLIENTS), "1 0.89 0\n2 12.50 0\n4 37.80 0\n");
}

// Le fichier des verrous, que tous les terminaux ouvrent, a les droits d'un
// nouveau fichier : 0666 moins le masque de qui le crée.
TEST(SessionsSimultanees, LeFichierDesVerrousSuitLeMasque) {
    const std::pair<mode_t, unsigned> masques[] = {{0, 0666}, {002, 0664}, {077, 0600}};
    for (const auto& [masque, attendu] : masques) {
        DossierTemporaire d;
        d.ecrire(ARTICLES, CATALOGUE);
        d.ecrire(CLIENTS, REGISTRE);
        const mode_t avant = umask(masque);  // hérité par le programme
        const Execution r = executer(d.chemin, "2\n2\n0\n1\n1\n9\n");
        umask(avant);
        EXPECT_EQ(r.statut, 0) << "masque " << masque;
        EXPECT_EQ(droits(d.chemin / "donnee/.verrou"), attendu) << "masque " << masque;
    }
}

// Une fusion incomplète n'empêche pas d'écrire le reste : le fichier écrit est
// annoncé, et le statut 3 dit ce qui manque.
TEST(SessionsSimultanees, UnFichierEcritMalgreUnConflitEstAnnonce) {
    const std::string conflit =
        "Client 7 créé aussi depuis un autre terminal, dont la ligne est gardée ; non "
        "enregistré : cagnotte 0.00, état 0. À faire par le responsable : vérifier le client 7 "
        "(choix 3).\n";
    const struct {
        std::string nom, panne, erreur, annonces;
    } cas[] = {
        {"écrit", "", conflit,
         "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n"},
        // Le temporaire ne s'écrit pas : rien n'est annoncé du registre.
        {"le temporaire ne s'écrit pas", "write:donnee/client.txt.tmp:ENOSPC",
         conflit + "donnee/client.txt: No space left on device\n"
                   "Non enregistré : client 7 ajouté (cagnotte 0.00, état 0).\n",
         "Sauvegarde des articles effectuée.\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        DossierTemporaire d;
        d.ecrire(ARTICLES, CATALOGUE);
        d.ecrire(CLIENTS, REGISTRE);
        d.ecrire(MDP, MDP_EXEMPLE);
        OptionsExecution options;
        if (!c.panne.empty()) {
            options.programme = MAGASIN_PANNE_BINAIRE;
            options.environnement = {{"MAGASIN_PANNE", c.panne}};
        }
        options.etapes = {
            {.attendu = Q_NOUVEAU_CLIENT, .envoi = "12\n", .agir = [&](const fs::path&) {
                 d.ecrire(CLIENTS, REGISTRE + "7 3.00 1\n");
             }}};
        const Execution r = executer(d.chemin, ENTRE + "8\n7\n", options);
        EXPECT_EQ(r.statut, 3);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(r.sortie.substr(r.sortie.rfind(INVITE_MENU)),
                  INVITE_MENU + c.annonces + AU_REVOIR);
        EXPECT_EQ(d.lire(CLIENTS), REGISTRE + "7 3.00 1\n");
    }
}

}  // namespace
