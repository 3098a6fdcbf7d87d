// Pocklington's theorem for P = R*Y^S + 1: if Y is prime, Y^S > sqrt(P) and some a has
//
//     a^(P-1) = 1 (mod P)   and   gcd(a^((P-1)/Y) - 1, P) = 1,
//
// then P is prime. (Every prime factor p of P has a^((P-1)/Y) != 1 (mod p), so the order of a
// modulo p is a multiple of Y^S: p = 1 (mod Y^S), p > sqrt(P).) Y^S > R gives Y^S > sqrt(P), as
// (Y^S)^2 >= (R + 1)*Y^S > P. The witness a lets any other tool re-check the proof.
#pragma once

#include <cstdint>
#include <functional>

#include "FGInt.h"

enum class TPocklingtonOutcome {
    Proven,     // a witness was found
    Composite,  // a base showed P composite: a^(P-1) != 1, or the gcd is a proper factor
    NoWitness,  // no base up to kPocklingtonLastBase is a witness
    Stopped,    // the stop check said yes first
};

// The largest base tried. For a prime P each base fails only with probability 1/Y (when it is a
// Y-th power modulo P), so a prime P runs out of bases practically never; a composite P whose
// every base of this range is a Y-th power modulo it (a Carmichael number can be one) must not
// keep the search going for long.
inline constexpr std::int64_t kPocklingtonLastBase = 1000;

// Tries a = 2, 3, ..., kPocklingtonLastBase in turn, asking `stop` before each. outcome :=
// Proven with witness := the first a that is a witness; or Composite with witness := the a that
// showed it; or NoWitness or Stopped with witness := 0. P odd and >= 3, Y >= 2 dividing P - 1;
// else std::domain_error.
void PocklingtonTest(const TFGInt& P, const TFGInt& Y, TPocklingtonOutcome& outcome,
                     std::int64_t& witness, const std::function<bool()>& stop = {});
