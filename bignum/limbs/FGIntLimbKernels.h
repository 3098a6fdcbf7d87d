// Internal to the unit: what the sets of Montgomery kernels share. The portable set
// (FGIntMontgomeryPortable.cpp) is plain C++ on 64-bit limbs with a 128-bit accumulator; the x86-64
// set (FGIntMontgomeryAdx.cpp) uses mulx, adcx and adox, and the AVX-512 set
// (FGIntMontgomeryIfma.cpp), for long moduli, vpmadd52luq and vpmadd52huq on 52-bit digits; not
// every x86-64 processor has those instructions, so the sets are chosen at run time. Here too the
// limb types and the per-modulus constants, which the layer above (FGIntMontgomeryContext.h) builds
// and hands down.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FGIntLucasChain.h"
#include "FGIntWindowPower.h"

namespace fgint_limbs {

using Limb = std::uint64_t;
using Limbs = std::vector<Limb>;

// What Montgomery multiplication modulo an odd M > 1 of n limbs needs. The radix is R = 2^(64n)
// (not the power of two just above M that FGIntMontgomeryReduce works with; the radix never shows
// outside a power, which leaves Montgomery form at its end).
// Zero digits on each side of a factor that the AVX-512 kernels read in unaligned vectors.
constexpr std::size_t kDigitPad = 16;

// The AVX-512 kernels' digits: 52 bits, what vpmadd52luq / vpmadd52huq multiply.
inline constexpr int kDigitBits = 52;
inline constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;

// The modulus for the AVX-512 kernels: k digits of 52 bits, least significant first, and their
// radix R' = 2^(52k), with M < R'/4. Values of DigitValueSize(k) digits, zero from digit k up;
// k = 0 where those kernels do not run.
struct DigitConstants {
    std::size_t k = 0;
    std::vector<std::uint64_t> m, mPrime;            // M, -M^-1 mod R': k digits, kDigitPad around
    std::vector<std::uint64_t> rSquared, one, unit;  // R'^2 mod M, R' mod M, 1: values
    std::vector<std::uint64_t> twiceM;               // 2M: a value, for the doublings
};

inline constexpr std::size_t DigitValueSize(std::size_t k) { return 8 * ((k + 7) / 8); }

struct MontgomeryConstants {
    std::size_t n = 0;
    Limbs m;            // M
    Limb mInverse = 0;  // -M^-1 mod 2^64
    Limbs mPrime;       // -M^-1 mod R, n limbs: for reductions by whole products
    Limbs rSquared;     // R^2 mod M: a*R^2 / R = a*R brings a into Montgomery form
    Limbs one;          // R mod M, the form of 1
    DigitConstants digits;
};

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

// out := x^e mod M for x < M, all of n = c.n limbs, e the exponent's limbs (least significant
// first); work is storage kept between calls.
using PowerRoutine = void (*)(const MontgomeryConstants& c, const Limb* x, const Limbs& exponent,
                              Limb* out, Limbs& work);
// x := x^2 mod M, count times, for x < M of n limbs, each new x's lowest bit appended to bits.
using SquareChainRoutine = void (*)(const MontgomeryConstants& c, Limb* x, std::size_t count,
                                    std::string& bits, Limbs& work);

// out := 2^e mod M, of n = c.n limbs, e the exponent's limbs (least significant first).
using PowerOfTwoRoutine = void (*)(const MontgomeryConstants& c, const Limbs& exponent, Limb* out,
                                   Limbs& work);

// ok := the strong Lucas test's verdict for M + 1 = 2^s d, d odd (its limbs), with P = 1 and
// Q = q mod M (n limbs, below M); false, ok unset, when stop said yes (FGIntLucasChain.h).
using StrongLucasRoutine = bool (*)(const MontgomeryConstants& c, const Limb* q, const Limbs& d,
                                    std::size_t s, const std::function<bool()>& stop, bool& ok,
                                    Limbs& work);

// What one kernel set offers for one length.
struct Kernels {
    PowerRoutine power;
    SquareChainRoutine squareChain;
    PowerOfTwoRoutine powerOfTwo;
    StrongLucasRoutine strongLucas;
};

// Entry n of the table: the routines over Field<n>, the Montgomery arithmetic unrolled for n
// limbs; entry 0 over Field<0>, the run-time length.
template <template <std::size_t> class Field, std::size_t... kN>
constexpr auto KernelTable(std::index_sequence<kN...>) {
    return std::array<Kernels, sizeof...(kN)>{Kernels{
        [](const MontgomeryConstants& c, const Limb* x, const Limbs& exponent, Limb* out,
           Limbs& work) { fgint_window::WindowPower(Field<kN>{c}, x, exponent, out, work); },
        [](const MontgomeryConstants& c, Limb* x, std::size_t count, std::string& bits,
           Limbs& work) { fgint_window::SquareChain(Field<kN>{c}, x, count, bits, work); },
        [](const MontgomeryConstants& c, const Limbs& exponent, Limb* out, Limbs& work) {
            fgint_window::PowerOfTwo(Field<kN>{c}, exponent, out, work);
        },
        [](const MontgomeryConstants& c, const Limb* q, const Limbs& d, std::size_t s,
           const std::function<bool()>& stop, bool& ok, Limbs& work) {
            return fgint_window::StrongLucas(Field<kN>{c}, q, d, s, stop, ok, work);
        }}...};
}

// The portable kernels for n limbs.
const Kernels& PortableKernels(std::size_t n);
// The mulx/adcx/adox kernels for n limbs, or null on a build for another processor.
const Kernels* AdxKernels(std::size_t n);
// The AVX-512 IFMA kernels (any length, for moduli whose digit constants are set), or null on a
// build for another processor.
const Kernels* IfmaKernels();
// digits[0, count) := the 52-bit digits of limbs[0, n), zero above them.
void ToDigits(const Limb* limbs, std::size_t n, Limb* digits, std::size_t count);
// limbs[0, n) := the number of digits[0, k), which fits.
void FromDigits(const Limb* digits, std::size_t k, Limb* limbs, std::size_t n);
// The longest moduli the lanes below take: 52 kMostLaneDigits - 4 bits.
inline constexpr std::size_t kMostLaneDigits = 320;
// passed[l] := 2^(m_l - 1) = 1 (mod m_l), for count <= 8 odd moduli m_l >= 3 of n limbs each
// (moduli + l n), the longest of `bits` bits and at most 52 kMostLaneDigits - 4, all at once by
// AVX-512 IFMA, one modulus a lane; only where IfmaKernels() is not null and the processor has
// them.
void IfmaFermatBase2Lanes(const Limb* moduli, std::size_t n, std::size_t count, std::size_t bits,
                          bool* passed);
// powers[l] := b_l^(e_l) mod m_l (n limbs, powers + l n) for count <= 8 odd moduli m_l >= 3 of n
// limbs each (moduli + l n), the longest of `bits` bits and at most 52 kMostLaneDigits - 30,
// exponents e_l of at most `bits` bits (exponents + l n) and bases 2 <= b_l < 2^14, all at once
// as IfmaFermatBase2Lanes takes its moduli; only where it may run.
void IfmaSmallBasePowerLanes(const Limb* moduli, const Limb* exponents, const std::uint64_t* bases,
                             std::size_t n, std::size_t count, std::size_t bits, Limb* powers);
// True when the mulx/adcx/adox kernels run: they are the process's kernel set (ProcessKernelSet
// in FGIntKernelSets.h) and UsePortableKernelsForTesting(true) is not in force.
bool ProcessorKernelsChosen();

// out := t / R mod M for t < R (n limbs): out of Montgomery form, portable. out may be t;
// scratch holds n limbs.
void PortableLeave(const MontgomeryConstants& c, const Limb* t, Limb* out, Limb* scratch);

inline bool AtLeast(const Limb* x, const Limb* y, std::size_t n) {
    for (std::size_t j = n; j-- > 0;)
        if (x[j] != y[j]) return x[j] > y[j];
    return true;
}

// z := x - y over n limbs, modulo 2^(64n); returns the borrow. z may be x or y.
inline Limb SubtractRows(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    Limb borrow = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Limb d = x[j] - y[j];
        const Limb out = d - borrow;
        borrow = static_cast<Limb>(x[j] < y[j]) | static_cast<Limb>(d < borrow);
        z[j] = out;
    }
    return borrow;
}

// z := x + y over n limbs, modulo 2^(64n); returns the carry. z may be x or y.
inline Limb AddRows(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    Limb carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Limb s = x[j] + y[j];
        const Limb out = s + carry;
        carry = static_cast<Limb>(s < x[j]) | static_cast<Limb>(out < s);
        z[j] = out;
    }
    return carry;
}

// z[0, n) -= x*y for x of n limbs; returns the borrow out of z.
inline Limb SubtractMultipleRows(Limb* z, const Limb* x, std::size_t n, Limb y) {
    Limb borrow = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Wide t = static_cast<Wide>(x[j]) * y + borrow;
        const auto low = static_cast<Limb>(t);
        borrow = static_cast<Limb>(t >> 64) + static_cast<Limb>(z[j] < low);
        z[j] -= low;
    }
    return borrow;
}

// out[0, n) := x << shift, 0 <= shift < 64; returns the bits shifted out. out may be x.
inline Limb ShiftLeftRows(const Limb* x, std::size_t n, int shift, Limb* out) {
    if (shift == 0) {
        std::copy(x, x + n, out);
        return 0;
    }
    const Limb spill = x[n - 1] >> (64 - shift);
    for (std::size_t j = n - 1; j > 0; --j) out[j] = (x[j] << shift) | (x[j - 1] >> (64 - shift));
    out[0] = x[0] << shift;
    return spill;
}

// out[0, n) := x >> shift for x of n limbs, 0 <= shift < 64. out may be x.
inline void ShiftRightRows(const Limb* x, std::size_t n, int shift, Limb* out) {
    if (shift == 0) {
        std::copy(x, x + n, out);
        return;
    }
    for (std::size_t j = 0; j + 1 < n; ++j) out[j] = (x[j] >> shift) | (x[j + 1] << (64 - shift));
    out[n - 1] = x[n - 1] >> shift;
}

// x := 2x mod M for x < M of c.n limbs: the doubling of the limb kernels' powers of 2.
inline void DoubleModulo(const MontgomeryConstants& c, Limb* x) {
    const Limb carry = AddRows(x, x, x, c.n);
    if (carry != 0 || AtLeast(x, c.m.data(), c.n)) SubtractRows(x, x, c.m.data(), c.n);
}

// z := x - y mod M for x, y < M of c.n limbs. z may be x or y.
inline void SubtractModulo(const MontgomeryConstants& c, const Limb* x, const Limb* y, Limb* z) {
    if (SubtractRows(z, x, y, c.n) != 0) AddRows(z, z, c.m.data(), c.n);
}

// t[0, 2n) := 2t + the squares a[i]^2 at limbs 2i, for t below 2^(128n - 1) and a result below
// 2^(128n): a square from its cross products (each formed once) and its diagonal.
inline void DoubleAndAddSquares(Limb* t, const Limb* a, std::size_t n) {
    Limb shifted = 0;  // the top bit of the limb below, shifted in
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Wide square = static_cast<Wide>(a[i]) * a[i];
        const Limb low = (t[2 * i] << 1) | shifted;
        const Limb high = (t[2 * i + 1] << 1) | (t[2 * i] >> 63);
        shifted = t[2 * i + 1] >> 63;
        const Wide sumLow = static_cast<Wide>(low) + static_cast<Limb>(square) + carry;
        const Wide sumHigh = static_cast<Wide>(high) + static_cast<Limb>(square >> 64) +
                             static_cast<Limb>(sumLow >> 64);
        t[2 * i] = static_cast<Limb>(sumLow);
        t[2 * i + 1] = static_cast<Limb>(sumHigh);
        carry = static_cast<Limb>(sumHigh >> 64);
    }
}

}  // namespace fgint_limbs
