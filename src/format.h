// Écriture formatée des nombres et des textes, octet pour octet comme printf de la
// glibc dans la locale C (sauf -0.00, écrit 0.00), mais sans printf.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

// Les plus longues écritures : « -340282346638528859811704183484516925440.00 »
// (-FLT_MAX), « -2147483648 », et un signe, les 309 chiffres de DBL_MAX et « .00 ».
inline constexpr size_t LONGUEUR_MAX_DEUX_DECIMALES = 43;
inline constexpr size_t LONGUEUR_MAX_ENTIER = 11;
inline constexpr size_t LONGUEUR_MAX_ECART = 313;

// Écrit `valeur` comme printf("%.2f", (double)valeur) : la valeur binaire exacte
// arrondie au centième le plus proche, au pair à égalité ; mais un négatif arrondi
// à zéro s'écrit 0.00, non -0.00 (-nan et -inf gardent leur signe). Au plus
// LONGUEUR_MAX_DEUX_DECIMALES octets, sans zéro final ; rend leur nombre.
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

// La conversion d'un argument de type T : %d (int32_t), %.2f (float), %+.2f (double,
// un écart), %s (const char*, tableau de char ou std::string) ; vide pour tout autre
// type, même convertible : ni un double pour un float, ni un int64_t pour un int32_t.
template <typename T, typename Type = std::decay_t<T>>
constexpr std::string_view conversionDe() {
    if constexpr (std::is_same_v<Type, int32_t>) return "%d";
    if constexpr (std::is_same_v<Type, float>) return "%.2f";
    if constexpr (std::is_same_v<Type, double>) return "%+.2f";
    if constexpr (std::is_same_v<Type, std::string> || std::is_same_v<Type, const char*> ||
                  std::is_same_v<Type, char*>)
        return "%s";
    return {};
}

template <typename T>
concept ArgumentDeFormat = !conversionDe<T>().empty();

// Ce qui ne va pas dans un format pour des arguments de types Args.
enum class FauteDeFormat {
    aucune,
    conversionInconnue,
    argumentDuMauvaisType,
    conversionSansArgument,
    argumentSansConversion
};

// Rend `faute`, mais pas constexpr : appelée pendant la vérification d'un format,
// elle arrête la compilation sur la ligne qui nomme la faute.
inline FauteDeFormat signalerFaute(FauteDeFormat faute) { return faute; }

template <typename... Args>
constexpr FauteDeFormat fauteDeFormat(std::string_view format) {
    const std::string_view attendues[] = {conversionDe<Args>()..., {}};
    size_t prises = 0;
    for (size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
        std::string_view conversion;
        for (std::string_view connue : {"%d", "%.2f", "%+.2f", "%s", "%%"})
            if (format.substr(i).starts_with(connue)) conversion = connue;
        if (conversion.empty()) return signalerFaute(FauteDeFormat::conversionInconnue);
        i += conversion.size();
        if (conversion == "%%") continue;
        if (prises == sizeof...(Args)) return signalerFaute(FauteDeFormat::conversionSansArgument);
        if (attendues[prises++] != conversion)
            return signalerFaute(FauteDeFormat::argumentDuMauvaisType);
    }
    return prises == sizeof...(Args) ? FauteDeFormat::aucune
                                     : signalerFaute(FauteDeFormat::argumentSansConversion);
}

// Un format vérifié à la compilation contre les types des arguments, comme
// std::format_string : le constructeur consteval n'accepte qu'un texte constant.
template <typename... Args>
struct FormatVerifie {
    consteval FormatVerifie(const char* format) : texte(format) { fauteDeFormat<Args...>(texte); }
    std::string_view texte;
};

// type_identity : les types se déduisent des arguments seuls, le format s'y convertit.
template <typename... Args>
using FormatDe = FormatVerifie<std::type_identity_t<Args>...>;

namespace format_interne {

// Une écriture, réunie dans `octets` puis ajoutée à `texte` s'il n'est pas nul,
// sinon écrite sur `flux` : un seul fwrite pour presque toutes les lignes, comme
// fprintf (l'erreur standard, sans tampon, ne reçoit pas une ligne en morceaux).
struct Destination {
    std::FILE* flux;
    std::string* texte;
    size_t utilise = 0;
    bool reussi = true;
    char octets[256];
};

// Ajoute le format depuis `debut` jusqu'à la conversion suivante (%% s'écrit %) ;
// rend la position de cette conversion, ou la fin du format.
size_t ajouterJusquA(Destination& vers, std::string_view format, size_t debut);
// Comme printf : un pointeur nul s'écrit « (null) », un std::string jusqu'à son
// premier octet nul, comme son c_str().
void ajouter(Destination& vers, int32_t valeur);
void ajouter(Destination& vers, float valeur);
void ajouter(Destination& vers, double valeur);
void ajouter(Destination& vers, const char* texte);
void ajouter(Destination& vers, const std::string& texte);
// Ajoute la fin du format depuis `debut` et l'envoie ; faux si une écriture a échoué.
bool finir(Destination& vers, std::string_view format, size_t debut);

// Le format est vérifié : sa n-ième conversion, du texte de conversionDe, est celle
// du n-ième argument.
template <typename... Args>
bool ecrire(std::FILE* flux, std::string* texte, std::string_view format, const Args&... args) {
    Destination vers;  // pas Destination{}, qui mettrait ses octets à zéro
    vers.flux = flux;
    vers.texte = texte;
    size_t i = 0;
    ((i = ajouterJusquA(vers, format, i) + conversionDe<Args>().size(), ajouter(vers, args)), ...);
    return finir(vers, format, i);
}

}  // namespace format_interne

// Écrit sur `flux` le format où chaque conversion est remplacée par l'argument
// suivant, octet pour octet comme fprintf ; faux si une écriture a échoué (comme
// fprintf(...) < 0). Le flux est écrit sans verrou : le programme n'a qu'un fil.
template <ArgumentDeFormat... Args>
[[nodiscard]] bool ecrireFormat(std::FILE* flux, FormatDe<Args...> format, const Args&... args) {
    return format_interne::ecrire(flux, nullptr, format.texte, args...);
}

// Ajoute à la fin de `texte` ce qu'ecrireFormat écrirait.
template <ArgumentDeFormat... Args>
void ajouterFormat(std::string& texte, FormatDe<Args...> format, const Args&... args) {
    format_interne::ecrire(nullptr, &texte, format.texte, args...);
}

// ecrireFormat sur la sortie standard, comme printf.
template <ArgumentDeFormat... Args>
bool afficher(FormatDe<Args...> format, const Args&... args) {
    return ecrireFormat(stdout, format, args...);
}
