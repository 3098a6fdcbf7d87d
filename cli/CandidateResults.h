// The step every road takes after a candidate's Fermat bases have passed: Y's test and P's proof
// or test (CandidateConfirmation.h), and what the record then says about them.
#pragma once

#include "GenerationRoad.h"
#include "Road.h"

// The result of a candidate whose Fermat bases passed, for this R. Passed: the record holds Y,
// Y^S and P (moved out of the candidate) and the JSON fields
//
//     "Y_test": "proven below 2^64" | "bpsw"
//     "P_proof": {"method": "pocklington", "witness": a, "given": "Y prime"}
//              | {"method": "none", "P_test": "bpsw"}
//
// Rejected, with Failure naming the check that turned the candidate down; or Stopped.
TCandidateResult ConfirmedResult(const TFGInt& r, TCandidate& candidate, const TStopCheck& stop);

// The Passed result of a candidate whose confirmation passed (for a road that confirms inside
// its own steps) with this R: the record as above.
TCandidateResult PassedResult(const TFGInt& r, TCandidate& candidate,
                              const TConfirmation& confirmation);
