#include <cstdint>
#include <cstdio>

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

int interfaceChoisie() {
    if (choixInterface() == 2) return global_client();
    // Un mot de passe refusé termine normalement, sans charger ni sauvegarder.
    return affichageConnexion() == 0 ? global_resp() : SORTIE_NORMALE;
}

// Lancé en root, le programme travaille sous le compte du dossier du magasin,
// celui qui tient donnee/ : faux, après l'avoir dit, s'il ne peut le devenir.
bool prendreCompteDuMagasin() {
    const Erreur compte = prendreCompteDuDossier(".");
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

int main() {
    ignorerSignauxDEcriture();
    if (!prendreCompteDuMagasin()) return statutDeFin(SORTIE_ECHEC_SAUVEGARDE);
    return statutDeFin(interfaceChoisie());
}
