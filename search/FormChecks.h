// Inputs for which no candidate P = R*Y^S + 1 can ever pass Fermat's test, and the largest P the
// search takes on, found before any candidate is drawn. Y is always a prime above 10000.
#pragma once

#include <cstdint>
#include <string>

#include "FGInt.h"
#include "GenerationRoad.h"

// P may have at most this many bits: far beyond what a search can finish (the five Fermat powers
// alone would take days), yet every P of a practical size is served.
inline constexpr std::int64_t kLargestPBits = std::int64_t{1} << 20;

// An upper bound on the bits of P for bit size n: Y < 2^m with m = max(n, 14) (every Y of a bit
// size up to 14 is 10007), so P < 2^(bits(R) + S*m), and P = R + 1 < 2^(bits(R) + 1) for S = 0.
// kMostBitsUnknown when that bound is 2^62 or more.
inline constexpr std::int64_t kMostBitsUnknown = std::int64_t{1} << 62;
std::int64_t MostBitsOfP(const TFGInt& r, const TFGInt& s, std::int32_t n);

enum class TFormFault {
    None,
    ZeroMultiplier,    // R = 0: every P is 1
    TooLarge,          // P could exceed kLargestPBits
    ConstantPFails,    // S = 0: every P is R + 1, which fails a Fermat base or Baillie-PSW
    SmallPrimeFactor,  // a prime q < 10000 divides every P
    AlgebraicFactor,   // R*y^S + 1 factors as a polynomial in y
};

struct TFormCheck {
    TFormFault Fault = TFormFault::None;
    std::string Reason;    // one clause saying why, for a message; empty when Fault is None
    bool Stopped = false;  // the stop check ended the check before a verdict
};

// The checks in this order: R = 0; the size of P; for S = 0 the Fermat bases of R + 1 and then
// Baillie-PSW (stop is asked before each base and inside Baillie-PSW); for S >= 1 every prime q <
// 10000 with q | R + 1 and (q - 1) | S, which divides R*y^S + 1 for every y prime to q; then the
// algebraic factors, which exist exactly when (Capelli) R = c^t for an odd prime t | S, giving the
// factor c*y^(S/t) + 1, or R = 4*d^4 with 4 | S, giving 2x^2 + 2x + 1 with x = d*y^(S/4) (Sophie
// Germain's identity).
TFormCheck CheckForm(const TFGInt& r, const TFGInt& s, std::int32_t n, const TStopCheck& stop = {});

// The same for the window's road, whose Y is 10007 for every bit size n up to 14: there every P
// is R*10007^S + 1, which must pass the bases and Baillie-PSW as for S = 0.
TFormCheck CheckWindowForm(const TFGInt& r, const TFGInt& s, std::int32_t n,
                           const TStopCheck& stop = {});
