// FGIntPowerMod for an even modulus m = 2^k q, split into a power modulo 2^k and a Montgomery
// power modulo the odd q, joined by the Chinese remainder theorem: held to the plain road (a long
// division after every step) and to GMP, on each kernel set, around the limb edges of k and of q.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FGIntReference.h"
#include "FGIntTesting.h"
#include "limbs/FGIntKernelSets.h"

namespace {

// An odd q of exactly `limbs` limbs (1 for limbs = 0).
mpz_class OddPart(std::mt19937_64& engine, int limbs) {
    if (limbs == 0) return 1;
    mpz_class q = mpz_class(engine() | 1);
    for (int i = 1; i < limbs; ++i) q = q << 64 | mpz_class(engine());
    return q | 1;
}

class EvenPower : public KernelSetTest {};
FGINT_KERNEL_SETS(EvenPower);

// Bases of every kind modulo 2^k: odd, 0, a multiple of 2^k, negative, even with 2^v just below,
// at and above the exponent where their power modulo 2^k becomes 0.
std::vector<mpz_class> Bases(std::mt19937_64& engine, const mpz_class& m, unsigned long k) {
    const mpz_class odd = RandomLimbValue(engine, 3) | 1;
    return {odd,
            -odd,
            0,
            m,
            Power2(k) * 5,
            m - 1,
            RandomLimbValue(engine, 6),
            -RandomLimbValue(engine, 6),
            Power2(1) * odd,
            Power2(k / 3 + 1) * odd};
}

// Exponents 1, 2 and 3, around k - 2 (the period of odd powers modulo 2^k) and k (where 2^1 u
// vanishes), and long ones.
std::vector<mpz_class> Exponents(std::mt19937_64& engine, unsigned long k) {
    std::vector<mpz_class> exponents{1, 2, 3, -5};
    for (const long near : {-3L, -2L, -1L, 0L, 1L})
        if (static_cast<long>(k) + near > 0) exponents.push_back(static_cast<long>(k) + near);
    exponents.push_back((k + 2) / 3);  // 2^(k/3 + 1) u vanishes here or just after
    exponents.push_back(RandomLimbValue(engine, 2));
    exponents.push_back(Power2(k) + 1);
    return exponents;
}

TEST_P(EvenPower, MatchesThePlainRoadAndGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    // k around the limb edges of the residues modulo 2^k; q of no limb (m = 2^k) to a few.
    for (const unsigned long k : {1ul, 2ul, 3ul, 31ul, 63ul, 64ul, 65ul, 127ul, 128ul, 129ul}) {
        for (const int qLimbs : {0, 1, 2, 4, 5}) {
            const mpz_class m = Power2(k) * OddPart(engine, qLimbs);
            for (const mpz_class& base : Bases(engine, m, k)) {
                for (const mpz_class& e : Exponents(engine, k)) {
                    for (const mpz_class& modulus : {m, mpz_class(-m)}) {
                        SCOPED_TRACE("k = " + std::to_string(k) + ", m = " + modulus.get_str(16) +
                                     ", base " + base.get_str(16) + ", e " + e.get_str());
                        TFGInt fast, plain;
                        FGIntPowerMod(FromMpz(base), FromMpz(e), FromMpz(modulus), fast);
                        FGIntPlainPowerModReference(FromMpz(base), FromMpz(e), FromMpz(modulus),
                                                    plain);
                        EXPECT_TRUE(HoldsValue(fast, GmpPowerMod(base, e, modulus)));
                        EXPECT_EQ(Describe(fast), Describe(plain));
                    }
                }
            }
        }
    }
}

TEST_P(EvenPower, ExponentZeroGivesOne) {
    for (const mpz_class& m :
         {mpz_class(2), Power2(64), mpz_class(Power2(200) * 3), mpz_class(-6)}) {
        TFGInt result;
        FGIntPowerMod(FromMpz(mpz_class(12345)), FromMpz(0, fsNegative), FromMpz(m), result);
        EXPECT_TRUE(HoldsValue(result, 1)) << m.get_str();
    }
}

// The odd part on the Montgomery kernels of every length class (unrolled to 16 limbs, run-time
// lengths, Karatsuba's halves from 32), long k, against GMP.
TEST_P(EvenPower, LongModuliAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const int qLimbs : {3, 8, 16, 17, 33, 64}) {
        for (const unsigned long k : {1ul, 2ul, 64ul, 200ul, 1000ul}) {
            const mpz_class m = Power2(k) * OddPart(engine, qLimbs);
            const mpz_class base = RandomLimbValue(engine, 2 * qLimbs),
                            e = RandomLimbValue(engine, 2);
            SCOPED_TRACE("k = " + std::to_string(k) + ", " + std::to_string(qLimbs) +
                         " limbs of q, m = " + m.get_str(16) + ", base " + base.get_str(16) +
                         ", e " + e.get_str(16));
            TFGInt result;
            FGIntPowerMod(FromMpz(base), FromMpz(e), FromMpz(m), result);
            EXPECT_TRUE(HoldsValue(result, GmpPowerMod(base, e, m)));
        }
    }
}

}  // namespace
