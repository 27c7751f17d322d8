// Analog and switch inputs of the Ruzu 7Z front panel: four stick axes with
// eleven positions each (0..10, 2000 input units a step), the HOLD and
// FMODE switches and the optional switches A and B, kept as counters that
// the window's keys advance.
#include "common.h"
#include "emu.h"

// Holds the shared gui state and turns it into channel readings. Key handling moves the stick
// positions and switch counters, and CHAN_ReadInput works out a reading afresh at each call.
// CHAN_SetSwitchCfg stores in Transmitter.ignore_src which switch layout is fitted, and the reader
// compares against the same constants, so the two must change together.
struct Gui gui;

u32 ScanButtons(void)
{
    return gui.buttons;
}

static s32 on_off(int on) { return on ? CHAN_MAX_VALUE : CHAN_MIN_VALUE; }

s32 CHAN_ReadInput(int channel)
{
    const u32 ign = Transmitter.ignore_src;
    // A value given to EMU_SetStickValue wins over the key position until a key step on that stick
    // or set_stick_positions clears its bit.
    if (channel >= 1 && channel <= NUM_STICK_INPUTS && (gui.stick_set & (1u << channel)))
        return gui.stick_value[channel];
    switch (channel) {
    // Position 5 is the centre: 5 * 2000 - 10000 = 0, while 0 gives -10000 and 10 gives 10000.
    case 1: return gui.aileron * 2000 - 10000;
    case 2: return gui.elevator * 2000 - 10000;
    case 3: return gui.throttle * 2000 - 10000;
    case 4: return gui.rudder * 2000 - 10000;
    case 5: return on_off(gui.rud_dr % 2 == 0);
    case 6: return on_off(gui.rud_dr % 2 == 1);
    case 7: return on_off(gui.gear % 3 == 0);
    case 8: return on_off(gui.gear % 3 != 0);
    // The counters run from 0 to 5, so they wrap evenly for two and for three positions. With
    // ele_dr at 4, a three-position switch turns on channel 10 (4 % 3 = 1), a two-position one
    // channel 9 (4 % 2 = 0).
    case 9:
        if (ign == 0x7e00) return CHAN_MIN_VALUE;
        if (ign == 0x4800) return on_off(gui.ele_dr % 2 == 0);
        return on_off(gui.ele_dr % 3 == 0);
    case 10:
        if (ign == 0x7e00) return CHAN_MIN_VALUE;
        if (ign == 0x4800) return on_off(gui.ele_dr % 2 == 1);
        return on_off(gui.ele_dr % 3 == 1);
    case 11:
        if (ign == 0x7e00 || ign == 0x4800) return CHAN_MIN_VALUE;
        return on_off(gui.ele_dr % 3 == 2);
    case 12:
        if (ign == 0x7e00 || ign == 0x7000) return CHAN_MIN_VALUE;
        if (ign == 0x4800) return on_off(gui.ail_dr % 2 == 0);
        return on_off(gui.ail_dr % 3 == 0);
    case 13:
        if (ign == 0x7e00 || ign == 0x7000) return CHAN_MIN_VALUE;
        if (ign == 0x4800) return on_off(gui.ail_dr % 2 == 1);
        return on_off(gui.ail_dr % 3 == 1);
    case 14:
        if (ign != 0) return CHAN_MIN_VALUE;
        return on_off(gui.ail_dr % 3 == 2);
    default:
        return 0;
    }
}

s32 CHAN_ReadRawInput(int channel)
{
    return CHAN_ReadInput(channel);
}

void CHAN_SetSwitchCfg(const char *str)
{
    if (str && strcmp(str, "3x2") == 0)
        Transmitter.ignore_src = 0;
    else if (str && strcmp(str, "2x2") == 0)
        Transmitter.ignore_src = 0x4800;
    else if (str && strcmp(str, "3x1") == 0)
        Transmitter.ignore_src = 0x7000;
    else
        Transmitter.ignore_src = 0x7e00;
}

void EMU_SetStickValue(int input, s32 value)
{
    if (input < 1 || input > NUM_STICK_INPUTS)
        return;
    if (value > CHAN_MAX_VALUE) value = CHAN_MAX_VALUE;
    if (value < CHAN_MIN_VALUE) value = CHAN_MIN_VALUE;
    gui.stick_value[input] = value;
    gui.stick_set |= (u8)(1u << input);
}

void set_stick_positions(void)
{
    gui.stick_set = 0;
    gui.throttle = gui.rudder = gui.elevator = gui.aileron = 5;
    if (Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3)
        gui.throttle = 0;
    else
        gui.elevator = 0;
}
