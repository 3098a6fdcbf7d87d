// The fast roads held to their reference forms and to GMP: Montgomery exponentiation on 64-bit
// limbs with its per-modulus cache and sliding window, on each set of kernels; division on
// 64-bit limbs; and the next-prime search's sieve. Value, sign and normal form must match
// exactly.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FGIntMontgomeryContext.h"
#include "FGIntPrimeGeneration.h"
#include "FGIntReference.h"
#include "FGIntTesting.h"
#include "limbs/FGIntKernelSets.h"

namespace {

// An odd positive modulus of the given digit count; every other one has bit 30 of its top digit
// set, so that both radix shapes of the reference (mask 2^31 - 1 and a shorter mask) come up.
TFGInt OddModulus(OperandSource& source, int digits, bool topBit30) {
    TFGInt m = source.NextWithDigits(digits, false);
    m.Digits[1] |= 1;
    std::int64_t& top = m.Digits[static_cast<std::size_t>(digits)];
    if (topBit30)
        top |= std::int64_t{1} << 30;
    else if (top >= (std::int64_t{1} << 30))
        top >>= 1;
    return m;
}

// Exponents 0, 1 and 2 (the bit generator's squaring) and long ones of 1..maxDigits digits.
std::vector<TFGInt> Exponents(OperandSource& source, int maxDigits) {
    std::vector<TFGInt> exponents{FGIntOf(0), FGIntOf(1), FGIntOf(2), FGIntOf(-3)};
    for (int i = 0; i < 3; ++i) exponents.push_back(source.Next(maxDigits));
    return exponents;
}

class FastMontgomeryPower : public KernelSetTest {};
FGINT_KERNEL_SETS(FastMontgomeryPower);

TEST_P(FastMontgomeryPower, MatchesTheReferenceAndGmp) {
    OperandSource source(TestSeed());
    // Lengths around the limb counts that get unrolled kernels (1 .. 16 limbs: up to 33 digits),
    // and past them. The reference form is slow: long exponents against it on small moduli only.
    for (const int digits : {1, 2, 3, 5, 8, 9, 11, 17, 33, 34}) {
        for (const bool topBit30 : {false, true}) {
            const TFGInt M = OddModulus(source, digits, topBit30);
            for (const TFGInt& e : Exponents(source, digits)) {
                const TFGInt base = source.Next(2 * digits + 1);  // negative and longer than M too
                SCOPED_TRACE("M = " + Describe(M) + ", base " + Describe(base) + ", e " +
                             Describe(e));
                TFGInt fast, reference;
                FGIntMontgomeryPowerMod(base, e, M, fast);
                FGIntMontgomeryPowerModReference(base, e, M, reference);
                EXPECT_TRUE(HoldsValue(fast, GmpPowerMod(ToMpz(base), ToMpz(e), ToMpz(M))));
                EXPECT_EQ(Describe(fast), Describe(reference));
            }
        }
    }
}

TEST_P(FastMontgomeryPower, LargeModuliAgainstGmp) {
    OperandSource source(TestSeed());
    for (const int digits : {66, 133, 200, 270}) {
        for (const bool topBit30 : {false, true}) {
            const TFGInt M = OddModulus(source, digits, topBit30);
            const TFGInt base = source.Next(digits + 3);
            const TFGInt two = FGIntOf(2);
            TFGInt fast, reference;
            FGIntMontgomeryPowerMod(base, two, M, fast);
            FGIntMontgomeryPowerModReference(base, two, M, reference);
            EXPECT_EQ(Describe(fast), Describe(reference));
            const TFGInt e = source.NextWithDigits(4);
            FGIntMontgomeryPowerMod(base, e, M, fast);
            EXPECT_TRUE(HoldsValue(fast, GmpPowerMod(ToMpz(base), ToMpz(e), ToMpz(M))));
        }
    }
}

// The shape of a modulus's top 64-bit limb, which decides how often a Montgomery product needs
// the final subtraction of M (often when M is near 2^(64n), where t / R can exceed R as well).
struct TopLimbShape {
    const char* name;
    std::uint64_t top;  // 0: random
    bool lowLimbsAllOnes;
};

constexpr TopLimbShape kTopLimbShapes[] = {
    {"top limb 1", 1, false},
    {"top limb full", ~std::uint64_t{0}, false},
    {"all ones, 2^(64n) - 1", ~std::uint64_t{0}, true},
    {"top limb random", 0, false},
};

// An odd modulus of exactly `limbs` 64-bit limbs with the given top limb.
mpz_class LimbModulus(std::mt19937_64& engine, int limbs, const TopLimbShape& shape) {
    mpz_class m = shape.top != 0 ? mpz_class(shape.top) : mpz_class(engine() | 1);
    for (int i = 1; i < limbs; ++i) {
        m <<= 64;
        m += mpz_class(shape.lowLimbsAllOnes ? ~std::uint64_t{0} : engine());
    }
    return m | 1;
}

TEST_P(FastMontgomeryPower, EveryLimbCountAndTopLimbShapeAgainstGmp) {
    // The unrolled lengths one by one, the run-time length past them (every remainder modulo 8,
    // where its loops enter), Karatsuba's halves (from 32 limbs) and the reduction by whole
    // products (even counts from 128), with short exponents for large moduli (the window and
    // the table are built all the same); at 136 limbs the reduction's low halves come down to
    // 17 limbs, which take the rows.
    std::vector<int> limbCounts;
    for (int limbs = 1; limbs <= 24; ++limbs) limbCounts.push_back(limbs);
    for (const int limbs : {31, 32, 33, 47, 64, 65, 97, 128, 129, 130, 136})
        limbCounts.push_back(limbs);
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const int limbs : limbCounts) {
        for (const TopLimbShape& shape : kTopLimbShapes) {
            const mpz_class m = LimbModulus(engine, limbs, shape);
            const int exponentLimbs = limbs <= 16 ? limbs : 2;
            // longer than M, M - 1 (whose powers are +-1), negative
            const mpz_class bases[] = {RandomLimbValue(engine, 2 * limbs), m - 1,
                                       -RandomLimbValue(engine, limbs)};
            for (const mpz_class& base : bases) {
                const mpz_class e = RandomLimbValue(engine, exponentLimbs);
                SCOPED_TRACE(std::to_string(limbs) + " limbs, " + shape.name + ", M = " +
                             m.get_str(16) + ", base " + base.get_str(16) + ", e " + e.get_str(16));
                TFGInt result;
                FGIntMontgomeryPowerMod(FromMpz(base), FromMpz(e), FromMpz(m), result);
                EXPECT_TRUE(HoldsValue(result, GmpPowerMod(base, e, m)));
            }
        }
    }
}

// The bit generator's chain on both kernel sets, square by square against GMP, for every length
// class and top-limb shape (the Montgomery form it keeps between squarings must stay below M).
TEST_P(FastMontgomeryPower, SquareChainEveryLimbCountAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const int limbs : {1, 2, 3, 4, 5, 6, 8, 11, 16, 17, 33, 64, 65}) {
        for (const TopLimbShape& shape : kTopLimbShapes) {
            const mpz_class m = LimbModulus(engine, limbs, shape);
            mpz_class expected = RandomLimbValue(engine, 2 * limbs);
            SCOPED_TRACE(std::to_string(limbs) + " limbs, " + shape.name +
                         ", M = " + m.get_str(16) + ", x " + expected.get_str(16));
            TFGInt x = FromMpz(expected);
            std::string bits, expectedBits;
            FGIntSquareChain(x, FromMpz(m), 50, bits);
            for (int i = 0; i < 50; ++i) {
                expected = GmpPowerMod(expected, 2, m);
                expectedBits += mpz_odd_p(expected.get_mpz_t()) ? '1' : '0';
            }
            EXPECT_EQ(bits, expectedBits);
            EXPECT_TRUE(HoldsValue(x, expected));
        }
    }
}

// ---- Moduli of 128 limbs and more ------------------------------------------------------------
//
// For an even limb count n >= 128 the reduction of t finds its multiple q = t*(-M^-1) mod R of M
// (R = 2^(64n)) and needs q*M only modulo R - 1 = (2^(32n) - 1)(2^(32n) + 1): one product modulo
// each factor, the first again by halves while they are even and 32 limbs or more. For 128 limbs
// the factors 2^(64k) + 1 met on the way are those of k = 64, 32 and 16 limbs. Its rare branches
// depend on q and M modulo those factors: either of them -1 (which is 2^(64k) there, one limb
// more than k), both -1, or their product -1. A random q meets none of them, so the cases below
// choose q.
//
// The last step of x^1 mod M reduces a = x*R mod M to leave Montgomery form, with the multiple
// q = a*(-M^-1) mod R: a chosen q gives a = -q*M mod R (kept when below M), and x = a/R mod M.

constexpr unsigned long kLongLimbs = 128;  // 8192 bits
const mpz_class kR = mpz_class(1) << (64 * kLongLimbs);

mpz_class Mod(const mpz_class& a, const mpz_class& m) {
    mpz_class r;
    mpz_mod(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    return r;
}

mpz_class Inverse(const mpz_class& a, const mpz_class& m) {
    mpz_class r;
    EXPECT_NE(mpz_invert(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()), 0);
    return r;
}

// 2^(64k) + 1 and 2^(64k) - 1.
mpz_class PlusOneFactor(unsigned long k) { return (mpz_class(1) << (64 * k)) + 1; }
mpz_class MinusOneFactor(unsigned long k) { return (mpz_class(1) << (64 * k)) - 1; }

mpz_class RandomBelow(std::mt19937_64& engine, const mpz_class& bound) {
    mpz_class x = 0;
    for (std::size_t bits = 0; bits < mpz_sizeinbase(bound.get_mpz_t(), 2) + 64; bits += 64)
        x = (x << 64) + mpz_class(engine());
    return Mod(x, bound);
}

struct Congruence {
    mpz_class modulus, residue;
};

// A random x in [low, high) with x = residue modulo each modulus (pairwise coprime; their product
// at most high - low).
mpz_class SolveBetween(const std::vector<Congruence>& congruences, const mpz_class& low,
                       const mpz_class& high, std::mt19937_64& engine) {
    mpz_class x = 0, product = 1;
    for (const Congruence& c : congruences) {
        // x + product*y = residue (mod modulus)
        x += product * Mod((c.residue - x) * Inverse(product, c.modulus), c.modulus);
        product *= c.modulus;
    }
    mpz_class first, last;  // the multiples of product that keep x in range
    mpz_cdiv_q(first.get_mpz_t(), mpz_class(low - x).get_mpz_t(), product.get_mpz_t());
    mpz_fdiv_q(last.get_mpz_t(), mpz_class(high - 1 - x).get_mpz_t(), product.get_mpz_t());
    return x + product * (first + RandomBelow(engine, last - first + 1));
}

// An odd modulus of exactly 128 limbs with the given residues, prime to R - 1 so that it has an
// inverse modulo each factor.
mpz_class LongModulus(std::mt19937_64& engine, const std::vector<Congruence>& congruences = {}) {
    std::vector<Congruence> withParity = congruences;
    withParity.push_back({2, 1});
    for (;;) {
        const mpz_class m = SolveBetween(withParity, kR / 2, kR, engine);
        if (gcd(m, kR - 1) == 1) return m;
    }
}

// M = (h + 1)*2^4096 + h for h = 2^4095 + 1: halves that differ by one make M = -1 modulo
// 2^4096 + 1.
mpz_class ModulusOfHalvesDifferingByOne() {
    const mpz_class h = (mpz_class(1) << 4095) + 1;
    return ((h + 1) << 4096) + h;
}

// The a whose multiple is q, or 0 when it is not below M.
mpz_class LeavingOfMultiple(const mpz_class& q, const mpz_class& m) {
    const mpz_class a = Mod(-q * m, kR);
    return a < m ? a : 0;
}

// An a whose multiple q has the given residues (at most a few factors of R - 1).
mpz_class LeavingWithMultiple(const mpz_class& m, const std::vector<Congruence>& onQ,
                              std::mt19937_64& engine) {
    for (;;)
        if (const mpz_class a = LeavingOfMultiple(SolveBetween(onQ, 0, kR, engine), m); a != 0)
            return a;
}

void ExpectPowerOneLeaves(const mpz_class& m, const mpz_class& a) {
    const mpz_class x = Mod(a * Inverse(kR, m), m);
    SCOPED_TRACE("M = " + m.get_str(16) + ", x " + x.get_str(16));
    TFGInt result;
    FGIntMontgomeryPowerMod(FromMpz(x), FGIntOf(1), FromMpz(m), result);
    EXPECT_TRUE(HoldsValue(result, x));
}

TEST_P(FastMontgomeryPower, LongModulusOfHalvesDifferingByOneAgainstGmp) {
    const mpz_class m = ModulusOfHalvesDifferingByOne();
    TFGInt result;
    FGIntMontgomeryPowerMod(FGIntOf(3), FGIntOf(65537), FromMpz(m), result);
    EXPECT_TRUE(HoldsValue(result, GmpPowerMod(3, 65537, m)));
}

TEST_P(FastMontgomeryPower, LongModulusFactorsOfMinusOneAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const unsigned long k : {64ul, 32ul, 16ul}) {
        const mpz_class f = PlusOneFactor(k);
        SCOPED_TRACE("modulo 2^" + std::to_string(64 * k) + " + 1");
        {
            SCOPED_TRACE("q = -1");
            const mpz_class m = LongModulus(engine);
            ExpectPowerOneLeaves(m, LeavingWithMultiple(m, {{f, f - 1}}, engine));
        }
        {
            SCOPED_TRACE("M = -1");
            const mpz_class m = LongModulus(engine, {{f, f - 1}});
            ExpectPowerOneLeaves(m, LeavingWithMultiple(m, {}, engine));
        }
        {
            SCOPED_TRACE("q = M = -1: their product is 1");
            const mpz_class m = LongModulus(engine, {{f, f - 1}});
            ExpectPowerOneLeaves(m, LeavingWithMultiple(m, {{f, f - 1}}, engine));
        }
        {
            SCOPED_TRACE("M = -1, q = 1: their product is -1");
            const mpz_class m = LongModulus(engine, {{f, f - 1}});
            ExpectPowerOneLeaves(m, LeavingWithMultiple(m, {{f, 1}}, engine));
        }
        {
            SCOPED_TRACE("q*M = -1, neither -1");
            const mpz_class m = LongModulus(engine);
            ExpectPowerOneLeaves(m, LeavingWithMultiple(m, {{f, f - Inverse(m, f)}}, engine));
        }
    }
    SCOPED_TRACE("the halves of M differ by one");
    const mpz_class m = ModulusOfHalvesDifferingByOne();
    const mpz_class f = PlusOneFactor(64);
    for (const mpz_class& q : {mpz_class(f - 1), mpz_class(1)})
        ExpectPowerOneLeaves(m, LeavingWithMultiple(m, {{f, q}}, engine));
}

TEST_P(FastMontgomeryPower, LongModulusBorrowsAndCarriesAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    const mpz_class m = LongModulus(engine);
    const mpz_class low = MinusOneFactor(kLongLimbs / 2), high = PlusOneFactor(kLongLimbs / 2);
    {
        // The products modulo the two factors, p1 = q*M mod 2^4096 - 1 and p2 = q*M mod
        // 2^4096 + 1, joined: p1 = p2 - c*2^64 makes p1 - p2 borrow through a zero low limb.
        SCOPED_TRACE("p1 - p2 borrows through a zero limb");
        mpz_class a = 0;
        while (a == 0) {
            const mpz_class limb = mpz_class(1) << 64;
            const mpz_class p2 = RandomBelow(engine, high - 1 - limb) + limb;  // below 2^4096
            const mpz_class p1 = p2 - (RandomBelow(engine, p2 >> 64) + 1) * limb;
            const mpz_class q = SolveBetween(
                {{low, Mod(p1 * Inverse(m, low), low)}, {high, Mod(p2 * Inverse(m, high), high)}},
                0, kR - 1, engine);
            a = LeavingOfMultiple(q, m);
        }
        ExpectPowerOneLeaves(m, a);
    }
    {
        // q*M = U1*R + U0 with U1's low limb all ones and U1 + U0 >= R - 1: the high half found
        // modulo R - 1 is below U0, and taking U0 off borrows through a zero low limb.
        SCOPED_TRACE("U1 - U0 borrows through a zero limb");
        mpz_class a = 0;
        while (a == 0) {
            const mpz_class limb = mpz_class(1) << 64;
            const mpz_class u1 = ((m >> 64) - 1 - RandomBelow(engine, m >> 80)) * limb + limb - 1;
            const mpz_class q = (u1 + 1) * kR / m;  // q*M just below (U1 + 1)*R
            if (q * m / kR == u1 && Mod(q * m, kR) + u1 >= kR - 1) a = LeavingOfMultiple(q, m);
        }
        ExpectPowerOneLeaves(m, a);
    }
    // t's low half zero (the base 0), and t's low limb zero: -t mod R carries past it.
    ExpectPowerOneLeaves(m, 0);
    ExpectPowerOneLeaves(m, RandomBelow(engine, m >> 64) << 64);
}

// The AVX-512 kernels work in k digits of 52 bits with M below 2^(52k) / 4: moduli at the edges
// of a digit count (52k - 3 .. 52k + 1 bits) and at the limb count where those kernels take over
// (11 limbs, 704 bits), with bases whose digits are all 2^52 - 1 (long carries), M - 1, and the
// square (which ends on a product, not on leaving Montgomery form), against GMP.
TEST_P(FastMontgomeryPower, DigitCountEdgesAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    std::vector<unsigned long> bitCounts{639, 640, 641, 703, 704, 705};
    for (const unsigned long k : {14ul, 20ul, 40ul, 79ul, 158ul})
        for (const unsigned long edge : {52 * k - 3, 52 * k - 2, 52 * k - 1, 52 * k, 52 * k + 1})
            bitCounts.push_back(edge);
    for (const unsigned long bits : bitCounts) {
        mpz_class m = RandomLimbValue(engine, static_cast<int>(bits / 64 + 1));
        m %= mpz_class(1) << bits;
        mpz_setbit(m.get_mpz_t(), bits - 1);
        mpz_setbit(m.get_mpz_t(), 0);
        const mpz_class allOnes = (mpz_class(1) << (52 * (bits / 104))) - 1;
        for (const mpz_class& base : {mpz_class(m - 1), allOnes, mpz_class(m >> 1)}) {
            for (const mpz_class& e : {mpz_class(2), RandomLimbValue(engine, 2)}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, M = " + m.get_str(16) + ", base " +
                             base.get_str(16) + ", e " + e.get_str(16));
                TFGInt result;
                FGIntMontgomeryPowerMod(FromMpz(base), FromMpz(e), FromMpz(m), result);
                EXPECT_TRUE(HoldsValue(result, GmpPowerMod(base, e, m)));
            }
        }
    }
}

// The AVX-512 reduction forms qM's lanes in blocks from lane k - 2 and adds T's from lane k,
// its top block reaching past T's lanes by up to seven: every k modulo 8 from 16 digits, at
// 4096 and 8192 bits and their neighbours, with M the largest of k digits (all ones, just below
// R'/4, R' = 2^(52k)), the smallest, and random; bases whose Montgomery form is -1 (factors near
// M or 2M) or all of whose digits are 2^52 - 1; against GMP.
TEST_P(FastMontgomeryPower, ReductionAtEveryDigitCountModuloEightAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const unsigned long k :
         {16ul, 17ul, 18ul, 19ul, 20ul, 21ul, 22ul, 23ul, 78ul, 79ul, 80ul, 157ul, 158ul, 159ul}) {
        const unsigned long most = 52 * k - 2, fewest = 52 * (k - 1) - 1;
        const mpz_class random =
            RandomLimbValue(engine, static_cast<int>(most / 64 + 1)) % (mpz_class(1) << most);
        const std::pair<const char*, mpz_class> moduli[] = {
            {"all ones, the most bits", (mpz_class(1) << most) - 1},
            {"the fewest bits", (mpz_class(1) << (fewest - 1)) + 1},
            {"random, the most bits", random | (mpz_class(1) << (most - 1)) | 1},
        };
        for (const auto& [shape, m] : moduli) {
            const mpz_class minusOne = Mod(-Inverse(mpz_class(1) << (52 * k), m), m);
            const mpz_class allOnes = (mpz_class(1) << (52 * (k - 2))) - 1;
            for (const mpz_class& base : {minusOne, allOnes}) {
                const mpz_class e = RandomLimbValue(engine, 1);
                SCOPED_TRACE(std::to_string(k) + " digits, " + shape + ", M = " + m.get_str(16) +
                             ", base " + base.get_str(16) + ", e " + e.get_str(16));
                TFGInt result;
                FGIntMontgomeryPowerMod(FromMpz(base), FromMpz(e), FromMpz(m), result);
                EXPECT_TRUE(HoldsValue(result, GmpPowerMod(base, e, m)));
            }
        }
    }
}

// 2^e mod M by squares and doublings (Fermat's base 2 of one modulus): each modulus shape
// against each exponent shape, against GMP. Moduli of one limb to past 8192 bits: the limb
// kernels' fixed lengths and registers (4, 5, 8 limbs), all-ones limbs and a top bit set (the
// doubling carries out of the top limb), the AVX-512 kernels from 11 limbs with M all ones just
// below R'/4 (2M's digits all ones) and the smallest of its digit count (M's top digit 0, so the
// comparison with 2M goes on below it), and a Mersenne prime; exponents whose long runs of set bits
// double many times in a row, ones with runs of zeros between, and M - 1 on the shorter moduli.
TEST_P(FastMontgomeryPower, PowerOfTwoAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    const auto ones = [](unsigned long bits) { return mpz_class((mpz_class(1) << bits) - 1); };
    std::vector<std::pair<std::string, mpz_class>> moduli{
        {"3", 3},
        {"2^61 - 1", ones(61)},
        {"all-ones limbs, 2", ones(128)},
        {"all-ones limbs, 8", ones(512)},
        {"all-ones limbs, 11", ones(704)},
        {"2^4253 - 1", ones(4253)},
    };
    for (const int limbs : {4, 5, 8, 16, 17, 32}) {
        mpz_class m = RandomLimbValue(engine, limbs) | 1;
        mpz_setbit(m.get_mpz_t(), 64 * static_cast<unsigned long>(limbs) - 1);
        moduli.emplace_back("random, top bit set, " + std::to_string(limbs) + " limbs", m);
        moduli.emplace_back("random, " + std::to_string(limbs) + " limbs", m >> 1 | 1);
    }
    for (const unsigned long k : {14ul, 17ul, 24ul, 80ul, 81ul, 158ul, 159ul}) {
        const unsigned long most = 52 * k - 2, fewest = 52 * (k - 1) - 1;
        moduli.emplace_back(std::to_string(k) + " digits, all ones", ones(most));
        moduli.emplace_back(std::to_string(k) + " digits, the fewest bits",
                            (mpz_class(1) << (fewest - 1)) + 1);
        const mpz_class random =
            RandomLimbValue(engine, static_cast<int>(most / 64 + 1)) % (mpz_class(1) << most);
        moduli.emplace_back(std::to_string(k) + " digits, random",
                            random | (mpz_class(1) << (most - 1)) | 1);
    }
    for (const auto& [shape, m] : moduli) {
        std::vector<mpz_class> exponents{
            0, 1, 2, ones(300), ones(61) << 140 | ones(75), RandomLimbValue(engine, 2)};
        if (mpz_sizeinbase(m.get_mpz_t(), 2) <= 1100) exponents.push_back(m - 1);
        for (const mpz_class& e : exponents) {
            SCOPED_TRACE(shape + ", M = " + m.get_str(16) + ", e = " + e.get_str(16));
            TFGInt result;
            fgint_limbs::CachedMontgomeryContext(FromMpz(m)).PowerOfTwo(FromMpz(e), result);
            EXPECT_TRUE(HoldsValue(result, GmpPowerMod(2, e, m)));
        }
    }
}

TEST_P(FastMontgomeryPower, SpecialBasesAndModuli) {
    struct Case {
        std::string name;
        mpz_class base, exponent, modulus;
    };
    const mpz_class m("340282366920938463463374607431768211507");  // 2^128 + 51, four limbs' worth
    const Case cases[] = {
        {"modulus 1, exponent 0", 5, 0, 1},
        {"modulus 1", 5, 7, 1},
        {"a multiple of M", 3 * m, 12345, m},
        {"zero base, exponent 0", 0, 0, m},
        {"negative zero-free base", -1, 3, m},
        {"M - 1 squared", m - 1, 2, m},
        {"2^64 - 59, one limb", 2, mpz_class("18446744073709551556"),
         mpz_class("18446744073709551557")},
        {"2^64 + 13, limb count above the digit's", mpz_class("98765432109876543210"), 65537,
         mpz_class("18446744073709551629")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFGInt fast, reference;
        FGIntMontgomeryPowerMod(FromMpz(c.base), FromMpz(c.exponent), FromMpz(c.modulus), fast);
        FGIntMontgomeryPowerModReference(FromMpz(c.base), FromMpz(c.exponent), FromMpz(c.modulus),
                                         reference);
        EXPECT_TRUE(HoldsValue(fast, GmpPowerMod(c.base, c.exponent, c.modulus)));
        EXPECT_EQ(Describe(fast), Describe(reference));
    }
}

TEST(FastMontgomeryPower, CacheServesEachModulusItsOwnConstants) {
    // More moduli than the cache holds, visited in an order that evicts and revisits; moduli
    // that differ in one digit only, and a copy of a modulus held in another value.
    OperandSource source(TestSeed());
    std::vector<TFGInt> moduli;
    for (int i = 0; i < 7; ++i) moduli.push_back(OddModulus(source, 3 + i % 3, i % 2 == 0));
    moduli.push_back(moduli[0]);
    moduli.back().Digits[2] ^= 1;
    const TFGInt base = source.NextWithDigits(5, false);
    const TFGInt e = source.NextWithDigits(3, false);
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < moduli.size(); i += (pass == 1 ? 2 : 1)) {
            const TFGInt M = moduli[i];
            TFGInt result;
            FGIntMontgomeryPowerMod(base, e, M, result);
            EXPECT_TRUE(HoldsValue(result, GmpPowerMod(ToMpz(base), ToMpz(e), ToMpz(M))))
                << "modulus " << i;
        }
    }
}

// ---- Division -----------------------------------------------------------------------------

void ExpectDivisionMatches(const TFGInt& a, const TFGInt& m) {
    SCOPED_TRACE("a = " + Describe(a) + ", m = " + Describe(m));
    TFGInt q, r, qRef, rRef, rAlone;
    FGIntQuotientRemainder(a, m, q, r);
    FGIntQuotientRemainderReference(a, m, qRef, rRef);
    FGIntRemainder(a, m, rAlone);
    EXPECT_EQ(Describe(q), Describe(qRef));
    EXPECT_EQ(Describe(r), Describe(rRef));
    EXPECT_EQ(Describe(rAlone), Describe(rRef));
    const mpz_class A = ToMpz(a), M = ToMpz(m);
    mpz_class gq, gr;  // Euclidean: floor for m > 0, ceiling for m < 0 keeps 0 <= r < |m|
    if (M > 0)
        mpz_fdiv_qr(gq.get_mpz_t(), gr.get_mpz_t(), A.get_mpz_t(), M.get_mpz_t());
    else
        mpz_cdiv_qr(gq.get_mpz_t(), gr.get_mpz_t(), A.get_mpz_t(), M.get_mpz_t());
    const TFGIntSign zeroQuotientSign = a.Signum == m.Signum ? fsPositive : fsNegative;
    EXPECT_TRUE(HoldsValue(q, gq, zeroQuotientSign));
    EXPECT_TRUE(HoldsValue(r, gr));
}

TEST(FastDivision, MatchesTheReferenceAndGmp) {
    OperandSource source(TestSeed());
    for (const int divisorDigits : {1, 2, 3, 7, 20, 65}) {
        for (int i = 0; i < 60; ++i) {
            TFGInt m = source.Next(divisorDigits);
            if (m.Digits[0] == 1 && m.Digits[1] == 0) m.Digits[1] = 1;
            ExpectDivisionMatches(source.Next(divisorDigits + 1 + i % 40), m);
        }
    }
}

TEST(FastDivision, EstimatesThatNeedCorrection) {
    // Divisors just above a power of the base and dividends of all-ones digits drive the
    // estimate's test against the second digit and the add-back step; a dividend equal to the
    // divisor and one divisor-sized digit below it are the boundaries of the quotient.
    const std::vector<TFGInt> divisors{
        MakeFGInt({kDigitMask, kDigitMask, 1}),
        MakeFGInt({0, 0, std::int64_t{1} << 30}),
        MakeFGInt({1, 0, std::int64_t{1} << 30}),
        MakeFGInt({kDigitMask, 0, kDigitMask}),
        MakeFGInt({0, kDigitMask, std::int64_t{1} << 30, 1}),
        MakeFGInt({5, 1}),
    };
    const std::vector<TFGInt> dividends{
        MakeFGInt({kDigitMask, kDigitMask, kDigitMask, kDigitMask, kDigitMask}),
        MakeFGInt({0, 0, 0, 0, 0, 1}),
        MakeFGInt({0, kDigitMask, kDigitMask, 0, std::int64_t{1} << 30}, fsNegative),
        MakeFGInt({kDigitMask, kDigitMask, kDigitMask - 1, kDigitMask, kDigitMask, kDigitMask}),
    };
    for (const TFGInt& m : divisors) {
        for (const TFGInt& a : dividends) ExpectDivisionMatches(a, m);
        ExpectDivisionMatches(m, m);
        TFGInt below;
        FGIntProduct(m, m, below);
        FGIntDecrease(below, FGIntOf(1));
        ExpectDivisionMatches(below, m);
    }
}

// ---- Next-prime search ---------------------------------------------------------------------

TEST(FastNextPrime, SameCandidatesReachMillerRabin) {
    // Every candidate that trial division passes reseeds the generator once (Miller-Rabin's first
    // step), so the clock is read once per survivor: the sieve must let through exactly the
    // candidates FGIntTrialDivision passes, between the start and the prime found. Starts cover
    // the table primes (start 0: 5002 candidates, ten blocks), a digit carry, and the gap of
    // 1132 after 1693182318746371, longer than one block.
    int readings = 0;
    SetClockReadingForTesting([&readings] {
        ++readings;
        return std::uint32_t{12345};
    });
    OperandSource source(TestSeed());
    std::vector<TFGInt> starts{FGIntOf(0), FGIntOf(9970), FGIntOf(2147483646),
                               FGIntOf(1693182318746371)};
    for (int digits = 1; digits <= 9; ++digits)
        starts.push_back(source.NextWithDigits(digits, false));
    for (const TFGInt& start : starts) {
        SCOPED_TRACE("start " + Describe(start));
        TFGInt x = start;
        readings = 0;
        ASSERT_TRUE(NextProbablePrimeWithin(x, 10000));
        const int survivorsSeen = readings;

        TFGInt candidate = start;
        if (candidate.Digits[1] % 2 == 0) ++candidate.Digits[1];
        int survivors = 0;
        do {
            FGIntIncrease(candidate, FGIntOf(2));
            bool ok = false;
            FGIntTrialDivision(candidate, ok);
            survivors += ok ? 1 : 0;
        } while (FGIntCompareMagnitude(candidate, x) != foEqual);
        EXPECT_EQ(survivorsSeen, survivors);
        EXPECT_TRUE(HoldsValue(x, [&] {
            mpz_class next = ToMpz(start) | 1;
            if (next < 10007) return mpz_class(10007);
            mpz_nextprime(next.get_mpz_t(), next.get_mpz_t());
            return next;
        }()));
    }
    SetClockReadingForTesting({});
}

}  // namespace
