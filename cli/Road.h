// A road: how fgprime turns walks into primes P = R*Y^S + 1.
//
// How a road plugs in. The scheduler searches for primes numbered I, I + 1, ..., each by a walk of
// its own (TWalkId); a walk's units are numbered 0, 1, 2, ... and handed to TestUnit on the
// scheduler's threads in increasing order, several at once. Whatever a unit draws comes from the
// random source's streams of that walk, so a unit depends on (source, walk, unit) alone and a road
// is reproducible with no work of its own. A road keeps all state of a unit local or per walk
// (TestUnit is const and runs concurrently), asks `stop` between its long steps and returns
// Stopped when it says yes (a lower unit of the walk has already passed, or the run is ending),
// and returns Rejected or Passed with the record otherwise. A candidate whose Fermat bases pass
// goes on to ConfirmedResult (Confirmation.h) before it may pass. The walk's prime is its
// lowest-numbered passing unit; the writers print the record's fields and then its Extra fields
// in JSON. A new road is a TRoad subclass in its own files and one line in MakeRoad (Roads.cpp).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CandidateConfirmation.h"
#include "FGInt.h"
#include "GenerationRoad.h"
#include "RandomBits.h"
#include "SieveWalk.h"

// What every road is given: the window's bit size n of Y (0 when the sizes are exact: the sieved
// road alone takes those), R and S, and the Y the sieved road's walks may take.
struct TRoadInputs {
    std::int32_t Bits = 0;
    TFGInt R;
    TFGInt S;
    TWalkRange Range;
};

struct TPrimeRecord {
    TFGInt R;  // the inputs' R, or the one drawn for a group
    TFGInt Y;
    TFGInt YPowerS;
    TFGInt P;
    nlohmann::ordered_json Extra = nlohmann::ordered_json::object();  // the road's own fields
};

struct TCandidateResult {
    TVerdict Verdict = TVerdict::Rejected;
    TPrimeRecord Record;  // when Passed
    // When Rejected after the Fermat bases had passed: the check that turned the candidate down.
    TConfirmationFailure Failure = TConfirmationFailure::None;
};

class TRoad {
public:
    virtual ~TRoad() = default;
    virtual TCandidateResult TestUnit(const TWalkId& walk, std::uint64_t unit,
                                      const TStopCheck& stop) const = 0;
    // The walk will ask for no further unit: what the road keeps for it can go.
    virtual void EndWalk(const TWalkId& /*walk*/) const {}
};

// The names --road accepts, the default first.
const std::vector<std::string>& RoadNames();

// The road of that name over the inputs, drawing from `random` (which must outlive it); null for a
// name that is not in RoadNames.
std::unique_ptr<const TRoad> MakeRoad(std::string_view name, const TRoadInputs& inputs,
                                      const TRandomSource& random);
