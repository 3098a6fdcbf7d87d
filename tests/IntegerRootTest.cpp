// Integer roots against GMP's mpz_root: random values of many sizes and degrees, the values next
// to perfect powers, where a root one too large or too small shows, and the small edge values.
#include <string>
#include <vector>

#include "FGIntRoots.h"
#include "FGIntTesting.h"

namespace {

// mpz_root truncates, so this is the floor of the root for a >= 0. Its flag for an exact root is
// dropped, and callers pass no negative a, for which GMP has no even root.
mpz_class GmpRoot(const mpz_class& a, unsigned long t) {
    mpz_class root;
    mpz_root(root.get_mpz_t(), a.get_mpz_t(), t);
    return root;
}

TEST(IntegerRoot, AgreesWithGmpOverRandomValues) {
    const Deadline deadline(30, "the roots' Newton steps");
    const std::uint64_t seed = TestSeed();
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(seed));
    for (const unsigned long bits :
         {2ul, 31ul, 32ul, 53ul, 54ul, 62ul, 64ul, 93ul, 200ul, 1000ul, 5000ul}) {
        // Degrees at or above the bit count give 1, since a < 2^bits <= 2^t. With 5000 bits, t =
        // 4999 gives 2 and t = 6000 gives 1.
        for (const unsigned long t :
             {1ul, 2ul, 3ul, 4ul, 5ul, 7ul, 31ul, 64ul, 101ul, 4999ul, 6000ul}) {
            for (int i = 0; i < 3; ++i) {
                // Setting the top bit makes a exactly that many bits long; the random bits alone
                // may start with zeros.
                const mpz_class a = gmp.get_z_bits(bits) | (mpz_class(1) << (bits - 1));
                TFGInt root;
                FGIntRoot(FromMpz(a), static_cast<std::int64_t>(t), root);
                EXPECT_TRUE(HoldsValue(root, GmpRoot(a, t))) << a.get_str() << ", t = " << t;
            }
        }
    }
}

// c^t - 1, c^t and c^t + 1 for c around 2^k: the root is c - 1, c, c, and only c^t is a power.
TEST(IntegerRoot, FindsPerfectPowersAndNothingNextToThem) {
    const Deadline deadline(30, "the roots' Newton steps");
    for (const unsigned long t : {2ul, 3ul, 5ul, 13ul, 64ul}) {
        for (const unsigned long k : {1ul, 30ul, 31ul, 52ul, 53ul, 100ul, 777ul}) {
            const mpz_class twoToK = mpz_class(1) << k;
            for (const mpz_class& c : std::vector<mpz_class>{twoToK, twoToK + 1, twoToK - 1}) {
                // For k = 1, twoToK - 1 is 1 and power - 1 would be 0, itself a perfect power, so
                // the a == power check below would not hold.
                if (c < 2) continue;
                mpz_class power;
                mpz_pow_ui(power.get_mpz_t(), c.get_mpz_t(), t);
                // From c = 2 and t = 2 on, neighbouring t-th powers lie at least 3 apart (1, 4,
                // 9), so neither value beside power is one.
                for (const mpz_class& a : std::vector<mpz_class>{power - 1, power, power + 1}) {
                    TFGInt root;
                    const bool perfect =
                        FGIntIsPerfectPower(FromMpz(a), static_cast<std::int64_t>(t), root);
                    EXPECT_EQ(perfect, a == power) << a.get_str() << ", t = " << t;
                    if (perfect) {
                        EXPECT_TRUE(HoldsValue(root, c));
                    }
                    FGIntRoot(FromMpz(a), static_cast<std::int64_t>(t), root);
                    EXPECT_TRUE(HoldsValue(root, GmpRoot(a, t))) << a.get_str() << ", t = " << t;
                }
            }
        }
    }
}

TEST(IntegerRoot, SmallValuesSignsAndDegrees) {
    const Deadline deadline(30, "the roots' Newton steps");
    // The root is that of |a|: -27 with t = 3 gives 3, not -3. 2147483647 is 2^31 - 1, one short
    // of 2^31, so its 31st root is still 1.
    const struct {
        std::int64_t a;
        std::int64_t t;
        std::int64_t root;
    } cases[] = {{0, 1, 0}, {0, 5, 0},          {1, 7, 1},   {2, 2, 1},
                 {3, 2, 1}, {4, 2, 2},          {-27, 3, 3}, {26, 3, 2},
                 {7, 1, 7}, {1000000, 1000, 1}, {8, 3, 2},   {2147483647, 31, 1}};
    for (const auto& c : cases) {
        TFGInt root;
        FGIntRoot(FGIntOf(c.a), c.t, root);
        EXPECT_TRUE(HoldsValue(root, c.root)) << c.a << ", t = " << c.t;
    }
    TFGInt root;
    EXPECT_THROW(FGIntRoot(FGIntOf(8), 0, root), std::domain_error);
    // Zero has no bits here, whereas mpz_sizeinbase would answer 1.
    EXPECT_EQ(FGIntBitLength(FGIntOf(0)), 0);
    EXPECT_EQ(FGIntBitLength(FGIntOf(1)), 1);
    EXPECT_EQ(FGIntBitLength(FromMpz(mpz_class(1) << 62)), 63);
}

}  // namespace
