#include "FGInt.h"
