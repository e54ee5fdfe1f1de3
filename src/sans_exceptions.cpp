// Le programme ne lance ni ne rattrape d'exception : l'allocateur et les
// fonctions de la bibliothèque C++ qui en lanceraient une arrêtent le processus,
// comme le ferait l'exception que personne ne rattrape. Le programme n'emporte
// donc ni le mécanisme des exceptions ni le message de std::terminate.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void arreter() { std::abort(); }

}  // namespace

// AddressSanitizer a son propre allocateur, qui vérifie chaque delete : il le garde.
#if !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAGASIN_ALLOCATEUR_VERIFIE
#endif
#endif
#else
#define MAGASIN_ALLOCATEUR_VERIFIE
#endif

#ifndef MAGASIN_ALLOCATEUR_VERIFIE
namespace {

void* allouer(std::size_t taille) {
    if (void* p = std::malloc(taille == 0 ? 1 : taille)) return p;
    arreter();
}

}  // namespace

void* operator new(std::size_t taille) { return allouer(taille); }
void* operator new[](std::size_t taille) { return allouer(taille); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace std {

void __throw_bad_alloc() { arreter(); }
void __throw_bad_array_new_length() { arreter(); }
void __throw_logic_error(const char*) { arreter(); }
void __throw_length_error(const char*) { arreter(); }
void __throw_out_of_range(const char*) { arreter(); }
void __throw_out_of_range_fmt(const char*, ...) { arreter(); }
void __throw_invalid_argument(const char*) { arreter(); }
void __throw_bad_function_call() { arreter(); }

}  // namespace std
