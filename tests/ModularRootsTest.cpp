#include <map>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "FGIntTesting.h"
#include "ModularRoots.h"

namespace {

using Roots = std::vector<std::uint32_t>;

std::uint32_t PowerModGmp(std::uint64_t y, std::uint64_t e, std::uint32_t q) {
    mpz_class result;
    const mpz_class base(std::to_string(y)), exponent(std::to_string(e)), modulus(q);
    mpz_powm(result.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), modulus.get_mpz_t());
    return static_cast<std::uint32_t>(result.get_ui());
}

bool IsPrime(std::uint32_t n) { return mpz_probab_prime_p(mpz_class(n).get_mpz_t(), 30) > 0; }

// Every c of every small prime against the table of y^e for all y: exponents with every kind of
// gcd with q - 1 (1, a power of two, mixed, q - 1 itself), and ones above q - 1.
TEST(PowerResidueRoots, EveryResidueOfSmallPrimesAgainstTheTableOfPowers) {
    const Deadline deadline(30, "the root searches");
    for (std::uint32_t q = 3; q < 400; q += 2) {
        if (!IsPrime(q)) continue;
        const std::uint64_t exponents[] = {1,     2,     3,          4,        5, 6,
                                           8,     12,    30,         q - 1,    q, (q - 1) / 2,
                                           2 * q, q + 1, 1ull << 40, ~0ull - 2};
        for (const std::uint64_t e : exponents) {
            std::map<std::uint32_t, Roots> table;  // c -> every y with y^e = c, ascending
            for (std::uint32_t y = 0; y < q; ++y) table[PowerModGmp(y, e, q)].push_back(y);
            for (std::uint32_t c = 0; c < q; ++c)
                ASSERT_EQ(PowerResidueRoots(q, e, c), table[c])
                    << "q " << q << " e " << e << " c " << c;
        }
    }
}

// Large primes, where the Sylow subgroups are deep (65537 - 1 = 2^16, 998244353 - 1 = 119 * 2^23),
// a digit has many values (10007 - 1 = 2 * 5003) or the words are near full:
// c is made a power, so that roots exist; each root is checked with GMP and their count is
// gcd(e, q - 1).
TEST(PowerResidueRoots, LargePrimesAgreeWithGmp) {
    const Deadline deadline(30, "the root searches");
    std::mt19937_64 engine(TestSeed());
    const struct {
        std::uint32_t q;
        std::uint64_t e;
    } cases[] = {
        {65537, 1 << 12},      {65537, 3 << 8}, {4294967291u, 1},   {4294967291u, 2},
        {4294967291u, 190},    {1000003, 6},    {2147483647u, 126}, {998244353, 1 << 12},
        {998244353, 119 << 5}, {10007, 5003},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(IsPrime(c.q));
        for (int trial = 0; trial < 20; ++trial) {
            const std::uint64_t x = 1 + engine() % (c.q - 1);
            const std::uint32_t power = PowerModGmp(x, c.e, c.q);
            const Roots roots = PowerResidueRoots(c.q, c.e, power);
            ASSERT_EQ(roots.size(), std::gcd(c.e, std::uint64_t{c.q} - 1)) << c.q << " " << c.e;
            EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
            EXPECT_TRUE(std::adjacent_find(roots.begin(), roots.end()) == roots.end());
            EXPECT_TRUE(std::binary_search(roots.begin(), roots.end(), x)) << x;
            for (const std::uint32_t y : roots) ASSERT_EQ(PowerModGmp(y, c.e, c.q), power);
        }
    }
}

TEST(PowerResidueRoots, NonResiduesHaveNoRoots) {
    const Deadline deadline(30, "the root searches");
    EXPECT_EQ(PowerResidueRoots(7, 2, 3), Roots{});            // squares mod 7: 1, 2, 4
    EXPECT_EQ(PowerResidueRoots(13, 3, 2), Roots{});           // cubes mod 13: 1, 5, 8, 12
    EXPECT_EQ(PowerResidueRoots(65537, 1 << 16, 3), Roots{});  // only 1 is a 2^16-th power
    EXPECT_EQ(PowerResidueRoots(65537, 1 << 16, 1).size(), 65536u);
}

TEST(PowerResidueRoots, RefusesArgumentsOutsideItsDomain) {
    const Deadline deadline(30, "the root searches");
    EXPECT_THROW(PowerResidueRoots(2, 1, 1), std::domain_error);
    EXPECT_THROW(PowerResidueRoots(1, 1, 0), std::domain_error);
    EXPECT_THROW(PowerResidueRoots(10, 1, 1), std::domain_error);
    EXPECT_THROW(PowerResidueRoots(7, 0, 1), std::domain_error);
    EXPECT_THROW(PowerResidueRoots(7, 1, 7), std::domain_error);
}

TEST(InverseModSmall, TimesItsArgumentIsOne) {
    const Deadline deadline(30, "the root searches");
    std::mt19937_64 engine(TestSeed());
    for (const std::uint32_t m : {2u, 3u, 10u, 65537u, 1000000u, 4294967291u, 4294967295u}) {
        for (int trial = 0; trial < 200; ++trial) {
            const auto a = static_cast<std::uint32_t>(1 + engine() % (m - 1));
            if (std::gcd(a, m) != 1) continue;
            ASSERT_EQ(std::uint64_t{a} * InverseModSmall(a, m) % m, 1u) << a << " mod " << m;
        }
    }
}

}  // namespace
