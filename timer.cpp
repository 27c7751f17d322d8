// Model timers (being written).
#include "timer.h"
