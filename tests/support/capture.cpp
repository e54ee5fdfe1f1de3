/*
 * Captures what code under test writes to a descriptor, either by redirecting it within this
 * process or by running the code in a forked child.
 */
#include "capture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

std::string ecritPendant(int fd, const std::function<void()>& appel) {
    std::fflush(nullptr);
    std::FILE* capture = std::tmpfile();
    const int ancien = dup(fd);
    dup2(fileno(capture), fd);
    appel();
    // Text still buffered must reach the temporary file before the descriptor is restored, or it
    // would escape the capture.
    std::fflush(nullptr);
    dup2(ancien, fd);
    close(ancien);
    std::string texte;
    std::rewind(capture);
    for (int c; (c = std::getc(capture)) != EOF;) texte.push_back(static_cast<char>(c));
    std::fclose(capture);
    return texte;
}

FinEnfant dansUnEnfant(const std::function<int()>& corps) {
    int tube[2];
    if (pipe(tube) != 0) return {-1, "pipe"};
    // Rien d'écrit d'avance ne doit sortir deux fois, du parent et de l'enfant.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tube[1], 2);
        close(tube[0]);
        close(tube[1]);
        _exit(corps());
    }
    // Without this close, the parent's own write end would keep the read loop from ever seeing end
    // of file.
    close(tube[1]);
    std::string erreur;
    char tampon[256];
    // Drained before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(tube[0], tampon, sizeof tampon)) > 0;)
        erreur.append(tampon, static_cast<size_t>(n));
    close(tube[0]);
    int etat = 0;
    waitpid(pid, &etat, 0);
    return {WIFEXITED(etat) ? WEXITSTATUS(etat) : -1, erreur};
}
