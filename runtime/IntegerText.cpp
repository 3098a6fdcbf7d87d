/*
 * Reads a signed 32-bit integer from decimal text and writes a 64-bit one back, with StrToInt
 * reporting malformed and out-of-range text alike as ConversionError.
 */
#include "IntegerText.h"

#include <limits>

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

std::int32_t StrToInt(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) throw ConversionError(text);
    // Accumulate the magnitude against the limit of its sign; 2^31 itself is allowed when negative.
    const std::int64_t limit =
        negative ? std::int64_t{1} << 31 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw ConversionError(text);
        magnitude = magnitude * 10 + (c - '0');
        // Testing after each digit keeps magnitude within 2^31 before the next multiplication, so
        // a text of any length cannot overflow 64 bits.
        if (magnitude > limit) throw ConversionError(text);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }
