// Le journal du système : ce que le bureau doit savoir d'une caisse qu'il ne voit
// pas (les rapports des sauvegardes, une ligne par visite, par sauvegarde du
// responsable, par opération de magasin-admin), sous le nom « magasin », avec le
// terminal qui l'écrit. journalctl -t magasin le lit.
#pragma once

#include <string_view>

// La gravité d'un texte pour le journal ; une réponse du dialogue (un article
// non trouvé, une erreur d'usage) n'y va pas.
enum class Gravite { dialogue, info, avis, attention, erreur };

// Envoie `texte` (une ou plusieurs lignes) au journal du système, en un message.
// Un journal absent, plein ou qui refuse est ignoré sans attendre ni rien dire :
// la caisse ne dépend jamais de lui.
void journaliser(Gravite gravite, std::string_view texte);
