// The next probable prime above a value: odd candidates upward, each put to trial division by the
// odd primes below 10000 and, if it survives, to four Miller-Rabin rounds.
//
// Trial division is done by sieving blocks of candidates rather than dividing each one: with
// r = x mod p known, the candidate x + 2i is divisible by p exactly when i = -r * 2^-1 (mod p),
// so each prime strikes out every p-th candidate of a block from one start index. A candidate is
// left standing exactly when FGIntTrialDivision would pass it (odd, no table prime divides it,
// the table primes themselves included), and only those reach FGIntMillerRabin, as before: the
// generator sees the same reseeds and draws.
#include "FGIntPrimeGeneration.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kPrimeCount = 1228;
constexpr std::int64_t kBlock = 512;  // odd candidates per sieved block

// Consecutive table primes grouped so that each group's product fits 32 bits: one remainder of
// the value by a group's product gives the remainders by all of its primes.
struct PrimeGroup {
    std::uint64_t product;
    std::size_t first;
    std::size_t end;
};

std::vector<PrimeGroup> GroupPrimes() {
    std::vector<PrimeGroup> groups;
    for (std::size_t i = 0; i < kPrimeCount;) {
        PrimeGroup group{1, i, i};
        while (group.end < kPrimeCount &&
               group.product * static_cast<std::uint64_t>(SmallPrimeTable[group.end]) <= (std::uint64_t{1} << 32))
            group.product *= static_cast<std::uint64_t>(SmallPrimeTable[group.end++]);
        groups.push_back(group);
        i = group.end;
    }
    return groups;
}

// residues[k] := |x| mod SmallPrimeTable[k].
void TableResidues(const TFGInt& x, std::array<std::int64_t, kPrimeCount>& residues) {
    static const std::vector<PrimeGroup> groups = GroupPrimes();
    for (const PrimeGroup& group : groups) {
        std::int64_t remainder = 0;
        FGIntRemainderBySmall(x, static_cast<std::int64_t>(group.product), remainder);
        for (std::size_t k = group.first; k < group.end; ++k) residues[k] = remainder % SmallPrimeTable[k];
    }
}

// struck[i - 1] := some table prime divides x + 2i, for i = 1 .. kBlock, given r = x mod p.
void SieveBlock(const std::array<std::int64_t, kPrimeCount>& residues, std::array<bool, kBlock>& struck) {
    struck.fill(false);
    for (std::size_t k = 0; k < kPrimeCount; ++k) {
        const std::int64_t p = SmallPrimeTable[k];
        const std::int64_t halfInverse = (p + 1) / 2;  // 2^-1 mod p
        std::int64_t i = (p - residues[k]) % p * halfInverse % p;
        if (i == 0) i = p;
        for (; i <= kBlock; i += p) struck[static_cast<std::size_t>(i - 1)] = true;
    }
}

}  // namespace

void NextProbablePrime(TFGInt& x) {
    const bool zero = x.Digits[0] == 1 && x.Digits[1] == 0;
    if (x.Signum == fsNegative) {
        if (!zero) throw std::domain_error("NextProbablePrime: the start value must not be negative");
        FGIntMakePositive(x);  // a negative zero is searched from as zero
    }

    // An even lowest digit is at most 2^31 - 2, so adding 1 to it cannot carry.
    if (x.Digits[1] % 2 == 0) ++x.Digits[1];
    TFGInt two;
    FGIntFromDecimalText("2", two);
    std::array<std::int64_t, kPrimeCount> residues{};
    TableResidues(x, residues);
    std::array<bool, kBlock> struck{};
    for (;;) {
        SieveBlock(residues, struck);
        for (std::int64_t i = 1; i <= kBlock; ++i) {
            FGIntIncrease(x, two);
            if (struck[static_cast<std::size_t>(i - 1)]) continue;
            bool ok = false;
            FGIntMillerRabin(x, 4, ok);  // trial division passed it
            if (ok) return;
        }
        for (std::size_t k = 0; k < kPrimeCount; ++k) residues[k] = (residues[k] + 2 * kBlock) % SmallPrimeTable[k];
    }
}
