// magasin-admin : le second programme du patron, qui crée, vérifie, copie et
// restaure le dossier donnee/ des caisses, y change le mot de passe, en fait le
// rapport et l'exporte pour un tableur.
// magasin-admin [-C DOSSIER] COMMANDE [ARGUMENT] ; magasin-admin --help | --version.
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "admin_commandes.h"
#include "admin_fichiers.h"
#include "erreur.h"
#include "fichier.h"
#include "format.h"
#include "journal.h"
#include "sortie.h"
#include "types_communs.h"

namespace {

constexpr const char* AIDE =
    "Usage : magasin-admin [-C DOSSIER] COMMANDE [ARGUMENT]\n"
    "        magasin-admin --help | --version\n"
    "Administre les données des caisses du magasin : ./donnee, ou DOSSIER/donnee\n"
    "avec -C DOSSIER.\n"
    "\n"
    "Commandes :\n"
    "  creer [--exemple]   crée donnee/ avec un catalogue et un registre des clients\n"
    "                      vides (ceux de l'exemple avec --exemple) et un premier mot\n"
    "                      de passe responsable : le mot, le même encore, le décalage ;\n"
    "                      refuse un donnee/ existant\n"
    "  verifier            lit les trois fichiers comme magasin et dit tout ce\n"
    "                      qu'un chargement ignorerait, refuserait ou signalerait,\n"
    "                      et ce qui ferait échouer une sauvegarde ; n'écrit rien\n"
    "  copier DESTINATION  copie cohérente des trois fichiers, prise sous le verrou\n"
    "                      des sauvegardes, chacun avec ses droits, dans le nouveau\n"
    "                      dossier DESTINATION\n"
    "  restaurer SOURCE    vérifie la copie du dossier SOURCE comme verifier, refuse\n"
    "                      pendant une visite, puis remplace les fichiers de données,\n"
    "                      tous ou aucun, l'ancien gardé sous le premier nom libre :\n"
    "                      <fichier>.bak, .bak.1, .bak.2...\n"
    "  mot-de-passe        change le mot de passe responsable sans l'ancien\n"
    "  rapport             la taille du catalogue, les clients par état, la cagnotte\n"
    "                      due aux clients (à tous, et aux clients actifs)\n"
    "  exporter DOSSIER    écrit articles.csv et clients.csv dans le nouveau dossier\n"
    "                      DOSSIER, pour un tableur (UTF-8, « ; », virgule décimale)\n"
    "\n"
    "Statuts de sortie :\n"
    "  0   fait ; verifier : tout est sain\n"
    "  1   verifier (ou la vérification de restaurer) : un point à corriger ;\n"
    "      rapport : une cagnotte trop grande pour un total\n"
    "  2   fin de l'entrée avant la fin du dialogue\n"
    "  3   l'opération n'a pu se faire (dit sur la sortie d'erreur)\n"
    "  4   écriture impossible sur la sortie standard\n"
    "  64  erreur d'usage\n";

constexpr const char* VERSION = "magasin-admin " MAGASIN_VERSION "\n";

// Ce qu'une commande prend après son nom.
enum class Argument { aucun, exemple, chemin };

struct Commande {
    const char* nom;
    Argument argument;
    int (*lancer)(int base, const char* argument);
};

constexpr Commande COMMANDES[] = {
    {"creer", Argument::exemple,
     [](int base, const char* option) { return creer(base, option != nullptr); }},
    {"verifier", Argument::aucun, [](int base, const char*) { return verifier(base); }},
    {"copier", Argument::chemin,
     [](int base, const char* destination) { return copier(base, destination); }},
    {"restaurer", Argument::chemin,
     [](int base, const char* source) { return restaurer(base, source); }},
    {"mot-de-passe", Argument::aucun,
     [](int base, const char*) { return changerMotDePasse(base); }},
    {"rapport", Argument::aucun, [](int base, const char*) { return rapport(base); }},
    {"exporter", Argument::chemin,
     [](int base, const char* dossier) { return exporter(base, dossier); }},
};

// Ce que dit la ligne de commande : les dossiers de -C, dans l'ordre, la commande
// et son argument ; ou l'aide, la version, une erreur d'usage (déjà dite).
struct Appel {
    std::vector<const char*> dossiers;
    const Commande* commande;
    const char* argument;
    int statut;  // -1 : la commande est à lancer ; sinon le statut de fin
};

// Une réponse à qui tape la commande : le journal n'en garde rien.
int erreurUsage(const std::string& quoi) {
    std::string texte = "magasin-admin: ";
    ajouterFormat(texte, "%s\nEssayez « magasin-admin --help ».\n", quoi);
    ecrireErreur(texte.c_str(), Gravite::dialogue);
    return SORTIE_USAGE;
}

const Commande* commandeNommee(const char* nom) {
    for (const Commande& c : COMMANDES)
        if (std::strcmp(c.nom, nom) == 0) return &c;
    return nullptr;
}

// Ce que dit un statut de fin, pour le journal.
const char* sens(int statut) {
    switch (statut) {
        case SORTIE_NORMALE:
            return "fait";
        case SORTIE_A_VOIR:
            return "un point à corriger";
        case SORTIE_FIN_ENTREE:
            return "fin de l'entrée avant la fin du dialogue";
        case SORTIE_ECHEC_ECRITURE:
            return "écriture impossible sur la sortie standard";
        default:
            return "non fait";
    }
}

// La ligne du journal d'une opération : la commande, son argument, le dossier
// où elle a travaillé et son statut.
void journaliserOperation(const Appel& appel, int base, int statut) {
    std::string texte = "magasin-admin ";
    texte += appel.commande->nom;
    if (appel.argument != nullptr) ajouterFormat(texte, " %s", appel.argument);
    const std::string dossier = cheminAbsolu(base);
    ajouterFormat(texte, " (dans %s) : %s, statut %d.", dossier.empty() ? "?" : dossier,
                  sens(statut), statut);
    const Gravite gravite = statut == SORTIE_NORMALE  ? Gravite::avis
                            : statut == SORTIE_A_VOIR ? Gravite::attention
                                                      : Gravite::erreur;
    journaliser(gravite, texte);
}

// L'argument qui suit le nom de la commande, s'il en faut un ; la fin de `mots`
// est marquée par nullptr.
int lireArgument(Appel& appel, char** mots) {
    const Argument attendu = appel.commande->argument;
    if (attendu == Argument::chemin) {
        // Un mot vide ne nomme aucun dossier : ses fichiers seraient pris à la racine.
        if (mots[0] == nullptr || mots[0][0] == '\0')
            return erreurUsage("argument manquant pour " + cite(appel.commande->nom));
        appel.argument = *mots++;
    } else if (attendu == Argument::exemple && mots[0] != nullptr &&
               std::strcmp(mots[0], "--exemple") == 0) {
        appel.argument = *mots++;
    }
    if (mots[0] == nullptr) return -1;
    // Un chemin peut commencer par « - » ; ailleurs, un tel mot est une option.
    if (mots[0][0] == '-' && attendu != Argument::chemin)
        return erreurUsage("option inconnue : " + cite(mots[0]));
    return erreurUsage("argument en trop : " + cite(mots[0]));
}

// --help ou --version, `mots` en tête : `texte`, si rien ne suit.
int informer(const char* texte, char** mots) {
    if (mots[1] != nullptr) return erreurUsage("argument en trop : " + cite(mots[1]));
    std::fputs(texte, stdout);
    return SORTIE_NORMALE;
}

int lireOptions(Appel& appel, char**& mots) {
    for (; mots[0] != nullptr && mots[0][0] == '-'; ++mots) {
        if (std::strcmp(mots[0], "--help") == 0) return informer(AIDE, mots);
        if (std::strcmp(mots[0], "--version") == 0) return informer(VERSION, mots);
        if (std::strcmp(mots[0], "-C") != 0)
            return erreurUsage("option inconnue : " + cite(mots[0]));
        if (mots[1] == nullptr) return erreurUsage("argument manquant pour " + cite(mots[0]));
        appel.dossiers.push_back(*++mots);
    }
    return -1;
}

Appel lireLigne(char** mots) {
    Appel appel{{}, nullptr, nullptr, -1};
    appel.statut = lireOptions(appel, mots);
    if (appel.statut >= 0) return appel;
    if (mots[0] == nullptr) {
        appel.statut = erreurUsage("commande manquante");
        return appel;
    }
    appel.commande = commandeNommee(mots[0]);
    appel.statut = appel.commande == nullptr ? erreurUsage("commande inconnue : " + cite(mots[0]))
                                             : lireArgument(appel, mots + 1);
    return appel;
}

// Le dossier du magasin, dans `base` : le dossier courant, ou chaque dossier de
// -C pris depuis le précédent, comme git ou make, sans que le processus y entre.
// Faux après l'avoir dit.
bool trouverMagasin(const std::vector<const char*>& dossiers, int& base) {
    base = AT_FDCWD;
    for (const char* dossier : dossiers) {
        int suivant = -1;
        const Erreur ouvert = ouvrirDossier(base, dossier, suivant);
        if (base != AT_FDCWD) fermerDossier(base);
        base = suivant;
        if (reussi(ouvert)) continue;
        signaler("-C %s: %s.\n", dossier, ouvert.detail);
        return false;
    }
    return true;
}

// Lancé en root, le travail se fait sous le compte du dossier du magasin `base`,
// où est (ou sera) donnee/. Faux après l'avoir dit.
bool prendreCompteDuMagasin(int base) {
    const Erreur compte = prendreCompteDuDossier(base);
    if (reussi(compte)) return true;
    if (compte.quoi == Quoi::ouverture) {
        signaler("le dossier du magasin ne s'examine pas (%s) : rien n'est fait.\n", compte.detail);
    } else {
        signaler(
            "lancé en root, ne peut prendre le compte du dossier du magasin (%s) : rien n'est "
            "fait.\n",
            compte.detail);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ignorerSignauxDEcriture();
    // argv[argc] est nul : sans même le nom du programme, la ligne est vide.
    const Appel appel = lireLigne(argc > 0 ? argv + 1 : argv);
    if (appel.statut >= 0) return statutDeFin(appel.statut);
    int base = AT_FDCWD;
    if (!trouverMagasin(appel.dossiers, base) || !prendreCompteDuMagasin(base))
        return statutDeFin(SORTIE_ECHEC);
    const int statut = statutDeFin(appel.commande->lancer(base, appel.argument));
    journaliserOperation(appel, base, statut);
    return statut;
}
