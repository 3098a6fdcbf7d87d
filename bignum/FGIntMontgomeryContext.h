// Internal to the unit: the Montgomery exponentiation on 64-bit limbs behind
// FGIntMontgomeryPowerMod.
//
// A TFGInt keeps base-2^31 digits; the hot loops of Montgomery exponentiation run faster on
// base-2^64 limbs with a 128-bit accumulator (four digit products' worth per multiply), so the
// operands are repacked once at the edges of a power and the result repacked back. Nothing here
// changes a result: every routine computes the same integer the digit form would.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "FGInt.h"
#include "FGIntLimbConversion.h"
#include "limbs/FGIntLimbKernels.h"

namespace fgint_limbs {

class MontgomeryContext {
public:
    explicit MontgomeryContext(const TFGInt& modulus);

    bool IsFor(const TFGInt& modulus) const { return modulus.Digits == modulus_.Digits; }
    // result := base^|exponent| mod M, in [0, M), positive and in normal form.
    void Power(const TFGInt& base, const TFGInt& exponent, TFGInt& result) const;
    // result := 2^|exponent| mod M, in [0, M): squares and doublings, no products.
    void PowerOfTwo(const TFGInt& exponent, TFGInt& result) const;
    // x := x^2 mod M, count times, the lowest bit of each new x appended to bits ('0' or '1').
    void SquareChain(TFGInt& x, std::size_t count, std::string& bits) const;
    // ok := M passes the strong Lucas test of P = 1 and Q = q (any integer), for M + 1 = 2^s d
    // with d odd; false, ok unset, when `stop` said yes (asked every 64 bits of d).
    bool StrongLucas(const TFGInt& q, const TFGInt& d, std::size_t s,
                     const std::function<bool()>& stop, bool& ok) const;

private:
    // x reduced into [0, M) as limbs: x itself or its remainder.
    void ReducedLimbs(const TFGInt& x, Limbs& limbs) const;

    TFGInt modulus_;  // M; its digits are the cache key
    MontgomeryConstants constants_;
};

// The context of M from a small per-thread cache keyed by M's digits (the bit generator squares
// modulo one N thousands of times, the Fermat bases share P, Miller-Rabin rounds share n).
// M odd and above 1. The reference stays valid until the next call on this thread.
const MontgomeryContext& CachedMontgomeryContext(const TFGInt& modulus);

}  // namespace fgint_limbs
