#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "erreur.h"
#include "fichier.h"
#include "interface_client.h"
#include "interface_resp.h"
#include "sortie.h"
#include "types_communs.h"

// Affiche l'écran de choix, lit une réponse valide, la confirme et la rend :
// 1 (responsable) ou 2 (client). Seul main l'appelle : il n'a pas d'en-tête.
int32_t choixInterface() {
    std::puts("Choix de l'interface: ");
    std::puts("1. Interface 'responsable': Pour les responsables");
    std::puts("2. Interface 'Client'     : Pour les clients");
    int32_t choix = saisieInviteRepetee<int32_t>(
        "Vous choisissez l'interface n°: ", [](int32_t v) { return v == 1 || v == 2; },
        "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
    std::puts(choix == 1 ? "Vous avez choisi l'interface responsable."
                         : "Vous avez choisi l'interface client.");
    return choix;
}

namespace {

constexpr const char* AIDE =
    "Usage : magasin\n"
    "        magasin --help | --version\n"
    "La caisse et le bureau du magasin, sur les fichiers de ./donnee : une visite,\n"
    "celle d'un client (interface 2) ou celle du responsable (interface 1), menée\n"
    "sur l'entrée standard, puis le programme s'arrête.\n"
    "\n"
    "Statuts de sortie :\n"
    "  0   fin normale d'une interface, ou mot de passe refusé\n"
    "  1   client suspendu\n"
    "  2   fin de l'entrée avant la fin du dialogue : rien n'est sauvegardé\n"
    "  3   une sauvegarde a échoué ou n'a pu tout garder (dit sur la sortie d'erreur)\n"
    "  4   écriture impossible sur la sortie standard\n"
    "  64  erreur d'usage\n"
    "\n"
    "Voir magasin(1), et magasin-admin(8) pour préparer le dossier donnee/.\n";

constexpr const char* VERSION = "magasin " MAGASIN_VERSION "\n";

// La ligne de commande : rien (le dialogue), --help ou --version seuls. Rend -1
// pour le dialogue, sinon le statut de fin (l'aide ou la version écrites, ou
// l'erreur d'usage dite en une ligne).
int lireLigne(int argc, char** argv) {
    if (argc <= 1) return -1;
    const char* texte = nullptr;
    if (std::strcmp(argv[1], "--help") == 0) texte = AIDE;
    if (std::strcmp(argv[1], "--version") == 0) texte = VERSION;
    if (texte != nullptr && argc == 2) {
        std::fputs(texte, stdout);
        return SORTIE_NORMALE;
    }
    ecrireErreur(
        "magasin: argument non reconnu, le dialogue se lance sans argument ; essayez « magasin "
        "--help ».\n",
        Gravite::dialogue);
    return SORTIE_USAGE;
}

int interfaceChoisie(const Dossier& donnee) {
    if (choixInterface() == 2) return global_client(donnee);
    // Un mot de passe refusé termine normalement, sans charger ni sauvegarder.
    return affichageConnexion(donnee) == 0 ? global_resp(donnee) : SORTIE_NORMALE;
}

// Lancé en root, le programme travaille sous le compte du dossier du magasin,
// celui qui tient donnee/ : faux, après l'avoir dit, s'il ne peut le devenir.
bool prendreCompteDuMagasin() {
    const Erreur compte = prendreCompteDuDossier(AT_FDCWD);
    if (reussi(compte)) return true;
    if (compte.quoi == Quoi::ouverture) {
        ecrireErreurFormat("Le dossier du magasin ne s'examine pas (%s) : rien n'est fait.\n",
                           compte.detail.c_str());
    } else {
        ecrireErreurFormat(
            "Lancé en root, le programme ne peut prendre le compte du dossier du magasin (%s) : "
            "rien n'est fait.\n",
            compte.detail.c_str());
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ignorerSignauxDEcriture();
    // L'aide et la version ne demandent ni dossier ni compte du magasin.
    if (const int statut = lireLigne(argc, argv); statut >= 0) return statutDeFin(statut);
    if (!prendreCompteDuMagasin()) return statutDeFin(SORTIE_ECHEC);
    // Les données sont dans donnee/ du dossier courant, cherché à chaque accès : un
    // dossier remis en place pendant que la caisse tourne est celui qu'elle voit.
    const Dossier donnee = donneeDe(AT_FDCWD);
    return statutDeFin(interfaceChoisie(donnee));
}
