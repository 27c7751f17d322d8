// Power switch and sleep of the emulated board: the power key of the front
// panel, the main loop's wait between passes, and the end of the process.
#include <stdlib.h>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "music.h"
#include "sound.h"

void PWR_Init(void) {}
void PWR_JumpToProgrammer(void) {}

// The battery: 5.1 V unless a script or a test sets another voltage.
static unsigned int supply_mv = EMU_DEFAULT_VOLTAGE;

void EMU_SetVoltage(unsigned int mv)
{
    supply_mv = mv;
}

unsigned int PWR_ReadVoltage(void)
{
    return supply_mv;
}

int PWR_CheckPowerSwitch(void)
{
    if (emu_board && emu_board->check)
        emu_board->check();
    return gui.powerdown;
}

void PWR_Sleep(void)
{
    if (emu_board && emu_board->sleep)
        emu_board->sleep();
}

void PWR_Shutdown(void)
{
    EMU_Exit(0);
}

void EMU_CloseSave(void)
{
    // The power key's path saves exactly as the firmware does at power-off
    // (a running range test is ended first, then the model and the
    // settings are written if they changed) and then ends the process.
    gui.powerdown = 1;
}

void EMU_Exit(int status)
{
    // Nothing may run behind the exit: no tick, no audio callback.
    EMU_ClockStop();
    SOUND_Stop();
    if (emu_board && emu_board->sound_close && !paData.pumped && paData.enable)
        emu_board->sound_close();
    paData.enable = 0;
    WAV_Close();
    SPI_LogClose();
    exit(status);
}
