// The search for Pocklington's witness. Each base costs one exponentiation to P - 1, split as
// b = a^((P-1)/Y) and then b^Y, so that both conditions come from the same work.
#include "PocklingtonProof.h"

#include <cstdint>
#include <stdexcept>

void PocklingtonTest(const TFGInt& P, const TFGInt& Y, TPocklingtonOutcome& outcome,
                     std::int64_t& witness, const std::function<bool()>& stop) {
    TFGInt one, two, three;
    FGIntFromUInt64(1, one);
    FGIntFromUInt64(2, two);
    FGIntFromUInt64(3, three);
    const bool pValid =
        P.Signum == fsPositive && FGIntIsOdd(P) && FGIntCompareMagnitude(P, three) != foSmaller;
    const bool yValid = Y.Signum == fsPositive && FGIntCompareMagnitude(Y, two) != foSmaller;
    TFGInt pMinusOne, exponent, remainder;
    if (pValid && yValid) {
        FGIntDifference(P, one, pMinusOne);
        FGIntQuotientRemainder(pMinusOne, Y, exponent, remainder);
    }
    if (!pValid || !yValid || !FGIntIsZero(remainder))
        throw std::domain_error(
            "PocklingtonTest: P must be odd and at least 3, and Y at least 2 and divide P - 1");

    TFGInt base, b, power, bMinusOne, divisor;
    witness = 0;
    for (std::int64_t a = 2; a <= kPocklingtonLastBase; ++a) {
        if (stop && stop()) {
            outcome = TPocklingtonOutcome::Stopped;
            return;
        }
        FGIntFromUInt64(static_cast<std::uint64_t>(a), base);
        FGIntMontgomeryPowerMod(base, exponent, P, b);
        FGIntMontgomeryPowerMod(b, Y, P, power);
        if (!FGIntIsOne(power)) {  // not even a Fermat probable prime to base a
            outcome = TPocklingtonOutcome::Composite;
            witness = a;
            return;
        }
        if (FGIntIsOne(b)) continue;  // a is a Y-th power modulo P: no news
        FGIntDifference(b, one, bMinusOne);
        FGIntGreatestCommonDivisor(bMinusOne, P, divisor);
        outcome =
            FGIntIsOne(divisor) ? TPocklingtonOutcome::Proven : TPocklingtonOutcome::Composite;
        witness = a;
        return;
    }
    outcome = TPocklingtonOutcome::NoWitness;
}
