#include "SmallModuli.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>

namespace {

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

using Limbs = std::vector<std::uint64_t>;

// (u1*2^64 + u0) mod d for u1 < d, d >= 2^63 and v = floor((2^128 - 1)/d) - 2^64. The
// quotient estimate q1 = floor(v*u1 / 2^64) + u1 + 1 is at most one too large or too small,
// which the two corrections mend (q itself is not needed).
std::uint64_t RemainderStep(std::uint64_t u1, std::uint64_t u0, std::uint64_t d, std::uint64_t v) {
    const Wide q = static_cast<Wide>(v) * u1 + ((static_cast<Wide>(u1) << 64) | u0);
    const std::uint64_t q1 = static_cast<std::uint64_t>(q >> 64) + 1;
    std::uint64_t r = u0 - q1 * d;
    // Taken about half the time: a mask rather than a branch the processor would mispredict.
    r += d & (0 - static_cast<std::uint64_t>(r > static_cast<std::uint64_t>(q)));
    if (r >= d) r -= d;  // rare
    return r;
}

// |x| in 64-bit limbs, least significant first, shifted left by `shift` bits (one limb more).
Limbs ShiftedLimbs(const TFGInt& x, unsigned shift) {
    Limbs limbs;
    FGIntToUInt64Words(x, limbs);
    limbs.push_back(0);
    if (shift != 0)
        for (std::size_t i = limbs.size() - 1; i >= 1; --i)
            limbs[i] = (limbs[i] << shift) | (limbs[i - 1] >> (64 - shift));
    limbs[0] <<= shift;
    return limbs;
}

}  // namespace

TSmallModuli::TSmallModuli(std::vector<std::uint32_t> moduli) : moduli_(std::move(moduli)) {
    for (const std::uint32_t q : moduli_) {
        if (q == 0) throw std::domain_error("TSmallModuli: a modulus is zero");
        odd_ = odd_ && q % 2 == 1 && q >= 3;
    }
}

void TSmallModuli::AllowLanesForTesting(bool allowed) { AllowModuliLanesForTesting(allowed); }

void TSmallModuli::ExpectValuesOf(std::size_t bits) const {
    constexpr std::size_t kKeptModuli = std::size_t{1} << 17;
    if (!odd_) return;
    auto constants = std::make_shared<TModuliLaneConstants>();
    if (!LaneConstantsOf(moduli_.data(), std::min(kKeptModuli, moduli_.size()), LaneDigits(bits),
                         *constants))
        return;
    const std::lock_guard lock(laneMutex_);
    laneConstants_ = std::move(constants);
}

void TSmallModuli::MakeGroups() const {
    for (std::size_t first = 0; first < moduli_.size();) {
        std::uint64_t product = 1;
        std::size_t end = first;
        while (end < moduli_.size() && static_cast<Wide>(product) * moduli_[end] >> 64 == 0)
            product *= moduli_[end++];
        const auto shift = static_cast<unsigned>(__builtin_clzll(product));
        const std::uint64_t divisor = product << shift;
        const auto reciprocal = static_cast<std::uint64_t>(~Wide{0} / divisor);
        groups_.push_back({divisor, reciprocal, shift, first, end});
        first = end;
    }
}

void TSmallModuli::Remainders(const TFGInt& x, std::size_t count,
                              std::vector<std::uint32_t>& residues) const {
    Remainders(x, 0, count, residues);
}

void TSmallModuli::Remainders(const TFGInt& x, std::size_t first, std::size_t count,
                              std::vector<std::uint32_t>& residues) const {
    residues.resize(count);
    std::shared_ptr<const TModuliLaneConstants> constants;
    {
        const std::lock_guard lock(laneMutex_);
        constants = laneConstants_;
    }
    const bool kept =
        constants != nullptr &&
        constants->digits == LaneDigits(static_cast<std::size_t>(FGIntBitLength(x))) &&
        first + count <= constants->inverses.size();
    if (odd_ && RemaindersInLanes(x, moduli_.data() + first, count, residues.data(),
                                  kept ? constants->inverses.data() + first : nullptr,
                                  kept ? constants->corrections.data() + first : nullptr))
        return;
    std::call_once(groupsMade_, [this] { MakeGroups(); });
    RemaindersByGroups(x, first, count, residues);
}

void TSmallModuli::RemaindersByGroups(const TFGInt& x, std::size_t first, std::size_t count,
                                      std::vector<std::uint32_t>& residues) const {
    const std::size_t end = first + count;
    std::array<Limbs, 64> shifted;  // x shifted by each amount a group needs, made on first use
    const auto limbsOf = [&](unsigned shift) -> const Limbs& {
        if (shifted[shift].empty()) shifted[shift] = ShiftedLimbs(x, shift);
        return shifted[shift];
    };
    const auto store = [&](const Group& group, std::uint64_t r) {
        r >>= group.shift;
        for (std::size_t k = std::max(group.first, first); k < group.end && k < end; ++k)
            residues[k - first] = static_cast<std::uint32_t>(r % moduli_[k]);
    };
    // The groups that hold a modulus of the block: from the one holding `first`.
    std::size_t g = static_cast<std::size_t>(
        std::partition_point(groups_.begin(), groups_.end(),
                             [first](const Group& group) { return group.end <= first; }) -
        groups_.begin());
    // Eight groups a pass, the last few one by one: the chains of dependent steps of a pass
    // interleave (measured against two a pass: 0.76 of the time at 2048 bits, 0.73 at 8192).
    const auto pass = [&]<std::size_t kCount>(std::integral_constant<std::size_t, kCount>) {
        const Limbs* limbs[kCount];
        std::uint64_t r[kCount];
        for (std::size_t c = 0; c < kCount; ++c) {
            limbs[c] = &limbsOf(groups_[g + c].shift);
            r[c] = 0;
        }
        for (std::size_t i = limbs[0]->size(); i-- > 0;)
            for (std::size_t c = 0; c < kCount; ++c)
                r[c] = RemainderStep(r[c], (*limbs[c])[i], groups_[g + c].divisor,
                                     groups_[g + c].reciprocal);
        for (std::size_t c = 0; c < kCount; ++c) store(groups_[g + c], r[c]);
        g += kCount;
    };
    constexpr std::size_t kChains = 8;
    while (g + kChains - 1 < groups_.size() && groups_[g + kChains - 1].first < end)
        pass(std::integral_constant<std::size_t, kChains>{});
    while (g < groups_.size() && groups_[g].first < end)
        pass(std::integral_constant<std::size_t, 1>{});
}
