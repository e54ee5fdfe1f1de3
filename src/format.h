// Écriture formatée des nombres et des textes, octet pour octet comme printf de la
// glibc dans la locale C (sauf -0.00, écrit 0.00), mais sans printf.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

// « -340282346638528859811704183484516925440.00 » : FLT_MAX et ses 39 chiffres.
inline constexpr size_t LONGUEUR_MAX_DEUX_DECIMALES = 43;
// « -2147483648 ».
inline constexpr size_t LONGUEUR_MAX_ENTIER = 11;
// Un signe, les 309 chiffres de DBL_MAX et « .00 ».
inline constexpr size_t LONGUEUR_MAX_ECART = 313;

// Écrit `valeur` comme printf("%.2f", (double)valeur) : la valeur binaire exacte
// arrondie au centième le plus proche, au pair à égalité. Un seul écart : un
// négatif arrondi à zéro s'écrit 0.00, là où printf écrit -0.00 ; -nan et -inf
// gardent leur signe. Au plus LONGUEUR_MAX_DEUX_DECIMALES octets, sans zéro
// final ; rend le nombre d'octets écrits.
size_t formaterDeuxDecimales(float valeur, char* sortie);

// Le nombre que l'écran montre pour `valeur` : son écriture à deux décimales,
// relue en float comme une réponse tapée. Les comparaisons de la caisse portent
// sur ces nombres, pour qu'un montant affiché, retapé tel quel, soit accepté.
float valeurImprimee(float valeur);

// Écrit `valeur` comme printf("%+.2f") : un écart, signé, avec la même règle pour
// un négatif arrondi à zéro (+0.00). Exact pour tout double ; au plus
// LONGUEUR_MAX_ECART octets, sans zéro final ; rend le nombre d'octets écrits.
size_t formaterEcart(double valeur, char* sortie);

// Écrit `valeur` comme printf("%d") ; au plus LONGUEUR_MAX_ENTIER octets, sans
// zéro final ; rend le nombre d'octets écrits.
size_t formaterEntier(int32_t valeur, char* sortie);

// Les conversions reconnues, chacune pour un type d'argument : %d (int32_t), %.2f
// (float), %+.2f (double, un écart), %s (const char*, tableau de char ou
// std::string) ; %% n'en prend aucun. Toute autre est refusée à la compilation.
// Leurs textes sont dans l'ordre de l'énumération.
enum class Conversion { entier, deuxDecimales, ecart, texte, pourcent, inconnue };
inline constexpr std::string_view TEXTES_CONVERSIONS[] = {"%d", "%.2f", "%+.2f", "%s", "%%"};

// La conversion au début de `texte`.
constexpr Conversion conversionAuDebut(std::string_view texte) {
    int i = 0;
    while (i < static_cast<int>(Conversion::inconnue) && !texte.starts_with(TEXTES_CONVERSIONS[i]))
        ++i;
    return static_cast<Conversion>(i);
}

// La conversion qui prend un argument de type T ; inconnue pour tout autre type,
// même convertible : un double ne passe pas pour un float (il a sa conversion, %+.2f),
// ni un int64_t pour un int32_t.
template <typename T>
constexpr Conversion conversionDe() {
    using Type = std::decay_t<T>;
    if constexpr (std::is_same_v<Type, int32_t>) return Conversion::entier;
    if constexpr (std::is_same_v<Type, float>) return Conversion::deuxDecimales;
    if constexpr (std::is_same_v<Type, double>) return Conversion::ecart;
    if constexpr (std::is_same_v<Type, std::string> || std::is_same_v<Type, const char*> ||
                  std::is_same_v<Type, char*>)
        return Conversion::texte;
    return Conversion::inconnue;
}

template <typename T>
concept ArgumentDeFormat = (conversionDe<T>() != Conversion::inconnue);

// Ce qui ne va pas dans un format pour des arguments de types Args.
enum class FauteDeFormat {
    aucune,
    conversionInconnue,
    argumentDuMauvaisType,
    conversionSansArgument,
    argumentSansConversion
};

template <typename... Args>
constexpr FauteDeFormat fauteDeFormat(std::string_view format) {
    const Conversion attendues[] = {conversionDe<Args>()..., Conversion::inconnue};
    size_t prises = 0;
    for (size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
        const Conversion conversion = conversionAuDebut(format.substr(i));
        if (conversion == Conversion::inconnue) return FauteDeFormat::conversionInconnue;
        i += TEXTES_CONVERSIONS[static_cast<int>(conversion)].size();
        if (conversion == Conversion::pourcent) continue;
        if (prises == sizeof...(Args)) return FauteDeFormat::conversionSansArgument;
        if (attendues[prises++] != conversion) return FauteDeFormat::argumentDuMauvaisType;
    }
    return prises == sizeof...(Args) ? FauteDeFormat::aucune
                                     : FauteDeFormat::argumentSansConversion;
}

// Jamais définies : un format fautif appelle celle de sa faute (dans l'ordre de
// FauteDeFormat) pendant sa vérification, qui cesse d'être constante ; le
// compilateur nomme alors la fonction, donc la faute.
void formatAvecUneConversionInconnue();
void formatAvecUnArgumentDuMauvaisType();
void formatAvecUneConversionSansArgument();
void formatAvecUnArgumentSansConversion();
inline constexpr void (*SIGNALER_FAUTE[])() = {
    nullptr, formatAvecUneConversionInconnue, formatAvecUnArgumentDuMauvaisType,
    formatAvecUneConversionSansArgument, formatAvecUnArgumentSansConversion};

// Un format vérifié à la compilation contre les types des arguments, comme
// std::format_string : le constructeur consteval n'accepte qu'un texte constant.
template <typename... Args>
struct FormatVerifie {
    consteval FormatVerifie(const char* format) : texte(format) {
        const auto signaler = SIGNALER_FAUTE[static_cast<int>(fauteDeFormat<Args...>(texte))];
        if (signaler != nullptr) signaler();
    }

    std::string_view texte;
};

// type_identity : les types se déduisent des arguments seuls, le format s'y convertit.
template <typename... Args>
using FormatDe = FormatVerifie<std::type_identity_t<Args>...>;

namespace format_interne {

// Un argument sous la forme que l'écriture consomme ; seul le champ de sa
// conversion sert.
struct Argument {
    int32_t entier;
    float decimal;
    double ecart;
    const char* texte;
    size_t longueur;
};

Argument argument(int32_t valeur);
Argument argument(float valeur);
Argument argument(double valeur);
// Comme printf : un std::string s'arrête à son premier octet nul, comme son
// c_str() ; un pointeur nul s'écrit « (null) ».
Argument argument(const char* texte);
Argument argument(const std::string& texte);

bool ecrire(std::FILE* flux, std::string_view format, const Argument* arguments, size_t nombre);
void ajouter(std::string& texte, std::string_view format, const Argument* arguments, size_t nombre);

}  // namespace format_interne

// Écrit sur `flux` le format où chaque conversion est remplacée par l'argument
// suivant, octet pour octet comme fprintf ; faux si une écriture a échoué (comme
// fprintf(...) < 0). Le flux est écrit sans verrou : le programme n'a qu'un fil.
template <ArgumentDeFormat... Args>
[[nodiscard]] bool ecrireFormat(std::FILE* flux, FormatDe<Args...> format, const Args&... args) {
    const std::array<format_interne::Argument, sizeof...(Args)> arguments = {
        format_interne::argument(args)...};
    return format_interne::ecrire(flux, format.texte, arguments.data(), arguments.size());
}

// Ajoute à la fin de `texte` ce qu'ecrireFormat écrirait.
template <ArgumentDeFormat... Args>
void ajouterFormat(std::string& texte, FormatDe<Args...> format, const Args&... args) {
    const std::array<format_interne::Argument, sizeof...(Args)> arguments = {
        format_interne::argument(args)...};
    format_interne::ajouter(texte, format.texte, arguments.data(), arguments.size());
}

// ecrireFormat sur la sortie standard, comme printf.
template <ArgumentDeFormat... Args>
bool afficher(FormatDe<Args...> format, const Args&... args) {
    return ecrireFormat(stdout, format, args...);
}
