#include "fusion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

#include "cagnotte.h"
#include "format.h"
#include "table.h"

namespace {

// Un champ ordinaire : la valeur de la visite si elle l'a changé, sinon celle du fichier.
template <typename Table, typename T>
struct Champ {
    Colonne<T> Table::*colonne;
    const char* nom;
};

// Un compteur (la cagnotte) : la différence de la visite s'ajoute à la valeur du
// fichier, pour que les crédits de deux visites s'additionnent.
template <typename Table>
struct Compteur {
    Colonne<float> Table::*colonne;
    const char* nom;
};

// Ce que la fusion sait d'une table : sa clé, ses autres champs, et comment la
// caisse nomme ses lignes et les choix du menu responsable qui les soignent.
template <typename Table>
struct Schema;

template <>
struct Schema<ArticleTable> {
    static constexpr const char* Objet = "Article";
    static constexpr const char* objet = "article";
    static constexpr const char* le = "l'article";
    static constexpr const char* un = "un article";
    static constexpr const char* plein = "Catalogue plein";
    static constexpr const char* lignes = "articles";
    static constexpr int32_t voir = 2, creer = 5, supprimer = 6;
    static constexpr const char* reporter = "le modifier (choix 7)";
    static constexpr auto cle = &ArticleTable::ref;
    static constexpr std::tuple champs{Champ<ArticleTable, float>{&ArticleTable::poids, "poids"},
                                       Champ<ArticleTable, float>{&ArticleTable::volume, "volume"},
                                       Champ<ArticleTable, float>{&ArticleTable::prix, "prix"}};
};

template <>
struct Schema<ClientTable> {
    static constexpr const char* Objet = "Client";
    static constexpr const char* objet = "client";
    static constexpr const char* le = "le client";
    static constexpr const char* du = "du client";  // seul le registre a un compteur
    static constexpr const char* un = "un client";
    static constexpr const char* plein = "Registre plein";
    static constexpr const char* lignes = "clients";
    static constexpr int32_t voir = 3, creer = 8, supprimer = 10;
    static constexpr const char* reporter = "reporter ce changement dans donnee/client.txt";
    static constexpr auto cle = &ClientTable::numClient;
    static constexpr std::tuple champs{Compteur<ClientTable>{&ClientTable::cagnotte, "cagnotte"},
                                       Champ<ClientTable, int32_t>{&ClientTable::etat, "état"}};
};

template <typename Table, typename F>
void pourChaqueChamp(F f) {
    std::apply([&](const auto&... champ) { (f(champ), ...); }, Schema<Table>::champs);
}

template <typename Table>
const Colonne<int32_t>& cles(const Table& table) {
    return table.*Schema<Table>::cle;
}

std::string enTexte(int32_t valeur) {
    std::string texte;
    ajouterFormat(texte, "%d", valeur);
    return texte;
}

std::string enTexte(float valeur) {
    std::string texte;
    ajouterFormat(texte, "%.2f", valeur);
    return texte;
}

// Un écart de compteur, signé.
std::string ecart(double valeur) {
    std::string texte;
    ajouterFormat(texte, "%+.2f", valeur);
    return texte;
}

void ajouterDetail(std::string& detail, const char* nom, const std::string& valeur) {
    if (!detail.empty()) detail += ", ";
    detail += nom;
    detail += ' ';
    detail += valeur;
}

// Les lignes d'une clé dans une table, dans leur ordre.
struct Occurrences {
    std::array<int32_t, CAPACITE_TABLE> ligne;
    int32_t n;
};

template <typename Table>
Occurrences occurrences(const Table& table, int32_t cle) {
    Occurrences o{};
    for (int32_t i = 0; i < bornerLignes(table.nb); ++i)
        if (cles(table)[i] == cle) o.ligne[o.n++] = i;
    return o;
}

// Le rang de la ligne i parmi les lignes de même clé.
int32_t rang(const Colonne<int32_t>& cles, int32_t i) {
    return static_cast<int32_t>(std::count(cles.begin(), cles.begin() + i, cles[i]));
}

template <typename Table>
bool lignesEgales(const Table& a, int32_t i, const Table& b, int32_t j) {
    bool egaux = cles(a)[i] == cles(b)[j];
    pourChaqueChamp<Table>([&](const auto& champ) {
        egaux = egaux && (a.*champ.colonne)[i] == (b.*champ.colonne)[j];
    });
    return egaux;
}

template <typename Table>
bool memesLignes(const Table& a, const Occurrences& oa, const Table& b, const Occurrences& ob) {
    if (oa.n != ob.n) return false;
    for (int32_t r = 0; r < oa.n; ++r)
        if (!lignesEgales(a, oa.ligne[r], b, ob.ligne[r])) return false;
    return true;
}

template <typename Table>
bool tablesEgales(const Table& a, const Table& b) {
    int32_t nb = bornerLignes(a.nb);
    if (nb != bornerLignes(b.nb)) return false;
    for (int32_t i = 0; i < nb; ++i) {
        if (!lignesEgales(a, i, b, i)) return false;
    }
    return true;
}

// Les valeurs d'une ligne : « cagnotte 0.00, état 0 ».
template <typename Table>
std::string valeurs(const Table& table, int32_t i) {
    std::string detail;
    pourChaqueChamp<Table>([&](const auto& champ) {
        ajouterDetail(detail, champ.nom, enTexte((table.*champ.colonne)[i]));
    });
    return detail;
}

// Le changement d'un champ entre `avant` et `apres` (vide s'il n'a pas changé) : la
// nouvelle valeur d'un champ ordinaire, l'écart d'un compteur.
template <typename Table, typename T>
std::string changement(const Champ<Table, T>& champ, const Table& avant, int32_t i,
                       const Table& apres, int32_t j) {
    T valeur = (apres.*champ.colonne)[j];
    return (avant.*champ.colonne)[i] == valeur ? std::string() : enTexte(valeur);
}

template <typename Table>
std::string changement(const Compteur<Table>& champ, const Table& avant, int32_t i,
                       const Table& apres, int32_t j) {
    float ancien = (avant.*champ.colonne)[i];
    float nouveau = (apres.*champ.colonne)[j];
    if (ancien == nouveau) return {};
    return ecart(static_cast<double>(nouveau) - static_cast<double>(ancien));
}

template <typename Table>
std::string changements(const Table& avant, int32_t i, const Table& apres, int32_t j) {
    std::string detail;
    pourChaqueChamp<Table>([&](const auto& champ) {
        std::string valeur = changement(champ, avant, i, apres, j);
        if (!valeur.empty()) ajouterDetail(detail, champ.nom, valeur);
    });
    return detail;
}

// Ce que la visite a fait des lignes d'une clé, de `avant` (chargées) à `apres` (en
// mémoire), rang par rang : « cagnotte +1.50 », « une ligne supprimée »...
template <typename Table>
std::string detailChangement(const Table& avant, const Occurrences& oa, const Table& apres,
                             const Occurrences& ob) {
    std::string detail;
    const auto ajouter = [&](const std::string& partie) {
        if (partie.empty()) return;
        if (!detail.empty()) detail += " ; ";
        detail += partie;
    };
    for (int32_t r = 0; r < std::max(oa.n, ob.n); ++r) {
        if (r >= ob.n) {
            ajouter("une ligne supprimée");
        } else if (r >= oa.n) {
            ajouter("une ligne ajoutée (" + valeurs(apres, ob.ligne[r]) + ")");
        } else {
            ajouter(changements(avant, oa.ligne[r], apres, ob.ligne[r]));
        }
    }
    return detail;
}

// Ce que devient une clé à la fusion, selon qui a changé ses lignes depuis le
// chargement : la visite seule (ses lignes l'emportent), le fichier seul (les
// siennes restent), ou les deux : champ par champ quand chaque ligne se retrouve
// de l'une à l'autre ; une suppression de la visite l'emporte, et ce que le
// fichier avait changé est signalé ; sinon le fichier garde ses lignes, et ce
// que la visite a changé est signalé.
enum class Choix { visite, fichier, champs, supprimeIci, supprimeAilleurs, ajouteAussi, doublon };

// Une fusion en cours : les trois tables lues, celle qui se construit, le rapport.
template <typename Table>
struct Fusion {
    const Table& chargee;
    const Table& memoire;
    const Table& disque;
    Table& resultat;
    std::string& rapport;
    bool complet;
    std::span<const int32_t> gardees;
};

// Les lignes d'une clé dans les trois tables.
struct Cle {
    int32_t valeur;
    Occurrences chargee, memoire, disque;
};

template <typename Table>
Cle cle(const Fusion<Table>& f, int32_t valeur) {
    return {valeur, occurrences(f.chargee, valeur), occurrences(f.memoire, valeur),
            occurrences(f.disque, valeur)};
}

template <typename Table>
Choix choisir(const Fusion<Table>& f, const Cle& k) {
    if (std::find(f.gardees.begin(), f.gardees.end(), k.valeur) != f.gardees.end())
        return Choix::fichier;
    if (memesLignes(f.disque, k.disque, f.chargee, k.chargee)) return Choix::visite;
    if (memesLignes(f.memoire, k.memoire, f.chargee, k.chargee)) return Choix::fichier;
    if (k.chargee.n == 0) {
        // Créée des deux côtés à l'identique : une seule fois, rien à dire.
        if (memesLignes(f.memoire, k.memoire, f.disque, k.disque)) return Choix::fichier;
        return Choix::ajouteAussi;
    }
    if (k.memoire.n == 0) return k.disque.n == 0 ? Choix::visite : Choix::supprimeIci;
    if (k.disque.n == 0) return Choix::supprimeAilleurs;
    // Une clé en double ne se suit ligne à ligne que si son nombre de lignes n'a changé nulle part.
    if (k.chargee.n == k.memoire.n && k.memoire.n == k.disque.n) return Choix::champs;
    return Choix::doublon;
}

template <typename Table>
void signaler(Fusion<Table>& f, const std::string& texte) {
    f.rapport += texte;
    f.rapport += '\n';
}

// « Client 7 » au début d'un rapport, « le client 7 » dans la suite.
std::string nomme(const char* article, int32_t cle) {
    return std::string(article) + ' ' + enTexte(cle);
}

// Ajoute au résultat la ligne i de `de` et rend son indice ; au-delà de la
// capacité, la signale et rend -1.
template <typename Table>
int32_t ajouterLigne(Fusion<Table>& f, const Table& de, int32_t i) {
    using S = Schema<Table>;
    Table& r = f.resultat;
    const int32_t k = cles(de)[i];
    if (r.nb == CAPACITE_TABLE) {
        signaler(f, std::string(S::plein) + " (" + enTexte(CAPACITE_TABLE) + ' ' + S::lignes +
                        ") ; non enregistré : " + nomme(S::objet, k) + ", " + valeurs(de, i) +
                        ". À faire par le responsable : supprimer " + S::un + " (choix " +
                        enTexte(S::supprimer) + "), puis recréer " + nomme(S::le, k) + " (choix " +
                        enTexte(S::creer) + ").");
        f.complet = false;
        return -1;
    }
    (r.*S::cle)[r.nb] = k;
    pourChaqueChamp<Table>(
        [&](const auto& champ) { (r.*champ.colonne)[r.nb] = (de.*champ.colonne)[i]; });
    return r.nb++;
}

// Les rangs d'une même ligne dans chargee, memoire et disque, et son indice n dans
// le résultat.
struct Homologues {
    int32_t cle, c, m, d, n;
};

template <typename Table, typename T>
void fusionnerChamp(Fusion<Table>& f, const Champ<Table, T>& champ, Homologues h) {
    const T avant = (f.chargee.*champ.colonne)[h.c];
    const T ici = (f.memoire.*champ.colonne)[h.m];
    const T ailleurs = (f.disque.*champ.colonne)[h.d];
    if (ici == avant) return;
    (f.resultat.*champ.colonne)[h.n] = ici;
    if (ailleurs == avant || ailleurs == ici) return;
    using S = Schema<Table>;
    signaler(f, nomme(S::Objet, h.cle) + " : " + champ.nom +
                    " changé aussi depuis un autre terminal ; " + enTexte(ici) +
                    " (ce terminal) remplace " + enTexte(ailleurs) +
                    ". À faire par le responsable : vérifier " + nomme(S::le, h.cle) + " (choix " +
                    enTexte(S::voir) + ").");
}

template <typename Table>
void fusionnerChamp(Fusion<Table>& f, const Compteur<Table>& champ, Homologues h) {
    const float avant = (f.chargee.*champ.colonne)[h.c];
    const float ici = (f.memoire.*champ.colonne)[h.m];
    const float ailleurs = (f.disque.*champ.colonne)[h.d];
    if (ici == avant) return;
    float& fusionne = (f.resultat.*champ.colonne)[h.n];
    if (ailleurs == avant) {
        fusionne = ici;
        return;
    }
    // Les deux terminaux l'ont changé : en 64 bits, puis gardée finie.
    const double exact =
        static_cast<double>(ailleurs) + (static_cast<double>(ici) - static_cast<double>(avant));
    fusionne = cagnotteFinie(exact);
    using S = Schema<Table>;
    const std::string qui = nomme(S::Objet, h.cle);
    if (std::abs(exact) > std::numeric_limits<float>::max()) {
        signaler(f, qui + " : la " + champ.nom +
                        " dépasserait le plus grand montant possible ; elle est enregistrée à " +
                        enTexte(fusionne) + ", non enregistré : " + champ.nom + ' ' +
                        ecart(exact - static_cast<double>(fusionne)) +
                        ". À faire par le responsable : corriger la " + champ.nom + ' ' +
                        nomme(S::du, h.cle) + " dans donnee/client.txt.");
        f.complet = false;
    }
    // Seule une cagnotte que l'écran montre sous zéro est dite négative.
    if (valeurImprimee(fusionne) < 0)
        signaler(f, qui + " : la " + champ.nom +
                        ", dépensée aussi depuis un autre terminal, passe à " + enTexte(fusionne) +
                        " et est enregistrée ainsi. À faire par le responsable : voir avec le "
                        "client.");
}

// Les lignes du fichier, dans son ordre : celles d'une clé que seule la visite a
// changée sont les siennes ; celles que les deux ont changées, fusionnées champ par champ.
template <typename Table>
void garderLignesDuFichier(Fusion<Table>& f) {
    for (int32_t d = 0; d < bornerLignes(f.disque.nb); ++d) {
        const Cle k = cle(f, cles(f.disque)[d]);
        const int32_t r = rang(cles(f.disque), d);
        switch (choisir(f, k)) {
            case Choix::visite:
                if (r < k.memoire.n) ajouterLigne(f, f.memoire, k.memoire.ligne[r]);
                break;
            case Choix::supprimeIci:  // la suppression de la visite l'emporte
                break;
            case Choix::champs: {
                const int32_t n = ajouterLigne(f, f.disque, d);
                if (n < 0) break;
                const Homologues h{k.valeur, k.chargee.ligne[r], k.memoire.ligne[r], d, n};
                pourChaqueChamp<Table>([&](const auto& champ) { fusionnerChamp(f, champ, h); });
                break;
            }
            default:
                ajouterLigne(f, f.disque, d);
        }
    }
}

// Le rapport d'une clé chargée que les deux ont changée sans que ses lignes se
// retrouvent : supprimée ici, supprimée ailleurs, ou en double.
template <typename Table>
std::string conflit(const Fusion<Table>& f, const Cle& k, Choix choix) {
    using S = Schema<Table>;
    const std::string qui = nomme(S::Objet, k.valeur);
    const std::string garder = ". Pour le garder, à faire par le responsable : recréer " +
                               nomme(S::le, k.valeur) + " (choix " + enTexte(S::creer) + ") et " +
                               S::reporter + '.';
    const std::string ici = detailChangement(f.chargee, k.chargee, f.memoire, k.memoire);
    switch (choix) {
        case Choix::supprimeIci:
            return qui +
                   " changé depuis un autre terminal, supprimé sur ce terminal ; la "
                   "suppression l'emporte ; non enregistré : " +
                   detailChangement(f.chargee, k.chargee, f.disque, k.disque) + garder;
        case Choix::supprimeAilleurs:
            return qui + " supprimé depuis un autre terminal ; non enregistré : " + ici + garder;
        default:  // doublon
            return qui +
                   " présent plusieurs fois et changé aussi depuis un autre terminal ; non "
                   "enregistré : " +
                   ici + ". À faire par le responsable : n'en garder qu'une ligne (choix " +
                   enTexte(S::supprimer) + ") et " + S::reporter + '.';
    }
}

// Les clés chargées que les deux ont changées sans que leurs lignes se retrouvent :
// le fichier garde les siennes, ce que la visite y avait changé est signalé ; ou la
// suppression de la visite l'emporte, et ce qu'elle efface est signalé, la visite
// ayant tout enregistré.
template <typename Table>
void signalerConflits(Fusion<Table>& f) {
    for (int32_t c = 0; c < bornerLignes(f.chargee.nb); ++c) {
        if (rang(cles(f.chargee), c) != 0) continue;
        const Cle k = cle(f, cles(f.chargee)[c]);
        const Choix choix = choisir(f, k);
        if (choix != Choix::supprimeIci && choix != Choix::supprimeAilleurs &&
            choix != Choix::doublon)
            continue;
        signaler(f, conflit(f, k, choix));
        if (choix != Choix::supprimeIci) f.complet = false;
    }
}

// Les lignes que la visite a ajoutées, dans son ordre, sauf celles d'une clé
// qu'un autre terminal a ajoutée aussi : la ligne du fichier reste alors telle quelle.
template <typename Table>
void ajouterLignesDeLaVisite(Fusion<Table>& f) {
    using S = Schema<Table>;
    for (int32_t m = 0; m < bornerLignes(f.memoire.nb); ++m) {
        const Cle k = cle(f, cles(f.memoire)[m]);
        const int32_t r = rang(cles(f.memoire), m);
        const Choix choix = choisir(f, k);
        if (choix == Choix::visite && r >= k.disque.n) ajouterLigne(f, f.memoire, m);
        if (choix != Choix::ajouteAussi || r != 0) continue;
        std::string lignes;
        for (int32_t i = 0; i < k.memoire.n; ++i)
            lignes += (i == 0 ? "" : " ; ") + valeurs(f.memoire, k.memoire.ligne[i]);
        signaler(f, nomme(S::Objet, k.valeur) +
                        " créé aussi depuis un autre terminal, dont la ligne est gardée ; non "
                        "enregistré : " +
                        lignes + ". À faire par le responsable : vérifier " +
                        nomme(S::le, k.valeur) + " (choix " + enTexte(S::voir) + ").");
        f.complet = false;
    }
}

template <typename Table>
bool fusionner(const Table& chargee, const Table& memoire, const Table& disque, Table& resultat,
               std::string& rapport, std::span<const int32_t> gardees = {}) {
    if (gardees.empty() && tablesEgales(disque, chargee)) {
        resultat = memoire;
        return true;
    }
    // Construit à part : `resultat` peut être l'une des tables lues.
    Table construite{};
    construite.garderCopie = disque.garderCopie;
    Fusion<Table> f{.chargee = chargee,
                    .memoire = memoire,
                    .disque = disque,
                    .resultat = construite,
                    .rapport = rapport,
                    .complet = true,
                    .gardees = gardees};
    garderLignesDuFichier(f);
    signalerConflits(f);
    ajouterLignesDeLaVisite(f);
    resultat = construite;
    return f.complet;
}

template <typename Table>
void lister(const Table& chargee, const Table& memoire, std::string& liste) {
    using S = Schema<Table>;
    const auto decrire = [&](int32_t valeur) {
        const Occurrences c = occurrences(chargee, valeur);
        const Occurrences m = occurrences(memoire, valeur);
        if (memesLignes(chargee, c, memoire, m)) return;
        liste += "Non enregistré : " + nomme(S::objet, valeur);
        if (c.n == 0 && m.n == 1) {
            liste += " ajouté (" + valeurs(memoire, m.ligne[0]) + ")";
        } else if (c.n == 1 && m.n == 0) {
            liste += " supprimé";
        } else {
            liste += ", " + detailChangement(chargee, c, memoire, m);
        }
        liste += ".\n";
    };
    for (int32_t i = 0; i < bornerLignes(chargee.nb); ++i)
        if (rang(cles(chargee), i) == 0) decrire(cles(chargee)[i]);
    for (int32_t i = 0; i < bornerLignes(memoire.nb); ++i)
        if (rang(cles(memoire), i) == 0 && occurrences(chargee, cles(memoire)[i]).n == 0)
            decrire(cles(memoire)[i]);
}

}  // namespace

bool fusionnerArticles(const ArticleTable& chargee, const ArticleTable& memoire,
                       const ArticleTable& disque, ArticleTable& resultat, std::string& rapport) {
    return fusionner(chargee, memoire, disque, resultat, rapport);
}

bool fusionnerClients(const ClientTable& chargee, const ClientTable& memoire,
                      const ClientTable& disque, ClientTable& resultat, std::string& rapport) {
    return fusionner(chargee, memoire, disque, resultat, rapport);
}

bool fusionnerClientsEnGardant(const ClientTable& chargee, const ClientTable& memoire,
                               const ClientTable& disque, ClientTable& resultat,
                               std::string& rapport, std::span<const int32_t> gardees) {
    return fusionner(chargee, memoire, disque, resultat, rapport, gardees);
}

void listerChangements(const ArticleTable& chargee, const ArticleTable& memoire,
                       std::string& liste) {
    lister(chargee, memoire, liste);
}

void listerChangements(const ClientTable& chargee, const ClientTable& memoire, std::string& liste) {
    lister(chargee, memoire, liste);
}
