/*
 * Draws all operands from one generator state seeded at construction, so values repeat only when
 * the same calls come in the same order with the same sizes.
 */
#include "BenchOperands.h"

RandomValues::RandomValues(unsigned long seed) : state_(gmp_randinit_mt) { state_.seed(seed); }

mpz_class RandomValues::OfBits(unsigned long bits) {
    mpz_class value = state_.get_z_bits(bits);
    // Needs bits >= 1; for 8, a draw of 5 becomes 133.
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
    // A draw of 42 with count 5 gives "00042".
    return std::string(count - digits.size(), '0') + digits;
}

mpz_class RandomValues::BlumPrime(unsigned long digits) {
    mpz_class prime;
    // A prime that is 1 (mod 4) is dropped and a fresh start drawn.
    do {
        mpz_class start(DecimalDigits(digits));
        mpz_nextprime(prime.get_mpz_t(), start.get_mpz_t());
    } while (mpz_fdiv_ui(prime.get_mpz_t(), 4) != 3);
    return prime;
}
