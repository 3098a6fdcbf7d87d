// The number-theoretic transforms of FGIntLimbTransform.h, portable C++ with 128-bit products.
//
// Residues modulo p < 2^62 are kept lazily, in [0, 2p) or [0, 4p) (4p < 2^64), and reduced only
// at the end (Harvey, "Faster arithmetic for number-theoretic transforms", 2014). A product by a
// fixed w < p uses w' = floor(w*2^64/p) (Shoup): for any x < 2^64, q = floor(x*w'/2^64) and
// x*w - q*p, formed modulo 2^64, lies in [0, 2p).
//
// The forward transform takes its stages from the longest down (Gentleman-Sande: a block of m
// points maps its halves (a, b) to (a + b, (a - b)*w^j), w of order m); its points come out in
// bit-reversed order, which the product point by point does not mind. The inverse undoes the
// stages from the shortest up (Cooley-Tukey, w^-j: (a, b) to (a + b*w^-j, a - b*w^-j)), each
// stage doubling, so the result is N times the convolution; that factor is divided out in the
// product point by point. The roots of each order m = 2^L are tabled once per prime, for all
// lengths alike.
#include "FGIntLimbTransform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "FGIntKernelSets.h"
#include "FGIntLimbTransformPrimes.h"

namespace fgint_limbs {

namespace {

// c*3*2^40 + 1 just below 2^62, and for each a root of order 3*2^40.
constexpr std::array<Limb, 3> kPrimes{0x3fffc00000000001, 0x3fff840000000001, 0x3fff810000000001};
constexpr std::array<Limb, 3> kRoots{2078229662968026664, 2421449183837234006, 2378438837277494673};

Factor FactorOf(Limb w, Limb p) { return {w, ShoupOf(w, p, 64)}; }

// x*w mod p, in [0, 2p), for any x.
inline Limb Times(Limb x, Limb w, Limb shoup, Limb p) {
    const auto q = static_cast<Limb>((static_cast<Wide>(x) * shoup) >> 64);
    return x * w - q * p;
}

inline Limb Times(Limb x, Factor f, Limb p) { return Times(x, f.w, f.shoup, p); }

TransformPrime& PrimeOf(std::size_t k) {
    static TransformPrime* const primes[] = {
        new TransformPrime(kPrimes[0], kRoots[0], kLongestTransformLog, 64),
        new TransformPrime(kPrimes[1], kRoots[1], kLongestTransformLog, 64),
        new TransformPrime(kPrimes[2], kRoots[2], kLongestTransformLog, 64)};
    return *primes[k];
}

// The tables of one transform length for one prime.
struct Plan {
    const TransformPrime& prime;
    Limb p;
    int log;
    std::array<const RootLevel*, kLongestTransformLog + 1> levels;
};

Plan PlanFor(std::size_t k, int log) {
    TransformPrime& prime = PrimeOf(k);
    Plan plan{prime, prime.p, log, {}};
    for (int l = 1; l <= log; ++l) plan.levels[l] = &prime.LevelOf(l);
    return plan;
}

// One stage's butterflies: forward (x, y) := (x + y, (x - y)*w), entries in [0, 2p) and left
// so; inverse (x, y) := (x + y*w, x - y*w), entries in [0, 4p) and left so.
inline void ForwardButterfly(Limb& x, Limb& y, Limb w, Limb shoup, Limb p) {
    const Limb sum = x + y;
    const Limb difference = x - y + 2 * p;
    x = sum >= 2 * p ? sum - 2 * p : sum;
    y = Times(difference, w, shoup, p);
}

inline void InverseButterfly(Limb& x, Limb& y, Limb w, Limb shoup, Limb p) {
    const Limb a = x >= 2 * p ? x - 2 * p : x;
    const Limb t = Times(y, w, shoup, p);
    x = a + t;
    y = a - t + 2 * p;
}

// Blocks of 2^kBlockLog points (8 KiB) go through all their lower stages while in the first
// level cache, one block after the other; the stages above pass over the whole array.
constexpr int kBlockLog = 10;

// Stages l and l - 1 in one pass (l >= 2): blocks of 4q points, q = 2^(l-2), each quarter
// apart from the next by q; stage l pairs the halves, stage l - 1 the quarters of each half.
void ForwardTwoStages(const Plan& plan, Limb* a, std::size_t points, int l) {
    const Limb p = plan.p;
    const std::size_t q = std::size_t{1} << (l - 2);
    const RootLevel& outer = *plan.levels[l];
    const RootLevel& inner = *plan.levels[l - 1];
    for (std::size_t s = 0; s < points; s += 4 * q) {
        Limb* b = a + s;
        for (std::size_t j = 0; j < q; ++j) {
            Limb a0 = b[j], a1 = b[j + q], a2 = b[j + 2 * q], a3 = b[j + 3 * q];
            ForwardButterfly(a0, a2, outer.forward[j], outer.forwardShoup[j], p);
            ForwardButterfly(a1, a3, outer.forward[j + q], outer.forwardShoup[j + q], p);
            ForwardButterfly(a0, a1, inner.forward[j], inner.forwardShoup[j], p);
            ForwardButterfly(a2, a3, inner.forward[j], inner.forwardShoup[j], p);
            b[j] = a0;
            b[j + q] = a1;
            b[j + 2 * q] = a2;
            b[j + 3 * q] = a3;
        }
    }
}

void InverseTwoStages(const Plan& plan, Limb* a, std::size_t points, int l) {
    const Limb p = plan.p;
    const std::size_t q = std::size_t{1} << (l - 2);
    const RootLevel& outer = *plan.levels[l];
    const RootLevel& inner = *plan.levels[l - 1];
    for (std::size_t s = 0; s < points; s += 4 * q) {
        Limb* b = a + s;
        for (std::size_t j = 0; j < q; ++j) {
            Limb a0 = b[j], a1 = b[j + q], a2 = b[j + 2 * q], a3 = b[j + 3 * q];
            InverseButterfly(a0, a1, inner.inverse[j], inner.inverseShoup[j], p);
            InverseButterfly(a2, a3, inner.inverse[j], inner.inverseShoup[j], p);
            InverseButterfly(a0, a2, outer.inverse[j], outer.inverseShoup[j], p);
            InverseButterfly(a1, a3, outer.inverse[j + q], outer.inverseShoup[j + q], p);
            b[j] = a0;
            b[j + q] = a1;
            b[j + 2 * q] = a2;
            b[j + 3 * q] = a3;
        }
    }
}

// Stage l >= 2 alone.
void ForwardStage(const Plan& plan, Limb* a, std::size_t points, int l) {
    const std::size_t half = std::size_t{1} << (l - 1);
    const RootLevel& w = *plan.levels[l];
    for (std::size_t s = 0; s < points; s += 2 * half)
        for (std::size_t j = 0; j < half; ++j)
            ForwardButterfly(a[s + j], a[s + j + half], w.forward[j], w.forwardShoup[j], plan.p);
}

void InverseStage(const Plan& plan, Limb* a, std::size_t points, int l) {
    const std::size_t half = std::size_t{1} << (l - 1);
    const RootLevel& w = *plan.levels[l];
    for (std::size_t s = 0; s < points; s += 2 * half)
        for (std::size_t j = 0; j < half; ++j)
            InverseButterfly(a[s + j], a[s + j + half], w.inverse[j], w.inverseShoup[j], plan.p);
}

// Stage 1 alone, whose root is 1.
void ForwardFirstStage(const Plan& plan, Limb* a, std::size_t points) {
    const Limb p = plan.p, twoP = 2 * p;
    for (std::size_t s = 0; s < points; s += 2) {
        const Limb x = a[s], y = a[s + 1];
        const Limb sum = x + y, difference = x - y + twoP;
        a[s] = sum >= twoP ? sum - twoP : sum;
        a[s + 1] = difference >= twoP ? difference - twoP : difference;
    }
}

void InverseFirstStage(const Plan& plan, Limb* a, std::size_t points) {
    const Limb p = plan.p, twoP = 2 * p;
    for (std::size_t s = 0; s < points; s += 2) {
        const Limb x = a[s] >= twoP ? a[s] - twoP : a[s];
        const Limb y = a[s + 1] >= twoP ? a[s + 1] - twoP : a[s + 1];
        a[s] = x + y;
        a[s + 1] = x - y + twoP;
    }
}

// a[0, N) := the forward transform of x[0, n) mod p, in [0, 2p). When x fills at most half the
// points, the top stage pairs each x[j] with a zero: (x, x*w^j), formed as x is read.
void Forward(const Plan& plan, const Limb* x, std::size_t n, Limb* a) {
    const Limb p = plan.p;
    const std::size_t points = std::size_t{1} << plan.log;
    const Factor one = plan.prime.one;
    int l = plan.log;
    if (l >= 1 && n <= points / 2) {
        const std::size_t half = points / 2;
        const RootLevel& w = *plan.levels[l];
        for (std::size_t j = 0; j < n; ++j) {
            a[j] = Times(x[j], one, p);
            a[j + half] = Times(x[j], w.forward[j], w.forwardShoup[j], p);
        }
        std::fill(a + n, a + half, 0);
        std::fill(a + half + n, a + points, 0);
        --l;
    } else {
        for (std::size_t j = 0; j < n; ++j) a[j] = Times(x[j], one, p);
        std::fill(a + n, a + points, 0);
    }
    for (; l > kBlockLog; l -= l == kBlockLog + 1 ? 1 : 2) {
        if (l == kBlockLog + 1)
            ForwardStage(plan, a, points, l);
        else
            ForwardTwoStages(plan, a, points, l);
    }
    const std::size_t block = std::size_t{1} << l;
    for (Limb* b = a; b < a + points; b += block) {
        int k = l;
        for (; k >= 2; k -= 2) ForwardTwoStages(plan, b, block, k);
        if (k == 1) ForwardFirstStage(plan, b, block);
    }
}

// The inverse transform of a[0, 2^log), entries in [0, 4p) and left so: the stages from the
// lowest up, the lower ones block by block.
void Inverse(const Plan& plan, Limb* a) {
    const std::size_t points = std::size_t{1} << plan.log;
    const int inBlocks = std::min(plan.log, kBlockLog);
    const std::size_t block = std::size_t{1} << inBlocks;
    for (Limb* b = a; b < a + points; b += block) {
        int k = 2;
        if (inBlocks % 2 == 1) {
            InverseFirstStage(plan, b, block);
            k = 3;
        }
        for (; k <= inBlocks; k += 2) InverseTwoStages(plan, b, block, k);
    }
    int l = inBlocks + 1;
    if ((plan.log - inBlocks) % 2 == 1) InverseStage(plan, a, points, l++);
    for (; l < plan.log; l += 2) InverseTwoStages(plan, a, points, l + 1);
}

// a[i] := a[i]*b[i]/N mod p, for entries in [0, 2p); the result in [0, 2p). Montgomery's
// reduction of a*b < 4p^2 gives a*b/2^64 in [0, 2p), and the factor 2^64/N mod p the rest.
void MultiplyPoints(const Plan& plan, Limb* a, const Limb* b) {
    const Limb p = plan.p, negatedInverse = plan.prime.negatedInverse;
    const std::size_t points = std::size_t{1} << plan.log;
    const Factor scale = plan.prime.ScaleOf(plan.log);
    for (std::size_t i = 0; i < points; ++i) {
        const Wide t = static_cast<Wide>(a[i]) * b[i];
        const Limb m = static_cast<Limb>(t) * negatedInverse;
        const auto reduced = static_cast<Limb>((t + static_cast<Wide>(m) * p) >> 64);
        a[i] = Times(reduced, scale, p);
    }
}

// x mod p for x in [0, 4p).
inline Limb Reduced(Limb x, Limb p) {
    if (x >= 2 * p) x -= 2 * p;
    return x >= p ? x - p : x;
}

// (a - b) mod p for a, b < p.
inline Limb Difference(Limb a, Limb b, Limb p) { return a >= b ? a - b : a - b + p; }

// a mod p for a < 2p.
inline Limb Folded(Limb a, Limb p) { return a >= p ? a - p : a; }

// Garner's form of the Chinese remainder theorem for three primes p_k < 2^62: the value below
// p0*p1*p2 with residues r0, r1, r2 is v0 + p0*(v1 + p1*v2), with v0 = r0,
// v1 = (r1 - v0)/p0 mod p1 and v2 = ((r2 - v0)/p0 - v1)/p1 mod p2.
struct Garner {
    std::array<Limb, 3> primes;
    Factor p0InverseModP1, p0InverseModP2, p1InverseModP2;
};

Garner GarnerOf(const std::array<Limb, 3>& primes) {
    const Limb p0 = primes[0], p1 = primes[1], p2 = primes[2];
    return {primes, FactorOf(PowerModulo(Folded(p0, p1), p1 - 2, p1), p1),
            FactorOf(PowerModulo(Folded(p0, p2), p2 - 2, p2), p2),
            FactorOf(PowerModulo(Folded(p1, p2), p2 - 2, p2), p2)};
}

// z[0, nz) := sum over i < nz - 1 of c_i*2^(64i), c_i below p0*p1*p2 and 2^186 known by its
// residues r_k[i] in [0, 4p_k); the sum fits nz limbs.
void JoinResidues(const Garner& g, const Limb* r0, const Limb* r1, const Limb* r2, std::size_t nz,
                  Limb* z) {
    const Limb p0 = g.primes[0], p1 = g.primes[1], p2 = g.primes[2];
    Limb carry0 = 0, carry1 = 0;  // the carry into limb i, below 2^106
    for (std::size_t i = 0; i + 1 < nz; ++i) {
        const Limb v0 = Reduced(r0[i], p0);
        const Limb v1 = Reduced(
            Times(Difference(Reduced(r1[i], p1), Folded(v0, p1), p1), g.p0InverseModP1, p1), p1);
        const Limb u = Reduced(
            Times(Difference(Reduced(r2[i], p2), Folded(v0, p2), p2), g.p0InverseModP2, p2), p2);
        const Limb v2 = Reduced(Times(Difference(u, Folded(v1, p2), p2), g.p1InverseModP2, p2), p2);
        const Wide y = static_cast<Wide>(p1) * v2 + v1;  // < 2^124
        const Wide low = static_cast<Wide>(p0) * static_cast<Limb>(y) + v0;
        const Wide high =
            static_cast<Wide>(p0) * static_cast<Limb>(y >> 64) + static_cast<Limb>(low >> 64);
        // c_i = low mod 2^64 + high*2^64; carry + c_i gives limb i of z and the next carry
        const Wide s0 = static_cast<Wide>(carry0) + static_cast<Limb>(low);
        const Wide s1 =
            static_cast<Wide>(carry1) + static_cast<Limb>(high) + static_cast<Limb>(s0 >> 64);
        z[i] = static_cast<Limb>(s0);
        carry0 = static_cast<Limb>(s1);
        carry1 = static_cast<Limb>(high >> 64) + static_cast<Limb>(s1 >> 64);
    }
    z[nz - 1] = carry0;
}

// The residues of x*y (x^2 for y null) over 2^log points modulo the three primes, one after the
// other into residues[k*2^log, (k + 1)*2^log); other holds 2^log limbs for a product.
void ScalarConvolution(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, int log,
                       Limb* residues, Limb* other) {
    for (std::size_t k = 0; k < 3; ++k) {
        const Plan plan = PlanFor(k, log);
        Limb* a = residues + (k << log);
        Forward(plan, x, nx, a);
        if (y != nullptr) Forward(plan, y, ny, other);
        MultiplyPoints(plan, a, y != nullptr ? other : a);
        Inverse(plan, a);
    }
}

bool LanesRun(int log) {
    return log >= kLeastLaneLog && log <= kLongestLaneLog && IfmaKernelsChosen();
}

// z[0, nx + ny) := x*y, or x^2 for y null.
void Convolve(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z, Limb* work) {
    const std::size_t points = TransformPoints(nx + ny);
    const int log = std::countr_zero(points);
    if (LanesRun(log)) {
        const std::size_t lanePoints = LaneConvolution(x, nx, y, ny, log, work, work + 3 * points);
        LaneJoinResidues(work, lanePoints, nx + ny, z);
    } else {
        static const Garner words = GarnerOf(kPrimes);
        ScalarConvolution(x, nx, y, ny, log, work, work + 3 * points);
        JoinResidues(words, work, work + points, work + 2 * points, nx + ny, z);
    }
}

}  // namespace

bool TransformLanesRun(std::size_t n) { return LanesRun(std::countr_zero(TransformPoints(n))); }

void TransformProduct(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                      Limb* work) {
    Convolve(x, nx, y, ny, z, work);
}

void TransformSquare(const Limb* x, std::size_t n, Limb* z, Limb* work) {
    Convolve(x, n, nullptr, n, z, work);
}

}  // namespace fgint_limbs
