// Fermat's test to base 2 for many numbers: up to eight of about one length at once in the lanes
// of the AVX-512 kernels where they run and pay, else one at a time by the Montgomery power of 2
// (squares and doublings).
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntLimbConversion.h"
#include "FGIntMontgomeryContext.h"
#include "FGIntStrongPrimality.h"
#include "limbs/FGIntKernelSets.h"

void FermatBase2Tests(const std::vector<TFGInt>& n, std::vector<bool>& ok) {
    std::size_t limbs = 1;  // per modulus: enough for the longest (LimbCountOf's count)
    std::vector<std::size_t> bits;
    for (const TFGInt& value : n) {
        bits.push_back(static_cast<std::size_t>(FGIntBitLength(value)));
        if (value.Signum == fsNegative || !FGIntIsOdd(value) || bits.back() < 2)
            throw std::domain_error("FermatBase2Tests: every n must be odd and at least 3");
        limbs = std::max(limbs, fgint_limbs::LimbCountOf(value));
    }
    ok.assign(n.size(), false);
    fgint_limbs::Limbs moduli;
    bool passed[8];
    // A group takes up to eight numbers in a row within a limb of the first one's length: every
    // lane of a group works at the longest one's length.
    const auto near = [&bits](std::size_t i, std::size_t j) {
        return (bits[i] > bits[j] ? bits[i] - bits[j] : bits[j] - bits[i]) <= 64;
    };
    for (std::size_t first = 0, count = 0; first < n.size(); first += count) {
        count = 1;
        while (count < 8 && first + count < n.size() && near(first, first + count)) ++count;
        moduli.assign(8 * limbs, 0);
        for (std::size_t l = 0; l < count; ++l)
            fgint_limbs::ToLimbs(n[first + l], moduli.data() + l * limbs);
        const std::size_t longest =
            *std::max_element(bits.begin() + first, bits.begin() + first + count);
        if (fgint_limbs::FermatBase2Lanes(moduli.data(), limbs, count, longest, passed)) {
            for (std::size_t l = 0; l < count; ++l) ok[first + l] = passed[l];
            continue;
        }
        TFGInt one, exponent, power;
        FGIntFromUInt64(1, one);
        for (std::size_t l = 0; l < count; ++l) {
            FGIntDifference(n[first + l], one, exponent);
            fgint_limbs::CachedMontgomeryContext(n[first + l]).PowerOfTwo(exponent, power);
            ok[first + l] = FGIntIsOne(power);
        }
    }
}
