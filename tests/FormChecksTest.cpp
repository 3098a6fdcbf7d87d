// The inputs refused before a search: each refused form is checked against GMP to give only
// composites (with the factor the reason names), and over a grid of small R and S every form that
// is not refused is shown to give a probable prime for some prime Y above 10000, so that nothing
// hopeless slips through and nothing possible is refused. (With S = 0 the one P is R + 1, refused
// when it fails the Fermat bases, as P = 2 does.)
#include <string>
#include <vector>

#include "FGIntTesting.h"
#include "FormChecks.h"

namespace {

// The first primes above 10000, the values Y can take at small bit sizes and beyond.
const std::vector<mpz_class>& PrimesAbove10000() {
    static const std::vector<mpz_class> primes = [] {
        std::vector<mpz_class> list;
        mpz_class y = 10000;
        while (list.size() < 3000) {
            mpz_nextprime(y.get_mpz_t(), y.get_mpz_t());
            list.push_back(y);
        }
        return list;
    }();
    return primes;
}

mpz_class P(const mpz_class& r, unsigned long s, const mpz_class& y) {
    mpz_class ys;
    mpz_pow_ui(ys.get_mpz_t(), y.get_mpz_t(), s);
    return r * ys + 1;
}

bool IsProbablePrime(const mpz_class& n) { return mpz_probab_prime_p(n.get_mpz_t(), 25) > 0; }

bool PassesFermatBases(const mpz_class& p) {
    for (unsigned long b = 2; b <= 6; ++b) {
        mpz_class power;
        const mpz_class base(b);
        const mpz_class m = p - 1;
        mpz_powm(power.get_mpz_t(), base.get_mpz_t(), m.get_mpz_t(), p.get_mpz_t());
        if (power != 1) return false;
    }
    return true;
}

TFormCheck Check(const mpz_class& r, unsigned long s, std::int32_t n = 64) {
    return CheckForm(FromMpz(r), FGIntOf(static_cast<std::int64_t>(s)), n);
}

TEST(FormChecks, RefuseEachHopelessFormWithItsReason) {
    const Deadline deadline(30, "the checks of R and S");
    const struct {
        std::string r;
        unsigned long s;
        TFormFault fault;
        const char* reason;
    } cases[] = {
        {"0", 1, TFormFault::ZeroMultiplier, "with R = 0 every P is 1, which is no prime"},
        {"0", 0, TFormFault::ZeroMultiplier, "with R = 0 every P is 1, which is no prime"},
        {"8", 0, TFormFault::ConstantPFails,
         "with S = 0 every P is R + 1 = 9, which fails Fermat's test to the bases 2 to 6"},
        {"1", 0, TFormFault::ConstantPFails,
         "with S = 0 every P is R + 1 = 2, which fails Fermat's test to the bases 2 to 6"},
        {"3", 1, TFormFault::SmallPrimeFactor, "every P = R*Y^S + 1 is even, since R is odd"},
        {"2", 2, TFormFault::SmallPrimeFactor,
         "every P = R*Y^S + 1 is a multiple of 3, since R = -1 (mod 3) and 2 divides S"},
        {"6", 6, TFormFault::SmallPrimeFactor,
         "every P = R*Y^S + 1 is a multiple of 7, since R = -1 (mod 7) and 6 divides S"},
        {"9972", 9972, TFormFault::SmallPrimeFactor,
         "every P = R*Y^S + 1 is a multiple of 9973, since R = -1 (mod 9973) and 9972 divides S"},
        {"8", 3, TFormFault::AlgebraicFactor,
         "every P = R*Y^S + 1 has the factor c*Y^(S/3) + 1, since R = c^3 with c = 2 and 3 "
         "divides S"},
        {"1024", 15, TFormFault::AlgebraicFactor,
         "every P = R*Y^S + 1 has the factor c*Y^(S/5) + 1, since R = c^5 with c = 4 and 5 "
         "divides S"},
        {"2500", 4, TFormFault::AlgebraicFactor,
         "every P = R*Y^S + 1 has the factor 2x^2 + 2x + 1 with x = d*Y^(S/4), since R = 4*d^4 "
         "with d = 5 and 4 divides S"},
        {"1" + std::string(123, '0'), 3, TFormFault::AlgebraicFactor,
         "every P = R*Y^S + 1 has the factor c*Y^(S/3) + 1, since R = c^3 with c = a number of 42 "
         "digits and 3 divides S"},
    };
    for (const auto& c : cases) {
        const mpz_class r(c.r);
        const TFormCheck check = Check(r, c.s);
        EXPECT_EQ(check.Fault, c.fault) << c.r << ", " << c.s;
        EXPECT_EQ(check.Reason, c.reason) << c.r << ", " << c.s;
        EXPECT_FALSE(check.Stopped);
        // R + 1 = 2 is prime but fails base 2: for S = 0 the reason is the bases, else a factor.
        for (std::size_t i = 0; i < 50 && r != 0; ++i) {
            const mpz_class p = P(r, c.s, PrimesAbove10000()[i]);
            EXPECT_FALSE(c.s == 0 ? PassesFermatBases(p) : IsProbablePrime(p))
                << c.r << ", " << c.s;
        }
    }
}

// Every (R, S) of the grid is either refused, and then all its P for the first primes Y are
// composite (for S = 0: fail the bases), or some prime Y above 10000 gives a probable prime P.
TEST(FormChecks, RefuseExactlyTheHopelessFormsOfAGrid) {
    const Deadline deadline(30, "the checks of R and S");
    std::vector<std::pair<unsigned long, unsigned long>> forms;
    for (unsigned long r = 1; r <= 70; ++r)
        for (unsigned long s = 0; s <= 12; ++s) forms.emplace_back(r, s);
    for (const unsigned long s : {4ul, 8ul, 12ul}) forms.emplace_back(2500, s);  // 4*5^4
    for (const unsigned long s : {3ul, 6ul, 9ul}) forms.emplace_back(1000, s);   // 10^3
    forms.emplace_back(4 * 81, 4);                                               // 4*3^4, q = 5 too
    for (const auto& [r, s] : forms) {
        const TFormCheck check = Check(r, s);
        bool somePasses = false;
        for (std::size_t i = 0; i < PrimesAbove10000().size() && !somePasses; ++i) {
            const mpz_class p = P(r, s, PrimesAbove10000()[i]);
            somePasses = s == 0 ? PassesFermatBases(p) : IsProbablePrime(p);
        }
        EXPECT_EQ(check.Fault == TFormFault::None, somePasses)
            << "R = " << r << ", S = " << s << ": " << check.Reason;
    }
}

TEST(FormChecks, RefusePAboveTheSizeCapBeforeAnyPower) {
    const Deadline deadline(30, "the checks of R and S");
    const struct {
        const char* r;
        const char* s;
        std::int32_t n;
        std::int64_t most;
    } cases[] = {
        {"2", "1", 512, 2 + 512},
        {"2", "1", 10, 2 + 14},  // every Y below 15 bits is 10007
        {"6", "0", 16384, 3 + 1},
        {"2", "64", 16384, 2 + 64 * 16384},
        {"2", "63", 16384, 2 + 63 * 16384},
        {"2", "123456789012345678901234567890", 2, kMostBitsUnknown},
        {"2", "4611686018427387904", 2, kMostBitsUnknown},  // 2^62
    };
    for (const auto& c : cases) {
        const TFGInt r = FromMpz(mpz_class(c.r));
        const TFGInt s = FromMpz(mpz_class(c.s));
        EXPECT_EQ(MostBitsOfP(r, s, c.n), c.most) << c.s << ", " << c.n;
        EXPECT_EQ(CheckForm(r, s, c.n).Fault == TFormFault::TooLarge, c.most > kLargestPBits);
    }
    EXPECT_EQ(
        CheckForm(FGIntOf(2), FGIntOf(64), 16384).Reason,
        "P = R*Y^S + 1 could have up to 1048578 bits, and the search takes on at most 1048576 bits");
    EXPECT_EQ(
        CheckForm(FGIntOf(2), FromMpz(mpz_class(1) << 100), 512).Reason,
        "P = R*Y^S + 1 could have more than 2^62 bits, and the search takes on at most 1048576 bits");
    // A 2^20-bit R alone is the cap: P = R*Y + 1 is over it, R + 1 may be just on it.
    const TFGInt huge = FromMpz((mpz_class(1) << (kLargestPBits - 2)) - 1);
    EXPECT_EQ(CheckForm(huge, FGIntOf(1), 2).Fault, TFormFault::TooLarge);
}

// S = 0: R + 1 passing the bases and Baillie-PSW is a search that succeeds at once; its check
// can be stopped.
TEST(FormChecks, ConstantPIsCheckedByTheFermatBasesAndBailliePSWAndCanBeStopped) {
    const Deadline deadline(30, "the checks of R and S");
    EXPECT_EQ(Check(6, 0).Fault, TFormFault::None);  // 7
    EXPECT_EQ(Check(mpz_class("170141183460469231731687303715884105726"), 0).Fault,
              TFormFault::None);  // 2^127 - 1
    EXPECT_EQ(Check(4, 0).Fault, TFormFault::ConstantPFails);
    // 29341 = 13*37*61 and the Carmichael number 1729 = 7*13*19 pass the bases 2..6.
    for (const long r : {29340, 1728}) {
        const TFormCheck check = Check(r, 0);
        EXPECT_EQ(check.Fault, TFormFault::ConstantPFails) << r;
        EXPECT_EQ(check.Reason, "with S = 0 every P is R + 1 = " + std::to_string(r + 1) +
                                    ", which passes Fermat's test to the bases 2 to 6 but fails "
                                    "Baillie-PSW");
    }
    int asks = 0;
    const TFormCheck stopped =
        CheckForm(FGIntOf(6), FGIntOf(0), 64, [&asks] { return ++asks == 2; });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Fault, TFormFault::None);
}

// The window's road below 15 bits: every Y is 10007, so P = R*10007^S + 1 decides as R + 1 does
// for S = 0; from 15 bits on, and on the checks that come first, it is CheckForm.
TEST(FormChecks, TheWindowsConstantPBelow15Bits) {
    const struct {
        long r;
        long s;
        std::int32_t n;
        TFormFault fault;
    } cases[] = {
        {2, 1, 14, TFormFault::ConstantPFails},  // 20015 = 5 * 4003
        {2, 1, 15, TFormFault::None},
        {24, 1, 10, TFormFault::None},  // 240169 is prime
        {3, 1, 10, TFormFault::SmallPrimeFactor},
        {6, 0, 10, TFormFault::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckWindowForm(FGIntOf(c.r), FGIntOf(c.s), c.n).Fault, c.fault)
            << c.r << " " << c.s << " " << c.n;
    EXPECT_EQ(CheckWindowForm(FGIntOf(2), FGIntOf(1), 14).Reason,
              "below 15 bits every Y of the window's road is 10007, and every P is R*10007^S + 1 "
              "= 20015, which fails Fermat's test to the bases 2 to 6");
}

}  // namespace
