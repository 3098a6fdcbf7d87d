// Internal to the unit: which kernel set runs (the processor's, the environment's and the tests'
// say), and the inverses modulo powers of 2^64 that the per-modulus constants need. Limbs only.
#pragma once

#include <cstddef>

#include "FGIntLimbKernels.h"

namespace fgint_limbs {

// -a^-1 mod 2^64 for odd a.
Limb NegatedInverse(Limb a);
// -m^-1 mod 2^(64n) for odd m of n limbs, given -m^-1 mod 2^64.
Limbs NegatedInverse(const Limbs& m, Limb negatedInverse);
// out[0, k) := x*y mod 2^(64k) for x, y of k limbs, by rows; out apart from x and y.
void ProductLow(const Limb* x, const Limb* y, std::size_t k, Limb* out);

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

// Moduli of at least this many limbs take the AVX-512 kernels where they run (measured: below it
// the mulx/adcx/adox rows are faster, at 10 limbs about as fast).
inline constexpr std::size_t kIfmaLimbs = 11;

// True when the AVX-512 IFMA kernels run: they are the process's kernel set and no testing limit
// holds them back (the long products' transforms take their lanes then).
bool IfmaKernelsChosen();

// The fastest kernels for n limbs that the process runs.
const Kernels& KernelsFor(std::size_t n);

// Moduli of up to this many bits (16636, past the window's longest Y) take Fermat's test eight at
// once where the AVX-512 kernels run (FermatBase2Lanes).
inline constexpr std::size_t kMostLaneBits = kDigitBits * kMostLaneDigits - 4;
// passed[l] := 2^(m_l - 1) = 1 (mod m_l) for count <= 8 odd moduli m_l >= 3 of n limbs each
// (moduli + l n), the longest of `bits` bits, when the AVX-512 kernels run, bits <= kMostLaneBits
// and the moduli are enough to make the lanes pay (from two to eight, by length); else false,
// with nothing written.
bool FermatBase2Lanes(const Limb* moduli, std::size_t n, std::size_t count, std::size_t bits,
                      bool* passed);

// The longest moduli the lanes take for powers of small bases (16610 bits).
inline constexpr std::size_t kMostSmallBaseLaneBits = kDigitBits * kMostLaneDigits - 30;
// powers[l] := b_l^(e_l) mod m_l as IfmaSmallBasePowerLanes has them, under the conditions of
// FermatBase2Lanes with bits <= kMostSmallBaseLaneBits; else false, with nothing written.
bool SmallBasePowerLanes(const Limb* moduli, const Limb* exponents, const std::uint64_t* bases,
                         std::size_t n, std::size_t count, std::size_t bits, Limb* powers);

}  // namespace fgint_limbs
