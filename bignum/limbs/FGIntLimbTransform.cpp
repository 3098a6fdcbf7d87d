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
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "FGIntKernelSets.h"

namespace fgint_limbs {

namespace {

// c*2^40 + 1 just below 2^62 with 3 | c, and for each a root of order 3*2^40.
struct PrimeAndRoot {
    Limb p;
    Limb root;
};
constexpr std::array<PrimeAndRoot, 3> kPrimes{{
    {0x3fffc00000000001, 2078229662968026664},
    {0x3fff840000000001, 2421449183837234006},
    {0x3fff810000000001, 2378438837277494673},
}};

Limb ProductModulo(Limb a, Limb b, Limb p) {
    return static_cast<Limb>(static_cast<Wide>(a) * b % p);
}

Limb PowerModulo(Limb a, Wide e, Limb p) {
    Limb result = 1;
    for (; e != 0; e >>= 1) {
        if ((e & 1) != 0) result = ProductModulo(result, a, p);
        a = ProductModulo(a, a, p);
    }
    return result;
}

// A fixed factor w < p with its w' for the product above.
struct Factor {
    Limb w, shoup;
};

Factor FactorOf(Limb w, Limb p) { return {w, static_cast<Limb>((static_cast<Wide>(w) << 64) / p)}; }

// x*w mod p, in [0, 2p), for any x.
inline Limb Times(Limb x, Factor f, Limb p) {
    const auto q = static_cast<Limb>((static_cast<Wide>(x) * f.shoup) >> 64);
    return x * f.w - q * p;
}

// The roots of order m = 2^L: w^j and w^-j for j < m/2.
struct Level {
    std::unique_ptr<Factor[]> forward, inverse;
};

// One prime's constants and its tables of roots, built on first use. Levels are published once
// built and never freed: threads may still be multiplying while the process exits.
class Modulus {
public:
    explicit Modulus(PrimeAndRoot prime)
        : p(prime.p),
          negatedInverse(NegatedInverse(prime.p)),
          root_(PowerModulo(prime.root, 3, prime.p)) {}

    const Level& LevelOf(int log) {
        const Level* level = levels_[log].load(std::memory_order_acquire);
        if (level != nullptr) return *level;
        const std::lock_guard<std::mutex> lock(mutex_);
        level = levels_[log].load(std::memory_order_relaxed);
        if (level == nullptr) {
            level = BuildLevel(log);
            levels_[log].store(level, std::memory_order_release);
        }
        return *level;
    }

    const Limb p;
    const Limb negatedInverse;  // -p^-1 mod 2^64

private:
    const Level* BuildLevel(int log) const {
        const std::size_t half = std::size_t{1} << (log - 1);
        const Limb w = PowerModulo(root_, Wide{1} << (kLongestTransformLog - log), p);
        const Limb wInverse = PowerModulo(w, p - 2, p);
        auto* level = new Level{std::make_unique<Factor[]>(half), std::make_unique<Factor[]>(half)};
        Limb power = 1, inversePower = 1;
        for (std::size_t j = 0; j < half; ++j) {
            level->forward[j] = FactorOf(power, p);
            level->inverse[j] = FactorOf(inversePower, p);
            power = ProductModulo(power, w, p);
            inversePower = ProductModulo(inversePower, wInverse, p);
        }
        return level;
    }

    const Limb root_;  // of order 2^kLongestTransformLog
    std::mutex mutex_;
    std::array<std::atomic<const Level*>, kLongestTransformLog + 1> levels_{};
};

Modulus& ModulusOf(std::size_t index) {
    static Modulus* const moduli[] = {new Modulus(kPrimes[0]), new Modulus(kPrimes[1]),
                                      new Modulus(kPrimes[2])};
    return *moduli[index];
}

// The tables of one transform length for one prime.
struct Plan {
    Modulus& modulus;
    int log;
    std::array<const Level*, kLongestTransformLog + 1> levels;
};

Plan PlanFor(Modulus& modulus, int log) {
    Plan plan{modulus, log, {}};
    for (int l = 1; l <= log; ++l) plan.levels[l] = &modulus.LevelOf(l);
    return plan;
}

// One stage's butterflies: forward (x, y) := (x + y, (x - y)*w), entries in [0, 2p) and left
// so; inverse (x, y) := (x + y*w, x - y*w), entries in [0, 4p) and left so.
inline void ForwardButterfly(Limb& x, Limb& y, Factor w, Limb p) {
    const Limb sum = x + y;
    const Limb difference = x - y + 2 * p;
    x = sum >= 2 * p ? sum - 2 * p : sum;
    y = Times(difference, w, p);
}

inline void InverseButterfly(Limb& x, Limb& y, Factor w, Limb p) {
    const Limb a = x >= 2 * p ? x - 2 * p : x;
    const Limb t = Times(y, w, p);
    x = a + t;
    y = a - t + 2 * p;
}

// Blocks of 2^kBlockLog points (8 KiB) go through all their lower stages while in the first
// level cache, one block after the other; the stages above pass over the whole array.
constexpr int kBlockLog = 10;

// Stages l and l - 1 in one pass (l >= 2): blocks of 4q points, q = 2^(l-2), each quarter
// apart from the next by q; stage l pairs the halves, stage l - 1 the quarters of each half.
void ForwardTwoStages(const Plan& plan, Limb* a, std::size_t points, int l) {
    const Limb p = plan.modulus.p;
    const std::size_t q = std::size_t{1} << (l - 2);
    const Factor* outer = plan.levels[l]->forward.get();
    const Factor* inner = plan.levels[l - 1]->forward.get();
    for (std::size_t s = 0; s < points; s += 4 * q) {
        Limb* b = a + s;
        for (std::size_t j = 0; j < q; ++j) {
            Limb a0 = b[j], a1 = b[j + q], a2 = b[j + 2 * q], a3 = b[j + 3 * q];
            ForwardButterfly(a0, a2, outer[j], p);
            ForwardButterfly(a1, a3, outer[j + q], p);
            ForwardButterfly(a0, a1, inner[j], p);
            ForwardButterfly(a2, a3, inner[j], p);
            b[j] = a0;
            b[j + q] = a1;
            b[j + 2 * q] = a2;
            b[j + 3 * q] = a3;
        }
    }
}

void InverseTwoStages(const Plan& plan, Limb* a, std::size_t points, int l) {
    const Limb p = plan.modulus.p;
    const std::size_t q = std::size_t{1} << (l - 2);
    const Factor* outer = plan.levels[l]->inverse.get();
    const Factor* inner = plan.levels[l - 1]->inverse.get();
    for (std::size_t s = 0; s < points; s += 4 * q) {
        Limb* b = a + s;
        for (std::size_t j = 0; j < q; ++j) {
            Limb a0 = b[j], a1 = b[j + q], a2 = b[j + 2 * q], a3 = b[j + 3 * q];
            InverseButterfly(a0, a1, inner[j], p);
            InverseButterfly(a2, a3, inner[j], p);
            InverseButterfly(a0, a2, outer[j], p);
            InverseButterfly(a1, a3, outer[j + q], p);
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
    const Factor* w = plan.levels[l]->forward.get();
    for (std::size_t s = 0; s < points; s += 2 * half)
        for (std::size_t j = 0; j < half; ++j)
            ForwardButterfly(a[s + j], a[s + j + half], w[j], plan.modulus.p);
}

void InverseStage(const Plan& plan, Limb* a, std::size_t points, int l) {
    const std::size_t half = std::size_t{1} << (l - 1);
    const Factor* w = plan.levels[l]->inverse.get();
    for (std::size_t s = 0; s < points; s += 2 * half)
        for (std::size_t j = 0; j < half; ++j)
            InverseButterfly(a[s + j], a[s + j + half], w[j], plan.modulus.p);
}

// Stage 1 alone, whose root is 1.
void ForwardFirstStage(const Plan& plan, Limb* a, std::size_t points) {
    const Limb p = plan.modulus.p, twoP = 2 * p;
    for (std::size_t s = 0; s < points; s += 2) {
        const Limb x = a[s], y = a[s + 1];
        const Limb sum = x + y, difference = x - y + twoP;
        a[s] = sum >= twoP ? sum - twoP : sum;
        a[s + 1] = difference >= twoP ? difference - twoP : difference;
    }
}

void InverseFirstStage(const Plan& plan, Limb* a, std::size_t points) {
    const Limb p = plan.modulus.p, twoP = 2 * p;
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
    const Limb p = plan.modulus.p;
    const std::size_t points = std::size_t{1} << plan.log;
    const Factor one = FactorOf(1, p);
    int l = plan.log;
    if (l >= 1 && n <= points / 2) {
        const std::size_t half = points / 2;
        const Factor* w = plan.levels[l]->forward.get();
        for (std::size_t j = 0; j < n; ++j) {
            a[j] = Times(x[j], one, p);
            a[j + half] = Times(x[j], w[j], p);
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
    const Limb p = plan.modulus.p, negatedInverse = plan.modulus.negatedInverse;
    const std::size_t points = std::size_t{1} << plan.log;
    const Limb twoTo64 = static_cast<Limb>((Wide{1} << 64) % p);
    const Limb pointsInverse = PowerModulo((p + 1) / 2, static_cast<Wide>(plan.log), p);
    const Factor scale = FactorOf(ProductModulo(twoTo64, pointsInverse, p), p);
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

// The constants of Garner's form of the Chinese remainder theorem for the three primes: the
// value below p0*p1*p2 that has residues r0, r1, r2 is v0 + p0*(v1 + p1*v2), with
// v0 = r0, v1 = (r1 - v0)/p0 mod p1 and v2 = ((r2 - v0)/p0 - v1)/p1 mod p2.
struct Garner {
    Limb p0, p1, p2;
    Factor p0InverseModP1, p0InverseModP2, p1InverseModP2;
};

Garner GarnerConstants() {
    const Limb p0 = kPrimes[0].p, p1 = kPrimes[1].p, p2 = kPrimes[2].p;
    return {p0,
            p1,
            p2,
            FactorOf(PowerModulo(p0 % p1, p1 - 2, p1), p1),
            FactorOf(PowerModulo(p0 % p2, p2 - 2, p2), p2),
            FactorOf(PowerModulo(p1 % p2, p2 - 2, p2), p2)};
}

// (a - b) mod p for a, b < p.
inline Limb Difference(Limb a, Limb b, Limb p) { return a >= b ? a - b : a - b + p; }

// z[0, nz) := sum over i < nz - 1 of c_i*2^(64i), each c_i known by its residues r_k[i] in
// [0, 4p_k); the sum fits nz limbs.
void JoinResidues(const Limb* r0, const Limb* r1, const Limb* r2, std::size_t nz, Limb* z) {
    static const Garner g = GarnerConstants();
    Limb carry0 = 0, carry1 = 0;  // the carry into limb i, below 2^105
    for (std::size_t i = 0; i + 1 < nz; ++i) {
        const Limb v0 = Reduced(r0[i], g.p0);
        const Limb v1 =
            Reduced(Times(Difference(Reduced(r1[i], g.p1), v0 >= g.p1 ? v0 - g.p1 : v0, g.p1),
                          g.p0InverseModP1, g.p1),
                    g.p1);
        const Limb u =
            Reduced(Times(Difference(Reduced(r2[i], g.p2), v0 >= g.p2 ? v0 - g.p2 : v0, g.p2),
                          g.p0InverseModP2, g.p2),
                    g.p2);
        const Limb v2 = Reduced(
            Times(Difference(u, v1 >= g.p2 ? v1 - g.p2 : v1, g.p2), g.p1InverseModP2, g.p2), g.p2);
        const Wide y = static_cast<Wide>(g.p1) * v2 + v1;  // < 2^124
        const Wide low = static_cast<Wide>(g.p0) * static_cast<Limb>(y) + v0;
        const Wide high =
            static_cast<Wide>(g.p0) * static_cast<Limb>(y >> 64) + static_cast<Limb>(low >> 64);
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

int LogOf(std::size_t points) { return std::countr_zero(points); }

}  // namespace

void TransformProduct(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                      Limb* work) {
    const std::size_t points = TransformPoints(nx + ny);
    Limb* other = work + 3 * points;
    for (std::size_t k = 0; k < 3; ++k) {
        const Plan plan = PlanFor(ModulusOf(k), LogOf(points));
        Limb* a = work + k * points;
        Forward(plan, x, nx, a);
        Forward(plan, y, ny, other);
        MultiplyPoints(plan, a, other);
        Inverse(plan, a);
    }
    JoinResidues(work, work + points, work + 2 * points, nx + ny, z);
}

void TransformSquare(const Limb* x, std::size_t n, Limb* z, Limb* work) {
    const std::size_t points = TransformPoints(2 * n);
    for (std::size_t k = 0; k < 3; ++k) {
        const Plan plan = PlanFor(ModulusOf(k), LogOf(points));
        Limb* a = work + k * points;
        Forward(plan, x, n, a);
        MultiplyPoints(plan, a, a);
        Inverse(plan, a);
    }
    JoinResidues(work, work + points, work + 2 * points, 2 * n, z);
}

}  // namespace fgint_limbs
