// Sessions aléatoires : chaque graine tire des fichiers de données (valides,
// abîmés, pleins, absents, un mot de passe retouché à la main) et une suite de
// réponses qui parcourt les menus des deux interfaces, plausibles ou hostiles,
// jusqu'au choix de sortie ou jusqu'à une fin d'entrée quelconque. Le vrai
// binaire la joue ; la session doit respecter les invariants (invariants.h).
// Le générateur suit les dialogues sans savoir ce que le programme répond : si
// le programme en fait moins ou autrement, la suite se désynchronise, ce qui
// n'est qu'une suite hostile de plus.
//
// D'autres sessions, que le générateur suit pas à pas (réponses valides ou dont
// le refus est connu), vérifient en plus ce que les invariants, communs au
// fuzzing et aveugles aux dialogues, ne peuvent pas voir : des lignes ajoutées
// puis retirées, ou le panier vidé, rendent la cagnotte au centime.
//
// Une graine qui échoue s'affiche avec ses fichiers et son entrée.
// MAGASIN_GRAINE=<graine> la rejoue seule et affiche la session ;
// MAGASIN_SESSIONS=<n> change le nombre de sessions (graines 1 à n).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dossier_temporaire.h"
#include "hasard.h"
#include "invariants.h"
#include "processus.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t SESSIONS = 500;
constexpr auto DELAI = std::chrono::seconds(10);
// Le statut d'un rapport de sanitizer, distinct des statuts du programme (le 1
// par défaut d'ASan se confondrait avec celui d'un client suspendu).
constexpr const char* STATUT_SANITIZER = "86";
constexpr int RAPPORTS_MAX = 3;
constexpr int OUVRIERS_MAX = 16;

// ---- Tirages ----

std::string centimes(int64_t c) {
    char texte[32];
    std::snprintf(texte, sizeof texte, "%lld.%02lld", static_cast<long long>(c / 100),
                  static_cast<long long>(c % 100));
    return texte;
}

// ---- Jetons ----

// clang-format off
const std::vector<std::string> HOSTILES = {
    "x", "abc", "oui", "é", ".", "+", "-", "--3", "\x7f", "\xff",  // mots
    "12abc", "1,5", "1.5", "0x", "1e", "12 13",                 // lus en partie, ou deux
    "1e3", "0x10", "+7", "-1", "0", "-0", "0.001", "1e-50",     // nombres à la limite
    "nan", "inf", "-inf", "NaN", "infinity", "nan(1)", "1e39", "3.4028236e38", "0x1p200",
    "99999999999", "-99999999999", "2147483648", "-2147483649",  // hors des 32 bits
    "ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ"};
// clang-format on

const std::vector<std::string> DECIMAUX = {"1",    "2.5", "0.5",  ".5",   "5.",   "10", "1e1",
                                           "0x10", "1e3", "0.01", "3.25", "1e-3", "+4"};

// Un décimal > 0 tel qu'un utilisateur ou un fichier l'écrirait.
std::string decimalPositif(Hasard& h) {
    if (chance(h, 50)) return centimes(entre(h, 1, 50000));
    return parmi(h, DECIMAUX);
}

// ---- Fichiers de données ----

// Ce que le générateur a écrit dans les fichiers, pour tirer des réponses
// plausibles (un enregistrement abîmé peut en cacher une partie au programme).
struct Connu {
    std::vector<int32_t> refs;
    std::vector<int32_t> clients;
    std::vector<int32_t> actifs;  // écrits avec un état autre que 1
    std::string motDePasse;       // en clair ; vide sans fichier
};

const std::vector<std::string> CHAMPS_ABIMES = {"abc", "nan", "inf", "-inf",   "1e39", "12abc",
                                                "1,5", "ref", "#",   "NaN",    "0x",   "1e",
                                                "é",   "--1", "+-2", "0x1p999"};

int tirerNombreLignes(Hasard& h) {
    int64_t d = entre(h, 0, 99);
    if (d < 5) return 0;
    if (d < 75) return static_cast<int>(entre(h, 1, 12));
    if (d < 80) return 99;
    if (d < 90) return 100;
    if (d < 98) return 101;
    return 150;
}

// Les champs d'une table, un vecteur par enregistrement.
using Enregistrements = std::vector<std::vector<std::string>>;

// Abîme une table : un champ remplacé par un jeton illisible, ou le dernier
// enregistrement tronqué.
void abimer(Hasard& h, Enregistrements& lignes) {
    if (lignes.empty()) return;
    if (chance(h, 30)) {
        std::vector<std::string>& derniere = lignes.back();
        derniere.resize(1 + indice(h, derniere.size() - 1));
        return;
    }
    std::vector<std::string>& ligne = lignes[indice(h, lignes.size())];
    ligne[indice(h, ligne.size())] = parmi(h, CHAMPS_ABIMES);
}

// Écrit les enregistrements avec une mise en page tirée : celle du programme,
// un par ligne, plusieurs par ligne, un champ par ligne, ou des blancs mêlés.
std::string mettreEnPage(Hasard& h, const Enregistrements& lignes) {
    const std::vector<std::string> blancs = {" ", "\t", "\n", "  ", "\r\n", "\t ", " \n\n"};
    int64_t style = entre(h, 0, 4);
    std::string texte;
    for (const std::vector<std::string>& ligne : lignes) {
        for (size_t k = 0; k < ligne.size(); ++k) {
            if (style == 0) texte += k == 0 ? "\t " : (k == 1 ? "\t  " : "\t ");
            texte += ligne[k];
            if (k + 1 < ligne.size()) {
                if (style == 1 || style == 2) texte += ' ';
                if (style == 3) texte += '\n';
                if (style == 4) texte += parmi(h, blancs);
            }
        }
        texte += style == 2 && chance(h, 70) ? std::string(" ") : parmi(h, blancs);
        if (style <= 1) texte.back() = '\n';
    }
    if (chance(h, 10)) texte += parmi(h, blancs);
    return texte;
}

std::string entierFichier(Hasard& h, int32_t valeur) {
    if (chance(h, 3)) return parmi(h, std::vector<std::string>{"99999999999", "-99999999999"});
    std::string texte = std::to_string(valeur);
    if (chance(h, 3)) return "+" + texte;
    if (chance(h, 3)) return "00" + texte;
    return texte;
}

std::string decimalFichier(Hasard& h) {
    int64_t d = entre(h, 0, 99);
    if (d < 3) return "0";
    if (d < 6) return '-' + decimalPositif(h);
    if (d < 8) return "3e38";
    return decimalPositif(h);
}

// Une table tirée : son nombre de lignes, la ligne i donnée par `ligne(i)`, parfois
// abîmée, puis mise en page.
template <typename Ligne>
std::string tirerTable(Hasard& h, Ligne ligne) {
    Enregistrements lignes;
    int n = tirerNombreLignes(h);
    for (int i = 0; i < n; ++i) lignes.push_back(ligne(i));
    if (chance(h, 25)) abimer(h, lignes);
    return mettreEnPage(h, lignes);
}

// La clé d'une ligne : parfois une clé déjà écrite (un doublon), le plus souvent
// `suivante`, sinon une quelconque.
int32_t tirerCle(Hasard& h, const std::vector<int32_t>& ecrites, int32_t suivante) {
    if (!ecrites.empty() && chance(h, 6)) return parmi(h, ecrites);
    return chance(h, 80) ? suivante : static_cast<int32_t>(entre(h, -5, 9999));
}

std::string catalogue(Hasard& h, Connu& connu) {
    return tirerTable(h, [&](int i) -> std::vector<std::string> {
        int32_t ref = tirerCle(h, connu.refs, 100 + i);
        connu.refs.push_back(ref);
        return {entierFichier(h, ref), decimalFichier(h), decimalFichier(h), decimalFichier(h)};
    });
}

std::string etatClient(Hasard& h) {
    int64_t d = entre(h, 0, 99);
    if (d < 75) return "0";
    if (d < 92) return "1";
    return parmi(h, std::vector<std::string>{"2", "-1", "7"});
}

std::string registre(Hasard& h, Connu& connu) {
    return tirerTable(h, [&](int i) -> std::vector<std::string> {
        int32_t num = tirerCle(h, connu.clients, i + 1);
        std::string etat = etatClient(h);
        connu.clients.push_back(num);
        if (etat != "1") connu.actifs.push_back(num);
        return {entierFichier(h, num), chance(h, 30) ? "0" : decimalFichier(h), etat};
    });
}

std::string motClair(Hasard& h, int64_t min, int64_t max) {
    const std::string lettres = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::vector<std::string> autres = {"9", "!", "-", "é", "_", "0"};
    std::string mot;
    for (int64_t n = entre(h, min, max); n > 0; --n) {
        if (chance(h, 8)) {
            mot += parmi(h, autres);
        } else {
            mot += lettres[static_cast<size_t>(entre(h, 0, 51))];
        }
    }
    return mot;
}

// Le décalage de lettres du fichier de mot de passe, pour écrire un fichier qui
// accepte le mot tiré : la somme déborde comme en 32 bits et le reste de la
// division tronquée garde son signe (un décalage négatif sort des lettres).
std::string chiffrer(std::string mot, int32_t decalage) {
    for (char& c : mot) {
        signed char octet = static_cast<signed char>(c);
        int base = octet >= 'a' && octet <= 'z' ? 'a' : (octet >= 'A' && octet <= 'Z' ? 'A' : 0);
        if (base == 0) continue;
        auto somme = static_cast<int32_t>(static_cast<uint32_t>(decalage) +
                                          static_cast<uint32_t>(octet - base));
        c = static_cast<char>(static_cast<unsigned char>(base + somme % 26));
    }
    return mot;
}

// Le fichier de mot de passe, tel qu'une installation ou une retouche à la main
// le laisse ; nullopt : pas de fichier.
std::optional<std::string> fichierMdp(Hasard& h, Connu& connu) {
    int64_t d = entre(h, 0, 99);
    connu.motDePasse = d < 8 ? motClair(h, 24, 40) : motClair(h, 1, 12);
    int32_t decalage = static_cast<int32_t>(entre(h, 0, 60));
    if (d >= 8 && d < 16) decalage = static_cast<int32_t>(entre(h, -60, -1));
    if (d >= 16 && d < 20) decalage = static_cast<int32_t>(2147483647 - entre(h, 0, 30));
    std::string mot = chiffrer(connu.motDePasse, decalage);
    std::string texte = std::to_string(decalage);
    if (d < 25) return mot + " " + texte;
    if (d < 35) return " " + mot + " \n\t " + texte + "\n\n";
    if (d < 40) return mot + (chance(h, 50) ? "\n" : "");
    if (d < 45) return std::string(chance(h, 50) ? "" : " \n");
    if (d < 50) return mot + " abc";
    if (d < 55) return std::nullopt;
    return mot + " " + texte;
}

// ---- La session ----

struct Session {
    uint64_t graine = 0;
    bool sansDossier = false;
    std::vector<std::pair<std::string, EtatFichier>> donnee;  // entrées de donnee/
    bool fichiersInterdits = false;
    std::string entree;
};

// Un fichier de données, parfois absent ou remplacé par un dossier, parfois
// précédé de la marque d'ordre des octets qu'y met un éditeur.
EtatFichier nature(Hasard& h, std::optional<std::string> contenu) {
    if (!contenu || chance(h, 6)) return {};
    if (chance(h, 2)) return {Nature::dossier, {}};
    if (chance(h, 5)) return {Nature::fichier, "\xEF\xBB\xBF" + *contenu};
    return {Nature::fichier, *contenu};
}

void tirerDonnee(Hasard& h, Session& s, Connu& connu) {
    s.sansDossier = chance(h, 3);
    s.donnee.emplace_back("articles.txt", nature(h, catalogue(h, connu)));
    s.donnee.emplace_back("client.txt", nature(h, registre(h, connu)));
    s.donnee.emplace_back("mdp.txt", nature(h, fichierMdp(h, connu)));
    if (chance(h, 5))
        s.donnee.emplace_back("client.txt.bak", EtatFichier{Nature::fichier, "ancienne copie\n"});
    s.fichiersInterdits = chance(h, 6);
}

// Les réponses, ligne par ligne ; la plupart ont leur ligne, certaines partagent
// celle de la réponse d'avant.
struct Reponses {
    Hasard& h;
    std::vector<std::vector<std::string>> lignes;
};

void repondre(Reponses& r, const std::string& jeton) {
    if (chance(r.h, 4)) r.lignes.emplace_back();  // ligne vide
    if (!r.lignes.empty() && !r.lignes.back().empty() && chance(r.h, 12)) {
        r.lignes.back().push_back(jeton);
    } else {
        r.lignes.push_back({jeton});
    }
}

// Zéro à trois réponses hostiles avant la bonne.
void hostiles(Reponses& r, int pourcent) {
    for (int n = 0; n < 3 && chance(r.h, pourcent); ++n) repondre(r, parmi(r.h, HOSTILES));
}

std::string entierPlausible(Hasard& h, const std::vector<int32_t>& connus) {
    if (!connus.empty() && chance(h, 80)) return std::to_string(parmi(h, connus));
    return std::to_string(entre(h, -3, 99999));
}

// Une fois sur deux une clé plausible, sinon une quelconque, le plus souvent neuve.
std::string clePlausibleOuNeuve(Hasard& h, const std::vector<int32_t>& connus) {
    return chance(h, 50) ? entierPlausible(h, connus) : std::to_string(entre(h, 1, 99999));
}

std::string quantite(Hasard& h) {
    int64_t d = entre(h, 0, 99);
    if (d < 75) return std::to_string(entre(h, 1, 10));
    if (d < 82) return "0";
    if (d < 90) return std::to_string(entre(h, -5, -1));
    return parmi(h, std::vector<std::string>{"1000000", "99999999999", "2147483647", "30000"});
}

void ouiNon(Reponses& r, int pourcentUn) {
    hostiles(r, 15);
    repondre(r, chance(r.h, pourcentUn) ? "1" : "0");
}

// Une réponse décimale, parfois à la virgule, que la console lit comme le point.
void decimalLu(Reponses& r) {
    hostiles(r, 15);
    std::string decimal = decimalPositif(r.h);
    if (chance(r.h, 15)) std::replace(decimal.begin(), decimal.end(), '.', ',');
    repondre(r, decimal);
}

// ---- Interface client ----

void reglagesClient(Reponses& r, const Connu& c) {
    while (chance(r.h, 20)) repondre(r, std::to_string(entre(r.h, -3, 99999)));
    hostiles(r, 10);
    const std::vector<int32_t>& numeros =
        !c.actifs.empty() && chance(r.h, 85) ? c.actifs : c.clients;
    repondre(r, entierPlausible(r.h, numeros));
    bool budget = chance(r.h, 40);
    ouiNon(r, budget ? 100 : 0);
    if (budget) decimalLu(r);
    decimalLu(r);  // volume
    decimalLu(r);  // charge
}

void ligneDuPanier(Reponses& r, const std::vector<int32_t>& panier) {
    hostiles(r, 10);
    if (!panier.empty() && chance(r.h, 85)) {
        repondre(r, std::to_string(parmi(r.h, panier)));
    } else {
        repondre(r, std::to_string(entre(r.h, -3, 99999)));
        if (!panier.empty()) repondre(r, std::to_string(parmi(r.h, panier)));
    }
}

void tourClient(Reponses& r, const Connu& c, std::vector<int32_t>& panier) {
    int64_t choix = parmi(r.h, std::vector<int64_t>{1, 2, 2, 2, 2, 3, 4, 4, 5, 0, -1});
    if (choix < 0) {
        repondre(r, parmi(r.h, std::vector<std::string>{"6", "7", "8", "10", "-1", "x", "12"}));
        return;
    }
    repondre(r, std::to_string(choix));
    if (choix == 2) {
        hostiles(r, 10);
        if (chance(r.h, 20)) repondre(r, std::to_string(entre(r.h, -3, 99999)));
        std::string ref = entierPlausible(r.h, c.refs);
        repondre(r, ref);
        hostiles(r, 15);
        repondre(r, quantite(r.h));
        panier.push_back(std::atoi(ref.c_str()));
    } else if (choix == 3 || choix == 4) {
        ligneDuPanier(r, panier);
        if (choix == 4) {
            hostiles(r, 15);
            repondre(r, quantite(r.h));
        }
    } else if (choix == 5) {
        panier.clear();
    }
}

// Le choix 9, puis les réponses que le paiement peut demander.
void sortieClient(Reponses& r) {
    repondre(r, "9");
    if (chance(r.h, 50)) return;
    ouiNon(r, 60);
    if (chance(r.h, 60)) {
        hostiles(r, 15);
        repondre(r, chance(r.h, 20) ? std::to_string(entre(r.h, -5, 0)) : decimalPositif(r.h));
    }
}

void visiteClient(Reponses& r, const Connu& c) {
    reglagesClient(r, c);
    std::vector<int32_t> panier;
    for (int64_t n = entre(r.h, 0, 20); n > 0; --n) tourClient(r, c, panier);
    sortieClient(r);
}

// ---- Interface responsable ----

std::string motDePasseTape(Hasard& h, const Connu& c) {
    if (chance(h, 80)) return c.motDePasse.empty() ? "x" : c.motDePasse;
    std::string mot = c.motDePasse;
    switch (entre(h, 0, 3)) {
        case 0:
            return mot.substr(0, mot.size() / 2);
        case 1:
            return mot + "x";
        case 2:
            if (!mot.empty()) mot[0] = static_cast<char>(mot[0] ^ 0x20);
            return mot.empty() ? "A" : mot;
        default:
            return motClair(h, 25, 40);
    }
}

void changementMdp(Reponses& r) {
    ouiNon(r, 20);  // 0 : oui
    std::string mot = chance(r.h, 85) ? motClair(r.h, 1, 20) : motClair(r.h, 21, 35);
    repondre(r, mot);
    repondre(r, chance(r.h, 85) ? mot : mot + "z");
    hostiles(r, 15);
    repondre(r, chance(r.h, 90) ? std::to_string(entre(r.h, 0, 100)) : "2147483647");
}

void tourResponsable(Reponses& r, const Connu& c) {
    int64_t choix = entre(r.h, -1, 11);
    if (choix < 0) {
        repondre(r, parmi(r.h, std::vector<std::string>{"13", "-1", "abc", "99999999999"}));
        return;
    }
    repondre(r, std::to_string(choix));
    switch (choix) {
        case 2:
        case 6:
            hostiles(r, 10);
            repondre(r, entierPlausible(r.h, c.refs));
            break;
        case 3:
        case 8:
            hostiles(r, 10);
            repondre(r, clePlausibleOuNeuve(r.h, c.clients));
            break;
        case 5:
        case 7:
            hostiles(r, 10);
            repondre(r, clePlausibleOuNeuve(r.h, c.refs));
            for (int k = 0; k < 3; ++k) decimalLu(r);
            break;
        case 9:
        case 10:
            hostiles(r, 10);
            repondre(r, entierPlausible(r.h, c.clients));
            ouiNon(r, 40);
            break;
        case 11:
            changementMdp(r);
            break;
        default:
            break;
    }
}

void visiteResponsable(Reponses& r, const Connu& c) {
    repondre(r, motDePasseTape(r.h, c));
    for (int64_t n = entre(r.h, 0, 25); n > 0; --n) tourResponsable(r, c);
    repondre(r, "12");
}

// ---- L'entrée entière ----

std::string assembler(Hasard& h, const Reponses& r) {
    const bool crlf = chance(h, 15);
    std::string texte;
    for (const std::vector<std::string>& ligne : r.lignes) {
        for (size_t k = 0; k < ligne.size(); ++k) {
            if (k > 0) texte += chance(h, 80) ? " " : "\t";
            texte += ligne[k];
        }
        texte += crlf ? "\r\n" : "\n";
    }
    return texte;
}

Session tirerSession(uint64_t graine) {
    Hasard h{graine};
    Session s;
    s.graine = graine;
    Connu connu;
    tirerDonnee(h, s, connu);
    Reponses r{h, {}};
    hostiles(r, 20);
    bool responsable = chance(h, 40);
    repondre(r, responsable ? "1" : "2");
    if (responsable) {
        visiteResponsable(r, connu);
    } else {
        visiteClient(r, connu);
    }
    if (chance(h, 10)) repondre(r, parmi(h, HOSTILES));
    s.entree = assembler(h, r);
    // Une fin d'entrée n'importe où, jusqu'au milieu d'un jeton.
    if (chance(h, 25))
        s.entree.resize(static_cast<size_t>(entre(h, 0, static_cast<int64_t>(s.entree.size()))));
    return s;
}

// ---- La cagnotte rendue au centime ----

// Un montant en centimes tel que le programme l'écrit, signe compris.
std::string centimesSignes(int64_t c) { return (c < 0 ? "-" : "") + centimes(c < 0 ? -c : c); }

constexpr int32_t ARTICLES_CAGNOTTE = 5;
constexpr int64_t QUANTITE_MAX = 20;
constexpr int64_t PRIX_MAX = 1000;  // 10.00 euros

// Les lignes du panier, comme le programme les range : un retrait ou un changement
// prend la première ligne de la référence.
using PanierSuivi = std::vector<int32_t>;

void reponse(std::string& entree, const std::string& jeton) { entree += jeton + "\n"; }

// Une référence du catalogue, parfois précédée d'un mot ou d'une référence inconnue
// (redemandés).
void referenceCatalogue(Hasard& h, std::string& entree, int32_t ref) {
    if (chance(h, 10)) reponse(entree, "x");
    if (chance(h, 10)) reponse(entree, std::to_string(entre(h, 100, 999)));
    reponse(entree, std::to_string(ref));
}

void quantiteSuivie(Hasard& h, std::string& entree) {
    if (chance(h, 10)) reponse(entree, parmi(h, std::vector<std::string>{"x", "-", "é"}));
    reponse(entree, std::to_string(entre(h, -QUANTITE_MAX, QUANTITE_MAX)));
}

void ajouterSuivi(Hasard& h, std::string& entree, PanierSuivi& panier) {
    const auto ref = static_cast<int32_t>(entre(h, 1, ARTICLES_CAGNOTTE));
    reponse(entree, "2");
    referenceCatalogue(h, entree, ref);
    quantiteSuivie(h, entree);
    panier.push_back(ref);
}

// Choix 3 ou 4 sur une ligne du panier, qui ne doit pas être vide.
void retirerOuChangerSuivi(Hasard& h, std::string& entree, PanierSuivi& panier, bool retirer) {
    const size_t ligne = indice(h, panier.size());
    const int32_t ref = panier[ligne];
    reponse(entree, retirer ? "3" : "4");
    if (chance(h, 10)) reponse(entree, std::to_string(entre(h, 100, 999)));  // pas au panier
    reponse(entree, std::to_string(ref));
    if (!retirer) {
        quantiteSuivie(h, entree);
        return;
    }
    panier.erase(std::find(panier.begin(), panier.end(), ref));
}

// Vide le panier par des retraits, ou par le choix 5.
void viderSuivi(Hasard& h, std::string& entree, PanierSuivi& panier) {
    if (chance(h, 50)) {
        reponse(entree, "5");
        panier.clear();
    }
    while (!panier.empty()) retirerOuChangerSuivi(h, entree, panier, true);
}

// Tant que la cagnotte reste sous 2^k, chaque arrondi en 32 bits s'écarte d'au plus
// 2^(k-25) : le nombre d'arrondis est borné pour que le centime soit garanti, pas
// seulement probable. Avec l'arrondi de la lecture du fichier :
// - aller-retour : une seule ligne, ajoutée puis retirée (3 arrondis), cagnotte
//   jusqu'à 32020 en valeur absolue (2^15) : moins de 0.003 ;
// - panier : jusqu'à 12 ajouts, 8 changements et 12 retraits (33 arrondis),
//   cagnotte sous 440 (2^9) : moins de 0.0006.
void visiteSuivie(Hasard& h, std::string& entree, bool allerRetour) {
    PanierSuivi panier;
    if (allerRetour) {
        ajouterSuivi(h, entree, panier);
        viderSuivi(h, entree, panier);
        return;
    }
    int changements = 0;
    for (int64_t n = entre(h, 1, 12); n > 0; --n) {
        ajouterSuivi(h, entree, panier);
        if (chance(h, 25) && changements < 8) {
            retirerOuChangerSuivi(h, entree, panier, false);
            ++changements;
        }
        if (chance(h, 20)) retirerOuChangerSuivi(h, entree, panier, true);
        if (chance(h, 10)) reponse(entree, "1");
    }
    viderSuivi(h, entree, panier);
}

std::string catalogueCagnotte(Hasard& h) {
    std::string texte;
    for (int32_t ref = 1; ref <= ARTICLES_CAGNOTTE; ++ref)
        texte += std::to_string(ref) + " 1 1 " + centimes(entre(h, 1, PRIX_MAX)) + "\n";
    return texte;
}

// Le registre attendu après la visite : la cagnotte de départ, au centime.
struct SessionSuivie {
    Session session;
    std::string registre;
};

SessionSuivie tirerSessionSuivie(uint64_t graine) {
    Hasard h{graine};
    const bool allerRetour = chance(h, 40);
    const int64_t depart =
        allerRetour ? entre(h, -3'200'000, 3'200'000) : entre(h, -20'000, 20'000);
    SessionSuivie s;
    s.session.graine = graine;
    s.registre = "1 " + centimesSignes(depart) + " 0\n";
    s.session.donnee.emplace_back("articles.txt",
                                  EtatFichier{Nature::fichier, catalogueCagnotte(h)});
    s.session.donnee.emplace_back("client.txt", EtatFichier{Nature::fichier, s.registre});
    std::string& entree = s.session.entree;
    entree = "2\n1\n0\n";
    // Volume et charge, parfois à la virgule décimale.
    for (int k = 0; k < 2; ++k) reponse(entree, chance(h, 30) ? "1000,5" : "1000");
    visiteSuivie(h, entree, allerRetour);
    reponse(entree, "9");
    return s;
}

// ---- Jouer et juger ----

void preparer(const DossierTemporaire& d, const Session& s) {
    for (const auto& [nom, etat] : s.donnee) {
        if (etat.nature == Nature::fichier) d.ecrire("donnee/" + nom, etat.contenu);
        if (etat.nature == Nature::dossier) fs::create_directory(d.chemin / "donnee" / nom);
    }
    if (s.sansDossier) fs::remove_all(d.chemin / "donnee");
}

OptionsExecution options(const Session& s) {
    OptionsExecution o;
    o.fichiersInterdits = s.fichiersInterdits;
    o.delai = DELAI;
    for (const char* nom : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* actuel = std::getenv(nom);
        std::string valeur = actuel != nullptr ? std::string(actuel) + ":" : "";
        o.environnement.emplace_back(nom, valeur + "exitcode=" + STATUT_SANITIZER);
    }
    return o;
}

std::string fin(const std::string& texte, size_t taille) {
    return texte.size() <= taille ? texte : texte.substr(texte.size() - taille);
}

std::string decrire(const Session& s, const Execution& r) {
    std::string texte = "graine " + std::to_string(s.graine) +
                        " ; pour la rejouer : MAGASIN_GRAINE=" + std::to_string(s.graine) +
                        " build-test/tests_aleatoire\n";
    if (s.sansDossier) texte += "pas de dossier donnee (les fichiers ci-dessous sont supprimés)\n";
    if (s.fichiersInterdits) texte += "écriture de fichiers interdite (RLIMIT_FSIZE 0)\n";
    for (const auto& [nom, etat] : s.donnee) {
        texte += "donnee/" + nom + " : ";
        if (etat.nature == Nature::absent) texte += "absent\n";
        if (etat.nature == Nature::dossier) texte += "un dossier\n";
        if (etat.nature == Nature::fichier) texte += citer(etat.contenu) + "\n";
    }
    texte += "entrée : " + citer(s.entree) + "\n";
    texte += "statut : " + std::to_string(r.statut) + "\n";
    texte += "fin de la sortie : " + citer(fin(r.sortie, 1500)) + "\n";
    texte += "fin de l'erreur : " + citer(fin(r.erreur, 3000)) + "\n";
    return texte;
}

struct Jugement {
    int statut;
    bool respecte;        // la session respecte les invariants
    std::string rapport;  // ses écarts et de quoi la rejouer, vide si elle les respecte
};

// `afficher` : décrire la session même quand elle respecte les invariants.
Jugement jouerGraine(uint64_t graine, bool afficher) {
    Session s = tirerSession(graine);
    DossierTemporaire d;
    preparer(d, s);
    EtatDonnee avant = photographier(d.chemin);
    Execution r = executer(d.chemin, s.entree, options(s));
    std::vector<std::string> ecarts =
        violations(avant, photographier(d.chemin), {r.statut, r.sortie, r.erreur});
    std::string rapport;
    for (const std::string& e : ecarts) rapport += "  - " + e + "\n";
    if (!ecarts.empty() || afficher) rapport += decrire(s, r);
    return {r.statut, ecarts.empty(), rapport};
}

// Une session suivie : les invariants, puis la cagnotte de départ dans le registre.
Jugement jouerGraineSuivie(uint64_t graine, bool afficher) {
    SessionSuivie s = tirerSessionSuivie(graine);
    DossierTemporaire d;
    preparer(d, s.session);
    EtatDonnee avant = photographier(d.chemin);
    Execution r = executer(d.chemin, s.session.entree, options(s.session));
    EtatDonnee apres = photographier(d.chemin);
    std::vector<std::string> ecarts = violations(avant, apres, {r.statut, r.sortie, r.erreur});
    const std::string registre = apres.entrees["client.txt"].contenu;
    if (r.statut != 0 || registre != s.registre)
        ecarts.push_back("statut " + std::to_string(r.statut) + ", registre " + citer(registre) +
                         " au lieu de " + citer(s.registre) + " : cagnotte pas rendue au centime");
    std::string rapport;
    for (const std::string& e : ecarts) rapport += "  - " + e + "\n";
    if (!ecarts.empty() || afficher) rapport += decrire(s.session, r);
    return {r.statut, ecarts.empty(), rapport};
}

using JouerGraine = Jugement (*)(uint64_t graine, bool afficher);

// Un ouvrier joue une graine sur `ouvriers` et écrit dans `dossier` un fichier
// par graine échouée, puis le compte de ses statuts de sortie.
void lancerOuvrier(JouerGraine jouer, const fs::path& dossier, int numero, int ouvriers,
                   uint64_t sessions) {
    std::array<int, 4> statuts{};
    for (uint64_t g = 1 + static_cast<uint64_t>(numero); g <= sessions;
         g += static_cast<uint64_t>(ouvriers)) {
        Jugement j = jouer(g, false);
        if (j.statut >= 0 && j.statut < 4) ++statuts[static_cast<size_t>(j.statut)];
        if (!j.respecte) std::ofstream(dossier / ("graine-" + std::to_string(g))) << j.rapport;
    }
    std::ofstream bilan(dossier / ("bilan-" + std::to_string(numero)));
    for (int n : statuts) bilan << n << ' ';
}

int nombreOuvriers() {
    long coeurs = sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int>(std::clamp<long>(coeurs, 1, OUVRIERS_MAX));
}

// Joue les graines 1 à `sessions` sur des processus ouvriers : le test n'a qu'un
// fil d'exécution, fork y est donc sûr. Vrai si tous les ouvriers ont fini.
bool jouerEnParallele(JouerGraine jouer, const fs::path& dossier, uint64_t sessions) {
    const int ouvriers = nombreOuvriers();
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int k = 0; k < ouvriers; ++k) {
        pid_t pid = fork();
        if (pid == 0) {
            lancerOuvrier(jouer, dossier, k, ouvriers, sessions);
            _exit(0);
        }
        if (pid > 0) pids.push_back(pid);
    }
    bool finis = pids.size() == static_cast<size_t>(ouvriers);
    for (pid_t pid : pids) {
        int etat = 0;
        waitpid(pid, &etat, 0);
        finis = finis && WIFEXITED(etat) && WEXITSTATUS(etat) == 0;
    }
    return finis;
}

struct Resultats {
    std::map<uint64_t, std::string> echecs;  // rapport par graine
    std::array<int, 4> statuts{};            // sessions finies avec chaque statut
};

Resultats lireResultats(const DossierTemporaire& dossier) {
    Resultats r;
    for (const auto& entree : fs::directory_iterator(dossier.chemin)) {
        std::string nom = entree.path().filename().string();
        if (nom.starts_with("graine-")) r.echecs[std::stoull(nom.substr(7))] = dossier.lire(nom);
        if (!nom.starts_with("bilan-")) continue;
        std::ifstream bilan(entree.path());
        for (int& n : r.statuts) {
            int lu = 0;
            bilan >> lu;
            n += lu;
        }
    }
    return r;
}

uint64_t nombreSessions() {
    const char* texte = std::getenv("MAGASIN_SESSIONS");
    return texte != nullptr ? std::strtoull(texte, nullptr, 10) : SESSIONS;
}

// Joue la graine de MAGASIN_GRAINE seule, en l'affichant, ou les graines 1 à
// nombreSessions() sur des ouvriers ; chaque échec est signalé. Rend les statuts des
// sessions jouées, vides pour une graine seule.
std::array<int, 4> jouerLesGraines(JouerGraine jouer) {
    if (const char* graine = std::getenv("MAGASIN_GRAINE")) {
        Jugement j = jouer(std::strtoull(graine, nullptr, 10), true);
        std::printf("%s", j.rapport.c_str());
        EXPECT_TRUE(j.respecte);
        return {};
    }
    DossierTemporaire dossier;
    EXPECT_TRUE(jouerEnParallele(jouer, dossier.chemin, nombreSessions()))
        << "un ouvrier n'a pas fini";
    Resultats r = lireResultats(dossier);
    int montres = 0;
    std::string graines;
    for (const auto& [graine, rapport] : r.echecs) {
        graines += ' ' + std::to_string(graine);
        if (montres++ < RAPPORTS_MAX) ADD_FAILURE() << rapport;
    }
    EXPECT_TRUE(r.echecs.empty()) << r.echecs.size() << " graines échouées :" << graines;
    return r.statuts;
}

TEST(SessionsAleatoires, RespectentLesInvariants) {
    std::array<int, 4> statuts = jouerLesGraines(jouerGraine);
    // Le générateur doit mener à chaque fin possible, sans quoi il ne prouve rien.
    if (std::getenv("MAGASIN_GRAINE") != nullptr || nombreSessions() < SESSIONS) return;
    for (size_t s = 0; s < statuts.size(); ++s)
        EXPECT_GT(statuts[s], 0) << "aucune session n'a fini avec le statut " << s;
}

TEST(SessionsAleatoires, RendentLaCagnotteAuCentime) {
    std::array<int, 4> statuts = jouerLesGraines(jouerGraineSuivie);
    if (std::getenv("MAGASIN_GRAINE") != nullptr) return;
    EXPECT_EQ(statuts[0], static_cast<int>(nombreSessions())) << "toutes finissent au statut 0";
}

}  // namespace
