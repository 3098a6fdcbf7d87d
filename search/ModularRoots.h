// Roots of y^e = c modulo a small prime, on machine words: the sieve's table of the residues of Y
// that make R*Y^e + 1 divisible by q.
#pragma once

#include <cstdint>
#include <vector>

// Every y in [0, q) with y^e = c (mod q), ascending. q is an odd prime below 2^32, e >= 1 and
// c < q (else std::domain_error). There are none or gcd(e, q - 1) of them when c != 0, and
// only y = 0 when c = 0.
std::vector<std::uint32_t> PowerResidueRoots(std::uint32_t q, std::uint64_t e, std::uint32_t c);

// a^-1 mod m for gcd(a, m) = 1 and 1 <= a < m < 2^32.
std::uint32_t InverseModSmall(std::uint32_t a, std::uint32_t m);
