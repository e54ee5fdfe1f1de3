#include "fusion.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <tuple>

#include "table.h"

namespace {

// Un champ ordinaire : la valeur de la session si elle l'a changé, sinon celle du fichier.
template <typename Table, typename T>
struct Champ {
    Colonne<T> Table::*colonne;
    const char* nom;
};

// Un compteur (la cagnotte) : la différence de la session s'ajoute à la valeur du
// fichier, pour que les crédits de deux visites s'additionnent.
template <typename Table>
struct Compteur {
    Colonne<float> Table::*colonne;
    const char* nom;
};

// Ce que la fusion sait d'une table : le nom d'une ligne, sa clé, ses autres champs.
template <typename Table>
struct Schema;

template <>
struct Schema<ArticleTable> {
    static constexpr const char* objet = "article";
    static constexpr auto cle = &ArticleTable::ref;
    static constexpr std::tuple champs{Champ<ArticleTable, float>{&ArticleTable::poids, "poids"},
                                       Champ<ArticleTable, float>{&ArticleTable::volume, "volume"},
                                       Champ<ArticleTable, float>{&ArticleTable::prix, "prix"}};
};

template <>
struct Schema<ClientTable> {
    static constexpr const char* objet = "client";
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

constexpr const char* NON_ENREGISTRE = ", non enregistré : ";

std::string enTexte(int32_t valeur) { return std::to_string(valeur); }

// Deux décimales, comme dans les fichiers ; 64 caractères tiennent ±2 × FLT_MAX.
std::string enTexte(const char* format, double valeur) {
    char texte[64];
    std::snprintf(texte, sizeof texte, format, valeur);
    return texte;
}

std::string enTexte(float valeur) { return enTexte("%.2f", valeur); }

// Un écart de compteur, signé.
std::string ecart(double valeur) { return enTexte("%+.2f", valeur); }

void ajouterDetail(std::string& detail, const char* nom, const std::string& valeur) {
    if (!detail.empty()) detail += ", ";
    detail += nom;
    detail += ' ';
    detail += valeur;
}

// Une ligne est désignée par sa clé et son rang parmi les lignes de même clé : un
// fichier peut porter deux fois une clé, et les recherches trouvent la première.
int32_t rang(const Colonne<int32_t>& cles, int32_t i) {
    return static_cast<int32_t>(std::count(cles.begin(), cles.begin() + i, cles[i]));
}

// L'indice, dans `dans`, de la ligne i de `de` (même clé, même rang), sinon -1.
template <typename Table>
int32_t homologue(const Table& de, int32_t i, const Table& dans) {
    int32_t cle = cles(de)[i];
    int32_t reste = rang(cles(de), i);
    for (int32_t j = 0; j < bornerLignes(dans.nb); ++j) {
        if (cles(dans)[j] == cle && reste-- == 0) return j;
    }
    return -1;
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
bool tablesEgales(const Table& a, const Table& b) {
    int32_t nb = bornerLignes(a.nb);
    if (nb != bornerLignes(b.nb)) return false;
    for (int32_t i = 0; i < nb; ++i) {
        if (!lignesEgales(a, i, b, i)) return false;
    }
    return true;
}

// Les valeurs d'une ligne, pour signaler une ligne non enregistrée.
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

// Une fusion en cours : les trois tables lues, celle qui se construit, le rapport.
template <typename Table>
struct Fusion {
    const char* chemin;
    const Table& chargee;
    const Table& memoire;
    const Table& disque;
    Table& resultat;
    std::string& rapport;
    bool complet;
};

// La même ligne dans chargee, memoire et disque.
struct Homologues {
    int32_t cle, c, m, d;
};

template <typename Table>
void signaler(Fusion<Table>& f, int32_t cle, const std::string& quoi) {
    f.rapport += f.chemin;
    f.rapport += " : ";
    f.rapport += Schema<Table>::objet;
    f.rapport += ' ' + enTexte(cle) + ' ' + quoi + ".\n";
}

// Ajoute au résultat la ligne i de `de` et rend son indice ; au-delà de la
// capacité, la signale et rend -1.
template <typename Table>
int32_t ajouterLigne(Fusion<Table>& f, const Table& de, int32_t i) {
    Table& r = f.resultat;
    if (r.nb == CAPACITE_TABLE) {
        signaler(
            f, cles(de)[i],
            "au-delà de " + enTexte(CAPACITE_TABLE) + " lignes" + NON_ENREGISTRE + valeurs(de, i));
        f.complet = false;
        return -1;
    }
    (r.*Schema<Table>::cle)[r.nb] = cles(de)[i];
    pourChaqueChamp<Table>(
        [&](const auto& champ) { (r.*champ.colonne)[r.nb] = (de.*champ.colonne)[i]; });
    return r.nb++;
}

// La ligne n du résultat est la ligne h.d du fichier ; les champs que la session a
// changés y prennent sa valeur.
template <typename Table, typename T>
void fusionnerChamp(Fusion<Table>& f, const Champ<Table, T>& champ, Homologues h, int32_t n) {
    T valeur = (f.memoire.*champ.colonne)[h.m];
    if (valeur != (f.chargee.*champ.colonne)[h.c]) (f.resultat.*champ.colonne)[n] = valeur;
}

template <typename Table>
void fusionnerChamp(Fusion<Table>& f, const Compteur<Table>& champ, Homologues h, int32_t n) {
    float avant = (f.chargee.*champ.colonne)[h.c];
    float ici = (f.memoire.*champ.colonne)[h.m];
    float ailleurs = (f.disque.*champ.colonne)[h.d];
    if (ici == avant) return;
    float& fusionne = (f.resultat.*champ.colonne)[n];
    if (ailleurs == avant) {
        fusionne = ici;
        return;
    }
    // Les deux sessions l'ont changé : en 64 bits, puis borné avant la conversion,
    // car un double hors de l'étendue des float n'a pas de float.
    double exact =
        static_cast<double>(ailleurs) + (static_cast<double>(ici) - static_cast<double>(avant));
    constexpr double max = std::numeric_limits<float>::max();
    double garde = std::clamp(exact, -max, max);
    fusionne = static_cast<float>(garde);
    std::string nom = champ.nom;
    if (garde != exact)
        signaler(f, h.cle,
                 nom + " hors limites" + NON_ENREGISTRE + nom + ' ' + ecart(exact - garde));
    if (fusionne < 0) signaler(f, h.cle, nom + " négative après fusion : " + enTexte(fusionne));
}

// Les lignes du fichier, dans son ordre, moins celles que la session a supprimées.
template <typename Table>
void garderLignesDuFichier(Fusion<Table>& f) {
    for (int32_t d = 0; d < bornerLignes(f.disque.nb); ++d) {
        int32_t c = homologue(f.disque, d, f.chargee);
        int32_t m = c < 0 ? -1 : homologue(f.chargee, c, f.memoire);
        if (c >= 0 && m < 0) continue;
        int32_t n = ajouterLigne(f, f.disque, d);
        if (c < 0 || n < 0) continue;
        Homologues h{cles(f.disque)[d], c, m, d};
        pourChaqueChamp<Table>([&](const auto& champ) { fusionnerChamp(f, champ, h, n); });
    }
}

// Une ligne que l'autre session a supprimée reste supprimée ; ce que cette session
// y avait changé est signalé.
template <typename Table>
void signalerSupprimeesAilleurs(Fusion<Table>& f) {
    for (int32_t c = 0; c < bornerLignes(f.chargee.nb); ++c) {
        if (homologue(f.chargee, c, f.disque) >= 0) continue;
        int32_t m = homologue(f.chargee, c, f.memoire);
        if (m < 0) continue;
        std::string detail = changements(f.chargee, c, f.memoire, m);
        if (!detail.empty())
            signaler(f, cles(f.chargee)[c],
                     std::string("supprimé par une autre session") + NON_ENREGISTRE + detail);
    }
}

// Les lignes ajoutées par la session, dans son ordre, sauf celles que l'autre
// session a ajoutées aussi : la ligne du fichier reste alors telle quelle.
template <typename Table>
void ajouterLignesDeLaSession(Fusion<Table>& f) {
    for (int32_t m = 0; m < bornerLignes(f.memoire.nb); ++m) {
        if (homologue(f.memoire, m, f.chargee) >= 0) continue;
        if (homologue(f.memoire, m, f.disque) < 0) {
            ajouterLigne(f, f.memoire, m);
        } else {
            signaler(f, cles(f.memoire)[m],
                     std::string("ajouté aussi par une autre session") + NON_ENREGISTRE +
                         valeurs(f.memoire, m));
        }
    }
}

template <typename Table>
bool fusionner(const char* chemin, const Table& chargee, const Table& memoire, const Table& disque,
               Table& resultat, std::string& rapport) {
    if (tablesEgales(disque, chargee)) {
        resultat = memoire;
        return true;
    }
    // Construit à part : `resultat` peut être l'une des tables lues.
    Table construite{};
    construite.garderCopie = disque.garderCopie;
    Fusion<Table> f{chemin, chargee, memoire, disque, construite, rapport, true};
    garderLignesDuFichier(f);
    signalerSupprimeesAilleurs(f);
    ajouterLignesDeLaSession(f);
    resultat = construite;
    return f.complet;
}

}  // namespace

bool fusionnerArticles(const char* chemin, const ArticleTable& chargee, const ArticleTable& memoire,
                       const ArticleTable& disque, ArticleTable& resultat, std::string& rapport) {
    return fusionner(chemin, chargee, memoire, disque, resultat, rapport);
}

bool fusionnerClients(const char* chemin, const ClientTable& chargee, const ClientTable& memoire,
                      const ClientTable& disque, ClientTable& resultat, std::string& rapport) {
    return fusionner(chemin, chargee, memoire, disque, resultat, rapport);
}
