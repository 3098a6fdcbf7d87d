// Internal to the unit: 64-bit limb kernels behind the modular power.
//
// A TFGInt keeps base-2^31 digits; the hot loops of Montgomery exponentiation run faster on
// base-2^64 limbs with a 128-bit accumulator (four digit products' worth per multiply), so the
// operands are repacked once at the edges of a power and the result repacked back. Nothing here
// changes a result: every routine computes the same integer the digit form would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FGInt.h"

namespace fgint_limbs {

using Limb = std::uint64_t;
using Limbs = std::vector<Limb>;

// |value| as limbs, least significant first, at least `minimum` limbs (zero-padded) and at least
// as many as the value needs.
Limbs ToLimbs(const TFGInt& value, std::size_t minimum = 1);
// value := the positive number whose limbs are given, in normal form.
void FromLimbs(const Limb* limbs, std::size_t count, TFGInt& value);

// z[0 .. nx+ny) := x[0 .. nx) * y[0 .. ny); z must not overlap x or y; nx, ny >= 1.
void MultiplyLimbs(Limb* z, const Limb* x, std::size_t nx, const Limb* y, std::size_t ny);
// z[0 .. 2n) := x[0 .. n)^2, each cross product formed once; z must not overlap x; n >= 1.
void SquareLimbs(Limb* z, const Limb* x, std::size_t n);

// What Montgomery multiplication modulo an odd M > 1 of n limbs needs: the radix is
// R = 2^(64n) (not the power of two just above M that FGIntMontgomeryReduce works with; the
// radix never shows outside a power, which leaves the form at its end).
class MontgomeryContext {
public:
    explicit MontgomeryContext(const TFGInt& modulus);

    bool IsFor(const TFGInt& modulus) const { return modulus.Digits == modulus_.Digits; }
    // result := base^|exponent| mod M, in [0, M), positive and in normal form.
    void Power(const TFGInt& base, const TFGInt& exponent, TFGInt& result) const;

private:
    // out := a*b / R mod M for a, b < M; out may be a or b. scratch holds 2n limbs.
    void Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const;
    void Square(const Limb* a, Limb* out, Limb* scratch) const;
    // out := t / R mod M for t[0 .. 2n) < M*R; t is destroyed.
    void Reduce(Limb* t, Limb* out) const;

    TFGInt modulus_;    // M; its digits are the cache key
    std::size_t n_;
    Limbs m_;           // M
    Limb mInverse_;     // -M^-1 mod 2^64
    Limbs rSquared_;    // R^2 mod M: a*R^2 / R = a*R, into Montgomery form
    Limbs one_;         // R mod M, the form of 1
};

// The context of M from a small per-thread cache keyed by M's digits (the bit generator squares
// modulo one N thousands of times, the Fermat bases share P, Miller-Rabin rounds share n).
// M odd and above 1. The reference stays valid until the next call on this thread.
const MontgomeryContext& CachedMontgomeryContext(const TFGInt& modulus);

}  // namespace fgint_limbs
