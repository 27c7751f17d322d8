// Backlight dimmer (being written).
#include "autodimmer.h"
