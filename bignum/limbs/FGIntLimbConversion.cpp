#include "FGIntLimbConversion.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "FGIntInternal.h"

namespace fgint_limbs {

namespace {

// The two forms line up every 1984 bits: a block of 64 digits is 31 limbs. Within a block,
// limb J starts at bit s = 64J mod 31 of digit 64J / 31 and takes that digit's upper bits, the
// next two digits and, for s = 30, the low bit of a third; digit I starts at bit s = 31I mod 64
// of limb 31I / 64 and takes its low bits from the limb above when s > 33. Whole blocks are
// repacked by unrolled code with those shifts fixed, the last, partial one word by word.
using fgint_internal::kDigitBits;
constexpr auto kDigitMask = static_cast<Limb>(fgint_internal::kDigitMask);
constexpr std::size_t kBlockDigits = 64;
constexpr std::size_t kBlockLimbs = 31;

Limb U(std::int64_t digit) { return static_cast<Limb>(digit); }

template <std::size_t kJ>
Limb PackLimb(const std::int64_t* d) {
    constexpr std::size_t i = 64 * kJ / kDigitBits;
    constexpr int s = 64 * kJ % kDigitBits;
    Limb limb =
        (U(d[i]) >> s) | (U(d[i + 1]) << (kDigitBits - s)) | (U(d[i + 2]) << (2 * kDigitBits - s));
    if constexpr (s == 30) limb |= U(d[i + 3]) << 63;
    return limb;
}

template <std::size_t... kJ>
void PackBlock(const std::int64_t* d, Limb* limbs, std::index_sequence<kJ...>) {
    ((limbs[kJ] = PackLimb<kJ>(d)), ...);
}

// limbs[0, ceil(31t / 64)) from the t digits d[0, t), digit by digit: a short road for the
// last, partial block, whose loop the branch predictor learns.
void PackDigits(const std::int64_t* d, std::size_t t, Limb* limbs) {
    Limb pending = 0;  // the low `count` bits of the next limb, count < 64
    int count = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < t; ++i) {
        const Limb digit = U(d[i]);
        pending |= digit << count;
        if (count + kDigitBits < 64) {
            count += kDigitBits;
        } else {  // count >= 33: the digit's top count - 33 bits start the next limb
            limbs[j++] = pending;
            pending = digit >> (64 - count);
            count -= 64 - kDigitBits;
        }
    }
    if (count > 0) limbs[j] = pending;
}

template <std::size_t kI>
std::int64_t UnpackDigit(const Limb* x) {
    constexpr std::size_t j = kDigitBits * kI / 64;
    constexpr int s = kDigitBits * kI % 64;
    Limb digit = x[j] >> s;
    if constexpr (s > 64 - kDigitBits) digit |= x[j + 1] << (64 - s);
    return static_cast<std::int64_t>(digit & kDigitMask);
}

template <std::size_t... kI>
void UnpackBlock(const Limb* x, std::int64_t* digits, std::index_sequence<kI...>) {
    ((digits[kI] = UnpackDigit<kI>(x)), ...);
}

// digits[0, ceil(64m / 31)) from the m limbs x[0, m), limb by limb (as PackDigits).
void UnpackLimbs(const Limb* x, std::size_t m, std::int64_t* digits) {
    std::size_t i = 0;
    Limb pending = 0;  // the low `bits` bits of the next digit, bits < 31
    int bits = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const Limb limb = x[j];
        digits[i++] = static_cast<std::int64_t>((pending | (limb << bits)) & kDigitMask);
        Limb rest = limb >> (kDigitBits - bits);  // 33 + bits of the limb are left
        int left = 64 - kDigitBits + bits;
        for (; left >= kDigitBits; left -= kDigitBits) {
            digits[i++] = static_cast<std::int64_t>(rest & kDigitMask);
            rest >>= kDigitBits;
        }
        pending = rest;
        bits = left;
    }
    if (bits > 0) digits[i] = static_cast<std::int64_t>(pending);
}

}  // namespace

std::size_t ToLimbs(const TFGInt& value, Limb* limbs) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    const std::int64_t* d = value.Digits.data() + 1;
    std::size_t i = 0, j = 0;
    for (; i + kBlockDigits <= n; i += kBlockDigits, j += kBlockLimbs)
        PackBlock(d + i, limbs + j, std::make_index_sequence<kBlockLimbs>());
    if (i < n) PackDigits(d + i, n - i, limbs + j);
    // 31 bits a digit leave the top limb empty now and then (a 256-bit value has 9 digits).
    std::size_t count = LimbCountOf(value);
    while (count > 1 && limbs[count - 1] == 0) --count;
    return count;
}

void ToLimbs(const TFGInt& value, std::size_t minimum, Limbs& limbs) {
    limbs.assign(std::max(minimum, LimbCountOf(value)), 0);
    limbs.resize(std::max(minimum, ToLimbs(value, limbs.data())));
}

void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value) {
    const std::size_t n = (64 * count + kDigitBits - 1) / kDigitBits;
    value.Digits.resize(n + 1);
    std::int64_t* const digits = value.Digits.data() + 1;
    std::size_t i = 0, j = 0;
    for (; j + kBlockLimbs <= count; i += kBlockDigits, j += kBlockLimbs)
        UnpackBlock(limbs + j, digits + i, std::make_index_sequence<kBlockDigits>());
    if (j < count) UnpackLimbs(limbs + j, count - j, digits + i);
    fgint_internal::TrimDigits(value.Digits, static_cast<std::int64_t>(n));
    value.Signum = fsPositive;
}

}  // namespace fgint_limbs
