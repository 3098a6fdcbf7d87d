// Internal to the unit: the lengths, in 64-bit limbs, at which the limb arithmetic changes
// algorithm. Measured on the machine of bench/README.md with the mulx/adcx/adox kernels;
// bench/ThresholdsBench re-measures each one and says when the machine at hand would want
// another value. The portable kernels use the same values.
#pragma once

#include <cstddef>

namespace fgint_limbs {

struct Thresholds {
    // Products (and squares) of at least this many limbs split in halves (Karatsuba): three
    // products of half the length instead of four.
    std::size_t karatsubaProduct;
    std::size_t karatsubaSquare;
    // Products (and squares) of at least this many limbs split in thirds (Toom-3): five products
    // of a third of the length instead of nine.
    std::size_t toom3Product;
    std::size_t toom3Square;
    // Products (and squares) whose shorter operand has at least this many limbs go by
    // number-theoretic transforms (FGIntLimbTransform.h) of the whole length: in AVX-512 IFMA
    // lanes where those run, else on 64-bit words.
    std::size_t transformProduct;
    std::size_t transformSquare;
    std::size_t wordTransformProduct;
    std::size_t wordTransformSquare;
    // Divisions whose quotient has at least this many limbs divide recursively, the quotient in
    // halves, each half by a division of half the length and a product (Burnikel and Ziegler).
    std::size_t recursiveDivision;
    // Divisions by at least this many limbs take their quotient a block of the divisor's length
    // at a time from a reciprocal of the divisor found by Newton's method.
    std::size_t newtonDivision;
};

// Operands shorter than this never take the transforms, so that MultiplyWork and SquareWork stay
// small for them.
inline constexpr std::size_t kLeastTransformLimbs = 64;
// Divisors shorter than this never take a reciprocal, so that DivideWork stays small for them.
inline constexpr std::size_t kLeastNewtonLimbs = 64;

// What the algorithms need of the values: Karatsuba splits at least two limbs, Toom-3 gets its
// work within MultiplyWork from 25 limbs on, the transforms theirs from kLeastTransformLimbs, the
// recursive division's parts keep a divisor of two limbs or more, and the reciprocal gets its work
// within DivideWork from kLeastNewtonLimbs.
constexpr bool Workable(const Thresholds& t) {
    return t.karatsubaProduct >= 2 && t.karatsubaSquare >= 2 && t.toom3Product >= 25 &&
           t.toom3Square >= 25 && t.transformProduct >= kLeastTransformLimbs &&
           t.transformSquare >= kLeastTransformLimbs &&
           t.wordTransformProduct >= kLeastTransformLimbs &&
           t.wordTransformSquare >= kLeastTransformLimbs && t.recursiveDivision >= 2 &&
           t.newtonDivision >= kLeastNewtonLimbs;
}

inline constexpr Thresholds kThresholds{
    .karatsubaProduct = 20,
    .karatsubaSquare = 20,
    .toom3Product = 140,
    .toom3Square = 140,
    .transformProduct = 144,
    .transformSquare = 160,
    .wordTransformProduct = 3500,
    .wordTransformSquare = 3500,
    .recursiveDivision = 25,
    .newtonDivision = 2048,
};
static_assert(Workable(kThresholds));

// Montgomery reductions modulo an even number of at least this many limbs go by whole products
// (the product's low half and a product modulo R - 1, FGIntMontgomeryAdx.cpp) instead of a row a
// limb; that product modulo R - 1 splits again in halves while they have at least
// kWrappedHalvesLimbs.
inline constexpr std::size_t kReductionByProductsLimbs = 128;
inline constexpr std::size_t kWrappedHalvesLimbs = 32;

// Products (and squares) of operands of the same length up to this many words of two digits
// (62 bits) skip the limbs altogether (FGIntShortProducts.h): up to 18 digits, 558 bits.
inline constexpr std::size_t kShortProductWords = 9;

}  // namespace fgint_limbs
