// Internal to the unit: products and squares of long numbers of limbs by number-theoretic
// transforms (FGIntLimbTransform.cpp), for lengths where they beat Toom-3.
//
// Each limb is one coefficient of a polynomial whose value at 2^64 is the number. The product's
// coefficients, sums of at most 2^40 products of two limbs, stay below 2^168, so their values
// modulo three primes p < 2^62 (product above 2^185) fix them by the Chinese remainder theorem.
// Modulo each prime the cyclic convolution of length N = 2^k >= nx + ny - 1 is two forward
// transforms, a product point by point and an inverse transform; the three results are joined
// and their carries propagated into limbs. A square transforms its operand once. Where the
// AVX-512 IFMA kernels run, the transforms up to 2^22 points go in their lanes modulo three
// primes below 2^50 (coefficients of at most 2^21 products stay below their product), with
// N = 3*2^(k-2) instead when that holds the product.
#pragma once

#include <bit>
#include <cstddef>

#include "FGIntLimbKernels.h"

namespace fgint_limbs {

// The longest transform: 2^kLongestTransformLog points (2^40 limbs, far beyond any memory).
inline constexpr int kLongestTransformLog = 40;

// Points of the transform of a product of n limbs (n >= 2).
constexpr std::size_t TransformPoints(std::size_t n) { return std::bit_ceil(n - 1); }

// Whether a product of n limbs fits the longest transform.
constexpr bool TransformFits(std::size_t n) {
    return n >= 2 && TransformPoints(n) <= std::size_t{1} << kLongestTransformLog;
}

// Limbs of work space for a product of n = nx + ny limbs (three residues and the transform of y;
// a square needs one transform less): 4 TransformPoints(n) < 8n.
constexpr std::size_t TransformWork(std::size_t n) { return 4 * TransformPoints(n); }

// Whether a product of n limbs (TransformFits(n)) would go by AVX-512 IFMA lanes: where those
// kernels run and for at most 2^22 points.
bool TransformLanesRun(std::size_t n);

// z[0, nx + ny) := x*y for nx, ny >= 1 with TransformFits(nx + ny); work holds
// TransformWork(nx + ny) limbs (a square TransformWork(2n)). Thread-safe: the tables of roots are
// built once, under a lock.
void TransformProduct(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                      Limb* work);
// z[0, 2n) := x^2, likewise.
void TransformSquare(const Limb* x, std::size_t n, Limb* z, Limb* work);

}  // namespace fgint_limbs
