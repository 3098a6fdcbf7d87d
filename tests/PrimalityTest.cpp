#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGIntTesting.h"

namespace {

constexpr std::int32_t kBaseCount = 1227;  // bases come from SmallPrimeTable[0..1226]

mpz_class Mpz(const char* decimal) { return mpz_class(decimal); }

// Replaces the clock behind Randomize for one test and counts its readings.
class PrimalityTest : public ::testing::Test {
protected:
    void SetUp() override { UseCountingClock(); }
    void TearDown() override { SetClockReadingForTesting({}); }

    void UseCountingClock() {
        SetClockReadingForTesting([this] {
            ++readings_;
            return reading_;
        });
    }

    // The bases that rounds 1, 2, ... draw after a reseed from `reading`.
    std::vector<std::int32_t> BasesAfterReseed(std::uint32_t reading, std::size_t count) {
        SetClockReadingForTesting([reading] { return reading; });
        Randomize();
        std::vector<std::int32_t> bases;
        for (std::size_t i = 0; i < count; ++i)
            bases.push_back(SmallPrimeTable[RandomBelow(kBaseCount)]);
        UseCountingClock();
        return bases;
    }

    // A clock reading after which the rounds draw exactly `bases`, found by walking the readings.
    std::uint32_t ReadingThatDraws(const std::vector<std::int32_t>& bases) {
        // A few thousand readings are the walk's due; a generator gone wrong may need all 2^32.
        const Deadline deadline(30, "the walk over the clock readings");
        std::uint64_t candidate = 0;
        SetClockReadingForTesting([&candidate] { return static_cast<std::uint32_t>(candidate); });
        for (; candidate <= UINT32_MAX; ++candidate) {
            Randomize();
            std::size_t matched = 0;
            while (matched < bases.size() &&
                   SmallPrimeTable[RandomBelow(kBaseCount)] == bases[matched])
                ++matched;
            if (matched == bases.size()) break;
        }
        UseCountingClock();
        EXPECT_LE(candidate, UINT32_MAX) << "no clock reading draws these bases";
        return static_cast<std::uint32_t>(candidate);
    }

    std::uint32_t reading_ = 0;
    int readings_ = 0;
};

bool PassesTrialDivision(const mpz_class& n) {
    if (mpz_even_p(n.get_mpz_t())) return false;
    for (const std::int32_t p : SmallPrimeTable)
        if (mpz_divisible_ui_p(n.get_mpz_t(), static_cast<unsigned long>(p))) return false;
    return true;
}

TEST(SmallPrimeTable, HoldsEveryOddPrimeBelow10000InOrder) {
    mpz_class p = 2;
    for (const std::int32_t entry : SmallPrimeTable) {
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        ASSERT_EQ(p, entry);
    }
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    EXPECT_GT(p, 10000);
}

struct TrialDivisionCase {
    const char* name;
    TFGInt n;
    bool passes;
};

TEST(TrialDivision, NamedValues) {
    const TrialDivisionCase cases[] = {
        {"zero", FGIntOf(0), false},
        {"negative zero", MakeFGInt({0}, fsNegative), false},
        {"two", FGIntOf(2), false},
        {"four", FGIntOf(4), false},
        {"an even value of three digits", FromMpz(Mpz("1180591620717411303426")), false},
        {"one", FGIntOf(1), true},
        {"nine", FGIntOf(9), false},
        {"561 = 3 * 11 * 17", FGIntOf(561), false},
        {"99460729 = 9973^2", FGIntOf(99460729), false},
        {"10007, the first prime above 9973", FGIntOf(10007), true},
        {"-10007, the sign plays no part", FGIntOf(-10007), true},
        {"100140049 = 10007^2", FGIntOf(100140049), true},
    };
    for (const auto& c : cases) {
        bool ok = !c.passes;
        FGIntTrialDivision(c.n, ok);
        EXPECT_EQ(ok, c.passes) << c.name;
    }
}

TEST(TrialDivision, RejectsEveryTablePrime) {
    for (const std::int32_t p : SmallPrimeTable) {
        bool ok = true;
        FGIntTrialDivision(FGIntOf(p), ok);
        EXPECT_FALSE(ok) << p;
    }
}

TEST(TrialDivision, AgreesWithGmpOnRandomValues) {
    OperandSource source(TestSeed());
    for (int i = 0; i < 3000; ++i) {
        TFGInt n = source.Next(40);
        // Make every other value odd so that the divisions are exercised, not only the parity.
        if (i % 2 == 0) n.Digits[1] |= 1;
        bool ok = false;
        FGIntTrialDivision(n, ok);
        ASSERT_EQ(ok, PassesTrialDivision(ToMpz(n))) << Describe(n);
    }
}

TEST_F(PrimalityTest, MillerRabinRejectsCandidatesBelowThreeOrEven) {
    const struct {
        const char* name;
        TFGInt n;
    } cases[] = {
        {"zero", FGIntOf(0)},
        {"negative zero", MakeFGInt({0}, fsNegative)},
        {"one", FGIntOf(1)},
        {"two", FGIntOf(2)},
        {"an even value of two digits", FGIntOf(std::int64_t{1} << 40)},
        {"minus three", FGIntOf(-3)},
        {"minus 10007", FGIntOf(-10007)},
    };
    for (const auto& c : cases) {
        for (const std::int32_t rounds : {0, 4}) {
            bool ok = true;
            try {
                FGIntMillerRabin(c.n, rounds, ok);
                ADD_FAILURE() << c.name << ": no error with " << rounds << " rounds";
            } catch (const std::domain_error& error) {
                EXPECT_NE(std::string(error.what()).find("FGIntMillerRabin"), std::string::npos)
                    << c.name;
            }
        }
    }
    // One passes trial division, so the full test reaches Miller-Rabin with it.
    bool ok = true;
    EXPECT_THROW(FGIntIsProbablePrime(FGIntOf(1), 4, ok), std::domain_error);
}

// One reseed per call, then one draw below 1227 per round performed: a round that fails ends the
// test, and rounds <= 0 perform none and leave the verdict true.
TEST_F(PrimalityTest, MillerRabinReseedsOnceAndDrawsOneBasePerRound) {
    const struct {
        const char* name;
        std::int64_t n;
        std::int32_t rounds;
        std::size_t draws;
        bool ok;
    } cases[] = {
        {"a prime, no round", 10007, 0, 0, true},
        {"a prime, negative rounds", 10007, -3, 0, true},
        {"a prime, one round", 10007, 1, 1, true},
        {"a prime, seven rounds", 10007, 7, 7, true},
        {"10007 * 10009 fails in its first round", 100160063, 4, 1, false},
    };
    for (const auto& c : cases) {
        for (const std::uint32_t reading : {0u, 123456789u, 4000000000u}) {
            reading_ = reading;
            readings_ = 0;
            bool ok = !c.ok;
            FGIntMillerRabin(FGIntOf(c.n), c.rounds, ok);
            EXPECT_EQ(ok, c.ok) << c.name;
            EXPECT_EQ(readings_, 1) << c.name;
            const std::int32_t next = SmallPrimeTable[RandomBelow(kBaseCount)];
            EXPECT_EQ(next, BasesAfterReseed(reading, c.draws + 1).back())
                << c.name << ", reading " << reading;
        }
    }
}

// 9973, the last table entry, is never a base: as a base of the prime 9973 itself it would give
// z = 0 and a composite verdict. A draw below 1228 would avoid it in 6000 rounds only 0.7% of
// the time.
TEST_F(PrimalityTest, MillerRabinNeverDrawsTheLastTablePrime) {
    reading_ = 20261222;
    bool ok = false;
    FGIntMillerRabin(FGIntOf(9973), 6000, ok);
    EXPECT_TRUE(ok);
}

// The rounds are driven through chosen clock readings so that they draw the bases of each row.
// The full test agrees wherever trial division lets the value through.
TEST_F(PrimalityTest, MillerRabinWithChosenBases) {
    const struct {
        const char* name;
        const char* n;
        std::vector<std::int32_t> bases;
        bool ok;
    } cases[] = {
        {"the prime 10007, s = 1", "10007", {9967}, true},
        {"10007 * 10009, s = 1: a^d is neither 1 nor n - 1", "100160063", {3}, false},
        {"37 * 541 * 10009: base 61 passes after one squaring", "200350153", {61}, true},
        {"37 * 541 * 10009: base 3 in a later round still fails", "200350153", {61, 3}, false},
        // With the squaring count carried over, base 3 would have no squaring left.
        {"the prime 10009: base 7 needs two squarings, then base 3 one", "10009", {7, 3}, true},
        // Jaeschke, Math. Comp. 61 (1993): the least strong pseudoprime to bases 2 .. 17,
        // 10670053 * 32010157.
        {"psi_7 to base 19", "341550071728321", {19}, true},
        {"psi_7 to base 23", "341550071728321", {23}, false},
        // Jiang and Deng, Math. Comp. 83 (2014): the least strong pseudoprime to bases 2 .. 23
        // (and to 29, 31), 149491 * 747451 * 34233211.
        {"psi_9 to base 31", "3825123056546413051", {31}, true},
        {"psi_9 to base 37", "3825123056546413051", {37}, false},
        // Sorenson and Webster, Math. Comp. 86 (2017): the least strong pseudoprimes to the first
        // 12 and 13 prime bases, 399165290221 * 798330580441 and 1287836182261 * 2575672364521.
        {"psi_12 to base 37", "318665857834031151167461", {37}, true},
        {"psi_12 to base 41", "318665857834031151167461", {41}, false},
        {"psi_13 to base 41", "3317044064679887385961981", {41}, true},
        {"psi_13 to base 43", "3317044064679887385961981", {43}, false},
        // Chernick, Bull. AMS 45 (1939): (6k+1)(12k+1)(18k+1) is a Carmichael number when all
        // three are prime; k = 1696 gives 10177 * 20353 * 30529.
        {"a Carmichael number to base 17, a strong liar", "6323547512449", {17}, true},
        {"a Carmichael number to base 3", "6323547512449", {3}, false},
    };
    for (const auto& c : cases) {
        const TFGInt n = FromMpz(Mpz(c.n));
        const auto rounds = static_cast<std::int32_t>(c.bases.size());
        reading_ = ReadingThatDraws(c.bases);
        bool ok = !c.ok;
        FGIntMillerRabin(n, rounds, ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        ok = !c.ok;
        FGIntIsProbablePrime(n, rounds, ok);
        EXPECT_EQ(ok, c.ok && PassesTrialDivision(Mpz(c.n))) << c.name << " (full test)";
    }
}

// Random primes and composites without small factors, each tested from a random clock reading;
// GMP replays the drawn bases to give the expected verdict.
TEST_F(PrimalityTest, MillerRabinAgreesWithGmpOnReplayedBases) {
    const std::uint64_t seed = TestSeed();
    OperandSource source(seed);
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(seed));
    auto primeOfBits = [&](unsigned long bits) {
        mpz_class p = gmp.get_z_bits(bits) | (mpz_class(1) << (bits - 1));
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        return p;
    };
    constexpr std::int32_t kRounds = 4;
    int primes = 0;
    for (unsigned long bits = 15; bits <= 700; bits += bits / 6 + 1) {
        for (int kind = 0; kind < 4; ++kind) {
            mpz_class n;
            switch (kind) {
            case 0: n = primeOfBits(bits); break;
            case 1: n = primeOfBits(bits / 2 + 8) * primeOfBits(bits / 2 + 8); break;
            case 2:
                n = primeOfBits(bits / 3 + 15) * primeOfBits(bits / 3 + 15) *
                    primeOfBits(bits / 3 + 15);
                break;
            default: {  // an odd value of some digit pattern that survives trial division
                do {
                    TFGInt x = source.NextWithDigits(static_cast<int>(bits / 31 + 1), false);
                    x.Digits[1] |= 1;
                    n = ToMpz(x);
                } while (!PassesTrialDivision(n) || n < 3);
            }
            }
            const auto reading = static_cast<std::uint32_t>(source.Engine()());
            bool expected = true;
            for (const std::int32_t base : BasesAfterReseed(reading, kRounds))
                expected = expected && IsStrongProbablePrime(n, base);
            reading_ = reading;
            bool ok = !expected;
            FGIntMillerRabin(FromMpz(n), kRounds, ok);
            ASSERT_EQ(ok, expected) << n.get_str() << ", clock reading " << reading;
            primes += expected;
        }
    }
    EXPECT_GE(primes, 10);  // the sweep did reach the passing path
}

}  // namespace
