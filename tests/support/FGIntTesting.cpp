#include "FGIntTesting.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

TFGInt MakeFGInt(std::initializer_list<std::int64_t> digitsLowFirst, TFGIntSign sign) {
    TFGInt value;
    value.Signum = sign;
    value.Digits.push_back(static_cast<std::int64_t>(digitsLowFirst.size()));
    value.Digits.insert(value.Digits.end(), digitsLowFirst);
    return value;
}

TFGInt FGIntOf(std::int64_t value) { return FromMpz(mpz_class(std::to_string(value))); }

::testing::AssertionResult IsNormalForm(const TFGInt& value) {
    if (value.Digits.empty()) return ::testing::AssertionFailure() << "no digit array";
    const std::int64_t n = value.Digits[0];
    if (n < 1) return ::testing::AssertionFailure() << "digit count " << n;
    if (static_cast<std::int64_t>(value.Digits.size()) != n + 1)
        return ::testing::AssertionFailure()
               << "array of " << value.Digits.size() << " elements for count " << n;
    for (std::int64_t i = 1; i <= n; ++i)
        if (value.Digits[i] < 0 || value.Digits[i] > kDigitMask)
            return ::testing::AssertionFailure() << "digit " << i << " is " << value.Digits[i];
    if (n > 1 && value.Digits[n] == 0)
        return ::testing::AssertionFailure() << "zero top digit in " << Describe(value);
    if (value.Signum != fsNegative && value.Signum != fsPositive)
        return ::testing::AssertionFailure() << "sign " << int(value.Signum);
    return ::testing::AssertionSuccess();
}

mpz_class ToMpz(const TFGInt& value) {
    mpz_class result;
    const std::int64_t n = value.Digits.at(0);
    // Each 64-bit element carries 31 value bits: 33 nail bits.
    mpz_import(result.get_mpz_t(), static_cast<std::size_t>(n), -1, sizeof(std::int64_t), 0, 33,
               value.Digits.data() + 1);
    if (value.Signum == fsNegative) result = -result;
    return result;
}

TFGInt FromMpz(const mpz_class& value, TFGIntSign zeroSign) {
    TFGInt result;
    const mpz_class magnitude = abs(value);
    std::size_t count = 0;
    std::vector<std::int64_t> digits((mpz_sizeinbase(magnitude.get_mpz_t(), 2) + 30) / 31 + 1, 0);
    mpz_export(digits.data(), &count, -1, sizeof(std::int64_t), 0, 33, magnitude.get_mpz_t());
    if (count == 0) count = 1;  // zero exports no word
    result.Digits.assign(1, static_cast<std::int64_t>(count));
    result.Digits.insert(result.Digits.end(), digits.begin(),
                         digits.begin() + static_cast<long>(count));
    result.Signum = value < 0 ? fsNegative : value > 0 ? fsPositive : zeroSign;
    return result;
}

::testing::AssertionResult HoldsValue(const TFGInt& actual, const mpz_class& expected,
                                      TFGIntSign zeroSign) {
    if (auto normal = IsNormalForm(actual); !normal) return normal;
    const mpz_class got = ToMpz(actual);
    if (got != expected)
        return ::testing::AssertionFailure()
               << "holds " << got.get_str() << ", expected " << expected.get_str();
    const TFGIntSign wanted = expected < 0 ? fsNegative : expected > 0 ? fsPositive : zeroSign;
    if (actual.Signum != wanted)
        return ::testing::AssertionFailure()
               << "value " << got.get_str() << " has sign "
               << (actual.Signum == fsNegative ? "negative" : "positive");
    return ::testing::AssertionSuccess();
}

std::string Describe(const TFGInt& value) {
    std::ostringstream out;
    out << (value.Signum == fsNegative ? "-" : "+") << "[";
    for (std::size_t i = 1; i < value.Digits.size(); ++i)
        out << (i > 1 ? ", " : "") << value.Digits[i];
    out << "] (count " << (value.Digits.empty() ? -1 : value.Digits[0]) << ")";
    return out.str();
}

std::uint64_t TestSeed(std::uint64_t fixedDefault) {
    std::uint64_t seed = fixedDefault;
    if (const char* text = std::getenv("FGINT_TEST_SEED")) seed = std::strtoull(text, nullptr, 10);
    std::cout << "[ seed     ] " << seed << " (set FGINT_TEST_SEED to replay another)\n";
    return seed;
}

TFGInt OperandSource::NextWithDigits(int digitCount, bool allowNegative) {
    std::uniform_int_distribution<std::int64_t> anyDigit(0, kDigitMask);
    std::uniform_int_distribution<int> pattern(0, 3);
    TFGInt value;
    value.Digits.assign(static_cast<std::size_t>(digitCount) + 1, 0);
    value.Digits[0] = digitCount;
    switch (pattern(engine_)) {
    case 0:  // uniformly random digits
        for (int i = 1; i <= digitCount; ++i) value.Digits[i] = anyDigit(engine_);
        break;
    case 1: {  // runs of zeros and of all-ones digits
        std::int64_t run = 0;
        for (int i = 1; i <= digitCount; ++i) {
            if (engine_() % 4 == 0) run = (run == 0) ? kDigitMask : 0;
            value.Digits[i] = (engine_() % 8 == 0) ? anyDigit(engine_) : run;
        }
        break;
    }
    case 2:  // every digit 2^31 - 1
        for (int i = 1; i <= digitCount; ++i) value.Digits[i] = kDigitMask;
        break;
    default:  // a small top digit over zeros and a random low digit
        value.Digits[1] = anyDigit(engine_);
        value.Digits[digitCount] = std::int64_t{1} << (engine_() % 31);
        break;
    }
    if (value.Digits[digitCount] == 0)
        value.Digits[digitCount] = 1 + anyDigit(engine_) % kDigitMask;
    if (digitCount == 1 && engine_() % 16 == 0) value.Digits[1] = 0;  // zero now and then
    value.Signum = (allowNegative && engine_() % 2 == 0) ? fsNegative : fsPositive;
    return value;
}

TFGInt OperandSource::Next(int maxDigits, bool allowNegative) {
    std::uniform_int_distribution<int> count(1, maxDigits);
    return NextWithDigits(count(engine_), allowNegative);
}
