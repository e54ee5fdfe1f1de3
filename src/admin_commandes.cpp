#include "admin_commandes.h"

#include <sys/types.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "admin_exemple.h"
#include "admin_fichiers.h"
#include "admin_verifier.h"
#include "console.h"
#include "erreur.h"
#include "fichier.h"
#include "format.h"
#include "interface_resp.h"
#include "sauvegarde.h"
#include "table.h"
#include "types_communs.h"
#include "verrou.h"

namespace {

// Les noms qu'une création ou une copie met dans son dossier, et nul autre ; une
// création tuée peut y laisser aussi les temporaires de ses écritures.
constexpr const char* NOMS_DONNEE[] = {"articles.txt", "client.txt", "mdp.txt", ".verrou"};
constexpr const char* NOMS_CREATION[] = {"articles.txt", "client.txt",       "mdp.txt",
                                         ".verrou",      "articles.txt.tmp", "client.txt.tmp",
                                         "mdp.txt.tmp"};

std::string sansBarreFinale(std::string chemin) {
    while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
    return chemin;
}

// dossierDe sans sa barre finale, tel que les messages le nomment : « . » pour un
// nom sans dossier, « / » pour la racine.
std::string dossierNomme(const std::string& chemin) {
    std::string dossier = dossierDe(chemin);
    if (dossier.size() > 1) dossier.pop_back();
    return dossier;
}

// Vrai si rien ne porte le nom `chemin` ; sinon le dit, suivi de `refus`.
bool nomLibre(int base, const std::string& chemin, const char* refus) {
    const Erreur nom = chercherNom(base, chemin);
    if (nom.quoi == Quoi::absent) return true;
    if (reussi(nom)) {
        signaler("%s existe déjà : %s.\n", chemin, refus);
    } else {
        signaler("%s : %s : %s.\n", chemin, nom.detail, refus);
    }
    return false;
}

// creerAtelier ; faux si impossible, après l'avoir signalé au nom de `cible`.
bool atelierVoisin(int base, const std::string& cible, const char* refus, Atelier& atelier) {
    const Erreur cree = creerAtelier(base, cible, atelier);
    if (!reussi(cree)) signaler("%s : %s : %s.\n", cible, cree.detail, refus);
    return reussi(cree);
}

// Retire les ateliers de `cible` qu'un `verbe` tué a laissés (retirerAtelier), et
// nomme ceux qu'on ne peut retirer sans risque.
void retirerRestes(int base, const std::string& cible, const char* verbe,
                   RetirerAtelier retirerAtelier) {
    retirerAteliersAbandonnes(
        base, cible, retirerAtelier, [&](const std::string& nom, bool retire) {
            if (retire) {
                annoncer("%s : reste d'un %s interrompu, retiré.\n", nom, verbe);
            } else {
                signaler(
                    "%s : peut-être le reste d'un %s interrompu, laissé tel quel : le retirer à la "
                    "main s'il ne sert plus.\n",
                    nom, verbe);
            }
        });
}

// Synchronise un dossier : sans cela, une coupure de courant pourrait perdre les
// noms qu'on vient d'y mettre. Faux après l'avoir dit.
bool synchroniser(int base, const std::string& dossier) {
    const Erreur erreur = synchroniserDossier(base, dossier);
    if (!reussi(erreur))
        signaler("%s : le disque n'a pas confirmé l'écriture (%s).\n", dossier, erreur.detail);
    return reussi(erreur);
}

// Synchronise l'atelier `dossier` d'une copie : sans cela, une coupure de courant
// pourrait perdre les fichiers qu'on vient d'y mettre. Faux après l'avoir dit au
// nom `dit`, celui que l'utilisateur connaît, suivi de `refus`.
bool synchroniserCopie(int base, const std::string& dossier, const std::string& dit,
                       const char* refus) {
    const Erreur erreur = synchroniserDossier(base, dossier);
    if (!reussi(erreur))
        signaler("%s : le disque n'a pas confirmé son contenu (%s) : %s.\n", dit, erreur.detail,
                 refus);
    return reussi(erreur);
}

// Met le dossier préparé `dossier` en place sous le nom `cible`, qui ne doit pas
// exister (mettreDossierEnPlace), puis synchronise son parent (`confirme`). Faux
// après avoir dit pourquoi.
bool mettreEnPlace(int base, const std::string& dossier, const std::string& cible,
                   const char* refus, bool& confirme) {
    const Erreur renomme = mettreDossierEnPlace(base, dossier, cible);
    if (!reussi(renomme)) {
        signaler("%s : %s : %s.\n", cible, renomme.detail, refus);
        return false;
    }
    const std::string parent = dossierNomme(cible);
    const Erreur erreur = synchroniserDossier(base, parent);
    confirme = reussi(erreur);
    if (!confirme)
        signaler(
            "%s est en place, mais le disque n'a pas confirmé son nom (%s : %s) : après une "
            "coupure de courant, il pourrait disparaître.\n",
            cible, parent, erreur.detail);
    return true;
}

// Le nouveau mot de passe responsable, par les questions du propriétaire : le mot
// (sans écho sur un terminal), le même encore, le décalage. Faux, après avoir dit
// pourquoi, suivi de `refus`, pour un mot trop long ou deux mots différents.
bool demanderMotDePasse(NouveauMotDePasse& saisie, const char* refus) {
    constexpr const char* RECOMMENCER = "Recommencez : ";
    saisie.mot =
        saisieErreurTexte<MotSecret>("Nouveau mot de passe responsable (20 octets au plus) : ",
                                     toutAccepter<MotSecret>, RECOMMENCER)
            .mot;
    // La longueur se compte en octets : un « é » en vaut deux.
    if (saisie.mot.size() > static_cast<size_t>(LONGUEUR_MAX_MDP)) {
        signaler("le mot de passe dépasse %d octets : %s.\n", LONGUEUR_MAX_MDP, refus);
        return false;
    }
    saisie.confirmation =
        saisieErreurTexte<MotSecret>("Le même mot, encore : ", toutAccepter<MotSecret>, RECOMMENCER)
            .mot;
    if (saisie.confirmation != saisie.mot) {
        signaler("les deux mots diffèrent : %s.\n", refus);
        return false;
    }
    saisie.decalage = saisieErreurTexte<int32_t>(
        "Décalage (un entier de 0 ou plus) : ", [](int32_t v) { return v >= 0; },
        "Un entier de 0 ou plus : ");
    return true;
}

// Ne dit rien des fichiers remplacés : creer les dit ensemble à la fin.
constexpr auto taire = [](const std::string&, const std::string&) {};

// Remplit le donnee/ neuf du dossier `atelier`, où mènent, le temps de l'écriture,
// les chemins de la caisse : ses messages le nomment « donnee/... », comme celui
// qu'il deviendra. Le mot de passe d'abord, qui peut être refusé. Vrai quand tout
// est écrit et confirmé par le disque.
bool remplirAtelier(int base, const std::string& atelier, NouveauMotDePasse& saisie, bool exemple) {
    int dedans = -1;
    Erreur entree = creerDossier(base, atelier + "/" + CHEMIN_DONNEE);
    if (reussi(entree)) entree = ouvrirDossier(base, atelier.c_str(), dedans);
    if (!reussi(entree)) {
        // L'atelier, retiré, n'est pas un nom que l'utilisateur connaît.
        signaler("%s : %s : rien n'est créé.\n", CHEMIN_DONNEE, entree.detail);
        return false;
    }
    const Dossier prepare = donneeDe(dedans);
    const Remplacement tables[] = {{NOM_ARTICLES, exemple ? EXEMPLE_ARTICLES : "", {}},
                                   {NOM_CLIENTS, exemple ? EXEMPLE_CLIENTS : "", {}}};
    Erreur mdp;
    const bool fait = enregistrerNouveauMDP(prepare, saisie, mdp) && reussi(mdp) &&
                      reussi(remplacerDonnees(prepare, tables, taire));
    fermerDossier(dedans);
    // Ce qui a été dit d'un fichier de l'atelier ne vaut plus : il est retiré.
    if (!fait) signaler("rien n'est créé.\n");
    return fait;
}

// Les trois fichiers d'un dossier de données, dans l'ordre où on les écrit.
constexpr std::array<const char*, 3> FICHIERS = {CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_MDP};

// Le nom d'un fichier de données sans son dossier, barre comprise : « /client.txt ».
std::string nomDansDossier(const char* chemin) {
    const std::string nom = chemin;
    return nom.substr(nom.rfind('/'));
}

// Les droits de la copie d'un fichier de droits `droits` : les siens ; le mot de
// passe, un secret, au seul propriétaire.
mode_t droitsDeCopie(const char* chemin, mode_t droits) {
    return std::string_view(chemin) == CHEMIN_MDP ? droits & 0700 : droits;
}

// Ouvre les trois fichiers sous le verrou des sauvegardes, puis le rend : aucune
// sauvegarde n'est à moitié faite dans ce qu'ils ont, et aucune ne les change
// ensuite, puisqu'elle met un nouveau fichier à la place au lieu de réécrire
// celui-ci. Faux, après l'avoir dit, si l'un ne s'ouvre pas.
bool ouvrirSousVerrou(int base, std::array<FichierOuvert, 3>& ouverts,
                      std::array<mode_t, 3>& droits) {
    Verrou verrou;
    if (const Erreur prise = prendreVerrouSauvegarde(donneeDe(base), verrou); !reussi(prise)) {
        signaler("pas de verrou des sauvegardes (%s) : rien n'est copié.\n", prise.detail);
        return false;
    }
    // Après la marque d'une restauration interrompue, donnee/ peut mêler la copie
    // restaurée et les fichiers d'avant : une copie de ce mélange passerait pour saine.
    bool ouverts3 = chercherNom(base, CHEMIN_RESTAURATION).quoi == Quoi::absent;
    if (!ouverts3)
        signaler(
            "%s : une restauration interrompue ; %s peut mêler deux états : rien n'est copié "
            "(relancer d'abord magasin-admin restaurer, qui l'achève).\n",
            CHEMIN_RESTAURATION, CHEMIN_DONNEE);
    for (size_t i = 0; i < FICHIERS.size() && ouverts3; ++i) {
        const Erreur ouvert = ouvrirFichier(base, FICHIERS[i], ouverts[i], droits[i]);
        if (!reussi(ouvert)) {
            signaler("%s ne se lit pas (%s) : rien n'est copié.\n", FICHIERS[i], ouvert.detail);
            ouverts3 = false;
        }
    }
    rendreVerrou(verrou);
    return ouverts3;
}

// Écrit la copie dans l'atelier `dossier`, par morceaux ; un échec est dit au nom
// `dit` de la destination, celui que l'utilisateur connaît.
bool ecrireCopie(int base, const std::string& dossier, const std::string& dit,
                 std::array<FichierOuvert, 3>& ouverts, const std::array<mode_t, 3>& droits) {
    for (size_t i = 0; i < FICHIERS.size(); ++i) {
        const std::string nom = nomDansDossier(FICHIERS[i]);
        if (!reussi(copierFichier(ouverts[i], FICHIERS[i], base, dossier + nom,
                                  sansControle(dit + nom).c_str(),
                                  droitsDeCopie(FICHIERS[i], droits[i])))) {
            signaler("rien n'est copié.\n");
            return false;
        }
    }
    return synchroniserCopie(base, dossier, dit, "rien n'est copié");
}

// Retire l'atelier d'une copie : les seuls noms qu'on y met. Vrai s'il n'est plus.
bool retirerAtelierCopie(int base, const std::string& atelier) {
    retirerDossier(base, atelier, NOMS_DONNEE);
    return chercherNom(base, atelier).quoi == Quoi::absent;
}

// Retire l'atelier d'une création, et le donnee/ qu'il prépare.
bool retirerAtelierCreation(int base, const std::string& atelier) {
    retirerDossier(base, atelier + "/" + CHEMIN_DONNEE, NOMS_CREATION);
    retirerDossier(base, atelier, {});
    return chercherNom(base, atelier).quoi == Quoi::absent;
}

constexpr auto direRestaure = [](const char* chemin, const std::string& copie) {
    if (copie.empty()) {
        annoncer("%s restauré.\n", chemin);
    } else {
        annoncer("%s restauré, l'ancien gardé sous %s.\n", chemin, copie);
    }
};

// Les numéros des clients de `registre`, ajoutés à `numeros` sans doublon.
void ajouterNumeros(const ClientTable& registre, std::vector<int32_t>& numeros) {
    for (int32_t i = 0; i < bornerLignes(registre.nb); ++i) {
        const int32_t numero = registre.numClient[i];
        bool connu = false;
        for (const int32_t n : numeros) connu = connu || n == numero;
        if (!connu) numeros.push_back(numero);
    }
}

// Les clients en visite parmi ceux du registre d'aujourd'hui et de celui de la
// copie `source` : une visite ouverte ne peut l'être que sur l'un d'eux.
std::string clientsEnVisite(int base, const Verrou& verrou, const std::string& source) {
    ClientTable aujourdhui{}, copie{};
    BilanChargement bilan;
    aujourdhui.nb =
        chargerRegistre(donneeDe(base), aujourdhui.numClient, aujourdhui.cagnotte, aujourdhui.etat,
                        CAPACITE_TABLE, aujourdhui.garderCopie, &bilan);
    Erreur ouverture;
    Colonne<int64_t> lignes{};
    if (std::FILE* f = ouvrirEnLecture(base, (source + "/client.txt").c_str(), ouverture))
        copie.nb = chargerRegistreDe(f, copie, lignes, bilan);
    std::vector<int32_t> numeros;
    ajouterNumeros(aujourdhui, numeros);
    ajouterNumeros(copie, numeros);
    std::string noms;
    int32_t enVisite = 0;
    for (const int32_t numero : numeros) {
        bool enCours = false;
        if (!reussi(visiteEnCours(verrou, numero, enCours)) || !enCours) continue;
        noms += (noms.empty() ? "" : ", ") + std::to_string(numero);
        ++enVisite;
    }
    if (enVisite == 0) return {};
    return (enVisite == 1 ? "client " : "clients ") + noms;
}

// Retient toutes les visites pour le temps de la restauration : une visite
// ouverte sur les fichiers d'aujourd'hui et enregistrée sur ceux de la copie y
// reporterait une cagnotte qu'ils n'ont pas. Faux, après avoir nommé les clients
// en visite, si l'une est ouverte.
bool sansVisite(int base, const Verrou& verrou, const std::string& source) {
    const Erreur retenues = retenirVisites(verrou);
    if (reussi(retenues)) return true;
    if (retenues.quoi == Quoi::sansVerrou) {
        signaler("les verrous des visites ne se prennent pas (%s) : rien n'est restauré.\n",
                 retenues.detail);
        return false;
    }
    const std::string clients = clientsEnVisite(base, verrou, source);
    if (clients.empty()) {
        signaler(
            "une visite est ouverte sur une caisse : rien n'est restauré ; relancer restaurer "
            "une fois la visite finie.\n");
    } else {
        signaler(
            "en visite sur une caisse : %s : rien n'est restauré ; relancer restaurer "
            "une fois ces visites finies.\n",
            clients);
    }
    return false;
}

// Les droits du fichier qui remplacera `chemin` : ceux du fichier remplacé (lisible
// par son propriétaire, comme après une sauvegarde), ou ceux d'une création
// ordinaire ; le mot de passe est un secret.
mode_t droitsRestaures(int base, const char* chemin) {
    if (std::string_view(chemin) == CHEMIN_MDP) return 0600;
    EtatNom etat;
    if (reussi(etatDe(base, chemin, true, etat))) return (etat.mode & 07777) | 0400;
    return sousMasque(0666);
}

// Retire les fichiers préparés d'une restauration qui n'a rien remplacé ; `dire` :
// les nommer.
void retirerPrepares(int base, bool dire) {
    for (const char* chemin : FICHIERS) {
        const std::string prepare = nomRestaure(base, chemin);
        if (chercherNom(base, prepare).quoi == Quoi::absent) continue;
        if (reussi(retirerFichier(base, prepare)) && dire)
            annoncer("%s : reste d'une restauration interrompue, retiré.\n", prepare);
    }
}

// Prépare à côté de chaque fichier de donnee/ celui de la copie `source`,
// « <fichier>.restaure », complet et synchronisé ; `prepares` compte ceux qui
// diffèrent du fichier en place. Faux, après l'avoir dit.
bool preparer(int base, const std::string& source, int32_t& prepares) {
    for (const char* chemin : FICHIERS) {
        // Au bout d'un lien d'un autre compte, rien n'est remplacé : ni celui-ci, ni
        // les autres.
        if (!reussi(liensAuCompte(base, chemin))) return false;
        const std::string depuis = source + nomDansDossier(chemin);
        FichierOuvert fichier;
        mode_t droits = 0;
        if (const Erreur ouvert = ouvrirFichier(base, depuis.c_str(), fichier, droits);
            !reussi(ouvert)) {
            signaler("%s ne se lit pas (%s) : rien n'est restauré.\n", depuis, ouvert.detail);
            return false;
        }
        // Déjà le même : le remplacer ne ferait qu'une copie « .bak » de plus (une
        // restauration relancée après une interruption le trouve ainsi).
        if (memesOctets(base, depuis, chemin)) {
            fermer(fichier);
            annoncer("%s est déjà celui de la copie : laissé tel quel.\n", chemin);
            continue;
        }
        const std::string prepare = nomRestaure(base, chemin);
        const Erreur copie = copierFichier(fichier, sansControle(depuis).c_str(), base, prepare,
                                           chemin, droitsRestaures(base, chemin));
        fermer(fichier);
        if (!reussi(copie) || !synchroniser(base, dossierNomme(prepare))) return false;
        ++prepares;
    }
    return true;
}

// Met en place chaque fichier préparé qui reste, l'ancien gardé, le verrou des
// sauvegardes (`verrou`) vérifié avant chacun ; puis retire la marque. Faux,
// après l'avoir dit : la marque reste, la prochaine restauration achève.
bool achever(int base, const Verrou& verrou) {
    bool confirme = true;
    for (const char* chemin : FICHIERS) {
        const std::string prepare = nomRestaure(base, chemin);
        if (chercherNom(base, prepare).quoi == Quoi::absent) continue;  // déjà en place
        std::string copie;
        const Erreur tenu = verifierVerrou(verrou);
        if (!reussi(tenu))
            signaler(
                "%s n'est pas restauré : le verrou des sauvegardes n'est plus tenu (%s) ; le "
                "serveur des données a été injoignable ou a redémarré.\n",
                chemin, tenu.detail);
        const Erreur mis = reussi(tenu) ? installerEnGardant(base, chemin, prepare, copie) : tenu;
        if (mis.quoi != Quoi::rien && mis.quoi != Quoi::nonConfirme) {
            signaler(
                "restauration interrompue : %s la garde, et la prochaine restauration "
                "l'achève ; d'ici là, %s mêle la copie et les fichiers d'avant.\n",
                CHEMIN_RESTAURATION, CHEMIN_DONNEE);
            return false;
        }
        confirme = confirme && reussi(mis);
        direRestaure(chemin, copie);
    }
    if (!reussi(retirerFichier(base, CHEMIN_RESTAURATION))) {
        signaler("%s ne se retire pas : la prochaine restauration le retire.\n",
                 CHEMIN_RESTAURATION);
        return false;
    }
    return synchroniser(base, CHEMIN_DONNEE) && confirme;
}

// Ce qu'une restauration interrompue a laissé : marquée, elle est achevée ; sinon
// ses fichiers préparés sont retirés. Faux si elle n'a pu être achevée.
bool reprendre(int base, const Verrou& verrou) {
    if (chercherNom(base, CHEMIN_RESTAURATION).quoi == Quoi::absent) {
        retirerPrepares(base, true);
        return true;
    }
    std::puts("Une restauration interrompue est d'abord achevée :");
    return achever(base, verrou);
}

// La restauration sous le verrou des sauvegardes, tenu : préparer les trois
// fichiers, poser la marque (le point de non-retour), les mettre en place.
int restaurerSousVerrou(int base, const Verrou& verrou, const std::string& source) {
    if (!sansVisite(base, verrou, source)) return SORTIE_ECHEC;
    for (const char* chemin : FICHIERS) supprimerTemporairesRestes(base, chemin);
    if (!reprendre(base, verrou)) return SORTIE_ECHEC;
    int32_t prepares = 0;
    if (!preparer(base, source, prepares)) {
        retirerPrepares(base, false);
        signaler("rien n'est restauré.\n");
        return SORTIE_ECHEC;
    }
    if (prepares == 0) return SORTIE_NORMALE;
    if (!reussi(ecrireFichierNeuf(base, CHEMIN_RESTAURATION, CHEMIN_RESTAURATION, "", 0644)) ||
        !synchroniser(base, CHEMIN_DONNEE)) {
        retirerFichier(base, CHEMIN_RESTAURATION);
        retirerPrepares(base, false);
        signaler("rien n'est restauré.\n");
        return SORTIE_ECHEC;
    }
    return achever(base, verrou) ? SORTIE_NORMALE : SORTIE_ECHEC;
}

}  // namespace

std::string sansControle(std::string_view mot) {
    constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string texte;
    for (const char octet : mot) {
        const auto code = static_cast<unsigned char>(octet);
        if (code >= 0x20 && code != 0x7F) {
            texte += octet;
        } else {
            texte += {'\\', 'x', CHIFFRES[code >> 4], CHIFFRES[code & 0xF]};
        }
    }
    return texte;
}

std::string cite(std::string_view mot, size_t longueur) {
    return "« " + sansControle(mot.substr(0, longueur)) + (mot.size() > longueur ? "... »" : " »");
}

int creer(int base, bool exemple) {
    constexpr const char* REFUS = "rien n'est créé";
    retirerRestes(base, CHEMIN_DONNEE, "creer",
                  [&](const std::string& reste) { return retirerAtelierCreation(base, reste); });
    if (!nomLibre(base, CHEMIN_DONNEE, REFUS)) return SORTIE_ECHEC;
    // Demandé seulement à qui peut créer donnee/ : sinon rien ne serait enregistré.
    const std::string parent = dossierNomme(CHEMIN_DONNEE);
    if (const Erreur acces = dossierModifiable(base, parent.c_str()); !reussi(acces)) {
        signaler("%s : %s : %s.\n", parent, acces.detail, REFUS);
        return SORTIE_ECHEC;
    }
    NouveauMotDePasse saisie{};
    if (!demanderMotDePasse(saisie, REFUS)) return SORTIE_ECHEC;
    // Préparé à côté puis renommé : donnee/ paraît entier ou pas du tout.
    Atelier atelier;
    if (!atelierVoisin(base, CHEMIN_DONNEE, REFUS, atelier)) return SORTIE_ECHEC;
    const std::string prepare = atelier.nom + "/" + CHEMIN_DONNEE;
    bool confirme = false;
    const bool fait = remplirAtelier(base, atelier.nom, saisie, exemple) &&
                      mettreEnPlace(base, prepare, CHEMIN_DONNEE, REFUS, confirme);
    retirerAtelierCreation(base, atelier.nom);
    quitterAtelier(atelier);
    if (!fait) return SORTIE_ECHEC;
    annoncer(
        "Dossier %s créé : catalogue et registre des clients %s, mot de passe responsable "
        "enregistré.\n",
        CHEMIN_DONNEE, exemple ? "de l'exemple" : "vides");
    return confirme ? SORTIE_NORMALE : SORTIE_ECHEC;
}

int verifier(int base) {
    // Sous le verrou des sauvegardes, s'il se prend : les fichiers examinés sont un
    // état que les caisses ont laissé, jamais le milieu d'une sauvegarde ou d'une
    // restauration.
    Verrou verrou;
    const Erreur prise = prendreVerrouExistant(donneeDe(base), verrou);
    const int32_t points = examinerFichiers(donneeDe(base)) + examinerDossier(base, prise);
    rendreVerrou(verrou);
    listerCopies(base);
    conclure(points);
    return points == 0 ? SORTIE_NORMALE : SORTIE_A_VOIR;
}

int copier(int base, const std::string& destinationDonnee) {
    constexpr const char* REFUS = "rien n'est copié";
    const std::string destination = sansBarreFinale(destinationDonnee);
    // Un nom de plus dans donnee/ peut être celui d'un temporaire des sauvegardes :
    // un dossier à ce nom les ferait toutes échouer.
    if (memeObjet(base, dossierNomme(destination), CHEMIN_DONNEE)) {
        signaler("%s est dans le dossier des données lui-même : %s.\n", destination, REFUS);
        return SORTIE_ECHEC;
    }
    retirerRestes(base, destination, "copier",
                  [&](const std::string& reste) { return retirerAtelierCopie(base, reste); });
    if (!nomLibre(base, destination, REFUS)) return SORTIE_ECHEC;
    std::array<FichierOuvert, 3> ouverts{};
    std::array<mode_t, 3> droits{};
    bool fait = ouvrirSousVerrou(base, ouverts, droits);
    Atelier atelier;
    fait = fait && atelierVoisin(base, destination, REFUS, atelier);
    bool confirme = false;
    if (fait && !(ecrireCopie(base, atelier.nom, destination, ouverts, droits) &&
                  mettreEnPlace(base, atelier.nom, destination, REFUS, confirme))) {
        retirerAtelierCopie(base, atelier.nom);
        fait = false;
    }
    quitterAtelier(atelier);
    for (FichierOuvert& ouvert : ouverts) fermer(ouvert);
    if (!fait) return SORTIE_ECHEC;
    annoncer("Copie de %s faite dans %s.\n", CHEMIN_DONNEE, destination);
    return confirme ? SORTIE_NORMALE : SORTIE_ECHEC;
}

int restaurer(int base, const std::string& sourceDonnee) {
    const std::string source = sansBarreFinale(sourceDonnee);
    // Lu hors du verrou, donnee/ pourrait rendre l'état d'avant une sauvegarde en cours.
    if (memeObjet(base, source, CHEMIN_DONNEE)) {
        signaler("%s est le dossier des données lui-même : rien n'est restauré.\n", source);
        return SORTIE_ECHEC;
    }
    // Sans ce dossier, il n'y a pas de copie à vérifier : ses trois fichiers absents
    // diraient mal ce qui manque.
    if (chercherNom(base, source).quoi == Quoi::absent) {
        signaler("%s n'existe pas : rien n'est restauré.\n", source);
        return SORTIE_ECHEC;
    }
    const int32_t points = examinerFichiers({.base = base, .nom = source});
    if (points > 0) {
        conclure(points);
        signaler("la copie de %s a des points à corriger : rien n'est restauré.\n", source);
        return SORTIE_A_VOIR;
    }
    Verrou verrou;
    if (const Erreur prise = prendreVerrouSauvegarde(donneeDe(base), verrou); !reussi(prise)) {
        signaler("pas de verrou des sauvegardes (%s) : rien n'est restauré.\n", prise.detail);
        return SORTIE_ECHEC;
    }
    const int statut = restaurerSousVerrou(base, verrou, source);
    rendreVerrou(verrou);
    return statut;
}

int changerMotDePasse(int base) {
    // Demandé seulement à qui peut écrire dans donnee/ : sinon rien ne serait enregistré.
    if (const Erreur acces = dossierModifiable(base, CHEMIN_DONNEE); !reussi(acces)) {
        signaler("%s: %s : rien n'est changé.\n", CHEMIN_DONNEE, acces.detail);
        return SORTIE_ECHEC;
    }
    NouveauMotDePasse saisie{};
    if (!demanderMotDePasse(saisie, "rien n'est changé")) return SORTIE_ECHEC;
    Erreur ecriture;
    if (!enregistrerNouveauMDP(donneeDe(base), saisie, ecriture)) return SORTIE_ECHEC;
    std::puts("Mot de passe responsable changé.");
    return reussi(ecriture) ? SORTIE_NORMALE : SORTIE_ECHEC;
}

namespace {

// Vrai si `destination` peut recevoir un dossier neuf : hors de donnee/ et libre ;
// sinon le dit, suivi de `refus`.
// Les noms qu'un export met dans son dossier, et nul autre.
constexpr const char* NOMS_EXPORT[] = {"articles.csv", "clients.csv"};

// Retire l'atelier d'un export, s'il n'a que ce qu'un export y met.
bool retirerAtelierExport(int base, const std::string& atelier) {
    retirerDossier(base, atelier, NOMS_EXPORT);
    return chercherNom(base, atelier).quoi == Quoi::absent;
}

// Vrai si `destination` peut recevoir un export : hors de donnee/ et libre ; sinon
// le dit, suivi de `refus`. Les ateliers qu'un export tué y a laissés sont retirés.
bool destinationPossible(int base, const std::string& destination, const char* refus) {
    // Un nom de plus dans donnee/ peut être celui d'un temporaire des sauvegardes :
    // un dossier à ce nom les ferait toutes échouer.
    if (memeObjet(base, dossierNomme(destination), CHEMIN_DONNEE)) {
        signaler("%s est dans le dossier des données lui-même : %s.\n", destination, refus);
        return false;
    }
    retirerRestes(base, destination, "exporter",
                  [&](const std::string& reste) { return retirerAtelierExport(base, reste); });
    return nomLibre(base, destination, refus);
}

// Un fichier d'un dossier neuf : son nom, son contenu, ses droits.
struct FichierNeuf {
    const char* nom;
    const std::string& octets;
    mode_t droits;
};

// Écrit `fichiers` dans un dossier préparé à côté de `destination`, chacun et le
// dossier synchronisés, puis le renomme : la destination paraît entière ou pas du
// tout. Un échec est dit au nom de la destination, celui que l'utilisateur
// connaît. Faux, après l'avoir dit et sans rien laisser, si elle n'est pas en
// place ; `confirme` dit si le disque a confirmé son nom.
bool ecrireDossierNeuf(int base, const std::string& destination,
                       std::span<const FichierNeuf> fichiers, const char* refus, bool& confirme) {
    Atelier atelier;
    if (!atelierVoisin(base, destination, refus, atelier)) return false;
    bool ecrits = true;
    for (const FichierNeuf& f : fichiers) {
        const std::string nom = std::string("/") + f.nom;
        ecrits = ecrits && reussi(ecrireFichierNeuf(base, atelier.nom + nom,
                                                    sansControle(destination + nom).c_str(),
                                                    f.octets, f.droits));
    }
    const bool place = ecrits && synchroniser(base, atelier.nom) &&
                       mettreEnPlace(base, atelier.nom, destination, refus, confirme);
    if (!place) retirerAtelierExport(base, atelier.nom);
    quitterAtelier(atelier);
    return place;
}

// Un montant tel que « %.2f » l'écrit, en centimes : la somme de ces montants est
// celle des chiffres que le registre montre, sans un centime perdu. Faux pour un
// montant dont cent ne s'additionneraient plus en 64 bits.
bool enCentimes(float montant, int64_t& centimes) {
    if (!(std::fabs(montant) < 1e14f)) return false;
    std::string texte;
    ajouterFormat(texte, "%.2f", montant);
    centimes = 0;
    for (const char c : texte)
        if (c >= '0' && c <= '9') centimes = centimes * 10 + (c - '0');
    if (texte[0] == '-') centimes = -centimes;
    return true;
}

// Des centimes en euros, « -12.30 ». Écrit par ajouts : g++ 12 en -O3 voit à tort
// un recouvrement dans « "-" + std::to_string(...) » (-Wrestrict).
std::string enEuros(int64_t centimes) {
    const uint64_t valeur =
        centimes < 0 ? 0 - static_cast<uint64_t>(centimes) : static_cast<uint64_t>(centimes);
    std::string texte = centimes < 0 ? "-" : "";
    texte += std::to_string(valeur / 100);
    texte += valeur % 100 < 10 ? ".0" : ".";
    texte += std::to_string(valeur % 100);
    return texte;
}

// Les deux tables de donnee/, ouvertes sous le verrou des sauvegardes (aucune n'est
// alors à moitié écrite, et une sauvegarde met un nouveau fichier à la place de
// celui qu'on lit), puis chargées comme une caisse les charge, en mémoire bornée.
// Faux, après l'avoir dit suivi de `refus`, si l'une ne se lit pas en entier (un
// rapport ou un export n'en donnerait qu'une partie) ou si une restauration
// interrompue peut les avoir mêlées.
bool chargerTables(int base, ArticleTable& articles, ClientTable& clients, const char* refus) {
    Verrou verrou;
    if (const Erreur prise = prendreVerrouSauvegarde(donneeDe(base), verrou); !reussi(prise)) {
        signaler("pas de verrou des sauvegardes (%s) : %s.\n", prise.detail, refus);
        return false;
    }
    bool ouverts = chercherNom(base, CHEMIN_RESTAURATION).quoi == Quoi::absent;
    if (!ouverts)
        signaler(
            "%s : une restauration interrompue ; %s peut mêler deux états : %s (relancer "
            "d'abord magasin-admin restaurer, qui l'achève).\n",
            CHEMIN_RESTAURATION, CHEMIN_DONNEE, refus);
    // Le mot de passe n'y compte pas.
    constexpr std::array<const char*, 2> CHEMINS = {CHEMIN_ARTICLES, CHEMIN_CLIENTS};
    std::array<std::FILE*, 2> fichiers{};
    for (size_t i = 0; i < CHEMINS.size() && ouverts; ++i) {
        Erreur erreur;
        fichiers[i] = ouvrirEnLecture(base, CHEMINS[i], erreur);
        if (fichiers[i] != nullptr) continue;
        signaler("%s ne se lit pas (%s) : %s.\n", CHEMINS[i], erreur.detail, refus);
        ouverts = false;
    }
    rendreVerrou(verrou);
    if (!ouverts) {
        for (std::FILE* fichier : fichiers)
            if (fichier != nullptr) std::fclose(fichier);
        return false;
    }
    Colonne<int64_t> lignes{};
    std::array<BilanChargement, 2> bilans;
    articles.nb = chargerCatalogueDe(fichiers[0], articles, lignes, bilans[0]);
    clients.nb = chargerRegistreDe(fichiers[1], clients, lignes, bilans[1]);
    for (size_t i = 0; i < CHEMINS.size(); ++i) {
        if (bilans[i].erreur.quoi == Quoi::rien) continue;
        signaler("%s ne se lit pas en entier (magasin-admin verifier dit pourquoi) : %s.\n",
                 CHEMINS[i], refus);
        return false;
    }
    return true;
}

// Un champ CSV (RFC 4180) : entre guillemets, ceux du champ doublés, s'il contient
// un séparateur, un guillemet ou une fin de ligne.
std::string champ(const std::string& texte) {
    if (texte.find_first_of(";\"\r\n") == std::string::npos) return texte;
    std::string cite = "\"";
    for (const char c : texte) cite += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cite + "\"";
}

// Un décimal à deux chiffres, la virgule pour séparateur, comme un tableur français
// l'attend.
std::string decimal(float valeur) {
    std::string texte;
    ajouterFormat(texte, "%.2f", valeur);
    texte[texte.find('.')] = ',';
    return texte;
}

std::string entier(int32_t valeur) {
    std::string texte;
    ajouterFormat(texte, "%d", valeur);
    return texte;
}

// Une ligne CSV des champs `champs`, terminée par CRLF (RFC 4180).
std::string ligneCsv(std::initializer_list<std::string> champs) {
    std::string ligne;
    for (const std::string& c : champs) {
        if (!ligne.empty()) ligne += ';';
        ligne += champ(c);
    }
    ligne += "\r\n";
    return ligne;
}

// La marque d'ordre UTF-8 : sans elle, un tableur lit le fichier dans le jeu de
// caractères local et les accents de l'en-tête sont faux.
constexpr const char* MARQUE_UTF8 = "\xEF\xBB\xBF";

std::string articlesCsv(const ArticleTable& a) {
    std::string texte = MARQUE_UTF8;
    texte += ligneCsv({"Référence", "Poids (kg)", "Volume (litres)", "Prix (euros)"});
    for (int32_t i = 0; i < bornerLignes(a.nb); ++i)
        texte += ligneCsv(
            {entier(a.ref[i]), decimal(a.poids[i]), decimal(a.volume[i]), decimal(a.prix[i])});
    return texte;
}

std::string etatEnMots(int32_t etat) {
    if (etat == 0) return "actif";
    return etat == 1 ? "suspendu" : entier(etat);
}

std::string clientsCsv(const ClientTable& c) {
    std::string texte = MARQUE_UTF8;
    texte += ligneCsv({"Numéro", "Cagnotte (euros)", "État"});
    for (int32_t i = 0; i < bornerLignes(c.nb); ++i)
        texte += ligneCsv({entier(c.numClient[i]), decimal(c.cagnotte[i]), etatEnMots(c.etat[i])});
    return texte;
}

}  // namespace

int rapport(int base) {
    ArticleTable articles{};
    ClientTable clients{};
    if (!chargerTables(base, articles, clients, "aucun rapport")) return SORTIE_ECHEC;
    int32_t actifs = 0, suspendus = 0, autres = 0;
    int64_t due = 0, dueActifs = 0;
    bool additionnable = true;
    for (int32_t i = 0; i < bornerLignes(clients.nb); ++i) {
        const int32_t etat = clients.etat[i];
        ++(etat == 0 ? actifs : etat == 1 ? suspendus : autres);
        int64_t centimes = 0;
        if (!enCentimes(clients.cagnotte[i], centimes)) {
            additionnable = false;
            continue;
        }
        due += centimes;
        if (etat == 0) dueActifs += centimes;
    }
    afficher("Catalogue : %d article(s).\n", bornerLignes(articles.nb));
    afficher("Clients : %d, dont %d actif(s), %d suspendu(s)", bornerLignes(clients.nb), actifs,
             suspendus);
    if (autres > 0) afficher(", %d à un autre état", autres);
    std::puts(".");
    if (!additionnable) {
        signaler(
            "une cagnotte de donnee/client.txt dépasse ce qu'un rapport additionne : aucun "
            "total.\n");
        return SORTIE_A_VOIR;
    }
    afficher("Cagnotte due à tous les clients : %s euros.\n", enEuros(due));
    afficher("Cagnotte due aux clients actifs : %s euros.\n", enEuros(dueActifs));
    return SORTIE_NORMALE;
}

int exporter(int base, const std::string& destinationExport) {
    constexpr const char* REFUS = "rien n'est exporté";
    const std::string destination = sansBarreFinale(destinationExport);
    if (!destinationPossible(base, destination, REFUS)) return SORTIE_ECHEC;
    ArticleTable articles{};
    ClientTable clients{};
    if (!chargerTables(base, articles, clients, REFUS)) return SORTIE_ECHEC;
    const std::string catalogue = articlesCsv(articles);
    const std::string registre = clientsCsv(clients);
    const mode_t droits = sousMasque(0666);
    const FichierNeuf fichiers[] = {{"articles.csv", catalogue, droits},
                                    {"clients.csv", registre, droits}};
    bool confirme = false;
    if (!ecrireDossierNeuf(base, destination, fichiers, REFUS, confirme)) return SORTIE_ECHEC;
    annoncer("Catalogue et registre des clients exportés dans %s : articles.csv, clients.csv.\n",
             destination);
    return confirme ? SORTIE_NORMALE : SORTIE_ECHEC;
}
