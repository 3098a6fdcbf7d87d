// Montgomery reduction on base-2^31 digits: FGIntMontgomeryReduce and the two truncated pieces it
// is made of. The unit's own power runs on 64-bit limbs (FGIntMontgomeryContext.cpp); these
// are the digit form of the same reduction, kept public for the callers and the tests that work
// with R and M' themselves. Everything here is variable-time.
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
// result in [0, M).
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
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"

namespace {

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
            z[i + j] = static_cast<std::int64_t>(t & fgint_internal::kDigitMask);
            carry = t >> fgint_internal::kDigitBits;
        }
        if (nx + i < n) z[nx + i] = static_cast<std::int64_t>(carry);  // else it lands above n
    }
}

}  // namespace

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
    fgint_internal::TrimDigits(low, k);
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
    fgint_internal::TrimDigits(low, n);
    result.Digits = std::move(low);
    result.Signum = (a.Signum == b.Signum) ? fsPositive : fsNegative;
}
