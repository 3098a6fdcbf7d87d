// Greatest common divisor and modular inverse: the sign rules, the result left alone when no
// inverse exists, and agreement with GMP's mpz_gcd and mpz_invert on random operands.
#include <stdexcept>
#include <string>
#include <vector>

#include "FGIntTesting.h"

namespace {

// A value from decimal text; "-0" is a negative zero.
TFGInt Num(const std::string& text) {
    // mpz_class has no negative zero and reads "-0" as plain 0, so the sign has to be passed to
    // FromMpz separately.
    return text == "-0" ? FromMpz(0, fsNegative) : FromMpz(mpz_class(text));
}

// Success when value holds the number of text, "-0" asking for a negative zero.
::testing::AssertionResult Holds(const TFGInt& value, const std::string& text) {
    return text == "-0" ? HoldsValue(value, 0, fsNegative) : HoldsValue(value, mpz_class(text));
}

// A written result that no operation here would produce, to see that it stays untouched.
TFGInt Sentinel() { return MakeFGInt({7, 0, 9}, fsNegative); }

// Compares the stored digits and sign with a fresh Sentinel, not the numeric value, so a result
// that was cleared or partly written is caught too.
bool Untouched(const TFGInt& result) {
    const TFGInt sentinel = Sentinel();
    return result.Digits == sentinel.Digits && result.Signum == sentinel.Signum;
}

// Operands are text so that a row can hold numbers beyond 64 bits and "-0". For the inverse, b is
// the modulus; expected stays empty, and unread, in the tables whose calls must write no result.
struct TextCase {
    const char* name;
    const char* a;
    const char* b;
    const char* expected;
};

TEST(GreatestCommonDivisor, SignRules) {
    const Deadline deadline(30, "Euclid's steps");
    // The sign tells how the gcd was reached. For -12 and 18 the magnitudes give 18 mod 12 = 6,
    // then 12 mod 6 = 0, so a remainder is the answer and it is positive; 18 and -6 divide at
    // once, and the operand -6 itself comes back.
    const TextCase cases[] = {
        {"zero and zero: a is copied", "0", "0", "0"},
        {"negative zero and zero: a is copied", "-0", "0", "-0"},
        {"zero and negative zero: a is copied", "0", "-0", "0"},
        {"x and zero: x with its sign", "-5", "0", "-5"},
        {"zero and x: x with its sign", "0", "-5", "-5"},
        {"x and x: x", "42", "42", "42"},
        {"equal magnitudes: a", "-42", "42", "-42"},
        {"equal magnitudes, other order: a", "42", "-42", "42"},
        {"12 and 18", "12", "18", "6"},
        {"-12 and 18: last remainder, positive", "-12", "18", "6"},
        {"-18 and 12: last remainder, positive", "-18", "12", "6"},
        {"18 and -6: b divides a, b with its sign", "18", "-6", "-6"},
        {"-6 and 18: a divides b, a with its sign", "-6", "18", "-6"},
        {"coprime", "35", "-64", "1"},
        {"three digits sharing 2^62", "13835058055282163712", "23058430092136939520",
         "4611686018427387904"},
        {"consecutive Fibonacci numbers: the longest chain", "354224848179261915075",
         "218922995834555169026", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFGInt result = Sentinel();  // previous digits are discarded
        FGIntGreatestCommonDivisor(Num(c.a), Num(c.b), result);
        EXPECT_TRUE(Holds(result, c.expected));
    }
}

// The gcd as this unit defines it: a when |a| = |b|; the other operand when the smaller one is
// zero; the smaller operand with its sign when it divides the other; else the positive gcd.
mpz_class ExpectedGcd(const mpz_class& a, const mpz_class& b) {
    // Has to come before the divisibility test: for -42 and 42 that test would pick b and return
    // 42, where a = -42 is expected. It also settles two zeros.
    if (abs(a) == abs(b)) return a;
    const bool aSmaller = abs(a) < abs(b);
    const mpz_class& smaller = aSmaller ? a : b;
    const mpz_class& larger = aSmaller ? b : a;
    // Without this line -5 and 0 would fall through to GMP's gcd, since 0 divides no other number,
    // and the sign would be lost: 5 instead of -5.
    if (smaller == 0) return larger;
    if (mpz_divisible_p(larger.get_mpz_t(), smaller.get_mpz_t())) return smaller;
    return gcd(a, b);
}

TEST(GreatestCommonDivisor, AgreesWithGmp) {
    const Deadline deadline(30, "Euclid's steps");
    OperandSource source(TestSeed());
    for (int trial = 0; trial < 600; ++trial) {
        // A multiple of 8 is also a multiple of 4, so the long operands take the default branch
        // below and are used as drawn. The two shaped families start from the limit of 12 digits,
        // with a limit of 12 / 2 + 1 = 7 for the factor.
        const int maxDigits = trial % 8 == 0 ? 133 : 12;  // up to ~4096 bits now and then
        mpz_class a = ToMpz(source.Next(maxDigits));
        mpz_class b = ToMpz(source.Next(maxDigits));
        switch (trial % 4) {
        case 1: {  // a common factor
            const mpz_class factor = ToMpz(source.Next(maxDigits / 2 + 1, false));
            a *= factor;
            b *= factor;
            break;
        }
        case 2:  // one operand divides the other
            // A multiplier of 0, 1 or -1 turns this into the zero or equal-magnitude case, which
            // ExpectedGcd decides before it tests divisibility.
            a = b * ToMpz(source.Next(maxDigits / 2 + 1));
            break;
        default: break;
        }
        SCOPED_TRACE("a = " + a.get_str() + ", b = " + b.get_str());
        TFGInt result;
        FGIntGreatestCommonDivisor(FromMpz(a), FromMpz(b), result);
        EXPECT_TRUE(HoldsValue(result, ExpectedGcd(a, b)));
    }
}

TEST(InverseMod, WorkedCases) {
    const Deadline deadline(30, "Euclid's steps");
    // Each expected value lies in 0 to |m| - 1, whatever the signs of a and m. For -3 mod 7, -3 is
    // congruent to 4 and 4 * 2 = 8 = 7 + 1, so the inverse is 2. Modulo 1 the range leaves just 0.
    const TextCase cases[] = {
        {"3 mod 7", "3", "7", "5"},
        {"7 mod 5: a above m, first quotient 0", "7", "5", "3"},
        {"1 mod 2", "1", "2", "1"},
        {"1 mod 2^31", "1", "2147483648", "1"},
        {"1 mod a five-digit m", "1", "1427247692705959881058285969449495136382746771", "1"},
        {"negative a", "-3", "7", "2"},
        {"a of more digits than m", "1000000000000000000000", "7", "6"},
        {"-1: its own inverse", "-1", "7", "6"},
        {"-1 mod a four-digit m", "-1", "49039857307708443467467104868809893875799651910360403183",
         "49039857307708443467467104868809893875799651910360403182"},
        {"2^31 - 1 mod 2^31: its own inverse", "2147483647", "2147483648", "2147483647"},
        {"any a mod 1 is 0", "3", "1", "0"},
        {"1 mod 1 is 0 too, though Euclid's coefficient is 1", "1", "1", "0"},
        {"-1 mod -1", "-1", "-1", "0"},
        {"3 mod -7: a negative modulus acts as its magnitude", "3", "-7", "5"},
        {"-3 mod -7", "-3", "-7", "2"},
        {"-1 mod -7", "-1", "-7", "6"},
        {"1 mod -2", "1", "-2", "1"},
        {"odd a mod -2^64", "12345678901234567891", "-18446744073709551616",
         "11452094450101509467"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the sentinel makes a call that wrongly reports no inverse, and so writes
        // nothing, fail the check.
        TFGInt result = Sentinel();
        FGIntInverseMod(Num(c.a), Num(c.b), result);
        EXPECT_TRUE(Holds(result, c.expected));
    }
}

TEST(InverseMod, NoInverseLeavesResultUntouched) {
    const Deadline deadline(30, "Euclid's steps");
    // No operand pair here has gcd 1: the gcds are 2, 3, 5, 0, 5 and 2^64. The call must return
    // quietly, without an exception, and leave result as it was.
    const TextCase cases[] = {
        {"2 mod 4", "2", "4", ""},
        {"6 mod 9", "6", "9", ""},
        {"0 mod 5", "0", "5", ""},
        {"0 mod 0", "0", "0", ""},
        {"5 mod 0: gcd 5", "5", "0", ""},
        {"3 * 2^64 mod 5 * 2^64", "55340232221128654848", "92233720368547758080", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFGInt result = Sentinel();
        FGIntInverseMod(Num(c.a), Num(c.b), result);
        EXPECT_TRUE(Untouched(result)) << Describe(result);
    }
}

TEST(InverseMod, ZeroModuloOneIsRejected) {
    const Deadline deadline(30, "Euclid's steps");
    // The gcd of 0 and 1 is 1, so this is not the quiet case of a missing inverse. It also differs
    // from 1 mod 1 and 3 mod 1, which give 0 in the worked cases.
    const TextCase cases[] = {
        {"0 mod 1", "0", "1", ""},
        {"0 mod -1", "0", "-1", ""},
        {"negative zero mod 1", "-0", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFGInt result = Sentinel();
        EXPECT_TRUE(ThrowsNaming<std::domain_error>(
            [&] { FGIntInverseMod(Num(c.a), Num(c.b), result); }, "FGIntInverseMod"));
        EXPECT_TRUE(Untouched(result));
    }
}

// Only 1 and -1 are coprime to 0; Euclid's coefficient would then be reduced modulo 0.
TEST(InverseMod, OneModuloZeroIsRejected) {
    for (const char* a : {"1", "-1"}) {
        SCOPED_TRACE(a);
        TFGInt result = Sentinel();
        // The name expected is that of the remainder routine, which pins the failure to the
        // reduction; an earlier check that throws under another name would break this test.
        EXPECT_TRUE(ThrowsNaming<std::domain_error>(
            [&] { FGIntInverseMod(Num(a), Num("0"), result); }, "FGIntRemainder"));
        // The throw comes late, so this also shows that no unreduced coefficient was put into
        // result beforehand.
        EXPECT_TRUE(Untouched(result));
    }
}

// The Montgomery constant's case: an odd value modulo 2^L. Checked by the defining property.
TEST(InverseMod, OddValueModuloPowerOfTwo) {
    const Deadline deadline(30, "Euclid's steps");
    OperandSource source(TestSeed());
    // The lengths crowd around multiples of 31, the bits of one digit, where 2^L moves into a new
    // digit.
    for (const unsigned long L :
         {1ul, 2ul, 3ul, 30ul, 31ul, 32ul, 61ul, 62ul, 63ul, 93ul, 124ul, 1000ul, 4096ul}) {
        const mpz_class modulus = Power2(L);
        const mpz_class random = ToMpz(source.Next(static_cast<int>(L / 31 + 1), false)) % modulus;
        // modulus - 1 is its own inverse, as (m - 1)^2 = m(m - 2) + 1. Setting the low bit of
        // random keeps it below the modulus, because 2^L - 1 is already odd. For L = 1 all three
        // values are 1.
        for (const mpz_class& a : {mpz_class(1), mpz_class(modulus - 1), mpz_class(random | 1)}) {
            SCOPED_TRACE("L = " + std::to_string(L) + ", a = " + a.get_str());
            TFGInt result;
            FGIntInverseMod(FromMpz(a), FromMpz(modulus), result);
            // Stops the test here, since converting a malformed result would make the checks below
            // meaningless.
            ASSERT_TRUE(IsNormalForm(result));
            const mpz_class inverse = ToMpz(result);
            // The product check alone would also accept inverse + modulus, so the range is tested
            // separately.
            EXPECT_TRUE(inverse >= 1 && inverse < modulus && mpz_odd_p(inverse.get_mpz_t()));
            EXPECT_EQ(a * inverse % modulus, 1);
        }
    }
}

TEST(InverseMod, AgreesWithGmp) {
    const Deadline deadline(30, "Euclid's steps");
    OperandSource source(TestSeed());
    for (int trial = 0; trial < 300; ++trial) {
        const int maxDigits = trial % 10 == 0 ? 133 : 10;
        const mpz_class a = ToMpz(source.Next(maxDigits));
        mpz_class m = ToMpz(source.Next(maxDigits));  // either sign
        // Moves 0, 1 and -1 to 2, 3 and -3, because moduli 0 and 1 have rules of their own, tested
        // above.
        if (abs(m) < 2) m += sgn(m) < 0 ? -2 : 2;
        SCOPED_TRACE("a = " + a.get_str() + ", m = " + m.get_str());
        TFGInt result = Sentinel();
        FGIntInverseMod(FromMpz(a), FromMpz(m), result);
        mpz_class inverse;
        // A return of 0 means that no inverse exists; the value in inverse is then undefined and
        // must not be read.
        if (mpz_invert(inverse.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) != 0)
            EXPECT_TRUE(HoldsValue(result, inverse));
        else
            EXPECT_TRUE(Untouched(result)) << Describe(result);
    }
}

}  // namespace
