// Internal to the transforms (FGIntLimbTransform.cpp, and FGIntLimbTransformIfma.cpp for the
// AVX-512 lanes): a prime's tables of roots, and the joining of three residues into limbs.
//
// A product by a fixed w < p uses w' = floor(w*2^b/p) (Shoup), b = 64 for 64-bit words and 52
// for the lanes: for x < 2^b, q = floor(x*w'/2^b) and x*w - q*p, formed modulo 2^b, lie in
// [0, 2p).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "FGIntKernelSets.h"
#include "FGIntLimbKernels.h"

namespace fgint_limbs {

inline Limb ProductModulo(Limb a, Limb b, Limb p) {
    return static_cast<Limb>(static_cast<Wide>(a) * b % p);
}

inline Limb PowerModulo(Limb a, Wide e, Limb p) {
    Limb result = 1;
    for (; e != 0; e >>= 1) {
        if ((e & 1) != 0) result = ProductModulo(result, a, p);
        a = ProductModulo(a, a, p);
    }
    return result;
}

// floor(w*2^bits/p) for w < p.
inline Limb ShoupOf(Limb w, Limb p, int bits) {
    return static_cast<Limb>((static_cast<Wide>(w) << bits) / p);
}

// A fixed factor w < p with its w'.
struct Factor {
    Limb w, shoup;
};

// The roots of order m = 2^L: w^j and w^-j for j < m/2, each beside its w'.
struct RootLevel {
    std::unique_ptr<Limb[]> forward, forwardShoup, inverse, inverseShoup;
};

// The roots of order 3M = 3*2^k for transforms of 3M points, W of that order: W^j and W^2j
// for j < M, W^-j and W^-2j, each beside its w'; and the scale 2^shoupBits/(3M) mod p.
struct ThirdLevel {
    std::unique_ptr<Limb[]> forward1, forward1Shoup, forward2, forward2Shoup;
    std::unique_ptr<Limb[]> inverse1, inverse1Shoup, inverse2, inverse2Shoup;
    Factor scale;
};

// A prime p = c*3*2^rootLog + 1 with a root of order 3*2^rootLog, and its tables of roots for
// products by 2^shoupBits, built on first use. Tables are published once built and never freed:
// threads may still be multiplying while the process exits.
class TransformPrime {
public:
    TransformPrime(Limb prime, Limb threeRoot, int rootLog, int shoupBits)
        : p(prime),
          negatedInverse(NegatedInverse(prime)),
          one(FactorOf(1, prime, shoupBits)),
          wrap(FactorOf(static_cast<Limb>((Wide{1} << shoupBits) % prime), prime, shoupBits)),
          cubeRoot(FactorOf(PowerModulo(threeRoot, Wide{1} << rootLog, prime), prime, shoupBits)),
          shoupBits_(shoupBits),
          rootLog_(rootLog),
          threeRoot_(threeRoot),
          root_(PowerModulo(threeRoot, 3, prime)) {
        Limb scale = wrap.w;  // 2^shoupBits / 2^log
        for (int log = 0; log <= rootLog; ++log) {
            scales_[log] = FactorOf(scale, prime, shoupBits);
            scale = ProductModulo(scale, (prime + 1) / 2, prime);
        }
    }

    // 2^shoupBits / 2^log mod p, 0 <= log <= rootLog: what undoes the factors 2^log of an
    // inverse transform and 2^-shoupBits of Montgomery's reduction.
    Factor ScaleOf(int log) const { return scales_[log]; }

    // 1 <= log <= rootLog.
    const RootLevel& LevelOf(int log) {
        return Built(levels_[log], [&] { return BuildLevel(log); });
    }

    // 0 <= log <= rootLog: the roots of order 3*2^log.
    const ThirdLevel& ThirdLevelOf(int log) {
        return Built(thirds_[log], [&] { return BuildThird(log); });
    }

    const Limb p;
    const Limb negatedInverse;  // -p^-1 mod 2^64
    const Factor one;           // 1
    const Factor wrap;          // 2^shoupBits mod p
    const Factor cubeRoot;      // of order 3

private:
    static Factor FactorOf(Limb w, Limb p, int bits) { return {w, ShoupOf(w, p, bits)}; }

    template <class T, class Build>
    const T& Built(std::atomic<const T*>& slot, const Build& build) {
        const T* table = slot.load(std::memory_order_acquire);
        if (table != nullptr) return *table;
        const std::lock_guard<std::mutex> lock(mutex_);
        table = slot.load(std::memory_order_relaxed);
        if (table == nullptr) {
            table = build();
            slot.store(table, std::memory_order_release);
        }
        return *table;
    }

    // powers[j] := w^j for j < count, with their w'.
    void Powers(Limb w, std::size_t count, std::unique_ptr<Limb[]>& powers,
                std::unique_ptr<Limb[]>& shoups) const {
        powers = std::make_unique<Limb[]>(count);
        shoups = std::make_unique<Limb[]>(count);
        Limb power = 1;
        for (std::size_t j = 0; j < count; ++j) {
            powers[j] = power;
            shoups[j] = ShoupOf(power, p, shoupBits_);
            power = ProductModulo(power, w, p);
        }
    }

    const RootLevel* BuildLevel(int log) const {
        const std::size_t half = std::size_t{1} << (log - 1);
        const Limb w = PowerModulo(root_, Wide{1} << (rootLog_ - log), p);
        auto* level = new RootLevel;
        Powers(w, half, level->forward, level->forwardShoup);
        Powers(PowerModulo(w, p - 2, p), half, level->inverse, level->inverseShoup);
        return level;
    }

    const ThirdLevel* BuildThird(int log) const {
        const std::size_t m = std::size_t{1} << log;
        const Limb w = PowerModulo(threeRoot_, Wide{1} << (rootLog_ - log), p);
        const Limb wInverse = PowerModulo(w, p - 2, p);
        auto* third = new ThirdLevel;
        Powers(w, m, third->forward1, third->forward1Shoup);
        Powers(ProductModulo(w, w, p), m, third->forward2, third->forward2Shoup);
        Powers(wInverse, m, third->inverse1, third->inverse1Shoup);
        Powers(ProductModulo(wInverse, wInverse, p), m, third->inverse2, third->inverse2Shoup);
        const Limb thirdInverse = PowerModulo(3, p - 2, p);
        third->scale = FactorOf(ProductModulo(scales_[log].w, thirdInverse, p), p, shoupBits_);
        return third;
    }

    static constexpr int kMostLevels = 64;
    const int shoupBits_, rootLog_;
    const Limb threeRoot_, root_;  // of orders 3*2^rootLog and 2^rootLog
    std::mutex mutex_;
    std::array<std::atomic<const RootLevel*>, kMostLevels> levels_{};
    std::array<std::atomic<const ThirdLevel*>, kMostLevels> thirds_{};
    std::array<Factor, kMostLevels> scales_{};
};

// The lanes' share (FGIntLimbTransformIfma.cpp): residues[k*N, (k + 1)*N) := the cyclic
// convolution of x and y (y null: of x with itself) over N points modulo kLanePrimes[k], in
// [0, 4p); N is 3*2^(log-2) when that holds nx + ny - 1 points and 2^(log-2) has at least
// 2^kLeastLaneLog, else 2^log, for kLeastLaneLog <= log <= kLongestLaneLog; returns N. work holds
// N more limbs for a product. Only where IfmaKernelsAvailable().
inline constexpr std::array<Limb, 3> kLanePrimes{0x3ffffe4000001, 0x3ffffdb000001, 0x3ffffd5000001};
inline constexpr int kLeastLaneLog = 4;
// Coefficients of at most 2^21 products of two limbs stay below the primes' product 2^149.99.
inline constexpr int kLongestLaneLog = 22;
std::size_t LaneConvolution(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, int log,
                            Limb* residues, Limb* work);
// JoinResidues for the residues modulo kLanePrimes of N points that LaneConvolution leaves.
void LaneJoinResidues(const Limb* residues, std::size_t points, std::size_t nz, Limb* z);

}  // namespace fgint_limbs
