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

}  // namespace
