// The reference forms: the straightforward Montgomery power, long division, Euclid's gcd and
// inverse on whole values, the plain modular power, and schoolbook products, squares and powers
// on the digits, that the unit's fast roads must agree with (the limb engine of bignum/limbs/: its
// Montgomery power, products and divisions, Lehmer's gcd, the split even power). They live with
// the tests, which hold the fast roads to them; the unit calls none of them, and they call no
// fast road that they are meant to check (the Montgomery power takes M' from the reference
// inverse). Slow on purpose: each step is the textbook one, so that it can be read against the
// argument for it. Everything here is variable-time.
//
// ==== The Montgomery power ====
//
// REDC, the radix R = 2^(31*(k-1)) * (mask + 1) and M' = -M^-1 mod R are argued where the unit
// implements them, in bignum/FGIntMontgomeryDigits.cpp. The power below starts from
// 1~ = R mod M and base~ = base * 1~ mod M (the one place a negative base, or one not below M, is
// brought into range), reduces after every product and square, and ends with a last REDC, which
// takes the value out of Montgomery form.
//
// FGIntMontgomeryPowerModReference is built from the unit's public digit pieces, with R, M' and 1~
// derived afresh on every call (one extended Euclid, two long divisions). FGIntMontgomeryPowerMod
// itself runs the same exponentiation on 64-bit limbs with a per-modulus cache of its constants and
// a sliding window (bignum/FGIntMontgomeryContext.cpp); both give base^|e| mod M exactly.
//
// ==== Unnormalised long division ====
//
// The algorithm. Schoolbook long division in base B = 2^31, one quotient digit at a time, on
// magnitudes. The running remainder r starts as |a|; D starts as |m| shifted left by
// d = n(a) - n(m) whole digits, so that D and r have the same length, and the current quotient
// position k = d + 1 is the coefficient of B^(k-1). While r >= D we estimate a multiple c of D,
// subtract it, and add c into the quotient slot q[k]; when r < D, D moves one digit right and k
// one position down, until D is |m| again. Then r = |a| mod |m|.
//
// The estimate. With t = n(D) and delta = top(D) + 1 (so 2 <= delta <= 2^31),
//
//     c = floor((r[t+1]*B + r[t]) / delta)   when r has t + 1 digits,
//     c = floor(r[t] / delta)                when r has t digits,
//
// both divisions of values below 2^62. T = c*D is subtracted once, and once more if r >= T still.
//
// Why c never overshoots. D = top(D)*B^(t-1) + (lower digits) < delta*B^(t-1). The digits used
// for the estimate, at their place value, never exceed r: r >= (r[t+1]*B + r[t])*B^(t-1). So
//
//     c*D <= c*delta*B^(t-1) <= (r[t+1]*B + r[t])*B^(t-1) <= r,
//
// and every subtraction leaves r >= 0. Hence there is no add-back step, the one correction that
// textbook division (Knuth's algorithm D) needs because its estimate may be one or two too large.
// When r >= D and the estimate is 0, r has t digits and r[t] = top(D); then D itself is taken
// off, so every pass removes at least D and the inner loop ends.
//
// Why quotient digits fit their slots. At the start of a position r < B*D (at the first one
// because D >= B^(n(a)-1); later because the previous position ended with r < D and D has just
// shrunk by B). The digits of q[k] add up to floor(r / D) < B, so they are added with no carry
// between slots.
//
// What it costs. The divisor is never normalised (a and m are not scaled by a common factor to
// make top(D) large), so the estimate can be low. Each subtraction of T takes off at least about
// top(D)/(top(D)+1) of r, so a pass divides r by at least about top(D) + 1, and a quotient digit
// (r/D < 2^31) takes up to about 31/log2(top(D) + 1) passes: one or two when top(D) is large,
// some twenty to thirty when it is 1 or 2 (2^62 div 2^32 takes 20). Each pass forms T anew.
//
// ==== Schoolbook products ====
//
// FGIntProductReference multiplies row by row: row i adds a*b[i] into the result from digit i,
// t = z[i+j] + a[j]*b[i] + carry <= (2^31 - 1)*(2^31 + 1) < 2^62, so every carry is below 2^31 and
// each row's final carry is already a digit; it lands in a slot no earlier row reached.
//
// FGIntSquareOfReference forms each cross product a[i]*a[j], i < j, once and doubles it:
// 2*a[i]*a[j] <= 2^63 - 2^33 + 2 and a slot and a carry are each below 2^32, so t < 2^64; t does
// reach 2^63 - 1 (six or more digits of 2^31 - 1), so the accumulator is unsigned and the shift
// logical. A carry can reach 2^32 - 1, so the value a row stores in z[n+i] is not yet a digit; the
// next row adds into that slot (its last cross term, or the last row's diagonal) and masks it.
// Only z[2n-1] is final as stored: a^2 < B^(2n).
//
// FGIntPowerReference squares s = a, a^2, a^4, ... from the exponent's lowest bit up and
// multiplies the result by each s whose bit is set, over those two forms.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntReference.h"

namespace {

using fgint_internal::ApplyEuclideanSigns;
using fgint_internal::Constant;
using fgint_internal::kDigitBits;
using fgint_internal::kDigitMask;
using fgint_internal::RejectZeroDivisor;
using fgint_internal::TrimDigits;

// ---- Schoolbook products ----

std::uint64_t U(std::int64_t digit) { return static_cast<std::uint64_t>(digit); }
std::int64_t S(std::uint64_t digit) { return static_cast<std::int64_t>(digit); }

// z := x * y, row by row, for z of nx + ny zero digits.
void MultiplyVV(const std::int64_t* x, std::size_t nx, const std::int64_t* y, std::size_t ny,
                std::int64_t* z) {
    for (std::size_t i = 0; i < ny; ++i) {
        const std::uint64_t yi = U(y[i]);
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < nx; ++j) {
            const std::uint64_t t = U(z[i + j]) + U(x[j]) * yi + carry;
            z[i + j] = S(t & U(kDigitMask));
            carry = t >> kDigitBits;
        }
        z[nx + i] = S(carry);
    }
}

// z := x^2 for z of 2n zero digits.
void SquareV(const std::int64_t* x, std::size_t n, std::int64_t* z) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t xi = U(x[i]);
        std::uint64_t t = U(z[2 * i]) + xi * xi;
        z[2 * i] = S(t & U(kDigitMask));
        std::uint64_t carry = t >> kDigitBits;
        for (std::size_t j = i + 1; j < n; ++j) {
            t = U(z[i + j]) + ((xi * U(x[j])) << 1) + carry;
            z[i + j] = S(t & U(kDigitMask));
            carry = t >> kDigitBits;
        }
        z[n + i] = S(carry);
    }
}

// R = 2^L, the smallest power of two above the odd M, and mask = 2^(p+1) - 1 for the highest
// set bit p of M's top digit: R = 2^(31*(n-1)) * (mask + 1) for the digit count n of M.
void MontgomeryRadix(const TFGInt& M, TFGInt& R, std::int64_t& mask) {
    const std::int64_t n = M.Digits[0];
    const auto top = static_cast<std::uint64_t>(M.Digits[static_cast<std::size_t>(n)]);
    const int p = std::bit_width(top) - 1;  // top >= 1: M is odd, and in normal form
    mask = (std::int64_t{2} << p) - 1;
    R.Signum = fsPositive;
    if (p == 30) {  // mask + 1 = 2^31 is a whole digit: R = 2^(31*n) has n + 1 digits
        R.Digits.assign(static_cast<std::size_t>(n) + 2, 0);
        R.Digits[0] = n + 1;
        R.Digits[static_cast<std::size_t>(n) + 1] = 1;
    } else {
        R.Digits.assign(static_cast<std::size_t>(n) + 1, 0);
        R.Digits[0] = n;
        R.Digits[static_cast<std::size_t>(n)] = mask + 1;
    }
}

// ---- Unnormalised long division ----

// The estimate c <= r / D of the essay at the top; needs D <= r < B*D.
std::int64_t EstimateMultiple(const TFGInt& r, const TFGInt& D) {
    const auto t = static_cast<std::size_t>(D.Digits[0]);
    const std::int64_t delta = D.Digits[t] + 1;
    const std::int64_t top =
        r.Digits[0] > D.Digits[0] ? (r.Digits[t + 1] << 31) | r.Digits[t] : r.Digits[t];
    return top / delta;
}

// r := r mod |m| for positive r >= |m|. quotient[k] collects the quotient digit of B^(k-1),
// k = 1 .. n(r) - n(m) + 1, from slots that start at zero.
void ReduceMagnitude(TFGInt& r, const TFGInt& m, std::span<std::int64_t> quotient) {
    TFGInt D;
    FGIntDuplicate(m, D);
    FGIntMakePositive(D);
    const std::int64_t d = r.Digits[0] - m.Digits[0];
    for (std::int64_t i = 0; i < d; ++i) FGIntPushLowDigit(D);
    auto k = static_cast<std::size_t>(d + 1);
    TFGInt T;
    while (FGIntCompareMagnitude(r, m) != foSmaller) {
        while (FGIntCompareMagnitude(r, D) != foSmaller) {
            const std::int64_t c = EstimateMultiple(r, D);
            if (c > 0) {
                FGIntDuplicate(D, T);
                FGIntScaleBy(T, c);
                FGIntDecrease(r, T);
                quotient[k] += c;
                if (FGIntCompareMagnitude(r, T) != foSmaller) {
                    FGIntDecrease(r, T);
                    quotient[k] += c;
                }
            } else {
                FGIntDecrease(r, D);
                quotient[k] += 1;
            }
        }
        if (FGIntCompareMagnitude(D, m) == foEqual) break;  // then r < |m|
        FGIntDropLowDigit(D);
        --k;
    }
}

}  // namespace

void FGIntMontgomeryPowerModReference(const TFGInt& base, const TFGInt& exponent,
                                      const TFGInt& modulus, TFGInt& result) {
    if ((modulus.Digits[1] & 1) == 0 || modulus.Signum == fsNegative)
        throw std::domain_error(
            "FGIntMontgomeryPowerModReference: the modulus must be odd and positive");
    const TFGInt& M = modulus;
    const auto k = static_cast<std::int32_t>(M.Digits[0]);

    std::string bits;
    FGIntToBinaryText(exponent, bits);

    TFGInt R;
    std::int64_t mask = 0;
    MontgomeryRadix(M, R, mask);

    TFGInt MPrime;  // -M^-1 mod R = R - (M^-1 mod R); the inverse exists and lies in [1, R)
    {
        TFGInt inverse;
        FGIntInverseModReference(M, R, inverse);
        FGIntDuplicate(R, MPrime);
        FGIntDecrease(MPrime, inverse);
        FGIntMakePositive(MPrime);
    }

    TFGInt power, x;
    FGIntRemainder(R, M, power);               // 1~ = R mod M
    FGIntProductRemainder(base, power, M, x);  // base~ = base * R mod M, in [0, M)
    FGIntRelease(R);

    TFGInt wide;  // a product of two residues, below M*R
    for (auto bit = bits.rbegin(); bit != bits.rend(); ++bit) {
        if (*bit == '1') {
            FGIntProduct(power, x, wide);
            FGIntMontgomeryReduce(wide, M, MPrime, power, k, mask);
        }
        FGIntSquareOf(x, wide);  // also after the top bit
        FGIntMontgomeryReduce(wide, M, MPrime, x, k, mask);
    }

    TFGInt plain;
    FGIntMontgomeryReduce(power, M, MPrime, plain, k, mask);  // out of Montgomery form
    result = std::move(plain);
}

void FGIntQuotientRemainderReference(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntQuotientRemainderReference");
    FGIntDuplicate(a, r);
    FGIntMakePositive(r);
    if (FGIntCompareMagnitude(a, m) == foSmaller) {
        q = Constant("0");
    } else {
        const std::int64_t positions = a.Digits[0] - m.Digits[0] + 1;
        q.Digits.assign(static_cast<std::size_t>(positions) + 1, 0);
        q.Digits[0] = positions;
        ReduceMagnitude(r, m, q.Digits);
        // The top position stays zero when |a| < |m|*B^(positions-1).
        TrimDigits(q.Digits, positions);
    }
    ApplyEuclideanSigns(a.Signum, m, &q, r);
}

// ==== Euclid on whole values ====
//
// Every step a long division of the unit (and, for the inverse, a product and a difference), each
// allocating its results.

void FGIntGreatestCommonDivisorReference(const TFGInt& a, const TFGInt& b, TFGInt& result) {
    switch (FGIntCompareMagnitude(a, b)) {
    case foEqual:
        FGIntDuplicate(a, result);  // also gcd(0, 0): the zero of a, with a's sign
        return;
    case foSmaller:
        FGIntGreatestCommonDivisorReference(b, a, result);  // now |a| > |b|: one level deep
        return;
    case foLarger: break;
    }
    // x keeps its sign until it is replaced by a remainder, which is always positive; so the
    // result carries an operand's sign only when no remainder was ever non-zero.
    TFGInt x, y, r;
    FGIntDuplicate(a, x);
    FGIntDuplicate(b, y);
    while (!FGIntIsZero(y)) {
        FGIntRemainder(x, y, r);
        std::swap(x, y);  // x := y
        std::swap(y, r);  // y := r
    }
    result = std::move(x);
}

void FGIntInverseModReference(const TFGInt& a, const TFGInt& m, TFGInt& result) {
    // gcd(0, m) = m passes the coprimality test when |m| = 1, and Euclid would then divide by 0.
    if (FGIntIsZero(a) && m.Digits[0] == 1 && m.Digits[1] == 1)
        throw std::domain_error("FGIntInverseModReference: 0 is not invertible modulo 1 or -1");

    const TFGInt one = Constant("1");
    TFGInt g;
    FGIntGreatestCommonDivisorReference(a, m, g);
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
    } while (!FGIntIsZero(r1));

    // r0 is a remainder, hence +1, unless the loop stopped at once with r0 = a: then a = -1
    // and s0 = 1 is the coefficient of -1; the inverse of -1 is -1.
    if (r0.Signum == fsNegative) FGIntNegate(s0);

    // The coefficient lies in (-|m|, |m|); like every remainder of the unit, the inverse lies in
    // [0, |m|), whatever the sign of m (adding a negative m would leave it below zero).
    TFGInt inverse;
    FGIntRemainder(s0, m, inverse);
    result = std::move(inverse);
}

// ==== The plain power ====

void FGIntPlainPowerModReference(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                                 TFGInt& result) {
    // The remainders are Euclidean, so a negative modulus acts as its magnitude.
    std::string bits;
    FGIntToBinaryText(exponent, bits);
    TFGInt power = Constant("1");
    TFGInt square, next;
    FGIntDuplicate(base, square);  // reduced by its first squaring, or by the first product
    for (auto bit = bits.rbegin(); bit != bits.rend(); ++bit) {
        if (*bit == '1') {
            FGIntProductRemainder(power, square, modulus, next);
            std::swap(power, next);
        }
        FGIntSquareRemainder(square, modulus, next);  // also after the top bit, unused then
        std::swap(square, next);
    }
    result = std::move(power);  // exponent 0: 1, unreduced
}

// ==== Schoolbook products ====

void FGIntProductReference(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    const std::int64_t na = a.Digits[0], nb = b.Digits[0];
    std::vector<std::int64_t> digits(static_cast<std::size_t>(na + nb) + 1, 0);
    MultiplyVV(a.Digits.data() + 1, static_cast<std::size_t>(na), b.Digits.data() + 1,
               static_cast<std::size_t>(nb), digits.data() + 1);
    TrimDigits(digits, na + nb);
    c.Digits = std::move(digits);
    c.Signum = a.Signum == b.Signum ? fsPositive : fsNegative;
}

void FGIntSquareOfReference(const TFGInt& a, TFGInt& c) {
    const std::int64_t n = a.Digits[0];
    std::vector<std::int64_t> digits(static_cast<std::size_t>(2 * n) + 1, 0);
    SquareV(a.Digits.data() + 1, static_cast<std::size_t>(n), digits.data() + 1);
    TrimDigits(digits, 2 * n);
    c.Digits = std::move(digits);
    c.Signum = fsPositive;
}

void FGIntPowerReference(const TFGInt& a, const TFGInt& e, TFGInt& c) {
    std::string bits;
    FGIntToBinaryText(e, bits);  // most significant first: bits.back() is bit 0
    if (bits.back() == '0')
        c = Constant("1");
    else
        FGIntDuplicate(a, c);
    TFGInt square;
    FGIntDuplicate(a, square);
    TFGInt next;
    for (std::size_t k = bits.size() - 1; k-- > 0;) {
        FGIntSquareOfReference(square, next);
        std::swap(square, next);
        if (bits[k] == '1') {
            FGIntProductReference(c, square, next);
            std::swap(c, next);
        }
    }
}
