#include "FGIntShortProducts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "FGIntInternal.h"
#include "limbs/FGIntThresholds.h"

namespace {

using Word = std::uint64_t;
__extension__ typedef unsigned __int128 Wide;
using fgint_internal::kDigitBits;
using fgint_limbs::kShortProductWords;

constexpr Word kWordMask = (Word{1} << (2 * kDigitBits)) - 1;
constexpr auto kDigitMask = static_cast<Word>(fgint_internal::kDigitMask);

static_assert(kShortProductWords <= 14, "a column's sum must fit the 128-bit accumulator");

std::size_t WordsOf(const TFGInt& value) {
    return (static_cast<std::size_t>(value.Digits[0]) + 1) / 2;
}

// words[0, kW) := the words of |value| (of kW words).
template <std::size_t kW>
void ToWords(const TFGInt& value, Word* words) {
    const auto n = static_cast<std::size_t>(value.Digits[0]);
    const std::int64_t* d = value.Digits.data() + 1;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < kW; ++k)
        words[k] = static_cast<Word>(d[2 * k]) |
                   (2 * k + 1 < n ? static_cast<Word>(d[2 * k + 1]) << kDigitBits : 0);
}

// The columns' running sum: word k of the result out of column k, the rest carried on.
struct Columns {
    Wide sum = 0;
    std::int64_t* digits;

    void Close(std::size_t k) {
        const auto word = static_cast<Word>(sum) & kWordMask;
        sum >>= 2 * kDigitBits;
        digits[2 * k] = static_cast<std::int64_t>(word & kDigitMask);
        digits[2 * k + 1] = static_cast<std::int64_t>(word >> kDigitBits);
    }
};

// c := the 2*kW words the column `add` sums, trimmed, positive.
template <std::size_t kW, class AddColumn>
void Assemble(TFGInt& c, AddColumn add) {
    c.Digits.resize(4 * kW + 1);
    Columns columns{0, c.Digits.data() + 1};
#pragma GCC unroll 32
    for (std::size_t k = 0; k + 1 < 2 * kW; ++k) {
        add(k, columns.sum);
        columns.Close(k);
    }
    columns.Close(2 * kW - 1);
    fgint_internal::TrimDigits(c.Digits, 4 * kW);
    c.Signum = fsPositive;
}

template <std::size_t kW>
void ShortProduct(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    Word x[kW], y[kW];
    ToWords<kW>(a, x);
    ToWords<kW>(b, y);
    Assemble<kW>(c, [&x, &y](std::size_t k, Wide& sum) {
        const std::size_t first = k < kW ? 0 : k + 1 - kW, last = k < kW ? k : kW - 1;
#pragma GCC unroll 16
        for (std::size_t i = first; i <= last; ++i) sum += static_cast<Wide>(x[i]) * y[k - i];
    });
}

// Each cross product W_i*W_j, i < j, once and doubled, by a doubled W_i (63 bits), and the
// squares on the diagonal: a column stays below (w/2)*2^125 + 2^124 + its carry < 2^128.
template <std::size_t kW>
void ShortSquare(const TFGInt& a, TFGInt& c) {
    Word x[kW], doubled[kW];
    ToWords<kW>(a, x);
#pragma GCC unroll 16
    for (std::size_t i = 0; i < kW; ++i) doubled[i] = x[i] << 1;
    Assemble<kW>(c, [&x, &doubled](std::size_t k, Wide& sum) {
        const std::size_t first = k < kW ? 0 : k + 1 - kW;
#pragma GCC unroll 16
        for (std::size_t i = first; i < k - i; ++i) sum += static_cast<Wide>(doubled[i]) * x[k - i];
        if (k % 2 == 0) sum += static_cast<Wide>(x[k / 2]) * x[k / 2];
    });
}

// Entry w - 1: the columns unrolled for operands of w words.
constexpr auto kProducts =
    fgint_internal::UnrolledTable<kShortProductWords>([](auto w) { return &ShortProduct<w>; });
constexpr auto kSquares =
    fgint_internal::UnrolledTable<kShortProductWords>([](auto w) { return &ShortSquare<w>; });

}  // namespace

bool FGIntShortProduct(const TFGInt& a, const TFGInt& b, TFGInt& c) {
    const std::size_t w = WordsOf(a);
    if (w != WordsOf(b) || w > kShortProductWords) return false;
    kProducts[w - 1](a, b, c);
    return true;
}

bool FGIntShortSquare(const TFGInt& a, TFGInt& c) {
    const std::size_t w = WordsOf(a);
    if (w > kShortProductWords) return false;
    kSquares[w - 1](a, c);
    return true;
}
