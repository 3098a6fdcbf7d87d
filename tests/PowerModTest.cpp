// Modular exponentiation on both roads (plain for even moduli, Montgomery for odd ones) and the
// Montgomery pieces: the reduction and the two truncating operations it calls. GMP's mpz_powm is
// the oracle; moduli are chosen for the shapes that matter (bit 30 of the top digit set or not,
// a top digit of 1, modulus 1).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGIntTesting.h"

namespace {

// Each test runs big-integer operands through the power, square-chain or Montgomery routines and
// compares the outcome with a value from GMP, a number identity or a hand-written digit list. The
// two modulus lists feed the exponentiation and chain tests, and bases and exponents are derived
// from each modulus so that the edge cases move with it. The working values for the reduction are
// rebuilt from the modulus alone, so it is tested apart from the exponentiation around it. Tests
// share no mutable state, and the random ones draw their operands from a source seeded by
// TestSeed.
struct NamedNumber {
    std::string name;
    mpz_class value;
};

// Odd moduli, one per shape of the top digit (p is its highest set bit).
std::vector<NamedNumber> OddModuli() {
    // Digits hold 31 bits, lowest first, so 2^31 + 1 is the digits 1, 1 and its top digit has p =
    // 0, while 2^31 - 1 fills a single digit up to p = 30.
    return {
        {"1: R = 2, mask 1", 1},
        {"3", 3},
        {"2^31 - 1: one digit, p = 30", Power2(31) - 1},
        {"2^30 + 1: p = 30, R has two digits", Power2(30) + 1},
        {"2^61 + 1: p = 30, R has three digits", Power2(61) + 1},
        {"2^31 + 1: top digit 1", Power2(31) + 1},
        {"2^62 + 2^31 + 1: three digits, top digit 1", Power2(62) + Power2(31) + 1},
        {"2^127 - 1: p = 2", Power2(127) - 1},
        {"2^255 - 19: p = 6", Power2(255) - 19},
        {"seventeen digits, p = 17",
         mpz_class("1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                   "0123456789012345678901234567890123456789012345678901234567890123456789")},
    };
}

std::vector<NamedNumber> EvenModuli() {
    // 6 * 2^93 + 2 has the digits 2, 0, 0, 6: zero digits inside the number, not only at its low
    // end as in 2^31 and 2^64.
    return {
        {"2", 2},
        {"10", 10},
        {"2^31: low digit 0", Power2(31)},
        {"2^64", Power2(64)},
        {"6 * 2^93 + 2", 6 * Power2(93) + 2},
        {"-10: negative, acts as its magnitude", -10},
    };
}

// Bases below, equal to, above and longer than M, and negative ones.
std::vector<mpz_class> BasesFor(const mpz_class& m) {
    const mpz_class M = abs(m);
    // For M = 10 this gives 0, 1, -1, 2, -2, 9, 10, 30, -12, 105 and -1007. M and 3 * M must
    // reduce to 0, and the last two are about two and three times as long as M.
    return {0, 1, -1, 2, -2, M - 1, M, 3 * M, -M - 2, M * M + 5, -(M * M * M + 7)};
}

// Exponent 2 is the bit generator's squaring; exponents are used by magnitude.
std::vector<mpz_class> ExponentsFor(const mpz_class& m) {
    const mpz_class M = abs(m);
    // 2^31 is the shortest exponent with two digits, one set bit above 31 zero bits. For M = 1 the
    // entry M - 1 is a second zero exponent.
    return {0, 1, 2, 3, -5, Power2(31), M - 1, M + 2};
}

TEST(PowerMod, ModulusShapesAgainstGmp) {
    std::vector<NamedNumber> moduli = OddModuli();
    for (auto& even : EvenModuli()) moduli.push_back(even);
    for (const auto& [name, modulus] : moduli) {
        for (const mpz_class& base : BasesFor(modulus)) {
            for (const mpz_class& exponent : ExponentsFor(modulus)) {
                SCOPED_TRACE(name + ": " + base.get_str() + "^" + exponent.get_str());
                const mpz_class expected = GmpPowerMod(base, exponent, modulus);
                TFGInt result;
                FGIntPowerMod(FromMpz(base), FromMpz(exponent), FromMpz(modulus), result);
                EXPECT_TRUE(HoldsValue(result, expected));
                // The direct call is limited to odd positive moduli because
                // FGIntMontgomeryPowerMod throws std::domain_error for the others. Where it is
                // allowed, both entry points have to give the same residue.
                if (modulus > 0 && mpz_odd_p(modulus.get_mpz_t())) {
                    TFGInt direct;
                    FGIntMontgomeryPowerMod(FromMpz(base), FromMpz(exponent), FromMpz(modulus),
                                            direct);
                    EXPECT_TRUE(HoldsValue(direct, expected));
                }
            }
        }
    }
}

TEST(PowerMod, ExponentZeroGivesOneFromModulusTwoUp) {
    for (const auto& [name, modulus] : OddModuli()) {
        SCOPED_TRACE(name);
        TFGInt result;
        FGIntPowerMod(FromMpz(modulus * 7 + 3), FGIntOf(0), FromMpz(modulus), result);
        // Modulo 1 the only residue is 0, so even x^0 has to come out as 0 there. The base, 7 *
        // modulus + 3, is larger than the modulus and must not influence the result.
        EXPECT_TRUE(HoldsValue(result, modulus == 1 ? 0 : 1));
    }
    for (const auto& [name, modulus] : EvenModuli()) {
        SCOPED_TRACE(name);
        TFGInt result;
        FGIntPowerMod(FGIntOf(-12345), FGIntOf(0), FromMpz(modulus), result);
        EXPECT_TRUE(HoldsValue(result, 1));
    }
}

// Checks base^(p - 1) = 1 mod p, so the expected value does not depend on another modular
// exponentiation.
TEST(PowerMod, FermatHoldsForPrimes) {
    mpz_class aboveTwoTo93;
    const mpz_class twoTo93 = Power2(93);
    // mpz_nextprime returns a prime strictly above its argument. 2^93 is the lowest value with
    // four digits, so a prime close above it has a top digit of 1.
    mpz_nextprime(aboveTwoTo93.get_mpz_t(), twoTo93.get_mpz_t());
    const NamedNumber primes[] = {
        {"7", 7},
        {"2^31 - 1 (Mersenne)", Power2(31) - 1},
        {"2^61 - 1 (Mersenne)", Power2(61) - 1},
        {"2^64 - 59 (largest prime below 2^64)", Power2(64) - 59},
        {"next prime above 2^93 (top digit 1)", aboveTwoTo93},
        {"2^127 - 1 (Mersenne)", Power2(127) - 1},
        {"2^130 - 5 (Poly1305)", Power2(130) - 5},
        {"2^255 - 19 (Curve25519)", Power2(255) - 19},
        {"2^521 - 1 (Mersenne)", Power2(521) - 1},
    };
    for (const auto& [name, prime] : primes) {
        const TFGInt P = FromMpz(prime);
        const TFGInt PMinus1 = FromMpz(prime - 1);
        // Fermat's theorem needs a base that p does not divide. Stopping at 6 keeps each base
        // below 7, the smallest prime in the list; base 7 would give 0 for it.
        for (int base = 2; base <= 6; ++base) {
            SCOPED_TRACE(name + ", base " + std::to_string(base));
            TFGInt result;
            FGIntPowerMod(FGIntOf(base), PMinus1, P, result);
            EXPECT_TRUE(HoldsValue(result, 1));
        }
    }
}

TEST(PowerMod, RandomOperandsAgainstGmp) {
    OperandSource source(TestSeed());
    for (const int digits : {1, 2, 3, 4, 8, 16, 33, 66, 133}) {
        for (int trial = 0; trial < 6; ++trial) {
            mpz_class modulus = ToMpz(source.NextWithDigits(digits, false));
            // Even trials set the low bit and odd trials clear it, so each size gets three odd and
            // three even moduli.
            if (trial % 2 == 0)
                modulus |= 1;  // odd: Montgomery
            else if (mpz_odd_p(modulus.get_mpz_t()))
                modulus ^= 1;
            // Clearing the low bit turns a modulus of 1 into 0, which FGIntPowerMod rejects, so 2
            // takes its place.
            if (modulus == 0) modulus = 2;
            const mpz_class base = ToMpz(source.Next(2 * digits));
            // Exponents as long as the modulus for small sizes; short ones keep 4096 bits fast.
            const mpz_class exponent = ToMpz(source.Next(digits <= 33 ? digits : 2));
            SCOPED_TRACE("modulus " + modulus.get_str() + ", base " + base.get_str() +
                         ", exponent " + exponent.get_str());
            TFGInt result;
            FGIntPowerMod(FromMpz(base), FromMpz(exponent), FromMpz(modulus), result);
            EXPECT_TRUE(HoldsValue(result, GmpPowerMod(base, exponent, modulus)));
        }
    }
}

TEST(PowerMod, OutOfDomainModuliAreRejected) {
    const struct {
        const char* name;
        TFGInt modulus;
        bool montgomery;
        // The operation the error is expected to name. For -7 passed to FGIntPowerMod this is
        // FGIntMontgomeryPowerMod, because the parity decides the road first and the sign is
        // rejected there.
        const char* operation;
    } cases[] = {
        {"zero", FGIntOf(0), false, "FGIntPowerMod"},
        {"negative zero", FromMpz(0, fsNegative), false, "FGIntPowerMod"},
        {"zero, straight to Montgomery", FGIntOf(0), true, "FGIntMontgomeryPowerMod"},
        {"4, straight to Montgomery", FGIntOf(4), true, "FGIntMontgomeryPowerMod"},
        {"2^31, straight to Montgomery", FromMpz(Power2(31)), true, "FGIntMontgomeryPowerMod"},
        {"-7, straight to Montgomery", FGIntOf(-7), true, "FGIntMontgomeryPowerMod"},
        {"-7: an odd modulus goes to Montgomery", FGIntOf(-7), false, "FGIntMontgomeryPowerMod"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exponent 0 is included so that a shortcut returning 1 cannot come before the check of
        // the modulus.
        for (const std::int64_t exponent : {0, 5}) {
            TFGInt result;
            const auto call = [&] {
                if (c.montgomery)
                    FGIntMontgomeryPowerMod(FGIntOf(3), FGIntOf(exponent), c.modulus, result);
                else
                    FGIntPowerMod(FGIntOf(3), FGIntOf(exponent), c.modulus, result);
            };
            EXPECT_TRUE(ThrowsNaming<std::domain_error>(call, c.operation))
                << "exponent " << exponent;
        }
    }
}

// The square chain against GMP, squaring by squaring: value, normal form and the bit of each step.
void ExpectChainAsGmp(const TFGInt& start, const mpz_class& modulus, std::int64_t count) {
    TFGInt x = start;
    // The text already in the string must survive, since the chain appends its bits and does not
    // start a new string.
    std::string bits = "prefix:";
    FGIntSquareChain(x, FromMpz(modulus), count, bits);
    mpz_class expected = ToMpz(start);
    std::string expectedBits = "prefix:";
    for (std::int64_t i = 0; i < count; ++i) {
        expected = GmpPowerMod(expected, 2, modulus);
        // The bit is the parity of the residue after the squaring. With modulus 11 and start 3 the
        // residues are 9 and 4, which append "10".
        expectedBits += mpz_odd_p(expected.get_mpz_t()) ? '1' : '0';
    }
    EXPECT_EQ(bits, expectedBits);
    EXPECT_TRUE(HoldsValue(x, count > 0 ? expected : ToMpz(start))) << Describe(x);
}

TEST(SquareChain, EveryModulusShapeAndStartAgainstGmp) {
    std::vector<NamedNumber> moduli = OddModuli();
    for (NamedNumber& even : EvenModuli()) moduli.push_back(even);
    for (const NamedNumber& modulus : moduli) {
        for (const mpz_class& start : BasesFor(modulus.value)) {
            SCOPED_TRACE(modulus.name + ", x " + start.get_str());
            // A count of 1 shows that the very first squaring copes with a start that is negative
            // or not below the modulus; 40 steps let an error in one residue spread into later
            // bits.
            for (const std::int64_t count : {1, 2, 40})
                ExpectChainAsGmp(FromMpz(start), modulus.value, count);
        }
    }
}

// 33 digits of 31 bits make 1023 bits, which fit 16 limbs of 64 bits, while 34 full digits make
// 1054 bits and need a 17th limb. The digit counts therefore sit on both sides of that limit.
TEST(SquareChain, RandomModuliOfEveryKernelLength) {
    OperandSource source(TestSeed());
    // 1..16 limbs have kernels of their own (up to 33 digits); 34 and 70 digits take the run-time
    // length.
    for (const int digits : {1, 2, 3, 5, 8, 9, 11, 17, 33, 34, 70}) {
        for (int trial = 0; trial < 3; ++trial) {
            mpz_class modulus = ToMpz(source.NextWithDigits(digits, false)) | 1;
            // Modulo 1 each residue is 0 and the bits would say nothing, so 3 is used instead.
            if (modulus == 1) modulus = 3;
            const TFGInt start = source.Next(2 * digits);
            SCOPED_TRACE("modulus " + modulus.get_str() + ", x " + Describe(start));
            ExpectChainAsGmp(start, modulus, 300);
        }
    }
}

TEST(SquareChain, NoCountLeavesEverythingAsItWas) {
    for (const std::int64_t count :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-5000000000}}) {
        // A nonzero negative x and a string with content make a reset, a reduction or an appended
        // bit visible.
        TFGInt x = FGIntOf(-12345);
        std::string bits = "01";
        FGIntSquareChain(x, FGIntOf(0), count, bits);  // not even the zero modulus is looked at
        EXPECT_EQ(Describe(x), Describe(FGIntOf(-12345)));
        EXPECT_EQ(bits, "01");
    }
}

TEST(SquareChain, FailsAsThePowerDoes) {
    // The count of 3 below is positive, so the early exit for no squarings cannot hide the check
    // of the modulus.
    for (const std::int64_t modulus : {0, -7}) {
        SCOPED_TRACE(modulus);
        TFGInt x = FGIntOf(5);
        std::string bits;
        EXPECT_THROW(FGIntSquareChain(x, FGIntOf(modulus), 3, bits), std::domain_error);
    }
}

// The working values of a Montgomery exponentiation, derived here from their definitions.
struct Montgomery {
    // R = 2^L, where L is the bit length of M. It is larger than M, and coprime to it because M is
    // odd.
    mpz_class R;
    // MPrime satisfies M * MPrime = -1 mod R, the property that makes the reduction's division by
    // R exact.
    TFGInt M, MPrime;
    // Number of 31-bit digits in M, and so the number of low digits that a remainder mod R can
    // occupy.
    std::int32_t k;
    // Keeps bits 0 to p of digit k, so that k digits with a masked top are exactly a value mod R.
    std::int64_t mask;
};

// M must be odd and positive. An even M has no inverse modulo a power of two, and the return value
// of mpz_invert is not checked here.
Montgomery MontgomeryFor(const mpz_class& M) {
    const auto L = static_cast<unsigned long>(mpz_sizeinbase(M.get_mpz_t(), 2));
    const mpz_class R = Power2(L);
    mpz_class inverse;
    mpz_invert(inverse.get_mpz_t(), M.get_mpz_t(), R.get_mpz_t());
    // For M = 3, L is 2 and R is 4; the inverse of 3 mod 4 is 3, so MPrime = 1, and indeed 3 * 1 =
    // -1 mod 4.
    const mpz_class MPrime = (R - inverse) % R;
    // For 2^127 - 1, L is 127, which gives k = 157 / 31 = 5 and a mask of (2 << 2) - 1 = 7. When L
    // is a multiple of 31 the shift is 30, and 2 << 30 needs the 64-bit type.
    return {R, FromMpz(M), FromMpz(MPrime), static_cast<std::int32_t>((L + 30) / 31),
            (std::int64_t{2} << ((L - 1) % 31)) - 1};
}

TEST(MontgomeryReduce, OneZeroAndRandomValuesBelowMR) {
    OperandSource source(TestSeed());
    for (const auto& [name, modulus] : OddModuli()) {
        // Skips modulus 1, where the result 1 expected from the first reduction is not a residue.
        if (modulus < 3) continue;
        SCOPED_TRACE(name);
        const Montgomery w = MontgomeryFor(modulus);
        TFGInt result;
        // The reduction computes T * R^-1 mod M, so T = R mod M has to give exactly 1.
        FGIntMontgomeryReduce(FromMpz(w.R % modulus), w.M, w.MPrime, result, w.k, w.mask);
        EXPECT_TRUE(HoldsValue(result, 1)) << "REDC(R mod M)";
        FGIntMontgomeryReduce(FGIntOf(0), w.M, w.MPrime, result, w.k, w.mask);
        EXPECT_TRUE(HoldsValue(result, 0)) << "REDC(0)";

        mpz_class inverseR;
        mpz_invert(inverseR.get_mpz_t(), w.R.get_mpz_t(), modulus.get_mpz_t());
        // The reduction is defined for T below M * R. limit - 1 is the largest such value and
        // tests the final correction that brings the result below M.
        const mpz_class limit = modulus * w.R;
        std::vector<mpz_class> values = {limit - 1, w.R, modulus};
        // M * R has at most 2k digits, so drawing up to 2k + 1 digits and taking the remainder can
        // reach the whole range.
        for (int i = 0; i < 20; ++i) values.push_back(abs(ToMpz(source.Next(2 * w.k + 1))) % limit);
        for (const mpz_class& T : values) {
            SCOPED_TRACE("T = " + T.get_str());
            FGIntMontgomeryReduce(FromMpz(T), w.M, w.MPrime, result, w.k, w.mask);
            EXPECT_TRUE(HoldsValue(result, T * inverseR % modulus));
        }
    }
}

struct LowDigitsCase {
    const char* name;
    TFGInt a;
    std::int32_t k;
    // Applied to digit k only when a has at least k digits; the first case keeps its digits
    // although its mask is 1.
    std::int64_t mask;
    TFGInt expected;  // digits and sign, exactly
};

TEST(LowDigits, KeepsKDigitsAndMasksTheTop) {
    const LowDigitsCase cases[] = {
        {"fewer digits than k: a copy, sign kept", MakeFGInt({5, 7}, fsNegative), 3, 1,
         MakeFGInt({5, 7}, fsNegative)},
        {"exactly k digits: top digit masked, positive", MakeFGInt({5, 7, kDigitMask}, fsNegative),
         3, 0xFF, MakeFGInt({5, 7, 0xFF})},
        {"more digits: cut to k", MakeFGInt({1, 2, 3, 4}), 2, 0x7FFFFFFF, MakeFGInt({1, 2})},
        {"a masked-off top digit is trimmed", MakeFGInt({5, 0, 8}), 3, 7, MakeFGInt({5})},
        {"low digits all zero: zero of one digit", MakeFGInt({0, 0, 4}), 2, 1, MakeFGInt({0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result starts with more digits than any expected value, so digits left over from
        // earlier content would show.
        TFGInt result = MakeFGInt({9, 9, 9, 9, 9, 9});
        FGIntLowDigits(c.a, result, c.k, c.mask);
        // Digits and sign are compared directly, so a leading zero that was not trimmed fails. In
        // {5, 0, 8} with mask 7 the top digit becomes 8 & 7 = 0, and the zero below it has to go
        // too.
        EXPECT_EQ(result.Digits, c.expected.Digits) << Describe(result);
        EXPECT_EQ(result.Signum, c.expected.Signum);
    }
}

TEST(ProductLowDigits, AgreesWithGmpForEveryRadix) {
    OperandSource source(TestSeed());
    // Factors of up to 20 digits give products of up to 40, so k falls both below and above the
    // product's length.
    std::uniform_int_distribution<int> digitCount(1, 40);
    std::uniform_int_distribution<int> topBit(0, 30);
    for (int trial = 0; trial < 400; ++trial) {
        const TFGInt a = source.Next(20);
        const TFGInt b = source.Next(20);
        const std::int32_t k = digitCount(source.Engine());
        const int p = topBit(source.Engine());
        const std::int64_t mask = (std::int64_t{2} << p) - 1;
        // R = 2^(31(k - 1) + p + 1), the radix that k and mask describe together: k = 2 and p = 0
        // give 2^32 and mask 1.
        const mpz_class R =
            Power2(31ul * static_cast<unsigned long>(k - 1) + static_cast<unsigned long>(p) + 1);
        // The sign comes from the operands' Signum fields, not from the value, since a low part of
        // 0 still carries the product's sign.
        const bool negative = a.Signum != b.Signum;
        const mpz_class low = abs(ToMpz(a)) * abs(ToMpz(b)) % R;
        SCOPED_TRACE(Describe(a) + " * " + Describe(b) + ", k = " + std::to_string(k) +
                     ", p = " + std::to_string(p));
        TFGInt result;
        FGIntProductLowDigits(a, b, result, k, mask);
        // -low is plain 0 when low is 0, so the expected sign is passed separately.
        EXPECT_TRUE(HoldsValue(result, negative ? -low : low, negative ? fsNegative : fsPositive));
    }
}

TEST(ProductLowDigits, ZeroLowPartKeepsTheProductSign) {
    TFGInt result;
    // {0, 1} is 2^31, so the product is -2^62 and both of its low digits are 0. The sign stays
    // negative here, whereas FGIntLowDigits returns a positive number once it cuts or masks.
    FGIntProductLowDigits(MakeFGInt({0, 1}), MakeFGInt({0, 1}, fsNegative), result, 2, kDigitMask);
    EXPECT_TRUE(HoldsValue(result, 0, fsNegative)) << "2^31 * -2^31 mod 2^62";
}

}  // namespace
