#include "RandomGenerator.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

thread_local std::uint32_t generatorState = 0;
thread_local std::function<std::uint32_t()> replacedClockReading;

std::uint32_t ClockReading() {
    if (replacedClockReading) return replacedClockReading();
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(ticks);
}

// One step of the linear congruential generator; the high bits are the good ones.
std::uint32_t NextState() {
    generatorState = generatorState * 134775813u + 1u;
    return generatorState;
}

}  // namespace

void Randomize() { generatorState = ClockReading(); }

std::int32_t RandomBelow(std::int32_t bound) {
    if (bound < 1)
        throw std::domain_error("RandomBelow: bound " + std::to_string(bound) + " is below 1");
    // Lemire's multiply-and-shift: the high half of x * bound is uniform in [0, bound) once the
    // few low halves below 2^32 mod bound are rejected.
    const auto k = static_cast<std::uint64_t>(bound);
    const std::uint32_t threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % k);
    for (;;) {
        const std::uint64_t product = std::uint64_t{NextState()} * k;
        if (static_cast<std::uint32_t>(product) >= threshold)
            return static_cast<std::int32_t>(product >> 32);
    }
}

void SetThreadClockReading(std::function<std::uint32_t()> clock) {
    replacedClockReading = std::move(clock);
}
