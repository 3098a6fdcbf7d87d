// Shared test support: building values digit by digit, checking the normal form, and the bridge
// to GMP, which is the oracle of the differential tests.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

#include "FGInt.h"

inline constexpr std::int64_t kDigitMask = 0x7FFFFFFF;  // 2^31 - 1, the largest digit

// A value from its digits, least significant first, stored exactly as given (no trimming).
TFGInt MakeFGInt(std::initializer_list<std::int64_t> digitsLowFirst, TFGIntSign sign = fsPositive);

// The value of a machine integer, in normal form.
TFGInt FGIntOf(std::int64_t value);

// Success when the value is in normal form (count, digit range, top digit, array length).
::testing::AssertionResult IsNormalForm(const TFGInt& value);

// Conversions to and from GMP. FromMpz gives a zero the sign zeroSign.
mpz_class ToMpz(const TFGInt& value);
TFGInt FromMpz(const mpz_class& value, TFGIntSign zeroSign = fsPositive);

// Success when actual is in normal form, has the value expected and a sign that agrees with it;
// a zero result must carry zeroSign.
::testing::AssertionResult HoldsValue(const TFGInt& actual, const mpz_class& expected,
                                      TFGIntSign zeroSign = fsPositive);

// Digits [d1, d2, ...] low first, with the sign, for failure messages.
std::string Describe(const TFGInt& value);

// The seed of a randomised test: FGINT_TEST_SEED from the environment, or the fixed default.
// The seed is printed so that a failure can be replayed.
std::uint64_t TestSeed(std::uint64_t fixedDefault = 20261222);

// Random operands for differential tests: digits drawn at random, or in runs of 0 and of
// 2^31 - 1, or a lone top bit over zeros; counts from 1 to maxDigits; negative when allowed.
class OperandSource {
public:
    explicit OperandSource(std::uint64_t seed) : engine_(seed) {}
    TFGInt Next(int maxDigits, bool allowNegative = true);
    TFGInt NextWithDigits(int digitCount, bool allowNegative = true);
    std::mt19937_64& Engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};
