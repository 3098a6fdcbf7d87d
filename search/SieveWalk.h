// The sieved road to a probable prime P = R*Y^S + 1. A walk starts at an odd Y drawn uniformly
// from a range and goes upward, Y, Y + 2, Y + 4, ...; a sieve (Sieve.h) strikes out every Y for
// which Y or P has a small prime factor (for S = 1 at large sizes, every prime up to 2^32:
// DeepSieve.h); each survivor is put to Y's probable-prime test (trial division where the sieve
// did not reach 10000, five Miller-Rabin rounds), P's Fermat bases 2..6 and the confirmation of
// Y and P (CandidateConfirmation.h), and the first one to pass them all gives the prime.
//
// Every prime of a search has its own walk (TWalkId), so that the primes of one run are as
// independent as the draws of separate runs. A walk is cut into units for parallel searches: unit
// k is chunk k mod U of interval k div U, an interval being U chunks of a fixed number of Y from
// one start; its start is drawn by its first unit, from the walk's own stream for that interval,
// and a new one only when an interval runs out (or reaches the top of the range). What a unit
// gives depends on its walk, its number and the random source alone, whichever thread runs it, so
// the lowest-numbered unit of a walk that passes gives the same prime whatever the number of
// threads. A walk's units must be handed out in increasing order: the later units of an interval
// wait for its first one to draw the start.
//
// Cheaper checks come first where the order cannot change which Y passes: Fermat's test of Y to
// base 2 (eight survivors at once where the unit runs them so), then P's base 2, then Y's whole
// test (five Miller-Rabin rounds) and all five bases.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "CandidateConfirmation.h"
#include "FGInt.h"
#include "GenerationRoad.h"
#include "RandomBits.h"
#include "Sieve.h"

struct TSieveSettings {
    std::uint32_t Bound = 0;        // the sieve's primes are those below it
    std::uint32_t ChunkLength = 0;  // Y per unit
    std::uint32_t Chunks = 0;       // units per interval
    // For S = 1: the primes from Bound up to DeepBound (at most 2^32) strike too, a window of
    // DeepWindow Y (a multiple of ChunkLength) at a time (DeepSieve.h). 0: none.
    std::uint64_t DeepBound = 0;
    std::uint32_t DeepWindow = 0;
    // The primes from ChunkLength up strike this many chunks at once (TSieveInterval).
    std::uint32_t WindowChunks = 1;
};

// Settings measured on this machine for Y of up to n bits, P of about pBits bits and R of rBits:
// a deeper sieve where each test of a survivor costs more (but not so deep that building its
// table, one remainder of R and one of each start per prime, outweighs what it saves), chunks that
// keep a unit's sieving small beside its tests yet give every thread work for one prime, an
// interval of 2^(n-8) Y (2^13 at least, 2^30 at most), windows of 8 to 32 chunks above 768 bits,
// and above 2560 bits (R below 512 bits) deep primes up to 2^28 to 2^32 in windows of 2^25 Y.
TSieveSettings SieveSettingsFor(std::int32_t n, std::int64_t pBits, std::int64_t rBits);

// The Y a walk may take, and how its R is found.
struct TWalkRange {
    // A start is an odd Y drawn uniformly from [StartLow, StartHigh] (which holds one at least);
    // the walk goes up from it and never past High.
    TFGInt StartLow;
    TFGInt StartHigh;
    TFGInt High;
    // Groups by sizes: above 0, every interval draws an even R of its own such that R*Y + 1 has
    // exactly this many bits for each Y of the interval (S is then 1, and R given to the walk is
    // not used); 0: R is the walk's.
    std::int64_t GroupPBits = 0;
    // Only the Y it admits are tested (a format that takes some primes of the form only); empty:
    // every Y. Cheap, thread-safe.
    std::function<bool(const TFGInt& y)> Admits;
};

// The range of today's bit size n: starts b + 2 for b < 2^(n-1) made odd, and Y below
// 2^max(n, 14) (a draw of few bits walks up to the window's smallest Y, 10007).
TWalkRange RangeOfBitSize(std::int32_t n);

// What a unit did, for the road's counters.
struct TSieveCounts {
    std::uint64_t Walked = 0;   // Y the unit covered, up to the one that passed
    std::uint64_t Tested = 0;   // survivors of the sieve put to a probable-prime test
    std::uint64_t PTested = 0;  // P of the Y that passed it, put to the same test
    // Survivors that passed the Fermat bases and failed the confirmation (it should be never),
    // and the check that turned the first of them down.
    std::uint64_t Unconfirmed = 0;
    TConfirmationFailure FirstUnconfirmed = TConfirmationFailure::None;
};

struct TUnitResult {
    TVerdict Verdict = TVerdict::Rejected;
    TCandidate Found;  // when Passed: the first Y of the unit that passed every check
    TFGInt R;          // the R of Found's P
    TConfirmation Confirmation;
    TSieveCounts Counts;
};

class TSieveWalk {
public:
    // R >= 1 (odd R: every P is even and no unit passes) unless the range draws R, S >= 1, the
    // range as described there, and the random source for the starts and the bases, which must
    // outlive the walk. Builds the sieve's table (for a fixed R): this takes a while for large
    // bounds.
    TSieveWalk(const TFGInt& r, const TFGInt& s, TWalkRange range, const TSieveSettings& settings,
               const TRandomSource& random);
    TSieveWalk(const TFGInt&, const TFGInt&, TWalkRange, const TSieveSettings&,
               const TRandomSource&&) = delete;  // a temporary source would not outlive it
    ~TSieveWalk();

    // Unit `unit` of the walk: Passed with the first Y of the chunk that passes every check,
    // Rejected when none does, Stopped once `stop` says yes (asked between the tests and while
    // waiting for the interval's start). May run on many threads at once.
    TUnitResult TestUnit(const TWalkId& walk, std::uint64_t unit, const TStopCheck& stop) const;

    // Forgets the intervals of a walk that will ask for no further unit.
    void EndWalk(const TWalkId& walk) const;

    const TSieveSettings& Settings() const { return settings_; }

private:
    struct Interval;
    using IntervalKey = std::pair<std::pair<std::uint64_t, std::uint32_t>, std::uint64_t>;
    // The start and sieve of interval `index` of the walk, drawn here when `draw` is set, else
    // awaited. Null when stopped first.
    std::shared_ptr<const Interval> IntervalFor(const TWalkId& walk, std::uint64_t index, bool draw,
                                                const TStopCheck& stop) const;
    // Strikes from the unit's survivors those the deep primes strike for the interval's R (none
    // where the walk has no deep sieve); false when stopped first.
    bool StrikeDeep(const Interval& interval, const TFGInt& r, std::uint64_t first,
                    std::vector<std::uint32_t>& survivors, const TStopCheck& stop) const;
    void Draw(const TWalkId& walk, std::uint64_t index, Interval& interval) const;
    // Y's trial division (unless done), five Miller-Rabin rounds of Y to bases drawn from `bases`
    // and P's Fermat bases after 2, their powers side by side in the lanes where they run.
    TVerdict TestYAndP(const TCandidate& candidate, bool trialDivisionDone, TRandomBits& bases,
                       const TStopCheck& stop) const;

    TFGInt r_;
    TFGInt s_;
    TWalkRange range_;
    TSieveSettings settings_;
    const TRandomSource& random_;
    TFGInt firstOddStart_;
    TFGInt oddStartSpan_;                     // (last odd start - first odd start) / 2
    std::unique_ptr<const TSieveForm> form_;  // for a fixed R

    mutable std::mutex mutex_;  // guards intervals_
    mutable std::map<IntervalKey, std::shared_ptr<Interval>> intervals_;
};
