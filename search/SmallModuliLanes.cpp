// Remainders by odd moduli below 2^32 in AVX-512 IFMA lanes, a modulus a lane: x in digits of
// 52 bits, least significant first, each added to the lane's residue u and reduced as Montgomery
// does, u := (t + m*q) / 2^52 for t = u + d and m = t * (-q^-1) mod 2^52 (IFMA reads the low 52
// bits of t, all that m needs). A step costs three vpmadd52 for eight moduli, against a chain of
// 64-bit divisions by reciprocal for two on the scalar road, and leaves u <= q + 1. After the k
// digits, u = x * 2^(-52k) (mod q), which one Montgomery product by 2^(52(k+1)) mod q mends; that
// constant is a Montgomery power of 2^104 mod q, itself from 2^52 mod q in doubles.
#include "SmallModuliLanes.h"

#include <algorithm>
#include <atomic>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::atomic<bool> lanesAllowed{true};

#if defined(__x86_64__)

// GCC 12 takes the self-initialised placeholder inside the intrinsics for a variable used
// uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define FGINT_MODULI_LANES __attribute__((target("avx512f,avx512dq,avx512ifma")))
#define FGINT_MODULI_LANES_INLINE FGINT_MODULI_LANES inline __attribute__((always_inline))

constexpr unsigned kDigitBits = 52;
constexpr std::size_t kLanes = 8;
constexpr std::size_t kChains = 8;  // vectors a pass: a step's latency is hidden by the others'

bool LanesAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512dq") &&
                                  __builtin_cpu_supports("avx512ifma");
    return available && lanesAllowed.load(std::memory_order_relaxed);
}

// |x| in digits of kDigitBits bits, least significant first; none for 0.
std::vector<std::uint64_t> DigitsOf(const TFGInt& x) {
    std::vector<std::uint64_t> words;
    FGIntToUInt64Words(x, words);
    while (!words.empty() && words.back() == 0) words.pop_back();
    std::vector<std::uint64_t> digits;
    const std::size_t bits = 64 * words.size();
    for (std::size_t bit = 0; bit < bits; bit += kDigitBits) {
        const std::size_t word = bit / 64, shift = bit % 64;
        std::uint64_t digit = words[word] >> shift;
        if (shift + kDigitBits > 64 && word + 1 < words.size())
            digit |= words[word + 1] << (64 - shift);
        digits.push_back(digit & ((std::uint64_t{1} << kDigitBits) - 1));
    }
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
    return digits;
}

struct Lane {
    __m512i q;
    __m512i qInverse;  // -q^-1 mod 2^52
};

// a*b / 2^52 (mod q), below 2q for a and b below 2q: (ab + mq) / 2^52 with m the multiple of q
// that clears the low 52 bits; their sum carries out of them exactly when they are not 0.
FGINT_MODULI_LANES_INLINE __m512i MontgomeryProduct(__m512i a, __m512i b, const Lane& lane) {
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi64(1);
    const __m512i low = _mm512_madd52lo_epu64(zero, a, b);
    const __m512i high = _mm512_madd52hi_epu64(zero, a, b);
    const __m512i m = _mm512_madd52lo_epu64(zero, low, lane.qInverse);
    return _mm512_madd52hi_epu64(_mm512_add_epi64(high, _mm512_min_epu64(low, one)), m, lane.q);
}

// v mod q for v below 2^53: the quotient in doubles, one too large or too small at most.
FGINT_MODULI_LANES_INLINE __m512i Reduced(__m512i v, __m512i q, __m512d reciprocal) {
    const __m512d quotient = _mm512_roundscale_pd(_mm512_mul_pd(_mm512_cvtepu64_pd(v), reciprocal),
                                                  _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m512i r = _mm512_sub_epi64(v, _mm512_mullo_epi64(_mm512_cvttpd_epu64(quotient), q));
    r = _mm512_mask_add_epi64(r, _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512()), r, q);
    return _mm512_mask_sub_epi64(r, _mm512_cmpge_epu64_mask(r, q), r, q);
}

// 2^(52(k+1)) mod q (below 2q): with 2^52 = A and A^2 = hi*2^52 + lo, 2^104 = hi*A + lo; a
// Montgomery product of 2^(52(g+1)) and 2^(52(h+1)) is 2^(52(g+h+1)), so g = k by its bits.
FGINT_MODULI_LANES_INLINE __m512i Correction(std::size_t k, const Lane& lane) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512d reciprocal = _mm512_div_pd(_mm512_set1_pd(1.0), _mm512_cvtepu64_pd(lane.q));
    const __m512i a =
        Reduced(_mm512_set1_epi64(std::int64_t{1} << 52), lane.q, reciprocal);  // g = 0
    const __m512i low = _mm512_madd52lo_epu64(zero, a, a), high = _mm512_madd52hi_epu64(zero, a, a);
    const __m512i b = Reduced(_mm512_madd52lo_epu64(low, high, a), lane.q, reciprocal);  // g = 1
    __m512i c = a;
    for (int bit = 63 - __builtin_clzll(k); bit >= 0; --bit) {
        c = MontgomeryProduct(c, c, lane);
        if ((k >> bit) & 1) c = MontgomeryProduct(c, b, lane);
    }
    return c;
}

FGINT_MODULI_LANES_INLINE __m512i ModuliAt(const std::uint32_t* moduli) {
    return _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(moduli)));
}

// -q^-1 mod 2^52: q^-1 mod 2^64, its correct bits doubling from 3 at each step.
FGINT_MODULI_LANES_INLINE __m512i NegatedInverse(__m512i q) {
    const __m512i two = _mm512_set1_epi64(2);
    __m512i inverse = q;
    for (int step = 0; step < 5; ++step)
        inverse =
            _mm512_mullo_epi64(inverse, _mm512_sub_epi64(two, _mm512_mullo_epi64(q, inverse)));
    return _mm512_and_si512(_mm512_sub_epi64(_mm512_setzero_si512(), inverse),
                            _mm512_set1_epi64((std::int64_t{1} << 52) - 1));
}

// inverses[0, 64) and corrections[0, 64) := the constants of moduli[0, 64) for x of k digits.
FGINT_MODULI_LANES void ConstantsOfChains(const std::uint32_t* moduli, std::size_t k,
                                          std::uint64_t* inverses, std::uint64_t* corrections) {
    for (std::size_t c = 0; c < kChains; ++c) {
        const __m512i q = ModuliAt(moduli + kLanes * c);
        const Lane lane = {q, NegatedInverse(q)};
        _mm512_storeu_si512(inverses + kLanes * c, lane.qInverse);
        _mm512_storeu_si512(corrections + kLanes * c, Correction(k, lane));
    }
}

// residues[0, 64) := x mod moduli[0, 64), x in k >= 1 digits, with the moduli's constants for k
// digits where they are given.
FGINT_MODULI_LANES void RemaindersOfChains(const std::vector<std::uint64_t>& digits,
                                           const std::uint32_t* moduli, std::uint32_t* residues,
                                           const std::uint64_t* inverses,
                                           const std::uint64_t* corrections) {
    const __m512i zero = _mm512_setzero_si512();
    Lane lanes[kChains];
    __m512i factors[kChains], u[kChains];
    for (std::size_t c = 0; c < kChains; ++c) {
        const __m512i q = ModuliAt(moduli + kLanes * c);
        if (inverses != nullptr) {
            lanes[c] = {q, _mm512_loadu_si512(inverses + kLanes * c)};
            factors[c] = _mm512_loadu_si512(corrections + kLanes * c);
        } else {
            lanes[c] = {q, NegatedInverse(q)};
            factors[c] = Correction(digits.size(), lanes[c]);
        }
        u[c] = zero;
    }
    for (const std::uint64_t digit : digits) {
        const __m512i d = _mm512_set1_epi64(static_cast<std::int64_t>(digit));
        for (std::size_t c = 0; c < kChains; ++c) {
            const __m512i t = _mm512_add_epi64(u[c], d);  // below 2^53
            const __m512i m = _mm512_madd52lo_epu64(zero, t, lanes[c].qInverse);
            // t + m*q = 0 (mod 2^52): (t + (m*q mod 2^52)) / 2^52 is the carry into the high part
            const __m512i low = _mm512_madd52lo_epu64(t, m, lanes[c].q);
            u[c] = _mm512_madd52hi_epu64(_mm512_srli_epi64(low, 52), m, lanes[c].q);
        }
    }
    for (std::size_t c = 0; c < kChains; ++c) {
        __m512i r = MontgomeryProduct(u[c], factors[c], lanes[c]);
        r = _mm512_mask_sub_epi64(r, _mm512_cmpge_epu64_mask(r, lanes[c].q), r, lanes[c].q);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(residues + kLanes * c),
                            _mm512_cvtepi64_epi32(r));
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace

void AllowModuliLanesForTesting(bool allowed) { lanesAllowed = allowed; }

bool LaneConstantsOf(const std::uint32_t* moduli, std::size_t count, std::size_t digits,
                     TModuliLaneConstants& constants) {
#if defined(__x86_64__)
    if (!LanesAvailable()) return false;
    constexpr std::size_t kBlock = kLanes * kChains;
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    std::vector<std::uint32_t> padded(moduli, moduli + count);
    padded.resize(blocks * kBlock, 3);
    constants.digits = digits;
    constants.inverses.resize(blocks * kBlock);
    constants.corrections.resize(blocks * kBlock);
    for (std::size_t k = 0; k < padded.size(); k += kBlock)
        ConstantsOfChains(padded.data() + k, digits, constants.inverses.data() + k,
                          constants.corrections.data() + k);
    constants.inverses.resize(count);
    constants.corrections.resize(count);
    return true;
#else
    return false;
#endif
}

bool RemaindersInLanes(const TFGInt& x, const std::uint32_t* moduli, std::size_t count,
                       std::uint32_t* residues, const std::uint64_t* inverses,
                       const std::uint64_t* corrections) {
#if defined(__x86_64__)
    if (!LanesAvailable()) return false;
    constexpr std::size_t kBlock = kLanes * kChains;
    std::fill_n(residues, count, 0);
    const std::vector<std::uint64_t> digits = DigitsOf(x);
    if (digits.empty()) return true;
    const std::size_t whole = count - count % kBlock;
    for (std::size_t k = 0; k < whole; k += kBlock)
        RemaindersOfChains(digits, moduli + k, residues + k,
                           inverses != nullptr ? inverses + k : nullptr,
                           corrections != nullptr ? corrections + k : nullptr);
    if (whole < count) {  // the rest beside moduli 3, their constants made here
        std::uint32_t lastModuli[kBlock], lastResidues[kBlock];
        std::fill_n(std::copy(moduli + whole, moduli + count, lastModuli), kBlock - (count - whole),
                    3);
        RemaindersOfChains(digits, lastModuli, lastResidues, nullptr, nullptr);
        std::copy_n(lastResidues, count - whole, residues + whole);
    }
    return true;
#else
    return false;
#endif
}
