#include "dans_dossier_neuf.h"

void DansDossierNeuf::SetUp() {
    ancien_ = std::filesystem::current_path();
    std::filesystem::current_path(dossier_.chemin);
}

void DansDossierNeuf::TearDown() { std::filesystem::current_path(ancien_); }
