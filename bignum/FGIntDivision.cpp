// Euclidean division: a = q*m + r with 0 <= r < |m| for every sign combination.
//
// The road taken. The reference form (FGIntQuotientRemainderReference, FGIntReference.cpp, where
// the argument for it stands) is unnormalised schoolbook division: it forms a multiple of the
// divisor anew for every pass, and a small top digit costs dozens of passes. The public routines
// divide by Knuth's algorithm D instead, on the same digits: both operands are shifted left until
// the divisor's top digit has bit 30 set, so that the two-digit estimate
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

namespace {

using fgint_internal::ApplyEuclideanSigns;
using fgint_internal::Constant;
using fgint_internal::IsZero;
using fgint_internal::kDigitBase;
using fgint_internal::kDigitMask;
using fgint_internal::RejectZeroDivisor;
using fgint_internal::TrimDigits;

// value := digits[0 .. n) trimmed of zero top digits, positive.
void AssignDigits(const std::int64_t* digits, std::size_t n, TFGInt& value) {
    value.Digits.resize(n + 1);
    std::copy(digits, digits + n, value.Digits.begin() + 1);
    TrimDigits(value.Digits, static_cast<std::int64_t>(n));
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
        while (qhat >= kDigitBase || qhat * second > ((rhat << 31) | un[j + nv - 2])) {
            --qhat;
            rhat += top;
            if (rhat >= kDigitBase) break;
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

// r := |m| - r, taking a negative dividend's remainder into [0, |m|).
void ReflectRemainder(const TFGInt& m, TFGInt& r) {
    TFGInt magnitude;
    FGIntDuplicate(m, magnitude);
    FGIntMakePositive(magnitude);
    TFGInt reflected;
    FGIntDifference(magnitude, r, reflected);
    r = std::move(reflected);
}

// q (when given) and r of Euclidean division, by Knuth's algorithm D.
void Divide(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r) {
    if (FGIntCompareMagnitude(a, m) == foSmaller) {
        if (q != nullptr) *q = Constant("0");
        FGIntDuplicate(a, r);
        r.Signum = fsPositive;
    } else {
        DivideMagnitudes(a, m, q, r);
    }
    ApplyEuclideanSigns(a, m, q, r);
}

}  // namespace

namespace fgint_internal {

void RejectZeroDivisor(const TFGInt& m, const char* operation) {
    if (IsZero(m)) throw std::domain_error(std::string(operation) + ": division by zero");
}

void ApplyEuclideanSigns(const TFGInt& a, const TFGInt& m, TFGInt* q, TFGInt& r) {
    const TFGIntSign signA = a.Signum;
    if (q != nullptr) q->Signum = fsPositive;
    if (signA == fsNegative && !IsZero(r)) {
        if (q != nullptr) FGIntSum(*q, Constant("1"), *q);
        ReflectRemainder(m, r);
    }
    if (q != nullptr) q->Signum = signA == m.Signum ? fsPositive : fsNegative;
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
