/*
 * Turns a walk and unit number into a 64-bit seed, then draws and tests one candidate from it, so
 * the candidate doesn't depend on which thread takes the unit.
 */
#include "WindowRoad.h"

#include "CandidateResults.h"
#include "RandomSources.h"
#include "SeededDraws.h"

namespace {

// The seed of the window's generator for a stream: 64 bits of it.
std::uint64_t GeneratorSeed(const TRandomSource& random, const TStreamId& id) {
    const std::unique_ptr<TRandomBits> bits = random.Stream(id);
    return DrawBelow(~std::uint64_t{0}, *bits);
}

}  // namespace

// Keeps `random` by reference, so the source must outlive the road.
TWindowRoad::TWindowRoad(const TRoadInputs& inputs, const TRandomSource& random)
    : bits_(inputs.Bits), random_(random) {
    FGIntDuplicate(inputs.R, r_);
    FGIntDuplicate(inputs.S, s_);
    // Both numbers at their maximum keep the modulus's stream apart from those of lower-numbered
    // walks.
    const TWalkId noWalk = {~std::uint64_t{0}, ~std::uint32_t{0}};
    const TSeededDraws draws(GeneratorSeed(random_, {noWalk, TStreamKind::Window, 0}), 0);
    BlumModulusText = CreateBlumModulus();
}

TCandidateResult TWindowRoad::TestUnit(const TWalkId& walk, std::uint64_t unit,
                                       const TStopCheck& stop) const {
    const TSeededDraws draws(GeneratorSeed(random_, {walk, TStreamKind::Window, unit}), 0);
    TCandidate candidate;
    TCandidateResult result;
    // False is taken as a stop during the draw, and no test is run.
    if (!DrawCandidate(bits_, r_, s_, candidate, stop)) {
        result.Verdict = TVerdict::Stopped;
        return result;
    }
    TFermatHooks hooks;
    hooks.Stop = stop;
    result.Verdict = FermatVerdict(candidate, hooks);
    // Any other verdict returns without a confirmation.
    if (result.Verdict != TVerdict::Passed) return result;
    return ConfirmedResult(r_, candidate, stop);
}
