// Greatest common divisor by Euclid's remainders, and the modular inverse by the extended
// Euclidean algorithm that tracks only the coefficient of a.
//
// Both work on whole values with the unit's own division; every step allocates its results.
// The inverse runs once per Montgomery exponentiation, so its cost hides behind that loop.
#include <stdexcept>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"

using fgint_internal::Constant;
using fgint_internal::IsZero;

void FGIntGreatestCommonDivisor(const TFGInt& a, const TFGInt& b, TFGInt& result) {
    switch (FGIntCompareMagnitude(a, b)) {
    case foEqual:
        FGIntDuplicate(a, result);  // also gcd(0, 0): the zero of a, with a's sign
        return;
    case foSmaller:
        FGIntGreatestCommonDivisor(b, a, result);  // now |a| > |b|: one level deep
        return;
    case foLarger: break;
    }
    // x keeps its sign until it is replaced by a remainder, which is always positive; so the
    // result carries an operand's sign only when no remainder was ever non-zero.
    TFGInt x, y, r;
    FGIntDuplicate(a, x);
    FGIntDuplicate(b, y);
    while (!IsZero(y)) {
        FGIntRemainder(x, y, r);
        std::swap(x, y);  // x := y
        std::swap(y, r);  // y := r
    }
    result = std::move(x);
}

void FGIntInverseMod(const TFGInt& a, const TFGInt& m, TFGInt& result) {
    // gcd(0, m) = m passes the coprimality test when |m| = 1, and Euclid would then divide by 0.
    if (IsZero(a) && m.Digits[0] == 1 && m.Digits[1] == 1)
        throw std::domain_error("FGIntInverseMod: 0 is not invertible modulo 1 or -1");

    const TFGInt one = Constant("1");
    TFGInt g;
    FGIntGreatestCommonDivisor(a, m, g);
    if (FGIntCompareMagnitude(one, g) != foEqual) return;  // no inverse: result stays as it was
    // Modulo 1 every value is 0, its inverse included; Euclid's coefficient would say 1.
    if (FGIntCompareMagnitude(m, one) == foEqual) {
        result = Constant("0");
        return;
    }

    // Invariant: r0 = s0 * a (mod m) and r1 = s1 * a (mod m). The remainders fall strictly
    // in magnitude, so the loop ends, and r0 ends as the gcd 1 with s0 its coefficient.
    TFGInt r0, r1, q, rem, qs1, t;
    FGIntDuplicate(m, r0);
    FGIntDuplicate(a, r1);
    TFGInt s0 = Constant("0");
    TFGInt s1 = one;
    do {
        FGIntQuotientRemainder(r0, r1, q, rem);
        std::swap(r0, r1);   // r0 := r1
        std::swap(r1, rem);  // r1 := rem
        FGIntProduct(s1, q, qs1);
        FGIntDifference(s0, qs1, t);
        std::swap(s0, s1);  // s0 := s1
        std::swap(s1, t);   // s1 := s0 - s1 * q
    } while (!IsZero(r1));

    // r0 is a remainder, hence +1, unless the loop stopped at once with r0 = a: then a = -1
    // and s0 = 1 is the coefficient of -1; the inverse of -1 is -1.
    if (r0.Signum == fsNegative) FGIntNegate(s0);

    // The coefficient lies in (-|m|, |m|); like every remainder of the unit, the inverse lies in
    // [0, |m|), whatever the sign of m (adding a negative m would leave it below zero).
    TFGInt inverse;
    FGIntRemainder(s0, m, inverse);
    result = std::move(inverse);
}
