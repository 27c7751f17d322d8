// Power switch and sleep of the emulated board: the power key of the front
// panel, the main loop's wait between passes, and the end of the process.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

// "ruzu7z-emu: cannot write FILE: reason" on standard error.
static void report_unwritten(const char *file, int err)
{
    char buf[1200];
    snprintf(buf, sizeof(buf), "ruzu7z-emu: cannot write %s: %s\n", file ? file : "output", strerror(err));
    ssize_t r = write(2, buf, strlen(buf));
    (void)r;
}

void EMU_Exit(int status)
{
    // Nothing may run behind the exit: no tick, no audio callback, no
    // device still being opened.
    EMU_ClockStop();
    SOUND_WaitDevice();
    SOUND_Stop();
    if (emu_board && emu_board->sound_close && !paData.pumped && paData.enable)
        emu_board->sound_close();
    paData.enable = 0;
    // A recording or log that is not all there fails the run, so a script
    // run by CI cannot pass without it.
    if (!WAV_Close()) {
        report_unwritten(emu_options.wav, errno);
        if (status == 0)
            status = 1;
    }
    if (!SPI_LogClose()) {
        report_unwritten(emu_options.spi_log, errno);
        if (status == 0)
            status = 1;
    }
    exit(status);
}
