#include "Scheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kTick = 100ms;   // the progress line's period, and the deadline's resolution
constexpr auto kGrace = 500ms;  // how long the end waits for workers to see their stop check
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// One walk for one prime number. The cutoff is read by its units' stop checks without the lock;
// everything else is guarded by the search's mutex.
struct TWalkState {
    TWalkId id;
    std::atomic<std::uint64_t> cutoff{kNone};  // the lowest passing unit known
    std::uint64_t nextUnit = 0;
    unsigned workers = 0;
    std::uint64_t settledBelow = 0;  // units [0, settledBelow) are tested
    std::set<std::uint64_t> settledAbove;
    std::optional<TCandidateResult> passing;  // the result of unit `cutoff`
    bool resolved = false;                    // every unit up to the cutoff is tested
    std::uint64_t earlierUnits = 0;           // of the walks before it for this number
};

// What the workers and the reporting thread share. The workers hold it too, so that it outlives a
// search whose workers are left running.
struct TShared {
    std::shared_ptr<const TRoad> road;
    TScheduleSettings settings;
    std::function<bool()> interrupted;
    std::uint64_t end = 0;  // First + Count
    std::size_t mostWalks = 0;

    std::atomic<bool> ending{false};
    std::atomic<std::uint64_t> tested{0};
    std::atomic<std::uint64_t> turnedDownByYTest{0};
    std::atomic<std::uint64_t> turnedDownByPProof{0};
    std::atomic<std::uint64_t> turnedDownByPTest{0};

    std::mutex mutex;  // guards what follows and the walks' own fields
    std::condition_variable changed;
    std::map<std::uint64_t, std::shared_ptr<TWalkState>> walks;  // by number, not yet reported
    std::uint64_t nextNumber = 0;                                // the next without a walk
    unsigned running = 0;
    std::exception_ptr error;
};

void CountTurnedDown(TShared& shared, TConfirmationFailure failure) {
    switch (failure) {
    case TConfirmationFailure::None: break;
    case TConfirmationFailure::YTest: shared.turnedDownByYTest.fetch_add(1); break;
    case TConfirmationFailure::Pocklington: shared.turnedDownByPProof.fetch_add(1); break;
    case TConfirmationFailure::PBailliePSW: shared.turnedDownByPTest.fetch_add(1); break;
    }
}

bool NeedsUnits(const TWalkState& walk) {
    return !walk.resolved && walk.nextUnit <= walk.cutoff.load();
}

// The walk a free thread takes next: the lowest-numbered one nobody works on, else a new one,
// else the one with the fewest workers. Null when no walk needs a unit. Under the lock.
std::shared_ptr<TWalkState> PickWalk(TShared& shared) {
    std::shared_ptr<TWalkState> best;
    for (const auto& [number, walk] : shared.walks) {
        if (!NeedsUnits(*walk)) continue;
        if (!best || walk->workers < best->workers) best = walk;
        if (best->workers == 0) return best;
    }
    if (shared.nextNumber < shared.end && shared.walks.size() < shared.mostWalks) {
        auto walk = std::make_shared<TWalkState>();
        walk->id.Prime = shared.nextNumber;
        shared.walks.emplace(shared.nextNumber++, walk);
        return walk;
    }
    return best;
}

void Settle(TShared& shared, TWalkState& walk, std::uint64_t unit, TCandidateResult result) {
    shared.tested.fetch_add(1);
    CountTurnedDown(shared, result.Failure);  // after: read first, they never exceed the tested
    if (result.Verdict == TVerdict::Passed && unit < walk.cutoff.load()) {
        walk.cutoff.store(unit);
        walk.passing = std::move(result);
    }
    if (unit == walk.settledBelow) {
        ++walk.settledBelow;
        for (auto it = walk.settledAbove.begin();
             it != walk.settledAbove.end() && *it == walk.settledBelow;
             it = walk.settledAbove.erase(it))
            ++walk.settledBelow;
    } else {
        walk.settledAbove.insert(unit);
    }
    if (walk.cutoff.load() != kNone && walk.settledBelow > walk.cutoff.load()) {
        walk.resolved = true;
        shared.road->EndWalk(walk.id);  // its sieves, while it waits to be reported
        shared.changed.notify_all();
    }
}

void Work(const std::shared_ptr<TShared>& shared) {
    try {
        std::unique_lock lock(shared->mutex);
        while (!shared->ending.load()) {
            const std::shared_ptr<TWalkState> walk = PickWalk(*shared);
            if (!walk) {
                shared->changed.wait_for(lock, kTick);
                continue;
            }
            const std::uint64_t unit = walk->nextUnit++;
            ++walk->workers;
            lock.unlock();
            const TStopCheck stop = [&shared, &walk, unit] {
                return shared->ending.load(std::memory_order_relaxed) ||
                       unit > walk->cutoff.load(std::memory_order_relaxed) || shared->interrupted();
            };
            TCandidateResult result = shared->road->TestUnit(walk->id, unit, stop);
            lock.lock();
            --walk->workers;
            // A stopped unit lies beyond its walk's cutoff, or the search is ending.
            if (result.Verdict != TVerdict::Stopped)
                Settle(*shared, *walk, unit, std::move(result));
        }
    } catch (...) {  // the loop's lock was released while unwinding
        const std::lock_guard lock(shared->mutex);
        if (!shared->error) shared->error = std::current_exception();
        shared->ending.store(true);
    }
    const std::lock_guard lock(shared->mutex);
    --shared->running;
    shared->changed.notify_all();
}

double SecondsBetween(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A 64-bit fingerprint of a value: equal values have equal ones, and a collision of two
// different primes (about one in 2^64 for each pair) only makes a number walk once more.
std::uint64_t Fingerprint(const TFGInt& value) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const std::int64_t digit : value.Digits) {
        hash ^= static_cast<std::uint64_t>(digit);
        hash *= 0x100000001b3;
        hash ^= hash >> 29;
    }
    return hash;
}

// Reports primes in number order, each with the units and the time it took, and never one
// twice.
class TReporter {
public:
    TReporter(TSearchListener& listener, TClock::time_point start, std::uint64_t wanted)
        : listener_(listener), last_(start), wanted_(wanted) {}

    std::uint64_t Found() const { return found_; }
    bool Complete() const { return found_ == wanted_; }
    bool Repeats(const TPrimeRecord& record) const {
        return printed_.count(Fingerprint(record.P)) != 0;
    }

    void Report(std::uint64_t number, const TWalkState& walk, TCandidateResult& result) {
        const TClock::time_point now = TClock::now();
        printed_.insert(Fingerprint(result.Record.P));
        TFoundPrime prime;
        prime.Number = number;
        prime.Candidates = walk.earlierUnits + walk.cutoff.load() + 1;
        prime.Seconds = SecondsBetween(last_, now);
        prime.Record = std::move(result.Record);
        last_ = now;
        ++found_;
        listener_.Found(prime);
    }

private:
    TSearchListener& listener_;
    TClock::time_point last_;
    std::uint64_t wanted_;
    std::uint64_t found_ = 0;
    std::unordered_set<std::uint64_t> printed_;
};

// The walks of the lowest numbers that are resolved, in order, taken out of the search; a walk
// whose prime was reported before is followed by a fresh one for its number (its last walk then
// stays). Under the lock.
struct TReady {
    std::uint64_t number;
    std::shared_ptr<TWalkState> walk;
};
std::vector<TReady> TakeResolved(TShared& shared, std::uint64_t& nextToReport,
                                 const TReporter& reporter, std::uint32_t& repeatedWalks) {
    std::vector<TReady> ready;
    for (auto it = shared.walks.find(nextToReport);
         it != shared.walks.end() && it->first == nextToReport && it->second->resolved;
         it = shared.walks.find(nextToReport)) {
        const std::shared_ptr<TWalkState> walk = it->second;
        const bool repeats =
            reporter.Repeats(walk->passing->Record) ||
            std::any_of(ready.begin(), ready.end(), [&walk](const TReady& earlier) {
                return Fingerprint(earlier.walk->passing->Record.P) ==
                       Fingerprint(walk->passing->Record.P);
            });
        if (repeats) {
            if (++repeatedWalks >= kMostRepeatedWalks) break;
            auto next = std::make_shared<TWalkState>();
            next->id = {walk->id.Prime, walk->id.Attempt + 1};
            next->earlierUnits = walk->earlierUnits + walk->cutoff.load() + 1;
            it->second = next;
            shared.changed.notify_all();
            break;
        }
        repeatedWalks = 0;
        ready.push_back({it->first, walk});
        shared.walks.erase(it);
        ++nextToReport;
    }
    return ready;
}

// Reports the resolved walks in number order, and the progress, until the search ends.
TSearchEnd Coordinate(TShared& shared, TReporter& reporter, TSearchListener& listener,
                      TClock::time_point start) {
    std::uint64_t nextToReport = shared.settings.First;
    std::uint32_t repeatedWalks = 0;
    TClock::time_point lastProgress = start;
    for (;;) {
        std::vector<TReady> ready;
        bool failed = false;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, kTick, [&] {
                const auto it = shared.walks.find(nextToReport);
                return (it != shared.walks.end() && it->second->resolved) || shared.error ||
                       shared.running == 0;
            });
            ready = TakeResolved(shared, nextToReport, reporter, repeatedWalks);
            failed = shared.error != nullptr;
        }
        for (TReady& prime : ready)
            reporter.Report(prime.number, *prime.walk, *prime.walk->passing);
        if (reporter.Complete()) return TSearchEnd::Complete;
        if (failed) return TSearchEnd::Failed;
        if (repeatedWalks >= kMostRepeatedWalks) return TSearchEnd::TooFewPrimes;
        if (shared.interrupted()) return TSearchEnd::Interrupted;
        const TClock::time_point now = TClock::now();
        if (shared.settings.Deadline && now >= *shared.settings.Deadline) return TSearchEnd::TimeUp;
        if (now - lastProgress >= kTick) {
            TProgress progress;
            progress.TurnedDown = {shared.turnedDownByYTest.load(),
                                   shared.turnedDownByPProof.load(),
                                   shared.turnedDownByPTest.load()};
            progress.Found = reporter.Found();
            progress.Wanted = shared.settings.Count;
            progress.Tested = shared.tested.load();
            progress.Seconds = SecondsBetween(start, now);
            listener.Progress(progress);
            lastProgress = now;
        }
    }
}

}  // namespace

struct TSearchThreads::TGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::function<void()> work;  // none: end without working
};

// Every thread exists before any works: created while the first ones were already at work, the
// later workers started milliseconds late (a new thread's stack is mapped while the working
// threads' page faults hold the process's memory map), a whole search at 512 bits.
TSearchThreads::TSearchThreads(unsigned count) : gate_(std::make_shared<TGate>()) {
    threads_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([gate = gate_] {
                std::function<void()> work;
                {
                    std::unique_lock lock(gate->mutex);
                    gate->opened.wait(lock, [&gate] { return gate->open; });
                    work = gate->work;
                }
                if (work) work();
            });
    } catch (...) {
        Start({});
        Join();
        throw;
    }
}

TSearchThreads::~TSearchThreads() {
    Start({});
    Join();
}

void TSearchThreads::Start(const std::function<void()>& work) {
    const std::lock_guard lock(gate_->mutex);
    if (gate_->open) return;
    gate_->work = work;
    gate_->open = true;
    gate_->opened.notify_all();
}

void TSearchThreads::Join() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void TSearchThreads::Detach() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.detach();
}

TSearchOutcome RunSearch(std::shared_ptr<const TRoad> road, const TScheduleSettings& settings,
                         std::function<bool()> interrupted, TSearchListener& listener) {
    TSearchThreads threads(settings.Jobs);
    return RunSearch(std::move(road), settings, std::move(interrupted), listener, threads);
}

TSearchOutcome RunSearch(std::shared_ptr<const TRoad> road, const TScheduleSettings& settings,
                         std::function<bool()> interrupted, TSearchListener& listener,
                         TSearchThreads& threads) {
    auto shared = std::make_shared<TShared>();
    shared->road = std::move(road);
    shared->settings = settings;
    shared->interrupted = std::move(interrupted);
    shared->end = settings.First + settings.Count;
    shared->nextNumber = settings.First;
    // Enough walks for every thread, and some resolved ones waiting for a slow lower number.
    shared->mostWalks = 4 * std::size_t{settings.Jobs} + 4;
    shared->running = threads.Count();

    const TClock::time_point start = TClock::now();
    threads.Start([shared] { Work(shared); });

    TReporter reporter(listener, start, settings.Count);
    TSearchOutcome outcome;
    try {
        outcome.End = Coordinate(*shared, reporter, listener, start);
    } catch (...) {  // the listener could not write
        outcome.End = TSearchEnd::Failed;
        outcome.Error = std::current_exception();
    }

    std::unique_lock lock(shared->mutex);
    shared->ending.store(true);
    shared->changed.notify_all();  // workers waiting for a walk to take
    if (outcome.End == TSearchEnd::Failed && !outcome.Error) outcome.Error = shared->error;
    // Primes found by walks whose lower units, or lower numbers, are still being tested.
    if (outcome.End == TSearchEnd::TimeUp || outcome.End == TSearchEnd::Interrupted) {
        try {
            for (const auto& [number, walk] : shared->walks)
                if (walk->passing && !reporter.Repeats(walk->passing->Record))
                    reporter.Report(number, *walk, *walk->passing);
        } catch (...) {
            outcome.End = TSearchEnd::Failed;
            outcome.Error = std::current_exception();
        }
    }
    outcome.Reported = reporter.Found();
    outcome.WorkersStillRunning =
        settings.LeaveWorkers
            ? shared->running != 0
            : !shared->changed.wait_for(lock, kGrace, [&] { return shared->running == 0; });
    lock.unlock();
    if (outcome.WorkersStillRunning)
        threads.Detach();
    else
        threads.Join();
    return outcome;
}
