// Modular exponentiation: base^e mod M, the exponent scanned from its top bit in sliding windows
// (limbs/FGIntWindowPower.h) on 64-bit limbs.
//
// An odd M takes Montgomery's road, which needs no long division inside the loop: residues are
// kept multiplied by a radix R, and each product is reduced by R instead of by M.
// FGIntMontgomeryDigits.cpp argues it on the digits, and the tests' FGIntReference.cpp holds the
// power in that form, the one the fast road is checked against; limbs/ runs it on 64-bit limbs
// with a per-modulus cache of its constants and a sliding window. An even M is split into 2^k and
// an odd q, with a power modulo each joined by the Chinese remainder theorem
// (FGIntEvenPower.cpp); the plain road, a long division after every product and square, is
// the tests' reference form. Everything here is variable-time.
#include <stdexcept>
#include <string>
#include <utility>

#include "FGInt.h"
#include "FGIntEvenPower.h"
#include "FGIntInternal.h"
#include "FGIntMontgomeryContext.h"

namespace {

using fgint_internal::Constant;

}  // namespace

void FGIntPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                   TFGInt& result) {
    if (FGIntIsZero(modulus)) throw std::domain_error("FGIntPowerMod: the modulus is zero");
    if ((modulus.Digits[1] & 1) == 1) {
        FGIntMontgomeryPowerMod(base, exponent, modulus, result);
        return;
    }
    // A negative even modulus acts as its magnitude, as in the remainders.
    if (FGIntIsZero(exponent)) {
        result = Constant("1");
        return;
    }
    fgint_limbs::EvenPowerMod(base, exponent, modulus, result);
}

void FGIntSquareChain(TFGInt& x, const TFGInt& modulus, std::int64_t count, std::string& bits) {
    if (count <= 0) return;
    const bool one = modulus.Digits[0] == 1 && modulus.Digits[1] == 1;
    if ((modulus.Digits[1] & 1) == 1 && modulus.Signum == fsPositive && !one) {
        fgint_limbs::CachedMontgomeryContext(modulus).SquareChain(
            x, static_cast<std::size_t>(count), bits);
        return;
    }
    const TFGInt two = Constant("2");
    TFGInt square;
    for (std::int64_t i = 0; i < count; ++i) {
        FGIntPowerMod(x, two, modulus, square);
        std::swap(x, square);
        bits += (x.Digits[1] & 1) != 0 ? '1' : '0';
    }
}

void FGIntMontgomeryPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                             TFGInt& result) {
    if ((modulus.Digits[1] & 1) == 0 || modulus.Signum == fsNegative)
        throw std::domain_error("FGIntMontgomeryPowerMod: the modulus must be odd and positive");
    if (modulus.Digits[0] == 1 && modulus.Digits[1] == 1) {  // every power is 0 modulo 1
        result = Constant("0");
        return;
    }
    fgint_limbs::CachedMontgomeryContext(modulus).Power(base, exponent, result);
}
