// Les règles que toute session doit respecter, quelles que soient ses réponses
// et ses fichiers de départ : partagées par les sessions aléatoires et par le
// harnais de fuzzing. Elles ne supposent rien des dialogues eux-mêmes, seulement
// des textes qui disent qu'une sauvegarde ou un changement de mot de passe a eu
// lieu, si bien qu'elles valent pour un programme qui en fait moins.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

enum class Nature { absent, fichier, dossier };

struct EtatFichier {
    Nature nature = Nature::absent;
    std::string contenu;  // pour un fichier seulement
};

// Le dossier donnee/ d'un dossier de travail : chacune de ses entrées, par nom.
struct EtatDonnee {
    bool existe = false;
    std::map<std::string, EtatFichier> entrees;
};

EtatDonnee photographier(const std::filesystem::path& travail);

struct IssueSession {
    int statut = -1;  // code de sortie ; -1 : délai ou taille de sortie dépassés
    std::string sortie;
    std::string erreur;
};

// Les écarts de la session aux règles, un texte par écart ; vide si tout va bien.
// `avant` et `apres` sont les états de donnee/ au lancement et à la fin.
std::vector<std::string> violations(const EtatDonnee& avant, const EtatDonnee& apres,
                                    const IssueSession& issue);

// Le texte tel quel sous la forme $'...' du shell, pour rejouer une session.
std::string citer(const std::string& texte);
