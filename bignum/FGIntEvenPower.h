// Internal to the unit: modular powers for an even modulus on 64-bit limbs, behind FGIntPowerMod.
#pragma once

#include "FGInt.h"

namespace fgint_limbs {

// result := base^|exponent| mod |modulus| for an even modulus and an exponent other than 0:
// positive and in normal form.
void EvenPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                  TFGInt& result);

}  // namespace fgint_limbs
