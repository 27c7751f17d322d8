// Placeholder unit: the implementation follows in the next commits.
#include "remap_channels.h"
