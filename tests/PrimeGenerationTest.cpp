#include <stdexcept>

#include "FGIntPrimeGeneration.h"
#include "FGIntTesting.h"

namespace {

// What the search must return from x: the least prime above x made odd, but never below 10007,
// since trial division rejects the primes of its own table.
mpz_class ExpectedNextPrime(mpz_class x) {
    if (mpz_even_p(x.get_mpz_t())) x += 1;
    if (x < 10007) return 10007;
    mpz_nextprime(x.get_mpz_t(), x.get_mpz_t());
    return x;
}

TEST(NextProbablePrime, NamedStarts) {
    const struct {
        const char* name;
        TFGInt x;
        const char* result;
    } cases[] = {
        {"zero", FGIntOf(0), "10007"},
        {"negative zero, searched as zero", MakeFGInt({0}, fsNegative), "10007"},
        {"one", FGIntOf(1), "10007"},
        {"two", FGIntOf(2), "10007"},
        {"three, a table prime", FGIntOf(3), "10007"},
        {"10005", FGIntOf(10005), "10007"},
        {"10006, made 10007 and searched from there", FGIntOf(10006), "10009"},
        {"10007, a prime start is never returned", FGIntOf(10007), "10009"},
        {"10009", FGIntOf(10009), "10037"},
        {"2^31 - 2, the largest even digit", FGIntOf(2147483646), "2147483659"},
        {"2^62 - 1, two full digits: the step carries into a third",
         MakeFGInt({kDigitMask, kDigitMask}), "4611686018427388039"},
    };
    for (const auto& c : cases) {
        TFGInt x = c.x;
        ASSERT_TRUE(NextProbablePrimeWithin(x, 10000)) << c.name;
        EXPECT_TRUE(HoldsValue(x, mpz_class(c.result))) << c.name;
    }
}

TEST(NextProbablePrime, RejectsANegativeStart) {
    TFGInt x = FGIntOf(-10006);
    EXPECT_THROW(NextProbablePrime(x), std::domain_error);
}

// Random starts up to 248 bits, of many digit patterns, with the whole gap to the next prime.
TEST(NextProbablePrime, AgreesWithGmpFromRandomStarts) {
    OperandSource source(TestSeed());
    for (int digits = 1; digits <= 8; ++digits) {
        for (int i = 0; i < 12; ++i) {
            TFGInt x = source.NextWithDigits(digits, false);
            const mpz_class expected = ExpectedNextPrime(ToMpz(x));
            ASSERT_TRUE(NextProbablePrimeWithin(x, 10000)) << digits << " digits";
            ASSERT_TRUE(HoldsValue(x, expected)) << digits << " digits";
        }
    }
}

// Larger starts a short random way below a prime (odd or even), so that each search steps over a
// few composites but stays short: every candidate that survives trial division costs a full
// exponentiation.
TEST(NextProbablePrime, AgreesWithGmpCloseBelowLargePrimes) {
    const std::uint64_t seed = TestSeed();
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(seed));
    for (const unsigned long bits : {300ul, 512ul, 1024ul, 2048ul}) {
        mpz_class prime = gmp.get_z_bits(bits) | (mpz_class(1) << (bits - 1));
        mpz_nextprime(prime.get_mpz_t(), prime.get_mpz_t());
        const mpz_class start = prime - 1 - gmp.get_z_range(bits < 2048 ? 40 : 8);
        TFGInt x = FromMpz(start);
        ASSERT_TRUE(NextProbablePrimeWithin(x, 10000)) << start.get_str();
        ASSERT_TRUE(HoldsValue(x, ExpectedNextPrime(start))) << start.get_str();
    }
}

}  // namespace
