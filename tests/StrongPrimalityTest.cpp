#include <cstdint>
#include <stdexcept>
#include <vector>

#include "FGIntStrongPrimality.h"
#include "FGIntTesting.h"

namespace {

// Strong Lucas pseudoprimes with Selfridge's parameters (method A) below 330000: OEIS A217255.
constexpr std::int64_t kStrongLucasPseudoprimes[] = {
    5459,   5777,   10877,  16109,  18971,  22499,  24569,  25199,  40309,  58519,  75077,  97439,
    100127, 113573, 115639, 130139, 155819, 158399, 161027, 162133, 176399, 176471, 189419, 192509,
    197801, 224369, 230691, 231703, 243629, 253259, 268349, 288919, 313499, 324899};
constexpr std::int64_t kStrongLucasListEnd = 330000;

// Strong pseudoprimes to base 2 below 10^5: OEIS A001262.
constexpr std::int64_t kBaseTwoPseudoprimes[] = {2047,  3277,  4033,  4681,  8321,  15841,
                                                 29341, 42799, 49141, 52633, 65281, 74665,
                                                 80581, 85489, 88357, 90751};

// The least odd composite that is a strong probable prime to each of the first k prime bases,
// for k = 1 .. 11 (OEIS A014233, the values below 2^64).
const struct {
    int bases;
    const char* n;
} kLeastStrongPseudoprimes[] = {
    {1, "2047"},          {2, "1373653"},       {3, "25326001"},        {4, "3215031751"},
    {5, "2152302898747"}, {6, "3474749660383"}, {8, "341550071728321"}, {11, "3825123056546413051"},
};
constexpr long kFirstPrimes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};

// Carmichael numbers: every base coprime to them is a Fermat liar (OEIS A002997), and the three
// of Chernick's form (6k + 1)(12k + 1)(18k + 1) for k = 56, 1280 and 8589943050.
const char* const kCarmichaelNumbers[] = {"561",
                                          "1105",
                                          "1729",
                                          "2465",
                                          "2821",
                                          "6601",
                                          "8911",
                                          "41041",
                                          "825265",
                                          "321197185",
                                          "228842209",
                                          "9203100038737",
                                          "821230217954209398220542339929601"};

std::vector<bool> PrimalityBelow(std::int64_t end) {
    std::vector<bool> prime(static_cast<std::size_t>(end), true);
    prime[0] = prime[1] = false;
    for (std::int64_t i = 2; i * i < end; ++i)
        if (prime[static_cast<std::size_t>(i)])
            for (std::int64_t j = i * i; j < end; j += i)
                prime[static_cast<std::size_t>(j)] = false;
    return prime;
}

bool GmpSaysPrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 30) != 0; }

// Selfridge's search for D ends only at a D that n is prime to, or shares a factor with: without
// the test for squares first, it would go on for the square of a large prime. Each call gets a
// bound (a few milliseconds are its due).
bool Lucas(const mpz_class& n) {
    const Deadline deadline(30, "the strong Lucas test of " + n.get_str());
    bool ok = false;
    StrongLucasTest(FromMpz(n), ok);
    return ok;
}
bool Bpsw(const mpz_class& n) {
    const Deadline deadline(30, "Baillie-PSW of " + n.get_str());
    bool ok = false;
    BailliePSWTest(FromMpz(n), ok);
    return ok;
}
bool BelowTwoToSixtyFour(const mpz_class& n) {
    bool ok = false;
    PrimeBelow2To64Test(FromMpz(n), ok);
    return ok;
}
bool StrongToBase(const mpz_class& n, long a) {
    bool ok = false;
    StrongProbablePrimeTest(FromMpz(n), a, ok);
    return ok;
}

mpz_class RandomOdd(gmp_randclass& random, unsigned long bits) {
    mpz_class n = random.get_z_bits(bits);
    mpz_setbit(n.get_mpz_t(), bits - 1);
    mpz_setbit(n.get_mpz_t(), 0);
    return n;
}

mpz_class RandomPrime(gmp_randclass& random, unsigned long bits) {
    mpz_class p = RandomOdd(random, bits);
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    return p;
}

TEST(StrongLucasTest, AmongSmallOddNumbersPassesThePrimesAndExactlyThePublishedPseudoprimes) {
    const std::vector<bool> prime = PrimalityBelow(kStrongLucasListEnd);
    std::vector<std::int64_t> composites;
    for (std::int64_t n = 3; n < kStrongLucasListEnd; n += 2) {
        const bool passes = Lucas(n);
        if (prime[static_cast<std::size_t>(n)])
            ASSERT_TRUE(passes) << n << " is prime";
        else if (passes)
            composites.push_back(n);
    }
    EXPECT_EQ(composites, std::vector<std::int64_t>(std::begin(kStrongLucasPseudoprimes),
                                                    std::end(kStrongLucasPseudoprimes)));
}

TEST(StrongLucasTest, NamedValues) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(7);
    const mpz_class p700 = RandomPrime(random, 700);
    const struct {
        const char* name;
        mpz_class n;
        bool prime;
    } cases[] = {
        {"zero", 0, false},
        {"one", 1, false},
        {"two, the even prime", 2, true},
        {"three", 3, true},
        {"five, which is the first D itself", 5, true},
        {"seven, which is |D| for the second D", 7, true},
        {"nine, a square", 9, false},
        {"fifteen, sharing 5 with the first D", 15, false},
        {"eleven, which is |D| after 5, -7 and 9 gave +1", 11, true},
        {"51 = 3 * 17, sharing 3 with D = 9 after 5 and -7 gave +1", 51, false},
        {"an even value", 10, false},
        {"323, a Lucas pseudoprime but not a strong one (OEIS A217120)", 323, false},
        {"377, a Lucas pseudoprime but not a strong one (OEIS A217120)", 377, false},
        {"1093^2, a strong pseudoprime to base 2 and a square", 1093 * 1093, false},
        {"the square of the prime 10007", mpz_class(10007) * 10007, false},
        {"the square of a 700-bit prime", p700 * p700, false},
        {"2^127 - 1, a Mersenne prime", (mpz_class(1) << 127) - 1, true},
        {"2^521 - 1, a Mersenne prime", (mpz_class(1) << 521) - 1, true},
        {"2^523 - 1, composite", (mpz_class(1) << 523) - 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Lucas(c.n), c.prime) << c.name;
}

// U_k and V_k modulo n of the Lucas sequences of P = 1 and Q, from the k-th power of the matrix
// [[1, -Q], [1, 0]], which is [[U_(k+1), -Q U_k], [U_k, -Q U_(k-1)]]; V_k = 2 U_(k+1) - U_k.
void LucasSequences(const mpz_class& k, const mpz_class& n, long q, mpz_class& u, mpz_class& v) {
    mpz_class a = 1, b = 0, c = 0, d = 1;                  // the power so far
    mpz_class e = 1, f = mpz_class(-q) % n, g = 1, h = 0;  // the matrix squared so far
    const auto reduce = [&n](mpz_class x) {
        mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
        return x;
    };
    for (std::size_t bit = 0; bit < mpz_sizeinbase(k.get_mpz_t(), 2); ++bit) {
        if (mpz_tstbit(k.get_mpz_t(), bit) != 0) {
            const mpz_class a2 = reduce(a * e + b * g), b2 = reduce(a * f + b * h),
                            c2 = reduce(c * e + d * g), d2 = reduce(c * f + d * h);
            a = a2, b = b2, c = c2, d = d2;
        }
        const mpz_class e2 = reduce(e * e + f * g), f2 = reduce(e * f + f * h),
                        g2 = reduce(g * e + h * g), h2 = reduce(g * f + h * h);
        e = e2, f = f2, g = g2, h = h2;
    }
    u = c;
    v = reduce(2 * a - c);
}

// Primes of 11 to 131 bits, and of 1001 bits (where the chain runs on 52-bit digits if the
// AVX-512 kernels do), that pass the strong Lucas test by each of its conditions alone:
// U_d = 0, or V_(2^r d) = 0 for one r, first (r = 0), in the middle or last (r = s - 1) of
// n + 1 = 2^s d. The fixture finds D by Selfridge's rule and checks the condition with GMP.
TEST(StrongLucasTest, PrimesPassByEachConditionAlone) {
    const struct {
        mpz_class n;
        int r;  // -1: U_d = 0
        int s;
    } cases[] = {
        {mpz_class("1009"), -1, 1},
        {mpz_class("1021"), 0, 1},
        {mpz_class("1511"), 0, 3},
        {mpz_class("1051"), 1, 2},
        {mpz_class("1439"), 1, 5},
        {mpz_class("8191"), 12, 13},
        {mpz_class("1099511627791"), -1, 4},
        {mpz_class("1099511627803"), 1, 2},
        {mpz_class("1099511693311"), 11, 16},
        {mpz_class("1361129467683753853853498429727072845993"), -1, 1},
        {mpz_class("1361129467683753853853498429727072846149"), 0, 1},
        {mpz_class("1361129467683753853853498429727072849911"), 0, 3},
        {mpz_class("1361129467683753853853498429727072846227"), 1, 2},
        {mpz_class("1361129467683753853853498429727072847991"), 1, 3},
        {mpz_class("1361129467683753853853498429727072917503"), 10, 11},
        {mpz_class("1361129467683753853853498429727073083391"), 10, 13},
        {(mpz_class(1) << 1000) + 297, -1, 1},
        {(mpz_class(1) << 1000) + 10873, 0, 1},
        {(mpz_class(1) << 1000) + 28983, 1, 3},
        {(mpz_class(1) << 1000) + 5343, 4, 5},
    };
    for (const auto& c : cases) {
        const mpz_class& n = c.n;
        ASSERT_TRUE(GmpSaysPrime(n)) << c.n;
        long d = 5;
        while (mpz_si_kronecker(d, n.get_mpz_t()) != -1) d = d > 0 ? -(d + 2) : -d + 2;
        const unsigned long s = mpz_scan1(mpz_class(n + 1).get_mpz_t(), 0);
        ASSERT_EQ(s, static_cast<unsigned long>(c.s)) << c.n;
        mpz_class u, v;
        LucasSequences(mpz_class(n + 1) >> s, n, (1 - d) / 4, u, v);
        ASSERT_EQ(u == 0, c.r < 0) << c.n;
        for (int r = 0; r < c.s; ++r) {
            LucasSequences(mpz_class(n + 1) >> (s - static_cast<unsigned long>(r)), n, (1 - d) / 4,
                           u, v);
            ASSERT_EQ(v == 0, r == c.r) << c.n << ": V_(2^" << r << " d)";
        }
        EXPECT_TRUE(Lucas(n)) << c.n;
        EXPECT_TRUE(Bpsw(n)) << c.n;
    }
}

TEST(StrongLucasTest, RefusesNegativeValues) {
    bool ok = true;
    EXPECT_THROW(StrongLucasTest(FromMpz(-7), ok), std::domain_error);
    EXPECT_THROW(BailliePSWTest(FromMpz(-7), ok), std::domain_error);
    EXPECT_THROW(PrimeBelow2To64Test(FromMpz(-7), ok), std::domain_error);
    EXPECT_THROW(StrongProbablePrimeTest(FromMpz(-7), 2, ok), std::domain_error);
}

// Random odd values, primes and products of two primes of 20 to 2100 bits: the strong Lucas test
// and Baillie-PSW must agree with GMP's test (itself Baillie-PSW and Miller-Rabin rounds).
TEST(StrongLucasTest, AgreesWithGmpOnRandomOddValuesOfManySizes) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(TestSeed());
    for (unsigned long bits = 20; bits <= 2100; bits += bits < 200 ? 7 : 97) {
        const mpz_class p = RandomPrime(random, bits / 2 + 1);
        const mpz_class values[] = {RandomOdd(random, bits), RandomPrime(random, bits),
                                    p * RandomPrime(random, bits - bits / 2), p * p};
        for (const mpz_class& n : values) {
            const bool prime = GmpSaysPrime(n);
            ASSERT_EQ(Lucas(n), prime) << n << " (" << bits << " bits)";
            ASSERT_EQ(Bpsw(n), prime) << n << " (" << bits << " bits)";
        }
    }
}

TEST(BailliePSWTest, RejectsThePseudoprimesOfEachHalf) {
    for (const std::int64_t n : kStrongLucasPseudoprimes) {
        EXPECT_TRUE(Lucas(n)) << n;
        EXPECT_FALSE(Bpsw(n)) << n << " is no strong probable prime to base 2";
    }
    for (const std::int64_t n : kBaseTwoPseudoprimes) {
        EXPECT_TRUE(StrongToBase(n, 2)) << n;
        EXPECT_FALSE(Bpsw(n)) << n << " is no strong Lucas probable prime";
    }
    for (const char* text : kCarmichaelNumbers) EXPECT_FALSE(Bpsw(mpz_class(text))) << text;
}

// The least prime factor of n up to `bound`, or 0 when it has none there.
long LeastFactorUpTo(const mpz_class& n, long bound) {
    for (long p = 2; p <= bound; ++p)
        if (mpz_divisible_ui_p(n.get_mpz_t(), static_cast<unsigned long>(p)) != 0) return p;
    return 0;
}

// Composites that one step of Baillie-PSW turns down alone, each step passing them otherwise, as
// the fixture checks: no factor below 100, a strong probable prime to base 2 or not, a square or
// not. The steps before it must not let a composite through to a step that would not see it.
TEST(BailliePSWTest, EachStepAloneTurnsDownItsComposites) {
    enum class Step { Trial, BaseTwo, Square, Lucas };
    const struct {
        const char* name;
        mpz_class n;
        Step step;
    } cases[] = {
        {"zero", 0, Step::Trial},
        {"one", 1, Step::Trial},
        {"2^100, even: base 2 would refuse it", mpz_class(1) << 100, Step::Trial},
        {"22499 = 149 * 151, a strong Lucas pseudoprime", 22499, Step::BaseTwo},
        {"324899 = 569 * 571, a strong Lucas pseudoprime", 324899, Step::BaseTwo},
        {"1093^2, a square that is a strong probable prime to base 2", 1093 * 1093, Step::Square},
        {"3511^2, a square that is a strong probable prime to base 2", 3511 * 3511, Step::Square},
        {"42799 = 127 * 337, a strong pseudoprime to base 2", 42799, Step::Lucas},
        {"90751 = 151 * 601, a strong pseudoprime to base 2", 90751, Step::Lucas},
        {"3825123056546413051 = 149491 * 747451 * 34233211, strong to the bases 2 .. 31",
         mpz_class("3825123056546413051"), Step::Lucas},
    };
    for (const auto& c : cases) {
        if (c.step != Step::Trial) {
            ASSERT_EQ(LeastFactorUpTo(c.n, 100), 0) << c.name;
            ASSERT_EQ(IsStrongProbablePrime(c.n, 2), c.step != Step::BaseTwo) << c.name;
            ASSERT_EQ(mpz_perfect_square_p(c.n.get_mpz_t()) != 0, c.step == Step::Square) << c.name;
            if (c.step == Step::BaseTwo) {
                ASSERT_TRUE(Lucas(c.n)) << c.name;
            }
        }
        EXPECT_FALSE(Bpsw(c.n)) << c.name;
        if (c.step == Step::Square || c.step == Step::Lucas) {
            EXPECT_FALSE(Lucas(c.n)) << c.name;
        }
    }
}

TEST(BailliePSWTest, SmallValuesAgainstASieve) {
    const std::vector<bool> prime = PrimalityBelow(20000);
    for (std::int64_t n = 0; n < 20000; ++n)
        ASSERT_EQ(Bpsw(n), prime[static_cast<std::size_t>(n)]) << n;
}

TEST(StrongProbablePrimeTest, AgreesWithGmpForManyBases) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(TestSeed());
    for (unsigned long bits = 3; bits <= 1100; bits += bits < 70 ? 1 : 61) {
        const mpz_class n = RandomOdd(random, bits);
        const mpz_class strongPseudoprime = kBaseTwoPseudoprimes[bits % 16];
        for (long a = 2; a <= 40; ++a) {
            ASSERT_EQ(StrongToBase(n, a), IsStrongProbablePrime(n, a)) << n << " base " << a;
            ASSERT_EQ(StrongToBase(strongPseudoprime, a),
                      IsStrongProbablePrime(strongPseudoprime, a))
                << strongPseudoprime << " base " << a;
        }
    }
}

TEST(StrongProbablePrimeTest, RefusesValuesOutsideItsDomain) {
    bool ok = true;
    EXPECT_THROW(StrongProbablePrimeTest(FromMpz(1), 2, ok), std::domain_error);
    EXPECT_THROW(StrongProbablePrimeTest(FromMpz(10), 2, ok), std::domain_error);
    EXPECT_THROW(StrongProbablePrimeTest(FromMpz(11), 1, ok), std::domain_error);
}

TEST(PrimeBelow2To64Test, AgreesWithASieveBelow2To18) {
    const std::vector<bool> prime = PrimalityBelow(1 << 18);
    for (std::int64_t n = 0; n < (1 << 18); ++n)
        ASSERT_EQ(BelowTwoToSixtyFour(n), prime[static_cast<std::size_t>(n)]) << n;
}

TEST(PrimeBelow2To64Test, RejectsTheLeastStrongPseudoprimesToTheFirstPrimeBases) {
    for (const auto& c : kLeastStrongPseudoprimes) {
        const mpz_class n(c.n);
        for (int i = 0; i < c.bases; ++i)
            ASSERT_TRUE(IsStrongProbablePrime(n, kFirstPrimes[i])) << c.n << " fixture";
        for (int i = 0; i < c.bases; ++i)
            EXPECT_TRUE(StrongToBase(n, kFirstPrimes[i])) << c.n << " base " << kFirstPrimes[i];
        EXPECT_FALSE(BelowTwoToSixtyFour(n)) << c.n;
    }
    for (const std::int64_t n : kBaseTwoPseudoprimes) EXPECT_FALSE(BelowTwoToSixtyFour(n)) << n;
}

TEST(PrimeBelow2To64Test, NearAndAbove2To64) {
    const mpz_class top = mpz_class(1) << 64;
    EXPECT_TRUE(BelowTwoToSixtyFour(top - 59)) << "the largest prime below 2^64";
    EXPECT_FALSE(BelowTwoToSixtyFour(top - 1));
    EXPECT_FALSE(BelowTwoToSixtyFour(mpz_class(4294967291) * 4294967291))
        << "the square of the largest prime below 2^32";
    EXPECT_TRUE(IsBelow2To64(FromMpz(top - 1)));
    EXPECT_FALSE(IsBelow2To64(FromMpz(top)));
    bool ok = false;
    EXPECT_THROW(PrimeBelow2To64Test(FromMpz(top), ok), std::domain_error);
}

// Random values of 2 to 64 bits, with products of two primes (the hard composites) among them.
TEST(PrimeBelow2To64Test, AgreesWithGmpOnRandomValuesUpTo2To64) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(TestSeed());
    for (int i = 0; i < 3000; ++i) {
        const unsigned long bits = 2 + static_cast<unsigned long>(i) % 63;
        mpz_class n = random.get_z_bits(bits);
        if (i % 3 == 0 && bits >= 8)
            n = RandomPrime(random, bits / 2) * RandomPrime(random, bits - bits / 2);
        if (n >= mpz_class(1) << 64) continue;  // a prime factor may round up past 2^32
        ASSERT_EQ(BelowTwoToSixtyFour(n), GmpSaysPrime(n)) << n;
    }
}

}  // namespace
