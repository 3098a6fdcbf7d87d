// Each FGInt operation beside its GMP counterpart on the same operands. Names read
// "<operation>/<FGInt|GMP>/<bits>"; ratio_table.py pairs them into the table of our time over
// GMP's. Every FGInt run checks its last result against GMP and reports an error on a mismatch.
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchOperands.h"
#include "FGInt.h"
#include "FGIntPrimeGeneration.h"
#include "RandomGenerator.h"
#include "RandomSources.h"

namespace {

constexpr unsigned long kSeed = 20261222;
const std::vector<std::int64_t> kArithmeticBits{256, 512, 1024, 2048, 4096, 8192};
// Products, squares and remainders also where Karatsuba, Toom-3 and the transform carry them.
const std::vector<std::int64_t> kProductBits{256,   512,   1024,   2048,   4096,   8192,   16384,
                                             32768, 65536, 131072, 262144, 524288, 1048576};
const std::vector<std::int64_t> kPrimeSearchBits{256, 512, 1024};
const std::vector<std::int64_t> kBlumBlumShubBits{512, 2048};
constexpr int kSearchStarts = 4;  // next-prime searches per iteration, to even out prime gaps

// The operands of one size n: a and b of n bits, a dividend of 2n bits over an n-bit divisor,
// odd and even n-bit moduli, a base below both, an exponent of n bits, and a value below the odd
// modulus that has an inverse modulo it.
template <typename Number>
struct Operands {
    Number a, b, dividend, divisor, oddModulus, evenModulus, base, exponent, unit;
};

Operands<mpz_class> GmpOperands(std::int64_t bits) {
    RandomValues random(kSeed + static_cast<unsigned long>(bits));
    const auto n = static_cast<unsigned long>(bits);
    Operands<mpz_class> x{random.OfBits(n),     random.OfBits(n),    random.OfBits(2 * n),
                          random.OfBits(n),     random.OddOfBits(n), random.EvenOfBits(n),
                          random.OfBits(n - 1), random.OfBits(n),    random.OfBits(n - 1)};
    while (gcd(x.unit, x.oddModulus) != 1) ++x.unit;
    return x;
}

Operands<TFGInt> FGIntOperands(const Operands<mpz_class>& x) {
    return {FromMpz(x.a),       FromMpz(x.b),          FromMpz(x.dividend),
            FromMpz(x.divisor), FromMpz(x.oddModulus), FromMpz(x.evenModulus),
            FromMpz(x.base),    FromMpz(x.exponent),   FromMpz(x.unit)};
}

template <typename Number>
using Operation = void (*)(const Operands<Number>&, Number&);

void OurProduct(const Operands<TFGInt>& x, TFGInt& r) { FGIntProduct(x.a, x.b, r); }
void OurSquare(const Operands<TFGInt>& x, TFGInt& r) { FGIntSquareOf(x.a, r); }
void OurRemainder(const Operands<TFGInt>& x, TFGInt& r) {
    FGIntRemainder(x.dividend, x.divisor, r);
}
void OurPowerModOdd(const Operands<TFGInt>& x, TFGInt& r) {
    FGIntPowerMod(x.base, x.exponent, x.oddModulus, r);
}
void OurPowerModEven(const Operands<TFGInt>& x, TFGInt& r) {
    FGIntPowerMod(x.base, x.exponent, x.evenModulus, r);
}

void OurGcd(const Operands<TFGInt>& x, TFGInt& r) { FGIntGreatestCommonDivisor(x.a, x.b, r); }
void OurInverseMod(const Operands<TFGInt>& x, TFGInt& r) {
    FGIntInverseMod(x.unit, x.oddModulus, r);
}

void GmpProduct(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_mul(r.get_mpz_t(), x.a.get_mpz_t(), x.b.get_mpz_t());
}
void GmpSquare(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_mul(r.get_mpz_t(), x.a.get_mpz_t(), x.a.get_mpz_t());  // same operand: GMP squares
}
void GmpRemainder(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_tdiv_r(r.get_mpz_t(), x.dividend.get_mpz_t(), x.divisor.get_mpz_t());
}
void GmpPowerModOdd(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_powm(r.get_mpz_t(), x.base.get_mpz_t(), x.exponent.get_mpz_t(), x.oddModulus.get_mpz_t());
}
void GmpPowerModEven(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_powm(r.get_mpz_t(), x.base.get_mpz_t(), x.exponent.get_mpz_t(), x.evenModulus.get_mpz_t());
}

void GmpGcd(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_gcd(r.get_mpz_t(), x.a.get_mpz_t(), x.b.get_mpz_t());
}
void GmpInverseMod(const Operands<mpz_class>& x, mpz_class& r) {
    mpz_invert(r.get_mpz_t(), x.unit.get_mpz_t(), x.oddModulus.get_mpz_t());
}

void ExpectSame(benchmark::State& state, const mpz_class& ours, const mpz_class& gmps) {
    if (ours != gmps) state.SkipWithError("the FGInt result differs from GMP's");
}

template <Operation<TFGInt> Ours, Operation<mpz_class> Gmps>
void RunOurs(benchmark::State& state) {
    const Operands<mpz_class> gmpOperands = GmpOperands(state.range(0));
    const Operands<TFGInt> operands = FGIntOperands(gmpOperands);
    TFGInt result;
    for (auto _ : state) Ours(operands, result);
    mpz_class expected;
    Gmps(gmpOperands, expected);
    ExpectSame(state, ToMpz(result), expected);
}

template <Operation<mpz_class> Gmps>
void RunGmps(benchmark::State& state) {
    const Operands<mpz_class> operands = GmpOperands(state.range(0));
    mpz_class result;
    for (auto _ : state) Gmps(operands, result);
}

// Random odd starts of the given size; mpz_nextprime and NextProbablePrime both give the
// smallest (probable) prime above an odd start.
std::array<mpz_class, kSearchStarts> SearchStarts(std::int64_t bits) {
    RandomValues random(kSeed + static_cast<unsigned long>(bits));
    std::array<mpz_class, kSearchStarts> starts;
    for (mpz_class& start : starts) start = random.OddOfBits(static_cast<unsigned long>(bits));
    return starts;
}

void OurNextPrime(benchmark::State& state) {
    const auto starts = SearchStarts(state.range(0));
    std::array<TFGInt, kSearchStarts> ourStarts, found;
    for (int i = 0; i < kSearchStarts; ++i) ourStarts[i] = FromMpz(starts[i]);
    for (auto _ : state) {
        for (int i = 0; i < kSearchStarts; ++i) {
            FGIntDuplicate(ourStarts[i], found[i]);
            NextProbablePrime(found[i]);
        }
    }
    for (int i = 0; i < kSearchStarts; ++i) {
        mpz_class expected;
        mpz_nextprime(expected.get_mpz_t(), starts[i].get_mpz_t());
        ExpectSame(state, ToMpz(found[i]), expected);
    }
}

void GmpNextPrime(benchmark::State& state) {
    const auto starts = SearchStarts(state.range(0));
    mpz_class found;
    for (auto _ : state)
        for (const mpz_class& start : starts) mpz_nextprime(found.get_mpz_t(), start.get_mpz_t());
}

// A Blum modulus shaped like the one the window builds (two primes = 3 mod 4 grown from 50
// random decimal digits, about 330 bits), but fixed, so that every run squares modulo the same N.
const std::string& FixedBlumModulusText() {
    static const std::string text = [] {
        RandomValues random(kSeed);
        const mpz_class p = random.BlumPrime(50);
        const mpz_class q = random.BlumPrime(50);
        return mpz_class(p * q).get_str();
    }();
    return text;
}

std::string FixedBitGeneratorSeed() { return RandomValues(kSeed).DecimalDigits(20); }

// The bit generator's road on GMP: x0 = seed^2 mod N, then n - 1 squarings, each giving its
// lowest bit, most significant first; the number returned as decimal text.
std::string BlumBlumShubOnGmp(const std::string& seed, std::int32_t n) {
    const mpz_class modulus(BlumModulusText);
    mpz_class x(seed);
    mpz_class bits;
    mpz_mul(x.get_mpz_t(), x.get_mpz_t(), x.get_mpz_t());
    mpz_mod(x.get_mpz_t(), x.get_mpz_t(), modulus.get_mpz_t());
    for (std::int32_t i = 1; i < n; ++i) {
        mpz_mul(x.get_mpz_t(), x.get_mpz_t(), x.get_mpz_t());
        mpz_mod(x.get_mpz_t(), x.get_mpz_t(), modulus.get_mpz_t());
        mpz_mul_2exp(bits.get_mpz_t(), bits.get_mpz_t(), 1);
        if (mpz_odd_p(x.get_mpz_t())) mpz_setbit(bits.get_mpz_t(), 0);
    }
    return bits.get_str();
}

void OurBlumBlumShub(benchmark::State& state) {
    BlumModulusText = FixedBlumModulusText();
    const std::string seed = FixedBitGeneratorSeed();
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::string number;
    for (auto _ : state) number = BlumBlumShubNumber(seed, n);
    if (number != BlumBlumShubOnGmp(seed, n))
        state.SkipWithError("the FGInt result differs from GMP's");
}

void GmpBlumBlumShub(benchmark::State& state) {
    BlumModulusText = FixedBlumModulusText();
    const std::string seed = FixedBitGeneratorSeed();
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::string number;
    for (auto _ : state) number = BlumBlumShubOnGmp(seed, n);
}

void Register(const std::string& operation, void (*ours)(benchmark::State&),
              void (*gmps)(benchmark::State&), const std::vector<std::int64_t>& bits) {
    for (auto [side, run] : {std::pair{"/FGInt", ours}, std::pair{"/GMP", gmps}}) {
        benchmark::internal::Benchmark* family =
            benchmark::RegisterBenchmark((operation + side).c_str(), run);
        for (std::int64_t size : bits) family->Arg(size);
        family->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Miller-Rabin reseeds from the clock; a fixed reading makes its bases, and so the work,
    // the same in every run.
    SetClockReadingForTesting([] { return std::uint32_t{kSeed}; });

    Register("Product", RunOurs<OurProduct, GmpProduct>, RunGmps<GmpProduct>, kProductBits);
    Register("Square", RunOurs<OurSquare, GmpSquare>, RunGmps<GmpSquare>, kProductBits);
    Register("Remainder", RunOurs<OurRemainder, GmpRemainder>, RunGmps<GmpRemainder>, kProductBits);
    Register("PowerModOdd", RunOurs<OurPowerModOdd, GmpPowerModOdd>, RunGmps<GmpPowerModOdd>,
             kArithmeticBits);
    Register("PowerModEven", RunOurs<OurPowerModEven, GmpPowerModEven>, RunGmps<GmpPowerModEven>,
             kArithmeticBits);
    Register("GCD", RunOurs<OurGcd, GmpGcd>, RunGmps<GmpGcd>, kArithmeticBits);
    Register("InverseMod", RunOurs<OurInverseMod, GmpInverseMod>, RunGmps<GmpInverseMod>,
             kArithmeticBits);
    Register("NextPrime", OurNextPrime, GmpNextPrime, kPrimeSearchBits);
    Register("BlumBlumShub", OurBlumBlumShub, GmpBlumBlumShub, kBlumBlumShubBits);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
