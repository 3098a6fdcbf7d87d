// Internal to the unit: division by long divisors through a reciprocal found by Newton's
// method (FGIntLimbDivision.h hands over to it from Thresholds::newtonDivision limbs), written
// once over a set of row kernels.
//
// For a normalised divisor d of n limbs, V = B^n + v approximates B^(2n)/d, with
// B^n <= V < 2B^n. Newton's step for 1/d doubles the correct limbs: from the reciprocal Vh of
// d's top h limbs (X0 = Vh*B^l, l = n - h), with the error E = B^(n+h) - d*Vh,
//
//     V = X0 + X0*(B^(2n) - d*X0)/B^(2n) = Vh*B^l + Vh*E/B^(2h),
//
// and with h = ceil(n/2) + 1 the error left is a few units. Below the threshold V comes exactly
// from the recursive division of B^(2n) - 1 by d.
//
// A block of n quotient limbs of u (2n limbs, below d*B^n) is then Barrett's: q = u1 +
// floor(u1*v/B^n) from u's top half u1, the rest u - q*d, and q moved by one while the rest is
// negative or at least d. Nothing rests on V's error but the number of those moves, so the
// quotient and remainder are exact whatever it is.
#pragma once

#include <algorithm>
#include <cstddef>

#include "FGIntLimbKernels.h"
#include "FGIntLimbProducts.h"
#include "FGIntThresholds.h"

namespace fgint_limbs {

// Limbs of work space Reciprocal and DivideByReciprocal need for a divisor of n limbs.
constexpr std::size_t ReciprocalWork(std::size_t n) { return 24 * n + 1024; }

template <class Rows, class Division>
struct LimbReciprocal {
    using Products = LimbProducts<Rows>;

    // v[0, n) := V - B^n for d normalised of n >= 2 limbs; work holds ReciprocalWork(n) limbs.
    static void Reciprocal(const Limb* d, std::size_t n, Limb* v, Limb* work, const Thresholds& t) {
        if (n < t.newtonDivision) {
            ExactReciprocal(d, n, v, work, t);
            return;
        }
        const std::size_t h = (n + 1) / 2 + 1, l = n - h;
        Limb* vh = work;  // Vh, h + 1 limbs
        Limb* next = vh + h + 1;
        Reciprocal(d + l, h, vh, next, t);
        vh[h] = 1;
        Limb* e = next;  // d*Vh, then |E|: n + h + 1 limbs
        Limb* product = e + n + h + 1;
        Products::Multiply(d, n, vh, h + 1, e, product, t);
        // d*Vh lies within B^(n+h) * (1 +- B^(1-h)): its limb n + h is 1 when E < 0
        const bool negative = e[n + h] != 0;
        if (!negative) Negate(e, n + h);
        std::size_t ne = n + h;
        while (ne > 1 && e[ne - 1] == 0) --ne;
        // The correction Vh*|E|/B^(2h) from Vh's top h limbs and E's limbs from h up, the limbs
        // from h - 1 up of their product: what is dropped moves it by less than
        // Vh*B^h/B^(2h) + B*|E|/B^(2h) <= 3 (|E| < B^(n+1), 2h >= n + 2), and the product of at
        // most n limbs takes a transform of n points, not 2n.
        std::fill(v, v + l, 0);  // V = Vh*B^l +- the correction over n + 1 limbs, in [B^n, 2B^n)
        std::copy(vh, vh + h, v + l);  // Vh's top limb 1 is B^n, kept apart
        const std::size_t nc = ne > h ? ne - h : 0;
        if (nc == 0) return;
        if (nc >= h)
            Products::Multiply(e + h, nc, vh + 1, h, product, product + nc + h, t);
        else
            Products::Multiply(vh + 1, h, e + h, nc, product, product + nc + h, t);
        Limb top = 1;
        const Limb* correction = product + h - 1;  // nc + 1 limbs
        const std::size_t fits = std::min(nc + 1, n);
        const bool above =
            std::any_of(correction + fits, correction + nc + 1, [](Limb x) { return x != 0; });
        if (negative) {
            top -= Products::SubtractFrom(v, n, correction, fits);
            if (above || top == 0) std::fill(v, v + n, 0);  // below B^n: V = B^n
        } else {
            top += Products::AddInto(v, n, correction, fits);
            if (above || top > 1) std::fill(v, v + n, ~Limb{0});  // V = 2B^n - 1
        }
    }

    // q[0, n) := u div d, u[0, n) := u mod d for u of 2n limbs below d*B^n, d normalised of n
    // limbs, v = Reciprocal(d). u[n, 2n) is left zero. work holds ReciprocalWork(n) limbs.
    static void DivideByReciprocal(Limb* q, Limb* u, const Limb* d, std::size_t n, const Limb* v,
                                   Limb* work, const Thresholds& t) {
        Limb* product = work;  // 2n limbs
        Limb* next = product + 2 * n;
        Products::Multiply(u + n, n, v, n, product, next, t);
        std::copy(u + n, u + 2 * n, q);
        if (Products::AddInto(q, n, product + n, n) != 0) std::fill(q, q + n, ~Limb{0});  // q < B^n
        Products::Multiply(q, n, d, n, product, next, t);
        if (Rows::Subtract(u, u, product, 2 * n) != 0) {  // negative: q too large
            do Products::Decrement(q, n, 1);
            while (Products::AddInto(u, 2 * n, d, n) == 0);
        }
        while (std::any_of(u + n, u + 2 * n, [](Limb x) { return x != 0; }) || AtLeast(u, d, n)) {
            Products::Increment(q, n, 1);
            Products::SubtractFrom(u, 2 * n, d, n);
        }
    }

private:
    // x[0, n) := B^n - x.
    static void Negate(Limb* x, std::size_t n) {
        for (std::size_t j = 0; j < n; ++j) x[j] = ~x[j];
        Products::Increment(x, n, 1);
    }

    // v := floor((B^(2n) - 1)/d) - B^n by division.
    static void ExactReciprocal(const Limb* d, std::size_t n, Limb* v, Limb* work,
                                const Thresholds& t) {
        Limb* u = work;  // 2n + 1 limbs
        Limb* q = u + 2 * n + 1;
        Limb* r = q + n + 1;
        std::fill(u, u + 2 * n, ~Limb{0});
        Division::Divide(u, 2 * n, d, n, q, r, r + n, t);
        std::copy(q, q + n, v);  // q's limb n is 1
    }
};

}  // namespace fgint_limbs
