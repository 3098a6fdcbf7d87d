// Lehmer's gcd and inverse on 64-bit limbs held to Euclid on whole values (the reference forms)
// and to GMP, on operands shaped to reach each of its roads: runs of quotients from the top 128
// bits, quotients at the limits of a run's cofactors (2^63, 2^64), the long division taken when
// no quotient passes, the last limb in single words, and the cofactors of the inverse.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FGIntReference.h"
#include "FGIntTesting.h"

namespace {

mpz_class Pow2(unsigned long bits) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, bits);
    return power;
}

// A random value of exactly `limbs` 64-bit limbs (the top one not zero).
mpz_class Limbs(std::mt19937_64& engine, int limbs) {
    mpz_class x = mpz_class(engine() | 1);
    for (int i = 1; i < limbs; ++i) {
        x <<= 64;
        x += mpz_class(engine());
    }
    return x;
}

mpz_class Fibonacci(unsigned long k) {
    mpz_class f;
    mpz_fib_ui(f.get_mpz_t(), k);
    return f;
}

struct Pair {
    mpz_class a, b;
};

// A family of operand pairs; `limbs` sets the size.
struct Shape {
    const char* name;
    std::function<Pair(std::mt19937_64&, int limbs)> make;
};

const Shape kShapes[] = {
    {"random, same length",
     [](auto& e, int n) {
         return Pair{Limbs(e, n), Limbs(e, n)};
     }},
    {"random, one limb apart",
     [](auto& e, int n) {
         return Pair{Limbs(e, n + 1), Limbs(e, n)};
     }},
    {"random, far apart",
     [](auto& e, int n) {
         return Pair{Limbs(e, 3 * n + 2), Limbs(e, n)};
     }},
    {"a common factor",
     [](auto& e, int n) {
         const mpz_class g = Limbs(e, n / 2 + 1);
         return Pair{g * Limbs(e, n), g * Limbs(e, n)};
     }},
    {"b divides a",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * Limbs(e, 2), b};
     }},
    {"a just above b",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b + (e() % 5 + 1), b};
     }},
    {"quotient 2^63 - 1",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * (Pow2(63) - 1) + Limbs(e, n - 1 > 0 ? n - 1 : 1), b};
     }},
    {"quotient 2^63",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * Pow2(63) + Limbs(e, 1), b};
     }},
    {"quotient 2^64 - 1",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * (Pow2(64) - 1) + Limbs(e, n), b};
     }},
    {"quotient 2^64 + 1",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * (Pow2(64) + 1) + 1, b};
     }},
    {"quotients 1: consecutive Fibonacci numbers",
     [](auto&, int n) {
         const auto k = static_cast<unsigned long>(92 * n);  // F(92) is about 2^63
         return Pair{Fibonacci(k + 1), Fibonacci(k)};
     }},
    {"powers of two",
     [](auto& e, int n) {
         return Pair{Pow2(64 * n - 1), Pow2(e() % (64 * n)) * 3};
     }},
    {"all-ones limbs",
     [](auto& e, int n) {
         return Pair{Pow2(64 * n) - 1, Pow2(64 * (e() % n + 1)) - 1};
     }},
    {"top limb 1",
     [](auto& e, int n) {
         return Pair{Pow2(64 * n) + Limbs(e, n), Pow2(64 * n) + Limbs(e, n)};
     }},
};

const int kLimbCounts[] = {1, 2, 3, 4, 5, 8, 13, 16, 33};

TEST(LehmerGcd, MatchesTheReferenceAndGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const Shape& shape : kShapes) {
        for (const int limbs : kLimbCounts) {
            const Pair pair = shape.make(engine, limbs);
            for (const auto& [a, b] : {Pair{pair.a, pair.b}, Pair{-pair.a, pair.b},
                                       Pair{pair.b, -pair.a}, Pair{-pair.b, -pair.a}}) {
                SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(limbs) +
                             " limbs: a = " + a.get_str(16) + ", b = " + b.get_str(16));
                TFGInt fast, reference;
                FGIntGreatestCommonDivisor(FromMpz(a), FromMpz(b), fast);
                FGIntGreatestCommonDivisorReference(FromMpz(a), FromMpz(b), reference);
                EXPECT_EQ(Describe(fast), Describe(reference));
                mpz_class g = gcd(a, b);
                EXPECT_EQ(abs(ToMpz(fast)), g);
            }
        }
    }
}

TEST(LehmerGcd, LongOperandsAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const Shape& shape : kShapes) {
        for (const int limbs : {64, 127, 128, 129}) {
            const Pair pair = shape.make(engine, limbs);
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(limbs) + " limbs");
            TFGInt fast;
            FGIntGreatestCommonDivisor(FromMpz(pair.a), FromMpz(pair.b), fast);
            EXPECT_TRUE(HoldsValue(fast, gcd(pair.a, pair.b)));  // positive operands
        }
    }
}

// A written result that no operation here gives, to see that it stays untouched.
TFGInt Sentinel() { return MakeFGInt({7, 0, 9}, fsNegative); }

TEST(LehmerInverse, MatchesTheReferenceAndGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const Shape& shape : kShapes) {
        for (const int limbs : kLimbCounts) {
            const Pair pair = shape.make(engine, limbs);
            // a below m, above it, negative; m either operand of the pair, or negative.
            for (const auto& [a, m] :
                 {Pair{pair.b, pair.a}, Pair{pair.a, pair.b}, Pair{-pair.b, pair.a},
                  Pair{pair.b + pair.a, pair.a}, Pair{pair.b, -pair.a}}) {
                if (abs(m) < 2) continue;
                SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(limbs) +
                             " limbs: a = " + a.get_str(16) + ", m = " + m.get_str(16));
                TFGInt fast = Sentinel(), reference = Sentinel();
                FGIntInverseMod(FromMpz(a), FromMpz(m), fast);
                FGIntInverseModReference(FromMpz(a), FromMpz(m), reference);
                EXPECT_EQ(Describe(fast), Describe(reference));
                mpz_class inverse;
                if (mpz_invert(inverse.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) != 0) {
                    EXPECT_TRUE(HoldsValue(fast, inverse));
                }
            }
        }
    }
}

TEST(LehmerInverse, LongOperandsAgainstGmp) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const Shape& shape : kShapes) {
        for (const int limbs : {64, 127, 128, 129}) {
            const Pair pair = shape.make(engine, limbs);
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(limbs) + " limbs");
            TFGInt fast = Sentinel();
            FGIntInverseMod(FromMpz(pair.b), FromMpz(pair.a), fast);
            mpz_class inverse;
            if (mpz_invert(inverse.get_mpz_t(), pair.b.get_mpz_t(), pair.a.get_mpz_t()) != 0)
                EXPECT_TRUE(HoldsValue(fast, inverse));
            else
                EXPECT_EQ(Describe(fast), Describe(Sentinel()));
        }
    }
}

}  // namespace
