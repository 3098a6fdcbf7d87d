/*
 * Confirms a candidate and, only when it passes, has PassedResult move its numbers into the record
 * and describe the tests made as JSON.
 */
#include "CandidateResults.h"

#include <utility>

#include "CandidateConfirmation.h"

TCandidateResult ConfirmedResult(const TFGInt& r, TCandidate& candidate, const TStopCheck& stop) {
    TCandidateResult result;
    TConfirmation confirmation;
    result.Verdict = ConfirmCandidate(r, candidate, confirmation, stop);
    result.Failure = confirmation.Failure;
    // Only a Passed verdict goes on to fill the record; the other verdicts leave with the record
    // as constructed.
    if (result.Verdict != TVerdict::Passed) return result;
    return PassedResult(r, candidate, confirmation);
}

TCandidateResult PassedResult(const TFGInt& r, TCandidate& candidate,
                              const TConfirmation& confirmation) {
    TCandidateResult result;
    result.Verdict = TVerdict::Passed;
    nlohmann::ordered_json& extra = result.Record.Extra;
    extra["Y_test"] = confirmation.YTest == TYTest::ProvenBelow2To64 ? "proven below 2^64" : "bpsw";
    if (confirmation.PProof == TPProof::Pocklington) {
        extra["P_proof"] = {
            {"method", "pocklington"}, {"witness", confirmation.Witness}, {"given", "Y prime"}};
    } else {
        extra["P_proof"] = {{"method", "none"}, {"P_test", "bpsw"}};
    }
    // r is const and stays the caller's, so it is copied; Y, Y^S and P are moved, and must not be
    // read from the candidate afterwards.
    FGIntDuplicate(r, result.Record.R);
    result.Record.Y = std::move(candidate.Y);
    result.Record.YPowerS = std::move(candidate.YPowerS);
    result.Record.P = std::move(candidate.P);
    return result;
}
