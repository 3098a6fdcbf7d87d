// Diffie-Hellman parameters for a prime P = R*Y^S + 1 with Y prime, as PEM text.
//
// R = 2, S = 1 (a safe prime): PKCS#3 "DH PARAMETERS" (p, g), the form nginx and OpenVPN read.
// g generates the subgroup of prime order Y: 2 when P = 7 (mod 8), where 2 is a square, else 4.
// Every other R, S: X9.42 "X9.42 DH PARAMETERS" (p, g, q = Y, in this order) with
// g = h^((P-1)/Y) mod P for the least h >= 2 that gives g != 1, so that g has order Y.
//
// Both are written byte for byte as OpenSSL's PEM_write_bio_Parameters writes them (Pem.h).
#pragma once

#include <stdexcept>
#include <string>

#include "FGInt.h"

// The encoder's failure, kept for the callers that catch it: the encoder of our own has none left.
class DhEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDhParameters {
    TFGInt P;
    TFGInt Q;  // Y; unused by PKCS#3
    TFGInt G;
    bool SafePrime = false;  // PKCS#3 (p, g) rather than X9.42 (p, q, g)
};

// R = 2 and S = 1: P is a safe prime, written as PKCS#3.
bool IsSafePrimeForm(const TFGInt& r, const TFGInt& s);

// The parameters of P = R*Y^S + 1: the kind and g as described above. P, Y and R positive, S >= 1.
TDhParameters DhParametersOf(const TFGInt& p, const TFGInt& y, const TFGInt& r, const TFGInt& s);

// The PEM block of the parameters, ending in a newline. Any size is written, but OpenSSL's checks
// reject a P below 512 bits.
std::string DhParametersPem(const TDhParameters& parameters);

// The generator OpenSSH's moduli lines give a safe prime P, one that generates the whole group:
// 2 when P = 11 (mod 24), 5 when P = 23 (mod 24) and P = 2 or 3 (mod 5); 0 for the other safe
// primes, which ssh-keygen's screening drops.
std::int64_t ModuliGenerator(const TFGInt& p);
