// Repeatable draws: a stream of clock readings derived from a seed and a stream number, which
// stands in for the clock behind Randomize. A seeded search gives each candidate its own stream,
// so that the candidate's random digits and Miller-Rabin bases depend on (seed, number) alone,
// on whichever thread and machine it is drawn.
#pragma once

#include <cstdint>

// The readings of stream (seed, stream), one after another: SplitMix64 from a start that mixes
// both numbers, the low 32 bits of each output.
class TSeededReadings {
public:
    TSeededReadings(std::uint64_t seed, std::uint64_t stream);
    std::uint32_t Next();

private:
    std::uint64_t state_;
};

// While alive, the calling thread's Randomize reads stream (seed, stream) in place of the clock;
// its end gives the thread the clock back.
class TSeededDraws {
public:
    TSeededDraws(std::uint64_t seed, std::uint64_t stream);
    ~TSeededDraws();
    TSeededDraws(const TSeededDraws&) = delete;
    TSeededDraws& operator=(const TSeededDraws&) = delete;
};
