#include "FGIntPrimeGeneration.h"
