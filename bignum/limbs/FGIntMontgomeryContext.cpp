// Montgomery exponentiation on 64-bit limbs: the per-modulus constants and their cache, the
// edges of a power (repacked by FGIntLimbConversion.h), and the choice of kernels, for the
// Montgomery kernels and for the limb arithmetic of FGIntLimbArithmetic.h alike.
//
// R = 2^(64n) for an M of n limbs. The kernels (FGIntLimbKernels.h) multiply and square in
// Montgomery form; the power is the sliding window of FGIntWindowPower.h over them.
#include "FGIntMontgomeryContext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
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

bool ProcessorHasIfma() {
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 1: ECX bit 27, OSXSAVE (xgetbv works); leaf 7: EBX bit 16 AVX512F, bit 21 AVX512IFMA.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & (1u << 27)) == 0) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0 || (ebx & (1u << 16)) == 0 ||
        (ebx & (1u << 21)) == 0)
        return false;
    unsigned low = 0, high = 0;  // XCR0: bits 1, 2 (SSE, AVX) and 5, 6, 7 (opmask, zmm) saved
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 0xE6u) == 0xE6u;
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
    if (name == "ifma" && IfmaKernelsAvailable()) return KernelSet::Ifma;
    if (!name.empty() && name != "auto") {
        std::fprintf(stderr,
                     "FGINT_KERNELS=%s is not a kernel set of this build and processor (portable, "
                     "adx, ifma or auto); the processor chooses\n",
                     asked);
    }
    if (IfmaKernelsAvailable()) return KernelSet::Ifma;
    return AdxKernelsAvailable() ? KernelSet::Adx : KernelSet::Portable;
}

// Moduli of at least this many limbs take the AVX-512 kernels where they run (measured: below it
// the mulx/adcx/adox rows are faster, at 10 limbs about as fast).
constexpr std::size_t kIfmaLimbs = 11;

std::atomic<KernelSet> testingLimit{KernelSet::Ifma};

KernelSet KernelSetInUse() {
    return std::min(ProcessKernelSet(), testingLimit.load(std::memory_order_relaxed));
}

// The fastest kernels for n limbs that the process runs.
const Kernels& KernelsFor(std::size_t n) {
    const KernelSet set = KernelSetInUse();
    if (set == KernelSet::Ifma && n >= kIfmaLimbs) return *IfmaKernels();
    if (set != KernelSet::Portable)
        if (const Kernels* kernels = AdxKernels(n)) return *kernels;
    return PortableKernels(n);
}

// The constants of the AVX-512 kernels for M (c's limbs already set): k the fewest digits of 52
// bits with M < 2^(52k) / 4, -M^-1 mod 2^(52k) from the inverse modulo a whole number of limbs
// above it, and the two powers of the radix modulo M by long division.
void SetDigitConstants(const TFGInt& modulus, MontgomeryConstants& c) {
    DigitConstants& d = c.digits;
    const std::size_t bits = 64 * c.n - static_cast<std::size_t>(std::countl_zero(c.m.back()));
    d.k = (bits + 2 + 51) / 52;
    const std::size_t size = DigitValueSize(d.k);
    Limbs m = c.m;
    m.resize((52 * d.k + 63) / 64, 0);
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
    FGIntPowerOfTwo(static_cast<std::int64_t>(52 * d.k), power);
    FGIntRemainder(power, modulus, remainder);
    ToLimbs(remainder, c.n, limbs);
    d.one.assign(size, 0);
    ToDigits(limbs.data(), c.n, d.one.data(), d.k);
    d.unit.assign(size, 0);
    d.unit[0] = 1;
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

void LimitKernelsForTesting(KernelSet most) { testingLimit.store(most, std::memory_order_relaxed); }

void UsePortableKernelsForTesting(bool portable) {
    LimitKernelsForTesting(portable ? KernelSet::Portable : KernelSet::Ifma);
}

bool AdxKernelsAvailable() {
    static const bool available = AdxKernels(1) != nullptr && ProcessorHasAdx();
    return available;
}

KernelSet ProcessKernelSet() {
    static const KernelSet chosen = ChooseKernelSet();
    return chosen;
}

bool IfmaKernelsAvailable() {
    static const bool available = IfmaKernels() != nullptr && ProcessorHasIfma();
    return available;
}

bool ProcessorKernelsChosen() { return KernelSetInUse() != KernelSet::Portable; }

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
