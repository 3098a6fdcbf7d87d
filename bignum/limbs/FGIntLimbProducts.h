// Internal to the unit: products and squares of whole numbers of limbs (FGIntLimbArithmetic.h),
// written once over a set of row kernels and compiled for each set
// (FGIntLimbArithmeticPortable.cpp, FGIntLimbArithmeticAdx.cpp). What the algorithms ask of a set
// `Rows`, for lengths n >= 1:
//
//     Limb AddMul(Limb* z, const Limb* x, size_t n, Limb y)       z[0, n) += x*y, returns the carry
//     Limb SubMul(Limb* z, const Limb* x, size_t n, Limb y)       z[0, n) -= x*y, returns the
//     borrow Limb Add(Limb* z, const Limb* x, const Limb* y, size_t n)   z := x + y, returns the
//     carry Limb Subtract(Limb* z, const Limb* x, const Limb* y, size_t n)    z := x - y, the
//     borrow void Product(const Limb* x, size_t nx, const Limb* y, size_t ny, Limb* z)   z := x*y
//     by rows void Square(const Limb* x, size_t n, Limb* z)                                z := x^2
//     by rows
//
// (z may be x or y in Add and Subtract; Product needs nx >= ny.)
//
// Below the thresholds (FGIntThresholds.h) the rows are fastest. Above them:
//
// Karatsuba. With x = x1*B^l + x0 and y = y1*B^l + y0, B = 2^64, l = ceil(nx/2),
//
//     x*y = x1*y1*B^(2l) + (x0*y0 + x1*y1 - (x0 - x1)*(y0 - y1))*B^l + x0*y0,
//
// three products of about half the length. The middle term is x0*y1 + x1*y0 >= 0; the sign of
// (x0 - x1)*(y0 - y1) is kept apart and its magnitude formed from |x0 - x1| and |y0 - y1|.
//
// Toom-3. With x = x2*B^(2k) + x1*B^k + x0 (likewise y), k = ceil(nx/3), the product is the
// polynomial c(t) = c4*t^4 + ... + c0 at t = B, whose coefficients are sums of piece products and
// so all >= 0. Its values at 0, 1, -1, 2 and infinity take five products of k + 1 limbs:
//
//     v0 = c0 = x0*y0,  vinf = c4 = x2*y2,  v1 = p(1)*q(1),  vm1 = p(-1)*q(-1),  v2 = p(2)*q(2),
//
// and the coefficients come back, every intermediate a sum of coefficients and so >= 0, by
//
//     c1 + c3 = (v1 - vm1) / 2,        c2 = v1 - (c1 + c3) - c0 - c4,
//     c1 + 4*c3 = (v2 - c0 - 4*c2 - 16*c4) / 2,
//     c3 = ((c1 + 4*c3) - (c1 + c3)) / 3,  c1 = (c1 + c3) - c3.
//
// Only vm1 can be negative; its sign is kept apart, as in Karatsuba. The division by 3 is exact,
// done from the low limb up with the inverse of 3 modulo 2^64.
//
// Operands far apart in length (ny <= nx/2) are multiplied in pieces of ny limbs.
//
// From the transform thresholds on, products and squares go by number-theoretic transforms of
// the whole length (FGIntLimbTransform.h), operands far apart in length included.
#pragma once

#include <algorithm>
#include <cstddef>

#include "FGIntLimbKernels.h"
#include "FGIntLimbTransform.h"
#include "FGIntThresholds.h"

namespace fgint_limbs {

template <class Rows>
struct LimbProducts {
    // z[0, nx + ny) := x*y for nx >= ny >= 1; work holds MultiplyWork(nx, ny) limbs.
    static void Multiply(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                         Limb* work, const Thresholds& t) {
        if (ny < t.karatsubaProduct) {
            Rows::Product(x, nx, y, ny, z);
        } else if (ByTransform(ny, nx + ny, t.transformProduct, t.wordTransformProduct)) {
            TransformProduct(x, nx, y, ny, z, work);
        } else if (ny <= (nx + 1) / 2) {
            MultiplyInPieces(x, nx, y, ny, z, work, t);
        } else if (ny >= t.toom3Product && ny > 2 * ((nx + 2) / 3)) {
            Toom3<false>(x, nx, y, ny, z, work, t);
        } else {
            Karatsuba<false>(x, nx, y, ny, z, work, t);
        }
    }

    // z[0, 2n) := x^2; work holds SquareWork(n) limbs.
    static void Square(const Limb* x, std::size_t n, Limb* z, Limb* work, const Thresholds& t) {
        if (n < t.karatsubaSquare)
            Rows::Square(x, n, z);
        else if (ByTransform(n, 2 * n, t.transformSquare, t.wordTransformSquare))
            TransformSquare(x, n, z, work);
        else if (n >= t.toom3Square)
            Toom3<true>(x, n, x, n, z, work, t);
        else
            Karatsuba<true>(x, n, x, n, z, work, t);
    }

    // z[0, n) += x[0, k), k <= n; returns the carry out of z.
    static Limb AddInto(Limb* z, std::size_t n, const Limb* x, std::size_t k) {
        return Increment(z + k, n - k, Rows::Add(z, z, x, k));
    }

    // z[0, n) -= x[0, k), k <= n; returns the borrow out of z.
    static Limb SubtractFrom(Limb* z, std::size_t n, const Limb* x, std::size_t k) {
        return Decrement(z + k, n - k, Rows::Subtract(z, z, x, k));
    }

    // z[0, n) += c (n may be 0); returns the carry out.
    static Limb Increment(Limb* z, std::size_t n, Limb c) {
        for (std::size_t j = 0; c != 0 && j < n; ++j) {
            z[j] += c;
            c = z[j] < c ? 1 : 0;
        }
        return c;
    }

    // z[0, n) -= c (n may be 0); returns the borrow out.
    static Limb Decrement(Limb* z, std::size_t n, Limb c) {
        for (std::size_t j = 0; c != 0 && j < n; ++j) {
            const Limb before = z[j];
            z[j] = before - c;
            c = before < c ? 1 : 0;
        }
        return c;
    }

private:
    // Whether a product of n limbs whose shorter factor has ny goes by a transform: from `lanes`
    // limbs where the transform's AVX-512 lanes take it, from `words` where they do not.
    static bool ByTransform(std::size_t ny, std::size_t n, std::size_t lanes, std::size_t words) {
        return ny >= std::min(lanes, words) && TransformFits(n) &&
               ny >= (TransformLanesRun(n) ? lanes : words);
    }

    // d[0, nx) := |x - y| for x of nx >= ny limbs and y of ny; true when x < y.
    static bool AbsDifference(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny,
                              Limb* d) {
        std::size_t top = nx;
        while (top > ny && x[top - 1] == 0) --top;
        if (top == ny && !AtLeast(x, y, ny)) {
            Rows::Subtract(d, y, x, ny);
            std::fill(d + ny, d + nx, 0);
            return true;
        }
        const Limb borrow = Rows::Subtract(d, x, y, ny);
        std::copy(x + ny, x + nx, d + ny);
        Decrement(d + ny, nx - ny, borrow);
        return false;
    }

    // z[0, nz) += middle*B^l, middle = z0 + z2 - mid (or + mid when `add`), where z0 = z[0, 2l)
    // and z2 = z[2l, nz) are the outer products and mid holds 2l limbs (consumed). The middle
    // term is x0*y1 + x1*y0 < 2*B^(2l): the limb above mid ends as 0 or 1.
    static void AddMiddle(Limb* z, std::size_t nz, std::size_t l, Limb* mid, bool add) {
        Limb top = add ? Rows::Add(mid, mid, z, 2 * l)
                       : ~Rows::Subtract(mid, z, mid, 2 * l) + 1;  // a borrow is -1 here
        top += AddInto(mid, 2 * l, z + 2 * l, nz - 2 * l);
        AddInto(z + l, nz - l, mid, 2 * l);
        Increment(z + 3 * l, nz - 3 * l, top);
    }

    // z := x*y, or x^2 (y is x) for kSquare.
    template <bool kSquare>
    static void Product(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                        Limb* work, const Thresholds& t) {
        if constexpr (kSquare)
            Square(x, nx, z, work, t);
        else
            Multiply(x, nx, y, ny, z, work, t);
    }

    // Karatsuba for (nx + 1)/2 < ny <= nx; for a square the one difference is squared.
    template <bool kSquare>
    static void Karatsuba(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                          Limb* work, const Thresholds& t) {
        const std::size_t l = (nx + 1) / 2;
        Limb* dx = work;
        Limb* dy = kSquare ? dx : dx + l;
        Limb* mid = dx + 2 * l;
        Limb* next = mid + 2 * l;
        bool add = AbsDifference(x, l, x + l, nx - l, dx);  // (x0 - x1)*(y0 - y1) < 0
        if constexpr (kSquare)
            add = false;
        else
            add = add != AbsDifference(y, l, y + l, ny - l, dy);
        Product<kSquare>(x, l, y, l, z, next, t);
        Product<kSquare>(x + l, nx - l, y + l, ny - l, z + 2 * l, next, t);
        Product<kSquare>(dx, l, dy, l, mid, next, t);
        AddMiddle(z, nx + ny, l, mid, add);
    }

    // x as many pieces of ny limbs as fit, and a shorter last one, each piece times y.
    static void MultiplyInPieces(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny,
                                 Limb* z, Limb* work, const Thresholds& t) {
        Limb* piece = work;  // 2ny limbs
        Limb* next = piece + 2 * ny;
        Multiply(x, ny, y, ny, z, next, t);
        std::size_t i = ny;
        for (; i + ny <= nx; i += ny) {
            Multiply(x + i, ny, y, ny, piece, next, t);
            const Limb carry = Rows::Add(z + i, z + i, piece, ny);  // z[i, i + ny): the last top
            std::copy(piece + ny, piece + 2 * ny, z + i + ny);
            Increment(z + i + ny, ny, carry);
        }
        if (i < nx) {
            const std::size_t c = nx - i;
            Multiply(y, ny, x + i, c, piece, next, t);
            const Limb carry = Rows::Add(z + i, z + i, piece, ny);
            std::copy(piece + ny, piece + ny + c, z + i + ny);
            Increment(z + i + ny, c, carry);
        }
    }

    // The values at 1, -1 and 2 of x0 + x1*t + x2*t^2, pieces of k, k and r <= k limbs, into
    // k + 1 limbs each; |x(-1)| into pm, and true when x(-1) < 0.
    static bool Evaluate(const Limb* x, std::size_t k, std::size_t r, Limb* p1, Limb* pm,
                         Limb* p2) {
        const Limb* x1 = x + k;
        const Limb* x2 = x + 2 * k;
        std::copy(x, x + k, p1);  // x0 + x2
        p1[k] = AddInto(p1, k, x2, r);
        const bool negative = AbsDifference(p1, k + 1, x1, k, pm);
        p1[k] += Rows::Add(p1, p1, x1, k);
        std::copy(x, x + k, p2);  // x0 + 2*x1 + 4*x2
        p2[k] = Rows::AddMul(p2, x1, k, 2);
        Increment(p2 + r, k + 1 - r, Rows::AddMul(p2, x2, r, 4));
        return negative;
    }

    // z[0, nz) := c0 + c1*B^k + c2*B^(2k) + c3*B^(3k) + c4*B^(4k) from c0 = z[0, 2k),
    // c4 = z[4k, nz) (n4 = nz - 4k >= 2 limbs) and the values v1, vm1 (its sign apart) and v2 of
    // 2k + 2 limbs each, consumed; z[2k, 4k) is written here.
    static void Interpolate(Limb* z, std::size_t nz, std::size_t k, Limb* v1, Limb* vm1,
                            bool vm1Negative, Limb* v2) {
        const std::size_t L = 2 * k + 2;
        const Limb* c0 = z;
        const Limb* c4 = z + 4 * k;
        const std::size_t n4 = nz - 4 * k;
        Limb* c13 = vm1;  // c1 + c3
        if (vm1Negative)
            Rows::Add(c13, v1, vm1, L);
        else
            Rows::Subtract(c13, v1, vm1, L);
        HalveRows(c13, L);
        Limb* c2 = v1;
        Rows::Subtract(c2, v1, c13, L);
        SubtractFrom(c2, L, c0, 2 * k);
        SubtractFrom(c2, L, c4, n4);
        Limb* c3 = v2;
        SubtractFrom(v2, L, c0, 2 * k);
        Rows::SubMul(v2, c2, L, 4);
        Decrement(v2 + n4, L - n4, Rows::SubMul(v2, c4, n4, 16));
        HalveRows(v2, L);  // c1 + 4*c3
        Rows::Subtract(v2, v2, c13, L);
        DivideExactlyBy3(c3, L);
        Limb* c1 = c13;
        Rows::Subtract(c1, c13, c3, L);

        std::copy(c2, c2 + 2 * k, z + 2 * k);  // c2 < 3*B^(2k): its limb 2k is its last
        Increment(z + 4 * k, n4, c2[2 * k]);
        AddInto(z + k, nz - k, c1, L);
        AddInto(z + 3 * k, nz - 3 * k, c3, std::min(L, nz - 3 * k));  // c3's higher limbs are 0
    }

    // Toom-3 for 2*ceil(nx/3) < ny <= nx; for a square y's values are x's.
    template <bool kSquare>
    static void Toom3(const Limb* x, std::size_t nx, const Limb* y, std::size_t ny, Limb* z,
                      Limb* work, const Thresholds& t) {
        const std::size_t k = (nx + 2) / 3, m = k + 1, L = 2 * k + 2;
        Limb* p1 = work;
        Limb* pm = p1 + m;
        Limb* p2 = pm + m;
        Limb* q1 = kSquare ? p1 : p2 + m;
        Limb* qm = kSquare ? pm : q1 + m;
        Limb* q2 = kSquare ? p2 : qm + m;
        Limb* v1 = p2 + 4 * m;
        Limb* vm = v1 + L;
        Limb* v2 = vm + L;
        Limb* next = v2 + L;
        bool negative = Evaluate(x, k, nx - 2 * k, p1, pm, p2);
        if constexpr (kSquare)
            negative = false;
        else
            negative = negative != Evaluate(y, k, ny - 2 * k, q1, qm, q2);
        Product<kSquare>(x, k, y, k, z, next, t);
        Product<kSquare>(x + 2 * k, nx - 2 * k, y + 2 * k, ny - 2 * k, z + 4 * k, next, t);
        Product<kSquare>(p1, m, q1, m, v1, next, t);
        Product<kSquare>(pm, m, qm, m, vm, next, t);
        Product<kSquare>(p2, m, q2, m, v2, next, t);
        Interpolate(z, nx + ny, k, v1, vm, negative, v2);
    }

    // x[0, n) := x / 2 for even x.
    static void HalveRows(Limb* x, std::size_t n) {
        for (std::size_t j = 0; j + 1 < n; ++j) x[j] = (x[j] >> 1) | (x[j + 1] << 63);
        x[n - 1] >>= 1;
    }

    // x[0, n) := x / 3 for x a multiple of 3. Limb by limb from the bottom: q = (x[j] - b)*3^-1
    // mod 2^64 is the quotient's limb, and 3q - (x[j] - b), a multiple of 2^64 below 3*2^64, is
    // the borrow b into the next limb (with 1 more when x[j] < b).
    static void DivideExactlyBy3(Limb* x, std::size_t n) {
        constexpr Limb kInverse = 0xAAAAAAAAAAAAAAABu;  // 3 * kInverse = 1 (mod 2^64)
        Limb borrow = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const Limb q = (x[j] - borrow) * kInverse;
            borrow = static_cast<Limb>(x[j] < borrow) +
                     static_cast<Limb>((static_cast<Wide>(q) * 3) >> 64);
            x[j] = q;
        }
    }
};

}  // namespace fgint_limbs
