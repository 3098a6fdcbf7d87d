// A sieve over the odd Y = start, start + 2, start + 4, ... for primes of the form
// P = R*Y^S + 1: it strikes out every Y for which Y or P has an odd prime factor q below a bound,
// so that only the survivors reach the probable-prime tests.
//
// q | Y is Y = 0 (mod q); q | P is R*Y^S = -1 (mod q), a condition on Y mod q alone whose
// solutions (none when q | R, else none or gcd(S, q - 1) of them) are tabulated once per q. With
// y0 = start mod q, Y = start + 2i is struck for i = (rho - y0) / 2 (mod q) and every q-th index
// after it, for each tabulated residue rho: no big-integer operation after the start's residues.
//
// Only primes below the start are used, so that a struck Y or P is a proper multiple of q (never q
// itself). R odd makes every P even (q = 2): then every Y is struck. With S = 0, P = R + 1
// whatever Y is (the search checks it once, before it starts): only Y is sieved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "FGInt.h"
#include "SmallModuli.h"

// The sieve's primes with, for each, the residues of Y mod q that make Y or P divisible by q.
class TSieveForm {
public:
    // R >= 0, S >= 0 and 3 <= bound <= 2^32 - 1, else std::domain_error. The table holds at most
    // about mostResidues residues: where an S with many roots (gcd(S, q - 1) of them) would make
    // it larger, it ends at a lower bound.
    TSieveForm(const TFGInt& r, const TFGInt& s, std::uint32_t bound,
               std::size_t mostResidues = std::size_t{1} << 23);

    // The odd primes below the bound asked for, ascending, and the remainders by them.
    const TSmallModuli& Primes() const { return primes_; }
    // Per prime q: floor((2^64 - 1) / q) + 1, for a mod q without a division (Lemire, Kaser and
    // Kurz, "Faster remainder by direct computation", 2019), exact for every 32-bit a.
    const std::vector<std::uint64_t>& Magic() const { return magic_; }
    // How many of them the table holds: those below Bound().
    std::size_t Tabulated() const { return residueBegin_.size() - 1; }
    // The residues for Primes()[k], k < Tabulated(): Residues()[ResidueBegin()[k] ..
    // ResidueBegin()[k + 1]), the first of them 0 (for q | Y), then those of q | P, ascending.
    const std::vector<std::uint32_t>& ResidueBegin() const { return residueBegin_; }
    const std::vector<std::uint32_t>& Residues() const { return residues_; }
    // Per residue: its prime.
    const std::vector<std::uint32_t>& ResidueModuli() const { return residueModuli_; }
    // R odd and S >= 1: every P is even.
    bool EveryPEven() const { return everyPEven_; }
    // Every odd prime below this is tabulated: the bound asked for, or lower (see above).
    std::uint32_t Bound() const { return bound_; }

private:
    std::uint32_t bound_ = 0;
    TSmallModuli primes_;
    std::vector<std::uint64_t> magic_;
    std::vector<std::uint32_t> residueBegin_;
    std::vector<std::uint32_t> residues_;
    std::vector<std::uint32_t> residueModuli_;
    bool everyPEven_ = false;
};

// The least i >= 0 with start + 2i = rho (mod q), for an odd q and y0 = start mod q: i = x/2 for
// x = rho - start (mod q), made even by adding q; for an odd x that is (x - 1)/2 + (q + 1)/2.
// Masks, not branches: the sign and the parity are coin tosses a branch would miss half the
// time. In 32 bits (x below q, the difference wrapping where rho < y0 and unwrapped by q), so
// that a loop of them runs in vectors. Below q.
inline std::uint32_t FirstIndexOfResidue(std::uint32_t q, std::uint32_t y0, std::uint32_t rho) {
    const std::uint32_t x = rho - y0 + (q & (0u - static_cast<std::uint32_t>(rho < y0)));
    return (x >> 1) + (((q >> 1) + 1) & (0u - (x & 1)));
}

// The sieve from one odd start: which of Y = start + 2i, 0 <= i < 2^32, survive.
//
// The primes from a chunk's length up each strike a chunk once at most, and finding whether they
// do costs as much for each of them whatever the chunk's length: so with windowChunks above 1,
// they strike windowChunks chunks of the same length at once, for the chunks Survivors meets on
// that grid (first a multiple of count, count a multiple of 64). Each window is made by the first
// chunk that needs it and kept for the others, the last few windows at a time.
class TSieveInterval {
public:
    // start odd and positive, windowChunks >= 1, else std::domain_error. The form must outlive the
    // interval.
    TSieveInterval(const TSieveForm& form, const TFGInt& start, std::uint32_t windowChunks = 1);

    // Every odd prime below this was sieved: the form's primes below min(bound, start).
    std::uint32_t SievedBelow() const { return sievedBelow_; }
    // survivors := the i in [0, count) for which start + 2*(first + i) is not struck, ascending.
    // first + count <= 2^32. May run on many threads at once.
    void Survivors(std::uint32_t first, std::uint32_t count,
                   std::vector<std::uint32_t>& survivors) const;

    // Survivors() strikes with the primes that hit a chunk at most once eight residues at a time
    // by AVX-512 where the processor has it; false keeps them on the scalar road (for tests).
    static void AllowVectorsForTesting(bool allowed);

private:
    struct Window;
    // struck := struck, or the bits i < count of first + i that the primes [from, to) strike, in
    // 2 ceil(count / 64) words (strikes past count land in the upper half).
    void Strike(std::size_t from, std::size_t to, std::uint32_t first, std::uint32_t count,
                std::uint64_t* struck) const;
    // The strikes of the primes from `from` up on window `number` of chunks of count Y.
    std::shared_ptr<const Window> WindowOf(std::size_t from, std::uint32_t count,
                                           std::uint64_t number) const;

    const TSieveForm& form_;
    std::size_t primeCount_ = 0;  // the form's primes below the start
    std::uint32_t sievedBelow_ = 0;
    std::uint32_t windowChunks_ = 1;
    std::vector<std::uint32_t> firstIndex_;  // per residue: the least i with Y = rho (mod q)
    mutable std::mutex windowsMutex_;
    mutable std::map<std::pair<std::uint32_t, std::uint64_t>, std::shared_ptr<Window>> windows_;
};
