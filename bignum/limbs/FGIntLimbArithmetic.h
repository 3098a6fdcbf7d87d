// Internal to the unit: whole-number arithmetic on 64-bit limbs behind FGIntProduct,
// FGIntSquareOf, FGIntPower and the divisions. A number of n limbs is x = sum x[i]*2^(64i),
// least significant first; lengths are at least 1, and top limbs may be zero unless a routine
// says otherwise. The caller owns every buffer: results and work space are sized by the caller
// once per call (the *Work functions), so nothing here allocates.
#pragma once

#include <cstddef>

#include "FGIntLimbKernels.h"
#include "FGIntLimbReciprocal.h"
#include "FGIntThresholds.h"

namespace fgint_limbs {

// Limbs of work space Multiply needs for operands of nx >= ny limbs, and Square for n limbs.
// Karatsuba takes 4l limbs (l = ceil(nx/2)) besides its parts' work, Toom-3 12k + 12 (k =
// ceil(nx/3)) besides that of its parts of k + 1 limbs, pieces 2ny besides a product of ny: all
// within 8*nx + 256 (Toom-3 from 25 limbs), and 8*2ny + 256 for pieces. From
// kLeastTransformLimbs a transform may take TransformWork(nx + ny) < 8(nx + ny), 3/4 of that for
// a square; the splits above the longest transform stay within 8(nx + ny) + 256 (Karatsuba 10nx,
// Toom-3 28k + 28, pieces 18ny besides) and 12n + 256.
constexpr std::size_t MultiplyWork(std::size_t nx, std::size_t ny) {
    if (ny >= kLeastTransformLimbs) return 8 * (nx + ny) + 256;
    return 8 * (nx < 2 * ny ? nx : 2 * ny) + 256;
}
constexpr std::size_t SquareWork(std::size_t n) {
    return (n >= kLeastTransformLimbs ? 12 * n : 8 * n) + 256;
}
// Limbs of work space Divide needs for a dividend of nu and a divisor of nd limbs: a quotient,
// the shifted divisor, and the recursive steps (9nd + 256) or from kLeastNewtonLimbs the
// reciprocal and its work, which the recursive steps below the threshold stay within (the
// reciprocal's exact base is such a division of 2nd by nd limbs, 15nd + 260 in all).
constexpr std::size_t DivideWork(std::size_t nu, std::size_t nd) {
    return (nu - nd + 2) + nd + (nd >= kLeastNewtonLimbs ? nd + ReciprocalWork(nd) : 9 * nd + 256);
}

// The arithmetic of one kernel set.
struct Arithmetic {
    // z[0, nx + ny) := x*y for nx >= ny >= 1; z apart from x and y.
    void (*multiply)(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                     Limb* work, const Thresholds& thresholds);
    // z[0, 2n) := x^2; z apart from x.
    void (*square)(const Limb* x, std::size_t n, Limb* z, Limb* work, const Thresholds& thresholds);
    // For nu >= nd >= 1 and d[nd - 1] != 0: q[0, nu - nd + 1) := u div d (unless q is null) and
    // r[0, nd) := u mod d. u is consumed and must hold nu + 1 limbs; q and r apart from the rest.
    void (*divide)(Limb* u, std::size_t nu, const Limb* d, std::size_t nd, Limb* q, Limb* r,
                   Limb* work, const Thresholds& thresholds);
};

const Arithmetic& PortableArithmetic();
// The mulx/adcx/adox set, or null on a build for another processor.
const Arithmetic* AdxArithmetic();
// The set the processor gets (as for the Montgomery kernels: UsePortableKernelsForTesting).
const Arithmetic& ArithmeticInUse();

}  // namespace fgint_limbs
