// Pocklington's theorem for P = R*Y^S + 1: if Y is prime, Y^S > sqrt(P) and some a has
//
//     a^(P-1) = 1 (mod P)   and   gcd(a^((P-1)/Y) - 1, P) = 1,
//
// then P is prime. (Every prime factor p of P has a^((P-1)/Y) != 1 (mod p), so the order of a
// modulo p is a multiple of Y^S: p = 1 (mod Y^S), p > sqrt(P).) Y^S > R gives Y^S > sqrt(P), as
// (Y^S)^2 >= (R + 1)*Y^S > P. The witness a lets any other tool re-check the proof.
#pragma once

#include <cstdint>

#include "FGInt.h"

enum TPocklingtonOutcome : std::uint8_t {
    poProven = 0,     // a witness was found
    poComposite = 1,  // a base showed P composite: a^(P-1) != 1, or the gcd is a proper factor
    poNoWitness = 2,  // no base up to kPocklingtonLastBase is a witness
};

// The largest base tried. For a prime P each base fails only with probability 1/Y (when it is a
// Y-th power modulo P), so a prime P runs out of bases practically never; a composite P whose
// every base of this range is a Y-th power modulo it (a Carmichael number can be one) must not
// keep the search going for long.
inline constexpr std::int64_t kPocklingtonLastBase = 1000;

// Tries a = 2, 3, ..., kPocklingtonLastBase in turn. outcome := poProven with witness := the
// first a that is a witness; or poComposite with witness := the a that showed it; or poNoWitness
// (witness := 0). P odd and >= 3, Y >= 2 dividing P - 1; else std::domain_error.
void PocklingtonTest(const TFGInt& P, const TFGInt& Y, TPocklingtonOutcome& outcome,
                     std::int64_t& witness);
