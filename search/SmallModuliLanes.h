// Remainders of one big value by odd moduli below 2^32 in AVX-512 IFMA lanes, for TSmallModuli.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FGInt.h"

// What the lanes work out for each modulus before they read x, for an x of `digits` digits of 52
// bits: -q^-1 mod 2^52, and 2^(52(digits + 1)) mod q, which turns x's Montgomery remainder into
// its remainder. As dear as the remainders of a short x themselves, so kept where one set of
// moduli reduces x after x of one size (a sieve's starts).
struct TModuliLaneConstants {
    std::size_t digits = 0;
    std::vector<std::uint64_t> inverses;
    std::vector<std::uint64_t> corrections;
};

// The digits of 52 bits that a value of `bits` bits takes in the lanes.
constexpr std::size_t LaneDigits(std::size_t bits) { return (bits + 51) / 52; }

// constants := those of moduli[0, count) (each odd, from 3 to 2^32 - 1) for x of `digits`
// digits. False, and nothing done, where RemaindersInLanes would be.
bool LaneConstantsOf(const std::uint32_t* moduli, std::size_t count, std::size_t digits,
                     TModuliLaneConstants& constants);

// residues[0, count) := |x| mod moduli[0, count), every modulus odd and from 3 to 2^32 - 1, with
// the moduli's constants for x's digit count from `inverses` and `corrections` (one a modulus)
// where they are not null. False, and nothing done, where the processor lacks the lanes or a
// test forbids them.
bool RemaindersInLanes(const TFGInt& x, const std::uint32_t* moduli, std::size_t count,
                       std::uint32_t* residues, const std::uint64_t* inverses = nullptr,
                       const std::uint64_t* corrections = nullptr);

void AllowModuliLanesForTesting(bool allowed);
