#include "responsable.h"

#include <cstdio>

#include "client.h"
#include "entree.h"
#include "fichier.h"
#include "format.h"
#include "interface_resp.h"
#include "sauvegarde.h"
#include "sortie.h"
#include "table.h"

namespace {

char decalerOctet(char octet, int32_t decalage) {
    // Comparé en signé : aucun octet de 0x80 ou plus (UTF-8) n'est une lettre.
    const signed char c = static_cast<signed char>(octet);
    int32_t base;
    if (c >= 'a' && c <= 'z') {
        base = 'a';
    } else if (c >= 'A' && c <= 'Z') {
        base = 'A';
    } else {
        return octet;
    }
    // La somme est celle d'un int32 en complément à deux, qui repasse par les
    // négatifs près du plus grand int32 : faite en non signé pour éviter le
    // débordement, la conversion vers int32_t étant modulaire.
    const auto somme =
        static_cast<int32_t>(static_cast<uint32_t>(decalage) + static_cast<uint32_t>(c - base));
    const int32_t reste = somme % 26;  // division tronquée : du signe de la somme
    return static_cast<char>(static_cast<uint8_t>(base + reste));  // les 8 bits de poids faible
}

}  // namespace

int32_t chargementArticles(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                           Colonne<float>& prix, int32_t capacite, bool& garderCopie,
                           BilanChargement* bilan) {
    Article a{};
    return chargerTable(
        CHEMIN_ARTICLES, capacite, garderCopie,
        [&](Flux& flux) { return lireEnregistrement(flux, a.ref, a.poids, a.volume, a.prix); },
        [&](int32_t i) {
            ref[i] = a.ref;
            poids[i] = a.poids;
            volume[i] = a.volume;
            prix[i] = a.prix;
        },
        bilan);
}

Ecriture sauvegardArticles(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                           const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb,
                           bool garderCopie) {
    return reecrireFichier(CHEMIN_ARTICLES, garderCopie, "\n Problème ouverture ficher\n",
                           [&](std::string& contenu) {
                               for (int32_t i = 0; i < bornerLignes(nb); ++i)
                                   ajouterFormat(contenu, "\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i],
                                                 poids[i], volume[i], prix[i]);
                           });
}

void rechercheRefArticle(const Colonne<int32_t>& ref, int32_t refCherchee, int32_t& index,
                         int32_t nb) {
    index = trouver_index_article(refCherchee, ref, nb);
    if (index < 0) ecrireErreur("\t Article non trouvé.\n");
}

int32_t ajouterArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                       Colonne<float>& prix, int32_t& nb, int32_t capacite, Article nouveau) {
    const int32_t index = bornerLignes(nb);
    affichAjoutArticle(nouveau.ref, nouveau.poids, nouveau.volume, nouveau.prix, ref, nb);
    // Le catalogue plein n'est refusé qu'après les questions, avant le doublon.
    if (index >= bornerLignes(capacite)) {
        ecrireErreur("Tableau plein !");
        return -2;
    }
    if (trouver_index_article(nouveau.ref, ref, nb) >= 0) {
        ecrireErreur("\t /!/ Article déjà existant. /!/ \n");
        return -1;
    }
    ref[index] = nouveau.ref;
    poids[index] = nouveau.poids;
    volume[index] = nouveau.volume;
    prix[index] = nouveau.prix;
    nb = index + 1;
    return 0;
}

void supprimerArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                      Colonne<float>& prix, int32_t& nb) {
    int32_t refCherchee = 0;
    affichSupprimerArticle(refCherchee);
    int32_t index;
    rechercheRefArticle(ref, refCherchee, index, nb);
    if (index < 0) return;
    retirerLigne(index, nb, ref, poids, volume, prix);
    --nb;
}

void modifierArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                     Colonne<float>& prix, int32_t nb) {
    int32_t refCherchee = 0;
    float nouveauPoids = 0, nouveauVolume = 0, nouveauPrix = 0;
    // Les quatre valeurs sont lues avant que la référence soit cherchée.
    affichModifierArticle(refCherchee, nouveauPoids, nouveauVolume, nouveauPrix);
    int32_t index;
    rechercheRefArticle(ref, refCherchee, index, nb);
    if (index < 0) return;
    poids[index] = nouveauPoids;
    volume[index] = nouveauVolume;
    prix[index] = nouveauPrix;
}

void ajouterClient(Colonne<int32_t>& numClient, Colonne<float>& cagnotte, Colonne<int32_t>& etat,
                   int32_t& nb, int32_t capacite) {
    const int32_t index = bornerLignes(nb);
    int32_t nouveau = 0;
    affichAjoutClient(numClient, nb, nouveau);
    // Même ordre que l'ajout d'un article : la question, le registre plein, le doublon.
    if (index >= bornerLignes(capacite)) {
        ecrireErreur("Tableau plein !");
        return;
    }
    if (trouver_index_client(nouveau, numClient, nb) >= 0) return;
    numClient[index] = nouveau;
    cagnotte[index] = 0.0f;
    etat[index] = 0;
    nb = index + 1;
}

void chiffrementCesar(std::string& mot, int32_t decalage) {
    for (char& octet : mot) octet = decalerOctet(octet, decalage);
}

void dechiffrerCesar(std::string& mot, int32_t decalage) { chiffrementCesar(mot, decalage); }

int32_t decodageMDP(std::string& mot) {
    Refus refus = Refus::aucun;
    std::string cause;
    std::FILE* fichier = ouvrirEnLecture(CHEMIN_MDP, refus, cause);
    if (fichier == nullptr) {
        // Seul un tube ou un périphérique à la place du fichier est signalé : la
        // connexion dit elle-même qu'elle n'a pu ouvrir le fichier.
        if (refus == Refus::pasOrdinaire) ecrireErreurFormat("%s: %s\n", CHEMIN_MDP, cause.c_str());
        return -1;
    }
    Flux flux{fichier, {}};
    std::string stocke;
    int32_t decalage = 0;
    const Lecture issue = lireEnregistrement(flux, stocke, decalage);
    std::fclose(fichier);
    if (issue == Lecture::erreur) return -1;  // un dossier, par exemple
    if (issue != Lecture::valeur) return -2;
    dechiffrerCesar(mot, decalage);
    return mot == stocke ? 0 : -2;
}

int32_t verifModifMDP(std::string& nouveau, const std::string& confirmation, int32_t decalage,
                      Ecriture* ecriture) {
    if (nouveau != confirmation) {
        ecrireErreur("\tLes mot de passe ne sont pas identiques !\n");
        return -1;
    }
    return enregistrerMotDePasse(nouveau, decalage, ecriture);
}

int32_t enregistrerMotDePasse(std::string& mot, int32_t decalage, Ecriture* ecriture) {
    Ecriture issue = Ecriture::ratee;
    const int verrou = commencerSauvegarde();
    if (verrou < 0) {
        ecrireErreur("Non enregistré : le nouveau mot de passe.\n");
    } else {
        // 0600 quels que soient les droits de l'ancien fichier : c'est un secret.
        issue = reecrireFichier(
            CHEMIN_MDP, false, "Erreur lors de l'ouverture du fichier.\n",
            [&](std::string& contenu) {
                chiffrementCesar(mot, decalage);
                // Le mot est écrit entier, quels que soient ses octets ; sans retour à la ligne.
                contenu += mot;
                ajouterFormat(contenu, " %d", decalage);
            },
            0600);
        finirSauvegarde(verrou);
    }
    if (ecriture != nullptr) *ecriture = issue;
    return issue == Ecriture::ratee ? -1 : 0;
}
