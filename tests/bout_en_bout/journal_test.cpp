// Le journal du système : chaque programme est lancé avec un /dev/log à lui, une
// socket du test, et le test lit ce qu'elle a reçu. Il faut pour cela un espace de
// montage à soi (root) : sinon ces tests sont sautés.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.h"
#include "magasin_admin.h"
#include "processus.h"
#include "textes.h"

namespace {

sockaddr_un adresseDe(const std::string& chemin) {
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::strncpy(adresse.sun_path, chemin.c_str(), sizeof adresse.sun_path - 1);
    return adresse;
}

// Un message reçu : sa priorité (« <13> »), le terminal qu'il nomme, son texte.
struct Message {
    std::string priorite;
    std::string terminal;
    std::string texte;
};

// La socket du journal, liée dans un dossier à elle, que personne d'autre n'écoute.
struct JournalDeTest {
    DossierTemporaire dossier;
    std::string chemin = (dossier.chemin / "log").string();
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    JournalDeTest() {
        const sockaddr_un adresse = adresseDe(chemin);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0)
            std::abort();
    }
    ~JournalDeTest() { close(fd); }
    JournalDeTest(const JournalDeTest&) = delete;
    JournalDeTest& operator=(const JournalDeTest&) = delete;

    // Les messages reçus depuis le dernier appel. L'en-tête de syslog(3) est
    // vérifié : « <priorité>Mmm jj hh:mm:ss magasin[pid]: ».
    std::vector<Message> lus() const {
        std::vector<Message> messages;
        char tampon[65536];
        for (ssize_t n; (n = recv(fd, tampon, sizeof tampon, MSG_DONTWAIT)) > 0;) {
            const std::string brut(tampon, static_cast<size_t>(n));
            const size_t fin = brut.find('>');
            const size_t nom = brut.find(" magasin[");
            const size_t apres = brut.find("]: ");
            const size_t terminal = apres == std::string::npos ? apres : brut.find(": ", apres + 3);
            const bool enTete = brut[0] == '<' && fin != std::string::npos && nom == fin + 16 &&
                                terminal != std::string::npos;
            EXPECT_TRUE(enTete) << brut;
            if (!enTete) continue;
            messages.push_back({brut.substr(0, fin + 1),
                                brut.substr(apres + 3, terminal - apres - 3),
                                brut.substr(terminal + 2)});
        }
        return messages;
    }

    // lus(), chacun réduit à « <priorité> texte », tous écrits sans terminal.
    std::vector<std::string> textes() const {
        std::vector<std::string> resultat;
        for (const Message& m : lus()) {
            EXPECT_EQ(m.terminal, "sans terminal") << m.texte;
            resultat.push_back(m.priorite + " " + m.texte);
        }
        return resultat;
    }
};

std::string contenuDe(const std::string& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << fichier.rdbuf();
    return texte.str();
}

const std::string CATALOGUE_EXEMPLE = contenuDe(std::string(MAGASIN_EXEMPLE) + "/articles.txt");
const std::string CLIENTS_EXEMPLE = contenuDe(std::string(MAGASIN_EXEMPLE) + "/client.txt");

void exemple(const DossierTemporaire& d) {
    d.ecrire(ARTICLES, CATALOGUE_EXEMPLE);
    d.ecrire(CLIENTS, CLIENTS_EXEMPLE);
    d.ecrire(MDP, MDP_EXEMPLE);
}

// Le client 2 (12.50 de cagnotte), budget 10 : l'article 101 (8.90) deux fois lui
// crédite 1.78, et il paie de sa cagnotte les 7.80 de dépassement.
const std::string JUSQUA_LA_CAISSE = "2\n2\n1\n10\n1000\n1000\n2\n101\n2\n";
const std::string VISITE = JUSQUA_LA_CAISSE + "9\n1\n7.80\n";
const std::string LIGNE_VISITE =
    "<13> Visite du client 2 : 1 ligne(s), total 17.80, cagnotte créditée 1.78, déduite 7.80, "
    "cagnotte après 6.48, statut 0.";

#define SAUTER_SANS_JOURNAL_PRIVE() \
    if (!journalPrive()) GTEST_SKIP() << "pas d'espace de montage à soi (root)"

OptionsExecution avecJournal(const std::string& socket, OptionsExecution options = {}) {
    options.journal = socket;
    return options;
}

// Une socket dont la file est pleine : personne ne la lit plus.
void engorger(const std::string& chemin) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un adresse = adresseDe(chemin);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse), 0);
    const std::string bourre(512, 'x');
    while (send(fd, bourre.data(), bourre.size(), 0) >= 0) {
    }
    EXPECT_EQ(errno, EAGAIN);
    close(fd);
}

}  // namespace

// Une visite laisse une ligne, la trace de l'argent ; l'écran, l'erreur standard
// et le fichier sont ceux d'une visite sans journal, que le journal manque ou
// qu'il ne lise plus (syslog(3) attendrait alors sans fin).
TEST(Journal, UneLigneParVisite) {
    SAUTER_SANS_JOURNAL_PRIVE();
    DossierTemporaire sans;
    exemple(sans);
    const Execution reference = executer(sans.chemin, VISITE);
    ASSERT_EQ(reference.statut, 0);

    JournalDeTest journal;
    JournalDeTest plein;
    engorger(plein.chemin);
    struct Cas {
        const char* nom;
        std::string socket;
    };
    for (const Cas& cas : {Cas{"journal", journal.chemin}, Cas{"sans /dev/log", "-"},
                           Cas{"journal engorgé", plein.chemin}}) {
        DossierTemporaire d;
        exemple(d);
        const Execution r = executer(d.chemin, VISITE, avecJournal(cas.socket));
        EXPECT_EQ(r.statut, 0) << cas.nom;
        EXPECT_EQ(r.sortie, reference.sortie) << cas.nom;
        EXPECT_EQ(r.erreur, reference.erreur) << cas.nom;
        EXPECT_EQ(d.lire(CLIENTS), sans.lire(CLIENTS)) << cas.nom;
    }
    EXPECT_EQ(journal.textes(), std::vector<std::string>{LIGNE_VISITE});
}

// Au terminal, chaque ligne nomme le terminal de la caisse.
TEST(Journal, NommeLeTerminal) {
    SAUTER_SANS_JOURNAL_PRIVE();
    JournalDeTest journal;
    DossierTemporaire d;
    exemple(d);
    OptionsExecution options = avecJournal(journal.chemin);
    options.terminal = true;
    options.etapes = {{INVITE_CHOIX, "2\n"}, {INVITE_NUMERO, "5\n"}};
    const Execution r = executer(d.chemin, "", options);
    EXPECT_EQ(r.statut, 1);
    const std::vector<Message> lus = journal.lus();
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].terminal.rfind("pts/", 0), 0u) << lus[0].terminal;
    EXPECT_EQ(lus[0].priorite + " " + lus[0].texte,
              "<13> Visite du client 5 refusée : client suspendu, statut 1.");
}

// Ce qu'une sauvegarde écrit sur l'erreur standard va aussi au journal, à sa
// gravité, le texte entier sur une ligne ; puis la ligne de la visite ou de la
// sauvegarde du responsable.
TEST(Journal, RapportsDesSauvegardes) {
    SAUTER_SANS_JOURNAL_PRIVE();
    struct Cas {
        const char* nom;
        std::string entree;
        std::vector<Etape> etapes;
        int statut;
        std::vector<std::string> lignes;
    };
    const auto ecrireAilleurs = [](const std::string& nom, const std::string& contenu) {
        return [nom, contenu](const std::filesystem::path& dossier) {
            std::ofstream(dossier / nom, std::ios::binary | std::ios::trunc) << contenu;
        };
    };
    std::string prixChange = CATALOGUE_EXEMPLE;
    prixChange.replace(prixChange.find(" 8.90"), 5, " 7.00");
    const std::vector<Cas> table = {
        // Le prix de l'article 101 changé ici et sur un autre terminal : un avis.
        {"avis de fusion",
         "1\npatron\n7\n101\n35\n25\n9.90\n",
         {{INVITE_MENU, "", {}, 0, ecrireAilleurs(ARTICLES, prixChange)}, {INVITE_MENU, "12\n"}},
         0,
         {"<12> Article 101 : prix changé aussi depuis un autre terminal ; 9.90 (ce terminal) "
          "remplace 7.00. À faire par le responsable : vérifier l'article 101 (choix 2).",
          "<13> Sauvegarde du responsable : articles : 0 ajouté, 1 changé, 0 supprimé ; clients : "
          "0 ajouté, 0 changé, 0 supprimé ; statut 0."}},
        // Le registre abîmé pendant la visite : rien n'est enregistré, une erreur.
        {"sauvegarde impossible",
         JUSQUA_LA_CAISSE,
         {{INVITE_MENU, "9\n0\n", {}, 0, ecrireAilleurs(CLIENTS, "1 0.00 0\n2 x 0\n")}},
         3,
         {"<11> donnee/client.txt n'est pas enregistré : il ne se relit pas (ligne 2 : "
          "enregistrement illisible) et reste tel quel. À faire par le propriétaire : "
          "magasin-admin verifier. | Non enregistré : client 2, cagnotte "
          "+1.78.",
          "<11> Visite du client 2 : 1 ligne(s), total 17.80, cagnotte créditée 1.78, déduite "
          "0.00, cagnotte après 14.28, statut 3."}},
        // Le responsable ajoute un article et un client, en supprime un autre.
        {"sauvegarde du responsable",
         "1\npatron\n5\n200\n1\n1\n1\n8\n9\n0\n10\n1\n0\n12\n",
         {},
         0,
         {"<13> Sauvegarde du responsable : articles : 1 ajouté, 0 changé, 0 supprimé ; clients : "
          "1 ajouté, 0 changé, 1 supprimé ; statut 0."}},
    };
    for (const Cas& cas : table) {
        JournalDeTest journal;
        DossierTemporaire d;
        exemple(d);
        OptionsExecution options = avecJournal(journal.chemin);
        options.etapes = cas.etapes;
        const Execution r = executer(d.chemin, cas.entree, options);
        EXPECT_EQ(r.statut, cas.statut) << cas.nom << "\n" << r.sortie << r.erreur;
        EXPECT_EQ(journal.textes(), cas.lignes) << cas.nom << "\n" << r.erreur;
    }
}

// Une ligne par opération de magasin-admin, réussie ou non ; ses raisons d'échouer
// aussi, mais ni l'aide ni une erreur d'usage.
TEST(Journal, OperationsDeMagasinAdmin) {
    SAUTER_SANS_JOURNAL_PRIVE();
    JournalDeTest journal;
    DossierTemporaire d;
    exemple(d);
    const std::string ici = std::filesystem::canonical(d.chemin).string();
    EXPECT_EQ(
        executer(d.chemin, "", avecJournal(journal.chemin, admin({"copier", "copie"}))).statut, 0);
    EXPECT_EQ(
        executer(d.chemin, "", avecJournal(journal.chemin, admin({"copier", "copie"}))).statut, 3);
    EXPECT_EQ(executer(d.chemin, "", avecJournal(journal.chemin, admin({"copie"}))).statut, 64);
    EXPECT_EQ(executer(d.chemin, "", avecJournal(journal.chemin, admin({"--help"}))).statut, 0);
    OptionsExecution aide = avecJournal(journal.chemin);
    aide.arguments = {"--version"};
    EXPECT_EQ(executer(d.chemin, "", aide).statut, 0);
    EXPECT_EQ(journal.textes(),
              (std::vector<std::string>{
                  "<13> magasin-admin copier copie (dans " + ici + ") : fait, statut 0.",
                  "<11> magasin-admin: copie existe déjà : rien n'est copié.",
                  "<11> magasin-admin copier copie (dans " + ici + ") : non fait, statut 3."}));
}
