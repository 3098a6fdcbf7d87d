// Newton's iteration for r = floor(a^(1/t)) in whole numbers:
//
//     x' = floor(((t - 1)*x + floor(a / x^(t-1))) / t)
//
// From any x >= 1 the step gives x' >= r (the arithmetic-geometric mean inequality), and from any
// x > r it gives x' < x (since x^t > a). So after one step the iterates fall strictly until they
// first fail to fall, and the value they stop at is r. The start comes from the top 53 bits of a
// through floating point, close enough that a handful of steps follow however long a is.
#include "FGIntRoots.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"

namespace {

using fgint_internal::Constant;

// x := about |a|^(1/t), from log2 |a| = log2(top 93 bits) + the bits below them.
void Estimate(const TFGInt& a, std::int64_t t, TFGInt& x) {
    const auto n = static_cast<std::int64_t>(a.Digits[0]);
    double top = 0;
    for (std::int64_t i = n; i >= 1 && i > n - 3; --i)
        top = top * 2147483648.0 + static_cast<double>(a.Digits[static_cast<std::size_t>(i)]);
    const auto bitsBelow = static_cast<double>(31 * std::max<std::int64_t>(n - 3, 0));
    const double log2Root = (std::log2(top) + bitsBelow) / static_cast<double>(t);
    // x = mantissa * 2^scale with a mantissa of at most 53 bits.
    const auto scale = std::max<std::int64_t>(static_cast<std::int64_t>(log2Root) - 52, 0);
    const double mantissa = std::exp2(log2Root - static_cast<double>(scale));
    x = Constant(std::max<std::int64_t>(std::llround(mantissa), 1));
    const TFGInt two = Constant(2);
    const TFGInt exponent = Constant(scale);
    TFGInt power, product;
    FGIntPower(two, exponent, power);
    FGIntProduct(x, power, product);
    std::swap(x, product);
}

// x := the Newton step from x towards the t-th root of a (a, x positive, 2 <= t <= 2^32).
void NewtonStep(const TFGInt& a, std::int64_t t, const TFGInt& tMinusOne, TFGInt& x) {
    TFGInt power, quotient, remainder;
    FGIntPower(x, tMinusOne, power);
    FGIntQuotientRemainder(a, power, quotient, remainder);
    FGIntScaleBy(x, t - 1);
    FGIntIncrease(x, quotient);
    std::int64_t dropped = 0;
    FGIntDivideBySmall(x, t, dropped);
}

}  // namespace

void FGIntRoot(const TFGInt& a, std::int64_t t, TFGInt& root) {
    if (t < 1) throw std::domain_error("FGIntRoot: the degree must be at least 1");
    TFGInt magnitude;
    FGIntDuplicate(a, magnitude);
    FGIntMakePositive(magnitude);
    const std::int64_t bits = FGIntBitLength(magnitude);
    if (t == 1 || bits <= 1) {  // 0 and 1 are their own roots
        std::swap(root, magnitude);
        return;
    }
    if (t >= bits) {  // 2^(bits-1) <= |a| < 2^bits <= 2^t: the root is 1
        root = Constant(1);
        return;
    }
    const TFGInt tMinusOne = Constant(t - 1);
    TFGInt x;
    Estimate(magnitude, t, x);
    NewtonStep(magnitude, t, tMinusOne, x);  // now x >= r
    TFGInt next;
    for (;;) {
        FGIntDuplicate(x, next);
        NewtonStep(magnitude, t, tMinusOne, next);
        if (FGIntCompareMagnitude(next, x) != foSmaller) break;
        std::swap(x, next);
    }
    std::swap(root, x);
}

bool FGIntIsPerfectPower(const TFGInt& a, std::int64_t t, TFGInt& root) {
    TFGInt candidate, power;
    FGIntRoot(a, t, candidate);
    FGIntPower(candidate, Constant(t), power);
    if (FGIntCompareMagnitude(power, a) != foEqual) return false;
    std::swap(root, candidate);
    return true;
}
