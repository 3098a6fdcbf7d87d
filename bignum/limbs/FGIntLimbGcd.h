// Internal to the unit: Euclid's algorithm on 64-bit limbs by Lehmer's method, behind
// FGIntGreatestCommonDivisor and FGIntInverseMod.
#pragma once

#include "FGIntLimbKernels.h"

namespace fgint_limbs {

// A run of `steps` quotients of Euclid and its cofactors: it takes the pair (A, B) it starts from
// to
//     (R_j, R_(j+1)) = ((-1)^j (x0 A - y0 B), (-1)^(j+1) (x1 A - y1 B)),    j = steps.
struct Run {
    Limb x0 = 1, y0 = 0, x1 = 0, y1 = 1;
    std::size_t steps = 0;
};

// A run of Euclid's quotients of a >= b that are also those of every A >= B whose top bits at one
// shift are a and b, shown so by the test (*) of FGIntLimbGcd.cpp at its end, with cofactors below
// 2^63; as long as that test allows, about 64 bits for a of 128 bits.
Run FindRun(Wide a, Wide b);

// g := gcd(a, b) for magnitudes given as limbs (zero top limbs allowed; zero is any number of
// zero limbs, none included). g has no zero top limb; gcd(0, 0) = 0 has no limbs at all.
void GreatestCommonDivisor(const Limbs& a, const Limbs& b, Limbs& g);

// inverse := b^-1 mod m for 0 < b < m given as limbs, and true, when gcd(b, m) = 1; else false
// and inverse unchanged. inverse has no zero top limb.
bool InverseMod(const Limbs& b, const Limbs& m, Limbs& inverse);

}  // namespace fgint_limbs
