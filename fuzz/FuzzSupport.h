// What the fuzz targets share: turning the fuzzer's bytes into operands and machine numbers, and
// reporting a finding so that libFuzzer keeps the input (print what went wrong, then abort).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FGInt.h"
#include "FGIntGmp.h"

// Reads the input front to back; once it is used up every read gives zeros, so any input decodes.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte();
    // The next `count` bytes (at most 8) as a little-endian number.
    std::uint64_t Bytes(int count);
    // A number in [low, high]: one selector byte picks either a boundary of the range, a value
    // next to 2^31 or 2^32 (where digit arithmetic changes shape), or an arbitrary value.
    std::int64_t NumberIn(std::int64_t low, std::int64_t high);
    // An operand in normal form of 1 to maxDigits digits, possibly negative (a negative zero
    // included). Two header bytes give the count, the sign and how the digits are drawn: four
    // bytes each, one byte each (a small digit or one next to 2^30 or 2^31), all 2^31 - 1, or one
    // repeated digit. The header may ask for a long operand instead, of up to maxLongDigits
    // digits (when that is more than maxDigits), its count drawn log-uniformly so that shorter
    // ones stay common; and for the digits' bytes to come from a generator seeded by the input,
    // so that a long operand needs no long input.
    TFGInt Operand(int maxDigits, bool allowNegative = true, int maxLongDigits = 0);

private:
    std::int64_t NextDigit(int fill, std::int64_t repeated);
    // A count in [1, maxCount], each bit length about as likely as the next.
    int LogUniformCount(int maxCount);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The operands of the current input, kept to be printed with a finding. Clear at the start of
// every input.
void ClearNotedOperands();
void NoteOperand(const char* name, const TFGInt& value);

// Prints the finding, its context and the noted operands to stderr, then aborts.
[[noreturn]] void ReportFinding(std::string_view context, const std::string& detail);

inline void Require(bool condition, std::string_view context, const std::string& detail = "") {
    if (!condition) ReportFinding(context, detail);
}
inline void Require(const CheckResult& result, std::string_view context) {
    if (!result) ReportFinding(context, result.fault);
}

// Same sign and the very same digit array.
bool Identical(const TFGInt& a, const TFGInt& b);

// The number an array stands for even when it is outside the normal form (a zero top digit, a top
// element of 2^31 or more), without its sign.
mpz_class MagnitudeOfElements(const TFGInt& value);

// Runs `call`, which must throw Error. Returning is a finding; any other exception escapes the
// target, and libFuzzer reports the abort that follows.
template <typename Error, typename Call>
void RequireThrows(Call&& call, std::string_view context) {
    try {
        call();
    } catch (const Error&) {
        return;
    }
    ReportFinding(context, "returned instead of throwing");
}
