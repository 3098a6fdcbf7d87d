// The odd primes of a range by a segmented sieve of Eratosthenes: segments that stay in the
// second-level cache start as a copy of the odd multiples of 3, 5, 7, 11 and 13 (which repeat
// with the odd numbers' index after their product), the other sieving primes mark their odd
// multiples from p^2 on, each resuming in the next segment where it stopped, and the segment is
// read eight bytes at a time.
#pragma once

#include <cstdint>
#include <vector>

// primes := the odd primes in [low, high), high <= 2^32, given every odd prime up to the square
// root of high (ascending; more do no harm).
void OddPrimesBetween(std::uint64_t low, std::uint64_t high,
                      const std::vector<std::uint32_t>& sievingPrimes,
                      std::vector<std::uint32_t>& primes);

// The odd primes below bound <= 2^32, ascending.
std::vector<std::uint32_t> OddPrimesBelow(std::uint64_t bound);
