/*
 * Draws candidates P = R*Y^S + 1 and puts them to Fermat's test until one passes or the caller
 * stops. SearchForPrime drives the loop: DrawCandidate fills one TCandidate, and FermatVerdict
 * then reads its M and P. The hooks run on the calling thread between these steps. CheckedBitSize
 * stands apart: the drawing code does not call it, so a caller checks n beforehand.
 */
#include "GenerationRoad.h"

#include <stdexcept>
#include <string>

#include "FGIntPrimeGeneration.h"
#include "IntegerText.h"
#include "RandomSources.h"

std::int32_t CheckedBitSize(std::int32_t n, std::int32_t largest) {
    if (n < kSmallestBitSize) {
        throw std::out_of_range("Bit size " + IntToStr(n) +
                                " is too small: the bit size must be at least " +
                                IntToStr(kSmallestBitSize));
    }
    if (n > largest) {
        throw std::out_of_range("Bit size " + IntToStr(n) +
                                " is too large: the bit size must be at most " + IntToStr(largest));
    }
    return n;
}

bool DrawCandidate(std::int32_t n, const TFGInt& r, const TFGInt& s, TCandidate& candidate,
                   const TStopCheck& stop) {
    const std::string seed = RandomDecimalDigits(kSeedDigits);
    FGIntFromDecimalText(BlumBlumShubNumber(seed, n), candidate.Y);
    if (!NextProbablePrime(candidate.Y, stop)) return false;
    TFGInt one;
    FGIntFromDecimalText("1", one);
    // The order matters: each step reads the field filled just before it, and M stays in the
    // candidate because it is P - 1, Fermat's exponent.
    FGIntPower(candidate.Y, s, candidate.YPowerS);
    FGIntProduct(candidate.YPowerS, r, candidate.M);
    FGIntSum(candidate.M, one, candidate.P);
    return true;
}

TVerdict FermatVerdict(const TCandidate& candidate, const TFermatHooks& hooks) {
    TFGInt one;
    FGIntFromDecimalText("1", one);
    bool rejected = false;
    TFGInt base;
    TFGInt power;
    for (std::int64_t b = 2; b < 2 + kFermatBaseCount; ++b) {
        if (hooks.BeforeBase) hooks.BeforeBase();
        // After a failure the loop goes on only for the hooks; Stop is no longer asked, so the
        // verdict stays Rejected.
        if (!rejected) {
            if (hooks.Stop && hooks.Stop()) return TVerdict::Stopped;
            FGIntFromDecimalText(IntToStr(b), base);
            FGIntPowerMod(base, candidate.M, candidate.P, power);
            if (FGIntCompareMagnitude(power, one) != foEqual) rejected = true;
        }
        if (hooks.AfterBase) hooks.AfterBase();
    }
    return rejected ? TVerdict::Rejected : TVerdict::Passed;
}

bool SearchForPrime(const TFGInt& r, const TFGInt& s, const TSearchHooks& hooks,
                    TCandidate& found) {
    while (!(hooks.Stopped && hooks.Stopped())) {
        // With no stop check handed over, the draw cannot be abandoned, so its result is not
        // looked at.
        DrawCandidate(hooks.BitSize(), r, s, found);
        if (FermatVerdict(found, hooks.Bases) == TVerdict::Passed) return true;
        if (hooks.Rejected) hooks.Rejected();
    }
    return false;
}
