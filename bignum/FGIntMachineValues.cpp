// Values to and from machine words and big-endian bytes: how the command line's random bytes and
// its output formats meet the unit, without a detour through decimal text; the bit length and the
// powers of two.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntLimbConversion.h"

using fgint_internal::kDigitBits;
using fgint_internal::kDigitMask;

// The loop body runs before its test, so zero still gets one digit: Digits becomes {1, 0}. The
// largest word, 2^64 - 1, takes three digits, the top one being 3.
void FGIntFromUInt64(std::uint64_t word, TFGInt& value) {
    value.Signum = fsPositive;
    value.Digits.assign(1, 0);
    do {
        value.Digits.push_back(static_cast<std::int64_t>(word & kDigitMask));
        word >>= kDigitBits;
    } while (word != 0);
    value.Digits[0] = static_cast<std::int64_t>(value.Digits.size() - 1);
}

// The sign is not looked at: a negative value yields its magnitude. When the result is false, word
// keeps its old content.
bool FGIntToUInt64(const TFGInt& value, std::uint64_t& word) {
    const std::int64_t count = value.Digits[0];
    if (count > 3 || (count == 3 && value.Digits[3] >= 4)) return false;  // 2^62 * 4 = 2^64
    std::uint64_t result = 0;
    for (std::int64_t i = count; i >= 1; --i)
        result = (result << kDigitBits) | static_cast<std::uint64_t>(value.Digits[i]);
    word = result;
    return true;
}

void FGIntFromBigEndianBytes(const std::vector<std::uint8_t>& bytes, TFGInt& value) {
    std::vector<std::int64_t> digits(1, 0);
    std::uint64_t pending = 0;
    int pendingBits = 0;
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
        // At most 30 bits wait here before a byte is added, so pending stays below 2^38 and one
        // byte completes at most one digit.
        pending |= std::uint64_t{*byte} << pendingBits;
        pendingBits += 8;
        if (pendingBits >= kDigitBits) {
            digits.push_back(static_cast<std::int64_t>(pending & kDigitMask));
            pending >>= kDigitBits;
            pendingBits -= kDigitBits;
        }
    }
    // Pushed even when no bits are left, so empty input still has a digit, 0. Four bytes FF give
    // the digits 2^31 - 1 and 1.
    digits.push_back(static_cast<std::int64_t>(pending));
    fgint_internal::TrimDigits(digits, static_cast<std::int64_t>(digits.size() - 1));
    value.Signum = fsPositive;
    value.Digits = std::move(digits);
}

void FGIntToBigEndianBytes(const TFGInt& value, std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> low;  // least significant first while collecting
    std::uint64_t pending = 0;
    int pendingBits = 0;
    for (std::int64_t i = 1; i <= value.Digits[0]; ++i) {
        pending |= static_cast<std::uint64_t>(value.Digits[i]) << pendingBits;
        // Up to 7 bits carry over between digits: the first digit yields 3 bytes and leaves 7
        // bits, the second then yields 4 and leaves 6.
        for (pendingBits += kDigitBits; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
            low.push_back(static_cast<std::uint8_t>(pending));
    }
    low.push_back(static_cast<std::uint8_t>(pending));
    while (low.size() > 1 && low.back() == 0) low.pop_back();
    bytes.assign(low.rbegin(), low.rend());
}

std::int64_t FGIntBitLength(const TFGInt& a) {
    const auto n = static_cast<std::size_t>(a.Digits[0]);
    const auto top = static_cast<std::uint64_t>(a.Digits[n]);
    // Needs at least one digit and a nonzero top digit, except for zero itself, which gives 0. For
    // 2^31 the digits are 0 and 1, hence 31 + 1 = 32.
    return 31 * static_cast<std::int64_t>(n - 1) + std::bit_width(top);
}

void FGIntToUInt64Words(const TFGInt& value, std::vector<std::uint64_t>& words) {
    // The minimum of 1 gives zero one word; the sign is dropped.
    fgint_limbs::ToLimbs(value, 1, words);
}

void FGIntPowerOfTwo(std::int64_t bits, TFGInt& value) {
    if (bits < 0) throw std::domain_error("FGIntPowerOfTwo: the exponent must not be negative");
    const std::int64_t top = bits / kDigitBits;
    // Two extra slots: the count and the digit holding the set bit. For bits = 64, top is 2, so
    // the count is 3 and Digits[3] = 1 << 2 = 4.
    std::vector<std::int64_t> digits(static_cast<std::size_t>(top) + 2, 0);
    digits[0] = top + 1;
    digits[static_cast<std::size_t>(top) + 1] = std::int64_t{1} << (bits % kDigitBits);
    value.Signum = fsPositive;
    value.Digits = std::move(digits);
}
