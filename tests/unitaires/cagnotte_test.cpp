// Les bornes d'une cagnotte : finie en 32 bits, et sous CAGNOTTE_MAX pour un crédit.
#include "cagnotte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks two rules through tables of cases: a double brought into the finite float range, then a
// change from one balance to another accepted or refused. Exact comparisons matter, as the cases
// sit right beside the bounds.
TEST(Cagnotte, FinieEtAdmise) {
    // Neighbouring floats here are 2^104 apart, so adding 2^103 lands exactly halfway to the next
    // step.
    constexpr float max = std::numeric_limits<float>::max();
    const struct {
        double cagnotte;
        float finie;
    } finies[] = {
        {2.5, 2.5f},
        {0.1, 0.1f},
        {1e39, max},
        {-1e39, -max},
        // Sans la borne, ce double s'arrondirait à l'infini.
        {static_cast<double>(max) + 0x1p103, max},
        {INFINITY, max},
        {-INFINITY, -max},
    };
    for (const auto& c : finies) EXPECT_EQ(cagnotteFinie(c.cagnotte), c.finie) << c.cagnotte;
    const struct {
        float avant, apres;
        bool admise;
    } admises[] = {
        {1, 32767.99f, true},       {1, 32768, false},         {1, -32767.99f, true},
        {1, -32768, false},         {40000, 39999, true},      {40000, 40000, true},
        {40000, -40000, true},      {40000, 40000.01f, false}, {-40000, 40001, false},
        {-40000, -39999.99f, true}, {40000, 32767.99f, true},  {max, max, true},
    };
    // Beyond the bound, a balance passes only if its magnitude does not grow: 40000 to -40000
    // passes, -40000 to 40001 does not.
    for (const auto& c : admises)
        EXPECT_EQ(cagnotteAdmise(c.avant, c.apres), c.admise) << c.avant << " -> " << c.apres;
}

}  // namespace
