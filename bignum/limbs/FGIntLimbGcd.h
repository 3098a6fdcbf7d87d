// Internal to the unit: Euclid's algorithm on 64-bit limbs by Lehmer's method, behind
// FGIntGreatestCommonDivisor and FGIntInverseMod.
#pragma once

#include "FGIntLimbKernels.h"

namespace fgint_limbs {

// g := gcd(a, b) for magnitudes given as limbs (zero top limbs allowed; zero is any number of
// zero limbs, none included). g has no zero top limb; gcd(0, 0) = 0 has no limbs at all.
void GreatestCommonDivisor(const Limbs& a, const Limbs& b, Limbs& g);

// inverse := b^-1 mod m for 0 < b < m given as limbs, and true, when gcd(b, m) = 1; else false
// and inverse unchanged. inverse has no zero top limb.
bool InverseMod(const Limbs& b, const Limbs& m, Limbs& inverse);

}  // namespace fgint_limbs
