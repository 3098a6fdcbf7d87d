#include "FGIntLimbConversion.h"

#include <algorithm>
#include <cstdint>

namespace fgint_limbs {

namespace {

constexpr int kDigitBits = 31;
constexpr Limb kDigitMask = 0x7FFFFFFF;

}  // namespace

std::size_t ToLimbs(const TFGInt& value, Limb* limbs) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    const std::int64_t* const digits = value.Digits.data() + 1;
    Limb pending = 0;  // the low `count` bits of the next limb, count < 64
    int count = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto digit = static_cast<Limb>(digits[i]);
        pending |= digit << count;
        if (count + kDigitBits < 64) {
            count += kDigitBits;
        } else {  // count >= 33: the digit's top count - 33 bits start the next limb
            limbs[j++] = pending;
            pending = digit >> (64 - count);
            count -= 64 - kDigitBits;
        }
    }
    if (count > 0) limbs[j++] = pending;
    // 31 bits a digit leave the top limb empty now and then (a 256-bit value has 9 digits).
    while (j > 1 && limbs[j - 1] == 0) --j;
    return j;
}

void ToLimbs(const TFGInt& value, std::size_t minimum, Limbs& limbs) {
    limbs.assign(std::max(minimum, LimbCountOf(value)), 0);
    limbs.resize(std::max(minimum, ToLimbs(value, limbs.data())));
}

void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value) {
    value.Digits.resize((64 * count + kDigitBits - 1) / kDigitBits + 1);
    std::int64_t* const digits = value.Digits.data();
    std::size_t i = 1;
    Limb pending = 0;  // the low `bits` bits of the next digit, bits < 31
    int bits = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const Limb limb = limbs[j];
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
    if (bits > 0) digits[i++] = static_cast<std::int64_t>(pending);
    std::size_t top = i - 1;
    while (top > 1 && digits[top] == 0) --top;
    value.Digits.resize(top + 1);
    value.Digits[0] = static_cast<std::int64_t>(top);
    value.Signum = fsPositive;
}

}  // namespace fgint_limbs
