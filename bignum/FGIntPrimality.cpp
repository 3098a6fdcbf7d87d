// Probable primes: trial division by the odd primes below 10000, then Miller-Rabin rounds whose
// bases are drawn from the same table with the program-wide generator.
#include <stdexcept>
#include <utility>

#include "FGInt.h"
#include "FGIntInternal.h"
#include "IntegerText.h"
#include "RandomGenerator.h"

namespace {

constexpr int kTableLimit = 10000;

// The odd primes below kTableLimit by the sieve of Eratosthenes, at compile time. A table of the
// wrong size does not compile: .at() or the final check throws during constant evaluation.
constexpr std::array<std::int32_t, 1228> OddPrimesBelowLimit() {
    std::array<bool, kTableLimit> composite{};
    for (int i = 3; i * i < kTableLimit; i += 2)
        if (!composite[i])
            for (int j = i * i; j < kTableLimit; j += 2 * i) composite[j] = true;
    std::array<std::int32_t, 1228> primes{};
    std::size_t count = 0;
    for (int i = 3; i < kTableLimit; i += 2)
        if (!composite[i]) primes.at(count++) = i;
    if (count != primes.size()) throw "the table must hold every odd prime below the limit";
    return primes;
}

// Bases are drawn from all entries but the last (3 .. 9967).
constexpr std::int32_t kBaseCount = 1227;

bool IsOdd(const TFGInt& n) { return n.Digits[1] % 2 == 1; }

}  // namespace

constexpr std::array<std::int32_t, 1228> SmallPrimeTable = OddPrimesBelowLimit();
static_assert(SmallPrimeTable.front() == 3 && SmallPrimeTable.back() == 9973);

void FGIntTrialDivision(const TFGInt& n, bool& ok) {
    ok = false;
    if (!IsOdd(n)) return;  // even, 0 included: no division needed
    ok = true;
    for (std::size_t i = 0; i < SmallPrimeTable.size() && ok; ++i) {
        std::int64_t remainder = 0;
        FGIntRemainderBySmall(n, SmallPrimeTable[i], remainder);
        if (remainder == 0) ok = false;
    }
}

void FGIntMillerRabin(const TFGInt& n, std::int32_t rounds, bool& ok) {
    // n - 1 = 2^s * d needs n odd and >= 3; for n = 1 the halving of d = 0 would never end.
    const bool belowThree = n.Digits[0] == 1 && n.Digits[1] < 3;
    if (!IsOdd(n) || n.Signum == fsNegative || belowThree)
        throw std::domain_error("FGIntMillerRabin: the candidate must be odd and at least 3");

    Randomize();
    const TFGInt one = fgint_internal::Constant("1");
    const TFGInt two = fgint_internal::Constant("2");
    TFGInt nMinusOne;
    FGIntDifference(n, one, nMinusOne);
    TFGInt d;
    FGIntDuplicate(nMinusOne, d);
    std::int64_t s = 0;
    while (d.Digits[1] % 2 == 0) {
        ++s;
        FGIntHalve(d);
    }

    ok = true;
    TFGInt a;
    TFGInt z;
    TFGInt squared;
    for (std::int64_t round = 1; round <= rounds && ok; ++round) {
        FGIntFromDecimalText(IntToStr(SmallPrimeTable[RandomBelow(kBaseCount)]), a);
        FGIntMontgomeryPowerMod(a, d, n, z);
        if (FGIntCompareMagnitude(z, one) == foEqual ||
            FGIntCompareMagnitude(z, nMinusOne) == foEqual)
            continue;
        // Square at most s - 1 times looking for n - 1; meeting 1 first means a non-trivial root
        // of 1, and running out of squarings means a^(n-1) != 1 or the same root: composite.
        for (std::int64_t j = 0;;) {
            if (j > 0 && FGIntCompareMagnitude(z, one) == foEqual) {
                ok = false;
                break;
            }
            ++j;
            if (j >= s) {
                ok = false;
                break;
            }
            FGIntMontgomeryPowerMod(z, two, n,
                                    squared);  // z^2 mod n, on the power's road and cache
            std::swap(z, squared);
            if (FGIntCompareMagnitude(z, nMinusOne) == foEqual) break;
        }
    }
}

void FGIntIsProbablePrime(const TFGInt& n, std::int32_t rounds, bool& ok) {
    FGIntTrialDivision(n, ok);
    if (ok) FGIntMillerRabin(n, rounds, ok);
}
