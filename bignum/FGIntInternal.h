// Internal to the unit: small helpers that several of its files share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FGInt.h"
#include "IntegerText.h"

namespace fgint_internal {

// The digit base B = 2^31 of a TFGInt.
constexpr int kDigitBits = 31;
constexpr std::int64_t kDigitBase = std::int64_t{1} << kDigitBits;
constexpr std::int64_t kDigitMask = kDigitBase - 1;

// {entry(1), ..., entry(kCount)}, each index an integral constant: a table of the instances of
// code unrolled for each length, by length - 1.
template <std::size_t kCount, class Entry>
constexpr auto UnrolledTable(Entry entry) {
    return [&entry]<std::size_t... kI>(std::index_sequence<kI...>) {
        return std::array{entry(std::integral_constant<std::size_t, kI + 1>{})...};
    }
    (std::make_index_sequence<kCount>());
}

// digits := [n, d_1 .. d_n] for the digits d_1 .. d_count it holds, n being count less the zero
// top digits (never below 1), and no element after d_n: the normal form's count and length.
inline void TrimDigits(std::vector<std::int64_t>& digits, std::int64_t count) {
    while (count > 1 && digits[static_cast<std::size_t>(count)] == 0) --count;
    digits.resize(static_cast<std::size_t>(count) + 1);
    digits[0] = count;
}

// A small constant, made from its decimal text as the unit makes all of them.
inline TFGInt Constant(const std::string& decimalText) {
    TFGInt value;
    FGIntFromDecimalText(decimalText, value);
    return value;
}
inline TFGInt Constant(std::int64_t value) { return Constant(IntToStr(value)); }

// c := |a|*|b| and c := a^2, positive, on 64-bit limbs whatever the lengths: the road of
// FGIntProduct and FGIntSquareOf past their short products (and the benchmark of the thresholds
// times the two against each other).
void ProductOnLimbs(const TFGInt& a, const TFGInt& b, TFGInt& c);
void SquareOnLimbs(const TFGInt& a, TFGInt& c);

// Throws std::domain_error naming the operation when the divisor m is zero.
void RejectZeroDivisor(const TFGInt& m, const char* operation);

// Gives the magnitudes' quotient q (when given) and remainder r the signs of Euclidean division
// of a dividend of the given sign by m; both forms of division end with it.
void ApplyEuclideanSigns(TFGIntSign dividendSign, const TFGInt& m, TFGInt* q, TFGInt& r);

}  // namespace fgint_internal
