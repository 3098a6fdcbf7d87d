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
// The road taken. That unnormalised division is the reference form
// (FGIntQuotientRemainderReference): it forms T anew for every pass and a small top digit costs
// dozens of passes. The public routines divide by Knuth's algorithm D instead, on the same digits:
// both operands are shifted left until the divisor's top digit has bit 30 set, so that the
// two-digit estimate
//
//     qhat = floor((u[j+n]*B + u[j+n-1]) / v[n-1]),   v[n-1] >= B/2,
//
// is at most two too large; the test against v[n-2] removes nearly every overshoot, and the rare
// one left is repaired by adding v back once. Quotient and remainder are the same integers, so
// every result, sign and normal form is the reference's.
//
// Everything here is variable-time; nothing secret passes through it.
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

constexpr std::int64_t kDigitMask = 0x7FFFFFFF;  // 2^31 - 1
constexpr std::int64_t kBase = std::int64_t{1} << 31;

using fgint_internal::IsZero;

void RejectZeroDivisor(const TFGInt& m, const char* operation) {
    if (IsZero(m)) throw std::domain_error(std::string(operation) + ": division by zero");
}

// ---- The reference: unnormalised long division ----

// The estimate c <= r / D of the essay above; needs D <= r < B*D.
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

// ---- The road taken: Knuth's algorithm D ----

// value := digits[0 .. n) trimmed of zero top digits, positive.
void AssignDigits(const std::int64_t* digits, std::size_t n, TFGInt& value) {
    while (n > 1 && digits[n - 1] == 0) --n;
    value.Digits.resize(n + 1);
    value.Digits[0] = static_cast<std::int64_t>(n);
    std::copy(digits, digits + n, value.Digits.begin() + 1);
    value.Signum = fsPositive;
}

// q := |a| div |m| (when q is given) and r := |a| mod |m|, both positive, for |a| >= |m| > 0.
void DivideMagnitudes(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r) {
    const auto nu = static_cast<std::size_t>(a.Digits[0]);
    const auto nv = static_cast<std::size_t>(m.Digits[0]);
    const std::int64_t* u = a.Digits.data() + 1;
    const std::int64_t* v = m.Digits.data() + 1;
    std::vector<std::int64_t> quotient(q != nullptr ? nu - nv + 1 : 0);

    if (nv == 1) {  // short division: rest*B + u[i] < 2^62
        const std::int64_t divisor = v[0];
        std::int64_t rest = 0;
        for (std::size_t i = nu; i-- > 0;) {
            const std::int64_t t = (rest << 31) | u[i];
            if (q != nullptr) quotient[i] = t / divisor;
            rest = t % divisor;
        }
        if (q != nullptr) AssignDigits(quotient.data(), quotient.size(), *q);
        AssignDigits(&rest, 1, r);
        return;
    }

    // Normalise: shift so that the divisor's top digit has bit 30 set.
    const int shift = 31 - std::bit_width(static_cast<std::uint64_t>(v[nv - 1]));
    std::vector<std::int64_t> vn(nv), un(nu + 1);
    for (std::size_t i = nv; i-- > 0;)
        vn[i] = ((v[i] << shift) | (i > 0 ? v[i - 1] >> (31 - shift) : 0)) & kDigitMask;
    un[nu] = u[nu - 1] >> (31 - shift);
    for (std::size_t i = nu; i-- > 0;)
        un[i] = ((u[i] << shift) | (i > 0 ? u[i - 1] >> (31 - shift) : 0)) & kDigitMask;

    const std::int64_t top = vn[nv - 1];
    const std::int64_t second = vn[nv - 2];
    for (std::size_t j = nu - nv + 1; j-- > 0;) {
        // qhat <= true digit + 2; after the test against the second digit it is at most one too
        // large. qhat*second < 2^32 * 2^31 and rhat*B + un < 2^62 while rhat < B.
        const std::int64_t numerator = (un[j + nv] << 31) | un[j + nv - 1];
        std::int64_t qhat = numerator / top;
        std::int64_t rhat = numerator % top;
        while (qhat >= kBase || qhat * second > ((rhat << 31) | un[j + nv - 2])) {
            --qhat;
            rhat += top;
            if (rhat >= kBase) break;
        }
        // un[j .. j+nv] -= qhat * vn; a digit product plus a carry stays below 2^62 + 2^31.
        std::int64_t carry = 0;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < nv; ++i) {
            const std::int64_t product = qhat * vn[i] + carry;
            carry = product >> 31;
            const std::int64_t t = un[i + j] - (product & kDigitMask) - borrow;
            un[i + j] = t & kDigitMask;
            borrow = t < 0 ? 1 : 0;
        }
        const std::int64_t t = un[j + nv] - carry - borrow;
        un[j + nv] = t & kDigitMask;
        if (t < 0) {  // qhat was one too large: add vn back once
            --qhat;
            std::int64_t sum = 0;
            for (std::size_t i = 0; i < nv; ++i) {
                sum += un[i + j] + vn[i];
                un[i + j] = sum & kDigitMask;
                sum >>= 31;
            }
            un[j + nv] = (un[j + nv] + sum) & kDigitMask;
        }
        if (q != nullptr) quotient[j] = qhat;
    }

    if (q != nullptr) AssignDigits(quotient.data(), quotient.size(), *q);
    for (std::size_t i = 0; i < nv; ++i)  // unnormalise the remainder
        un[i] = (un[i] >> shift) | ((un[i + 1] << (31 - shift)) & kDigitMask);
    AssignDigits(un.data(), nv, r);
}

// ---- Signs, shared by both roads ----

// r := |m| - r, taking a negative dividend's remainder into [0, |m|).
void ReflectRemainder(const TFGInt& m, TFGInt& r) {
    TFGInt magnitude;
    FGIntDuplicate(m, magnitude);
    FGIntMakePositive(magnitude);
    TFGInt reflected;
    FGIntDifference(magnitude, r, reflected);
    r = std::move(reflected);
}

// Gives the magnitudes' quotient q (when given) and remainder r the signs of Euclidean division.
void ApplyEuclideanSigns(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r) {
    const TFGIntSign signA = a.Signum;
    if (q != nullptr) q->Signum = fsPositive;
    if (signA == fsNegative && !IsZero(r)) {
        if (q != nullptr) {
            TFGInt one;
            FGIntFromDecimalText("1", one);
            FGIntSum(*q, one, *q);
        }
        ReflectRemainder(m, r);
    }
    if (q != nullptr) q->Signum = signA == m.Signum ? fsPositive : fsNegative;
    r.Signum = fsPositive;
}

// q (when given) and r of Euclidean division, by Knuth's algorithm D.
void Divide(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r) {
    if (FGIntCompareMagnitude(a, m) == foSmaller) {
        if (q != nullptr) FGIntFromDecimalText("0", *q);
        FGIntDuplicate(a, r);
        r.Signum = fsPositive;
    } else {
        DivideMagnitudes(a, m, q, r);
    }
    ApplyEuclideanSigns(a, m, q, r);
}

}  // namespace

void FGIntQuotientRemainderReference(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntQuotientRemainderReference");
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
    ApplyEuclideanSigns(a, m, &q, r);
}

void FGIntQuotientRemainder(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntQuotientRemainder");
    Divide(a, m, &q, r);
}

void FGIntRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntRemainder");
    Divide(a, m, nullptr, r);
}

void FGIntSquareRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntSquareRemainder");
    TFGInt square;
    FGIntSquareOf(a, square);
    Divide(square, m, nullptr, r);
}

void FGIntProductRemainder(const TFGInt& a, const TFGInt& b, const TFGInt& m, TFGInt& r) {
    RejectZeroDivisor(m, "FGIntProductRemainder");
    TFGInt product;
    FGIntProduct(a, b, product);
    Divide(product, m, nullptr, r);
}
