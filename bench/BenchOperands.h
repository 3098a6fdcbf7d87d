// Operands of the benchmarks: random values drawn with a fixed seed; FGIntGmp.h gives GMP and
// FGInt the very same values.
#pragma once

#include <gmpxx.h>

#include <string>

#include "FGInt.h"
#include "FGIntGmp.h"

// Random values from GMP's Mersenne Twister, repeatable for a given seed.
class RandomValues {
public:
    explicit RandomValues(unsigned long seed);
    // A value of exactly `bits` bits: uniform below 2^bits with the top bit set.
    mpz_class OfBits(unsigned long bits);
    // A value of exactly `bits` bits with the lowest bit set or cleared.
    mpz_class OddOfBits(unsigned long bits);
    mpz_class EvenOfBits(unsigned long bits);
    // count decimal digits, leading zeros kept, as the bit generator's seeds are drawn.
    std::string DecimalDigits(unsigned long count);
    // A probable prime = 3 (mod 4), grown upwards from a random number of `digits` decimal digits.
    mpz_class BlumPrime(unsigned long digits);

private:
    gmp_randclass state_;
};
