#include "SieveRoad.h"

#include "Confirmation.h"
#include "FormChecks.h"
#include "IntegerRoot.h"

TSieveRoad::TSieveRoad(const TRoadInputs& inputs)
    : walk_(inputs.Bits, inputs.R, inputs.S,
            SieveSettingsFor(inputs.Bits, MostBitsOfP(inputs.R, inputs.S, inputs.Bits),
                             FGIntBitLength(inputs.R))) {}

TCandidateResult TSieveRoad::TestCandidate(std::uint64_t number, const TStopCheck& stop) const {
    TCandidate candidate;
    TConfirmation confirmation;
    TSieveCounts counts;
    const TVerdict verdict = walk_.TestUnit(number, stop, candidate, confirmation, counts);
    TCandidateResult result;
    if (verdict == TVerdict::Passed) result = PassedResult(candidate, confirmation);
    result.Verdict = verdict;
    result.Failure = counts.FirstUnconfirmed;
    return result;
}
