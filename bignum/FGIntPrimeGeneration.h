// The search for the next probable prime above a value.
#pragma once

#include "FGInt.h"

// x := the smallest odd value above x (made odd first, by setting its lowest bit) that passes
// FGIntIsProbablePrime with 4 Miller-Rabin rounds. x must be non-negative (else
// std::domain_error); it changes in place.
// Trial division rejects every prime below 10000, so the result is never below 10007.
void NextProbablePrime(TFGInt& x);
