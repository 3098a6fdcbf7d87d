/*
 * Turns a flat byte buffer into big integers and bounded numbers for fuzz targets, and prints the
 * operands in use when a check fails. Reads share one cursor that only moves forward, so their
 * order is itself the input format: reordering them changes what saved inputs mean. Noted operands
 * sit in a file-level list that ReportFinding prints before aborting, so a target must note them
 * before checking them.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;
constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;

// How an operand's digits are drawn (bits 1-2 of its second header byte).
enum DigitFill { kRawDigits = 0, kSpecialDigits = 1, kAllOnes = 2, kRepeatedDigit = 3 };

// Bits of the second header byte beside the sign (bit 0) and the fill; the seed corpus leaves
// them clear.
constexpr std::uint8_t kLongCount = 0x20;
constexpr std::uint8_t kGeneratedBytes = 0x40;

// splitmix64: bytes for the digits of a long operand from an eight-byte seed.
std::vector<std::uint8_t> GeneratedBytes(std::uint64_t seed, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The last block is cut short when count is not a multiple of 8: for 12 bytes, the second
    // value gives only its low four.
    for (std::size_t i = 0; i < count; i += 8) {
        std::uint64_t z = (seed += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        z ^= z >> 31;
        for (std::size_t j = i; j < std::min(count, i + 8); ++j, z >>= 8)
            bytes[j] = static_cast<std::uint8_t>(z);
    }
    return bytes;
}

}  // namespace

std::uint8_t FuzzInput::Byte() { return position_ < size_ ? data_[position_++] : 0; }

std::uint64_t FuzzInput::Bytes(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{Byte()} << (8 * i);
    return value;
}

std::int64_t FuzzInput::NumberIn(std::int64_t low, std::int64_t high) {
    const std::array<std::int64_t, 8> boundaries = {
        low, low + 1, high - 1, high, kTwoTo31 - 1, kTwoTo31, kTwoTo31 + 1, kTwoTo32 - 1};
    const std::uint8_t selector = Byte();
    if (selector < 2 * boundaries.size()) {
        const std::int64_t pick = boundaries[selector % boundaries.size()];
        // A fixed value near 2^31 or 2^32 may lie outside the range, as does low + 1 when low
        // equals high; the arbitrary value below then serves. An exhausted input gives selector 0,
        // hence low.
        if (pick >= low && pick <= high) return pick;
    }
    const auto span = static_cast<std::uint64_t>(high - low) + 1;  // high - low < 2^63 here
    return low + static_cast<std::int64_t>(Bytes(8) % span);
}

std::int64_t FuzzInput::NextDigit(int fill, std::int64_t repeated) {
    switch (fill) {
    case kRawDigits: return static_cast<std::int64_t>(Bytes(4)) & kDigitMask;
    case kSpecialDigits: {  // small digits (small moduli with square factors), or edges of the
                            // range
        const std::uint8_t b = Byte();
        const std::array<std::int64_t, 4> edges = {
            std::int64_t{1} << 30, (std::int64_t{1} << 30) - 1, kDigitMask - 1, kDigitMask};
        // A byte below 128 is the digit itself; others select an edge, so 130 gives edges[2],
        // kDigitMask - 1.
        return b < 128 ? b : edges[b % edges.size()];
    }
    case kAllOnes: return kDigitMask;
    default: return repeated;
    }
}

int FuzzInput::LogUniformCount(int maxCount) {
    const int bits = std::bit_width(static_cast<unsigned>(maxCount));
    const int length = 1 + Byte() % bits;  // the count's bit length
    // For maxCount 100 the length is 1 to 7; length 7 gives 64 plus 0 to 63, which can pass 100,
    // hence the cap. maxCount must be at least 1, or the modulo by bits divides by zero.
    const int count = (1 << (length - 1)) + static_cast<int>(Bytes(2) % (1u << (length - 1)));
    return std::min(count, maxCount);
}

TFGInt FuzzInput::Operand(int maxDigits, bool allowNegative, int maxLongDigits) {
    int count = 1 + Byte() % maxDigits;
    const std::uint8_t flags = Byte();
    if ((flags & kLongCount) != 0 && maxLongDigits > maxDigits)
        count = LogUniformCount(maxLongDigits);
    const int fill = (flags >> 1) & 3;
    const std::int64_t repeated =
        fill == kRepeatedDigit ? static_cast<std::int64_t>(Bytes(4)) & kDigitMask : 0;

    TFGInt value;
    value.Signum = allowNegative && (flags & 1) ? fsNegative : fsPositive;
    value.Digits.assign(1, 0);
    if ((flags & kGeneratedBytes) != 0) {
        // NextDigit takes at most four bytes, so the second reader never runs dry.
        const std::vector<std::uint8_t> bytes =
            GeneratedBytes(Bytes(8), 4 * static_cast<std::size_t>(count));
        FuzzInput generated(bytes.data(), bytes.size());
        for (int i = 0; i < count; ++i) value.Digits.push_back(generated.NextDigit(fill, repeated));
    } else {
        for (int i = 0; i < count; ++i) value.Digits.push_back(NextDigit(fill, repeated));
    }
    // Element 0 holds the digit count, and the lowest digit comes next. One digit always stays:
    // {0, 5, 0, 0} becomes {1, 5}, and zero is {1, 0}.
    std::size_t n = value.Digits.size() - 1;
    while (n > 1 && value.Digits[n] == 0) --n;  // normal form: no zero top digit
    value.Digits.resize(n + 1);
    value.Digits[0] = static_cast<std::int64_t>(n);
    return value;
}

namespace {
// Names are kept as bare pointers, so they must stay valid until the list is cleared.
std::vector<std::pair<const char*, TFGInt>> notedOperands;
}  // namespace

void ClearNotedOperands() { notedOperands.clear(); }

void NoteOperand(const char* name, const TFGInt& value) { notedOperands.emplace_back(name, value); }

void ReportFinding(std::string_view context, const std::string& detail) {
    std::fprintf(stderr, "\n==== FINDING in %.*s\n     %s\n", static_cast<int>(context.size()),
                 context.data(), detail.c_str());
    for (const auto& [name, value] : notedOperands) {
        const std::string decimal =
            CheckNormalForm(value) ? ToMpz(value).get_str() : "(not in normal form)";
        std::fprintf(stderr, "     %s = %s %s\n", name, decimal.c_str(), Describe(value).c_str());
    }
    std::abort();
}

bool Identical(const TFGInt& a, const TFGInt& b) {
    return a.Signum == b.Signum && a.Digits == b.Digits;
}

mpz_class MagnitudeOfElements(const TFGInt& value) {
    mpz_class sum = 0;
    // Runs from the top element down, leaving out the count in element 0. Adding lets an oversized
    // element carry upwards: {2, 2^31, 1} gives 2^32.
    for (std::size_t i = value.Digits.size(); i-- > 1;) {
        sum <<= 31;
        sum += static_cast<long>(value.Digits[i]);  // long is 64 bits on the platforms we build on
    }
    return sum;
}
