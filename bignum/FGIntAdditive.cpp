// Comparison of magnitudes, signed addition and subtraction, and in-place magnitude addition and
// subtraction. The signed routines reduce to two cases over magnitudes: equal signs add, different
// signs subtract the smaller magnitude from the larger.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FGInt.h"
#include "FGIntInternal.h"

namespace {

using fgint_internal::kDigitBase;
using fgint_internal::kDigitMask;
using fgint_internal::TrimDigits;

// Kernels on digit arrays x[0..n-1], least significant first. z may be the same array as x or y:
// each step reads its inputs before it writes z[i].

// z := x + y + carry over n digits, carry in {0, 1}; returns the carry out.
std::int64_t AddVV(std::int64_t* z, const std::int64_t* x, const std::int64_t* y, std::int64_t n,
                   std::int64_t carry = 0) {
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = x[i] + y[i] + carry;  // < 2^32
        z[i] = t & kDigitMask;
        carry = t >> 31;
    }
    return carry;
}

// z := x + carry over n digits; returns the carry out.
std::int64_t AddVW(std::int64_t* z, const std::int64_t* x, std::int64_t n, std::int64_t carry) {
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = x[i] + carry;
        z[i] = t & kDigitMask;
        carry = t >> 31;
    }
    return carry;
}

// z := x - y + borrow over n digits, borrow in {0, -1}; returns the borrow out.
std::int64_t SubVV(std::int64_t* z, const std::int64_t* x, const std::int64_t* y, std::int64_t n) {
    std::int64_t borrow = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = x[i] + kDigitBase - y[i] + borrow;  // in 1 .. 2^32 - 1
        z[i] = t & kDigitMask;
        borrow = t >= kDigitBase ? 0 : -1;
    }
    return borrow;
}

// z := x + borrow over n digits; returns the borrow out.
std::int64_t SubVW(std::int64_t* z, const std::int64_t* x, std::int64_t n, std::int64_t borrow) {
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = x[i] + kDigitBase + borrow;
        z[i] = t & kDigitMask;
        borrow = t >= kDigitBase ? 0 : -1;
    }
    return borrow;
}

TFGIntSign Opposite(TFGIntSign sign) { return sign == fsNegative ? fsPositive : fsNegative; }

// c := a + b with the operands' signs given apart from the values, so that a difference need not
// touch b. Any of a, b, c may be the same value: counts and signs are read first, pointers taken
// after c is sized.
void SignedSum(const TFGInt& a, TFGIntSign signA, const TFGInt& b, TFGIntSign signB, TFGInt& c) {
    const std::int64_t na = a.Digits[0];
    const std::int64_t nb = b.Digits[0];
    if (na < nb) return SignedSum(b, signB, a, signA, c);

    if (signA == signB) {
        c.Digits.resize(static_cast<std::size_t>(na) + 2);
        std::int64_t* z = c.Digits.data() + 1;
        const std::int64_t carry = AddVV(z, a.Digits.data() + 1, b.Digits.data() + 1, nb);
        z[na] = AddVW(z + nb, a.Digits.data() + 1 + nb, na - nb, carry);
        c.Signum = signA;
        TrimDigits(c.Digits, na + 1);
        return;
    }

    // |b| > |a| is possible only with equal counts, so at most one exchange takes place.
    if (FGIntCompareMagnitude(b, a) == foLarger) return SignedSum(b, signB, a, signA, c);
    c.Digits.resize(static_cast<std::size_t>(na) + 1);
    std::int64_t* z = c.Digits.data() + 1;
    const std::int64_t borrow = SubVV(z, a.Digits.data() + 1, b.Digits.data() + 1, nb);
    SubVW(z + nb, a.Digits.data() + 1 + nb, na - nb, borrow);  // |a| >= |b|: no borrow out
    c.Signum = signA;  // equal magnitudes give zero with a's sign
    TrimDigits(c.Digits, na);
}

}  // namespace

TFGIntOrder FGIntCompareMagnitude(const TFGInt& a, const TFGInt& b) {
    const std::int64_t na = a.Digits[0];
    const std::int64_t nb = b.Digits[0];
    if (na != nb) return na > nb ? foLarger : foSmaller;
    std::int64_t i = na;
    while (i > 1 && a.Digits[i] == b.Digits[i]) --i;
    if (a.Digits[i] == b.Digits[i]) return foEqual;
    return a.Digits[i] < b.Digits[i] ? foSmaller : foLarger;
}

void FGIntSum(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    SignedSum(a, a.Signum, b, b.Signum, c);
}

void FGIntDifference(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    SignedSum(a, a.Signum, b, Opposite(b.Signum), c);
}

void FGIntIncrease(TFGInt& a, const TFGInt& b) {
    const std::int64_t nb = b.Digits[0];
    // A shorter a is widened with zero digits first, so that |a| + |b| still comes out.
    if (a.Digits[0] < nb) {
        a.Digits.resize(static_cast<std::size_t>(nb) + 1, 0);
        a.Digits[0] = nb;
    }
    const std::int64_t na = a.Digits[0];
    std::int64_t* x = a.Digits.data() + 1;
    std::int64_t carry = AddVV(x, x, b.Digits.data() + 1, nb);
    carry = AddVW(x + nb, x + nb, na - nb, carry);
    if (carry != 0) {
        a.Digits.push_back(carry);
        a.Digits[0] = na + 1;
    }
}

void FGIntDecrease(TFGInt& a, const TFGInt& b) {
    const std::int64_t na = a.Digits[0];
    const std::int64_t nb = b.Digits[0];
    if (nb > na) throw std::domain_error("FGIntDecrease: |b| exceeds |a|");
    std::int64_t* x = a.Digits.data() + 1;
    std::int64_t borrow = SubVV(x, x, b.Digits.data() + 1, nb);
    borrow = SubVW(x + nb, x + nb, na - nb, borrow);
    if (borrow != 0) {
        // |a| < |b|: x now holds |a| - |b| + 2^(31*na); adding |b| back restores |a|.
        AddVW(x + nb, x + nb, na - nb, AddVV(x, x, b.Digits.data() + 1, nb));
        throw std::domain_error("FGIntDecrease: |b| exceeds |a|");
    }
    TrimDigits(a.Digits, na);
}
