// Numbers drawn from explicit random bits: in range, every value of a small range met, and the
// unit's conversions between values, machine words and bytes against GMP.
#include <random>
#include <set>
#include <vector>

#include "FGIntTesting.h"
#include "RandomBits.h"

namespace {

class EngineBits : public TRandomBits {
public:
    explicit EngineBits(std::uint64_t seed) : engine_(seed) {}
    void Fill(std::uint8_t* bytes, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(engine_());
    }

private:
    std::mt19937_64 engine_;
};

// Ranges whose width crosses byte edges, a range of one value, and a wide one far from zero.
TEST(RandomBits, DrawBetweenStaysInRangeAndMeetsEveryValue) {
    EngineBits bits(TestSeed());
    const struct {
        mpz_class low;
        mpz_class high;
        bool everyValue;  // small enough to meet each value in the draws
    } cases[] = {
        {0, 0, true},
        {5, 12, true},
        {0, 255, true},
        {0, 256, true},
        {1000, 1300, true},
        {Power2(300), Power2(300) + Power2(130) - 1, false},
        {0, Power2(64) - 1, false},
    };
    for (const auto& c : cases) {
        std::set<mpz_class> seen;
        TFGInt value;
        for (int i = 0; i < 4000; ++i) {
            DrawBetween(FromMpz(c.low), FromMpz(c.high), bits, value);
            ASSERT_TRUE(IsNormalForm(value));
            const mpz_class drawn = ToMpz(value);
            ASSERT_GE(drawn, c.low);
            ASSERT_LE(drawn, c.high);
            seen.insert(drawn);
        }
        if (c.everyValue) {
            EXPECT_EQ(mpz_class(seen.size()), c.high - c.low + 1) << c.low;
        } else {
            EXPECT_GT(seen.size(), 3990u) << "wide ranges seldom repeat";
        }
    }
    TFGInt value;
    EXPECT_THROW(DrawBetween(FromMpz(3), FromMpz(2), bits, value), std::domain_error);
}

TEST(RandomBits, DrawBelowIsUnbiasedOverSmallBounds) {
    EngineBits bits(TestSeed());
    std::vector<int> counts(3);
    for (int i = 0; i < 30000; ++i) ++counts[DrawBelow(3, bits)];
    for (const int count : counts) EXPECT_NEAR(count, 10000, 500);
    EXPECT_EQ(DrawBelow(1, bits), 0u);
    EXPECT_THROW(DrawBelow(0, bits), std::domain_error);
}

TEST(MachineValues, WordsAndBytesAgreeWithGmp) {
    std::mt19937_64 engine(TestSeed());
    for (int i = 0; i < 2000; ++i) {
        const mpz_class value = RandomLimbValue(engine, 1 + i % 6) >> (i % 64);
        std::vector<std::uint8_t> bytes;
        FGIntToBigEndianBytes(FromMpz(value), bytes);
        std::vector<std::uint8_t> expected((mpz_sizeinbase(value.get_mpz_t(), 2) + 7) / 8);
        std::size_t written = 0;
        mpz_export(expected.data(), &written, 1, 1, 1, 0, value.get_mpz_t());
        expected.resize(written);
        if (expected.empty()) expected.push_back(0);
        EXPECT_EQ(bytes, expected) << value;
        TFGInt back;
        FGIntFromBigEndianBytes(bytes, back);
        EXPECT_TRUE(HoldsValue(back, value));

        std::uint64_t word = 7;
        const bool fits = value < Power2(64);
        EXPECT_EQ(FGIntToUInt64(FromMpz(value), word), fits) << value;
        if (fits) {
            EXPECT_EQ(mpz_class(std::to_string(word)), value);
            TFGInt fromWord;
            FGIntFromUInt64(word, fromWord);
            EXPECT_TRUE(HoldsValue(fromWord, value));
        }
    }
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

}  // namespace
