// Le juge des sessions aléatoires et du fuzzing : ce qu'il accepte et ce qu'il
// refuse, sur des états de donnee/ écrits à la main.
#include "invariants.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textes.h"

namespace {

// A save writes cagnottes with two decimals, so a rewrite of this registry gives "7 2.50 0\n". The
// missing decimal makes a rewritten file differ from an untouched one byte for byte, even when no
// value changed.
const std::string REGISTRE = "7 2.5 0\n";  // lu en entier, pas au format écrit
// The second line has two fields where a client takes three, so loading stops after client 7 and
// "8 1\n" is the unread part. A save has to yield "7 2.50 0\n8 1\n": the rewritten line, then
// those bytes unchanged and only once.
const std::string REGISTRE_PARTIEL = "7 2.5 0\n8 1\n";
// Also unlike what a save writes, which is tabs, padding and two decimals as in "\t 1\t  2.00\t
// 3.00\t 4.00\n". A rewritten catalogue therefore shows as changed.
const std::string CATALOGUE = "1 2 3 4\n";

EtatFichier fichier(const std::string& contenu) { return {Nature::fichier, contenu}; }

// Built afresh on each call, so a case can alter its copy without touching the others. The leading
// true says the folder exists; the case where donnee is deleted passes false.
EtatDonnee depart() {
    return {true,
            {{"articles.txt", fichier(CATALOGUE)},
             {"client.txt", fichier(REGISTRE)},
             {"mdp.txt", fichier(MDP_EXEMPLE)}}};
}

// L'état de départ, une entrée changée (absente si `etat` l'est).
EtatDonnee avec(const std::string& nom, EtatFichier etat) {
    EtatDonnee d = depart();
    if (etat.nature == Nature::absent) {
        // The key itself goes, so an absent file looks the same as one that was never listed.
        d.entrees.erase(nom);
    } else {
        // Replaces a file of depart(), or adds a name it lacks: this is how the cases for a
        // leftover temporary and for .bak copies put an extra file in the folder.
        d.entrees[nom] = etat;
    }
    return d;
}

// One session to judge: `avant` and `apres` are the folder around it, and `issue` gives, in this
// order, its exit status, its output and its error text.
struct CasJuge {
    std::string nom;
    EtatDonnee apres;
    IssueSession issue;
    std::string ecart;                  // vide : aucun écart ; sinon le début attendu du premier
    // Comes last with a default, so that a case starting from depart() can stop at `ecart`.
    std::optional<EtatDonnee> avant{};  // sans : depart()
};

// Le départ au registre lu en partie.
EtatDonnee departPartiel() {
    EtatDonnee d = depart();
    // The `apres` of the cases using this state still comes from avec(), hence from depart(). Both
    // sides differ only in client.txt, which those cases replace anyway.
    d.entrees["client.txt"] = fichier(REGISTRE_PARTIEL);
    return d;
}

TEST(Invariants, EcartsReconnus) {
    // The judge learns from the output whether a save took place: the same rewritten registry is
    // accepted with this text and refused with CHOIX_CLIENT alone.
    const std::string sauve = CHOIX_CLIENT + AU_REVOIR;
    // The manager's counterpart: a rewritten catalogue is accepted after this output, but refused
    // after the client's.
    const std::string sauveResp = CHOIX_RESPONSABLE + AU_REVOIR;
    std::string cent;
    // 101 rows, one more than CAPACITE_TABLE. Each row is in the written format, so the count is
    // what gets reported.
    for (int i = 0; i < 101; ++i) cent += "\t 1\t  1.00\t 1.00\t 1.00\n";
    const std::vector<CasJuge> cas = {
        {"rien de changé, fin de l'entrée", depart(), {2, CHOIX_CLIENT, "Fin"}, ""},
        {"statut hors de 0 à 3", depart(), {86, CHOIX_CLIENT, ""}, "statut de sortie 86"},
        {"délai dépassé", depart(), {-1, CHOIX_CLIENT, ""}, "délai dépassé"},
        {"rapport d'ASan",
         depart(),
         {1, CHOIX_CLIENT, "==1==ERROR: AddressSanitizer: heap"},
         "rapport"},
        {"rapport d'UBSan",
         depart(),
         {0, CHOIX_CLIENT, "a.cpp:3:5: runtime error: signed"},
         "rapport"},
        {"statut 3 sans sauvegarde", depart(), {3, CHOIX_CLIENT, ""}, "statut 3 sans"},
        {"statut 2 après la sauvegarde",
         avec("client.txt", fichier("7 2.50 0\n")),
         {2, sauve, ""},
         "statut 2 après"},
        {"registre réécrit sans sauvegarde",
         avec("client.txt", fichier("7 2.50 0\n")),
         {2, CHOIX_CLIENT, ""},
         "client.txt a changé sans"},
        {"registre réécrit",
         avec("client.txt", fichier("7 2.50 0\n-1 0.00 2\n-2 -0.01 0\n")),
         {0, sauve, ""},
         ""},
        {"registre avec -0.00",
         avec("client.txt", fichier("7 2.50 0\n-1 -0.00 2\n")),
         {0, sauve, ""},
         "client.txt ne se relit pas : ligne 2"},
        {"registre avec nan",
         avec("client.txt", fichier("7 nan 0\n")),
         {0, sauve, ""},
         "client.txt ne se relit pas : contient nan"},
        {"registre avec -inf",
         avec("client.txt", fichier("7 -inf 0\n")),
         {3, sauve, ""},
         "client.txt ne se relit pas : contient nan"},
        {"registre à une décimale",
         avec("client.txt", fichier("7 2.5 0\n")),
         {0, sauve, ""},
         "client.txt ne se relit pas : ligne 1"},
        {"registre sans fin de ligne",
         avec("client.txt", fichier("7 2.50 0")),
         {0, sauve, ""},
         "client.txt ne se relit pas : la dernière"},
        {"registre hors des 32 bits",
         avec("client.txt", fichier("2147483648 0.00 0\n")),
         {0, sauve, ""},
         "client.txt ne se relit pas"},
        {"statut 0 : le registre doit être réécrit",
         depart(),
         {0, sauve, ""},
         "client.txt ne se relit pas"},
        {"statut 3 : le registre peut rester tel quel", depart(), {3, sauve, ""}, ""},
        {"catalogue réécrit par le client",
         avec("articles.txt", fichier("\t 1\t  2.00\t 3.00\t 4.00\n")),
         {3, sauve, ""},
         "articles.txt a changé sans"},
        {"catalogue réécrit par le responsable",
         [] {
             // avec() changes a single entry and this case needs two: with status 0 the registry
             // has to be rewritten as well. The catalogue cases that change one file use status 3,
             // which lets the registry stay as it was.
             EtatDonnee d = avec("articles.txt", fichier("\t 1\t  2.00\t 3.00\t 4.00\n"));
             d.entrees["client.txt"] = fichier("7 2.50 0\n");
             return d;
         }(),
         {0, sauveResp, ""},
         ""},
        {"catalogue de 101 lignes",
         avec("articles.txt", fichier(cent)),
         {3, sauveResp, ""},
         "articles.txt ne se relit pas : 101 lignes"},
        {"catalogue aux blancs du registre",
         avec("articles.txt", fichier("1 2.00 3.00 4.00\n")),
         {3, sauveResp, ""},
         "articles.txt ne se relit pas"},
        {"temporaire resté",
         avec("client.txt.Xy12ab", fichier("7 2.")),
         {3, sauve, ""},
         "fichier resté dans donnee : client.txt.Xy12ab"},
        // Ce que le chargement n'a pu lire reste dans le fichier, sans copie.
        {"registre réécrit, sa partie non lue à la suite",
         avec("client.txt", fichier("7 2.50 0\n8 1\n")),
         {0, sauve, ""},
         "",
         departPartiel()},
        {"registre réécrit sans sa partie non lue",
         avec("client.txt", fichier("7 2.50 0\n")),
         {0, sauve, ""},
         "client.txt ne garde pas ce que son chargement",
         departPartiel()},
        {"partie non lue changée",
         avec("client.txt", fichier("7 2.50 0\n8 1 \n")),
         {0, sauve, ""},
         "client.txt ne garde pas ce que son chargement",
         departPartiel()},
        {"registre réécrit, sa partie non lue deux fois",
         avec("client.txt", fichier("7 2.50 0\n8 1\n8 1\n")),
         {0, sauve, ""},
         "client.txt ne se relit pas : ligne 2",
         departPartiel()},
        {"copie de l'ancien registre",
         avec("client.txt.bak", fichier(REGISTRE)),
         {3, sauve, ""},
         "client.txt.bak a paru ou changé"},
        {"copie du catalogue par le responsable",
         avec("articles.txt.bak.1", fichier(CATALOGUE)),
         {3, sauveResp, ""},
         "articles.txt.bak.1 a paru ou changé"},
        {"registre supprimé",
         avec("client.txt", {}),
         {3, sauve, ""},
         "client.txt n'est pas un fichier"},
        {"donnee supprimé", EtatDonnee{false, {}}, {2, CHOIX_CLIENT, ""}, "le dossier donnee"},
        {"mot de passe changé",
         avec("mdp.txt", fichier("Abc!é 2147483647")),
         {0, CHOIX_RESPONSABLE + MODIFIE, ""},
         ""},
        {"mot de passe changé sans le dire",
         avec("mdp.txt", fichier("abc 3")),
         {0, CHOIX_RESPONSABLE, ""},
         "mdp.txt a changé sans"},
        {"mot de passe et retour à la ligne",
         avec("mdp.txt", fichier("abc 3\n")),
         {0, MODIFIE, ""},
         "mdp.txt mal écrit : décalage"},
        {"décalage négatif",
         avec("mdp.txt", fichier("abc -3")),
         {0, MODIFIE, ""},
         "mdp.txt mal écrit : décalage"},
        {"décalage à zéro de tête",
         avec("mdp.txt", fichier("abc 03")),
         {0, MODIFIE, ""},
         "mdp.txt mal écrit : décalage"},
        {"deux blancs",
         avec("mdp.txt", fichier("abc  3")),
         {0, MODIFIE, ""},
         "mdp.txt mal écrit : décalage"},
        {"mot de 21 octets",
         avec("mdp.txt", fichier(std::string(21, 'a') + " 3")),
         {0, MODIFIE, ""},
         "mdp.txt mal écrit : mot de 21"},
        {"octet nul dans le mot",
         avec("mdp.txt", fichier(std::string("a\0b 3", 5))),
         {0, MODIFIE, ""},
         "mdp.txt mal écrit : blanc ou octet nul"},
    };
    for (const CasJuge& c : cas) {
        std::vector<std::string> ecarts = violations(c.avant.value_or(depart()), c.apres, c.issue);
        if (c.ecart.empty()) {
            EXPECT_TRUE(ecarts.empty()) << c.nom << " : " << (ecarts.empty() ? "" : ecarts[0]);
        } else {
            // Stops the whole test, not just this case, because the next line reads ecarts[0],
            // which an empty vector doesn't have.
            ASSERT_FALSE(ecarts.empty()) << c.nom;
            // Only the first deviation is compared, and only its beginning. The order in which
            // violations() reports them therefore matters: a new check placed ahead of the others
            // can break cases that break several rules at once.
            EXPECT_TRUE(ecarts[0].starts_with(c.ecart)) << c.nom << " : " << ecarts[0];
        }
    }
}

TEST(Invariants, CitationPourLeShell) {
    // Tab, carriage return, newline, quote and backslash get their short escapes, byte 1 becomes
    // \x01, and the UTF-8 bytes of é pass through unescaped. The $'...' form is what makes the
    // shell turn these escapes back into the original bytes.
    EXPECT_EQ("$'a\\tb\\r\\n\\'\\\\\\x01é'", citer("a\tb\r\n'\\\x01é"));
}

}  // namespace
