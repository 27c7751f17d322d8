// Shapes and BMP images drawn into the emulated LCD, checked pixel by pixel
// against hand-drawn expectations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lcd_capture.h"
#include "screen/128x64x1/lcd.h"
#include "screen/128x64x1/usb_logo.h"
#include "test_support.h"

namespace {

// Every test starts from a dark panel inside a temporary directory. The change of directory is
// what lets the image tests hand the same bare names, such as "t.bmp", to WriteFile and to the
// drawing calls. A failed ASSERT in SetUp keeps the test body from running, so no image is written
// elsewhere.
class LcdGfx : public ::testing::Test {
protected:
    void SetUp() override
    {
        LCD_Clear(0);
        dir_ = TEST_TempDir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    std::string dir_;
};

TEST_F(LcdGfx, RectOutlineOfTenBySeven)
{
    // Arguments are x, y, width, height, colour: columns 2 to 11 and rows 1 to 7. The 14 x 9
    // region leaves an unlit margin on all four sides, so a side drawn one pixel too far shows up.
    LCD_DrawRect(2, 1, 10, 7, 1);
    EXPECT_EQ(LCD_Region(0, 0, 14, 9), Art({
        "..............",
        "..##########..",
        "..#........#..",
        "..#........#..",
        "..#........#..",
        "..#........#..",
        "..#........#..",
        "..##########..",
        "..............",
    }));
}

TEST_F(LcdGfx, FillRectAndClearInside)
{
    // 0xffff lights a pixel just as 1 does in the other tests.
    LCD_FillRect(0, 0, 6, 4, 0xffff);
    // Colour 0 clears columns 1 to 3 of rows 1 and 2 only, leaving a border one pixel wide on the
    // left and two on the right.
    LCD_FillRect(1, 1, 3, 2, 0);
    EXPECT_EQ(LCD_Region(0, 0, 7, 5), Art({
        "######.",
        "#...##.",
        "#...##.",
        "######.",
        ".......",
    }));
}

TEST_F(LcdGfx, ZeroSizesDrawNothing)
{
    // Each call has one size of 0 and the other, where there is one, non-zero. Counting over the
    // whole panel also catches a stray run that lands far from (5,5).
    LCD_DrawFastHLine(5, 5, 0, 1);
    LCD_DrawFastVLine(5, 5, 0, 1);
    LCD_FillRect(5, 5, 0, 4, 1);
    LCD_FillRect(5, 5, 4, 0, 1);
    LCD_DrawRect(5, 5, 0, 3, 1);
    EXPECT_EQ(LCD_CountLit(), 0);
}

TEST_F(LcdGfx, RectOneWideIsAVerticalLine)
{
    // With a width of 1 the left and right sides fall on the same column, 3. The region takes in
    // columns 2 and 4 and row 4, which must stay dark.
    LCD_DrawRect(3, 0, 1, 4, 1);
    EXPECT_EQ(LCD_Region(2, 0, 3, 5), Art({".#.", ".#.", ".#.", ".#.", "..."}));
}

TEST_F(LcdGfx, Lines)
{
    // Equal spans: the four diagonal pixels.
    LCD_DrawLine(10, 10, 13, 13, 1);
    EXPECT_EQ(LCD_Region(10, 10, 4, 4), Art({"#...", ".#..", "..#.", "...#"}));
    EXPECT_EQ(LCD_CountLit(), 4);

    // Both directions give the same pixels.
    LCD_Clear(0);
    // Five steps across and two up share out as two pixels per row: columns 0-1 on row 2, 2-3 on
    // row 1, 4-5 on row 0.
    LCD_DrawLine(0, 2, 5, 0, 1);
    std::string forward = LCD_Region(0, 0, 6, 3);
    LCD_Clear(0);
    LCD_DrawLine(5, 0, 0, 2, 1);
    EXPECT_EQ(LCD_Region(0, 0, 6, 3), forward);
    EXPECT_EQ(forward, Art({"....##", "..##..", "##...."}));

    // A steep line steps in x.
    LCD_Clear(0);
    // Four rows for one column: x moves from 1 to 2 after row 2, giving three pixels in the first
    // column and two in the second.
    LCD_DrawLine(1, 0, 2, 4, 1);
    EXPECT_EQ(LCD_Region(0, 0, 4, 5), Art({".#..", ".#..", ".#..", "..#.", "..#."}));
}

// The textbook walk over every point of the line, keeping the pixels that
// fall on the panel: what a clipped line must still draw.
std::string reference_line(long x0, long y0, long x1, long y1)
{
    std::vector<char> px(LCD_WIDTH * LCD_HEIGHT, 0);
    // On a steep line the axes trade places, so the loop below always steps along the longer axis
    // and visits each of its positions once.
    bool steep = labs(y1 - y0) > labs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    // Walking in rising order makes the result independent of which end was given first, including
    // where rounding could go either way.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Starting the error at half the span centres the steps. For 0,2 to 5,0: dx = 5, dy = 2, err =
    // 2, which falls to 0 and then -2, so y first changes after two pixels.
    long dx = x1 - x0, dy = labs(y1 - y0), err = dx / 2, y = y0;
    // The walk also covers the points off the panel, because the error term at the edge depends on
    // all the steps before it. Starting afresh at the edge could shift the visible pixels.
    for (long x = x0; x <= x1; x++) {
        // Undoes the axis swap, giving real column and row again.
        long px_x = steep ? y : x, px_y = steep ? x : y;
        // Besides clipping, this test keeps the index into px within the array.
        if (px_x >= 0 && px_x < LCD_WIDTH && px_y >= 0 && px_y < LCD_HEIGHT)
            px[px_y * LCD_WIDTH + px_x] = 1;
        err -= dy;
        // One correction is enough: dy is never larger than dx here, so adding dx once brings err
        // back to 0 or more.
        if (err < 0) {
            y += y0 < y1 ? 1 : -1;
            err += dx;
        }
    }
    std::string s;
    for (int r = 0; r < LCD_HEIGHT; r++) {
        for (int c = 0; c < LCD_WIDTH; c++)
            s += px[r * LCD_WIDTH + c] ? '#' : '.';
        s += '\n';
    }
    return s;
}

// End points off the panel (far right, far below, the u16 wrap of a
// negative number): the part on the panel is exactly the whole line's.
TEST_F(LcdGfx, LinesWithEndPointsOffThePanelKeepTheirPixels)
{
    // Both sides get the plain unsigned values, so 65531 is walked as a point far to the right,
    // not as -5. In the last case the walk runs from (20,40) to (65531,5); y first changes after
    // 936 steps, so the panel shows row 40 from column 20 to 127.
    const u16 cases[][4] = {
        {10, 10, 65000, 30},      // almost flat, far right
        {10, 10, 65000, 65000},   // diagonal out of the corner
        {5, 60, 65535, 0},        // rising across the panel to the far right
        {120, 3, 200, 63},        // leaves at the right edge
        {3, 0, 40, 65535},        // steep, far below
        {127, 63, 0, 0},          // the whole panel, backwards
        {0, 70, 127, 10},         // starts below, comes onto the panel
        {300, 10, 400, 20},       // wholly off to the right
        {10, 65531, 20, 65535},   // wholly above (negative y as u16)
        {65531, 5, 20, 40},       // starts left (negative x as u16)
    };
    for (const auto &c : cases) {
        LCD_Clear(0);
        LCD_DrawLine(c[0], c[1], c[2], c[3], 1);
        // EXPECT rather than ASSERT, so one wrong case does not hide the others; the end points
        // are printed to tell them apart.
        EXPECT_EQ(LCD_Region(0, 0, LCD_WIDTH, LCD_HEIGHT), reference_line(c[0], c[1], c[2], c[3]))
            << c[0] << "," << c[1] << " - " << c[2] << "," << c[3];
    }
    // Pseudo-random lines, end points on and off the panel.
    u32 seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        u32 v = seed >> 8;
        // Values of v divisible by 4 are cut to 16 bits and may land anywhere in the u16 range.
        // The rest fall in 0 to 199, on the panel or a little beyond its edges.
        return (u16)(v % 4 == 0 ? v : v % 200);
    };
    for (int i = 0; i < 300; i++) {
        // Initialisers in one declaration run from left to right, so the numbers reach the
        // coordinates in a fixed order. Calls placed directly in an argument list would not
        // promise that.
        u16 x0 = next(), y0 = next(), x1 = next(), y1 = next();
        LCD_Clear(0);
        LCD_DrawLine(x0, y0, x1, y1, 1);
        // ASSERT stops at the first mismatch instead of printing up to 300 panel-sized pictures.
        ASSERT_EQ(LCD_Region(0, 0, LCD_WIDTH, LCD_HEIGHT), reference_line(x0, y0, x1, y1))
            << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
}

TEST_F(LcdGfx, RoundRectOutlineAndFill)
{
    const std::string outline = Art({
        "..######..",
        ".#......#.",
        "#........#",
        "#........#",
        "#........#",
        "#........#",
        ".#......#.",
        "..######..",
    });
    LCD_DrawRoundRect(0, 0, 10, 8, 3, 1);
    EXPECT_EQ(LCD_Region(0, 0, 10, 8), outline);

    LCD_Clear(0);
    // The fill must have the same silhouette as the outline above. The region is one column and
    // one row larger than the shape, to show that nothing spills past its right and bottom edges.
    LCD_FillRoundRect(0, 0, 10, 8, 3, 1);
    EXPECT_EQ(LCD_Region(0, 0, 11, 9), Art({
        "..######...",
        ".########..",
        "##########.",
        "##########.",
        "##########.",
        "##########.",
        ".########..",
        "..######...",
        "...........",
    }));
}

TEST_F(LcdGfx, RoundRectWithoutRadiusIsARect)
{
    // The plain rectangle calls supply the expected picture, so this test relies on the rectangle
    // tests above for the shape itself.
    LCD_DrawRoundRect(1, 1, 6, 5, 0, 1);
    std::string round = LCD_Region(0, 0, 8, 7);
    LCD_Clear(0);
    LCD_DrawRect(1, 1, 6, 5, 1);
    EXPECT_EQ(LCD_Region(0, 0, 8, 7), round);

    LCD_Clear(0);
    LCD_FillRoundRect(1, 1, 6, 5, 0, 1);
    round = LCD_Region(0, 0, 8, 7);
    LCD_Clear(0);
    LCD_FillRect(1, 1, 6, 5, 1);
    EXPECT_EQ(LCD_Region(0, 0, 8, 7), round);
}

TEST_F(LcdGfx, UsbLogoDataAndPlacement)
{
    // Header: 119 x 53, 179 run bytes that cover the picture exactly.
    EXPECT_EQ((usb_logo[0] << 8) | usb_logo[1], 119);
    EXPECT_EQ((usb_logo[2] << 8) | usb_logo[3], 53);
    int len = (usb_logo[4] << 8) | usb_logo[5];
    // These are ASSERTs because the loop below indexes the array by len.
    ASSERT_EQ(len, 179);
    ASSERT_EQ(sizeof(usb_logo), 6u + 179u);
    int total = 0, lit = 0;
    for (int i = 0; i < len; i++) {
        // Each run byte holds a length in its low seven bits, and its top bit says whether the run
        // is lit. 0x85 would be five lit pixels, 0x05 five dark ones.
        total += usb_logo[6 + i] & 0x7f;
        if (usb_logo[6 + i] & 0x80)
            lit += usb_logo[6 + i] & 0x7f;
    }
    EXPECT_EQ(total, 119 * 53);
    EXPECT_EQ(lit, 1458);

    LCD_DrawUSBLogo(LCD_WIDTH, LCD_HEIGHT);
    EXPECT_EQ(LCD_CountLit(), 1458);
    // Centred on the panel, the logo starts at (128 - 119) / 2 = 4 and (64 - 53) / 2 = 5, rounded
    // down. The same count here as for the whole panel means no lit pixel lies outside that
    // rectangle.
    EXPECT_EQ(LCD_CountLit(4, 5, 119, 53), 1458);
}

// ---- BMP images ----------------------------------------------------------------

const uint16_t WHITE565 = 0xffff, BLACK = 0x0000;
// The top bit of a 1555 pixel is its alpha. Opaque black and clear differ in that bit alone, so a
// reader that looks only at colour would confuse them.
const uint16_t WHITE1555 = 0xffff, BLACK1555 = 0x8000, CLEAR1555 = 0x0000;

TEST_F(LcdGfx, OpaqueImagesLightIsOffDarkIsOn)
{
    // '#' stands for black and '.' for white, so the drawn image matches the art: dark pixels come
    // out lit.
    auto px = ArtPixels({
        ".....",
        ".###.",
        ".#...",
    }, BLACK, WHITE565);
    WriteFile("plain.bmp", MakeBmp(5, 3, px, BMP_PLAIN565));
    WriteFile("fields.bmp", MakeBmp(5, 3, px, BMP_FIELDS565));
    const std::string expect = Art({"#######", "#.....#", "#.###.#", "#.#...#"});
    for (const char *f : {"plain.bmp", "fields.bmp"}) {
        LCD_Clear(0);
        LCD_FillRect(0, 0, 7, 4, 1);   // the image overwrites every pixel of its area
        LCD_DrawWindowedImageFromFile(1, 1, f, -1, -1, 0, 0);
        EXPECT_EQ(LCD_Region(0, 0, 7, 4), expect) << f;
    }
    // A mid grey (top bit of each channel set) counts as light.
    WriteFile("grey.bmp", MakeBmp(2, 1, {0x8410, 0x7bef}, BMP_PLAIN565));
    LCD_Clear(0);
    LCD_DrawWindowedImageFromFile(0, 0, "grey.bmp", -1, -1, 0, 0);
    EXPECT_EQ(LCD_Region(0, 0, 2, 1), Art({".#"}));
}

TEST_F(LcdGfx, Argb1555OpaqueWhiteIsOnBlackIsOff)
{
    // The colours are swapped against the 565 test: '.' is white here, so the white border is what
    // lights up.
    auto px = ArtPixels({"....", ".##.", "...."}, BLACK1555, WHITE1555);
    WriteFile("a.bmp", MakeBmp(4, 3, px, BMP_ARGB1555));
    // No pixel of this file is clear, yet the answer is 1: it follows from the alpha format, not
    // from the pixels used.
    EXPECT_EQ(LCD_ImageIsTransparent("a.bmp"), 1);
    LCD_DrawWindowedImageFromFile(0, 0, "a.bmp", -1, -1, 0, 0);
    EXPECT_EQ(LCD_Region(0, 0, 4, 3), Art({"####", "#..#", "####"}));
}

TEST_F(LcdGfx, TransparentPixelsKeepTheScreen)
{
    // 'x' transparent, '#' opaque white (lit), '.' opaque black (unlit).
    auto px = ArtPixels({
        "#x.x#",
        "xx#xx",
        "#####",
        "#x.x.",
    }, WHITE1555, BLACK1555, 'x', CLEAR1555);
    WriteFile("t.bmp", MakeBmp(5, 4, px, BMP_ARGB1555));
    // Background: every other column lit.
    for (int c = 0; c < 7; c += 2)
        LCD_DrawFastVLine(c, 0, 6, 1);
    // On panel row 1 the background is "#.#.#.#" and the image row "#x.x#" covers columns 1 to 5.
    // Columns 2 and 4 are clear and stay lit, column 3 is opaque black and goes dark, columns 1
    // and 5 light up: "###.###".
    LCD_DrawWindowedImageFromFile(1, 1, "t.bmp", -1, -1, 0, 0);
    EXPECT_EQ(LCD_Region(0, 0, 7, 6), Art({
        "#.#.#.#",
        "###.###",
        "#.###.#",
        "#######",
        "###.#.#",
        "#.#.#.#",
    }));
}

TEST_F(LcdGfx, WindowInsideImageSkipsPadding)
{
    // 3 wide (odd: each stored row has 2 bytes of padding).
    auto px = ArtPixels({
        "#..",
        ".#.",
        "..#",
        "##.",
    }, BLACK, WHITE565);
    WriteFile("p.bmp", MakeBmp(3, 4, px, BMP_PLAIN565));
    // The last four arguments are width, height, x offset and y offset; -1 takes the size from the
    // image. This shows columns 1 and 2 of all four rows. An error in skipping the unused column
    // or the padding would shift the later rows.
    LCD_DrawWindowedImageFromFile(0, 0, "p.bmp", 2, -1, 1, 0);
    EXPECT_EQ(LCD_Region(0, 0, 3, 4), Art({"...", "#..", ".#.", "#.."}));
    // The middle two rows only, from column 0.
    LCD_Clear(0);
    // The y offset counts from the top of the picture, although a BMP of positive height stores
    // its bottom row first.
    LCD_DrawWindowedImageFromFile(5, 5, "p.bmp", 3, 2, 0, 1);
    EXPECT_EQ(LCD_Region(5, 5, 3, 3), Art({".#.", "..#", "..."}));
}

TEST_F(LcdGfx, ImageDimensions)
{
    WriteFile("d.bmp", MakeBmp(7, 3, std::vector<uint16_t>(21, WHITE565), BMP_FIELDS565));
    u16 w = 0, h = 0;
    EXPECT_EQ(LCD_ImageDimensions("d.bmp", &w, &h), 1);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(LCD_ImageIsTransparent("d.bmp"), 0);
    EXPECT_EQ(LCD_ImageDimensions("missing.bmp", &w, &h), 0);
    EXPECT_EQ(LCD_ImageIsTransparent("missing.bmp"), 0);
    // The signature is right but the file ends long before a full header, so the failure comes
    // from the length.
    WriteFile("short.bmp", {'B', 'M', 0, 0});
    ConsoleCapture con;
    EXPECT_EQ(LCD_ImageDimensions("short.bmp", &w, &h), 0);
    EXPECT_EQ(LCD_ImageIsTransparent("short.bmp"), 0);
    EXPECT_EQ(con.Take(), "DEBUG: LCD_ImageDimensions: Buffer read issue?\n"
                          "DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
}

TEST_F(LcdGfx, MissingImageClearsItsArea)
{
    LCD_FillRect(0, 0, 40, 20, 1);
    ConsoleCapture con;
    LCD_DrawWindowedImageFromFile(2, 2, "media/none.bmp", 32, 16, 0, 0);
    EXPECT_EQ(con.Take(), "DEBUG: LCD_DrawWindowedImageFromFile: Image not found: media/none.bmp\n");
    // 800 lit pixels less the 512 of the requested area leaves 288, so the frame around it is
    // untouched.
    EXPECT_EQ(LCD_CountLit(0, 0, 40, 20), 40 * 20 - 32 * 16);
    EXPECT_EQ(LCD_CountLit(2, 2, 32, 16), 0);
    // Without a size nothing is cleared.
    LCD_DrawWindowedImageFromFile(2, 2, "media/none.bmp", -1, -1, 0, 0);
    EXPECT_EQ(LCD_CountLit(0, 0, 40, 20), 40 * 20 - 32 * 16);
}

// Damaged or unsupported files: each is reported and leaves the LCD as it was.
TEST_F(LcdGfx, RefusedImages)
{
    auto px = std::vector<uint16_t>(12, BLACK);
    // A valid file that several cases copy and then damage in one header field, so that field
    // alone causes the refusal. Offsets are those of the BMP header: 10 pixel data, 18 width, 22
    // height, 26 planes, 28 bits per pixel, 30 compression.
    auto good = MakeBmp(4, 3, px, BMP_FIELDS565);
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
        s16 w, h;
        u16 x_off, y_off;
        // A null message stands for the out-of-bounds report, whose second line varies with the
        // sizes; only its fixed first line is then compared.
        const char *message;
    };
    const char *oob = "DEBUG: LCD_DrawWindowedImageFromFile (f.bmp): Dimensions asked for are out of bounds\n";
    std::vector<Case> cases;
    cases.push_back({"no alpha mask", MakeBmp(4, 3, px, BMP_RGB555_NOALPHA), -1, -1, 0, 0,
                     "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n"});
    auto bpp8 = good; put16(bpp8, 28, 8);
    cases.push_back({"8 bits per pixel", bpp8, -1, -1, 0, 0, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"});
    auto planes = good; put16(planes, 26, 2);
    cases.push_back({"two planes", planes, -1, -1, 0, 0, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"});
    auto rle = good; put32(rle, 30, 1);
    cases.push_back({"RLE compression", rle, -1, -1, 0, 0, "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n"});
    auto notbm = good; notbm[0] = 'X';
    cases.push_back({"no signature", notbm, -1, -1, 0, 0, "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n"});
    // File header and info header take 14 + 40 = 54 bytes, so 40 bytes end inside the second.
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 40), -1, -1, 0, 0,
                     "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n"});
    // Offset plus size is what must fit: 2 + 3 = 5 exceeds the width of 4, though 3 alone would
    // fit. In the next case 2 + 2 = 4 exceeds the height of 3.
    cases.push_back({"window wider than image", good, 3, 2, 2, 0, nullptr});
    cases.push_back({"window below image", good, 2, 2, 0, 2, nullptr});
    // Cut to 16 bits, 100000 would read as 34464, so the check has to hold for the full 32-bit
    // field.
    auto wide = good; put32(wide, 18, 100000);
    cases.push_back({"width beyond 16 bits", wide, -1, -1, 0, 0, nullptr});
    auto neg = good; put32(neg, 22, (uint32_t)-3);
    cases.push_back({"negative height", neg, -1, -1, 0, 0, nullptr});
    auto zero = good; put32(zero, 22, 0);
    cases.push_back({"zero height", zero, -1, -1, 0, 0, nullptr});
    auto huge = MakeBmp(500, 1, std::vector<uint16_t>(500, BLACK), BMP_FIELDS565);
    cases.push_back({"wider than the row buffer", huge, -1, -1, 0, 0, nullptr});
    auto far = good; put32(far, 10, 0x7fff0000);
    cases.push_back({"data offset past the end", far, -1, -1, 0, 0,
                     "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n"});

    for (auto &c : cases) {
        LCD_Clear(0);
        // A lit bottom row serves as a marker. The images are all black and would add lit pixels
        // if drawn, while clearing the panel would remove the marker.
        LCD_DrawFastHLine(0, 63, 128, 1);
        WriteFile("f.bmp", c.data);
        ConsoleCapture con;
        LCD_DrawWindowedImageFromFile(0, 0, "f.bmp", c.w, c.h, c.x_off, c.y_off);
        std::string out = con.Take();
        if (c.message)
            EXPECT_EQ(out, c.message) << c.name;
        else
            EXPECT_EQ(out.rfind(oob, 0), 0u) << c.name << ": " << out;
        // 128 lit in total and 128 in the bottom row together prove that the panel is unchanged.
        EXPECT_EQ(LCD_CountLit(), 128) << c.name;
        EXPECT_EQ(LCD_CountLit(0, 63, 128, 1), 128) << c.name;
    }
}

TEST_F(LcdGfx, OutOfBoundsMessageGivesSizes)
{
    WriteFile("f.bmp", MakeBmp(4, 3, std::vector<uint16_t>(12, BLACK), BMP_FIELDS565));
    ConsoleCapture con;
    // The reported bounds are offset plus size: 2 + 3 = 5 across and 0 + 2 = 2 down.
    LCD_DrawWindowedImageFromFile(0, 0, "f.bmp", 3, 2, 2, 0);
    EXPECT_EQ(con.Take(), "DEBUG: LCD_DrawWindowedImageFromFile (f.bmp): Dimensions asked for are out of bounds\n"
                          "size: (4 x 3) bounds(5 x 2)\n");
    EXPECT_EQ(LCD_CountLit(), 0);
}

TEST_F(LcdGfx, TruncatedPixelDataKeepsRowsDrawn)
{
    auto bmp = MakeBmp(2, 3, std::vector<uint16_t>(6, BLACK), BMP_FIELDS565);
    // Two 16-bit pixels make a row of 4 bytes without padding, so this removes exactly one row.
    // Rows are stored bottom first, hence rows 2 and 1 are still drawn and row 0 stays dark.
    bmp.resize(bmp.size() - 4);   // the top row is missing
    WriteFile("cut.bmp", bmp);
    ConsoleCapture con;
    LCD_DrawWindowedImageFromFile(0, 0, "cut.bmp", -1, -1, 0, 0);
    EXPECT_EQ(con.Take(), "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
    EXPECT_EQ(LCD_Region(0, 0, 3, 4), Art({"...", "##.", "##.", "..."}));
}

TEST_F(LcdGfx, ShippedImagesAreValid)
{
    std::string media = TEST_SourcePath("filesystem/ruzu7z");
    // Leaves the temporary directory so that the relative image names resolve inside the source
    // tree; the next test's SetUp changes directory again.
    ASSERT_EQ(chdir(media.c_str()), 0);
    u16 w, h;
    ASSERT_EQ(LCD_ImageDimensions("media/splash.bmp", &w, &h), 1);
    EXPECT_LE(w, 126);
    EXPECT_LT(h, 51);  // below the version line of the splash page
    ASSERT_EQ(LCD_ImageDimensions("media/noicon.bmp", &w, &h), 1);
    EXPECT_EQ(w, 52);
    EXPECT_EQ(h, 36);
    for (const char *f : {"modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp"}) {
        ASSERT_EQ(LCD_ImageDimensions(f, &w, &h), 1) << f;
        EXPECT_EQ(w, 52) << f;
        EXPECT_EQ(h, 36) << f;
    }
    for (const char *f : {"media/toggle0.bmp", "media/toggle1.bmp", "media/toggle2.bmp", "media/toggle3.bmp"}) {
        ASSERT_EQ(LCD_ImageDimensions(f, &w, &h), 1) << f;
        EXPECT_EQ(w % 8, 0) << f;
        // Needed beside the check above, since a width of 0 is also a multiple of 8.
        EXPECT_GE(w, 8) << f;
        EXPECT_EQ(h, 11) << f;
    }
    // Every image draws without a complaint and lights something.
    ConsoleCapture con;
    for (const char *f : {"media/splash.bmp", "media/noicon.bmp", "modelico/heli.bmp", "modelico/plane.bmp",
                          "modelico/multi.bmp", "media/toggle0.bmp"}) {
        LCD_Clear(0);
        LCD_DrawWindowedImageFromFile(0, 0, f, -1, -1, 0, 0);
        EXPECT_GT(LCD_CountLit(), 20) << f;
    }
    EXPECT_EQ(con.Take(), "");
}

}  // namespace
