#include "Scheduler.h"

#include <atomic>
#include <condition_variable>
#include <latch>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "SeededDraws.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTick = 100ms;   // the progress line's period, and the deadline's resolution
constexpr auto kGrace = 500ms;  // how long the end waits for workers to see their stop check
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// What the workers and the reporting thread share. The workers hold it too, so that it outlives a
// search whose workers are left running.
struct TShared {
    std::shared_ptr<const TRoad> road;
    TScheduleSettings settings;
    std::function<bool()> interrupted;

    // Opened once every worker exists. Created while the first ones were already at work, the
    // later workers started milliseconds late here (a new thread's stack is mapped while the
    // working threads' page faults hold the process's memory map), a whole search at 512 bits.
    std::latch started{1};
    std::atomic<std::uint64_t> next{0};        // the next number to take
    std::atomic<std::uint64_t> cutoff{kNone};  // the K-th lowest passing number known so far
    std::atomic<bool> ending{false};
    std::atomic<std::uint64_t> tested{0};
    std::atomic<std::uint64_t> turnedDownByYTest{0};
    std::atomic<std::uint64_t> turnedDownByPProof{0};
    std::atomic<std::uint64_t> turnedDownByPTest{0};

    std::mutex mutex;  // guards what follows
    std::condition_variable changed;
    std::map<std::uint64_t, TCandidateResult> settled;  // tested, not yet reported
    std::set<std::uint64_t> passing;                    // the K lowest passing numbers known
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

void Settle(TShared& shared, std::uint64_t number, TCandidateResult result) {
    const std::lock_guard lock(shared.mutex);
    if (result.Verdict == TVerdict::Passed) {
        shared.passing.insert(number);
        if (shared.passing.size() > shared.settings.Count)
            shared.passing.erase(std::prev(shared.passing.end()));
        if (shared.passing.size() == shared.settings.Count)
            shared.cutoff.store(*shared.passing.rbegin());
    }
    shared.tested.fetch_add(1);
    CountTurnedDown(shared, result.Failure);  // after: read first, they never exceed the tested
    shared.settled.emplace(number, std::move(result));
    shared.changed.notify_all();
}

// Takes numbers in increasing order until one is cancelled or lies beyond the cutoff; every
// number after it would be too.
void Work(const std::shared_ptr<TShared>& shared) {
    shared->started.wait();
    try {
        while (!shared->ending.load()) {
            const std::uint64_t number = shared->next.fetch_add(1);
            if (number > shared->cutoff.load()) break;
            const TStopCheck stop = [&shared, number] {
                return shared->ending.load(std::memory_order_relaxed) ||
                       number > shared->cutoff.load(std::memory_order_relaxed) ||
                       shared->interrupted();
            };
            TCandidateResult result;
            {
                const TSeededDraws draws(shared->settings.Seed, number);
                result = shared->road->TestCandidate(number, stop);
            }
            if (result.Verdict == TVerdict::Stopped) break;
            Settle(*shared, number, std::move(result));
        }
    } catch (...) {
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

// Reports passing candidates in number order, each with the candidates and the time it took.
class TReporter {
public:
    TReporter(TSearchListener& listener, TClock::time_point start, std::uint64_t wanted)
        : listener_(listener), last_(start), wanted_(wanted) {}

    std::uint64_t Found() const { return found_; }
    bool Complete() const { return found_ == wanted_; }

    void Report(std::uint64_t number, TCandidateResult& result) {
        if (result.Verdict != TVerdict::Passed || Complete()) return;
        const TClock::time_point now = TClock::now();
        TFoundPrime prime;
        prime.Number = number;
        prime.Candidates = number - previous_;
        prime.Seconds = SecondsBetween(last_, now);
        prime.Record = std::move(result.Record);
        previous_ = number;
        last_ = now;
        ++found_;
        listener_.Found(prime);
    }

private:
    TSearchListener& listener_;
    TClock::time_point last_;
    std::uint64_t previous_ = kNone;  // number - kNone = number + 1: the first counts from 0
    std::uint64_t wanted_;
    std::uint64_t found_ = 0;
};

// The settled results from `from` on without a gap, taken out of the map in number order.
std::vector<std::pair<std::uint64_t, TCandidateResult>> TakeRun(TShared& shared,
                                                                std::uint64_t& from) {
    std::vector<std::pair<std::uint64_t, TCandidateResult>> run;
    for (auto it = shared.settled.begin(); it != shared.settled.end() && it->first == from;
         it = shared.settled.erase(it), ++from)
        run.emplace_back(it->first, std::move(it->second));
    return run;
}

// Reports the settled candidates in number order, and the progress, until the search ends.
TSearchEnd Coordinate(TShared& shared, TReporter& reporter, TSearchListener& listener,
                      TClock::time_point start) {
    std::uint64_t nextToReport = 0;
    TClock::time_point lastProgress = start;
    for (;;) {
        std::vector<std::pair<std::uint64_t, TCandidateResult>> run;
        bool failed = false;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, kTick, [&] {
                return (!shared.settled.empty() && shared.settled.begin()->first == nextToReport) ||
                       shared.error || shared.running == 0;
            });
            run = TakeRun(shared, nextToReport);
            failed = shared.error != nullptr;
        }
        for (auto& [number, result] : run) reporter.Report(number, result);
        if (reporter.Complete()) return TSearchEnd::Complete;
        if (failed) return TSearchEnd::Failed;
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

TSearchOutcome RunSearch(std::shared_ptr<const TRoad> road, const TScheduleSettings& settings,
                         std::function<bool()> interrupted, TSearchListener& listener) {
    auto shared = std::make_shared<TShared>();
    shared->road = std::move(road);
    shared->settings = settings;
    shared->interrupted = std::move(interrupted);
    shared->running = settings.Jobs;

    const TClock::time_point start = TClock::now();
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < settings.Jobs; ++j) workers.emplace_back(Work, shared);
    shared->started.count_down();

    TReporter reporter(listener, start, settings.Count);
    TSearchOutcome outcome;
    try {
        outcome.End = Coordinate(*shared, reporter, listener, start);
    } catch (...) {  // the listener could not write
        outcome.End = TSearchEnd::Failed;
        outcome.Error = std::current_exception();
    }

    shared->ending.store(true);
    std::unique_lock lock(shared->mutex);
    if (outcome.End == TSearchEnd::Failed && !outcome.Error) outcome.Error = shared->error;
    // Passing candidates that wait for lower numbers still being tested.
    if (outcome.End != TSearchEnd::Failed) {
        try {
            for (auto& [number, result] : shared->settled) reporter.Report(number, result);
        } catch (...) {
            outcome.End = TSearchEnd::Failed;
            outcome.Error = std::current_exception();
        }
    }
    outcome.WorkersStillRunning =
        !shared->changed.wait_for(lock, kGrace, [&] { return shared->running == 0; });
    lock.unlock();
    for (std::thread& worker : workers) {
        if (outcome.WorkersStillRunning)
            worker.detach();
        else
            worker.join();
    }
    return outcome;
}
