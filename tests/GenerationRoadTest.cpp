// The search core: the bit-size check, a candidate's draw against GMP, the Fermat verdict with its
// hooks and stop checks, and the candidate loop in the order the window relies on.
//
// Bit sizes 2 to 14 always give Y = 10007, the first probable prime above 8191 that trial division
// lets through, so searches with them are deterministic.
#include <stdexcept>
#include <string>

#include "FGIntTesting.h"
#include "GenerationRoad.h"
#include "RandomGenerator.h"
#include "RandomSources.h"

namespace {

// One Blum modulus for the whole suite, and a clock that counts up, so that every draw repeats.
class GenerationRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::uint32_t clock = 20261222;
        SetClockReadingForTesting([&clock] { return clock++; });
        BlumModulusText = CreateBlumModulus();
        SetClockReadingForTesting({});
    }
    void SetUp() override {
        SetClockReadingForTesting([this] { return clock_++; });
    }
    void TearDown() override { SetClockReadingForTesting({}); }

    std::uint32_t clock_ = 1;
};

TEST(CheckedBitSize, RefusesSizesOutsideTwoTo16384WithTheWindowsMessages) {
    const Deadline deadline(30, "the draws and the search of the road");
    for (const std::int32_t n : {2, 3, 512, 16384}) EXPECT_EQ(CheckedBitSize(n, 16384), n);
    const struct {
        std::int32_t n;
        const char* message;
    } refused[] = {
        {1, "Bit size 1 is too small: the bit size must be at least 2"},
        {0, "Bit size 0 is too small: the bit size must be at least 2"},
        {-7, "Bit size -7 is too small: the bit size must be at least 2"},
        {16385, "Bit size 16385 is too large: the bit size must be at most 16384"},
        {2147483647, "Bit size 2147483647 is too large: the bit size must be at most 16384"},
    };
    for (const auto& c : refused) {
        try {
            CheckedBitSize(c.n, 16384);
            ADD_FAILURE() << c.n << " was accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Y is a probable prime of at most n bits, and the rest is R*Y^S + 1 exactly.
TEST_F(GenerationRoadTest, DrawCandidateFormsPFromAProbablePrimeY) {
    const Deadline deadline(30, "the draws and the search of the road");
    const struct {
        std::int32_t n;
        const char* r;
        unsigned long s;
    } cases[] = {
        {64, "2", 1}, {100, "6", 3}, {33, "123456789012345678901234567890", 2}, {20, "7", 0}};
    for (const auto& c : cases) {
        TCandidate candidate;
        ASSERT_TRUE(DrawCandidate(c.n, FromMpz(mpz_class(c.r)),
                                  FGIntOf(static_cast<std::int64_t>(c.s)), candidate));
        const mpz_class y = ToMpz(candidate.Y);
        EXPECT_NE(mpz_probab_prime_p(y.get_mpz_t(), 30), 0) << y.get_str();
        EXPECT_LE(mpz_sizeinbase(y.get_mpz_t(), 2), static_cast<std::size_t>(c.n));
        mpz_class ys;
        mpz_pow_ui(ys.get_mpz_t(), y.get_mpz_t(), c.s);
        EXPECT_TRUE(HoldsValue(candidate.YPowerS, ys));
        EXPECT_TRUE(HoldsValue(candidate.M, mpz_class(c.r) * ys));
        EXPECT_TRUE(HoldsValue(candidate.P, mpz_class(c.r) * ys + 1));
    }
}

// The same clock readings give the same candidate: a candidate's draws are its readings alone.
TEST_F(GenerationRoadTest, DrawCandidateRepeatsWithTheSameClockReadings) {
    const Deadline deadline(30, "the draws and the search of the road");
    TCandidate first;
    TCandidate second;
    clock_ = 1000;
    ASSERT_TRUE(DrawCandidate(256, FGIntOf(2), FGIntOf(1), first));
    const std::uint32_t readings = clock_ - 1000;
    clock_ = 1000;
    ASSERT_TRUE(DrawCandidate(256, FGIntOf(2), FGIntOf(1), second));
    EXPECT_EQ(clock_ - 1000, readings);
    EXPECT_EQ(ToMpz(first.P), ToMpz(second.P));
}

// The stop check is asked before each Miller-Rabin test of the next-prime search: stopping at the
// k-th ask leaves the draw incomplete, and a check that never stops leaves the draw as it is.
TEST_F(GenerationRoadTest, DrawCandidateStopsBetweenMillerRabinTests) {
    const Deadline deadline(30, "the draws and the search of the road");
    TCandidate unstopped;
    int asks = 0;
    clock_ = 77;
    ASSERT_TRUE(DrawCandidate(512, FGIntOf(2), FGIntOf(1), unstopped, [&asks] {
        ++asks;
        return false;
    }));
    ASSERT_GT(asks, 1);  // a 512-bit search meets composites that pass trial division
    for (const int stopAt : {1, asks}) {
        clock_ = 77;
        int asked = 0;
        TCandidate stopped;
        EXPECT_FALSE(DrawCandidate(512, FGIntOf(2), FGIntOf(1), stopped,
                                   [&asked, stopAt] { return ++asked == stopAt; }));
        EXPECT_EQ(asked, stopAt);
    }
}

// P = 24*10007 + 1 = 240169 is prime; P = 2*10007 + 1 = 20015 = 5*4003 fails base 2 already.
TEST_F(GenerationRoadTest, FermatVerdictCallsBothHooksForEveryBase) {
    const Deadline deadline(30, "the draws and the search of the road");
    const struct {
        std::int64_t r;
        TVerdict verdict;
        int stopAsks;  // no power, and so no ask, after a failed base
    } cases[] = {{24, TVerdict::Passed, 5}, {2, TVerdict::Rejected, 1}};
    for (const auto& c : cases) {
        TCandidate candidate;
        ASSERT_TRUE(DrawCandidate(10, FGIntOf(c.r), FGIntOf(1), candidate));
        std::string order;
        int asks = 0;
        TFermatHooks hooks;
        hooks.BeforeBase = [&order] { order += '<'; };
        hooks.AfterBase = [&order] { order += '>'; };
        hooks.Stop = [&asks] {
            ++asks;
            return false;
        };
        EXPECT_EQ(FermatVerdict(candidate, hooks), c.verdict) << c.r;
        EXPECT_EQ(order, "<><><><><>") << c.r;
        EXPECT_EQ(asks, c.stopAsks) << c.r;
        EXPECT_EQ(FermatVerdict(candidate), c.verdict) << c.r;
    }
}

TEST_F(GenerationRoadTest, FermatVerdictStopsBeforeABasesPower) {
    const Deadline deadline(30, "the draws and the search of the road");
    TCandidate candidate;
    ASSERT_TRUE(DrawCandidate(10, FGIntOf(24), FGIntOf(1), candidate));
    for (int stopAt = 1; stopAt <= kFermatBaseCount; ++stopAt) {
        std::string order;
        int asks = 0;
        TFermatHooks hooks;
        hooks.BeforeBase = [&order] { order += '<'; };
        hooks.AfterBase = [&order] { order += '>'; };
        hooks.Stop = [&asks, stopAt] { return ++asks == stopAt; };
        EXPECT_EQ(FermatVerdict(candidate, hooks), TVerdict::Stopped);
        std::string expected;
        for (int base = 1; base < stopAt; ++base) expected += "<>";
        EXPECT_EQ(order, expected + "<") << stopAt;
    }
}

// The loop's steps in order: the stop check, the bit size, the five bases, and after a rejected
// candidate its own hook, until one passes or the stop check ends the search.
TEST_F(GenerationRoadTest, SearchForPrimeRunsTheHooksInTheWindowsOrder) {
    const Deadline deadline(30, "the draws and the search of the road");
    const struct {
        std::int64_t r;
        int stopAtCheck;  // 0: never
        bool found;
        const char* order;
    } cases[] = {
        {24, 0, true, "?n<><><><><>"},
        {2, 3, false, "?n<><><><><>r?n<><><><><>r?"},
        {2, 1, false, "?"},
    };
    for (const auto& c : cases) {
        std::string order;
        int checks = 0;
        TSearchHooks hooks;
        hooks.Stopped = [&] {
            order += '?';
            return ++checks == c.stopAtCheck;
        };
        hooks.BitSize = [&order] {
            order += 'n';
            return std::int32_t{10};
        };
        hooks.Bases.BeforeBase = [&order] { order += '<'; };
        hooks.Bases.AfterBase = [&order] { order += '>'; };
        hooks.Rejected = [&order] { order += 'r'; };
        TCandidate found;
        EXPECT_EQ(SearchForPrime(FGIntOf(c.r), FGIntOf(1), hooks, found), c.found) << c.r;
        EXPECT_EQ(order, c.order) << c.r;
        if (c.found) {
            EXPECT_TRUE(HoldsValue(found.Y, 10007));
            EXPECT_TRUE(HoldsValue(found.P, 240169));
        }
    }
}

// A bit size the check refuses ends the search with its error, before anything is drawn.
TEST_F(GenerationRoadTest, SearchForPrimeLetsTheBitSizesErrorThrough) {
    const Deadline deadline(30, "the draws and the search of the road");
    TSearchHooks hooks;
    hooks.BitSize = [] { return CheckedBitSize(1, 16384); };
    TCandidate found;
    EXPECT_THROW(SearchForPrime(FGIntOf(24), FGIntOf(1), hooks, found), std::out_of_range);
    EXPECT_EQ(clock_, 1u);
}

}  // namespace
