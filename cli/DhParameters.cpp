/*
 * Chooses a generator for a prime P and writes the group as a PEM block. DhParametersOf settles
 * the kind once, in SafePrime, and DhParametersPem follows that flag for both the label and the
 * integers. ModuliGenerator stands apart, since its generator is for the whole group and not for
 * the subgroup of order Y.
 */
#include "DhParameters.h"

#include "Pem.h"

bool IsSafePrimeForm(const TFGInt& r, const TFGInt& s) {
    std::uint64_t rWord = 0;  // |R| = 2, |S| = 1
    return FGIntToUInt64(r, rWord) && rWord == 2 && FGIntIsOne(s);
}

std::int64_t ModuliGenerator(const TFGInt& p) {
    std::int64_t residue = 0;  // P mod 120 tells P mod 24 and P mod 5
    FGIntRemainderBySmall(p, 120, residue);
    // P = 59 is 11 mod 24 and gives 2; P = 47 is 23 mod 24 and 2 mod 5 and gives 5.
    if (residue % 24 == 11) return 2;
    if (residue % 24 == 23 && (residue % 5 == 2 || residue % 5 == 3)) return 5;
    return 0;
}

TDhParameters DhParametersOf(const TFGInt& p, const TFGInt& y, const TFGInt& r, const TFGInt& s) {
    TDhParameters parameters;
    FGIntDuplicate(p, parameters.P);
    FGIntDuplicate(y, parameters.Q);
    parameters.SafePrime = IsSafePrimeForm(r, s);
    if (parameters.SafePrime) {
        std::int64_t pMod8 = 0;
        FGIntRemainderBySmall(p, 8, pMod8);
        // P = 23 is 7 mod 8 and gets 2 (2^11 = 1 mod 23); P = 11 gets 4 (4^5 = 1 mod 11).
        FGIntFromUInt64(pMod8 == 7 ? 2 : 4, parameters.G);
        return parameters;
    }
    // (P - 1)/Y = R*Y^(S-1)
    TFGInt one, sMinusOne;
    FGIntFromUInt64(1, one);
    FGIntDifference(s, one, sMinusOne);
    TFGInt power;
    FGIntPower(y, sMinusOne, power);
    TFGInt cofactor;
    FGIntProduct(power, r, cofactor);
    TFGInt base;
    for (std::uint64_t h = 2;; ++h) {
        FGIntFromUInt64(h, base);
        // The power's order divides the prime Y, so a value other than 1 has order Y. With P = 13,
        // Y = 3, R = 4, S = 1 the cofactor is 4 and G = 2^4 mod 13 = 3.
        FGIntPowerMod(base, cofactor, p, parameters.G);
        if (FGIntCompareMagnitude(parameters.G, one) != foEqual) return parameters;
    }
}

std::string DhParametersPem(const TDhParameters& parameters) {
    const auto magnitude = [](const TFGInt& value) {
        TMagnitude bytes;
        FGIntToBigEndianBytes(value, bytes);
        return bytes;
    };
    // PKCS#3 DHParameter: SEQUENCE { p, g }, without the optional privateValueLength. X9.42
    // DomainParameters: SEQUENCE { p, g, q }, without the optional j and validationParms.
    std::vector<TMagnitude> integers = {magnitude(parameters.P), magnitude(parameters.G)};
    if (!parameters.SafePrime) integers.push_back(magnitude(parameters.Q));
    return PemBlock(parameters.SafePrime ? "DH PARAMETERS" : "X9.42 DH PARAMETERS",
                    DerSequenceOfIntegers(integers));
}
