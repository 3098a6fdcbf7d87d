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
#include "limbs/FGIntLimbGcd.h"

namespace {

using fgint_limbs::Wide;

mpz_class ToMpz(Wide x) {
    mpz_class high(static_cast<unsigned long>(x >> 64)), low(static_cast<unsigned long>(x));
    return high << 64 | low;
}

Wide RandomWide(std::mt19937_64& engine) { return static_cast<Wide>(engine()) << 64 | engine(); }

// A run of quotients found from the top bits a >= b must be a and b's own Euclid, and must end
// where the test that makes it hold for every longer pair with those top bits still passes:
// r_(j+1) >= y_(j+1) and r_j - r_(j+1) >= y_j + y_(j+1) for the remainders r and cofactors y
// of b it ends at. From 128 random bits it takes off about 64.
TEST(LehmerRun, IsEuclidsAndPassesTheTestAtItsEnd) {
    const Deadline deadline(30, "Lehmer's runs and Euclid's steps");
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    const Wide top = Wide{1} << 127;
    struct Shape {
        const char* name;
        std::function<std::pair<Wide, Wide>()> make;
    };
    const Shape shapes[] = {
        {"random, top bit set",
         [&] {
             return std::pair{RandomWide(engine) | top, RandomWide(engine)};
         }},
        {"both top bits set",
         [&] {
             return std::pair{RandomWide(engine) | top, RandomWide(engine) | top};
         }},
        {"b just below a",
         [&] {
             const Wide a = RandomWide(engine) | top;
             return std::pair{a, a - engine() % 1000};
         }},
        {"b far below a",
         [&] {
             return std::pair{RandomWide(engine) | top, Wide{engine() >> (engine() % 64)}};
         }},
        {"b zero",
         [&] {
             return std::pair{RandomWide(engine) | top, Wide{0}};
         }},
        {"a below 2^100",
         [&] {
             const Wide a = RandomWide(engine) >> 28;
             return std::pair{a, a / 3};
         }},
        {"consecutive Fibonacci numbers",
         [&] {
             Wide f0 = 0, f1 = 1;
             while (f1 < top) f1 = f0 + std::exchange(f0, f1);
             return std::pair{f1, f0};
         }},
    };
    for (const Shape& shape : shapes) {
        std::size_t bitsLeft = 0;
        constexpr int kTrials = 20000;  // the test at the end fails for few pairs when it is wrong
        for (int trial = 0; trial < kTrials; ++trial) {
            auto [a, b] = shape.make();
            if (a < b) std::swap(a, b);
            const fgint_limbs::Run run = fgint_limbs::FindRun(a, b);
            // Euclid on a and b themselves, with the cofactors of b; while the run's test holds,
            // they stay below 2^64.
            Wide r0 = a, r1 = b, y0 = 0, y1 = 1, x0 = 1, x1 = 0;
            bool ok = true;
            for (std::size_t i = 0; i < run.steps && ok; ++i) {
                ok = r1 != 0;
                const Wide q = ok ? r0 / r1 : 0;
                r0 = std::exchange(r1, r0 - q * r1);
                x0 = std::exchange(x1, x0 + q * x1);
                y0 = std::exchange(y1, y0 + q * y1);
            }
            ok = ok && run.x0 == x0 && run.y0 == y0 && run.x1 == x1 && run.y1 == y1 &&
                 y1 < Wide{1} << 63;
            if (run.steps > 0) ok = ok && r1 >= y1 && r0 - r1 >= y0 + y1;
            if (!ok) {
                ADD_FAILURE() << shape.name << ": a = " << ToMpz(a).get_str(16)
                              << ", b = " << ToMpz(b).get_str(16) << ", " << run.steps << " steps";
                break;
            }
            bitsLeft += mpz_sizeinbase(ToMpz(r0).get_mpz_t(), 2);
        }
        if (std::string(shape.name).starts_with("random")) {
            EXPECT_LT(bitsLeft / kTrials, 72u) << shape.name;  // 128 bits, about 64 taken off
        }
    }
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
         return Pair{b * (Power2(63) - 1) + Limbs(e, n - 1 > 0 ? n - 1 : 1), b};
     }},
    {"quotient 2^63",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * Power2(63) + Limbs(e, 1), b};
     }},
    {"quotient 2^64 - 1",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * (Power2(64) - 1) + Limbs(e, n), b};
     }},
    {"quotient 2^64 + 1",
     [](auto& e, int n) {
         mpz_class b = Limbs(e, n);
         return Pair{b * (Power2(64) + 1) + 1, b};
     }},
    {"quotients 1: consecutive Fibonacci numbers",
     [](auto&, int n) {
         const auto k = static_cast<unsigned long>(92 * n);  // F(92) is about 2^63
         return Pair{Fibonacci(k + 1), Fibonacci(k)};
     }},
    {"powers of two",
     [](auto& e, int n) {
         return Pair{Power2(64 * n - 1), Power2(e() % (64 * n)) * 3};
     }},
    {"all-ones limbs",
     [](auto& e, int n) {
         return Pair{Power2(64 * n) - 1, Power2(64 * (e() % n + 1)) - 1};
     }},
    {"top limb 1",
     [](auto& e, int n) {
         return Pair{Power2(64 * n) + Limbs(e, n), Power2(64 * n) + Limbs(e, n)};
     }},
};

const int kLimbCounts[] = {1, 2, 3, 4, 5, 8, 13, 16, 33};

// A written result that no operation here gives, to see that it stays untouched.
TFGInt Sentinel() { return MakeFGInt({7, 0, 9}, fsNegative); }

// Top 128 bits a > b for which the second stage of a run (the quotients of a and b's remainders'
// top bits c and d) is what must stop: with its factor K one short of 1 + (Y_0 + Y_1) / 2^t it
// would take one quotient more, for which (*) fails at the run's end (r_(j+1) < y_(j+1) for the
// first six). Under them, low bits of all ones or all zeros make the error of that quotient's
// remainder as large as it can be, and negative: the pair A, B is no longer Euclid's. Found by
// a search over random pairs with K so planted.
constexpr const char* kSecondStageTops[][2] = {
    {"a771a5388ba57891a99817e3087c5de5", "5abc31c641ae38f491528e9d90fe4ce1"},
    {"c53e0dcc959ceb286d130bf84f3a7c96", "83ffb68848138f60889f2177d5002ab6"},
    {"bb36f5e6c3617db6f21a5dcc635a0966", "8ccbb1abd240abae85061ccc21b61fea"},
    {"dcf62843aafb54838755c25c186acb3a", "b83b2b50048dfa84bfcb34442df6b719"},
    {"a5aed20acb35178f012b9575ab636fb3", "945903e2f5142099f2e81abe0151e676"},
    {"c35d327548522d67017dd2002f89dd31", "3fcf62d266d894c79f48c4f01fe9a68b"},
    {"d99ee24886c882d137b646edac4f0518", "8c7946e0c3d8c7e3202d3a4bb40245db"},
    {"b721849a4c35d2243fe7340ec58d9855", "a01d78cf2daa97f8540f49e56270bd88"},
};

TEST(LehmerGcd, PairsWhoseRunTheSecondStageEndsAgainstGmp) {
    const Deadline deadline(30, "Lehmer's runs and Euclid's steps");
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const auto& tops : kSecondStageTops) {
        const mpz_class a(tops[0], 16), b(tops[1], 16);
        for (const unsigned long s : {77ul, 64ul, 128ul, 448ul}) {
            const mpz_class ones = Power2(s) - 1;
            for (const auto& [alpha, beta] :
                 {Pair{0, ones}, Pair{ones, 0}, Pair{0, 0}, Pair{ones, ones},
                  Pair{RandomLimbValue(engine, 8) & ones, RandomLimbValue(engine, 8) & ones}}) {
                const mpz_class x = a << s | alpha, y = b << s | beta;
                SCOPED_TRACE("A = " + x.get_str(16) + ", B = " + y.get_str(16));
                TFGInt g, inverse = Sentinel();
                FGIntGreatestCommonDivisor(FromMpz(x), FromMpz(y), g);
                EXPECT_TRUE(HoldsValue(g, gcd(x, y)));
                FGIntInverseMod(FromMpz(y), FromMpz(x), inverse);
                mpz_class expected;
                if (mpz_invert(expected.get_mpz_t(), y.get_mpz_t(), x.get_mpz_t()) != 0)
                    EXPECT_TRUE(HoldsValue(inverse, expected));
                else
                    EXPECT_EQ(Describe(inverse), Describe(Sentinel()));
            }
        }
    }
}

TEST(LehmerGcd, MatchesTheReferenceAndGmp) {
    const Deadline deadline(30, "Lehmer's runs and Euclid's steps");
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
    const Deadline deadline(30, "Lehmer's runs and Euclid's steps");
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

TEST(LehmerInverse, MatchesTheReferenceAndGmp) {
    const Deadline deadline(30, "Lehmer's runs and Euclid's steps");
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
    const Deadline deadline(30, "Lehmer's runs and Euclid's steps");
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
