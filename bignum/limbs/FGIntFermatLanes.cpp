// Fermat's test to base 2 of eight moduli at once, for x86-64 processors with AVX-512 IFMA. The
// Montgomery kernels of FGIntMontgomeryIfma.cpp spread one modulus over the lanes of a vector;
// here each lane holds a modulus of its own (lane l of vector j is digit j of modulus l), so that
// every vpmadd52luq / vpmadd52huq does useful work in all eight lanes, and nothing has to move
// between lanes, and a square costs little more than half a product. Measured against one
// modulus at a time by its power of 2 on the Montgomery kernels: 0.39 of the time at 512 bits,
// 0.48 at 1024, 0.79 at 2048 and 0.93 at 3072; past that (kMostLaneBits) one at a time wins.
//
// Residues are k digits of 52 bits with R' = 2^(52k) and M < R'/16, so that a value below 4M
// squares and reduces to below 2M, (16M^2 + R'M) / R' < 2M, and doubles to below 4M again: the
// power 2^e needs no comparison with M until its end. Everything here is variable-time.
#include <algorithm>
#include <bit>
#include <cstddef>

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
    for (std::size_t i = 0; i < k; ++i) {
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

// out := x^2 / R' mod M below 2M, for x below 4M; t holds 2k + 1 vectors. Cross products once,
// doubled, the squares added, then the reduction.
FGINT_LANES void SquareLanes(const LaneModuli& c, const __m512i* x, __m512i* out, __m512i* t) {
    const std::size_t k = c.k;
    t[0] = _mm512_setzero_si512();  // the columns no cross product reaches
    t[2 * k - 1] = t[0];
    if (k > 1) CrossRow<true>(x, k, 0, t);
    for (std::size_t i = 1; i + 1 < k; ++i) CrossRow<false>(x, k, i, t);
    for (std::size_t d = 0; d < 2 * k; ++d) t[d] = _mm512_add_epi64(t[d], t[d]);
    for (std::size_t i = 0; i < k; ++i) {
        t[2 * i] = _mm512_madd52lo_epu64(t[2 * i], x[i], x[i]);
        t[2 * i + 1] = _mm512_madd52hi_epu64(t[2 * i + 1], x[i], x[i]);
    }
    ReduceRows(c, t);
    CarryLanes(t + k, k, out);
}

// x := 2x in the lanes of `lanes`, for x below 2M there: below 4M.
FGINT_LANES void DoubleLanes(std::size_t k, __mmask8 lanes, __m512i* x) {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    __m512i carry = _mm512_setzero_si512();
    for (std::size_t j = 0; j < k; ++j) {
        const __m512i v = _mm512_add_epi64(_mm512_mask_add_epi64(x[j], lanes, x[j], x[j]), carry);
        x[j] = _mm512_and_si512(v, mask);
        carry = _mm512_srli_epi64(v, kDigitBits);
    }
}

// The lanes where x / R' mod M is 1, for x below 4M: the reduction of x alone is at most M
// ((4M + R'M) / R' < M + 1), and M itself would be 0, which no power of 2 is.
FGINT_LANES __mmask8 LanesAtOne(const LaneModuli& c, const __m512i* x, __m512i* t) {
    const std::size_t k = c.k;
    const __m512i zero = _mm512_setzero_si512();
    for (std::size_t d = 0; d < k; ++d) t[d] = x[d];
    for (std::size_t d = k; d <= 2 * k; ++d) t[d] = zero;
    ReduceRows(c, t);
    CarryLanes(t + k, k, t);
    __mmask8 one = _mm512_cmpeq_epu64_mask(t[0], _mm512_set1_epi64(1));
    for (std::size_t j = 1; j < k; ++j) one &= _mm512_cmpeq_epu64_mask(t[j], zero);
    return one;
}

// r := R' mod M for an odd M of n limbs and `bits` bits, bits <= 52k - 4: 2^(bits - 1) doubled up
// to 2^(52k), less M whenever a doubling reaches it.
void RadixResidue(const Limb* m, std::size_t n, std::size_t bits, std::size_t k, Limb* r) {
    std::fill(r, r + n, 0);
    r[(bits - 1) / 64] = Limb{1} << ((bits - 1) % 64);
    if (AtLeast(r, m, n)) SubtractRows(r, r, m, n);
    for (std::size_t b = bits - 1; b < kDigitBits * k; ++b) {
        const Limb carry = AddRows(r, r, r, n);
        if (carry != 0 || AtLeast(r, m, n)) SubtractRows(r, r, m, n);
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

}  // namespace

FGINT_LANES void IfmaFermatBase2Lanes(const Limb* moduli, std::size_t n, std::size_t count,
                                      std::size_t bits, bool* passed) {
    LaneModuli c;
    c.k = (bits + 4 + kDigitBits - 1) / kDigitBits;
    const std::size_t k = c.k;
    alignas(64) Limb digits[kLanes][kMostLaneDigits];
    alignas(64) Limb ones[kLanes][kMostLaneDigits];
    alignas(64) Limb inverses[kLanes];
    Limbs residue(n);
    for (std::size_t l = 0; l < kLanes; ++l) {  // lanes past count repeat the first modulus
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

    // 2^(M - 1) from the top bit of the longest M down: x = 1, then per bit x := x^2, and 2x
    // where the bit is set. A shorter M's leading zeros keep its x at 1. M - 1 is M with its
    // lowest bit cleared.
    __m512i x[kMostLaneDigits];
    __m512i t[2 * kMostLaneDigits + 1];
    std::copy(c.one, c.one + k, x);
    alignas(64) Limb words[kLanes];
    for (std::size_t bit = bits; bit-- > 0;) {
        if (bit == bits - 1 || bit % 64 == 63) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                words[l] = moduli[(l < count ? l : 0) * n + bit / 64];
                if (bit / 64 == 0) words[l] &= ~Limb{1};
            }
        }
        SquareLanes(c, x, x, t);
        const __mmask8 set = _mm512_test_epi64_mask(
            _mm512_load_si512(words),
            _mm512_set1_epi64(static_cast<long long>(Limb{1} << (bit % 64))));
        if (set != 0) DoubleLanes(k, set, x);
    }
    const __mmask8 one = LanesAtOne(c, x, t);
    for (std::size_t l = 0; l < count; ++l) passed[l] = ((one >> l) & 1) != 0;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

void IfmaFermatBase2Lanes(const Limb*, std::size_t, std::size_t, std::size_t, bool*) {}

#endif

}  // namespace fgint_limbs
