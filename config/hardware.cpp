// Placeholder unit: the implementation follows in the next commits.
#include "config/hardware.h"
