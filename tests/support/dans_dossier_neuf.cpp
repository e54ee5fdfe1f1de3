/*
 * Opens the fresh directory before each test, derives donnee_ from that descriptor, and closes it
 * once the test ends.
 */
#include "dans_dossier_neuf.h"

#include <fcntl.h>
#include <unistd.h>

void DansDossierNeuf::SetUp() {
    base_ = open(dossier_.chemin.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base_, 0);
    donnee_ = donneeDe(base_);
}

void DansDossierNeuf::TearDown() {
    if (base_ >= 0) close(base_);
}

std::string DansDossierNeuf::ici(const std::string& nom) const {
    return (dossier_.chemin / nom).string();
}
