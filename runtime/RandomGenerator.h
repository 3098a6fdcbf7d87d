// The pseudo-random generator of the run-time library, one per thread: a reseed from the clock
// and a uniform draw below a bound. Qt-free.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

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
