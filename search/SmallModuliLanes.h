// Remainders of one big value by odd moduli below 2^32 in AVX-512 IFMA lanes, for TSmallModuli.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FGInt.h"

// residues[0, count) := |x| mod moduli[0, count), every modulus odd and from 3 to 2^32 - 1.
// False, and nothing done, where the processor lacks the lanes or a test forbids them.
bool RemaindersInLanes(const TFGInt& x, const std::uint32_t* moduli, std::size_t count,
                       std::uint32_t* residues);

void AllowModuliLanesForTesting(bool allowed);
