// Internal to the unit: the Montgomery exponentiation on 64-bit limbs behind
// FGIntMontgomeryPowerMod.
//
// A TFGInt keeps base-2^31 digits; the hot loops of Montgomery exponentiation run faster on
// base-2^64 limbs with a 128-bit accumulator (four digit products' worth per multiply), so the
// operands are repacked once at the edges of a power and the result repacked back. Nothing here
// changes a result: every routine computes the same integer the digit form would.
#pragma once

#include <cstddef>
#include <string>

#include "FGInt.h"
#include "FGIntLimbConversion.h"
#include "FGIntLimbKernels.h"

namespace fgint_limbs {

// -a^-1 mod 2^64 for odd a.
Limb NegatedInverse(Limb a);
// -m^-1 mod 2^(64n) for odd m of n limbs, given -m^-1 mod 2^64.
Limbs NegatedInverse(const Limbs& m, Limb negatedInverse);
// out[0, k) := x*y mod 2^(64k) for x, y of k limbs, by rows; out apart from x and y.
void ProductLow(const Limb* x, const Limb* y, std::size_t k, Limb* out);

class MontgomeryContext {
public:
    explicit MontgomeryContext(const TFGInt& modulus);

    bool IsFor(const TFGInt& modulus) const { return modulus.Digits == modulus_.Digits; }
    // result := base^|exponent| mod M, in [0, M), positive and in normal form.
    void Power(const TFGInt& base, const TFGInt& exponent, TFGInt& result) const;
    // x := x^2 mod M, count times, the lowest bit of each new x appended to bits ('0' or '1').
    void SquareChain(TFGInt& x, std::size_t count, std::string& bits) const;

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

// The kernel sets, each faster than the one before where the processor has it.
enum class KernelSet { Portable, Adx, Ifma };

// Whether this build and this processor have the mulx/adcx/adox kernels (BMI2 and ADX).
bool AdxKernelsAvailable();
// Whether this build and this processor have the AVX-512 IFMA kernels (AVX512F and AVX512IFMA,
// the operating system saving the zmm registers).
bool IfmaKernelsAvailable();

// The kernel set of this process, chosen once, at its first power, by the environment variable
// FGINT_KERNELS: "portable" the portable set; "adx" the mulx/adcx/adox set on trust (a processor
// without those instructions stops at the first with an illegal instruction); "ifma" the AVX-512
// set for long moduli (over the mulx/adcx/adox set for short ones) where IfmaKernelsAvailable();
// unset, empty or "auto" the fastest set the processor has. Any other value acts as "auto", with
// one line on stderr.
KernelSet ProcessKernelSet();

// Powers run on no set above `most` even where the process would use a faster one, so that tests
// can hold each set to the same results; KernelSet::Ifma restores the process's choice.
void LimitKernelsForTesting(KernelSet most);
// LimitKernelsForTesting(KernelSet::Portable) with true, KernelSet::Ifma with false.
void UsePortableKernelsForTesting(bool portable);

}  // namespace fgint_limbs
