// The USB drive of the handset. The emulator has no drive to offer: in USB
// mode it waits for the power key. USB mode has no main loop, so a headless
// script starts here (its "power" ends the run), and nothing else draws, so
// the logo drawn before is shown here.
#include "common.h"
#include "emu.h"
#include "emu_clock.h"

void USB_Connect(void)
{
    HEADLESS_StartScript();
    LCD_ForceUpdate();
    while (!PWR_CheckPowerSwitch())
        EMU_Idle();
    PWR_Shutdown();
}
