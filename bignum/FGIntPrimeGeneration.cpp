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

#include "FGIntInternal.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang on 64-bit targets

constexpr std::size_t kPrimeCount = 1228;
constexpr std::int64_t kBlock = 512;  // odd candidates per sieved block

// A divisor d in 3 .. 2^32 with its reciprocal floor(2^64 / d): for v < 2^64 the quotient
// estimate floor(v * reciprocal / 2^64) is at most one too small, so v mod d needs no division.
struct Divisor {
    std::uint64_t d = 0;
    std::uint64_t reciprocal = 0;

    explicit Divisor(std::uint64_t divisor = 1)
        : d(divisor), reciprocal(~std::uint64_t{0} / divisor) {}
    std::uint64_t Reduce(std::uint64_t v) const {
        const auto q = static_cast<std::uint64_t>((static_cast<Wide>(v) * reciprocal) >> 64);
        const std::uint64_t r = v - q * d;
        return r >= d ? r - d : r;
    }
};

// Consecutive table primes grouped so that each group's product fits 32 bits: one remainder of
// the value by a group's product gives the remainders by all of its primes.
struct PrimeGroup {
    Divisor product;
    std::size_t first;
    std::size_t end;
};

struct SieveTables {
    std::vector<PrimeGroup> groups;
    std::array<Divisor, kPrimeCount> primes;
    std::array<std::uint32_t, kPrimeCount> blockStep;  // 2*kBlock mod p: the step to the next block
};

SieveTables BuildSieveTables() {
    SieveTables tables;
    for (std::size_t i = 0; i < kPrimeCount;) {
        std::uint64_t product = 1;
        std::size_t end = i;
        while (end < kPrimeCount && product * static_cast<std::uint64_t>(SmallPrimeTable[end]) <=
                                        (std::uint64_t{1} << 32))
            product *= static_cast<std::uint64_t>(SmallPrimeTable[end++]);
        tables.groups.push_back({Divisor(product), i, end});
        i = end;
    }
    for (std::size_t k = 0; k < kPrimeCount; ++k) {
        const auto p = static_cast<std::uint64_t>(SmallPrimeTable[k]);
        tables.primes[k] = Divisor(p);
        tables.blockStep[k] = static_cast<std::uint32_t>(2 * kBlock % p);
    }
    return tables;
}

const SieveTables& Tables() {
    static const SieveTables tables = BuildSieveTables();
    return tables;
}

// residues[k] := |x| mod SmallPrimeTable[k]. The running remainder r < 2^32 makes
// r*2^31 + digit < 2^63.
void TableResidues(const TFGInt& x, std::array<std::uint32_t, kPrimeCount>& residues) {
    const SieveTables& tables = Tables();
    const auto n = static_cast<std::size_t>(x.Digits[0]);
    for (const PrimeGroup& group : tables.groups) {
        std::uint64_t remainder = 0;
        for (std::size_t i = n; i >= 1; --i)
            remainder =
                group.product.Reduce((remainder << 31) | static_cast<std::uint64_t>(x.Digits[i]));
        for (std::size_t k = group.first; k < group.end; ++k)
            residues[k] = static_cast<std::uint32_t>(tables.primes[k].Reduce(remainder));
    }
}

// struck[i - 1] := some table prime divides x + 2i, for i = 1 .. kBlock, given r = x mod p.
// x + 2i = 0 (mod p) for i = -r/2 (mod p): p - r/2 when r is even, (p - r)/2 when it is odd.
void SieveBlock(const std::array<std::uint32_t, kPrimeCount>& residues,
                std::array<bool, kBlock>& struck) {
    struck.fill(false);
    for (std::size_t k = 0; k < kPrimeCount; ++k) {
        const std::int64_t p = SmallPrimeTable[k];
        const std::int64_t r = residues[k];
        std::int64_t i = r % 2 == 0 ? p - r / 2 : (p - r) / 2;  // in 1 .. p
        for (; i <= kBlock; i += p) struck[static_cast<std::size_t>(i - 1)] = true;
    }
}

}  // namespace

void NextProbablePrime(TFGInt& x) { NextProbablePrime(x, {}); }

bool NextProbablePrime(TFGInt& x, const std::function<bool()>& stop) {
    const bool zero = FGIntIsZero(x);
    if (x.Signum == fsNegative) {
        if (!zero)
            throw std::domain_error("NextProbablePrime: the start value must not be negative");
        FGIntMakePositive(x);  // a negative zero is searched from as zero
    }

    // An even lowest digit is at most 2^31 - 2, so adding 1 to it cannot carry.
    if (x.Digits[1] % 2 == 0) ++x.Digits[1];
    const TFGInt two = fgint_internal::Constant("2");
    std::array<std::uint32_t, kPrimeCount> residues{};
    TableResidues(x, residues);
    std::array<bool, kBlock> struck{};
    for (;;) {
        SieveBlock(residues, struck);
        for (std::int64_t i = 1; i <= kBlock; ++i) {
            FGIntIncrease(x, two);
            if (struck[static_cast<std::size_t>(i - 1)]) continue;
            if (stop && stop()) return false;
            bool ok = false;
            FGIntMillerRabin(x, 4, ok);  // trial division passed it
            if (ok) return true;
        }
        const SieveTables& tables = Tables();
        for (std::size_t k = 0; k < kPrimeCount; ++k) {
            const std::uint32_t next = residues[k] + tables.blockStep[k];
            residues[k] = next >= static_cast<std::uint32_t>(SmallPrimeTable[k])
                              ? next - SmallPrimeTable[k]
                              : next;
        }
    }
}
