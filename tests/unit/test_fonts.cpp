// Font files, glyph drawing, string measuring and UTF-8 decoding.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lcd_capture.h"
#include "screen/128x64x1/lcd.h"
#include "test_support.h"

namespace {

using Glyphs = std::vector<std::vector<uint8_t>>;
using Ranges = std::vector<std::pair<uint16_t, uint16_t>>;

// 'A' and 'B' of the test font, 5 x 7, column by column (LSB on top).
const std::vector<uint8_t> GLYPH_A = {0x7e, 0x09, 0x09, 0x09, 0x7e};
const std::vector<uint8_t> GLYPH_B = {0x7f, 0x49, 0x49, 0x49, 0x36};

// Height 7, ranges 32..126 and 160..255. Glyph 0 (the space) is 3 blank
// columns; 'A' and 'B' are real letters; every other glyph k is a single
// column whose bits spell k, so a drawing shows which glyph was used.
std::vector<uint8_t> TestFont(Glyphs *out = nullptr)
{
    Glyphs g;
    for (int c = 32; c <= 126; c++)
        g.push_back({(uint8_t)((c - 32) & 0x7f)});
    for (int c = 160; c <= 255; c++)
        g.push_back({(uint8_t)((c - 160 + 95) & 0x7f)});
    g[0] = {0, 0, 0};
    g['A' - 32] = GLYPH_A;
    g['B' - 32] = GLYPH_B;
    if (out)
        *out = g;
    return MakeFont(7, {{32, 126}, {160, 255}}, g);
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        LCD_StringReset();
        LCD_Clear(0);
        dir_ = TEST_TempDir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        mkdir("media", 0755);
        WriteFile("media/test.fon", TestFont());
        LCD_SetFontColor(0xffff);
    }
    void TearDown() override { LCD_StringReset(); }
    u8 Use(const char *name)
    {
        u8 idx = FONT_GetFromString(name);
        LCD_SetFont(idx);
        return idx;
    }
    std::string dir_;
};

TEST_F(Fonts, GlyphIsDrawnBitForBitAndTransparently)
{
    Use("test");
    LCD_DrawPixelXY(2, 7, 1);   // a lit pixel inside a clear part of the glyph
    LCD_PrintCharXY(1, 2, 'A');
    EXPECT_EQ(LCD_Region(0, 1, 7, 9), Art({
        ".......",
        "..###..",
        ".#...#.",
        ".#...#.",
        ".#####.",
        ".#...#.",
        ".##..#.",
        ".#...#.",
        ".......",
    }));
}

TEST_F(Fonts, GlyphLookupThroughTheRanges)
{
    Use("test");
    struct { u32 code; int glyph; } cases[] = {
        {161, 96},   // 95 characters of the first range, then 1
        {255, 190},
        {126, 94},
        {'#', 3},
    };
    for (auto &c : cases) {
        LCD_Clear(0);
        LCD_PrintCharXY(0, 0, c.code);
        std::string col;
        for (int r = 0; r < 7; r++)
            col += (c.glyph >> r) & 1 ? '#' : '.';
        std::string drawn;
        for (int r = 0; r < 7; r++)
            drawn += LCD_PixelLit(0, r) ? '#' : '.';
        EXPECT_EQ(drawn, col) << c.code;
        EXPECT_EQ(LCD_CountLit(1, 0, 10, 7), 0) << c.code;
    }
    // Characters in no range use glyph 0, the 3-wide space.
    u16 w, h;
    for (u32 code : {9u, 127u, 300u, 0x20acu}) {
        LCD_GetCharDimensions(code, &w, &h);
        EXPECT_EQ(w, 3) << code;
        EXPECT_EQ(h, 7) << code;
    }
}

TEST_F(Fonts, MeasuringAddsSpacingAndLines)
{
    Use("test");
    struct { const char *text; u16 w, h; } cases[] = {
        {"AB", 12, 7},
        {"A\nBC", 8, 15},     // "BC": 5 + 1 + 1 + 1
        {"A\nB\n", 6, 23},
        {"", 0, 7},
        {" ", 4, 7},
    };
    for (auto &c : cases) {
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)c.text, &w, &h);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

TEST_F(Fonts, NewlineReturnsToTheLeftMargin)
{
    Use("test");
    LCD_PrintStringXY(10, 20, "A\nB");
    EXPECT_EQ(LCD_Region(10, 20, 5, 7), Art({
        ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#",
    }));
    // B sits at (10, 28): its first column is fully lit.
    for (int r = 0; r < 7; r++)
        EXPECT_TRUE(LCD_PixelLit(10, 28 + r)) << r;
    EXPECT_FALSE(LCD_PixelLit(10, 27));
    EXPECT_EQ(LCD_CountLit(16, 20, 50, 20), 0);
    // The cursor moves by width + 1 per character.
    LCD_Clear(0);
    LCD_PrintStringXY(0, 0, "AB");
    EXPECT_EQ(LCD_Region(5, 0, 2, 7), Art({".#", ".#", ".#", ".#", ".#", ".#", ".#"}));
}

TEST_F(Fonts, TwoBytesPerColumnAbove8Rows)
{
    // Height 12: each column is 2 bytes; 10 bytes make a 5-wide glyph.
    std::vector<uint8_t> g = {0x01, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x80, 0x00};
    WriteFile("media/tall.fon", MakeFont(12, {{65, 65}}, {g}));
    Use("tall");
    u16 w, h;
    LCD_GetCharDimensions('A', &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 12);
    LCD_PrintCharXY(0, 0, 'A');
    EXPECT_EQ(LCD_Region(0, 0, 6, 12), Art({
        "#.....", "......", "......", "......", "......", "......",
        "......", "....#.", "......", ".#....", "......", "..#...",
    }));
}

TEST_F(Fonts, OverlongGlyphIsCut)
{
    Glyphs g = {std::vector<uint8_t>(90, 0x01)};
    WriteFile("media/long.fon", MakeFont(7, {{65, 65}}, g));
    Use("long");
    ConsoleCapture con;
    LCD_PrintCharXY(0, 0, 'A');
    EXPECT_EQ(con.Take(), "Character '0065' is larger than allowed size\n");
    EXPECT_EQ(LCD_CountLit(), 80);
    EXPECT_TRUE(LCD_PixelLit(79, 0));
    EXPECT_FALSE(LCD_PixelLit(80, 0));
    u16 w, h;
    LCD_GetCharDimensions('A', &w, &h);
    EXPECT_EQ(w, 90);   // measuring reports the width from the table
}

// A glyph that cannot be drawn in full still advances the text by its
// width from the offset table, the width that measuring counts, so that the
// next character lands where the measured layout put it.
TEST_F(Fonts, TextAdvancesAsFarAsItMeasures)
{
    WriteFile("media/long.fon", MakeFont(7, {{65, 66}}, {std::vector<uint8_t>(90, 0x01), GLYPH_B}));
    auto cut = MakeFont(7, {{65, 66}}, {GLYPH_A, GLYPH_B});
    cut.resize(cut.size() - GLYPH_B.size());   // B's data is missing
    WriteFile("media/cut.fon", cut);
    struct { const char *font, *first, *text; unsigned next_x; uint8_t next_column; } cases[] = {
        {"long", "A", "AB", 91, 0x7f},   // A is drawn cut to 80 columns
        {"cut", "B", "BA", 6, 0x7e},     // B is reported and not drawn
    };
    for (auto &c : cases) {
        Use(c.font);
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)c.first, &w, &h);
        EXPECT_EQ(w, c.next_x) << c.font;
        LCD_Clear(0);
        ConsoleCapture con;
        LCD_PrintStringXY(0, 0, c.text);
        for (int r = 0; r < 7; r++) {
            EXPECT_EQ(LCD_PixelLit(c.next_x, r), (c.next_column >> r) & 1) << c.font << " row " << r;
            EXPECT_FALSE(LCD_PixelLit(c.next_x - 1, r)) << c.font << " row " << r;
        }
    }
}

TEST_F(Fonts, DamagedFontsAreRefusedAndThePreviousFontStays)
{
    u8 good = Use("test");
    ASSERT_EQ(LCD_GetFont(), good);

    Ranges many;
    Glyphs g;
    for (int i = 0; i < 21; i++) {
        many.push_back({(uint16_t)(65 + 2 * i), (uint16_t)(65 + 2 * i)});
        g.push_back({0x7f});
    }
    WriteFile("media/many.fon", MakeFont(7, many, g));
    auto cut = TestFont();
    cut.resize(1 + 4 + 2);   // the range table ends inside the second pair
    WriteFile("media/cut.fon", cut);
    WriteFile("media/empty.fon", {});

    struct { const char *name; const char *message; } cases[] = {
        {"many", "Failed to parse font range table\n"},
        {"cut", "Failed to parse font range table\n"},
        {"empty", "Failed to read height from font\n"},
        {"nofont", "Couldn't open font file: media/nofont.fon\n"},
    };
    for (auto &c : cases) {
        ConsoleCapture con;
        u8 idx = FONT_GetFromString(c.name);
        EXPECT_EQ(LCD_SetFont(idx), good) << c.name;
        EXPECT_EQ(con.Take(), c.message) << c.name;
        EXPECT_EQ(LCD_GetFont(), good) << c.name;
        // The previous font was opened again and still draws.
        LCD_Clear(0);
        LCD_PrintCharXY(0, 0, 'B');
        EXPECT_EQ(LCD_CountLit(), 20) << c.name;
    }
    // A font of exactly 20 ranges is fine.
    many.pop_back();
    g.pop_back();
    WriteFile("media/twenty.fon", MakeFont(7, many, g));
    u8 twenty = FONT_GetFromString("twenty");
    LCD_SetFont(twenty);
    EXPECT_EQ(LCD_GetFont(), twenty);
    u16 w, h;
    LCD_GetCharDimensions(65 + 2 * 19, &w, &h);
    EXPECT_EQ(w, 1);
}

TEST_F(Fonts, OffsetsPastTheEndGiveNoGlyph)
{
    auto f = MakeFont(7, {{65, 66}}, {GLYPH_A, GLYPH_B});
    f.resize(f.size() - 7);   // B's data and part of A's are missing
    WriteFile("media/short.fon", f);
    auto t = MakeFont(7, {{65, 66}}, {GLYPH_A, GLYPH_B});
    t.resize(1 + 12 + 4);     // the offset table itself is cut
    WriteFile("media/notable.fon", t);
    for (const char *name : {"short", "notable"}) {
        Use(name);
        LCD_Clear(0);
        ConsoleCapture con;
        LCD_PrintStringXY(0, 0, "B");
        EXPECT_EQ(con.Take(), "Could not locate character U-0042\n") << name;
        EXPECT_EQ(LCD_CountLit(), 0) << name;
    }
}

TEST_F(Fonts, WithoutAFontNothingIsReadOrDrawn)
{
    ASSERT_EQ(LCD_GetFont(), 0);
    u16 w = 99, h = 99;
    LCD_GetCharDimensions('A', &w, &h);
    EXPECT_EQ(w, 0);
    LCD_GetStringDimensions((const u8 *)"AB", &w, &h);
    EXPECT_EQ(w, 2);
    ConsoleCapture con;
    LCD_PrintStringXY(0, 0, "AB");
    EXPECT_EQ(LCD_CountLit(), 0);
    EXPECT_EQ(con.Take(), "Could not locate character U-0041\nCould not locate character U-0042\n");
    // Switching to font 0 closes the current one.
    Use("test");
    EXPECT_NE(LCD_GetFont(), 0);
    LCD_SetFont(0);
    EXPECT_EQ(LCD_GetFont(), 0);
    LCD_GetCharDimensions('A', &w, &h);
    EXPECT_EQ(w, 0);
}

TEST_F(Fonts, FontNames)
{
    EXPECT_EQ(FONT_GetFromString("normal"), 1);
    EXPECT_EQ(FONT_GetFromString("tiny"), 2);
    EXPECT_EQ(FONT_GetFromString("NORMAL"), 1);
    // A long name is stored cut to 8 characters; the full name then no
    // longer matches and takes a new entry.
    EXPECT_EQ(FONT_GetFromString("verylongfont"), 3);
    EXPECT_STREQ(FontNames[2], "verylong");
    EXPECT_EQ(FONT_GetFromString("verylongfont"), 4);
    EXPECT_EQ(FONT_GetFromString("verylong"), 3);
    for (int i = 5; i <= 10; i++) {
        char n[8];
        snprintf(n, sizeof(n), "f%d", i);
        EXPECT_EQ(FONT_GetFromString(n), i);
    }
    ConsoleCapture con;
    EXPECT_EQ(FONT_GetFromString("eleventh"), 0);
    EXPECT_EQ(con.Take(), "Unknown font: eleventh\n");
    EXPECT_EQ(FONT_GetFromString("f7"), 7);
}

TEST(Utf8, Decoding)
{
    struct { const char *in; u32 code; int len; } cases[] = {
        {"A", 'A', 1},
        {"\xc3\xa9", 0xe9, 2},
        {"\xe2\x82\xac", 0x20ac, 3},
        {"\xf0\x9f\x98\x80", 0x1f600, 4},
        {"\xf8\x88\x80\x80\x80", 0x200000, 5},
        {"\xfc\x84\x80\x80\x80\x80", 0x4000000, 6},
        // Invalid lead bytes: one byte consumed, no code.
        {"\x80x", 0, 1},
        {"\xbf", 0, 1},
        {"\xfe", 0, 1},
        {"\xff", 0, 1},
        // Cut short by the end of the string or by a byte that does not
        // continue the sequence: nothing decoded, nothing read beyond.
        {"\xc3", 0, 1},
        {"\xe2\x82", 0, 2},
        {"\xe2" "A", 0, 1},
        {"\xf0\x9f\x98" "B", 0, 3},
        {"", 0, 0},
    };
    for (auto &c : cases) {
        u32 ch = 12345;
        const char *next = utf8_to_u32(c.in, &ch);
        EXPECT_EQ(ch, c.code) << testing::PrintToString(c.in);
        EXPECT_EQ(next - c.in, c.len) << testing::PrintToString(c.in);
    }
}

TEST_F(Fonts, CutCharacterInAStringIsSkipped)
{
    Use("test");
    u16 w, h;
    // "A" + a 3-byte lead with one continuation + "B": the cut character
    // yields nothing and B is still measured.
    LCD_GetStringDimensions((const u8 *)"A\xe2\x82" "B", &w, &h);
    EXPECT_EQ(w, 12);
    LCD_GetStringDimensions((const u8 *)"\xc3\xa9", &w, &h);   // U+00E9: one 1-wide glyph
    EXPECT_EQ(w, 2);
}

// A font file is read the first time the font is used and kept: switching
// away and back (as every widget does around its text) reads no file, so
// the font still draws after its file is gone.
TEST_F(Fonts, AFontIsReadOnceAndKept)
{
    WriteFile("media/other.fon", TestFont());
    u8 test = Use("test");
    Use("other");
    ASSERT_EQ(unlink("media/test.fon"), 0);
    ConsoleCapture con;
    EXPECT_EQ(LCD_SetFont(test), FONT_GetFromString("other"));
    EXPECT_EQ(LCD_GetFont(), test);
    LCD_PrintCharXY(0, 0, 'B');
    EXPECT_EQ(LCD_CountLit(), 20);
    EXPECT_EQ(con.Take(), "");
}

// Fonts beyond what the store holds are still drawn whole: the part of the
// file past the store is read from the file while the font is current.
TEST_F(Fonts, FontLargerThanTheStoreIsReadFromItsFile)
{
    // 6000 glyphs of 7 columns: about 60 kB, more than the whole store; the
    // last glyph lies far beyond it and is 'B'.
    Glyphs g(6000, std::vector<uint8_t>(7, 0x01));
    g.back() = GLYPH_B;
    WriteFile("media/huge.fon", MakeFont(7, {{0x100, 0x100 + 5999}}, g));
    for (int round = 0; round < 2; round++) {
        Use("huge");
        LCD_Clear(0);
        ConsoleCapture con;
        LCD_PrintCharXY(0, 0, 0x100 + 5999);
        EXPECT_EQ(LCD_CountLit(), 20) << round;
        u16 w, h;
        LCD_GetCharDimensions(0x100 + 5999, &w, &h);
        EXPECT_EQ(w, 5) << round;
        EXPECT_EQ(con.Take(), "") << round;
        // Another font in between; the small one still fits and is kept.
        Use("test");
        LCD_Clear(0);
        LCD_PrintCharXY(0, 0, 'A');
        EXPECT_EQ(LCD_CountLit(), 18) << round;
    }
}

TEST_F(Fonts, ShippedFonts)
{
    ASSERT_EQ(chdir(TEST_SourcePath("filesystem/ruzu7z").c_str()), 0);
    struct { const char *name; int height; } fonts[] = {
        {"tiny", 6}, {"small", 7}, {"normal", 8}, {"bold", 13}, {"big", 13},
    };
    for (auto &f : fonts) {
        ConsoleCapture con;
        u8 idx = FONT_GetFromString(f.name);
        LCD_SetFont(idx);
        ASSERT_EQ(LCD_GetFont(), idx) << f.name;
        int B = (f.height - 1) / 8 + 1;
        u16 w, h, digit = 0;
        for (u32 c = 32; c <= 255; c++) {
            if (c > 126 && c < 160)
                continue;
            LCD_GetCharDimensions(c, &w, &h);
            EXPECT_EQ(h, f.height) << f.name;
            EXPECT_GT(w, 0) << f.name << " " << c;
            EXPECT_LE(w * B, 80) << f.name << " " << c;
            if (c >= '0' && c <= '9') {
                if (!digit)
                    digit = w;
                EXPECT_EQ(w, digit) << f.name << ": digits share one width";
            }
        }
        // Text is drawn without any complaint.
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, "Model 1 ÄÖÜ 12:30.5");
        EXPECT_GT(LCD_CountLit(), 30) << f.name;
        EXPECT_EQ(con.Take(), "") << f.name;
    }
}

}  // namespace
