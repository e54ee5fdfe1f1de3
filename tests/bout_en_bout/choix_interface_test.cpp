// Bout en bout, l'écran de choix de l'interface : chaque réponse, et ce que la
// lecture laisse du reste de la ligne à la question suivante.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"

namespace {

// Mis en forme à la main : le programme ne doit jamais le réécrire.
const std::vector<Fichier> DONNEES = {{ARTICLES, "1 0.5 2 3.25\n  2\t1e1 1 1"},
                                      {CLIENTS, "7 2.5 0\n"}};

TEST(EcranDeChoix, ReponsesEtResteDeLaLigne) {
    // Tous finissent sur la fin de l'entrée, sauf le choix 1 accepté.
    const std::string refus = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX;
    struct CasChoix {
        std::string nom, entree, sortie;
    };
    const std::vector<CasChoix> choix = {
        {"zéro", "0\n", refus},
        {"trois", "3\n", refus},
        {"négatif", "-1\n", refus},
        {"mot", "x\n", refus},
        {"mot sans fin de ligne", "x", refus},
        {"saturé", "99999999999\n", refus},
        {"signe seul", "-\n", refus},
        {"7 2 : le 2 est perdu", "7 2\n", refus},
        {"deux refus", "0\n3\n", refus + ERREUR_CHOIX + INVITE_CHOIX},
        {"lignes vides", "\n\n  \t\n", ECRAN_CHOIX + INVITE_CHOIX},
        {"blancs devant", "  2\n", DEBUT_CLIENT + INVITE_NUMERO},
        {"signe plus", "+2\n", DEBUT_CLIENT + INVITE_NUMERO},
        {"2 7 : 7 est le numéro", "2 7\n", DEBUT_CLIENT + INVITE_NUMERO + QUESTION_BUDGET},
        {"2.5 : .5 reste", "2.5\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO},
        {"2abc : abc reste", "2abc\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO},
    };
    std::vector<CasBoutEnBout> cas;
    for (const CasChoix& c : choix)
        cas.push_back({.nom = c.nom,
                       .fichiers = DONNEES,
                       .entree = c.entree,
                       .sortie = c.sortie,
                       .erreur = FIN_ENTREE,
                       .statut = 2});
    jouer(cas);
}

}  // namespace
