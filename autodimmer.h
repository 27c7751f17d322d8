// Backlight dimmer: turns the backlight down after a time without button
// presses and back up at the next press.
#pragma once

#include "common.h"

enum AutoDimmerState {
    AUTODIMMER_STOP = 0,   // backlight at its normal level
    AUTODIMMER_START = 1,  // dimmed
};

void AUTODIMMER_Init(void);
void AUTODIMMER_Check(void);   // a button was pressed
void AUTODIMMER_Update(void);  // 100 ms check
enum AutoDimmerState AUTODIMMER_State(void);
