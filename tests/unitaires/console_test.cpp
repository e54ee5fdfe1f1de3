// Les formes de saisie sur une entrée standard préparée : où vont l'invite et
// l'erreur, ce qui est abandonné.
#include "console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture.h"

namespace {

// Joue une saisie sur une entrée standard préparée et rend ce qu'elle a écrit
// sur la sortie standard, suivi de « => » et de la valeur rendue, en texte.
std::string jouer(const std::string& entree, std::string (*saisie)()) {
    char nomEntree[] = "/tmp/saisie-entree-XXXXXX";
    const int fdEntree = mkstemp(nomEntree);
    if (write(fdEntree, entree.data(), entree.size()) < 0) return "écriture impossible";
    close(fdEntree);
    std::freopen(nomEntree, "r", stdin);
    std::string valeur;
    const std::string ecrit = sortieDe([&] { valeur = "=>" + saisie(); });
    unlink(nomEntree);
    return ecrit + valeur;
}

bool unOuDeux(int32_t v) { return v == 1 || v == 2; }
bool sousDouze(int32_t v) { return v < 12; }
void menu() { std::fputs("MENU\n", stdout); }

// Chaque cas finit sa ligne : rien ne reste en attente pour le suivant.
TEST(FormesDeSaisie, DisposentInviteEtErreurSelonLaForme) {
    using std::to_string;
    struct {
        const char* nom;
        std::string entree;
        std::string (*saisie)();
        const char* attendu;
    } cas[] = {
        {"erreur en ligne, sans nouvelle invite", "x 9\n0\n7\n",
         [] { return to_string(saisieErreurLigne<int32_t>("invite\n", positif<int32_t>, "err")); },
         "invite\nerr\nerr\n=>7"},
        {"erreur telle quelle", "x\n-1\n3\n",
         [] { return to_string(saisieErreurTexte<int32_t>("invite ", positif<int32_t>, "err ")); },
         "invite err err =>3"},
        {"l'erreur relance", "x\n\n  -4 5\n3\n",
         [] { return to_string(saisieRelance<int32_t>("invite ", positif<int32_t>, "err ")); },
         "invite err err =>3"},
        {"invite avant chaque essai", "0\n3 1\n2\n",
         [] { return to_string(saisieInviteRepetee<int32_t>("inv ", unOuDeux, "err ")); },
         "inv err inv err inv =>2"},
        {"menu avant chaque essai", "13\nabc\n4\n",
         [] { return to_string(saisieMenuRepete<int32_t>(menu, "inv ", sousDouze, "err ")); },
         "MENU\ninv MENU\nerr MENU\nerr =>4"},
        {"décimal sans condition", "x\n2.5\n",
         [] { return to_string(saisieRelance<float>("inv ", "err ") * 2); }, "inv err =>5.000000"},
        {"décimal à virgule, à l'entrée standard", "2,5\n",
         [] { return to_string(saisieRelance<float>("inv ", "err ") * 2); }, "inv =>5.000000"},
    };
    for (const auto& c : cas) EXPECT_EQ(jouer(c.entree, c.saisie), c.attendu) << c.nom;
}

// Après une lecture acceptée, le reste de la ligne attend la lecture suivante.
TEST(FormesDeSaisie, NeJettentRienApresUneLectureAcceptee) {
    EXPECT_EQ(jouer("2 7\n",
                    [] {
                        int32_t a = saisieRelance<int32_t>("a ", "err ");
                        int32_t b = saisieRelance<int32_t>("b ", "err ");
                        viderLigne();
                        return std::to_string(a * 10 + b);
                    }),
              "a b =>27");
    // Un refus jette le reste de sa ligne : le 2 est perdu.
    EXPECT_EQ(jouer("7 2\n5\n1\n",
                    [] { return std::to_string(saisieRelance<int32_t>("a ", unOuDeux, "err ")); }),
              "a err err =>1");
}

}  // namespace
