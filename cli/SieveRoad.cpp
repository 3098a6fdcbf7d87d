#include "SieveRoad.h"

#include "CandidateResults.h"
#include "FGInt.h"

namespace {

// The settings for the range's largest Y and P: the size that governs the cost of a test.
TSieveSettings SettingsFor(const TRoadInputs& inputs) {
    const std::int64_t yBits = FGIntBitLength(inputs.Range.High);
    std::int64_t pBits = inputs.Range.GroupPBits;
    std::int64_t rBits = pBits - yBits;
    if (pBits == 0) {
        std::uint64_t s = 0;
        FGIntToUInt64(inputs.S, s);  // the form's checks kept P within 2^20 bits
        rBits = FGIntBitLength(inputs.R);
        pBits = rBits + static_cast<std::int64_t>(s) * yBits;
    }
    return SieveSettingsFor(static_cast<std::int32_t>(yBits), pBits, rBits);
}

}  // namespace

TSieveRoad::TSieveRoad(const TRoadInputs& inputs, const TRandomSource& random)
    : walk_(inputs.R, inputs.S, inputs.Range, SettingsFor(inputs), random) {}

TCandidateResult TSieveRoad::TestUnit(const TWalkId& walk, std::uint64_t unit,
                                      const TStopCheck& stop) const {
    TUnitResult unitResult = walk_.TestUnit(walk, unit, stop);
    TCandidateResult result;
    if (unitResult.Verdict == TVerdict::Passed)
        result = PassedResult(unitResult.R, unitResult.Found, unitResult.Confirmation);
    result.Verdict = unitResult.Verdict;
    result.Failure = unitResult.Counts.FirstUnconfirmed;
    return result;
}
