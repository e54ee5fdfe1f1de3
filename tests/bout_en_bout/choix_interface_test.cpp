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

// Une réponse, puis la fin de l'entrée : statut 2, rien d'écrit.
CasBoutEnBout puisFin(const std::string& nom, const std::string& entree,
                      const std::string& sortie) {
    return {.nom = nom,
            .fichiers = DONNEES,
            .entree = entree,
            .sortie = sortie,
            .erreur = FIN_ENTREE,
            .statut = 2};
}

TEST(EcranDeChoix, ReponsesEtResteDeLaLigne) {
    const std::string refus = ECRAN_CHOIX + INVITE_CHOIX + ERREUR_CHOIX + INVITE_CHOIX;
    jouer({
        puisFin("zéro", "0\n", refus),
        puisFin("trois", "3\n", refus),
        puisFin("négatif", "-1\n", refus),
        puisFin("mot", "x\n", refus),
        puisFin("mot sans fin de ligne", "x", refus),
        puisFin("saturé", "99999999999\n", refus),
        puisFin("signe seul", "-\n", refus),
        puisFin("7 2 : le 2 est perdu", "7 2\n", refus),
        puisFin("deux refus", "0\n3\n", refus + ERREUR_CHOIX + INVITE_CHOIX),
        puisFin("lignes vides", "\n\n  \t\n", ECRAN_CHOIX + INVITE_CHOIX),
        puisFin("blancs devant", "  2\n", DEBUT_CLIENT + INVITE_NUMERO),
        puisFin("signe plus", "+2\n", DEBUT_CLIENT + INVITE_NUMERO),
        puisFin("2 7 : 7 est le numéro", "2 7\n", DEBUT_CLIENT + INVITE_NUMERO + QUESTION_BUDGET),
        puisFin("2.5 : .5 reste", "2.5\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO),
        puisFin("2abc : abc reste", "2abc\n", DEBUT_CLIENT + INVITE_NUMERO + ERREUR_NUMERO),
    });
}

}  // namespace
