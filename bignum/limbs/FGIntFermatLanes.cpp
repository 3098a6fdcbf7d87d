// Fermat's test to base 2 of eight moduli at once, for x86-64 processors with AVX-512 IFMA. The
// Montgomery kernels of FGIntMontgomeryIfma.cpp spread one modulus over the lanes of a vector;
// here each lane holds a modulus of its own (lane l of vector j is digit j of modulus l), so that
// every vpmadd52luq / vpmadd52huq does useful work in all eight lanes, and nothing has to move
// between lanes, and a square costs little more than half a product. Measured against one
// modulus at a time by its power of 2 on the Montgomery kernels, a group of eight takes the time
// of 1.3 powers at 512 bits, 2.2 at 1024, 4.4 at 2048, 5.6 at 3072, 6.3 at 4096 and 7.3 at 8192.
//
// Residues are k digits of 52 bits with R' = 2^(52k) and M < R'/16, so that a value below 4M
// squares and reduces to below 2M, (16M^2 + R'M) / R' < 2M, and doubles to below 4M again: the
// power 2^e needs no comparison with M until its end. Powers of small bases b < 2^14 (one a
// lane) take M < R'/2^30 instead, so that x b stays below 2bM and squares to below 2M again,
// (4b^2 M^2 + R'M) / R' < 2M. Everything here is variable-time.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

#include "FGIntKernelSets.h"
#include "FGIntLimbKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fgint_limbs {

#if defined(__x86_64__)

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

#define FGINT_LANES __attribute__((target("avx512f,avx512ifma")))
#define FGINT_LANES_INLINE FGINT_LANES inline __attribute__((always_inline))

constexpr std::size_t kLanes = 8;

// The moduli of the eight lanes and what their arithmetic needs.
struct LaneModuli {
    std::size_t k = 0;             // digits
    __m512i m[kMostLaneDigits];    // digit j of every modulus
    __m512i mPrime;                // -M^-1 mod 2^52
    __m512i one[kMostLaneDigits];  // R' mod M, the form of 1
};

// t[k, 2k] := t / R', for t of 2k + 1 vectors whose value is below 16M^2 + R'M: row by row, q from
// the row's lowest digit (IFMA reads the low 52 bits of a lane, the digit mod 2^52 that q needs)
// and q M added, which leaves that digit 0 mod 2^52 and its carry for the next. Not carried.
FGINT_LANES void ReduceRows(const LaneModuli& c, __m512i* t) {
    const std::size_t k = c.k;
    const __m512i zero = _mm512_setzero_si512();
    std::size_t i = 0;
    // Two rows at a time where k allows: q_(i+1) once row i's halves have reached t_(i+1), then
    // both rows' halves added to each lane of t with one load and one store (a row alone loads
    // and stores it for every two products, and those memory operations bounded it).
    for (; i + 1 < k; i += 2) {
        const __m512i q0 = _mm512_madd52lo_epu64(zero, t[i], c.mPrime);
        const __m512i low0 = _mm512_madd52lo_epu64(t[i], q0, c.m[0]);  // 0 mod 2^52
        const __m512i next = _mm512_add_epi64(
            _mm512_madd52hi_epu64(_mm512_madd52lo_epu64(t[i + 1], q0, c.m[1]), q0, c.m[0]),
            _mm512_srli_epi64(low0, kDigitBits));
        const __m512i q1 = _mm512_madd52lo_epu64(zero, next, c.mPrime);
        const __m512i low1 = _mm512_madd52lo_epu64(next, q1, c.m[0]);  // 0 mod 2^52
        __m512i below = c.m[1], below2 = c.m[0];                       // m_(j-1), m_(j-2)
        for (std::size_t j = 2; j < k; ++j) {
            const __m512i mj = c.m[j];
            __m512i v = _mm512_madd52lo_epu64(t[i + j], q0, mj);
            v = _mm512_madd52hi_epu64(v, q0, below);
            v = _mm512_madd52lo_epu64(v, q1, below);
            t[i + j] = _mm512_madd52hi_epu64(v, q1, below2);
            below2 = below;
            below = mj;
        }
        t[i + k] = _mm512_madd52hi_epu64(
            _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(t[i + k], q0, below), q1, below), q1,
            below2);
        t[i + k + 1] = _mm512_madd52hi_epu64(t[i + k + 1], q1, below);
        t[i + 2] = _mm512_add_epi64(t[i + 2], _mm512_srli_epi64(low1, kDigitBits));
    }
    for (; i < k; ++i) {
        const __m512i q = _mm512_madd52lo_epu64(zero, t[i], c.mPrime);
        const __m512i low = _mm512_madd52lo_epu64(t[i], q, c.m[0]);  // 0 mod 2^52
        __m512i below = c.m[0];
        for (std::size_t j = 1; j < k; ++j) {
            const __m512i mj = c.m[j];
            t[i + j] = _mm512_madd52hi_epu64(_mm512_madd52lo_epu64(t[i + j], q, mj), q, below);
            below = mj;
        }
        t[i + k] = _mm512_madd52hi_epu64(t[i + k], q, below);
        t[i + 1] = _mm512_add_epi64(t[i + 1], _mm512_srli_epi64(low, kDigitBits));
    }
}

// digits[0, k) := the lanes t[0, k) carried into digits below 2^52 (their value fits).
FGINT_LANES void CarryLanes(const __m512i* t, std::size_t k, __m512i* digits) {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    __m512i carry = _mm512_setzero_si512();
    for (std::size_t j = 0; j < k; ++j) {
        const __m512i v = _mm512_add_epi64(t[j], carry);
        digits[j] = _mm512_and_si512(v, mask);
        carry = _mm512_srli_epi64(v, kDigitBits);
    }
}

// t[2i + 1, i + k] += x_i * x_(i + 1 ..), the cross products of row i; the first row writes
// columns 1 to k, and every row's last column is new to it.
template <bool kFirstRow>
FGINT_LANES_INLINE void CrossRow(const __m512i* x, std::size_t k, std::size_t i, __m512i* t) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i xi = x[i];
    __m512i below = x[i + 1];
    t[2 * i + 1] = _mm512_madd52lo_epu64(kFirstRow ? zero : t[2 * i + 1], xi, below);
    for (std::size_t j = i + 2; j < k; ++j) {
        const __m512i xj = x[j];
        t[i + j] = _mm512_madd52hi_epu64(_mm512_madd52lo_epu64(kFirstRow ? zero : t[i + j], xi, xj),
                                         xi, below);
        below = xj;
    }
    t[i + k] = _mm512_madd52hi_epu64(zero, xi, below);
}

// CrossRow of rows i and i + 1 at once, for i + 5 <= k: both rows' halves added to each lane of
// t with one load and one store. Row i + 1 reaches two columns past row i, which are new.
template <bool kFirstRow>
FGINT_LANES_INLINE void CrossRows(const __m512i* x, std::size_t k, std::size_t i, __m512i* t) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i a = x[i], b = x[i + 1];
    const auto column = [&](std::size_t d) FGINT_LANES { return kFirstRow ? zero : t[d]; };
    t[2 * i + 1] = _mm512_madd52lo_epu64(column(2 * i + 1), a, b);
    t[2 * i + 2] =
        _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(column(2 * i + 2), a, b), a, x[i + 2]);
    t[2 * i + 3] = _mm512_madd52lo_epu64(
        _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(column(2 * i + 3), a, x[i + 2]), a, x[i + 3]),
        b, x[i + 2]);
    __m512i below = x[i + 3], below2 = x[i + 2];  // x_(d-i-1), x_(d-i-2)
    for (std::size_t d = 2 * i + 4; d < i + k; ++d) {
        const __m512i xj = x[d - i];
        __m512i v = _mm512_madd52lo_epu64(column(d), a, xj);
        v = _mm512_madd52hi_epu64(v, a, below);
        v = _mm512_madd52lo_epu64(v, b, below);
        t[d] = _mm512_madd52hi_epu64(v, b, below2);
        below2 = below;
        below = xj;
    }
    t[i + k] = _mm512_madd52hi_epu64(
        _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(zero, a, below), b, below), b, below2);
    t[i + k + 1] = _mm512_madd52hi_epu64(zero, b, below);
}

// x := x^2 / R' mod M below 2M, for x below 4M, row by row; t holds 2k + 1 vectors. Cross
// products once, doubled, the squares added, then the reduction.
FGINT_LANES void SquareByRows(const LaneModuli& c, __m512i* x, __m512i* t) {
    const std::size_t k = c.k;
    t[0] = _mm512_setzero_si512();  // the columns no cross product reaches
    t[2 * k - 1] = t[0];
    std::size_t i = 0;
    if (k >= 5) {
        CrossRows<true>(x, k, 0, t);
        for (i = 2; i + 5 <= k; i += 2) CrossRows<false>(x, k, i, t);
    } else if (k > 1) {
        CrossRow<true>(x, k, 0, t);
        i = 1;
    }
    for (; i + 1 < k; ++i) CrossRow<false>(x, k, i, t);
    for (std::size_t d = 0; d < 2 * k; ++d) t[d] = _mm512_add_epi64(t[d], t[d]);
    for (std::size_t i = 0; i < k; ++i) {
        t[2 * i] = _mm512_madd52lo_epu64(t[2 * i], x[i], x[i]);
        t[2 * i + 1] = _mm512_madd52hi_epu64(t[2 * i + 1], x[i], x[i]);
    }
    ReduceRows(c, t);
    CarryLanes(t + k, k, x);
}

// x := x^2 / R' mod M below 2M, for x below 4M, column by column (Montgomery's reduction woven
// into the square's product scanning): column d sums the halves of the cross products x_i x_j
// (i < j) that fall in it, doubled, x_(d/2)^2's half and those of q_i m_j, and for d < k
// q_d = (the column mod 2^52) M' clears its low 52 bits; from column k on, each column less its
// carry is a digit of the result. The sums stay in registers: a row by row square and reduction
// load and store a lane of t for every product, and those memory operations, not the
// multipliers, bounded it. Each column's products go to four sums, so that its madds do not wait
// on each other; only q_d waits on its column.
template <std::size_t k>
FGINT_LANES_INLINE void SquareByColumns(const LaneModuli& c, __m512i* x) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    __m512i q[k];
    __m512i carry = zero;
#pragma GCC unroll 64
    for (std::size_t d = 0; d < 2 * k; ++d) {
        // Low halves where i + j = d, high halves where i + j = d - 1; i, j < k.
        const std::size_t lowFirst = d >= k ? d - k + 1 : 0, highFirst = d >= k ? d - k : 0;
        const std::size_t qEnd = d < k ? d : k;
        __m512i crossLow = zero, crossHigh = zero, qLow = zero, qHigh = zero;
#pragma GCC unroll 64
        for (std::size_t i = lowFirst; 2 * i < d; ++i)
            crossLow = _mm512_madd52lo_epu64(crossLow, x[i], x[d - i]);
#pragma GCC unroll 64
        for (std::size_t i = highFirst; 2 * i + 1 < d; ++i)
            crossHigh = _mm512_madd52hi_epu64(crossHigh, x[i], x[d - 1 - i]);
#pragma GCC unroll 64
        for (std::size_t i = lowFirst; i < qEnd; ++i)
            qLow = _mm512_madd52lo_epu64(qLow, q[i], c.m[d - i]);
#pragma GCC unroll 64
        for (std::size_t i = highFirst; i < qEnd; ++i)
            qHigh = _mm512_madd52hi_epu64(qHigh, q[i], c.m[d - 1 - i]);
        const __m512i cross = _mm512_add_epi64(crossLow, crossHigh);
        __m512i column = _mm512_add_epi64(_mm512_add_epi64(cross, cross),
                                          _mm512_add_epi64(_mm512_add_epi64(qLow, qHigh), carry));
        if (d % 2 == 0)
            column = _mm512_madd52lo_epu64(column, x[d / 2], x[d / 2]);
        else
            column = _mm512_madd52hi_epu64(column, x[d / 2], x[d / 2]);
        if (d < k) {
            q[d] = _mm512_madd52lo_epu64(zero, column, c.mPrime);
            column = _mm512_madd52lo_epu64(column, q[d], c.m[0]);  // 0 mod 2^52
        } else {
            x[d - k] = _mm512_and_si512(column, mask);  // x_(d-k) is no longer read
        }
        carry = _mm512_srli_epi64(column, kDigitBits);
    }
}

// x := 2x in the lanes of `lanes`, for x below 2M there: below 4M.
template <std::size_t K>
FGINT_LANES_INLINE void DoubleLanes(const LaneModuli& c, __mmask8 lanes, __m512i* x) {
    const std::size_t k = K != 0 ? K : c.k;
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    __m512i carry = _mm512_setzero_si512();
#pragma GCC unroll 64
    for (std::size_t j = 0; j < k; ++j) {
        const __m512i v = _mm512_add_epi64(_mm512_mask_add_epi64(x[j], lanes, x[j], x[j]), carry);
        x[j] = _mm512_and_si512(v, mask);
        carry = _mm512_srli_epi64(v, kDigitBits);
    }
}

// x := x b in the lanes of `lanes`, b < 2^14 a lane, for x below 2M there: below 2bM, k digits
// as M < R'/2^30 leaves room for. Digit j's product splits at 52 bits, its high part going up.
template <std::size_t K>
FGINT_LANES_INLINE void ScaleLanes(const LaneModuli& c, __mmask8 lanes, __m512i b, __m512i* x) {
    const std::size_t k = K != 0 ? K : c.k;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    __m512i carry = zero;
#pragma GCC unroll 64
    for (std::size_t j = 0; j < k; ++j) {
        const __m512i v = _mm512_madd52lo_epu64(carry, x[j], b);
        carry = _mm512_add_epi64(_mm512_madd52hi_epu64(zero, x[j], b),
                                 _mm512_srli_epi64(v, kDigitBits));
        x[j] = _mm512_mask_and_epi64(x[j], lanes, v, mask);
    }
}

// t[0, k) := x / R' mod M for x below 4M (below 2bM for small bases): the reduction of x alone,
// at most M ((4M + R'M) / R' < M + 1), which is M itself only where x = 0 (mod M).
FGINT_LANES void LeaveLanes(const LaneModuli& c, const __m512i* x, __m512i* t) {
    const std::size_t k = c.k;
    const __m512i zero = _mm512_setzero_si512();
    for (std::size_t d = 0; d < k; ++d) t[d] = x[d];
    for (std::size_t d = k; d <= 2 * k; ++d) t[d] = zero;
    ReduceRows(c, t);
    CarryLanes(t + k, k, t);
}

// The lanes where x / R' mod M is 1, for x below 4M; M, left where x = 0, no power of 2 is.
FGINT_LANES __mmask8 LanesAtOne(const LaneModuli& c, const __m512i* x, __m512i* t) {
    LeaveLanes(c, x, t);
    const __m512i zero = _mm512_setzero_si512();
    __mmask8 one = _mm512_cmpeq_epu64_mask(t[0], _mm512_set1_epi64(1));
    for (std::size_t j = 1; j < c.k; ++j) one &= _mm512_cmpeq_epu64_mask(t[j], zero);
    return one;
}

// The 128 bits of x (limbs of it, least significant first) from bit `from` up, zero past them.
Wide BitsFrom(const Limb* x, std::size_t limbs, std::size_t from) {
    const auto limb = [&](std::size_t i) { return i < limbs ? x[i] : Limb{0}; };
    const std::size_t i = from / 64, shift = from % 64;
    const auto word = [&](std::size_t j) {
        return shift == 0 ? limb(j) : (limb(j) >> shift) | (limb(j + 1) << (64 - shift));
    };
    return (static_cast<Wide>(word(i + 1)) << 64) | word(i);
}

// r := R' mod M for an odd M of n limbs and `bits` bits, bits <= 52k - 4: from 2^(bits - 1),
// below M, shifted up to 2^(52k) by at most 60 bits a step, each step less the multiple of M
// that M's top 64 bits t foretell, y / ((t + 1) 2^(bits - 64)), which falls short of the true
// quotient by 2 at most, and then less M while it is M or more.
void RadixResidue(const Limb* m, std::size_t n, std::size_t bits, std::size_t k, Limb* r) {
    constexpr std::size_t kMostShift = 60;
    std::fill(r, r + n, 0);
    r[(bits - 1) / 64] = Limb{1} << ((bits - 1) % 64);
    if (bits <= 64) {
        for (std::size_t shift = kDigitBits * k - (bits - 1); shift > 0;) {
            const std::size_t step = std::min(shift, kMostShift);
            r[0] = static_cast<Limb>((static_cast<Wide>(r[0]) << step) % m[0]);
            shift -= step;
        }
        return;
    }
    const Wide top = (BitsFrom(m, n, bits - 64) & ~Limb{0}) + 1;
    Limbs y(n + 1);
    for (std::size_t shift = kDigitBits * k - (bits - 1); shift > 0;) {
        const std::size_t step = std::min(shift, kMostShift);
        y[n] = ShiftLeftRows(r, n, static_cast<int>(step), y.data());
        const auto q = static_cast<Limb>(BitsFrom(y.data(), n + 1, bits - 64) / top);
        y[n] -= SubtractMultipleRows(y.data(), m, n, q);
        while (y[n] != 0 || AtLeast(y.data(), m, n)) y[n] -= SubtractRows(y.data(), y.data(), m, n);
        std::copy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n), r);
        shift -= step;
    }
}

// The bits of m, n limbs with a non-zero one among them.
std::size_t BitLength(const Limb* m, std::size_t n) {
    std::size_t top = n;
    while (m[top - 1] == 0) --top;
    return 64 * (top - 1) + static_cast<std::size_t>(std::bit_width(m[top - 1]));
}

// Digit j of the eight lanes' values as one vector.
FGINT_LANES __m512i Column(const Limb (&values)[kLanes][kMostLaneDigits], std::size_t j) {
    alignas(64) Limb column[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) column[l] = values[l][j];
    return _mm512_load_si512(column);
}

// x := b^e in Montgomery form for the lanes' exponents e (count of them, n limbs each, the
// longest of `bits` bits) and bases: 2, below 4M, where `bases` is null, else one a lane, below
// 2bM. From the top bit of the longest e down: x = 1, then per bit x := x^2, and 2x or xb where
// the bit is set; a shorter e's leading zeros keep its x at 1. K: the digits, where the code is
// made for a length (0: c.k, by rows, in t of 2k + 1 vectors).
template <std::size_t K>
FGINT_LANES void LanePower(const LaneModuli& c, const Limb* exponents, std::size_t n,
                           std::size_t count, std::size_t bits, const __m512i* bases, __m512i* out,
                           __m512i* t) {
    const std::size_t k = K != 0 ? K : c.k;
    __m512i x[K != 0 ? K : kMostLaneDigits];  // in registers where K is small
    std::copy(c.one, c.one + k, x);
    alignas(64) Limb words[kLanes];
    for (std::size_t bit = bits; bit-- > 0;) {
        if (bit == bits - 1 || bit % 64 == 63)
            for (std::size_t l = 0; l < kLanes; ++l)
                words[l] = exponents[(l < count ? l : 0) * n + bit / 64];
        if constexpr (K != 0)
            SquareByColumns<K>(c, x);
        else
            SquareByRows(c, x, t);
        const __mmask8 set = _mm512_test_epi64_mask(
            _mm512_load_si512(words),
            _mm512_set1_epi64(static_cast<long long>(Limb{1} << (bit % 64))));
        if (set == 0) continue;
        if (bases == nullptr)
            DoubleLanes<K>(c, set, x);
        else
            ScaleLanes<K>(c, set, *bases, x);
    }
    std::copy(x, x + k, out);
}

// The longest moduli, in digits, whose square has code of its own (SquareByColumns): past them
// the column form's loads and its code's length lose to the rows.
constexpr std::size_t kMostColumnDigits = 28;

template <std::size_t... K>
constexpr auto PowersByDigits(std::index_sequence<K...>) {
    return std::array{&LanePower<K>...};
}

FGINT_LANES void PowerLanes(const LaneModuli& c, const Limb* exponents, std::size_t n,
                            std::size_t count, std::size_t bits, const __m512i* bases, __m512i* x,
                            __m512i* t) {
    // Entry 0, LanePower<0>, squares by rows.
    static constexpr auto kPowers =
        PowersByDigits(std::make_index_sequence<kMostColumnDigits + 1>{});
    kPowers[c.k < kPowers.size() ? c.k : 0](c, exponents, n, count, bits, bases, x, t);
}

// c := the lanes' moduli (count of them, n limbs each; the lanes past count repeat the first) in
// c.k digits, with R' mod M and -M^-1 mod 2^52.
FGINT_LANES void SetLaneModuli(const Limb* moduli, std::size_t n, std::size_t count,
                               LaneModuli& c) {
    const std::size_t k = c.k;
    alignas(64) Limb digits[kLanes][kMostLaneDigits];
    alignas(64) Limb ones[kLanes][kMostLaneDigits];
    alignas(64) Limb inverses[kLanes];
    Limbs residue(n);
    for (std::size_t l = 0; l < kLanes; ++l) {
        const Limb* const m = moduli + (l < count ? l : 0) * n;
        ToDigits(m, n, digits[l], k);
        RadixResidue(m, n, BitLength(m, n), k, residue.data());
        ToDigits(residue.data(), n, ones[l], k);
        inverses[l] = NegatedInverse(m[0]) & kDigitMask;
    }
    for (std::size_t j = 0; j < k; ++j) {
        c.m[j] = Column(digits, j);
        c.one[j] = Column(ones, j);
    }
    c.mPrime = _mm512_load_si512(inverses);
}

}  // namespace

FGINT_LANES void IfmaFermatBase2Lanes(const Limb* moduli, std::size_t n, std::size_t count,
                                      std::size_t bits, bool* passed) {
    LaneModuli c;
    c.k = (bits + 4 + kDigitBits - 1) / kDigitBits;
    SetLaneModuli(moduli, n, count, c);
    Limbs exponents(moduli, moduli + count * n);  // M - 1: M with its lowest bit cleared
    for (std::size_t l = 0; l < count; ++l) exponents[l * n] &= ~Limb{1};
    __m512i x[kMostLaneDigits];
    __m512i t[2 * kMostLaneDigits + 1];  // the rows' columns, then LanesAtOne's
    PowerLanes(c, exponents.data(), n, count, bits, nullptr, x, t);
    const __mmask8 one = LanesAtOne(c, x, t);
    for (std::size_t l = 0; l < count; ++l) passed[l] = ((one >> l) & 1) != 0;
}

FGINT_LANES void IfmaSmallBasePowerLanes(const Limb* moduli, const Limb* exponents,
                                         const std::uint64_t* bases, std::size_t n,
                                         std::size_t count, std::size_t bits, Limb* powers) {
    LaneModuli c;
    c.k = (bits + 30 + kDigitBits - 1) / kDigitBits;
    SetLaneModuli(moduli, n, count, c);
    alignas(64) Limb laneBases[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) laneBases[l] = bases[l < count ? l : 0];
    const __m512i b = _mm512_load_si512(laneBases);
    __m512i x[kMostLaneDigits];
    __m512i t[2 * kMostLaneDigits + 1];
    PowerLanes(c, exponents, n, count, bits, &b, x, t);
    LeaveLanes(c, x, t);
    alignas(64) Limb lanes[kLanes];
    Limbs digits(c.k);
    for (std::size_t l = 0; l < count; ++l) {
        for (std::size_t j = 0; j < c.k; ++j) {
            _mm512_store_si512(lanes, t[j]);
            digits[j] = lanes[l];
        }
        Limb* const power = powers + l * n;
        FromDigits(digits.data(), c.k, power, n);
        if (std::equal(power, power + n, moduli + l * n)) std::fill(power, power + n, 0);  // M = 0
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

void IfmaFermatBase2Lanes(const Limb*, std::size_t, std::size_t, std::size_t, bool*) {}
void IfmaSmallBasePowerLanes(const Limb*, const Limb*, const std::uint64_t*, std::size_t,
                             std::size_t, std::size_t, Limb*) {}

#endif

}  // namespace fgint_limbs
