// The choice of kernel sets (the processor's, the environment's and the tests' say), for the
// Montgomery kernels and for the limb arithmetic of FGIntLimbArithmetic.h alike; and the inverses
// modulo powers of 2^64 that the per-modulus constants need.
#include "FGIntKernelSets.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "FGIntLimbArithmetic.h"
#include "FGIntLimbKernels.h"

namespace fgint_limbs {

namespace {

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

std::atomic<KernelSet> testingLimit{KernelSet::Ifma};

KernelSet KernelSetInUse() {
    return std::min(ProcessKernelSet(), testingLimit.load(std::memory_order_relaxed));
}

}  // namespace

const Kernels& KernelsFor(std::size_t n) {
    const KernelSet set = KernelSetInUse();
    if (set == KernelSet::Ifma && n >= kIfmaLimbs) return *IfmaKernels();
    if (set != KernelSet::Portable)
        if (const Kernels* kernels = AdxKernels(n)) return *kernels;
    return PortableKernels(n);
}

namespace {

// The fewest moduli for which the eight lanes cost less than a power of 2 each on its own. A group
// of eight, measured in times one such power: 1.3-3.8 up to 192 bits (where one limb or two take
// the power quickly), 1.4-1.7 at 256 bits, 1.3 at 512, 1.6 at 768, 2.2 at 1024, 3.1 at 1280, 3.9
// at 1452 (the last length squared column by column) and 3.7-3.9 to 1792, 4.3-4.5 at 2048,
// 4.9-5.1 at 2304 and 2560, 5.4-5.6 from 2816 to 3584, 6.3-6.4 at 4096 and 5120, 6.9 at 6144,
// 7.1-7.5 from 8192 to 16384.
std::size_t FewestLaneModuli(std::size_t bits) {
    return bits <= 192    ? 4
           : bits <= 768  ? 2
           : bits <= 1024 ? 3
           : bits <= 1792 ? 4
           : bits <= 2048 ? 5
           : bits <= 3584 ? 6
           : bits <= 5120 ? 7
                          : 8;
}

// Whether count moduli of up to `bits` bits take the lanes: the AVX-512 kernels run, the lanes
// reach that length (`most`) and the moduli are enough to pay.
bool LanesTake(std::size_t count, std::size_t bits, std::size_t most) {
    return KernelSetInUse() == KernelSet::Ifma && bits <= most && count >= FewestLaneModuli(bits);
}

}  // namespace

bool FermatBase2Lanes(const Limb* moduli, std::size_t n, std::size_t count, std::size_t bits,
                      bool* passed) {
    if (!LanesTake(count, bits, kMostLaneBits)) return false;
    IfmaFermatBase2Lanes(moduli, n, count, bits, passed);
    return true;
}

bool SmallBasePowerLanes(const Limb* moduli, const Limb* exponents, const std::uint64_t* bases,
                         std::size_t n, std::size_t count, std::size_t bits, Limb* powers) {
    if (!LanesTake(count, bits, kMostSmallBaseLaneBits)) return false;
    IfmaSmallBasePowerLanes(moduli, exponents, bases, n, count, bits, powers);
    return true;
}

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

bool IfmaKernelsChosen() { return KernelSetInUse() == KernelSet::Ifma; }

const Arithmetic& ArithmeticInUse() {
    if (ProcessorKernelsChosen())
        if (const Arithmetic* arithmetic = AdxArithmetic()) return *arithmetic;
    return PortableArithmetic();
}

}  // namespace fgint_limbs
