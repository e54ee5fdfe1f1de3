// Lancement du vrai binaire pour les tests de bout en bout : un dossier
// temporaire neuf, une entrée fournie d'avance ou au fil d'un dialogue, sorties
// et statut capturés ; ou un pseudo-terminal, comme devant un clavier.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Une étape d'un dialogue : attendre un texte sur la sortie, puis agir.
struct Etape {
    // Cherché dans la sortie après le texte de l'étape précédente, sans que rien
    // d'autre ne soit envoyé : il doit paraître de lui-même.
    std::string attendu;
    std::string envoi{};  // puis écrit sur l'entrée, d'un seul coup
    // Un texte qui ne doit pas encore avoir paru quand `attendu` paraît : l'un et
    // l'autre ne sont pas écrits d'un seul coup (une sortie vidée entre les deux).
    std::string pasEncore{};
    // Avant l'envoi : un signal pour le programme (0 : aucun), une action sur
    // le dossier de travail (renommer donnee/...).
    int signal = 0;
    std::function<void(const std::filesystem::path&)> agir{};
    // Avant l'envoi aussi : le test cesse de lire la sortie standard, dont le tube
    // n'a plus de lecteur ; le programme ne peut plus y écrire (EPIPE).
    bool fermerSortie = false;
    // Terminal : l'écho attendu à ce moment (vérifié par le lanceur de bout en bout).
    std::optional<bool> echo{};
};

struct Execution {
    std::string sortie;  // sortie standard ; sur un terminal, tout l'écran, écho compris
    std::string erreur;  // erreur standard (vide quand fusionnée ou sur un terminal)
    // Code de sortie ; 128 + signal ; -1 si le délai ou la taille sont dépassés,
    // si le texte d'une étape n'a jamais paru, ou si son `pasEncore` avait paru.
    int statut = -1;
    // Terminal : l'écho à chaque étape atteinte, et une fois le terminal fermé.
    std::vector<bool> echoAuxEtapes{};
    bool echoFinal = false;
    bool echonlFinal = false;
};

struct OptionsExecution {
    bool fusionner = false;  // erreur standard dans le même tube que la sortie
    // Le programme est lancé avec SIGPIPE et SIGXFSZ à leur action par défaut : une
    // écriture au-delà de RLIMIT_FSIZE le tuerait s'il n'ignorait pas SIGXFSZ.
    bool fichiersInterdits = false;  // RLIMIT_FSIZE à 0 : toute écriture de fichier échoue
    // RLIMIT_FSIZE à tant d'octets (-1 : aucune limite) : une écriture de fichier qui
    // irait au-delà échoue (EFBIG), la sortie standard redirigée vers un fichier comprise.
    long limiteFichiers = -1;
    bool sansEntree = false;  // entrée standard fermée d'emblée (/dev/null)
    // Entrée standard ouverte sur ce chemin (relatif au dossier) au lieu du tube.
    std::string entreeDepuis{};
    // Sortie standard ouverte sur ce chemin (/dev/full...) au lieu du tube.
    std::string sortieVers{};
    // Lancé en nobody:nogroup (setpriv) quand les tests tournent en root, pour
    // qui les droits des fichiers ne comptent pas.
    bool sansPrivileges = false;
    // Entrée, sortie et erreur sur un même pseudo-terminal, l'écho actif comme
    // sous un shell, les fins de ligne non traduites ; l'écran est lu jusqu'à ce
    // que le terminal se ferme, à la fin du programme. Fermer l'entrée n'y est
    // pas une fin : un ^D ("\x04") en début de ligne l'est. L'écho d'une entrée
    // donnée d'avance se placerait au hasard dans l'écran : on y joue des étapes.
    bool terminal = false;
    // Terminal : ECHONL actif au départ (l'écho des fins de ligne même sans écho).
    bool echonl = false;
    // Après l'entrée, les étapes du dialogue, dans l'ordre ; puis l'entrée est fermée.
    std::vector<Etape> etapes{};
    // Ce signal arrive ignoré au programme, comme sous nohup (0 : aucun).
    int signalIgnore = 0;
    std::chrono::milliseconds delai{20000};  // au-delà, le programme est tué (statut -1)
    // Variables d'environnement de plus pour le programme (nom, valeur).
    std::vector<std::pair<std::string, std::string>> environnement{};
    // Le binaire lancé (par ex. MAGASIN_PANNE_BINAIRE) ; vide : le programme testé.
    std::string programme{};
    // Les arguments de la ligne de commande, après le nom du programme.
    std::vector<std::string> arguments{};
    // Le journal du système du programme (en root seulement, voir journalPrive) :
    // dans un espace de montage à lui, /dev est neuf et n'a que null, pts/ et log,
    // un lien vers cette socket ; sans socket (« - »), /dev/log n'existe pas. Vide :
    // le /dev de la machine.
    std::string journal{};
};

// Vrai si executer peut donner au programme un journal à lui (options.journal) :
// il faut le droit de créer un espace de montage (root, hors d'un conteneur qui
// le refuse).
bool journalPrive();

// Lance le programme dans `dossier`, lui donne `entree`, joue les étapes, puis
// ferme son entrée et attend sa fin. Le lanceur de la variable MAGASIN_LANCEUR
// (par ex. « valgrind -q ») le précède.
Execution executer(const std::filesystem::path& dossier, const std::string& entree,
                   const OptionsExecution& options = {});
