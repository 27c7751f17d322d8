/*
 * Puts the firmware's global state back to defaults, so a test does not inherit values from the
 * one before, and gives tests their paths. The page fixture resets first, then copies the shipped
 * files into a new temporary directory and makes it current.
 */
#include "test_support.h"

#include <stdlib.h>
#include <string.h>

#include "common.h"
#include "mixer.h"
#include "buttons.h"
#include "music.h"
#include "emu.h"
#include "protocol/interface.h"
#include "gui/gui.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include "timer.h"
#include "telemetry.h"
#include "extended_audio.h"
#include "battery.h"
#include "autodimmer.h"
#include "pages/128x64x1/pages.h"
#include "config/model.h"
#include "mixer_standard.h"

void TEST_ResetFirmware()
{
    BUTTON_Reset();  // first: other resets unregister their handlers
    MODEL_SetDefaults();
    TX_SetDefaults();
    for (auto &c : Channels) c = 0;
    for (auto &c : ppmChannels) c = 0;
    ppmSync = 0;
    // Drops work an earlier test left flagged as due, which an event loop would otherwise run at
    // once.
    priority_ready = 0;
    MIXER_Reset();
    INPUT_ResetChanges();
    MUSIC_Reset();
    EMU_Reset();
    EMU_SetVoltage(EMU_DEFAULT_VOLTAGE);
    PROTOCOL_ResetState();
    GUI_Reset();
    LCD_StringReset();
    DISPLAY_SetDefaults();
    memset(&Telemetry, 0, sizeof(Telemetry));
    TELEMETRY_ResetState();
    TIMER_ResetPowerAlarm();
    TIMER_Init();
    AUDIO_ResetState();
    BATTERY_ResetState();
    AUTODIMMER_Init();
    CONFIG_ResetModelState();
    STDMIXER_Reset();
    PAGE_ResetState();
}

std::string TEST_SourcePath(const std::string &rel)
{
    return std::string(RUZU_SOURCE_DIR) + "/" + rel;
}

std::string TEST_TempDir()
{
    // mkdtemp replaces the X's in place, so this must be a writable array; the result points into
    // it, hence the copy into a string.
    char tmpl[] = "/tmp/ruzu7z-test-XXXXXX";
    char *d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string("/tmp");
}

void TEST_ClearTelemetry()
{
    // Clears the record and the module's separate state, leaving models and settings alone.
    memset((void *)&Telemetry, 0, sizeof(Telemetry));
    TELEMETRY_ResetState();
}
