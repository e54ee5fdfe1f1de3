// L'unité systemd d'une caisse en libre-service : systemd-analyze la juge avec
// ses réglages, et sa ligne de commande, relancée après chaque visite comme le
// fait systemd, sert visite après visite au terminal, un Ctrl-C compris.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dossier_temporaire.h"
#include "processus.h"
#include "textes.h"

namespace fs = std::filesystem;

namespace {

std::string contenuDe(const fs::path& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    std::ostringstream texte;
    texte << fichier.rdbuf();
    return texte.str();
}

// La valeur de la clé `cle` (« ExecStart ») dans l'unité ; vide si elle n'y est pas.
std::string valeurDe(const std::string& unite, const std::string& cle) {
    std::istringstream lignes(unite);
    for (std::string ligne; std::getline(lignes, ligne);)
        if (ligne.rfind(cle + "=", 0) == 0) return ligne.substr(cle.size() + 1);
    return {};
}

// Une racine où systemd-analyze trouve l'unité, ses réglages (`reglages`) et le
// programme de sa ligne de commande.
void preparerRacine(const fs::path& racine, const std::string& reglages) {
    const fs::path systeme = racine / "usr/lib/systemd/system";
    fs::create_directories(systeme / "magasin-caisse@.service.d");
    fs::copy_file(MAGASIN_UNITE, systeme / "magasin-caisse@.service");
    // Le lien absolu du paquet mènerait hors de la racine : ses réglages y sont copiés.
    std::ofstream(systeme / "magasin-caisse@.service.d/reglages.conf") << reglages;
    const fs::path programme =
        racine / fs::path(valeurDe(contenuDe(MAGASIN_UNITE), "ExecStart")).relative_path();
    fs::create_directories(programme.parent_path());
    fs::copy_file(MAGASIN_BINAIRE, programme);
}

Execution analyser(const std::vector<std::string>& arguments) {
    OptionsExecution options;
    options.programme = "systemd-analyze";
    options.arguments = arguments;
    options.fusionner = true;
    DossierTemporaire ici;
    return executer(ici.chemin, "", options);
}

}  // namespace

// Les réglages du paquet, qui ne nomment encore ni compte ni dossier, puis ceux
// d'un magasin : systemd accepte l'un et l'autre sans un mot.
TEST(ServiceCaisse, SystemdLaccepte) {
    const std::string livres = contenuDe(MAGASIN_REGLAGES_SOURCE);
    const std::string regles =
        livres + "User=caisse\nWorkingDirectory=/srv/magasin\nReadWritePaths=/srv/magasin\n";
    for (const std::string& reglages : {livres, regles}) {
        DossierTemporaire racine;
        preparerRacine(racine.chemin, reglages);
        const Execution r =
            analyser({"verify", "--man=no", "--recursive-errors=no",
                      "--root=" + racine.chemin.string(), "magasin-caisse@tty2.service"});
        EXPECT_EQ(r.statut, 0) << reglages;
        EXPECT_EQ(r.sortie, "") << reglages;
    }
}

// Une faute de frappe dans les réglages ne passe pas inaperçue.
TEST(ServiceCaisse, SystemdRefuseUneCleInconnue) {
    DossierTemporaire racine;
    preparerRacine(racine.chemin, contenuDe(MAGASIN_REGLAGES_SOURCE) + "Utilisateur=caisse\n");
    const Execution r =
        analyser({"verify", "--man=no", "--recursive-errors=no", "--root=" + racine.chemin.string(),
                  "magasin-caisse@tty2.service"});
    EXPECT_NE(r.statut, 0);
    EXPECT_NE(r.sortie.find("Utilisateur"), std::string::npos) << r.sortie;
}

// Le durcissement, tel que systemd le mesure (de 0, tout fermé, à 10, rien ; les options disent 0 à
// 100).
TEST(ServiceCaisse, Durcie) {
    DossierTemporaire racine;
    preparerRacine(racine.chemin, contenuDe(MAGASIN_REGLAGES_SOURCE));
    const Execution r =
        analyser({"security", "--offline=true", "--threshold=10", "--no-pager",
                  "--root=" + racine.chemin.string(), "magasin-caisse@tty2.service"});
    EXPECT_EQ(r.statut, 0) << r.sortie;
}

// Le durcissement de l'unité, rejoué sans systemd : dans un espace de montage à
// elle, sans réseau, tout le système en lecture seule sauf le dossier du magasin,
// un /tmp privé, sous un compte sans droits et sans nouveaux privilèges, la caisse
// sert une visite et l'enregistre ; le dossier lui-même en lecture seule (le
// ReadWritePaths oublié), la sauvegarde échoue et le dit.
TEST(ServiceCaisse, UneVisiteSousLeDurcissement) {
    if (!journalPrive()) GTEST_SKIP() << "pas d'espace de montage à soi (root)";
    const std::string script =
        "set -e; mount --make-rprivate /; mount --bind \"$1\" /mnt; mount -t tmpfs tmpfs /tmp;"
        " mkdir -p \"$1\"; mount --move /mnt \"$1\"; mount -o remount,bind,ro /;"
        " if [ \"$3\" = lecture ]; then mount -o remount,bind,ro \"$1\"; fi; cd \"$1\";"
        " exec setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs \"$2\"";
    const std::string visite = "2\n2\n0\n1\n1\n2\n101\n1\n9\n";
    for (const char* dossierDuMagasin : {"ecriture", "lecture"}) {
        SCOPED_TRACE(dossierDuMagasin);
        DossierTemporaire d;
        const std::string clients = contenuDe(std::string(MAGASIN_EXEMPLE) + "/client.txt");
        d.ecrire("donnee/articles.txt", contenuDe(std::string(MAGASIN_EXEMPLE) + "/articles.txt"));
        d.ecrire("donnee/client.txt", clients);
        for (const fs::path& p : {d.chemin, d.chemin / "donnee"})
            fs::permissions(p, fs::perms::all);
        for (const char* nom : {"articles.txt", "client.txt"})
            fs::permissions(d.chemin / "donnee" / nom,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);
        OptionsExecution options;
        options.programme = "unshare";
        options.arguments = {"-m",
                             "-n",
                             "sh",
                             "-c",
                             script,
                             "sh",
                             d.chemin.string(),
                             MAGASIN_BINAIRE,
                             dossierDuMagasin};
        const Execution r = executer(d.chemin, visite, options);
        EXPECT_NE(r.sortie.find(AU_REVOIR), std::string::npos) << r.sortie << r.erreur;
        if (std::string(dossierDuMagasin) == "ecriture") {
            EXPECT_EQ(r.statut, 0) << r.erreur;
            EXPECT_EQ(r.erreur, "");
            EXPECT_EQ(d.lire("donnee/client.txt"),
                      "1 0.00 0\n2 13.39 0\n3 4.20 1\n4 37.80 0\n5 0.00 1\n");
        } else {
            EXPECT_EQ(r.statut, 3);
            EXPECT_NE(r.erreur.find("Read-only file system"), std::string::npos) << r.erreur;
            EXPECT_EQ(d.lire("donnee/client.txt"), clients);
        }
    }
}

// Sans shell entre systemd et la caisse : la ligne de commande est le programme
// seul, que chaque fin de visite relance.
TEST(ServiceCaisse, VisitesAuTerminal) {
    const std::string unite = contenuDe(MAGASIN_UNITE);
    const std::string commande = valeurDe(unite, "ExecStart");
    ASSERT_EQ(fs::path(commande).filename(), "magasin") << commande;
    EXPECT_EQ(valeurDe(unite, "Restart"), "always");
    EXPECT_EQ(valeurDe(unite, "StartLimitIntervalSec"), "0");

    DossierTemporaire d;
    const std::string clients = contenuDe(std::string(MAGASIN_EXEMPLE) + "/client.txt");
    d.ecrire("donnee/articles.txt", contenuDe(std::string(MAGASIN_EXEMPLE) + "/articles.txt"));
    d.ecrire("donnee/client.txt", clients);
    const auto visite = [&](std::vector<Etape> etapes) {
        OptionsExecution options;
        options.terminal = true;
        options.etapes = std::move(etapes);
        return executer(d.chemin, "", options);
    };
    const std::vector<Etape> jusquAuMenu = {{INVITE_CHOIX, "2\n"},
                                            {INVITE_NUMERO, "2\n"},
                                            {"(1 pour Oui, 0 pour Non) : ", "0\n"},
                                            {"(en litres) : ", "1\n"},
                                            {"(en kg) : ", "1\n"}};
    // Le client 2 s'en va d'un Ctrl-C au menu : rien n'est enregistré.
    std::vector<Etape> interrompue = jusquAuMenu;
    interrompue.push_back({INVITE_MENU, "\x03"});
    const Execution premiere = visite(interrompue);
    EXPECT_EQ(premiere.statut, 128 + SIGINT);
    EXPECT_EQ(premiere.sortie.rfind(ECRAN_CHOIX, 0), 0u) << premiere.sortie;
    EXPECT_EQ(d.lire("donnee/client.txt"), clients);
    // La visite suivante le sert aussitôt : sa visite interrompue ne le tient plus.
    std::vector<Etape> complete = jusquAuMenu;
    complete.push_back({INVITE_MENU, "9\n"});
    complete.push_back({AU_REVOIR});
    const Execution deuxieme = visite(complete);
    EXPECT_EQ(deuxieme.statut, 0) << deuxieme.sortie;
    EXPECT_EQ(deuxieme.sortie.rfind(ECRAN_CHOIX, 0), 0u) << deuxieme.sortie;
    // Puis le premier écran de la suivante, qui attend son client.
    const Execution troisieme = visite({{INVITE_CHOIX, "\x04"}});
    EXPECT_EQ(troisieme.sortie, ECRAN_CHOIX + INVITE_CHOIX + FIN_ENTREE);
    EXPECT_EQ(troisieme.statut, 2);
}
