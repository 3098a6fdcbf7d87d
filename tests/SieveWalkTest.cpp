// The sieved walk against a walk by GMP from the same start: the first Y above the window's draw
// for which Y and P = R*Y^S + 1 are prime, found in the unit that holds it, whatever the order and
// the threads the units run on.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FGIntTesting.h"
#include "RandomSources.h"
#include "SeededDraws.h"
#include "SieveWalk.h"

namespace {

struct WalkCase {
    const char* name;
    std::int32_t bits;
    const char* r;
    const char* s;
};

const WalkCase kCases[] = {
    {"safe primes of 64 bits", 64, "2", "1"},
    {"safe primes of 160 bits", 160, "2", "1"},
    {"a 200-bit even R over Y of 48 bits", 48,
     "1606938044258990275541962092341162602522202993782792835301374", "1"},
    {"R = 6, S = 2", 80, "6", "2"},
    {"R = 12, S = 3", 40, "12", "3"},
    {"bit size 10: Y starts at 10007", 10, "24", "1"},
    {"bit size 12, R = 2: intervals end at 2^14", 12, "2", "1"},
};

// Small settings, so that units, intervals and their edges are all met quickly: 2^13 Y per
// interval, as the smallest bit sizes have, and intervals of 128 Y, which most walks outrun.
const TSieveSettings kSmall = {2000, 256, 32};
const TSieveSettings kShortIntervals = {2000, 64, 2};

std::uint64_t TestedSeed() { return TestSeed(); }

void MakeBlumModulus(std::uint64_t seed) {
    const TSeededDraws draws(seed, ~std::uint64_t{0});
    BlumModulusText = CreateBlumModulus();
}

struct Found {
    std::uint64_t unit = 0;
    mpz_class y;
    mpz_class p;
};

// GMP's walk: interval a starts above the Blum-Blum-Shub number drawn in the stream of unit
// a * chunks and ends where Y reaches 2^max(n, 14); the first Y >= 10007 of it with Y and P
// probable primes wins.
Found ExpectedFirst(const WalkCase& c, const TSieveSettings& settings, std::uint64_t seed) {
    const mpz_class r(c.r);
    const unsigned long s = std::stoul(c.s);
    const std::uint64_t length = std::uint64_t{settings.ChunkLength} * settings.Chunks;
    for (std::uint64_t interval = 0;; ++interval) {
        mpz_class start;
        {
            const TSeededDraws draws(seed, interval * settings.Chunks);
            start = mpz_class(BlumBlumShubNumber(RandomDecimalDigits(kSeedDigits), c.bits));
        }
        start = (start | 1) + 2;
        for (std::uint64_t i = 0; i < length; ++i) {
            const mpz_class y = start + 2 * mpz_class(std::to_string(i));
            if (mpz_sizeinbase(y.get_mpz_t(), 2) > static_cast<std::size_t>(std::max(c.bits, 14)))
                break;
            if (y < 10007 || mpz_probab_prime_p(y.get_mpz_t(), 25) == 0) continue;
            mpz_class power;
            mpz_pow_ui(power.get_mpz_t(), y.get_mpz_t(), s);
            const mpz_class p = r * power + 1;
            if (mpz_probab_prime_p(p.get_mpz_t(), 25) != 0)
                return {interval * settings.Chunks + i / settings.ChunkLength, y, p};
        }
    }
}

// The units one after another, each in its own draws, up to the first that passes.
Found WalkInOrder(const TSieveWalk& walk, std::uint64_t seed, TConfirmation& confirmation) {
    for (std::uint64_t unit = 0;; ++unit) {
        const TSeededDraws draws(seed, unit);
        TCandidate found;
        TSieveCounts counts;
        if (walk.TestUnit(unit, {}, found, confirmation, counts) == TVerdict::Passed)
            return {unit, ToMpz(found.Y), ToMpz(found.P)};
    }
}

TEST(SieveWalk, FindsTheFirstYAboveTheDrawWithYAndPPrime) {
    const std::uint64_t seed = TestedSeed();
    MakeBlumModulus(seed);
    for (const WalkCase& c : kCases) {
        const TSieveWalk walk(c.bits, FromMpz(mpz_class(c.r)), FromMpz(mpz_class(c.s)), kSmall);
        TConfirmation confirmation;
        const Found found = WalkInOrder(walk, seed, confirmation);
        const Found expected = ExpectedFirst(c, kSmall, seed);
        EXPECT_EQ(found.y, expected.y) << c.name;
        EXPECT_EQ(found.p, expected.p) << c.name;
        EXPECT_EQ(found.unit, expected.unit) << c.name;

        EXPECT_EQ(confirmation.Failure, TConfirmationFailure::None) << c.name;
    }
}

// The settings a real search uses, at a size where each unit holds thousands of Y.
TEST(SieveWalk, MeasuredSettingsFindTheSameFirstY) {
    const std::uint64_t seed = TestedSeed();
    MakeBlumModulus(seed);
    const WalkCase c = {"safe primes of 256 bits", 256, "2", "1"};
    const TSieveSettings settings = SieveSettingsFor(c.bits, 256, 2);
    const TSieveWalk walk(c.bits, FromMpz(mpz_class(c.r)), FromMpz(mpz_class(c.s)), settings);
    TConfirmation confirmation;
    const Found found = WalkInOrder(walk, seed, confirmation);
    const Found expected = ExpectedFirst(c, settings, seed);
    EXPECT_EQ(found.y, expected.y);
    EXPECT_EQ(found.unit, expected.unit);
}

// Units taken in increasing order by several threads, as the scheduler hands them out, give what
// each gives alone; the later units of an interval wait for its first to draw the start.
TEST(SieveWalk, UnitsOnManyThreadsGiveWhatEachGivesAlone) {
    const std::uint64_t seed = TestedSeed();
    MakeBlumModulus(seed);
    const TSieveWalk walk(64, FromMpz(2), FromMpz(1), kSmall);
    constexpr std::uint64_t kUnits = 160;  // five intervals
    const auto unitText = [&walk, seed](std::uint64_t unit) {
        const TSeededDraws draws(seed, unit);
        TCandidate found;
        TConfirmation confirmation;
        TSieveCounts counts;
        const TVerdict verdict = walk.TestUnit(unit, {}, found, confirmation, counts);
        return verdict == TVerdict::Passed ? ToMpz(found.P).get_str() : std::string("-");
    };
    std::vector<std::string> alone(kUnits);
    for (std::uint64_t unit = 0; unit < kUnits; ++unit) alone[unit] = unitText(unit);

    std::vector<std::string> together(kUnits);
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (std::uint64_t unit; (unit = next++) < kUnits;) together[unit] = unitText(unit);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(together, alone);
}

TEST(SieveWalk, StopsWhenAsked) {
    MakeBlumModulus(TestedSeed());
    const TSieveWalk walk(256, FromMpz(2), FromMpz(1), SieveSettingsFor(256, 256, 2));
    TCandidate found;
    TConfirmation confirmation;
    TSieveCounts counts;
    const TStopCheck stop = [] { return true; };
    EXPECT_EQ(walk.TestUnit(0, stop, found, confirmation, counts), TVerdict::Stopped);
    EXPECT_EQ(walk.TestUnit(1, stop, found, confirmation, counts), TVerdict::Stopped)
        << "a unit waiting for an abandoned start";
}

// From n = 15 on, the intervals alone keep Y within n bits; below, the walk ends them at 2^14.
TEST(SieveWalk, SettingsKeepYWithinItsBitSize) {
    for (const std::int32_t n : {15, 16, 20, 21, 22, 64, 512, 2048, 16384}) {
        const TSieveSettings settings = SieveSettingsFor(n, 2 * n, 2);
        const std::uint64_t length = std::uint64_t{settings.ChunkLength} * settings.Chunks;
        // Y <= (2^(n-1) - 1) + 2 + 2*(length - 1), below 2^max(n, 14)
        const mpz_class most =
            (mpz_class(1) << (n - 1)) - 1 + 2 * mpz_class(std::to_string(length));
        EXPECT_LT(most, mpz_class(1) << std::max(n, 14)) << n;
        EXPECT_GE(settings.Bound, 10000u) << n;
    }
}

}  // namespace
