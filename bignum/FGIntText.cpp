// Decimal and binary text. The decimal reader cuts the text into base-10^9 chunks and builds
// the value from them by Horner's rule; the writer divides by 10^9 once per group of nine
// decimal digits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"

namespace {

constexpr std::int64_t kChunkBase = 1000000000;  // 10^9
constexpr std::size_t kChunkLength = 9;
using fgint_internal::kDigitBits;
using fgint_internal::kDigitMask;
using fgint_internal::TrimDigits;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of one to nine decimal digits; anything else is rejected for the whole chunk.
std::int64_t ChunkValue(const std::string& chunk) {
    if (chunk.empty() || !std::all_of(chunk.begin(), chunk.end(), IsDecimalDigit))
        throw ConversionError(chunk);
    std::int64_t value = 0;
    for (const char c : chunk) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

void DecimalChunksDivMod(TFGInt& chunks, std::int64_t divisor, std::int64_t& remainder) {
    if (divisor < 1 || divisor > (std::int64_t{1} << 32))
        throw std::domain_error("DecimalChunksDivMod: divisor " + std::to_string(divisor) +
                                " outside 1..2^32");
    std::int64_t c = chunks.Digits[0];
    // r < divisor <= 2^32, so t = r*10^9 + chunk < 2^63.
    std::int64_t r = 0;
    for (std::int64_t i = c; i >= 1; --i) {
        const std::int64_t t = r * kChunkBase + chunks.Digits[i];
        chunks.Digits[i] = t / divisor;
        r = t % divisor;
    }
    remainder = r;
    TrimDigits(chunks.Digits, c);
}

void FGIntFromDecimalText(const std::string& text, TFGInt& value) {
    if (text.empty()) throw ConversionError(text);

    // Skip leading junk (never the last character), take one '-', drop leading zeros.
    std::size_t start = 0;
    while (start + 1 < text.size() && text[start] != '-' && !IsDecimalDigit(text[start])) ++start;
    const TFGIntSign sign = text[start] == '-' ? fsNegative : fsPositive;
    if (sign == fsNegative) ++start;
    while (text.size() - start >= 2 && text[start] == '0') ++start;
    const std::string s = text.substr(start);

    // Base-10^9 chunks, least significant first; only the top chunk may be shorter than nine.
    // A lone "-" leaves no characters and fails as the empty chunk.
    const std::size_t chunkCount =
        std::max<std::size_t>(1, (s.size() + kChunkLength - 1) / kChunkLength);
    TFGInt chunks;
    chunks.Digits.assign(chunkCount + 1, 0);
    chunks.Digits[0] = static_cast<std::int64_t>(chunkCount);
    std::size_t end = s.size();
    for (std::size_t i = 1; i < chunkCount; ++i, end -= kChunkLength)
        chunks.Digits[i] = ChunkValue(s.substr(end - kChunkLength, kChunkLength));
    chunks.Digits[chunkCount] = ChunkValue(s.substr(0, end));

    // Horner's rule, the top chunk first: value := value * 10^9 + chunk on base-2^31 digits,
    // least significant first. A digit times 10^9 plus the carry stays below 2^62; a carry left
    // over starts a new top digit, so the digits come out in normal form.
    std::vector<std::int64_t> digits{0};
    for (std::size_t i = chunkCount; i >= 1; --i) {
        std::int64_t carry = chunks.Digits[i];
        for (std::int64_t& digit : digits) {
            const std::int64_t t = digit * kChunkBase + carry;
            digit = t & kDigitMask;
            carry = t >> kDigitBits;
        }
        for (; carry != 0; carry >>= kDigitBits) digits.push_back(carry & kDigitMask);
    }
    value.Digits.resize(digits.size() + 1);
    value.Digits[0] = static_cast<std::int64_t>(digits.size());
    std::copy(digits.begin(), digits.end(), value.Digits.begin() + 1);
    value.Signum = sign;
}

void FGIntToDecimalText(const TFGInt& value, std::string& text) {
    TFGInt rest;
    FGIntDuplicate(value, rest);
    std::vector<std::int64_t> groups;  // base-10^9 groups, least significant first
    while (rest.Digits[0] > 1 || rest.Digits[1] > 0) {
        std::int64_t group = 0;
        FGIntDivideBySmall(rest, kChunkBase, group);
        groups.push_back(group);
    }
    text.clear();
    if (value.Signum == fsNegative) text.push_back('-');
    if (groups.empty()) {
        text += '0';
        return;
    }
    text += IntToStr(groups.back());  // the top group without leading zeros
    for (auto g = groups.rbegin() + 1; g != groups.rend(); ++g) {
        const std::string digits = IntToStr(*g);
        text.append(kChunkLength - digits.size(), '0');
        text += digits;
    }
}

void FGIntToBinaryText(const TFGInt& value, std::string& text) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    // Each digit gives exactly 31 characters; the top digit comes first.
    text.assign(n * kDigitBits, '0');
    std::size_t at = 0;
    for (std::size_t i = n; i >= 1; --i)
        for (std::size_t j = kDigitBits; j-- > 0;)
            text[at++] = ((value.Digits[i] >> j) & 1) != 0 ? '1' : '0';
    const std::size_t firstOne = text.find('1');
    text.erase(0, firstOne == std::string::npos ? text.size() : firstOne);
    if (text.empty()) text.assign(1, '0');
}

void FGIntFromBinaryText(const std::string& text, TFGInt& value) {
    // Strip leading '0' characters only, keeping the last character.
    std::size_t start = 0;
    while (start + 1 < text.size() && text[start] == '0') ++start;
    const std::size_t length = text.size() - start;

    // Every digit is cleared before its first bit is set; the empty text gives zero.
    const std::size_t digitCount = std::max<std::size_t>(1, (length + kDigitBits - 1) / kDigitBits);
    value.Digits.assign(digitCount + 1, 0);
    value.Digits[0] = static_cast<std::int64_t>(digitCount);
    for (std::size_t bit = 0; bit < length; ++bit)
        if (text[text.size() - 1 - bit] == '1')
            value.Digits[1 + bit / kDigitBits] |= std::int64_t{1} << (bit % kDigitBits);
    // A leading character other than '0' and '1' is a zero bit that was not stripped above;
    // trim the digits it may leave empty at the top.
    TrimDigits(value.Digits, static_cast<std::int64_t>(digitCount));
    value.Signum = fsPositive;
}
