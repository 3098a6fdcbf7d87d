#include "RandomSources.h"
