// The scheduler over a road whose units finish in a scrambled order: every prime is its walk's
// lowest passing unit and they are reported in number order, whatever the number of threads; a
// unit beyond a passing one is told to stop; a walk whose prime was reported before is followed by
// a fresh one, and walks that only repeat end the search; the deadline reports what was found.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "FGIntTesting.h"
#include "Scheduler.h"

namespace {

using namespace std::chrono_literals;

enum class Kind {
    Lowest,      // the first passing unit takes a while, the ones past it longer: they are told to
                 // stop
    SlowLowest,  // the first passing unit is slow; the next passes at once, the one after it late,
                 // and units past the first never ask to stop, as a road may finish a long step
    OnePrime,    // every walk gives the same P
    Never,       // no unit passes
};

// Walk (prime, attempt) passes from unit PassingUnit(prime) on with P = 1000 * prime + 10 * unit +
// attempt (or one P for every walk); each unit sleeps a scrambled while first, up to a
// millisecond, then as its kind says.
class ScrambledRoad : public TRoad {
public:
    explicit ScrambledRoad(Kind kind) : kind_(kind) {}

    static std::uint64_t PassingUnit(std::uint64_t prime) { return (prime * 7) % 5; }

    TCandidateResult TestUnit(const TWalkId& walk, std::uint64_t unit,
                              const TStopCheck& stop) const override {
        const std::uint64_t scramble = (walk.Prime * 2654435761u + unit * 40503u) % 1000;
        std::this_thread::sleep_for(std::chrono::microseconds(scramble));
        const std::uint64_t first = PassingUnit(walk.Prime);
        if (unit == first) std::this_thread::sleep_for(kind_ == Kind::SlowLowest ? 10ms : 5ms);
        if (unit > first && kind_ != Kind::SlowLowest) std::this_thread::sleep_for(20ms);
        if (unit == first + 2 && kind_ == Kind::SlowLowest) std::this_thread::sleep_for(20ms);
        TCandidateResult result;
        if (!(kind_ == Kind::SlowLowest && unit > first) && stop()) {
            if (unit > first) ++stoppedBeyond;
            result.Verdict = TVerdict::Stopped;
            return result;
        }
        if (kind_ == Kind::Never || unit < first) return result;
        result.Verdict = TVerdict::Passed;
        FGIntFromUInt64(kind_ == Kind::OnePrime ? 7 : 1000 * walk.Prime + 10 * unit + walk.Attempt,
                        result.Record.P);
        return result;
    }

    mutable std::atomic<int> stoppedBeyond{0};

private:
    Kind kind_;
};

class Collector : public TSearchListener {
public:
    void Found(const TFoundPrime& prime) override {
        std::uint64_t p = 0;
        FGIntToUInt64(prime.Record.P, p);
        numbers.push_back(prime.Number);
        primes.push_back(p);
        candidates.push_back(prime.Candidates);
    }
    void Progress(const TProgress& /*progress*/) override {}

    std::vector<std::uint64_t> numbers;
    std::vector<std::uint64_t> primes;
    std::vector<std::uint64_t> candidates;
};

TSearchOutcome Search(const std::shared_ptr<const TRoad>& road, std::uint64_t first,
                      std::uint64_t count, unsigned jobs, Collector& collector,
                      std::optional<TClock::time_point> deadline = std::nullopt) {
    const Deadline bound(60, "a search over the scrambled road");
    TScheduleSettings settings;
    settings.First = first;
    settings.Count = count;
    settings.Jobs = jobs;
    settings.Deadline = deadline;
    return RunSearch(
        road, settings, [] { return false; }, collector);
}

// Units past the first passing one pass sooner than it: the walk's prime is still its first.
TEST(Scheduler, ReportsEachWalksLowestPassingUnitInNumberOrder) {
    for (const unsigned jobs : {1u, 3u, 8u, 24u}) {
        SCOPED_TRACE(jobs);
        auto road = std::make_shared<ScrambledRoad>(Kind::SlowLowest);
        Collector collector;
        const TSearchOutcome outcome = Search(road, 5, 40, jobs, collector);
        EXPECT_EQ(outcome.End, TSearchEnd::Complete);
        EXPECT_EQ(outcome.Reported, 40u);
        ASSERT_EQ(collector.numbers.size(), 40u);
        for (std::uint64_t k = 0; k < 40; ++k) {
            const std::uint64_t number = 5 + k;
            EXPECT_EQ(collector.numbers[k], number);
            EXPECT_EQ(collector.primes[k], 1000 * number + 10 * ScrambledRoad::PassingUnit(number));
            EXPECT_EQ(collector.candidates[k], ScrambledRoad::PassingUnit(number) + 1);
        }
    }
}

// One prime on many threads: they share its walk, and the units past the passing one stop.
TEST(Scheduler, UnitsPastAPassingOneAreToldToStop) {
    auto road = std::make_shared<ScrambledRoad>(Kind::Lowest);
    Collector collector;
    const TSearchOutcome outcome = Search(road, 0, 1, 8, collector);  // passes from unit 0 on
    EXPECT_EQ(outcome.End, TSearchEnd::Complete);
    EXPECT_EQ(collector.primes, std::vector<std::uint64_t>{0});
    EXPECT_GE(road->stoppedBeyond.load(), 1);
}

// Every walk gives the same P: the first is reported, the fresh walks after it repeat it, and the
// search ends after kMostRepeatedWalks of them.
TEST(Scheduler, WalksThatOnlyRepeatEndTheSearch) {
    auto road = std::make_shared<ScrambledRoad>(Kind::OnePrime);
    Collector collector;
    const TSearchOutcome outcome = Search(road, 0, 3, 4, collector);
    EXPECT_EQ(outcome.End, TSearchEnd::TooFewPrimes);
    EXPECT_EQ(outcome.Reported, 1u);
    EXPECT_EQ(collector.primes, std::vector<std::uint64_t>{7});
}

// A road that never passes runs until the deadline, which ends the search promptly.
TEST(Scheduler, TheDeadlineEndsASearchThatFindsNothing) {
    auto road = std::make_shared<ScrambledRoad>(Kind::Never);
    Collector collector;
    const TClock::time_point start = TClock::now();
    const TSearchOutcome outcome = Search(road, 0, 2, 4, collector, start + 300ms);
    EXPECT_EQ(outcome.End, TSearchEnd::TimeUp);
    EXPECT_TRUE(collector.numbers.empty());
    EXPECT_FALSE(outcome.WorkersStillRunning);
}

// Unit 0 passes once units 1 to 3 are in a step that asks no stop check.
class LongStepRoad : public TRoad {
public:
    TCandidateResult TestUnit(const TWalkId& /*walk*/, std::uint64_t unit,
                              const TStopCheck& /*stop*/) const override {
        TCandidateResult result;
        if (unit > 0) {
            ++inLongStep_;
            std::this_thread::sleep_for(300ms);  // within the half second a search waits
            return result;
        }
        while (inLongStep_.load() < 3) std::this_thread::sleep_for(1ms);
        result.Verdict = TVerdict::Passed;
        FGIntFromUInt64(7, result.Record.P);
        return result;
    }

private:
    mutable std::atomic<int> inLongStep_{0};
};

// Told to leave its workers, the search returns as soon as its prime is reported, with the
// workers still in their long steps.
TEST(Scheduler, LeftWorkersAreNotWaitedFor) {
    const Deadline bound(60, "a search that leaves its workers");
    Collector collector;
    TScheduleSettings settings;
    settings.Jobs = 4;
    settings.LeaveWorkers = true;
    const TSearchOutcome outcome = RunSearch(
        std::make_shared<LongStepRoad>(), settings, [] { return false; }, collector);
    EXPECT_EQ(outcome.End, TSearchEnd::Complete);
    EXPECT_EQ(collector.primes, std::vector<std::uint64_t>{7});
    EXPECT_TRUE(outcome.WorkersStillRunning);
}

// Threads made ahead, as fgprime makes them while its road is built, wait for the search and all
// take part in it; threads never started (fgprime refused the options) end when destroyed.
TEST(SearchThreads, MadeAheadWaitForTheSearchOrEndUnstarted) {
    const Deadline bound(60, "threads made ahead of the search");
    { const TSearchThreads unstarted(8); }
    TSearchThreads threads(6);
    std::this_thread::sleep_for(20ms);  // every thread waiting
    auto road = std::make_shared<ScrambledRoad>(Kind::SlowLowest);
    Collector collector;
    TScheduleSettings settings;
    settings.Count = 10;
    settings.Jobs = threads.Count();
    const TSearchOutcome outcome = RunSearch(
        road, settings, [] { return false; }, collector, threads);
    EXPECT_EQ(outcome.End, TSearchEnd::Complete);
    EXPECT_FALSE(outcome.WorkersStillRunning);  // every thread ran the work, and ended
    ASSERT_EQ(collector.primes.size(), 10u);
    for (std::uint64_t number = 0; number < 10; ++number)
        EXPECT_EQ(collector.primes[number],
                  1000 * number + 10 * ScrambledRoad::PassingUnit(number));
}

}  // namespace
