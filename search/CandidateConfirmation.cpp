/*
 * Tests Y before P, because the Pocklington route makes P's primality rest on Y's, and fills in
 * confirmation as it goes. Each test is recorded before it runs, so a stopped or rejected
 * candidate still shows how far it got.
 */
#include "CandidateConfirmation.h"

#include "FGIntStrongPrimality.h"
#include "PocklingtonProof.h"

TVerdict ConfirmCandidate(const TFGInt& r, const TCandidate& candidate, TConfirmation& confirmation,
                          const TStopCheck& stop) {
    confirmation = {};
    const auto reject = [&confirmation](TConfirmationFailure failure) {
        confirmation.Failure = failure;
        return TVerdict::Rejected;
    };

    if (stop && stop()) return TVerdict::Stopped;
    bool ok = false;
    if (IsBelow2To64(candidate.Y)) {
        confirmation.YTest = TYTest::ProvenBelow2To64;
        PrimeBelow2To64Test(candidate.Y, ok);
    } else {
        confirmation.YTest = TYTest::BailliePSW;
        if (!BailliePSWTest(candidate.Y, ok, stop)) return TVerdict::Stopped;
    }
    if (!ok) return reject(TConfirmationFailure::YTest);

    // Equality goes to the other branch: R = 8, Y = 2, S = 3 gives Y^S = R, so P = 65 gets
    // Baillie-PSW.
    if (FGIntCompareMagnitude(candidate.YPowerS, r) == foLarger) {
        confirmation.PProof = TPProof::Pocklington;
        TPocklingtonOutcome outcome = TPocklingtonOutcome::NoWitness;
        PocklingtonTest(candidate.P, candidate.Y, outcome, confirmation.Witness, stop);
        if (outcome == TPocklingtonOutcome::Stopped) return TVerdict::Stopped;
        if (outcome != TPocklingtonOutcome::Proven) {
            // A rejected candidate reports no witness, whatever base the test left here.
            confirmation.Witness = 0;
            return reject(TConfirmationFailure::Pocklington);
        }
    } else {
        confirmation.PProof = TPProof::None;
        if (stop && stop()) return TVerdict::Stopped;
        if (!BailliePSWTest(candidate.P, ok, stop)) return TVerdict::Stopped;
        if (!ok) return reject(TConfirmationFailure::PBailliePSW);
    }
    return TVerdict::Passed;
}
