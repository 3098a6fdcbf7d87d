// Montgomery arithmetic in 52-bit digits for x86-64 processors with AVX-512 IFMA, for long
// moduli. vpmadd52luq and vpmadd52huq multiply eight pairs of 52-bit digits at once and add the
// low or the high 52 bits of each product to a 64-bit lane: where mulx forms one 64-bit product a
// step, these form eight of 52 bits, and a column of products can sum in one lane with no carry
// chain, the lanes' 12 spare bits taking the carries until one pass moves them on.
//
// A residue is k digits of 52 bits, least significant first, in a value of DigitValueSize(k)
// lanes (the lanes from k up zero). The radix is R' = 2^(52k), with k the fewest digits that keep
// M < R'/4: then a product of two values below 2M reduces to below 2M again,
// (xy + qM) / R' < (4M^2 + R'M) / R' < 2M, and no value needs the conditional subtraction of M
// until it leaves the arithmetic (Leave, and the power's last step).
//
// The reduction is by whole products: q = (T mod R') M' mod R' with M' = -M^-1 mod R', then
// (T + qM) / R'. T + qM is a multiple of R', so its low half carries out of digit k - 1 exactly
// C = ceil((w_(k-1) 2^52 + w_(k-2)) / 2^104) for the lanes w of the uncarried sum (the lanes below
// add less than 2^14 there), and of qM only the lanes from k - 2 up are formed.
//
// A product is formed by column blocks: lanes 8r .. 8r + 7 of x*y gather, for each digit y_j, the
// low halves of x_(8r - j ..) y_j and the high halves of x_(8r - 1 - j ..) y_j, read as unaligned
// vectors of x with kDigitPad zero digits on each side. Everything here is variable-time.
#include <algorithm>
#include <cstddef>
#include <string>

#include "FGIntLimbKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fgint_limbs {

namespace {

constexpr int kBits = 52;
constexpr Limb kMask = (Limb{1} << kBits) - 1;

}  // namespace

void ToDigits(const Limb* limbs, std::size_t n, Limb* digits, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = kBits * i / 64;
        const unsigned shift = kBits * i % 64;
        Limb digit = j < n ? limbs[j] >> shift : 0;
        if (shift > 64 - kBits && j + 1 < n) digit |= limbs[j + 1] << (64 - shift);
        digits[i] = digit & kMask;
    }
}

void FromDigits(const Limb* digits, std::size_t k, Limb* limbs, std::size_t n) {
    std::fill(limbs, limbs + n, 0);
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t j = kBits * i / 64;
        const unsigned shift = kBits * i % 64;
        if (j < n) limbs[j] |= digits[i] << shift;
        if (shift > 64 - kBits && j + 1 < n) limbs[j + 1] |= digits[i] >> (64 - shift);
    }
}

#if defined(__x86_64__)

// GCC 12 takes the self-initialised placeholder inside the intrinsics (_mm512_undefined_epi32)
// for a variable used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

#define FGINT_IFMA __attribute__((target("avx512f,avx512ifma")))

// z[8 first, 8 blocks) := lanes 8 first .. 8 blocks - 1 of x*y, not carried, for x and y of k
// digits, x with kDigitPad zero digits on each side. Each lane sums at most 2k halves of
// products, below 2k 2^52.
FGINT_IFMA void ProductLanes(const Limb* x, const Limb* y, std::size_t k, std::size_t first,
                             std::size_t blocks, Limb* z) {
    const auto digits = static_cast<std::ptrdiff_t>(k);
    for (std::size_t r = first; r < blocks; ++r) {
        const auto d0 = static_cast<std::ptrdiff_t>(8 * r);
        // Two accumulators each for the low and the high halves, so that four chains run.
        __m512i lowA = _mm512_setzero_si512(), lowB = lowA, highA = lowA, highB = lowA;
        std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, d0 - digits);
        const std::ptrdiff_t last = std::min<std::ptrdiff_t>(digits - 1, d0 + 7);
        for (; j + 1 <= last; j += 2) {
            const __m512i b = _mm512_set1_epi64(static_cast<long long>(y[j]));
            const __m512i c = _mm512_set1_epi64(static_cast<long long>(y[j + 1]));
            const Limb* p = x + d0 - j;
            lowA = _mm512_madd52lo_epu64(lowA, _mm512_loadu_si512(p), b);
            highA = _mm512_madd52hi_epu64(highA, _mm512_loadu_si512(p - 1), b);
            lowB = _mm512_madd52lo_epu64(lowB, _mm512_loadu_si512(p - 1), c);
            highB = _mm512_madd52hi_epu64(highB, _mm512_loadu_si512(p - 2), c);
        }
        if (j <= last) {
            const __m512i b = _mm512_set1_epi64(static_cast<long long>(y[j]));
            const Limb* p = x + d0 - j;
            lowA = _mm512_madd52lo_epu64(lowA, _mm512_loadu_si512(p), b);
            highA = _mm512_madd52hi_epu64(highA, _mm512_loadu_si512(p - 1), b);
        }
        _mm512_storeu_si512(
            z + d0, _mm512_add_epi64(_mm512_add_epi64(lowA, lowB), _mm512_add_epi64(highA, highB)));
    }
}

// z[0, 8 blocks) := the same number in digits below 2^52, the carry out of the top dropped, for
// lanes below 2^64 - 2^52. Two rounds: every lane passes its bits from 52 up to the next lane,
// which leaves each below 2^52 + 2^12; the carries of 0 or 1 that remain run through the lanes
// equal to 2^52 - 1 as through an adder: with G the lanes above 2^52 - 1 and P those equal to
// it, as the bits of a number, the lanes that take a carry are ((G << 1) + P) ^ P.
FGINT_IFMA void Carry(Limb* z, std::size_t blocks) {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask));
    __m512i below = _mm512_setzero_si512();
    for (std::size_t r = 0; r < blocks; ++r) {
        const __m512i v = _mm512_loadu_si512(z + 8 * r);
        const __m512i carries = _mm512_srli_epi64(v, kBits);
        _mm512_storeu_si512(z + 8 * r, _mm512_add_epi64(_mm512_and_si512(v, mask),
                                                        _mm512_alignr_epi64(carries, below, 7)));
        below = carries;
    }
    Limb carryIn = 0;
    for (std::size_t group = 0; group < blocks; group += 8) {
        const std::size_t count = std::min<std::size_t>(8, blocks - group);
        Limb* const lanes = z + 8 * group;
        Limb generate = 0, propagate = 0;
        for (std::size_t r = 0; r < count; ++r) {
            const __m512i v = _mm512_loadu_si512(lanes + 8 * r);
            generate |= static_cast<Limb>(_mm512_cmpgt_epu64_mask(v, mask)) << (8 * r);
            propagate |= static_cast<Limb>(_mm512_cmpeq_epu64_mask(v, mask)) << (8 * r);
        }
        const Wide sum = ((static_cast<Wide>(generate) << 1) | carryIn) + propagate;
        const Limb taking = static_cast<Limb>(sum) ^ propagate;
        carryIn = static_cast<Limb>(sum >> 64);
        if ((generate | taking) == 0) continue;
        const __m512i one = _mm512_set1_epi64(1);
        for (std::size_t r = 0; r < count; ++r) {
            __m512i v = _mm512_loadu_si512(lanes + 8 * r);
            v = _mm512_mask_add_epi64(v, static_cast<__mmask8>(taking >> (8 * r)), v, one);
            _mm512_storeu_si512(lanes + 8 * r, _mm512_and_si512(v, mask));
        }
    }
}

// The arithmetic of WindowPower on residues in 52-bit digits, below 2M (reduced below M only by
// Leave).
struct IfmaField {
    const MontgomeryConstants& c;

    std::size_t Digits() const { return c.digits.k; }
    std::size_t Size() const { return DigitValueSize(c.digits.k); }
    // A padded copy of one factor, then T, q and the lanes of qM: see Multiply.
    std::size_t ScratchSize() const {
        const std::size_t k = Digits();
        return (8 * ((k + 7) / 8) + 2 * kDigitPad) + 3 * 8 * ((2 * k + 7) / 8);
    }
    const Limb* RSquared() const { return c.digits.rSquared.data(); }
    const Limb* One() const { return c.digits.one.data(); }

    // out := x y / R' mod M, below 2M, for x and y below 2M. out may be x or y.
    FGINT_IFMA void Multiply(const Limb* x, const Limb* y, Limb* out, Limb* scratch) const {
        const std::size_t k = Digits(), low = (k + 7) / 8, whole = (2 * k + 7) / 8;
        const Limb* const m = c.digits.m.data() + kDigitPad;
        const Limb* const mPrime = c.digits.mPrime.data() + kDigitPad;
        Limb* const padded = scratch + kDigitPad;
        Limb* const t = padded + 8 * low + kDigitPad;
        Limb* const q = t + 8 * whole;
        Limb* const u = q + 8 * whole;
        const __m512i zero = _mm512_setzero_si512();
        for (std::size_t i = 0; i < kDigitPad; i += 8) {
            _mm512_storeu_si512(scratch + i, zero);
            _mm512_storeu_si512(padded + 8 * low + i, zero);
        }
        for (std::size_t r = 0; r < low; ++r)
            _mm512_storeu_si512(padded + 8 * r, _mm512_loadu_si512(x + 8 * r));

        ProductLanes(padded, y, k, 0, whole, t);
        Carry(t, whole);
        ProductLanes(mPrime, t, k, 0, low, q);  // q = T M' mod R': its low k digits
        Carry(q, low);
        ProductLanes(m, q, k, (k - 2) / 8, whole, u);  // qM from lane k - 2 up

        const Wide w = (static_cast<Wide>(t[k - 1]) + u[k - 1]) << kBits;
        const Wide below = w + t[k - 2] + u[k - 2] + ((Wide{1} << (2 * kBits)) - 1);
        const auto carry = static_cast<Limb>(below >> (2 * kBits));
        for (std::size_t r = 0; r < low; ++r) {  // digits k .. 2k - 1, the lanes above zero
            const std::size_t lanes = std::min<std::size_t>(8, k - 8 * r);
            const auto valid = static_cast<__mmask8>((1u << lanes) - 1);
            const __m512i high = _mm512_mask_loadu_epi64(zero, valid, t + k + 8 * r);
            const __m512i product = _mm512_mask_loadu_epi64(zero, valid, u + k + 8 * r);
            _mm512_storeu_si512(out + 8 * r, _mm512_add_epi64(high, product));
        }
        out[0] += carry;
        Carry(out, low);
    }
    void Square(const Limb* a, Limb* out, Limb* scratch) const { Multiply(a, a, out, scratch); }

    // a := a - M when a >= M, for a below 2M.
    void ReduceOnce(Limb* a) const {
        const std::size_t k = Digits();
        const Limb* const m = c.digits.m.data() + kDigitPad;
        std::size_t i = k;
        while (i-- > 0 && a[i] == m[i]) {
        }
        if (i < k && a[i] < m[i]) return;  // a < M
        Limb borrow = 0;
        for (std::size_t j = 0; j < k; ++j) {
            const Limb d = a[j] - m[j] - borrow;
            borrow = d >> 63;  // digits are below 2^52: a borrow wraps into the top bit
            a[j] = d & kMask;
        }
    }
    // out := a / R' mod M, in [0, M): the product by 1 is at most M.
    void Leave(const Limb* a, Limb* out, Limb* scratch) const {
        Multiply(a, c.digits.unit.data(), out, scratch);
        ReduceOnce(out);
    }
};

// The values of one call: the operand and the result in digits.
Limbs& DigitValues(std::size_t size) {
    thread_local Limbs values;
    values.assign(2 * size, 0);
    return values;
}

void IfmaPower(const MontgomeryConstants& c, const Limb* x, const Limbs& exponent, Limb* out,
               Limbs& work) {
    const IfmaField field{c};
    const std::size_t size = field.Size();
    Limbs& values = DigitValues(size);
    ToDigits(x, c.n, values.data(), field.Digits());
    fgint_window::WindowPower(field, values.data(), exponent, values.data() + size, work);
    field.ReduceOnce(values.data() + size);  // x^2 ends on a product, not on Leave
    FromDigits(values.data() + size, field.Digits(), out, c.n);
}

void IfmaSquareChain(const MontgomeryConstants& c, Limb* x, std::size_t count, std::string& bits,
                     Limbs& work) {
    const IfmaField field{c};
    Limbs& values = DigitValues(field.Size());
    ToDigits(x, c.n, values.data(), field.Digits());
    fgint_window::SquareChain(field, values.data(), count, bits, work);
    FromDigits(values.data(), field.Digits(), x, c.n);
}

constexpr Kernels kIfmaKernels{IfmaPower, IfmaSquareChain};

}  // namespace

const Kernels* IfmaKernels() { return &kIfmaKernels; }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

const Kernels* IfmaKernels() { return nullptr; }

#endif

}  // namespace fgint_limbs
