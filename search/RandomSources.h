// The random sources of a generation run: clock-seeded decimal digits, the Blum modulus built at
// start, and the Blum-Blum-Shub bit generator over it. Qt-free.
#pragma once

#include <cstdint>
#include <string>

// Decimal text of the Blum modulus N = p*q; empty until set (by the main window's creation, or by
// the command line before its search).
extern std::string BlumModulusText;

// count random decimal digits (leading zeros kept), reseeding the shared generator from the clock
// first. The empty text for count <= 0.
std::string RandomDecimalDigits(std::int32_t count);

// Decimal text of N = p*q, p and q probable primes = 3 (mod 4), each grown from 50 random digits.
std::string CreateBlumModulus();

// Decimal text of the (n - 1)-bit number b1 b2 ... b(n-1) (b1 most significant), where
// x0 = seed^2 mod N, x_i = x_(i-1)^2 mod N and b_i is the lowest bit of x_i. "0" for n < 2.
std::string BlumBlumShubNumber(const std::string& seed, std::int32_t n);
