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

}  // namespace fgint_internal
