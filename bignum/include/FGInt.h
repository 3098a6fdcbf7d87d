// FGInt: arbitrary-precision signed integers in base 2^31.
//
// A TFGInt holds a sign and a digit array:
//
//     Digits[0]      = n, the digit count (1 <= n, fits std::int32_t)
//     Digits[1..n]   = digits d_i in 0 .. 2^31 - 1, least significant first
//     value          = (Signum == fsNegative ? -1 : +1) * sum_{i=1..n} d_i * 2^(31*(i-1))
//
// Normal form: n >= 1, every digit in 0 .. 2^31 - 1, Digits[n] != 0 unless n == 1, and the
// array holds exactly n + 1 elements. Zero is n == 1, Digits[1] == 0, and may carry either sign:
// no operation normalises the sign of a zero, so a "negative zero" can arise and is passed on.
// Routines that look at magnitudes ignore the sign altogether.
//
// Headroom: a digit has 31 bits, a digit product 62; a doubled digit product plus a carry still
// fits an unsigned 64-bit accumulator, and the routines that work on the digits themselves rely
// on that and on nothing wider. The products, divisions, gcds and powers repack into 64-bit limbs
// and accumulate there in unsigned __int128 (bignum/limbs/).
//
// Conventions: procedures, operands first and result last, all by reference. A result's previous
// digits are discarded. A result must be a value distinct from the operands unless the comment on
// the operation says otherwise. Nothing is checked on the hot paths: operands in normal form are
// the caller's to provide. The few calls outside an operation's domain that would otherwise hang
// or read out of bounds (zero divisors, an even Montgomery modulus, ...) are rejected once at
// entry with std::domain_error or std::length_error naming the operation.
//
// Everything here is variable-time; the tool handles no secrets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "RunTime.h"  // ConversionError, and the generator that Miller-Rabin draws its bases from

enum TFGIntSign : std::uint8_t { fsNegative = 0, fsPositive = 1 };

// Result of comparing the magnitude of a first value with that of a second.
enum TFGIntOrder : std::uint8_t { foLarger = 0, foSmaller = 1, foEqual = 2 };

struct TFGInt {
    TFGIntSign Signum = fsPositive;    // an unwritten value's sign is not read
    std::vector<std::int64_t> Digits;  // [0] = digit count n, [1..n] base-2^31 digits, low first
};

// ---- Digit-level primitives -------------------------------------------------------------------

// value := unwritten (empty digit array); Signum is left as it was.
void FGIntRelease(TFGInt& value);
// destination := independent copy of source. Same value for both changes nothing.
void FGIntDuplicate(const TFGInt& source, TFGInt& destination);
// Signum := the other sign; digits untouched (zero becomes a negative zero and back).
void FGIntNegate(TFGInt& value);
// Signum := fsPositive; digits untouched.
void FGIntMakePositive(TFGInt& value);
// |value| := |value| * factor, 0 <= factor <= 2^32 (else std::domain_error); sign unchanged.
// Never trims: factor 0 leaves n zero digits; a factor above 2^31 may leave a top element of 2^31
// or more.
void FGIntScaleBy(TFGInt& value, std::int64_t factor);
// |value| := |value| div divisor, remainder := |value| mod divisor, 1 <= divisor <= 2^32; sign
// unchanged (-7 / 2 gives -3 remainder 1; -1 / 2 a negative zero). Other divisors:
// std::domain_error.
void FGIntDivideBySmall(TFGInt& value, std::int64_t divisor, std::int64_t& remainder);
// remainder := |value| mod divisor, 1 <= divisor <= 2^32 (else std::domain_error); value unchanged.
void FGIntRemainderBySmall(const TFGInt& value, std::int64_t divisor, std::int64_t& remainder);
// |value| := |value| div 2; sign unchanged (-1 halves to a negative zero).
void FGIntHalve(TFGInt& value);
// |value| := |value| div 2^31; sign unchanged (a one-digit value becomes zero).
void FGIntDropLowDigit(TFGInt& value);
// |value| := |value| * 2^31; sign unchanged. Never trims: zero becomes two zero digits.
void FGIntPushLowDigit(TFGInt& value);

// ---- Decimal and binary text --------------------------------------------------------------------

// value := the number of a decimal text: leading characters other than '-' and digits are skipped
// (never the last one), then an optional '-', then digits (leading zeros ignored). The sign comes
// from the text even for zero ("-0" is a negative zero). A base-10^9 chunk that is not one to nine
// decimal digits, or an empty text, raises ConversionError naming that chunk (or text); value is
// then left as it was.
void FGIntFromDecimalText(const std::string& text, TFGInt& value);
// text := optional '-' (exactly when Signum is fsNegative) and the digits without leading zeros.
void FGIntToDecimalText(const TFGInt& value, std::string& text);
// value := the positive number whose bits the text gives, last character = bit 0; '1' is a one
// bit and every other character a zero bit. The empty text gives zero.
void FGIntFromBinaryText(const std::string& text, TFGInt& value);
// text := the bits of |value|, most significant first, without leading zeros ("0" for zero).
void FGIntToBinaryText(const TFGInt& value, std::string& text);
// chunks (a base-10^9 chunk array held in a TFGInt) := chunks div divisor,
// remainder := chunks mod divisor, 1 <= divisor <= 2^32 (else std::domain_error). The unit's
// own reader and writer take other ways; this stays for callers that hold chunk arrays.
void DecimalChunksDivMod(TFGInt& chunks, std::int64_t divisor, std::int64_t& remainder);

// ---- Comparison, addition and subtraction ------------------------------------------------------

// Order of |a| against |b|; signs are ignored. Right only for values in normal form.
TFGIntOrder FGIntCompareMagnitude(const TFGInt& a, const TFGInt& b);
// c := a + b. Any of a, b, c may be the same value. Equal magnitudes of opposite sign give zero
// with a's sign.
void FGIntSum(const TFGInt& a, const TFGInt& b, TFGInt& c);
// c := a - b. Any of a, b, c may be the same value; b is never changed. x - x gives zero with
// x's sign.
void FGIntDifference(const TFGInt& a, const TFGInt& b, TFGInt& c);
// |a| := |a| + |b|; a's sign unchanged. a and b may be the same value.
void FGIntIncrease(TFGInt& a, const TFGInt& b);
// |a| := |a| - |b|, needs |a| >= |b| (else std::domain_error, a unchanged); a's sign unchanged.
// a and b may be the same value.
void FGIntDecrease(TFGInt& a, const TFGInt& b);

// ---- Multiplication, squaring and powers -------------------------------------------------------

// c := a * b; positive when the signs agree, negative otherwise (zero included). a may be b.
void FGIntProduct(const TFGInt& a, const TFGInt& b, TFGInt& c);
// c := a * a, always positive.
void FGIntSquareOf(const TFGInt& a, TFGInt& c);
// c := a^|e|; 1 when e is 0. A result too long for a std::int32_t digit count: std::length_error.
void FGIntPower(const TFGInt& a, const TFGInt& e, TFGInt& c);

// ---- Euclidean division ------------------------------------------------------------------------
// For every sign combination a = q*m + r with 0 <= r < |m|; q is positive exactly when a and m
// have the same sign (a zero quotient included), r is always positive. The outputs must be
// distinct from the operands and from each other; a and m may be the same value. m == 0:
// std::domain_error.

void FGIntQuotientRemainder(const TFGInt& a, const TFGInt& m, TFGInt& q, TFGInt& r);
// r := a mod m, 0 <= r < |m|.
void FGIntRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r);
// r := a^2 mod m.
void FGIntSquareRemainder(const TFGInt& a, const TFGInt& m, TFGInt& r);
// r := a*b mod m, 0 <= r < |m|.
void FGIntProductRemainder(const TFGInt& a, const TFGInt& b, const TFGInt& m, TFGInt& r);
// q := ceil(a / b) when roundUp, else floor(a / b), for a >= 0 and b > 0.
void FGIntRoundedQuotient(const TFGInt& a, const TFGInt& b, bool roundUp, TFGInt& q);

// ---- Greatest common divisor and modular inverse -----------------------------------------------

// result := gcd(a, b) by Euclid's remainders. |a| == |b| gives a; when the operand of smaller
// magnitude divides the other, that operand with its own sign; otherwise the positive last
// non-zero remainder.
void FGIntGreatestCommonDivisor(const TFGInt& a, const TFGInt& b, TFGInt& result);
// result := a^-1 mod m in [0, |m|) (a negative m acts as its magnitude, as in the remainders),
// written only when |gcd(a, m)| == 1; otherwise result is left exactly as it was. a == 0 with
// |m| == 1: std::domain_error.
void FGIntInverseMod(const TFGInt& a, const TFGInt& m, TFGInt& result);

// ---- Modular exponentiation --------------------------------------------------------------------

// result := base^|exponent| mod modulus, modulus > 0. Odd modulus: Montgomery path; even: a power
// modulo 2^k and one modulo the odd part, joined by the Chinese remainder theorem (a negative
// even modulus acts as its magnitude; exponent 0 gives 1). A zero or negative odd modulus:
// std::domain_error.
void FGIntPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                   TFGInt& result);
// x := x^2 mod modulus, count times over (none for count <= 0), appending the lowest bit of
// each new x to bits as '0' or '1': exactly what count calls of FGIntPowerMod(x, 2, modulus)
// give, errors included. The bit generator's road; an odd modulus stays in Montgomery form
// from one squaring to the next.
void FGIntSquareChain(TFGInt& x, const TFGInt& modulus, std::int64_t count, std::string& bits);
// The same by Montgomery multiplication; modulus odd and positive, else std::domain_error.
void FGIntMontgomeryPowerMod(const TFGInt& base, const TFGInt& exponent, const TFGInt& modulus,
                             TFGInt& result);

// Montgomery reduction on the digits (FGIntMontgomeryDigits.cpp), for callers that hold R and M'
// themselves; the unit's own power reduces on 64-bit limbs. R is the Montgomery radix of an odd
// modulus M of k digits: the smallest power of two above M, R = 2^(31*(k-1)) * (mask + 1), where
// mask = 2^(p+1) - 1 and p is the highest set bit of M's top digit.

// result := T * R^-1 mod M in [0, M), for 0 <= T < M*R and MPrime = -M^-1 mod R.
void FGIntMontgomeryReduce(const TFGInt& T, const TFGInt& M, const TFGInt& MPrime, TFGInt& result,
                           std::int32_t k, std::int64_t mask);
// result := a mod R (a copy of a when it has fewer than k digits).
void FGIntLowDigits(const TFGInt& a, TFGInt& result, std::int32_t k, std::int64_t mask);
// result := a * b mod R, signed like a product.
void FGIntProductLowDigits(const TFGInt& a, const TFGInt& b, TFGInt& result, std::int32_t k,
                           std::int64_t mask);

// ---- Small predicates, machine words and bytes -------------------------------------------------

// |x| = 0 (a zero of either sign).
inline bool FGIntIsZero(const TFGInt& x) { return x.Digits[0] == 1 && x.Digits[1] == 0; }
// |x| = 1.
inline bool FGIntIsOne(const TFGInt& x) { return x.Digits[0] == 1 && x.Digits[1] == 1; }
// |x| is odd.
inline bool FGIntIsOdd(const TFGInt& x) { return (x.Digits[1] & 1) != 0; }

// value := word, positive.
void FGIntFromUInt64(std::uint64_t word, TFGInt& value);
// word := |value| when it is below 2^64 (true); false and word untouched otherwise.
bool FGIntToUInt64(const TFGInt& value, std::uint64_t& word);
// value := the bytes read as a positive number, most significant first (zero for none).
void FGIntFromBigEndianBytes(const std::vector<std::uint8_t>& bytes, TFGInt& value);
// bytes := |value|, most significant byte first, without leading zeros (one zero byte for zero).
void FGIntToBigEndianBytes(const TFGInt& value, std::vector<std::uint8_t>& bytes);
// words := |value| in 64-bit words, least significant first, without zero top words (one zero
// word for zero).
void FGIntToUInt64Words(const TFGInt& value, std::vector<std::uint64_t>& words);
// The number of bits of |a|: 0 for zero.
std::int64_t FGIntBitLength(const TFGInt& a);
// value := 2^bits, positive; bits >= 0 (else std::domain_error).
void FGIntPowerOfTwo(std::int64_t bits, TFGInt& value);

// ---- Probable primes ---------------------------------------------------------------------------

// Every odd prime below 10000, ascending: 3, 5, 7, ..., 9973 (1228 entries; 2 is not in it).
extern const std::array<std::int32_t, 1228> SmallPrimeTable;

// ok := n is odd and no prime of SmallPrimeTable divides it (so every table prime is rejected,
// and 1 passes). Sign ignored.
void FGIntTrialDivision(const TFGInt& n, bool& ok);
// ok := n survives `rounds` Miller-Rabin rounds with bases drawn from SmallPrimeTable[0..1226].
// Reseeds the shared generator once per call. n must be odd and >= 3, else std::domain_error.
void FGIntMillerRabin(const TFGInt& n, std::int32_t rounds, bool& ok);
// Trial division, then Miller-Rabin only when trial division left ok true.
void FGIntIsProbablePrime(const TFGInt& n, std::int32_t rounds, bool& ok);
