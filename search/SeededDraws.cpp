#include "SeededDraws.h"

#include "RandomGenerator.h"

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15;  // 2^64 / golden ratio, SplitMix64's step

// SplitMix64's output function (Steele, Lea and Flood, "Fast splittable pseudorandom number
// generators", 2014): a bijection that spreads every input bit over the whole word.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

}  // namespace

TSeededReadings::TSeededReadings(std::uint64_t seed, std::uint64_t stream)
    : state_(Mix(seed ^ Mix(stream + kGolden))) {}

std::uint32_t TSeededReadings::Next() {
    state_ += kGolden;
    return static_cast<std::uint32_t>(Mix(state_));
}

TSeededDraws::TSeededDraws(std::uint64_t seed, std::uint64_t stream) {
    SetThreadClockReading(
        [readings = TSeededReadings(seed, stream)]() mutable { return readings.Next(); });
}

TSeededDraws::~TSeededDraws() { SetThreadClockReading({}); }
