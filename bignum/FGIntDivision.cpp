// Euclidean division: a = q*m + r with 0 <= r < |m| for every sign combination.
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
// Everything here is variable-time; nothing secret passes through it.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "FGInt.h"

namespace {

bool IsZero(const TFGInt& value) {
    TFGInt zero;
    FGIntFromDecimalText("0", zero);
    return FGIntCompareMagnitude(value, zero) == foEqual;
}

void RejectZeroDivisor(const TFGInt& m, const char* operation) {
    if (m.Digits[0] == 1 && m.Digits[1] == 0) throw std::domain_error(std::string(operation) + ": division by zero");
}

// The estimate c <= r / D of the essay above; needs D <= r < B*D.
std::int64_t EstimateMultiple(const TFGInt& r, const TFGInt& D) {
    const auto t = static_cast<std::size_t>(D.Digits[0]);
    const std::int64_t delta = D.Digits[t] + 1;
    const std::int64_t top = r.Digits[0] > D.Digits[0] ? (r.Digits[t + 1] << 31) | r.Digits[t] : r.Digits[t];
    return top / delta;
}

// r := r mod |m| for positive r >= |m|. When quotient is not empty, quotient[k] collects the
// quotient digit of B^(k-1), k = 1 .. n(r) - n(m) + 1, from slots that start at zero.
void ReduceMagnitude(TFGInt& r, const TFGInt& m, std::span<std::int64_t> quotient) {
    TFGInt D;
    FGIntDuplicate(m, D);
    FGIntMakePositive(D);
    const std::int64_t d = r.Digits[0] - m.Digits[0];
    for (std::int64_t i = 0; i < d; ++i) FGIntPushLowDigit(D);
    auto k = static_cast<std::size_t>(d + 1);
    const auto record = [&](std::int64_t c) {
        if (!quotient.empty()) quotient[k] += c;
    };
    TFGInt T;
    while (FGIntCompareMagnitude(r, m) != foSmaller) {
        while (FGIntCompareMagnitude(r, D) != foSmaller) {
            const std::int64_t c = EstimateMultiple(r, D);
            if (c > 0) {
                FGIntDuplicate(D, T);
                FGIntScaleBy(T, c);
                FGIntDecrease(r, T);
                record(c);
                if (FGIntCompareMagnitude(r, T) != foSmaller) {
                    FGIntDecrease(r, T);
                    record(c);
                }
            } else {
                FGIntDecrease(r, D);
                record(1);
            }
        }
        if (FGIntCompareMagnitude(D, m) == foEqual) break;  // then r < |m|
        FGIntDropLowDigit(D);
        --k;
    }
}

// r := |m| - r, taking a negative dividend's remainder into [0, |m|).
void ReflectRemainder(const TFGInt& m, TFGInt& r) {
    TFGInt magnitude;
    FGIntDuplicate(m, magnitude);
    FGIntMakePositive(magnitude);
    TFGInt reflected;
    FGIntDifference(magnitude, r, reflected);
    r = std::move(reflected);
}

// r := a mod m, 0 <= r < |m|, for m != 0.
void EuclideanRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    const TFGIntSign signA = a.Signum;
    FGIntDuplicate(a, r);
    FGIntMakePositive(r);
    if (FGIntCompareMagnitude(a, m) != foSmaller) ReduceMagnitude(r, m, {});
    if (signA == fsNegative && !IsZero(r)) ReflectRemainder(m, r);
    r.Signum = fsPositive;
}

}  // namespace

void FGIntQuotientRemainder(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntQuotientRemainder");
    const TFGIntSign signA = a.Signum;
    const TFGIntSign signM = m.Signum;
    FGIntDuplicate(a, r);
    FGIntMakePositive(r);
    if (FGIntCompareMagnitude(a, m) == foSmaller) {
        FGIntFromDecimalText("0", q);
    } else {
        const std::int64_t positions = a.Digits[0] - m.Digits[0] + 1;
        q.Digits.assign(static_cast<std::size_t>(positions) + 1, 0);
        q.Digits[0] = positions;
        ReduceMagnitude(r, m, q.Digits);
        std::int64_t n = positions;  // the top position stays zero when |a| < |m|*B^(positions-1)
        while (n > 1 && q.Digits[static_cast<std::size_t>(n)] == 0) --n;
        q.Digits.resize(static_cast<std::size_t>(n) + 1);
        q.Digits[0] = n;
    }
    q.Signum = fsPositive;
    if (signA == fsNegative && !IsZero(r)) {
        TFGInt one;
        FGIntFromDecimalText("1", one);
        FGIntSum(q, one, q);
        ReflectRemainder(m, r);
    }
    q.Signum = signA == signM ? fsPositive : fsNegative;
    r.Signum = fsPositive;
}

void FGIntRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntRemainder");
    EuclideanRemainder(a, m, r);
}

void FGIntSquareRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntSquareRemainder");
    TFGInt square;
    FGIntSquareOf(a, square);
    EuclideanRemainder(square, m, r);
}

void FGIntProductRemainder(const TFGInt& a, const TFGInt& b, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntProductRemainder");
    TFGInt product;
    FGIntProduct(a, b, product);
    EuclideanRemainder(product, m, r);
}
