#include "admin_commandes.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "admin_exemple.h"
#include "admin_verifier.h"
#include "erreur.h"
#include "fichier.h"
#include "format.h"
#include "interface_resp.h"
#include "sauvegarde.h"
#include "types_communs.h"

namespace {

// Les noms qu'une création ou une copie met dans son dossier, et nul autre.
constexpr const char* NOMS_DONNEE[] = {"articles.txt", "client.txt", "mdp.txt", ".verrou"};

std::string sansBarreFinale(std::string chemin) {
    while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
    return chemin;
}

// Le dossier d'un chemin, « . » pour un nom sans dossier.
std::string dossierDe(const std::string& chemin) {
    const size_t barre = chemin.rfind('/');
    if (barre == std::string::npos) return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

// Vrai si rien ne porte le nom `chemin` ; sinon le dit, suivi de `refus`.
bool nomLibre(const std::string& chemin, const char* refus) {
    const Erreur nom = chercherNom(chemin);
    if (nom.quoi == Quoi::absent) return true;
    if (reussi(nom)) {
        signaler("%s existe déjà : %s.\n", chemin, refus);
    } else {
        signaler("%s : %s : %s.\n", chemin, nom.detail, refus);
    }
    return false;
}

// creerDossierVoisin ; vide si impossible, après l'avoir signalé au nom de `cible`.
std::string dossierVoisin(const std::string& cible, const char* refus) {
    std::string dossier;
    const Erreur cree = creerDossierVoisin(cible, dossier);
    if (reussi(cree)) return dossier;
    signaler("%s : %s : %s.\n", cible, cree.detail, refus);
    return {};
}

// Synchronise le dossier en préparation `dossier` : sans cela, une coupure de
// courant pourrait perdre les fichiers qu'on vient d'y mettre. Faux après l'avoir
// dit au nom `dit`, celui que l'utilisateur connaît, suivi de `refus`.
bool synchroniser(const std::string& dossier, const std::string& dit, const char* refus) {
    const Erreur erreur = synchroniserDossier(dossier);
    if (!reussi(erreur))
        signaler("%s : le disque n'a pas confirmé son contenu (%s) : %s.\n", dit, erreur.detail,
                 refus);
    return reussi(erreur);
}

// Met le dossier préparé `dossier` en place sous le nom `cible`, qui ne doit pas
// exister (mettreDossierEnPlace), puis synchronise son parent (`confirme`). Faux
// après avoir dit pourquoi.
bool mettreEnPlace(const std::string& dossier, const std::string& cible, const char* refus,
                   bool& confirme) {
    const Erreur renomme = mettreDossierEnPlace(dossier, cible);
    if (!reussi(renomme)) {
        signaler("%s : %s : %s.\n", cible, renomme.detail, refus);
        return false;
    }
    const std::string parent = dossierDe(cible);
    const Erreur erreur = synchroniserDossier(parent);
    confirme = reussi(erreur);
    if (!confirme)
        signaler(
            "%s est en place, mais le disque n'a pas confirmé son nom (%s : %s) : après une "
            "coupure de courant, il pourrait disparaître.\n",
            cible, parent, erreur.detail);
    return true;
}

// Ne dit rien des fichiers remplacés : creer les dit ensemble à la fin.
constexpr auto taire = [](const char*, const std::string&) {};

// Remplit le donnee/ neuf du dossier `atelier`, où les chemins de la caisse
// mènent le temps de l'écriture : le mot de passe d'abord, qui peut être refusé.
// Vrai quand tout est écrit et confirmé par le disque.
bool remplirAtelier(const std::string& atelier, NouveauMotDePasse& saisie, bool exemple) {
    DossierQuitte quitte;
    Erreur entree = creerDossier(atelier + "/" + CHEMIN_DONNEE);
    if (reussi(entree)) entree = entrerDans(atelier, quitte);
    if (!reussi(entree)) {
        // L'atelier, retiré, n'est pas un nom que l'utilisateur connaît.
        signaler("%s : %s : rien n'est créé.\n", CHEMIN_DONNEE, entree.detail);
        return false;
    }
    const Remplacement tables[] = {{CHEMIN_ARTICLES, exemple ? EXEMPLE_ARTICLES : "", {}},
                                   {CHEMIN_CLIENTS, exemple ? EXEMPLE_CLIENTS : "", {}}};
    Erreur mdp;
    bool fait = enregistrerNouveauMDP(saisie, mdp) && reussi(mdp) &&
                reussi(remplacerDonnees(tables, taire));
    if (const Erreur retour = revenir(quitte); !reussi(retour)) {
        signaler(".: %s.\n", retour.detail);
        fait = false;
    }
    // Ce qui a été dit d'un fichier de l'atelier ne vaut plus : il est retiré.
    if (!fait) signaler("rien n'est créé.\n");
    return fait;
}

// Lit les trois fichiers sous le verrou des sauvegardes : aucune sauvegarde
// n'est à moitié faite dans ce qu'ils ont. Faux, après l'avoir dit, si l'un ne se
// lit pas.
bool lireSousVerrou(Donnees& lues) {
    const Erreur prise = lireDonneesSousVerrou(lues);
    if (!reussi(prise)) {
        signaler("pas de verrou des sauvegardes (%s) : rien n'est copié.\n", prise.detail);
        return false;
    }
    for (const OctetsLus* lu : {&lues.articles, &lues.clients, &lues.mdp}) {
        if (reussi(lu->erreur)) continue;
        signaler("%s ne se lit pas (%s) : rien n'est copié.\n", lu->chemin, lu->erreur.detail);
        return false;
    }
    return true;
}

// Écrit la copie dans le dossier en préparation `dossier` ; un échec est dit au
// nom `dit` de la destination, celui que l'utilisateur connaît.
bool ecrireCopie(const std::string& dossier, const std::string& dit, const Donnees& lues) {
    const mode_t droits = sousMasque(0666);
    const auto ecrire = [&](const OctetsLus& lu, mode_t mode) {
        const std::string nom = lu.chemin.substr(lu.chemin.rfind('/'));
        return reussi(ecrireFichierNeuf(dossier + nom, (dit + nom).c_str(), lu.octets, mode));
    };
    if (!ecrire(lues.articles, droits) || !ecrire(lues.clients, droits) ||
        !ecrire(lues.mdp, 0600)) {
        signaler("rien n'est copié.\n");
        return false;
    }
    return synchroniser(dossier, dit, "rien n'est copié");
}

constexpr auto direRestaure = [](const char* chemin, const std::string& copie) {
    if (copie.empty()) {
        afficher("%s restauré.\n", chemin);
    } else {
        afficher("%s restauré, l'ancien gardé en %s.\n", chemin, copie);
    }
};

}  // namespace

int creer(bool exemple) {
    constexpr const char* REFUS = "rien n'est créé";
    if (!nomLibre(CHEMIN_DONNEE, REFUS)) return STATUT_ECHEC;
    // Demandé seulement à qui peut créer donnee/ : sinon rien ne serait enregistré.
    const std::string parent = dossierDe(CHEMIN_DONNEE);
    if (const Erreur acces = dossierModifiable(parent.c_str()); !reussi(acces)) {
        signaler("%s : %s : %s.\n", parent, acces.detail, REFUS);
        return STATUT_ECHEC;
    }
    NouveauMotDePasse saisie{};
    if (!demanderNouveauMDP(saisie)) return STATUT_ECHEC;
    // Préparé à côté puis renommé : donnee/ paraît entier ou pas du tout.
    const std::string atelier = dossierVoisin(CHEMIN_DONNEE, REFUS);
    if (atelier.empty()) return STATUT_ECHEC;
    const std::string prepare = atelier + "/" + CHEMIN_DONNEE;
    bool confirme = false;
    if (!remplirAtelier(atelier, saisie, exemple) ||
        !mettreEnPlace(prepare, CHEMIN_DONNEE, REFUS, confirme)) {
        retirerDossier(prepare, NOMS_DONNEE);
        retirerDossier(atelier, {});
        return STATUT_ECHEC;
    }
    retirerDossier(atelier, {});
    afficher(
        "Dossier %s créé : catalogue et registre des clients %s, mot de passe responsable "
        "enregistré.\n",
        CHEMIN_DONNEE, exemple ? "de l'exemple" : "vides");
    return confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}

int verifier() {
    const int32_t points = examinerFichiers(lireDonnees(CHEMIN_DONNEE)) + examinerDossier();
    conclure(points);
    return points == 0 ? SORTIE_NORMALE : STATUT_A_VOIR;
}

int copier(const std::string& destinationDonnee) {
    constexpr const char* REFUS = "rien n'est copié";
    const std::string destination = sansBarreFinale(destinationDonnee);
    // Un nom de plus dans donnee/ peut être celui d'un temporaire des sauvegardes :
    // un dossier à ce nom les ferait toutes échouer.
    if (memeObjet(dossierDe(destination), CHEMIN_DONNEE)) {
        signaler("%s est dans le dossier des données lui-même : %s.\n", destination, REFUS);
        return STATUT_ECHEC;
    }
    if (!nomLibre(destination, REFUS)) return STATUT_ECHEC;
    Donnees lues{};
    if (!lireSousVerrou(lues)) return STATUT_ECHEC;
    const std::string atelier = dossierVoisin(destination, REFUS);
    if (atelier.empty()) return STATUT_ECHEC;
    bool confirme = false;
    if (!ecrireCopie(atelier, destination, lues) ||
        !mettreEnPlace(atelier, destination, REFUS, confirme)) {
        retirerDossier(atelier, NOMS_DONNEE);
        return STATUT_ECHEC;
    }
    afficher("Copie de %s faite dans %s.\n", CHEMIN_DONNEE, destination);
    return confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}

int restaurer(const std::string& sourceDonnee) {
    const std::string source = sansBarreFinale(sourceDonnee);
    // Lu hors du verrou, donnee/ pourrait rendre l'état d'avant une sauvegarde en cours.
    if (memeObjet(source, CHEMIN_DONNEE)) {
        signaler("%s est le dossier des données lui-même : rien n'est restauré.\n", source);
        return STATUT_ECHEC;
    }
    const Donnees lues = lireDonnees(source);
    const int32_t points = examinerFichiers(lues);
    if (points > 0) {
        conclure(points);
        signaler("la copie de %s demande le responsable : rien n'est restauré.\n", source);
        return STATUT_A_VOIR;
    }
    // Les droits d'un fichier de données restent les siens ; le mot de passe est un secret.
    const Remplacement fichiers[] = {{CHEMIN_ARTICLES, lues.articles.octets, {}},
                                     {CHEMIN_CLIENTS, lues.clients.octets, {}},
                                     {CHEMIN_MDP, lues.mdp.octets, 0600}};
    const Erreur issue = remplacerDonnees(fichiers, direRestaure);
    // Sans verrou, rien n'est écrit, et la sauvegarde l'a dit.
    if (!ecrit(issue) && issue.quoi != Quoi::sansVerrou)
        signaler(
            "restauration interrompue : les fichiers dits restaurés le sont, pas les autres.\n");
    return reussi(issue) ? SORTIE_NORMALE : STATUT_ECHEC;
}

int changerMotDePasse() {
    // Demandé seulement à qui peut écrire dans donnee/ : sinon rien ne serait enregistré.
    if (const Erreur acces = dossierModifiable(CHEMIN_DONNEE); !reussi(acces)) {
        signaler("%s : %s : rien n'est changé.\n", CHEMIN_DONNEE, acces.detail);
        return STATUT_ECHEC;
    }
    NouveauMotDePasse saisie{};
    if (!demanderNouveauMDP(saisie)) return STATUT_ECHEC;
    Erreur ecriture;
    if (!enregistrerNouveauMDP(saisie, ecriture)) return STATUT_ECHEC;
    std::puts("\t Mot de passe modifié !");
    return reussi(ecriture) ? SORTIE_NORMALE : STATUT_ECHEC;
}
