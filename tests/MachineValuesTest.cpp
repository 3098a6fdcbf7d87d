// The unit's small predicates and its conversions to and from machine words, bytes and powers
// of two, against GMP.
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "FGIntTesting.h"

namespace {

// Goes through the unit's own decimal parser rather than GMP, so a table can spell "-0", a sign on
// zero that mpz_class cannot hold.
TFGInt Num(const char* text) {
    TFGInt value;
    FGIntFromDecimalText(text, value);
    return value;
}

TEST(MachineValues, WordsAndBytesAgreeWithGmp) {
    std::mt19937_64 engine(TestSeed());
    for (int i = 0; i < 2000; ++i) {
        // The shift by 0 to 63 bits moves the top bit about, so lengths that are not whole bytes
        // or words occur too.
        const mpz_class value = RandomLimbValue(engine, 1 + i % 6) >> (i % 64);
        std::vector<std::uint8_t> bytes;
        FGIntToBigEndianBytes(FromMpz(value), bytes);
        // Bits rounded up to bytes: 9 bits need (9 + 7) / 8 = 2. For zero mpz_sizeinbase returns
        // 1, so the buffer still has one byte.
        std::vector<std::uint8_t> expected((mpz_sizeinbase(value.get_mpz_t(), 2) + 7) / 8);
        std::size_t written = 0;
        mpz_export(expected.data(), &written, 1, 1, 1, 0, value.get_mpz_t());
        expected.resize(written);
        // mpz_export writes nothing for zero, while the unit gives zero as a single 0 byte.
        if (expected.empty()) expected.push_back(0);
        EXPECT_EQ(bytes, expected) << value;
        TFGInt back;
        FGIntFromBigEndianBytes(bytes, back);
        EXPECT_TRUE(HoldsValue(back, value));

        // Starting from 7 rather than 0 shows up a conversion that reports success for zero
        // without writing the word.
        std::uint64_t word = 7;
        const bool fits = value < Power2(64);
        EXPECT_EQ(FGIntToUInt64(FromMpz(value), word), fits) << value;
        if (fits) {
            // The word goes through text because unsigned long, the widest unsigned type mpz_class
            // takes, need not have 64 bits.
            EXPECT_EQ(mpz_class(std::to_string(word)), value);
            TFGInt fromWord;
            FGIntFromUInt64(word, fromWord);
            EXPECT_TRUE(HoldsValue(fromWord, value));
        }
    }
    // The boundary itself: 2^64 - 1 is the largest value that fits, 2^64 the first that does not.
    std::uint64_t word = 0;
    EXPECT_TRUE(FGIntToUInt64(FromMpz(Power2(64) - 1), word));
    EXPECT_EQ(word, ~std::uint64_t{0});
    EXPECT_FALSE(FGIntToUInt64(FromMpz(Power2(64)), word));
    TFGInt value;
    FGIntFromBigEndianBytes({}, value);
    EXPECT_TRUE(HoldsValue(value, 0));
    FGIntFromBigEndianBytes({0, 0, 1, 0}, value);
    EXPECT_TRUE(HoldsValue(value, 256));
}

TEST(MachineValues, PredicatesLookAtTheMagnitude) {
    // Digits are in base 2^31, so the low digit alone would mislead: 2^31 has the digits 0, 1 and
    // is not zero, 2^31 + 1 has 1, 1 and is not one.
    const struct {
        const char* name;
        const char* text;
        bool zero, one, odd;
    } cases[] = {
        {"zero", "0", true, false, false},
        {"negative zero", "-0", true, false, false},
        {"one", "1", false, true, true},
        {"minus one", "-1", false, true, true},
        {"two", "2", false, false, false},
        {"2^31 + 1, two digits", "2147483649", false, false, true},
        {"2^31, two digits", "2147483648", false, false, false},
        {"-(2^62 + 1)", "-4611686018427387905", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TFGInt x = Num(c.text);
        EXPECT_EQ(FGIntIsZero(x), c.zero);
        EXPECT_EQ(FGIntIsOne(x), c.one);
        EXPECT_EQ(FGIntIsOdd(x), c.odd);
    }
}

TEST(MachineValues, WordsAndPowersOfTwoAgreeWithGmp) {
    std::mt19937_64 engine(TestSeed());
    for (int i = 0; i < 500; ++i) {
        const mpz_class value = RandomLimbValue(engine, 1 + i % 9) >> (i % 64);
        std::vector<std::uint64_t> words;
        FGIntToUInt64Words(FromMpz(value), words);
        std::vector<std::uint64_t> expected((mpz_sizeinbase(value.get_mpz_t(), 2) + 63) / 64);
        std::size_t written = 0;
        // Order -1 puts the least significant word first, and endian 0 keeps the host's byte order
        // within a word, so the result compares directly with native integers.
        mpz_export(expected.data(), &written, -1, sizeof(std::uint64_t), 0, 0, value.get_mpz_t());
        expected.resize(written);
        if (expected.empty()) expected.push_back(0);
        EXPECT_EQ(words, expected) << value;
    }
    // The counts lie around the digit edges 31 and 62 and the word edge 64; 2^31 is the first
    // power to need a second digit.
    for (const std::int64_t bits : {0, 1, 30, 31, 32, 61, 62, 63, 64, 93, 1000}) {
        SCOPED_TRACE(bits);
        TFGInt power;
        FGIntPowerOfTwo(bits, power);
        EXPECT_TRUE(HoldsValue(power, Power2(static_cast<unsigned long>(bits))));
        // 2^n is a one followed by n zeros, hence n + 1 bits; 2^0 = 1 has one.
        EXPECT_EQ(FGIntBitLength(power), bits + 1);
    }
    TFGInt power = Num("5");
    EXPECT_TRUE(
        ThrowsNaming<std::domain_error>([&] { FGIntPowerOfTwo(-1, power); }, "FGIntPowerOfTwo"));
}

TEST(MachineValues, RoundedQuotientsRoundAsAsked) {
    // Rounding up differs from rounding down only when a remainder is left: 13 / 4 gives 3 or 4,
    // 12 / 4 gives 3 both times. In the last row the step from 2^32 - 1 to 2^32 crosses a digit:
    // low digit first, 2^31 - 1, 1 becomes 0, 2.
    const struct {
        const char* name;
        const char* a;
        const char* b;
        const char* down;
        const char* up;
    } cases[] = {
        {"exact", "12", "4", "3", "3"},
        {"with a remainder", "13", "4", "3", "4"},
        {"zero", "0", "7", "0", "0"},
        {"below the divisor", "3", "7", "0", "1"},
        {"2^64 - 1 by 2^32", "18446744073709551615", "4294967296", "4294967295", "4294967296"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFGInt q;
        FGIntRoundedQuotient(Num(c.a), Num(c.b), false, q);
        EXPECT_TRUE(HoldsValue(q, mpz_class(c.down)));
        // q still holds the quotient rounded down, so this call must replace an old value as well.
        FGIntRoundedQuotient(Num(c.a), Num(c.b), true, q);
        EXPECT_TRUE(HoldsValue(q, mpz_class(c.up)));
    }
}

}  // namespace
