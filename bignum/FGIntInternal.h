// Internal to the unit: small helpers that several of its files share.
#pragma once

#include "FGInt.h"

namespace fgint_internal {

// Zero in normal form, of either sign.
inline bool IsZero(const TFGInt& x) { return x.Digits[0] == 1 && x.Digits[1] == 0; }

// A small constant, made from its decimal text as the unit makes all of them.
inline TFGInt Constant(const char* decimalText) {
    TFGInt value;
    FGIntFromDecimalText(decimalText, value);
    return value;
}

// Throws std::domain_error naming the operation when the divisor m is zero.
void RejectZeroDivisor(const TFGInt& m, const char* operation);

// Gives the magnitudes' quotient q (when given) and remainder r the signs of Euclidean division;
// both forms of division end with it.
void ApplyEuclideanSigns(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r);

}  // namespace fgint_internal
