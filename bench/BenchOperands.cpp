#include "BenchOperands.h"

#include <cstddef>
#include <cstdint>
#include <vector>

mpz_class ToMpz(const TFGInt& value) {
    mpz_class result;
    // Each 64-bit element carries 31 value bits above 33 nail bits.
    mpz_import(result.get_mpz_t(), static_cast<std::size_t>(value.Digits[0]), -1,
               sizeof(std::int64_t), 0, 33, value.Digits.data() + 1);
    if (value.Signum == fsNegative) result = -result;
    return result;
}

TFGInt FromMpz(const mpz_class& value) {
    const mpz_class magnitude = abs(value);
    std::vector<std::int64_t> digits((mpz_sizeinbase(magnitude.get_mpz_t(), 2) + 30) / 31 + 1, 0);
    std::size_t count = 0;
    mpz_export(digits.data(), &count, -1, sizeof(std::int64_t), 0, 33, magnitude.get_mpz_t());
    if (count == 0) count = 1;  // zero exports no word
    TFGInt result;
    result.Signum = value < 0 ? fsNegative : fsPositive;
    result.Digits.assign(1, static_cast<std::int64_t>(count));
    result.Digits.insert(result.Digits.end(), digits.begin(),
                         digits.begin() + static_cast<std::ptrdiff_t>(count));
    return result;
}

RandomValues::RandomValues(unsigned long seed) : state_(gmp_randinit_mt) { state_.seed(seed); }

mpz_class RandomValues::OfBits(unsigned long bits) {
    mpz_class value = state_.get_z_bits(bits);
    mpz_setbit(value.get_mpz_t(), bits - 1);
    return value;
}

mpz_class RandomValues::OddOfBits(unsigned long bits) {
    mpz_class value = OfBits(bits);
    mpz_setbit(value.get_mpz_t(), 0);
    return value;
}

mpz_class RandomValues::EvenOfBits(unsigned long bits) {
    mpz_class value = OfBits(bits);
    mpz_clrbit(value.get_mpz_t(), 0);
    return value;
}

std::string RandomValues::DecimalDigits(unsigned long count) {
    mpz_class bound;
    mpz_ui_pow_ui(bound.get_mpz_t(), 10, count);
    const std::string digits = mpz_class(state_.get_z_range(bound)).get_str();
    return std::string(count - digits.size(), '0') + digits;
}

mpz_class RandomValues::BlumPrime(unsigned long digits) {
    mpz_class prime;
    do {
        mpz_class start(DecimalDigits(digits));
        mpz_nextprime(prime.get_mpz_t(), start.get_mpz_t());
    } while (mpz_fdiv_ui(prime.get_mpz_t(), 4) != 3);
    return prime;
}
