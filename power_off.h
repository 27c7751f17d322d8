// The power-off path: what the power key (and "Save & Exit" of the window's
// close question) does, wherever the firmware is when it sees the key --
// the main loop, or a blocking wait such as the USB page's.
#pragma once

#include "common.h"

// Ends a running range test, saves the model and the transmitter settings
// if they changed (unless the critical battery state already did), plays
// the shutdown announcement when it is enabled, and powers off.
[[noreturn]] void POWER_Off(void);
