// Internal to the unit: what the edges of an operation on limbs need: the repacking between a
// TFGInt's base-2^31 digits and 64-bit limbs, done once at each edge, and the call's storage.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "FGInt.h"
#include "limbs/FGIntLimbKernels.h"

namespace fgint_limbs {

// Limbs that hold |value|'s digits: ceil(31n / 64) for n digits.
inline std::size_t LimbCountOf(const TFGInt& value) {
    return (31 * static_cast<std::size_t>(value.Digits[0]) + 63) / 64;
}

// limbs[0, LimbCountOf(value)) := |value|, least significant first; returns the count without
// zero top limbs (at least 1).
std::size_t ToLimbs(const TFGInt& value, Limb* limbs);
// limbs := |value|: as many limbs as the value needs, or `minimum` if that is more (zero-padded).
void ToLimbs(const TFGInt& value, std::size_t minimum, Limbs& limbs);
// value := the positive number of limbs[0, count), in normal form.
void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value);

// The limbs of one call, operands, results and work space together, sized once: on the stack
// when they are few, else one allocation.
class LimbScratch {
public:
    explicit LimbScratch(std::size_t size)
        : heap_(size > kOnStack ? std::make_unique_for_overwrite<Limb[]>(size) : nullptr) {}
    Limb* Data() { return heap_ != nullptr ? heap_.get() : stack_.data(); }

private:
    static constexpr std::size_t kOnStack = 1024;  // 8 KiB: products up to 4096 bits
    std::array<Limb, kOnStack> stack_;
    std::unique_ptr<Limb[]> heap_;
};

}  // namespace fgint_limbs
