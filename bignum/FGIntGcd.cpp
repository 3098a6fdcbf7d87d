// Greatest common divisor and modular inverse: Lehmer's method on 64-bit limbs
// (limbs/FGIntLimbGcd.cpp) for the magnitudes, and here the signs and the cases that Euclid's
// remainders on whole values give (the tests keep their straightforward form, in
// tests/support/FGIntReference.cpp).
#include <stdexcept>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntMontgomeryContext.h"
#include "limbs/FGIntLimbGcd.h"

using fgint_internal::Constant;
using fgint_internal::RejectZeroDivisor;

void FGIntGreatestCommonDivisor(const TFGInt& a, const TFGInt& b, TFGInt& result) {
    const TFGIntOrder order = FGIntCompareMagnitude(a, b);
    if (order == foEqual) {
        FGIntDuplicate(a, result);  // also gcd(0, 0): the zero of a, with a's sign
        return;
    }
    const TFGInt& x = order == foLarger ? a : b;  // |x| > |y|
    const TFGInt& y = order == foLarger ? b : a;
    // Euclid keeps an operand's sign only while no remainder is non-zero: x for a zero y, and y
    // when its first remainder is zero, that is when y divides x. Every later one is positive.
    if (FGIntIsZero(y)) {
        FGIntDuplicate(x, result);
        return;
    }
    fgint_limbs::Limbs larger, smaller, g;
    fgint_limbs::ToLimbs(x, 1, larger);
    fgint_limbs::ToLimbs(y, 1, smaller);
    fgint_limbs::GreatestCommonDivisor(larger, smaller, g);
    if (g == smaller)
        FGIntDuplicate(y, result);
    else
        fgint_limbs::FromLimbs(g.data(), g.size(), result);
}

void FGIntInverseMod(const TFGInt& a, const TFGInt& m, TFGInt& result) {
    // gcd(0, m) = m passes the coprimality test when |m| = 1, and Euclid would then divide by 0.
    const bool unit = m.Digits[0] == 1 && m.Digits[1] == 1;
    if (FGIntIsZero(a) && unit)
        throw std::domain_error("FGIntInverseMod: 0 is not invertible modulo 1 or -1");
    if (FGIntIsZero(m)) {
        // gcd(a, 0) = a: only a = 1 or -1 is coprime to 0, and Euclid's road then ends by reducing
        // its coefficient modulo 0, which the remainder rejects. Any other a has no inverse.
        if (a.Digits[0] == 1 && a.Digits[1] == 1) RejectZeroDivisor(m, "FGIntRemainder");
        return;
    }
    if (unit) {  // modulo 1 every value is 0, its inverse included
        result = Constant("0");
        return;
    }
    // The inverse of a is that of a mod m, and gcd(a, m) = gcd(a mod m, m); a multiple of m has
    // none. A negative m acts as its magnitude, as in the remainders.
    TFGInt reduced;
    const bool inRange = a.Signum == fsPositive && FGIntCompareMagnitude(a, m) == foSmaller;
    if (!inRange) FGIntRemainder(a, m, reduced);
    const TFGInt& b = inRange ? a : reduced;
    if (FGIntIsZero(b)) return;
    fgint_limbs::Limbs x, y, inverse;
    fgint_limbs::ToLimbs(m, 1, x);
    fgint_limbs::ToLimbs(b, 1, y);
    if (fgint_limbs::InverseMod(y, x, inverse))
        fgint_limbs::FromLimbs(inverse.data(), inverse.size(), result);
}
