// The portable Montgomery kernels on 64-bit limbs.
//
// Montgomery multiplication here uses R = 2^(64n) for an M of n limbs and the word-by-word
// reduction: for i = 0 .. n-1, q = t[i] * (-M^-1 mod 2^64) makes t + q*M*2^(64i) divisible by
// 2^(64(i+1)); after n steps t is a multiple of R, and t / R < 2M for t < M*R, so one
// conditional subtraction lands in [0, M). The product and the reduction are done together, one
// result column at a time (product scanning): each column's digit products are summed in a
// 192-bit accumulator, which needs no carry chain through memory.
//
// Every kernel takes its length as a template argument kN as well: for the short moduli of the
// tool (the bit generator's ~330 bits, candidates of a few hundred bits) a fixed length lets the
// compiler unroll the rows completely; kN = 0 means the run-time length n.
#include <array>
#include <cstddef>
#include <utility>

#include "FGIntLimbKernels.h"

namespace fgint_limbs {

namespace {

constexpr std::size_t kLongestFixed = 16;  // limbs: moduli up to 1024 bits get unrolled kernels

template <std::size_t kN>
constexpr std::size_t Length(std::size_t n) {
    return kN != 0 ? kN : n;
}

// The column sums of product scanning: a 192-bit accumulator, acc + 2^128*top. A column of a
// Montgomery product takes at most 2n limb products (each below 2^128) and the carry of the
// column below, so top stays below 2n + 2.
struct Accumulator {
    Wide acc = 0;
    Limb top = 0;

    void Add(Limb a, Limb b) {
        const Wide product = static_cast<Wide>(a) * b;
        top += __builtin_add_overflow(acc, product, &acc) ? 1 : 0;
    }
    void Add(const Accumulator& other) {
        top += other.top + (__builtin_add_overflow(acc, other.acc, &acc) ? 1 : 0);
    }
    void Double() {
        top = (top << 1) | static_cast<Limb>(acc >> 127);
        acc <<= 1;
    }
    Limb Low() const { return static_cast<Limb>(acc); }
    // Drops the low limb: the next column's carry.
    void Shift() {
        acc = (acc >> 64) | (static_cast<Wide>(top) << 64);
        top = 0;
    }
};

// sum += x[j] * y[i - j] for j in [first, last). For a length known only at run time the loop
// runs two accumulators in turn, so that two carry chains proceed side by side; a fixed length
// compiles to straight-line code that is best left plain.
template <std::size_t kN>
inline void AddColumn(Accumulator& sum, const Limb* x, const Limb* y, std::size_t i,
                      std::size_t first, std::size_t last) {
    if constexpr (kN != 0) {
        for (std::size_t j = first; j < last; ++j) sum.Add(x[j], y[i - j]);
    } else {
        Accumulator other;
        std::size_t j = first;
        for (; j + 1 < last; j += 2) {
            sum.Add(x[j], y[i - j]);
            other.Add(x[j + 1], y[i - j - 1]);
        }
        if (j < last) sum.Add(x[j], y[i - j]);
        sum.Add(other);
    }
}

// Calls f(i) for i = first .. first + count - 1. With kCount > 0 (then count = kCount and first
// is a fixed kFirst) each i is an integral constant, so every loop bound inside f is a constant
// and the compiler emits each column as straight-line code; kCount = 0 loops at run time.
template <std::size_t kCount, std::size_t kFirst, class F>
inline void ForColumns(std::size_t first, std::size_t count, F&& f) {
    if constexpr (kCount == 0) {
        for (std::size_t i = first; i < first + count; ++i) f(i);
    } else {
        [&f]<std::size_t... I>(std::index_sequence<I...>) {
            (f(std::integral_constant<std::size_t, kFirst + I>{}), ...);
        }
        (std::make_index_sequence<kCount>{});
    }
}

// The columns of a Montgomery product, interleaved with the reduction (product scanning): column
// i adds every a[j]*b[i-j] (given by Column) and every q[j]*m[i-j] formed so far. In the low
// columns q[i] is chosen to clear the column's low limb; the high columns are the result, below
// 2M, so one conditional subtraction of M lands in [0, M). out may be an operand: column i + n
// writes out[i] after the last read of a[i] and b[i]. q holds n limbs.
template <std::size_t kN, class Column>
void MontgomeryColumns(const MontgomeryConstants& c, Column column, Limb* q, Limb* out) {
    const std::size_t n = Length<kN>(c.n);
    const Limb* m = c.m.data();
    Accumulator sum;
    ForColumns<kN, 0>(0, n, [&](auto i) {
        column(i, sum);
        AddColumn<kN>(sum, q, m, i, 0, i);
        q[i] = sum.Low() * c.mInverse;
        sum.Add(q[i], m[0]);  // the low limb is now 0
        sum.Shift();
    });
    ForColumns<kN == 0 ? 0 : kN - 1, kN>(n, n - 1, [&](auto i) {
        column(i, sum);
        AddColumn<kN>(sum, q, m, i, i - n + 1, n);
        out[i - n] = sum.Low();
        sum.Shift();
    });
    out[n - 1] = sum.Low();
    sum.Shift();
    if (sum.Low() != 0 || AtLeast(out, m, n)) SubtractRows(out, out, m, n);
}

// out := a*b / R mod M for a, b < M; out may be a or b; scratch holds n limbs.
template <std::size_t kN>
void MontgomeryMultiply(const MontgomeryConstants& c, const Limb* a, const Limb* b, Limb* out,
                        Limb* scratch) {
    const std::size_t n = Length<kN>(c.n);
    const auto column = [a, b, n](std::size_t i, Accumulator& sum) {
        AddColumn<kN>(sum, a, b, i, i < n ? 0 : i - n + 1, i < n ? i + 1 : n);
    };
    MontgomeryColumns<kN>(c, column, scratch, out);
}

// out := a^2 / R mod M for a < M; each cross product a[j]*a[k], j < k, formed once and doubled.
template <std::size_t kN>
void MontgomerySquare(const MontgomeryConstants& c, const Limb* a, Limb* out, Limb* scratch) {
    const std::size_t n = Length<kN>(c.n);
    const auto column = [a, n](std::size_t i, Accumulator& sum) {
        // the pairs j < i - j: j from the first column index up to (i - 1) / 2
        const std::size_t first = i < n ? 0 : i - n + 1;
        Accumulator cross;
        AddColumn<kN>(cross, a, a, i, first, (i + 1) / 2);
        cross.Double();
        if (i % 2 == 0) cross.Add(a[i / 2], a[i / 2]);
        sum.Add(cross);
    };
    MontgomeryColumns<kN>(c, column, scratch, out);
}

// out := t / R mod M for t < R (n limbs): out of Montgomery form. out may be t.
template <std::size_t kN>
void MontgomeryLeave(const MontgomeryConstants& c, const Limb* t, Limb* out, Limb* scratch) {
    const std::size_t n = Length<kN>(c.n);
    const auto column = [t, n](std::size_t i, Accumulator& sum) {
        if (i < n) sum.Add(t[i], 1);
    };
    MontgomeryColumns<kN>(c, column, scratch, out);
}

// The limb arithmetic of one fixed length for WindowPower.
template <std::size_t kN>
struct LimbField {
    const MontgomeryConstants& c;

    std::size_t Size() const { return c.n; }
    std::size_t ScratchSize() const { return c.n; }
    const Limb* RSquared() const { return c.rSquared.data(); }
    const Limb* One() const { return c.one.data(); }
    void Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const {
        MontgomeryMultiply<kN>(c, a, b, out, scratch);
    }
    void Square(const Limb* a, Limb* out, Limb* scratch) const {
        MontgomerySquare<kN>(c, a, out, scratch);
    }
    void Leave(const Limb* a, Limb* out, Limb* scratch) const {
        MontgomeryLeave<kN>(c, a, out, scratch);
    }
    void Double(Limb* a) const { DoubleModulo(c, a); }
    void Difference(const Limb* a, const Limb* b, Limb* out) const { SubtractModulo(c, a, b, out); }
};

constexpr auto kKernels = KernelTable<LimbField>(std::make_index_sequence<kLongestFixed + 1>());

}  // namespace

const Kernels& PortableKernels(std::size_t n) { return kKernels[n <= kLongestFixed ? n : 0]; }

void PortableLeave(const MontgomeryConstants& c, const Limb* t, Limb* out, Limb* scratch) {
    MontgomeryLeave<0>(c, t, out, scratch);
}

}  // namespace fgint_limbs
