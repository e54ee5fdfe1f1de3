#include "sortie.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void viderSortie() { std::fflush(stdout); }

void ecrireErreur(const char* texte) {
    viderSortie();
    std::fputs(texte, stderr);
}

void ecrireErreurFormat(const char* format, ...) {
    viderSortie();
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void rapportErreurSysteme(const char* prefixe) {
    int cause = errno;  // vider la sortie pourrait la changer
    viderSortie();
    std::fprintf(stderr, "%s: %s\n", prefixe, std::strerror(cause));
}
