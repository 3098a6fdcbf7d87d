#include <algorithm>
#include <stdexcept>
#include <vector>

#include "FGIntTesting.h"
#include "Sieve.h"

namespace {

std::vector<unsigned long> OddPrimesBelow(unsigned long bound) {
    std::vector<unsigned long> primes;
    for (unsigned long n = 3; n < bound; n += 2)
        if (mpz_probab_prime_p(mpz_class(n).get_mpz_t(), 30) > 0) primes.push_back(n);
    return primes;
}

// What the sieve must leave: the i in [first, first + count) for which no odd prime q below
// min(bound, start) divides Y = start + 2i or P = R*Y^S + 1 (P mod q by GMP's power mod q); with
// S = 0, P = R + 1 is the same for every Y and only Y counts.
std::vector<std::uint32_t> ExpectedSurvivors(const mpz_class& r, const mpz_class& s,
                                             const mpz_class& start, unsigned long bound,
                                             std::uint32_t first, std::uint32_t count) {
    std::vector<unsigned long> primes;
    for (const unsigned long q : OddPrimesBelow(bound))
        if (q < start) primes.push_back(q);
    std::vector<std::uint32_t> survivors;
    for (std::uint32_t i = 0; i < count; ++i) {
        const mpz_class y = start + 2 * mpz_class(std::to_string(std::uint64_t{first} + i));
        const bool sieveP = s != 0;
        bool struck = sieveP && mpz_even_p(r.get_mpz_t()) == 0;  // R odd: P is even
        for (std::size_t k = 0; k < primes.size() && !struck; ++k) {
            const mpz_class q(primes[k]);
            mpz_class power;
            mpz_powm(power.get_mpz_t(), y.get_mpz_t(), s.get_mpz_t(), q.get_mpz_t());
            const mpz_class p = (r % q) * power + 1;
            struck = mpz_divisible_ui_p(y.get_mpz_t(), primes[k]) != 0 ||
                     (sieveP && mpz_divisible_ui_p(p.get_mpz_t(), primes[k]) != 0);
        }
        if (!struck) survivors.push_back(i);
    }
    return survivors;
}

struct Form {
    const char* name;
    mpz_class r;
    mpz_class s;
};

// Forms whose tables differ: one residue per q (S = 1), several (S sharing factors with q - 1),
// none (q | R), S above a machine word, R = 0 (P = 1), R odd (every P even), S = 0 (P constant).
std::vector<Form> Forms() {
    const mpz_class bigEven = (mpz_class(1) << 300) - 2 * mpz_class("98765432123456789");
    return {
        {"safe primes, R = 2, S = 1", 2, 1},
        {"a 300-bit even R, S = 1", bigEven, 1},
        {"R = 6, S = 2: two square roots or none", 6, 2},
        {"R = 12, S = 12", 12, 12},
        {"R = 2*3*5*7*11*13, S = 4: no P-residue for the primes of R", 30030, 4},
        {"a 300-bit even R, S = 30", bigEven, 30},
        {"S = 2^64 + 2, above a machine word", 10, (mpz_class(1) << 64) + 2},
        {"R = 0: P = 1 is never divisible", 0, 3},
        {"R odd: every P even", 3, 1},
        {"S = 0: P = R + 1, only Y is sieved", 3, 0},
    };
}

// The chunk sieve's two roads for the primes that strike a chunk once at most: AVX-512 where the
// processor has it, and scalar.
class SieveRoads : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { TSieveInterval::AllowVectorsForTesting(GetParam()); }
    void TearDown() override { TSieveInterval::AllowVectorsForTesting(true); }
};

INSTANTIATE_TEST_SUITE_P(Roads, SieveRoads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Vectors" : "Scalar";
                         });

TEST_P(SieveRoads, SurvivorsAreExactlyTheYWithoutSmallFactorsInYOrP) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const unsigned long bound = 1500;
    for (const Form& form : Forms()) {
        const TSieveForm sieveForm(FromMpz(form.r), FromMpz(form.s), bound);
        const mpz_class start = gmp.get_z_bits(200) | 1;
        const TSieveInterval interval(sieveForm, FromMpz(start));
        EXPECT_EQ(interval.SievedBelow(), bound) << form.name;
        // Windows at the start, across a word boundary of odd length, and far out.
        const std::pair<std::uint32_t, std::uint32_t> windows[] = {
            {0, 600}, {61, 131}, {4000000001u, 300}};
        for (const auto& [first, count] : windows) {
            std::vector<std::uint32_t> survivors;
            interval.Survivors(first, count, survivors);
            ASSERT_EQ(survivors, ExpectedSurvivors(form.r, form.s, start, bound, first, count))
                << form.name << ", window at " << first;
        }
    }
}

// Windows of three chunks of 256 Y, which the primes from 256 up strike at once: met in no order,
// again after the interval let them go (it keeps the last few), and at the top of the indices,
// where the last window holds one chunk; and chunks off that grid, which go alone. Each leaves
// what it leaves alone, and one what GMP leaves.
TEST_P(SieveRoads, WindowsOfChunksLeaveWhatEachChunkLeavesAlone) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const unsigned long bound = 1500;
    constexpr std::uint32_t kChunk = 256, kTop = 4294967296u - kChunk;
    const std::pair<std::uint32_t, std::uint32_t> chunks[] = {{5 * kChunk, kChunk},
                                                              {0, kChunk},
                                                              {kChunk, kChunk},
                                                              {9 * kChunk, kChunk},
                                                              {2 * kChunk, kChunk},
                                                              {14 * kChunk, kChunk},
                                                              {12 * kChunk, kChunk},
                                                              {4 * kChunk, kChunk},
                                                              {kTop, kChunk},
                                                              {kTop - kChunk, kChunk},
                                                              {kTop - 2 * kChunk, kChunk},
                                                              {100, kChunk},
                                                              {7 * kChunk, 200}};
    for (const Form& form : Forms()) {
        const TSieveForm sieveForm(FromMpz(form.r), FromMpz(form.s), bound);
        const mpz_class start = gmp.get_z_bits(200) | 1;
        const TSieveInterval alone(sieveForm, FromMpz(start)),
            windowed(sieveForm, FromMpz(start), 3);
        for (const auto& [first, count] : chunks) {
            std::vector<std::uint32_t> expected, survivors;
            alone.Survivors(first, count, expected);
            windowed.Survivors(first, count, survivors);
            ASSERT_EQ(survivors, expected) << form.name << ", chunk at " << first;
        }
        std::vector<std::uint32_t> survivors;
        windowed.Survivors(4 * kChunk, kChunk, survivors);
        ASSERT_EQ(survivors, ExpectedSurvivors(form.r, form.s, start, bound, 4 * kChunk, kChunk))
            << form.name;
    }
}

// Deep tables, as the walks use them, with chunks of their lengths (and odd ones), at the start,
// mid-interval and against the top of the 2^32 indices: both roads leave the same survivors, and
// the first survivors are free of the table's primes in Y and in P.
TEST(Sieve, DeepTablesLeaveTheSameSurvivorsOnBothRoads) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const mpz_class bigEven = (mpz_class(1) << 1000) - 2 * mpz_class("1234567890987654321");
    const struct {
        const char* name;
        mpz_class r, s;
        std::uint32_t bound;
    } forms[] = {{"safe primes to 2^22", 2, 1, 1u << 22},
                 {"a 1000-bit R to 2^20", bigEven, 1, 1u << 20},
                 {"R = 6, S = 2 to 2^20", 6, 2, 1u << 20}};
    for (const auto& form : forms) {
        const TSieveForm sieveForm(FromMpz(form.r), FromMpz(form.s), form.bound);
        const mpz_class start = gmp.get_z_bits(1100) | 1;
        const TSieveInterval interval(sieveForm, FromMpz(start));
        const std::pair<std::uint32_t, std::uint32_t> windows[] = {{0, 1024},
                                                                   {0, 4096},
                                                                   {4096 * 77, 4096},
                                                                   {123456789, 32768},
                                                                   {4294967296u - 3001, 3001}};
        mpz_class primorial;  // of the primes below the bound
        mpz_primorial_ui(primorial.get_mpz_t(), form.bound - 1);
        for (const auto& [first, count] : windows) {
            SCOPED_TRACE(std::string(form.name) + ", window at " + std::to_string(first) + " of " +
                         std::to_string(count));
            std::vector<std::uint32_t> vectors, scalar;
            interval.Survivors(first, count, vectors);
            TSieveInterval::AllowVectorsForTesting(false);
            interval.Survivors(first, count, scalar);
            TSieveInterval::AllowVectorsForTesting(true);
            ASSERT_EQ(vectors, scalar);
            for (std::size_t n = 0; n < std::min<std::size_t>(scalar.size(), 3); ++n) {
                const mpz_class y = start + 2 * (mpz_class(first) + scalar[n]);
                mpz_class p;
                mpz_pow_ui(p.get_mpz_t(), y.get_mpz_t(), form.s.get_ui());
                p = form.r * p + 1;
                for (const mpz_class& value : {y, p}) {
                    mpz_class common;
                    mpz_gcd(common.get_mpz_t(), value.get_mpz_t(), primorial.get_mpz_t());
                    EXPECT_EQ(common, 1) << "survivor " << scalar[n];
                }
            }
        }
    }
}

// A Y whose only factor in the table is one of its three largest primes q (q | Y, or q | P = 2Y +
// 1), at index 500 of a window: struck on both roads. The largest primes' residues are the last,
// which a vector may leave over.
TEST(Sieve, YStruckOnlyByALargestPrimeIsStruckOnBothRoads) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const std::uint32_t bound = 1u << 20;
    const TSieveForm form(FGIntOf(2), FGIntOf(1), bound);
    const std::vector<std::uint32_t>& primes = form.Primes().Moduli();
    for (std::size_t k = primes.size() - 3; k < primes.size(); ++k) {
        const mpz_class q(primes[k]);
        mpz_class others;  // the table's other primes
        mpz_primorial_ui(others.get_mpz_t(), bound - 1);
        others /= q;
        for (const bool inP : {false, true}) {
            mpz_class y;
            for (mpz_class common = 0; common != 1;) {
                mpz_class m = gmp.get_z_bits(600) | 1;
                if (inP && mpz_class(q * m) % 4 != 3) m += 2;  // P = qm with Y = (qm - 1) / 2 odd
                y = inP ? mpz_class((q * m - 1) / 2) : mpz_class(q * m);
                const mpz_class both = y * (2 * y + 1);
                mpz_gcd(common.get_mpz_t(), both.get_mpz_t(), others.get_mpz_t());
            }
            SCOPED_TRACE("q = " + q.get_str() + (inP ? " divides P" : " divides Y"));
            const TSieveInterval interval(form, FromMpz(y - 1000));
            for (const bool vectors : {true, false}) {
                TSieveInterval::AllowVectorsForTesting(vectors);
                std::vector<std::uint32_t> survivors;
                interval.Survivors(0, 1000, survivors);
                EXPECT_EQ(std::count(survivors.begin(), survivors.end(), 500u), 0)
                    << (vectors ? "vectors" : "scalar");
            }
            TSieveInterval::AllowVectorsForTesting(true);
        }
    }
}

// A start below the bound sieves only the primes below it: Y = q itself must survive, and the
// sieve reports how far it reaches.
TEST(Sieve, SmallStartsUseOnlyPrimesBelowTheStart) {
    const TSieveForm form(FGIntOf(2), FGIntOf(1), 20000);
    const struct {
        std::int64_t start;
        std::uint32_t sievedBelow;
    } cases[] = {{1, 3}, {3, 3}, {9, 11}, {10001, 10007}, {19999, 20000}, {30001, 20000}};
    for (const auto& c : cases) {
        const TSieveInterval interval(form, FGIntOf(c.start));
        EXPECT_EQ(interval.SievedBelow(), c.sievedBelow) << c.start;
        std::vector<std::uint32_t> survivors;
        interval.Survivors(0, 400, survivors);
        EXPECT_EQ(survivors, ExpectedSurvivors(2, 1, c.start, 20000, 0, 400)) << c.start;
    }
}

// An S with many roots mod q (720 = 2^4 * 3^2 * 5: up to 720 per prime) fills a small budget for
// the table early: the bound comes down to where it ends, and the survivors are those of that
// bound.
TEST(Sieve, ATableOverItsBudgetEndsAtALowerBound) {
    const mpz_class start("1000000000000000000000000000000000000000000000000000000007");
    const TSieveForm form(FGIntOf(10), FGIntOf(720), 20000, 3000);
    ASSERT_LT(form.Bound(), 20000u);
    EXPECT_GE(form.Residues().size(), 3000u);
    EXPECT_NE(mpz_probab_prime_p(mpz_class(form.Bound()).get_mpz_t(), 30), 0);
    const TSieveInterval interval(form, FromMpz(start));
    EXPECT_EQ(interval.SievedBelow(), form.Bound());
    std::vector<std::uint32_t> survivors;
    interval.Survivors(0, 2000, survivors);
    EXPECT_EQ(survivors, ExpectedSurvivors(10, 720, start, form.Bound(), 0, 2000));
}

TEST(Sieve, PrimesAreEveryOddPrimeBelowTheBound) {
    for (const std::uint32_t bound : {3u, 4u, 5u, 10u, 65535u, 65536u, 200003u}) {
        const TSieveForm form(FGIntOf(2), FGIntOf(1), bound);
        const std::vector<unsigned long> expected = OddPrimesBelow(bound);
        EXPECT_EQ(std::vector<unsigned long>(form.Primes().Moduli().begin(),
                                             form.Primes().Moduli().end()),
                  expected)
            << bound;
    }
}

TEST(Sieve, RefusesFormsAndStartsOutsideItsDomain) {
    EXPECT_THROW(TSieveForm(FGIntOf(-2), FGIntOf(1), 100), std::domain_error);
    EXPECT_THROW(TSieveForm(FGIntOf(2), FGIntOf(-1), 100), std::domain_error);
    EXPECT_THROW(TSieveForm(FGIntOf(2), FGIntOf(1), 2), std::domain_error);
    const TSieveForm form(FGIntOf(2), FGIntOf(1), 100);
    EXPECT_THROW(TSieveInterval(form, FGIntOf(1000)), std::domain_error);
    EXPECT_THROW(TSieveInterval(form, FGIntOf(-1001)), std::domain_error);
    EXPECT_THROW(TSieveInterval(form, FGIntOf(1001), 0), std::domain_error);
}

}  // namespace
