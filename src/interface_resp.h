// L'interface responsable : connexion, menu et boucle, écrans du catalogue,
// des clients et du mot de passe.
#pragma once
