// The search for the next probable prime above a value.
#pragma once

#include <functional>

#include "FGInt.h"

// x := the smallest odd value above x (made odd first, by setting its lowest bit) that passes
// FGIntIsProbablePrime with 4 Miller-Rabin rounds. x must be non-negative (else
// std::domain_error); it changes in place.
// Trial division rejects every prime below 10000, so the result is never below 10007.
void NextProbablePrime(TFGInt& x);

// The same search, asking `stop` before each Miller-Rabin test (a whole search takes minutes at
// 8192 bits): true with x the probable prime, or false as soon as `stop` says yes, x then left at
// a candidate on the way. An empty `stop` never stops. The generator
// sees the same reseeds and draws as without it.
bool NextProbablePrime(TFGInt& x, const std::function<bool()>& stop);
