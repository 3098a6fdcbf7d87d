/*
 * Converts numbers between TFGInt and GMP's mpz_class and checks TFGInt values against GMP's
 * results. A TFGInt keeps its digit count in Digits[0], then its 31-bit digits from the lowest up,
 * with the sign held apart. CheckValue tests the form before it converts, because ToMpz relies on
 * the stored count. IsStrongProbablePrime works on GMP numbers alone and gives an independent
 * answer on primality.
 */
#include "FGIntGmp.h"

#include <cstddef>
#include <sstream>
#include <vector>

// Stores the digits as given, without normalising, so malformed values can be built too. {5, 1}
// becomes the array 2, 5, 1 and stands for 5 + 2^31.
TFGInt MakeFGInt(std::initializer_list<std::int64_t> digitsLowFirst, TFGIntSign sign) {
    TFGInt value;
    value.Signum = sign;
    value.Digits.push_back(static_cast<std::int64_t>(digitsLowFirst.size()));
    value.Digits.insert(value.Digits.end(), digitsLowFirst);
    return value;
}

// Goes by way of decimal text because long, which mpz_class accepts, is not 64 bits wide on every
// platform.
TFGInt FGIntOf(std::int64_t value) { return FromMpz(mpz_class(std::to_string(value))); }

mpz_class ToMpz(const TFGInt& value) {
    mpz_class result;
    // at() throws if there is no array. The count itself is not compared with the array's size, so
    // it must not promise more digits than are there.
    const std::int64_t n = value.Digits.at(0);
    // Each 64-bit element carries 31 value bits: 33 nail bits.
    mpz_import(result.get_mpz_t(), static_cast<std::size_t>(n), -1, sizeof(std::int64_t), 0, 33,
               value.Digits.data() + 1);
    // The import yields a magnitude without a sign.
    if (value.Signum == fsNegative) result = -result;
    return result;
}

TFGInt FromMpz(const mpz_class& value, TFGIntSign zeroSign) {
    TFGInt result;
    const mpz_class magnitude = abs(value);
    std::size_t count = 0;
    // Bits rounded up to whole digits, plus one spare: 32 bits give (32 + 30) / 31 + 1 = 3
    // elements. Zero counts as one bit, so even then there is a zero digit to copy.
    std::vector<std::int64_t> digits((mpz_sizeinbase(magnitude.get_mpz_t(), 2) + 30) / 31 + 1, 0);
    mpz_export(digits.data(), &count, -1, sizeof(std::int64_t), 0, 33, magnitude.get_mpz_t());
    if (count == 0) count = 1;  // zero exports no word
    result.Digits.assign(1, static_cast<std::int64_t>(count));
    result.Digits.insert(result.Digits.end(), digits.begin(),
                         digits.begin() + static_cast<std::ptrdiff_t>(count));
    // GMP has no signed zero, so the caller chooses the sign for it.
    result.Signum = value < 0 ? fsNegative : value > 0 ? fsPositive : zeroSign;
    return result;
}

// Prints the elements really present beside the stored count, so a mismatch between the two is
// visible. An array without any element gives count -1.
std::string Describe(const TFGInt& value) {
    std::ostringstream out;
    out << (value.Signum == fsNegative ? "-" : "+") << "[";
    for (std::size_t i = 1; i < value.Digits.size(); ++i)
        out << (i > 1 ? ", " : "") << value.Digits[i];
    out << "] (count " << (value.Digits.empty() ? -1 : value.Digits[0]) << ")";
    return out.str();
}

// Returns the first defect found, or an empty result if there is none. The order matters: the
// array must exist before its count is read, and its size must match before the digits are
// indexed.
CheckResult CheckNormalForm(const TFGInt& value) {
    using std::to_string;
    if (value.Digits.empty()) return {"no digit array"};
    const std::int64_t n = value.Digits[0];
    if (n < 1) return {"digit count " + to_string(n)};
    if (static_cast<std::int64_t>(value.Digits.size()) != n + 1)
        return {"array of " + to_string(value.Digits.size()) + " elements for count " +
                to_string(n)};
    for (std::int64_t i = 1; i <= n; ++i)
        if (value.Digits[i] < 0 || value.Digits[i] > kDigitMask)
            return {"digit " + to_string(i) + " is " + to_string(value.Digits[i])};
    // A single zero digit is allowed, as that is how zero is written.
    if (n > 1 && value.Digits[n] == 0) return {"zero top digit in " + Describe(value)};
    if (value.Signum != fsNegative && value.Signum != fsPositive)
        return {"sign " + to_string(int(value.Signum))};
    return {};
}

CheckResult CheckValue(const TFGInt& actual, const mpz_class& expected, TFGIntSign zeroSign) {
    if (CheckResult normal = CheckNormalForm(actual); !normal) return normal;
    const mpz_class got = ToMpz(actual);
    if (got != expected) return {"holds " + got.get_str() + ", expected " + expected.get_str()};
    // The sign is compared separately, since a zero of either sign converts to the same GMP
    // number.
    const TFGIntSign wanted = expected < 0 ? fsNegative : expected > 0 ? fsPositive : zeroSign;
    if (actual.Signum != wanted)
        return {"value " + got.get_str() + " has sign " +
                (actual.Signum == fsNegative ? "negative" : "positive")};
    return {};
}

// Strong probable prime test to base a, for n above 1, with n - 1 = d * 2^s and d odd. For n = 13
// and a = 2, 12 = 3 * 2^2 and 2^3 = 8; that is neither 1 nor 12, but 8 * 8 % 13 = 12, so the
// answer is true.
bool IsStrongProbablePrime(const mpz_class& n, long a) {
    const mpz_class nMinusOne = n - 1;
    const mp_bitcnt_t s = mpz_scan1(nMinusOne.get_mpz_t(), 0);
    mpz_class d;
    mpz_fdiv_q_2exp(d.get_mpz_t(), nMinusOne.get_mpz_t(), s);
    mpz_class z;
    mpz_powm(z.get_mpz_t(), mpz_class(a).get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (z == 1 || z == nMinusOne) return true;
    // At most s - 1 squarings: one more would reach a^(n - 1), which is no longer part of the
    // test.
    for (mp_bitcnt_t j = 1; j < s; ++j) {
        z = z * z % n;
        if (z == nMinusOne) return true;
    }
    return false;
}
