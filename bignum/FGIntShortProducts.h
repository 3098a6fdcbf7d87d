// Internal to the unit: products and squares of short values on words of two digits, where the
// repacking into 64-bit limbs would cost more than the product itself.
//
// A value of n digits is w = ceil(n/2) words W_k = d_2k + d_2k+1 * 2^31 of 62 bits: the digits pair
// up with no shift across words, so the words cost next to nothing to form and to split, where
// limbs take a shift and a mask per digit at each edge. The product is formed column by column:
// column k sums the W_i*V_j with i + j = k in a 128-bit accumulator (w products below 2^124 and
// a carry below 2^67: room for w <= 15), whose low 62 bits are the result's word k and whose rest
// carries into the next column. The columns are unrolled for each length, so only operands of
// the same word count, at most kShortProductWords (limbs/FGIntThresholds.h), take this road.
#pragma once

#include "FGInt.h"

// c := |a|*|b|, positive and in normal form, when a and b have the same number of words, at
// most kShortProductWords; else false, and c is untouched.
bool FGIntShortProduct(const TFGInt& a, const TFGInt& b, TFGInt& c);
// c := a^2 when a has at most kShortProductWords words; else false, and c is untouched.
bool FGIntShortSquare(const TFGInt& a, TFGInt& c);
