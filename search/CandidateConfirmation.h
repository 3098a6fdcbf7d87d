// What a candidate P = R*Y^S + 1 must pass after its Fermat bases before it is given out: Y's
// test, and P's proof from Y or P's own test.
//
//   Y:  below 2^64, a deterministic test that proves Y prime; above, Baillie-PSW.
//   P:  when Y^S > R, Pocklington's proof, which makes P prime whenever Y is; otherwise there is
//       no such proof, and P is put to Baillie-PSW.
//
// A prime passes them all; a composite that got through the Fermat bases should never.
#pragma once

#include <cstdint>

#include "FGInt.h"
#include "GenerationRoad.h"

enum class TYTest {
    ProvenBelow2To64,  // Y < 2^64: exact
    BailliePSW,
};

enum class TPProof {
    Pocklington,  // P is prime if Y is; the witness lets anyone re-check it
    None,         // Y^S <= R: P was put to Baillie-PSW instead
};

enum class TConfirmationFailure {
    None,
    YTest,        // Y failed its test
    Pocklington,  // P composite, or no witness among the bases tried
    PBailliePSW,  // P failed Baillie-PSW
};

struct TConfirmation {
    TYTest YTest = TYTest::BailliePSW;
    TPProof PProof = TPProof::None;
    std::int64_t Witness = 0;  // Pocklington's base, when PProof is Pocklington
    TConfirmationFailure Failure = TConfirmationFailure::None;
};

// Runs the checks above on a candidate of the road (Y >= 2, YPowerS = Y^S, M = R*Y^S and
// P = M + 1 for this R >= 1), stopping at the first that fails: Passed or Rejected, and
// confirmation says what was run and what failed; or Stopped once `stop` said yes. `stop` is
// asked before each check, before each of Pocklington's bases and every 64 steps of a Lucas
// chain, so that no more than a few modular powers run between two questions.
TVerdict ConfirmCandidate(const TFGInt& r, const TCandidate& candidate, TConfirmation& confirmation,
                          const TStopCheck& stop = {});
