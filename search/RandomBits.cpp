/*
 * Draws uniform numbers from a byte stream by rejection: a value outside the accepted range is
 * thrown away and fresh bytes are taken, so the bytes used per draw vary.
 */
#include "RandomBits.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "FGInt.h"

std::uint64_t DrawBelow(std::uint64_t bound, TRandomBits& bits) {
    if (bound == 0) throw std::domain_error("DrawBelow: the bound must be at least 1");
    // The largest multiple of bound that a word holds ends the accepted words.
    const std::uint64_t rejectFrom = std::numeric_limits<std::uint64_t>::max() -
                                     std::numeric_limits<std::uint64_t>::max() % bound;
    for (;;) {
        std::uint8_t bytes[8];
        bits.Fill(bytes, sizeof bytes);
        std::uint64_t word = 0;
        for (const std::uint8_t byte : bytes) word = (word << 8) | byte;
        // For bound 10, rejectFrom is 18446744073709551610: the six words from there up are
        // redrawn, leaving each remainder equally many words.
        if (word < rejectFrom) return word % bound;
    }
}

void DrawBetween(const TFGInt& low, const TFGInt& high, TRandomBits& bits, TFGInt& value) {
    TFGInt span;
    FGIntDifference(high, low, span);  // high - low: draws lie in [0, span]
    // The magnitude test lets low = high through, whatever sign the zero span carries.
    if (span.Signum == fsNegative && FGIntCompareMagnitude(low, high) == foLarger)
        throw std::domain_error("DrawBetween: low must not exceed high");
    const std::int64_t spanBits = FGIntBitLength(span);
    const auto byteCount = static_cast<std::size_t>((spanBits + 7) / 8);
    const int unusedBits = static_cast<int>(8 * byteCount - spanBits);
    std::vector<std::uint8_t> bytes(byteCount);
    TFGInt offset;
    do {
        if (byteCount > 0) {
            bits.Fill(bytes.data(), byteCount);
            // Byte 0 is the most significant. A span of 1000 has 10 bits: two bytes, mask 0x03,
            // offsets up to 1023, and 1001 to 1023 are redrawn.
            bytes[0] &= static_cast<std::uint8_t>(0xFF >> unusedBits);
        }
        FGIntFromBigEndianBytes(bytes, offset);
    } while (FGIntCompareMagnitude(offset, span) == foLarger);
    FGIntSum(low, offset, value);
}
