// Montgomery kernels on 64-bit limbs for x86-64 processors with BMI2 and ADX.
//
// The work is done in rows (operand scanning): t += a*b for a row a of limbs and one limb b.
// mulx forms each limb product without touching the flags, so the row runs two carry chains at
// once: adcx (carry flag) adds the limbs of t, adox (overflow flag) adds the high half of the
// previous product. A product or square is formed whole, then reduced separately (one row of
// q*M per limb, q = t[i] * (-M^-1 mod 2^64) clearing limb i), then one conditional subtraction
// of M lands the result in [0, M).
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "FGIntLimbKernels.h"
#include "FGIntWindowPower.h"

namespace fgint_limbs {

#if defined(__x86_64__)

namespace {

constexpr std::size_t kLongestFixed = 16;  // limbs: moduli up to 1024 bits get unrolled rows

// t[0, n) += a[0, n) * b; returns the carry out, the limb above t[n - 1]. n >= 1. The carry fits
// in a limb: t + a*b < 2^(64n) + (2^(64n) - 1)(2^64 - 1) < 2^(64(n + 1)).
//
// Each step adds a[j]*b's low half and t[j] to the high half of the step before; the register
// holding that high half alternates between two. A fixed length kN is unrolled by the assembler
// (.rept; .Lj counts the limbs). Otherwise the loop takes two steps a pass, counting a negative
// index up to 0 with lea and jrcxz, which leave both carry flags alone; an odd n enters at the
// second step.
template <std::size_t kN>
inline Limb AddMulRow(Limb* t, const Limb* a, std::size_t n, Limb b) {
    Limb low, high0, high1;
    if constexpr (kN != 0) {
        asm(".if %c[n] & 1\n\t"
            "xor %k[h0], %k[h0]\n\t"  // clears CF and OF
            "mulx (%[a]), %[lo], %[h1]\n\t"
            "adcx (%[t]), %[lo]\n\t"
            "mov %[lo], (%[t])\n\t"
            ".set .Lj, 1\n\t"
            ".else\n\t"
            "xor %k[h1], %k[h1]\n\t"
            ".set .Lj, 0\n\t"
            ".endif\n\t"
            ".rept %c[n] / 2\n\t"
            "mulx 8*.Lj(%[a]), %[lo], %[h0]\n\t"
            "adcx 8*.Lj(%[t]), %[lo]\n\t"
            "adox %[h1], %[lo]\n\t"
            "mov %[lo], 8*.Lj(%[t])\n\t"
            "mulx 8*.Lj+8(%[a]), %[lo], %[h1]\n\t"
            "adcx 8*.Lj+8(%[t]), %[lo]\n\t"
            "adox %[h0], %[lo]\n\t"
            "mov %[lo], 8*.Lj+8(%[t])\n\t"
            ".set .Lj, .Lj + 2\n\t"
            ".endr\n\t"
            "mov $0, %k[lo]\n\t"
            "adcx %[lo], %[h1]\n\t"
            "adox %[lo], %[h1]"
            : [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), "+m"(*(Limb(*)[kN])t)
            : [t] "r"(t), [a] "r"(a), "d"(b), "m"(*(const Limb(*)[kN])a), [n] "i"(kN)
            : "cc");
    } else {
        Limb index = ~static_cast<Limb>(n) + 1;  // -n
        asm("test $1, %k[i]\n\t"
            "jnz 3f\n\t"
            "xor %k[h1], %k[h1]\n\t"  // clears CF and OF
            "jmp 1f\n"
            "3:\n\t"
            "xor %k[h0], %k[h0]\n\t"
            "lea -1(%[i]), %[i]\n\t"
            "jmp 4f\n"
            "1:\n\t"
            "mulx (%[a],%[i],8), %[lo], %[h0]\n\t"
            "adcx (%[t],%[i],8), %[lo]\n\t"
            "adox %[h1], %[lo]\n\t"
            "mov %[lo], (%[t],%[i],8)\n"
            "4:\n\t"
            "mulx 8(%[a],%[i],8), %[lo], %[h1]\n\t"
            "adcx 8(%[t],%[i],8), %[lo]\n\t"
            "adox %[h0], %[lo]\n\t"
            "mov %[lo], 8(%[t],%[i],8)\n\t"
            "lea 2(%[i]), %[i]\n\t"
            "jrcxz 2f\n\t"
            "jmp 1b\n"
            "2:\n\t"
            "mov $0, %k[lo]\n\t"
            "adcx %[lo], %[h1]\n\t"
            "adox %[lo], %[h1]"
            : [i] "+c"(index), [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), "+m"(*(Limb(*)[])t)
            : [t] "r"(t + n), [a] "r"(a + n), "d"(b), "m"(*(const Limb(*)[])a)
            : "cc");
    }
    return high1;
}

template <std::size_t kN>
constexpr std::size_t Length(std::size_t n) {
    return kN != 0 ? kN : n;
}

// t[0, 2n) := a*b for a, b of n limbs.
template <std::size_t kN>
inline void Product(const Limb* a, const Limb* b, std::size_t n, Limb* t) {
    std::fill(t, t + n, 0);
    for (std::size_t i = 0; i < n; ++i) t[i + n] = AddMulRow<kN>(t + i, a, n, b[i]);
}

// t[0, 2n) := a^2 for a of n limbs: the products a[i]*a[j], i < j, once (row i is a[i+1, n)
// times a[i], n - 1 - i limbs, added at limb 2i + 1), doubled, and the squares a[i]^2 added on
// the diagonal.
template <std::size_t kN>
inline void Square(const Limb* a, std::size_t n, Limb* t) {
    std::fill(t, t + 2 * n, 0);
    if constexpr (kN != 0) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((t[I + kN] = AddMulRow<kN - 1 - I>(t + 2 * I + 1, a + I + 1, kN - 1 - I, a[I])), ...);
        }(std::make_index_sequence<kN - 1>{});
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i) t[i + n] = AddMulRow<0>(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    Limb shifted = 0;  // the top bit of the limb below, shifted in
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Wide square = static_cast<Wide>(a[i]) * a[i];
        const Limb low = (t[2 * i] << 1) | shifted;
        const Limb high = (t[2 * i + 1] << 1) | (t[2 * i] >> 63);
        shifted = t[2 * i + 1] >> 63;
        const Wide sumLow = static_cast<Wide>(low) + static_cast<Limb>(square) + carry;
        const Wide sumHigh =
            static_cast<Wide>(high) + static_cast<Limb>(square >> 64) + static_cast<Limb>(sumLow >> 64);
        t[2 * i] = static_cast<Limb>(sumLow);
        t[2 * i + 1] = static_cast<Limb>(sumHigh);
        carry = static_cast<Limb>(sumHigh >> 64);
    }
}

// out := t / R mod M for t < M*R of 2n limbs; t is consumed. Row i adds q*M at limb i and leaves
// limb i zero; its carry belongs at limb i + n, which later rows may still add to, so it is kept
// in limb i instead and the carries are added to the top half at the end. The sum is
// (t + Q*M) / R < 2M, so its carry out is at most one bit.
template <std::size_t kN>
inline void Reduce(const MontgomeryConstants& c, Limb* t, Limb* out) {
    const std::size_t n = Length<kN>(c.n);
    const Limb* m = c.m.data();
    for (std::size_t i = 0; i < n; ++i) t[i] = AddMulRow<kN>(t + i, m, n, t[i] * c.mInverse);
    const Limb carry = AddRows(out, t + n, t, n);
    if (carry != 0 || AtLeast(out, m, n)) SubtractRows(out, out, m, n);
}

// The row kernels of one fixed length (or kN = 0, the run-time length) as the arithmetic of
// WindowPower; scratch holds the whole product.
template <std::size_t kN>
struct AdxField {
    const MontgomeryConstants& c;

    std::size_t Size() const { return c.n; }
    std::size_t ScratchSize() const { return 2 * c.n; }
    const Limb* RSquared() const { return c.rSquared.data(); }
    const Limb* One() const { return c.one.data(); }
    void Multiply(const Limb* a, const Limb* b, Limb* out, Limb* scratch) const {
        Product<kN>(a, b, Length<kN>(c.n), scratch);
        Reduce<kN>(c, scratch, out);
    }
    void Square(const Limb* a, Limb* out, Limb* scratch) const {
        fgint_limbs::Square<kN>(a, Length<kN>(c.n), scratch);
        Reduce<kN>(c, scratch, out);
    }
    void Leave(const Limb* a, Limb* out, Limb* scratch) const {
        const std::size_t n = Length<kN>(c.n);
        std::copy(a, a + n, scratch);
        std::fill(scratch + n, scratch + 2 * n, 0);
        Reduce<kN>(c, scratch, out);
    }
};

template <std::size_t kN>
void Power(const MontgomeryConstants& c, const Limb* x, const TFGInt& exponent, Limb* out, Limbs& work) {
    fgint_window::WindowPower(AdxField<kN>{c}, x, exponent, out, work);
}

template <std::size_t... kN>
constexpr std::array<PowerRoutine, sizeof...(kN)> PowerRoutines(std::index_sequence<kN...>) {
    return {&Power<kN>...};  // entry 0: the run-time length
}

constexpr auto kPowerRoutines = PowerRoutines(std::make_index_sequence<kLongestFixed + 1>());

}  // namespace

PowerRoutine AdxPowerRoutine(std::size_t n) { return kPowerRoutines[n <= kLongestFixed ? n : 0]; }

#else

PowerRoutine AdxPowerRoutine(std::size_t) { return nullptr; }

#endif

}  // namespace fgint_limbs
