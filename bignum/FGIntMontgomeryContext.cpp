// Montgomery exponentiation on 64-bit limbs, the unit's side: the per-modulus constants and
// their cache, and the edges of a power (repacked by FGIntLimbConversion.h, the exponent too), over
// the kernels that limbs/ chooses (FGIntKernelSets.h).
//
// R = 2^(64n) for an M of n limbs. The kernels (limbs/FGIntLimbKernels.h) multiply and square in
// Montgomery form; the power is the sliding window of limbs/FGIntWindowPower.h over them.
#include "FGIntMontgomeryContext.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FGIntInternal.h"
#include "FGIntLimbConversion.h"
#include "limbs/FGIntKernelSets.h"
#include "limbs/FGIntLimbKernels.h"

namespace fgint_limbs {

namespace {

// The constants of the AVX-512 kernels for M (c's limbs already set): k the fewest digits of 52
// bits with M < 2^(52k) / 4, -M^-1 mod 2^(52k) from the inverse modulo a whole number of limbs
// above it, and the two powers of the radix modulo M by long division.
void SetDigitConstants(const TFGInt& modulus, MontgomeryConstants& c) {
    DigitConstants& d = c.digits;
    const std::size_t bits = 64 * c.n - static_cast<std::size_t>(std::countl_zero(c.m.back()));
    d.k = (bits + 2 + kDigitBits - 1) / kDigitBits;
    const std::size_t size = DigitValueSize(d.k);
    Limbs m = c.m;
    m.resize((kDigitBits * d.k + 63) / 64, 0);
    const Limbs inverse = NegatedInverse(m, c.mInverse);
    d.m.assign(d.k + 2 * kDigitPad, 0);
    d.mPrime.assign(d.k + 2 * kDigitPad, 0);
    ToDigits(c.m.data(), c.n, d.m.data() + kDigitPad, d.k);
    ToDigits(inverse.data(), inverse.size(), d.mPrime.data() + kDigitPad, d.k);
    TFGInt power, remainder;
    Limbs limbs;
    FGIntPowerOfTwo(static_cast<std::int64_t>(104 * d.k), power);
    FGIntRemainder(power, modulus, remainder);
    ToLimbs(remainder, c.n, limbs);
    d.rSquared.assign(size, 0);
    ToDigits(limbs.data(), c.n, d.rSquared.data(), d.k);
    FGIntPowerOfTwo(static_cast<std::int64_t>(kDigitBits * d.k), power);
    FGIntRemainder(power, modulus, remainder);
    ToLimbs(remainder, c.n, limbs);
    d.one.assign(size, 0);
    ToDigits(limbs.data(), c.n, d.one.data(), d.k);
    d.unit.assign(size, 0);
    d.unit[0] = 1;
    d.twiceM.assign(size, 0);
    for (std::size_t i = 0; i < d.k; ++i)  // 2M < R'/2: k digits
        d.twiceM[i] =
            ((d.m[kDigitPad + i] << 1) & kDigitMask) | (d.m[kDigitPad + i - 1] >> (kDigitBits - 1));
}

}  // namespace

MontgomeryContext::MontgomeryContext(const TFGInt& modulus) : modulus_(modulus) {
    MontgomeryConstants& c = constants_;
    ToLimbs(modulus, 1, c.m);
    c.n = c.m.size();
    c.mInverse = NegatedInverse(c.m[0]);
    c.mPrime = NegatedInverse(c.m, c.mInverse);

    // R^2 mod M by one long division of 2^(128n); then R mod M = REDC(R^2).
    TFGInt power, remainder;
    FGIntPowerOfTwo(static_cast<std::int64_t>(128 * c.n), power);
    FGIntRemainder(power, modulus, remainder);
    ToLimbs(remainder, c.n, c.rSquared);
    c.one.assign(c.n, 0);
    Limbs scratch(c.n);
    PortableLeave(c, c.rSquared.data(), c.one.data(), scratch.data());
    if (IfmaKernelsAvailable() && c.n >= kIfmaLimbs) SetDigitConstants(modulus, c);
}

void MontgomeryContext::ReducedLimbs(const TFGInt& x, Limbs& limbs) const {
    if (x.Signum == fsNegative || FGIntCompareMagnitude(x, modulus_) != foSmaller) {
        TFGInt reduced;
        FGIntRemainder(x, modulus_, reduced);  // Euclidean: a negative x lands in [0, M) too
        ToLimbs(reduced, constants_.n, limbs);
    } else {
        ToLimbs(x, constants_.n, limbs);
    }
}

void MontgomeryContext::Power(const TFGInt& base, const TFGInt& exponent, TFGInt& result) const {
    const std::size_t n = constants_.n;
    thread_local Limbs limbs, exponentLimbs, out,
        work;  // kept from call to call: Miller-Rabin and Fermat make thousands
    ReducedLimbs(base, limbs);
    ToLimbs(exponent, 1, exponentLimbs);
    out.resize(n);
    KernelsFor(n).power(constants_, limbs.data(), exponentLimbs, out.data(), work);
    FromLimbs(out.data(), n, result);
}

void MontgomeryContext::PowerOfTwo(const TFGInt& exponent, TFGInt& result) const {
    const std::size_t n = constants_.n;
    thread_local Limbs exponentLimbs, out, work;
    ToLimbs(exponent, 1, exponentLimbs);
    out.resize(n);
    KernelsFor(n).powerOfTwo(constants_, exponentLimbs, out.data(), work);
    FromLimbs(out.data(), n, result);
}

void MontgomeryContext::SquareChain(TFGInt& x, std::size_t count, std::string& bits) const {
    if (count == 0) return;
    const std::size_t n = constants_.n;
    Limbs limbs, work;
    ReducedLimbs(x, limbs);
    bits.reserve(bits.size() + count);
    KernelsFor(n).squareChain(constants_, limbs.data(), count, bits, work);
    FromLimbs(limbs.data(), n, x);
}

bool MontgomeryContext::StrongLucas(const TFGInt& q, const TFGInt& d, std::size_t s,
                                    const std::function<bool()>& stop, bool& ok) const {
    Limbs qLimbs, dLimbs, work;
    ReducedLimbs(q, qLimbs);
    ToLimbs(d, 1, dLimbs);
    return KernelsFor(constants_.n)
        .strongLucas(constants_, qLimbs.data(), dLimbs, s, stop, ok, work);
}

const MontgomeryContext& CachedMontgomeryContext(const TFGInt& modulus) {
    constexpr std::size_t kEntries = 4;
    thread_local std::array<std::unique_ptr<MontgomeryContext>, kEntries> cache;
    thread_local std::size_t next = 0;
    for (const auto& entry : cache)
        if (entry && entry->IsFor(modulus)) return *entry;
    std::unique_ptr<MontgomeryContext>& slot = cache[next];
    next = (next + 1) % kEntries;
    slot = std::make_unique<MontgomeryContext>(modulus);
    return *slot;
}

}  // namespace fgint_limbs
