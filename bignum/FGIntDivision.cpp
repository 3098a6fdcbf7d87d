// Euclidean division: a = q*m + r with 0 <= r < |m| for every sign combination.
//
// The road taken. The reference form (FGIntQuotientRemainderReference, kept with the tests in
// tests/support/FGIntReference.cpp, where the argument for it stands) is unnormalised schoolbook
// division on the digits: it forms a multiple of the divisor anew for every pass, and a small top
// digit costs dozens of passes. The public routines repack the magnitudes into 64-bit limbs once
// and divide there (limbs/FGIntLimbDivision.h: a normalised divisor, quotient limbs estimated
// through the divisor's reciprocal, and recursive division for long quotients); the modular forms
// keep the product or square on limbs for the division that follows. Quotient and remainder are the
// same integers, so every result, sign and normal form is the reference's; the signs of Euclidean
// division are applied to the magnitudes' results last, by both roads alike.
//
// Everything here is variable-time; nothing secret passes through it.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntLimbConversion.h"
#include "limbs/FGIntLimbArithmetic.h"

namespace {

using namespace fgint_limbs;
using fgint_internal::ApplyEuclideanSigns;
using fgint_internal::Constant;
using fgint_internal::RejectZeroDivisor;

// The limbs of one division by |m|: the divisor's, and room for a dividend of up to `dividend`
// limbs (with the limb normalisation adds), the quotient, the remainder and the work.
class Division {
public:
    Division(const TFGInt& m, std::size_t dividend)
        : limbs_(LimbCountOf(m)),
          scratch_(limbs_ + (dividend + 1) + (dividend + 1) + limbs_ +
                   DivideWork(std::max(dividend, limbs_), limbs_)),
          d_(scratch_.Data()),
          nd_(ToLimbs(m, d_)) {}

    // Where the dividend goes: room for `dividend` limbs and one more.
    Limb* Dividend() { return d_ + limbs_; }

    // q (when given) := u div |m|, r := u mod |m|, both positive, for u = Dividend()[0, nu).
    void Divide(std::size_t nu, TFGInt* q, TFGInt& r) {
        Limb* u = Dividend();
        while (nu > 1 && u[nu - 1] == 0) --nu;
        if (nu < nd_ || (nu == nd_ && !AtLeast(u, d_, nd_))) {  // u < |m|
            if (q != nullptr) *q = Constant("0");
            FromLimbs(u, nu, r);
            return;
        }
        Limb* quotient = u + nu + 1;
        Limb* rest = quotient + (nu - nd_ + 1);
        ArithmeticInUse().divide(u, nu, d_, nd_, q != nullptr ? quotient : nullptr, rest,
                                 rest + nd_, kThresholds);
        if (q != nullptr) FromLimbs(quotient, nu - nd_ + 1, *q);
        FromLimbs(rest, nd_, r);
    }

private:
    std::size_t limbs_;
    LimbScratch scratch_;
    Limb* d_;
    std::size_t nd_;
};

// q (when given) and r of Euclidean division.
void Divide(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r) {
    if (FGIntCompareMagnitude(a, m) == foSmaller) {
        if (q != nullptr) *q = Constant("0");
        FGIntDuplicate(a, r);
        r.Signum = fsPositive;
    } else {
        const std::size_t la = LimbCountOf(a);
        Division division(m, la);
        division.Divide(ToLimbs(a, division.Dividend()), q, r);
    }
    ApplyEuclideanSigns(a.Signum, m, q, r);
}

}  // namespace

namespace fgint_internal {

void RejectZeroDivisor(const TFGInt& m, const char* operation) {
    if (FGIntIsZero(m)) throw std::domain_error(std::string(operation) + ": division by zero");
}

void ApplyEuclideanSigns(TFGIntSign dividendSign, const TFGInt& m, TFGInt* q, TFGInt& r) {
    if (q != nullptr) q->Signum = fsPositive;
    if (dividendSign == fsNegative && !FGIntIsZero(r)) {
        if (q != nullptr) FGIntSum(*q, Constant("1"), *q);
        TFGInt magnitude;  // r := |m| - r, into [0, |m|)
        FGIntDuplicate(m, magnitude);
        FGIntMakePositive(magnitude);
        TFGInt reflected;
        FGIntDifference(magnitude, r, reflected);
        r = std::move(reflected);
    }
    if (q != nullptr) q->Signum = dividendSign == m.Signum ? fsPositive : fsNegative;
    r.Signum = fsPositive;
}

}  // namespace fgint_internal

void FGIntQuotientRemainder(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntQuotientRemainder");
    Divide(a, m, &q, r);
}

void FGIntRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntRemainder");
    Divide(a, m, nullptr, r);
}

// The square stays on limbs for the division: a^2 mod m is (a^2 as a dividend) mod m.
void FGIntSquareRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntSquareRemainder");
    const std::size_t la = LimbCountOf(a);
    LimbScratch scratch(la + SquareWork(la));
    Limb* x = scratch.Data();
    const std::size_t n = ToLimbs(a, x);
    Division division(m, 2 * n);
    ArithmeticInUse().square(x, n, division.Dividend(), x + la, kThresholds);
    division.Divide(2 * n, nullptr, r);
}

// Likewise the product, whose sign is that of a product: a negative one (zero included) takes
// the remainder of its magnitude to |m| - that.
void FGIntProductRemainder(const TFGInt& a, const TFGInt& b, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntProductRemainder");
    const std::size_t la = LimbCountOf(a), lb = LimbCountOf(b);
    LimbScratch scratch(la + lb + MultiplyWork(std::max(la, lb), std::min(la, lb)));
    Limb* x = scratch.Data();
    Limb* y = x + la;
    std::size_t nx = ToLimbs(a, x), ny = ToLimbs(b, y);
    if (nx < ny) {
        std::swap(x, y);
        std::swap(nx, ny);
    }
    Division division(m, nx + ny);
    ArithmeticInUse().multiply(x, nx, y, ny, division.Dividend(), scratch.Data() + la + lb,
                               kThresholds);
    division.Divide(nx + ny, nullptr, r);
    ApplyEuclideanSigns(a.Signum == b.Signum ? fsPositive : fsNegative, m, nullptr, r);
}

void FGIntRoundedQuotient(const TFGInt& a, const TFGInt& b, bool roundUp, TFGInt& q) {
    TFGInt quotient, remainder;
    FGIntQuotientRemainder(a, b, quotient, remainder);
    if (roundUp && !FGIntIsZero(remainder)) FGIntIncrease(quotient, Constant("1"));
    q = std::move(quotient);
}
