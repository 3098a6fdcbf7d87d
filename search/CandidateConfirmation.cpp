#include "CandidateConfirmation.h"

#include "PocklingtonProof.h"
#include "StrongPrimality.h"

void ConfirmCandidate(const TFGInt& R, const TFGInt& Y, const TFGInt& YS, const TFGInt& P,
                      TCandidateConfirmation& confirmation) {
    confirmation = {};
    bool ok = false;
    if (IsBelow2To64(Y)) {
        confirmation.YTest = ytProvenBelow2To64;
        PrimeBelow2To64Test(Y, ok);
    } else {
        confirmation.YTest = ytBailliePSW;
        BailliePSWTest(Y, ok);
    }
    if (!ok) {
        confirmation.Failure = cfYTest;
        return;
    }

    if (FGIntCompareMagnitude(YS, R) == foLarger) {
        confirmation.PProof = ppPocklington;
        TPocklingtonOutcome outcome = poNoWitness;
        std::int64_t witness = 0;
        PocklingtonTest(P, Y, outcome, witness);
        if (outcome != poProven) {
            confirmation.Failure = cfPocklington;
            return;
        }
        confirmation.Witness = witness;
    } else {
        confirmation.PProof = ppNone;
        BailliePSWTest(P, ok);
        if (!ok) {
            confirmation.Failure = cfPBailliePSW;
            return;
        }
    }
    confirmation.Confirmed = true;
}
