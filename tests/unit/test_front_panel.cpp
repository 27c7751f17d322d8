// The emulated front panel: the key map (trim buttons on Shift + letters,
// sticks on letter pairs, switches, power key, Shift and focus rules), the
// input values the mixer reads, the LCD controller and its image dumps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "common.h"
#include "emu.h"
#include "screen/128x64x1/lcd.h"
#include "test_support.h"

namespace {

enum { K_LEFT = 0xff51, K_UP = 0xff52, K_RIGHT = 0xff53, K_DOWN = 0xff54, K_RETURN = 0xff0d, K_ESC = 0xff1b };

// One key stroke as the toolkit reports it.
void stroke(int key, const char *text, int shift)
{
    EMU_KeyDown(key, text, shift);
    EMU_KeyUp(key, text, shift);
}

class FrontPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        LCD_Init();  // headless board: no window, the state is cleared
    }
};

TEST_F(FrontPanel, ShiftLettersAreTrimButtonsLowerCaseMovesSticks)
{
    Transmitter.mode = MODE_1;
    set_stick_positions();
    EMU_KeyDown('q', "Q", 1);
    EXPECT_EQ(gui.buttons, BUTTON_BIT(BUT_TRIM_LV_POS));
    EXPECT_EQ(gui.elevator, 5);
    EMU_KeyUp('q', "Q", 1);
    EXPECT_EQ(gui.buttons, 0u);
    EMU_KeyDown('q', "q", 0);
    EXPECT_EQ(gui.buttons, 0u);
    EXPECT_EQ(gui.elevator, 6);

    struct {
        char letter;
        int button;
    } trims[] = {{'a', BUT_TRIM_LV_NEG}, {'q', BUT_TRIM_LV_POS}, {'d', BUT_TRIM_RV_NEG},
                 {'e', BUT_TRIM_RV_POS}, {'s', BUT_TRIM_LH_NEG}, {'w', BUT_TRIM_LH_POS},
                 {'f', BUT_TRIM_RH_NEG}, {'r', BUT_TRIM_RH_POS}};
    for (auto &t : trims) {
        char up[2] = {(char)(t.letter - 32), 0};
        EMU_KeyDown(t.letter, up, 1);
        EXPECT_EQ(gui.buttons, BUTTON_BIT(t.button)) << t.letter;
        EMU_KeyUp(t.letter, up, 1);
    }
}

TEST_F(FrontPanel, NavigationKeysAndShiftRules)
{
    struct {
        int key;
        const char *text;
        int shift;
        u32 mask;
    } cases[] = {
        {K_LEFT, "", 0, BUTTON_BIT(BUT_LEFT)},   {K_RIGHT, "", 0, BUTTON_BIT(BUT_RIGHT)},
        {K_DOWN, "", 0, BUTTON_BIT(BUT_DOWN)},   {K_UP, "", 0, BUTTON_BIT(BUT_UP)},
        {K_RETURN, "\r", 0, BUTTON_BIT(BUT_ENTER)}, {K_ESC, "\x1b", 0, BUTTON_BIT(BUT_EXIT)},
        // Shift reduces the key code by 32: arrows and Escape no longer match,
        // Return still does (its text is character 13).
        {K_LEFT, "", 1, 0}, {K_UP, "", 1, 0}, {K_ESC, "\x1b", 1, 0},
        {K_RETURN, "\r", 1, BUTTON_BIT(BUT_ENTER)},
    };
    for (auto &c : cases) {
        EMU_KeyDown(c.key, c.text, c.shift);
        EXPECT_EQ(gui.buttons, c.mask) << std::hex << c.key << " shift " << c.shift;
        EMU_KeyUp(c.key, c.text, c.shift);
        EXPECT_EQ(gui.buttons, 0u);
    }
}

TEST_F(FrontPanel, ReleasingALetterAfterShiftStillReleasesTheTrim)
{
    EMU_KeyDown('q', "Q", 1);
    EMU_KeyDown(0xffe1, "", 1);  // Shift is already held; nothing happens
    EMU_KeyUp(0xffe1, "", 0);    // Shift let go first
    EMU_KeyUp('q', "q", 0);      // then the letter, now without Shift
    EXPECT_EQ(gui.buttons, 0u);
}

TEST_F(FrontPanel, LosingFocusReleasesEveryButton)
{
    EMU_KeyDown(K_UP, "", 0);
    EMU_KeyDown('e', "E", 1);
    EXPECT_NE(gui.buttons, 0u);
    EMU_FocusLost();
    EXPECT_EQ(gui.buttons, 0u);
}

TEST_F(FrontPanel, StickStepsStopAtTheEnds)
{
    Transmitter.mode = MODE_1;
    set_stick_positions();
    EXPECT_EQ(CHAN_ReadInput(3), -10000);  // throttle at the bottom in mode 1
    stroke('d', "d", 0);
    EXPECT_EQ(CHAN_ReadInput(3), -10000);
    for (int i = 0; i < 10; i++)
        stroke('e', "e", 0);
    EXPECT_EQ(CHAN_ReadInput(3), 10000);
    stroke('e', "e", 0);
    EXPECT_EQ(CHAN_ReadInput(3), 10000);

    struct {
        int up, down, input;
    } axes[] = {{'q', 'a', 2}, {'w', 's', 4}, {'r', 'f', 1}};
    for (auto &a : axes) {
        EXPECT_EQ(CHAN_ReadInput(a.input), 0);
        char t[2] = {(char)a.up, 0};
        stroke(a.up, t, 0);
        EXPECT_EQ(CHAN_ReadInput(a.input), 2000);
        t[0] = (char)a.down;
        stroke(a.down, t, 0);
        stroke(a.down, t, 0);
        EXPECT_EQ(CHAN_ReadInput(a.input), -2000);
    }
}

TEST_F(FrontPanel, Mode2PutsTheThrottleOnTheLeftStick)
{
    Transmitter.mode = MODE_2;
    set_stick_positions();
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    EXPECT_EQ(CHAN_ReadInput(3), 0);
}

TEST_F(FrontPanel, ScriptStickValuesUntilAKeyStep)
{
    set_stick_positions();
    EMU_SetStickValue(1, 1234);
    EXPECT_EQ(CHAN_ReadInput(1), 1234);
    stroke('r', "r", 0);  // a key step goes back to key positions
    EXPECT_EQ(CHAN_ReadInput(1), 2000);
    EMU_SetStickValue(4, -20000);
    EXPECT_EQ(CHAN_ReadInput(4), -10000);
}

TEST_F(FrontPanel, SwitchConfigurations)
{
    // FMODE: position 0 after 0 and 3 presses, 1 otherwise.
    for (int n = 0; n < 6; n++) {
        EXPECT_EQ(CHAN_ReadInput(7), (n % 3 == 0) ? 10000 : -10000) << n;
        EXPECT_EQ(CHAN_ReadInput(8), (n % 3 == 0) ? -10000 : 10000) << n;
        stroke('z', "z", 0);
    }
    // HOLD follows the counter's parity.
    EXPECT_EQ(CHAN_ReadInput(5), 10000);
    stroke('x', "x", 0);
    EXPECT_EQ(CHAN_ReadInput(5), -10000);
    EXPECT_EQ(CHAN_ReadInput(6), 10000);

    CHAN_SetSwitchCfg("");  // no extra switches
    EXPECT_EQ(Transmitter.ignore_src, 0x7e00u);
    for (int n = 0; n < 6; n++) {
        for (int in = 9; in <= 14; in++)
            EXPECT_EQ(CHAN_ReadInput(in), -10000) << in;
        stroke('c', "c", 0);
        stroke('v', "v", 0);
    }

    CHAN_SetSwitchCfg("2x2");
    EXPECT_EQ(Transmitter.ignore_src, 0x4800u);
    gui.ele_dr = 0;
    for (int n = 0; n < 4; n++) {
        EXPECT_EQ(CHAN_ReadInput(9), n % 2 == 0 ? 10000 : -10000);
        EXPECT_EQ(CHAN_ReadInput(10), n % 2 == 1 ? 10000 : -10000);
        EXPECT_EQ(CHAN_ReadInput(11), -10000);
        stroke('c', "c", 0);
    }

    CHAN_SetSwitchCfg("3x1");
    EXPECT_EQ(Transmitter.ignore_src, 0x7000u);
    gui.ele_dr = 2;
    EXPECT_EQ(CHAN_ReadInput(11), 10000);
    EXPECT_EQ(CHAN_ReadInput(12), -10000);

    CHAN_SetSwitchCfg("3x2");
    EXPECT_EQ(Transmitter.ignore_src, 0u);
    gui.ail_dr = 5;
    EXPECT_EQ(CHAN_ReadInput(14), 10000);
    EXPECT_EQ(CHAN_ReadInput(13), -10000);

    EXPECT_EQ(CHAN_ReadInput(0), 0);
    EXPECT_EQ(CHAN_ReadInput(15), 0);
}

TEST_F(FrontPanel, PowerKeys)
{
    stroke('\'', "'", 0);
    EXPECT_EQ(gui.powerdown, 1);
    gui.powerdown = 0;
    stroke('\\', "\\", 0);
    EXPECT_EQ(PWR_CheckPowerSwitch(), 1);
}

TEST_F(FrontPanel, PercentFields)
{
    char buf[32];
    EMU_FormatPercent(buf, sizeof(buf), -10000);
    EXPECT_STREQ(buf, "-100.00%");
    EMU_FormatPercent(buf, sizeof(buf), 10000);
    EXPECT_STREQ(buf, "100.00%");
    EMU_FormatPercent(buf, sizeof(buf), 1234);
    EXPECT_STREQ(buf, " 12.34%");
}

TEST_F(FrontPanel, LcdCursorWindowAndDirections)
{
    LCD_Clear(0);
    EXPECT_EQ(gui.image[0], LCD_PIXEL_UNLIT);
    // A 3-pixel wide window drawn bottom-up wraps to the row above.
    LCD_DrawStart(10, 20, 12, 21, DRAW_SWNE);
    for (int i = 0; i < 6; i++)
        LCD_DrawPixel(i % 2);
    LCD_DrawStop();
    EXPECT_TRUE(LCD_PixelLit(11, 21));
    EXPECT_FALSE(LCD_PixelLit(10, 21));
    EXPECT_TRUE(LCD_PixelLit(10, 20));
    EXPECT_TRUE(LCD_PixelLit(12, 20));
    EXPECT_FALSE(LCD_PixelLit(11, 20));
    EXPECT_EQ(lcd_changed, 1);
    LCD_ForceUpdate();
    EXPECT_EQ(lcd_changed, 0);

    // Off the panel nothing is drawn, but the cursor advances and wraps.
    std::vector<u8> before(gui.image, gui.image + sizeof(gui.image));
    LCD_DrawStart(0, 0, 127, 63, DRAW_NWSE);
    LCD_DrawPixelXY(130, 10, 1);
    EXPECT_EQ(std::vector<u8>(gui.image, gui.image + sizeof(gui.image)), before);
    EXPECT_EQ(gui.x, 130);
    EXPECT_EQ(gui.y, 11);
}

// Windows that start off the left or top edge: the drawing layer passes a
// negative position as a large unsigned one (a vertical line at x = -1 of
// a circle's left half, a 16-bit x of 0xffff). Their pixels are off the
// panel and stay off it; the cursor must not wrap round to column 0.
TEST_F(FrontPanel, LcdWindowsOffTheLeftOrTopEdgeDrawNothing)
{
    struct { const char *what; void (*draw)(); } cases[] = {
        {"line at x -1", [] { LCD_DrawFastVLine(-1, 10, 5, 1); }},
        {"window at x 0xffff", [] {
             LCD_DrawStart(0xffff, 20, 0xffff, 25, DRAW_NWSE);
             for (int i = 0; i < 6; i++)
                 LCD_DrawPixel(1);
             LCD_DrawStop();
         }},
        {"window at x -3 .. -1", [] {
             LCD_DrawStart((unsigned)-3, 2, (unsigned)-1, 4, DRAW_NWSE);
             for (int i = 0; i < 9; i++)
                 LCD_DrawPixel(1);
             LCD_DrawStop();
         }},
        {"left half of a filled circle at x 0", [] { fillCircleHelper(0, 30, 6, 2, 0, 1); }},
        {"left arcs of a circle at x 0", [] { drawCircleHelper(0, 30, 6, 0x8 | 0x1, 1); }},
        {"pixel at y -1, then the cursor", [] {
             LCD_DrawStart(0, 0, 127, 63, DRAW_NWSE);
             LCD_DrawPixelXY(5, (unsigned)-1, 1);
             LCD_DrawPixel(1);
             LCD_DrawStop();
         }},
    };
    for (auto &c : cases) {
        LCD_Clear(0);
        c.draw();
        int lit = 0;
        for (unsigned y = 0; y < LCD_HEIGHT; y++)
            for (unsigned x = 0; x < LCD_WIDTH; x++)
                lit += LCD_PixelLit(x, y);
        EXPECT_EQ(lit, 0) << c.what;
    }
    // The rows of such a window still advance: after the off-panel column
    // the next window row is below, and a window reaching onto the panel
    // draws its on-panel part.
    LCD_Clear(0);
    LCD_DrawStart((unsigned)-1, 10, 1, 11, DRAW_NWSE);
    for (int i = 0; i < 6; i++)
        LCD_DrawPixel(1);
    LCD_DrawStop();
    EXPECT_EQ(gui.y, 12);
    for (unsigned y : {10u, 11u})
        for (unsigned x : {0u, 1u})
            EXPECT_TRUE(LCD_PixelLit(x, y)) << x << "," << y;
    EXPECT_FALSE(LCD_PixelLit(2, 10));
    EXPECT_FALSE(LCD_PixelLit(0, 12));
    // The same with 16-bit positions (x = 0xffff, width 3).
    LCD_Clear(0);
    LCD_FillRect(0xffff, 20, 3, 2, 1);
    for (unsigned y : {20u, 21u})
        for (unsigned x : {0u, 1u})
            EXPECT_TRUE(LCD_PixelLit(x, y)) << x << "," << y;
    EXPECT_FALSE(LCD_PixelLit(2, 20));
    EXPECT_FALSE(LCD_PixelLit(0, 22));
}

// Reads back the PNG written for the LCD: chunk CRCs, header, the stored
// deflate blocks and the Adler-32 of the pixel rows.
std::vector<u8> read_file(const std::string &path)
{
    std::vector<u8> d;
    FILE *fh = fopen(path.c_str(), "rb");
    if (!fh)
        return d;
    int c;
    while ((c = fgetc(fh)) != EOF)
        d.push_back((u8)c);
    fclose(fh);
    return d;
}

u32 be32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

TEST_F(FrontPanel, PngAndPbmDumpsOfTheLcd)
{
    LCD_Clear(0);
    LCD_DrawPixelXY(0, 0, 1);
    LCD_DrawPixelXY(127, 63, 1);
    LCD_DrawPixelXY(9, 1, 1);
    std::string dir = TEST_TempDir();
    ASSERT_TRUE(PNG_WriteLcd((dir + "/s.png").c_str()));
    std::vector<u8> d = read_file(dir + "/s.png");
    ASSERT_GT(d.size(), 8u + 25 + 12);
    EXPECT_EQ(std::vector<u8>(d.begin(), d.begin() + 8),
              (std::vector<u8>{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}));
    size_t p = 8;
    std::vector<u8> z;
    bool ihdr = false, iend = false;
    while (p + 12 <= d.size()) {
        u32 len = be32(&d[p]);
        std::string type(d.begin() + p + 4, d.begin() + p + 8);
        ASSERT_LE(p + 12 + len, d.size());
        EXPECT_EQ(be32(&d[p + 8 + len]), Crc(&d[p + 4], len + 4)) << type;
        const u8 *data = &d[p + 8];
        if (type == "IHDR") {
            ihdr = true;
            EXPECT_EQ(be32(data), 128u);
            EXPECT_EQ(be32(data + 4), 64u);
            EXPECT_EQ(data[8], 1);  // 1 bit
            EXPECT_EQ(data[9], 0);  // grey
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + len);
        } else if (type == "IEND") {
            iend = true;
        }
        p += 12 + len;
    }
    EXPECT_TRUE(ihdr && iend);
    ASSERT_GT(z.size(), 6u);
    std::vector<u8> raw;
    size_t q = 2;
    for (;;) {
        ASSERT_LE(q + 5, z.size());
        u8 final_block = z[q] & 1;
        ASSERT_EQ(z[q] & 6, 0);  // stored
        u16 n = (u16)(z[q + 1] | z[q + 2] << 8);
        u16 nn = (u16)(z[q + 3] | z[q + 4] << 8);
        EXPECT_EQ((u16)~n, nn);
        raw.insert(raw.end(), z.begin() + q + 5, z.begin() + q + 5 + n);
        q += 5 + n;
        if (final_block)
            break;
    }
    u32 a = 1, b = 0;
    for (u8 c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(be32(&z[q]), (b << 16) | a);
    ASSERT_EQ(raw.size(), 64u * 17u);
    auto lit = [&](int x, int y) { return !(raw[y * 17 + 1 + x / 8] & (0x80 >> (x % 8))); };
    EXPECT_TRUE(lit(0, 0));
    EXPECT_TRUE(lit(127, 63));
    EXPECT_TRUE(lit(9, 1));
    EXPECT_FALSE(lit(1, 0));
    EXPECT_FALSE(lit(8, 1));

    ASSERT_TRUE(PBM_WriteLcd((dir + "/s.pbm").c_str()));
    std::vector<u8> pbm = read_file(dir + "/s.pbm");
    std::string text(pbm.begin(), pbm.end());
    ASSERT_EQ(text.substr(0, 10), "P1\n128 64\n");
    EXPECT_EQ(text[10], '1');
    EXPECT_EQ(text[11], '0');
    EXPECT_EQ(text.size(), 10u + 64 * 129);
}

}  // namespace
