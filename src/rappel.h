// Rappel : référence à un appelable (un lambda le plus souvent), passée à une
// fonction ordinaire sans en faire un template ni rien allouer. Il ne possède pas
// l'appelable : celui-ci doit vivre le temps de l'appel qui reçoit le rappel.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

template <typename Signature>
struct Rappel;

template <typename R, typename... Args>
struct Rappel<R(Args...)> {
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Rappel> &&
             std::is_invocable_r_v<R, F&, Args...>)
        Rappel(F&& f)  // NOLINT : conversion voulue, comme pour un pointeur de fonction
        : objet(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          appel([](void* o, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return appel(objet, std::forward<Args>(args)...); }

    void* objet;
    R (*appel)(void*, Args...);
};
