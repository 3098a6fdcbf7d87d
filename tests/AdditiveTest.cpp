// Comparison, addition and subtraction: exact shapes and the signs of zero results on
// hand-picked values, every allowed aliasing, the out-of-domain calls, and GMP as the oracle.
#include <stdexcept>
#include <string>
#include <vector>

#include "FGInt.h"
#include "FGIntTesting.h"

namespace {

// The largest value of one 31-bit digit, 2^31 - 1: adding 1 to it must carry, and borrowing from a
// zero digit leaves it behind.
constexpr std::int64_t kM = kDigitMask;

// Digits are listed from the lowest up, so {0, 1} is 2^31 and {1, 2, 3} is 1 + 2 * 2^31 + 3 *
// 2^62.
struct OrderCase {
    const char* name;
    TFGInt a, b;
    TFGIntOrder expected;
};

// The row {kM, kM} against {0, 0, 1} is 2^62 - 1 against 2^62: both low digits are larger on the
// left, yet the shorter count decides. With equal counts the highest differing digit decides, and
// a sign, even on zero, plays no part.
TEST(CompareMagnitude, IgnoresSignsAndDecidesOnCountsFirst) {
    const std::vector<OrderCase> cases = {
        {"-7 against 5", MakeFGInt({7}, fsNegative), MakeFGInt({5}), foLarger},
        {"5 against 7", MakeFGInt({5}), MakeFGInt({7}), foSmaller},
        {"zero against negative zero", MakeFGInt({0}), MakeFGInt({0}, fsNegative), foEqual},
        {"2^31 against 2^31 - 1", MakeFGInt({0, 1}), MakeFGInt({kM}), foLarger},
        {"fewer digits is smaller", MakeFGInt({kM, kM}), MakeFGInt({0, 0, 1}), foSmaller},
        {"equal over three digits", MakeFGInt({1, 2, 3}), MakeFGInt({1, 2, 3}, fsNegative),
         foEqual},
        {"differing in the low digit only", MakeFGInt({1, 2, 3}), MakeFGInt({2, 2, 3}), foSmaller},
        {"differing in the top digit", MakeFGInt({9, 2, 4}), MakeFGInt({1, 2, 3}), foLarger},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(FGIntCompareMagnitude(c.a, c.b), c.expected) << c.name;
}

// One row of operands and result, shared by the sum, difference, increase and decrease tables. In
// the table of refused decreases, `expected` is the unchanged a.
struct BinaryCase {
    const char* name;
    TFGInt a, b;
    TFGInt expected;  // exactly: digits, count, array length, sign
};

// The array length is compared apart from the text, so a result that keeps spare entries beyond
// its top digit fails even where its value is right.
void ExpectExact(const TFGInt& actual, const TFGInt& expected, const char* name) {
    EXPECT_EQ(Describe(actual), Describe(expected)) << name;
    EXPECT_EQ(actual.Digits.size(), expected.Digits.size()) << name;
}

// A nonzero result takes the sign of the larger magnitude, as in 3 + -10 = -7. A zero result takes
// the sign of the first operand, so 5 + -5 and -5 + 5 give zeros of different sign and swapping
// the operands is not neutral.
TEST(Sum, GivesExactShapesAndTheSignsOfZero) {
    const std::vector<BinaryCase> cases = {
        {"carry into a new digit", MakeFGInt({kM}), MakeFGInt({1}), MakeFGInt({0, 1})},
        {"carry through all-ones digits", MakeFGInt({kM, kM, kM}), MakeFGInt({1}),
         MakeFGInt({0, 0, 0, 1})},
        {"shorter first operand", MakeFGInt({1}), MakeFGInt({kM, kM, kM}), MakeFGInt({0, 0, 0, 1})},
        {"2^31 + -1 trims a digit", MakeFGInt({0, 1}), MakeFGInt({1}, fsNegative), MakeFGInt({kM})},
        {"borrow through zero digits", MakeFGInt({0, 0, 0, 1}), MakeFGInt({1}, fsNegative),
         MakeFGInt({kM, kM, kM})},
        {"cancellation trims many digits", MakeFGInt({5, 7, 9}), MakeFGInt({4, 7, 9}, fsNegative),
         MakeFGInt({1})},
        {"larger magnitude second, equal counts", MakeFGInt({4, 7, 9}),
         MakeFGInt({5, 7, 9}, fsNegative), MakeFGInt({1}, fsNegative)},
        {"-3 + 10", MakeFGInt({3}, fsNegative), MakeFGInt({10}), MakeFGInt({7})},
        {"3 + -10", MakeFGInt({3}), MakeFGInt({10}, fsNegative), MakeFGInt({7}, fsNegative)},
        {"5 + -5 is positive zero", MakeFGInt({5}), MakeFGInt({5}, fsNegative), MakeFGInt({0})},
        {"-5 + 5 is negative zero", MakeFGInt({5}, fsNegative), MakeFGInt({5}),
         MakeFGInt({0}, fsNegative)},
        {"-0 + -0 is negative zero", MakeFGInt({0}, fsNegative), MakeFGInt({0}, fsNegative),
         MakeFGInt({0}, fsNegative)},
        {"0 + -0 is positive zero", MakeFGInt({0}), MakeFGInt({0}, fsNegative), MakeFGInt({0})},
        {"-0 + 0 is negative zero", MakeFGInt({0}, fsNegative), MakeFGInt({0}),
         MakeFGInt({0}, fsNegative)},
    };
    for (const BinaryCase& c : cases) {
        // Six digits are more than any expected sum here has, so the call must also shrink the
        // array, and the negative sign must be replaced in the positive rows.
        TFGInt sum = MakeFGInt({9, 9, 9, 9, 9, 9}, fsNegative);  // previous digits must not matter
        FGIntSum(c.a, c.b, sum);
        ExpectExact(sum, c.expected, c.name);
    }
}

// A zero difference takes a's sign, as a zero sum does. In the last row 1 - 2^93 has the larger
// magnitude second: the operands trade places, the borrow runs through three zero digits, and
// -(2^93 - 1) comes out as three all-ones digits.
TEST(Difference, GivesExactShapesAndLeavesTheSubtrahend) {
    const std::vector<BinaryCase> cases = {
        {"3 - 10", MakeFGInt({3}), MakeFGInt({10}), MakeFGInt({7}, fsNegative)},
        {"5 - 5 is positive zero", MakeFGInt({5}), MakeFGInt({5}), MakeFGInt({0})},
        {"-5 - -5 is negative zero", MakeFGInt({5}, fsNegative), MakeFGInt({5}, fsNegative),
         MakeFGInt({0}, fsNegative)},
        {"-0 - 0 is negative zero", MakeFGInt({0}, fsNegative), MakeFGInt({0}),
         MakeFGInt({0}, fsNegative)},
        {"2^31 - 1 trims a digit", MakeFGInt({0, 1}), MakeFGInt({1}), MakeFGInt({kM})},
        {"-(2^31 - 1) - 1 carries", MakeFGInt({kM}, fsNegative), MakeFGInt({1}),
         MakeFGInt({0, 1}, fsNegative)},
        {"1 - 2^93 borrows across", MakeFGInt({1}), MakeFGInt({0, 0, 0, 1}),
         MakeFGInt({kM, kM, kM}, fsNegative)},
    };
    for (const BinaryCase& c : cases) {
        TFGInt difference;
        FGIntDifference(c.a, c.b, difference);
        ExpectExact(difference, c.expected, c.name);
        // The second call gets b as an object that is not const, and the table's own copy then
        // shows whether the call left its sign and digits as they were.
        TFGInt b = c.b;
        FGIntDifference(c.a, b, difference);
        EXPECT_EQ(Describe(b), Describe(c.b)) << c.name << ": b's sign and digits are kept";
    }
}

// Each call names one object as both operand and result, so a digit written too early would spoil
// one still to be read. The expected values are taken from x and y beforehand, and v is reloaded
// before each call that depends on it.
TEST(Additive, AliasedOperandsGiveTheSameResults) {
    const TFGInt x = MakeFGInt({kM, 5, 1}, fsNegative);
    const TFGInt y = MakeFGInt({1, kM});
    const mpz_class vx = ToMpz(x), vy = ToMpz(y);

    TFGInt v = x;
    FGIntSum(v, y, v);
    EXPECT_TRUE(HoldsValue(v, vx + vy)) << "sum into the first operand";
    // y has two digits and x three, so here the result has to outgrow the very operand it is being
    // read from.
    v = y;
    FGIntSum(x, v, v);
    EXPECT_TRUE(HoldsValue(v, vx + vy)) << "sum into the second, shorter operand";
    v = x;
    FGIntSum(v, v, v);
    EXPECT_TRUE(HoldsValue(v, 2 * vx)) << "doubling by a sum";
    v = x;
    FGIntDifference(v, y, v);
    EXPECT_TRUE(HoldsValue(v, vx - vy)) << "difference into the first operand";
    v = x;
    FGIntIncrease(v, v);
    EXPECT_TRUE(HoldsValue(v, 2 * vx)) << "doubling in place";
    v = x;
    // The magnitude cancels completely while the minus sign stays, so x less itself is negative
    // zero.
    FGIntDecrease(v, v);
    ExpectExact(v, MakeFGInt({0}, fsNegative), "decreasing by itself");

    // Beyond what callers do: b the same value as a or as c is still sound.
    v = x;
    TFGInt c;
    FGIntDifference(v, v, c);
    ExpectExact(c, MakeFGInt({0}, fsNegative), "x - x with b the same value as a");
    v = y;
    FGIntDifference(x, v, v);
    EXPECT_TRUE(HoldsValue(v, vx - vy)) << "difference into the subtrahend";
}

// Both calls work on magnitudes and leave a's sign alone: -5 increased by -3 is -8, and -8
// decreased by 3 is -5. In the widening row, 1 + (2^31 - 1 + 3 * 2^31) is 4 * 2^31, or {0, 4}, so
// the carry goes into a digit that a did not have.
TEST(IncreaseDecrease, AddAndSubtractMagnitudesKeepingTheSign) {
    const std::vector<BinaryCase> increases = {
        {"2^31 - 1 + 1 carries", MakeFGInt({kM}), MakeFGInt({1}), MakeFGInt({0, 1})},
        {"-5 by 3 ignores signs", MakeFGInt({5}, fsNegative), MakeFGInt({3}, fsNegative),
         MakeFGInt({8}, fsNegative)},
        {"carry through all-ones digits", MakeFGInt({kM, kM}, fsNegative), MakeFGInt({1}),
         MakeFGInt({0, 0, 1}, fsNegative)},
        {"a shorter a is widened", MakeFGInt({1}), MakeFGInt({kM, 3}), MakeFGInt({0, 4})},
    };
    for (const BinaryCase& c : increases) {
        TFGInt a = c.a;
        FGIntIncrease(a, c.b);
        ExpectExact(a, c.expected, c.name);
    }
    // In each row |a| >= |b|, which FGIntDecrease requires; equality is allowed and leaves zero
    // with a's sign.
    const std::vector<BinaryCase> decreases = {
        {"2^31 by 1 trims a digit", MakeFGInt({0, 1}), MakeFGInt({1}), MakeFGInt({kM})},
        {"-8 by 3 ignores signs", MakeFGInt({8}, fsNegative), MakeFGInt({3}),
         MakeFGInt({5}, fsNegative)},
        {"to zero keeps a's sign", MakeFGInt({1, 2}, fsNegative), MakeFGInt({1, 2}),
         MakeFGInt({0}, fsNegative)},
        {"borrow through zero digits", MakeFGInt({0, 0, 1}), MakeFGInt({1}, fsNegative),
         MakeFGInt({kM, kM})},
    };
    for (const BinaryCase& c : decreases) {
        TFGInt a = c.a;
        FGIntDecrease(a, c.b);
        ExpectExact(a, c.expected, c.name);
    }
}

// The second row is the subtle one: 4 * 2^31 - 1 less 4 * 2^31. The counts are equal and a's low
// digit is the larger, so the shortfall of 1 shows only in the top digit.
TEST(IncreaseDecrease, DecreasingBelowZeroIsADomainErrorAndLeavesTheValue) {
    const std::vector<BinaryCase> cases = {
        {"b has more digits", MakeFGInt({5}), MakeFGInt({0, 1}), MakeFGInt({5})},
        {"equal counts, larger b", MakeFGInt({kM, 3}, fsNegative), MakeFGInt({0, 4}),
         MakeFGInt({kM, 3}, fsNegative)},
    };
    for (const BinaryCase& c : cases) {
        TFGInt a = c.a;
        try {
            FGIntDecrease(a, c.b);
            // ADD_FAILURE does not leave the test, so the value is still compared below and the
            // remaining rows still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::domain_error& e) {
            // The message has to name the function that refused, not merely be of the right
            // exception type.
            EXPECT_NE(std::string(e.what()).find("FGIntDecrease"), std::string::npos) << e.what();
        }
        // Checked after the exception: a must still hold its old digits, with no partly finished
        // subtraction in them.
        ExpectExact(a, c.expected, c.name);
    }
}

// Pairs of random operands, half of them of equal counts and some of equal or nearly equal
// magnitude, so that cancellation, exchanges and zero results are all reached.
TEST(Additive, AgreesWithGmpOnRandomOperands) {
    // The operands follow from TestSeed, and the choices below draw from the same engine, so one
    // seed fixes the whole run.
    OperandSource source(TestSeed());
    auto& engine = source.Engine();
    for (int round = 0; round < 4000; ++round) {
        const TFGInt a = source.Next(100);
        TFGInt b;
        switch (engine() % 4) {
        case 0: b = source.Next(100); break;
        // Digits[0] holds the digit count, so b gets as many digits as a.
        case 1: b = source.NextWithDigits(static_cast<int>(a.Digits[0])); break;
        case 2:  // the same magnitude, either sign
            b = a;
            b.Signum = engine() % 2 ? fsNegative : fsPositive;
            break;
        default:  // a magnitude that differs from a's in the low digit only
            b = a;
            // The mask wraps kM round to 0 and keeps the digit in range. The magnitudes then
            // differ by 1, or by kM after a wrap; in a value of several digits the top one is
            // untouched, so the count stays right.
            b.Digits[1] = (b.Digits[1] + 1) & kM;
            break;
        }
        const mpz_class va = ToMpz(a), vb = ToMpz(b);
        SCOPED_TRACE(Describe(a) + " and " + Describe(b));

        // mpz_cmpabs promises only the sign of its result, hence the mapping to the three orders
        // rather than a comparison with 1 and -1.
        const int order = mpz_cmpabs(va.get_mpz_t(), vb.get_mpz_t());
        EXPECT_EQ(FGIntCompareMagnitude(a, b), order > 0   ? foLarger
                                               : order < 0 ? foSmaller
                                                           : foEqual);

        // A zero sum or difference carries a's sign.
        TFGInt c;
        FGIntSum(a, b, c);
        EXPECT_TRUE(HoldsValue(c, va + vb, a.Signum)) << "a + b";
        c = a;
        FGIntSum(c, b, c);
        EXPECT_TRUE(HoldsValue(c, va + vb, a.Signum)) << "a + b into a";
        c = b;
        FGIntSum(a, c, c);
        EXPECT_TRUE(HoldsValue(c, va + vb, a.Signum)) << "a + b into b";
        FGIntDifference(a, b, c);
        EXPECT_TRUE(HoldsValue(c, va - vb, a.Signum)) << "a - b";
        c = a;
        FGIntDifference(c, b, c);
        EXPECT_TRUE(HoldsValue(c, va - vb, a.Signum)) << "a - b into a";

        // In place, on magnitudes: the larger one is the minuend, the longer one the augend.
        const bool aIsLarger = order >= 0;
        // A tie picks a, so a decrease to zero must show a's sign. `big` is a copy because it is
        // decreased below, while `small` can stay a reference to an operand that is not changed.
        TFGInt big = aIsLarger ? a : b;
        const TFGInt& small = aIsLarger ? b : a;
        // Taken before the decrease overwrites `big`.
        const mpz_class vbig = abs(ToMpz(big)), vsmall = abs(ToMpz(small));
        // The sign is put back on the magnitude's result: for -5 and 3 the increase must give -8
        // and the decrease -2.
        const mpz_class bigSign = big.Signum == fsNegative ? -1 : 1;
        TFGInt increased = big;
        FGIntIncrease(increased, small);
        EXPECT_TRUE(HoldsValue(increased, bigSign * (vbig + vsmall), big.Signum)) << "increase";
        FGIntDecrease(big, small);
        EXPECT_TRUE(HoldsValue(big, bigSign * (vbig - vsmall), big.Signum)) << "decrease";
        // One failing round already prints its operands through the trace; thousands more would
        // bury it.
        if (HasFailure()) break;
    }
}

}  // namespace
