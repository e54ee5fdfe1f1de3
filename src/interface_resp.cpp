/*
 * Runs the manager's side of the program: a password check, then a session that loads the articles
 * and the clients, changes them in memory from a menu, and saves them on leaving. global_resp
 * keeps the whole session in one VisiteResp and uses the menu choice as an index into a table of
 * operations, which forward its columns to the screens below or to routines of the other modules.
 * Alongside the working tables it keeps a copy taken right after loading; both are handed to the
 * save functions and also serve to count the changes for the log. Adding, changing or deleting a
 * row therefore reaches the data files only through choice 12. A password change is the exception:
 * it is written at once, and a failure there is remembered until the exit status is computed.
 */
#include "interface_resp.h"

#include <cstdio>
#include <iterator>

#include "client.h"
#include "console.h"
#include "format.h"
#include "responsable.h"
#include "sauvegarde.h"
#include "sortie.h"
#include "table.h"

namespace {

// Both the choice that ends the session and the number of entries OPERATIONS must have, since
// choices 0 to 11 index that table directly.
constexpr int32_t CHOIX_QUITTER = 12;
constexpr const char* ENTETE_ARTICLES = "\t Ref\t Poids\t Volume\t Prix";
constexpr const char* ENTETE_CLIENTS = "\t NumClient\t Cagnotte\t Etat";
constexpr const char* ERREUR_SAISIE_MOT = "Veuillez recommencer la saisie : ";

// Les écrans du catalogue et des clients refusent 0 et moins.
template <typename T>
T lirePositif(const char* invite, const char* erreur) {
    return saisieErreurLigne<T>(invite, positif<T>, erreur);
}

// Côté responsable, 0 veut dire oui.
bool confirme() {
    // The prompt is empty because each caller has already printed its question, along with the
    // meaning of 0 and 1.
    return saisieErreurLigne<int32_t>("", ouiNon, "\t Veuillez entrer un choix valide ! ") == 0;
}

void afficherClient(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                    const Colonne<int32_t>& etat, int32_t i) {
    afficher("\t %d\t\t %.2f\t\t %d\n\n", numClient[i], cagnotte[i], etat[i]);
}

// Lit un numéro de client et rend sa première ligne, ou -1 après avoir dit
// qu'il est absent.
int32_t clientDemande(const Colonne<int32_t>& numClient, int32_t nb, int32_t& num) {
    // The number goes back through num as well as being looked up, so that callers can still name
    // the client in their messages once its row has been removed.
    num = lirePositif<int32_t>("\tEntrez le numéro du client : ", "\t Entrez une valeur valide ! ");
    const int32_t index = trouver_index_client(num, numClient, nb);
    if (index < 0) afficher("\t Le client %d n'a pas été trouvé. \n", num);
    return index;
}

// Tout ce que possède la visite du responsable, du chargement au choix 12.
struct VisiteResp {
    // Le dossier des données, où la visite charge et sauvegarde.
    Dossier donnee;
    // Working tables: the menu operations read and modify these, never the loaded copies below.
    ArticleTable articles;
    ClientTable clients;
    // Les tables telles que chargées : la sauvegarde n'applique au fichier que ce
    // que la visite a changé depuis.
    ArticleTable articlesCharges;
    ClientTable clientsCharges;
    // Un changement de mot de passe n'a pu être enregistré sûrement : la visite
    // finira avec le statut 3.
    bool motDePasseIncomplet;
};

using Operation = void (*)(VisiteResp&);

// Les choix 0 à 11 du menu, à leur rang.
constexpr Operation OPERATIONS[] = {
    [](VisiteResp&) { std::puts("Veuillez entrer un choix valide ! "); },
    [](VisiteResp& v) {
        ArticleTable& a = v.articles;
        affichArticles(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](VisiteResp& v) {
        ArticleTable& a = v.articles;
        affichUnArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](VisiteResp& v) {
        ClientTable& c = v.clients;
        affichUnClient(c.numClient, c.cagnotte, c.etat, c.nb);
    },
    [](VisiteResp& v) {
        ClientTable& c = v.clients;
        affichClients(c.numClient, c.cagnotte, c.etat, c.nb);
    },
    [](VisiteResp& v) {
        ArticleTable& a = v.articles;
        // The capacity goes along with the row count because an addition needs a free row in the
        // fixed-size columns; the deletion and modification entries do without it.
        ajouterArticle(a.ref, a.poids, a.volume, a.prix, a.nb, CAPACITE_TABLE, Article{});
    },
    [](VisiteResp& v) {
        ArticleTable& a = v.articles;
        supprimerArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](VisiteResp& v) {
        ArticleTable& a = v.articles;
        modifierArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](VisiteResp& v) {
        ClientTable& c = v.clients;
        ajouterClient(c.numClient, c.cagnotte, c.etat, c.nb, CAPACITE_TABLE);
    },
    [](VisiteResp& v) { affichModifClient(v.clients.numClient, v.clients.etat, v.clients.nb); },
    [](VisiteResp& v) {
        ClientTable& c = v.clients;
        suppressionClient(c.numClient, c.cagnotte, c.etat, c.nb);
    },
    [](VisiteResp& v) {
        // The call stands on the left of || on purpose: with the flag first, a session that
        // already had one failure would skip the password screen altogether. The right operand
        // keeps an earlier failure from being erased by a later success.
        v.motDePasseIncomplet = !affichModifMDP(v.donnee) || v.motDePasseIncomplet;
    },
};
// Adding a menu entry means moving the quit number and adding an operation at the matching rank;
// this stops the build if only one of the two is done. It checks the count, not the order of the
// entries.
static_assert(std::size(OPERATIONS) == CHOIX_QUITTER);

// « 1 ajouté », « 2 ajoutés », « 0 ajouté ».
std::string compte(int32_t n, const char* participe) {
    std::string texte;
    ajouterFormat(texte, "%d %s%s", n, participe, n > 1 ? "s" : "");
    return texte;
}

// Ce que la visite a fait d'une table, clé par clé (`cle` : la référence ou le
// numéro ; `egales` compare les autres champs de deux lignes) : « articles : 1
// ajouté, 0 changé, 2 supprimés ». Une clé en double compte à sa première ligne.
template <typename Table, typename Egales>
std::string changementsDe(const char* nom, const Table& avant, const Table& apres,
                          Colonne<int32_t> Table::*cle, Egales egales) {
    // Worked case: with keys 1, 2, 3 before and 2, 4 after, where row 2 has a new price, key 4 is
    // absent before (1 added), key 2 is found but differs (1 changed), and keys 1 and 3 are absent
    // after (2 deleted). Rows are matched by key and not by position, so the shift left by a
    // deletion is not counted as a change.
    int32_t ajoutes = 0, changes = 0, supprimes = 0;
    for (int32_t j = 0; j < bornerLignes(apres.nb); ++j) {
        // i is a row of the earlier table and j a row of the later one; egales expects them in
        // that order, and swapping them would compare unrelated rows.
        const int32_t i = trouverIndex((apres.*cle)[j], avant.*cle, avant.nb);
        if (i < 0) {
            ++ajoutes;
        } else if (trouverIndex((apres.*cle)[j], apres.*cle, apres.nb) == j && !egales(i, j)) {
            ++changes;
        }
    }
    // Deleted keys cannot be seen from the later table, hence this second pass over the earlier
    // one.
    for (int32_t i = 0; i < bornerLignes(avant.nb); ++i)
        if (trouverIndex((avant.*cle)[i], apres.*cle, apres.nb) < 0) ++supprimes;
    return std::string(nom) + " : " + compte(ajoutes, "ajouté") + ", " + compte(changes, "changé") +
           ", " + compte(supprimes, "supprimé");
}

// La ligne du journal d'une sauvegarde du responsable : ce qu'elle changeait, et
// son statut.
void journaliserSauvegarde(const VisiteResp& v, int statut) {
    const ArticleTable& a = v.articlesCharges;
    const ArticleTable& b = v.articles;
    const ClientTable& c = v.clientsCharges;
    const ClientTable& d = v.clients;
    const std::string articles =
        changementsDe("articles", a, b, &ArticleTable::ref, [&](int32_t i, int32_t j) {
            // The comparison is exact, so a difference too small to show at the two decimals
            // displayed still counts as a change.
            return a.poids[i] == b.poids[j] && a.volume[i] == b.volume[j] && a.prix[i] == b.prix[j];
        });
    const std::string clients =
        changementsDe("clients", c, d, &ClientTable::numClient, [&](int32_t i, int32_t j) {
            return c.cagnotte[i] == d.cagnotte[j] && c.etat[i] == d.etat[j];
        });
    // Gives for instance "Sauvegarde du responsable : articles : 1 ajouté, 0 changé, 2 supprimés ;
    // clients : 0 ajouté, 1 changé, 0 supprimé ; statut 0." The counts describe what the session
    // changed in memory, even when the status says that the save failed.
    std::string ligne;
    ajouterFormat(ligne, "Sauvegarde du responsable : %s ; %s ; statut %d.", articles, clients,
                  statut);
    journaliser(statut == SORTIE_NORMALE ? Gravite::avis : Gravite::erreur, ligne);
}

// Tente les deux sauvegardes, dans l'ordre, sous un même verrou, et n'annonce que
// celles qui ont écrit leur fichier. Rend le statut de fin du processus.
int quitter(const VisiteResp& v) {
    Sauvegarde sauvegarde = ouvrirSauvegarde(v.donnee, Cote::responsable);
    // Each result is stored before being examined, so a failure on the articles does not prevent
    // the clients from being saved.
    const Erreur articles = sauvegardArticles(sauvegarde, v.articlesCharges, v.articles);
    const Erreur clients = sauvegarde_clients(sauvegarde, v.clientsCharges, v.clients);
    fermerSauvegarde(sauvegarde);
    // Two different questions are asked of the same result: ecrit decides whether the message is
    // shown, while reussi, below, decides the exit status. A file may thus be announced as saved
    // while the session still ends in failure.
    if (ecrit(articles)) std::puts("Sauvegarde des articles effectuée.");
    if (ecrit(clients)) std::puts("Sauvegarde des clients effectuée.");
    std::puts("Au revoir !");
    // A password change that failed earlier in the session is enough to give the failure status,
    // even when both tables were saved correctly.
    const bool complet = reussi(articles) && reussi(clients) && !v.motDePasseIncomplet;
    const int statut = complet ? SORTIE_NORMALE : SORTIE_ECHEC;
    journaliserSauvegarde(v, statut);
    return statut;
}

}  // namespace

int32_t affichageConnexion(const Dossier& donnee) {
    std::fputs("Entrer le mot de passe responsable : ", stdout);
    MotSecret saisi;
    lireEntree(saisi);  // une seule lecture : un mot n'est jamais refusé
    // Three outcomes are passed on to the caller: 0 when the password matches, -1 when decodageMDP
    // reports that same value (file problem), and -2 for any other result, which is treated as a
    // wrong password.
    const int32_t issue = decodageMDP(donnee, saisi.mot);
    if (issue == 0) {
        std::puts("+--------------------------------------------+");
        std::puts("|| Mot de passe correct, bienvenue patron ! ||");
        std::puts("+--------------------------------------------+");
        return 0;
    }
    if (issue == -1) {
        std::puts("\t Problème ouverture fichier !");
        return -1;
    }
    std::puts("+--------------------------------------------------+");
    std::puts("|| \tMot de passe incorrect, Au revoir ! \t||");
    std::puts("+--------------------------------------------------+");
    return -2;
}

void affiche_resp() {
    afficherMenu(
        "||\t1 : Afficher les articles\t\t\t\t||\n"
        "||\t2 : Afficher un article\t\t\t\t\t||\n"
        "||\t3 : Afficher un client\t\t\t\t\t||\n"
        "||\t4 : Afficher les clients\t\t\t\t||\n"
        "||\t5 : Ajouter un article\t\t\t\t\t||\n"
        "||\t6 : Supprimer un article\t\t\t\t||\n"
        "||\t7 : Modifier un article\t\t\t\t\t||\n"
        "||\t8 : Ajouter un client\t\t\t\t\t||\n"
        "||\t9 : Modifier le statut du client\t\t\t||\n"
        "||\t10 : Supprimer un client\t\t\t\t||\n"
        "||\t11 : Modifier le mot de passe\t\t\t\t||\n"
        "||\t12 : Quittez.\t\t\t\t\t\t||\n");
}

void menu_resp(int32_t& choix) {
    // 0 is accepted although the menu does not list it: it reaches entry 0 of OPERATIONS, which
    // prints an error, and the loop of global_resp then asks again. The bounds 0 and CHOIX_QUITTER
    // are what keep the index into OPERATIONS valid.
    choix = saisieMenuRepete<int32_t>(
        affiche_resp, "Vous choisissez: ", [](int32_t v) { return v >= 0 && v <= CHOIX_QUITTER; },
        "Veuillez entrer un choix valide : ");
}

int global_resp(const Dossier& donnee) {
    VisiteResp v{};
    v.donnee = donnee;
    // References into v, so loading through a and c fills the session itself.
    ArticleTable& a = v.articles;
    ClientTable& c = v.clients;
    a.nb =
        chargementArticles(donnee, a.ref, a.poids, a.volume, a.prix, CAPACITE_TABLE, a.garderCopie);
    c.nb = charger_clients(donnee, c.numClient, c.cagnotte, c.etat, CAPACITE_TABLE, c.garderCopie);
    // These copies must be taken after both loads and before the first operation. Taken later,
    // they would already contain the manager's changes, which would then look like loaded data and
    // be missing from the differences.
    v.articlesCharges = a;
    v.clientsCharges = c;
    int32_t choix = 0;
    // The menu is read once before the first test and again after each operation, so choix is
    // always fresh when tested. Choice 9, for instance, calls entry 9, the client status screen;
    // 12 leaves the loop without touching the table.
    for (menu_resp(choix); choix != CHOIX_QUITTER; menu_resp(choix)) OPERATIONS[choix](v);
    return quitter(v);
}

// The result tells whether the session may still end normally, not whether the password changed:
// declining, entering too long a word or mistyping the confirmation all give true, because nothing
// had to be written. Only a write that did not fully succeed gives false, which the session
// remembers for its exit status.
bool affichModifMDP(const Dossier& donnee) {
    std::puts("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/");
    std::puts(
        "\t Êtes-vous sur de vouloir changer le mot de passe ?\n"
        " Si oui, entrez 0 et sinon entrez 1");
    if (saisieErreurTexte<int32_t>("", ouiNon, "/!/ Entrez une valeur valide /!/") == 1) {
        std::puts("\t Vous quittez le menu de modification du mot de passe.");
        return true;
    }
    NouveauMotDePasse saisie;
    if (!demanderNouveauMDP(saisie)) return true;
    Erreur ecriture;
    if (enregistrerNouveauMDP(donnee, saisie, ecriture)) {
        std::puts("\t Mot de passe modifié !");
        // Reached only when the change was accepted. The write can still have been incomplete at
        // that point, in which case the log entry is raised to an error and the function returns
        // false.
        journaliser(reussi(ecriture) ? Gravite::avis : Gravite::erreur,
                    "Mot de passe responsable changé au bureau (choix 11).");
    }
    return reussi(ecriture);
}

bool demanderNouveauMDP(NouveauMotDePasse& saisie) {
    saisie.mot = saisieErreurTexte<MotSecret>(
                     "Veuillez entrer le nouveau mot de passe.\n\n"
                     "\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t",
                     toutAccepter<MotSecret>, ERREUR_SAISIE_MOT)
                     .mot;
    // La longueur se compte en octets : un « é » en vaut deux.
    if (saisie.mot.size() > static_cast<size_t>(LONGUEUR_MAX_MDP)) {
        std::puts("\t /!/ Mot de passe trop long /!/ ");
        return false;
    }
    saisie.confirmation =
        saisieErreurTexte<MotSecret>("Veuillez entrer à nouveau le mot de passe.\n\t",
                                     toutAccepter<MotSecret>, ERREUR_SAISIE_MOT)
            .mot;
    std::puts("\t Veuillez entrer le nouveau décalage");
    // 0 is a valid shift here; only negative values are refused.
    saisie.decalage = saisieErreurTexte<int32_t>(
        "", [](int32_t v) { return v >= 0; }, "\t Veuillez entrer un nombre valide : ");
    return true;
}

bool enregistrerNouveauMDP(const Dossier& donnee, NouveauMotDePasse& saisie, Erreur& ecriture) {
    // Des mots qui diffèrent ne sont pas un échec de sauvegarde : rien n'était à écrire.
    ecriture = {};
    // Here 0 means that the change was accepted. ecriture carries the separate result of writing
    // the file, so the caller has to look at both.
    if (verifModifMDP(donnee, saisie.mot, saisie.confirmation, saisie.decalage, &ecriture) == 0)
        return true;
    std::puts("\t/!/ Erreur lors du changement de mot de passe. /!/");
    return false;
}

void affichArticles(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                    const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb) {
    std::puts("\t Liste des articles\n");
    std::puts(ENTETE_ARTICLES);
    for (int32_t i = 0; i < bornerLignes(nb); ++i)
        afficher("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
}

void affichUnArticle(const Colonne<int32_t>& ref, const Colonne<float>& poids,
                     const Colonne<float>& volume, const Colonne<float>& prix, int32_t nb) {
    const int32_t cherchee = lirePositif<int32_t>(
        "\tQuelle est la référence de l'article à rechercher ?\n", "\tEntrez une référence valide");
    const int32_t i = trouver_index_article(cherchee, ref, nb);
    if (i < 0) {
        std::puts("\t Article introuvable");
        return;
    }
    std::puts(ENTETE_ARTICLES);
    // Une espace de moins que la liste après la deuxième et la troisième tabulation.
    afficher("\t %d\t %.2f\t %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
}

void affichAjoutArticle(int32_t& ref, float& poids, float& volume, float& prix,
                        const Colonne<int32_t>& refs, int32_t nb) {
    // When the reference already exists, the function returns with only ref set: poids, volume and
    // prix keep whatever the caller had put in them. The caller must therefore check for the
    // duplicate itself before using them.
    ref = lirePositif<int32_t>("\t Entrez la ref du nouveau produit\n",
                               "\t Veuillez entrer une référence valide.");
    if (trouver_index_article(ref, refs, nb) >= 0) return;  // refusé ensuite, sans autre question
    poids = lirePositif<float>("\t Entrez le poids du nouveau produit\n",
                               "\t Veuillez entrer un poids valide.");
    volume = lirePositif<float>("\t Entrez le volume du nouveau produit\n",
                                "\t Veuillez entrer un volume valide.");
    prix = lirePositif<float>("\t Entrez le prix du nouveau produit\n",
                              "\t Veuillez entrer un prix valide.");
}

void affichSupprimerArticle(int32_t& ref) {
    ref = lirePositif<int32_t>(
        "\t Quelle est la référence de l'article que vous voulez supprimer ?\n",
        "\t Veuillez entrer une référence valide.");
}

void affichModifierArticle(int32_t& ref, float& poids, float& volume, float& prix) {
    ref =
        lirePositif<int32_t>("\t Quelle est la référence de l'article que vous voulez modifier ?\n",
                             "\t Veuillez entrer une référence correcte !");
    poids = lirePositif<float>("\t Quel est le nouveau poids à entrer ?\n",
                               "\t Veuillez entrer un poids correct !");
    volume = lirePositif<float>("\t Quel est le nouveau volume à entrer ?\n",
                                "\t Veuillez entrer un volume correct !");
    prix = lirePositif<float>("\t Quel est le nouveau prix à entrer ?\n",
                              "\t Veuillez entrer un prix correct !");
}

void affichUnClient(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                    const Colonne<int32_t>& etat, int32_t nb) {
    const int32_t num = lirePositif<int32_t>("\tVeuillez entrer le numéro du client à rechercher\n",
                                             "\t Veuillez entrez un numéro valide !");
    // The lookup gives a negative index for an unknown number, so it has to be tested before any
    // column is read.
    const int32_t i = trouver_index_client(num, numClient, nb);
    if (i < 0) {
        std::puts("\t Client introuvable");
        return;
    }
    std::puts(ENTETE_CLIENTS);
    afficherClient(numClient, cagnotte, etat, i);
}

void affichClients(const Colonne<int32_t>& numClient, const Colonne<float>& cagnotte,
                   const Colonne<int32_t>& etat, int32_t nb) {
    std::puts("\t Liste des clients");
    std::puts(ENTETE_CLIENTS);
    for (int32_t i = 0; i < bornerLignes(nb); ++i) afficherClient(numClient, cagnotte, etat, i);
    std::puts("\t Fin de la liste !");
}

void affichAjoutClient(const Colonne<int32_t>& numClient, int32_t nb, int32_t& nouveau) {
    // nouveau is set even when the number is already taken, and the function returns nothing to
    // signal it beyond the message. The caller has to look the number up again before adding a
    // row.
    nouveau = lirePositif<int32_t>("\t Veuillez entrer le numéro du nouveau client\n",
                                   "Entrez un numéro valide !");
    if (trouver_index_client(nouveau, numClient, nb) >= 0)
        ecrireErreur("\t /!/ Client déjà existant. /!/\n", Gravite::dialogue);
}

void affichModifClient(const Colonne<int32_t>& numClient, Colonne<int32_t>& etat, int32_t nb) {
    int32_t num;
    const int32_t i = clientDemande(numClient, nb, num);
    if (i < 0) return;
    // Read once before the question: etat[i] is overwritten further down, and the closing message
    // still depends on the state the client had at the start.
    const bool suspendu = suspenduPourLeResponsable(etat[i]);
    if (suspendu) {
        afficher(
            "\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n"
            " ( Oui = 0 / Non = 1 )\n",
            num);
    } else {
        std::fputs(
            "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n"
            " ( Oui = 0 / Non = 1 )\n ",
            stdout);
    }
    if (!confirme()) {
        std::puts("\t La cagnotte n'a pas été changé. Au revoir ! ");
        return;
    }
    // Toggles the state and writes only 0 (active) or 1 (suspended); whatever value counted as
    // suspended becomes 0. The amount in the cagnotte is not touched, only the right to use it.
    etat[i] = suspendu ? 0 : 1;
    std::puts(suspendu ? "\t La cagnotte n'est plus suspendu"
                       : "\t La cagnotte est maintenant suspendu");
}

void suppressionClient(Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
                       Colonne<int32_t>& etat, int32_t& nb) {
    int32_t num;
    const int32_t i = clientDemande(numClient, nb, num);
    if (i < 0) return;
    std::puts("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )");
    if (!confirme()) {
        afficher("\t Le client %d n'a pas été supprimé.\n", num);
        return;
    }
    // retirerLigne receives the row count as it was before the removal, so nb must be decremented
    // afterwards. The three columns go through the same call to stay aligned: row i has to
    // describe one single client in all of them.
    retirerLigne(i, nb, numClient, cagnotte, etat);
    --nb;
    // Uses num rather than numClient[i], since row i no longer holds the deleted client.
    afficher("Le client %d a été supprimé.\n", num);
}
