// Fermat's test to base 2, and powers of small bases, for many numbers: up to eight of about one
// length at once in the lanes of the AVX-512 kernels where they run and pay, else one at a time
// by the Montgomery powers (of 2: squares and doublings).
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntLimbConversion.h"
#include "FGIntMontgomeryContext.h"
#include "FGIntStrongPrimality.h"
#include "limbs/FGIntKernelSets.h"

namespace {

// The bits of each n[i] (odd and at least 3, else std::domain_error naming `operation`) and the
// limbs that hold the longest.
std::size_t LimbsForAll(const std::vector<TFGInt>& n, const char* operation,
                        std::vector<std::size_t>& bits) {
    std::size_t limbs = 1;  // LimbCountOf's count
    bits.clear();
    for (const TFGInt& value : n) {
        bits.push_back(static_cast<std::size_t>(FGIntBitLength(value)));
        if (value.Signum == fsNegative || !FGIntIsOdd(value) || bits.back() < 2)
            throw std::domain_error(std::string(operation) +
                                    ": every n must be odd and at least 3");
        limbs = std::max(limbs, fgint_limbs::LimbCountOf(value));
    }
    return limbs;
}

// group(first, count, longest) for each run of up to eight numbers in a row within 64 bits of
// the first one's length (every lane of a group works at the longest one's length).
template <class Group>
void ForEachLaneGroup(const std::vector<std::size_t>& bits, Group group) {
    const auto near = [&bits](std::size_t i, std::size_t j) {
        return (bits[i] > bits[j] ? bits[i] - bits[j] : bits[j] - bits[i]) <= 64;
    };
    for (std::size_t first = 0, count = 0; first < bits.size(); first += count) {
        count = 1;
        while (count < 8 && first + count < bits.size() && near(first, first + count)) ++count;
        group(first, count, *std::max_element(bits.begin() + first, bits.begin() + first + count));
    }
}

}  // namespace

void FermatBase2Tests(const std::vector<TFGInt>& n, std::vector<bool>& ok) {
    std::vector<std::size_t> bits;
    const std::size_t limbs = LimbsForAll(n, "FermatBase2Tests", bits);
    ok.assign(n.size(), false);
    fgint_limbs::Limbs moduli;
    bool passed[8];
    ForEachLaneGroup(bits, [&](std::size_t first, std::size_t count, std::size_t longest) {
        moduli.assign(8 * limbs, 0);
        for (std::size_t l = 0; l < count; ++l)
            fgint_limbs::ToLimbs(n[first + l], moduli.data() + l * limbs);
        if (fgint_limbs::FermatBase2Lanes(moduli.data(), limbs, count, longest, passed)) {
            for (std::size_t l = 0; l < count; ++l) ok[first + l] = passed[l];
            return;
        }
        TFGInt one, exponent, power;
        FGIntFromUInt64(1, one);
        for (std::size_t l = 0; l < count; ++l) {
            FGIntDifference(n[first + l], one, exponent);
            fgint_limbs::CachedMontgomeryContext(n[first + l]).PowerOfTwo(exponent, power);
            ok[first + l] = FGIntIsOne(power);
        }
    });
}

void SmallBasePowers(const std::vector<TFGInt>& n, const std::vector<std::int64_t>& bases,
                     const std::vector<TFGInt>& exponents, std::vector<TFGInt>& powers) {
    std::vector<std::size_t> bits;
    const std::size_t limbs = LimbsForAll(n, "SmallBasePowers", bits);
    if (bases.size() != n.size() || exponents.size() != n.size())
        throw std::domain_error("SmallBasePowers: a base and an exponent for every n");
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (bases[i] < 2 || bases[i] >= std::int64_t{1} << 14)
            throw std::domain_error("SmallBasePowers: every base must be in [2, 2^14)");
        if (exponents[i].Signum == fsNegative && !FGIntIsZero(exponents[i]))
            throw std::domain_error("SmallBasePowers: every exponent must not be negative");
        if (FGIntCompareMagnitude(exponents[i], n[i]) != foSmaller)
            throw std::domain_error("SmallBasePowers: every exponent must be below its n");
    }
    powers.assign(n.size(), TFGInt{});
    fgint_limbs::Limbs moduli, exponentLimbs, powerLimbs;
    std::uint64_t laneBases[8];
    ForEachLaneGroup(bits, [&](std::size_t first, std::size_t count, std::size_t longest) {
        moduli.assign(8 * limbs, 0);
        exponentLimbs.assign(8 * limbs, 0);
        powerLimbs.assign(8 * limbs, 0);
        for (std::size_t l = 0; l < count; ++l) {
            fgint_limbs::ToLimbs(n[first + l], moduli.data() + l * limbs);
            fgint_limbs::ToLimbs(exponents[first + l], exponentLimbs.data() + l * limbs);
            laneBases[l] = static_cast<std::uint64_t>(bases[first + l]);
        }
        if (fgint_limbs::SmallBasePowerLanes(moduli.data(), exponentLimbs.data(), laneBases, limbs,
                                             count, longest, powerLimbs.data())) {
            for (std::size_t l = 0; l < count; ++l)
                fgint_limbs::FromLimbs(powerLimbs.data() + l * limbs, limbs, powers[first + l]);
            return;
        }
        TFGInt base;
        for (std::size_t l = 0; l < count; ++l) {
            FGIntFromUInt64(static_cast<std::uint64_t>(bases[first + l]), base);
            FGIntMontgomeryPowerMod(base, exponents[first + l], n[first + l], powers[first + l]);
        }
    });
}
