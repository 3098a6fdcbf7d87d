// Products, squares, powers and divisions on 64-bit limbs held to GMP and to their reference
// forms on the digits, on each set of kernels: at the lengths where the algorithms change (each
// threshold +-1 limb, and the lengths whose halves or thirds land there), past them, and with
// the operands that drive the rare corrections. Value, sign (negative zeros included) and normal
// form must match exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FGIntReference.h"
#include "FGIntTesting.h"
#include "limbs/FGIntKernelSets.h"
#include "limbs/FGIntLimbArithmetic.h"
#include "limbs/FGIntLimbTransform.h"

namespace {

using fgint_limbs::kThresholds;
using fgint_limbs::Limb;

class LimbArithmetic : public KernelSetTest {};
FGINT_KERNEL_SETS(LimbArithmetic);

// The shapes of an operand of n limbs: random limbs; every limb all ones (the largest value, the
// longest carries); a lone top bit over zeros and a random low limb (the smallest top); runs of
// zero and all-ones limbs (differences of halves that cancel).
enum Shape { kRandom, kAllOnes, kTopBit, kRuns, kShapes };

mpz_class FromLimbs(const std::vector<Limb>& limbs) {
    mpz_class x;
    mpz_import(x.get_mpz_t(), limbs.size(), -1, sizeof(Limb), 0, 0, limbs.data());
    return x;
}

// A value of exactly n limbs (its top limb not zero) in the given shape.
mpz_class LimbValue(std::mt19937_64& engine, std::size_t n, int shape) {
    std::vector<Limb> limbs(n, 0);
    Limb run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        switch (shape) {
        case kRandom: limbs[i] = engine(); break;
        case kAllOnes: limbs[i] = ~Limb{0}; break;
        case kTopBit: limbs[i] = i == 0 ? engine() : 0; break;
        default:
            if (engine() % 4 == 0) run = ~run;
            limbs[i] = engine() % 8 == 0 ? engine() : run;
            break;
        }
    }
    if (shape == kTopBit) limbs[n - 1] = Limb{1} << (engine() % 64);
    if (limbs[n - 1] == 0) limbs[n - 1] = engine() | 1;
    return FromLimbs(limbs);
}

// The value with a random sign.
TFGInt Signed(std::mt19937_64& engine, const mpz_class& magnitude) {
    return FromMpz(engine() % 2 == 0 ? mpz_class(-magnitude) : magnitude,
                   engine() % 2 == 0 ? fsNegative : fsPositive);
}

std::string Limbs(std::size_t n) { return std::to_string(n) + " limbs"; }

// Lengths at and around each threshold t (t - 1, t, t + 1), and around 2t and 3t, where the
// halves and thirds of a split come to t.
std::vector<std::size_t> AroundThresholds(std::initializer_list<std::size_t> thresholds) {
    std::vector<std::size_t> lengths{1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17};
    for (const std::size_t t : thresholds)
        for (const std::size_t around : {t, 2 * t, 3 * t})
            for (const std::size_t n : {around - 1, around, around + 1}) lengths.push_back(n);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

// The reference forms are quadratic on the digits: they check operands up to this length.
constexpr std::size_t kLongestForReference = 400;

void ExpectProduct(const TFGInt& a, const TFGInt& b, bool withReference) {
    TFGInt c;
    FGIntProduct(a, b, c);
    ASSERT_TRUE(HoldsValue(c, ToMpz(a) * ToMpz(b), a.Signum == b.Signum ? fsPositive : fsNegative))
        << Describe(a) << " * " << Describe(b);
    if (withReference) {
        TFGInt reference;
        FGIntProductReference(a, b, reference);
        ASSERT_EQ(Describe(c), Describe(reference));
    }
}

void ExpectSquare(const TFGInt& a, bool withReference) {
    TFGInt c;
    FGIntSquareOf(a, c);
    ASSERT_TRUE(HoldsValue(c, ToMpz(a) * ToMpz(a))) << Describe(a) << "^2";
    if (withReference) {
        TFGInt reference;
        FGIntSquareOfReference(a, reference);
        ASSERT_EQ(Describe(c), Describe(reference));
    }
}

TEST_P(LimbArithmetic, ProductsOfEqualLengthsAtEveryBoundary) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const std::size_t n :
         AroundThresholds({kThresholds.karatsubaProduct, kThresholds.toom3Product})) {
        for (int shape = 0; shape < kShapes; ++shape) {
            SCOPED_TRACE(Limbs(n) + ", shape " + std::to_string(shape));
            const TFGInt a = Signed(engine, LimbValue(engine, n, shape));
            const TFGInt b = Signed(engine, LimbValue(engine, n, (shape + 1) % kShapes));
            ExpectProduct(a, b, n <= kLongestForReference);
            ExpectProduct(a, a, false);  // equal digits: the road of a square, a product's sign
        }
    }
}

TEST_P(LimbArithmetic, ProductsOfUnequalLengths) {
    // ny = (nx + 1)/2 is the longest y taken in pieces, one more goes to Karatsuba;
    // ny = 2*ceil(nx/3) the longest that Toom-3 leaves to Karatsuba; below the Karatsuba
    // threshold every length of x goes by rows; pieces end with a short one.
    const std::size_t K = kThresholds.karatsubaProduct, T = kThresholds.toom3Product;
    std::vector<std::pair<std::size_t, std::size_t>> pairs{{2 * K + 1, K + 1},
                                                           {2 * K + 1, K + 2},
                                                           {2 * K, K},
                                                           {2 * K, K + 1},
                                                           {3 * T, 2 * T},
                                                           {3 * T, 2 * T + 1},
                                                           {3 * T + 1, 2 * T + 2},
                                                           {3 * T - 1, 2 * T + 1},
                                                           {1000, K - 1},
                                                           {1000, K},
                                                           {7 * K + 5, K + 3},
                                                           {5 * T + 7, T},
                                                           {T + 9, T},
                                                           {2 * T + 3, T + 1},
                                                           {3 * K, 1},
                                                           {K + 1, K}};
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const auto& [nx, ny] : pairs) {
        for (int shape = 0; shape < kShapes; ++shape) {
            SCOPED_TRACE(Limbs(nx) + " by " + Limbs(ny) + ", shape " + std::to_string(shape));
            const TFGInt a = Signed(engine, LimbValue(engine, nx, shape));
            const TFGInt b = Signed(engine, LimbValue(engine, ny, (shape + 2) % kShapes));
            ExpectProduct(a, b, nx <= kLongestForReference);
            ExpectProduct(b, a, false);
        }
    }
}

TEST_P(LimbArithmetic, SquaresAtEveryBoundary) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const std::size_t n :
         AroundThresholds({kThresholds.karatsubaSquare, kThresholds.toom3Square})) {
        for (int shape = 0; shape < kShapes; ++shape) {
            SCOPED_TRACE(Limbs(n) + ", shape " + std::to_string(shape));
            ExpectSquare(Signed(engine, LimbValue(engine, n, shape)), n <= kLongestForReference);
        }
    }
}

TEST_P(LimbArithmetic, ShortProductsOfEveryWordCount) {
    // Words of two digits: every count up to one past kShortProductWords, odd and even digit
    // counts (a half-empty top word), operands of the same and of neighbouring word counts, and
    // digits all 2^31 - 1, whose columns come closest to the accumulator's limit.
    OperandSource source(TestSeed());
    for (std::size_t w = 1; w <= fgint_limbs::kShortProductWords + 1; ++w) {
        for (const int digits : {static_cast<int>(2 * w - 1), static_cast<int>(2 * w)}) {
            for (int i = 0; i < 8; ++i) {
                const TFGInt a = source.NextWithDigits(digits);
                const TFGInt b = source.NextWithDigits(i % 4 == 3 ? digits + 2 : digits);
                SCOPED_TRACE(std::to_string(digits) + " digits");
                ExpectProduct(a, b, true);
                ExpectProduct(b, a, true);
                ExpectSquare(a, true);
            }
            const TFGInt largest = FromMpz((mpz_class(1) << (31 * digits)) - 1);
            ExpectProduct(largest, largest, true);
            ExpectSquare(largest, true);
        }
    }
}

TEST_P(LimbArithmetic, ProductsWithZeroAndOneKeepTheirSigns) {
    const TFGInt negativeZero = MakeFGInt({0}, fsNegative);
    const TFGInt big = FromMpz(-(mpz_class(1) << 5000) + 12345);
    const TFGInt one = FGIntOf(1);
    TFGInt c;
    FGIntProduct(big, negativeZero, c);
    EXPECT_TRUE(HoldsValue(c, 0, fsPositive));  // two negative signs
    FGIntProduct(negativeZero, FGIntOf(7), c);
    EXPECT_TRUE(HoldsValue(c, 0, fsNegative));
    FGIntProduct(one, big, c);
    EXPECT_TRUE(HoldsValue(c, ToMpz(big)));
    FGIntSquareOf(negativeZero, c);
    EXPECT_TRUE(HoldsValue(c, 0, fsPositive));
}

// ---- Powers ------------------------------------------------------------------------------

TEST_P(LimbArithmetic, PowersAgreeWithGmpAndTheReference) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    struct Case {
        std::size_t limbs;
        unsigned long exponent;
    };
    // Results from a few limbs to a few thousand, through every product algorithm; exponents
    // with runs of ones and of zeros, odd and even.
    const Case cases[] = {{1, 2},    {1, 3},    {1, 63},  {1, 64},  {2, 17},  {3, 100},
                          {4, 255},  {5, 256},  {9, 129}, {20, 40}, {33, 31}, {70, 7},
                          {1, 4000}, {2, 1537}, {130, 3}, {250, 2}, {6, 600}};
    for (const Case& c : cases) {
        for (int shape = 0; shape < kShapes; ++shape) {
            const TFGInt a = Signed(engine, LimbValue(engine, c.limbs, shape));
            TFGInt e = FGIntOf(static_cast<std::int64_t>(c.exponent));
            if (engine() % 2 == 0) FGIntNegate(e);  // only |e| counts
            SCOPED_TRACE("a = " + Describe(a) + ", e = " + std::to_string(c.exponent));
            mpz_class expected;
            mpz_pow_ui(expected.get_mpz_t(), ToMpz(a).get_mpz_t(), c.exponent);
            TFGInt power, reference;
            FGIntPower(a, e, power);
            ASSERT_TRUE(HoldsValue(power, expected));
            if (c.limbs * c.exponent <= 2 * kLongestForReference) {
                FGIntPowerReference(a, e, reference);
                EXPECT_EQ(Describe(power), Describe(reference));
            }
        }
    }
}

TEST_P(LimbArithmetic, PowersOfZeroAndOneKeepTheReferenceSigns) {
    for (const TFGInt& a : {FGIntOf(0), MakeFGInt({0}, fsNegative), FGIntOf(1), FGIntOf(-1)}) {
        for (const std::int64_t e :
             std::vector<std::int64_t>{0, 1, 2, 3, -3, std::int64_t{1} << 40}) {
            TFGInt power, reference;
            FGIntPower(a, FGIntOf(e), power);
            FGIntPowerReference(a, FGIntOf(e), reference);
            EXPECT_EQ(Describe(power), Describe(reference))
                << Describe(a) << " ^ " << std::to_string(e);
        }
    }
}

// ---- Division ----------------------------------------------------------------------------

// Quotient and remainder of a by m against GMP (Euclidean: floor for m > 0, ceiling for m < 0)
// and, when both are short, against the reference; FGIntRemainder must give the same remainder.
void ExpectDivision(const TFGInt& a, const TFGInt& m) {
    SCOPED_TRACE("a = " + Describe(a) + ", m = " + Describe(m));
    TFGInt q, r, rAlone;
    FGIntQuotientRemainder(a, m, q, r);
    FGIntRemainder(a, m, rAlone);
    const mpz_class A = ToMpz(a), M = ToMpz(m);
    mpz_class gq, gr;
    if (M > 0)
        mpz_fdiv_qr(gq.get_mpz_t(), gr.get_mpz_t(), A.get_mpz_t(), M.get_mpz_t());
    else
        mpz_cdiv_qr(gq.get_mpz_t(), gr.get_mpz_t(), A.get_mpz_t(), M.get_mpz_t());
    ASSERT_TRUE(HoldsValue(q, gq, a.Signum == m.Signum ? fsPositive : fsNegative));
    ASSERT_TRUE(HoldsValue(r, gr));
    ASSERT_EQ(Describe(rAlone), Describe(r));
    if (a.Digits[0] <= 200) {
        TFGInt qRef, rRef;
        FGIntQuotientRemainderReference(a, m, qRef, rRef);
        EXPECT_EQ(Describe(q), Describe(qRef));
        EXPECT_EQ(Describe(r), Describe(rRef));
    }
}

TEST_P(LimbArithmetic, DivisionsAtEveryBoundary) {
    // Divisor lengths and quotient lengths around the recursive division's threshold R: one
    // limb, two (the shortest for the three-by-two estimate), R +- 1, 2R +- 1 (whose halves
    // come to R), and quotients shorter than, as long as and longer than the divisor.
    const std::size_t R = kThresholds.recursiveDivision;
    const std::size_t divisorLengths[] = {1,     2,         3,     R - 1,     R,
                                          R + 1, 2 * R - 1, 2 * R, 2 * R + 1, 150};
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const std::size_t nd : divisorLengths) {
        const std::size_t quotientLengths[] = {1,      2,      R - 1,  R,         R + 1,
                                               nd - 1, nd + 1, 2 * nd, 3 * nd + 2};
        for (const std::size_t k : quotientLengths) {
            if (k == 0) continue;
            const int shape = static_cast<int>(engine() % kShapes);
            const TFGInt m = Signed(engine, LimbValue(engine, nd, shape));
            const TFGInt a = Signed(engine, LimbValue(engine, nd + k - 1, (shape + 1) % kShapes));
            SCOPED_TRACE(Limbs(nd) + " into " + Limbs(nd + k - 1));
            ExpectDivision(a, m);
        }
    }
}

TEST_P(LimbArithmetic, DivisionsWhoseEstimatesNeedCorrection) {
    // Divisors just above a power of two (the reciprocal at its largest, the lower limbs
    // lowering the true quotient limb), all ones, and with a top limb of 1 (the widest shift);
    // dividends d*B^k - 1, whose quotient is B^k - 1 and whose top limbs equal the divisor's
    // (the shortcut of both the schoolbook and the recursive step), and d*B^k - d + small.
    const std::size_t R = kThresholds.recursiveDivision;
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const std::size_t nd : std::vector<std::size_t>{2, 3, 5, 17, R + 3, 2 * R + 1}) {
        const mpz_class top = mpz_class(1) << (64 * nd - 1);
        std::vector<mpz_class> divisors{top,
                                        top + 1,
                                        top + (mpz_class(1) << 64) - 1,
                                        (mpz_class(1) << (64 * nd)) - 1,
                                        (mpz_class(1) << (64 * nd - 63)) + engine(),
                                        LimbValue(engine, nd, kRandom)};
        for (const mpz_class& d : divisors) {
            for (const std::size_t k : std::vector<std::size_t>{1, 2, R, nd, 2 * nd + 1}) {
                const mpz_class power = mpz_class(1) << (64 * k);
                for (const mpz_class& a :
                     {mpz_class(d * power - 1), mpz_class(d * power - d + 5),
                      mpz_class(d * (power - 1)), mpz_class(power * power - 1)}) {
                    ExpectDivision(FromMpz(a), FromMpz(d));
                    ExpectDivision(FromMpz(-a), FromMpz(-d));
                }
            }
        }
    }
}

TEST_P(LimbArithmetic, ModularFormsKeepOnLimbsAndTheirSigns) {
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    const std::size_t R = kThresholds.recursiveDivision;
    for (const std::size_t n : std::vector<std::size_t>{1, 2, 4, R, 3 * R + 1}) {
        for (int shape = 0; shape < kShapes; ++shape) {
            const TFGInt a = Signed(engine, LimbValue(engine, n, shape));
            const TFGInt b = Signed(engine, LimbValue(engine, n + 3, (shape + 1) % kShapes));
            for (const std::size_t nm : {std::size_t{1}, n, 2 * n + 4}) {
                const TFGInt m = Signed(engine, LimbValue(engine, nm, (shape + 2) % kShapes));
                SCOPED_TRACE(Describe(a) + ", " + Describe(b) + " mod " + Describe(m));
                mpz_class expected;
                TFGInt r;
                FGIntProductRemainder(a, b, m, r);
                mpz_mod(expected.get_mpz_t(), mpz_class(ToMpz(a) * ToMpz(b)).get_mpz_t(),
                        ToMpz(m).get_mpz_t());
                ASSERT_TRUE(HoldsValue(r, expected));
                FGIntSquareRemainder(a, m, r);
                mpz_mod(expected.get_mpz_t(), mpz_class(ToMpz(a) * ToMpz(a)).get_mpz_t(),
                        ToMpz(m).get_mpz_t());
                ASSERT_TRUE(HoldsValue(r, expected));
            }
        }
    }
    // A zero product of either sign has remainder 0.
    TFGInt r;
    FGIntProductRemainder(MakeFGInt({0}, fsNegative), FGIntOf(5), FGIntOf(7), r);
    EXPECT_TRUE(HoldsValue(r, 0));
}

// ---- Number-theoretic transforms --------------------------------------------------------------

std::vector<Limb> ToLimbVector(const mpz_class& x, std::size_t n) {
    std::vector<Limb> limbs(n, 0);
    mpz_export(limbs.data(), nullptr, -1, sizeof(Limb), 0, 0, x.get_mpz_t());
    return limbs;
}

// The transforms themselves, from the shortest lengths on: each transform length (a power of
// two, or three times one in the IFMA lanes: 48, 96, 384, 768 points) reached exactly and just
// passed, operands far apart in length, and every shape; all ones gives the largest
// coefficients, those that come closest to the bound of the three primes.
TEST_P(LimbArithmetic, TransformProductsAndSquaresOfEveryShape) {
    const std::pair<std::size_t, std::size_t> lengths[] = {
        {1, 1},    {2, 1},     {1, 2},   {2, 2},     {3, 2},     {5, 4},     {8, 8},
        {9, 8},    {16, 1},    {17, 16}, {31, 2},    {33, 32},   {64, 64},   {65, 64},
        {100, 37}, {129, 128}, {200, 3}, {255, 2},   {257, 256}, {700, 300}, {1000, 24},
        {25, 24},  {24, 24},   {40, 30}, {192, 192}, {400, 201}, {385, 384}, {384, 385}};
    std::mt19937_64 engine(TestSeed());
    for (const auto& [nx, ny] : lengths) {
        for (int shape = 0; shape < kShapes; ++shape) {
            SCOPED_TRACE(Limbs(nx) + " by " + Limbs(ny) + ", shape " + std::to_string(shape));
            const mpz_class X = LimbValue(engine, nx, shape);
            const mpz_class Y = LimbValue(engine, ny, (shape + 1) % kShapes);
            const std::vector<Limb> x = ToLimbVector(X, nx), y = ToLimbVector(Y, ny);
            std::vector<Limb> z(nx + ny), work(fgint_limbs::TransformWork(nx + ny));
            fgint_limbs::TransformProduct(x.data(), nx, y.data(), ny, z.data(), work.data());
            ASSERT_EQ(FromLimbs(z), X * Y);
            std::vector<Limb> square(2 * nx), squareWork(fgint_limbs::TransformWork(2 * nx));
            fgint_limbs::TransformSquare(x.data(), nx, square.data(), squareWork.data());
            ASSERT_EQ(FromLimbs(square), X * X);
        }
    }
}

// Threads that meet a transform length together, first in the process: the tables of its roots
// are built once, under the lock, and every thread's product is right.
TEST_P(LimbArithmetic, TransformsFromManyThreadsAtOnce) {
    constexpr std::size_t n = 9000;  // 2^15 points, longer than the other tests reach
    constexpr int kThreads = 4;
    std::mt19937_64 engine(TestSeed());
    const mpz_class X = LimbValue(engine, n, kRandom), Y = LimbValue(engine, n, kAllOnes);
    const std::vector<Limb> x = ToLimbVector(X, n), y = ToLimbVector(Y, n);
    std::vector<std::vector<Limb>> products(kThreads, std::vector<Limb>(2 * n));
    std::vector<std::vector<Limb>> squares(kThreads, std::vector<Limb>(2 * n));
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            std::vector<Limb> work(fgint_limbs::TransformWork(2 * n));
            if (i % 2 == 0) {
                fgint_limbs::TransformProduct(x.data(), n, y.data(), n, products[i].data(),
                                              work.data());
                fgint_limbs::TransformSquare(x.data(), n, squares[i].data(), work.data());
            } else {
                fgint_limbs::TransformSquare(x.data(), n, squares[i].data(), work.data());
                fgint_limbs::TransformProduct(x.data(), n, y.data(), n, products[i].data(),
                                              work.data());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(FromLimbs(products[i]), X * Y) << "thread " << i;
        ASSERT_EQ(FromLimbs(squares[i]), X * X) << "thread " << i;
    }
}

// The transforms behind the public products, squares and remainders: at and around their
// thresholds, operands far apart in length (one transform of the whole length), and divisions
// whose recursive steps multiply past the threshold.
TEST_P(LimbArithmetic, TransformsAtTheirThresholds) {
    const bool lanes = fgint_limbs::IfmaKernelsChosen();
    const std::size_t T = lanes ? kThresholds.transformProduct : kThresholds.wordTransformProduct;
    const std::size_t S = lanes ? kThresholds.transformSquare : kThresholds.wordTransformSquare;
    const std::pair<std::size_t, std::size_t> products[] = {
        {T - 1, T - 1}, {T, T}, {T + 1, T}, {2 * T + 3, T}, {3 * T + 1, T}};
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const auto& [nx, ny] : products) {
        for (const int shape : {kRandom, kAllOnes}) {
            SCOPED_TRACE(Limbs(nx) + " by " + Limbs(ny) + ", shape " + std::to_string(shape));
            const TFGInt a = Signed(engine, LimbValue(engine, nx, shape));
            const TFGInt b = Signed(engine, LimbValue(engine, ny, shape));
            ExpectProduct(a, b, false);
            ExpectProduct(b, a, false);
        }
    }
    for (const std::size_t n : {S - 1, S, S + 1}) {
        SCOPED_TRACE(Limbs(n));
        ExpectSquare(Signed(engine, LimbValue(engine, n, kAllOnes)), false);
        ExpectSquare(Signed(engine, LimbValue(engine, n, kRandom)), false);
    }
    const TFGInt m = Signed(engine, LimbValue(engine, 2 * T + 1, kRandom));
    ExpectDivision(Signed(engine, LimbValue(engine, 4 * T, kRandom)), m);
}

TEST_P(LimbArithmetic, DivisionsByAReciprocal) {
    // Through the limb arithmetic with the reciprocal from its least length L: divisors of L,
    // L + 1 and a few times L; quotients shorter than the divisor (a last block by recursion), as
    // long and longer (blocks by the reciprocal); divisors of one top bit (the reciprocal at its
    // largest), all ones (at its smallest) and random; dividends d*B^k - 1 (every quotient limb
    // B - 1) beside random ones. Then once through the public road at the real threshold.
    fgint_limbs::Thresholds t = kThresholds;
    t.newtonDivision = fgint_limbs::kLeastNewtonLimbs;
    const std::size_t L = t.newtonDivision;
    const fgint_limbs::Arithmetic& arithmetic = fgint_limbs::ArithmeticInUse();
    std::mt19937_64 engine(TestSeed());
    for (const std::size_t nd : {L, L + 1, 2 * L + 1, 3 * L + 5}) {
        for (const std::size_t k : {L / 2, nd, nd + 1, 2 * nd + 3}) {
            for (const int shape : {kTopBit, kAllOnes, kRandom}) {
                SCOPED_TRACE(Limbs(nd) + " into " + Limbs(nd + k) + ", shape " +
                             std::to_string(shape));
                const mpz_class D = LimbValue(engine, nd, shape);
                const mpz_class U = shape == kRandom ? LimbValue(engine, nd + k, kRandom)
                                                     : mpz_class((D << (64 * k)) - 1);
                const std::size_t nu = mpz_size(U.get_mpz_t());
                std::vector<Limb> u = ToLimbVector(U, nu + 1);
                const std::vector<Limb> d = ToLimbVector(D, nd);
                std::vector<Limb> q(nu - nd + 1), r(nd), work(fgint_limbs::DivideWork(nu, nd));
                arithmetic.divide(u.data(), nu, d.data(), nd, q.data(), r.data(), work.data(), t);
                ASSERT_EQ(FromLimbs(q), U / D);
                ASSERT_EQ(FromLimbs(r), U % D);
            }
        }
    }
    const std::size_t N = kThresholds.newtonDivision;
    OperandSource source(TestSeed());
    ExpectDivision(Signed(source.Engine(), LimbValue(source.Engine(), 2 * N, kRandom)),
                   Signed(source.Engine(), LimbValue(source.Engine(), N, kRandom)));
}

// ---- Every algorithm from short lengths on ---------------------------------------------------

// The limb arithmetic itself, with thresholds that make every split happen on short operands
// and so in many more shapes of length, remainder and recursion than the real ones reach, and
// with thresholds that keep everything on rows.
TEST_P(LimbArithmetic, EveryAlgorithmUnderOtherThresholds) {
    const fgint_limbs::Thresholds settings[] = {
        {.karatsubaProduct = 2,
         .karatsubaSquare = 2,
         .toom3Product = 32,
         .toom3Square = 32,
         .transformProduct = 1000,
         .transformSquare = 1000,
         .wordTransformProduct = 1000,
         .wordTransformSquare = 1000,
         .recursiveDivision = 4,
         .newtonDivision = 1000},
        {.karatsubaProduct = 5,
         .karatsubaSquare = 7,
         .toom3Product = 40,
         .toom3Square = 33,
         .transformProduct = 1000,
         .transformSquare = 1000,
         .wordTransformProduct = 1000,
         .wordTransformSquare = 1000,
         .recursiveDivision = 9,
         .newtonDivision = 1000},
        {.karatsubaProduct = 1000,
         .karatsubaSquare = 1000,
         .toom3Product = 1000,
         .toom3Square = 1000,
         .transformProduct = 1000,
         .transformSquare = 1000,
         .wordTransformProduct = 1000,
         .wordTransformSquare = 1000,
         .recursiveDivision = 1000,
         .newtonDivision = 1000},
        {.karatsubaProduct = 20,
         .karatsubaSquare = 20,
         .toom3Product = 40,
         .toom3Square = 40,
         .transformProduct = fgint_limbs::kLeastTransformLimbs,
         .transformSquare = fgint_limbs::kLeastTransformLimbs,
         .wordTransformProduct = fgint_limbs::kLeastTransformLimbs,
         .wordTransformSquare = fgint_limbs::kLeastTransformLimbs,
         .recursiveDivision = 25,
         .newtonDivision = fgint_limbs::kLeastNewtonLimbs},
    };
    const fgint_limbs::Arithmetic& arithmetic = fgint_limbs::ArithmeticInUse();
    OperandSource source(TestSeed());
    std::mt19937_64& engine = source.Engine();
    for (const fgint_limbs::Thresholds& t : settings) {
        for (int i = 0; i < 150; ++i) {
            const std::size_t nx = 1 + engine() % 160;
            const std::size_t ny = 1 + engine() % nx;
            std::vector<Limb> x(nx), y(ny);
            const mpz_class X = LimbValue(engine, nx, static_cast<int>(engine() % kShapes));
            const mpz_class Y = LimbValue(engine, ny, static_cast<int>(engine() % kShapes));
            mpz_export(x.data(), nullptr, -1, sizeof(Limb), 0, 0, X.get_mpz_t());
            mpz_export(y.data(), nullptr, -1, sizeof(Limb), 0, 0, Y.get_mpz_t());
            SCOPED_TRACE(Limbs(nx) + " and " + Limbs(ny) + ": " + X.get_str(16) + ", " +
                         Y.get_str(16));

            std::vector<Limb> z(nx + ny), work(fgint_limbs::MultiplyWork(nx, ny));
            arithmetic.multiply(x.data(), nx, y.data(), ny, z.data(), work.data(), t);
            ASSERT_EQ(FromLimbs(z), X * Y);
            std::vector<Limb> square(2 * nx), squareWork(fgint_limbs::SquareWork(nx));
            arithmetic.square(x.data(), nx, square.data(), squareWork.data(), t);
            ASSERT_EQ(FromLimbs(square), X * X);

            std::vector<Limb> u(z);  // X*Y + Y - 1 by Y: quotient X, remainder Y - 1
            u.push_back(0);
            const mpz_class U = X * Y + Y - 1;
            mpz_export(u.data(), nullptr, -1, sizeof(Limb), 0, 0, U.get_mpz_t());
            const std::size_t nu = mpz_size(U.get_mpz_t());
            std::vector<Limb> q(nu - ny + 1), r(ny), divideWork(fgint_limbs::DivideWork(nu, ny));
            arithmetic.divide(u.data(), nu, y.data(), ny, q.data(), r.data(), divideWork.data(), t);
            ASSERT_EQ(FromLimbs(q), X);
            ASSERT_EQ(FromLimbs(r), Y - 1);
        }
    }
}

}  // namespace
