// The parallel search: candidates numbered 0, 1, 2, ... in draw order, taken by J worker threads
// in increasing order, each drawn from the seeded stream of its number; the lowest-numbered
// passing candidates are reported in number order, and a candidate is cancelled only once K
// passing ones of lower number are known. So the primes reported depend on the seed and the
// options alone, never on J or on timing.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Road.h"

using TClock = std::chrono::steady_clock;

struct TScheduleSettings {
    std::uint64_t Count = 1;
    unsigned Jobs = 1;
    std::uint64_t Seed = 0;
    std::optional<TClock::time_point> Deadline;
};

struct TFoundPrime {
    std::uint64_t Number = 0;      // the candidate's number
    std::uint64_t Candidates = 0;  // the numbers since the prime reported before, this one included
    double Seconds = 0;            // the time since the prime reported before, or the start
    TPrimeRecord Record;
};

// Candidates that passed the Fermat bases and were then turned down (it should never happen), by
// the check that did it.
struct TTurnedDown {
    std::uint64_t ByYTest = 0;
    std::uint64_t ByPProof = 0;
    std::uint64_t ByPTest = 0;
};

struct TProgress {
    std::uint64_t Found = 0;
    std::uint64_t Wanted = 0;
    std::uint64_t Tested = 0;  // candidates tested to the end
    double Seconds = 0;
    TTurnedDown TurnedDown;
};

// What a search reports, always on the thread that runs it.
class TSearchListener {
public:
    virtual ~TSearchListener() = default;
    virtual void Found(const TFoundPrime& prime) = 0;
    // About ten times a second.
    virtual void Progress(const TProgress& progress) = 0;
};

enum class TSearchEnd { Complete, TimeUp, Interrupted, Failed };

struct TSearchOutcome {
    TSearchEnd End = TSearchEnd::Complete;
    std::exception_ptr Error;  // what a worker raised, when Failed
    // Some worker was still inside a step that asks no stop check (a power of a huge P) half a
    // second after the end: the process must then end without returning from main (std::_Exit),
    // which would destroy what the worker still reads.
    bool WorkersStillRunning = false;
};

// Searches until K primes are reported, the deadline passes or `interrupted` says yes (it is
// asked on every thread). At an early end the passing candidates not yet reported, waiting for
// lower numbers, are reported too, in number order: every prime found is printed.
TSearchOutcome RunSearch(std::shared_ptr<const TRoad> road, const TScheduleSettings& settings,
                         std::function<bool()> interrupted, TSearchListener& listener);
