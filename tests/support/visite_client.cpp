/*
 * Turns a described client session into one end-to-end case: the text typed and the text expected
 * back. The screen builders (recap, resume, ligneResume) feed the exchange builders, and casVisite
 * chains those exchanges in order between the opening and the end of the session. No figure is
 * computed here: amounts arrive as already formatted strings, so a wrong total in a table shows up
 * as a mismatch. An exchange must leave out the menu, because casVisite adds it.
 */
#include "visite_client.h"

std::string recap(const Recap& r) {
    const Unites& a = r.article;
    return "Contenu du panier : " + r.contenu + "\nRéférence : " + a.ref + "\nQuantité : " + r.qte +
           "\nRécap :\n"
           "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot   Cagnotte\n" +
           a.ref + "   " + r.qte + "     " + a.poids + "        " + a.volume + "      " + a.prix +
           "     " + r.poids + "           " + r.volume + "      " + r.prix + "      " +
           r.cagnotte + "\nPrix total à payer: " + r.prix +
           " euros\nCagnotte totale : " + r.cagnotte + " euros\nVolume utilise : " + r.volume +
           " litres\nVolume restant : " + r.volumeRestant + " litres\nCharge Actuelle: " + r.poids +
           " kg\nCharge restante: " + r.chargeRestante + " kg\n";
}

// Under limits of 100, what remains is 100 - 6 = 94 litres and 100 - 4 = 96 kg, volume before load
// as in Recap.
Recap dixFoisDeux(const std::string& cagnotte) {
    return {"10 ", A10, "2", "4.00", "6.00", "20.00", cagnotte, "94.00", "96.00"};
}

std::string resume(const Resume& r) {
    std::string texte =
        "Contenu du panier : " + r.contenu +
        "\nRécap :\nRéf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n";
    // No separator is added: each line must bring its own newline, as those of ligneResume do.
    for (const std::string& ligne : r.lignes) texte += ligne;
    texte += "Prix total à payer: " + r.prix + " euros\nCagnotte totale : " + r.cagnotte +
             " euros\nVolume utilise : " + r.volume + " litres\nCharge Actuelle: " + r.charge +
             " kg\n";
    return r.avertissements.empty() ? texte : texte + "Attention : " + r.avertissements;
}

std::string ligneResume(const Unites& a, const std::string& qte, const std::string& poids,
                        const std::string& volume, const std::string& prix) {
    return a.ref + "\t " + qte + "\t " + a.poids + "\t " + a.volume + "\t " + a.prix + "\t " +
           poids + "\t " + volume + "\t " + prix + "\n";
}

Echange limites(const std::string& volume, const std::string& charge, const std::string& budget) {
    // The first answer says whether there is a budget: "0" goes straight to volume and load, "1"
    // puts the budget before them.
    if (budget.empty()) return {"0\n" + volume + "\n" + charge + "\n", REGLAGES};
    return {"1\n" + budget + "\n" + volume + "\n" + charge + "\n",
            QUESTION_BUDGET + INVITE_BUDGET + INVITE_VOLUME + INVITE_CHARGE};
}

Echange ajout(const std::string& ref, const std::string& qte, const std::string& affiche) {
    return {"2\n" + ref + "\n" + qte + "\n", INVITE_REFERENCE + INVITE_QUANTITE + affiche};
}

Echange ajout(const Recap& r, const std::string& depassements) {
    return ajout(r.article.ref, r.qte, depassements + recap(r));
}

Echange retrait(const std::string& ref) { return {"3\n" + ref + "\n", INVITE_RETRAIT + RETIRE}; }

Echange changement(const std::string& ref, const std::string& qte) {
    return {"4\n" + ref + "\n" + qte + "\n", INVITE_REFERENCE + INVITE_QUANTITE + CHANGEE};
}

Echange affichage(const Resume& r) { return {"1\n", resume(r)}; }

Echange caisse(const std::string& affiche, const std::string& reponses) {
    return {"9\n" + reponses, affiche};
}

CasBoutEnBout casVisite(const Visite& v) {
    CasBoutEnBout c{.nom = v.nom,
                    .fichiers = {{ARTICLES, v.catalogue}, {CLIENTS, v.clients}},
                    .entree = "2\n" + v.numero + "\n" + v.reglages.entree,
                    .sortie = DEBUT_CLIENT + INVITE_NUMERO + v.reglages.sortie};
    for (const Echange& e : v.choix) {
        c.entree += e.entree;
        // With two choices the menu is expected three times: once before each, and once more for
        // v.fin below.
        c.sortie += MENU_CLIENT + INVITE_MENU + e.sortie;
    }
    c.entree += v.fin.entree;
    c.sortie += MENU_CLIENT + INVITE_MENU + v.fin.sortie;
    if (v.quitte) {
        c.sortie += AU_REVOIR;
        c.apres = {{CLIENTS, v.reecrit}};
    } else {
        // The input runs out, so neither the goodbye nor any rewritten file is expected.
        c.erreur = FIN_ENTREE;
        c.statut = 2;
    }
    return c;
}

void jouer(const std::vector<Visite>& visites) {
    std::vector<CasBoutEnBout> cas;
    for (const Visite& v : visites) cas.push_back(casVisite(v));
    // Calls the overload that takes cases, not this function again.
    jouer(cas);
}
