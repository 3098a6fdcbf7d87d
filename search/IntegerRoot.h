// Integer roots, for telling whether a multiplier R is a perfect power.
#pragma once

#include <cstdint>

#include "FGInt.h"

// The number of bits of |a|: 0 for zero.
std::int64_t FGIntBitLength(const TFGInt& a);

// root := floor(|a|^(1/t)), t >= 1 (else std::domain_error); always positive.
void FGIntRoot(const TFGInt& a, std::int64_t t, TFGInt& root);

// True when |a| = c^t for a whole c, which is then written to root.
bool FGIntIsPerfectPower(const TFGInt& a, std::int64_t t, TFGInt& root);
