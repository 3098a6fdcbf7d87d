// Differential fuzzing of the arithmetic against GMP. The first byte picks an operation family
// and the kernel set, the rest decodes its operands; every call checks value, sign (negative
// zeros included) and normal form, runs the aliasing forms the unit allows, and checks that
// operands stay unchanged. Calls outside an operation's domain that the unit rejects at entry
// must throw; no other call outside a domain is made.
//
// Operands are short (the counts below) unless their header asks for a long one: up to a few
// hundred 64-bit limbs, which reaches the unrolled kernels of every length, the run-time lengths,
// Karatsuba's halves and the reductions of long moduli.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "limbs/FGIntKernelSets.h"
#include "limbs/FGIntThresholds.h"

namespace {

constexpr int kMaxDigits = 64;          // sums, products, divisions
constexpr int kMaxEuclidDigits = 32;    // gcd and inverse: one long division per Euclid step
constexpr int kMaxModulusDigits = 12;   // modular powers: a few hundred reductions per call
constexpr int kMaxExponentDigits = 7;   // exponents up to 217 bits
constexpr int kMaxPowerBaseDigits = 4;  // FGIntPower: base^e has up to 4 * e digits
constexpr int kMaxPowerExponent = 150;
constexpr int kStaleDigits = 5;  // a result's previous contents, to be discarded

// The long operands: 640 digits are 310 limbs. Gcd, inverse and the digit-level Montgomery
// pieces cost more than quadratic time or memory and stop earlier; a power modulo a long modulus
// keeps kMaxLongExponentDigits of its exponent. Each input stays within milliseconds.
constexpr int kMaxLongDigits = 640;
constexpr int kMaxLongEuclidDigits = 200;
constexpr int kMaxLongModulusDigits = 640;
constexpr int kMaxLongExponentDigits = 2;

TFGIntSign SignOfProduct(const TFGInt& a, const TFGInt& b) {
    return a.Signum == b.Signum ? fsPositive : fsNegative;
}

// Success when actual holds magnitude with `sign` (which a zero result must carry too).
CheckResult HoldsMagnitude(const TFGInt& actual, const mpz_class& magnitude, TFGIntSign sign) {
    return CheckValue(actual, sign == fsNegative ? mpz_class(-magnitude) : magnitude, sign);
}

void RequireUnchanged(const TFGInt& operand, const TFGInt& before, std::string_view context) {
    Require(Identical(operand, before), context, "changed an operand into " + Describe(operand));
}

bool IsZero(const TFGInt& value) { return value.Digits[0] == 1 && value.Digits[1] == 0; }

mpz_class Magnitude(const TFGInt& value) { return abs(ToMpz(value)); }

// value := its lowest `count` digits, in normal form, sign kept.
void KeepLowDigits(TFGInt& value, std::int64_t count) {
    std::int64_t n = std::min(value.Digits[0], count);
    while (n > 1 && value.Digits[static_cast<std::size_t>(n)] == 0) --n;
    value.Digits.resize(static_cast<std::size_t>(n) + 1);
    value.Digits[0] = n;
}

// Negative, zero or positive as |a| is below, equal to or above |b|.
int OrderOfMagnitudes(const TFGInt& a, const TFGInt& b) {
    return mpz_cmpabs(ToMpz(a).get_mpz_t(), ToMpz(b).get_mpz_t());
}

// a mod |m| in [0, |m|), m != 0.
mpz_class EuclideanRemainder(const mpz_class& a, const mpz_class& m) {
    mpz_class r;
    mpz_mod(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    return r;
}

void CheckSum(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits, true, kMaxLongDigits),
                 b = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    const mpz_class sum = ToMpz(a) + ToMpz(b);  // a zero sum carries a's sign
    TFGInt c = in.Operand(kStaleDigits);
    FGIntSum(a, b, c);
    Require(CheckValue(c, sum, a.Signum), "FGIntSum(a, b, c)");
    TFGInt x = a;
    FGIntSum(x, b, x);
    Require(CheckValue(x, sum, a.Signum), "FGIntSum(x, b, x)");
    TFGInt y = b;
    FGIntSum(a, y, y);
    Require(CheckValue(y, sum, a.Signum), "FGIntSum(a, y, y)");
    TFGInt z = a;
    FGIntSum(z, z, z);
    Require(CheckValue(z, 2 * ToMpz(a), a.Signum), "FGIntSum(z, z, z)");
}

void CheckDifference(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits, true, kMaxLongDigits),
                 b = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    const TFGInt bBefore = b;
    const mpz_class difference = ToMpz(a) - ToMpz(b);  // x - x is zero with x's sign
    TFGInt c = in.Operand(kStaleDigits);
    FGIntDifference(a, b, c);
    Require(CheckValue(c, difference, a.Signum), "FGIntDifference(a, b, c)");
    RequireUnchanged(b, bBefore, "FGIntDifference(a, b, c)");
    TFGInt x = a;
    FGIntDifference(x, b, x);
    Require(CheckValue(x, difference, a.Signum), "FGIntDifference(x, b, x)");
    RequireUnchanged(b, bBefore, "FGIntDifference(x, b, x)");
    TFGInt y = b;
    FGIntDifference(a, y, y);
    Require(CheckValue(y, difference, a.Signum), "FGIntDifference(a, y, y)");
    FGIntDifference(a, a, c);
    Require(CheckValue(c, 0, a.Signum), "FGIntDifference(a, a, c)");
    TFGInt z = a;
    FGIntDifference(z, z, z);
    Require(CheckValue(z, 0, a.Signum), "FGIntDifference(z, z, z)");
}

void CheckProduct(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits, true, kMaxLongDigits),
                 b = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    TFGInt c = in.Operand(kStaleDigits);
    FGIntProduct(a, b, c);
    Require(CheckValue(c, ToMpz(a) * ToMpz(b), SignOfProduct(a, b)), "FGIntProduct(a, b, c)");
    FGIntProduct(a, a, c);
    Require(CheckValue(c, ToMpz(a) * ToMpz(a), fsPositive), "FGIntProduct(a, a, c)");
    TFGInt square = in.Operand(kStaleDigits);
    FGIntSquareOf(b, square);
    Require(CheckValue(square, ToMpz(b) * ToMpz(b), fsPositive), "FGIntSquareOf(b, c)");
}

void CheckPower(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxPowerBaseDigits);
    const auto power = static_cast<unsigned long>(in.NumberIn(0, kMaxPowerExponent));
    TFGInt e = FGIntOf(static_cast<std::int64_t>(power));
    e.Signum = in.Byte() & 1 ? fsNegative : fsPositive;  // only |e| counts
    NoteOperand("a", a);
    NoteOperand("e", e);
    mpz_class expected;
    mpz_pow_ui(expected.get_mpz_t(), ToMpz(a).get_mpz_t(), power);
    TFGInt c = in.Operand(kStaleDigits);
    FGIntPower(a, e, c);
    // The result starts as a copy of a exactly when bit 0 of |e| is set; every other factor is a
    // positive square, so a zero result carries a's sign then, and is positive otherwise.
    Require(CheckValue(c, expected, power % 2 == 1 ? a.Signum : fsPositive), "FGIntPower(a, e, c)");
}

void CheckDivision(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits, true, kMaxLongDigits),
                 m = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("m", m);
    TFGInt q = in.Operand(kStaleDigits), r = in.Operand(kStaleDigits);
    if (IsZero(m)) {
        RequireThrows<std::domain_error>([&] { FGIntQuotientRemainder(a, m, q, r); },
                                         "FGIntQuotientRemainder by 0");
        RequireThrows<std::domain_error>([&] { FGIntRemainder(a, m, r); }, "FGIntRemainder by 0");
        return;
    }
    const mpz_class remainder = EuclideanRemainder(ToMpz(a), ToMpz(m));
    const mpz_class quotient = (ToMpz(a) - remainder) / ToMpz(m);  // exact
    FGIntQuotientRemainder(a, m, q, r);
    Require(CheckValue(q, quotient, SignOfProduct(a, m)), "FGIntQuotientRemainder(a, m, q, r): q");
    Require(CheckValue(r, remainder, fsPositive), "FGIntQuotientRemainder(a, m, q, r): r");
    FGIntRemainder(a, m, r);
    Require(CheckValue(r, remainder, fsPositive), "FGIntRemainder(a, m, r)");

    FGIntQuotientRemainder(m, m, q, r);
    Require(CheckValue(q, 1, fsPositive), "FGIntQuotientRemainder(m, m, q, r): q");
    Require(CheckValue(r, 0, fsPositive), "FGIntQuotientRemainder(m, m, q, r): r");
    FGIntRemainder(m, m, r);
    Require(CheckValue(r, 0, fsPositive), "FGIntRemainder(m, m, r)");
}

void CheckModularProducts(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits / 2, true, kMaxLongDigits / 2),
                 b = in.Operand(kMaxDigits / 2, true, kMaxLongDigits / 2),
                 m = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    NoteOperand("m", m);
    TFGInt r = in.Operand(kStaleDigits);
    if (IsZero(m)) {
        RequireThrows<std::domain_error>([&] { FGIntSquareRemainder(a, m, r); },
                                         "FGIntSquareRemainder by 0");
        RequireThrows<std::domain_error>([&] { FGIntProductRemainder(a, b, m, r); },
                                         "FGIntProductRemainder by 0");
        return;
    }
    FGIntSquareRemainder(a, m, r);
    Require(CheckValue(r, EuclideanRemainder(ToMpz(a) * ToMpz(a), ToMpz(m)), fsPositive),
            "FGIntSquareRemainder(a, m, r)");
    FGIntProductRemainder(a, b, m, r);
    Require(CheckValue(r, EuclideanRemainder(ToMpz(a) * ToMpz(b), ToMpz(m)), fsPositive),
            "FGIntProductRemainder(a, b, m, r)");
}

// An odd modulus takes the Montgomery path, which needs it positive; an even one the plain path,
// which works with its magnitude. Zero has no path.
void CheckPowerMod(FuzzInput& in) {
    const TFGInt base = in.Operand(kMaxModulusDigits + 8, true, kMaxLongModulusDigits + 8);
    TFGInt exponent = in.Operand(kMaxExponentDigits);
    const TFGInt modulus = in.Operand(kMaxModulusDigits, true, kMaxLongModulusDigits);
    if (modulus.Digits[0] > kMaxModulusDigits) KeepLowDigits(exponent, kMaxLongExponentDigits);
    NoteOperand("base", base);
    NoteOperand("exponent", exponent);
    NoteOperand("modulus", modulus);
    TFGInt result = in.Operand(kStaleDigits);
    const mpz_class m = Magnitude(modulus);
    const bool odd = m % 2 == 1, positive = modulus.Signum == fsPositive;
    if (!odd || !positive)
        RequireThrows<std::domain_error>(
            [&] { FGIntMontgomeryPowerMod(base, exponent, modulus, result); },
            "FGIntMontgomeryPowerMod, modulus not odd and positive");
    if (m == 0 || (odd && !positive)) {
        RequireThrows<std::domain_error>([&] { FGIntPowerMod(base, exponent, modulus, result); },
                                         "FGIntPowerMod, zero or negative odd modulus");
        return;
    }
    mpz_class expected = EuclideanRemainder(ToMpz(base), m);
    mpz_powm(expected.get_mpz_t(), expected.get_mpz_t(), Magnitude(exponent).get_mpz_t(),
             m.get_mpz_t());
    expected %= m;  // base^0 mod 1 is 0
    FGIntPowerMod(base, exponent, modulus, result);
    Require(CheckValue(result, expected, fsPositive),
            odd ? "FGIntPowerMod, odd modulus" : "FGIntPowerMod, even modulus");
    if (odd) {
        TFGInt direct = in.Operand(kStaleDigits);
        FGIntMontgomeryPowerMod(base, exponent, modulus, direct);
        Require(CheckValue(direct, expected, fsPositive), "FGIntMontgomeryPowerMod");
    }
}

// The bit generator's chain: x squared count times modulo m, each square's lowest bit recorded;
// it fails where the power does.
void CheckSquareChain(FuzzInput& in) {
    TFGInt x = in.Operand(kMaxModulusDigits + 8, true, kMaxLongModulusDigits + 8);
    const TFGInt modulus = in.Operand(kMaxModulusDigits, true, kMaxLongModulusDigits);
    const std::int64_t count = in.Byte() % 40;
    NoteOperand("x", x);
    NoteOperand("modulus", modulus);
    const mpz_class m = Magnitude(modulus);
    std::string bits = "b";
    if (count > 0 && (m == 0 || (m % 2 == 1 && modulus.Signum == fsNegative))) {
        RequireThrows<std::domain_error>([&] { FGIntSquareChain(x, modulus, count, bits); },
                                         "FGIntSquareChain, zero or negative odd modulus");
        return;
    }
    mpz_class expected = ToMpz(x);
    const TFGIntSign startSign = x.Signum;
    std::string expectedBits = "b";
    for (std::int64_t i = 0; i < count; ++i) {
        expected = EuclideanRemainder(expected * expected, m);
        expectedBits += mpz_odd_p(expected.get_mpz_t()) ? '1' : '0';
    }
    FGIntSquareChain(x, modulus, count, bits);
    Require(bits == expectedBits, "FGIntSquareChain, bits");
    Require(CheckValue(x, expected, count > 0 ? fsPositive : startSign), "FGIntSquareChain, value");
}

// The Montgomery pieces, with k and mask of an odd modulus M: R = 2^(31*(k-1)) * (mask + 1).
void CheckMontgomeryPieces(FuzzInput& in) {
    TFGInt modulus = in.Operand(kMaxModulusDigits, false, kMaxLongEuclidDigits);
    modulus.Digits[1] |= 1;
    const auto k = static_cast<std::int32_t>(modulus.Digits[0]);
    std::int64_t mask = 1;
    while (mask < modulus.Digits[k]) mask = 2 * mask + 1;
    const mpz_class m = ToMpz(modulus), radix = (mpz_class(1) << (31 * (k - 1))) * (mask + 1);
    const TFGInt a = in.Operand(k + 2), b = in.Operand(k + 2);
    NoteOperand("M", modulus);
    NoteOperand("a", a);
    NoteOperand("b", b);
    TFGInt result = in.Operand(kStaleDigits);

    FGIntLowDigits(a, result, k, mask);
    if (a.Digits[0] < k)
        Require(Identical(result, a), "FGIntLowDigits of fewer than k digits", Describe(result));
    else
        Require(CheckValue(result, Magnitude(a) % radix, fsPositive), "FGIntLowDigits");
    FGIntProductLowDigits(a, b, result, k, mask);
    Require(HoldsMagnitude(result, Magnitude(a) * Magnitude(b) % radix, SignOfProduct(a, b)),
            "FGIntProductLowDigits");

    // T in [0, M*R) and M' = -M^-1 mod R.
    const mpz_class t = Magnitude(in.Operand(2 * k + 1)) % (m * radix);
    mpz_class mPrime, rInverse;
    mpz_invert(mPrime.get_mpz_t(), m.get_mpz_t(), radix.get_mpz_t());
    mPrime = (radix - mPrime) % radix;
    mpz_invert(rInverse.get_mpz_t(), radix.get_mpz_t(), m.get_mpz_t());
    const TFGInt T = FromMpz(t), MPrime = FromMpz(mPrime);
    NoteOperand("T", T);
    FGIntMontgomeryReduce(T, modulus, MPrime, result, k, mask);
    Require(CheckValue(result, t * rInverse % m, fsPositive), "FGIntMontgomeryReduce");
}

// gcd(a, b) as Euclid's remainders give it: a itself when |a| == |b|; otherwise, with x the
// operand of larger magnitude, x when the other is 0, the other with its own sign when it divides
// x, and the positive gcd of the magnitudes in every other case.
std::pair<mpz_class, TFGIntSign> ExpectedGcd(const TFGInt& a, const TFGInt& b) {
    const int order = OrderOfMagnitudes(a, b);
    if (order == 0) return {ToMpz(a), a.Signum};
    const TFGInt& larger = order > 0 ? a : b;
    const TFGInt& smaller = order > 0 ? b : a;
    if (IsZero(smaller)) return {ToMpz(larger), larger.Signum};
    if (mpz_divisible_p(ToMpz(larger).get_mpz_t(), ToMpz(smaller).get_mpz_t()) != 0)
        return {ToMpz(smaller), smaller.Signum};
    return {gcd(ToMpz(a), ToMpz(b)), fsPositive};
}

void CheckGcd(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxEuclidDigits, true, kMaxLongEuclidDigits),
                 b = in.Operand(kMaxEuclidDigits, true, kMaxLongEuclidDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    const auto [expected, zeroSign] = ExpectedGcd(a, b);
    TFGInt result = in.Operand(kStaleDigits);
    FGIntGreatestCommonDivisor(a, b, result);
    Require(CheckValue(result, expected, zeroSign), "FGIntGreatestCommonDivisor(a, b, result)");
}

void CheckInverse(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxEuclidDigits, true, kMaxLongEuclidDigits);
    const TFGInt modulus = in.Operand(kMaxEuclidDigits, true, kMaxLongEuclidDigits);
    NoteOperand("a", a);
    NoteOperand("m", modulus);
    TFGInt result = in.Operand(kStaleDigits);
    const mpz_class m = abs(ToMpz(modulus));  // a negative modulus acts as its magnitude
    if (m == 0) return;                       // outside the domain, and not rejected at entry
    if (IsZero(a) && m == 1) {
        RequireThrows<std::domain_error>([&] { FGIntInverseMod(a, modulus, result); },
                                         "FGIntInverseMod(0, 1)");
        return;
    }
    const TFGInt before = result;
    FGIntInverseMod(a, modulus, result);
    if (gcd(ToMpz(a), m) != 1) {
        RequireUnchanged(result, before, "FGIntInverseMod without an inverse");
        return;
    }
    mpz_class expected = 0;  // the inverse modulo 1 is 0
    if (m > 1) mpz_invert(expected.get_mpz_t(), ToMpz(a).get_mpz_t(), m.get_mpz_t());
    Require(CheckValue(result, expected, fsPositive), "FGIntInverseMod(a, m, result)");
}

void CheckCompare(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits, true, kMaxLongDigits),
                 b = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    const int order = OrderOfMagnitudes(a, b);
    const TFGIntOrder expected = order > 0 ? foLarger : order < 0 ? foSmaller : foEqual;
    const TFGIntOrder reversed = order > 0 ? foSmaller : order < 0 ? foLarger : foEqual;
    Require(FGIntCompareMagnitude(a, b) == expected, "FGIntCompareMagnitude(a, b)");
    Require(FGIntCompareMagnitude(b, a) == reversed, "FGIntCompareMagnitude(b, a)");
    Require(FGIntCompareMagnitude(a, a) == foEqual, "FGIntCompareMagnitude(a, a)");
}

void CheckScaleBy(FuzzInput& in) {
    TFGInt value = in.Operand(kMaxDigits, true, kMaxLongDigits);
    const std::int64_t factor = in.NumberIn(-1, (std::int64_t{1} << 32) + 1);
    NoteOperand("value", value);
    const TFGInt before = value;
    if (factor < 0 || factor > std::int64_t{1} << 32) {
        RequireThrows<std::domain_error>([&] { FGIntScaleBy(value, factor); },
                                         "FGIntScaleBy outside 0 .. 2^32");
        return;
    }
    const std::int64_t n = value.Digits[0];
    FGIntScaleBy(value, factor);
    const mpz_class expected = Magnitude(before) * static_cast<long>(factor);
    if (factor >= 1 && factor <= std::int64_t{1} << 31) {
        Require(HoldsMagnitude(value, expected, before.Signum), "FGIntScaleBy");
        return;
    }
    // Outside the normal form on purpose: factor 0 keeps the count with zero digits, and a factor
    // above 2^31 may leave the whole final carry in the top element.
    const std::int64_t count = value.Digits[0];
    Require(value.Signum == before.Signum &&
                static_cast<std::int64_t>(value.Digits.size()) == count + 1 &&
                (factor == 0 ? count == n : count == n || count == n + 1),
            "FGIntScaleBy, factor 0 or above 2^31", "layout " + Describe(value));
    for (std::int64_t i = 1; i < count; ++i)
        Require(value.Digits[i] >= 0 && value.Digits[i] <= kDigitMask, "FGIntScaleBy",
                "digit out of range in " + Describe(value));
    Require(MagnitudeOfElements(value) == expected, "FGIntScaleBy", "value of " + Describe(value));
}

void CheckSmallDivision(FuzzInput& in) {
    TFGInt value = in.Operand(kMaxDigits, true, kMaxLongDigits);
    const std::int64_t divisor = in.NumberIn(-1, (std::int64_t{1} << 32) + 1);
    NoteOperand("value", value);
    std::int64_t remainder = -1;
    if (divisor < 1 || divisor > std::int64_t{1} << 32) {
        RequireThrows<std::domain_error>([&] { FGIntRemainderBySmall(value, divisor, remainder); },
                                         "FGIntRemainderBySmall outside 1 .. 2^32");
        RequireThrows<std::domain_error>([&] { FGIntDivideBySmall(value, divisor, remainder); },
                                         "FGIntDivideBySmall outside 1 .. 2^32");
        return;
    }
    const TFGInt before = value;
    const mpz_class magnitude = Magnitude(value);
    const mpz_class expectedRemainder = magnitude % static_cast<long>(divisor);
    FGIntRemainderBySmall(value, divisor, remainder);
    Require(remainder == expectedRemainder.get_si(), "FGIntRemainderBySmall");
    RequireUnchanged(value, before, "FGIntRemainderBySmall");
    remainder = -1;
    FGIntDivideBySmall(value, divisor, remainder);
    Require(HoldsMagnitude(value, magnitude / static_cast<long>(divisor), before.Signum),
            "FGIntDivideBySmall");
    Require(remainder == expectedRemainder.get_si(), "FGIntDivideBySmall: remainder");
}

void CheckShifts(FuzzInput& in) {
    const TFGInt value = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("value", value);
    const mpz_class magnitude = Magnitude(value);
    TFGInt halved = value;
    FGIntHalve(halved);
    Require(HoldsMagnitude(halved, magnitude >> 1, value.Signum), "FGIntHalve");
    TFGInt dropped = value;
    FGIntDropLowDigit(dropped);
    Require(HoldsMagnitude(dropped, magnitude >> 31, value.Signum), "FGIntDropLowDigit");
    TFGInt pushed = value;
    FGIntPushLowDigit(pushed);
    if (IsZero(value))  // never trimmed: two zero digits
        Require(
            pushed.Signum == value.Signum && pushed.Digits == std::vector<std::int64_t>{2, 0, 0},
            "FGIntPushLowDigit of zero", Describe(pushed));
    else
        Require(HoldsMagnitude(pushed, magnitude << 31, value.Signum), "FGIntPushLowDigit");
}

void CheckInPlaceAdditive(FuzzInput& in) {
    const TFGInt a = in.Operand(kMaxDigits, true, kMaxLongDigits),
                 b = in.Operand(kMaxDigits, true, kMaxLongDigits);
    NoteOperand("a", a);
    NoteOperand("b", b);
    const mpz_class magnitudeA = Magnitude(a), magnitudeB = Magnitude(b);
    TFGInt increased = a;
    FGIntIncrease(increased, b);
    Require(HoldsMagnitude(increased, magnitudeA + magnitudeB, a.Signum), "FGIntIncrease(a, b)");
    TFGInt decreased = a;
    if (magnitudeA < magnitudeB) {
        RequireThrows<std::domain_error>([&] { FGIntDecrease(decreased, b); },
                                         "FGIntDecrease below zero");
        RequireUnchanged(decreased, a, "FGIntDecrease below zero");
    } else {
        FGIntDecrease(decreased, b);
        Require(HoldsMagnitude(decreased, magnitudeA - magnitudeB, a.Signum),
                "FGIntDecrease(a, b)");
    }
    TFGInt x = a;
    FGIntIncrease(x, x);
    Require(HoldsMagnitude(x, 2 * magnitudeA, a.Signum), "FGIntIncrease(x, x)");
    x = a;
    FGIntDecrease(x, x);
    Require(HoldsMagnitude(x, 0, a.Signum), "FGIntDecrease(x, x)");
}

// An operand of exactly `bits` bits (its magnitude's top bit set), from the input's next operand
// cut or widened to that length, its sign kept.
TFGInt OperandOfBits(FuzzInput& in, std::size_t bits) {
    const TFGInt x = in.Operand(kMaxDigits, true, kMaxLongDigits);
    mpz_class magnitude = Magnitude(x);
    std::mt19937_64 engine(in.Bytes(8));  // widened by limbs from a generator the input seeds
    while (mpz_sizeinbase(magnitude.get_mpz_t(), 2) < bits)
        magnitude = (magnitude << 64) + mpz_class(std::to_string(engine()));
    mpz_tdiv_r_2exp(magnitude.get_mpz_t(), magnitude.get_mpz_t(), bits);
    mpz_setbit(magnitude.get_mpz_t(), bits - 1);
    return FromMpz(x.Signum == fsNegative ? mpz_class(-magnitude) : magnitude);
}

// The bits of an operand of `limbs` 64-bit limbs whose top limb has its top bit anywhere.
std::size_t BitsOfLimbs(FuzzInput& in, std::size_t limbs) { return 64 * limbs - in.Byte() % 64; }

// a*b and a^2 into a result with stale digits, checked against GMP; a and b noted for a report.
void CheckProductAndSquare(FuzzInput& in, const TFGInt& a, const TFGInt& b) {
    NoteOperand("a", a);
    NoteOperand("b", b);
    TFGInt c = in.Operand(kStaleDigits);
    FGIntProduct(a, b, c);
    Require(CheckValue(c, ToMpz(a) * ToMpz(b), SignOfProduct(a, b)), "FGIntProduct(a, b, c)");
    FGIntSquareOf(a, c);
    Require(CheckValue(c, ToMpz(a) * ToMpz(a), fsPositive), "FGIntSquareOf(a, c)");
}

// Products, squares and divisions at the lengths where the limb arithmetic changes algorithm:
// at a threshold of limbs/FGIntThresholds.h, one limb either side, and at twice and three times
// it, where the halves or thirds of a split come to it; the second operand as long, a limb
// shorter, or about half as long (pieces against Karatsuba). A division's divisor is the second
// operand and its quotient about the first one's length.
void CheckAtThresholds(FuzzInput& in) {
    using fgint_limbs::kThresholds;
    const std::size_t thresholds[] = {kThresholds.karatsubaProduct, kThresholds.karatsubaSquare,
                                      kThresholds.toom3Product,     kThresholds.toom3Square,
                                      kThresholds.transformProduct, kThresholds.transformSquare,
                                      kThresholds.recursiveDivision};
    const std::size_t t = thresholds[in.Byte() % std::size(thresholds)] * (1 + in.Byte() % 3);
    const std::size_t n = t - 1 + in.Byte() % 3;
    const std::size_t lengths[] = {n, n - 1, (n + 1) / 2, (n + 1) / 2 + 1};
    const std::size_t m = std::max<std::size_t>(1, lengths[in.Byte() % std::size(lengths)]);
    const TFGInt a = OperandOfBits(in, BitsOfLimbs(in, n)),
                 b = OperandOfBits(in, BitsOfLimbs(in, m));
    CheckProductAndSquare(in, a, b);
    const TFGInt u = OperandOfBits(in, BitsOfLimbs(in, n + m));
    NoteOperand("u", u);
    TFGInt q = in.Operand(kStaleDigits), r = in.Operand(kStaleDigits);
    const mpz_class remainder = EuclideanRemainder(ToMpz(u), ToMpz(b));
    FGIntQuotientRemainder(u, b, q, r);
    Require(CheckValue(q, (ToMpz(u) - remainder) / ToMpz(b), SignOfProduct(u, b)),
            "FGIntQuotientRemainder(u, b, q, r): q");
    Require(CheckValue(r, remainder, fsPositive), "FGIntQuotientRemainder(u, b, q, r): r");
}

// The short products on words of two digits at their longest, and one word past it, with odd
// and even digit counts; the operands of the same word count or one apart.
void CheckShortProducts(FuzzInput& in) {
    const std::size_t words = fgint_limbs::kShortProductWords - 1 + in.Byte() % 3;
    const std::size_t wordsOfB = words + in.Byte() % 2;
    const TFGInt a = OperandOfBits(in, 62 * words - 31 * (in.Byte() % 2) - in.Byte() % 31),
                 b = OperandOfBits(in, 62 * wordsOfB - 31 * (in.Byte() % 2) - in.Byte() % 31);
    CheckProductAndSquare(in, a, b);
}

using Check = void (*)(FuzzInput&);
// Picked by the input's first byte; the seed corpus relies on these positions, so add at the end.
constexpr Check kChecks[] = {
    CheckSum,               // 0
    CheckDifference,        // 1
    CheckProduct,           // 2
    CheckPower,             // 3
    CheckDivision,          // 4
    CheckModularProducts,   // 5
    CheckPowerMod,          // 6
    CheckGcd,               // 7
    CheckInverse,           // 8
    CheckCompare,           // 9
    CheckScaleBy,           // 10
    CheckSmallDivision,     // 11
    CheckShifts,            // 12
    CheckInPlaceAdditive,   // 13
    CheckMontgomeryPieces,  // 14
    CheckSquareChain,       // 15
    CheckAtThresholds,      // 16
    CheckShortProducts,     // 17
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    ClearNotedOperands();
    const std::uint8_t family = in.Byte();
    // The top bits run the input on the portable kernels or on the mulx/adcx/adox ones alone,
    // which a processor with BMI2 and ADX, or with AVX-512 IFMA, would otherwise never use.
    fgint_limbs::LimitKernelsForTesting((family & 0x80) != 0   ? fgint_limbs::KernelSet::Portable
                                        : (family & 0x40) != 0 ? fgint_limbs::KernelSet::Adx
                                                               : fgint_limbs::KernelSet::Ifma);
    kChecks[(family & 0x3F) % std::size(kChecks)](in);
    return 0;
}
