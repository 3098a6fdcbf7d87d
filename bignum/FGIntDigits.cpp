// Digit-level primitives: copy, sign, scaling and short division by a machine integer, and
// shifts by one bit or one whole digit.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FGInt.h"
#include "FGIntInternal.h"

namespace {

using fgint_internal::kDigitMask;
using fgint_internal::TrimDigits;

constexpr std::int64_t kLargestSmall = std::int64_t{1} << 32;  // largest factor and divisor

// z[i] := low 31 bits of x[i]*k + carry, i < n; returns the final carry (< k).
// t < 2^63 for k <= 2^32 since x[i]*k <= (2^31 - 1)*2^32 and carry < 2^32.
std::uint64_t MulVW(std::int64_t* z, const std::int64_t* x, std::int64_t n, std::uint64_t k) {
    std::uint64_t carry = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(x[i]) * k + carry;
        z[i] = static_cast<std::int64_t>(t & kDigitMask);
        carry = t >> 31;
    }
    return carry;
}

// x := x div k over the n digits x[0..n-1] (high first from x[n-1]); returns x mod k.
// r < k <= 2^32, so t = r*2^31 + x[i] < 2^63 and every quotient digit is below 2^31.
std::int64_t DivVW(std::int64_t* x, std::int64_t n, std::int64_t k) {
    std::int64_t r = 0;
    for (std::int64_t i = n - 1; i >= 0; --i) {
        const std::int64_t t = (r << 31) | x[i];
        x[i] = t / k;
        r = t % k;
    }
    return r;
}

// (x[0..n-1]) mod k, the same walk as DivVW without writing the quotient.
std::int64_t RemVW(const std::int64_t* x, std::int64_t n, std::int64_t k) {
    std::int64_t r = 0;
    for (std::int64_t i = n - 1; i >= 0; --i) r = ((r << 31) | x[i]) % k;
    return r;
}

void RequireSmallDivisor(std::int64_t divisor, const char* operation) {
    if (divisor < 1 || divisor > kLargestSmall)
        throw std::domain_error(std::string(operation) + ": divisor " + std::to_string(divisor) +
                                " outside 1..2^32");
}

}  // namespace

void FGIntRelease(TFGInt& value) {
    value.Digits.clear();
    value.Digits.shrink_to_fit();
}

void FGIntDuplicate(const TFGInt& source, TFGInt& destination) {
    if (&source == &destination) return;
    destination.Signum = source.Signum;
    destination.Digits.assign(
        source.Digits.begin(),
        source.Digits.begin() + static_cast<std::ptrdiff_t>(source.Digits[0]) + 1);
}

void FGIntNegate(TFGInt& value) {
    value.Signum = value.Signum == fsNegative ? fsPositive : fsNegative;
}

void FGIntMakePositive(TFGInt& value) { value.Signum = fsPositive; }

void FGIntScaleBy(TFGInt& value, std::int64_t factor) {
    if (factor < 0 || factor > kLargestSmall)
        throw std::domain_error("FGIntScaleBy: factor " + std::to_string(factor) +
                                " outside 0..2^32");
    std::int64_t n = value.Digits[0];
    value.Digits.resize(static_cast<std::size_t>(n) + 2, 0);
    const std::uint64_t carry = MulVW(value.Digits.data() + 1, value.Digits.data() + 1, n,
                                      static_cast<std::uint64_t>(factor));
    if (carry != 0) {
        ++n;
        value.Digits[n] = static_cast<std::int64_t>(carry);  // whole, unmasked: below the factor
    } else {
        value.Digits.resize(static_cast<std::size_t>(n) + 1);
    }
    value.Digits[0] = n;
}

void FGIntDivideBySmall(TFGInt& value, std::int64_t divisor, std::int64_t& remainder) {
    RequireSmallDivisor(divisor, "FGIntDivideBySmall");
    remainder = DivVW(value.Digits.data() + 1, value.Digits[0], divisor);
    TrimDigits(value.Digits, value.Digits[0]);
}

void FGIntRemainderBySmall(const TFGInt& value, std::int64_t divisor, std::int64_t& remainder) {
    RequireSmallDivisor(divisor, "FGIntRemainderBySmall");
    remainder = RemVW(value.Digits.data() + 1, value.Digits[0], divisor);
}

void FGIntHalve(TFGInt& value) {
    const std::int64_t n = value.Digits[0];
    std::int64_t carry = 0;  // the bit leaving digit i becomes bit 30 of digit i - 1
    for (std::int64_t i = n; i >= 1; --i) {
        const std::int64_t low = value.Digits[i] & 1;
        value.Digits[i] = (value.Digits[i] >> 1) | carry;
        carry = low << 30;
    }
    // A one-bit shift can empty the top digit only.
    if (n > 1 && value.Digits[n] == 0) {
        value.Digits.resize(static_cast<std::size_t>(n));
        value.Digits[0] = n - 1;
    }
}

void FGIntDropLowDigit(TFGInt& value) {
    const std::int64_t n = value.Digits[0];
    if (n <= 1) {
        value.Digits[1] = 0;
        return;
    }
    value.Digits.erase(value.Digits.begin());  // old Digits[2] becomes Digits[1]
    value.Digits[0] = n - 1;
}

void FGIntPushLowDigit(TFGInt& value) {
    const std::int64_t n = value.Digits[0];
    value.Digits.insert(value.Digits.begin() + 1, 0);
    value.Digits[0] = n + 1;
}
