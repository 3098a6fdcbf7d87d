// Seeded draws: the readings of a stream are fixed numbers (a seeded search gives the same primes
// on every machine and in every version that keeps them), streams differ from one another, and
// the thread gets its clock back when the draws end.
#include <set>
#include <vector>

#include "FGIntTesting.h"
#include "RandomGenerator.h"
#include "RandomSources.h"
#include "SeededDraws.h"

namespace {

std::vector<std::uint32_t> FirstReadings(std::uint64_t seed, std::uint64_t stream) {
    TSeededReadings readings(seed, stream);
    return {readings.Next(), readings.Next(), readings.Next()};
}

// The numbers were checked against SplitMix64 written out apart (in Python).
TEST(SeededReadings, AreTheSameNumbersOnEveryMachine) {
    const Deadline deadline(30, "the seeded draws");
    const struct {
        std::uint64_t seed;
        std::uint64_t stream;
        std::vector<std::uint32_t> readings;
    } cases[] = {
        {0, 0, {439092716u, 1206874507u, 1431441715u}},
        {0, 1, {2236070924u, 3256502026u, 4285867690u}},
        {1, 0, {247926689u, 3790539640u, 2203682891u}},
        {18446744073709551615u, 18446744073709551615u, {1652021564u, 20915381u, 439502990u}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstReadings(c.seed, c.stream), c.readings) << c.seed << ", " << c.stream;
}

TEST(SeededReadings, NeighbouringStreamsAndSeedsDiffer) {
    const Deadline deadline(30, "the seeded draws");
    std::set<std::vector<std::uint32_t>> seen;
    for (std::uint64_t seed = 0; seed < 16; ++seed)
        for (std::uint64_t stream = 0; stream < 16; ++stream)
            EXPECT_TRUE(seen.insert(FirstReadings(seed, stream)).second) << seed << ", " << stream;
}

// Randomize reads the stream while the draws are alive, the clock again afterwards.
TEST(SeededDraws, StandInForTheClockWhileAlive) {
    const Deadline deadline(30, "the seeded draws");
    std::string seeded;
    {
        const TSeededDraws draws(42, 7);
        seeded = RandomDecimalDigits(20) + RandomDecimalDigits(20);
    }
    {
        const TSeededDraws draws(42, 7);
        EXPECT_EQ(RandomDecimalDigits(20) + RandomDecimalDigits(20), seeded);
    }
    TSeededReadings readings(42, 7);
    int replaced = 0;
    SetClockReadingForTesting([&] {
        ++replaced;
        return readings.Next();
    });
    EXPECT_EQ(RandomDecimalDigits(20) + RandomDecimalDigits(20), seeded);
    EXPECT_EQ(replaced, 2);
    { const TSeededDraws draws(1, 1); }
    RandomDecimalDigits(20);
    EXPECT_EQ(replaced, 2) << "the draws' end gave the thread the real clock back";
}

}  // namespace
