// Integers as text, as the run-time library gives them: the text-to-integer conversion and its
// error, and the decimal text of a machine integer. Qt-free.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A text that is not a valid integer. what() is exactly "'<text>' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text);
};

// The integer of a text: an optional '-' and one or more decimal digits (leading zeros accepted)
// whose value fits std::int32_t. Anything else raises ConversionError for that text.
std::int32_t StrToInt(const std::string& text);

// Decimal text of a machine integer: no leading zeros, '-' before a negative number.
std::string IntToStr(std::int64_t value);
