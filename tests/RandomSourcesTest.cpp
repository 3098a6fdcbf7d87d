#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "FGIntTesting.h"
#include "RandomSources.h"

namespace {

// Sets the modulus and the clock for one test and puts both back afterwards.
class RandomSourcesTest : public ::testing::Test {
protected:
    void SetUp() override { savedModulus_ = BlumModulusText; }
    void TearDown() override {
        BlumModulusText = savedModulus_;
        SetClockReadingForTesting({});
    }

    // The clock reads `reading`, and counts how often it is read.
    void FixClock(std::uint32_t reading) {
        SetClockReadingForTesting([this, reading] {
            ++readings_;
            return reading;
        });
    }

    // The digits that draws below 10 give after a reseed from `reading`, first drawn first.
    static std::string DigitsAfterReseed(std::uint32_t reading, int count) {
        SetClockReadingForTesting([reading] { return reading; });
        Randomize();
        std::string digits;
        for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + RandomBelow(10));
        return digits;
    }

    int readings_ = 0;

private:
    std::string savedModulus_;
};

// N = p*q from two random primes = 3 (mod 4) of the given size.
mpz_class GmpBlumModulus(gmp_randclass& gmp, unsigned long primeBits) {
    auto blumPrime = [&] {
        mpz_class p;
        do {
            p = gmp.get_z_bits(primeBits) | (mpz_class(1) << (primeBits - 1));
            mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        } while (p % 4 != 3);
        return p;
    };
    return blumPrime() * blumPrime();
}

// The generator's number by the definition: x0 = seed^2 mod N, x_i = x_(i-1)^2 mod N, and
// bit i of the (n - 1)-bit result, counted from the top, is the lowest bit of x_i.
mpz_class GmpBlumBlumShub(const mpz_class& seed, int n, const mpz_class& modulus) {
    mpz_class x = seed * seed % modulus;
    mpz_class value = 0;
    for (int i = 1; i < n; ++i) {
        x = x * x % modulus;
        value = 2 * value + (x % 2);
    }
    return value;
}

TEST_F(RandomSourcesTest, RandomDecimalDigitsHasTheRequestedLength) {
    const Deadline deadline(30, "the draws and their next-prime searches");
    const struct {
        std::int32_t count;
        std::size_t length;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {20, 20}, {50, 50}};
    for (const auto& c : cases) {
        const std::string text = RandomDecimalDigits(c.count);
        EXPECT_EQ(text.size(), c.length) << c.count;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char d) {
            return d >= '0' && d <= '9';
        })) << text;
    }
}

// Each call reads the clock once and then draws one digit below 10 per character, so the text
// depends on the clock reading alone; leading zeros stay.
TEST_F(RandomSourcesTest, RandomDecimalDigitsReseedsAtEveryCall) {
    const Deadline deadline(30, "the draws and their next-prime searches");
    std::uint32_t leadingZero = 0;
    while (DigitsAfterReseed(leadingZero, 1) != "0") ++leadingZero;
    for (const std::uint32_t reading : {0u, 77u, 4294967295u, leadingZero}) {
        const std::string expected = DigitsAfterReseed(reading, 20);
        FixClock(reading);
        readings_ = 0;
        EXPECT_EQ(RandomDecimalDigits(20), expected) << reading;
        EXPECT_EQ(RandomDecimalDigits(20), expected) << reading;
        EXPECT_EQ(readings_, 2);
    }
    EXPECT_EQ(DigitsAfterReseed(leadingZero, 20).front(), '0');
}

TEST_F(RandomSourcesTest, RandomDecimalDigitsUsesEveryDigitAboutEqually) {
    const Deadline deadline(30, "the draws and their next-prime searches");
    const std::string text = RandomDecimalDigits(20000);
    std::array<int, 10> counts{};
    for (const char d : text) ++counts[static_cast<std::size_t>(d - '0')];
    for (int d = 0; d < 10; ++d) {
        EXPECT_GT(counts[d], 1700) << d;  // 2000 expected, standard deviation 42
        EXPECT_LT(counts[d], 2300) << d;
    }
}

// Modulus 77 = 7 * 11, seed 3: x0 = 9, then x1..x4 = 4, 16, 25, 9 with bits 0, 0, 1, 1.
TEST_F(RandomSourcesTest, BlumBlumShubNumberOverModulus77) {
    const Deadline deadline(30, "the draws and their next-prime searches");
    BlumModulusText = "77";
    const struct {
        const char* seed;
        std::int32_t n;
        const char* result;
    } cases[] = {
        {"3", 5, "3"},    // 0011
        {"3", 4, "1"},    // 001
        {"3", 2, "0"},    // a single bit: x1 = 4
        {"4", 2, "1"},    // x0 = 16, x1 = 25
        {"003", 6, "6"},  // 00110; leading zeros in the seed are allowed
        {"80", 5, "3"},   // 80 = 3 (mod 77)
        {"3", 1, "0"},    // below 2: no bit
        {"3", 0, "0"},
        {"3", -7, "0"},
        {"00000000000000000000", 64, "0"},  // the all-zero seed squares to 0 for ever
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlumBlumShubNumber(c.seed, c.n), c.result) << c.seed << ", n = " << c.n;
}

// Every draw reads the modulus BlumModulusText holds at that moment, and a text that is no number
// is refused at every draw.
TEST_F(RandomSourcesTest, BlumBlumShubNumberFollowsTheModulusText) {
    BlumModulusText = "77";
    EXPECT_EQ(BlumBlumShubNumber("3", 5), "3");   // x1..x4 = 4, 16, 25, 9
    BlumModulusText = "35";                       // 5 * 7: x0 = 9, x1..x4 = 11, 16, 11, 16
    EXPECT_EQ(BlumBlumShubNumber("3", 5), "10");  // 1010
    BlumModulusText = "";
    EXPECT_THROW(BlumBlumShubNumber("3", 5), ConversionError);
    EXPECT_THROW(BlumBlumShubNumber("3", 5), ConversionError);
    BlumModulusText = "77";
    EXPECT_EQ(BlumBlumShubNumber("3", 5), "3");
}

// Random seeds (with leading zeros, and above the modulus) and many bit counts, over a modulus of
// the tool's size and, for the long runs from 2048 bits on, over a one-digit one to keep them
// quick.
TEST_F(RandomSourcesTest, BlumBlumShubNumberAgreesWithGmp) {
    const Deadline deadline(30, "the draws and their next-prime searches");
    const std::uint64_t seed = TestSeed();
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(seed));
    const struct {
        unsigned long primeBits;
        std::size_t seedCount;
        std::vector<std::int32_t> bitCounts;
    } moduli[] = {
        {166, 3, {2, 3, 32, 33, 200}},
        {15, 1, {2048, 2049, 3000}},
    };
    for (const auto& m : moduli) {
        const mpz_class modulus = GmpBlumModulus(gmp, m.primeBits);
        BlumModulusText = modulus.get_str();
        const std::vector<std::string> seeds = {
            mpz_class(gmp.get_z_range(mpz_class("100000000000000000000"))).get_str(),
            "0000" + mpz_class(gmp.get_z_range(mpz_class("10000000000000000"))).get_str(),
            mpz_class(modulus * 1000 + gmp.get_z_range(modulus)).get_str(),
        };
        for (std::size_t i = 0; i < m.seedCount; ++i) {
            const std::string& s = seeds[i];
            for (const std::int32_t n : m.bitCounts) {
                const mpz_class expected = GmpBlumBlumShub(mpz_class(s, 10), n, modulus);
                EXPECT_EQ(BlumBlumShubNumber(s, n), expected.get_str())
                    << "seed " << s << ", n = " << n << ", modulus " << modulus.get_str();
            }
        }
    }
}

// With a clock that moves on at every reading, each draw of 50 digits comes from one reading, so
// the factors of N can be found again: each is the prime next above the digits of one reading.
TEST_F(RandomSourcesTest, CreateBlumModulusMultipliesTwoPrimesThreeModFour) {
    const Deadline deadline(30, "the draws and their next-prime searches");
    std::uint32_t next = static_cast<std::uint32_t>(TestSeed());
    std::uint32_t readings = 0;
    SetClockReadingForTesting([&] {
        ++readings;
        return next += 2654435761u;  // 2^32 / golden ratio: readings far apart
    });
    const mpz_class modulus(CreateBlumModulus());

    EXPECT_EQ(modulus % 4, 1);
    EXPECT_EQ(mpz_probab_prime_p(modulus.get_mpz_t(), 30), 0);
    EXPECT_LE(mpz_sizeinbase(modulus.get_mpz_t(), 2), 333u);  // p, q < 10^50 + a prime gap

    // Each draw of 50 digits comes from one reading; try them all.
    std::vector<mpz_class> factors;
    std::uint32_t reading = next - readings * 2654435761u;
    for (std::uint32_t i = 0; i < readings; ++i) {
        reading += 2654435761u;
        mpz_class candidate(DigitsAfterReseed(reading, 50), 10);
        if (mpz_even_p(candidate.get_mpz_t())) candidate += 1;
        mpz_nextprime(candidate.get_mpz_t(), candidate.get_mpz_t());
        if (candidate % 4 == 3 && mpz_divisible_p(modulus.get_mpz_t(), candidate.get_mpz_t()))
            factors.push_back(candidate);
    }
    ASSERT_FALSE(factors.empty()) << modulus.get_str();
    const mpz_class p = factors.front();
    const mpz_class q = modulus / p;
    EXPECT_NE(std::find(factors.begin() + 1, factors.end(), q), factors.end())
        << "the cofactor of " << p.get_str() << " was not grown from a later draw";
    EXPECT_NE(mpz_probab_prime_p(q.get_mpz_t(), 30), 0);
}

}  // namespace
