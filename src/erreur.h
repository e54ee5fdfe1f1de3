// Le type d'erreur du programme : une petite valeur rendue, jamais lancée, que
// chaque appelant teste. Ce qui s'est passé, l'errno du système, et la cause en
// texte pour le rapport.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

// Ce qui s'est passé.
enum class Quoi {
    rien,          // réussi
    absent,        // le fichier n'existe pas (ENOENT à l'ouverture)
    ouverture,     // il ne s'ouvre pas pour une autre raison
    dossier,       // un dossier est à sa place
    pasOrdinaire,  // un tube, un périphérique, un lien d'un autre compte est à sa place
    lecture,       // une lecture a échoué
    illisible,     // un enregistrement abîmé (mal formé, hors des bornes, trop long)
    plein,         // un enregistrement complet au-delà de la capacité
    ecriture,      // rien n'est écrit : le fichier reste tel qu'il était
    nonConfirme,   // écrit, mais le disque n'a pas confirmé son nouveau nom
    incomplet,     // écrit, sans tous les changements de la visite
    occupe,        // un verrou tenu par un autre processus
    sansVerrou,    // un verrou qui ne peut être pris pour une autre raison
    verrouPerdu,   // un verrou pris, qui n'est plus tenu (ou ne se vérifie pas)
};

struct Erreur {
    Quoi quoi = Quoi::rien;
    int errnum = 0;        // l'errno du système ; 0 quand le système n'y est pour rien
    std::string detail{};  // la cause en texte (« No such file or directory »...)
};

inline bool reussi(const Erreur& erreur) { return erreur.quoi == Quoi::rien; }

// L'erreur `quoi` de la dernière erreur système : errno et sa description.
inline Erreur erreurSysteme(Quoi quoi) {
    const int cause = errno;
    return {.quoi = quoi, .errnum = cause, .detail = std::strerror(cause)};
}
