// Internal to the unit: the row kernels of the x86-64 Montgomery arithmetic
// (FGIntMontgomeryAdx.cpp), in GCC inline assembly with mulx, adcx and adox; included on x86-64
// only, and run only where the processor has BMI2 and ADX.
//
// The work is done in rows (operand scanning): t += a*b for a row a of limbs and one limb b.
// mulx forms each limb product without touching the flags, so a row runs two carry chains at
// once: adcx (carry flag) adds the limbs of t, adox (overflow flag) adds the high half of the
// previous product. Every asm states what it reads and writes: memory operands of the exact
// length where it is fixed, else volatile with a memory clobber.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "FGIntLimbKernels.h"

namespace fgint_limbs::adx {

constexpr std::size_t kLongestFixed = 16;  // limbs: moduli up to 1024 bits get unrolled rows

// The loop of the kernels below, around a step macro `fgint_step k, prev, high` that each defines
// for step k of a pass. The loop takes eight steps a pass, counting a negative index up to 0 with
// lea and jrcxz, which leave both carry flags alone; the first pass enters at step (-n mod 8),
// with the index moved back as far, after `even` (an even step) or `odd` (an odd one), which set
// up the flags and registers the kernel starts with. The row kernels alternate the register that
// holds the high half of the step before between h1 (read by even steps) and h0: `a` and `b`
// name the two, passed to the steps as prev and high in turn.
#define FGINT_EIGHT_STEPS(even, odd, a, b) \
    "mov %k[i], %k[e]\n\t"                 \
    "and $7, %k[e]\n\t"                    \
    "sub %[e], %[i]\n\t"                   \
    "cmp $4, %k[e]\n\t"                    \
    "jae 24f\n\t"                          \
    "cmp $2, %k[e]\n\t"                    \
    "jae 22f\n\t"                          \
    "test %k[e], %k[e]\n\t"                \
    "jnz 21f\n\t" even                     \
    "jmp 10f\n"                            \
    "21:\n\t" odd                          \
    "jmp 11f\n"                            \
    "22:\n\t"                              \
    "jne 23f\n\t" even                     \
    "jmp 12f\n"                            \
    "23:\n\t" odd                          \
    "jmp 13f\n"                            \
    "24:\n\t"                              \
    "cmp $6, %k[e]\n\t"                    \
    "jae 26f\n\t"                          \
    "cmp $4, %k[e]\n\t"                    \
    "jne 25f\n\t" even                     \
    "jmp 14f\n"                            \
    "25:\n\t" odd                          \
    "jmp 15f\n"                            \
    "26:\n\t"                              \
    "jne 27f\n\t" even                     \
    "jmp 16f\n"                            \
    "27:\n\t" odd                          \
    "jmp 17f\n"                            \
    "10:\n\t"                              \
    "fgint_step 0, " a ", " b              \
    "\n"                                   \
    "11:\n\t"                              \
    "fgint_step 1, " b ", " a              \
    "\n"                                   \
    "12:\n\t"                              \
    "fgint_step 2, " a ", " b              \
    "\n"                                   \
    "13:\n\t"                              \
    "fgint_step 3, " b ", " a              \
    "\n"                                   \
    "14:\n\t"                              \
    "fgint_step 4, " a ", " b              \
    "\n"                                   \
    "15:\n\t"                              \
    "fgint_step 5, " b ", " a              \
    "\n"                                   \
    "16:\n\t"                              \
    "fgint_step 6, " a ", " b              \
    "\n"                                   \
    "17:\n\t"                              \
    "fgint_step 7, " b ", " a              \
    "\n\t"                                 \
    "lea 8(%[i]), %[i]\n\t"                \
    "jrcxz 2f\n\t"                         \
    "jmp 10b\n"                            \
    "2:\n\t"

// The body of a row kernel over t[0, n), a[0, n) and the multiplier b: `step` is the text of
// step k (a's limb and t's limb at 8*\k(%[a],%[i],8) and 8*\k(%[t],%[i],8), the high half before
// in \prev, its own high half into \high); the register an entry step reads as the high half
// before is cleared, by an xor that clears both flags too, and then `start` sets the flags the
// kernel begins with; `finish` folds the flags into h1, the last step's high half, which is
// returned. Volatile with a "memory" clobber: t[0, n) is written, a length no operand states.
#define FGINT_ROW_KERNEL(step, start, finish)                                                      \
    Limb low, high0, high1;                                                                        \
    Limb index = ~static_cast<Limb>(n) + 1; /* -n */                                               \
    Limb entry;                                                                                    \
    asm volatile(                                                                                  \
        ".macro fgint_step k, prev, high\n\t" step ".endm\n\t" FGINT_EIGHT_STEPS(                  \
            "xor %k[h1], %k[h1]\n\t" start, "xor %k[h0], %k[h0]\n\t" start, "%[h1]",               \
            "%[h0]") "mov $0, %k[lo]\n\t" finish ".purgem fgint_step"                              \
        : [i] "+c"(index), [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), [e] "=&r"(entry) \
        : [t] "r"(t + n), [a] "r"(a + n), "d"(b)                                                   \
        : "cc", "memory");                                                                         \
    return high1

// t[0, n) += a[0, n) * b; returns the carry out, the limb above t[n - 1]. n >= 1. The carry fits
// in a limb: t + a*b < 2^(64n) + (2^(64n) - 1)(2^64 - 1) < 2^(64(n + 1)).
//
// Each step adds a[j]*b's low half and t[j] (on the carry flag) to the high half of the step
// before (on the overflow flag).
inline Limb AddMulRow(Limb* t, const Limb* a, std::size_t n, Limb b) {
    assert(n >= 1);  // n = 0 would loop 2^61 times over the memory past t
    FGINT_ROW_KERNEL(
        "mulx 8*\\k(%[a],%[i],8), %[lo], \\high\n\t"
        "adcx 8*\\k(%[t],%[i],8), %[lo]\n\t"
        "adox \\prev, %[lo]\n\t"
        "mov %[lo], 8*\\k(%[t],%[i],8)\n\t",
        "",
        "adcx %[lo], %[h1]\n\t"
        "adox %[lo], %[h1]\n\t");
}

// t[0, n) -= a[0, n) * b; returns the borrow out, the limb taken from above t[n - 1]. n >= 1.
//
// Each step forms the product's limb p = a[j]*b's low half + the high half of the step before
// (on the overflow flag) and adds ~p to t[j] (on the carry flag, which starts at 1): over the
// row, t + (2^(64n) - 1 - P) + 1 = t - P + 2^(64n) for the row's low limbs P. The borrow is the
// product's top limb plus 1 when that sum did not carry out.
inline Limb SubMulRow(Limb* t, const Limb* a, std::size_t n, Limb b) {
    assert(n >= 1);
    FGINT_ROW_KERNEL(
        "mulx 8*\\k(%[a],%[i],8), %[lo], \\high\n\t"
        "adox \\prev, %[lo]\n\t"
        "not %[lo]\n\t"
        "adcx 8*\\k(%[t],%[i],8), %[lo]\n\t"
        "mov %[lo], 8*\\k(%[t],%[i],8)\n\t",
        "stc\n\t",
        "adox %[lo], %[h1]\n\t"
        "cmc\n\t"
        "adc %[lo], %[h1]\n\t");
}

#undef FGINT_ROW_KERNEL

// z := x + y (SubtractChain: x - y) over n >= 1 limbs, modulo 2^(64n); returns the carry (the
// borrow). z may be x or y. One adc (sbb) chain, a loop of eight steps a pass like AddMulRow's,
// which enters at step (-n mod 8).
#define FGINT_CARRY_CHAIN(op) \
    asm volatile(                                                              \
        ".macro fgint_step k, prev, high\n\t"                                  \
        "mov 8*\\k(%[x],%[i],8), %[r]\n\t" op                                  \
        " 8*\\k(%[y],%[i],8), %[r]\n\t"                                        \
        "mov %[r], 8*\\k(%[z],%[i],8)\n\t"                                     \
        ".endm\n\t"                                                            \
        "xor %k[c], %k[c]\n\t" /* mov, lea and jumps leave CF alone */         \
        FGINT_EIGHT_STEPS("clc\n\t", "clc\n\t", "0", "0")                      \
        "setc %b[c]\n\t"                                                       \
        ".purgem fgint_step"                                                   \
        : [c] "=&r"(carry), [r] "=&r"(limb), [i] "+c"(index), [e] "=&r"(entry) \
        : [z] "r"(z + n), [x] "r"(x + n), [y] "r"(y + n)                       \
        : "cc", "memory")

inline Limb AddChain(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    assert(n >= 1);
    Limb carry, limb, index = ~static_cast<Limb>(n) + 1, entry;
    FGINT_CARRY_CHAIN("adc");
    return carry;
}

inline Limb SubtractChain(Limb* z, const Limb* x, const Limb* y, std::size_t n) {
    assert(n >= 1);
    Limb carry, limb, index = ~static_cast<Limb>(n) + 1, entry;
    FGINT_CARRY_CHAIN("sbb");
    return carry;
}

#undef FGINT_CARRY_CHAIN
#undef FGINT_EIGHT_STEPS

// DoubleAndAddSquares of FGIntLimbKernels.h; for a fixed length the doubling runs on the carry
// flag, the squares on the overflow flag.
template <std::size_t kN>
inline void DoubleAndAddSquares(Limb* t, const Limb* a, std::size_t n) {
    if constexpr (kN == 0) {
        fgint_limbs::DoubleAndAddSquares(t, a, n);
    } else {
        Limb low, high, even, odd;
        asm("xor %k[lo], %k[lo]\n\t"  // clears CF and OF
            ".set .Lj, 0\n\t"
            ".rept %c[n]\n\t"
            "mov 8*.Lj(%[a]), %%rdx\n\t"
            "mulx %%rdx, %[lo], %[hi]\n\t"
            "mov 16*.Lj(%[t]), %[e]\n\t"
            "mov 16*.Lj+8(%[t]), %[o]\n\t"
            "adcx %[e], %[e]\n\t"
            "adcx %[o], %[o]\n\t"
            "adox %[lo], %[e]\n\t"
            "adox %[hi], %[o]\n\t"
            "mov %[e], 16*.Lj(%[t])\n\t"
            "mov %[o], 16*.Lj+8(%[t])\n\t"
            ".set .Lj, .Lj + 1\n\t"
            ".endr"
            : [lo] "=&r"(low), [hi] "=&r"(high), [e] "=&r"(even), [o] "=&r"(odd),
              "+m"(*(Limb(*)[2 * kN]) t)
            : [t] "r"(t), [a] "r"(a), "m"(*(const Limb(*)[kN])a), [n] "i"(kN)
            : "rdx", "cc");
    }
}

template <std::size_t kN>
constexpr std::size_t Length(std::size_t n) {
    return kN != 0 ? kN : n;
}

// The rows of a fixed length kN are unrolled by the assembler, every row of a product, square or
// reduction in one piece: .Li counts the rows, .Lj the steps of a row. FGINT_FIXED_ROW is the
// text of one row: the multiplier in rdx, .Llength limbs of the operand `from` from its limb
// .Lfrom added to t from limb .Lat, the carry out left in h1. `second` is emitted after the step
// of index 1, while the limb it made is still in lo.
#define FGINT_FIXED_ROW(from, second)               \
    ".if .Llength & 1\n\t"                          \
    "xor %k[h0], %k[h0]\n\t" /* clears CF and OF */ \
    "mulx 8*.Lfrom(%[" from                         \
    "]), %[lo], %[h1]\n\t"                          \
    "adcx 8*.Lat(%[t]), %[lo]\n\t"                  \
    "mov %[lo], 8*.Lat(%[t])\n\t"                   \
    ".set .Lj, 1\n\t"                               \
    ".else\n\t"                                     \
    "xor %k[h1], %k[h1]\n\t"                        \
    ".set .Lj, 0\n\t"                               \
    ".endif\n\t"                                    \
    ".rept .Llength / 2\n\t"                        \
    "mulx 8*(.Lfrom+.Lj)(%[" from                   \
    "]), %[lo], %[h0]\n\t"                          \
    "adcx 8*(.Lat+.Lj)(%[t]), %[lo]\n\t"            \
    "adox %[h1], %[lo]\n\t"                         \
    "mov %[lo], 8*(.Lat+.Lj)(%[t])\n\t"             \
    ".if .Lj == 1\n\t" second                       \
    ".endif\n\t"                                    \
    "mulx 8*(.Lfrom+.Lj)+8(%[" from                 \
    "]), %[lo], %[h1]\n\t"                          \
    "adcx 8*(.Lat+.Lj)+8(%[t]), %[lo]\n\t"          \
    "adox %[h0], %[lo]\n\t"                         \
    "mov %[lo], 8*(.Lat+.Lj)+8(%[t])\n\t"           \
    ".if .Lj == 0\n\t" second                       \
    ".endif\n\t"                                    \
    ".set .Lj, .Lj + 2\n\t"                         \
    ".endr\n\t"                                     \
    "mov $0, %k[lo]\n\t"                            \
    "adcx %[lo], %[h1]\n\t"                         \
    "adox %[lo], %[h1]\n\t"

// The rows of a product of a and b[0, n): row i adds .Llength limbs of a, times b[i], at limb i,
// then `carry` stores (or drops) the row's carry out, left in h1. FGINT_PRODUCT_OPERANDS: its
// operands, for t of `written` limbs.
#define FGINT_PRODUCT_ROWS(length, carry)               \
    ".set .Li, 0\n\t"                                   \
    ".rept %c[n]\n\t"                                   \
    "mov 8*.Li(%[b]), %%rdx\n\t"                        \
    ".set .Llength, " length                            \
    "\n\t"                                              \
    ".set .Lat, .Li\n\t"                                \
    ".set .Lfrom, 0\n\t" FGINT_FIXED_ROW("a", "") carry \
        ".set .Li, .Li + 1\n\t"                         \
        ".endr"
#define FGINT_PRODUCT_OPERANDS(written)                                                 \
    : [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), "+m"(*(Limb(*)[written])t) \
    : [t] "r"(t), [a] "r"(a), [b] "r"(b), "m"(*(const Limb(*)[kN])a),                   \
      "m"(*(const Limb(*)[kN])b), [n] "i"(kN)                                           \
    : "rdx", "cc"

// t := a*b by rows. The whole product (kLowHalf false): t[0, 2n) := a*b, row i storing its carry
// in limb i + n, which no row before it has reached; t[0, n) arrives zeroed. The low half:
// t[0, n) := a*b mod 2^(64n), row i adding a[0, n - i) * b[i] and dropping its carry out; t
// arrives zeroed.
template <std::size_t kN, bool kLowHalf>
inline void ProductRows(const Limb* a, const Limb* b, Limb* t) {
    Limb low, high0, high1;
    if constexpr (kLowHalf)
        asm(FGINT_PRODUCT_ROWS("%c[n] - .Li", "") FGINT_PRODUCT_OPERANDS(kN));
    else
        asm(FGINT_PRODUCT_ROWS("%c[n]", "mov %[h1], 8*(.Li+%c[n])(%[t])\n\t")
                FGINT_PRODUCT_OPERANDS(2 * kN));
}

#undef FGINT_PRODUCT_OPERANDS
#undef FGINT_PRODUCT_ROWS

// The cross products of a square: row i adds a[i+1, n) * a[i] at limb 2i + 1 and stores its
// carry in limb i + n, which no row before it has reached. t arrives zeroed.
template <std::size_t kN>
inline void SquareRows(const Limb* a, Limb* t) {
    Limb low, high0, high1;
    asm(".set .Li, 0\n\t"
        ".rept %c[n] - 1\n\t"
        "mov 8*.Li(%[a]), %%rdx\n\t"
        ".set .Llength, %c[n] - 1 - .Li\n\t"
        ".set .Lat, 2 * .Li + 1\n\t"
        ".set .Lfrom, .Li + 1\n\t" FGINT_FIXED_ROW("a", "")
        "mov %[h1], 8*(.Li+%c[n])(%[t])\n\t"
        ".set .Li, .Li + 1\n\t"
        ".endr"
        : [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), "+m"(*(Limb(*)[2 * kN])t)
        : [t] "r"(t), [a] "r"(a), "m"(*(const Limb(*)[kN])a), [n] "i"(kN)
        : "rdx", "cc");
}

// The rows of Reduce: row i adds q*M at limb i, q = t[i]*inverse, and stores its carry in limb i.
// Limb i + 1 is final after the row's step of index 1, so the next q is formed from the register
// that step leaves, not from memory just written.
template <std::size_t kN>
inline void ReductionRows(Limb* t, const Limb* m, Limb inverse) {
    Limb low, high0, high1, next, q;
    asm("mov (%[t]), %[q]\n\t"
        "imul %[inv], %[q]\n\t"
        ".set .Li, 0\n\t"
        ".rept %c[n]\n\t"
        "mov %[q], %%rdx\n\t"
        ".set .Llength, %c[n]\n\t"
        ".set .Lat, .Li\n\t"
        ".set .Lfrom, 0\n\t" FGINT_FIXED_ROW("m", "mov %[lo], %[nx]\n\t")
        "mov %[h1], 8*.Li(%[t])\n\t"
        "mov %[nx], %[q]\n\t"  // for n = 1 a q nobody uses
        "imul %[inv], %[q]\n\t"
        ".set .Li, .Li + 1\n\t"
        ".endr"
        : [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), [nx] "=&r"(next), [q] "=&r"(q),
          "+m"(*(Limb(*)[2 * kN])t)
        : [t] "r"(t), [m] "r"(m), [inv] "r"(inverse), "m"(*(const Limb(*)[kN])m), [n] "i"(kN)
        : "rdx", "cc");
}

#undef FGINT_FIXED_ROW

// t[0, 2n) := a*b for a, b of n limbs.
template <std::size_t kN>
inline void Product(const Limb* a, const Limb* b, std::size_t n, Limb* t) {
    std::fill(t, t + n, 0);
    if constexpr (kN != 0) {
        ProductRows<kN, false>(a, b, t);
    } else {
        for (std::size_t i = 0; i < n; ++i) t[i + n] = AddMulRow(t + i, a, n, b[i]);
    }
}

// t[0, 2n) := a^2 for a of n limbs: the products a[i]*a[j], i < j, once (row i is a[i+1, n)
// times a[i], n - 1 - i limbs, added at limb 2i + 1), doubled, and the squares a[i]^2 added on
// the diagonal.
template <std::size_t kN>
inline void Square(const Limb* a, std::size_t n, Limb* t) {
    std::fill(t, t + 2 * n, 0);
    if constexpr (kN != 0) {
        SquareRows<kN>(a, t);
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i)
            t[i + n] = AddMulRow(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    DoubleAndAddSquares<kN>(t, a, n);
}

// The rows of Reduce for a run-time length n that is a multiple of 32 (2048, 4096 bits), in one
// piece: each row a loop of 32 steps a pass (the index counts from -n up to 0 with lea and jrcxz,
// which leave both carry flags alone), its carry stored in the limb it cleared. The first pass
// is entered apart, so that the row's limb 1, the next q's, is kept from its register.
inline void ReductionRowsBy32(Limb* t, const Limb* m, std::size_t n, Limb inverse) {
    assert(n >= 32 && n % 32 == 0);
    Limb low, high0, high1, rows, end, next;
    asm volatile(
        ".macro fgint_reduction_step k, prev, high\n\t"
        "mulx 8*(\\k)(%[m],%%rcx,8), %[lo], \\high\n\t"
        "adcx 8*(\\k)(%[e],%%rcx,8), %[lo]\n\t"
        "adox \\prev, %[lo]\n\t"
        "mov %[lo], 8*(\\k)(%[e],%%rcx,8)\n\t"
        ".endm\n\t"
        // 32 steps; with first = 1 limb 1 of the row is kept as the next q
        ".macro fgint_reduction_pass first\n\t"
        "fgint_reduction_step 0, %[h1], %[h0]\n\t"
        "fgint_reduction_step 1, %[h0], %[h1]\n\t"
        ".if \\first\n\t"
        "mov %[lo], %[nx]\n\t"
        ".endif\n\t"
        ".set .Lk, 2\n\t"
        ".rept 15\n\t"
        "fgint_reduction_step .Lk, %[h1], %[h0]\n\t"
        "fgint_reduction_step .Lk+1, %[h0], %[h1]\n\t"
        ".set .Lk, .Lk + 2\n\t"
        ".endr\n\t"
        "lea 32(%%rcx), %%rcx\n\t"
        ".endm\n\t"
        "mov (%[t]), %%rdx\n\t"
        "imul %[inv], %%rdx\n\t"
        "mov %[n], %[rows]\n"
        "1:\n\t"
        "lea (%[t],%[n],8), %[e]\n\t"
        "mov %[n], %%rcx\n\t"
        "neg %%rcx\n\t"
        "xor %k[h1], %k[h1]\n\t"  // clears CF and OF
        "fgint_reduction_pass 1\n\t"
        "jrcxz 4f\n\t"  // jrcxz reaches 127 bytes: over a jump, not the loop
        "jmp 2f\n"
        "4:\n\t"
        "jmp 3f\n"
        "2:\n\t"
        "fgint_reduction_pass 0\n\t"
        "jrcxz 3f\n\t"
        "jmp 2b\n"
        "3:\n\t"
        "mov $0, %k[lo]\n\t"
        "adcx %[lo], %[h1]\n\t"
        "adox %[lo], %[h1]\n\t"
        "mov %[h1], (%[t])\n\t"
        "mov %[nx], %%rdx\n\t"
        "imul %[inv], %%rdx\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "dec %[rows]\n\t"
        "jnz 1b\n\t"
        ".purgem fgint_reduction_pass\n\t"
        ".purgem fgint_reduction_step"
        : [t] "+r"(t), [lo] "=&r"(low), [h0] "=&r"(high0), [h1] "=&r"(high1), [rows] "=&r"(rows),
          [e] "=&r"(end), [nx] "=&r"(next)
        : [m] "r"(m + n), [n] "r"(n), [inv] "r"(inverse)
        : "rcx", "rdx", "cc", "memory");
}

// The end of Reduce for a fixed length, in one pass: out := t[n, 2n) + t[0, n) (the sum, on the
// carry flag) and t[0, n) := out - M as out + ~M + 1 (on the overflow flag, which starts at 1:
// 2^63 - 1 + 1 overflows). Returns true when out - M is the result: when the sum's carry is set
// (then the subtraction borrows too) or the subtraction does not borrow.
template <std::size_t kN>
inline bool SumAndSubtract(Limb* t, const Limb* m, Limb* out) {
    Limb sum, difference, carry, noBorrow;
    asm("xor %k[c], %k[c]\n\t"
        "xor %k[o], %k[o]\n\t"
        "mov $0x7fffffffffffffff, %[s]\n\t"
        "add $1, %[s]\n\t"  // CF = 0, OF = 1
        ".set .Lj, 0\n\t"
        ".rept %c[n]\n\t"
        "mov 8*(.Lj+%c[n])(%[t]), %[s]\n\t"
        "adcx 8*.Lj(%[t]), %[s]\n\t"
        "mov %[s], 8*.Lj(%[out])\n\t"
        "mov 8*.Lj(%[m]), %[d]\n\t"
        "not %[d]\n\t"
        "adox %[s], %[d]\n\t"
        "mov %[d], 8*.Lj(%[t])\n\t"
        ".set .Lj, .Lj + 1\n\t"
        ".endr\n\t"
        "setc %b[c]\n\t"
        "seto %b[o]"
        : [s] "=&r"(sum), [d] "=&r"(difference), [c] "=&r"(carry), [o] "=&r"(noBorrow),
          "+m"(*(Limb(*)[2 * kN]) t), "=m"(*(Limb(*)[kN])out)
        : [t] "r"(t), [m] "r"(m), [out] "r"(out), "m"(*(const Limb(*)[kN])m), [n] "i"(kN)
        : "cc");
    return carry != noBorrow;
}

// out := t / R mod M for t < M*R of 2n limbs; t is consumed. Row i adds q*M at limb i and leaves
// limb i zero; its carry belongs at limb i + n, which later rows may still add to, so it is kept
// in limb i instead and the carries are added to the top half at the end. The sum is
// (t + Q*M) / R < 2M, so its carry out is at most one bit.
template <std::size_t kN>
inline void Reduce(const MontgomeryConstants& c, Limb* t, Limb* out) {
    const std::size_t n = Length<kN>(c.n);
    const Limb* m = c.m.data();
    if constexpr (kN != 0) {
        ReductionRows<kN>(t, m, c.mInverse);
    } else if (n % 32 == 0) {
        ReductionRowsBy32(t, m, n, c.mInverse);
    } else {
        for (std::size_t i = 0; i < n; ++i) t[i] = AddMulRow(t + i, m, n, t[i] * c.mInverse);
    }
    if constexpr (kN != 0) {
        if (SumAndSubtract<kN>(t, m, out)) std::copy(t, t + n, out);
    } else {
        const Limb carry = AddChain(out, t + n, t, n);
        // out - M, into the free low half: kept when the sum is at least M, that is when its
        // carry is set (then the subtraction borrows too) or the subtraction does not borrow.
        if (SubtractChain(t, out, m, n) == carry) std::copy(t, t + n, out);
    }
}

}  // namespace fgint_limbs::adx
