// Draws sample screens through the display layer (shapes, images, fonts and
// the shipped theme) and writes each as a PNG enlarged 4 times, to check by
// eye that the shipped fonts and pictures are crisp and legible at 128x64.
//
//   cmake --build build/dev --target ruzu7z_core
//   g++ -std=c++20 -I. -Itarget/common/emu -Itarget/emu_ruzu7z tools/render_samples.cpp
//       build/dev/libruzu7z_core.a -lpthread -lrt -ldl -o /tmp/render_samples
//   /tmp/render_samples filesystem/ruzu7z OUTDIR
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "common.h"
#include "config/display.h"
#include "emu.h"
#include "screen/128x64x1/lcd.h"

// Each screen in main follows the same cycle: clear the shared LCD frame, draw into it, then call
// save, which reads the pixels back and writes them under a name in outdir. Nothing clears the
// frame between screens except main itself, so a missing clear would leave the previous screen
// underneath. The drawing helpers share the LCD's current font and font colour; label puts the
// font back but leaves its colour set. The theme has to be loaded before the first label, because
// fonts and row metrics come from Display.
static std::string outdir;

// Reads the LCD frame without changing it, so drawing could continue afterwards. Integer division
// by S maps each 4 by 4 block of output to one LCD pixel: output columns 0 to 3 all read LCD
// column 0.
static void save(const char *name)
{
    const int S = 4;
    // Static because one byte per enlarged pixel makes a large array for the stack; every call
    // overwrites it completely.
    static u8 lit[LCD_WIDTH * S * LCD_HEIGHT * S];
    for (int y = 0; y < LCD_HEIGHT * S; y++)
        for (int x = 0; x < LCD_WIDTH * S; x++)
            lit[y * LCD_WIDTH * S + x] = (u8)LCD_PixelLit(x / S, y / S);
    std::string f = outdir + "/" + name + ".png";
    PNG_Write1(f.c_str(), LCD_WIDTH * S, LCD_HEIGHT * S, lit);
    printf("wrote %s\n", f.c_str());
}

// A text in a box, in the way labels place it: measured width + 1, centred
// unless aligned left or right, framed by the style.
static void label(int x, int y, int w, int h, const char *s, const struct LabelDesc &d, int selected = 0)
{
    // A style without a font of its own falls back to the default font. The previous font is kept
    // so that it can be restored at the end.
    u8 old = LCD_SetFont(d.font ? d.font : Display.font[FONT_DEFAULT].font);
    u16 tw, th;
    LCD_GetStringDimensions((const u8 *)s, &tw, &th);
    tw++;
    // A width or height of 0 sizes the box to the text, as the dialog body does.
    if (!w) w = tw;
    if (!h) h = th;
    LCD_FillRect(x, y, w, h, 0);
    if (d.style == LABEL_BOX && !selected)
        LCD_DrawRoundRect(x, y, w, h, 3, 1);
    // The round fill leaves the corners as cleared above, so a selected box keeps its rounded
    // shape. An unselected box matches no branch here and keeps only its outline.
    if (d.style == LABEL_BOX && selected)
        LCD_FillRoundRect(x, y, w, h, 3, 1);
    else if (d.style == LABEL_INVERTED || selected)
        LCD_FillRect(x, y, w, h, 0xffff);
    else if (d.style == LABEL_FILL)
        LCD_FillRect(x, y, w, h, d.fill_color);
    int tx;
    if (d.align == ALIGN_RIGHT)
        tx = x + w - tw;
    else if (tw < w && d.align != ALIGN_LEFT)
        tx = x + 1 + (w - tw + 1) / 2;
    else
        tx = x + 1;
    int ty = y + (h - th + 1) / 2;
    if (d.style == LABEL_UNDERLINE)
        LCD_DrawFastHLine(x, ty + th - 1, w, 1);
    // Filled backgrounds need the complement of the style's colour, or the text would vanish into
    // the fill.
    LCD_SetFontColor((d.style == LABEL_INVERTED || selected) ? ~d.font_color : d.font_color);
    LCD_PrintStringXY(tx, ty, s);
    LCD_SetFont(old);
}

// Maps v from -100..100 onto the columns 0..w - 1 of the box, without clamping. For w = 49 and v =
// -30, s is 48 and the marker sits 48 * 70 / 200 = 16 columns in; v = 0 gives 24, in line with the
// centre ticks.
static void trim_h(int x, int y, int w, int v)
{
    LCD_DrawRect(x, y, w, 4, 1);
    int s = w - 1;
    LCD_DrawFastVLine(x + s / 2, y - 1, 2, 1);
    LCD_DrawFastVLine(x + s / 2, y + 3, 2, 1);
    int c = x + s * (v + 100) / 200;
    LCD_DrawFastVLine(c, y, 4, 1);
}

// Vertical counterpart: rows grow downwards, so the scaled value is subtracted from the bottom row
// and positive trims move up. For h = 49 and v = 40 the marker is at y + 48 - 33 = y + 15.
static void trim_v(int x, int y, int h, int v)
{
    LCD_DrawRect(x, y, 4, h, 1);
    int s = h - 1;
    LCD_DrawFastHLine(x - 1, y + s / 2, 2, 1);
    LCD_DrawFastHLine(x + 3, y + s / 2, 2, 1);
    int r = y + s - s * (v + 100) / 200;
    LCD_DrawFastHLine(x, r, 4, 1);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s FS_ROOT OUTDIR\n", argv[0]);
        return 2;
    }
    outdir = argv[2];
    // Must happen before the chdir below, after which a relative OUTDIR would be resolved inside
    // FS_ROOT.
    if (outdir[0] != '/') {
        char cwd[1024];
        if (getcwd(cwd, sizeof(cwd)))
            outdir = std::string(cwd) + "/" + outdir;
    }
    if (chdir(argv[1]) != 0)
        return 1;
    CONFIG_ReadDisplay();

    // Main page.
    LCD_Clear(0);
    label(0, 0, 128, Display.metrics.line_height, "Trainer Heli", MODELNAME_FONT);
    trim_v(1, 12, 49, 0);
    trim_v(123, 12, 49, 40);
    trim_h(9, 59, 49, -30);
    trim_h(70, 59, 49, 0);
    LCD_DrawWindowedImageFromFile(38, 12, "modelico/heli.bmp", 52, 36, 0, 0);
    label(8, 12, 28, 14, "4:59", BIGBOX_FONT);
    label(92, 12, 28, 14, "-12", BIGBOXNEG_FONT);
    label(8, 30, 28, 10, "5.1V", SMALLBOX_FONT);
    label(92, 30, 28, 10, "100%", SMALLBOXNEG_FONT);
    // The offset of 8 selects the second 8-pixel-wide picture of the strip; 7 * 8 in the next call
    // selects the eighth.
    LCD_DrawWindowedImageFromFile(12, 45, "media/toggle0.bmp", 8, 11, 8, 0);
    LCD_DrawWindowedImageFromFile(22, 45, "media/toggle2.bmp", 8, 11, 7 * 8, 0);
    LCD_DrawWindowedImageFromFile(98, 45, "media/toggle1.bmp", 8, 11, 8, 0);
    LCD_DrawWindowedImageFromFile(108, 45, "media/toggle3.bmp", 8, 11, 0, 0);
    label(40, 49, 48, 6, "TX: 150mW", TINY_FONT);
    save("main");

    // Main page with big timers.
    LCD_Clear(0);
    label(0, 0, 128, Display.metrics.line_height, "Model 1", MODELNAME_FONT);
    label(2, 12, 60, 14, "00:00.0", BIGBOX_FONT);
    label(66, 12, 60, 14, "-02:30.5", BIGBOXNEG_FONT);
    label(2, 28, 48, 10, "Ch3 -100", SMALLBOX_FONT);
    label(78, 28, 48, 10, "12.6V", SMALLBOX_FONT);
    label(2, 40, 48, 14, "123.4", BIGBOX_FONT);
    label(78, 40, 48, 10, "RSSI 87", SMALLBOXNEG_FONT);
    label(102, 57, 26, 6, "5.1V", BATTERY_FONT);
    save("main_boxes");

    // A menu page: title bar and list rows.
    LCD_Clear(0);
    const struct disp_metrics &m = Display.metrics;
    label(0, 0, 128, m.header_height, "Model menu", TITLE_FONT);
    const char *items[] = {"Mixer", "Model setup", "Timers", "Telemetry config", "Trims & Virtual Ch"};
    for (int i = 0; i < 5; i++) {
        char n[8];
        snprintf(n, sizeof(n), "%d.", i + 1);
        int y = m.header_height + i * m.line_space;
        label(0, y, 16, m.line_height, n, LABEL_FONT);
        label(17, y, 94, m.line_height, items[i], MENU_FONT, i == 1);
    }
    save("menu");

    // A setup page: captions, selectors with arrows, a button.
    LCD_Clear(0);
    label(0, 0, 128, m.header_height, "Model setup", TITLE_FONT);
    const char *caps[] = {"File", "Model name", "Icon", "Protocol", "Tx power"};
    const char *vals[] = {"Load...", "Trainer", "heli", "DEVO", "150mW"};
    for (int i = 0; i < 5; i++) {
        int y = m.header_height + i * m.line_space;
        label(0, y, 63, m.line_height, caps[i], LABEL_FONT);
        if (i < 3) {
            LCD_FillRoundRect(63, y, 60, m.line_height, 3, 0);
            LCD_DrawRoundRect(63, y, 60, m.line_height, 3, 1);
            // Inset by one pixel on each side, because label clears its box first and would
            // otherwise erase the frame just drawn.
            label(64, y + 1, 58, m.line_height - 2, vals[i], BUTTON_FONT, i == 2);
        } else {
            int mid = y + m.line_height / 2;
            LCD_DrawLine(63, mid, 65, mid - 2, 1);
            LCD_DrawLine(63, mid, 65, mid + 2, 1);
            LCD_DrawLine(120, mid - 2, 122, mid, 1);
            LCD_DrawLine(120, mid + 2, 122, mid, 1);
            // Columns 66 to 119 lie exactly between the two arrows, which occupy 63 to 65 and 120
            // to 122.
            label(66, y, 54, m.line_height, vals[i], TEXTSEL_FONT, i == 3);
        }
    }
    save("setup");

    // A dialog.
    LCD_Clear(0);
    LCD_FillRect(4, 4, 120, 56, 0);
    LCD_DrawRect(4, 4, 120, 56, 1);
    label(5, 5, 118, 11, "Safety", DIALOGTITLE_FONT);
    label(14, 20, 0, 0, "Channel 3 is at\n-100% (throttle):\nmove it to start.", DIALOGBODY_FONT);
    LCD_FillRoundRect(46, 44, 36, 13, 3, 1);
    label(47, 45, 34, 11, "OK", BUTTON_FONT, 1);
    save("dialog");

    // Every font with ASCII and some Latin-1.
    LCD_Clear(0);
    // Needed because the last label, the selected OK button, left its complemented colour set.
    LCD_SetFontColor(0xffff);
    const char *fonts[] = {"tiny", "small", "normal", "bold", "big"};
    int y = 0;
    for (const char *f : fonts) {
        LCD_SetFont(FONT_GetFromString(f));
        // Checking the second letter tells "big" from "bold"; only the former gets the digits and
        // signs string.
        LCD_PrintStringXY(0, y, f[0] == 'b' && f[1] == 'i' ? "0123456789:.-%" : "AaBbGgJj 0123 ÄÖÜßéñ€");
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)"A", &w, &h);
        // Rows advance by the height of one "A" plus a blank row, so each font sets its own
        // spacing.
        y += h + 1;
    }
    save("fonts");

    LCD_Clear(0);
    LCD_SetFont(FONT_GetFromString("tiny"));
    LCD_PrintStringXY(0, 0, " !\"#$%&'()*+,-./0123456789:;<=>?\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\n`abcdefghijklmnopqrstuvwxyz{|}~");
    LCD_SetFont(FONT_GetFromString("normal"));
    LCD_PrintStringXY(0, 22, "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\n`abcdefghijklmnopqrstuvwxyz{|}~\n\u00a1\u00a2\u00a3\u00a9\u00b0\u00b1\u00b5\u00bf\u00c0\u00c9\u00d1\u00d6\u00dc\u00df\u00e0\u00e9\u00f1\u00f6\u00fc\u00ff");
    save("charset");

    // Splash page.
    LCD_Clear(0);
    u16 w, h;
    LCD_ImageDimensions("media/splash.bmp", &w, &h);
    // Centres the picture in the height left after reserving one text line for the caption below.
    LCD_DrawWindowedImageFromFile((128 - w) / 2, (64 - h - m.line_height) / 2, "media/splash.bmp", -1, -1, 0, 0);
    label(0, 63 - m.line_height, 128, m.line_height, "Orvantile 1.0", TINY_FONT);
    save("splash");

    // Icons.
    LCD_Clear(0);
    LCD_DrawWindowedImageFromFile(0, 0, "modelico/heli.bmp", -1, -1, 0, 0);
    LCD_DrawWindowedImageFromFile(64, 0, "modelico/plane.bmp", -1, -1, 0, 0);
    LCD_DrawWindowedImageFromFile(0, 28, "modelico/multi.bmp", -1, -1, 0, 0);
    LCD_DrawWindowedImageFromFile(64, 28, "media/noicon.bmp", -1, -1, 0, 0);
    save("icons");

    LCD_Clear(0);
    int n = 0;
    for (int t = 0; t < 4; t++) {
        char f[20];
        snprintf(f, sizeof(f), "media/toggle%d.bmp", t);
        LCD_ImageDimensions(f, &w, &h);
        // n is not reset per file, so the pictures of all four strips run on in one grid of 13 per
        // row: n = 14 lands in column 1 of row 1, at x = 11, y = 13.
        for (int i = 0; i < w / 8; i++, n++)
            LCD_DrawWindowedImageFromFile((n % 13) * 10 + 1, (n / 13) * 13, f, 8, 11, i * 8, 0);
    }
    save("toggles");

    LCD_Clear(0);
    LCD_DrawUSBLogo(LCD_WIDTH, LCD_HEIGHT);
    save("usb");
    return 0;
}
