// A road: how fgprime turns candidate numbers into primes P = R*Y^S + 1.
//
// How a road plugs in. The scheduler numbers the candidates 0, 1, 2, ... and gives each number to
// TestCandidate on one of its threads, many at once, inside that number's seeded draws
// (SeededDraws.h): whatever the road draws through RandomDecimalDigits and the probable-prime
// test depends on (seed, number) alone, so a road is reproducible with no work of its own. It
// keeps all state of a candidate local (TestCandidate is const and runs concurrently), asks
// `stop` between its long steps and returns Stopped when it says yes (a higher number has
// already been outrun, or the run is ending), and returns Rejected or Passed with the record
// otherwise. A candidate whose Fermat bases pass goes on to ConfirmedResult (Confirmation.h)
// before it may pass. The scheduler emits the lowest-numbered passing candidates in number order;
// the writers print the record's fields and then its Extra fields in JSON. A new road is a TRoad
// subclass in its own files and one line in MakeRoad (Roads.cpp).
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

// What every road is given: the bit size n of Y, R and S.
struct TRoadInputs {
    std::int32_t Bits = 0;
    TFGInt R;
    TFGInt S;
};

struct TPrimeRecord {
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
    virtual TCandidateResult TestCandidate(std::uint64_t number, const TStopCheck& stop) const = 0;
};

// The names --road accepts, the default first.
const std::vector<std::string>& RoadNames();

// The road of that name over the inputs; null for a name that is not in RoadNames.
std::unique_ptr<const TRoad> MakeRoad(std::string_view name, const TRoadInputs& inputs);
