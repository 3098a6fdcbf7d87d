#include "FormChecks.h"

#include <algorithm>

#include "FGIntRoots.h"
#include "FGIntStrongPrimality.h"
#include "IntegerText.h"
#include "NumberText.h"

namespace {

constexpr std::int32_t kBitsOfSmallestY = 14;  // 10007, the smallest Y

TFormCheck Fault(TFormFault fault, std::string reason) { return {fault, std::move(reason), false}; }

// Every P is M + 1 = `what`: it passes the Fermat bases and Baillie-PSW, or no candidate ever does.
TFormCheck ConstantP(const TFGInt& m, const std::string& what, const TStopCheck& stop) {
    TCandidate constant;
    FGIntDuplicate(m, constant.M);
    TFGInt one;
    FGIntFromUInt64(1, one);
    FGIntSum(m, one, constant.P);
    const std::string every = what + " = " + ShownNumber(constant.P);
    TFermatHooks hooks;
    hooks.Stop = stop;
    switch (FermatVerdict(constant, hooks)) {
    case TVerdict::Passed: break;
    case TVerdict::Stopped: return {TFormFault::None, "", true};
    case TVerdict::Rejected:
        return Fault(TFormFault::ConstantPFails,
                     every + ", which fails Fermat's test to the bases 2 to 6");
    }
    // A Fermat pseudoprime to every base (29341 = 13*37*61) would pass there and be turned down
    // after, candidate after candidate: the command line's road puts P to Baillie-PSW too.
    bool prime = false;
    if (!BailliePSWTest(constant.P, prime, stop)) return {TFormFault::None, "", true};
    if (prime) return {};
    return Fault(TFormFault::ConstantPFails,
                 every + ", which passes Fermat's test to the bases 2 to 6 but fails Baillie-PSW");
}

// q | R*y^S + 1 for every y prime to q exactly when R = -1 (mod q) and y^S = 1 for every such y,
// that is (q - 1) | S. Y is a prime above every q tried, so it is never a multiple of one.
TFormCheck SmallPrimeFactor(const TFGInt& r, std::int64_t s) {
    std::int64_t odd = 0;
    FGIntRemainderBySmall(r, 2, odd);
    if (odd == 1)
        return Fault(TFormFault::SmallPrimeFactor, "every P = R*Y^S + 1 is even, since R is odd");
    for (const std::int32_t q : SmallPrimeTable) {
        if (s % (q - 1) != 0) continue;
        std::int64_t remainder = 0;
        FGIntRemainderBySmall(r, q, remainder);
        if (remainder == q - 1) {
            const std::string prime = IntToStr(q);
            return Fault(TFormFault::SmallPrimeFactor,
                         "every P = R*Y^S + 1 is a multiple of " + prime + ", since R = -1 (mod " +
                             prime + ") and " + IntToStr(q - 1) + " divides S");
        }
    }
    return {};
}

bool IsOddPrime(std::int64_t t) {
    if (t < 3 || t % 2 == 0) return false;
    for (std::int64_t d = 3; d * d <= t; d += 2)
        if (t % d == 0) return false;
    return true;
}

TFormCheck AlgebraicFactor(const TFGInt& r, std::int64_t s) {
    const std::int64_t bits = FGIntBitLength(r);
    TFGInt root;
    // R = c^t with c >= 2 needs t < bits(R); R = 1 is odd and was refused before.
    for (std::int64_t t = 3; t <= std::min(s, bits); t += 2) {
        if (s % t != 0 || !IsOddPrime(t) || !FGIntIsPerfectPower(r, t, root)) continue;
        const std::string degree = IntToStr(t);
        return Fault(TFormFault::AlgebraicFactor, "every P = R*Y^S + 1 has the factor c*Y^(S/" +
                                                      degree + ") + 1, since R = c^" + degree +
                                                      " with c = " + ShownNumber(root) + " and " +
                                                      degree + " divides S");
    }
    if (s % 4 == 0) {
        TFGInt quarter;
        FGIntDuplicate(r, quarter);
        std::int64_t remainder = 0;
        FGIntDivideBySmall(quarter, 4, remainder);
        if (remainder == 0 && FGIntIsPerfectPower(quarter, 4, root)) {
            return Fault(
                TFormFault::AlgebraicFactor,
                "every P = R*Y^S + 1 has the factor 2x^2 + 2x + 1 with x = d*Y^(S/4), since "
                "R = 4*d^4 with d = " +
                    ShownNumber(root) + " and 4 divides S");
        }
    }
    return {};
}

}  // namespace

std::int64_t MostBitsOfP(const TFGInt& r, const TFGInt& s, std::int32_t n) {
    const std::int64_t rBits = FGIntBitLength(r);
    if (FGIntIsZero(s)) return rBits + 1;
    std::uint64_t sWord = 0;  // S as a machine integer, when it has at most 62 bits
    if (FGIntBitLength(s) > 62 || !FGIntToUInt64(s, sWord)) return kMostBitsUnknown;
    const std::int64_t m = std::max(n, kBitsOfSmallestY);
    const auto sValue = static_cast<std::int64_t>(sWord);
    if (rBits >= kMostBitsUnknown || sValue >= (kMostBitsUnknown - rBits) / m)
        return kMostBitsUnknown;
    return rBits + sValue * m;
}

TFormCheck CheckForm(const TFGInt& r, const TFGInt& s, std::int32_t n, const TStopCheck& stop) {
    if (FGIntIsZero(r))
        return Fault(TFormFault::ZeroMultiplier, "with R = 0 every P is 1, which is no prime");
    const std::int64_t most = MostBitsOfP(r, s, n);
    if (most > kLargestPBits) {
        const std::string size =
            most == kMostBitsUnknown ? "more than 2^62" : "up to " + IntToStr(most);
        return Fault(TFormFault::TooLarge, "P = R*Y^S + 1 could have " + size +
                                               " bits, and the search takes on at most " +
                                               IntToStr(kLargestPBits) + " bits");
    }
    if (FGIntIsZero(s)) return ConstantP(r, "with S = 0 every P is R + 1", stop);
    std::uint64_t sWord = 0;  // below 2^62: MostBitsOfP knew its bits
    FGIntToUInt64(s, sWord);
    const auto sValue = static_cast<std::int64_t>(sWord);
    if (TFormCheck check = SmallPrimeFactor(r, sValue); check.Fault != TFormFault::None)
        return check;
    return AlgebraicFactor(r, sValue);
}

TFormCheck CheckWindowForm(const TFGInt& r, const TFGInt& s, std::int32_t n,
                           const TStopCheck& stop) {
    TFormCheck check = CheckForm(r, s, n, stop);
    if (check.Fault != TFormFault::None || check.Stopped || FGIntIsZero(s) || n > kBitsOfSmallestY)
        return check;
    TFGInt y;
    FGIntFromUInt64(10007, y);
    TFGInt power;
    FGIntPower(y, s, power);
    TFGInt m;
    FGIntProduct(power, r, m);
    return ConstantP(m,
                     "below 15 bits every Y of the window's road is 10007, and every P is "
                     "R*10007^S + 1",
                     stop);
}
