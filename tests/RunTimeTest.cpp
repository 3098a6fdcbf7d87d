// Run-time support: text to a 32-bit integer and its error, the decimal text of a machine
// integer, and the shared generator under a fixed clock reading.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FGIntTesting.h"
#include "RunTime.h"

namespace {

struct GoodText {
    const char* name;
    std::string text;
    std::int32_t value;
};

TEST(StrToInt, ReadsAnOptionalMinusAndDigits) {
    // The limits are not symmetric: -2147483648 has a magnitude one above the largest positive
    // value, so a reader that built the positive number first and then negated it would overflow
    // on the last case.
    const std::vector<GoodText> cases = {
        {"zero", "0", 0},
        {"minus zero", "-0", 0},
        {"leading zeros", "0007", 7},
        {"leading zeros after minus", "-00012", -12},
        {"many leading zeros", std::string(40, '0') + "5", 5},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
    };
    for (const GoodText& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.name;
}

TEST(StrToInt, RejectsEverythingElseNamingTheText) {
    // 2147483648 and -2147483649 lie one step outside the 32-bit range at either end, and the
    // twenty nines exceed even 64 bits, so an overflow that wraps round cannot pass for a valid
    // value.
    const std::vector<std::string> texts = {
        "",    "-",    "2147483648", "-2147483649", "99999999999999999999", " 5", "5 ", "+5",
        "12a", "0x10", "--1",        "1-",
    };
    for (const std::string& text : texts) {
        try {
            const std::int32_t value = StrToInt(text);
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // to the remaining texts.
            ADD_FAILURE() << "«" << text << "» read as " << value;
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(IntToStr, WritesDecimalWithoutLeadingZeros) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(1000000000), "1000000000");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    // The magnitude 9223372036854775808 does not fit in a signed 64-bit integer, so the minus sign
    // cannot be handled by negating the value in that type.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

// Fixes the clock reading for one test and restores the real clock afterwards.
class FixedClock : public ::testing::Test {
protected:
    void TearDown() override { SetClockReadingForTesting({}); }
    // Static, so the lambda of a second thread can call it without the fixture object. The tests
    // follow it with Randomize, which takes up the reading.
    static void SetReading(std::uint32_t reading) {
        SetClockReadingForTesting([reading] { return reading; });
    }
    // Carries on from the generator's present state: two calls for 10 draws give the same numbers
    // as one call for 20.
    static std::vector<std::int32_t> Draws(std::int32_t bound, int count) {
        std::vector<std::int32_t> draws;
        for (int i = 0; i < count; ++i) draws.push_back(RandomBelow(bound));
        return draws;
    }
};

TEST_F(FixedClock, DrawsStayBelowTheBound) {
    SetReading(12345);
    Randomize();
    for (const std::int32_t bound :
         {1, 2, 3, 10, 1227, 1000000007, std::numeric_limits<std::int32_t>::max()})
        for (const std::int32_t draw : Draws(bound, 2000)) {
            ASSERT_GE(draw, 0) << "bound " << bound;
            ASSERT_LT(draw, bound) << "bound " << bound;
        }
}

TEST_F(FixedClock, RandomizeWithTheSameReadingRepeatsTheDraws) {
    SetReading(0xDEADBEEF);
    Randomize();
    const auto first = Draws(1000, 50);
    Randomize();
    EXPECT_EQ(Draws(1000, 50), first) << "the same clock reading gives the same draws";
    SetReading(0xDEADBEF0);
    Randomize();
    EXPECT_NE(Draws(1000, 50), first) << "another clock reading gives other draws";
}

TEST_F(FixedClock, EveryValueOfASmallBoundTurnsUp) {
    SetReading(7);
    Randomize();
    std::vector<int> seen(10, 0);
    // Each value is expected 100 times with a standard deviation of about 9.5, so the floor of 50
    // lies some five deviations down.
    for (const std::int32_t draw : Draws(10, 1000)) ++seen[static_cast<std::size_t>(draw)];
    for (int value = 0; value < 10; ++value)
        EXPECT_GT(seen[static_cast<std::size_t>(value)], 50) << value;
}

// With bound 1.5 * 2^30 a draw taken modulo the bound would land below 2^30 three times in four;
// an unbiased draw does so two times in three. 20000 draws put the two about 25 deviations apart.
TEST_F(FixedClock, LargeBoundsShowNoModuloBias) {
    SetReading(20261222);
    Randomize();
    // 3 * 2^29 = 1610612736, which still fits in a signed 32-bit integer.
    const std::int32_t bound = 3 << 29;
    int below = 0;
    const int count = 20000;
    for (const std::int32_t draw : Draws(bound, count)) below += draw < (1 << 30) ? 1 : 0;
    // The share's standard deviation is about 0.0033, so 0.02 allows six of them, while the biased
    // share of 0.75 would miss by 0.083.
    EXPECT_NEAR(static_cast<double>(below) / count, 2.0 / 3.0, 0.02);
}

// Another thread's clock reading and draws leave this thread's generator where it was.
TEST_F(FixedClock, EachThreadHasItsOwnGenerator) {
    SetReading(5);
    Randomize();
    const auto expected = Draws(1000, 20);
    // Starts the same sequence again, now split in two halves with the other thread's work between
    // them. A shared generator would make the second half follow that thread's draws.
    Randomize();
    const auto firstHalf = Draws(1000, 10);
    std::vector<std::int32_t> otherThreads;
    std::thread other([&otherThreads] {
        SetReading(5);
        Randomize();
        otherThreads = Draws(1000, 20);
        SetClockReadingForTesting([] { return 6u; });
        Randomize();
        Draws(1000, 100);
    });
    // The join must come before otherThreads is read, since the other thread writes it without a
    // lock.
    other.join();
    auto both = firstHalf;
    const auto secondHalf = Draws(1000, 10);
    both.insert(both.end(), secondHalf.begin(), secondHalf.end());
    EXPECT_EQ(both, expected);
    EXPECT_EQ(otherThreads, expected) << "the same reading gives the same draws on any thread";
    // The other thread last set its reading to 6; had that reached this thread, this reseed would
    // not repeat the draws of reading 5.
    Randomize();
    EXPECT_EQ(Draws(1000, 20), expected) << "the other thread's clock was its own";
}

TEST(RandomBelow, ABoundBelowOneIsADomainError) {
    EXPECT_THROW(RandomBelow(0), std::domain_error);
    EXPECT_THROW(RandomBelow(-5), std::domain_error);
}

}  // namespace
