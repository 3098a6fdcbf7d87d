// Montgomery arithmetic on 64-bit limbs for x86-64 processors with BMI2 and ADX, over the row
// kernels of FGIntAdxRows.h: a product or square is formed whole (by the limb arithmetic of
// FGIntLimbArithmetic.h, Karatsuba and Toom-3 above their thresholds), then reduced separately (one
// row of q*M per limb, q = t[i] * (-M^-1 mod 2^64) clearing limb i; for long moduli by whole
// products), then one conditional subtraction of M lands the result in [0, M). Four, five and eight
// limbs (256, 257-320 and 449-512 bits) keep t in registers instead, one asm block a product or
// square (FGIntAdxRegisters.h).
#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <utility>

#include "FGIntLimbArithmetic.h"
#include "FGIntLimbKernels.h"
#include "FGIntThresholds.h"

#if defined(__x86_64__)
#include "FGIntAdxRegisters.h"
#include "FGIntAdxRows.h"
#endif

namespace fgint_limbs {

#if defined(__x86_64__)

namespace {

using namespace adx;

// z[0, 2n) := a*b and a^2 for a, b of n limbs: the products of the limb arithmetic (rows,
// Karatsuba or Toom-3 by length), whose work holds ProductWork(n) limbs.
constexpr std::size_t ProductWork(std::size_t n) {
    return std::max(MultiplyWork(n, n), SquareWork(n));
}

void Multiply(const Limb* a, const Limb* b, std::size_t n, Limb* z, Limb* work) {
    AdxArithmetic()->multiply(a, n, b, n, z, work, kThresholds);
}

void SquareOf(const Limb* a, std::size_t n, Limb* z, Limb* work) {
    AdxArithmetic()->square(a, n, z, work, kThresholds);
}

// ---- Reduction by whole products, for long moduli ----------------------------------------------
//
// With M' = -M^-1 mod R, q = (t mod R)*M' mod R makes t + q*M a multiple of R, and
// t / R mod M = (t + q*M) / R, less M if need be. Of U = q*M only the high half is wanted, and its
// low half is known: t + U = 0 (mod R) gives U mod R = R - (t mod R), or 0. So U is needed only
// modulo R - 1 (U = U1*R + U0 = U1 + U0 there), and that product costs two of half the length:
// R - 1 = (2^(32n) - 1)(2^(32n) + 1) for even n.

// x[0, n) += 1, the carry carried on; returns the carry out.
inline Limb Increment(Limb* x, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j)
        if (++x[j] != 0) return 0;
    return 1;
}

// x[0, n) -= 1 for x > 0.
inline void Decrement(Limb* x) {
    for (std::size_t j = 0; x[j]-- == 0; ++j) {
    }
}

// out[0, k) := x[0, k) + x[k, 2k) mod 2^(64k) - 1, in [0, 2^(64k) - 1] (the top value is 0).
// The sum is below 2(2^(64k) - 1), so its carry, brought around, carries no further.
inline void FoldAdd(const Limb* x, std::size_t k, Limb* out) {
    if (AddChain(out, x, x + k, k) != 0) Increment(out, k);
}

// out[0, k] := x[0, k) - x[k, 2k) mod 2^(64k) + 1, in [0, 2^(64k)]: k limbs and a top limb of 0
// or 1. A borrow stands for -2^(64k) = +1.
inline void FoldSubtract(const Limb* x, std::size_t k, Limb* out) {
    out[k] = 0;
    if (SubtractChain(out, x, x + k, k) != 0) out[k] = Increment(out, k);
}

// out[0, n) := a*b mod 2^(64n) for a, b of n limbs: the low half of Karatsuba, two low halves
// of the cross terms. work holds ProductLowWork(n) limbs.
constexpr std::size_t ProductLowWork(std::size_t n) { return 8 * n + 384; }

void ProductLow(const Limb* a, const Limb* b, std::size_t n, Limb* out, Limb* work) {
    if (n < kThresholds.karatsubaProduct) {
        std::fill(out, out + n, 0);
        if (n == kLongestFixed)  // the halves' halves of 32 and 33 limbs; none are shorter
            ProductRows<kLongestFixed, true>(a, b, out);
        else
            for (std::size_t i = 0; i < n; ++i) AddMulRow(out + i, a, n - i, b[i]);
        return;
    }
    const std::size_t l = (n + 1) / 2, h = n - l;
    Limb* full = work;
    Limb* cross = full + 2 * l;
    Limb* next = cross + h;
    Multiply(a, b, l, full, next);
    std::copy(full, full + n, out);
    ProductLow(a + l, b, h, cross, next);
    AddChain(out + l, out + l, cross, h);
    ProductLow(a, b + l, h, cross, next);
    AddChain(out + l, out + l, cross, h);
}

// out[0, n) := a*b mod 2^(64n) - 1 for a, b of n limbs, n = 2k even, in [0, 2^(64n) - 1] (the
// top value is 0). The two factors 2^(64k) -+ 1 of the modulus each take a product of k limbs,
// and the Chinese remainder theorem joins them: x = p2 + (2^(64k) + 1)*y with y = (p1 - p2) / 2
// modulo 2^(64k) - 1, where 2^(64k) + 1 = 2 and halving is a rotation by one bit. work holds
// ProductWrappedWork(n) limbs.
constexpr std::size_t ProductWrappedWork(std::size_t n) { return 5 * n + 3 + ProductWork(n / 2); }

void ProductWrapped(const Limb* a, const Limb* b, std::size_t n, Limb* out, Limb* work) {
    const std::size_t k = n / 2;
    Limb* a1 = work;          // k
    Limb* b1 = a1 + k;        // k
    Limb* p1 = b1 + k;        // k
    Limb* a2 = p1 + k;        // k + 1
    Limb* b2 = a2 + k + 1;    // k + 1
    Limb* p2 = b2 + k + 1;    // k + 1
    Limb* full = p2 + k + 1;  // 2k
    Limb* next = full + 2 * k;

    FoldAdd(a, k, a1);  // modulo 2^(64k) - 1, again by halves while they pay
    FoldAdd(b, k, b1);
    if (k % 2 == 0 && k >= kWrappedHalvesLimbs) {
        ProductWrapped(a1, b1, k, p1, full);
    } else {
        Multiply(a1, b1, k, full, next);
        FoldAdd(full, k, p1);
    }

    FoldSubtract(a, k, a2);  // modulo 2^(64k) + 1, where 2^(64k) = -1
    FoldSubtract(b, k, b2);
    if (a2[k] != 0 || b2[k] != 0) {  // a factor of -1: p2 = -(the other), or 1
        const Limb* other = a2[k] != 0 ? b2 : a2;
        std::fill(full, full + 2 * k, 0);  // full := 2^(64k)*other, so that the fold negates it
        if (other[k] != 0)
            full[0] = 1;  // (-1)(-1) = 1
        else
            std::copy(other, other + k, full + k);
    } else {
        Multiply(a2, b2, k, full, next);
    }
    FoldSubtract(full, k, p2);

    // v = p1 - p2 mod 2^(64k) - 1 (p2 = 2^(64k) is 1 there), then y = v / 2 in place in p1.
    if (p2[k] != 0) {
        std::fill(full, full + k, 0);
        full[0] = 1;
    } else {
        std::copy(p2, p2 + k, full);
    }
    if (SubtractChain(p1, p1, full, k) != 0) Decrement(p1);  // a borrow is -2^(64k) = -1
    const Limb lowBit = p1[0] & 1;
    for (std::size_t j = 0; j + 1 < k; ++j) p1[j] = (p1[j] >> 1) | (p1[j + 1] << 63);
    p1[k - 1] = (p1[k - 1] >> 1) | (lowBit << 63);

    // out = p2 + y + y*2^(64k) < 2^(64n): it could reach 2^(64n) only for y = 2^(64k) - 1 and
    // p2 > 0, but y is all ones only when v is, which takes p1 = 2^(64k) - 1 and p2 = 0.
    Limb carry = AddChain(out, p1, p2, k);
    std::copy(p1, p1 + k, out + k);
    carry += p2[k];
    for (std::size_t j = k; carry != 0 && j < n; ++j) {
        out[j] += carry;
        carry = out[j] < carry ? 1 : 0;
    }
    assert(carry == 0);
}

// out := t / R mod M for t < M*R of 2n limbs, n even; t is consumed. work holds
// ReduceByProductsWork(n) limbs.
constexpr std::size_t ReduceByProductsWork(std::size_t n) {
    return 2 * n + std::max(ProductLowWork(n), ProductWrappedWork(n));
}

void ReduceByProducts(const MontgomeryConstants& c, Limb* t, Limb* out, Limb* work) {
    const std::size_t n = c.n;
    const Limb* m = c.m.data();
    Limb* q = work;
    Limb* high = q + n;  // U1, the high half of U = q*M
    Limb* next = high + n;
    ProductLow(t, c.mPrime.data(), n, q, next);
    ProductWrapped(q, m, n, high, next);
    // t mod R becomes U0 = -(t mod R) mod R; U1 = (U mod R - 1) - U0 there, and U1 < M.
    const bool lowNonZero = std::any_of(t, t + n, [](Limb limb) { return limb != 0; });
    Limb carry = 1;
    for (std::size_t j = 0; j < n; ++j) {
        t[j] = ~t[j] + carry;
        carry = carry != 0 && t[j] == 0 ? 1 : 0;
    }
    // U1 < M < R - 1, so the difference is U1 itself (the all-ones form of 0 would take a high of
    // all ones and U0 = 0, that is q = 0, whose product is 0).
    if (SubtractChain(high, high, t, n) != 0) Decrement(high);  // a borrow is -2^(64n) = -1
    // (t + U) / R = t1 + U1 + (1 if the low halves summed to R), below 2M.
    carry = AddChain(out, t + n, high, n);
    if (lowNonZero) carry += Increment(out, n);
    if (SubtractChain(t, out, m, n) == carry) std::copy(t, t + n, out);
}

// The row kernels of one fixed length as the arithmetic of WindowPower; scratch holds the whole
// product.
template <std::size_t kN>
struct AdxField {
    const MontgomeryConstants& c;

    // Four, five and eight limbs keep t in registers, one asm block a product or square.
    static constexpr bool kInRegisters =
        kN == 4 || kN == 5 || (kN == 8 && FGINT_EIGHT_LIMBS_IN_REGISTERS);
    template <bool kSquare>
    void InRegisters(const Limb* a, const Limb* b, Limb* out) const {
        if constexpr (kN == 4 && kSquare) {
            MontgomerySquare4(a, c.m.data(), c.mPrime.data(), out);
        } else if constexpr (kN == 4) {
            MontgomeryProduct4(a, b, c.m.data(), c.mInverse, out);
        } else if constexpr (kN == 5) {
            MontgomeryProduct5(a, kSquare ? a : b, c.m.data(), c.mInverse, out);
#if FGINT_EIGHT_LIMBS_IN_REGISTERS
        } else if constexpr (kN == 8) {
            MontgomeryProduct8<kSquare>(a, b, c.m.data(), c.mInverse, out);
#endif
        }
    }

    std::size_t Size() const { return c.n; }
    std::size_t ScratchSize() const { return 2 * c.n; }
    const Limb* RSquared() const { return c.rSquared.data(); }
    const Limb* One() const { return c.one.data(); }
    void Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const {
        if constexpr (kInRegisters) {
            InRegisters<false>(a, b, out);
        } else {
            Product<kN>(a, b, kN, scratch);
            Reduce<kN>(c, scratch, out);
        }
    }
    void Square(const Limb* a, Limb* out, Limb* scratch) const {
        if constexpr (kInRegisters) {
            InRegisters<true>(a, a, out);
        } else {
            adx::Square<kN>(a, kN, scratch);
            Reduce<kN>(c, scratch, out);
        }
    }
    void Leave(const Limb* a, Limb* out, Limb* scratch) const {
        std::copy(a, a + kN, scratch);
        std::fill(scratch + kN, scratch + 2 * kN, 0);
        Reduce<kN>(c, scratch, out);
    }
    void Double(Limb* a) const { DoubleModulo(c, a); }
    void Difference(const Limb* a, const Limb* b, Limb* out) const { SubtractModulo(c, a, b, out); }
};

// The run-time length: the products of the limb arithmetic; scratch holds the whole product and
// the work of the product or the reduction.
template <>
struct AdxField<0> {
    const MontgomeryConstants& c;

    std::size_t Size() const { return c.n; }
    std::size_t ScratchSize() const {
        return 2 * c.n + std::max(ProductWork(c.n), ReduceByProductsWork(c.n));
    }
    const Limb* RSquared() const { return c.rSquared.data(); }
    const Limb* One() const { return c.one.data(); }
    void Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const {
        fgint_limbs::Multiply(a, b, c.n, scratch, scratch + 2 * c.n);
        Reduce(scratch, out, scratch + 2 * c.n);
    }
    void Square(const Limb* a, Limb* out, Limb* scratch) const {
        SquareOf(a, c.n, scratch, scratch + 2 * c.n);
        Reduce(scratch, out, scratch + 2 * c.n);
    }
    void Leave(const Limb* a, Limb* out, Limb* scratch) const {
        std::copy(a, a + c.n, scratch);
        std::fill(scratch + c.n, scratch + 2 * c.n, 0);
        Reduce(scratch, out, scratch + 2 * c.n);
    }
    void Double(Limb* a) const { DoubleModulo(c, a); }
    void Difference(const Limb* a, const Limb* b, Limb* out) const { SubtractModulo(c, a, b, out); }
    void Reduce(Limb* t, Limb* out, Limb* work) const {
        if (c.n >= kReductionByProductsLimbs && c.n % 2 == 0)
            ReduceByProducts(c, t, out, work);
        else
            adx::Reduce<0>(c, t, out);
    }
};

constexpr auto kKernels = KernelTable<AdxField>(std::make_index_sequence<kLongestFixed + 1>());

}  // namespace

const Kernels* AdxKernels(std::size_t n) { return &kKernels[n <= kLongestFixed ? n : 0]; }

#else

const Kernels* AdxKernels(std::size_t) { return nullptr; }

#endif

}  // namespace fgint_limbs
