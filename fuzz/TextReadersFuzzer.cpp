// The decimal and the binary reader on arbitrary bytes. The decimal reader must give a value in
// normal form whose decimal text reads back to itself, or ConversionError naming the offending
// chunk; the binary reader always gives the positive number of the text's "1" characters. A model
// of the reading rules, with GMP for the numbers, says which outcome and which value are right.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"

namespace {

// The decimal reader is quadratic in the text's length; longer inputs add nothing new.
constexpr std::size_t kMaxTextLength = 2000;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

struct DecimalReading {
    std::optional<std::string> badChunk;  // set when the text must be rejected
    mpz_class magnitude;
    TFGIntSign sign = fsPositive;
};

// What reading `text` must give: skip leading characters that are neither '-' nor digits (never
// the last one), take one '-', drop leading zeros, then cut base-10^9 chunks from the right; the
// first chunk, low end first, that is not one to nine decimal digits is the one named.
DecimalReading ModelDecimalReading(std::string s) {
    DecimalReading reading;
    if (s.empty()) {
        reading.badChunk = "";
        return reading;
    }
    std::size_t start = 0;
    while (s.size() - start > 1 && s[start] != '-' && !IsDecimalDigit(s[start])) ++start;
    if (s[start] == '-') {
        reading.sign = fsNegative;
        ++start;
    }
    while (s.size() - start > 1 && s[start] == '0') ++start;
    s.erase(0, start);
    if (s.empty()) {
        reading.badChunk = "";
        return reading;
    }
    for (std::size_t end = s.size(); end > 0; end = end > 9 ? end - 9 : 0) {
        const std::size_t begin = end > 9 ? end - 9 : 0;
        for (std::size_t i = begin; i < end; ++i)
            if (!IsDecimalDigit(s[i])) {
                reading.badChunk = s.substr(begin, end - begin);
                return reading;
            }
    }
    reading.magnitude = mpz_class(s, 10);
    return reading;
}

std::string DecimalTextOf(const mpz_class& magnitude, TFGIntSign sign) {
    return (sign == fsNegative ? "-" : "") + magnitude.get_str(10);
}

// An operand the readers must overwrite completely.
TFGInt Stale() { return MakeFGInt({123, 456, 789}, fsNegative); }

void CheckDecimalReader(const std::string& text) {
    const DecimalReading expected = ModelDecimalReading(text);
    TFGInt value = Stale();
    try {
        FGIntFromDecimalText(text, value);
    } catch (const ConversionError& error) {
        Require(expected.badChunk.has_value(), "FGIntFromDecimalText",
                "rejected a valid text: " + std::string(error.what()));
        std::string message = "'" + *expected.badChunk + "' is not a valid integer value";
        message = message.substr(0, message.find('\0'));  // what() ends at the first NUL
        Require(error.what() == message, "FGIntFromDecimalText",
                "message \"" + std::string(error.what()) + "\", expected \"" + message + "\"");
        Require(Identical(value, Stale()), "FGIntFromDecimalText",
                "a rejected text changed the value");
        return;
    }
    Require(!expected.badChunk.has_value(), "FGIntFromDecimalText",
            "accepted a text with the bad chunk '" + expected.badChunk.value_or("") + "'");
    const mpz_class signedValue =
        expected.sign == fsNegative ? mpz_class(-expected.magnitude) : expected.magnitude;
    Require(CheckValue(value, signedValue, expected.sign), "FGIntFromDecimalText");

    std::string written;
    FGIntToDecimalText(value, written);
    Require(written == DecimalTextOf(expected.magnitude, expected.sign), "FGIntToDecimalText",
            "wrote " + written);
    TFGInt readBack = Stale();
    FGIntFromDecimalText(written, readBack);
    Require(Identical(readBack, value), "FGIntFromDecimalText of FGIntToDecimalText",
            Describe(readBack) + " instead of " + Describe(value));
}

void CheckBinaryReader(const std::string& text) {
    std::string bits;
    for (const char c : text) bits += c == '1' ? '1' : '0';
    const mpz_class expected = bits.empty() ? mpz_class(0) : mpz_class(bits, 2);

    TFGInt value = Stale();
    FGIntFromBinaryText(text, value);
    Require(CheckValue(value, expected), "FGIntFromBinaryText");

    std::string written;
    FGIntToBinaryText(value, written);
    Require(written == expected.get_str(2), "FGIntToBinaryText", "wrote " + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxTextLength) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckDecimalReader(text);
    CheckBinaryReader(text);
    return 0;
}
