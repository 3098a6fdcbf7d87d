// The straightforward forms of the unit's routines that run a faster road, kept with the tests as
// the clearest statement of what the fast road must give (the differential tests hold both to it).
// FGIntReference.cpp gives the argument for each beside its code.
#pragma once

#include "FGInt.h"

// FGIntMontgomeryPowerMod step by step: R, M' and 1~ derived for this call, then
// FGIntMontgomeryReduce after every product and square, lowest exponent bit first.
void FGIntMontgomeryPowerModReference(const TFGInt& base, const TFGInt& exponent,
                                      const TFGInt& modulus, TFGInt& result);

// FGIntPowerMod's plain road, the one an even modulus took: square-and-multiply from the lowest
// exponent bit, each product and square followed by a long division. Any modulus but 0.
void FGIntPlainPowerModReference(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                                 TFGInt& result);

// FGIntQuotientRemainder by unnormalised long division: each quotient digit built up from
// estimates that never overshoot, with no add-back step.
void FGIntQuotientRemainderReference(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r);

// FGIntGreatestCommonDivisor by Euclid's remainders, each a long division of whole values.
void FGIntGreatestCommonDivisorReference(const TFGInt& a, const TFGInt& b, TFGInt& result);
// FGIntInverseMod by the extended Euclidean algorithm on whole values, tracking only the
// coefficient of a.
void FGIntInverseModReference(const TFGInt& a, const TFGInt& m, TFGInt& result);

// FGIntProduct by schoolbook rows on the digits: na*nb digit products, one pass.
void FGIntProductReference(const TFGInt& a, const TFGInt& b, TFGInt& c);
// FGIntSquareOf on the digits: each cross product once, doubled, and the diagonal.
void FGIntSquareOfReference(const TFGInt& a, TFGInt& c);
// FGIntPower by squares of a from the exponent's lowest bit up, over the two forms above.
void FGIntPowerReference(const TFGInt& a, const TFGInt& e, TFGInt& c);
