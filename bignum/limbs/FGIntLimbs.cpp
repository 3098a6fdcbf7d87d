// Montgomery exponentiation on 64-bit limbs: the per-modulus constants and their cache, the
// edges of a power (repacked by FGIntLimbConversion.h), and the choice of kernels, for the
// Montgomery kernels and for the limb arithmetic of FGIntLimbArithmetic.h alike.
//
// R = 2^(64n) for an M of n limbs. The kernels (FGIntLimbKernels.h) multiply and square in
// Montgomery form; the power is the sliding window of FGIntWindowPower.h over them.
#include "FGIntLimbs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "FGIntInternal.h"
#include "FGIntLimbArithmetic.h"
#include "FGIntLimbConversion.h"
#include "FGIntLimbKernels.h"

namespace fgint_limbs {

namespace {

using fgint_internal::kDigitBits;

bool ProcessorHasAdx() {
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;  // leaf 7: EBX bit 8 is BMI2 (mulx), bit 19 ADX
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & (1u << 8)) != 0 &&
           (ebx & (1u << 19)) != 0;
#else
    return false;
#endif
}

// FGINT_KERNELS=portable keeps a whole process (window, tests, fuzzers) on the portable kernels,
// so that they meet every road and not only the tests that ask for them. FGINT_KERNELS=adx takes
// the mulx/adcx/adox kernels without asking the processor: Valgrind runs those instructions but
// hides them from CPUID, and only so does its memcheck see the kernels' loads and stores.
KernelSet ChooseKernelSet() {
    const char* const asked = std::getenv("FGINT_KERNELS");
    const std::string_view name = asked != nullptr ? asked : "";
    if (name == "portable") return KernelSet::Portable;
    if (name == "adx" && AdxKernels(1) != nullptr) return KernelSet::Adx;
    if (!name.empty() && name != "auto") {
        std::fprintf(stderr,
                     "FGINT_KERNELS=%s is not a kernel set of this build (portable, adx or auto); "
                     "the processor chooses\n",
                     asked);
    }
    return AdxKernelsAvailable() ? KernelSet::Adx : KernelSet::Portable;
}

std::atomic<bool> portableOnly{false};

// The mulx/adcx/adox kernels where the process runs them, else the portable ones.
const Kernels& KernelsFor(std::size_t n) {
    if (ProcessorKernelsChosen())
        if (const Kernels* kernels = AdxKernels(n)) return *kernels;
    return PortableKernels(n);
}

}  // namespace

// a*a = 1 (mod 8) for odd a, and each Newton step x := x*(2 - a*x) doubles the number of correct
// low bits: 3, 6, 12, 24, 48, 96.
Limb NegatedInverse(Limb a) {
    Limb x = a;
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return ~x + 1;
}

void ProductLow(const Limb* x, const Limb* y, std::size_t k, Limb* out) {
    std::fill(out, out + k, 0);
    for (std::size_t i = 0; i < k; ++i) {
        Limb carry = 0;
        for (std::size_t j = 0; i + j < k; ++j) {
            const Wide t = static_cast<Wide>(x[j]) * y[i] + out[i + j] + carry;
            out[i + j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
    }
}

// The Newton step x := x*(2 - m*x) doubles the number of correct limbs of x = m^-1.
Limbs NegatedInverse(const Limbs& m, Limb negatedInverse) {
    const std::size_t n = m.size();
    Limbs x(n, 0), e(n), next(n);
    x[0] = ~negatedInverse + 1;
    for (std::size_t k = 1; k < n;) {
        k = std::min(2 * k, n);
        ProductLow(m.data(), x.data(), k, e.data());  // m*x = 1 (mod 2^(64 k/2))
        Limb carry = 3;                               // 2 - e = ~e + 3 (mod 2^(64k))
        for (std::size_t j = 0; j < k; ++j) {
            e[j] = ~e[j] + carry;
            carry = e[j] < carry ? 1 : 0;
        }
        ProductLow(x.data(), e.data(), k, next.data());
        std::copy(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(k), x.begin());
    }
    Limb carry = 1;  // -x = ~x + 1
    for (Limb& limb : x) {
        limb = ~limb + carry;
        carry = carry != 0 && limb == 0 ? 1 : 0;
    }
    return x;
}

void UsePortableKernelsForTesting(bool portable) {
    portableOnly.store(portable, std::memory_order_relaxed);
}

bool AdxKernelsAvailable() {
    static const bool available = AdxKernels(1) != nullptr && ProcessorHasAdx();
    return available;
}

KernelSet ProcessKernelSet() {
    static const KernelSet chosen = ChooseKernelSet();
    return chosen;
}

bool ProcessorKernelsChosen() {
    return ProcessKernelSet() == KernelSet::Adx && !portableOnly.load(std::memory_order_relaxed);
}

const Arithmetic& ArithmeticInUse() {
    if (ProcessorKernelsChosen())
        if (const Arithmetic* arithmetic = AdxArithmetic()) return *arithmetic;
    return PortableArithmetic();
}

MontgomeryContext::MontgomeryContext(const TFGInt& modulus) : modulus_(modulus) {
    MontgomeryConstants& c = constants_;
    ToLimbs(modulus, 1, c.m);
    c.n = c.m.size();
    c.mInverse = NegatedInverse(c.m[0]);
    c.mPrime = NegatedInverse(c.m, c.mInverse);

    // R^2 mod M by one long division of 2^(128n); then R mod M = REDC(R^2).
    TFGInt power;
    const std::size_t bit = 128 * c.n;
    power.Digits.assign(bit / kDigitBits + 2, 0);
    power.Digits[0] = static_cast<std::int64_t>(bit / kDigitBits + 1);
    power.Digits[bit / kDigitBits + 1] = std::int64_t{1} << (bit % kDigitBits);
    TFGInt remainder;
    FGIntRemainder(power, modulus, remainder);
    ToLimbs(remainder, c.n, c.rSquared);
    c.one.assign(c.n, 0);
    Limbs scratch(c.n);
    PortableLeave(c, c.rSquared.data(), c.one.data(), scratch.data());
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
    thread_local Limbs limbs, out,
        work;  // kept from call to call: Miller-Rabin and Fermat make thousands
    ReducedLimbs(base, limbs);
    out.resize(n);
    KernelsFor(n).power(constants_, limbs.data(), exponent, out.data(), work);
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
