// Fermat's test to base 2 and powers of small bases for many numbers at once, on each kernel set
// (groups of two to eight moduli a vector on the AVX-512 kernels, one by one otherwise), against
// GMP's power.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FGIntStrongPrimality.h"
#include "FGIntTesting.h"

namespace {

class FermatBase2 : public KernelSetTest {};
FGINT_KERNEL_SETS(FermatBase2);
class SmallBases : public KernelSetTest {};
FGINT_KERNEL_SETS(SmallBases);

void ExpectAsGmp(const std::vector<mpz_class>& numbers) {
    std::vector<TFGInt> n;
    for (const mpz_class& value : numbers) n.push_back(FromMpz(value));
    std::vector<bool> ok;
    FermatBase2Tests(n, ok);
    ASSERT_EQ(ok.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const bool expected = GmpPowerMod(2, numbers[i] - 1, numbers[i]) == 1;
        EXPECT_EQ(ok[i], expected)
            << "n = " << numbers[i].get_str(16) << " (" << i << " of " << numbers.size() << ")";
    }
}

mpz_class OddOfBits(gmp_randclass& random, unsigned long bits) {
    mpz_class n = random.get_z_bits(bits);
    mpz_setbit(n.get_mpz_t(), bits - 1);
    mpz_setbit(n.get_mpz_t(), 0);
    return n;
}

// Primes and composites side by side, in groups of every length from 1 to 19 (whole and partial
// vectors), at sizes up to 4156 bits, and at the edges where the digit count steps (52k - 4 bits
// and one more), for every count of digits whose square has code of its own and the first that
// has not. Past 1300 bits the numbers that pass are a Mersenne number 2^p - 1 of a prime p (a
// prime or a pseudoprime to base 2, every digit 2^52 - 1) and, up to 2100 bits, one prime, as a
// prime of the larger sizes would take GMP seconds to find.
TEST_P(FermatBase2, PrimesAndCompositesOfEverySizeAgainstGmp) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(static_cast<unsigned long>(TestSeed()));
    std::vector<unsigned long> sizes{2, 3, 30, 64, 65, 100, 256, 511, 512, 1023, 1024, 2048, 4096};
    for (unsigned long k = 2; k <= 29; ++k) sizes.push_back(52 * k - 4);
    for (const unsigned long k : {2ul, 10ul, 20ul, 24ul, 28ul, 60ul}) sizes.push_back(52 * k - 3);
    sizes.push_back(52 * 80 - 4);
    for (const unsigned long bits : sizes) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const bool large = bits > 1300;
        std::vector<mpz_class> numbers;
        for (int i = 0; i < (large ? 9 : 19); ++i) {
            mpz_class n = OddOfBits(random, bits);
            if (i % 3 == 0 && !large) mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
            if (i == 4 && large) {
                unsigned long p = bits;
                while (mpz_probab_prime_p(mpz_class(p).get_mpz_t(), 30) == 0) --p;
                n = (mpz_class(1) << p) - 1;
            }
            // A Mersenne number's powers of 2 are sparse and leave some products at 0: up to
            // 2100 bits a prime whose digits are not, too.
            if (i == 7 && large && bits <= 2100) mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
            if (n < 3) n = 3;
            numbers.push_back(n);
        }
        for (std::size_t count = large ? 9 : 1; count <= numbers.size(); count += 3)
            ExpectAsGmp(std::vector<mpz_class>(numbers.begin(), numbers.begin() + count));
    }
}

// Moduli of different lengths in one vector (shorter ones wait at 1 through the longer one's top
// bits; far apart, they take groups of their own), and composites that pass: base-2 pseudoprimes
// and Carmichael numbers, among primes.
TEST_P(FermatBase2, MixedLengthsAndPseudoprimes) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(static_cast<unsigned long>(TestSeed()));
    // (6t + 1)(12t + 1)(18t + 1) with all three prime is a Carmichael number.
    mpz_class carmichael;
    for (mpz_class t = mpz_class(1) << 120;; ++t) {
        const mpz_class a = 6 * t + 1, b = 12 * t + 1, c = 18 * t + 1;
        if (mpz_probab_prime_p(a.get_mpz_t(), 30) && mpz_probab_prime_p(b.get_mpz_t(), 30) &&
            mpz_probab_prime_p(c.get_mpz_t(), 30)) {
            carmichael = a * b * c;
            break;
        }
    }
    const std::vector<mpz_class> pseudoprimes{341,  561,  645,  1105, 1387,      1729,
                                              2047, 3277, 4033, 4681, carmichael};
    std::vector<mpz_class> numbers;
    for (std::size_t i = 0; i < pseudoprimes.size(); ++i) {
        numbers.push_back(pseudoprimes[i]);
        mpz_class n = OddOfBits(random, 40 + 97 * i);
        mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        numbers.push_back(n);
        numbers.push_back(OddOfBits(random, 1200 - 90 * i));
    }
    numbers.push_back(3);
    numbers.push_back(9);
    ExpectAsGmp(numbers);
    // Neighbours within a limb of one length share a group across a step in the digit count.
    numbers.clear();
    for (unsigned long i = 0; i < 8; ++i) {
        mpz_class n = OddOfBits(random, 500 + 9 * i);
        if (i % 3 == 1) mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        numbers.push_back(n);
    }
    ExpectAsGmp(numbers);
    std::vector<TFGInt> n;
    for (const mpz_class& value : pseudoprimes) n.push_back(FromMpz(value));
    std::vector<bool> ok;
    FermatBase2Tests(n, ok);
    EXPECT_EQ(std::vector<bool>(ok.size(), true), ok) << "every pseudoprime to base 2 passes";
}

// Moduli past the lanes' longest, each alone and in twos (one at a time by squares and
// doublings): Mersenne primes, pseudoprimes to base 2 ((4^p - 1)/3 and 2^p - 1 for primes p),
// and composites: 2^4263 - 1 (all-ones digits) and one at random.
TEST_P(FermatBase2, LongModuliOneAtATimeAgainstGmp) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(static_cast<unsigned long>(TestSeed()));
    const auto ones = [](unsigned long bits) { return mpz_class((mpz_class(1) << bits) - 1); };
    const auto nextPrime = [](unsigned long p) {
        mpz_class q = p;
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        return q.get_ui();
    };
    const mpz_class cipolla = ((mpz_class(1) << (2 * nextPrime(2100))) - 1) / 3;
    const std::vector<mpz_class> numbers{ones(4253), ones(9689),
                                         cipolla,    ones(nextPrime(4160)),
                                         ones(4263), OddOfBits(random, 4300)};
    for (const mpz_class& n : numbers) ExpectAsGmp({n});
    ExpectAsGmp({numbers[2], numbers[5]});
    std::vector<bool> ok;
    FermatBase2Tests({FromMpz(numbers[0]), FromMpz(numbers[2]), FromMpz(numbers[3])}, ok);
    EXPECT_EQ(std::vector<bool>(3, true), ok) << "a prime and pseudoprimes to base 2 pass";
}

TEST(FermatBase2Tests, RefusesEvenAndSmallValuesAndWritesNothing) {
    for (const std::int64_t bad : {1, 0, 4, -7, 1000}) {
        std::vector<bool> ok{true};
        EXPECT_THROW(FermatBase2Tests({FGIntOf(7), FGIntOf(bad)}, ok), std::domain_error) << bad;
        EXPECT_EQ(ok, std::vector<bool>{true}) << bad;
    }
    std::vector<bool> ok{true};
    FermatBase2Tests({}, ok);
    EXPECT_TRUE(ok.empty());
}

}  // namespace

namespace {

struct PowerCase {
    mpz_class n, exponent;
    std::int64_t base;
};

void ExpectPowersAsGmp(const std::vector<PowerCase>& cases) {
    std::vector<TFGInt> n, exponents, powers;
    std::vector<std::int64_t> bases;
    for (const PowerCase& c : cases) {
        n.push_back(FromMpz(c.n));
        exponents.push_back(FromMpz(c.exponent));
        bases.push_back(c.base);
    }
    SmallBasePowers(n, bases, exponents, powers);
    ASSERT_EQ(powers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ToMpz(powers[i]), GmpPowerMod(cases[i].base, cases[i].exponent, cases[i].n))
            << cases[i].base << "^" << cases[i].exponent.get_str(16) << " mod "
            << cases[i].n.get_str(16) << " (" << i << " of " << cases.size() << ")";
}

}  // namespace

// Primes and composites with bases from 2 to 2^14 - 1 and exponents from 0 to n - 1 (some far
// shorter than their n, which wait at 1 through the longer ones' top bits), in groups of every
// length from 1 to 9, at sizes up to 4130 bits and at the edges where the lanes' digit count steps
// (52k - 30 bits and one more), for lengths with a square of their own and by rows.
TEST_P(SmallBases, PowersOfEverySizeAgainstGmp) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(static_cast<unsigned long>(TestSeed()));
    std::vector<unsigned long> sizes{2, 3, 30, 64, 65, 192, 193, 511, 512, 1023, 1024, 2048};
    for (const unsigned long k : {2ul, 10ul, 20ul, 28ul, 29ul, 40ul}) {
        sizes.push_back(52 * k - 30);
        sizes.push_back(52 * k - 29);
    }
    sizes.push_back(52 * 80 - 30);
    for (const unsigned long bits : sizes) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        std::vector<PowerCase> cases;
        for (int i = 0; i < 9; ++i) {
            PowerCase c{OddOfBits(random, bits), 0, 2};
            if (i % 3 == 0 && bits <= 1100) mpz_nextprime(c.n.get_mpz_t(), c.n.get_mpz_t());
            if (c.n < 3) c.n = 3;
            c.exponent = i == 0   ? mpz_class(c.n - 1)
                         : i == 1 ? mpz_class(i)
                         : i == 2 ? mpz_class(random.get_z_range(c.n) >> (bits / 2))
                                  : mpz_class(random.get_z_range(c.n));
            c.base = i == 3   ? (1 << 14) - 1
                     : i == 4 ? 2
                              : mpz_class(random.get_z_range(16382)).get_si() + 2;
            cases.push_back(c);
        }
        for (std::size_t count = 1; count <= cases.size(); ++count)
            ExpectPowersAsGmp(std::vector<PowerCase>(cases.begin(), cases.begin() + count));
    }
}

// Powers that are 0 (n a power of the base) and 1 (exponent 0, and Fermat's n - 1 for primes),
// side by side in one group; neighbours of different lengths share a group across a digit step.
TEST_P(SmallBases, ZeroOneAndMixedLengths) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(static_cast<unsigned long>(TestSeed()));
    mpz_class prime = OddOfBits(random, 160);
    mpz_nextprime(prime.get_mpz_t(), prime.get_mpz_t());
    ExpectPowersAsGmp({{59049, 20, 3},
                       {mpz_class(7) * 7 * 7 * 7 * 7, 9, 7},
                       {prime, 0, 5},
                       {prime, prime - 1, 16381},
                       {3, 2, 2},
                       {9, 5, 3}});
    std::vector<PowerCase> cases;
    for (unsigned long i = 0; i < 8; ++i) {
        const mpz_class n = OddOfBits(random, 500 + 9 * i);
        cases.push_back({n, random.get_z_range(n), static_cast<std::int64_t>(3 + 1000 * i)});
    }
    ExpectPowersAsGmp(cases);
}

TEST(SmallBasePowers, RefusesWhatItCannotTakeAndWritesNothing) {
    const TFGInt seven = FGIntOf(7), three = FGIntOf(3);
    const struct {
        const char* what;
        TFGInt n, exponent;
        std::int64_t base;
    } cases[] = {
        {"an even n", FGIntOf(8), three, 3}, {"n = 1", FGIntOf(1), FGIntOf(0), 3},
        {"base 1", seven, three, 1},         {"base 2^14", seven, three, 1 << 14},
        {"exponent n", seven, seven, 3},     {"a negative exponent", seven, FGIntOf(-1), 3},
    };
    for (const auto& c : cases) {
        std::vector<TFGInt> powers{seven};
        EXPECT_THROW(SmallBasePowers({seven, c.n}, {2, c.base}, {three, c.exponent}, powers),
                     std::domain_error)
            << c.what;
        ASSERT_EQ(powers.size(), 1u) << c.what;
        EXPECT_EQ(ToMpz(powers[0]), 7) << c.what;
    }
    std::vector<TFGInt> powers{seven};
    EXPECT_THROW(SmallBasePowers({seven}, {2, 3}, {three}, powers), std::domain_error);
    SmallBasePowers({}, {}, {}, powers);
    EXPECT_TRUE(powers.empty());
}
