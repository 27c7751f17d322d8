// Battery watch (being written).
#include "battery.h"
