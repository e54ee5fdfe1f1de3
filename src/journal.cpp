#include "journal.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// La priorité de syslog(3) : le service LOG_USER (1), puis la gravité.
int priorite(Gravite gravite) {
    constexpr int UTILISATEUR = 1 << 3;
    switch (gravite) {
        case Gravite::erreur:
            return UTILISATEUR | 3;
        case Gravite::attention:
            return UTILISATEUR | 4;
        case Gravite::avis:
            return UTILISATEUR | 5;
        default:
            return UTILISATEUR | 6;
    }
}

// Le terminal de l'entrée standard, sans « /dev/ » (tty2, pts/3), que le bureau
// reconnaît ; « sans terminal » pour un script.
std::string terminal() {
    char nom[256];
    if (ttyname_r(STDIN_FILENO, nom, sizeof nom) != 0) return "sans terminal";
    const std::string chemin = nom;
    return chemin.rfind("/dev/", 0) == 0 ? chemin.substr(5) : chemin;
}

// Le message tel que syslog(3) l'écrit sur /dev/log : « <priorité>date
// magasin[pid]: », puis le texte, ses fins de ligne intérieures changées en
// « | » pour qu'il reste une ligne du journal.
std::string message(Gravite gravite, std::string_view texte) {
    while (!texte.empty() && texte.back() == '\n') texte.remove_suffix(1);
    while (!texte.empty() && texte.front() == '\n') texte.remove_prefix(1);
    char date[32] = "";
    const std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&maintenant, &local) != nullptr)
        std::strftime(date, sizeof date, "%b %e %H:%M:%S ", &local);
    // Par ajouts : g++ 12 en -O3 voit à tort un recouvrement dans « "<" + std::string ».
    std::string ligne = "<";
    ligne += std::to_string(priorite(gravite));
    ligne += '>';
    ligne += date;
    ligne += "magasin[";
    ligne += std::to_string(getpid());
    ligne += "]: ";
    ligne += terminal();
    ligne += ": ";
    for (const char c : texte) {
        if (c == '\n') {
            ligne += " | ";
        } else {
            ligne += c;
        }
    }
    return ligne;
}

}  // namespace

// Le protocole de syslog(3), mais sur une socket non bloquante : syslog(3)
// attendrait qu'un journal engorgé lise, et la caisse avec lui. Une socket par
// message : rien ne reste ouvert entre deux, ni au-delà d'un exec.
void journaliser(Gravite gravite, std::string_view texte) {
    if (gravite == Gravite::dialogue) return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::strcpy(adresse.sun_path, "/dev/log");
    if (connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0) {
        const std::string ligne = message(gravite, texte);
        (void)send(fd, ligne.data(), ligne.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    close(fd);
}
