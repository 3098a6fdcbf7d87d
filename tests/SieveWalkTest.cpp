// The sieved walk against a walk by GMP from the same start: the first Y of the walk for which Y
// and P = R*Y^S + 1 are prime, found in the unit that holds it, at the edges of units and of the
// range, whatever the order and the threads the units run on; every prime its own walk; groups
// whose R is drawn for each start.
#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FGIntTesting.h"
#include "MersenneSource.h"
#include "Sieve.h"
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
    {"bit size 10: Y reaches 10007", 10, "24", "1"},
    {"bit size 12, R = 2: Y ends below 2^14", 12, "2", "1"},
};

// Small settings, so that units, intervals and their edges are all met quickly: 2^13 Y per
// interval, as the smallest bit sizes have, and intervals of 128 Y, which most walks outrun.
const TSieveSettings kSmall = {2000, 256, 32};
// Units long enough that the P's of one group of tests share the next with further survivors.
const TSieveSettings kLongUnits = {2000, 2048, 4};
// The deep primes from 2000 to 2^20, in windows of four units: a walk may meet several windows.
const TSieveSettings kDeep = {2000, 256, 32, 1u << 20, 1024};
// The primes from 256 up strike windows of three units.
const TSieveSettings kWindows = {2000, 256, 32, 0, 0, 3};

// A walk finds its prime in a few hundred units at these sizes; a fault that lets it find none
// must fail the test, not hang it.
constexpr std::uint64_t kMostUnits = 100000;

struct Found {
    std::uint64_t unit = 0;
    mpz_class y;
    mpz_class p;
    mpz_class r;
    std::uint64_t walked = 0;   // Y covered by all units up to the passing one
    std::uint64_t tested = 0;   // the survivors among them put to a test
    std::uint64_t pTested = 0;  // the P of those that passed it, put to the same test
};

mpz_class FromText(const char* text) { return mpz_class(text); }

// The units of a walk one after another, up to the first that passes.
Found WalkInOrder(const TSieveWalk& walk, const TWalkId& id = {}) {
    const Deadline deadline(30, "a walk to its first prime");
    Found found;
    for (std::uint64_t unit = 0; unit < kMostUnits; ++unit) {
        const TUnitResult result = walk.TestUnit(id, unit, {});
        found.walked += result.Counts.Walked;
        found.tested += result.Counts.Tested;
        found.pTested += result.Counts.PTested;
        EXPECT_EQ(result.Counts.Unconfirmed, 0u);
        if (result.Verdict == TVerdict::Passed) {
            found.unit = unit;
            found.y = ToMpz(result.Found.Y);
            found.p = ToMpz(result.Found.P);
            found.r = ToMpz(result.R);
            return found;
        }
        EXPECT_EQ(result.Verdict, TVerdict::Rejected);
    }
    ADD_FAILURE() << "no unit passed in " << kMostUnits;
    return found;
}

bool IsPrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 25) != 0; }

mpz_class PowerOf(const mpz_class& y, unsigned long s) {
    mpz_class power;
    mpz_pow_ui(power.get_mpz_t(), y.get_mpz_t(), s);
    return power;
}

// GMP's walk from `start` up to `high`, by chunks: the first Y >= 10007 with Y and P prime.
Found ExpectedFirst(const mpz_class& start, const mpz_class& high, const mpz_class& r,
                    unsigned long s, std::uint32_t chunkLength, std::uint64_t chunks) {
    for (std::uint64_t i = 0; i < chunks * chunkLength; ++i) {
        const mpz_class y = start + 2 * mpz_class(std::to_string(i));
        if (y > high) break;
        if (y < 10007 || !IsPrime(y)) continue;
        const mpz_class p = r * PowerOf(y, s) + 1;
        if (IsPrime(p)) return {i / chunkLength, y, p, r, i + 1};
    }
    return {};
}

TWalkRange OneStart(const mpz_class& start, const mpz_class& high) {
    TWalkRange range;
    range.StartLow = FromMpz(start);
    range.StartHigh = FromMpz(start);
    range.High = FromMpz(high);
    return range;
}

// From a start drawn by the walk (read back as the least Y the walk can take: a range of one
// start), for every case: the prime, its unit and the Y walked are those of GMP's enumeration.
TEST(SieveWalk, FindsTheFirstYFromTheStartWithYAndPPrime) {
    std::mt19937_64 engine(TestSeed());
    const MersenneSource source(TestSeed());
    for (const auto& [settings, units] :
         {std::pair{kSmall, "short units"}, std::pair{kLongUnits, "long units"},
          std::pair{kDeep, "deep primes"}, std::pair{kWindows, "windows"}})
        for (const WalkCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + units);
            const TWalkRange bitSize = RangeOfBitSize(c.bits);
            const mpz_class high = ToMpz(bitSize.High);
            const mpz_class starts = ToMpz(bitSize.StartHigh) - ToMpz(bitSize.StartLow) + 1;
            // A start whose first interval holds a prime (from one start, every interval is that
            // one).
            mpz_class start;
            Found expected;
            for (int tries = 0; expected.y == 0; ++tries) {
                ASSERT_LT(tries, 100) << "no start with a prime in its interval";
                start =
                    (ToMpz(bitSize.StartLow) + mpz_class(std::to_string(engine())) % starts) | 1;
                expected = ExpectedFirst(start, high, FromText(c.r), std::stoul(c.s),
                                         settings.ChunkLength, settings.Chunks);
            }
            const TSieveWalk walk(FromMpz(FromText(c.r)), FromMpz(FromText(c.s)),
                                  OneStart(start, high), settings, source);
            const Found found = WalkInOrder(walk);
            EXPECT_EQ(found.y, expected.y);
            EXPECT_EQ(found.p, expected.p);
            EXPECT_EQ(found.unit, expected.unit);
            EXPECT_EQ(found.walked, expected.walked) << "every Y of the units up to Y, once";
            // Tested: the sieve's survivors up to Y, Y included, whatever the tests take together;
            // the deep primes strike too where S = 1 and the start lies above them.
            const bool deep = settings.DeepBound != 0 && std::string(c.s) == "1" &&
                              mpz_sizeinbase(start.get_mpz_t(), 2) > 32;
            const TSieveForm form(
                FromMpz(FromText(c.r)), FromMpz(FromText(c.s)),
                deep ? static_cast<std::uint32_t>(settings.DeepBound) : settings.Bound);
            const TSieveInterval interval(form, FromMpz(start));
            std::vector<std::uint32_t> survivors;
            interval.Survivors(0, static_cast<std::uint32_t>(expected.walked), survivors);
            EXPECT_EQ(found.tested, survivors.size());
            // and P's test for each of them whose Y passes Fermat's base 2, the prime's own last
            const std::size_t yPassed =
                std::count_if(survivors.begin(), survivors.end(), [&](std::uint32_t i) {
                    const mpz_class y = start + 2 * mpz_class(std::to_string(i));
                    mpz_class power;
                    mpz_powm(power.get_mpz_t(), mpz_class(2).get_mpz_t(),
                             mpz_class(y - 1).get_mpz_t(), y.get_mpz_t());
                    return power == 1;
                });
            EXPECT_EQ(found.pTested, yPassed);
        }
}

// A safe prime's Y set at a unit's last index, then at the next unit's first, and at the top of
// the range: a unit one Y short, or one Y long, or a walk past its top gives another prime.
TEST(SieveWalk, MeetsTheEdgesOfUnitsAndOfTheRange) {
    std::mt19937_64 engine(TestSeed());
    const MersenneSource source(TestSeed());
    const TSieveSettings settings = {2000, 64, 8};
    // y: a Sophie Germain prime of 64 bits with none in the 2 * 64 * 8 odd Y below it.
    mpz_class y;
    for (int tries = 0; y == 0; ++tries) {
        ASSERT_LT(tries, 1000) << "no Sophie Germain prime with a gap below it";
        mpz_class x = (mpz_class(1) << 63) | mpz_class(std::to_string(engine()));
        x |= 1;
        while (!(IsPrime(x) && IsPrime(2 * x + 1))) x += 2;
        bool alone = true;
        for (mpz_class below = x - 2; below > x - 2 * 64 * 8 && alone; below -= 2)
            alone = !(IsPrime(below) && IsPrime(2 * below + 1));
        if (alone) y = x;
    }
    const std::uint32_t length = settings.ChunkLength;
    const struct {
        const char* edge;
        mpz_class start;
        mpz_class high;
        std::uint64_t unit;  // where y is found; kNone: found by no unit of the interval
        std::uint64_t walked;
    } cases[] = {
        {"the last Y of unit 0", y - 2 * (length - 1), y + 1000, 0, length},
        {"the first Y of unit 1", y - 2 * length, y + 1000, 1, length + 1},
        {"the last Y of unit 3", y - 2 * (4 * length - 1), y + 1000, 3, 4 * length},
        {"the top of the range", y - 2 * 10, y, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const TSieveWalk walk(FromMpz(2), FromMpz(1), OneStart(c.start, c.high), settings, source);
        const Found found = WalkInOrder(walk);
        EXPECT_EQ(found.y, y);
        EXPECT_EQ(found.unit, c.unit);
        EXPECT_EQ(found.walked, c.walked);
    }
    // One below the top: the interval ends before y, every unit of it walks no further.
    const TSieveWalk walk(FromMpz(2), FromMpz(1), OneStart(y - 20, y - 2), settings, source);
    std::uint64_t walked = 0;
    for (std::uint64_t unit = 0; unit < settings.Chunks; ++unit) {
        const TUnitResult result = walk.TestUnit({}, unit, {});
        EXPECT_EQ(result.Verdict, TVerdict::Rejected) << unit;
        walked += result.Counts.Walked;
    }
    EXPECT_EQ(walked, 10u);
}

// The settings a real search uses, at a size where each unit holds thousands of Y.
TEST(SieveWalk, MeasuredSettingsFindTheSameFirstY) {
    std::mt19937_64 engine(TestSeed());
    const TSieveSettings settings = SieveSettingsFor(256, 256, 2);
    const mpz_class start = (mpz_class(1) << 255) | mpz_class(std::to_string(engine())) | 1;
    const mpz_class high = (mpz_class(1) << 256) - 1;
    const MersenneSource source(TestSeed());
    const TSieveWalk walk(FromMpz(2), FromMpz(1), OneStart(start, high), settings, source);
    const Found found = WalkInOrder(walk);
    const Found expected = ExpectedFirst(start, high, 2, 1, settings.ChunkLength, settings.Chunks);
    EXPECT_EQ(found.y, expected.y);
    EXPECT_EQ(found.unit, expected.unit);
    EXPECT_EQ(found.walked, expected.walked);
}

// Starts drawn from a range are odd, in it, and differ from walk to walk: the primes of two walks
// lie far apart.
TEST(SieveWalk, EveryWalkDrawsItsOwnStart) {
    const MersenneSource source(TestSeed());
    const TWalkRange range = RangeOfBitSize(256);
    const TSieveWalk walk(FromMpz(2), FromMpz(1), range, SieveSettingsFor(256, 256, 2), source);
    std::vector<mpz_class> ys;
    for (std::uint64_t prime = 0; prime < 6; ++prime) {
        const Found found = WalkInOrder(walk, {prime, 0});
        EXPECT_LE(found.y, ToMpz(range.High));
        EXPECT_GE(found.y, ToMpz(range.StartLow));
        ys.push_back(found.y);
    }
    ys.push_back(WalkInOrder(walk, {0, 1}).y);
    for (std::size_t i = 0; i < ys.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const mpz_class gap = abs(ys[i] - ys[j]);
            EXPECT_GT(gap, mpz_class(1) << (255 - 16)) << i << " and " << j;
        }
}

// Groups: Y of exactly N bits, an even R drawn per start, P = R*Y + 1 of exactly L bits, both
// prime; with deep primes (struck by each interval's own R) the same primes.
TEST(SieveWalk, GroupsDrawAnEvenRThatGivesPItsSize) {
    const MersenneSource source(TestSeed());
    const struct {
        std::int64_t l;
        std::int32_t n;
    } cases[] = {{256, 64}, {160, 40}, {100, 98}, {512, 160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.l) + "/" + std::to_string(c.n));
        TWalkRange range = OneStart(mpz_class(1) << (c.n - 1), (mpz_class(1) << c.n) - 1);
        range.StartHigh = FromMpz((mpz_class(1) << c.n) - 1);
        range.GroupPBits = c.l;
        const TSieveSettings settings = SieveSettingsFor(c.n, c.l, c.l - c.n);
        TSieveSettings deep = settings;
        deep.DeepBound = std::uint64_t{1} << 20;
        deep.DeepWindow = 4 * settings.ChunkLength;
        const TSieveWalk walk(FromMpz(0), FromMpz(1), range, settings, source);
        const TSieveWalk deepWalk(FromMpz(0), FromMpz(1), range, deep, source);
        for (std::uint64_t prime = 0; prime < 3; ++prime) {
            const Found found = WalkInOrder(walk, {prime, 0});
            const Found deepFound = WalkInOrder(deepWalk, {prime, 0});
            EXPECT_EQ(deepFound.p, found.p);
            EXPECT_LE(deepFound.tested, found.tested);
            EXPECT_EQ(mpz_sizeinbase(found.y.get_mpz_t(), 2), static_cast<std::size_t>(c.n));
            EXPECT_EQ(mpz_sizeinbase(found.p.get_mpz_t(), 2), static_cast<std::size_t>(c.l));
            EXPECT_EQ(found.r % 2, 0);
            EXPECT_EQ(found.p, found.r * found.y + 1);
            EXPECT_TRUE(IsPrime(found.y));
            EXPECT_TRUE(IsPrime(found.p));
        }
    }
}

// Units taken in increasing order by several threads, as the scheduler hands them out, give what
// each gives alone (the prime and the survivors tested); the later units of an interval wait for
// its first to draw the start, and those of a deep window share out its primes, as those of a
// window of the table's largest primes do.
TEST(SieveWalk, UnitsOnManyThreadsGiveWhatEachGivesAlone) {
    const MersenneSource source(TestSeed());
    for (const auto& [settings, name] :
         {std::pair{kSmall, "table"}, std::pair{kDeep, "deep"}, std::pair{kWindows, "windows"}}) {
        SCOPED_TRACE(name);
        const TSieveWalk walk(FromMpz(2), FromMpz(1), RangeOfBitSize(64), settings, source);
        constexpr std::uint64_t kUnits = 160;  // five intervals
        const auto unitText = [&walk](std::uint64_t unit) {
            const TUnitResult result = walk.TestUnit({7, 0}, unit, {});
            return std::to_string(result.Counts.Tested) + " " +
                   (result.Verdict == TVerdict::Passed ? ToMpz(result.Found.P).get_str()
                                                       : std::string("-"));
        };
        std::vector<std::string> alone(kUnits);
        for (std::uint64_t unit = 0; unit < kUnits; ++unit) alone[unit] = unitText(unit);
        walk.EndWalk({7, 0});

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
}

TEST(SieveWalk, StopsWhenAsked) {
    const MersenneSource source(TestSeed());
    const TSieveWalk walk(FromMpz(2), FromMpz(1), RangeOfBitSize(256),
                          SieveSettingsFor(256, 256, 2), source);
    const TStopCheck stop = [] { return true; };
    EXPECT_EQ(walk.TestUnit({}, 0, stop).Verdict, TVerdict::Stopped);
    EXPECT_EQ(walk.TestUnit({}, 1, stop).Verdict, TVerdict::Stopped)
        << "a unit waiting for an abandoned start";
}

// A Y the range does not admit is never tested, so no unit passes with it.
TEST(SieveWalk, TestsOnlyTheYTheRangeAdmits) {
    const MersenneSource source(TestSeed());
    TWalkRange range = RangeOfBitSize(64);
    range.Admits = [](const TFGInt& y) {
        std::int64_t residue = 0;
        FGIntRemainderBySmall(y, 4, residue);
        return residue == 1;
    };
    const TSieveWalk walk(FromMpz(2), FromMpz(1), range, kSmall, source);
    for (std::uint64_t prime = 0; prime < 5; ++prime)
        EXPECT_EQ(WalkInOrder(walk, {prime, 0}).y % 4, 1);
}

// The bound covers the trial-division table at every size, and an interval is 2^(n-8) Y within
// 2^13 and 2^30; deep primes lie beyond the table, below 2^32, in windows of whole units.
TEST(SieveWalk, SettingsOfEverySize) {
    for (const std::int32_t n : {2, 14, 15, 16, 20, 21, 22, 64, 512, 2048, 3071, 4096, 16384}) {
        const TSieveSettings settings = SieveSettingsFor(n, 2 * n, 2);
        EXPECT_GE(settings.Bound, 10000u) << n;
        const std::uint64_t interval = std::uint64_t{settings.ChunkLength} * settings.Chunks;
        EXPECT_EQ(interval, std::uint64_t{1} << std::clamp(n - 8, 13, 30)) << n;
        if (settings.DeepBound == 0) continue;
        EXPECT_GT(settings.DeepBound, settings.Bound) << n;
        EXPECT_LE(settings.DeepBound, std::uint64_t{1} << 32) << n;
        EXPECT_EQ(settings.DeepWindow % settings.ChunkLength, 0u) << n;
        EXPECT_LE(settings.DeepWindow, interval) << n;
    }
}

}  // namespace
