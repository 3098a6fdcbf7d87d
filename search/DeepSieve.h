// The sieve's deep primes for P = R*Y + 1 (S = 1): the primes q from the table's bound up to 2^32,
// far too many to tabulate a residue of each (two hundred million below 2^32). They strike a
// window of Y at a time, Y = start + 2i for i < length, and keep only the struck i, a bit each.
//
// The primes are taken in slices of the number line: a slice's primes are found by a segmented
// sieve of Eratosthenes, the window's start and R reduced by all of them at once (TSmallModuli),
// and the few i each of them strikes are marked: q | Y for start + 2i = 0 (mod q), q | P for
// start + 2i = -R^-1 (mod q). Whichever threads need the window take its slices, so that its
// cost (a remainder of the start by every prime) is shared out among them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "FGInt.h"
#include "GenerationRoad.h"

class TDeepSieveWindow {
public:
    // Y = start + 2i for 0 <= i < length and the odd primes q with low <= q < high: 3 <= low,
    // high <= 2^32 and the start above high, else std::domain_error.
    TDeepSieveWindow(const TFGInt& start, const TFGInt& r, std::uint32_t length, std::uint64_t low,
                     std::uint64_t high);

    // Strikes with slices of the primes until none is left to take, then waits until the other
    // threads have struck theirs: true when the window is complete, false once `stop` says yes
    // first (a slice taken is always finished, so the window can still be completed by others).
    bool Build(const TStopCheck& stop);

    // After Build() returned true: whether start + 2i has a prime factor in [low, high), or its P.
    bool Struck(std::uint32_t i) const {
        return (struck_[i / 64].load(std::memory_order_relaxed) >> (i % 64)) & 1;
    }

private:
    void StrikeSlice(std::size_t slice);

    TFGInt start_;
    TFGInt r_;
    std::uint32_t length_;
    std::uint64_t low_;
    std::uint64_t high_;
    std::vector<std::uint32_t> sievingPrimes_;  // the odd primes up to the square root of high
    std::vector<std::atomic<std::uint64_t>> struck_;
    std::size_t slices_;
    std::atomic<std::size_t> nextSlice_{0};
    std::mutex mutex_;  // guards finishedSlices_
    std::condition_variable finished_;
    std::size_t finishedSlices_ = 0;
};
