#include "FGIntPrimeGeneration.h"

#include <stdexcept>

void NextProbablePrime(TFGInt& x) {
    const bool zero = x.Digits[0] == 1 && x.Digits[1] == 0;
    if (x.Signum == fsNegative) {
        if (!zero) throw std::domain_error("NextProbablePrime: the start value must not be negative");
        FGIntMakePositive(x);  // a negative zero is searched from as zero
    }

    // An even lowest digit is at most 2^31 - 2, so adding 1 to it cannot carry.
    if (x.Digits[1] % 2 == 0) ++x.Digits[1];
    TFGInt two;
    FGIntFromDecimalText("2", two);
    bool ok = false;
    do {
        FGIntIncrease(x, two);
        FGIntIsProbablePrime(x, 4, ok);
    } while (!ok);
}
