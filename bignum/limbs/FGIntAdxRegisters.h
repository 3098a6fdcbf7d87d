// Internal to the unit: the register kernels of the x86-64 Montgomery arithmetic
// (FGIntMontgomeryAdx.cpp) for four and five limbs (256 and 257-320 bits, the tool's common sizes)
// and for eight (512 bits), in GCC inline assembly with mulx, adcx and adox; included on x86-64
// only, and run only where the processor has BMI2 and ADX.
//
// A product or square keeps the whole of t in registers, one asm block from the operands to the
// result, where the row kernels (FGIntAdxRows.h) go through memory row by row.
#pragma once

#include <algorithm>
#include <cstddef>

#include "FGIntLimbKernels.h"

namespace fgint_limbs::adx {

// One step of a row kept in registers: lo:hi := rdx * (the limb at byte offset `offset` of
// `from`), lo added into tk on the carry flag and hi into tnext on the overflow flag.
#define FGINT_REGISTER_STEP(from, offset, tk, tnext) \
    "mulx " #offset "(" from                         \
    "), %[lo], %[hi]\n\t"                            \
    "adcx %[lo], %[" #tk                             \
    "]\n\t"                                          \
    "adox %[hi], %[" #tnext "]\n\t"
// The end of a row: the two carries out of its top limb ttop (one a flag) meet in tover.
#define FGINT_REGISTER_CARRIES(ttop, tover)               \
    "mov $0, %k[lo]\n\t" /* mov leaves the flags alone */ \
    "adcx %[lo], %[" #ttop                                \
    "]\n\t"                                               \
    "adox %[lo], %[" #tover                               \
    "]\n\t"                                               \
    "adcx %[lo], %[" #tover "]\n\t"

// The conditional subtraction that ends a kernel: t - M limb by limb into rdx, lo, hi
// (FGINT_LESS_M3) and the registers named after them (FGINT_LESS_M, a limb each), the borrow taken
// on through t's top limb, then each limb of t replaced by its difference unless that borrowed
// (FGINT_KEEP3, FGINT_KEEP).
#define FGINT_LESS_M(offset, limb, scratch) \
    "mov %[" #limb "], %[" #scratch         \
    "]\n\t"                                 \
    "sbb " #offset "(%[m]), %[" #scratch "]\n\t"
#define FGINT_LESS_M3(t0, t1, t2) \
    "mov %[" #t0                  \
    "], %%rdx\n\t"                \
    "sub 0(%[m]), %%rdx\n\t" FGINT_LESS_M(8, t1, lo) FGINT_LESS_M(16, t2, hi)
#define FGINT_KEEP(scratch, limb) "cmovnc %[" #scratch "], %[" #limb "]\n\t"
#define FGINT_KEEP3(t0, t1, t2) "cmovnc %%rdx, %[" #t0 "]\n\t" FGINT_KEEP(lo, t1) FGINT_KEEP(hi, t2)

// One round of MontgomeryProduct4 on the limbs t0 .. t4 of t (t4 <= 1): t += a*b[i], then
// t += q*M for q = t0*inverse, which clears t0; t5 takes the sums' carries, and t1 .. t5 are the
// new t. Each product runs two carry chains (adcx, adox); their two carries out of t4 meet in t5.
#define FGINT_MONTGOMERY4_ROW(from, t0, t1, t2, t3, t4, t5) \
    FGINT_REGISTER_STEP(from, 0, t0, t1)                    \
    FGINT_REGISTER_STEP(from, 8, t1, t2)                    \
    FGINT_REGISTER_STEP(from, 16, t2, t3)                   \
    FGINT_REGISTER_STEP(from, 24, t3, t4) FGINT_REGISTER_CARRIES(t4, t5)
#define FGINT_MONTGOMERY4_ROUND(i, t0, t1, t2, t3, t4, t5)                                       \
    "mov 8*" #i                                                                                  \
    "(%[b]), %%rdx\n\t"                                                                          \
    "xor %k[" #t5 "], %k[" #t5 "]\n\t" /* clears CF and OF */                                    \
        FGINT_MONTGOMERY4_ROW("%[a]", t0, t1, t2, t3, t4,                                        \
                              t5) "mov %[" #t0                                                   \
                                  "], %%rdx\n\t"                                                 \
                                  "imul %[inv], %%rdx\n\t"                                       \
                                  "xor %k[lo], %k[lo]\n\t" FGINT_MONTGOMERY4_ROW("%[m]", t0, t1, \
                                                                                 t2, t3, t4, t5)

// out := a*b / 2^256 mod M for a, b < M of four limbs, with t kept in registers throughout:
// operand scanning with the reduction interleaved, a round per limb of b. t < 2M after every
// round: (t + a*b[i] + q*M) / 2^64 < (2M + (2M - 1)(2^64 - 1)) / 2^64 < 2M, so t fits in five
// limbs, the top one 0 or 1, and the sums of a round in six. out may be a or b.
inline void MontgomeryProduct4(const Limb* a, const Limb* b, const Limb* m, Limb inverse,
                               Limb* out) {
    Limb r0, r1, r2, r3, r4, r5, low, high;
    asm("xor %k[r0], %k[r0]\n\t"
        "xor %k[r1], %k[r1]\n\t"
        "xor %k[r2], %k[r2]\n\t"
        "xor %k[r3], %k[r3]\n\t"
        "xor %k[r4], %k[r4]\n\t" FGINT_MONTGOMERY4_ROUND(0, r0, r1, r2, r3, r4, r5)
            FGINT_MONTGOMERY4_ROUND(1, r1, r2, r3, r4, r5, r0) FGINT_MONTGOMERY4_ROUND(
                2, r2, r3, r4, r5, r0, r1) FGINT_MONTGOMERY4_ROUND(3, r3, r4, r5, r0, r1, r2)
        // t = r4, r5, r0, r1 and r2 on top; t - M into rdx, lo, hi, r3, kept unless it borrows
        FGINT_LESS_M3(r4, r5, r0)
            FGINT_LESS_M(24, r1, r3) "sbb $0, %[r2]\n\t" FGINT_KEEP3(r4, r5, r0) FGINT_KEEP(r3, r1)
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [r5] "=&r"(r5), [lo] "=&r"(low), [hi] "=&r"(high)
        : [a] "r"(a), [b] "r"(b), [m] "r"(m), [inv] "rm"(inverse)
        : "rdx", "cc",
          "memory");  // "memory" for the reads: their memory operands cost registers at -O0
    out[0] = r4;
    out[1] = r5;
    out[2] = r0;
    out[3] = r1;
}

#define FGINT_MONTGOMERY5_ROW(from, t0, t1, t2, t3, t4, t5, t6) \
    FGINT_REGISTER_STEP(from, 0, t0, t1)                        \
    FGINT_REGISTER_STEP(from, 8, t1, t2)                        \
    FGINT_REGISTER_STEP(from, 16, t2, t3)                       \
    FGINT_REGISTER_STEP(from, 24, t3, t4)                       \
    FGINT_REGISTER_STEP(from, 32, t4, t5) FGINT_REGISTER_CARRIES(t5, t6)
#define FGINT_MONTGOMERY5_ROUND(i, t0, t1, t2, t3, t4, t5, t6)                              \
    "mov 8*" #i                                                                             \
    "(%[b]), %%rdx\n\t"                                                                     \
    "xor %k[" #t6 "], %k[" #t6 "]\n\t" FGINT_MONTGOMERY5_ROW(                               \
        "%[a]", t0, t1, t2, t3, t4, t5, t6) "mov %[" #t0                                    \
                                            "], %%rdx\n\t"                                  \
                                            "imul %[inv], %%rdx\n\t"                        \
                                            "xor %k[lo], %k[lo]\n\t" FGINT_MONTGOMERY5_ROW( \
                                                "%[m]", t0, t1, t2, t3, t4, t5, t6)

// Five limbs (a 257-bit P = 2Y + 1 for a 256-bit Y) the same way: t < 2M fits in six limbs and a
// round's sums in seven. b's register, free after the last round, takes a limb of t - M.
inline void MontgomeryProduct5(const Limb* a, const Limb* b, const Limb* m, Limb inverse,
                               Limb* out) {
    Limb r0, r1, r2, r3, r4, r5, r6, low, high;
    const Limb* row = b;
    asm("xor %k[r0], %k[r0]\n\t"
        "xor %k[r1], %k[r1]\n\t"
        "xor %k[r2], %k[r2]\n\t"
        "xor %k[r3], %k[r3]\n\t"
        "xor %k[r4], %k[r4]\n\t"
        "xor %k[r5], %k[r5]\n\t" FGINT_MONTGOMERY5_ROUND(0, r0, r1, r2, r3, r4, r5, r6)
            FGINT_MONTGOMERY5_ROUND(1, r1, r2, r3, r4, r5, r6, r0)
                FGINT_MONTGOMERY5_ROUND(2, r2, r3, r4, r5, r6, r0, r1)
                    FGINT_MONTGOMERY5_ROUND(3, r3, r4, r5, r6, r0, r1, r2)
                        FGINT_MONTGOMERY5_ROUND(4, r4, r5, r6, r0, r1, r2, r3)
        // t = r5, r6, r0, r1, r2 and r3 on top; t - M into rdx, lo, hi, r4, b
        FGINT_LESS_M3(r5, r6, r0) FGINT_LESS_M(24, r1, r4)
            FGINT_LESS_M(32, r2, b) "sbb $0, %[r3]\n\t" FGINT_KEEP3(r5, r6, r0) FGINT_KEEP(r4, r1)
                FGINT_KEEP(b, r2)
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),
          [r5] "=&r"(r5), [r6] "=&r"(r6), [lo] "=&r"(low), [hi] "=&r"(high), [b] "+r"(row)
        : [a] "r"(a), [m] "r"(m), [inv] "rm"(inverse)
        : "rdx", "cc", "memory");
    out[0] = r5;
    out[1] = r6;
    out[2] = r0;
    out[3] = r1;
    out[4] = r2;
}

// Two rows of MontgomerySquare4's reduction: t += q*M*2^(64i) for the two limbs of
// q = (t_i + t_(i+1) 2^64) (-M^-1 mod 2^128) mod 2^128, which clears t_i and t_(i+1); the carries
// out of each row, meant for limbs i + 5 and i + 6, are parked in t_i and t_(i+1) instead. Both
// limbs of q come from t_i and t_(i+1) at once, so the second row waits for no step of the first;
// q's high limb waits in a's register (a is read no more).
#define FGINT_REDUCTION4_ROW(t0, t1, t2, t3, t4)                                            \
    "xor %k[lo], %k[lo]\n\t" /* clears CF and OF */                                         \
        FGINT_REGISTER_STEP("%[m]", 0, t0, t1) FGINT_REGISTER_STEP("%[m]", 8, t1, t2)       \
            FGINT_REGISTER_STEP("%[m]", 16, t2, t3) FGINT_REGISTER_STEP("%[m]", 24, t3, t4) \
                FGINT_REGISTER_CARRIES(t4, t0)
#define FGINT_REDUCTION4_PAIR(t0, t1, t2, t3, t4, t5) \
    "mov %[" #t0                                      \
    "], %%rdx\n\t"                                    \
    "mulx 0(%[mp]), %[lo], %[hi]\n\t"                 \
    "imul 8(%[mp]), %%rdx\n\t"                        \
    "add %%rdx, %[hi]\n\t"                            \
    "mov %[" #t1                                      \
    "], %%rdx\n\t"                                    \
    "imul 0(%[mp]), %%rdx\n\t"                        \
    "add %%rdx, %[hi]\n\t"                            \
    "mov %[hi], %[a]\n\t"                             \
    "mov %[lo], %%rdx\n\t" FGINT_REDUCTION4_ROW(      \
        t0, t1, t2, t3, t4) "mov %[a], %%rdx\n\t" FGINT_REDUCTION4_ROW(t1, t2, t3, t4, t5)

// out := a^2 / 2^256 mod M for a < M of four limbs, all in registers: the square's eight limbs
// t0 .. t7 (the six cross products once, doubled, and the squares on the diagonal), then four
// rows of reduction, two limbs of q at a time (mPrime: -M^-1 mod 2^256, of which two limbs are
// read), and one conditional subtraction; (t + Q*M) / 2^256 < 2M. out may be a.
inline void MontgomerySquare4(const Limb* a, const Limb* m, const Limb* mPrime, Limb* out) {
    Limb t0, t1, t2, t3, t4, t5, t6, t7, low, high;
    asm("mov 0(%[a]), %%rdx\n\t"  // a0 * (a1, a2, a3) at limb 1
        "mulx 8(%[a]), %[t1], %[t2]\n\t"
        "mulx 16(%[a]), %[lo], %[t3]\n\t"
        "add %[lo], %[t2]\n\t"
        "mulx 24(%[a]), %[lo], %[t4]\n\t"
        "adc %[lo], %[t3]\n\t"
        "adc $0, %[t4]\n\t"       // a high half is below 2^64 - 1
        "mov 8(%[a]), %%rdx\n\t"  // a1 * (a2, a3) at limb 3
        "xor %k[t5], %k[t5]\n\t"
        "mulx 16(%[a]), %[lo], %[hi]\n\t"
        "adcx %[lo], %[t3]\n\t"
        "adox %[hi], %[t4]\n\t"
        "mulx 24(%[a]), %[lo], %[hi]\n\t"
        "adcx %[lo], %[t4]\n\t"
        "adox %[hi], %[t5]\n\t"
        "mov $0, %k[t6]\n\t"
        "adcx %[t6], %[t5]\n\t"
        "mov 16(%[a]), %%rdx\n\t"  // a2 * a3 at limb 5
        "mulx 24(%[a]), %[lo], %[t6]\n\t"
        "add %[lo], %[t5]\n\t"
        "adc $0, %[t6]\n\t"
        "xor %k[t7], %k[t7]\n\t"  // doubled on CF, the squares added on OF
        "mov 0(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[t0], %[hi]\n\t"
        "adcx %[t1], %[t1]\n\t"
        "adox %[hi], %[t1]\n\t"
        "mov 8(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "adcx %[t2], %[t2]\n\t"
        "adox %[lo], %[t2]\n\t"
        "adcx %[t3], %[t3]\n\t"
        "adox %[hi], %[t3]\n\t"
        "mov 16(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "adcx %[t4], %[t4]\n\t"
        "adox %[lo], %[t4]\n\t"
        "adcx %[t5], %[t5]\n\t"
        "adox %[hi], %[t5]\n\t"
        "mov 24(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "adcx %[t6], %[t6]\n\t"
        "adox %[lo], %[t6]\n\t"
        "adcx %[t7], %[t7]\n\t"
        "adox %[hi], %[t7]\n\t" FGINT_REDUCTION4_PAIR(t0, t1, t2, t3, t4, t5)
            FGINT_REDUCTION4_PAIR(t2, t3, t4, t5, t6, t7)
        // the parked carries: t0 .. t3 at limbs 5 .. 8, that is t5, t6, t7 and the top
        "add %[t0], %[t5]\n\t"
        "adc %[t1], %[t6]\n\t"
        "adc %[t2], %[t7]\n\t"
        "adc $0, %[t3]\n\t"
        // t = t4 .. t7 and t3 on top; t - M into rdx, lo, hi, t0, kept unless it borrows
        FGINT_LESS_M3(t4, t5, t6)
            FGINT_LESS_M(24, t7, t0) "sbb $0, %[t3]\n\t" FGINT_KEEP3(t4, t5, t6) FGINT_KEEP(t0, t7)
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
          [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(low), [hi] "=&r"(high),
          [a] "+r"(a)
        : [m] "r"(m), [mp] "r"(mPrime)
        : "rdx", "cc", "memory");  // "memory" for the reads, as in MontgomeryProduct4
    out[0] = t4;
    out[1] = t5;
    out[2] = t6;
    out[3] = t7;
}

// Eight limbs (512 bits) the way of four and five. t takes ten registers, which leaves one for
// a's address even where the frame pointer keeps one more: M and b are read from copies on the
// stack (for a square, b from a), and t - M is formed there too, each limb of t replaced by its
// difference unless the subtraction borrows. `at` turns a byte offset into an operand: "(%[a])"
// after it for a, "+%[m]" for the stack. AddressSanitizer moves the stack copies behind a
// register of their own, one too many: its builds take the rows (it sees into neither).
#if defined(__SANITIZE_ADDRESS__)
#define FGINT_EIGHT_LIMBS_IN_REGISTERS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FGINT_EIGHT_LIMBS_IN_REGISTERS 0
#endif
#endif
#ifndef FGINT_EIGHT_LIMBS_IN_REGISTERS
#define FGINT_EIGHT_LIMBS_IN_REGISTERS 1
#endif

#if FGINT_EIGHT_LIMBS_IN_REGISTERS
#define FGINT_MONTGOMERY8_STEP(offset, at, tk, tnext) \
    "mulx " #offset at                                \
    ", %[lo], %[hi]\n\t"                              \
    "adcx %[lo], %[" #tk                              \
    "]\n\t"                                           \
    "adox %[hi], %[" #tnext "]\n\t"
#define FGINT_MONTGOMERY8_ROW(at, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9) \
    FGINT_MONTGOMERY8_STEP(0, at, t0, t1)                                 \
    FGINT_MONTGOMERY8_STEP(8, at, t1, t2)                                 \
    FGINT_MONTGOMERY8_STEP(16, at, t2, t3)                                \
    FGINT_MONTGOMERY8_STEP(24, at, t3, t4)                                \
    FGINT_MONTGOMERY8_STEP(32, at, t4, t5)                                \
    FGINT_MONTGOMERY8_STEP(40, at, t5, t6)                                \
    FGINT_MONTGOMERY8_STEP(48, at, t6, t7)                                \
    FGINT_MONTGOMERY8_STEP(56, at, t7, t8) FGINT_REGISTER_CARRIES(t8, t9)
#define FGINT_MONTGOMERY8_ROUND(bi, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                       \
    "mov " bi                                                                                     \
    ", %%rdx\n\t"                                                                                 \
    "xor %k[" #t9 "], %k[" #t9 "]\n\t" /* clears CF and OF */                                     \
        FGINT_MONTGOMERY8_ROW("(%[a])", t0, t1, t2, t3, t4, t5, t6, t7, t8,                       \
                              t9) "mov %[" #t0                                                    \
                                  "], %%rdx\n\t"                                                  \
                                  "imul %[inv], "                                                 \
                                  "%%rdx\n\t"                                                     \
                                  "xor %k[lo], "                                                  \
                                  "%k[lo]\n\t" FGINT_MONTGOMERY8_ROW("+%[m]", t0, t1, t2, t3, t4, \
                                                                     t5, t6, t7, t8, t9)
// t - M limb by limb into d, the borrow carried on; then t's limb kept unless the whole borrows.
#define FGINT_LESS_M_IN_MEMORY(offset, limb) \
    "mov %[" #limb                           \
    "], %%rdx\n\t"                           \
    "sbb " #offset                           \
    "+%[m], %%rdx\n\t"                       \
    "mov %%rdx, " #offset "+%[d]\n\t"
#define FGINT_KEEP_FROM_MEMORY(offset, limb) "cmovnc " #offset "+%[d], %[" #limb "]\n\t"
// The rounds for b's limbs b0 .. b7 (operands of mov into rdx), then the conditional
// subtraction: t is r8, r9, r0 .. r5 and r6 on top.
#define FGINT_MONTGOMERY8(b0, b1, b2, b3, b4, b5, b6, b7) \
    "xor %k[r0], %k[r0]\n\t"                                                                   \
    "xor %k[r1], %k[r1]\n\t"                                                                   \
    "xor %k[r2], %k[r2]\n\t"                                                                   \
    "xor %k[r3], %k[r3]\n\t"                                                                   \
    "xor %k[r4], %k[r4]\n\t"                                                                   \
    "xor %k[r5], %k[r5]\n\t"                                                                   \
    "xor %k[r6], %k[r6]\n\t"                                                                   \
    "xor %k[r7], %k[r7]\n\t"                                                                   \
    "xor %k[r8], %k[r8]\n\t" FGINT_MONTGOMERY8_ROUND(b0, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9) \
        FGINT_MONTGOMERY8_ROUND(b1, r1, r2, r3, r4, r5, r6, r7, r8, r9, r0)                      \
        FGINT_MONTGOMERY8_ROUND(b2, r2, r3, r4, r5, r6, r7, r8, r9, r0, r1)                      \
        FGINT_MONTGOMERY8_ROUND(b3, r3, r4, r5, r6, r7, r8, r9, r0, r1, r2)                      \
        FGINT_MONTGOMERY8_ROUND(b4, r4, r5, r6, r7, r8, r9, r0, r1, r2, r3)                      \
        FGINT_MONTGOMERY8_ROUND(b5, r5, r6, r7, r8, r9, r0, r1, r2, r3, r4)                      \
        FGINT_MONTGOMERY8_ROUND(b6, r6, r7, r8, r9, r0, r1, r2, r3, r4, r5)                      \
        FGINT_MONTGOMERY8_ROUND(b7, r7, r8, r9, r0, r1, r2, r3, r4, r5, r6)                      \
        "mov %[r8], %%rdx\n\t"                                                                 \
        "sub 0+%[m], %%rdx\n\t"                                                                \
        "mov %%rdx, 0+%[d]\n\t" FGINT_LESS_M_IN_MEMORY(8, r9) FGINT_LESS_M_IN_MEMORY(16, r0)   \
            FGINT_LESS_M_IN_MEMORY(24, r1) FGINT_LESS_M_IN_MEMORY(32, r2)                        \
                FGINT_LESS_M_IN_MEMORY(40, r3) FGINT_LESS_M_IN_MEMORY(48, r4)                    \
                    FGINT_LESS_M_IN_MEMORY(56, r5) "sbb $0, %[r6]\n\t"                         \
        FGINT_KEEP_FROM_MEMORY(0, r8) FGINT_KEEP_FROM_MEMORY(8, r9) FGINT_KEEP_FROM_MEMORY(16, r0) \
            FGINT_KEEP_FROM_MEMORY(24, r1) FGINT_KEEP_FROM_MEMORY(32, r2)                        \
                FGINT_KEEP_FROM_MEMORY(40, r3) FGINT_KEEP_FROM_MEMORY(48, r4)                    \
                    FGINT_KEEP_FROM_MEMORY(56, r5)
#define FGINT_MONTGOMERY8_OUTPUTS                                                     \
    : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4),          \
      [r5] "=&r"(r5), [r6] "=&r"(r6), [r7] "=&r"(r7), [r8] "=&r"(r8), [r9] "=&r"(r9),          \
      [lo] "=&r"(low), [hi] "=&r"(high), [d] "=m"(difference)

// out[0], out[1], ... := the limbs given, in order.
template <class... Limbs>
inline void StoreLimbs(Limb* out, Limbs... limbs) {
    std::size_t i = 0;
    ((out[i++] = limbs), ...);
}

// out := a*b / 2^512 mod M for a, b < M of eight limbs, t in registers as for four limbs; with
// kSquare, a^2 (b's limbs read from a, b unused). out may be a or b.
template <bool kSquare>
inline void MontgomeryProduct8(const Limb* a, const Limb* b, const Limb* m, Limb inverse,
                               Limb* out) {
    Limb r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, low, high;
    Limb modulus[8], difference[8];
    std::copy(m, m + 8, modulus);
    if constexpr (kSquare) {
        asm(FGINT_MONTGOMERY8("0(%[a])", "8(%[a])", "16(%[a])", "24(%[a])", "32(%[a])", "40(%[a])",
                              "48(%[a])", "56(%[a])") FGINT_MONTGOMERY8_OUTPUTS
            : [a] "r"(a), [m] "m"(modulus), [inv] "m"(inverse)
            : "rdx", "cc", "memory");
    } else {
        Limb row[8];
        std::copy(b, b + 8, row);
        asm(FGINT_MONTGOMERY8("0+%[b]", "8+%[b]", "16+%[b]", "24+%[b]", "32+%[b]", "40+%[b]",
                              "48+%[b]", "56+%[b]") FGINT_MONTGOMERY8_OUTPUTS
            : [a] "r"(a), [m] "m"(modulus), [b] "m"(row), [inv] "m"(inverse)
            : "rdx", "cc", "memory");
    }
    StoreLimbs(out, r8, r9, r0, r1, r2, r3, r4, r5);
}

#endif  // FGINT_EIGHT_LIMBS_IN_REGISTERS

#undef FGINT_MONTGOMERY8_OUTPUTS
#undef FGINT_MONTGOMERY8
#undef FGINT_KEEP_FROM_MEMORY
#undef FGINT_LESS_M_IN_MEMORY
#undef FGINT_MONTGOMERY8_ROUND
#undef FGINT_MONTGOMERY8_ROW
#undef FGINT_MONTGOMERY8_STEP
#undef FGINT_REDUCTION4_PAIR
#undef FGINT_REDUCTION4_ROW
#undef FGINT_MONTGOMERY5_ROUND
#undef FGINT_MONTGOMERY5_ROW
#undef FGINT_MONTGOMERY4_ROUND
#undef FGINT_MONTGOMERY4_ROW
#undef FGINT_REGISTER_CARRIES
#undef FGINT_REGISTER_STEP
#undef FGINT_KEEP3
#undef FGINT_KEEP
#undef FGINT_LESS_M3
#undef FGINT_LESS_M

}  // namespace fgint_limbs::adx
