// Small values the walk and the command line's sizes build from machine numbers: a word, a power
// of two, a quotient rounded up or down.
#pragma once

#include <cstdint>

#include "FGInt.h"

TFGInt WordValue(std::uint64_t word);

// 2^bits, bits >= 0.
TFGInt PowerOfTwo(std::int64_t bits);

// ceil(a / b) when roundUp, else floor(a / b); a >= 0, b > 0.
TFGInt RoundedQuotient(const TFGInt& a, const TFGInt& b, bool roundUp);
