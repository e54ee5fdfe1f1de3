/*
 * Plays each case in its own temporary directory: the input files are written, the optional
 * preparation runs, the program is executed, then its output, error, status and files are
 * compared. Expected files come from one map merging the initial and final lists, which serves
 * both the content checks and the default listing of donnee/. Mismatches are non-fatal, so one run
 * reports them together.
 */
#include "bout_en_bout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

constexpr const char* DONNEE = "donnee/";

// Le contenu attendu de chaque fichier après l'exécution.
std::map<std::string, std::optional<std::string>> attendus(const CasBoutEnBout& c) {
    std::map<std::string, std::optional<std::string>> fichiers;
    for (const Fichier& f : c.fichiers) fichiers[f.nom] = f.contenu;
    // Applied second so that a final state replaces the initial one of the same name; an entry
    // without contents means the file must be gone.
    for (const Fichier& f : c.apres) fichiers[f.nom] = f.contenu;
    return fichiers;
}

std::vector<std::string> donneeAttendue(const CasBoutEnBout& c) {
    if (c.donnee) return *c.donnee;
    std::vector<std::string> noms;
    for (const auto& [nom, contenu] : attendus(c)) {
        // Only existing files under the prefix count: "donnee/client.txt" gives "client.txt", the
        // bare form contenuDonnee returns.
        if (contenu && nom.rfind(DONNEE, 0) == 0)
            noms.push_back(nom.substr(std::string(DONNEE).size()));
    }
    std::sort(noms.begin(), noms.end());
    return noms;
}

// L'écho attendu aux étapes qui le disent ; à la fin, celui du départ (actif).
void verifierEcho(const OptionsExecution& options, const Execution& r) {
    const std::vector<Etape>& etapes = options.etapes;
    for (size_t i = 0; i < etapes.size() && i < r.echoAuxEtapes.size(); ++i) {
        if (!etapes[i].echo) continue;
        EXPECT_EQ(*etapes[i].echo, r.echoAuxEtapes[i]) << "écho à : " << etapes[i].attendu;
    }
    EXPECT_TRUE(r.echoFinal) << "écho non rétabli à la fin";
    EXPECT_EQ(r.echonlFinal, options.echonl) << "ECHONL non rétabli à la fin";
}

void jouerUn(const CasBoutEnBout& c) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire d;
    for (const Fichier& f : c.fichiers) {
        if (f.contenu) d.ecrire(f.nom, *f.contenu);
    }
    // Runs after the writes, so it can act on files already in place.
    if (c.preparer) c.preparer(d);
    Execution r = executer(d.chemin, c.entree, c.options);
    EXPECT_EQ(c.sortie, r.sortie);
    EXPECT_EQ(c.erreur, r.erreur);
    EXPECT_EQ(c.statut, r.statut);
    for (const auto& [nom, contenu] : attendus(c)) {
        if (contenu) {
            EXPECT_EQ(*contenu, d.lire(nom)) << nom;
        } else {
            EXPECT_FALSE(d.existe(nom)) << nom;
        }
    }
    EXPECT_EQ(donneeAttendue(c), d.contenuDonnee());
    if (c.options.terminal) verifierEcho(c.options, r);
    if (c.verifier) c.verifier(d);
}

}  // namespace

void jouer(const std::vector<CasBoutEnBout>& cas) {
    for (const CasBoutEnBout& c : cas) jouerUn(c);
}
