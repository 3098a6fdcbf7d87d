// The search for Pocklington's witness. Each base costs one exponentiation to P - 1, split as
// b = a^((P-1)/Y) and then b^Y, so that both conditions come from the same work.
#include "PocklingtonProof.h"

#include <stdexcept>

namespace {

TFGInt Small(std::int64_t value) {
    TFGInt result;
    FGIntFromDecimalText(IntToStr(value), result);
    return result;
}

bool IsOne(const TFGInt& x) { return x.Digits[0] == 1 && x.Digits[1] == 1; }
bool IsZero(const TFGInt& x) { return x.Digits[0] == 1 && x.Digits[1] == 0; }

}  // namespace

void PocklingtonTest(const TFGInt& P, const TFGInt& Y, TPocklingtonOutcome& outcome,
                     std::int64_t& witness, const std::function<bool()>& stop) {
    const TFGInt one = Small(1);
    const bool pValid = P.Signum == fsPositive && P.Digits[1] % 2 == 1 &&
                        FGIntCompareMagnitude(P, Small(3)) != foSmaller;
    const bool yValid = Y.Signum == fsPositive && FGIntCompareMagnitude(Y, Small(2)) != foSmaller;
    TFGInt pMinusOne, exponent, remainder;
    if (pValid && yValid) {
        FGIntDifference(P, one, pMinusOne);
        FGIntQuotientRemainder(pMinusOne, Y, exponent, remainder);
    }
    if (!pValid || !yValid || !IsZero(remainder))
        throw std::domain_error(
            "PocklingtonTest: P must be odd and at least 3, and Y at least 2 and divide P - 1");

    TFGInt b, power, bMinusOne, divisor;
    witness = 0;
    for (std::int64_t a = 2; a <= kPocklingtonLastBase; ++a) {
        if (stop && stop()) {
            outcome = TPocklingtonOutcome::Stopped;
            return;
        }
        FGIntMontgomeryPowerMod(Small(a), exponent, P, b);
        FGIntMontgomeryPowerMod(b, Y, P, power);
        if (!IsOne(power)) {  // not even a Fermat probable prime to base a
            outcome = TPocklingtonOutcome::Composite;
            witness = a;
            return;
        }
        if (IsOne(b)) continue;  // a is a Y-th power modulo P: no news
        FGIntDifference(b, one, bMinusOne);
        FGIntGreatestCommonDivisor(bMinusOne, P, divisor);
        outcome = IsOne(divisor) ? TPocklingtonOutcome::Proven : TPocklingtonOutcome::Composite;
        witness = a;
        return;
    }
    outcome = TPocklingtonOutcome::NoWitness;
}
