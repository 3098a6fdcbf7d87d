// The remainders of a big value by many small moduli at once, against GMP: each group of moduli
// whose product m fits a limb is one pass of two-by-one divisions by d = m shifted to its top
// bit, with v = floor((2^128 - 1) / d) - 2^64. Random values rarely need the second correction of
// a step, and a dropped one shows only when the next step starts from its remainder, so the
// values below are built to need it. Odd moduli take AVX-512 IFMA lanes where the processor has
// them: those tests run on both roads.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FGIntTesting.h"
#include "SmallModuli.h"

namespace {

__extension__ typedef unsigned __int128 Wide;

// Whether the step (u1*2^64 + u0) mod d needs its second correction: the estimate
// q1 = floor((v*u1 + u1*2^64 + u0) / 2^64) + 1 leaves r = u0 - q1*d (mod 2^64), the first
// correction adds d when r exceeds the estimate's low limb, and the second is due when r is
// still d or more.
bool NeedsSecondCorrection(std::uint64_t u1, std::uint64_t u0, std::uint64_t d) {
    const auto v = static_cast<std::uint64_t>(~Wide{0} / d);
    const Wide q = static_cast<Wide>(v) * u1 + ((static_cast<Wide>(u1) << 64) | u0);
    const std::uint64_t q1 = static_cast<std::uint64_t>(q >> 64) + 1;
    std::uint64_t r = u0 - q1 * d;
    if (r > static_cast<std::uint64_t>(q)) r += d;
    return r >= d;
}

// All remainders at once, then in blocks that start and end inside groups and between them.
void ExpectRemainders(const TSmallModuli& moduli, const mpz_class& x) {
    std::vector<std::uint32_t> residues;
    moduli.Remainders(FromMpz(x), moduli.Moduli().size(), residues);
    for (std::size_t k = 0; k < residues.size(); ++k) {
        const mpz_class expected = abs(x) % moduli.Moduli()[k];
        ASSERT_EQ(residues[k], expected.get_ui())
            << "x = " << x.get_str(16) << " mod " << moduli.Moduli()[k];
    }
    const std::size_t size = moduli.Moduli().size();
    for (const std::size_t block : {1, 2, 3, 7}) {
        for (std::size_t first = 0; first < size; first += block) {
            std::vector<std::uint32_t> part{12345};
            const std::size_t count = std::min(block, size - first);
            moduli.Remainders(FromMpz(x), first, count, part);
            ASSERT_EQ(part, std::vector<std::uint32_t>(residues.begin() + first,
                                                       residues.begin() + first + count))
                << "x = " << x.get_str(16) << ", block of " << count << " from " << first;
        }
    }
}

// Five groups of two primes near 2^31.5, m just above 2^63 (no shift), twice over: eight taken
// in one pass, their chains interleaved, and two alone at the end. For these m many steps need the
// correction with a remainder above d/2 (how many depends on m's reciprocal); from such a
// remainder plus d, a following limb of all ones leads the next step astray.
TEST(SmallModuli, StepsThatNeedTheSecondCorrectionAgainstGmp) {
    const std::vector<std::vector<std::uint32_t>> groups = {
        {3037000507u, 3037000537u}, {3037000429u, 3037000573u}, {3037000013u, 3037000997u},
        {3037000181u, 3037000829u}, {3037000193u, 3037000817u},
    };
    std::vector<std::uint32_t> all;
    for (int twice = 0; twice < 2; ++twice)
        for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    const TSmallModuli moduli(all);
    TSmallModuli::AllowLanesForTesting(false);
    std::mt19937_64 engine(TestSeed());
    for (const auto& group : groups) {
        mpz_class m = 1;
        for (const std::uint32_t q : group) m *= q;
        const auto shift = static_cast<unsigned>(64 - mpz_sizeinbase(m.get_mpz_t(), 2));
        const std::uint64_t d = m.get_ui() << shift;
        // Steps (u1, u0) whose remainder is large: with d added, the next step starts above 1.5d.
        int found = 0;
        for (int tries = 0; found < 20 && tries < 1000000; ++tries) {
            const std::uint64_t u1 = engine() % d, u0 = engine();
            const Wide u = (static_cast<Wide>(u1) << 64) | u0;
            if (!NeedsSecondCorrection(u1, u0, d) || u % d < d / 2) continue;
            ++found;
            // x << shift = (u1 + k*d, u0, w): the pass reaches u1 as its remainder before u0,
            // whatever k is, and w is the step that follows.
            const mpz_class k = RandomLimbValue(engine, 6);
            for (const std::uint64_t w : {~std::uint64_t{0}, engine() << shift, std::uint64_t{0}}) {
                const mpz_class shifted =
                    (((mpz_class(u1) + k * mpz_class(d)) << 64 | mpz_class(u0)) << 64) |
                    mpz_class(w);
                ExpectRemainders(moduli, shifted >> shift);
            }
        }
        ASSERT_EQ(found, 20) << "too few steps that need the correction for m = " << m;
    }
    TSmallModuli::AllowLanesForTesting(true);
}

// Random values of 1 to 40 limbs over the sieve's kind of moduli (the odd primes from 3),
// including values below a modulus and zero.
TEST(SmallModuli, RandomValuesAgainstGmp) {
    std::vector<std::uint32_t> primes;
    for (std::uint32_t n = 3; primes.size() < 3000; n += 2) {
        bool prime = true;
        for (std::uint32_t p = 3; p * p <= n && prime; p += 2) prime = n % p != 0;
        if (prime) primes.push_back(n);
    }
    const TSmallModuli moduli(primes);
    for (const bool lanes : {true, false}) {
        SCOPED_TRACE(lanes ? "lanes" : "groups");
        TSmallModuli::AllowLanesForTesting(lanes);
        std::mt19937_64 engine(TestSeed());
        ExpectRemainders(moduli, 0);
        ExpectRemainders(moduli, 2);
        for (int i = 0; i < 300; ++i) ExpectRemainders(moduli, RandomLimbValue(engine, 40));
    }
    TSmallModuli::AllowLanesForTesting(true);
}

// Odd moduli in lanes (eight a vector, 64 a pass) and by groups: small primes and odd
// composites, moduli just below 2^32 and 3, a count that leaves a pass part-filled, blocks from
// inside a pass; values with a digit of all ones (the largest sum a step of the lanes takes), at
// the 52-bit digits' edges, negative, zero.
TEST(SmallModuli, OddModuliOnBothRoadsAgainstGmp) {
    std::vector<std::uint32_t> odd = {
        3, 9, 15, 4095, 65537, 4294967291u, 4294967295u, 4294967293u, 2147483647u, 2147483649u};
    for (std::uint32_t n = 5; odd.size() < 3 * 64 + 13; n += 2) odd.push_back(n);
    const TSmallModuli moduli(odd);
    std::mt19937_64 engine(TestSeed());
    std::vector<mpz_class> values = {0,
                                     1,
                                     2,
                                     (mpz_class(1) << 52) - 1,
                                     mpz_class(1) << 52,
                                     (mpz_class(1) << 104) - 1,
                                     (mpz_class(1) << 104) + 1,
                                     (mpz_class(1) << 8192) - 1,
                                     -((mpz_class(1) << 300) + 7)};
    for (const int limbs : {1, 2, 13, 40, 128, 129})
        for (int i = 0; i < 5; ++i) values.push_back(RandomLimbValue(engine, limbs));
    for (const bool lanes : {true, false}) {
        SCOPED_TRACE(lanes ? "lanes" : "groups");
        TSmallModuli::AllowLanesForTesting(lanes);
        for (const mpz_class& x : values) ExpectRemainders(moduli, x);
    }
    TSmallModuli::AllowLanesForTesting(true);
}

// A sieve's moduli expecting starts of 511 bits, which keep the lanes' constants for the first
// 2^17 of them: blocks of the kept moduli (from inside a pass, with a part-filled pass at the
// end), a block past them, starts of the kept digit count and of others, and then constants for
// another size in their place.
TEST(SmallModuli, KeptConstantsLeaveTheSameRemainders) {
    std::vector<std::uint32_t> odd;
    for (std::uint32_t n = 3; odd.size() < (1u << 17) + 100; n += 2) odd.push_back(n);
    const TSmallModuli moduli(odd);
    gmp_randclass gmp(gmp_randinit_default);
    gmp.seed(static_cast<unsigned long>(TestSeed()));
    const auto expectBlocks = [&](const mpz_class& x) {
        const std::pair<std::size_t, std::size_t> blocks[] = {
            {0, 1u << 16}, {1u << 16, 1u << 16}, {1000, 5 * 64 + 3}, {(1u << 17) - 50, 150}};
        for (const auto& [first, count] : blocks) {
            std::vector<std::uint32_t> part;
            moduli.Remainders(FromMpz(x), first, count, part);
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_EQ(part[k], mpz_fdiv_ui(x.get_mpz_t(), odd[first + k]))
                    << "x of " << mpz_sizeinbase(x.get_mpz_t(), 2) << " bits mod "
                    << odd[first + k];
        }
    };
    for (const std::size_t expected : {511, 600}) {
        moduli.ExpectValuesOf(expected);
        for (const int bits : {511, 520, 521, 600, 100}) {
            SCOPED_TRACE("expecting " + std::to_string(expected) + " bits, x of " +
                         std::to_string(bits));
            const mpz_class x = gmp.get_z_bits(bits) | (mpz_class(1) << (bits - 1));
            expectBlocks(x);
        }
    }
}

}  // namespace
