// Battery watch: warns below the warning level and, below the critical
// level, saves once and blocks further writes to the settings flash.
#pragma once

#include "common.h"

enum {
    BATTERY_CRITICAL = 0x01,  // bit 0 of BATTERY_Check's result
    BATTERY_LOW = 0x02,       // bit 1
};

// The 100 ms battery check; returns the state bits above.
u8 BATTERY_Check(void);
// Forgets the battery state (start-up state; used between tests).
void BATTERY_ResetState(void);
