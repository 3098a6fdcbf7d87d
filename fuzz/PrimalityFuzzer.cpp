// The probable-prime test and the next-prime search on decoded values, against a plain
// reference: trial division by a sieve's odd primes below 10000 and the strong probable-prime
// test with GMP. The input fixes the clock reading, so the Miller-Rabin bases are known: the
// reference reseeds from the same reading and draws the same indices, which makes the expected
// verdict exact, strong liars included.
//
// The first byte picks the check (bits 0-1), the kernel set (bit 7: the portable one) and the
// value's size: below 2^40 from five bytes, or (bit 2) an operand of up to about a thousand bits
// whose powers run on the limb kernels of many lengths; bit 3 moves such a value on to the next
// prime (by GMP), so that every round and every squaring of a round runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "FGIntPrimeGeneration.h"
#include "FuzzSupport.h"
#include "limbs/FGIntKernelSets.h"

namespace {

constexpr int kValueBytes = 5;  // short values below 2^40
// Long values: up to 34 digits (1054 bits, 17 limbs) under test, 17 digits (527 bits) as the
// start of a search, which tests every candidate up to the next prime against the reference.
constexpr int kMaxLongDigits = 34;
constexpr int kMaxLongStartDigits = 17;

constexpr std::uint8_t kLongValue = 0x04;
constexpr std::uint8_t kMadePrime = 0x08;
constexpr std::uint8_t kPortableKernels = 0x80;
constexpr int kMaxTrialDivisionDigits = 8;
constexpr std::int32_t kBaseCount = 1227;  // bases are drawn from all table primes but 9973
constexpr int kSearchRounds = 4;

const std::vector<long>& OddPrimesBelow10000() {
    static const std::vector<long> primes = [] {
        std::vector<bool> composite(10000, false);
        std::vector<long> found;
        for (long i = 3; i < 10000; i += 2) {
            if (composite[i]) continue;
            found.push_back(i);
            for (long j = i * i; j < 10000; j += 2 * i) composite[j] = true;
        }
        return found;
    }();
    return primes;
}

// Odd, and no odd prime below 10000 divides |n| (so those primes themselves fail, and 1 passes).
bool PassesTrialDivision(const mpz_class& n) {
    if (mpz_even_p(n.get_mpz_t())) return false;
    const mpz_class magnitude = abs(n);
    for (const long p : OddPrimesBelow10000()) {
        if (p * p > magnitude)
            return magnitude == 1 || magnitude > 9973;  // 1, or a prime: in the table when small
        if (mpz_divisible_ui_p(magnitude.get_mpz_t(), static_cast<unsigned long>(p))) return false;
    }
    return true;
}

// Reseeds the shared generator as the test does, then one drawn base per round until one fails.
bool ExpectedMillerRabin(const mpz_class& n, std::int32_t rounds) {
    Randomize();
    for (std::int32_t round = 1; round <= rounds; ++round)
        if (!IsStrongProbablePrime(n, OddPrimesBelow10000()[RandomBelow(kBaseCount)])) return false;
    return true;
}

bool ExpectedProbablePrime(const mpz_class& n, std::int32_t rounds) {
    return PassesTrialDivision(n) && ExpectedMillerRabin(n, rounds);
}

void CheckTable() {
    static const bool checked = [] {
        const auto& primes = OddPrimesBelow10000();
        Require(primes.size() == SmallPrimeTable.size(), "SmallPrimeTable", "wrong length");
        for (std::size_t i = 0; i < primes.size(); ++i)
            Require(SmallPrimeTable[i] == primes[i], "SmallPrimeTable",
                    "wrong entry " + std::to_string(i));
        return true;
    }();
    (void)checked;
}

void CheckTrialDivision(FuzzInput& in) {
    const TFGInt n = in.Operand(kMaxTrialDivisionDigits, true, kMaxLongDigits);
    NoteOperand("n", n);
    bool ok = !PassesTrialDivision(ToMpz(n));
    FGIntTrialDivision(n, ok);
    Require(ok == PassesTrialDivision(ToMpz(n)), "FGIntTrialDivision");
}

// The value under test, positive, as the mode byte asks.
TFGInt Value(FuzzInput& in, std::uint8_t mode, int maxLongDigits) {
    if ((mode & kLongValue) == 0) return FGIntOf(static_cast<std::int64_t>(in.Bytes(kValueBytes)));
    mpz_class value = ToMpz(in.Operand(2, false, maxLongDigits));
    if ((mode & kMadePrime) != 0) mpz_nextprime(value.get_mpz_t(), value.get_mpz_t());
    return FromMpz(value);
}

void CheckMillerRabin(FuzzInput& in, std::uint8_t mode, std::int32_t rounds) {
    const TFGInt n = Value(in, mode, kMaxLongDigits);
    NoteOperand("n", n);
    bool ok = false;
    if (ToMpz(n) < 3 || mpz_even_p(ToMpz(n).get_mpz_t())) {
        RequireThrows<std::domain_error>([&] { FGIntMillerRabin(n, rounds, ok); },
                                         "FGIntMillerRabin below 3 or even");
        return;
    }
    FGIntMillerRabin(n, rounds, ok);
    Require(ok == ExpectedMillerRabin(ToMpz(n), rounds), "FGIntMillerRabin",
            ok ? "says probable prime" : "says composite");
}

void CheckIsProbablePrime(FuzzInput& in, std::uint8_t mode, std::int32_t rounds) {
    const TFGInt n = Value(in, mode, kMaxLongDigits);
    NoteOperand("n", n);
    bool ok = false;
    if (ToMpz(n) == 1) {  // passes trial division, and Miller-Rabin refuses it
        RequireThrows<std::domain_error>([&] { FGIntIsProbablePrime(n, rounds, ok); },
                                         "FGIntIsProbablePrime(1)");
        return;
    }
    FGIntIsProbablePrime(n, rounds, ok);
    const bool expected = ExpectedProbablePrime(ToMpz(n), rounds);
    Require(ok == expected, "FGIntIsProbablePrime", ok ? "says probable prime" : "says composite");
    if (ToMpz(n) > 9973 && mpz_probab_prime_p(ToMpz(n).get_mpz_t(), 40) != 0)
        Require(ok, "FGIntIsProbablePrime", "rejects a prime above the table");
}

// The search makes the start odd, then steps by 2 and returns the first candidate that passes.
// Starts below 10000 all end at 10007 after thousands of candidates, each divided by up to the
// whole table: slow under the sanitizers, and nothing new, so the search starts at 10000 or above.
void CheckNextProbablePrime(FuzzInput& in, std::uint8_t mode) {
    TFGInt x = Value(in, mode, kMaxLongStartDigits);
    if (ToMpz(x) < 10000) x = FGIntOf(10000);
    NoteOperand("x", x);
    if (in.Byte() & 1) {
        FGIntNegate(x);
        RequireThrows<std::domain_error>([&] { NextProbablePrime(x); },
                                         "NextProbablePrime of a negative start");
        return;
    }
    mpz_class expected = ToMpz(x) | 1;
    do expected += 2;
    while (!ExpectedProbablePrime(expected, kSearchRounds));
    NextProbablePrime(x);
    Require(CheckValue(x, expected), "NextProbablePrime");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckTable();
    FuzzInput in(data, size);
    ClearNotedOperands();
    const std::uint8_t mode = in.Byte();
    const auto clock = static_cast<std::uint32_t>(in.Bytes(4));
    SetClockReadingForTesting([clock] { return clock; });
    const std::int32_t rounds = static_cast<std::int8_t>(in.Byte()) % 9;  // -8 .. 8
    fgint_limbs::UsePortableKernelsForTesting((mode & kPortableKernels) != 0);
    switch (mode % 4) {
    case 0: CheckTrialDivision(in); break;
    case 1: CheckMillerRabin(in, mode, rounds); break;
    case 2: CheckIsProbablePrime(in, mode, rounds); break;
    default: CheckNextProbablePrime(in, mode); break;
    }
    return 0;
}
