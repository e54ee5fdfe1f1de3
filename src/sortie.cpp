#include "sortie.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "types_communs.h"

namespace {

// La cause du premier échec d'écriture de la sortie standard, que le statut de
// fin dit : comme l'indicateur d'erreur du flux, elle appartient au processus.
// -1 : un échec sans cause connue.
int& causeEchecSortie() {
    static int cause = 0;
    return cause;
}

// Comme la cause ci-dessus, l'état du processus : le nombre de rapports écrits,
// et si le dernier texte écrit sur l'erreur standard finit sa ligne.
struct Rapports {
    int nombre = 0;
    bool finDeLigne = true;
};
Rapports& rapports() {
    static Rapports etat;
    return etat;
}

void signalerEchecSortie() {
    const int cause = causeEchecSortie();
    (void)ecrireFormat(stderr, "Écriture impossible sur la sortie standard : %s\n",
                       cause > 0 ? std::strerror(cause) : "erreur d'écriture");
}

}  // namespace

// Une écriture ratée plus tôt, quand le tampon était plein, laisse l'indicateur
// d'erreur du flux : elle compte aussi.
bool viderSortie() {
    errno = 0;
    const bool ecrite = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ecrite && causeEchecSortie() == 0) causeEchecSortie() = errno != 0 ? errno : -1;
    return ecrite;
}

void ignorerSignauxDEcriture() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool sortieEnEchec() { return std::ferror(stdout) != 0; }

int statutDeFin(int statut) {
    if (viderSortie()) return statut;
    signalerEchecSortie();
    return SORTIE_ECHEC_ECRITURE;
}

void terminer(int statut) { std::exit(statutDeFin(statut)); }

void ecrireErreur(const char* texte, Gravite gravite) {
    viderSortie();
    std::fputs(texte, stderr);
    journaliser(gravite, texte);
    if (gravite != Gravite::dialogue) ++rapports().nombre;
    if (texte[0] != '\0') rapports().finDeLigne = texte[std::strlen(texte) - 1] == '\n';
}

int rapportsEcrits() { return rapports().nombre; }

bool erreurEnFinDeLigne() { return rapports().finDeLigne; }
