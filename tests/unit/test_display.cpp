// The display theme file "media/config.ini".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/display.h"
#include "lcd_capture.h"
#include "screen/128x64x1/lcd.h"
#include "test_support.h"

namespace {

// Fixture for reading a theme from a scratch directory: SetUp resets the firmware and font state
// and moves into a temporary directory with an empty "media" folder, so the relative path that
// CONFIG_ReadDisplay opens leads to the file Read has just written. A test that skips Read sees
// the case of a missing file. Several tests call Read repeatedly and expect a fresh result,
// without values left from the previous text.
class Theme : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        LCD_StringReset();
        dir_ = TEST_TempDir();
        // Must come before mkdir, whose path is relative. A failed ASSERT in SetUp also makes
        // gtest skip the test body, so no theme file is written into the directory the tests were
        // started from.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        mkdir("media", 0755);
    }
    void TearDown() override { LCD_StringReset(); }
    // Reads `text` as the theme; returns the console output.
    std::string Read(const std::string &text, u8 *result = nullptr)
    {
        FILE *f = ::fopen("media/config.ini", "w");
        fputs(text.c_str(), f);
        // Closing flushes the buffered text to disk before the reader opens the same file.
        fclose(f);
        // Capturing starts after the file is written and covers just the parse, so callers can
        // compare the returned text exactly.
        ConsoleCapture con;
        u8 r = CONFIG_ReadDisplay();
        if (result)
            *result = r;
        return con.Take();
    }
    std::string dir_;
};

// Colours keep the top 5, 6 and 5 bits of red, green and blue. For 808080 that is 16, 32 and 16:
// 16 << 11 | 32 << 5 | 16 = 0x8410.
TEST(ThemeColor, Rgb888ToRgb565)
{
    // The last two cases sit on either side of the truncation: blue 7 >> 3 is 0, 8 >> 3 is 1.
    // Others cover the 0x prefix and lower-case digits.
    struct { const char *in; u16 out; } cases[] = {
        {"FFFFFF", 0xffff}, {"000000", 0}, {"808080", 0x8410}, {"0xFF0000", 0xf800},
        {"00ff00", 0x07e0}, {"0000FF", 0x001f}, {"000007", 0}, {"000008", 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(get_color(c.in), c.out) << c.in;
}

TEST_F(Theme, DefaultsWithoutAFile)
{
    // The fill pattern makes the zeros expected below prove that the read cleared the struct, even
    // though it found no file and returned an error.
    memset(&Display, 0x5a, sizeof(Display));
    u8 r = CONFIG_ReadDisplay();
    EXPECT_NE(r, 0);
    EXPECT_EQ(DEFAULT_FONT.font, 7);
    EXPECT_EQ(DEFAULT_FONT.font_color, 0xffff);
    EXPECT_EQ(DEFAULT_FONT.style, LABEL_NO_BOX);
    EXPECT_EQ(TITLE_FONT.font, 0);
    EXPECT_EQ(Display.metrics.line_height, 0);
    EXPECT_EQ(Display.flags, 0);
}

TEST_F(Theme, StyleSections)
{
    // Starts nonzero so that the check for 0 fails if Read does not store a result.
    u8 r = 1;
    // The style name may follow "font-" or "font:", in either case. The weight key is accepted
    // without a message.
    std::string out = Read(
        "[font-default]\nfont = Normal\nfont_color = FFFFFF\n"
        "[font:title]\nfont = bold\nbg_color = 808080\noutline_color = 000000\nbox_type = fill\nweight = 3\n"
        "[FONT-ListBox]\nfont = normal\n",
        &r);
    EXPECT_EQ(out, "");
    EXPECT_EQ(r, 0);
    // Fonts are numbered from 1 in the order their names first appear, so number n has its name in
    // FontNames[n - 1]. Here "Normal" gets 1 and "bold" gets 2.
    EXPECT_EQ(DEFAULT_FONT.font, 1);
    EXPECT_STREQ(FontNames[0], "Normal");
    EXPECT_EQ(DEFAULT_FONT.font_color, 0xffff);
    EXPECT_EQ(TITLE_FONT.font, 2);
    EXPECT_EQ(TITLE_FONT.fill_color, 0x8410);
    EXPECT_EQ(TITLE_FONT.outline_color, 0);
    EXPECT_EQ(TITLE_FONT.style, LABEL_FILL);
    EXPECT_EQ(LISTBOX_FONT.font, 1);   // the same name, case aside
}

TEST_F(Theme, BoxTypeAndAlignment)
{
    // A box_type of left, right or center also sets the alignment, but an explicit align key wins
    // whichever comes first: "align = left" before "box_type = right" still ends as ALIGN_LEFT.
    struct { const char *keys; enum LabelType style; int align; } cases[] = {
        {"box_type = outline\n", LABEL_BOX, 0},
        {"box_type = left\n", LABEL_LEFT, ALIGN_LEFT},
        {"box_type = right\n", LABEL_RIGHT, ALIGN_RIGHT},
        {"box_type = center\n", LABEL_CENTER, ALIGN_CENTER},
        {"box_type = right\nalign = center\n", LABEL_RIGHT, ALIGN_CENTER},
        {"align = left\nbox_type = right\n", LABEL_RIGHT, ALIGN_LEFT},
        {"box_type = underline\n", LABEL_UNDERLINE, 0},
        {"box_type = squarebox\n", LABEL_SQUAREBOX, 0},
        {"box_type = inverted\n", LABEL_INVERTED, 0},
        {"box_type = none\nalign = right\n", LABEL_NO_BOX, ALIGN_RIGHT},
        {"box_type = bracket\n", LABEL_NO_BOX, 0},   // not selectable from the file
    };
    for (auto &c : cases) {
        // The underline case expects alignment 0 right after a case that left ALIGN_LEFT, so it
        // also checks that a new read starts from defaults.
        EXPECT_EQ(Read(std::string("[font-textsel]\n") + c.keys), "") << c.keys;
        EXPECT_EQ(TEXTSEL_FONT.style, c.style) << c.keys;
        EXPECT_EQ(TEXTSEL_FONT.align, c.align) << c.keys;
    }
}

TEST_F(Theme, GraphsAndFlags)
{
    EXPECT_EQ(Read("[bargraph]\ntransparent = 1\nfg_color = FFFFFF\nbg_color = 000000\nfg_color_neg = 000008\n"
                   "shape = round\n"
                   "[trim]\nfg_color_zero = FFFFFF\noutline_color = FFFFFF\ntransparent = 0\n"
                   "[xygraph]\naxis_color = FFFFFF\npoint_color = 0000FF\n"
                   "[general]\nbat_icon = 1\nheader_time = 1\nline_height = 10\nline_space = 11\n"
                   "header_height = 12\nheader_widget_height = 9\n"),
              "");
    // An exact comparison: header_time = 1 and the trim's transparent = 0 must add no bits.
    EXPECT_EQ(Display.flags, BAR_TRANSPARENT | SHOW_BAT_ICON);
    EXPECT_EQ(Display.bargraph.fg_color_pos, 0xffff);
    EXPECT_EQ(Display.bargraph.fg_color_neg, 1);
    // The bar graph section has no fg_color_zero key; its fg_color supplies the zero colour too.
    // The reverse does not hold: the trim sets the zero colour alone and its positive colour stays
    // 0.
    EXPECT_EQ(Display.bargraph.fg_color_zero, 0xffff);
    EXPECT_EQ(Display.bargraph.bg_color, 0);
    EXPECT_EQ(Display.trim.fg_color_zero, 0xffff);
    EXPECT_EQ(Display.trim.fg_color_pos, 0);
    EXPECT_EQ(Display.trim.outline_color, 0xffff);
    EXPECT_EQ(Display.xygraph.axis_color, 0xffff);
    EXPECT_EQ(Display.xygraph.point_color, 0x1f);
    EXPECT_EQ(Display.metrics.line_height, 10);
    EXPECT_EQ(Display.metrics.line_space, 11);
    EXPECT_EQ(Display.metrics.header_height, 12);
    EXPECT_EQ(Display.metrics.header_widget_height, 9);

    // Flags are cleared by a 0 later in the file.
    EXPECT_EQ(Read("[trim]\ntransparent = 1\n[bargraph]\ntransparent = 1\n[general]\nbat_icon = 1\n"
                   "[bargraph]\ntransparent = 0\n[general]\nbat_icon = 0\n"),
              "");
    // The two transparent keys have separate bits, so clearing the bar graph's leaves the trim's
    // set.
    EXPECT_EQ(Display.flags, TRIM_TRANSPARENT);
}

TEST_F(Theme, WidgetSections)
{
    EXPECT_EQ(Read("[select]\nwidth = 2\ncolor = FFFFFF\n"
                   "[keyboard]\nfont = tiny\nbg_color = 808080\nfg_key1 = FFFFFF\nbg_key3 = 0000FF\n"
                   "[listbox]\nfont = small\nbg_select = FFFFFF\nfg_color = 0000FF\n"
                   "[scrollbar]\nbg_color = 000000\nfg_color = FFFFFF\n"),
              "");
    EXPECT_EQ(Display.select_width, 2);
    EXPECT_EQ(Display.select_color, 0xffff);
    EXPECT_EQ(Display.keyboard.font, 1);
    EXPECT_EQ(Display.keyboard.fill_color, 0x8410);
    EXPECT_EQ(Display.keyboard.fg_key1, 0xffff);
    EXPECT_EQ(Display.keyboard.bg_key3, 0x1f);
    // "small" is the second font name in this text, after "tiny", hence 2. The comparison covers
    // the low byte alone.
    EXPECT_EQ(Display.listbox.font & 0xff, 2);
    EXPECT_EQ(Display.listbox.bg_select, 0xffff);
    EXPECT_EQ(Display.listbox.fg_color, 0x1f);
    EXPECT_EQ(Display.scrollbar.fg_color, 0xffff);
}

TEST_F(Theme, UnknownSectionsAndKeysAreReported)
{
    u8 r = 0;
    // An unknown style is reported once at its header, and the keys below it stay silent. Unknown
    // plain sections are reported per key, and "[font]" without a style name is treated as one of
    // them. "[xygraph2]" checks that section names must match whole.
    std::string out = Read("[font-huge]\nfont = big\n"
                           "[general]\nbg_color = FFFFFF\n"
                           "[colors]\nfoo = bar\n"
                           "[xygraph2]\nbg_color = FFFFFF\n"
                           "[font]\nfont = x\n"
                           "[scrollbar]\nwidth = 3\n",
                           &r);
    EXPECT_EQ(out, "Couldn't parse font: font-huge\n"
                   "Could not handle [general] bg_color=FFFFFF\n"
                   "Could not handle [colors] foo=bar\n"
                   "Could not handle [xygraph2] bg_color=FFFFFF\n"
                   "Could not handle [font] font=x\n"
                   "Could not handle [scrollbar] width=3\n");
    EXPECT_EQ(r, 2);   // the rejected style line is the first error
    // A font named under a rejected style must not take a number.
    EXPECT_EQ(FontNames[0][0], 0);
}

TEST_F(Theme, ShippedThemeIsCompleteAndItsFontsOpen)
{
    // Leaves the temporary directory so that the same relative path finds the shipped theme.
    ASSERT_EQ(chdir(TEST_SourcePath("filesystem/ruzu7z").c_str()), 0);
    ConsoleCapture con;
    EXPECT_EQ(CONFIG_ReadDisplay(), 0);
    EXPECT_EQ(con.Take(), "");
    for (int i = 0; i < NUM_LABELS; i++) {
        const struct LabelDesc &d = Display.font[i];
        // Stops the test here, since 0 means that no font was assigned and the checks below need a
        // real number.
        ASSERT_NE(d.font, 0) << "style " << i;
        LCD_SetFont(d.font);
        EXPECT_EQ(LCD_GetFont(), d.font) << "style " << i;
        // Text is visible: lit on a plain background, unlit on a lit fill.
        if (d.style == LABEL_FILL)
            EXPECT_TRUE(d.fill_color != 0 && d.font_color == 0) << "style " << i;
        else
            EXPECT_NE(d.font_color, 0) << "style " << i;
    }
    // The same capture is still running, so this catches messages printed while the fonts were
    // selected in the loop.
    EXPECT_EQ(con.Take(), "");
    // A line of text fits a list row and the title bar.
    u16 w, h;
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_GetStringDimensions((const u8 *)"Model setup", &w, &h);
    EXPECT_LE(h, Display.metrics.line_height);
    LCD_SetFont(TITLE_FONT.font);
    LCD_GetStringDimensions((const u8 *)"Transmitter config", &w, &h);
    EXPECT_LE(h, Display.metrics.header_height);
    EXPECT_LT(w, 128);
    // The main page's value boxes hold their texts.
    for (const char *text : {"-59:59", "-100%", "12.6V"}) {
        LCD_SetFont(BIGBOX_FONT.font);
        LCD_GetStringDimensions((const u8 *)text, &w, &h);
        EXPECT_LE(h, 14);
        // The extra 1 reserves a pixel column: a text may be at most 47 wide in a box of 48. The
        // small and battery boxes below follow the same rule.
        EXPECT_LE(w + 1, 48) << text;
    }
    LCD_SetFont(SMALLBOX_FONT.font);
    LCD_GetStringDimensions((const u8 *)"-100.0%", &w, &h);
    EXPECT_LE(h, 10);
    EXPECT_LE(w + 1, 48);
    LCD_SetFont(BATTERY_FONT.font);
    LCD_GetStringDimensions((const u8 *)"5.10V", &w, &h);
    EXPECT_LE(h, 6);
    EXPECT_LE(w + 1, 26);
    EXPECT_GT(Display.metrics.line_space, 0);
    EXPECT_GT(Display.metrics.header_widget_height, 0);
}

}  // namespace
