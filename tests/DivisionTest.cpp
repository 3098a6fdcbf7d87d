/*
 * Checks long division and the remainder, product and square modulo m against GMP and hand-worked
 * rows, under one rule: the remainder lies in 0 to |m| - 1 whatever the signs. Boundary operands
 * are built in GMP and converted with FromMpz, random ones come from a seeded OperandSource.
 * DividesLikeGmp takes such a pair, works out the expected result with EuclidOf, runs both
 * division functions and compares. Zero divisors are kept out of that path and tested separately
 * for the error they raise.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGIntTesting.h"

namespace {

// Euclidean quotient and remainder: a = q*m + r, 0 <= r < |m|.
struct Euclid {
    mpz_class q, r;
};
// Needs m != 0. mpz_mod ignores the sign of m and gives r >= 0, so a - r is an exact multiple of m
// and the truncating division loses nothing: a = -7, m = 2 give r = 1 and q = -8 / 2 = -4.
Euclid EuclidOf(const mpz_class& a, const mpz_class& m) {
    Euclid result;
    mpz_mod(result.r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    result.q = (a - result.r) / m;
    return result;
}

// Matters for a zero quotient, whose sign GMP cannot supply: 3 by -5 gives a 0 marked negative.
TFGIntSign QuotientSign(const TFGInt& a, const TFGInt& m) {
    return a.Signum == m.Signum ? fsPositive : fsNegative;
}

bool SameValue(const TFGInt& x, const TFGInt& y) {
    return x.Signum == y.Signum && x.Digits == y.Digits;
}

// Divides, checks q and r against GMP (normal form, value, the sign of a zero quotient), that
// FGIntRemainder agrees and that the operands are left as they were.
::testing::AssertionResult DividesLikeGmp(const TFGInt& a, const TFGInt& m) {
    const TFGInt aBefore = a, mBefore = m;
    const Euclid expected = EuclidOf(ToMpz(a), ToMpz(m));
    TFGInt q, r, remainder;
    FGIntQuotientRemainder(a, m, q, r);
    FGIntRemainder(a, m, remainder);
    if (auto ok = HoldsValue(q, expected.q, QuotientSign(a, m)); !ok) return ok << " (quotient)";
    if (auto ok = HoldsValue(r, expected.r); !ok) return ok << " (remainder)";
    if (auto ok = HoldsValue(remainder, expected.r); !ok) return ok << " (FGIntRemainder)";
    if (!SameValue(a, aBefore) || !SameValue(m, mBefore))
        return ::testing::AssertionFailure() << "operand changed";
    return ::testing::AssertionSuccess();
}

TEST(FGIntQuotientRemainderTest, SignRules) {
    const struct {
        const char* name;
        TFGInt a, m;
        // Rounding follows from r >= 0: the quotient is the floor for a positive divisor and the
        // ceiling for a negative one. So -7 by 2 gives -4 (-8 + 1), 7 by -2 gives -3 (6 + 1) and
        // -7 by -2 gives 4 (-8 + 1).
        long q, r;
        TFGIntSign zeroQuotientSign = fsPositive;
    } cases[] = {
        {"positive by positive", FGIntOf(7), FGIntOf(2), 3, 1},
        {"negative dividend steps away from zero", FGIntOf(-7), FGIntOf(2), -4, 1},
        {"negative divisor truncates", FGIntOf(7), FGIntOf(-2), -3, 1},
        {"both negative", FGIntOf(-7), FGIntOf(-2), 4, 1},
        {"exact negative dividend is not adjusted", FGIntOf(-6), FGIntOf(2), -3, 0},
        {"minus one by five", FGIntOf(-1), FGIntOf(5), -1, 4},
        {"minus five by four", FGIntOf(-5), FGIntOf(4), -2, 3},
        {"minus fifteen by seven", FGIntOf(-15), FGIntOf(7), -3, 6},
        {"small by larger", FGIntOf(3), FGIntOf(5), 0, 3},
        {"small by larger negative: negative zero quotient", FGIntOf(3), FGIntOf(-5), 0, 3,
         fsNegative},
        {"small negative by larger negative", FGIntOf(-3), FGIntOf(-5), 1, 2},
        {"zero by negative: negative zero quotient", FGIntOf(0), FGIntOf(-5), 0, 0, fsNegative},
        {"negative zero by positive", MakeFGInt({0}, fsNegative), FGIntOf(5), 0, 0, fsNegative},
        {"equal operands", FGIntOf(-9), FGIntOf(-9), 1, 0},
        {"divisor one", FGIntOf(-12345), FGIntOf(1), -12345, 0},
        {"divisor minus one", FGIntOf(-12345), FGIntOf(-1), 12345, 0},
    };
    for (const auto& row : cases) {
        TFGInt q, r, remainder;
        FGIntQuotientRemainder(row.a, row.m, q, r);
        FGIntRemainder(row.a, row.m, remainder);
        EXPECT_TRUE(HoldsValue(q, row.q, row.zeroQuotientSign)) << row.name;
        EXPECT_TRUE(HoldsValue(r, row.r)) << row.name;
        EXPECT_TRUE(HoldsValue(remainder, row.r)) << row.name << " (FGIntRemainder)";
    }
}

TEST(FGIntQuotientRemainderTest, DigitBoundaries) {
    const mpz_class topDigitLargest = (mpz_class(kDigitMask) << 62) + 77;  // top digit 2^31 - 1
    // With 31 bits to a digit, 2^248 - 1 is eight all-ones digits and 2^93 + 12345 has four digits
    // with 1 on top. Top digits of 1 and 2^31 - 1 are the two ends of the range a divisor's
    // leading digit can take.
    const struct {
        const char* name;
        mpz_class a, m;
    } cases[] = {
        {"2^62 by 2^32: top position trimmed", Power2(62), Power2(32)},
        {"2^62 + 5 by 2^32", Power2(62) + 5, Power2(32)},
        {"divisor top digit 2^31 - 1", Power2(248) - 1, topDigitLargest},
        {"divisor top digit 2^31 - 1, dividend just above", topDigitLargest * (Power2(31) - 1) + 5,
         topDigitLargest},
        {"divisor top digit 1 against 2^248 - 1", Power2(248) - 1, Power2(93) + 12345},
        {"negative long dividend, divisor top digit 1", -(Power2(248) - 1), Power2(93) + 12345},
        {"dividend a multiple of a long divisor", (Power2(200) + 3) * (Power2(130) - 1),
         -(Power2(130) - 1)},
        {"same length, dividend smaller", Power2(100) + 1, Power2(100) + 2},
        {"same length, dividend larger", Power2(100) + 2, Power2(100) + 1},
    };
    for (const auto& row : cases)
        EXPECT_TRUE(DividesLikeGmp(FromMpz(row.a), FromMpz(row.m))) << row.name;

    TFGInt q, r;
    FGIntQuotientRemainder(FromMpz(Power2(62)), FromMpz(Power2(32)), q, r);
    // 2^62 has three digits and 2^32 has two, so the quotient has two possible places, but 2^30
    // fills only one. The array must be the count 1 and that digit, with no zero left on top.
    EXPECT_EQ(q.Digits, (std::vector<std::int64_t>{1, std::int64_t{1} << 30}));
}

TEST(FGIntQuotientRemainderTest, ValueDividedByItselfAsTheSameObject) {
    for (const TFGInt& x : {FGIntOf(-9), FromMpz(Power2(300) + 1), FromMpz(-(Power2(62) - 1))}) {
        TFGInt q, r;
        FGIntQuotientRemainder(x, x, q, r);
        EXPECT_TRUE(HoldsValue(q, 1)) << Describe(x);
        EXPECT_TRUE(HoldsValue(r, 0)) << Describe(x);
        FGIntRemainder(x, x, r);
        EXPECT_TRUE(HoldsValue(r, 0)) << Describe(x);
    }
}

TEST(FGIntRemainderTest, ModularForms) {
    TFGInt r;
    FGIntRemainder(FGIntOf(-5), FGIntOf(4), r);
    EXPECT_TRUE(HoldsValue(r, 3));
    FGIntRemainder(FGIntOf(-5), FGIntOf(2), r);
    EXPECT_TRUE(HoldsValue(r, 1));
    // -15 = -3 * 7 + 6, so the answer is 6, not the -1 that truncating division leaves.
    FGIntProductRemainder(FGIntOf(-3), FGIntOf(5), FGIntOf(7), r);
    EXPECT_TRUE(HoldsValue(r, 6));
    FGIntSquareRemainder(FGIntOf(-3), FGIntOf(7), r);
    EXPECT_TRUE(HoldsValue(r, 2));
    FGIntProductRemainder(FGIntOf(0), FGIntOf(-5), FGIntOf(7), r);  // a negative zero product
    EXPECT_TRUE(HoldsValue(r, 0));
}

TEST(FGIntDivisionTest, ZeroDivisorIsRejectedNamingTheOperation) {
    const TFGInt a = FGIntOf(12345);
    TFGInt q, r;
    const struct {
        const char* operation;
        std::function<void(const TFGInt&)> call;
    } cases[] = {
        {"FGIntQuotientRemainder", [&](const TFGInt& m) { FGIntQuotientRemainder(a, m, q, r); }},
        {"FGIntRemainder", [&](const TFGInt& m) { FGIntRemainder(a, m, r); }},
        {"FGIntSquareRemainder", [&](const TFGInt& m) { FGIntSquareRemainder(a, m, r); }},
        {"FGIntProductRemainder", [&](const TFGInt& m) { FGIntProductRemainder(a, a, m, r); }},
    };
    for (const auto& row : cases) {
        // A zero of either sign has to be rejected, so the check must go by the digits.
        for (const TFGInt& zero : {FGIntOf(0), MakeFGInt({0}, fsNegative)}) {
            // The message must name the function that was called, even where that function relies
            // on another one to divide.
            EXPECT_TRUE(ThrowsNaming<std::domain_error>([&] { row.call(zero); }, row.operation));
        }
    }
}

TEST(FGIntDivisionDifferentialTest, QuotientsAndRemaindersAgreeWithGmp) {
    OperandSource source(TestSeed());
    for (int i = 0; i < 1500; ++i) {
        const int maxDigits = i < 1000 ? 10 : 132;
        const TFGInt a = source.Next(maxDigits);
        // Every third divisor has at most three digits, which against a long dividend gives a long
        // quotient.
        TFGInt m = source.Next(i % 3 == 0 ? 3 : maxDigits);
        // Zero would throw in FGInt and is a division by zero in GMP, so it is replaced by 3 or
        // -3, depending on the parity of i.
        if (ToMpz(m) == 0) m = FGIntOf(i % 2 == 0 ? 3 : -3);
        ASSERT_TRUE(DividesLikeGmp(a, m)) << Describe(a) << " / " << Describe(m);
    }
}

TEST(FGIntDivisionDifferentialTest, ProductAndSquareRemaindersAgreeWithGmp) {
    OperandSource source(TestSeed());
    for (int i = 0; i < 600; ++i) {
        // Factors of up to 66 digits give products of up to 132, the longest dividend of the loop
        // above.
        const int maxDigits = i < 400 ? 8 : 66;
        const TFGInt a = source.Next(maxDigits);
        const TFGInt b = source.Next(maxDigits);
        TFGInt m = source.Next(maxDigits);
        if (ToMpz(m) == 0) m = FGIntOf(-7);
        mpz_class expected;
        TFGInt r;
        FGIntProductRemainder(a, b, m, r);
        // A GMP product is an expression object without get_mpz_t, so it is first turned into an
        // mpz_class, which lives until the call ends.
        mpz_mod(expected.get_mpz_t(), mpz_class(ToMpz(a) * ToMpz(b)).get_mpz_t(),
                ToMpz(m).get_mpz_t());
        ASSERT_TRUE(HoldsValue(r, expected))
            << Describe(a) << " * " << Describe(b) << " mod " << Describe(m);
        FGIntSquareRemainder(a, m, r);
        mpz_mod(expected.get_mpz_t(), mpz_class(ToMpz(a) * ToMpz(a)).get_mpz_t(),
                ToMpz(m).get_mpz_t());
        ASSERT_TRUE(HoldsValue(r, expected)) << Describe(a) << "^2 mod " << Describe(m);
    }
}

}  // namespace
