// 64-bit limb kernels and Montgomery exponentiation on them.
//
// Montgomery multiplication here uses R = 2^(64n) for an M of n limbs and the word-by-word
// reduction: for i = 0 .. n-1, q = t[i] * (-M^-1 mod 2^64) makes t + q*M*2^(64i) divisible by
// 2^(64(i+1)); after n steps t is a multiple of R, and t / R < 2M for t < M*R, so one
// conditional subtraction lands in [0, M). The product and the reduction are done together, one
// result column at a time (product scanning): each column's digit products are summed in a
// 192-bit accumulator, which needs no carry chain through memory. The power is the sliding
// window of FGIntWindowPower.h.
//
// Every kernel takes its length as a template argument kN as well: for the short moduli of the
// tool (the bit generator's ~330 bits, candidates of a few hundred bits) a fixed length lets the
// compiler unroll the rows completely; kN = 0 means the run-time length n.
#include "FGIntLimbs.h"

#include "FGIntWindowPower.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>
#include <utility>

namespace fgint_limbs {

namespace {

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

constexpr int kDigitBits = 31;
constexpr Limb kDigitMask = 0x7FFFFFFF;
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
inline void AddColumn(Accumulator& sum, const Limb* x, const Limb* y, std::size_t i, std::size_t first,
                      std::size_t last) {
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

inline bool AtLeast(const Limb* x, const Limb* y, std::size_t n) {
    for (std::size_t j = n; j-- > 0;)
        if (x[j] != y[j]) return x[j] > y[j];
    return true;
}

// z := x - y over n limbs, modulo 2^(64n). z may be x.
inline void SubtractRows(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    Limb borrow = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Limb d = x[j] - y[j];
        const Limb out = d - borrow;
        borrow = static_cast<Limb>(x[j] < y[j]) | static_cast<Limb>(d < borrow);
        z[j] = out;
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
        }(std::make_index_sequence<kCount>{});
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
void MontgomeryMultiply(const MontgomeryConstants& c, const Limb* a, const Limb* b, Limb* out, Limb* scratch) {
    const std::size_t n = Length<kN>(c.n);
    MontgomeryColumns<kN>(
        c,
        [a, b, n](std::size_t i, Accumulator& sum) {
            AddColumn<kN>(sum, a, b, i, i < n ? 0 : i - n + 1, i < n ? i + 1 : n);
        },
        scratch, out);
}

// out := a^2 / R mod M for a < M; each cross product a[j]*a[k], j < k, formed once and doubled.
template <std::size_t kN>
void MontgomerySquare(const MontgomeryConstants& c, const Limb* a, Limb* out, Limb* scratch) {
    const std::size_t n = Length<kN>(c.n);
    MontgomeryColumns<kN>(
        c,
        [a, n](std::size_t i, Accumulator& sum) {
            // the pairs j < i - j: j from the first column index up to (i - 1) / 2
            const std::size_t first = i < n ? 0 : i - n + 1;
            Accumulator cross;
            AddColumn<kN>(cross, a, a, i, first, (i + 1) / 2);
            cross.Double();
            if (i % 2 == 0) cross.Add(a[i / 2], a[i / 2]);
            sum.Add(cross);
        },
        scratch, out);
}

// out := t / R mod M for t < R (n limbs): out of Montgomery form. out may be t.
template <std::size_t kN>
void MontgomeryLeave(const MontgomeryConstants& c, const Limb* t, Limb* out, Limb* scratch) {
    const std::size_t n = Length<kN>(c.n);
    MontgomeryColumns<kN>(
        c, [t, n](std::size_t i, Accumulator& sum) { if (i < n) sum.Add(t[i], 1); }, scratch, out);
}

// -a^-1 mod 2^64 for odd a. a*a = 1 (mod 8), and each Newton step x := x*(2 - a*x) doubles
// the number of correct low bits: 3, 6, 12, 24, 48, 96.
Limb NegatedInverse(Limb a) {
    Limb x = a;
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return ~x + 1;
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
    void Square(const Limb* a, Limb* out, Limb* scratch) const { MontgomerySquare<kN>(c, a, out, scratch); }
    void Leave(const Limb* a, Limb* out, Limb* scratch) const { MontgomeryLeave<kN>(c, a, out, scratch); }
};

template <std::size_t kN>
void Power(const MontgomeryConstants& c, const Limb* x, const TFGInt& exponent, Limb* out, Limbs& work) {
    fgint_window::WindowPower(LimbField<kN>{c}, x, exponent, out, work);
}

// x := x^2 mod M, count times, each new x's lowest bit appended to bits. The chain stays in
// Montgomery form, y = x*R: squaring y gives x^2*R, and leaving it gives the next x, whose bit is
// read off there. Each step thus costs a square and a reduction, not a square and a product.
template <std::size_t kN>
void SquareChain(const MontgomeryConstants& c, Limb* x, std::size_t count, std::string& bits, Limbs& work) {
    const std::size_t n = c.n;
    work.resize(2 * n);
    Limb* y = work.data();
    Limb* scratch = y + n;
    MontgomeryMultiply<kN>(c, x, c.rSquared.data(), y, scratch);
    for (std::size_t i = 0; i < count; ++i) {
        MontgomerySquare<kN>(c, y, y, scratch);
        MontgomeryLeave<kN>(c, y, x, scratch);
        bits += (x[0] & 1) != 0 ? '1' : '0';
    }
}

using PowerRoutine = void (*)(const MontgomeryConstants&, const Limb*, const TFGInt&, Limb*, Limbs&);
using SquareChainRoutine = void (*)(const MontgomeryConstants&, Limb*, std::size_t, std::string&, Limbs&);

// Entry 0 of each table: the run-time length; entry n: the kernels unrolled for n limbs.
template <std::size_t... kN>
constexpr std::array<PowerRoutine, sizeof...(kN)> PowerRoutines(std::index_sequence<kN...>) {
    return {&Power<kN>...};
}
template <std::size_t... kN>
constexpr std::array<SquareChainRoutine, sizeof...(kN)> SquareChainRoutines(std::index_sequence<kN...>) {
    return {&SquareChain<kN>...};
}

constexpr auto kPowerRoutines = PowerRoutines(std::make_index_sequence<kLongestFixed + 1>());
constexpr auto kSquareChainRoutines = SquareChainRoutines(std::make_index_sequence<kLongestFixed + 1>());

// limbs := |value| as limbs, least significant first: as many as the value needs, or `minimum`
// if that is more (zero-padded).
void ToLimbs(const TFGInt& value, std::size_t minimum, Limbs& limbs) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    limbs.assign(std::max(minimum, (kDigitBits * n + 63) / 64), 0);
    Wide pending = 0;  // bits not yet stored, the lowest first
    int count = 0;
    std::size_t j = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        pending |= static_cast<Wide>(static_cast<Limb>(value.Digits[i])) << count;
        count += kDigitBits;
        if (count >= 64) {
            limbs[j++] = static_cast<Limb>(pending);
            pending >>= 64;
            count -= 64;
        }
    }
    if (count > 0) limbs[j] = static_cast<Limb>(pending);
    // 31 bits a digit leave the top limb empty now and then (a 256-bit value has 9 digits).
    std::size_t size = limbs.size();
    while (size > std::max<std::size_t>(minimum, 1) && limbs[size - 1] == 0) --size;
    limbs.resize(size);
}

// value := the positive number whose limbs are given, in normal form.
void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value) {
    value.Digits.resize((64 * count + kDigitBits - 1) / kDigitBits + 1);
    Wide pending = 0;
    int bits = 0;
    std::size_t i = 1;
    for (std::size_t j = 0; j < count; ++j) {
        pending |= static_cast<Wide>(limbs[j]) << bits;
        for (bits += 64; bits >= kDigitBits; bits -= kDigitBits) {
            value.Digits[i++] = static_cast<std::int64_t>(static_cast<Limb>(pending) & kDigitMask);
            pending >>= kDigitBits;
        }
    }
    if (bits > 0) value.Digits[i++] = static_cast<std::int64_t>(static_cast<Limb>(pending));
    std::size_t top = i - 1;
    while (top > 1 && value.Digits[top] == 0) --top;
    value.Digits.resize(top + 1);
    value.Digits[0] = static_cast<std::int64_t>(top);
    value.Signum = fsPositive;
}

}  // namespace

MontgomeryContext::MontgomeryContext(const TFGInt& modulus) : modulus_(modulus) {
    MontgomeryConstants& c = constants_;
    ToLimbs(modulus, 1, c.m);
    c.n = c.m.size();
    c.mInverse = NegatedInverse(c.m[0]);

    // R^2 mod M by one long division of 2^(128n); then R mod M = REDC(R^2).
    TFGInt power;
    const std::size_t bit = 128 * c.n;
    power.Digits.assign(bit / kDigitBits + 2, 0);
    power.Digits[0] = static_cast<std::int64_t>(bit / kDigitBits + 1);
    power.Digits[bit / kDigitBits + 1] = std::int64_t{1} << (bit % kDigitBits);
    TFGInt remainder;
    FGIntRemainder(power, modulus, remainder);
    ToLimbs(remainder, c.n, c.rSquared);
    c.one.assign(c.n, 0);
    Limbs scratch(c.n);
    MontgomeryLeave<0>(c, c.rSquared.data(), c.one.data(), scratch.data());
}

void MontgomeryContext::ReducedLimbs(const TFGInt& x, Limbs& limbs) const {
    if (x.Signum == fsNegative || FGIntCompareMagnitude(x, modulus_) != foSmaller) {
        TFGInt reduced;
        FGIntRemainder(x, modulus_, reduced);  // Euclidean: a negative x lands in [0, M) too
        ToLimbs(reduced, constants_.n, limbs);
    } else {
        ToLimbs(x, constants_.n, limbs);
    }
}

void MontgomeryContext::Power(const TFGInt& base, const TFGInt& exponent, TFGInt& result) const {
    const std::size_t n = constants_.n;
    thread_local Limbs limbs, out, work;  // kept from call to call: the bit generator makes thousands
    ReducedLimbs(base, limbs);
    out.resize(n);
    kPowerRoutines[n <= kLongestFixed ? n : 0](constants_, limbs.data(), exponent, out.data(), work);
    FromLimbs(out.data(), n, result);
}

void MontgomeryContext::SquareChain(TFGInt& x, std::size_t count, std::string& bits) const {
    if (count == 0) return;
    const std::size_t n = constants_.n;
    Limbs limbs, work;
    ReducedLimbs(x, limbs);
    bits.reserve(bits.size() + count);
    kSquareChainRoutines[n <= kLongestFixed ? n : 0](constants_, limbs.data(), count, bits, work);
    FromLimbs(limbs.data(), n, x);
}

const MontgomeryContext& CachedMontgomeryContext(const TFGInt& modulus) {
    constexpr std::size_t kEntries = 4;
    thread_local std::array<std::unique_ptr<MontgomeryContext>, kEntries> cache;
    thread_local std::size_t next = 0;
    for (const auto& entry : cache)
        if (entry && entry->IsFor(modulus)) return *entry;
    std::unique_ptr<MontgomeryContext>& slot = cache[next];
    next = (next + 1) % kEntries;
    slot = std::make_unique<MontgomeryContext>(modulus);
    return *slot;
}

}  // namespace fgint_limbs
