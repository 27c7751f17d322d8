// What the A7105 protocols (Flysky, AFHDS-2A, Hubsan, Joysway) share: the
// chip start with its register table and calibrations, and the start-up
// retry that gives up.
//
// A protocol's start reads:
//     CLOCK_StopTimer();
//     if (!A7105PROTO_Start(chip_start, "Flysky"))
//         return;                     // console line printed, nothing sent
//     ... identity, hop list, bind state ...
//     CLOCK_StartTimer(first_delay, callback);
// where chip_start() writes the chip's ID and register table, runs the IF
// and VCO calibrations and answers 1 when they all passed.
#pragma once

#include "common.h"
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"

// The chip ID of the Flysky family (Flysky, AFHDS-2A, Joysway's bind ID).
#define A7105_FLYSKY_ID 0x5475C52Au

enum {
    // A calibration that has not ended after this long failed.
    A7105_CAL_LIMIT_MS = 500,
    // CALC is polled every A7105_CAL_POLL_US; after A7105_CAL_MAX_POLLS
    // polls (the limit's worth of waits) the calibration has failed too, so
    // the wait also ends where the millisecond clock does not move while
    // the firmware waits (the headless board's virtual time).
    A7105_CAL_POLL_US = 100,
    A7105_CAL_MAX_POLLS = A7105_CAL_LIMIT_MS * 1000 / A7105_CAL_POLL_US,
    // Chip resets and starts tried before the protocol gives up.
    A7105_START_TRIES = 3,
};

// Writes register i = regs[i] for i = 0 .. n - 1, skipping 0xFF entries.
void A7105PROTO_WriteRegs(const u8 *regs, unsigned n);

// Polls CALC until the calibrations started in it have ended. Returns the
// milliseconds the wait took, or -1 when they did not end (the limit or the
// poll bound was reached first).
int A7105PROTO_WaitCalc(void);

// IF calibration: CALC = 0x01 and wait. Passes when it ended within the
// limit (exactly A7105_CAL_LIMIT_MS counts as within it when
// `limit_inclusive` is set, Flysky's rule) and IF_CALIB_I bit 4 (the fail
// flag) is clear.
int A7105PROTO_CalibrateIF(int limit_inclusive);

// VCO calibration on PLL_I = `pll`: CALC = 0x02 and wait. Passes when it
// ended in time and, with `check_flag`, VCO_SBCAL_I bit 3 is clear.
int A7105PROTO_CalibrateVCO(u8 pll, int check_flag);

// The Flysky-family calibration run: IF calibration, then VCO current
// (0x24 = 0x13) and bank (0x26 = 0x3B) settings and the VCO calibrations
// on PLL_I 0x00 and 0xA0. `check_second_vco` tests the fail flag of the
// second VCO calibration too (Hubsan checks only its time).
int A7105PROTO_CalibrateAll(int if_limit_inclusive, int check_second_vco);

// Resets the chip (A7105_Reset) and runs `chip_start` until it answers 1,
// at most A7105_START_TRIES times (keeping the watchdog alive). 1 on
// success; otherwise prints "<name>: A7105 did not start (<n> tries),
// protocol stopped" and returns 0, and the caller sends nothing.
int A7105PROTO_Start(int (*chip_start)(void), const char *name);

// Channels[ch] when ch is one the model sends (below min(Model.num_channels,
// `proto_max`, 12)), else 0 (centre): no protocol reads past the model's
// channel count or past Channels.
s32 A7105PROTO_Channel(int ch, int proto_max);
