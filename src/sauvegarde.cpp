#include "sauvegarde.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "entree.h"
#include "fichier.h"
#include "format.h"
#include "fusion.h"
#include "sortie.h"
#include "table.h"
#include "verrou.h"

namespace {

// Ouvre une sauvegarde : prend le verrou des sauvegardes (attendant qu'une autre
// ait fini), puis supprime les noms temporaires qu'une sauvegarde tuée a laissés
// à côté des trois fichiers. Sans verrou, rend sansVerrou après avoir signalé
// qu'aucun fichier n'est écrit et pourquoi : l'appelant dit alors ce qui n'est pas
// enregistré.
Erreur commencerSauvegarde(const Dossier& donnee, Verrou& verrou) {
    const Erreur prise = prendreVerrouSauvegarde(donnee, verrou);
    if (!reussi(prise)) {
        ecrireErreurFormat(
            "Rien n'est enregistré : le verrou des sauvegardes n'a pu être pris (%s) ; les "
            "fichiers restent tels quels.\n",
            prise.detail.c_str());
        return prise;
    }
    for (const char* fichier : {NOM_ARTICLES, NOM_CLIENTS, NOM_MDP})
        supprimerTemporairesRestes(donnee.base, cheminDans(donnee, fichier).c_str());
    return {};
}

// Le verrou des sauvegardes encore tenu, juste avant que le nouveau `chemin` prenne
// la place de l'ancien : perdu (serveur de fichiers redémarré, réseau coupé), une
// autre sauvegarde a pu se faire depuis la relecture, et rien n'est remplacé.
Erreur verrouEncoreTenu(const Verrou& verrou, const char* chemin) {
    const Erreur tenu = verifierVerrou(verrou);
    if (!reussi(tenu))
        ecrireErreurFormat(
            "%s n'est pas enregistré : le verrou des sauvegardes n'est plus tenu (%s) ; le "
            "serveur des données a été injoignable ou a redémarré. Le fichier reste tel quel.\n",
            chemin, tenu.detail.c_str());
    return tenu;
}

// Signale `texte`, suivi de ce que la visite a changé dans cette table et qui
// n'est pas enregistré ; rien si les deux sont vides.
template <typename Table>
void signalerPerdu(const Table& chargee, const Table& memoire, std::string texte = {}) {
    listerChangements(chargee, memoire, texte);
    if (!texte.empty()) ecrireErreur(texte.c_str());
}

// Pourquoi le fichier relu ne peut être réécrit, ou rien s'il le peut. Présent
// mais illisible, l'écraser perdrait ce que d'autres y ont écrit. Arrêté avant sa
// fin quand le chargement de la visite l'avait lu en entier, ou plus tôt que lui :
// c'est un abîme nouveau, et l'écrire de ce qui a été relu perdrait les lignes
// d'après. Arrêté au même endroit (ou plus loin), c'est l'abîme que le chargement
// a déjà signalé : il s'écrit de ce qui a été lu, suivi de ce qui ne l'a pas été.
template <typename Table>
std::string raisonDeNePasEcrire(const Table& chargee, const Table& disque,
                                const BilanChargement& bilan) {
    const Quoi arret = bilan.erreur.quoi;
    if (arret == Quoi::rien) return {};
    if (arret != Quoi::illisible && arret != Quoi::plein)
        return disque.garderCopie ? bilan.erreur.detail : std::string();
    const bool chargeeEnPartie = chargee.garderCopie && chargee.nb >= 0;
    if (chargeeEnPartie && disque.nb >= chargee.nb) return {};
    return "ligne " + std::to_string(bilan.ligne) + " : " +
           (arret == Quoi::plein ? "plus de " + std::to_string(CAPACITE_TABLE) + " enregistrements"
                                 : std::string("enregistrement illisible"));
}

// Un fichier absent à la relecture : la visite l'écrit de ce qu'elle a chargé,
// comme si personne n'y avait touché. Disparu depuis son chargement, ce que
// d'autres y avaient écrit entre-temps est perdu : signalé, la sauvegarde n'est
// pas complète (vrai). Absent dès le chargement, il est simplement créé.
template <typename Table>
bool remplacerAbsent(const std::string& chemin, const Table& chargee, Table& disque) {
    if (disque.nb >= 0) return false;
    disque = chargee;
    if (chargee.nb < 0 && !chargee.garderCopie) return false;
    ecrireErreurFormat(
        "%s avait disparu : il est réécrit de cette visite seule ; ce que d'autres terminaux y "
        "avaient enregistré depuis son chargement n'y est pas.\n",
        chemin.c_str());
    return true;
}

// Réécrit articles.txt, ou client.txt, de `donnee` avec les `nb` premières lignes
// (reecrireFichier, sous le verrou que tient l'appelant, `avant` le vérifiant),
// suivies, avec `debutNonLu` (0 ou plus), de la fin du fichier actuel à partir de
// cet octet ; sur échec, le fichier reste tel qu'il était (échec déjà signalé).
Erreur ecrireCatalogue(const Dossier& donnee, const Colonne<int32_t>& ref,
                       const Colonne<float>& poids, const Colonne<float>& volume,
                       const Colonne<float>& prix, int32_t nb, int64_t debutNonLu,
                       std::optional<AvantDeRemplacer> avant) {
    return reecrireFichier(
        donnee.base, cheminDans(donnee, NOM_ARTICLES).c_str(), false,
        "\n Problème ouverture ficher\n",
        [&](std::string& contenu) {
            for (int32_t i = 0; i < bornerLignes(nb); ++i)
                ajouterFormat(contenu, "\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i], poids[i], volume[i],
                              prix[i]);
        },
        {}, debutNonLu, avant);
}

Erreur ecrireRegistre(const Dossier& donnee, const Colonne<int32_t>& numClient,
                      const Colonne<float>& cagnotte, const Colonne<int32_t>& etat, int32_t nb,
                      int64_t debutNonLu, std::optional<AvantDeRemplacer> avant) {
    return reecrireFichier(
        donnee.base, cheminDans(donnee, NOM_CLIENTS).c_str(), false, nullptr,
        [&](std::string& contenu) {
            for (int32_t i = 0; i < bornerLignes(nb); ++i)
                ajouterFormat(contenu, "%d %.2f %d\n", numClient[i], cagnotte[i], etat[i]);
        },
        {}, debutNonLu, avant);
}

// Relit le fichier en silence, y fusionne les changements de la visite, signale
// ce qui n'a pu l'être et écrit le résultat. Sans verrou, rien de cela : ce que la
// visite a changé est signalé.
template <typename Table, typename Relire, typename Fusionner, typename Ecrire>
Erreur enregistrer(const Sauvegarde& sauvegarde, const std::string& chemin, const Table& chargee,
                   const Table& memoire, Relire relire, Fusionner fusionner, Ecrire ecrire) {
    if (!reussi(sauvegarde.prise)) {
        signalerPerdu(chargee, memoire);
        return sauvegarde.prise;
    }
    Table disque{};
    BilanChargement bilan;
    disque.nb = relire(disque, bilan);
    const std::string illisible = raisonDeNePasEcrire(chargee, disque, bilan);
    if (!illisible.empty()) {
        signalerPerdu(chargee, memoire,
                      chemin + " n'est pas enregistré : il ne se relit pas (" + illisible +
                          ") et reste tel quel. À faire par le propriétaire : magasin-admin "
                          "verifier.\n");
        return bilan.erreur;
    }
    // Ce que la relecture n'a pu lire suit les lignes écrites, octet pour octet, tel
    // qu'il est maintenant dans le fichier : le responsable le corrige à la main.
    const int64_t debutNonLu = bilan.debutNonLu;
    const bool disparu = remplacerAbsent(chemin, chargee, disque);
    Table resultat{};
    std::string rapport;
    const bool complet = fusionner(chargee, memoire, disque, resultat, rapport) && !disparu;
    // Un avis de fusion ; une erreur s'il dit un changement non enregistré.
    if (!rapport.empty())
        ecrireErreur(rapport.c_str(), complet ? Gravite::attention : Gravite::erreur);
    Erreur ecriture = ecrire(resultat, debutNonLu);
    if (!ecrit(ecriture)) signalerPerdu(chargee, memoire);
    if (reussi(ecriture) && !complet) ecriture.quoi = Quoi::incomplet;
    return ecriture;
}

}  // namespace

Erreur enregistrerArticles(const Sauvegarde& sauvegarde, const ArticleTable& chargee,
                           const ArticleTable& memoire) {
    const Dossier& donnee = sauvegarde.donnee;
    const Verrou& verrou = sauvegarde.verrou;
    const std::string chemin = cheminDans(donnee, NOM_ARTICLES);
    return enregistrer(
        sauvegarde, chemin, chargee, memoire,
        [&](ArticleTable& t, BilanChargement& bilan) {
            return chargerCatalogue(donnee, t.ref, t.poids, t.volume, t.prix, CAPACITE_TABLE,
                                    t.garderCopie, &bilan);
        },
        fusionnerArticles,
        [&](const ArticleTable& t, int64_t debutNonLu) {
            return ecrireCatalogue(donnee, t.ref, t.poids, t.volume, t.prix, t.nb, debutNonLu,
                                   [&] { return verrouEncoreTenu(verrou, chemin.c_str()); });
        });
}

namespace {

// Les clients dont la ligne reste telle quelle dans le fichier.
struct Gardees {
    std::array<int32_t, CAPACITE_TABLE> cles;
    int32_t n;
};

int32_t compter(const ClientTable& t, int32_t cle) {
    int32_t n = 0;
    for (int32_t i = 0; i < bornerLignes(t.nb); ++i) n += t.numClient[i] == cle ? 1 : 0;
    return n;
}

// La cagnotte de la première ligne du client `cle` n'est pas la même dans `a` et `b`.
bool autreCagnotte(const ClientTable& a, const ClientTable& b, int32_t cle) {
    const int32_t i = trouverIndex(cle, a.numClient, a.nb);
    const int32_t j = trouverIndex(cle, b.numClient, b.nb);
    return i >= 0 && j >= 0 && a.cagnotte[i] != b.cagnotte[j];
}

// Une ligne de client ne change pas de mains pendant sa visite, dont le verrou est
// interrogé sous celui des sauvegardes (`verrou`). Le responsable qui supprime un
// client en visite, ou le remplace par un nouveau du même numéro (seul un client
// recréé a une autre cagnotte : le responsable n'en change aucune), laisse sa
// ligne telle quelle ; un verrou qui ne peut le dire compte comme une visite
// ouverte. Rend vrai pour une ligne à garder, le rapport écrit.
bool gardeeParLeResponsable(const Verrou& verrou, const ClientTable& chargee,
                            const ClientTable& memoire, int32_t cle, std::string& rapport) {
    const bool supprime = compter(memoire, cle) < compter(chargee, cle);
    if (!supprime && !autreCagnotte(chargee, memoire, cle)) return false;
    bool enCours = false;
    const Erreur sonde = visiteEnCours(verrou, cle, enCours);
    if (reussi(sonde) && !enCours) return false;
    if (enCours) {
        ajouterFormat(rapport, "Client %d en visite sur un autre terminal : ", cle);
    } else {
        ajouterFormat(rapport, "Client %d peut-être en visite sur un autre terminal (%s) : ", cle,
                      sonde.detail);
    }
    if (supprime) {
        ajouterFormat(rapport,
                      "sa suppression n'est pas enregistrée, sa ligne reste telle quelle. À "
                      "faire par le responsable : supprimer le client %d (choix 10) une fois sa "
                      "visite finie.\n",
                      cle);
    } else {
        ajouterFormat(rapport,
                      "son remplacement par un nouveau client %d n'est pas enregistré, sa ligne "
                      "reste telle quelle. À faire par le responsable : le supprimer (choix 10) "
                      "et le recréer (choix 8) une fois sa visite finie.\n",
                      cle);
    }
    return true;
}

// Une caisse qui a changé la cagnotte de son client et la trouve, dans le fichier,
// autre qu'au début de sa visite, alors que nul autre ne pouvait la changer tant
// qu'elle en tenait le verrou, y trouve un autre client (recréé, restauré) : elle
// ne lui donne pas ce que sa visite a changé. Sans ce verrou, d'autres caisses ont
// pu la changer : la fusion ordinaire s'applique. Rend vrai pour une ligne à
// garder, le rapport écrit.
bool gardeeParLaCaisse(const Verrou& verrou, const ClientTable& chargee, const ClientTable& memoire,
                       const ClientTable& disque, int32_t cle, std::string& rapport) {
    if (!autreCagnotte(chargee, memoire, cle) || compter(disque, cle) != compter(chargee, cle) ||
        !autreCagnotte(chargee, disque, cle))
        return false;
    bool enCours = false;
    if (!reussi(visiteEnCours(verrou, cle, enCours)) || !enCours) return false;
    ajouterFormat(rapport,
                  "Client %d : sa ligne a été remplacée depuis un autre terminal pendant cette "
                  "visite (cagnotte %.2f au lieu de %.2f) ; elle reste telle quelle. À faire "
                  "par le responsable : voir avec le client.\n",
                  cle, disque.cagnotte[trouverIndex(cle, disque.numClient, disque.nb)],
                  chargee.cagnotte[trouverIndex(cle, chargee.numClient, chargee.nb)]);
    listerChangements(chargee, memoire, rapport);  // une caisse ne change que son client
    return true;
}

// Les clients chargés dont la ligne reste telle quelle dans le fichier, chacun
// signalé dans `rapport`.
Gardees lignesAGarder(Cote cote, const Verrou& verrou, const ClientTable& chargee,
                      const ClientTable& memoire, const ClientTable& disque, std::string& rapport) {
    Gardees g{};
    for (int32_t i = 0; i < bornerLignes(chargee.nb); ++i) {
        const int32_t cle = chargee.numClient[i];
        if (trouverIndex(cle, chargee.numClient, i) >= 0) continue;  // déjà vu
        const bool gardee = cote == Cote::responsable
                                ? gardeeParLeResponsable(verrou, chargee, memoire, cle, rapport)
                                : gardeeParLaCaisse(verrou, chargee, memoire, disque, cle, rapport);
        if (gardee) g.cles[g.n++] = cle;
    }
    return g;
}

}  // namespace

Erreur enregistrerClients(const Sauvegarde& sauvegarde, const ClientTable& chargee,
                          const ClientTable& memoire) {
    const Dossier& donnee = sauvegarde.donnee;
    const Verrou& verrou = sauvegarde.verrou;
    const Cote cote = sauvegarde.cote;
    const std::string chemin = cheminDans(donnee, NOM_CLIENTS);
    return enregistrer(
        sauvegarde, chemin, chargee, memoire,
        [&](ClientTable& t, BilanChargement& bilan) {
            return chargerRegistre(donnee, t.numClient, t.cagnotte, t.etat, CAPACITE_TABLE,
                                   t.garderCopie, &bilan);
        },
        [&](const ClientTable& c, const ClientTable& m, const ClientTable& d, ClientTable& r,
            std::string& rapport) {
            const Gardees g = lignesAGarder(cote, verrou, c, m, d, rapport);
            const bool complet = fusionnerClientsEnGardant(
                c, m, d, r, rapport, std::span<const int32_t>(g.cles.data(), g.n));
            return complet && g.n == 0;
        },
        [&](const ClientTable& t, int64_t debutNonLu) {
            return ecrireRegistre(donnee, t.numClient, t.cagnotte, t.etat, t.nb, debutNonLu,
                                  [&] { return verrouEncoreTenu(verrou, chemin.c_str()); });
        });
}

namespace {

// Un enregistrement du catalogue, puis du registre : ses champs lus dans l'ordre du
// fichier, puis rangés à la ligne `i` des colonnes. Tous les chargements des deux
// tables passent par là ; ecrireCatalogue et ecrireRegistre les écrivent.
Lecture lireUn(Flux& flux, Article& a) {
    return lireEnregistrement(flux, a.ref, a.poids, a.volume, a.prix);
}

void ranger(int32_t i, const Article& a, Colonne<int32_t>& ref, Colonne<float>& poids,
            Colonne<float>& volume, Colonne<float>& prix) {
    ref[i] = a.ref;
    poids[i] = a.poids;
    volume[i] = a.volume;
    prix[i] = a.prix;
}

Lecture lireUn(Flux& flux, Client& c) {
    return lireEnregistrement(flux, c.numClient, c.cagnotte, c.etat);
}

void ranger(int32_t i, const Client& c, Colonne<int32_t>& numClient, Colonne<float>& cagnotte,
            Colonne<int32_t>& etat) {
    numClient[i] = c.numClient;
    cagnotte[i] = c.cagnotte;
    etat[i] = c.etat;
}

// L'erreur qui a arrêté un chargement, vue de sa dernière lecture ; rien à la fin
// du fichier.
Quoi arretDe(Lecture derniere) {
    switch (derniere) {
        case Lecture::fin:
            return Quoi::rien;
        case Lecture::valeur:  // un enregistrement complet au-delà de la capacité
            return Quoi::plein;
        case Lecture::refus:
        case Lecture::tropLong:
            return Quoi::illisible;
        case Lecture::erreur:
            break;
    }
    return Quoi::lecture;
}

// Décrit dans `bilan` l'arrêt d'un chargement, sa dernière lecture `derniere` faite
// après `nb` enregistrements rangés, ferme le fichier et rend le nombre de lignes,
// ou -1 sur une erreur de lecture.
int32_t finirChargement(Flux& flux, Lecture derniere, int32_t nb, bool& garderCopie,
                        BilanChargement& bilan) {
    const Quoi arret = arretDe(derniere);
    if (arret != Quoi::rien) {
        garderCopie = true;
        // Avant fclose, qui changerait errno.
        bilan.erreur = arret == Quoi::lecture ? erreurSysteme(arret) : Erreur{.quoi = arret};
        bilan.ligne = flux.ligneMarquee;
        bilan.enregistrement = nb + 1;
        if (arret != Quoi::lecture) bilan.debutNonLu = flux.octetMarque;
    }
    if (arret == Quoi::illisible) {
        // Un mot refusé reste à lire, entier, et la lecture en est à sa ligne.
        bilan.champ = flux.valeursLues;
        bilan.jeton = flux.reste.substr(flux.pris);
        bilan.ligneArret = flux.ligne;
        bilan.tropLong = derniere == Lecture::tropLong;
    }
    std::fclose(flux.fichier);
    return arret == Quoi::lecture ? -1 : nb;
}

// Charge de `fichier`, qu'elle ferme, au plus `capacite` enregistrements dans les
// `colonnes` de la table ; `lignes`, s'il est donné, reçoit la ligne où commence
// chacun. Rend le nombre de lignes, ou -1 sur une erreur de lecture, ou pour un
// fichier nul (une ouverture ratée, errno disant pourquoi). garderCopie devient vrai
// si le fichier n'est pas lu en entier. Ne signale rien : `bilan` décrit l'arrêt.
template <typename Enregistrement, typename... Colonnes>
int32_t chargerDepuis(std::FILE* fichier, int32_t capacite, bool& garderCopie,
                      Colonne<int64_t>* lignes, BilanChargement& bilan, Colonnes&... colonnes) {
    if (fichier == nullptr) {
        bilan = {.erreur = erreurSysteme(Quoi::lecture)};
        return -1;
    }
    capacite = bornerLignes(capacite);
    Flux flux{.fichier = fichier, .reste = {}, .jetonsEntiers = true, .sauterMarqueDOrdre = true};
    bilan = {};
    int32_t nb = 0;
    Enregistrement lu{};
    Lecture issue;
    // La capacité n'est testée qu'après un enregistrement complet : un fichier
    // d'exactement `capacite` enregistrements se charge sans message. La marque,
    // remise à 0 avant chaque enregistrement, garde la ligne de son premier jeton ;
    // le compte des valeurs, le rang du champ qui l'arrête.
    while ((issue = lireUn(flux, lu)) == Lecture::valeur && nb < capacite) {
        ranger(nb, lu, colonnes...);
        if (lignes != nullptr) (*lignes)[nb] = flux.ligneMarquee;
        ++nb;
        flux.ligneMarquee = 0;
        flux.valeursLues = 0;
    }
    return finirChargement(flux, issue, nb, garderCopie, bilan);
}

// Charge `fichier` de `donnee` comme chargerDepuis ; sans `bilan`, l'arrêt est signalé.
template <typename Enregistrement, typename... Colonnes>
int32_t chargerFichier(const Dossier& donnee, const char* fichier, int32_t capacite,
                       bool& garderCopie, BilanChargement* bilan, Colonnes&... colonnes) {
    BilanChargement signale;
    BilanChargement& arret = bilan != nullptr ? *bilan : signale;
    const std::string chemin = cheminDans(donnee, fichier);
    garderCopie = false;
    arret = {};
    int32_t nb = -1;
    if (std::FILE* ouvert = ouvrirEnLecture(donnee.base, chemin.c_str(), arret.erreur)) {
        nb = chargerDepuis<Enregistrement>(ouvert, capacite, garderCopie, nullptr, arret,
                                           colonnes...);
    } else {
        // Un fichier présent mais illisible n'a pas été lu en entier : rien ne l'écrase.
        garderCopie = arret.erreur.quoi != Quoi::absent;
    }
    if (bilan == nullptr) signalerChargement(chemin.c_str(), arret);
    return nb;
}

// Lit « mot décalage » de `fichier`, comme la connexion : des jetons lus comme sur
// l'entrée standard. Rend rien, illisible, ou l'erreur de lecture ; ferme le
// fichier. Avec `ligneSuivante`, y range la ligne du jeton qui suit
// l'enregistrement, ou 0 s'il n'y en a pas.
Erreur lireEnregistrementMdp(std::FILE* fichier, std::string& chiffre, int32_t& decalage,
                             int64_t* ligneSuivante = nullptr) {
    Erreur erreur;
    Flux flux{.fichier = fichier, .reste = {}, .sauterMarqueDOrdre = true};
    const Lecture issue = lireEnregistrement(flux, chiffre, decalage);
    if (issue == Lecture::valeur && ligneSuivante != nullptr) {
        // La fin d'un jeton entamé (« 3x ») est à la ligne où en est la lecture.
        flux.ligneMarquee = 0;
        std::string suite;
        const Lecture apres = lire(flux, suite);
        const bool encore = apres == Lecture::valeur || apres == Lecture::tropLong;
        *ligneSuivante = !encore ? 0 : flux.ligneMarquee != 0 ? flux.ligneMarquee : flux.ligne;
    }
    if (issue == Lecture::erreur) erreur = erreurSysteme(Quoi::lecture);  // avant fclose
    std::fclose(fichier);
    if (issue == Lecture::valeur || issue == Lecture::erreur) return erreur;
    return {.quoi = Quoi::illisible};
}

}  // namespace

void signalerChargement(const char* chemin, const BilanChargement& bilan) {
    const Erreur& erreur = bilan.erreur;
    switch (erreur.quoi) {
        case Quoi::rien:
            return;
        case Quoi::plein:
            return ecrireErreur("Tableau plein", Gravite::attention);
        case Quoi::illisible:
            return ecrireErreurFormat(
                Gravite::attention,
                "Attention : %s : enregistrement %d illisible, la suite du fichier est "
                "ignorée.\n",
                chemin, bilan.enregistrement);
        case Quoi::dossier:
        case Quoi::pasOrdinaire:
        case Quoi::lecture:
            return ecrireErreurFormat("%s: %s\n", chemin, erreur.detail.c_str());
        default:  // absent, ou qui ne s'ouvre pas
            return ecrireErreurFormat("fopen: %s\n", erreur.detail.c_str());
    }
}

int32_t chargerCatalogue(const Dossier& donnee, Colonne<int32_t>& ref, Colonne<float>& poids,
                         Colonne<float>& volume, Colonne<float>& prix, int32_t capacite,
                         bool& garderCopie, BilanChargement* bilan) {
    return chargerFichier<Article>(donnee, NOM_ARTICLES, capacite, garderCopie, bilan, ref, poids,
                                   volume, prix);
}

int32_t chargerRegistre(const Dossier& donnee, Colonne<int32_t>& numClient,
                        Colonne<float>& cagnotte, Colonne<int32_t>& etat, int32_t capacite,
                        bool& garderCopie, BilanChargement* bilan) {
    return chargerFichier<Client>(donnee, NOM_CLIENTS, capacite, garderCopie, bilan, numClient,
                                  cagnotte, etat);
}

int32_t chargerCatalogueDe(std::FILE* fichier, ArticleTable& table, Colonne<int64_t>& lignes,
                           BilanChargement& bilan) {
    return chargerDepuis<Article>(fichier, CAPACITE_TABLE, table.garderCopie, &lignes, bilan,
                                  table.ref, table.poids, table.volume, table.prix);
}

int32_t chargerRegistreDe(std::FILE* fichier, ClientTable& table, Colonne<int64_t>& lignes,
                          BilanChargement& bilan) {
    return chargerDepuis<Client>(fichier, CAPACITE_TABLE, table.garderCopie, &lignes, bilan,
                                 table.numClient, table.cagnotte, table.etat);
}

int32_t chargerCatalogueDe(const std::string& octets, ArticleTable& table, Colonne<int64_t>& lignes,
                           BilanChargement& bilan) {
    return chargerCatalogueDe(ouvrirOctets(octets), table, lignes, bilan);
}

int32_t chargerRegistreDe(const std::string& octets, ClientTable& table, Colonne<int64_t>& lignes,
                          BilanChargement& bilan) {
    return chargerRegistreDe(ouvrirOctets(octets), table, lignes, bilan);
}

Erreur lireMotDePasse(const Dossier& donnee, std::string& chiffre, int32_t& decalage) {
    Erreur erreur;
    const std::string chemin = cheminDans(donnee, NOM_MDP);
    std::FILE* fichier = ouvrirEnLecture(donnee.base, chemin.c_str(), erreur);
    if (fichier == nullptr) {
        if (erreur.quoi == Quoi::pasOrdinaire)
            ecrireErreurFormat("%s: %s\n", chemin.c_str(), erreur.detail.c_str());
        return erreur;
    }
    erreur = lireEnregistrementMdp(fichier, chiffre, decalage);
    if (erreur.quoi == Quoi::illisible)
        ecrireErreurFormat("%s : enregistrement illisible\n", chemin.c_str());
    return erreur;
}

Erreur lireMotDePasseDe(const std::string& octets, std::string& chiffre, int32_t& decalage,
                        int64_t* ligneSuivante) {
    return lireMotDePasseDe(ouvrirOctets(octets), chiffre, decalage, ligneSuivante);
}

Erreur lireMotDePasseDe(std::FILE* fichier, std::string& chiffre, int32_t& decalage,
                        int64_t* ligneSuivante) {
    if (fichier == nullptr) return erreurSysteme(Quoi::lecture);
    return lireEnregistrementMdp(fichier, chiffre, decalage, ligneSuivante);
}

Erreur ecrireMotDePasse(const Dossier& donnee, const std::string& chiffre, int32_t decalage) {
    Verrou verrou;
    if (const Erreur prise = commencerSauvegarde(donnee, verrou); !reussi(prise)) {
        ecrireErreur("Non enregistré : le nouveau mot de passe.\n");
        return prise;
    }
    // 0600 quels que soient les droits de l'ancien fichier : c'est un secret.
    const std::string chemin = cheminDans(donnee, NOM_MDP);
    const Erreur issue = reecrireFichier(
        donnee.base, chemin.c_str(), false, "Erreur lors de l'ouverture du fichier.\n",
        [&](std::string& contenu) {
            // Le mot est écrit entier, quels que soient ses octets ; sans retour à la ligne.
            contenu += chiffre;
            ajouterFormat(contenu, " %d", decalage);
        },
        0600, -1, [&] { return verrouEncoreTenu(verrou, chemin.c_str()); });
    if (issue.quoi == Quoi::verrouPerdu)
        ecrireErreur("Non enregistré : le nouveau mot de passe.\n");
    rendreVerrou(verrou);
    return issue;
}

namespace {

// Une relecture arrêtée plus tôt que le chargement perdrait les lignes d'après : la
// visite garde alors ce qu'elle a. Un chargement qui n'a rien lu (fichier absent ou
// illisible) n'a rien à perdre : toute relecture vaut mieux.
bool luAussiLoin(const ClientTable& relu, const ClientTable& charge) {
    if (relu.nb < 0) return false;
    if (charge.nb < 0) return true;
    return !relu.garderCopie || (charge.garderCopie && relu.nb >= charge.nb);
}

void relireRegistre(const Dossier& donnee, ClientTable& registre) {
    ClientTable relu{};
    BilanChargement bilan;
    relu.nb = chargerRegistre(donnee, relu.numClient, relu.cagnotte, relu.etat, CAPACITE_TABLE,
                              relu.garderCopie, &bilan);
    if (luAussiLoin(relu, registre)) registre = relu;
}

}  // namespace

int32_t ouvrirVisite(const Dossier& donnee, int32_t numClient, ClientTable& registre,
                     Verrou& verrou, Erreur& prise) {
    prise = prendreVerrouVisite(donnee, numClient, verrou);
    if (prise.quoi == Quoi::occupe) {
        // Tenu ailleurs par une visite de ce client, ou, un instant, par un autre
        // terminal où l'on a tapé le même numéro : seul un client du fichier est en
        // visite. Relu sans verrou, pour cette seule question.
        ClientTable relu = registre;
        relireRegistre(donnee, relu);
        if (trouverIndex(numClient, relu.numClient, relu.nb) < 0) prise = {};
        return -1;
    }
    // Relu sous le verrou : aucune autre caisse ne change plus ce client, et une
    // caisse restée à l'invite ne repart pas d'une cagnotte qu'une autre a dépensée.
    relireRegistre(donnee, registre);
    const int32_t index = trouverIndex(numClient, registre.numClient, registre.nb);
    if (index < 0) rendreVerrou(verrou);
    // Sinon le verrou reste tenu : le noyau le rend à la fin du processus.
    return index;
}

bool ecrit(const Erreur& sauvegarde) {
    return sauvegarde.quoi == Quoi::rien || sauvegarde.quoi == Quoi::incomplet ||
           sauvegarde.quoi == Quoi::nonConfirme;
}

Sauvegarde ouvrirSauvegarde(const Dossier& donnee, Cote cote) {
    Sauvegarde sauvegarde{.donnee = donnee, .verrou = {}, .prise = {}, .cote = cote};
    sauvegarde.prise = commencerSauvegarde(donnee, sauvegarde.verrou);
    return sauvegarde;
}

void fermerSauvegarde(Sauvegarde& sauvegarde) { rendreVerrou(sauvegarde.verrou); }

Donnees lireDonnees(const Dossier& dossier) {
    Donnees lues;
    const std::pair<const char*, OctetsLus*> fichiers[] = {
        {NOM_ARTICLES, &lues.articles}, {NOM_CLIENTS, &lues.clients}, {NOM_MDP, &lues.mdp}};
    for (const auto& [nom, lu] : fichiers) {
        lu->chemin = cheminDans(dossier, nom);
        lu->erreur = lireOctets(dossier.base, lu->chemin.c_str(), lu->octets);
    }
    return lues;
}

Erreur lireDonneesSousVerrou(const Dossier& donnee, Donnees& lues) {
    Verrou verrou;
    const Erreur prise = prendreVerrouSauvegarde(donnee, verrou);
    if (!reussi(prise)) return prise;
    lues = lireDonnees(donnee);
    rendreVerrou(verrou);
    return {};
}

Erreur remplacerDonnees(const Dossier& donnee, std::span<const Remplacement> fichiers,
                        RapportRemplacement rapporter) {
    Verrou verrou;
    if (const Erreur prise = commencerSauvegarde(donnee, verrou); !reussi(prise)) return prise;
    Erreur issue;
    for (const Remplacement& fichier : fichiers) {
        const std::string chemin = cheminDans(donnee, fichier.nom);
        std::string copie;
        const Erreur fait = remplacerEnGardant(
            donnee.base, chemin.c_str(), [&](std::string& contenu) { contenu += fichier.octets; },
            fichier.droits, copie, [&] { return verrouEncoreTenu(verrou, chemin.c_str()); });
        if (!ecrit(fait)) {
            issue = fait;
            break;
        }
        if (!reussi(fait)) issue = fait;
        rapporter(chemin, copie);
    }
    rendreVerrou(verrou);
    return issue;
}
