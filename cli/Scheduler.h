// The parallel search: primes numbered First, First + 1, ..., each found by a walk of its own
// (Road.h), the walks' units taken by J worker threads. A walk's prime is its lowest-numbered
// passing unit, and a unit is cancelled only once a lower one of its walk has passed, so the
// primes reported depend on the random source and the options alone, never on J or on timing.
// A thread keeps to one walk while there are walks enough for every thread; the last ones are
// shared. The primes are reported in number order, and never one twice: a walk whose prime was
// reported before is followed by a fresh walk for the same number.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Road.h"

using TClock = std::chrono::steady_clock;

struct TScheduleSettings {
    std::uint64_t First = 0;  // the number of the first prime
    std::uint64_t Count = 1;
    unsigned Jobs = 1;
    std::optional<TClock::time_point> Deadline;
    // Return at the end without waiting for the workers to stop (WorkersStillRunning tells whether
    // they had), for a caller that then ends the process.
    bool LeaveWorkers = false;
};

// How many walks in a row may repeat primes reported before: past it the sizes hold fewer
// primes than were asked for.
inline constexpr std::uint32_t kMostRepeatedWalks = 64;

struct TFoundPrime {
    std::uint64_t Number = 0;      // the prime's number
    std::uint64_t Candidates = 0;  // the units its walks took, this one included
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
    std::uint64_t Tested = 0;  // units tested to the end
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

enum class TSearchEnd {
    Complete,
    TimeUp,
    Interrupted,
    Failed,
    TooFewPrimes,  // kMostRepeatedWalks walks in a row gave primes reported before
};

struct TSearchOutcome {
    TSearchEnd End = TSearchEnd::Complete;
    std::exception_ptr Error;  // what a worker raised, when Failed
    std::uint64_t Reported = 0;
    // Some worker was still inside a step that asks no stop check (a power of a huge P) half a
    // second after the end: the process must then end without returning from main (std::_Exit),
    // which would destroy what the worker still reads.
    bool WorkersStillRunning = false;
};

// The search's worker threads, which can be made ahead of it, while the road is being built: they
// wait until Start gives them their work, all at once. Threads never started end when this is
// destroyed.
class TSearchThreads {
public:
    // std::system_error when a thread cannot be made.
    explicit TSearchThreads(unsigned count);
    ~TSearchThreads();
    TSearchThreads(const TSearchThreads&) = delete;
    TSearchThreads& operator=(const TSearchThreads&) = delete;

    unsigned Count() const { return static_cast<unsigned>(threads_.size()); }
    // Runs `work` on every thread; the first call only (none: the threads end).
    void Start(const std::function<void()>& work);
    // Waits for the threads to end, or leaves them running.
    void Join();
    void Detach();

private:
    struct TGate;

    std::shared_ptr<TGate> gate_;  // shared with the threads, which may outlive this
    std::vector<std::thread> threads_;
};

// Searches until the K primes are reported, the deadline passes or `interrupted` says yes (it is
// asked on every thread). At an early end every prime found and not yet reported (waiting for a
// lower number) is reported too, in number order. The workers are `threads`, made for
// settings.Jobs, or threads of its own.
TSearchOutcome RunSearch(std::shared_ptr<const TRoad> road, const TScheduleSettings& settings,
                         std::function<bool()> interrupted, TSearchListener& listener,
                         TSearchThreads& threads);
TSearchOutcome RunSearch(std::shared_ptr<const TRoad> road, const TScheduleSettings& settings,
                         std::function<bool()> interrupted, TSearchListener& listener);
