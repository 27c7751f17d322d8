// Stick calibration: centre all sticks and press ENT, move every stick to
// both ends and press ENT, then ENT again to keep the result. The page is
// an ordinary event-driven page: the main loop (tick, timers, battery,
// dialogs, scripts) goes on while it is open, and the power key takes the
// normal power-off path.
#pragma once

#include "pages/128x64x1/pages.h"

enum calibrateState {
    CALI_CENTER = 0,      // waiting for the centred sticks
    CALI_MAXMIN = 1,      // measuring the travel
    CALI_SUCCESS = 2,     // "Calibration done."; the result is in Transmitter
    CALI_SUCCESSEXIT = 3, // leaving with the new calibration
    CALI_EXIT = 4,        // leaving with the old calibration
};

// Working state. The measurement is kept here in signed stick units and
// written to Transmitter.calibration only when it is done, so every way out
// before that (EXIT, a page change, the power key, a save at critical
// battery) finds the old calibration in place.
struct calibrate_page {
    s32 max[NUM_STICK_INPUTS];
    s32 min[NUM_STICK_INPUTS];
    s32 zero[NUM_STICK_INPUTS];
};

struct calibrate_obj {
    guiLabel_t msg;
};

// Calibration values are stored as readings of the handset's 12-bit stick
// converter: the emulator's raw stick reading r (-10000 .. 10000) becomes
// (r + 10000) x 4095 / 20000, rounded, so full travel is 0 .. 4095 with the
// centre at 2048, and readings past the ends are held at 0 and 4095 (never
// wrapped into the u16 field).
enum { CALIB_RAW_MAX = 4095 };
u16 CALIB_RawToStored(s32 reading);

void PAGE_CalibInit(int page);
void PAGE_CalibEvent(void);
void PAGE_CalibExit(void);
enum calibrateState PAGE_CalibState(void);
void PAGE_CalibResetState(void);
