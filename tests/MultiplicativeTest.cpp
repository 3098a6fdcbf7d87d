/*
 * Checks the product, square and power of signed big integers, first on worked cases and then on
 * random operands against GMP. Operands are built as TFGInt values, the unit computes the result,
 * and HoldsValue compares it with an mpz_class. GMP has no negative zero, so the sign expected of
 * a zero result travels beside the number. The tables aim at largest digits, carries, zeros and
 * signs, while the random runs vary lengths and values. The tests share only constants and can run
 * in any order.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGIntTesting.h"

namespace {

// Held as an mpz_class so that expected values are worked out without overflow: (2^62 - 1) * (2^31
// - 1) already needs 93 bits.
const mpz_class kDigitMax = kDigitMask;  // 2^31 - 1

// n digits, every one 2^31 - 1: the operand that drives the square's accumulator highest.
TFGInt AllOnes(int digits) {
    // A digit has 31 bits, so n full digits are 31n one bits: two digits give 2^62 - 1.
    return FromMpz(Power2(31UL * static_cast<unsigned long>(digits)) - 1);
}

struct ProductCase {
    const char* name;
    TFGInt a, b;
    mpz_class expected;
    // Matters only when the expected value is 0; the row for -12 leaves it at fsPositive and still
    // holds.
    TFGIntSign zeroSign = fsPositive;
};

TEST(FGIntProductTest, WorkedCases) {
    // The sign follows the operands' signs even when the product is zero: 0 * -5 is a negative
    // zero, -0 * -5 a positive one. Four digits times zero must shrink to a single 0 digit, and
    // the last row grows from two digits to three.
    const std::vector<ProductCase> cases = {
        {"largest digits", FGIntOf(kDigitMask), FGIntOf(kDigitMask), kDigitMax * kDigitMax},
        {"negative by positive", FGIntOf(-3), FGIntOf(4), -12},
        {"two negatives", FGIntOf(-3), FGIntOf(-4), 12},
        {"zero by negative is a negative zero", FGIntOf(0), FGIntOf(-5), 0, fsNegative},
        {"negative zero by negative", MakeFGInt({0}, fsNegative), FGIntOf(-5), 0, fsPositive},
        {"multi-digit by zero trims to one digit", AllOnes(4), FGIntOf(0), 0},
        {"carry into a new top digit", FromMpz(Power2(62) - 1), FGIntOf(kDigitMask),
         (Power2(62) - 1) * kDigitMax},
    };
    for (const auto& row : cases) {
        TFGInt c;
        FGIntProduct(row.a, row.b, c);
        EXPECT_TRUE(HoldsValue(c, row.expected, row.zeroSign)) << row.name;
    }
}

TEST(FGIntProductTest, OperandsMayBeTheSameValue) {
    const TFGInt x = FromMpz(-(Power2(100) + 12345));
    TFGInt c;
    FGIntProduct(x, x, c);
    EXPECT_TRUE(HoldsValue(c, ToMpz(x) * ToMpz(x)));
    // The operand is compared with a freshly computed value, since a product that changed x in
    // place would also spoil the expected value taken from x above.
    EXPECT_TRUE(HoldsValue(x, -(Power2(100) + 12345)));
}

TEST(FGIntSquareOfTest, WorkedCases) {
    // Digits are spelled out rather than taken from GMP. With B = 2^31, (B - 1)^2 = (B - 2) * B +
    // 1, which gives the digits 1, B - 2; for two full digits, (B^2 - 1)^2 = (B^2 - 2) * B^2 + 1
    // gives 1, 0, B - 2, B - 1.
    const struct {
        const char* name;
        TFGInt a;
        std::vector<std::int64_t> digits;  // least significant first
    } cases[] = {
        {"largest digit", FGIntOf(kDigitMask), {1, kDigitMask - 1}},
        {"two largest digits", AllOnes(2), {1, 0, kDigitMask - 1, kDigitMask}},
        {"negative", FGIntOf(-7), {49}},
        {"negative zero squares to positive zero", MakeFGInt({0}, fsNegative), {0}},
    };
    for (const auto& row : cases) {
        TFGInt c;
        FGIntSquareOf(row.a, c);
        EXPECT_TRUE(IsNormalForm(c)) << row.name;
        EXPECT_EQ(c.Signum, fsPositive) << row.name;
        // The number's digits start at index 1, so element 0 is left out of the comparison.
        EXPECT_EQ(std::vector<std::int64_t>(c.Digits.begin() + 1, c.Digits.end()), row.digits)
            << row.name;
    }
}

// From six digits of 2^31 - 1 up, the accumulator reaches 2^63 - 1 and stored carries pass 2^31.
TEST(FGIntSquareOfTest, AllLargestDigitsUpToFortyDigits) {
    for (int n = 1; n <= 40; ++n) {
        const TFGInt a = AllOnes(n);
        TFGInt c;
        FGIntSquareOf(a, c);
        EXPECT_TRUE(HoldsValue(c, ToMpz(a) * ToMpz(a))) << n << " digits";
    }
}

TEST(FGIntMultiplicativeDifferentialTest, ProductsAndSquaresAgreeWithGmp) {
    OperandSource source(TestSeed());
    for (int i = 0; i < 1500; ++i) {
        // A thousand pairs stay short, and the last five hundred may reach 132 digits.
        const int maxDigits = i < 1000 ? 12 : 132;
        const TFGInt a = source.Next(maxDigits);
        const TFGInt b = source.Next(maxDigits);
        const mpz_class expected = ToMpz(a) * ToMpz(b);
        TFGInt product;
        FGIntProduct(a, b, product);
        // The sign is passed for the case of a zero product, where the mpz_class cannot tell which
        // sign is due.
        ASSERT_TRUE(HoldsValue(product, expected, a.Signum == b.Signum ? fsPositive : fsNegative))
            << Describe(a) << " * " << Describe(b);
        TFGInt square;
        FGIntSquareOf(a, square);
        ASSERT_TRUE(HoldsValue(square, ToMpz(a) * ToMpz(a))) << Describe(a) << "^2";
    }
}

struct PowerCase {
    const char* name;
    TFGInt base, exponent;
    mpz_class expected;
    TFGIntSign zeroSign = fsPositive;
};

TEST(FGIntPowerTest, WorkedCases) {
    const TFGInt longBase = FromMpz(-(Power2(200) + 7));
    // The exponent's sign is ignored, so 2 to the -3 is 8, and anything to the zeroth, zero
    // included, is 1. The base's sign survives an odd exponent even on zero. The exponent 2^40 + 1
    // takes two digits, yet with base -1 the result stays one digit long.
    const std::vector<PowerCase> cases = {
        {"three to the fifth", FGIntOf(3), FGIntOf(5), 243},
        {"negative base, odd exponent", FGIntOf(-2), FGIntOf(3), -8},
        {"negative base, even exponent", FGIntOf(-2), FGIntOf(2), 4},
        {"negative exponent uses its magnitude", FGIntOf(2), FGIntOf(-3), 8},
        {"zero to the zeroth is one", FGIntOf(0), FGIntOf(0), 1},
        {"negative base to the zeroth is one", FGIntOf(-7), FGIntOf(0), 1},
        {"zero to a positive exponent", FGIntOf(0), FGIntOf(5), 0},
        {"negative zero to an odd exponent", MakeFGInt({0}, fsNegative), FGIntOf(3), 0, fsNegative},
        {"exponent one copies the base", longBase, FGIntOf(1), ToMpz(longBase)},
        {"two to the 1000th", FGIntOf(2), FGIntOf(1000), Power2(1000)},
        {"exponent over one digit", FGIntOf(-1), FromMpz(Power2(40) + 1), -1},
    };
    for (const auto& row : cases) {
        TFGInt c;
        FGIntPower(row.base, row.exponent, c);
        EXPECT_TRUE(HoldsValue(c, row.expected, row.zeroSign)) << row.name;
    }
}

TEST(FGIntPowerTest, AgreesWithGmp) {
    OperandSource source(TestSeed());
    std::uniform_int_distribution<std::int64_t> exponents(0, 70);
    for (int i = 0; i < 200; ++i) {
        const TFGInt base = source.Next(4);
        const std::int64_t e = exponents(source.Engine());
        mpz_class expected;
        // GMP also takes 0^0 as 1, so a zero base with exponent 0 needs no special case here.
        mpz_pow_ui(expected.get_mpz_t(), ToMpz(base).get_mpz_t(), static_cast<unsigned long>(e));
        TFGInt c;
        FGIntPower(base, FGIntOf(e), c);
        // An odd power keeps a negative base's sign; passing it matters only where the result is
        // zero.
        ASSERT_TRUE(HoldsValue(c, expected,
                               base.Signum == fsNegative && e % 2 == 1 ? fsNegative : fsPositive))
            << Describe(base) << " ^ " << e;
    }
}

TEST(FGIntPowerTest, ResultTooLongForAThirtyTwoBitCountIsRejected) {
    // 2^(2^40) would need about 35 thousand million digits. The second row is barely too long:
    // (2^31)^(2^31) is a one followed by 2^31 zero digits, so 2^31 + 1 digits. Refusal has to come
    // before the multiplying, which could not finish in reasonable memory.
    const struct {
        const char* name;
        TFGInt base, exponent;
    } cases[] = {
        {"two to the 2^40", FGIntOf(2), FromMpz(Power2(40))},
        {"2^31 to the 2^31", FromMpz(Power2(31)), FromMpz(Power2(31))},
        {"three-digit exponent", FGIntOf(-3), FromMpz(Power2(70) + 1)},
    };
    for (const auto& row : cases) {
        TFGInt c;
        EXPECT_TRUE(ThrowsNaming<std::length_error>([&] { FGIntPower(row.base, row.exponent, c); },
                                                    "FGIntPower"))
            << row.name;
    }
}

TEST(FGIntPowerTest, BasesZeroAndOneTakeAnyExponent) {
    // The exponent is far beyond those refused above, but powers of 0, 1 and -1 never grow past
    // one digit, so a length limit judged by the exponent alone would wrongly reject them. Being
    // odd, it also keeps the sign of -1 and of negative zero.
    const TFGInt huge = FromMpz(Power2(4000) + 1);  // odd
    const struct {
        const char* name;
        TFGInt base;
        mpz_class expected;
        TFGIntSign zeroSign = fsPositive;
    } cases[] = {
        {"zero", FGIntOf(0), 0},
        {"negative zero", MakeFGInt({0}, fsNegative), 0, fsNegative},
        {"one", FGIntOf(1), 1},
        {"minus one", FGIntOf(-1), -1},
    };
    for (const auto& row : cases) {
        TFGInt c;
        FGIntPower(row.base, huge, c);
        EXPECT_TRUE(HoldsValue(c, row.expected, row.zeroSign)) << row.name;
    }
}

}  // namespace
