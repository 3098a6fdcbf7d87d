// Decimal and binary text: the reader's tolerance and its strict chunks, the writers' exact
// texts, the chunk-array division, and round trips against GMP's texts.
#include <stdexcept>
#include <string>
#include <vector>

#include "FGInt.h"
#include "FGIntTesting.h"

namespace {

// The largest digit in base 2^31: 2147483647 is stored as the one digit kM, while 2147483648 needs
// the two digits {0, 1}, least significant first.
constexpr std::int64_t kM = kDigitMask;

struct ReadCase {
    const char* name;
    std::string text;
    TFGInt expected;  // exactly: digits, count, array length, sign
};

// After the leading junk and one optional minus, the text is cut into nine-digit chunks from its
// right end, so "1234567890" becomes "1" and "234567890". A minus is kept on a zero value, which
// makes "-0" differ from "0".
TEST(DecimalText, ReaderSkipsJunkTakesOneMinusAndIgnoresLeadingZeros) {
    const std::vector<ReadCase> cases = {
        {"zero", "0", MakeFGInt({0})},
        {"minus zero is a negative zero", "-0", MakeFGInt({0}, fsNegative)},
        {"minus zeros are a negative zero", "-000", MakeFGInt({0}, fsNegative)},
        {"leading zeros", "000123", MakeFGInt({123})},
        {"leading letters", "abc123", MakeFGInt({123})},
        {"leading blanks then minus", "  -45", MakeFGInt({45}, fsNegative)},
        {"a plus is junk", "+7", MakeFGInt({7})},
        {"junk before minus", "x-5", MakeFGInt({5}, fsNegative)},
        {"ten digits, two chunks, one digit", "1234567890", MakeFGInt({1234567890})},
        {"2^31 takes two digits", "2147483648", MakeFGInt({0, 1})},
        {"2^31 - 1 fits one digit", "-2147483647", MakeFGInt({kM}, fsNegative)},
        {"eighteen nines, two full chunks", "999999999999999999",
         MakeFGInt({660865023, 465661287})},
        {"leading zeros across chunk borders", "-0000000000000000001", MakeFGInt({1}, fsNegative)},
    };
    for (const ReadCase& c : cases) {
        TFGInt value = MakeFGInt({1, 2, 3, 4}, fsNegative);  // previous digits must not survive
        FGIntFromDecimalText(c.text, value);
        EXPECT_EQ(Describe(value), Describe(c.expected)) << c.name << ": «" << c.text << "»";
        // The count lives in Digits[0] and the digits follow it, so the array length is checked
        // apart from the value to catch slots left over from the four-digit start.
        EXPECT_EQ(value.Digits.size(), c.expected.Digits.size()) << c.name;
    }
}

// The message quotes the chunk that was refused, which need not be the whole text.
struct BadTextCase {
    const char* name;
    std::string text;
    std::string message;
};

// Cutting from the right decides which characters share a chunk: "10x1234567" gives "0x1234567"
// and "1", and "1$000000000" gives nine good zeros and "1$". Ordinary integer conversions accept a
// leading blank or sign, so those cases hold the reader to digits alone.
TEST(DecimalText, ReaderRejectsEveryChunkThatIsNotOneToNineDigits) {
    const std::vector<BadTextCase> cases = {
        {"a lone letter", "x", "'x' is not a valid integer value"},
        {"a lone minus leaves the empty chunk", "-", "'' is not a valid integer value"},
        {"the empty text", "", "'' is not a valid integer value"},
        {"a trailing blank", "12 ", "'12 ' is not a valid integer value"},
        {"a letter inside", "12a45", "'12a45' is not a valid integer value"},
        {"a second minus", "--5", "'-5' is not a valid integer value"},
        {"a blank at a chunk's start", "1 12345678", "' 12345678' is not a valid integer value"},
        {"a sign at a chunk's start", "1-12345678", "'-12345678' is not a valid integer value"},
        {"a plus at a chunk's start", "1+12345678", "'+12345678' is not a valid integer value"},
        {"a hexadecimal prefix in a chunk", "10x1234567",
         "'0x1234567' is not a valid integer value"},
        {"a bad top chunk over good ones", "1$000000000", "'1$' is not a valid integer value"},
    };
    for (const BadTextCase& c : cases) {
        TFGInt value = MakeFGInt({42});
        try {
            FGIntFromDecimalText(c.text, value);
            // Reached when no exception was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.name << ": «" << c.text << "» was read as " << Describe(value);
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        // Checked after the throw, so the reader must not touch its output until all chunks have
        // been accepted.
        EXPECT_EQ(Describe(value), Describe(MakeFGInt({42})))
            << c.name << ": a failed read leaves the value";
    }
}

// The two texts differ in sign handling: decimal keeps the minus, even for negative zero, and
// binary drops it.
struct WriteCase {
    const char* name;
    TFGInt value;
    std::string decimal;
    std::string binary;
};

// Groups below the top one must be padded to nine digits: 10^9 is the groups 1 and 0, and would
// come out as "10" without padding. The two-digit zero {0, 0} checks that an untrimmed value still
// prints a single "0".
TEST(Text, WritersGiveExactTexts) {
    const std::string twoTo31 = "1" + std::string(31, '0');
    const std::vector<WriteCase> cases = {
        {"zero", MakeFGInt({0}), "0", "0"},
        {"negative zero", MakeFGInt({0}, fsNegative), "-0", "0"},
        {"five", MakeFGInt({5}), "5", "101"},
        {"minus five: binary has no sign", MakeFGInt({5}, fsNegative), "-5", "101"},
        {"10^9 pads its lower group", MakeFGInt({1000000000}), "1000000000",
         "111011100110101100101000000000"},
        {"10^18 pads two groups", MakeFGInt({660865024, 465661287}), "1000000000000000000",
         "110111100000101101101011001110100111011001000000000000000000"},
        {"2^31", MakeFGInt({0, 1}), "2147483648", twoTo31},
        {"zero pushed below: two zero digits", MakeFGInt({0, 0}), "0", "0"},
    };
    for (const WriteCase& c : cases) {
        const TFGInt before = c.value;
        // Old content in the output string shows whether a writer replaces it or appends to it.
        std::string text = "stale";
        FGIntToDecimalText(c.value, text);
        EXPECT_EQ(text, c.decimal) << c.name;
        text = "stale";
        FGIntToBinaryText(c.value, text);
        EXPECT_EQ(text, c.binary) << c.name;
        EXPECT_EQ(Describe(c.value), Describe(before)) << c.name << ": the value is not changed";
    }
}

// Unlike the decimal reader, this one has no sign and rejects nothing here. Bits are grouped by 31
// from the right: "000" and 32 ones split into "0001" and 31 ones, giving {kM, 1}.
TEST(BinaryText, ReaderTakesOnesAsBitsAndEverythingElseAsZeros) {
    const std::vector<ReadCase> cases = {
        {"zeros", "0000", MakeFGInt({0})},
        {"five", "101", MakeFGInt({5})},
        {"a 2 is a zero bit", "12", MakeFGInt({2})},
        {"2^31", "1" + std::string(31, '0'), MakeFGInt({0, 1})},
        {"31 ones fill one digit", std::string(31, '1'), MakeFGInt({kM})},
        {"leading zeros over two digits", "000" + std::string(32, '1'), MakeFGInt({kM, 1})},
        {"the empty text is zero", "", MakeFGInt({0})},
        {"a leading junk bit over a whole zero digit is trimmed", "x" + std::string(31, '0'),
         MakeFGInt({0})},
        {"junk above a one keeps the one's digit", "ab1" + std::string(31, '0'), MakeFGInt({0, 1})},
    };
    for (const ReadCase& c : cases) {
        // Five digits are more than any expected result has, so the array has to shrink in each
        // case.
        TFGInt value =
            MakeFGInt({7, 7, 7, 7, 7}, fsNegative);  // previous digits and sign must not survive
        FGIntFromBinaryText(c.text, value);
        EXPECT_EQ(Describe(value), Describe(c.expected)) << c.name << ": «" << c.text << "»";
        EXPECT_EQ(value.Digits.size(), c.expected.Digits.size()) << c.name;
    }
}

TEST(DecimalChunks, DivModHalvesAndTrimsTheChunkArray) {
    // 1234567890 as chunks, least significant first.
    TFGInt chunks = MakeFGInt({234567890, 1});
    // No remainder can be -1, so a call that fails to set it is noticed.
    std::int64_t remainder = -1;
    // Division runs from the top chunk down: 1 / 2 leaves 0, remainder 1, then 1234567890 / 2
    // leaves 617283945, remainder 0. The zero top chunk is dropped, leaving the count slot and one
    // chunk.
    DecimalChunksDivMod(chunks, 2, remainder);
    EXPECT_EQ(Describe(chunks), Describe(MakeFGInt({617283945})));
    EXPECT_EQ(chunks.Digits.size(), 2u);
    EXPECT_EQ(remainder, 0);

    // 10^18 + 1 by 3: the chunk below the top one is not trimmed.
    chunks = MakeFGInt({1, 0, 1});
    // The chunks go 1 / 3 = 0 remainder 1, 1000000000 / 3 = 333333333 remainder 1, and 1000000001
    // / 3 = 333333333 remainder 2.
    DecimalChunksDivMod(chunks, 3, remainder);
    EXPECT_EQ(Describe(chunks), Describe(MakeFGInt({333333333, 333333333})));
    EXPECT_EQ(remainder, 2);

    EXPECT_THROW(DecimalChunksDivMod(chunks, 0, remainder), std::domain_error);
}

// Random chunk arrays against GMP: each chunk below 10^9, the top one non-zero.
TEST(DecimalChunks, DivModAgreesWithGmp) {
    std::mt19937_64 engine(TestSeed());
    std::uniform_int_distribution<std::int64_t> chunk(0, 999999999);
    const mpz_class base(1000000000);
    for (int round = 0; round < 500; ++round) {
        const int count = 1 + static_cast<int>(engine() % 40);
        TFGInt chunks;
        chunks.Digits.assign(static_cast<std::size_t>(count) + 1, 0);
        chunks.Digits[0] = count;
        mpz_class number = 0;
        for (int i = count; i >= 1; --i) {
            // The modulo and the added 1 keep the top chunk within 1 to 999999999, so the count is
            // exact from the start.
            chunks.Digits[i] = (i == count) ? 1 + chunk(engine) % 999999999 : chunk(engine);
            // Built from the top chunk down, hence the descending loop. The cast picks a type
            // mpz_class accepts, and a chunk below 10^9 fits even a 32-bit long.
            number = number * base + static_cast<long>(chunks.Digits[i]);
        }
        // Divisors run from 1 to 2^32. At the upper end a remainder times 10^9 plus a chunk stays
        // below 2^32 * 10^9, about 4.3 * 10^18, which still fits a signed 64-bit integer.
        const std::int64_t divisor =
            1 + static_cast<std::int64_t>(engine() % (std::uint64_t{1} << 32));
        std::int64_t remainder = -1;
        DecimalChunksDivMod(chunks, divisor, remainder);
        EXPECT_EQ(remainder, number % divisor);
        mpz_class quotient = 0;
        for (std::int64_t i = chunks.Digits[0]; i >= 1; --i)
            quotient = quotient * base + static_cast<long>(chunks.Digits[i]);
        EXPECT_EQ(quotient, number / divisor);
        EXPECT_EQ(chunks.Digits.size(), static_cast<std::size_t>(chunks.Digits[0]) + 1);
        // A zero quotient keeps one zero chunk. A divisor above 10^9 can clear two top chunks in
        // one pass: 10^18 by 2^32 yields 0, 0, 232830643, so trimming cannot stop after one.
        EXPECT_TRUE(chunks.Digits[0] == 1 || chunks.Digits[chunks.Digits[0]] != 0)
            << "untrimmed top chunk";
        if (HasFailure()) break;
    }
}

// Round trips over 1 to 120 digits (up to ~1100 decimal digits): each writer's text equals GMP's,
// and reading it back (with junk and leading zeros in front) gives the value again.
TEST(Text, RoundTripsAgreeWithGmp) {
    OperandSource source(TestSeed());
    for (int round = 0; round < 250; ++round) {
        const TFGInt x = source.Next(120);
        const mpz_class expected = ToMpz(x);
        const mpz_class magnitude = abs(expected);
        SCOPED_TRACE(Describe(x));

        std::string decimal;
        FGIntToDecimalText(x, decimal);
        // Taken from Signum and not from the GMP number, which has no negative zero, whereas the
        // writer gives "-0" for one.
        const std::string sign = x.Signum == fsNegative ? "-" : "";
        EXPECT_EQ(decimal, sign + magnitude.get_str());
        TFGInt read;
        FGIntFromDecimalText(decimal, read);
        EXPECT_TRUE(HoldsValue(read, expected, x.Signum));
        // Up to 19 zeros in front add as many as two whole zero chunks, which must not survive as
        // leading digits.
        FGIntFromDecimalText(" +" + sign + std::string(round % 20, '0') + magnitude.get_str(),
                             read);
        EXPECT_TRUE(HoldsValue(read, expected, x.Signum)) << "with junk and leading zeros";

        std::string binary;
        FGIntToBinaryText(x, binary);
        EXPECT_EQ(binary, magnitude.get_str(2));
        // Up to 39 zeros exceed one 31-bit digit, so some rounds put a whole zero digit on top
        // that has to be trimmed.
        FGIntFromBinaryText(std::string(round % 40, '0') + binary, read);
        // Compared with the magnitude because the binary text has lost the sign; a minus left in
        // the reused value from the decimal read must be cleared.
        EXPECT_TRUE(HoldsValue(read, magnitude)) << "binary read back";
        if (HasFailure()) break;
    }
}

}  // namespace
