#include "admin_commandes.h"

#include <sys/types.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "admin_exemple.h"
#include "admin_verifier.h"
#include "console.h"
#include "erreur.h"
#include "fichier.h"
#include "format.h"
#include "interface_resp.h"
#include "sauvegarde.h"
#include "table.h"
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
        signaler("%s: %s : %s.\n", chemin, nom.detail, refus);
    }
    return false;
}

// creerDossierVoisin ; vide si impossible, après l'avoir signalé au nom de `cible`.
std::string dossierVoisin(const std::string& cible, const char* refus) {
    std::string dossier;
    const Erreur cree = creerDossierVoisin(cible, dossier);
    if (reussi(cree)) return dossier;
    signaler("%s: %s : %s.\n", cible, cree.detail, refus);
    return {};
}

// Synchronise un dossier : sans cela, une coupure de courant pourrait perdre les
// noms qu'on vient d'y mettre. Faux après l'avoir dit.
bool synchroniser(const std::string& dossier) {
    const Erreur erreur = synchroniserDossier(dossier);
    if (!reussi(erreur))
        signaler("%s : le disque n'a pas confirmé l'écriture (%s).\n", dossier, erreur.detail);
    return reussi(erreur);
}

// Met le dossier préparé `dossier` en place sous le nom `cible`, qui ne doit pas
// exister (mettreDossierEnPlace), puis synchronise son parent (`confirme`). Faux
// après avoir dit pourquoi.
bool mettreEnPlace(const std::string& dossier, const std::string& cible, const char* refus,
                   bool& confirme) {
    const Erreur renomme = mettreDossierEnPlace(dossier, cible);
    if (!reussi(renomme)) {
        signaler("%s: %s : %s.\n", cible, renomme.detail, refus);
        return false;
    }
    confirme = synchroniser(dossierDe(cible));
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
constexpr auto taire = [](const char*, const std::string&) {};

// Remplit le donnee/ neuf du dossier `atelier`, où les chemins de la caisse
// mènent le temps de l'écriture : le mot de passe d'abord, qui peut être refusé.
// Vrai quand tout est écrit et confirmé par le disque.
bool remplirAtelier(const std::string& atelier, NouveauMotDePasse& saisie, bool exemple) {
    DossierQuitte quitte;
    Erreur entree = creerDossier(atelier + "/" + CHEMIN_DONNEE);
    if (reussi(entree)) entree = entrerDans(atelier, quitte);
    if (!reussi(entree)) {
        signaler("%s: %s : rien n'est créé.\n", atelier, entree.detail);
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
    return ecrire(lues.articles, droits) && ecrire(lues.clients, droits) &&
           ecrire(lues.mdp, 0600) && synchroniser(dossier);
}

constexpr auto direRestaure = [](const char* chemin, const std::string& copie) {
    if (copie.empty()) {
        afficher("%s restauré.\n", chemin);
    } else {
        afficher("%s restauré, l'ancien gardé sous %s.\n", chemin, copie);
    }
};

}  // namespace

int creer(bool exemple) {
    constexpr const char* REFUS = "rien n'est créé";
    if (!nomLibre(CHEMIN_DONNEE, REFUS)) return STATUT_ECHEC;
    NouveauMotDePasse saisie{};
    if (!demanderMotDePasse(saisie, REFUS)) return STATUT_ECHEC;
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
    // Sans ce dossier, il n'y a pas de copie à vérifier : ses trois fichiers absents
    // diraient mal ce qui manque.
    if (chercherNom(source).quoi == Quoi::absent) {
        signaler("%s n'existe pas : rien n'est restauré.\n", source);
        return STATUT_ECHEC;
    }
    const Donnees lues = lireDonnees(source);
    const int32_t points = examinerFichiers(lues);
    if (points > 0) {
        conclure(points);
        signaler("la copie de %s a des points à corriger : rien n'est restauré.\n", source);
        return STATUT_A_VOIR;
    }
    // Les droits d'un fichier de données restent les siens ; le mot de passe est un secret.
    const Remplacement fichiers[] = {{CHEMIN_ARTICLES, lues.articles.octets, {}},
                                     {CHEMIN_CLIENTS, lues.clients.octets, {}},
                                     {CHEMIN_MDP, lues.mdp.octets, 0600}};
    const Erreur issue = remplacerDonnees(fichiers, direRestaure);
    // Sans verrou, rien n'est écrit, et la sauvegarde l'a dit.
    if (!ecrit(issue) && issue.quoi != Quoi::sansVerrou)
        signaler("restauration interrompue : seuls les fichiers dits restaurés le sont.\n");
    return reussi(issue) ? SORTIE_NORMALE : STATUT_ECHEC;
}

int changerMotDePasse() {
    // Demandé seulement à qui peut écrire dans donnee/ : sinon rien ne serait enregistré.
    if (const Erreur acces = dossierModifiable(CHEMIN_DONNEE); !reussi(acces)) {
        signaler("%s: %s : rien n'est changé.\n", CHEMIN_DONNEE, acces.detail);
        return STATUT_ECHEC;
    }
    NouveauMotDePasse saisie{};
    if (!demanderMotDePasse(saisie, "rien n'est changé")) return STATUT_ECHEC;
    Erreur ecriture;
    if (!enregistrerNouveauMDP(saisie, ecriture)) return STATUT_ECHEC;
    std::puts("Mot de passe responsable changé.");
    return reussi(ecriture) ? SORTIE_NORMALE : STATUT_ECHEC;
}

namespace {

// Vrai si `destination` peut recevoir un dossier neuf : hors de donnee/ et libre ;
// sinon le dit, suivi de `refus`.
bool destinationPossible(const std::string& destination, const char* refus) {
    // Un nom de plus dans donnee/ peut être celui d'un temporaire des sauvegardes :
    // un dossier à ce nom les ferait toutes échouer.
    if (memeObjet(dossierDe(destination), CHEMIN_DONNEE)) {
        signaler("%s est dans le dossier des données lui-même : %s.\n", destination, refus);
        return false;
    }
    return nomLibre(destination, refus);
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
bool ecrireDossierNeuf(const std::string& destination, std::span<const FichierNeuf> fichiers,
                       const char* refus, bool& confirme) {
    const std::string atelier = dossierVoisin(destination, refus);
    if (atelier.empty()) return false;
    bool ecrits = true;
    for (const FichierNeuf& f : fichiers) {
        const std::string nom = std::string("/") + f.nom;
        ecrits = ecrits && reussi(ecrireFichierNeuf(atelier + nom, (destination + nom).c_str(),
                                                    f.octets, f.droits));
    }
    if (ecrits && synchroniser(atelier) && mettreEnPlace(atelier, destination, refus, confirme))
        return true;
    std::vector<const char*> noms;
    for (const FichierNeuf& f : fichiers) noms.push_back(f.nom);
    retirerDossier(atelier, noms);
    return false;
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

// Les deux tables de donnee/, lues sous le verrou des sauvegardes et chargées comme
// une caisse les charge. Faux, après l'avoir dit suivi de `refus`, si l'une ne se
// lit pas en entier : un rapport ou un export n'en donnerait qu'une partie.
bool chargerTables(ArticleTable& articles, ClientTable& clients, const char* refus) {
    Donnees lues{};
    const Erreur prise = lireDonneesSousVerrou(lues);
    if (!reussi(prise)) {
        signaler("pas de verrou des sauvegardes (%s) : %s.\n", prise.detail, refus);
        return false;
    }
    // Le mot de passe n'y compte pas.
    for (const OctetsLus* lu : {&lues.articles, &lues.clients}) {
        if (reussi(lu->erreur)) continue;
        signaler("%s ne se lit pas (%s) : %s.\n", lu->chemin, lu->erreur.detail, refus);
        return false;
    }
    Colonne<int64_t> lignes{};
    BilanChargement bilanArticles;
    BilanChargement bilanClients;
    articles.nb = chargerCatalogueDe(lues.articles.octets, articles, lignes, bilanArticles);
    clients.nb = chargerRegistreDe(lues.clients.octets, clients, lignes, bilanClients);
    for (const auto& [chemin, bilan] : {std::pair{&lues.articles.chemin, &bilanArticles},
                                        std::pair{&lues.clients.chemin, &bilanClients}}) {
        if (bilan->erreur.quoi == Quoi::rien) continue;
        signaler("%s ne se lit pas en entier (magasin-admin verifier dit pourquoi) : %s.\n",
                 *chemin, refus);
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

int rapport() {
    ArticleTable articles{};
    ClientTable clients{};
    if (!chargerTables(articles, clients, "aucun rapport")) return STATUT_ECHEC;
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
        return STATUT_A_VOIR;
    }
    afficher("Cagnotte due à tous les clients : %s euros.\n", enEuros(due));
    afficher("Cagnotte due aux clients actifs : %s euros.\n", enEuros(dueActifs));
    return SORTIE_NORMALE;
}

int exporter(const std::string& destinationExport) {
    constexpr const char* REFUS = "rien n'est exporté";
    const std::string destination = sansBarreFinale(destinationExport);
    if (!destinationPossible(destination, REFUS)) return STATUT_ECHEC;
    ArticleTable articles{};
    ClientTable clients{};
    if (!chargerTables(articles, clients, REFUS)) return STATUT_ECHEC;
    const std::string catalogue = articlesCsv(articles);
    const std::string registre = clientsCsv(clients);
    const mode_t droits = sousMasque(0666);
    const FichierNeuf fichiers[] = {{"articles.csv", catalogue, droits},
                                    {"clients.csv", registre, droits}};
    bool confirme = false;
    if (!ecrireDossierNeuf(destination, fichiers, REFUS, confirme)) return STATUT_ECHEC;
    afficher("Catalogue et registre des clients exportés dans %s : articles.csv, clients.csv.\n",
             destination);
    return confirme ? SORTIE_NORMALE : STATUT_ECHEC;
}
