// The Y that fgprime's walks may take for the sizes asked: the window's bit size (--bits), Y of
// exactly N bits (--q-bits), P of exactly L bits (--p-bits), or an (L, N) group (both).
#pragma once

#include <string>

#include "FGInt.h"
#include "Options.h"
#include "SieveWalk.h"

struct TSizes {
    TWalkRange Range;
    // Why no search can serve these sizes (for a message after the options), or empty.
    std::string Refusal;
};

// The range for the options' sizes and R, S (which the form's checks have passed).
TSizes SizesFor(const TOptions& options, const TFGInt& r, const TFGInt& s);
