// Integer roots of the FGInt unit, and the perfect-power test built on them (the search asks
// whether a multiplier R is one; the strong Lucas test whether n is a square).
#pragma once

#include <cstdint>

#include "FGInt.h"

// root := floor(|a|^(1/t)), t >= 1 (else std::domain_error); always positive.
void FGIntRoot(const TFGInt& a, std::int64_t t, TFGInt& root);

// True when |a| = c^t for a whole c, which is then written to root.
bool FGIntIsPerfectPower(const TFGInt& a, std::int64_t t, TFGInt& root);
