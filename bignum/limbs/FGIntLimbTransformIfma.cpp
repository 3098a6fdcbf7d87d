// The transforms of FGIntLimbTransform.cpp in AVX-512 IFMA lanes: eight residues at once modulo
// primes p < 2^50, where vpmadd52luq / vpmadd52huq give the low and high 52 bits of 52-bit
// products. Entries stay below 4p < 2^52, so every lane is a valid factor; the product by a
// tabled root is Shoup's with w' = floor(w*2^52/p), the low half of x*w - q*p taken modulo 2^52
// as x*w + q*(2^52 - p). The stages are those of the words' transforms, eight points a vector;
// the three lowest stages, whose pairs lie within one vector, run on two vectors of 16 points
// at once, shuffled between stages. Their order on return is another permutation of the
// points, and the inverse undoes each shuffle before it undoes the stage. A transform of 3M
// points, M = 2^k, starts with a stage of three (Gentleman-Sande again: x[j + sM], s < 3, to
// W^(rj) * sum_s x[j + sM] w^(rs), W of order 3M and w = W^M) and goes on with three of M.
#include <algorithm>
#include <array>
#include <cstddef>

#include "FGIntKernelSets.h"
#include "FGIntLimbTransformPrimes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fgint_limbs {

#if defined(__x86_64__)

// GCC 12 takes the self-initialised placeholder inside the intrinsics for a variable used
// uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

#define FGINT_LANES __attribute__((target("avx512f,avx512ifma")))
#define FGINT_LANES_INLINE FGINT_LANES inline __attribute__((always_inline))

constexpr Limb kMask52 = (Limb{1} << 52) - 1;
// kLanePrimes are c*3*2^24 + 1; roots of order 3*2^24.
constexpr int kLaneRootLog = 24;
constexpr std::array<Limb, 3> kLaneRoots{222668860485643, 561162814096771, 732507299664691};
// Blocks of 2^kBlockLog points go through their lower stages while in the first-level cache.
constexpr int kBlockLog = 10;

TransformPrime& LanePrime(std::size_t k) {
    static TransformPrime* const primes[] = {
        new TransformPrime(kLanePrimes[0], kLaneRoots[0], kLaneRootLog, 52),
        new TransformPrime(kLanePrimes[1], kLaneRoots[1], kLaneRootLog, 52),
        new TransformPrime(kLanePrimes[2], kLaneRoots[2], kLaneRootLog, 52)};
    return *primes[k];
}

// The tables of one transform length for one prime: 2^log points, or 3*2^log with `third`.
struct LanePlan {
    const TransformPrime& prime;
    Limb p;
    int log;
    std::array<const RootLevel*, kLongestLaneLog + 1> levels;
    const ThirdLevel* third;

    std::size_t Points() const { return (third != nullptr ? 3 : 1) * (std::size_t{1} << log); }
};

LanePlan LanePlanFor(std::size_t k, int log, bool third) {
    TransformPrime& prime = LanePrime(k);
    LanePlan plan{prime, prime.p, log, {}, third ? &prime.ThirdLevelOf(log) : nullptr};
    for (int l = 1; l <= log; ++l) plan.levels[l] = &prime.LevelOf(l);
    return plan;
}

// A prime's constants in every lane.
struct Lanes {
    __m512i p, twoP, complement, mask;  // complement: 2^52 - p
};

FGINT_LANES_INLINE __m512i Broadcast(Limb x) {
    return _mm512_set1_epi64(static_cast<long long>(x));
}

FGINT_LANES_INLINE Lanes LanesOf(Limb p) {
    return {Broadcast(p), Broadcast(2 * p), Broadcast((Limb{1} << 52) - p), Broadcast(kMask52)};
}

FGINT_LANES_INLINE __m512i Load(const Limb* x) {
    return _mm512_loadu_si512(reinterpret_cast<const void*>(x));
}

FGINT_LANES_INLINE void Store(Limb* x, __m512i v) {
    _mm512_storeu_si512(reinterpret_cast<void*>(x), v);
}

// x*w mod p in [0, 2p) for lanes x < 2^52.
FGINT_LANES_INLINE __m512i Times(__m512i x, __m512i w, __m512i shoup, const Lanes& c) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i q = _mm512_madd52hi_epu64(zero, x, shoup);
    const __m512i r = _mm512_madd52lo_epu64(_mm512_madd52lo_epu64(zero, x, w), q, c.complement);
    return _mm512_and_si512(r, c.mask);
}

// x mod 2p for lanes x < 4p.
FGINT_LANES_INLINE __m512i Fold(__m512i x, const Lanes& c) {
    return _mm512_min_epu64(x, _mm512_sub_epi64(x, c.twoP));
}

FGINT_LANES_INLINE void ForwardButterfly(__m512i& x, __m512i& y, __m512i w, __m512i shoup,
                                         const Lanes& c) {
    const __m512i difference = _mm512_add_epi64(_mm512_sub_epi64(x, y), c.twoP);
    x = Fold(_mm512_add_epi64(x, y), c);
    y = Times(difference, w, shoup, c);
}

FGINT_LANES_INLINE void InverseButterfly(__m512i& x, __m512i& y, __m512i w, __m512i shoup,
                                         const Lanes& c) {
    const __m512i a = Fold(x, c);
    const __m512i t = Times(y, w, shoup, c);
    x = _mm512_add_epi64(a, t);
    y = _mm512_add_epi64(_mm512_sub_epi64(a, t), c.twoP);
}

// Stage l alone (l >= 4: halves of at least a vector), forward or inverse.
template <bool kInverse>
FGINT_LANES void Stage(const LanePlan& plan, Limb* a, std::size_t points, int l) {
    const Lanes c = LanesOf(plan.p);
    const std::size_t half = std::size_t{1} << (l - 1);
    const RootLevel& w = *plan.levels[l];
    for (std::size_t s = 0; s < points; s += 2 * half) {
        for (std::size_t j = 0; j < half; j += 8) {
            __m512i x = Load(a + s + j), y = Load(a + s + j + half);
            if constexpr (kInverse)
                InverseButterfly(x, y, Load(&w.inverse[j]), Load(&w.inverseShoup[j]), c);
            else
                ForwardButterfly(x, y, Load(&w.forward[j]), Load(&w.forwardShoup[j]), c);
            Store(a + s + j, x);
            Store(a + s + j + half, y);
        }
    }
}

// Stages l and l - 1 in one pass (l >= 5), as in the words' transforms.
FGINT_LANES void ForwardTwoStages(const LanePlan& plan, Limb* a, std::size_t points, int l) {
    const Lanes c = LanesOf(plan.p);
    const std::size_t q = std::size_t{1} << (l - 2);
    const RootLevel& outer = *plan.levels[l];
    const RootLevel& inner = *plan.levels[l - 1];
    for (std::size_t s = 0; s < points; s += 4 * q) {
        Limb* b = a + s;
        for (std::size_t j = 0; j < q; j += 8) {
            __m512i a0 = Load(b + j), a1 = Load(b + j + q), a2 = Load(b + j + 2 * q),
                    a3 = Load(b + j + 3 * q);
            ForwardButterfly(a0, a2, Load(&outer.forward[j]), Load(&outer.forwardShoup[j]), c);
            ForwardButterfly(a1, a3, Load(&outer.forward[j + q]), Load(&outer.forwardShoup[j + q]),
                             c);
            const __m512i w = Load(&inner.forward[j]), shoup = Load(&inner.forwardShoup[j]);
            ForwardButterfly(a0, a1, w, shoup, c);
            ForwardButterfly(a2, a3, w, shoup, c);
            Store(b + j, a0);
            Store(b + j + q, a1);
            Store(b + j + 2 * q, a2);
            Store(b + j + 3 * q, a3);
        }
    }
}

FGINT_LANES void InverseTwoStages(const LanePlan& plan, Limb* a, std::size_t points, int l) {
    const Lanes c = LanesOf(plan.p);
    const std::size_t q = std::size_t{1} << (l - 2);
    const RootLevel& outer = *plan.levels[l];
    const RootLevel& inner = *plan.levels[l - 1];
    for (std::size_t s = 0; s < points; s += 4 * q) {
        Limb* b = a + s;
        for (std::size_t j = 0; j < q; j += 8) {
            __m512i a0 = Load(b + j), a1 = Load(b + j + q), a2 = Load(b + j + 2 * q),
                    a3 = Load(b + j + 3 * q);
            const __m512i w = Load(&inner.inverse[j]), shoup = Load(&inner.inverseShoup[j]);
            InverseButterfly(a0, a1, w, shoup, c);
            InverseButterfly(a2, a3, w, shoup, c);
            InverseButterfly(a0, a2, Load(&outer.inverse[j]), Load(&outer.inverseShoup[j]), c);
            InverseButterfly(a1, a3, Load(&outer.inverse[j + q]), Load(&outer.inverseShoup[j + q]),
                             c);
            Store(b + j, a0);
            Store(b + j + q, a1);
            Store(b + j + 2 * q, a2);
            Store(b + j + 3 * q, a3);
        }
    }
}

// The shuffles of the three lowest stages, on the 16 points of two vectors. Before stage 3 the
// pairs four apart face each other (x = points 0-3 and 8-11, y = 4-7 and 12-15); kToStage2
// regroups stage 3's outputs so that pairs two apart face each other, kToStage1 those of stage 2
// so that neighbours do (evens and odds); kFromStage1 undoes kToStage1, and kToStage2 is its own
// inverse.
struct Shuffles {
    __m512i toStage2Low, toStage2High, toStage1Low, toStage1High, fromStage1Low, fromStage1High;
};

FGINT_LANES_INLINE Shuffles ShufflesOf() {
    return {_mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13),
            _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15),
            _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
            _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15),
            _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11),
            _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15)};
}

// The roots of stages 3 and 2 repeated across a vector: w^0..w^3 twice, w^0, w^1 four times.
struct LowRoots {
    __m512i w3, shoup3, w2, shoup2;
};

// v[0, count) spread over the lanes by `order`.
FGINT_LANES_INLINE __m512i Repeated(const Limb* v, unsigned count, __m512i order) {
    const auto valid = static_cast<__mmask8>((1u << count) - 1);
    return _mm512_permutexvar_epi64(order, _mm512_maskz_loadu_epi64(valid, v));
}

FGINT_LANES_INLINE LowRoots LowRootsOf(const LanePlan& plan, bool inverse) {
    const RootLevel& l3 = *plan.levels[3];
    const RootLevel& l2 = *plan.levels[2];
    const Limb* w3 = inverse ? l3.inverse.get() : l3.forward.get();
    const Limb* s3 = inverse ? l3.inverseShoup.get() : l3.forwardShoup.get();
    const Limb* w2 = inverse ? l2.inverse.get() : l2.forward.get();
    const Limb* s2 = inverse ? l2.inverseShoup.get() : l2.forwardShoup.get();
    const __m512i fourTimes = _mm512_setr_epi64(0, 1, 2, 3, 0, 1, 2, 3);
    const __m512i twoTimes = _mm512_setr_epi64(0, 1, 0, 1, 0, 1, 0, 1);
    return {Repeated(w3, 4, fourTimes), Repeated(s3, 4, fourTimes), Repeated(w2, 2, twoTimes),
            Repeated(s2, 2, twoTimes)};
}

FGINT_LANES void ForwardLowStages(const LanePlan& plan, Limb* a, std::size_t points) {
    const Lanes c = LanesOf(plan.p);
    const Shuffles sh = ShufflesOf();
    const LowRoots r = LowRootsOf(plan, false);
    for (std::size_t s = 0; s < points; s += 16) {
        const __m512i lo = Load(a + s), hi = Load(a + s + 8);
        __m512i x = _mm512_shuffle_i64x2(lo, hi, 0x44), y = _mm512_shuffle_i64x2(lo, hi, 0xEE);
        ForwardButterfly(x, y, r.w3, r.shoup3, c);
        __m512i x2 = _mm512_permutex2var_epi64(x, sh.toStage2Low, y);
        __m512i y2 = _mm512_permutex2var_epi64(x, sh.toStage2High, y);
        ForwardButterfly(x2, y2, r.w2, r.shoup2, c);
        const __m512i x1 = _mm512_permutex2var_epi64(x2, sh.toStage1Low, y2);
        const __m512i y1 = _mm512_permutex2var_epi64(x2, sh.toStage1High, y2);
        const __m512i difference = _mm512_add_epi64(_mm512_sub_epi64(x1, y1), c.twoP);
        Store(a + s, Fold(_mm512_add_epi64(x1, y1), c));  // stage 1: the root is 1
        Store(a + s + 8, Fold(difference, c));
    }
}

FGINT_LANES void InverseLowStages(const LanePlan& plan, Limb* a, std::size_t points) {
    const Lanes c = LanesOf(plan.p);
    const Shuffles sh = ShufflesOf();
    const LowRoots r = LowRootsOf(plan, true);
    for (std::size_t s = 0; s < points; s += 16) {
        const __m512i x1 = Fold(Load(a + s), c), y1 = Fold(Load(a + s + 8), c);
        const __m512i sum = _mm512_add_epi64(x1, y1);
        const __m512i difference = _mm512_add_epi64(_mm512_sub_epi64(x1, y1), c.twoP);
        __m512i x2 = _mm512_permutex2var_epi64(sum, sh.fromStage1Low, difference);
        __m512i y2 = _mm512_permutex2var_epi64(sum, sh.fromStage1High, difference);
        InverseButterfly(x2, y2, r.w2, r.shoup2, c);
        __m512i x = _mm512_permutex2var_epi64(x2, sh.toStage2Low, y2);
        __m512i y = _mm512_permutex2var_epi64(x2, sh.toStage2High, y2);
        InverseButterfly(x, y, r.w3, r.shoup3, c);
        Store(a + s, _mm512_shuffle_i64x2(x, y, 0x44));
        Store(a + s + 8, _mm512_shuffle_i64x2(x, y, 0xEE));
    }
}

// Lanes x of 64 bits mod p, in [0, 2p): x = h*2^52 + l, and h*(2^52 mod p) + l.
struct Reduction {
    __m512i one, oneShoup, high, highShoup;
};

FGINT_LANES_INLINE Reduction ReductionOf(const TransformPrime& prime) {
    return {Broadcast(prime.one.w), Broadcast(prime.one.shoup), Broadcast(prime.wrap.w),
            Broadcast(prime.wrap.shoup)};
}

FGINT_LANES_INLINE __m512i Reduce(__m512i x, const Reduction& d, const Lanes& c) {
    const __m512i low = Times(_mm512_and_si512(x, c.mask), d.one, d.oneShoup, c);
    const __m512i high = Times(_mm512_srli_epi64(x, 52), d.high, d.highShoup, c);
    return Fold(_mm512_add_epi64(low, high), c);
}

// The limbs x[j, j + 8) that lie below n, zero above.
FGINT_LANES_INLINE __m512i LoadBelow(const Limb* x, std::size_t j, std::size_t n) {
    if (j + 8 <= n) return Load(x + j);
    if (j >= n) return _mm512_setzero_si512();
    const auto valid = static_cast<__mmask8>((1u << (n - j)) - 1);
    return _mm512_maskz_loadu_epi64(valid, reinterpret_cast<const void*>(x + j));
}

// x mod 4p for lanes x < 8p.
FGINT_LANES_INLINE __m512i FoldTwice(__m512i x, const Lanes& c) {
    return _mm512_min_epu64(x, _mm512_sub_epi64(x, _mm512_add_epi64(c.twoP, c.twoP)));
}

// The first stage of 3M points, M = 2^log, as x[0, n) is read: each triple a_s = x[j + sM] to
// y_r = W^(rj) * sum_s a_s w^(rs), w = W^M of order 3, in [0, 2p); with w^2 = -1 - w,
// y1 = a0 - a2 + t and y2 = a0 - a1 - t for t = w*(a1 - a2).
FGINT_LANES void ForwardThirds(const LanePlan& plan, const Limb* x, std::size_t n, Limb* a) {
    const Lanes c = LanesOf(plan.p);
    const Reduction d = ReductionOf(plan.prime);
    const std::size_t m = std::size_t{1} << plan.log;
    const ThirdLevel& w = *plan.third;
    const __m512i omega = Broadcast(plan.prime.cubeRoot.w);
    const __m512i omegaShoup = Broadcast(plan.prime.cubeRoot.shoup);
    const __m512i fourP = _mm512_add_epi64(c.twoP, c.twoP);
    for (std::size_t j = 0; j < m; j += 8) {
        const __m512i a0 = Reduce(LoadBelow(x, j, n), d, c);
        const __m512i a1 = Reduce(LoadBelow(x, j + m, n), d, c);
        const __m512i a2 = Reduce(LoadBelow(x, j + 2 * m, n), d, c);
        const __m512i t =
            Times(_mm512_add_epi64(_mm512_sub_epi64(a1, a2), c.twoP), omega, omegaShoup, c);
        const __m512i y0 = Fold(FoldTwice(_mm512_add_epi64(_mm512_add_epi64(a0, a1), a2), c), c);
        const __m512i y1 =
            FoldTwice(_mm512_add_epi64(_mm512_sub_epi64(a0, a2), _mm512_add_epi64(t, c.twoP)), c);
        const __m512i y2 =
            FoldTwice(_mm512_sub_epi64(_mm512_add_epi64(a0, fourP), _mm512_add_epi64(a1, t)), c);
        Store(a + j, y0);
        Store(a + j + m, Times(y1, Load(&w.forward1[j]), Load(&w.forward1Shoup[j]), c));
        Store(a + j + 2 * m, Times(y2, Load(&w.forward2[j]), Load(&w.forward2Shoup[j]), c));
    }
}

// Its inverse, entries in [0, 4p) and left so: z_r = y_r * W^(-rj), then a_s = sum_r z_r
// w^(-rs): a0 = z0 + z1 + z2, a1 = z0 - z1 + u and a2 = z0 - z2 - u for u = w*(z2 - z1).
FGINT_LANES void InverseThirds(const LanePlan& plan, Limb* a) {
    const Lanes c = LanesOf(plan.p);
    const std::size_t m = std::size_t{1} << plan.log;
    const ThirdLevel& w = *plan.third;
    const __m512i omega = Broadcast(plan.prime.cubeRoot.w);
    const __m512i omegaShoup = Broadcast(plan.prime.cubeRoot.shoup);
    const __m512i fourP = _mm512_add_epi64(c.twoP, c.twoP);
    for (std::size_t j = 0; j < m; j += 8) {
        const __m512i z0 = Fold(Load(a + j), c);
        const __m512i z1 =
            Times(Load(a + j + m), Load(&w.inverse1[j]), Load(&w.inverse1Shoup[j]), c);
        const __m512i z2 =
            Times(Load(a + j + 2 * m), Load(&w.inverse2[j]), Load(&w.inverse2Shoup[j]), c);
        const __m512i u =
            Times(_mm512_add_epi64(_mm512_sub_epi64(z2, z1), c.twoP), omega, omegaShoup, c);
        Store(a + j, FoldTwice(_mm512_add_epi64(_mm512_add_epi64(z0, z1), z2), c));
        Store(
            a + j + m,
            FoldTwice(_mm512_add_epi64(_mm512_sub_epi64(z0, z1), _mm512_add_epi64(u, c.twoP)), c));
        Store(a + j + 2 * m,
              FoldTwice(_mm512_sub_epi64(_mm512_add_epi64(z0, fourP), _mm512_add_epi64(z2, u)), c));
    }
}

// The stages from l down of the transform of a[0, 2^log).
FGINT_LANES void ForwardStages(const LanePlan& plan, Limb* a, int l) {
    const std::size_t points = std::size_t{1} << plan.log;
    for (; l > kBlockLog; l -= l == kBlockLog + 1 ? 1 : 2) {
        if (l == kBlockLog + 1)
            Stage<false>(plan, a, points, l);
        else
            ForwardTwoStages(plan, a, points, l);
    }
    const std::size_t block = std::size_t{1} << std::max(l, 4);  // the low stages take 16
    for (Limb* b = a; b < a + points; b += block) {
        int k = l;
        for (; k >= 5; k -= 2) ForwardTwoStages(plan, b, block, k);
        if (k == 4) Stage<false>(plan, b, block, 4);
        ForwardLowStages(plan, b, block);
    }
}

// a[0, N) := the forward transform of x[0, n) mod p, in [0, 2p). For 2^log points the top stage
// is formed as x is read when x fills at most half of them; for 3*2^log the first stage.
FGINT_LANES void Forward(const LanePlan& plan, const Limb* x, std::size_t n, Limb* a) {
    if (plan.third != nullptr) {
        ForwardThirds(plan, x, n, a);
        const std::size_t m = std::size_t{1} << plan.log;
        for (std::size_t r = 0; r < 3; ++r) ForwardStages(plan, a + r * m, plan.log);
        return;
    }
    const Lanes c = LanesOf(plan.p);
    const Reduction d = ReductionOf(plan.prime);
    const std::size_t points = std::size_t{1} << plan.log;
    if (n <= points / 2) {
        const std::size_t half = points / 2;
        const RootLevel& w = *plan.levels[plan.log];
        for (std::size_t j = 0; j < half; j += 8) {
            const __m512i r = Reduce(LoadBelow(x, j, n), d, c);
            Store(a + j, r);
            Store(a + j + half, Times(r, Load(&w.forward[j]), Load(&w.forwardShoup[j]), c));
        }
        ForwardStages(plan, a, plan.log - 1);
    } else {
        for (std::size_t j = 0; j < points; j += 8) Store(a + j, Reduce(LoadBelow(x, j, n), d, c));
        ForwardStages(plan, a, plan.log);
    }
}

// The inverse transform of a[0, 2^log), entries in [0, 4p) and left so.
FGINT_LANES void InverseStages(const LanePlan& plan, Limb* a) {
    const std::size_t points = std::size_t{1} << plan.log;
    const int inBlocks = std::min(plan.log, kBlockLog);
    const std::size_t block = std::size_t{1} << inBlocks;
    for (Limb* b = a; b < a + points; b += block) {
        InverseLowStages(plan, b, block);
        int k = 4;
        if ((inBlocks - 3) % 2 == 1) Stage<true>(plan, b, block, k++);
        for (; k < inBlocks; k += 2) InverseTwoStages(plan, b, block, k + 1);
    }
    int l = inBlocks + 1;
    if ((plan.log - inBlocks) % 2 == 1) Stage<true>(plan, a, points, l++);
    for (; l < plan.log; l += 2) InverseTwoStages(plan, a, points, l + 1);
}

FGINT_LANES void Inverse(const LanePlan& plan, Limb* a) {
    if (plan.third == nullptr) {
        InverseStages(plan, a);
        return;
    }
    const std::size_t m = std::size_t{1} << plan.log;
    for (std::size_t r = 0; r < 3; ++r) InverseStages(plan, a + r * m);
    InverseThirds(plan, a);
}

// a[i] := a[i]*b[i]/N mod p for entries in [0, 2p), into [0, 2p): Montgomery's reduction by
// 2^52 (m = (ab mod 2^52)*(-p^-1) mod 2^52, (ab + mp)/2^52 < 2p, the low halves' sum a carry of
// 1 unless ab mod 2^52 is 0), then the factor 2^52/N mod p.
FGINT_LANES void MultiplyPoints(const LanePlan& plan, Limb* a, const Limb* b) {
    const Lanes c = LanesOf(plan.p);
    const std::size_t points = plan.Points();
    const Factor scale = plan.third != nullptr ? plan.third->scale : plan.prime.ScaleOf(plan.log);
    const __m512i w = Broadcast(scale.w), shoup = Broadcast(scale.shoup);
    const __m512i negatedInverse = Broadcast(plan.prime.negatedInverse & kMask52);
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi64(1);
    for (std::size_t i = 0; i < points; i += 8) {
        const __m512i x = Load(a + i), y = Load(b + i);
        const __m512i low = _mm512_madd52lo_epu64(zero, x, y);
        const __m512i high = _mm512_madd52hi_epu64(zero, x, y);
        const __m512i m = _mm512_madd52lo_epu64(zero, low, negatedInverse);
        __m512i reduced = _mm512_madd52hi_epu64(high, m, c.p);
        reduced = _mm512_mask_add_epi64(reduced, _mm512_test_epi64_mask(low, low), reduced, one);
        Store(a + i, Times(reduced, w, shoup, c));
    }
}

// x mod p for lanes x < 2p.
FGINT_LANES_INLINE __m512i Below(__m512i x, __m512i p) {
    return _mm512_min_epu64(x, _mm512_sub_epi64(x, p));
}

// (a - b) mod p for lanes a, b < p.
FGINT_LANES_INLINE __m512i Minus(__m512i a, __m512i b, __m512i p) {
    return Below(_mm512_add_epi64(_mm512_sub_epi64(a, b), p), p);
}

// Garner's inverses (FGIntLimbTransform.cpp) with their w' for 52-bit lanes.
struct LaneGarner {
    Limb p0InverseModP1, p0InverseModP2, p1InverseModP2;
};

LaneGarner LaneGarnerOf() {
    const Limb p0 = kLanePrimes[0], p1 = kLanePrimes[1], p2 = kLanePrimes[2];
    return {PowerModulo(p0 % p1, p1 - 2, p1), PowerModulo(p0 % p2, p2 - 2, p2),
            PowerModulo(p1 % p2, p2 - 2, p2)};
}

}  // namespace

// Eight coefficients at a time: v0, v1, v2 in lanes, then c = v0 + p0*(v1 + p1*v2) as three
// digits of 52 bits (each a little above 2^52 at most), and the limbs' carries one by one.
FGINT_LANES void LaneJoinResidues(const Limb* residues, std::size_t points, std::size_t nz,
                                  Limb* z) {
    static const LaneGarner g = LaneGarnerOf();
    const Limb* r0 = residues;
    const Limb* r1 = r0 + points;
    const Limb* r2 = r1 + points;
    const Lanes c0 = LanesOf(kLanePrimes[0]), c1 = LanesOf(kLanePrimes[1]),
                c2 = LanesOf(kLanePrimes[2]);
    const __m512i inverse01 = Broadcast(g.p0InverseModP1),
                  shoup01 = Broadcast(ShoupOf(g.p0InverseModP1, kLanePrimes[1], 52)),
                  inverse02 = Broadcast(g.p0InverseModP2),
                  shoup02 = Broadcast(ShoupOf(g.p0InverseModP2, kLanePrimes[2], 52)),
                  inverse12 = Broadcast(g.p1InverseModP2),
                  shoup12 = Broadcast(ShoupOf(g.p1InverseModP2, kLanePrimes[2], 52));
    const __m512i zero = _mm512_setzero_si512();
    alignas(64) Limb d0[8], d1[8], d2[8];
    Limb carry0 = 0, carry1 = 0;  // the carry into limb i, below 2^88
    for (std::size_t i = 0; i + 1 < nz; i += 8) {
        const __m512i v0 = Below(Fold(Load(r0 + i), c0), c0.p);
        const __m512i v1 =
            Below(Times(Minus(Below(Fold(Load(r1 + i), c1), c1.p), Below(v0, c1.p), c1.p),
                        inverse01, shoup01, c1),
                  c1.p);
        const __m512i u =
            Below(Times(Minus(Below(Fold(Load(r2 + i), c2), c2.p), Below(v0, c2.p), c2.p),
                        inverse02, shoup02, c2),
                  c2.p);
        const __m512i v2 =
            Below(Times(Minus(u, Below(v1, c2.p), c2.p), inverse12, shoup12, c2), c2.p);
        // t = v1 + p1*v2 < 2^101 in two digits, then v0 + p0*t in three
        __m512i t0 = _mm512_madd52lo_epu64(v1, v2, c1.p);
        const __m512i t1 =
            _mm512_add_epi64(_mm512_madd52hi_epu64(zero, v2, c1.p), _mm512_srli_epi64(t0, 52));
        t0 = _mm512_and_si512(t0, c0.mask);
        _mm512_store_si512(reinterpret_cast<void*>(d0), _mm512_madd52lo_epu64(v0, t0, c0.p));
        _mm512_store_si512(reinterpret_cast<void*>(d1),
                           _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(zero, t0, c0.p), t1, c0.p));
        _mm512_store_si512(reinterpret_cast<void*>(d2), _mm512_madd52hi_epu64(zero, t1, c0.p));
        const std::size_t count = std::min<std::size_t>(8, nz - 1 - i);
        for (std::size_t k = 0; k < count; ++k) {
            // c = d0 + d1*2^52 + d2*2^104: its low 128 bits and the rest above them
            const Wide low = static_cast<Wide>(d0[k]) + (static_cast<Wide>(d1[k]) << 52);
            const Wide sum = static_cast<Wide>(carry0) + static_cast<Limb>(low);
            z[i + k] = static_cast<Limb>(sum);
            const Wide next = static_cast<Wide>(carry1) + static_cast<Limb>(low >> 64) +
                              (static_cast<Wide>(d2[k]) << 40) + static_cast<Limb>(sum >> 64);
            carry0 = static_cast<Limb>(next);
            carry1 = static_cast<Limb>(next >> 64);
        }
    }
    z[nz - 1] = carry0;
}

FGINT_LANES std::size_t LaneConvolution(const Limb* x, std::size_t nx, const Limb* y,
                                        std::size_t ny, int log, Limb* residues, Limb* work) {
    const bool third = log - 2 >= kLeastLaneLog && (std::size_t{3} << (log - 2)) >= nx + ny - 1;
    const int blockLog = third ? log - 2 : log;
    std::size_t points = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const LanePlan plan = LanePlanFor(k, blockLog, third);
        points = plan.Points();
        Limb* a = residues + k * points;
        Forward(plan, x, nx, a);
        if (y != nullptr) Forward(plan, y, ny, work);
        MultiplyPoints(plan, a, y != nullptr ? work : a);
        Inverse(plan, a);
    }
    return points;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

std::size_t LaneConvolution(const Limb*, std::size_t, const Limb*, std::size_t, int, Limb*, Limb*) {
    return 0;
}
void LaneJoinResidues(const Limb*, std::size_t, std::size_t, Limb*) {}

#endif

}  // namespace fgint_limbs
