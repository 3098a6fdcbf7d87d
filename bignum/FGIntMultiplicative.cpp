// Full-length multiplication on 64-bit limbs: the operands are repacked once, multiplied by the
// limb arithmetic (rows, Karatsuba or Toom-3 by length; limbs/FGIntLimbArithmetic.h) and the
// result repacked back; short operands of the same length take words of two digits instead
// (FGIntShortProducts.h). The schoolbook forms on the digits are the reference they are held to
// (tests/support/FGIntReference.cpp). No reduction anywhere.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntLimbConversion.h"
#include "FGIntShortProducts.h"
#include "limbs/FGIntLimbArithmetic.h"

namespace {

using namespace fgint_limbs;
using fgint_internal::Constant;
using fgint_internal::kDigitBits;

std::uint64_t U(std::int64_t digit) { return static_cast<std::uint64_t>(digit); }

// Bits of |a|, a in normal form and not zero.
std::uint64_t BitLength(const TFGInt& a) {
    const std::int64_t n = a.Digits[0];
    return std::uint64_t{kDigitBits} * U(n - 1) + std::bit_width(U(a.Digits[n]));
}

// Rejects a^|e| when its digit count could pass std::int32_t. bits(a) * |e| bounds the result's
// bit length from above; it overstates by less than a factor of two, and only results of more
// than 2^30 digits (8 GiB, far beyond any feasible computation) can be rejected wrongly. For
// |a| > 1 (0 and 1 are their own powers, of one digit for every exponent); returns |e|.
std::uint64_t CheckPowerFits(const TFGInt& a, const TFGInt& e) {
    constexpr std::uint64_t kMaxBits =
        std::uint64_t{kDigitBits} * std::numeric_limits<std::int32_t>::max();
    // |e| >= 2^62 has more than two digits; kMaxBits / bits(a) < 2^36 then.
    const std::uint64_t exponent =
        e.Digits[0] > 2 ? ~std::uint64_t{0}
                        : U(e.Digits[1]) + (e.Digits[0] == 2 ? U(e.Digits[2]) << kDigitBits : 0);
    if (exponent > kMaxBits / BitLength(a))
        throw std::length_error(
            "FGIntPower: the result's digit count would not fit a 32-bit count");
    return exponent;
}

// Drops zero top limbs of x[0, n), keeping one.
std::size_t Trimmed(const Limb* x, std::size_t n) {
    while (n > 1 && x[n - 1] == 0) --n;
    return n;
}

}  // namespace

namespace fgint_internal {

void ProductOnLimbs(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    const std::size_t la = LimbCountOf(a), lb = LimbCountOf(b);
    LimbScratch scratch(2 * (la + lb) + MultiplyWork(std::max(la, lb), std::min(la, lb)));
    Limb* x = scratch.Data();
    Limb* y = x + la;
    Limb* z = y + lb;
    std::size_t nx = ToLimbs(a, x), ny = ToLimbs(b, y);
    if (nx < ny) {
        std::swap(x, y);
        std::swap(nx, ny);
    }
    ArithmeticInUse().multiply(x, nx, y, ny, z, z + nx + ny, kThresholds);
    FromLimbs(z, nx + ny, c);
}

void SquareOnLimbs(const TFGInt& a, TFGInt& c) {
    const std::size_t la = LimbCountOf(a);
    LimbScratch scratch(3 * la + SquareWork(la));
    Limb* x = scratch.Data();
    Limb* z = x + la;
    const std::size_t n = ToLimbs(a, x);
    ArithmeticInUse().square(x, n, z, z + 2 * n, kThresholds);
    FromLimbs(z, 2 * n, c);
}

}  // namespace fgint_internal

void FGIntProduct(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    const TFGIntSign sign = a.Signum == b.Signum ? fsPositive : fsNegative;
    if (&a == &b)
        FGIntSquareOf(a, c);
    else if (!FGIntShortProduct(a, b, c))
        fgint_internal::ProductOnLimbs(a, b, c);
    c.Signum = sign;
}

void FGIntSquareOf(const TFGInt& a, TFGInt& c) {
    if (!FGIntShortSquare(a, c)) fgint_internal::SquareOnLimbs(a, c);
}

// Left to right: c := a, then for each lower bit of |e| c := c^2, and c := c*a where the bit is
// set; the same integer as the squares of a from the low bit up, with products by the short a.
// The sign is a's for an odd |e| and positive for an even one, zero included, as the rule for
// products gives it.
void FGIntPower(const TFGInt& a, const TFGInt& e, TFGInt& c) {
    if (FGIntIsZero(e)) {
        c = Constant("1");
        return;
    }
    const TFGIntSign sign = (e.Digits[1] & 1) != 0 ? a.Signum : fsPositive;
    if (a.Digits[0] == 1 && a.Digits[1] <= 1) {  // 0 and 1 are their own powers
        c.Digits = a.Digits;
        c.Signum = sign;
        return;
    }
    const std::uint64_t exponent = CheckPowerFits(a, e);
    const std::size_t la = LimbCountOf(a);
    const std::size_t longest = (BitLength(a) * exponent + 63) / 64 + 2;  // a square may add one
    LimbScratch scratch(la + 2 * longest +
                        std::max(SquareWork(longest), MultiplyWork(longest, la)));
    Limb* base = scratch.Data();
    Limb* x = base + la;
    Limb* next = x + longest;
    Limb* work = next + longest;
    const std::size_t nb = ToLimbs(a, base);
    std::copy(base, base + nb, x);
    std::size_t n = nb;
    const Arithmetic& arithmetic = ArithmeticInUse();
    for (int bit = std::bit_width(exponent) - 2; bit >= 0; --bit) {
        arithmetic.square(x, n, next, work, kThresholds);
        n = Trimmed(next, 2 * n);
        std::swap(x, next);
        if (((exponent >> bit) & 1) != 0) {
            arithmetic.multiply(x, n, base, nb, next, work, kThresholds);
            n = Trimmed(next, n + nb);
            std::swap(x, next);
        }
    }
    FromLimbs(x, n, c);
    c.Signum = sign;
}
