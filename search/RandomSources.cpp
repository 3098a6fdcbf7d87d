#include "RandomSources.h"

#include <utility>

#include "FGInt.h"
#include "FGIntPrimeGeneration.h"
#include "IntegerText.h"
#include "RandomGenerator.h"

std::string BlumModulusText;

std::string RandomDecimalDigits(std::int32_t count) {
    Randomize();
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) text += IntToStr(RandomBelow(10));
    return text;
}

namespace {

// A probable prime = 3 (mod 4), grown from fresh 50-digit draws until one lands on 3 mod 4.
void FindBlumPrime(const TFGInt& three, const TFGInt& four, TFGInt& p) {
    TFGInt remainder;
    do {
        FGIntFromDecimalText(RandomDecimalDigits(50), p);
        NextProbablePrime(p);
        FGIntRemainder(p, four, remainder);
    } while (FGIntCompareMagnitude(remainder, three) != foEqual);
}

// The value of BlumModulusText, parsed once per thread for each text it holds rather than on
// every draw: comparing the text costs little beside the squarings. A text that does not parse
// raises ConversionError on every draw, as before, and is never kept.
const TFGInt& BlumModulus() {
    thread_local bool parsed = false;
    thread_local std::string parsedText;
    thread_local TFGInt modulus;
    if (!parsed || parsedText != BlumModulusText) {
        TFGInt value;
        FGIntFromDecimalText(BlumModulusText, value);
        modulus = std::move(value);
        parsedText = BlumModulusText;
        parsed = true;
    }
    return modulus;
}

}  // namespace

std::string CreateBlumModulus() {
    TFGInt three;
    TFGInt four;
    FGIntFromDecimalText("3", three);
    FGIntFromDecimalText("4", four);
    TFGInt p;
    TFGInt q;
    FindBlumPrime(three, four, p);
    FindBlumPrime(three, four, q);
    TFGInt modulus;
    FGIntProduct(p, q, modulus);
    std::string text;
    FGIntToDecimalText(modulus, text);
    return text;
}

std::string BlumBlumShubNumber(const std::string& seed, std::int32_t n) {
    const TFGInt& modulus = BlumModulus();
    TFGInt x;
    TFGInt two;
    FGIntFromDecimalText(seed, x);
    FGIntFromDecimalText("2", two);

    // x0 = seed^2 mod N gives no bit; x_i = x_(i-1)^2 mod N gives b_i, its lowest bit. Only the
    // latest square is kept, so any bit count works in constant working storage.
    TFGInt square;
    FGIntPowerMod(x, two, modulus, square);
    std::swap(x, square);
    std::string bits;
    FGIntSquareChain(x, modulus, std::int64_t{n} - 1, bits);

    // b1 is the most significant bit; no bit at all (n < 2) reads as zero.
    TFGInt value;
    FGIntFromBinaryText(bits, value);
    std::string text;
    FGIntToDecimalText(value, text);
    return text;
}
