#include "FGIntTesting.h"
