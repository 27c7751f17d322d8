// Program entry: board initialisation, the start-up sequence, the main loop
// with its EventLoop, and the power-off path.
#include <signal.h>

#include "common.h"
#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/ini.h"
#include "config/model.h"
#include "config/tx.h"
#include "emu.h"
#include "emu_clock.h"
#include "extended_audio.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "pages/128x64x1/pages.h"
#include "power_off.h"
#include "protocol/interface.h"
#include "screen/128x64x1/lcd.h"
#include "telemetry.h"
#include "timer.h"

// There is no touch screen on this handset.
static void TOUCH_Handler(void) {}

// A terminating signal ends the process like the power key does at its
// end: the tick is disarmed first, so no tick runs into a process being
// torn down. Then the signal takes its default action.
static void terminate_cb(int sig)
{
    EMU_ClockStop();
    signal(sig, SIG_DFL);
    raise(sig);
}

static void catch_terminating_signals(void)
{
    static const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int s : sigs) {
        struct sigaction sa = {};
        sa.sa_handler = terminate_cb;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, NULL);
    }
}

void Init(void)
{
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    tfp_printf("Start\n");
    Initialize_ButtonMatrix();
    SPIFlash_Init();
    LCD_Init();
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

void EventLoop(void)
{
    CLOCK_ResetWatchdog();
    CLOCK_ClearReady(1 << MEDIUM_PRIORITY);

    if (PWR_CheckPowerSwitch())
        POWER_Off();

    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();
    MUSIC_PlayPending();  // tunes the tick asked for

    if (priority_ready & (1 << LOW_PRIORITY)) {
        CLOCK_ClearReady(1 << LOW_PRIORITY);
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        AUTODIMMER_Update();
        AUDIO_CheckQueue();
        GUI_RefreshScreen();
    }
}

int main(int argc, char **argv)
{
    EMU_Setup(argc, argv);
    catch_terminating_signals();

    Init();
    if (PWR_CheckPowerSwitch())
        PWR_Shutdown();

    LCD_Clear(0);
    // The cleared screen is shown at once: a window shows its first LCD
    // frame now instead of with the splash screen.
    LCD_ForceUpdate();
    // USB mode: ENTER held at power-on, or no file system to mount.
    if ((ScanButtons() & (1 << (BUT_ENTER - 1))) || !FS_Mount(NULL, "")) {
        LCD_DrawUSBLogo(LCD_WIDTH, LCD_HEIGHT);
        USB_Connect();
        LCD_Clear(0);
        FS_Mount(NULL, "");
    }

    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);
    BACKLIGHT_Brightness(Transmitter.backlight);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_SetFontColor(DEFAULT_FONT.font_color);

    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();

    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    // Wait for the first 100 ms tick; the channels have been computed about
    // twenty times by then.
    while (!(priority_ready & (1 << LOW_PRIORITY)))
        EMU_Idle();

    PROTOCOL_InitModules();
    GUI_DrawScreen();

    AUDIO_StartupHoldoff();
    AUDIO_SetVolume();
    MUSIC_Play(MUSIC_STARTUP);

    for (;;) {
        if (priority_ready)
            EventLoop();
        PWR_Sleep();
    }
}
