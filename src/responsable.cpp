/*
 * Edits the catalogue and the client register in memory, and checks or replaces the manager's
 * password. Each table is a set of parallel columns sharing one row count, so a row is the same
 * index in every column. An edit asks its questions first, then looks up the key, and changes
 * memory only; the catalogue reaches articles.txt when the save receives both the table as loaded
 * and the current one, to merge them with the file. The password is compared and stored in shifted
 * form, its shift beside it in mdp.txt.
 */
#include "responsable.h"

#include "client.h"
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
    // The remainder runs from -25 to 25, so the result stays within 40 to 122, in ASCII. 'y'
    // shifted by 3 gives 24 + 3 = 27, remainder 1, hence 'b'; 'b' shifted by -3 gives -2, hence
    // '_' and not 'y'.
    const int32_t reste = somme % 26;  // division tronquée : du signe de la somme
    return static_cast<char>(static_cast<uint8_t>(base + reste));  // les 8 bits de poids faible
}

}  // namespace

int32_t chargementArticles(const Dossier& donnee, Colonne<int32_t>& ref, Colonne<float>& poids,
                           Colonne<float>& volume, Colonne<float>& prix, int32_t capacite,
                           bool& garderCopie) {
    // With no report to fill (nullptr), the loader prints the reason for an early stop itself.
    return chargerCatalogue(donnee, ref, poids, volume, prix, capacite, garderCopie, nullptr);
}

Erreur sauvegardArticles(const Sauvegarde& sauvegarde, const ArticleTable& charges,
                         const ArticleTable& articles) {
    return enregistrerArticles(sauvegarde, charges, articles);
}

void rechercheRefArticle(const Colonne<int32_t>& ref, int32_t refCherchee, int32_t& index,
                         int32_t nb) {
    index = trouver_index_article(refCherchee, ref, nb);
    // Callers rely on the negative index, not on the message: they must test it before touching a
    // column.
    if (index < 0) ecrireErreur("\t Article non trouvé.\n", Gravite::dialogue);
}

int32_t ajouterArticle(Colonne<int32_t>& ref, Colonne<float>& poids, Colonne<float>& volume,
                       Colonne<float>& prix, int32_t& nb, int32_t capacite, Article nouveau) {
    const int32_t index = bornerLignes(nb);
    affichAjoutArticle(nouveau.ref, nouveau.poids, nouveau.volume, nouveau.prix, ref, nb);
    // Le catalogue plein n'est refusé qu'après les questions, avant le doublon.
    if (index >= bornerLignes(capacite)) {
        ecrireErreur("Tableau plein !", Gravite::dialogue);
        return -2;
    }
    if (trouver_index_article(nouveau.ref, ref, nb) >= 0) {
        ecrireErreur("\t /!/ Article déjà existant. /!/ \n", Gravite::dialogue);
        return -1;
    }
    ref[index] = nouveau.ref;
    poids[index] = nouveau.poids;
    volume[index] = nouveau.volume;
    prix[index] = nouveau.prix;
    // Set from index rather than incremented: an nb of -1 gives index 0, and nb must become 1 for
    // the new row to count.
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
    // The row leaves all four columns in one call, given the count from before the removal; nb
    // drops only afterwards.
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
        ecrireErreur("Tableau plein !", Gravite::dialogue);
        return;
    }
    // A known number ends the call with the existing client's balance and state unchanged, and no
    // message is written at this point.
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

int32_t decodageMDP(const Dossier& donnee, std::string& mot) {
    std::string stocke;
    int32_t decalage = 0;
    const Erreur lu = lireMotDePasse(donnee, stocke, decalage);
    // Tested before the general failure below, which would otherwise turn an unreadable record
    // into -1.
    if (lu.quoi == Quoi::illisible) return -2;  // refusé comme un mauvais mot
    if (!reussi(lu)) return -1;
    // The typed word is shifted by the amount read from the file: if mdp.txt holds "dbc 3", typing
    // "ayz" gives "dbc" and the result is 0. The caller's string keeps the shifted form, even on a
    // mismatch.
    dechiffrerCesar(mot, decalage);
    return mot == stocke ? 0 : -2;
}

int32_t verifModifMDP(const Dossier& donnee, std::string& nouveau, const std::string& confirmation,
                      int32_t decalage, Erreur* erreur) {
    if (nouveau != confirmation) {
        ecrireErreur("\tLes mot de passe ne sont pas identiques !\n", Gravite::dialogue);
        return -1;
    }
    return enregistrerMotDePasse(donnee, nouveau, decalage, erreur);
}

int32_t enregistrerMotDePasse(const Dossier& donnee, std::string& mot, int32_t decalage,
                              Erreur* erreur) {
    // Shifted on a copy, so that a failed write leaves the caller's word as typed.
    std::string chiffre = mot;
    chiffrementCesar(chiffre, decalage);
    const Erreur issue = ecrireMotDePasse(donnee, chiffre, decalage);
    // Handed over before the test: a write that counts as done may still carry nonConfirme, which
    // the 0 returned below does not show.
    if (erreur != nullptr) *erreur = issue;
    if (!ecrit(issue)) return -1;
    // From here the caller holds the shifted form; passing it in again would shift it twice.
    mot = chiffre;
    return 0;
}
