// Shared set-up for the GUI toolkit tests: a file-system root in a temporary
// directory with a tiny hand-made font, every text style on that font, the
// GUI and the button layer in their power-on state, and virtual time so that
// button presses (and long presses) are driven through the button layer.
//
// The font "blk" is 5 pixels high; every printable character is a solid
// 3 x 5 block and the space is 3 columns wide and empty. A text of n
// characters therefore measures 4n x 5 and is easy to draw by hand.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "config/display.h"
#include "emu.h"
#include "emu_clock.h"
#include "gui/gui.h"
#include "lcd_capture.h"
#include "music.h"
#include "screen/128x64x1/lcd.h"
#include "test_support.h"

inline std::vector<uint8_t> BlockFont()
{
    std::vector<std::vector<uint8_t>> glyphs;
    for (int c = 32; c <= 126; c++)
        glyphs.push_back(c == ' ' ? std::vector<uint8_t>{0, 0, 0} : std::vector<uint8_t>{0x1f, 0x1f, 0x1f});
    return MakeFont(5, {{32, 126}}, glyphs);
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        dir_ = TEST_TempDir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        mkdir("media", 0755);
        WriteFile("media/blk.fon", BlockFont());
        LCD_StringReset();
        DISPLAY_SetDefaults();
        font_ = FONT_GetFromString("blk");
        ASSERT_NE(font_, 0);
        for (auto &style : Display.font) {
            style.font = font_;
            style.font_color = 0xffff;
        }
        Display.keyboard.font = font_;
        Display.keyboard.fg_key1 = Display.keyboard.fg_key2 = Display.keyboard.fg_key3 = 0xffff;
        LCD_SetFont(font_);
        LCD_Clear(0);

        EMU_ClockSetVirtual(1, 1000);
        gui.buttons = 0;
        BUTTON_Reset();
        GUI_Reset();
        GUI_HandleButtons(1);
    }

    void TearDown() override
    {
        GUI_Reset();
        BUTTON_Reset();
        gui.buttons = 0;
    }

    // Lets `ms` milliseconds pass with a button-layer pass every 10 ms.
    void Pass(int ms)
    {
        for (int i = 0; i < ms; i++) {
            EMU_ClockAdvance();
            if (CLOCK_getms() % 10 == 0)
                BUTTON_Handler();
        }
    }
    void Hold(int button) { gui.buttons |= BUTTON_BIT(button); Pass(10); }
    void Release(int button) { gui.buttons &= ~BUTTON_BIT(button); Pass(10); }
    // A short press: held for 50 ms, then released.
    void Click(int button)
    {
        Hold(button);
        Pass(40);
        Release(button);
    }
    void Refresh() { GUI_RefreshScreen(); }

    std::string dir_;
    u8 font_ = 0;
};

// A plain text style on the test font.
inline struct LabelDesc Style(enum LabelType style = LABEL_NO_BOX, u8 align = 0)
{
    struct LabelDesc d = {};
    d.font = Display.font[FONT_DEFAULT].font;
    d.style = style;
    d.align = (enum LabelAlign)align;
    d.font_color = 0xffff;
    return d;
}
