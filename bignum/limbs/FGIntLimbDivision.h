// Internal to the unit: long division of whole numbers of limbs (FGIntLimbArithmetic.h), written
// once over a set of row kernels (see FGIntLimbProducts.h) and compiled for each set.
//
// Normalisation. Both operands are shifted left until the divisor's top bit is set (the dividend
// gains a limb); the quotient is unchanged and the remainder comes out shifted, so it is shifted
// back at the end. With B = 2^64, a divisor d >= B^n/2 of n limbs and a dividend u < d*B^k, the
// quotient has k limbs.
//
// Schoolbook division, one quotient limb at a time from the top. Each limb is estimated from the
// dividend's top three limbs and the divisor's top two by the division of Moller and Granlund
// ("Improved division by invariant integers", 2011): with the reciprocal
//
//     v = floor((B^3 - 1) / (d1*B + d0)) - B,
//
// computed once per division, floor((u2*B^2 + u1*B + u0) / (d1*B + d0)) takes two products and
// a few additions instead of a hardware division. That estimate is never too small and at most
// one too large (the lower limbs of the divisor can only lower the true quotient limb by one, for
// a normalised divisor), so after q*d is subtracted a negative rest is repaired by adding d back
// once. One-limb divisors take the two-by-one form of the same idea.
//
// Recursive division (Burnikel and Ziegler, "Fast recursive division", 1998), for quotients of
// many limbs. A quotient of k <= n limbs is found in two steps when k < n: the top 2k limbs of
// the dividend divided by the top k limbs of the divisor give an estimate qhat and a rest; the
// product of qhat and the divisor's low n - k limbs is subtracted from that rest, and while the
// result is negative d is added back and qhat lowered (twice at most, the divisor being
// normalised). When the top k limbs of the dividend equal those of the divisor, qhat = B^k - 1.
// A quotient of k = n limbs is two halves, each such a step; a longer quotient is a run of
// blocks of n limbs from the top, as in schoolbook division with limbs of n limbs.
//
// From Thresholds::newtonDivision limbs of divisor, the blocks of n quotient limbs go by a
// reciprocal of the divisor instead (FGIntLimbReciprocal.h), and only a last shorter block
// recursively.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>

#include "FGIntLimbKernels.h"
#include "FGIntLimbProducts.h"
#include "FGIntLimbReciprocal.h"
#include "FGIntThresholds.h"

namespace fgint_limbs {

// floor((B^2 - 1) / d) - B for d >= B/2.
inline Limb ReciprocalOf(Limb d) {
    const Wide numerator = (static_cast<Wide>(~d) << 64) | ~Limb{0};  // B^2 - 1 - d*B
    return static_cast<Limb>(numerator / d);
}

// floor((B^3 - 1) / (d1*B + d0)) - B for d1 >= B/2: the reciprocal of d1 corrected for d0.
inline Limb ReciprocalOf(Limb d1, Limb d0) {
    Limb v = ReciprocalOf(d1);
    Limb p = d1 * v + d0;
    if (p < d0) {
        --v;
        if (p >= d1) {
            --v;
            p -= d1;
        }
        p -= d1;
    }
    const Wide t = static_cast<Wide>(v) * d0;
    const auto t1 = static_cast<Limb>(t >> 64);
    const auto t0 = static_cast<Limb>(t);
    p += t1;
    if (p < t1) {
        --v;
        if (p > d1 || (p == d1 && t0 >= d0)) --v;
    }
    return v;
}

// q := floor((u1*B + u0) / d), r := the rest, for u1 < d, d >= B/2, v = ReciprocalOf(d).
inline Limb DivideTwoByOne(Limb u1, Limb u0, Limb d, Limb v, Limb& r) {
    const Wide product = static_cast<Wide>(v) * u1 + ((static_cast<Wide>(u1) << 64) | u0);
    Limb q = static_cast<Limb>(product >> 64) + 1;
    const auto low = static_cast<Limb>(product);
    r = u0 - q * d;
    if (r > low) {
        --q;
        r += d;
    }
    if (r >= d) {
        ++q;
        r -= d;
    }
    return q;
}

// q := floor((u2*B^2 + u1*B + u0) / (d1*B + d0)), (r1, r0) := the rest, for (u2, u1) below
// (d1, d0), d1 >= B/2, v = ReciprocalOf(d1, d0).
inline Limb DivideThreeByTwo(Limb u2, Limb u1, Limb u0, Limb d1, Limb d0, Limb v, Limb& r1,
                             Limb& r0) {
    const Wide product = static_cast<Wide>(v) * u2 + ((static_cast<Wide>(u2) << 64) | u1);
    Limb q = static_cast<Limb>(product >> 64);
    const auto low = static_cast<Limb>(product);
    const Wide d = (static_cast<Wide>(d1) << 64) | d0;
    Wide r = (static_cast<Wide>(u1 - q * d1) << 64) | u0;
    r -= static_cast<Wide>(d0) * q + d;  // modulo B^2
    ++q;
    if (static_cast<Limb>(r >> 64) >= low) {
        --q;
        r += d;
    }
    if (r >= d) {
        ++q;
        r -= d;
    }
    r1 = static_cast<Limb>(r >> 64);
    r0 = static_cast<Limb>(r);
    return q;
}

template <class Rows>
struct LimbDivision {
    using Products = LimbProducts<Rows>;
    using Newton = LimbReciprocal<Rows, LimbDivision>;

    static void Divide(Limb* u, std::size_t nu, const Limb* d, std::size_t nd, Limb* q, Limb* r,
                       Limb* work, const Thresholds& t) {
        Limb* quotient = q != nullptr ? q : work;
        Limb* dn = work + (nu - nd + 2);
        Limb* next = dn + nd;  // DivideWork's last term: 9nd + 256, or the reciprocal's
        const int shift = std::countl_zero(d[nd - 1]);
        ShiftLeftRows(d, nd, shift, dn);
        u[nu] = ShiftLeftRows(u, nu, shift, u);
        if (nd == 1) {
            const Limb v = ReciprocalOf(dn[0]);
            Limb rest = u[nu];
            for (std::size_t j = nu; j-- > 0;)
                quotient[j] = DivideTwoByOne(rest, u[j], dn[0], v, rest);
            r[0] = rest >> shift;
            return;
        }
        // u < dn*B^k: with the gained limb k = nu + 1 - nd; without it, once u's top nd limbs
        // are below dn (one subtraction of dn*B^k at most makes them so).
        std::size_t k = nu + 1 - nd;
        if (u[nu] == 0) {
            --k;
            quotient[k] = AtLeast(u + k, dn, nd) ? 1 : 0;
            if (quotient[k] != 0) Rows::Subtract(u + k, u + k, dn, nd);
        }
        const Limb v = ReciprocalOf(dn[nd - 1], dn[nd - 2]);
        if (nd >= t.newtonDivision && k >= nd) {
            Limb* reciprocal = next;  // nd limbs
            Limb* after = reciprocal + nd;
            Newton::Reciprocal(dn, nd, reciprocal, after, t);
            for (; k >= nd; k -= nd)
                Newton::DivideByReciprocal(quotient + k - nd, u + k - nd, dn, nd, reciprocal, after,
                                           t);
            next = after;
        }
        for (; k > nd; k -= nd)
            DivideRecursively(quotient + k - nd, u + k - nd, nd, dn, nd, v, next, t);
        if (k > 0) DivideRecursively(quotient, u, k, dn, nd, v, next, t);
        ShiftRightRows(u, nd, shift, r);
    }

private:
    // q[0, k) := u div d, u[0, n) := u mod d for u of n + k limbs below d*B^k, d normalised of
    // n >= 2 limbs, v = ReciprocalOf(d[n-1], d[n-2]). u[n, n + k) is left zero.
    static void DivideSchoolbook(Limb* q, Limb* u, std::size_t k, const Limb* d, std::size_t n,
                                 Limb v) {
        const Limb d1 = d[n - 1], d0 = d[n - 2];
        for (std::size_t j = k; j-- > 0;) {
            Limb* w = u + j;  // w[0, n] < d*B: the next quotient limb's window
            Limb qhat;
            if (w[n] == d1 && w[n - 1] == d0) {
                // w >= (d1*B + d0)*B^(n-1) > (B - 1)*d and w < d*B: the limb is B - 1
                qhat = ~Limb{0};
                w[n] -= Rows::SubMul(w, d, n, qhat);
            } else {
                Limb r1, r0;
                qhat = DivideThreeByTwo(w[n], w[n - 1], w[n - 2], d1, d0, v, r1, r0);
                const Limb borrow = n > 2 ? Rows::SubMul(w, d, n - 2, qhat) : 0;
                const bool low = r0 < borrow;
                w[n - 2] = r0 - borrow;
                const bool negative = r1 < static_cast<Limb>(low);
                w[n - 1] = r1 - static_cast<Limb>(low);
                w[n] = 0;
                if (negative) {
                    --qhat;
                    Rows::Add(w, w, d, n);  // its carry cancels the borrow
                }
            }
            q[j] = qhat;
        }
    }

    // q[0, k) := u div d, u[0, n) := u mod d for u of n + k limbs below d*B^k, d normalised of
    // n limbs, k <= n. work holds 9n + 256 limbs.
    static void DivideRecursively(Limb* q, Limb* u, std::size_t k, const Limb* d, std::size_t n,
                                  Limb v, Limb* work, const Thresholds& t) {
        if (k < t.recursiveDivision) {
            DivideSchoolbook(q, u, k, d, n, v);
        } else if (k == n) {
            const std::size_t low = k / 2;
            DivideRecursively(q + low, u + low, k - low, d, n, v, work, t);
            DivideRecursively(q, u, low, d, n, v, work, t);
        } else {
            DivideByTopLimbs(q, u, k, d, n, v, work, t);
        }
    }

    // The step for k < n: qhat from the top 2k limbs of u and of d, corrected by d's low n - k.
    static void DivideByTopLimbs(Limb* q, Limb* u, std::size_t k, const Limb* d, std::size_t n,
                                 Limb v, Limb* work, const Thresholds& t) {
        const std::size_t low = n - k;
        Limb top = 0;  // the limb u[n], signed: the rest below is u + top*B^n
        if (std::equal(u + n, u + n + k, d + low)) {
            // qhat = B^k - 1: u's top 2k limbs less qhat*(d's top k) = u[low, n) + d[low, n)
            std::fill(q, q + k, ~Limb{0});
            std::fill(u + n, u + n + k, 0);
            top = Rows::Add(u + low, u + low, d + low, k);
        } else {
            DivideRecursively(q, u + low, k, d + low, k, v, work, t);
        }
        Limb* product = work;  // qhat*(d's low limbs), n limbs
        Limb* next = product + n;
        if (k >= low)
            Products::Multiply(q, k, d, low, product, next, t);
        else
            Products::Multiply(d, low, q, k, product, next, t);
        top -= Rows::Subtract(u, u, product, n);
        while (top != 0) {  // negative: qhat one too large
            Products::Decrement(q, k, 1);
            top += Rows::Add(u, u, d, n);
        }
    }
};

}  // namespace fgint_limbs
