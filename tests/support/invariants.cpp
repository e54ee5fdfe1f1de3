#include "invariants.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

#include "sauvegarde.h"
#include "types_communs.h"

namespace {

namespace fs = std::filesystem;

// Les textes du programme qui disent ce que la session a fait. Une sauvegarde
// en quittant, réussie ou non, finit toujours par « Au revoir ! » ; les autres
// « Au revoir ! » (refus du mot de passe, écran d'état d'un client) ne sont pas
// en fin de sortie.
constexpr std::string_view AU_REVOIR = "Au revoir !\n";
constexpr std::string_view MDP_MODIFIE = "\t Mot de passe modifié !\n";
constexpr std::string_view CHOIX_RESPONSABLE = "Vous avez choisi l'interface responsable.\n";

constexpr std::string_view ARTICLES = "articles.txt";
constexpr std::string_view CLIENTS = "client.txt";
constexpr std::string_view MDP = "mdp.txt";
constexpr std::string_view COPIE = ".bak";
constexpr std::string_view VERROU = ".verrou";
constexpr const char* FORMAT_ARTICLE = "\t %d\t  %.2f\t %.2f\t %.2f\n";
constexpr const char* FORMAT_CLIENT = "%d %.2f %d\n";
// Le plus grand float fini s'écrit avec 39 chiffres avant la virgule.
constexpr size_t CHIFFRES_MAX_FLOAT = 39;

struct Bilan {
    bool sauvegarde;  // la sortie d'une interface a été atteinte
    bool mdpModifie;
    bool responsable;
};

Bilan faireBilan(const IssueSession& issue) {
    const std::string& s = issue.sortie;
    return {s.size() >= AU_REVOIR.size() && s.ends_with(AU_REVOIR),
            s.find(MDP_MODIFIE) != std::string::npos,
            s.find(CHOIX_RESPONSABLE) != std::string::npos};
}

std::string lireFichier(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Consomme des chiffres décimaux sans zéro de tête (sauf « 0 »), au plus `max`.
bool nombre(std::string_view& texte, size_t max) {
    size_t n = 0;
    while (n < texte.size() && chiffre(texte[n])) ++n;
    if (n == 0 || n > max || (n > 1 && texte[0] == '0')) return false;
    texte.remove_prefix(n);
    return true;
}

// Consomme un entier tel que %d l'écrit pour un entier de 32 bits.
bool entier(std::string_view& texte, bool signe) {
    std::string_view reste = texte;
    bool negatif = signe && reste.starts_with('-');
    if (negatif) reste.remove_prefix(1);
    std::string_view chiffres = reste;
    if (!nombre(reste, 10)) return false;
    long long valeur = 0;
    for (char c : chiffres.substr(0, chiffres.size() - reste.size()))
        valeur = valeur * 10 + (c - '0');
    if (negatif) valeur = -valeur;
    if (valeur < std::numeric_limits<int32_t>::min() ||
        valeur > std::numeric_limits<int32_t>::max())
        return false;
    texte = reste;
    return true;
}

// Consomme un décimal tel que le programme l'écrit pour un float fini : comme %.2f,
// mais jamais -0.00.
bool decimal(std::string_view& texte) {
    std::string_view reste = texte;
    const bool negatif = reste.starts_with('-');
    if (negatif) reste.remove_prefix(1);
    if (!nombre(reste, CHIFFRES_MAX_FLOAT) || reste.size() < 3 || reste[0] != '.' ||
        !chiffre(reste[1]) || !chiffre(reste[2]))
        return false;
    if (negatif && texte.substr(1, 4) == "0.00") return false;
    texte = reste.substr(3);
    return true;
}

// Vrai si la ligne est exactement ce que `modele` (%d et %.2f seulement) écrit.
bool conforme(std::string_view ligne, std::string_view modele) {
    while (!modele.empty()) {
        if (modele.starts_with("%d")) {
            if (!entier(ligne, true)) return false;
            modele.remove_prefix(2);
        } else if (modele.starts_with("%.2f")) {
            if (!decimal(ligne)) return false;
            modele.remove_prefix(4);
        } else {
            if (!ligne.starts_with(modele[0])) return false;
            ligne.remove_prefix(1);
            modele.remove_prefix(1);
        }
    }
    return ligne.empty();
}

bool contientNonFini(const std::string& contenu) {
    std::string minuscules;
    for (char c : contenu)
        minuscules.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return minuscules.find("nan") != std::string::npos ||
           minuscules.find("inf") != std::string::npos;
}

// Vide si `contenu` se relit en entier : au plus 100 lignes, toutes au format.
std::string ecartTable(const std::string& contenu, const char* modele) {
    if (contientNonFini(contenu)) return "contient nan ou inf";
    size_t lignes = 0;
    for (size_t debut = 0; debut < contenu.size(); ++lignes) {
        size_t fin = contenu.find('\n', debut);
        if (fin == std::string::npos) return "la dernière ligne n'a pas de retour à la ligne";
        std::string_view ligne = std::string_view(contenu).substr(debut, fin + 1 - debut);
        if (!conforme(ligne, modele))
            return "ligne " + std::to_string(lignes + 1) +
                   " mal formée : " + citer(std::string(ligne));
        debut = fin + 1;
    }
    if (lignes > static_cast<size_t>(CAPACITE_TABLE))
        return std::to_string(lignes) + " lignes, plus que la table n'en tient";
    return {};
}

// Vide si `contenu` est « <mot> <décalage> » : un mot de 1 à 20 octets sans
// blanc ni octet nul, un blanc, un décalage décimal positif ou nul, rien après.
std::string ecartMdp(const std::string& contenu) {
    size_t blanc = contenu.find(' ');
    if (blanc == std::string::npos) return "pas de blanc entre le mot et le décalage";
    std::string_view mot = std::string_view(contenu).substr(0, blanc);
    if (mot.empty() || mot.size() > static_cast<size_t>(LONGUEUR_MAX_MDP))
        return "mot de " + std::to_string(mot.size()) + " octets";
    for (char c : mot) {
        if (c == '\0' || std::isspace(static_cast<unsigned char>(c)))
            return "blanc ou octet nul dans le mot";
    }
    std::string_view decalage = std::string_view(contenu).substr(blanc + 1);
    if (!entier(decalage, false) || !decalage.empty())
        return "décalage mal écrit : " + citer(std::string(contenu.substr(blanc + 1)));
    return {};
}

const EtatFichier& entree(const EtatDonnee& etat, const std::string& nom) {
    static const EtatFichier absent{};
    auto trouve = etat.entrees.find(nom);
    return trouve == etat.entrees.end() ? absent : trouve->second;
}

bool pareils(const EtatFichier& a, const EtatFichier& b) {
    return a.nature == b.nature && a.contenu == b.contenu;
}

// Le fichier de table `nom` réécrit par la sortie de l'interface, le cas échéant.
bool sauve(const std::string& nom, const Bilan& bilan) {
    if (!bilan.sauvegarde) return false;
    return nom == CLIENTS || (nom == ARTICLES && bilan.responsable);
}

const char* formatTable(const std::string& nom) {
    return nom == ARTICLES ? FORMAT_ARTICLE : FORMAT_CLIENT;
}

// Ce que le chargement de `ancien` n'a pu lire, par le chargeur du programme :
// vide pour un fichier lu en entier, absent ou qui ne se lit pas.
std::string nonLu(const std::string& nom, const EtatFichier& ancien) {
    if (ancien.nature != Nature::fichier) return {};
    BilanChargement bilan;
    Colonne<int64_t> lignes{};
    if (nom == ARTICLES) {
        ArticleTable table{};
        chargerCatalogueDe(ancien.contenu, table, lignes, bilan);
    } else {
        ClientTable table{};
        chargerRegistreDe(ancien.contenu, table, lignes, bilan);
    }
    return bilan.debutNonLu < 0 ? std::string() : ancien.contenu.substr(bilan.debutNonLu);
}

// Une table sauvée : ses lignes au format, puis, octet pour octet, ce que le
// chargement de `ancien` n'avait pu lire : une sauvegarde ne le perd jamais.
std::string ecartTableSauvee(const std::string& nom, const EtatFichier& apres,
                             const EtatFichier& ancien) {
    if (apres.nature != Nature::fichier) return nom + " n'est pas un fichier après la sauvegarde";
    const std::string suite = nonLu(nom, ancien);
    if (!apres.contenu.ends_with(suite))
        return nom + " ne garde pas ce que son chargement n'avait pu lire : " + citer(suite);
    std::string ecart =
        ecartTable(apres.contenu.substr(0, apres.contenu.size() - suite.size()), formatTable(nom));
    return ecart.empty() ? ecart : nom + " ne se relit pas : " + ecart;
}

// Le fichier dont `nom` est une copie, « <fichier>.bak » ou « <fichier>.bak.<n> » ;
// vide pour un autre nom.
std::string originalDeCopie(const std::string& nom) {
    const size_t point = nom.rfind('.');
    if (point != std::string::npos && point + 1 < nom.size() &&
        nom.find_first_not_of("0123456789", point + 1) == std::string::npos &&
        std::string_view(nom).substr(0, point).ends_with(COPIE))
        return nom.substr(0, point - COPIE.size());
    return nom.ends_with(COPIE) ? nom.substr(0, nom.size() - COPIE.size()) : std::string();
}

// L'écart d'une entrée de donnee/ qui a changé, selon ce que la session a fait.
std::string ecartEntree(const std::string& nom, const EtatDonnee& avant, const EtatFichier& apres,
                        const Bilan& bilan) {
    if (nom == MDP) {
        if (!bilan.mdpModifie) return "mdp.txt a changé sans « Mot de passe modifié ! »";
        if (apres.nature != Nature::fichier) return "mdp.txt n'est plus un fichier";
        std::string ecart = ecartMdp(apres.contenu);
        return ecart.empty() ? ecart : "mdp.txt mal écrit : " + ecart;
    }
    if (nom == ARTICLES || nom == CLIENTS) {
        if (!sauve(nom, bilan)) return nom + " a changé sans sauvegarde qui le réécrive";
        return ecartTableSauvee(nom, apres, entree(avant, nom));
    }
    // Le fichier des verrous paraît au premier verrou pris, vide, et ne disparaît jamais.
    if (nom == VERROU) {
        if (apres.nature == Nature::fichier && apres.contenu.empty()) return {};
        return ".verrou n'est pas un fichier vide, ou a disparu";
    }
    // La partie non lue reste dans le fichier même : une sauvegarde ne fait pas de copie.
    if (const std::string original = originalDeCopie(nom);
        original == ARTICLES || original == CLIENTS)
        return nom + " a paru ou changé : une sauvegarde ne fait pas de copie";
    if (entree(avant, nom).nature == Nature::absent) return "fichier resté dans donnee : " + nom;
    return nom + " a changé ou disparu";
}

bool rapportSanitizer(const std::string& erreur) {
    return erreur.find("Sanitizer") != std::string::npos ||
           erreur.find("runtime error:") != std::string::npos;
}

void verifierStatut(const IssueSession& issue, const Bilan& bilan,
                    std::vector<std::string>& ecarts) {
    if (issue.statut < 0) {
        ecarts.push_back("délai dépassé, ou sortie démesurée");
    } else if (issue.statut > 128) {
        ecarts.push_back("arrêt par le signal " + std::to_string(issue.statut - 128));
    } else if (issue.statut > 3) {
        ecarts.push_back("statut de sortie " + std::to_string(issue.statut) +
                         " (attendu 0, 1, 2 ou 3)");
    } else if (issue.statut == 3 && !bilan.sauvegarde) {
        ecarts.push_back("statut 3 sans sauvegarde en quittant");
    } else if (bilan.sauvegarde && issue.statut != 0 && issue.statut != 3) {
        ecarts.push_back("statut " + std::to_string(issue.statut) + " après « Au revoir ! »");
    }
    if (rapportSanitizer(issue.erreur))
        ecarts.push_back("rapport d'un sanitizer sur l'erreur standard");
}

void verifierDonnee(const EtatDonnee& avant, const EtatDonnee& apres, const Bilan& bilan,
                    std::vector<std::string>& ecarts) {
    if (avant.existe != apres.existe) ecarts.push_back("le dossier donnee a été créé ou supprimé");
    std::map<std::string, bool> noms;
    for (const auto& [nom, etat] : avant.entrees) noms[nom] = true;
    for (const auto& [nom, etat] : apres.entrees) noms[nom] = true;
    for (const auto& [nom, present] : noms) {
        const EtatFichier& fin = entree(apres, nom);
        if (pareils(entree(avant, nom), fin)) continue;
        std::string ecart = ecartEntree(nom, avant, fin, bilan);
        if (!ecart.empty()) ecarts.push_back(ecart);
    }
}

// Une sortie de statut 0 a réussi chacune de ses sauvegardes : même un fichier
// qui n'a pas changé (les autres sont déjà jugés) doit alors se relire en entier.
void verifierSauvegardeReussie(const EtatDonnee& avant, const EtatDonnee& apres, const Bilan& bilan,
                               int statut, std::vector<std::string>& ecarts) {
    if (!bilan.sauvegarde || statut != 0) return;
    for (std::string_view vue : {ARTICLES, CLIENTS}) {
        std::string nom(vue);
        if (!sauve(nom, bilan) || !pareils(entree(avant, nom), entree(apres, nom))) continue;
        std::string ecart = ecartTableSauvee(nom, entree(apres, nom), entree(avant, nom));
        if (!ecart.empty()) ecarts.push_back(ecart + " (statut 0)");
    }
}

}  // namespace

EtatDonnee photographier(const fs::path& travail) {
    EtatDonnee etat;
    std::error_code erreur;
    fs::path donnee = travail / "donnee";
    etat.existe = fs::is_directory(donnee, erreur);
    if (!etat.existe) return etat;
    for (fs::directory_iterator it(donnee, erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
        EtatFichier f;
        if (it->is_directory(erreur)) {
            f.nature = Nature::dossier;
        } else {
            f.nature = Nature::fichier;
            f.contenu = lireFichier(it->path());
        }
        etat.entrees[it->path().filename().string()] = f;
    }
    return etat;
}

std::vector<std::string> violations(const EtatDonnee& avant, const EtatDonnee& apres,
                                    const IssueSession& issue) {
    Bilan bilan = faireBilan(issue);
    std::vector<std::string> ecarts;
    verifierStatut(issue, bilan, ecarts);
    verifierDonnee(avant, apres, bilan, ecarts);
    verifierSauvegardeReussie(avant, apres, bilan, issue.statut, ecarts);
    return ecarts;
}

std::string citer(const std::string& texte) {
    std::string cite = "$'";
    for (char c : texte) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            cite += '\\';
            cite += c;
        } else if (c == '\n') {
            cite += "\\n";
        } else if (c == '\t') {
            cite += "\\t";
        } else if (c == '\r') {
            cite += "\\r";
        } else if (u < 0x20 || u == 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", u);
            cite += code;
        } else {
            cite += c;
        }
    }
    return cite + "'";
}
