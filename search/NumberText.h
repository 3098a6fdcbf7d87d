// Numbers as the outputs and the messages write them.
#pragma once

#include <string>

#include "FGInt.h"

// The decimal digits of a, with its sign.
std::string DecimalText(const TFGInt& a);
// For a message: the digits, or "a number of N digits" where more than 40 would not read as a
// number.
std::string ShownNumber(const TFGInt& a);
