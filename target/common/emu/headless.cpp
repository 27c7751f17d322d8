// The headless board: no window and no audio device, on virtual time. Each
// call of PWR_Sleep (once per main-loop pass) and of the busy-wait hook lets
// one millisecond pass: the tick runs once for it, the buzzer's samples for
// it are made, and the script's commands whose time has come run. So the
// main loop's work runs between ticks as it would in real time, the run is
// repeatable, and it is limited only by the speed of the firmware.
#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "radio.h"
#include "script.h"
#include "sound.h"

// The script starts when the firmware reaches its main loop (the sticks are
// placed by the first event-loop pass), or at once when the start-up ends
// in USB mode, which has no main loop.
static int script_started;

void HEADLESS_StartScript(void)
{
    script_started = 1;
}

static void step(void)
{
    EMU_ClockAdvance();
    SOUND_Pump(CLOCK_getms());
    if (script_started)
        SCRIPT_Run();
}

static void headless_sleep(void)
{
    script_started = 1;
    step();
}

const struct EmuBoard headless_board = {
    "headless",
    NULL,            // lcd_init: no window
    NULL,            // check
    NULL,            // flush
    NULL,            // lcd_update
    headless_sleep,  // sleep
    step,            // idle
    NULL,            // ask_close
    NULL, NULL, NULL, NULL,  // sound: the pumped generator, no device
};

const struct EmuBoard *emu_board = &headless_board;

void EMU_SetBoard(const struct EmuBoard *board)
{
    emu_board = board ? board : &headless_board;
    EMU_SetIdleHook(emu_board->idle);
}

void EMU_Reset(void)
{
    SOUND_Reset();
    SCRIPT_Reset();
    EMU_FocusLost();
    memset(&gui, 0, sizeof(gui));
    lcd_changed = 0;
    script_started = 0;
    memset(&emu_hid, 0, sizeof(emu_hid));
    emu_board = &headless_board;
    EMU_RadioSetMode(EMU_RADIO_ECHO);
    EMU_ClockSetProtocolMicros(0);
}
