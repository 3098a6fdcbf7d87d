// The window's road to a probable prime P = R*Y^S + 1, candidate by candidate: a Blum-Blum-Shub
// number of at most n - 1 bits drawn from 20 random digits, moved up to the next probable prime Y;
// then Y^S, M = R*Y^S and P = M + 1, and Fermat's test of P to the bases 2, 3, 4, 5 and 6.
// Qt-free: the window drives the search through hooks, the command line through stop checks.
#pragma once

#include <cstdint>
#include <functional>

#include "FGInt.h"

// The bit generator draws n - 1 bits, so n is at least 2. How large n may be is the caller's
// policy: the window's and the command line's bounds are theirs.
inline constexpr std::int32_t kSmallestBitSize = 2;
inline constexpr int kFermatBaseCount = 5;  // the bases 2, 3, 4, 5, 6
inline constexpr std::int32_t kSeedDigits = 20;

// n, when kSmallestBitSize <= n <= largest. Otherwise std::out_of_range, whose what() is
// "Bit size <n> is too small: the bit size must be at least 2" or
// "Bit size <n> is too large: the bit size must be at most <largest>".
std::int32_t CheckedBitSize(std::int32_t n, std::int32_t largest);

// Asked between the steps of a candidate; true abandons the candidate. Empty: never stops.
using TStopCheck = std::function<bool()>;

struct TCandidate {
    TFGInt Y;
    TFGInt YPowerS;
    TFGInt M;  // R*Y^S = P - 1
    TFGInt P;
};

// Y := the next probable prime above BlumBlumShubNumber(RandomDecimalDigits(kSeedDigits), n), then
// Y^S, M and P. BlumModulusText must be set. False, the candidate left incomplete, once `stop`
// says yes; it is asked before each Miller-Rabin test of the next-prime search.
bool DrawCandidate(std::int32_t n, const TFGInt& r, const TFGInt& s, TCandidate& candidate,
                   const TStopCheck& stop = {});

enum class TVerdict { Passed, Rejected, Stopped };

// What happens around each of the five bases. Every base gets its two hooks, also after an
// earlier one has failed; Stop is asked before each power.
struct TFermatHooks {
    std::function<void()> BeforeBase;
    std::function<void()> AfterBase;
    TStopCheck Stop;
};

// Passed when B^M mod P = 1 for every base B = 2..6 (M = P - 1), Rejected when one is not,
// Stopped when hooks.Stop said yes first. No power is computed once a base has failed: it could
// not change the verdict.
TVerdict FermatVerdict(const TCandidate& candidate, const TFermatHooks& hooks = {});

// The window's run between its start and its end, step by step.
struct TSearchHooks {
    std::function<bool()> Stopped;          // at the head of each candidate: true ends the search
    std::function<std::int32_t()> BitSize;  // then: the bit size n of this candidate
    TFermatHooks Bases;
    std::function<void()> Rejected;  // after a candidate that failed a base
};

// Candidates one after another until one passes (true, `found` holds it) or hooks.Stopped says
// yes at the head of a candidate (false). R and S stay fixed; hooks.BitSize must be set.
bool SearchForPrime(const TFGInt& r, const TFGInt& s, const TSearchHooks& hooks, TCandidate& found);
