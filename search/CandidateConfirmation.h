// What a candidate P = R*Y^S + 1 must pass after its Fermat bases before it is given out: Y's
// test, and P's proof from Y or P's own test.
//
//   Y:  below 2^64, a deterministic test that proves Y prime; above, Baillie-PSW.
//   P:  when Y^S > R, Pocklington's proof, which makes P prime whenever Y is; otherwise there is
//       no such proof, and P is put to Baillie-PSW.
#pragma once

#include <cstdint>

#include "FGInt.h"

enum TYTest : std::uint8_t {
    ytProvenBelow2To64 = 0,  // Y < 2^64: exact
    ytBailliePSW = 1,
};

enum TPProof : std::uint8_t {
    ppPocklington = 0,  // P is prime if Y is; Witness says why
    ppNone = 1,         // Y^S <= R: P passed Baillie-PSW instead
};

enum TConfirmationFailure : std::uint8_t {
    cfNone = 0,
    cfYTest = 1,        // Y failed its test
    cfPocklington = 2,  // P composite, or no witness found
    cfPBailliePSW = 3,  // P failed Baillie-PSW
};

struct TCandidateConfirmation {
    bool Confirmed = false;
    TConfirmationFailure Failure = cfNone;
    TYTest YTest = ytBailliePSW;
    TPProof PProof = ppNone;
    std::int64_t Witness = 0;  // Pocklington's base, when PProof is ppPocklington
};

// Runs the checks above on Y (>= 2), YS = Y^S (>= Y, S >= 1 when YS > R), R >= 1 and
// P = R*YS + 1, stopping at the first that fails. confirmation := what was run and whether it
// passed.
void ConfirmCandidate(const TFGInt& R, const TFGInt& Y, const TFGInt& YS, const TFGInt& P,
                      TCandidateConfirmation& confirmation);
