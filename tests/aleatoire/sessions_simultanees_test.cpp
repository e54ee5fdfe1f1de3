// Sessions simultanées tirées au hasard : à chaque tour, des visites de clients
// (chacun une seule, un client n'ayant qu'une visite à la fois) et une visite du
// responsable démarrent ensemble sur un même dossier donnee/.
// Le grand livre doit tomber juste : chaque cagnotte vaut celle du départ plus
// les crédits de chaque visite, moins ses déductions ; chaque changement du
// responsable est là ; aucun fichier temporaire ne reste et chaque fichier se
// relit en entier.
//
// Les prix (10, 20, 50) donnent des crédits entiers, exacts en 32 bits : le
// compte se vérifie à l'égalité. MAGASIN_GRAINE=<g> rejoue le tour g seul.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dossier_temporaire.h"
#include "hasard.h"
#include "processus.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t TOURS = 20;
constexpr int VISITES = 12;  // de clients, par tour, plus une du responsable
constexpr int CLIENTS = 15;  // les clients 1 à 15, dont 12 viennent ; le 50 ne vient pas
constexpr int64_t CAGNOTTE_DEPART = 1000;
const std::map<int, int64_t> PRIX = {{101, 10}, {102, 20}, {103, 50}};

const std::string CATALOGUE =
    "\t 101\t  1.00\t 1.00\t 10.00\n"
    "\t 102\t  1.00\t 1.00\t 20.00\n"
    "\t 103\t  1.00\t 1.00\t 50.00\n";

std::string registreDeDepart() {
    std::string texte;
    for (int k = 1; k <= CLIENTS; ++k) texte += std::to_string(k) + " 1000.00 0\n";
    return texte + "50 0.00 0\n";
}

// Une visite : ses réponses, et ce qu'elle fait à la cagnotte de son client en
// euros entiers (le crédit de ses lignes, et la déduction proposée en caisse).
struct Visite {
    int client;
    std::string entree;
    int64_t credit = 0;
    int64_t deduction = 0;  // comptée si la caisse dit l'avoir faite
};

Visite tirerVisite(Hasard& h, int client) {
    Visite v{client, ""};
    const bool avecBudget = chance(h, 50);
    const int64_t budget = entre(h, 1, 30);
    v.entree = "2\n" + std::to_string(v.client) + "\n" +
               (avecBudget ? "1\n" + std::to_string(budget) + "\n" : "0\n") + "1000\n1000\n";
    std::vector<std::pair<int, int64_t>> panier;  // référence, quantité
    int64_t total = 0;
    for (int64_t n = entre(h, 1, 4); n > 0; --n) {
        const int ref = static_cast<int>(100 + entre(h, 1, 3));
        const int64_t quantite = entre(h, 1, 5);
        v.entree += "2\n" + std::to_string(ref) + "\n" + std::to_string(quantite) + "\n";
        panier.push_back({ref, quantite});
        total += quantite * PRIX.at(ref);
    }
    if (chance(h, 30)) {  // retire la première ligne de la référence de l'une d'elles
        const int ref = parmi(h, panier).first;
        v.entree += "3\n" + std::to_string(ref) + "\n";
        for (auto ligne = panier.begin(); ligne != panier.end(); ++ligne) {
            if (ligne->first != ref) continue;
            total -= ligne->second * PRIX.at(ref);
            panier.erase(ligne);
            break;
        }
    }
    v.credit = total / 10;
    v.entree += "9\n";
    // La caisse propose la déduction quand la cagnotte couvre le dépassement :
    // payé tout juste. Sans la question, ces réponses restent sans lecteur.
    if (avecBudget && total > budget) {
        v.deduction = total - budget;
        v.entree += "1\n" + std::to_string(v.deduction) + "\n";
    }
    return v;
}

// Le responsable ajoute le client 99 et l'article 900, et suspend le client 50.
const std::string RESPONSABLE = "1\npatron\n8\n99\n5\n900\n1\n1\n1\n9\n50\n0\n12\n";

// Les clients du tour, distincts, dans un ordre tiré (Fisher-Yates).
std::vector<int> clientsDuTour(Hasard& h) {
    std::vector<int> clients;
    for (int k = 1; k <= CLIENTS; ++k) clients.push_back(k);
    for (size_t i = clients.size() - 1; i > 0; --i)
        std::swap(clients[i], clients[indice(h, i + 1)]);
    clients.resize(VISITES);
    return clients;
}

// Lance chaque session dans son processus, toutes ensemble ; rend leurs
// exécutions, dans l'ordre des entrées.
std::vector<Execution> jouerEnsemble(const fs::path& dossier,
                                     const std::vector<std::string>& entrees) {
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (size_t i = 0; i < entrees.size(); ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            const Execution r = executer(dossier, entrees[i]);
            std::ofstream(dossier / ("sortie-" + std::to_string(i)))
                << r.statut << '\n'
                << r.erreur << '\0' << r.sortie;
            _exit(0);
        }
        pids.push_back(pid);
    }
    std::vector<Execution> executions(entrees.size());
    for (size_t i = 0; i < pids.size(); ++i) {
        int etat = 0;
        waitpid(pids[i], &etat, 0);
        std::ifstream flux(dossier / ("sortie-" + std::to_string(i)), std::ios::binary);
        flux >> executions[i].statut;
        flux.ignore(1);
        std::getline(flux, executions[i].erreur, '\0');
        executions[i].sortie.assign(std::istreambuf_iterator<char>(flux), {});
        fs::remove(dossier / ("sortie-" + std::to_string(i)));
    }
    return executions;
}

// Joue le tour `graine` ; rend les écarts constatés, vide si tout va bien, et
// compte les déductions faites.
std::string jouerTour(uint64_t graine, int& deductions) {
    Hasard h{graine};
    DossierTemporaire d;
    d.ecrire("donnee/articles.txt", CATALOGUE);
    d.ecrire("donnee/client.txt", registreDeDepart());
    d.ecrire("donnee/mdp.txt", "sdwurq 3");
    std::vector<Visite> visites;
    std::vector<std::string> entrees;
    for (int client : clientsDuTour(h)) {
        visites.push_back(tirerVisite(h, client));
        entrees.push_back(visites.back().entree);
    }
    entrees.push_back(RESPONSABLE);
    const std::vector<Execution> executions = jouerEnsemble(d.chemin, entrees);

    std::string ecarts;
    std::map<int, int64_t> cagnottes;
    for (int k = 1; k <= CLIENTS; ++k) cagnottes[k] = CAGNOTTE_DEPART;
    for (size_t i = 0; i < executions.size(); ++i) {
        const Execution& r = executions[i];
        if (r.statut != 0 || !r.erreur.empty())
            ecarts += "session " + std::to_string(i) + " : statut " + std::to_string(r.statut) +
                      ", erreur « " + r.erreur + " »\n";
        if (i == visites.size()) continue;
        cagnottes[visites[i].client] += visites[i].credit;
        if (r.sortie.find("Le montant a été déduit de votre cagnotte.") != std::string::npos) {
            cagnottes[visites[i].client] -= visites[i].deduction;
            ++deductions;
        }
    }
    std::string registre;
    for (const auto& [client, cagnotte] : cagnottes)
        registre += std::to_string(client) + " " + std::to_string(cagnotte) + ".00 0\n";
    registre += "50 0.00 1\n99 0.00 0\n";
    if (d.lire("donnee/client.txt") != registre)
        ecarts += "registre :\n" + d.lire("donnee/client.txt") + "attendu :\n" + registre;
    if (d.lire("donnee/articles.txt") != CATALOGUE + "\t 900\t  1.00\t 1.00\t 1.00\n")
        ecarts += "catalogue :\n" + d.lire("donnee/articles.txt");
    if (d.contenuDonnee() != std::vector<std::string>{"articles.txt", "client.txt", "mdp.txt"})
        ecarts += "donnee/ ne garde pas que ses trois fichiers\n";
    return ecarts;
}

TEST(SessionsSimultanees, LeGrandLivreTombeJuste) {
    int deductions = 0;
    if (const char* graine = std::getenv("MAGASIN_GRAINE")) {
        EXPECT_EQ(jouerTour(std::strtoull(graine, nullptr, 10), deductions), "");
        return;
    }
    for (uint64_t graine = 1; graine <= TOURS; ++graine)
        EXPECT_EQ(jouerTour(graine, deductions), "") << "tour " << graine;
    // Sans déduction, le grand livre ne vérifierait que des crédits.
    EXPECT_GT(deductions, 0);
}

}  // namespace
