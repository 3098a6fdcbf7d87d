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
// add less than 2^14 there), and of qM only the lanes from k - 2 up are formed, in blocks of
// eight from there.
//
// A product is formed by column blocks: lanes 8r .. 8r + 7 of x*y gather, for each digit y_j, the
// low halves of x_(8r - j ..) y_j and the high halves of x_(8r - 1 - j ..) y_j, read as unaligned
// vectors of x with kDigitPad zero digits on each side. Karatsuba's three products of halves do
// not pay at these lengths (measured on Zen 4 up to 8192 bits, 158 digits): three squares of 80
// digits cost SquareLanes more than one of 158, the reduction's half products save nothing by
// halves, and a whole product, 15% faster by halves alone, gained nothing in a power, where it is
// one operation in eight. Everything here is variable-time.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>

#include "FGIntLimbKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fgint_limbs {

void ToDigits(const Limb* limbs, std::size_t n, Limb* digits, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = kDigitBits * i / 64;
        const unsigned shift = kDigitBits * i % 64;
        Limb digit = j < n ? limbs[j] >> shift : 0;
        if (shift > 64 - kDigitBits && j + 1 < n) digit |= limbs[j + 1] << (64 - shift);
        digits[i] = digit & kDigitMask;
    }
}

void FromDigits(const Limb* digits, std::size_t k, Limb* limbs, std::size_t n) {
    std::fill(limbs, limbs + n, 0);
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t j = kDigitBits * i / 64;
        const unsigned shift = kDigitBits * i % 64;
        if (j < n) limbs[j] |= digits[i] << shift;
        if (shift > 64 - kDigitBits && j + 1 < n) limbs[j + 1] |= digits[i] >> (64 - shift);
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
// For the pieces of a product's loops: their sums must stay in registers.
#define FGINT_IFMA_INLINE FGINT_IFMA inline __attribute__((always_inline))

// Lanes into digits below 2^52, the carry out of the top dropped, for lanes below 2^64 - 2^52.
// Two rounds: every lane passes its bits from 52 up to the next lane, which leaves each below
// 2^52 + 2^12; the carries of 0 or 1 that remain (almost never any) run through the lanes equal
// to 2^52 - 1 as through an adder: with G the lanes above 2^52 - 1 and P those equal to it, as
// the bits of a number, the lanes that take a carry are ((G << 1) + P) ^ P.
//
// The first round, block by block from the lowest, as each block's lanes are formed.
struct CarryRound {
    __m512i below;   // the carries of the block below
    __mmask8 above;  // lanes of the blocks so far left above 2^52 - 1
};

FGINT_IFMA_INLINE CarryRound StartCarry() { return {_mm512_setzero_si512(), 0}; }

FGINT_IFMA_INLINE __m512i CarryBlock(__m512i lanes, CarryRound& round) {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    const __m512i carries = _mm512_srli_epi64(lanes, kDigitBits);
    const __m512i digits = _mm512_add_epi64(_mm512_and_si512(lanes, mask),
                                            _mm512_alignr_epi64(carries, round.below, 7));
    round.above |= _mm512_cmpgt_epu64_mask(digits, mask);
    round.below = carries;
    return digits;
}

FGINT_IFMA void PropagateCarries(Limb* z, std::size_t blocks);

// The second round on z[0, 8 blocks), after the first wrote it. A lane passes 2^52 - 1 only
// where its low bits lay within 2^12 of 2^52 (14 times in the 1.5 million products of a search
// at 1024 bits); without one, no carry is left to run.
FGINT_IFMA void FinishCarry(Limb* z, std::size_t blocks, const CarryRound& round) {
    if (round.above != 0) PropagateCarries(z, blocks);
}

// The lanes that take a carry (or a borrow) from below, for 64 lanes a bit each: a carry starts
// where a lane generates one and runs on through the lanes that propagate it, as through the bits
// of a sum. carry: the one coming into lane 0, then the one going out of lane 63.
FGINT_IFMA_INLINE Limb LanesTaking(Limb generate, Limb propagate, Limb& carry) {
    const Wide sum = ((static_cast<Wide>(generate) << 1) | carry) + propagate;
    carry = static_cast<Limb>(sum >> 64);
    return static_cast<Limb>(sum) ^ propagate;
}

FGINT_IFMA void PropagateCarries(Limb* z, std::size_t blocks) {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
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
        const Limb taking = LanesTaking(generate, propagate, carryIn);
        if ((generate | taking) == 0) continue;
        const __m512i one = _mm512_set1_epi64(1);
        for (std::size_t r = 0; r < count; ++r) {
            __m512i v = _mm512_loadu_si512(lanes + 8 * r);
            v = _mm512_mask_add_epi64(v, static_cast<__mmask8>(taking >> (8 * r)), v, one);
            _mm512_storeu_si512(lanes + 8 * r, _mm512_and_si512(v, mask));
        }
    }
}

// The eight sums of one block of lanes, four each for the low and the high halves: a
// vpmadd52 takes four cycles to its sum and two can start every cycle (Zen 4), so that four
// chains would leave half the multipliers idle.
struct BlockSums {
    __m512i lowA, lowB, lowC, lowD, highA, highB, highC, highD;
};

FGINT_IFMA_INLINE BlockSums NoSums() {
    const __m512i zero = _mm512_setzero_si512();
    return {zero, zero, zero, zero, zero, zero, zero, zero};
}

FGINT_IFMA_INLINE __m512i Total(const BlockSums& sums) {
    const __m512i low = _mm512_add_epi64(_mm512_add_epi64(sums.lowA, sums.lowB),
                                         _mm512_add_epi64(sums.lowC, sums.lowD));
    const __m512i high = _mm512_add_epi64(_mm512_add_epi64(sums.highA, sums.highB),
                                          _mm512_add_epi64(sums.highC, sums.highD));
    return _mm512_add_epi64(low, high);
}

// Digit i of y in every lane.
FGINT_IFMA_INLINE __m512i Digit(const Limb* y, std::ptrdiff_t i) {
    return _mm512_set1_epi64(static_cast<long long>(y[i]));
}

// Adds to the block of lanes d0 .. d0 + 7 the halves that y_j .. y_(end-1) give it, for x
// padded by kDigitPad zero digits. The vector of x that gives y_j's high halves gives y_(j+1)'s
// low ones: one load of x per digit, four digits a step on the eight sums.
FGINT_IFMA_INLINE void AddBlock(const Limb* x, const Limb* y, std::ptrdiff_t d0, std::ptrdiff_t j,
                                std::ptrdiff_t end, BlockSums& sums) {
    if (j >= end) return;
    __m512i current = _mm512_loadu_si512(x + d0 - j);
    for (; j + 3 < end; j += 4) {
        const __m512i v1 = _mm512_loadu_si512(x + d0 - j - 1);
        const __m512i v2 = _mm512_loadu_si512(x + d0 - j - 2);
        const __m512i v3 = _mm512_loadu_si512(x + d0 - j - 3);
        const __m512i v4 = _mm512_loadu_si512(x + d0 - j - 4);
        const __m512i b0 = Digit(y, j), b1 = Digit(y, j + 1), b2 = Digit(y, j + 2),
                      b3 = Digit(y, j + 3);
        sums.lowA = _mm512_madd52lo_epu64(sums.lowA, current, b0);
        sums.highA = _mm512_madd52hi_epu64(sums.highA, v1, b0);
        sums.lowB = _mm512_madd52lo_epu64(sums.lowB, v1, b1);
        sums.highB = _mm512_madd52hi_epu64(sums.highB, v2, b1);
        sums.lowC = _mm512_madd52lo_epu64(sums.lowC, v2, b2);
        sums.highC = _mm512_madd52hi_epu64(sums.highC, v3, b2);
        sums.lowD = _mm512_madd52lo_epu64(sums.lowD, v3, b3);
        sums.highD = _mm512_madd52hi_epu64(sums.highD, v4, b3);
        current = v4;
    }
    // Up to three digits more, each on sums of its own.
    const auto last = [&](__m512i& low, __m512i& high) FGINT_IFMA {
        const __m512i next = _mm512_loadu_si512(x + d0 - j - 1);
        const __m512i b = Digit(y, j);
        low = _mm512_madd52lo_epu64(low, current, b);
        high = _mm512_madd52hi_epu64(high, next, b);
        current = next;
        return ++j < end;
    };
    if (j < end && last(sums.lowA, sums.highA) && last(sums.lowB, sums.highB))
        last(sums.lowC, sums.highC);
}

// AddBlock for the blocks d0 and d0 + 8 at once: digit y_j of the lower and y_(j+8) of the upper
// meet the same vectors of x, so that a load of x serves four products where it served two, which
// the loads' bandwidth, not the multipliers, bounded (Zen 4: 0.75 of the multipliers' pace
// before). Takes y_j .. y_(end-1) to the lower block and y_(j+8) .. y_(end+7) to the upper, two
// digits a step on four sums of each.
FGINT_IFMA_INLINE void AddBlockPair(const Limb* x, const Limb* y, std::ptrdiff_t d0,
                                    std::ptrdiff_t j, std::ptrdiff_t end, BlockSums& lower,
                                    BlockSums& upper) {
    if (j >= end) return;
    __m512i current = _mm512_loadu_si512(x + d0 - j);
    for (; j + 1 < end; j += 2) {
        const __m512i v1 = _mm512_loadu_si512(x + d0 - j - 1);
        const __m512i v2 = _mm512_loadu_si512(x + d0 - j - 2);
        const __m512i b0 = Digit(y, j), b1 = Digit(y, j + 1), e0 = Digit(y, j + 8),
                      e1 = Digit(y, j + 9);
        lower.lowA = _mm512_madd52lo_epu64(lower.lowA, current, b0);
        lower.highA = _mm512_madd52hi_epu64(lower.highA, v1, b0);
        upper.lowA = _mm512_madd52lo_epu64(upper.lowA, current, e0);
        upper.highA = _mm512_madd52hi_epu64(upper.highA, v1, e0);
        lower.lowB = _mm512_madd52lo_epu64(lower.lowB, v1, b1);
        lower.highB = _mm512_madd52hi_epu64(lower.highB, v2, b1);
        upper.lowB = _mm512_madd52lo_epu64(upper.lowB, v1, e1);
        upper.highB = _mm512_madd52hi_epu64(upper.highB, v2, e1);
        current = v2;
    }
    if (j < end) {
        const __m512i next = _mm512_loadu_si512(x + d0 - j - 1);
        const __m512i b = Digit(y, j), e = Digit(y, j + 8);
        lower.lowC = _mm512_madd52lo_epu64(lower.lowC, current, b);
        lower.highC = _mm512_madd52hi_epu64(lower.highC, next, b);
        upper.lowC = _mm512_madd52lo_epu64(upper.lowC, current, e);
        upper.highC = _mm512_madd52hi_epu64(upper.highC, next, e);
    }
}

// z[0, 8 blocks) := lanes start .. start + 8 blocks - 1 of x*y, for x and y of k digits, x with
// kDigitPad zero digits on each side, carried (the first round, from lane start) where carried is
// true; returns the round. Each lane sums at most 2k halves of products, below 2k 2^52.
FGINT_IFMA CarryRound ProductLanes(const Limb* x, const Limb* y, std::size_t k, std::size_t start,
                                   std::size_t blocks, Limb* z, bool carried) {
    const auto digits = static_cast<std::ptrdiff_t>(k);
    // The round is a local: the vector type may alias every store to z.
    CarryRound carry = StartCarry();
    const auto store = [&](std::size_t r, const BlockSums& sums) FGINT_IFMA {
        const __m512i lanes = Total(sums);
        _mm512_storeu_si512(z + 8 * r, carried ? CarryBlock(lanes, carry) : lanes);
    };
    // Block r takes the digits [first(r), end(r)) of y; of a pair, the upper block's first
    // digits, up to 8, and the lower block's last ones go alone.
    const auto first = [&](std::ptrdiff_t d0) { return std::max<std::ptrdiff_t>(0, d0 - digits); };
    const auto end = [&](std::ptrdiff_t d0) { return std::min<std::ptrdiff_t>(digits, d0 + 8); };
    std::size_t r = 0;
    for (; r + 1 < blocks; r += 2) {
        const auto d0 = static_cast<std::ptrdiff_t>(start + 8 * r);
        const std::ptrdiff_t low = first(d0), shared = std::min(end(d0), end(d0 + 8) - 8);
        BlockSums lower = NoSums(), upper = NoSums();
        AddBlockPair(x, y, d0, low, shared, lower, upper);
        AddBlock(x, y, d0, std::max(low, shared), end(d0), lower);
        AddBlock(x, y, d0 + 8, first(d0 + 8), std::min(low + 8, end(d0 + 8)), upper);
        store(r, lower);
        store(r + 1, upper);
    }
    if (r < blocks) {
        const auto d0 = static_cast<std::ptrdiff_t>(start + 8 * r);
        BlockSums sums = NoSums();
        AddBlock(x, y, d0, first(d0), end(d0), sums);
        store(r, sums);
    }
    return carry;
}

// z[0, 8 blocks) := the lanes of x^2 as ProductLanes(x, x) forms them, from half the products:
// lane d sums twice the halves of x_i x_j with i < j (low halves for i + j = d, high ones for
// i + j = d - 1) and once those of x_(d/2)^2, carried (the first round). With the smaller factor
// x_j broadcast, block r takes every lane from x_0 .. x_(4r-1), and from x_(4r+t) (t = 0 .. 3) only
// the lanes above 2t (low halves) and above 2t + 1 (high halves).
FGINT_IFMA CarryRound SquareLanes(const Limb* x, std::size_t k, std::size_t blocks, Limb* z) {
    const auto digits = static_cast<std::ptrdiff_t>(k);
    const __m512i pairs = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);
    CarryRound carry = StartCarry();
    // first <= 4r < k for every block r of x^2; the digits from k up are the zero padding.
    const auto first = [&](std::ptrdiff_t d0) { return std::max<std::ptrdiff_t>(0, d0 - digits); };
    // The corner and the squares of block r, and its store.
    const auto finish = [&](std::size_t r, BlockSums& sums) FGINT_IFMA {
        const auto d0 = static_cast<std::ptrdiff_t>(8 * r), split = d0 / 2;
        // x_(4r+3) has no high half in this block; one load of x a digit, as in AddBlock, and
        // four of the sums, two digits on each.
        const Limb* const corner = x + d0 - split;
        const __m512i v0 = _mm512_loadu_si512(corner), v1 = _mm512_loadu_si512(corner - 1),
                      v2 = _mm512_loadu_si512(corner - 2), v3 = _mm512_loadu_si512(corner - 3);
        const auto digit = [&](std::ptrdiff_t t) FGINT_IFMA { return Digit(x, split + t); };
        sums.lowA = _mm512_mask_madd52lo_epu64(sums.lowA, 0xFE, v0, digit(0));
        sums.highA = _mm512_mask_madd52hi_epu64(sums.highA, 0xFC, v1, digit(0));
        sums.lowB = _mm512_mask_madd52lo_epu64(sums.lowB, 0xF8, v1, digit(1));
        sums.highB = _mm512_mask_madd52hi_epu64(sums.highB, 0xF0, v2, digit(1));
        sums.lowA = _mm512_mask_madd52lo_epu64(sums.lowA, 0xE0, v2, digit(2));
        sums.highA = _mm512_mask_madd52hi_epu64(sums.highA, 0xC0, v3, digit(2));
        sums.lowB = _mm512_mask_madd52lo_epu64(sums.lowB, 0x80, v3, digit(3));
        const __m512i cross = Total(sums);
        // The squares x_(4r) .. x_(4r+3): low halves in the even lanes, high ones in the odd.
        const __m512i halves = _mm512_permutexvar_epi64(pairs, _mm512_loadu_si512(x + 4 * r));
        __m512i squares = _mm512_maskz_madd52lo_epu64(0x55, _mm512_setzero_si512(), halves, halves);
        squares = _mm512_mask_madd52hi_epu64(squares, 0xAA, halves, halves);
        _mm512_storeu_si512(
            z + d0, CarryBlock(_mm512_add_epi64(_mm512_add_epi64(cross, cross), squares), carry));
    };
    // Block r takes the digits [first, 4r) below its corner; of a pair, as in ProductLanes, the
    // upper block's first digits and the lower block's last four go alone.
    std::size_t r = 0;
    for (; r + 1 < blocks; r += 2) {
        const auto d0 = static_cast<std::ptrdiff_t>(8 * r), split = d0 / 2;
        const std::ptrdiff_t low = first(d0), shared = split - 4;
        BlockSums lower = NoSums(), upper = NoSums();
        AddBlockPair(x, x, d0, low, shared, lower, upper);
        AddBlock(x, x, d0, std::max(low, shared), split, lower);
        AddBlock(x, x, d0 + 8, first(d0 + 8), std::min(low + 8, split + 4), upper);
        finish(r, lower);
        finish(r + 1, upper);
    }
    if (r < blocks) {
        BlockSums sums = NoSums();
        const auto d0 = static_cast<std::ptrdiff_t>(8 * r);
        AddBlock(x, x, d0, first(d0), d0 / 2, sums);
        finish(r, sums);
    }
    return carry;
}

// The arithmetic of WindowPower on residues in 52-bit digits, below 2M (reduced below M only by
// Leave).
struct IfmaField {
    const MontgomeryConstants& c;

    std::size_t Digits() const { return c.digits.k; }
    std::size_t Size() const { return DigitValueSize(c.digits.k); }
    // A padded copy of one factor, then T, q and the lanes of qM: see Multiply.
    std::size_t ScratchSize() const { return Size() + 2 * kDigitPad + 3 * 8 * Blocks(); }
    const Limb* RSquared() const { return c.digits.rSquared.data(); }
    const Limb* One() const { return c.digits.one.data(); }

    // out := x y / R' mod M, below 2M, for x and y below 2M. out may be x or y.
    FGINT_IFMA void Multiply(const Limb* x, const Limb* y, Limb* out, Limb* scratch) const {
        const Limb* const padded = Padded(x, scratch);
        Limb* const t = Lanes(scratch);
        FinishCarry(t, Blocks(), ProductLanes(padded, y, Digits(), 0, Blocks(), t, true));
        Reduce(t, out);
    }
    // out := a^2 / R' mod M, below 2M, for a below 2M. out may be a.
    FGINT_IFMA void Square(const Limb* a, Limb* out, Limb* scratch) const {
        const Limb* const padded = Padded(a, scratch);
        Limb* const t = Lanes(scratch);
        FinishCarry(t, Blocks(), SquareLanes(padded, Digits(), Blocks(), t));
        Reduce(t, out);
    }

    // The blocks of eight lanes of a value and of a product.
    std::size_t ValueBlocks() const { return (Digits() + 7) / 8; }
    std::size_t Blocks() const { return (2 * Digits() + 7) / 8; }

    // The copy of x with kDigitPad zero digits on each side, in scratch.
    FGINT_IFMA const Limb* Padded(const Limb* x, Limb* scratch) const {
        Limb* const padded = scratch + kDigitPad;
        const __m512i zero = _mm512_setzero_si512();
        for (std::size_t i = 0; i < kDigitPad; i += 8) {
            _mm512_storeu_si512(scratch + i, zero);
            _mm512_storeu_si512(padded + Size() + i, zero);
        }
        for (std::size_t r = 0; r < ValueBlocks(); ++r)
            _mm512_storeu_si512(padded + 8 * r, _mm512_loadu_si512(x + 8 * r));
        return padded;
    }
    // T, then q and the lanes of qM, after the padded copy.
    Limb* Lanes(Limb* scratch) const { return scratch + 2 * kDigitPad + Size(); }

    // out := T / R' mod M for a product T of two values below 2M, in digits at t; t is
    // followed by room for q and the lanes of qM.
    FGINT_IFMA void Reduce(const Limb* t, Limb* out) const {
        const std::size_t k = Digits(), low = ValueBlocks(), whole = Blocks();
        const Limb* const m = c.digits.m.data() + kDigitPad;
        const Limb* const mPrime = c.digits.mPrime.data() + kDigitPad;
        Limb* const q = const_cast<Limb*>(t) + 8 * whole;
        Limb* const u = q + 8 * whole;
        // q = T M' mod R': its low k digits; then the lanes of qM from k - 2 up, in blocks from
        // there (from lane 8 floor((k - 2) / 8) the top block would take up to 7 digits more, and
        // every block on the way as many: a twentieth of the reduction's products at 79 digits).
        FinishCarry(q, low, ProductLanes(mPrime, t, k, 0, low, q, true));
        const std::size_t upper = (k + 2 + 7) / 8;
        ProductLanes(m, q, k, k - 2, upper, u, false);

        const Wide w = (static_cast<Wide>(t[k - 1]) + u[1]) << kDigitBits;
        const Wide below = w + t[k - 2] + u[0] + ((Wide{1} << (2 * kDigitBits)) - 1);
        const auto carryIn = static_cast<Limb>(below >> (2 * kDigitBits));
        // Digits k .. 2k - 1 of T + qM, the lanes above zero: T's from lane k on, stored long
        // before, and qM's blocks moved down by 2 lanes in registers (a load across two blocks
        // just stored would wait for them to reach the cache). The top block reads past T's
        // lanes; its lanes from digit 2k up are cleared.
        const __m512i lanes = _mm512_set_epi64(9, 8, 7, 6, 5, 4, 3, 2);
        const auto productAt = [&](std::size_t block) FGINT_IFMA {
            return block < upper ? _mm512_loadu_si512(u + 8 * block) : _mm512_setzero_si512();
        };
        __m512i lower = productAt(0);
        CarryRound carry = StartCarry();
        for (std::size_t r = 0; r < low; ++r) {
            const __m512i next = productAt(r + 1);
            __m512i digits = _mm512_add_epi64(_mm512_loadu_si512(t + k + 8 * r),
                                              _mm512_permutex2var_epi64(lower, lanes, next));
            if (r == 0)
                digits = _mm512_add_epi64(
                    digits, _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, static_cast<long long>(carryIn)));
            if (8 * r + 8 > k)  // the lanes from digit 2k up are zero
                digits =
                    _mm512_maskz_mov_epi64(static_cast<__mmask8>((1u << (k - 8 * r)) - 1), digits);
            _mm512_storeu_si512(out + 8 * r, CarryBlock(digits, carry));
            lower = next;
        }
        FinishCarry(out, low, carry);
    }

    // a := 2a, less 2M where that is 2M or more, for a below 2M: below 2M again. Each lane
    // doubles in place and passes its top bit a lane up, no chain; the comparison with 2M runs
    // from the top block down and almost always ends in the first, and the subtraction's
    // borrows run as the carries do (PropagateCarries).
    FGINT_IFMA void Double(Limb* a) const {
        const std::size_t blocks = ValueBlocks();
        const Limb* const twice = c.digits.twiceM.data();
        const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
        __m512i below = _mm512_setzero_si512();
        for (std::size_t r = 0; r < blocks; ++r) {
            const __m512i doubled = _mm512_slli_epi64(_mm512_loadu_si512(a + 8 * r), 1);
            const __m512i carries = _mm512_srli_epi64(doubled, kDigitBits);
            _mm512_storeu_si512(a + 8 * r, _mm512_or_si512(_mm512_and_si512(doubled, mask),
                                                           _mm512_alignr_epi64(carries, below, 7)));
            below = carries;
        }
        for (std::size_t r = blocks; r-- > 0;) {
            const __mmask8 differ = _mm512_cmpneq_epu64_mask(_mm512_loadu_si512(a + 8 * r),
                                                             _mm512_loadu_si512(twice + 8 * r));
            if (differ == 0) continue;
            const std::size_t lane =
                8 * r + static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(differ))) - 1;
            if (a[lane] < twice[lane]) return;
            break;
        }
        Subtract(a, twice);
    }
    // a := a - b for a >= b, values of digits below 2^52. A lane below zero lends (generate), a
    // lane left at 0 passes a borrow on (propagate); the lanes that take one are found as
    // PropagateCarries finds its carries, 64 at a time.
    FGINT_IFMA void Subtract(Limb* a, const Limb* b) const {
        const std::size_t blocks = ValueBlocks();
        const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
        const __m512i zero = _mm512_setzero_si512();
        Limb borrowIn = 0;
        for (std::size_t group = 0; group < blocks; group += 8) {
            const std::size_t count = std::min<std::size_t>(8, blocks - group);
            Limb* const lanes = a + 8 * group;
            Limb generate = 0, propagate = 0;
            for (std::size_t r = 0; r < count; ++r) {
                const __m512i difference = _mm512_sub_epi64(
                    _mm512_loadu_si512(lanes + 8 * r), _mm512_loadu_si512(b + 8 * (group + r)));
                const __m512i digits = _mm512_and_si512(difference, mask);
                generate |= static_cast<Limb>(_mm512_cmplt_epi64_mask(difference, zero)) << (8 * r);
                propagate |= static_cast<Limb>(_mm512_cmpeq_epi64_mask(digits, zero)) << (8 * r);
                _mm512_storeu_si512(lanes + 8 * r, digits);
            }
            const Limb taking = LanesTaking(generate, propagate, borrowIn);
            if (taking == 0) continue;
            const __m512i one = _mm512_set1_epi64(1);
            for (std::size_t r = 0; r < count; ++r) {
                __m512i v = _mm512_loadu_si512(lanes + 8 * r);
                v = _mm512_mask_sub_epi64(v, static_cast<__mmask8>(taking >> (8 * r)), v, one);
                _mm512_storeu_si512(lanes + 8 * r, _mm512_and_si512(v, mask));
            }
        }
    }

    // out := a - b, plus 2M where a < b, for a and b below 2M: below 2M again. out may be a.
    FGINT_IFMA void Difference(const Limb* a, const Limb* b, Limb* out) const {
        const std::size_t k = Digits();
        if (out != a) std::copy(a, a + Size(), out);
        if (Below(out, b)) {  // a + 2M < 4M < R': k digits
            const Limb* const twice = c.digits.twiceM.data();
            Limb carry = 0;
            for (std::size_t j = 0; j < k; ++j) {
                const Limb sum = out[j] + twice[j] + carry;
                out[j] = sum & kDigitMask;
                carry = sum >> kDigitBits;
            }
        }
        Subtract(out, b);
    }
    // a < b, for values of k digits: from the top digit down to the first that differs.
    bool Below(const Limb* a, const Limb* b) const {
        std::size_t i = Digits();
        while (i-- > 0 && a[i] == b[i]) {
        }
        return i < Digits() && a[i] < b[i];
    }
    // a := a - M when a >= M, for a below 2M.
    void ReduceOnce(Limb* a) const {
        const std::size_t k = Digits();
        const Limb* const m = c.digits.m.data() + kDigitPad;
        if (Below(a, m)) return;
        Limb borrow = 0;
        for (std::size_t j = 0; j < k; ++j) {
            const Limb d = a[j] - m[j] - borrow;
            borrow = d >> 63;  // digits are below 2^52: a borrow wraps into the top bit
            a[j] = d & kDigitMask;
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

void IfmaPowerOfTwo(const MontgomeryConstants& c, const Limbs& exponent, Limb* out, Limbs& work) {
    const IfmaField field{c};
    Limbs& values = DigitValues(field.Size());
    fgint_window::PowerOfTwo(field, exponent, values.data(), work);
    FromDigits(values.data(), field.Digits(), out, c.n);
}

bool IfmaStrongLucas(const MontgomeryConstants& c, const Limb* q, const Limbs& d, std::size_t s,
                     const std::function<bool()>& stop, bool& ok, Limbs& work) {
    const IfmaField field{c};
    Limbs& values = DigitValues(field.Size());
    ToDigits(q, c.n, values.data(), field.Digits());
    return fgint_window::StrongLucas(field, values.data(), d, s, stop, ok, work);
}

constexpr Kernels kIfmaKernels{IfmaPower, IfmaSquareChain, IfmaPowerOfTwo, IfmaStrongLucas};

}  // namespace

const Kernels* IfmaKernels() { return &kIfmaKernels; }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

const Kernels* IfmaKernels() { return nullptr; }

#endif

}  // namespace fgint_limbs
