// Run-time support that the big-integer unit and the random sources rest on: the text-to-integer
// conversion and its error, the decimal text of a machine integer, and the pseudo-random
// generator, one per thread. Qt-free.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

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

// The generator: a 32-bit state per thread, set from the clock by Randomize, so that searches on
// several threads never share one (the window has one thread, and so one generator).
// Reseed this thread's generator from the low 32 bits of the high-resolution clock.
void Randomize();
// A uniform integer in [0, bound), bound >= 1 (else std::domain_error), without modulo bias;
// advances this thread's state.
std::int32_t RandomBelow(std::int32_t bound);

// This thread's clock reading behind Randomize: a function replaces it (a seeded source makes the
// thread's draws repeatable), an empty function restores the real clock.
void SetThreadClockReading(std::function<std::uint32_t()> clock);
// The same, under the name the tests use.
inline void SetClockReadingForTesting(std::function<std::uint32_t()> clock) {
    SetThreadClockReading(std::move(clock));
}
