// The bridge between FGInt and GMP, the oracle of the tests, the fuzzers and the benchmarks:
// values both ways, values built digit by digit, and the checks of a result's normal form and
// value. No test framework here, so that the fuzzers and the benchmarks link it as it is.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "FGInt.h"

inline constexpr std::int64_t kDigitMask = 0x7FFFFFFF;  // 2^31 - 1, the largest digit

// A value from its digits, least significant first, stored exactly as given (no trimming).
TFGInt MakeFGInt(std::initializer_list<std::int64_t> digitsLowFirst, TFGIntSign sign = fsPositive);

// The value of a machine integer, in normal form.
TFGInt FGIntOf(std::int64_t value);

// Conversions to and from GMP. FromMpz gives a zero the sign zeroSign.
mpz_class ToMpz(const TFGInt& value);
TFGInt FromMpz(const mpz_class& value, TFGIntSign zeroSign = fsPositive);

// Digits [d1, d2, ...] low first, with the sign, for failure messages.
std::string Describe(const TFGInt& value);

// The outcome of a check: true when it holds, else fault says what is wrong.
struct CheckResult {
    std::string fault;
    explicit operator bool() const { return fault.empty(); }
};

// Holds when the value is in normal form (count, digit range, top digit, array length).
CheckResult CheckNormalForm(const TFGInt& value);

// Holds when actual is in normal form, has the value expected and a sign that agrees with it; a
// zero result must carry zeroSign.
CheckResult CheckValue(const TFGInt& actual, const mpz_class& expected,
                       TFGIntSign zeroSign = fsPositive);

// n (odd, >= 3) is a strong probable prime to base a: with n - 1 = 2^s * d, d odd, a^d = 1 or
// a^(2^j * d) = -1 (mod n) for some j < s. GMP's arithmetic, for checking the unit's.
bool IsStrongProbablePrime(const mpz_class& n, long a);
