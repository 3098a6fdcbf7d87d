// Modular exponentiation: base^e mod M by square-and-multiply, from the lowest exponent bit up.
//
// An even M takes the plain road: every product and square is followed by a long division.
// An odd M takes Montgomery's road, which needs no long division inside the loop.
//
// Montgomery's idea. Pick a radix R > M with gcd(R, M) = 1 and keep every residue x in the form
// x~ = x*R mod M. Then x~ * y~ = x*y*R^2, and the reduction
//
//     REDC(T) = T * R^-1 mod M        for 0 <= T < M*R
//
// turns that product back into (x*y)~. REDC costs only arithmetic modulo R and a division by R:
// with M' = -M^-1 mod R,
//
//     v = (T mod R) * M' mod R,   s = T + v*M,
//
// s = T - T*M^-1*M = 0 (mod R), so s / R is exact and congruent to T * R^-1 (mod M). Since
// T < M*R and v*M < R*M, s < 2*M*R and s / R < 2M: one conditional subtraction of M lands the
// result in [0, M). The loop starts from 1~ = R mod M and base~ = base * 1~ mod M (the one place
// a negative base, or one not below M, is brought into range) and ends with a last REDC, which
// takes the value out of Montgomery form.
//
// Why R is the smallest power of two above M. A power of two is coprime to an odd M, and
// R > M keeps every product of two residues below M*R, as REDC requires. The smallest such
// power, R = 2^L with L the bit length of M, keeps u = T mod R and v as short as M, and makes
// arithmetic modulo R cheap. Let M have k digits with highest bit p in its top digit and
// mask = 2^(p+1) - 1; then
//
//     R = 2^(31*(k-1)) * (mask + 1).
//
// Reduction modulo R keeps digits 1 .. k and ANDs digit k with mask (for p = 30 the mask is a
// whole digit, 2^31 - 1, and R = 2^(31*k) has one digit more than M). Division of the multiple s
// by R drops the k - 1 low digits, which are zero, and then divides by mask + 1 = 2^(p+1): a short
// division with remainder 0 when p < 30, one more dropped digit when p = 30. The truncated product
// v = u*M' mod R never forms partial products above digit k.
//
// That is the reference form below, built from the public pieces, with R, M' and 1~ derived
// afresh on every call (one extended Euclid, two long divisions). FGIntMontgomeryPowerMod itself
// runs the same exponentiation on 64-bit limbs with a per-modulus cache of its constants and a
// sliding window (FGIntLimbs.cpp); both give base^|e| mod M exactly. Everything here is
// variable-time: loop lengths follow the exponent's bits and the operands' lengths, and the last
// subtraction is conditional.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntLimbs.h"
#include "FGIntReference.h"

namespace {

constexpr std::int64_t kDigitMask = 0x7FFFFFFF;  // 2^31 - 1

using fgint_internal::Constant;
using fgint_internal::IsZero;

// z[0 .. n) := (x[0 .. nx) * y[0 .. ny)) mod B^n, B = 2^31, for n <= nx + ny; z arrives zeroed.
// Partial products that would land at position n or above are never formed.
// t = x_j*y_i + z + carry <= (2^31 - 1)^2 + 2*(2^31 - 1) = 2^62 - 1.
void MulLowVVV(std::int64_t* z, std::int64_t n, const std::int64_t* x, std::int64_t nx,
               const std::int64_t* y, std::int64_t ny) {
    for (std::int64_t i = 0; i < std::min(ny, n); ++i) {
        const auto yi = static_cast<std::uint64_t>(y[i]);
        std::uint64_t carry = 0;
        const std::int64_t rowEnd = std::min(nx, n - i);
        for (std::int64_t j = 0; j < rowEnd; ++j) {
            const std::uint64_t t = static_cast<std::uint64_t>(x[j]) * yi +
                                    static_cast<std::uint64_t>(z[i + j]) + carry;
            z[i + j] = static_cast<std::int64_t>(t & kDigitMask);
            carry = t >> 31;
        }
        if (nx + i < n) z[nx + i] = static_cast<std::int64_t>(carry);  // else it lands above n
    }
}

// digits := [count', d_1 .. d_count'] where count' drops zero top digits of d_1 .. d_count
// (never below 1); digits holds at least count + 1 elements on entry.
void TrimTo(std::vector<std::int64_t>& digits, std::int64_t count) {
    while (count > 1 && digits[static_cast<std::size_t>(count)] == 0) --count;
    digits.resize(static_cast<std::size_t>(count) + 1);
    digits[0] = count;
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

}  // namespace

void FGIntPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                   TFGInt& result) {
    if (IsZero(modulus)) throw std::domain_error("FGIntPowerMod: the modulus is zero");
    if ((modulus.Digits[1] & 1) == 1) {
        FGIntMontgomeryPowerMod(base, exponent, modulus, result);
        return;
    }
    // The remainders are Euclidean, so a negative even modulus acts as its magnitude.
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
        FGIntFromDecimalText("0", result);
        return;
    }
    fgint_limbs::CachedMontgomeryContext(modulus).Power(base, exponent, result);
}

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
        FGIntInverseMod(M, R, inverse);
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

void FGIntMontgomeryReduce(const TFGInt& T, const TFGInt& M, const TFGInt& MPrime, TFGInt& result,
                           std::int32_t k, std::int64_t mask) {
    TFGInt u, v, vM, s;
    FGIntLowDigits(T, u, k, mask);                 // u = T mod R
    FGIntProductLowDigits(u, MPrime, v, k, mask);  // v = u * M' mod R
    FGIntProduct(v, M, vM);
    FGIntSum(vM, T, s);  // s = T + v*M = 0 (mod R), s < 2*M*R

    // s / 2^(31*(k-1)): the k - 1 low digits are zero. Every non-zero multiple of R has at least
    // k digits, so a shorter s is 0 and stays as it is.
    const std::int64_t count = s.Digits[0];
    if (count >= k) {
        s.Digits.erase(s.Digits.begin() + 1, s.Digits.begin() + k);
        s.Digits[0] = count - (k - 1);
    }
    s.Signum = fsPositive;
    if ((mask >> 30) == 0) {
        std::int64_t remainder = 0;  // 0: s is a multiple of R
        FGIntDivideBySmall(s, mask + 1, remainder);
    } else {
        FGIntDropLowDigit(s);  // mask + 1 = 2^31
    }
    if (FGIntCompareMagnitude(s, M) != foSmaller) FGIntDecrease(s, M);  // s / R < 2M
    result = std::move(s);
}

void FGIntLowDigits(const TFGInt& a, TFGInt& result, std::int32_t k, std::int64_t mask) {
    if (a.Digits[0] < k) {  // a < 2^(31*(k-1)) <= R already
        FGIntDuplicate(a, result);
        return;
    }
    std::vector<std::int64_t> low(a.Digits.begin(), a.Digits.begin() + k + 1);
    low[static_cast<std::size_t>(k)] &= mask;
    TrimTo(low, k);
    result.Digits = std::move(low);
    result.Signum = fsPositive;
}

void FGIntProductLowDigits(const TFGInt& a, const TFGInt& b, TFGInt& result, std::int32_t k,
                           std::int64_t mask) {
    const std::int64_t na = a.Digits[0];
    const std::int64_t nb = b.Digits[0];
    const std::int64_t n = std::min<std::int64_t>(k, na + nb);
    std::vector<std::int64_t> low(static_cast<std::size_t>(n) + 1, 0);
    MulLowVVV(low.data() + 1, n, a.Digits.data() + 1, na, b.Digits.data() + 1, nb);
    if (n == k) low[static_cast<std::size_t>(k)] &= mask;
    TrimTo(low, n);
    result.Digits = std::move(low);
    result.Signum = (a.Signum == b.Signum) ? fsPositive : fsNegative;
}
