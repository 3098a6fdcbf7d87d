#include "Sizes.h"

#include <algorithm>
#include <cmath>

#include "FGIntRoots.h"
#include "NumberText.h"

namespace {

// Y above the trial-division table, as every Y of the window is: the checks of R and S count on
// Y being a prime above the primes they try.
constexpr std::uint64_t kLeastY = 10009;
// A range of Y must hold this many primes Y with P prime, by the prime number theorem's count,
// for a search to be sure of its prime.
constexpr double kLeastExpectedPrimes = 16;

// ceil(a^(1/t)) or floor(a^(1/t)).
TFGInt Root(const TFGInt& a, const TFGInt& t, bool roundUp) {
    std::uint64_t degree = 0;
    FGIntToUInt64(t, degree);
    TFGInt root;
    FGIntRoot(a, static_cast<std::int64_t>(degree), root);
    TFGInt power;
    FGIntPower(root, t, power);
    TFGInt one;
    FGIntFromUInt64(1, one);
    if (roundUp && FGIntCompareMagnitude(power, a) == foSmaller) FGIntIncrease(root, one);
    return root;
}

TWalkRange YOfExactBits(std::int32_t n) {
    TWalkRange range;
    TFGInt one, power;
    FGIntFromUInt64(1, one);
    FGIntPowerOfTwo(n - 1, range.StartLow);
    FGIntPowerOfTwo(n, power);
    FGIntDifference(power, one, range.High);
    FGIntDuplicate(range.High, range.StartHigh);
    return range;
}

// Y with 2^(L-1) <= R*Y^S + 1 < 2^L, above the table, if they are enough to hold primes.
TSizes YOfExactP(std::int64_t l, const TFGInt& r, const TFGInt& s) {
    TFGInt word, power, least, most;
    FGIntFromUInt64(1, word);
    FGIntPowerOfTwo(l - 1, power);
    FGIntDifference(power, word, least);
    FGIntFromUInt64(2, word);
    FGIntPowerOfTwo(l, power);
    FGIntDifference(power, word, most);
    TSizes sizes;
    TWalkRange& range = sizes.Range;
    TFGInt quotient;
    FGIntRoundedQuotient(least, r, true, quotient);
    range.StartLow = Root(quotient, s, true);
    FGIntFromUInt64(kLeastY, word);
    if (FGIntCompareMagnitude(range.StartLow, word) == foSmaller)
        FGIntDuplicate(word, range.StartLow);
    FGIntRoundedQuotient(most, r, false, quotient);
    range.High = Root(quotient, s, false);
    FGIntDuplicate(range.High, range.StartHigh);
    const std::string where = "P = R*Y^S + 1 has exactly " + std::to_string(l) + " bits";
    if (FGIntCompareMagnitude(range.StartLow, range.High) == foLarger) {
        sizes.Refusal = where + " for no Y above " + std::to_string(kLeastY - 2);
        return sizes;
    }
    // Odd Y in the range, and the primes expected among them: 2/ln Y of the odd Y are prime, and
    // of their P about 2/ln P (P is odd as well).
    TFGInt width;
    FGIntDifference(range.High, range.StartLow, width);
    std::uint64_t span = 0;
    if (FGIntToUInt64(width, span) && span < (std::uint64_t{1} << 62)) {
        const double odd = static_cast<double>(span / 2 + 1);
        const double ln2 = std::log(2.0);
        const double expected = odd * 2 / (static_cast<double>(FGIntBitLength(range.High)) * ln2) *
                                2 / (static_cast<double>(l) * ln2);
        if (expected < kLeastExpectedPrimes)
            sizes.Refusal = where + " only for Y from " + ShownNumber(range.StartLow) + " to " +
                            ShownNumber(range.High) + ", too few to hold primes of the form";
    }
    return sizes;
}

}  // namespace

TSizes SizesFor(const TOptions& options, const TFGInt& r, const TFGInt& s) {
    TSizes sizes;
    if (options.Bits > 0) {
        sizes.Range = RangeOfBitSize(options.Bits);
    } else if (options.PBits > 0 && options.QBits > 0) {
        sizes.Range = YOfExactBits(options.QBits);
        sizes.Range.GroupPBits = options.PBits;
        if (options.PBits < std::int64_t{options.QBits} + 2)
            sizes.Refusal = "an (L, N) group needs L >= N + 2, for an even R of 2 bits at least";
    } else if (options.PBits > 0) {
        sizes = YOfExactP(options.PBits, r, s);
    } else {
        sizes.Range = YOfExactBits(options.QBits);
    }
    return sizes;
}
