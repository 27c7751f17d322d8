// Source numbers: every value a mixer, limit, trim, timer or screen can read
// is named by one small number. Bit 7 of a stored source marks it inverted
// (its value negated when read); bits 6..0 are the number:
//   0 none, 1..4 sticks, 5..14 switch positions, 15..26 output channels,
//   27..36 virtual channels, 37..44 PPM input channels.
// This unit holds the numbering, the names sources are shown and stored
// under, the switch grouping, the stick-mode mapping, the source steppers
// and the input-change detector.
#pragma once

#include "common.h"

enum Input {
    INP_NONE = 0,
    INP_AILERON,   // 1
    INP_ELEVATOR,  // 2
    INP_THROTTLE,  // 3
    INP_RUDDER,    // 4
    INP_HOLD0,     // 5
    INP_HOLD1,     // 6
    INP_FMOD0,     // 7
    INP_FMOD1,     // 8
    INP_SWA0,      // 9
    INP_SWA1,      // 10
    INP_SWA2,      // 11
    INP_SWB0,      // 12
    INP_SWB1,      // 13
    INP_SWB2,      // 14
    INP_LAST,      // 15
};

// Number ranges of the non-input sources (plain constants, so they mix
// with the enumerators of any enumeration without conversion warnings).
constexpr int NUM_INPUTS = INP_LAST - 1;                                // 14 handset inputs
constexpr int NUM_CHANNELS = NUM_OUT_CHANNELS + NUM_VIRTUAL_CHANNELS;  // 22 mixer destinations
constexpr int SOURCE_FIRST_SWITCH = INP_HOLD0;                          // 5
constexpr int SOURCE_LAST_SWITCH = INP_SWB2;                            // 14
constexpr int SOURCE_FIRST_CHANNEL = NUM_INPUTS + 1;                    // 15: Ch1
constexpr int SOURCE_FIRST_VIRTUAL = SOURCE_FIRST_CHANNEL + NUM_OUT_CHANNELS;  // 27: Virt1
constexpr int SOURCE_FIRST_PPM = SOURCE_FIRST_VIRTUAL + NUM_VIRTUAL_CHANNELS;  // 37: PPM1
constexpr int SOURCE_INVERTED = 0x80;
constexpr int SOURCE_NUMBER_MASK = 0x7f;

// Physical names of stick inputs 1..4 (model files name trim sources so).
extern const char *const tx_stick_names[NUM_STICK_INPUTS];

// The name forms write into `str` (at least 12 bytes: "!" and a 10-byte
// virtual channel name) and return it.
// Full name; virtual channels by their Model.virtname name if set.
const char *INPUT_SourceName(char *str, unsigned src);
// Full name; virtual channels always by number (for files).
const char *INPUT_SourceNameReal(char *str, unsigned src);
// Like INPUT_SourceName, but a switch position is named by its switch alone.
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src);
// Abbreviated, virtual channels always by number.
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src);

// Position index of a switch-position source; -1 for all other numbers.
int INPUT_SwitchPos(unsigned src);
// Number of existing positions of the switch `src` belongs to; 0 for
// non-switch sources.
int INPUT_NumSwitchPos(unsigned src);
// The first position source of the switch `sw` belongs to.
int INPUT_GetFirstSwitch(int sw);
// Moves a selection onto whole switches (first positions only).
int INPUT_GetAbbrevSource(int origval, int newval, int dir);

// Alias table row `idx`: a name other handsets use for one of this
// handset's switch positions; its source goes to *val. Null past the end.
const char *INPUT_MapSourceName(unsigned idx, unsigned *val);
// Button name for button numbers 0..14, "" otherwise.
const char *INPUT_ButtonName(unsigned button);

// `new_source` with the inversion bit of `src` kept; *changed (if given)
// tells whether the number differs from that of `src`.
int INPUT_SelectInput(int src, int new_source, u8 *changed);
// Steps the number of `src` one source in direction `dir`, skipping absent
// sources, keeping the inversion bit.
int INPUT_SelectSource(int src, int dir, u8 *changed);
// Steps a whole-switch selection (no inversion bit).
int INPUT_SelectAbbrevSource(int src, int dir);

// Input-change detector, one pass per main-loop pass.
void INPUT_CheckChanges(void);
// Forgets what the input-change detector has seen (power-on state).
void INPUT_ResetChanges(void);

// Stick-mode mapping between physical stick inputs and logical stick
// functions by Transmitter.mode; its own inverse. Numbers other than 1..4
// pass unchanged. (Inline: the mixer maps sources on every pass.)
//   mode 1: none; mode 2: 2 <-> 3; mode 3: 1 <-> 4; mode 4: both swaps.
inline unsigned MIXER_MapChannel(unsigned channel)
{
    unsigned mode = Transmitter.mode;
    if ((mode == MODE_3 || mode == MODE_4) && (channel == INP_AILERON || channel == INP_RUDDER))
        return channel == INP_AILERON ? INP_RUDDER : INP_AILERON;
    if ((mode == MODE_2 || mode == MODE_4) && (channel == INP_ELEVATOR || channel == INP_THROTTLE))
        return channel == INP_ELEVATOR ? INP_THROTTLE : INP_ELEVATOR;
    return channel;
}
