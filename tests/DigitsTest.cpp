// Digit-level primitives: exact shapes on hand-picked values (including the two results outside
// the normal form), the domain errors, and GMP as the oracle over random operands.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGInt.h"
#include "FGIntTesting.h"

namespace {

constexpr std::int64_t kM = kDigitMask;  // 2^31 - 1
constexpr std::int64_t k2to30 = std::int64_t{1} << 30;
constexpr std::int64_t k2to31 = std::int64_t{1} << 31;
constexpr std::int64_t k2to32 = std::int64_t{1} << 32;

// The value sum Digits[i] * 2^(31*(i-1)) of an array that need not be in normal form.
mpz_class MagnitudeOfAnyDigits(const TFGInt& value) {
    // Horner's rule from the top digit down: each step moves the sum up 31 bits and adds the next
    // element. Because it adds, an element wider than 31 bits spills into the place above, so {0,
    // 2 * kM} reads as 2 * kM * 2^31. The decimal string carries all 64 bits of an element
    // whatever the width of long.
    mpz_class sum = 0;
    for (std::int64_t i = value.Digits[0]; i >= 1; --i)
        sum = (sum << 31) + mpz_class(std::to_string(value.Digits[i]));
    return sum;
}

struct ShapeCase {
    const char* name;
    TFGInt input;
    std::function<void(TFGInt&)> operation;
    TFGInt expected;  // digits, count, array length and sign, exactly
};

TEST(Digits, InPlaceOperationsGiveExactShapes) {
    const auto scale = [](std::int64_t k) { return [k](TFGInt& v) { FGIntScaleBy(v, k); }; };
    // Digits are listed from the lowest up in base 2^31, so {0, 1} is 2^31. The carry row, {kM,
    // kM} times 2: the low place gives 2^32 - 2, which leaves kM - 1 and carries 1; the next gives
    // 2^32 - 1, which leaves kM and carries 1 into a new top digit.
    const std::vector<ShapeCase> cases = {
        {"negating positive zero gives negative zero", MakeFGInt({0}), FGIntNegate,
         MakeFGInt({0}, fsNegative)},
        {"negating twice restores the sign", MakeFGInt({3, 4}, fsNegative),
         [](TFGInt& v) {
             FGIntNegate(v);
             FGIntNegate(v);
         },
         MakeFGInt({3, 4}, fsNegative)},
        {"making positive keeps digits", MakeFGInt({0}, fsNegative), FGIntMakePositive,
         MakeFGInt({0})},
        {"scaling by 0 keeps the count with zero digits", MakeFGInt({1, 2, 3}), scale(0),
         MakeFGInt({0, 0, 0})},
        {"scaling 2^31-1 by 2^31", MakeFGInt({kM}), scale(k2to31), MakeFGInt({0, kM})},
        {"scaling 1 by 2^31", MakeFGInt({1}), scale(k2to31), MakeFGInt({0, 1})},
        {"scaling 1 by 5 shrinks back", MakeFGInt({1}), scale(5), MakeFGInt({5})},
        {"scaling by 2^32 leaves an unmasked top element", MakeFGInt({kM}, fsNegative),
         scale(k2to32), MakeFGInt({0, 2 * kM}, fsNegative)},
        {"scaling carries through all-ones digits", MakeFGInt({kM, kM}), scale(2),
         MakeFGInt({kM - 1, kM, 1})},
        {"halving 2^31 drops a digit", MakeFGInt({0, 1}), FGIntHalve, MakeFGInt({k2to30})},
        {"halving moves a bit down a digit", MakeFGInt({0, 0, 1}), FGIntHalve,
         MakeFGInt({0, k2to30})},
        {"halving 1 gives zero", MakeFGInt({1}), FGIntHalve, MakeFGInt({0})},
        {"halving -1 gives negative zero", MakeFGInt({1}, fsNegative), FGIntHalve,
         MakeFGInt({0}, fsNegative)},
        {"halving -3 truncates to -1", MakeFGInt({3}, fsNegative), FGIntHalve,
         MakeFGInt({1}, fsNegative)},
        {"dropping the low digit", MakeFGInt({7, 9}), FGIntDropLowDigit, MakeFGInt({9})},
        {"dropping the only digit gives zero, sign kept", MakeFGInt({5}, fsNegative),
         FGIntDropLowDigit, MakeFGInt({0}, fsNegative)},
        {"pushing a low digit", MakeFGInt({5}), FGIntPushLowDigit, MakeFGInt({0, 5})},
        {"pushing below zero gives two zero digits", MakeFGInt({0}), FGIntPushLowDigit,
         MakeFGInt({0, 0})},
        {"releasing keeps the sign", MakeFGInt({1, 2}, fsNegative), FGIntRelease,
         TFGInt{fsNegative, {}}},
    };
    for (const ShapeCase& c : cases) {
        TFGInt value = c.input;
        c.operation(value);
        EXPECT_EQ(Describe(value), Describe(c.expected)) << c.name;
        // The array length must be the count plus one, so an operation that lowers the count
        // without shrinking the array fails here. The released value is the exception: it has no
        // elements at all, not even the count.
        EXPECT_EQ(value.Digits.size(), c.expected.Digits.size()) << c.name;
    }
}

TEST(Digits, DuplicateMakesAnIndependentCopy) {
    const TFGInt source = MakeFGInt({1, 2, 3}, fsNegative);
    // The target starts with five digits, more than the source, so the copy has to shrink the
    // array to four elements: the count and three digits.
    TFGInt copy = MakeFGInt({9, 9, 9, 9, 9});
    FGIntDuplicate(source, copy);
    EXPECT_EQ(Describe(copy), Describe(source));
    EXPECT_EQ(copy.Digits.size(), 4u);
    copy.Digits[1] = 42;
    FGIntNegate(copy);
    EXPECT_EQ(Describe(source), Describe(MakeFGInt({1, 2, 3}, fsNegative)));

    // Source and target are one object here: clearing the target before reading the source would
    // lose the digits.
    TFGInt self = MakeFGInt({4, 5}, fsNegative);
    FGIntDuplicate(self, self);
    EXPECT_EQ(Describe(self), Describe(MakeFGInt({4, 5}, fsNegative)));
}

// The quotient keeps the dividend's sign and truncates towards zero, while the remainder is that
// of the magnitude and so is not negative: -7 by 2 gives -3 and 1, since 7 = 3 * 2 + 1.
struct ShortDivisionCase {
    const char* name;
    TFGInt dividend;
    std::int64_t divisor;
    TFGInt quotient;
    std::int64_t remainder;
};

TEST(Digits, ShortDivisionGivesExactShapesAndRemainders) {
    // The trimming row, 2^62 + 5 by 2^32, from the top digit: 1 gives 0 and leaves 1, then 2^31
    // gives 0 and leaves 2^31, then 2^62 + 5 gives 2^30 and leaves 5. Both leading zeros must go
    // from the count and from the array.
    const std::vector<ShortDivisionCase> cases = {
        {"2^31 by 2 drops a digit", MakeFGInt({0, 1}), 2, MakeFGInt({k2to30}), 0},
        {"-7 by 2 keeps the sign", MakeFGInt({7}, fsNegative), 2, MakeFGInt({3}, fsNegative), 1},
        {"-1 by 2 gives negative zero", MakeFGInt({1}, fsNegative), 2, MakeFGInt({0}, fsNegative),
         1},
        {"2^31 by 3", MakeFGInt({0, 1}), 3, MakeFGInt({715827882}), 2},
        {"2^62 + 5 by 2^32 trims two digits", MakeFGInt({5, 0, 1}), k2to32, MakeFGInt({k2to30}), 5},
        {"by 1", MakeFGInt({kM, kM}), 1, MakeFGInt({kM, kM}), 0},
        {"zero by 10^9", MakeFGInt({0}), 1000000000, MakeFGInt({0}), 0},
    };
    for (const ShortDivisionCase& c : cases) {
        TFGInt value = c.dividend;
        // -1 is not a possible remainder, so a call that fails to write its output is caught.
        std::int64_t remainder = -1;
        FGIntDivideBySmall(value, c.divisor, remainder);
        EXPECT_EQ(Describe(value), Describe(c.quotient)) << c.name;
        EXPECT_EQ(value.Digits.size(), c.quotient.Digits.size()) << c.name;
        EXPECT_EQ(remainder, c.remainder) << c.name;

        remainder = -1;
        FGIntRemainderBySmall(c.dividend, c.divisor, remainder);
        EXPECT_EQ(remainder, c.remainder) << c.name << " (remainder only)";
    }
}

TEST(Digits, DivisorOutsideOneTo2To32IsADomainError) {
    for (const std::int64_t divisor : {std::int64_t{0}, std::int64_t{-3}, k2to32 + 1}) {
        TFGInt value = MakeFGInt({7, 1});
        std::int64_t remainder = 0;
        EXPECT_TRUE(ThrowsNaming<std::domain_error>(
            [&] { FGIntDivideBySmall(value, divisor, remainder); }, "FGIntDivideBySmall"))
            << "divisor " << divisor;
        // The range check has to come before the first write: a rejected divisor leaves the
        // operand as it was, and the next call uses the same value.
        EXPECT_EQ(Describe(value), Describe(MakeFGInt({7, 1})));
        EXPECT_TRUE(ThrowsNaming<std::domain_error>(
            [&] { FGIntRemainderBySmall(value, divisor, remainder); }, "FGIntRemainderBySmall"))
            << "divisor " << divisor;
    }
}

TEST(Digits, FactorOutsideZeroTo2To32IsADomainError) {
    // 0 is not in this list because it is a valid factor, unlike a zero divisor.
    for (const std::int64_t factor : {std::int64_t{-1}, k2to32 + 1}) {
        TFGInt value = MakeFGInt({7, 1});
        EXPECT_TRUE(
            ThrowsNaming<std::domain_error>([&] { FGIntScaleBy(value, factor); }, "FGIntScaleBy"))
            << "factor " << factor;
        EXPECT_EQ(Describe(value), Describe(MakeFGInt({7, 1})));
    }
}

// Divisors and factors: the small ones the unit uses, powers of two, 10^9, and the range ends.
std::int64_t NextSmall(std::mt19937_64& engine, std::int64_t lowest) {
    static const std::vector<std::int64_t> notable = {
        1, 2, 3, 7, 9973, 1000000000, k2to30, kM, k2to31, k2to31 + 1, k2to32 - 1, k2to32};
    // About one draw in three takes a listed value; a uniform draw over a range of 2^32 would
    // almost never hit a range end or a power of two.
    if (engine() % 3 == 0) {
        const std::int64_t k = notable[engine() % notable.size()];
        return k < lowest ? lowest : k;
    }
    return std::uniform_int_distribution<std::int64_t>(lowest, k2to32)(engine);
}

TEST(Digits, AgreesWithGmpOnRandomOperands) {
    OperandSource source(TestSeed());
    for (int round = 0; round < 3000; ++round) {
        const TFGInt x = source.Next(100);
        const mpz_class magnitude = abs(ToMpz(x));
        // The sign is read from Signum because GMP has no negative zero. For the same reason the
        // checks below pass x.Signum as the sign a zero result must carry: -1 divided by 2 has to
        // come out as negative zero.
        const mpz_class sign = x.Signum == fsNegative ? -1 : 1;
        SCOPED_TRACE(Describe(x));

        const std::int64_t divisor = NextSmall(source.Engine(), 1);
        const mpz_class d(std::to_string(divisor));
        TFGInt quotient = x;
        std::int64_t remainder = -1;
        FGIntDivideBySmall(quotient, divisor, remainder);
        EXPECT_TRUE(HoldsValue(quotient, sign * (magnitude / d), x.Signum))
            << "divided by " << divisor;
        EXPECT_EQ(mpz_class(std::to_string(remainder)), magnitude % d) << "divided by " << divisor;
        std::int64_t alone = -1;
        FGIntRemainderBySmall(x, divisor, alone);
        EXPECT_EQ(alone, remainder);

        const std::int64_t factor = NextSmall(source.Engine(), 0);
        TFGInt scaled = x;
        FGIntScaleBy(scaled, factor);
        const mpz_class product = magnitude * mpz_class(std::to_string(factor));
        // Factors from 1 to 2^31 keep the result in normal form. Above that the top element may
        // exceed 31 bits, and 0 keeps the old count over zero digits.
        if (factor >= 1 && factor <= k2to31) {
            EXPECT_TRUE(HoldsValue(scaled, sign * product, x.Signum)) << "scaled by " << factor;
        } else {  // outside the normal form by design: compare the raw sum of the elements
            EXPECT_EQ(MagnitudeOfAnyDigits(scaled), product) << "scaled by " << factor;
            EXPECT_EQ(scaled.Digits.size(), static_cast<std::size_t>(scaled.Digits[0]) + 1);
            EXPECT_EQ(scaled.Signum, x.Signum);
        }

        TFGInt halved = x;
        FGIntHalve(halved);
        // Shifting the magnitude and then applying the sign truncates towards zero: -3 gives -1,
        // where GMP's shift of the signed value would floor to -2.
        EXPECT_TRUE(HoldsValue(halved, sign * (magnitude >> 1), x.Signum)) << "halved";

        TFGInt dropped = x;
        FGIntDropLowDigit(dropped);
        EXPECT_TRUE(HoldsValue(dropped, sign * (magnitude >> 31), x.Signum)) << "low digit dropped";

        if (magnitude != 0) {  // pushing below zero leaves the normal form, see the shape table
            TFGInt pushed = x;
            FGIntPushLowDigit(pushed);
            EXPECT_TRUE(HoldsValue(pushed, sign * (magnitude << 31), x.Signum))
                << "low digit pushed";
        }
        // Ends after the first failing round, so the log shows one operand rather than thousands.
        if (HasFailure()) break;
    }
}

}  // namespace
