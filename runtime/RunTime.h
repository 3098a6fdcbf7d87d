// Run-time support that the big-integer unit and the random sources rest on: the text-to-integer
// conversion and its error, the decimal text of a machine integer, and the one program-wide
// pseudo-random generator. Qt-free.
#pragma once

#include <cstdint>
#include <functional>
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

// The program-wide generator: a 32-bit state, set from the clock by Randomize.
// Reseed from the low 32 bits of the high-resolution clock.
void Randomize();
// A uniform integer in [0, bound), bound >= 1 (else std::domain_error), without modulo bias;
// advances the state.
std::int32_t RandomBelow(std::int32_t bound);

// Test seam: the clock reading that Randomize uses. An empty function restores the real clock.
void SetClockReadingForTesting(std::function<std::uint32_t()> clock);
