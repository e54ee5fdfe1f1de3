// Le petit langage des tables de bout en bout de l'interface client : une visite
// décrite écran par écran, ce qui est tapé et ce qui s'affiche, jouée par le vrai
// binaire (bout_en_bout.h).
//
// Une Visite : le client `numero` du registre `clients` entre dans le catalogue
// `catalogue` (par défaut CATALOGUE_PANIER, dont les Unites A10 à A60 décrivent les
// articles) ; ses réglages ; chacun de ses `choix` au menu ; puis `fin`, le plus
// souvent la caisse. Le menu et son invite s'affichent avant chaque choix et avant
// `fin`. Le programme dit alors au revoir et le registre est réécrit en `reecrit` ;
// sans `quitte`, l'entrée s'arrête pendant `fin` (vide : au menu) : statut 2,
// message de fin de l'entrée, aucun fichier écrit.
//
// Un Echange : ce qui est tapé, puis tout ce qui s'affiche en réponse jusqu'au menu
// suivant, exclu. Ceux que donnent les aides :
// - limites(volume, charge[, budget]) : les réglages, sans budget quand il est
//   vide ; leurs questions (LARGES : 100 litres, 100 kg, sans budget) ;
// - ajout(ref, qte, affiche) : le choix 2, ses deux invites, puis `affiche` ;
//   ajout(recap[, depassements]) : les dépassements de la ligne seule
//   (depassementsAjout), puis son récapitulatif ;
// - retrait(ref) : le choix 3, son invite et son succès ;
// - changement(ref, qte) : le choix 4, ses deux invites et son succès ;
// - VIDAGE : le choix 5 et son message ;
// - affichage(resume) : le choix 1 et le récapitulatif du panier entier ;
// - caisse(affiche[, reponses]) : le choix 9, suivi des réponses à ses questions ;
//   `affiche` : ce qu'elle montre avant l'au revoir.
#pragma once

#include <string>
#include <vector>

#include "bout_en_bout.h"
#include "textes.h"

// Valeurs unitaires d'un article, telles qu'affichées.
struct Unites {
    std::string ref, poids, volume, prix;
};

// 2^127, un poids, un volume ou un prix dont le double ne serait plus fini.
inline const std::string P127 = "170141183460469231731687303715884105728.00";

inline const Unites A10{"10", "2.00", "3.00", "10.00"};
inline const Unites A20{"20", "0.50", "0.25", "1.50"};
inline const Unites A30{"30", "1.00", "1.00", "0.00"};
inline const Unites A77{"77", "0.00", "0.00", "7.77"};
inline const Unites A50{"50", P127, "0.00", "0.00"};
inline const Unites A51{"51", "0.00", P127, "0.00"};
inline const Unites A52{"52", "0.00", "0.00", P127};
inline const Unites A53{"53", "0.00", "0.00", "1000000015047466219876688855040.00"};  // 1e30
inline const Unites A40{"40", "0.00", "0.00", "2.00"};
inline const Unites A60{"60", "1.00", "1.00", "0.00"};  // 0.0001
inline const std::string CATALOGUE_PANIER =
    "10 2 3 10\n20 0.5 0.25 1.5\n30 1 1 0\n77 0 0 7.77\n"
    "50 0x1p127 0 0\n51 0 0x1p127 0\n52 0 0 0x1p127\n53 0 0 1e30\n40 0 0 2\n60 1 1 0.0001\n";

// Le récapitulatif d'un ajout : tout y concerne la ligne ajoutée, sauf le contenu du
// panier (chaque référence suivie d'une espace) et la cagnotte.
struct Recap {
    std::string contenu;
    Unites article;
    std::string qte, poids, volume, prix, cagnotte, volumeRestant, chargeRestante;
};

std::string recap(const Recap& r);

// 10 × 2 dans un panier vide : 4 kg, 6 litres, 20 euros, sous les limites LARGES.
Recap dixFoisDeux(const std::string& cagnotte);

// Le récapitulatif du panier (choix 1) ; `lignes` : ses lignes telles qu'affichées
// (ligneResume), `avertissements` : ceux des totaux, à la suite.
struct Resume {
    std::string contenu{};
    std::vector<std::string> lignes{};
    std::string prix, cagnotte, volume, charge;
    std::string avertissements = "";
};

std::string resume(const Resume& r);
std::string ligneResume(const Unites& a, const std::string& qte, const std::string& poids,
                        const std::string& volume, const std::string& prix);

struct Echange {
    std::string entree, sortie;
};

Echange limites(const std::string& volume, const std::string& charge,
                const std::string& budget = "");
inline const Echange LARGES = limites("100", "100");

Echange ajout(const std::string& ref, const std::string& qte, const std::string& affiche);
Echange ajout(const Recap& r, const std::string& depassements = "");
Echange retrait(const std::string& ref);
Echange changement(const std::string& ref, const std::string& qte);
inline const Echange VIDAGE{"5\n", VIDE};
Echange affichage(const Resume& r);
Echange caisse(const std::string& affiche, const std::string& reponses = "");

struct Visite {
    std::string nom;
    std::string clients = "7 1 0\n";
    std::string numero = "7";
    std::string catalogue = CATALOGUE_PANIER;
    Echange reglages = LARGES;
    std::vector<Echange> choix{};
    Echange fin{};
    bool quitte = true;
    std::string reecrit = "";
};

// Le cas de la table de bout en bout que joue la visite.
CasBoutEnBout casVisite(const Visite& v);

void jouer(const std::vector<Visite>& visites);
