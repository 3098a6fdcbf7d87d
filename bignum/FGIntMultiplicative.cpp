// Full-length multiplication: schoolbook product, squaring with doubled cross products, and
// powers by repeated squaring from the low bit of the exponent upward. No reduction anywhere.
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"

namespace {

using fgint_internal::Constant;
using fgint_internal::kDigitBits;
using fgint_internal::kDigitMask;
using fgint_internal::TrimDigits;

std::uint64_t U(std::int64_t digit) { return static_cast<std::uint64_t>(digit); }
std::int64_t S(std::uint64_t digit) { return static_cast<std::int64_t>(digit); }

// z := x * y, row by row, for z of len(x) + len(y) zero digits.
// t = z[i+j] + x[j]*y[i] + carry <= (2^31 - 1) * (2^31 + 1) < 2^62, so every carry is below 2^31
// and each row's final carry is already a digit; it lands in a slot no earlier row reached.
void MultiplyVV(std::span<const std::int64_t> x, std::span<const std::int64_t> y,
                std::span<std::int64_t> z) {
    for (std::size_t i = 0; i < y.size(); ++i) {
        const std::uint64_t yi = U(y[i]);
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < x.size(); ++j) {
            const std::uint64_t t = U(z[i + j]) + U(x[j]) * yi + carry;
            z[i + j] = S(t & kDigitMask);
            carry = t >> kDigitBits;
        }
        z[x.size() + i] = S(carry);
    }
}

// z := x^2 for z of 2*len(x) zero digits; each cross product x[i]*x[j], i < j, is formed once and
// doubled. 2*x[i]*x[j] <= 2^63 - 2^33 + 2 and a slot and a carry are each below 2^32, so t < 2^64;
// t does reach 2^63 - 1 (six or more digits of 2^31 - 1), so the accumulator is unsigned and the
// shift logical. A carry can reach 2^32 - 1, so the value a row stores in z[n+i] is not yet a
// digit; the next row adds into that slot (its last cross term, or the last row's diagonal) and
// masks it. Only z[2n-1] is final as stored: x^2 < B^(2n).
void SquareV(std::span<const std::int64_t> x, std::span<std::int64_t> z) {
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t xi = U(x[i]);
        std::uint64_t t = U(z[2 * i]) + xi * xi;
        z[2 * i] = S(t & kDigitMask);
        std::uint64_t carry = t >> kDigitBits;
        for (std::size_t j = i + 1; j < n; ++j) {
            t = U(z[i + j]) + ((xi * U(x[j])) << 1) + carry;
            z[i + j] = S(t & kDigitMask);
            carry = t >> kDigitBits;
        }
        z[n + i] = S(carry);
    }
}

std::span<const std::int64_t> DigitsOf(const TFGInt& value) {
    return std::span<const std::int64_t>(value.Digits)
        .subspan(1, static_cast<std::size_t>(value.Digits[0]));
}

// value := count digits of zero, to be filled by a kernel.
std::span<std::int64_t> ClearToDigits(TFGInt& value, std::int64_t count) {
    value.Digits.assign(static_cast<std::size_t>(count) + 1, 0);
    value.Digits[0] = count;
    return std::span<std::int64_t>(value.Digits).subspan(1);
}

// Rejects a^|e| when its digit count could pass std::int32_t. bits(a) * |e| bounds the result's
// bit length from above; it overstates by less than a factor of two, and only results of more
// than 2^30 digits (8 GiB, far beyond any feasible computation) can be rejected wrongly.
// Magnitudes 0 and 1 give one digit for every exponent.
void CheckPowerFits(const TFGInt& a, const TFGInt& e) {
    const std::int64_t n = a.Digits[0];
    if (n == 1 && a.Digits[1] <= 1) return;
    constexpr std::uint64_t kMaxBits =
        std::uint64_t{kDigitBits} * std::numeric_limits<std::int32_t>::max();
    const std::uint64_t bitsA =
        std::uint64_t{kDigitBits} * U(n - 1) + std::bit_width(U(a.Digits[n]));
    // |e| >= 2^62 has more than two digits; kMaxBits / bitsA < 2^36 then.
    const bool fits =
        e.Digits[0] <= 2 &&
        U(e.Digits[1]) + (e.Digits[0] == 2 ? U(e.Digits[2]) << kDigitBits : 0) <= kMaxBits / bitsA;
    if (!fits)
        throw std::length_error(
            "FGIntPower: the result's digit count would not fit a 32-bit count");
}

}  // namespace

void FGIntProduct(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    const std::int64_t length = a.Digits[0] + b.Digits[0];
    MultiplyVV(DigitsOf(a), DigitsOf(b), ClearToDigits(c, length));
    TrimDigits(c.Digits, c.Digits[0]);
    c.Signum = a.Signum == b.Signum ? fsPositive : fsNegative;
}

void FGIntSquareOf(const TFGInt& a, TFGInt& c) {
    SquareV(DigitsOf(a), ClearToDigits(c, 2 * a.Digits[0]));
    TrimDigits(c.Digits, c.Digits[0]);
    c.Signum = fsPositive;
}

void FGIntPower(const TFGInt& a, const TFGInt& e, TFGInt& c) {
    CheckPowerFits(a, e);
    std::string bits;
    FGIntToBinaryText(e, bits);  // most significant first: bits.back() is bit 0
    if (bits.back() == '0')
        c = Constant("1");
    else
        FGIntDuplicate(a, c);
    TFGInt square;
    FGIntDuplicate(a, square);
    TFGInt next;
    for (std::size_t k = bits.size() - 1; k-- > 0;) {
        FGIntSquareOf(square, next);
        std::swap(square, next);
        if (bits[k] == '1') {
            FGIntProduct(c, square, next);
            std::swap(c, next);
        }
    }
}
