// Stronger verdicts than the unit's random-base Miller-Rabin: a strong probable-prime test to a
// fixed base, the strong Lucas test with Selfridge's parameters, Baillie-PSW, and a test that is
// exact below 2^64, beside the unit's Miller-Rabin; like it, they are variable-time.
//
// Each takes a non-negative n (a negative one: std::domain_error) and writes its verdict to ok;
// none touches the program-wide random generator.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FGInt.h"

// ok := n is a strong probable prime to base a: with n - 1 = 2^s * d, d odd, a^d = 1 or
// a^(2^j * d) = -1 (mod n) for some 0 <= j < s (so never when n divides a). n odd and >= 3,
// a >= 2; else std::domain_error.
void StrongProbablePrimeTest(const TFGInt& n, std::int64_t a, bool& ok);
// The same test in two halves, for callers that form a^d themselves (as SmallBasePowers does for
// several at once): s with n - 1 = 2^s * d and d odd, for odd n >= 3; then whether z = a^d mod n
// makes n a strong probable prime to base a.
std::int64_t OddPartOfNMinusOne(const TFGInt& n, TFGInt& d);
bool StrongProbablePrimeFromPower(const TFGInt& n, const TFGInt& z);

// ok := n is a strong Lucas probable prime with Selfridge's parameters (method A): D is the first
// of 5, -7, 9, -11, 13, ... with Jacobi symbol (D/n) = -1, P = 1, Q = (1 - D)/4, and with
// n + 1 = 2^s * d, d odd, U_d = 0 or V_(2^r * d) = 0 (mod n) for some 0 <= r < s.
// 2 is prime; 0, 1, other even values and perfect squares are not.
void StrongLucasTest(const TFGInt& n, bool& ok);
// The same, asking `stop` every 64 steps of the Lucas chain (a test takes 0.4 s at 16384 bits):
// true with the verdict in ok, or false as soon as `stop` says yes, ok then unwritten.
bool StrongLucasTest(const TFGInt& n, bool& ok, const std::function<bool()>& stop);

// ok[i] := n[i] is a Fermat probable prime to base 2, 2^(n[i] - 1) = 1 (mod n[i]), for odd n[i] >=
// 3 (else std::domain_error, ok unwritten). A sieve's filter: every prime passes, few composites
// do. Up to eight at a time where the processor has AVX-512 IFMA and they have at most 16636 bits
// (neighbours in n within 64 bits of one length, and enough of them to pay), one at a time by
// FGIntPowerMod otherwise, with the same answers.
void FermatBase2Tests(const std::vector<TFGInt>& n, std::vector<bool>& ok);

// powers[i] := bases[i]^exponents[i] mod n[i] for odd n[i] >= 3, 2 <= bases[i] < 2^14 and
// 0 <= exponents[i] < n[i] (else std::domain_error, powers unwritten): the first powers of
// Miller-Rabin rounds and Fermat tests to small bases, grouped into the lanes as
// FermatBase2Tests groups its numbers, one at a time by FGIntMontgomeryPowerMod otherwise.
void SmallBasePowers(const std::vector<TFGInt>& n, const std::vector<std::int64_t>& bases,
                     const std::vector<TFGInt>& exponents, std::vector<TFGInt>& powers);

// ok := n passes Baillie-PSW: no factor among the primes below 100 (or n is one of them), a strong
// probable prime to base 2, and a strong Lucas probable prime. No composite is known to pass.
void BailliePSWTest(const TFGInt& n, bool& ok);
// The same, asking `stop` before the Lucas test and inside it, as StrongLucasTest does.
bool BailliePSWTest(const TFGInt& n, bool& ok, const std::function<bool()>& stop);

// ok := n is prime, exactly, for n < 2^64 (std::domain_error above): strong probable-prime tests
// to the first twelve primes as bases.
void PrimeBelow2To64Test(const TFGInt& n, bool& ok);

// Whether n < 2^64 (magnitude), the range of PrimeBelow2To64Test.
bool IsBelow2To64(const TFGInt& n);
