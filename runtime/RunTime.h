// The run-time support that the big-integer unit and the random sources rest on, as one include:
// integers as text (IntegerText.h) and the pseudo-random generator (RandomGenerator.h).
#pragma once

#include "IntegerText.h"      // IWYU pragma: export
#include "RandomGenerator.h"  // IWYU pragma: export
