// The sieved road to a probable prime P = R*Y^S + 1. It starts where the window's road starts, at
// a Blum-Blum-Shub number b of at most n - 1 bits, and walks Y = (b | 1) + 2, + 4, ... upward,
// so that the first Y it could give is the window's next probable prime above b. A sieve
// (Sieve.h) strikes out every Y for which Y or P has a small prime factor; each survivor is put to
// Y's probable-prime test (the unit's, four Miller-Rabin rounds), P's Fermat bases 2..6 and the
// confirmation of Y and P (CandidateConfirmation.h), and the first one to pass them all gives the
// prime.
//
// Work is cut into units for parallel searches. Unit k is chunk k mod U of interval k div U: an
// interval is the walk from one start, U chunks of a fixed number of Y, and its start is drawn by
// its first unit, inside that unit's draws; a new start is drawn only when an interval runs out.
// What a unit gives depends on its number alone (and the seed of the draws), whichever thread runs
// it, so the lowest-numbered unit that passes gives the same prime whatever the number of threads.
// Units must be handed out in increasing order: the later units of an interval wait for its first
// one to draw the start.
//
// Cheaper checks come first where the order cannot change which Y passes: one Miller-Rabin round
// of Y, then P's base 2, then Y's whole test and all five bases.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "CandidateConfirmation.h"
#include "FGInt.h"
#include "GenerationRoad.h"
#include "Sieve.h"

struct TSieveSettings {
    std::uint32_t Bound = 0;        // the sieve's primes are those below it
    std::uint32_t ChunkLength = 0;  // Y per unit
    std::uint32_t Chunks = 0;       // units per interval
};

// Settings measured on this machine for bit size n, P of about pBits bits and R of rBits: a
// deeper sieve where each test of a survivor costs more (but not so deep that building its table,
// one remainder of R and one of each start per prime, outweighs what it saves), chunks that keep
// a unit's sieving small beside its tests yet give every thread work for one prime, and an interval
// of 2^(n-8) Y (2^13 at least, 2^30 at most). An interval ends early where Y would reach 2^max(n,
// 14): Y keeps within the bit size as on the window's road (whose Y is 10007 for every n up to 14).
TSieveSettings SieveSettingsFor(std::int32_t n, std::int64_t pBits, std::int64_t rBits);

// What a unit did, for the road's counters.
struct TSieveCounts {
    std::uint64_t Walked = 0;  // Y the unit covered, up to the one that passed
    std::uint64_t Tested = 0;  // survivors of the sieve put to a probable-prime test
    // Survivors that passed the Fermat bases and failed the confirmation (it should be never),
    // and the check that turned the first of them down.
    std::uint64_t Unconfirmed = 0;
    TConfirmationFailure FirstUnconfirmed = TConfirmationFailure::None;
};

class TSieveWalk {
public:
    // n a checked bit size, R even or odd (odd R: every P is even and no unit passes), S >= 1.
    // Builds the sieve's table: this takes a while for large bounds.
    TSieveWalk(std::int32_t n, const TFGInt& r, const TFGInt& s, const TSieveSettings& settings);
    ~TSieveWalk();

    // Unit `number`: Passed with `found` and `confirmation` set from the first Y of the chunk
    // that passes every check, Rejected when none does, Stopped once `stop` says yes (asked between
    // the tests and while waiting for the interval's start). BlumModulusText must be set. May run
    // on many threads at once.
    TVerdict TestUnit(std::uint64_t number, const TStopCheck& stop, TCandidate& found,
                      TConfirmation& confirmation, TSieveCounts& counts) const;

private:
    struct Interval;
    // The start and sieve of interval `index`, drawn here when `draw` is set, else awaited. Null
    // when stopped first.
    std::shared_ptr<const Interval> IntervalFor(std::uint64_t index, bool draw,
                                                const TStopCheck& stop) const;
    void UnitDone(std::uint64_t index) const;
    bool TestY(const TFGInt& y, std::int32_t rounds, bool trialDivisionDone) const;

    std::int32_t n_;
    TFGInt r_;
    TFGInt s_;
    TSieveSettings settings_;
    TSieveForm form_;

    mutable std::mutex mutex_;  // guards intervals_
    mutable std::map<std::uint64_t, std::shared_ptr<Interval>> intervals_;
};
