#include <cstdint>
#include <ostream>
#include <stdexcept>

#include "FGIntTesting.h"
#include "PocklingtonProof.h"

// The outcome by name in a failure message.
void PrintTo(TPocklingtonOutcome outcome, std::ostream* out) {
    constexpr const char* kNames[] = {"Proven", "Composite", "NoWitness", "Stopped"};
    *out << kNames[static_cast<int>(outcome)];
}

namespace {

struct Outcome {
    TPocklingtonOutcome outcome = TPocklingtonOutcome::NoWitness;
    std::int64_t witness = -1;
};

Outcome Pocklington(const mpz_class& p, const mpz_class& y) {
    Outcome result;
    PocklingtonTest(FromMpz(p), FromMpz(y), result.outcome, result.witness);
    return result;
}

mpz_class PowerMod(const mpz_class& base, const mpz_class& exponent, const mpz_class& modulus) {
    mpz_class result;
    mpz_powm(result.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), modulus.get_mpz_t());
    return result;
}

// a is Pocklington's witness for P and the prime Y, by GMP's arithmetic.
bool IsWitness(long a, const mpz_class& p, const mpz_class& y) {
    mpz_class g;
    const mpz_class b = PowerMod(a, (p - 1) / y, p);
    mpz_gcd(g.get_mpz_t(), mpz_class(b - 1).get_mpz_t(), p.get_mpz_t());
    return PowerMod(a, p - 1, p) == 1 && g == 1;
}

bool PassesFermatBases2To6(const mpz_class& p) {
    for (long a = 2; a <= 6; ++a)
        if (PowerMod(a, p - 1, p) != 1) return false;
    return true;
}

// A prime P = R*Y^S + 1 with Y^S > R: the first even R from a random start below Y^S / 2 that
// makes P prime.
mpz_class PrimeOfTheForm(gmp_randclass& random, const mpz_class& y, unsigned long s, mpz_class& r) {
    mpz_class ys;
    mpz_pow_ui(ys.get_mpz_t(), y.get_mpz_t(), s);
    r = random.get_z_range(ys / 2) + 2;
    mpz_clrbit(r.get_mpz_t(), 0);
    while (mpz_probab_prime_p(mpz_class(r * ys + 1).get_mpz_t(), 30) == 0) r += 2;
    return r * ys + 1;
}

// Every proof the test finds is one GMP re-checks, with no smaller witness; small Y (where a
// base is a Y-th power, and so no witness, one time in Y) make witnesses above 2 common.
TEST(PocklingtonTest, FindsTheSmallestWitnessForPrimesOfTheForm) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(TestSeed());
    int aboveTwo = 0;
    for (int i = 0; i < 200; ++i) {
        mpz_class y;
        unsigned long s = 1;
        if (i % 2 == 0) {
            const long smallPrimes[] = {3, 5, 7, 11, 13};
            y = smallPrimes[i / 2 % 5];
            s = 3 + static_cast<unsigned long>(i) % 40;
        } else {
            const unsigned long bits = 16 + static_cast<unsigned long>(i);
            y = random.get_z_bits(bits);
            mpz_nextprime(y.get_mpz_t(), y.get_mpz_t());
            s = 1 + static_cast<unsigned long>(i) % 3;
        }
        mpz_class r;
        const mpz_class p = PrimeOfTheForm(random, y, s, r);
        const Outcome result = Pocklington(p, y);
        ASSERT_EQ(result.outcome, TPocklingtonOutcome::Proven)
            << "P = " << r << " * " << y << "^" << s << " + 1";
        ASSERT_TRUE(IsWitness(static_cast<long>(result.witness), p, y)) << p;
        for (long a = 2; a < result.witness; ++a)
            ASSERT_FALSE(IsWitness(a, p, y)) << p << ": " << a << " is a smaller witness";
        if (result.witness > 2) ++aboveTwo;
    }
    EXPECT_GT(aboveTwo, 10) << "too few cases where 2 is no witness";
}

// Composites of the form R*Y^S + 1 with Y prime and Y^S > R that pass the Fermat bases 2 .. 6:
// Chernick's Carmichael numbers (6k + 1)(12k + 1)(18k + 1) = 36k * Y + 1 with
// Y = 36k^2 + 11k + 1 prime. Every base coprime to them is a Y-th power modulo them (their
// exponent, 36k, is (P - 1)/Y), so only a base sharing a factor with P can speak.
TEST(PocklingtonTest, NeverProvesTheCarmichaelNumbersOfTheForm) {
    const struct {
        const char* name;
        long k;
        TPocklingtonOutcome outcome;
        std::int64_t witness;
    } cases[] = {
        {"k = 56: 337 * 673 * 1009, the base 337 shows it", 56, TPocklingtonOutcome::Composite,
         337},
        {"k = 11060: its least factor 66361 is above every base", 11060,
         TPocklingtonOutcome::NoWitness, 0},
        {"k = 8589943050: Y above 2^64", 8589943050, TPocklingtonOutcome::NoWitness, 0},
    };
    for (const auto& c : cases) {
        const mpz_class k = c.k;
        const mpz_class y = 36 * k * k + 11 * k + 1;
        const mpz_class p = (6 * k + 1) * (12 * k + 1) * (18 * k + 1);
        ASSERT_EQ(p, 36 * k * y + 1) << c.name;
        ASSERT_NE(mpz_probab_prime_p(y.get_mpz_t(), 30), 0) << c.name;
        ASSERT_TRUE(PassesFermatBases2To6(p)) << c.name;
        const Outcome result = Pocklington(p, y);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.witness, c.witness) << c.name;
    }
}

TEST(PocklingtonTest, ShowsOrdinaryCompositesAtOnce) {
    const struct {
        const char* name;
        mpz_class p, y;
    } cases[] = {
        {"2 * 10007 + 1 = 5 * 4003", 2 * 10007 + 1, 10007},
        {"a composite 2Y + 1 of 400 bits", 2 * ((mpz_class(1) << 399) + 181) + 1,
         (mpz_class(1) << 399) + 181},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(mpz_probab_prime_p(c.p.get_mpz_t(), 30), 0) << c.name;
        const Outcome result = Pocklington(c.p, c.y);
        EXPECT_EQ(result.outcome, TPocklingtonOutcome::Composite) << c.name;
        EXPECT_EQ(result.witness, 2) << c.name;
    }
}

// One condition of the test decides each case alone, so that a fault in it cannot hide behind
// another: the fixture checks with GMP that the other conditions would pass. "Fermat" is
// a^(P-1) = 1, "gcd" is gcd(a^((P-1)/Y) - 1, P) = 1, and a base with a^((P-1)/Y) = 1 (a Y-th
// power modulo P) is passed over. Y need not exceed sqrt(P) here: the test only reports the
// conditions, the caller asks for Y^S > R.
TEST(PocklingtonTest, EachConditionDecidesItsOwnCase) {
    enum class Decides { Fermat, Gcd, Witness, LastBase };
    const mpz_class chernick = mpz_class(8589943050);  // k of the Carmichael number below
    const struct {
        const char* name;
        mpz_class p, y;
        Decides decides;
        TPocklingtonOutcome outcome;
        std::int64_t witness;
    } cases[] = {
        {"561 = 3 * 11 * 17, Y = 5: 2 passes Fermat, gcd(2^112 - 1, 561) = 51", 561, 5,
         Decides::Gcd, TPocklingtonOutcome::Composite, 2},
        {"115921 = 13 * 37 * 241, Y = 5: 2 is a fifth power, 3 passes Fermat, the gcd is 481",
         115921, 5, Decides::Gcd, TPocklingtonOutcome::Composite, 3},
        {"Chernick's Carmichael number of k = 8589943050, Y = 3: 2 is a cube, the gcd of 3 is "
         "(6k + 1)(12k + 1)",
         (6 * chernick + 1) * (12 * chernick + 1) * (18 * chernick + 1), 3, Decides::Gcd,
         TPocklingtonOutcome::Composite, 3},
        {"5461 = 43 * 127, Y = 3: 2 is a cube, 3 fails Fermat, gcd(3^1820 - 1, P) = 1", 5461, 3,
         Decides::Fermat, TPocklingtonOutcome::Composite, 3},
        {"997 * 1993 * 94621, Y = 127: every base coprime to it a 127th power, 997 the last "
         "prime base, the only one that shows it",
         mpz_class(997) * 1993 * 94621, 127, Decides::LastBase, TPocklingtonOutcome::Composite,
         997},
        {"the prime 31, Y = 3: 2 is a cube, 3 the witness", 31, 3, Decides::Witness,
         TPocklingtonOutcome::Proven, 3},
        {"the prime 39199, Y = 3: 2 .. 16 are cubes, 17 the witness", 39199, 3, Decides::Witness,
         TPocklingtonOutcome::Proven, 17},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(mpz_class((c.p - 1) % c.y), 0) << c.name;
        ASSERT_EQ(mpz_probab_prime_p(c.p.get_mpz_t(), 30) != 0,
                  c.outcome == TPocklingtonOutcome::Proven)
            << c.name;
        // The bases before the one that decides are Y-th powers; at it, only one condition fails.
        for (long a = 2; a < c.witness; ++a)
            ASSERT_EQ(PowerMod(a, (c.p - 1) / c.y, c.p), 1) << c.name << ", base " << a;
        if (c.decides == Decides::LastBase) {
            ASSERT_EQ(c.witness, 997) << "the largest prime up to " << kPocklingtonLastBase;
            ASSERT_EQ(c.p % c.witness, 0) << c.name;
        } else {
            const mpz_class b = PowerMod(c.witness, (c.p - 1) / c.y, c.p);
            ASSERT_NE(b, 1) << c.name;
            ASSERT_EQ(PowerMod(b, c.y, c.p) == 1, c.decides != Decides::Fermat) << c.name;
            ASSERT_EQ(gcd(mpz_class(b - 1), c.p) == 1, c.decides != Decides::Gcd) << c.name;
        }
        const Outcome result = Pocklington(c.p, c.y);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.witness, c.witness) << c.name;
    }
}

TEST(PocklingtonTest, AsksTheStopCheckBeforeEachBase) {
    // 31 = 10 * 3 + 1: the base 2 is a cube modulo 31 (2^5 = 1), so 3 is the witness.
    int asked = 0;
    TPocklingtonOutcome outcome = TPocklingtonOutcome::Proven;
    std::int64_t witness = -1;
    PocklingtonTest(FGIntOf(31), FGIntOf(3), outcome, witness, [&asked] { return ++asked == 2; });
    EXPECT_EQ(outcome, TPocklingtonOutcome::Stopped);
    EXPECT_EQ(witness, 0);
    EXPECT_EQ(asked, 2);
    asked = 0;
    PocklingtonTest(FGIntOf(31), FGIntOf(3), outcome, witness, [&asked] { return ++asked > 2; });
    EXPECT_EQ(outcome, TPocklingtonOutcome::Proven);
    EXPECT_EQ(witness, 3);
}

TEST(PocklingtonTest, RefusesArgumentsOutsideItsDomain) {
    const struct {
        const char* name;
        mpz_class p, y;
    } cases[] = {
        {"Y does not divide P - 1", 23, 7},
        {"P even", 22, 7},
        {"P one", 1, 2},
        {"Y one", 23, 1},
        {"Y zero", 23, 0},
        {"P negative", -23, 11},
    };
    for (const auto& c : cases) EXPECT_THROW(Pocklington(c.p, c.y), std::domain_error) << c.name;
}

}  // namespace
