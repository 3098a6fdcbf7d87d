// Re-measures the thresholds of bignum/limbs/FGIntThresholds.h on the machine at hand. For a
// threshold of the limb arithmetic it tries values around the header's: for each, it times whole
// products (squares, divisions) at lengths from the smallest value tried to a few times the
// largest, with that value in force, and scores each value by how far its times lie above the
// best time at each length (a geometric mean; 1.000 is the best at every length). It prints the
// scores and says whether the header's value is still right here ("ok": within 3% of the best
// score) or which value this machine would rather have ("off"). The short products on words of
// two digits are timed against the limbs at each length the words are built for.
//
//     build/release/bench/ThresholdsBench [--kernels=portable|adx]
//
// (--kernels=adx keeps the transforms on 64-bit words, for their thresholds.)
//
// Times are medians of repeated runs, each long enough to read the clock well; a shared or
// loaded machine still moves them, so a verdict near the edge wants a second run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntShortProducts.h"
#include "limbs/FGIntKernelSets.h"
#include "limbs/FGIntLimbArithmetic.h"

namespace {

using fgint_limbs::Limb;
using fgint_limbs::Thresholds;

constexpr int kRuns = 11;
constexpr double kRunNanoseconds = 2e6;  // each run at least 2 ms

// Median time of one call of f, in nanoseconds.
double Time(const std::function<void()>& f) {
    using Clock = std::chrono::steady_clock;
    std::size_t calls = 1;
    for (;;) {  // calls for one run
        const auto start = Clock::now();
        for (std::size_t i = 0; i < calls; ++i) f();
        const double elapsed =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        if (elapsed >= kRunNanoseconds) break;
        calls *= elapsed < kRunNanoseconds / 16 ? 8 : 2;
    }
    std::vector<double> runs;
    for (int r = 0; r < kRuns; ++r) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < calls; ++i) f();
        runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       static_cast<double>(calls));
    }
    std::nth_element(runs.begin(), runs.begin() + kRuns / 2, runs.end());
    return runs[kRuns / 2];
}

std::vector<Limb> RandomLimbs(std::mt19937_64& engine, std::size_t n) {
    std::vector<Limb> x(n);
    for (Limb& limb : x) limb = engine();
    x.back() |= Limb{1} << 63;  // exactly n limbs, a normalised divisor too
    return x;
}

// The limb arithmetic's thresholds with one of them set to `value`.
Thresholds With(std::size_t Thresholds::*field, std::size_t value) {
    Thresholds t = fgint_limbs::kThresholds;
    t.*field = value;
    return t;
}

// Values around the header's (from half to twice, some twelve) and lengths to time them at
// (from the smallest value to `reach` times the largest, a quarter longer each).
std::vector<std::size_t> ValuesAround(std::size_t header) {
    std::vector<std::size_t> values{header};
    const std::size_t step = std::max<std::size_t>(1, header / 8);
    for (std::size_t v = std::max<std::size_t>(4, header / 2); v <= 2 * header; v += step)
        values.push_back(v);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::vector<std::size_t> LengthsFor(const std::vector<std::size_t>& values, std::size_t reach) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = values.front(); n <= reach * values.back();
         n += std::max<std::size_t>(1, n / 4))
        lengths.push_back(n);
    return lengths;
}

// Times `run(n, thresholds)` for each value of `field` at each length, scores the values and
// prints the verdict on the header's.
void SweepThreshold(const char* name, std::size_t Thresholds::*field, std::size_t reach,
                    const std::function<double(std::size_t, const Thresholds&)>& time) {
    const std::size_t header = fgint_limbs::kThresholds.*field;
    const std::vector<std::size_t> values = ValuesAround(header);
    const std::vector<std::size_t> lengths = LengthsFor(values, reach);
    std::vector<std::vector<double>> times(values.size());
    for (std::size_t v = 0; v < values.size(); ++v)
        for (const std::size_t n : lengths) times[v].push_back(time(n, With(field, values[v])));
    std::printf("\n%s = %zu limbs in the header; lengths %zu to %zu limbs\n", name, header,
                lengths.front(), lengths.back());
    std::printf("  %8s %8s\n", "value", "score");
    std::size_t best = 0;
    std::vector<double> scores;
    for (std::size_t v = 0; v < values.size(); ++v) {
        double logSum = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            double fastest = times[0][i];
            for (const auto& row : times) fastest = std::min(fastest, row[i]);
            logSum += std::log(times[v][i] / fastest);
        }
        scores.push_back(std::exp(logSum / static_cast<double>(lengths.size())));
        if (scores[v] < scores[best]) best = v;
        std::printf("  %8zu %8.3f%s\n", values[v], scores[v],
                    values[v] == header ? "  <- header" : "");
    }
    const auto at = std::find(values.begin(), values.end(), header) - values.begin();
    if (scores[static_cast<std::size_t>(at)] <= 1.03 * scores[best])
        std::printf("  ok: the header's value is within 3%% of the best (%zu limbs)\n",
                    values[best]);
    else
        std::printf("  off: this machine would rather have %zu limbs\n", values[best]);
}

double TimeProduct(std::size_t n, const Thresholds& t, bool square) {
    std::mt19937_64 engine(n);
    const std::vector<Limb> x = RandomLimbs(engine, n), y = RandomLimbs(engine, n);
    std::vector<Limb> z(2 * n), work(fgint_limbs::MultiplyWork(n, n));
    const fgint_limbs::Arithmetic& arithmetic = fgint_limbs::ArithmeticInUse();
    return Time([&] {
        if (square)
            arithmetic.square(x.data(), n, z.data(), work.data(), t);
        else
            arithmetic.multiply(x.data(), n, y.data(), n, z.data(), work.data(), t);
    });
}

// A dividend of 2n limbs below d*B^n over a normalised divisor d of n limbs: a quotient of n.
double TimeDivision(std::size_t n, const Thresholds& t) {
    std::mt19937_64 engine(n);
    const std::vector<Limb> d = RandomLimbs(engine, n);
    std::vector<Limb> u = RandomLimbs(engine, 2 * n);
    u[2 * n - 1] = d[n - 1] - 1;
    u.push_back(0);
    std::vector<Limb> work(u.size()), q(n + 1), r(n), scratch(fgint_limbs::DivideWork(2 * n, n));
    const fgint_limbs::Arithmetic& arithmetic = fgint_limbs::ArithmeticInUse();
    return Time([&] {
        std::copy(u.begin(), u.end(), work.begin());  // the division consumes its dividend
        arithmetic.divide(work.data(), 2 * n, d.data(), n, q.data(), r.data(), scratch.data(), t);
    });
}

// Values of 2w digits: the short road of words against the limbs, up to the longest the words
// are built for (whether they would still pay past it takes a rebuild with a larger value).
void SweepShortProducts(bool square) {
    const std::size_t header = fgint_limbs::kShortProductWords;
    std::printf("\nkShortProductWords = %zu words in the header (%s)\n", header,
                square ? "squares" : "products");
    std::printf("  %8s %12s %12s %8s\n", "words", "words (ns)", "limbs (ns)", "ratio");
    bool wordsWin = true;
    double lastRatio = 0;
    for (std::size_t w = 1; w <= header; ++w) {
        std::mt19937_64 engine(w);
        std::vector<TFGInt> v(2);
        for (TFGInt& value : v) {
            value.Digits.assign(2 * w + 1, 0);
            value.Digits[0] = static_cast<std::int64_t>(2 * w);
            for (std::size_t i = 1; i <= 2 * w; ++i)
                value.Digits[i] = static_cast<std::int64_t>(engine() & 0x7FFFFFFF);
            value.Digits[2 * w] |= 1;
        }
        TFGInt c;
        const double words = Time([&] {
            if (square)
                FGIntShortSquare(v[0], c);
            else
                FGIntShortProduct(v[0], v[1], c);
        });
        const double limbs = Time([&] {
            if (square)
                fgint_internal::SquareOnLimbs(v[0], c);
            else
                fgint_internal::ProductOnLimbs(v[0], v[1], c);
        });
        lastRatio = limbs / words;
        wordsWin = wordsWin && lastRatio > 1.0;
        std::printf("  %8zu %12.1f %12.1f %8.3f\n", w, words, limbs, lastRatio);
    }
    if (wordsWin)
        std::printf("  ok: the words win at every length they are built for (limbs %.2fx at %zu)\n",
                    lastRatio, header);
    else
        std::printf("  off: the limbs win at some length below the header's value\n");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kernels=portable") == 0) {
            fgint_limbs::UsePortableKernelsForTesting(true);
        } else if (std::strcmp(argv[i], "--kernels=adx") == 0) {
            fgint_limbs::LimitKernelsForTesting(fgint_limbs::KernelSet::Adx);
        } else {
            std::fprintf(stderr, "usage: %s [--kernels=portable|adx]\n", argv[0]);
            return 2;
        }
    }
    std::printf("Thresholds of bignum/limbs/FGIntThresholds.h on this machine (%s kernels)\n",
                fgint_limbs::ProcessorKernelsChosen() ? "mulx/adcx/adox" : "portable");
    using namespace std::placeholders;
    SweepThreshold("karatsubaProduct", &Thresholds::karatsubaProduct, 3,
                   std::bind(TimeProduct, _1, _2, false));
    SweepThreshold("karatsubaSquare", &Thresholds::karatsubaSquare, 3,
                   std::bind(TimeProduct, _1, _2, true));
    SweepThreshold("toom3Product", &Thresholds::toom3Product, 3,
                   std::bind(TimeProduct, _1, _2, false));
    SweepThreshold("toom3Square", &Thresholds::toom3Square, 3,
                   std::bind(TimeProduct, _1, _2, true));
    if (fgint_limbs::IfmaKernelsChosen()) {
        SweepThreshold("transformProduct", &Thresholds::transformProduct, 2,
                       std::bind(TimeProduct, _1, _2, false));
        SweepThreshold("transformSquare", &Thresholds::transformSquare, 2,
                       std::bind(TimeProduct, _1, _2, true));
    } else {
        SweepThreshold("wordTransformProduct", &Thresholds::wordTransformProduct, 2,
                       std::bind(TimeProduct, _1, _2, false));
        SweepThreshold("wordTransformSquare", &Thresholds::wordTransformSquare, 2,
                       std::bind(TimeProduct, _1, _2, true));
    }
    SweepThreshold("recursiveDivision", &Thresholds::recursiveDivision, 3, TimeDivision);
    SweepThreshold("newtonDivision", &Thresholds::newtonDivision, 2, TimeDivision);
    SweepShortProducts(false);
    SweepShortProducts(true);
    std::printf(
        "\nkReductionByProductsLimbs and kWrappedHalvesLimbs, the Montgomery reduction's, are "
        "measured through whole powers (OperationsBench, PowerModOdd), not here.\n");
    return 0;
}
