// The deep primes' windows against the tabulated sieve (itself checked against GMP): a window of
// the primes from a table's bound up to a deeper one strikes, among the table's survivors, exactly
// those the deeper table strikes; built by many threads, or resumed after a stop, the same.
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DeepSieve.h"
#include "FGIntTesting.h"
#include "Sieve.h"

namespace {

constexpr std::uint32_t kTableBound = 4096;
// Past one slice of the number line (2^22), so that a window takes two.
constexpr std::uint32_t kDeepBound = (1u << 22) + (1u << 14);

std::vector<std::uint32_t> SurvivorsOf(const TSieveForm& form, const mpz_class& start,
                                       std::uint32_t count) {
    const TSieveInterval interval(form, FromMpz(start));
    std::vector<std::uint32_t> survivors;
    interval.Survivors(0, count, survivors);
    return survivors;
}

// The struck of the table's survivors, ascending.
std::vector<std::uint32_t> StruckAmong(const TDeepSieveWindow& window,
                                       const std::vector<std::uint32_t>& survivors) {
    std::vector<std::uint32_t> struck;
    for (const std::uint32_t i : survivors)
        if (window.Struck(i)) struck.push_back(i);
    return struck;
}

std::vector<std::uint32_t> Without(const std::vector<std::uint32_t>& all,
                                   const std::vector<std::uint32_t>& kept) {
    std::vector<std::uint32_t> rest;
    std::set_difference(all.begin(), all.end(), kept.begin(), kept.end(), std::back_inserter(rest));
    return rest;
}

// R = 2; an R with some of the deep primes in it (no P-residue for them); a 300-bit R. The
// window is longer than the smallest deep primes, which strike it several times; the primes from
// 3 (the smallest, which the slices' prime sieve starts from a pattern of), and from a table's
// bound over two slices.
TEST(DeepSieve, StrikesWhatADeeperTableStrikes) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const mpz_class bigEven = (mpz_class(1) << 300) - 2 * mpz_class("98765432123456789");
    const mpz_class rs[] = {2, mpz_class(2) * 4099 * 4111 * 4127, bigEven};
    constexpr std::uint32_t kLength = 20000;
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{3, 1u << 16},
                                                              {kTableBound, kDeepBound}};
    for (const auto& [low, high] : ranges)
        for (const mpz_class& r : rs) {
            SCOPED_TRACE("primes from " + std::to_string(low) + ", R = " + r.get_str());
            const mpz_class start = gmp.get_z_bits(400) | 1;
            const std::vector<std::uint32_t> table =
                SurvivorsOf(TSieveForm(FromMpz(r), FGIntOf(1), low), start, kLength);
            const std::vector<std::uint32_t> deeper =
                SurvivorsOf(TSieveForm(FromMpz(r), FGIntOf(1), high), start, kLength);
            TDeepSieveWindow window(FromMpz(start), FromMpz(r), kLength, low, high);
            ASSERT_TRUE(window.Build({}));
            EXPECT_EQ(StruckAmong(window, table), Without(table, deeper));
        }
}

bool IsPrime(std::uint64_t n) { return mpz_probab_prime_p(mpz_class(n).get_mpz_t(), 30) != 0; }

// A prime at each edge of the range and of its slices (the range moved so that a prime lies at
// the edge), dividing Y, then P, at index 777 of a window from a 500-bit start: struck there.
TEST(DeepSieve, StrikesWithThePrimesAtTheEdgesOfItsSlices) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    constexpr std::uint64_t kSlice = std::uint64_t{1} << 22;
    const auto primeFrom = [](std::uint64_t n, std::int64_t step) {
        while (!IsPrime(n)) n += step;
        return n;
    };
    const std::uint64_t first = primeFrom(kTableBound + 1, 2), last = primeFrom(kDeepBound - 1, -2);
    const std::uint64_t lastOfSlice = primeFrom(kSlice + kTableBound + 1, 2);
    const std::uint64_t firstOfSlice = primeFrom(lastOfSlice + 2, 2);
    const struct {
        const char* edge;
        std::uint64_t q, low, high;
    } edges[] = {
        {"the lowest", first, first, kDeepBound},
        {"the highest", last, kTableBound, last + 1},
        {"the last of the first slice", lastOfSlice, lastOfSlice + 1 - kSlice, kDeepBound},
        {"the first of the second slice", firstOfSlice, firstOfSlice - kSlice, kDeepBound}};
    for (const auto& edge : edges)
        for (const bool inP : {false, true}) {
            SCOPED_TRACE(std::string(edge.edge) + ", " + std::to_string(edge.q) +
                         (inP ? ", divides P" : ", divides Y"));
            // Y odd with q | Y, or q | 2Y + 1: Y = (q*m - 1) / 2 for q*m = 3 (mod 4)
            mpz_class m = gmp.get_z_bits(480) | 1;
            if (inP && mpz_class(edge.q * m) % 4 != 3) m += 2;
            const mpz_class y = inP ? mpz_class((edge.q * m - 1) / 2) : mpz_class(edge.q * m);
            TDeepSieveWindow window(FromMpz(y - 2 * 777), FGIntOf(2), 1000, edge.low, edge.high);
            ASSERT_TRUE(window.Build({}));
            EXPECT_TRUE(window.Struck(777));
        }
}

TEST(DeepSieve, ManyThreadsOrAStopLeaveTheSameWindow) {
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const mpz_class start = gmp.get_z_bits(600) | 1;
    constexpr std::uint32_t kLength = 5000;
    const std::vector<std::uint32_t> table =
        SurvivorsOf(TSieveForm(FGIntOf(2), FGIntOf(1), kTableBound), start, kLength);
    TDeepSieveWindow alone(FromMpz(start), FGIntOf(2), kLength, kTableBound, kDeepBound);
    ASSERT_TRUE(alone.Build({}));
    const std::vector<std::uint32_t> expected = StruckAmong(alone, table);
    ASSERT_FALSE(expected.empty());

    TDeepSieveWindow shared(FromMpz(start), FGIntOf(2), kLength, kTableBound, kDeepBound);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&shared] { EXPECT_TRUE(shared.Build({})); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(StruckAmong(shared, table), expected);

    TDeepSieveWindow resumed(FromMpz(start), FGIntOf(2), kLength, kTableBound, kDeepBound);
    EXPECT_FALSE(resumed.Build([] { return true; }));
    int asked = 0;  // stopped after its first slice: the rest is left to the next Build
    EXPECT_FALSE(resumed.Build([&asked] { return asked++ == 1; }));
    EXPECT_TRUE(resumed.Build({}));
    EXPECT_EQ(StruckAmong(resumed, table), expected);
}

TEST(DeepSieve, RefusesPrimesOutsideItsDomain) {
    const TFGInt start = FromMpz((mpz_class(1) << 40) + 1);
    EXPECT_THROW(TDeepSieveWindow(start, FGIntOf(2), 100, 2, 1000), std::domain_error);
    EXPECT_THROW(TDeepSieveWindow(start, FGIntOf(2), 100, 3, (std::uint64_t{1} << 32) + 1),
                 std::domain_error);
    EXPECT_THROW(TDeepSieveWindow(FGIntOf(1001), FGIntOf(2), 100, 3, 1001), std::domain_error);
    EXPECT_NO_THROW(TDeepSieveWindow(FGIntOf(1003), FGIntOf(2), 100, 3, 1001));
}

}  // namespace
