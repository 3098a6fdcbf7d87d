// Remainders of one big value by many small moduli at once, the sieve's first step for every
// start: |x| mod q for a million primes q and more.
//
// Consecutive moduli are taken together while their product m stays below 2^64: one pass over
// x in 64-bit limbs gives x mod m, and a machine division then the remainder by each modulus of
// the group. Each step of the pass divides a two-limb value by m with a precomputed reciprocal
// (Moller and Granlund, "Improved division by invariant integers", IEEE Trans. Computers 2011,
// algorithm 4), which needs m normalised to its top bit: the pass reads x shifted left by as
// many bits, and the remainder is shifted back at the end.
//
// Where every modulus is odd and the processor has AVX-512 IFMA, the remainders are taken in its
// lanes instead, eight moduli a vector (SmallModuliLanes.h); the groups are then never made.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "FGInt.h"
#include "SmallModuliLanes.h"

class TSmallModuli {
public:
    // Moduli in 1 .. 2^32 - 1.
    explicit TSmallModuli(std::vector<std::uint32_t> moduli);

    const std::vector<std::uint32_t>& Moduli() const { return moduli_; }
    // residues[k] := |x| mod Moduli()[k] for k < count (count <= Moduli().size()).
    void Remainders(const TFGInt& x, std::size_t count, std::vector<std::uint32_t>& residues) const;
    // residues[k - first] := |x| mod Moduli()[k] for first <= k < first + count (<= the size):
    // a block, so that a caller need not hold a million remainders at once.
    void Remainders(const TFGInt& x, std::size_t first, std::size_t count,
                    std::vector<std::uint32_t>& residues) const;

    // Values of about this many bits are to come again and again (a sieve's starts): keep what
    // the lanes work out for the moduli before they read such a value, for the first 2^17
    // moduli. Thread-safe, as Remainders is.
    void ExpectValuesOf(std::size_t bits) const;

    // false keeps every TSmallModuli on the groups' road (for tests).
    static void AllowLanesForTesting(bool allowed);

private:
    struct Group {
        std::uint64_t divisor;     // the product m, shifted left until its top bit is set
        std::uint64_t reciprocal;  // floor((2^128 - 1) / divisor) - 2^64
        unsigned shift;
        std::size_t first;  // moduli [first, end)
        std::size_t end;
    };

    void MakeGroups() const;
    void RemaindersByGroups(const TFGInt& x, std::size_t first, std::size_t count,
                            std::vector<std::uint32_t>& residues) const;

    std::vector<std::uint32_t> moduli_;
    bool odd_ = true;  // every modulus odd and 3 or more: the lanes can take them
    mutable std::once_flag groupsMade_;
    mutable std::vector<Group> groups_;
    mutable std::mutex laneMutex_;
    mutable std::shared_ptr<const TModuliLaneConstants> laneConstants_;
};
