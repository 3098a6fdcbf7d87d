// DER of a SEQUENCE of non-negative INTEGERs and the PEM block around it: all that the
// Diffie-Hellman parameters need of ASN.1, written as OpenSSL writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TMagnitude = std::vector<std::uint8_t>;  // most significant byte first, no leading zeros

// SEQUENCE { INTEGER ... } in the order given. A magnitude may be empty or one zero byte for 0.
std::string DerSequenceOfIntegers(const std::vector<TMagnitude>& integers);

// "-----BEGIN label-----", the base64 of `der` in lines of 64 characters, "-----END label-----",
// each line ending in a newline.
std::string PemBlock(const std::string& label, const std::string& der);
