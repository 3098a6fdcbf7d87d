/*
 * Turns machine words into big integers and builds powers of two and rounded quotients from them.
 */
#include "WholeNumbers.h"

#include "FGInt.h"

TFGInt WordValue(std::uint64_t word) {
    TFGInt value;
    FGIntFromUInt64(word, value);
    return value;
}

TFGInt PowerOfTwo(std::int64_t bits) {
    TFGInt power;
    FGIntPower(WordValue(2), WordValue(static_cast<std::uint64_t>(bits)), power);
    return power;
}

TFGInt RoundedQuotient(const TFGInt& a, const TFGInt& b, bool roundUp) {
    TFGInt quotient;
    TFGInt remainder;
    FGIntQuotientRemainder(a, b, quotient, remainder);
    // 7 / 2 leaves 1, so 3 becomes 4 when rounding up; 8 / 2 leaves nothing and stays 4.
    if (roundUp && FGIntBitLength(remainder) != 0) FGIntIncrease(quotient, WordValue(1));
    return quotient;
}
