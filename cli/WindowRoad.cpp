#include "WindowRoad.h"

#include "Confirmation.h"

TWindowRoad::TWindowRoad(const TRoadInputs& inputs) : bits_(inputs.Bits) {
    FGIntDuplicate(inputs.R, r_);
    FGIntDuplicate(inputs.S, s_);
}

TCandidateResult TWindowRoad::TestCandidate(std::uint64_t /*number*/,
                                            const TStopCheck& stop) const {
    TCandidate candidate;
    TCandidateResult result;
    if (!DrawCandidate(bits_, r_, s_, candidate, stop)) {
        result.Verdict = TVerdict::Stopped;
        return result;
    }
    TFermatHooks hooks;
    hooks.Stop = stop;
    result.Verdict = FermatVerdict(candidate, hooks);
    if (result.Verdict != TVerdict::Passed) return result;
    return ConfirmedResult(r_, candidate, stop);
}
