#include "console.h"

#include "entree.h"
#include "sortie.h"
#include "terminal.h"
#include "types_communs.h"

namespace {

// Le dialogue ne peut aller plus loin : rien n'est sauvegardé. Une sortie standard
// qui refuse d'écrire fait elle aussi échouer la lecture (personne ne verrait plus
// les questions) ; c'est alors elle que dit le statut.
[[noreturn]] void arreterLeDialogue(Lecture issue) {
    if (sortieEnEchec()) terminer(SORTIE_ECHEC_ECRITURE);
    ecrireErreur(issue == Lecture::tropLong
                     ? "\nMot de plus de 1 Mo sur l'entrée standard : arrêt sans sauvegarde.\n"
                     : "\nFin de l'entrée standard : arrêt sans sauvegarde.\n",
                 Gravite::attention);
    terminer(SORTIE_FIN_ENTREE);
}

}  // namespace

template <typename T>
bool lireEntree(T& valeur) {
    Lecture issue = lire(entreeStandard(), valeur);
    if (issue == Lecture::fin || issue == Lecture::erreur || issue == Lecture::tropLong)
        arreterLeDialogue(issue);
    return issue == Lecture::valeur;
}

template bool lireEntree(int32_t&);
template bool lireEntree(float&);
template bool lireEntree(double&);
template bool lireEntree(std::string&);

bool lireEntree(MotSecret& secret) {
    EchoSuspendu suspendu{};
    // Coupé avant toute attente, donc avant que la sortie soit vidée : l'invite
    // n'est visible qu'une fois l'écho coupé, rien de tapé après elle ne s'affiche.
    couperEcho(suspendu);
    const bool lu = lireEntree(secret.mot);
    if (suspendu.coupe) {
        remettreEcho(suspendu);
        std::fputc('\n', stdout);  // celui que le terminal n'a pas affiché
    }
    return lu;
}

void viderLigne() {
    Flux& flux = entreeStandard();
    oublierReste(flux);
    int c;
    do {
        c = getc_unlocked(flux.fichier);
    } while (c != EOF && c != '\n');
}

void afficherMenu(const char* entrees) {
    constexpr const char* CADRE =
        "+----------------------------------------------------------------+\n";
    std::fputs("\n+-------------+\n|| Bonjour ! ||\n+-------------+\n\n", stdout);
    std::fputs(CADRE, stdout);
    std::fputs("|| Que voulez-vous faire ?\t\t\t\t\t||\n", stdout);
    std::fputs(entrees, stdout);
    std::fputs(CADRE, stdout);
}
