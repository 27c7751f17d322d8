// Standard mixer mode: a conventional helicopter set-up whose mixers follow
// a fixed scheme, with the channel of each role recorded here.
#pragma once

#include "common.h"

enum FunctionSwitch {
    SWITCHFUNC_FLYMODE = 0,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST
};

enum { GYROOUTPUT_GEAR = 4, GYROOUTPUT_AUX2 = 6 };

// Channel fields are mixer destinations 0..21.
struct MappedSimpleChannels {
    u8 aile;
    u8 elev;
    u8 throttle;
    u8 rudd;
    u8 pitch;
    u8 gear;
    u8 aux2;
    u8 actual_aile;
    u8 actual_elev;
    u8 switches[SWITCHFUNC_LAST];
};

extern struct MappedSimpleChannels mapped_std_channels;

void STDMIXER_Preset(void);
void STDMIXER_SetChannelOrderByProtocol(void);
void STDMIXER_InitSwitches(void);
void STDMIXER_SaveSwitches(void);
const char *STDMIXER_ModeName(int mode);
// Clears mapped_std_channels (test support).
void STDMIXER_Reset(void);
