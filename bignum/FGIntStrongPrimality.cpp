// Strong probable-prime tests to fixed bases, the strong Lucas test and Baillie-PSW.
//
// The Lucas sequences of P = 1 and Q: U_0 = 0, U_1 = 1, V_0 = 2, V_1 = P, and
// X_(k+1) = P*X_k - Q*X_(k-1) for X = U, V; D = P^2 - 4Q. For a prime n with (D/n) = -1,
// n | U_(n+1); the strong form splits n + 1 = 2^s * d as Miller-Rabin splits n - 1. References:
// R. Baillie and S. S. Wagstaff, Jr., "Lucas pseudoprimes", Math. Comp. 35 (1980) 1391-1417
// (Selfridge's method A and the strong test); FIPS 186-4, C.3.3. The Lucas chain runs in
// Montgomery form on the powers' kernels (limbs/FGIntLucasChain.h).
#include "FGIntStrongPrimality.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "FGIntMontgomeryContext.h"
#include "FGIntRoots.h"

namespace {

// The primes below 100: Baillie-PSW's trial division.
constexpr std::array<std::int64_t, 25> kPrimesBelow100 = {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

// The first twelve primes. The least odd composite that is a strong probable prime to all of the
// first k prime bases is psi_k (OEIS A014233); psi_11 = 3825123056546413051 < 2^64 <
// psi_12 = 318665857834031151167461 (J. Sorenson and J. Webster, "Strong pseudoprimes to twelve
// prime bases", Math. Comp. 86 (2017) 985-1003), so these twelve bases decide every n < 2^64.
constexpr std::array<std::int64_t, 12> kBasesBelow2To64 = {2,  3,  5,  7,  11, 13,
                                                           17, 19, 23, 29, 31, 37};

using fgint_internal::Constant;

bool Equals(const TFGInt& x, std::int64_t value) {
    return x.Digits[0] == 1 && x.Digits[1] == value;  // value a single digit
}
bool IsBelow(const TFGInt& x, std::int64_t value) {  // value a single digit
    return x.Digits[0] == 1 && x.Digits[1] < value;
}

void RequireNonNegative(const TFGInt& n, const char* operation) {
    if (n.Signum == fsNegative && !FGIntIsZero(n))
        throw std::domain_error(std::string(operation) + ": the candidate must not be negative");
}

// The primes of `primes` decide a small n or find its factor: 1 for prime, 0 for composite,
// -1 when n has no factor among them and is above the largest.
template <std::size_t kCount>
int DecideBySmallPrimes(const TFGInt& n, const std::array<std::int64_t, kCount>& primes) {
    if (IsBelow(n, 2)) return 0;
    for (const std::int64_t p : primes) {
        if (Equals(n, p)) return 1;
        std::int64_t remainder = 0;
        FGIntRemainderBySmall(n, p, remainder);
        if (remainder == 0) return 0;
    }
    return -1;
}

// Whether n is the square of an integer; an odd square is 1 mod 8, which spares most roots.
bool IsPerfectSquare(const TFGInt& n) {
    std::int64_t low = 0;
    FGIntRemainderBySmall(n, 8, low);
    if (FGIntIsOdd(n) && low != 1) return false;
    TFGInt root;
    return FGIntIsPerfectPower(n, 2, root);
}

// Jacobi symbol (a/m) for 0 <= a and odd m >= 1, machine-sized.
int JacobiSmall(std::int64_t a, std::int64_t m) {
    int result = 1;
    a %= m;
    while (a != 0) {
        while (a % 2 == 0) {  // (2/m) = -1 exactly when m = 3, 5 (mod 8)
            a /= 2;
            if (m % 8 == 3 || m % 8 == 5) result = -result;
        }
        std::swap(a, m);  // reciprocity: the sign flips when both are 3 mod 4
        if (a % 4 == 3 && m % 4 == 3) result = -result;
        a %= m;
    }
    return m == 1 ? result : 0;
}

// Jacobi symbol (D/n) for a small odd D and an odd n >= 3. (-1/n) = -1 exactly when
// n = 3 (mod 4); for odd |D|, reciprocity turns (|D|/n) into (n mod |D| / |D|).
int Jacobi(std::int64_t d, const TFGInt& n) {
    const std::int64_t magnitude = d < 0 ? -d : d;
    const bool nIsThreeModFour = n.Digits[1] % 4 == 3;
    std::int64_t nModD = 0;
    FGIntRemainderBySmall(n, magnitude, nModD);
    int result = JacobiSmall(nModD, magnitude);
    if (magnitude % 4 == 3 && nIsThreeModFour) result = -result;
    if (d < 0 && nIsThreeModFour) result = -result;
    return result;
}

// The strong Lucas test proper, for odd n >= 3 that is no square, given D with (D/n) = -1: true
// with the verdict in ok, false when `stop` said yes.
bool StrongLucasWithD(const TFGInt& n, std::int64_t d, bool& ok,
                      const std::function<bool()>& stop) {
    // n + 1 = 2^s * odd
    TFGInt odd;
    FGIntSum(n, Constant(1), odd);
    std::size_t s = 0;
    while (!FGIntIsOdd(odd)) {
        ++s;
        FGIntHalve(odd);
    }
    return fgint_limbs::CachedMontgomeryContext(n).StrongLucas(Constant((1 - d) / 4), odd, s, stop,
                                                               ok);
}

}  // namespace

bool IsBelow2To64(const TFGInt& n) { return FGIntBitLength(n) <= 64; }

void StrongProbablePrimeTest(const TFGInt& n, std::int64_t a, bool& ok) {
    if (!FGIntIsOdd(n) || IsBelow(n, 3) || n.Signum == fsNegative || a < 2)
        throw std::domain_error(
            "StrongProbablePrimeTest: the candidate must be odd and at least 3, the base at "
            "least 2");
    TFGInt d, z;
    OddPartOfNMinusOne(n, d);
    FGIntMontgomeryPowerMod(Constant(a), d, n, z);
    ok = StrongProbablePrimeFromPower(n, z);
}

std::int64_t OddPartOfNMinusOne(const TFGInt& n, TFGInt& d) {
    FGIntDifference(n, Constant(1), d);
    std::int64_t s = 0;
    while (!FGIntIsOdd(d)) {
        ++s;
        FGIntHalve(d);
    }
    return s;
}

bool StrongProbablePrimeFromPower(const TFGInt& n, const TFGInt& z) {
    const TFGInt one = Constant(1);
    TFGInt nMinusOne, d;
    FGIntDifference(n, one, nMinusOne);
    if (FGIntCompareMagnitude(z, one) == foEqual || FGIntCompareMagnitude(z, nMinusOne) == foEqual)
        return true;
    TFGInt square = z, next;
    for (std::int64_t j = OddPartOfNMinusOne(n, d) - 1; j > 0; --j) {
        FGIntSquareRemainder(square, n, next);
        std::swap(square, next);
        if (FGIntCompareMagnitude(square, nMinusOne) == foEqual) return true;
        if (FGIntCompareMagnitude(square, one) == foEqual)
            break;  // a square root of 1 other than -1
    }
    return false;
}

void StrongLucasTest(const TFGInt& n, bool& ok) { StrongLucasTest(n, ok, {}); }

bool StrongLucasTest(const TFGInt& n, bool& ok, const std::function<bool()>& stop) {
    RequireNonNegative(n, "StrongLucasTest");
    if (IsBelow(n, 3) || !FGIntIsOdd(n) || IsPerfectSquare(n)) {
        ok = Equals(n, 2);
        return true;
    }
    // Selfridge's method A: D = 5, -7, 9, -11, ... A non-square n meets (D/n) = -1 soon. A zero
    // symbol means gcd(|D|, n) > 1: n is composite unless n = |D|, and then n is prime, since a
    // smaller odd factor of it would have shown with an earlier D (9 is a square).
    std::int64_t d = 5;
    for (;; d = d > 0 ? -(d + 2) : -d + 2) {
        const int symbol = Jacobi(d, n);
        if (symbol == -1) break;
        if (symbol == 0) {
            ok = Equals(n, d < 0 ? -d : d);
            return true;
        }
    }
    bool verdict = false;
    if (!StrongLucasWithD(n, d, verdict, stop)) return false;
    ok = verdict;
    return true;
}

void BailliePSWTest(const TFGInt& n, bool& ok) { BailliePSWTest(n, ok, {}); }

bool BailliePSWTest(const TFGInt& n, bool& ok, const std::function<bool()>& stop) {
    RequireNonNegative(n, "BailliePSWTest");
    const int small = DecideBySmallPrimes(n, kPrimesBelow100);
    if (small >= 0) {
        ok = small == 1;
        return true;
    }
    bool passed = false;
    StrongProbablePrimeTest(n, 2, passed);
    if (passed) {
        if (stop && stop()) return false;
        if (!StrongLucasTest(n, passed, stop)) return false;
    }
    ok = passed;
    return true;
}

void PrimeBelow2To64Test(const TFGInt& n, bool& ok) {
    RequireNonNegative(n, "PrimeBelow2To64Test");
    if (!IsBelow2To64(n))
        throw std::domain_error("PrimeBelow2To64Test: the candidate must be below 2^64");
    const int small = DecideBySmallPrimes(n, kBasesBelow2To64);
    if (small >= 0) {
        ok = small == 1;
        return;
    }
    ok = true;
    for (std::size_t i = 0; i < kBasesBelow2To64.size() && ok; ++i)
        StrongProbablePrimeTest(n, kBasesBelow2To64[i], ok);
}
