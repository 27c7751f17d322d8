// Shared fixture for page tests: a private copy of the shipped file system as
// the current directory, the shipped theme and fonts, and the event loop
// driven on virtual time (the tick computes the channels, the button layer
// and the input-change detector run every 10 ms and the 100 ms work -- page event, protocol dialogs,
// timers, telemetry alarms, screen refresh -- every 100 ms). Include it in a test file and
// derive from (or use) the `Pages` fixture.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "emu.h"
#include "emu_clock.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "protocol/interface.h"
#include "screen/128x64x1/lcd.h"
#include "telemetry.h"
#include "test_support.h"
#include "timer.h"

namespace page_fixture {

// A private copy of the shipped file system as the current directory.
inline void EnterShippedFilesystem()
{
    TEST_ResetFirmware();
    std::string dir = TEST_TempDir() + "/fs";
    std::filesystem::copy(TEST_SourcePath("filesystem/ruzu7z"), dir,
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(chdir(dir.c_str()), 0);
}

// A stand-in protocol: counts its starts and may start binding.
struct FakeProtocol {
    int init = 0;
    u32 bind_ms = 0;
};
inline FakeProtocol fake;

inline proto_result_t fake_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        fake.init++;
        if (fake.bind_ms)
            PROTOCOL_SetBindState(fake.bind_ms);
        return 0;
    case PROTOCMD_RESET:
    case PROTOCMD_DEINIT:
        return 1;
    default:
        return 0;
    }
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterShippedFilesystem();
        fake = {};
        CONFIG_ReadDisplay();
        LCD_SetFont(DEFAULT_FONT.font);
        gui.buttons = 0;
        EMU_ClockSetVirtual(1, 10000);
        CLOCK_Init();
        priority_ready = 0;
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        Transmitter.splash_delay = 0;
        strlcpy(Model.name, "Testmodel", sizeof(Model.name));
        GUI_HandleButtons(1);
        MIXER_Init();
    }
    void TearDown() override
    {
        EMU_ClockStop();
        gui.buttons = 0;
        PROTOCOL_SetDialogs(nullptr);
    }
    void Start()
    {
        PAGE_Init();
        Run(200);
    }
    // `ms` milliseconds of the event loop.
    void Run(int ms)
    {
        for (int i = 0; i < ms; i++) {
            EMU_ClockAdvance();
            if (CLOCK_getms() % 10 == 0) {
                BUTTON_Handler();
                INPUT_CheckChanges();
            }
            if (priority_ready & (1 << LOW_PRIORITY)) {
                CLOCK_ClearReady(1 << LOW_PRIORITY);
                PAGE_Event();
                PROTOCOL_CheckDialogs();
                TIMER_Update();
                TELEMETRY_Alarm();
                GUI_RefreshScreen();
            }
        }
    }
    void Hold(int b) { gui.buttons |= BUTTON_BIT(b); Run(20); }
    void Release(int b) { gui.buttons &= ~BUTTON_BIT(b); Run(20); }
    void Click(int b) { Hold(b); Run(50); Release(b); }
    void LongPress(int b) { Hold(b); Run(600); Release(b); }
    // Text shown by a label (fixed text or callback).
    inline std::string LabelText(guiLabel_t *l)
    {
        const char *s = l->strCallback ? l->strCallback(&l->header, l->cb_data)
                                       : (const char *)l->cb_data;
        return s ? s : "";
    }
    inline std::string DialogText()
    {
        guiDialog_t *d = &gui_objs.dialog;
        const char *s = d->string_cb ? d->string_cb(&d->header, d->cbData) : (const char *)d->cbData;
        return s ? s : "";
    }
    void UseFakeProtocol()
    {
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
        Transmitter.module_enable[CYRF6936].pin = 0x1000;
        PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, fake_cmds);
        Model.protocol = PROTOCOL_J6PRO;
    }
};

}  // namespace page_fixture

using page_fixture::Pages;
