#include "FGIntLimbConversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "FGIntInternal.h"

namespace fgint_limbs {

namespace {

// The two forms line up every 1984 bits: a block of 64 digits is 31 limbs. Within a block,
// limb J starts at bit s = 64J mod 31 of digit 64J / 31 and takes that digit's upper bits, the
// next two digits and, for s = 30, the low bit of a third; digit I starts at bit s = 31I mod 64
// of limb 31I / 64 and takes its low bits from the limb above when s > 33. Whole blocks, and the
// short last ones, are repacked by unrolled code with those shifts fixed; a long last one by the
// block's code for all its words but the top one, which reads the words past the end as zero.
using fgint_internal::kDigitBits;
constexpr auto kDigitMask = static_cast<Limb>(fgint_internal::kDigitMask);
constexpr std::size_t kBlockDigits = 64;
constexpr std::size_t kBlockLimbs = 31;
constexpr std::size_t kShortestUnrolledDigits = 34;  // last blocks of values up to 1024 bits
constexpr std::size_t kShortestUnrolledLimbs = 16;   // and of products of two up to 512 bits

Limb U(std::int64_t digit) { return static_cast<Limb>(digit); }

constexpr std::size_t LimbsFor(std::size_t digits) { return (kDigitBits * digits + 63) / 64; }
constexpr std::size_t DigitsFor(std::size_t limbs) {
    return (64 * limbs + kDigitBits - 1) / kDigitBits;
}

// Limb kJ of a block of which the digits d[0, kT) are there, the others zero.
template <std::size_t kT, std::size_t kJ>
Limb PackLimb(const std::int64_t* d) {
    constexpr std::size_t i = 64 * kJ / kDigitBits;
    constexpr int s = 64 * kJ % kDigitBits;
    Limb limb = U(d[i]) >> s;
    if constexpr (i + 1 < kT) limb |= U(d[i + 1]) << (kDigitBits - s);
    if constexpr (i + 2 < kT) limb |= U(d[i + 2]) << (2 * kDigitBits - s);
    if constexpr (s == 30 && i + 3 < kT) limb |= U(d[i + 3]) << 63;
    return limb;
}

// limbs[0, LimbsFor(kT)) from the kT <= 64 digits d[0, kT).
template <std::size_t kT>
void PackDigits(const std::int64_t* d, Limb* limbs) {
    [&]<std::size_t... kJ>(std::index_sequence<kJ...>) { ((limbs[kJ] = PackLimb<kT, kJ>(d)), ...); }
    (std::make_index_sequence<LimbsFor(kT)>());
}

// limbs[0, m) from t < 64 digits d[0, t), m = LimbsFor(t). Every limb but the last ends below
// bit 64(m - 1) < 31t and so takes the block's code; the last reads the digits past t as zero.
void PackPartialBlock(const std::int64_t* d, std::size_t t, Limb* limbs) {
    const std::size_t m = LimbsFor(t);
    [&]<std::size_t... kJ>(std::index_sequence<kJ...>) {
        (void)((kJ + 1 < m && ((limbs[kJ] = PackLimb<kBlockDigits, kJ>(d)), true)) && ...);
    }
    (std::make_index_sequence<kBlockLimbs - 1>());
    auto at = [d, t](std::size_t i) { return i < t ? U(d[i]) : 0; };
    const std::size_t j = m - 1, i = 64 * j / kDigitBits;
    const int s = static_cast<int>(64 * j % kDigitBits);
    limbs[j] = (at(i) >> s) | (at(i + 1) << (kDigitBits - s)) |
               (at(i + 2) << (2 * kDigitBits - s)) | (s == 30 ? at(i + 3) << 63 : 0);
}

// Digit kI of a block of which the limbs x[0, kM) are there, the others zero.
template <std::size_t kM, std::size_t kI>
std::int64_t UnpackDigit(const Limb* x) {
    constexpr std::size_t j = kDigitBits * kI / 64;
    constexpr int s = kDigitBits * kI % 64;
    Limb digit = x[j] >> s;
    if constexpr (s > 64 - kDigitBits && j + 1 < kM) digit |= x[j + 1] << (64 - s);
    return static_cast<std::int64_t>(digit & kDigitMask);
}

// digits[0, DigitsFor(kM)) from the kM <= 31 limbs x[0, kM).
template <std::size_t kM>
void UnpackLimbs(const Limb* x, std::int64_t* digits) {
    [&]<std::size_t... kI>(std::index_sequence<kI...>) {
        ((digits[kI] = UnpackDigit<kM, kI>(x)), ...);
    }
    (std::make_index_sequence<DigitsFor(kM)>());
}

// digits[0, n) from m < 31 limbs x[0, m), n = DigitsFor(m). Every digit but the last ends
// below bit 31(n - 1) < 64m and so takes the block's code; the last reads the limb past m as zero.
void UnpackPartialBlock(const Limb* x, std::size_t m, std::int64_t* digits) {
    const std::size_t n = DigitsFor(m);
    [&]<std::size_t... kI>(std::index_sequence<kI...>) {
        (void)((kI + 1 < n && ((digits[kI] = UnpackDigit<kBlockLimbs, kI>(x)), true)) && ...);
    }
    (std::make_index_sequence<kBlockDigits - 1>());
    const std::size_t i = n - 1, j = kDigitBits * i / 64;
    const int s = static_cast<int>(kDigitBits * i % 64);
    const Limb above = j + 1 < m ? x[j + 1] : 0;
    digits[i] = static_cast<std::int64_t>(((x[j] >> s) | ((above << 1) << (63 - s))) & kDigitMask);
}

// Entry t - 1: the short last block of t digits (or limbs), unrolled.
constexpr auto kPackShort =
    fgint_internal::UnrolledTable<kShortestUnrolledDigits>([](auto t) { return &PackDigits<t>; });
constexpr auto kUnpackShort =
    fgint_internal::UnrolledTable<kShortestUnrolledLimbs>([](auto m) { return &UnpackLimbs<m>; });

// out := the n words of `in` repacked block by block: whole blocks of kIn words (kOut out) by
// `whole`, a last one of at most shortest.size() words by its entry there, a longer one by
// `partial`.
template <std::size_t kIn, std::size_t kOut, class In, class Out, class Table>
void Repack(const In* in, std::size_t n, Out* out, void (*whole)(const In*, Out*),
            const Table& shortest, void (*partial)(const In*, std::size_t, Out*)) {
    std::size_t i = 0, j = 0;
    for (; i + kIn <= n; i += kIn, j += kOut) whole(in + i, out + j);
    if (n - i > shortest.size())
        partial(in + i, n - i, out + j);
    else if (i < n)
        shortest[n - i - 1](in + i, out + j);
}

}  // namespace

std::size_t ToLimbs(const TFGInt& value, Limb* limbs) {
    Repack<kBlockDigits, kBlockLimbs>(value.Digits.data() + 1,
                                      static_cast<std::size_t>(value.Digits[0]), limbs,
                                      &PackDigits<kBlockDigits>, kPackShort, &PackPartialBlock);
    // 31 bits a digit leave the top limb empty now and then (a 256-bit value has 9 digits).
    std::size_t count = LimbCountOf(value);
    while (count > 1 && limbs[count - 1] == 0) --count;
    return count;
}

void ToLimbs(const TFGInt& value, std::size_t minimum, Limbs& limbs) {
    limbs.assign(std::max(minimum, LimbCountOf(value)), 0);
    limbs.resize(std::max(minimum, ToLimbs(value, limbs.data())));
}

void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value) {
    const std::size_t n = DigitsFor(count);
    value.Digits.resize(n + 1);
    Repack<kBlockLimbs, kBlockDigits>(limbs, count, value.Digits.data() + 1,
                                      &UnpackLimbs<kBlockLimbs>, kUnpackShort, &UnpackPartialBlock);
    fgint_internal::TrimDigits(value.Digits, static_cast<std::int64_t>(n));
    value.Signum = fsPositive;
}

}  // namespace fgint_limbs
