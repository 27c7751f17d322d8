// Basic widgets drawn into the emulated LCD: label styles and alignment,
// buttons, bar graphs and trims, scroll bars, images, rectangles and XY
// graphs, checked against small hand-drawn bitmaps. The test font draws
// every character as a 3 x 5 block (gui_fixture.h).
#include "gui_fixture.h"

namespace {

// Widgets are locals of the test bodies, while the GUI works on pointers to them. A test that
// draws several in turn therefore calls GUI_RemoveAllObjects before one goes out of scope or its
// storage is used again.
class GuiWidgets : public GuiTest {};

TEST_F(GuiWidgets, LabelWithoutWidthHasNoBoxAndIsAsWideAsItsText)
{
    guiLabel_t l;
    struct LabelDesc d = Style(LABEL_BOX);
    // Width and height 0 leave the size to the text. The box style asked for in d is replaced in
    // the label's own desc, which is why the check reads l.desc and not d.
    GUI_CreateLabelBox(&l, 2, 1, 0, 0, &d, NULL, NULL, "AB");
    EXPECT_EQ(l.desc.style, LABEL_NO_BOX);
    Refresh();
    // Text starts one pixel right of x = 2: the two blocks cover columns 3 to 5 and 7 to 9 with
    // one blank column between them.
    EXPECT_EQ(LCD_Region(0, 0, 12, 7), Art({
        "............",
        "...###.###..",
        "...###.###..",
        "...###.###..",
        "...###.###..",
        "...###.###..",
        "............",
    }));
}

TEST_F(GuiWidgets, LabelFontFallsBackToTheLabelStyle)
{
    guiLabel_t l;
    struct LabelDesc d = Style();
    d.font = 0;
    // Font 0 in the style means none was chosen. The font is settled at creation, so Display must
    // be set up before the call; no refresh is needed to see the result.
    Display.font[FONT_LABEL].font = 3;
    GUI_CreateLabelBox(&l, 0, 0, 10, 7, &d, NULL, NULL, "A");
    EXPECT_EQ(l.desc.font, 3);
    Display.font[FONT_LABEL].font = 0;
    // With both the style and FONT_LABEL at 0, the last step of the fallback is FONT_DEFAULT.
    GUI_CreateLabelBox(&l, 0, 0, 10, 7, &d, NULL, NULL, "A");
    EXPECT_EQ(l.desc.font, Display.font[FONT_DEFAULT].font);
}

TEST_F(GuiWidgets, SelectedPlainLabelIsInverted)
{
    guiLabel_t l;
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateLabelBox(&l, 2, 1, 12, 7, &d, NULL, NULL, "AB");
    GUI_SetSelected(o);
    Refresh();
    // The fill covers the whole 12 x 7 box, columns 2 to 13 and rows 1 to 7. The 7 pixel wide text
    // is cut out from column 2 + 1 + (12 - 7) / 2 = 5.
    EXPECT_EQ(LCD_Region(0, 0, 15, 9), Art({
        "...............",
        "..############.",
        "..###...#...##.",
        "..###...#...##.",
        "..###...#...##.",
        "..###...#...##.",
        "..###...#...##.",
        "..############.",
        "...............",
    }));
}

// Both labels have empty text, so each lit pixel comes from the outline or the selection fill.
// Widths 4 and 12 lie on either side of the limit for rounding.
TEST_F(GuiWidgets, SelectedBoxLabelIsRoundedUnlessNarrow)
{
    guiLabel_t narrow, wide;
    struct LabelDesc d = Style(LABEL_BOX);
    guiObject_t *n = GUI_CreateLabelBox(&narrow, 0, 0, 4, 7, &d, NULL, NULL, "");
    guiObject_t *w = GUI_CreateLabelBox(&wide, 10, 0, 12, 7, &d, NULL, NULL, "");
    GUI_SetSelected(n);
    Refresh();
    EXPECT_TRUE(LCD_PixelLit(0, 0));  // plain rectangle: corners lit
    EXPECT_TRUE(LCD_PixelLit(3, 6));
    EXPECT_FALSE(LCD_PixelLit(10, 0));  // not selected: rounded outline only
    EXPECT_TRUE(LCD_PixelLit(15, 0));
    EXPECT_FALSE(LCD_PixelLit(15, 3));
    // Moving the selection must redraw the wide label: its inside at (15, 3) was dark before and
    // is now filled.
    GUI_SetSelected(w);
    Refresh();
    EXPECT_FALSE(LCD_PixelLit(10, 0));  // rounded fill leaves the corner off
    EXPECT_TRUE(LCD_PixelLit(15, 3));
    EXPECT_TRUE(LCD_PixelLit(13, 0));
}

// "ABC" is 3 * 3 + 2 = 11 pixels wide and cannot fit the 6 pixel box at x = 20. Left and centred
// text then start at 20 + 1 = 21, while right-aligned text covers columns 13 to 23.
TEST_F(GuiWidgets, TextWiderThanItsBoxStartsAtTheLeftUnlessRightAligned)
{
    const struct {
        u8 align;
        int first_col;
    } cases[] = {
        {0, 21},
        {ALIGN_CENTER, 21},
        {ALIGN_LEFT, 21},
        {ALIGN_RIGHT, 13},  // ends at the right edge, starting left of the box
    };
    for (const auto &c : cases) {
        // Three cases expect the same column, so pixels left from the case before could satisfy
        // the check if the LCD were not cleared.
        LCD_Clear(0);
        guiLabel_t l;
        struct LabelDesc d = Style(LABEL_NO_BOX, c.align);
        GUI_CreateLabelBox(&l, 20, 0, 6, 7, &d, NULL, NULL, "ABC");
        Refresh();
        EXPECT_TRUE(LCD_PixelLit(c.first_col, 1)) << int(c.align);
        // The dark pixel just before the first column pins the exact start; a lit pixel alone
        // would also pass for text starting further left.
        EXPECT_FALSE(LCD_PixelLit(c.first_col - 1, 1)) << int(c.align);
        // The label ends with this loop pass, so it has to leave the GUI's object list first.
        GUI_RemoveAllObjects();
    }
}

TEST_F(GuiWidgets, NarrowTextIsCentredOrAligned)
{
    const struct {
        u8 align;
        int first_col;
    } cases[] = {
        {0, 9},             // 1 + (20 - 5 + 1) / 2
        {ALIGN_CENTER, 9},
        {ALIGN_LEFT, 1},
        {ALIGN_RIGHT, 15},  // 20 - (4 + 1)
    };
    for (const auto &c : cases) {
        LCD_Clear(0);
        guiLabel_t l;
        struct LabelDesc d = Style(LABEL_NO_BOX, c.align);
        GUI_CreateLabelBox(&l, 0, 0, 20, 7, &d, NULL, NULL, "A");
        Refresh();
        // One text row is enough, since every row of a character is the same. For first_col 9 the
        // expected row is 9 dots, the 3 pixel block and 8 dots, 20 columns in all.
        EXPECT_EQ(LCD_Region(0, 1, 20, 1), std::string(c.first_col, '.') + "###" +
                                                std::string(20 - c.first_col - 3, '.') + "\n")
            << int(c.align);
        GUI_RemoveAllObjects();
    }
}

TEST_F(GuiWidgets, BracketsGoOnTheLongSides)
{
    guiLabel_t tall, flat;
    struct LabelDesc d = Style(LABEL_BRACKET);
    GUI_CreateLabelBox(&flat, 0, 0, 6, 12, &d, NULL, NULL, "");
    GUI_CreateLabelBox(&tall, 10, 0, 8, 20, &d, NULL, NULL, "");
    Refresh();
    // At 6 x 12 the brackets stand left and right, with their sides running unbroken from row 2 to
    // row 9.
    EXPECT_EQ(LCD_Region(0, 0, 6, 12), Art({
        "..##..",
        ".#..#.",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        ".#..#.",
        "..##..",
    }));
    // At 8 x 20 the brackets move to the top and bottom: three rows each, with the 14 rows from 3
    // to 16 left blank, which makes 3 + 14 + 3 = 20.
    std::vector<const char *> rows = {"..####..", ".#....#.", "#......#"};
    for (int i = 3; i <= 16; i++)
        rows.push_back("........");
    rows.insert(rows.end(), {"#......#", ".#....#.", "..####.."});
    std::string expect;
    for (const char *r : rows)
        expect += std::string(r) + "\n";
    EXPECT_EQ(LCD_Region(10, 0, 8, 20), expect);
}

TEST_F(GuiWidgets, UnderlineRunsUnderTheText)
{
    guiLabel_t l;
    struct LabelDesc d = Style(LABEL_UNDERLINE, ALIGN_LEFT);
    GUI_CreateLabelBox(&l, 0, 0, 20, 7, &d, NULL, NULL, "A");
    Refresh();
    // The line spans the full 20 columns of the label, not just the text, and takes over the last
    // text row (row 5). The region is one column wider than the label to show that the line stops
    // at its edge.
    EXPECT_EQ(LCD_Region(0, 0, 21, 7), Art({
        ".....................",
        ".###.................",
        ".###.................",
        ".###.................",
        ".###.................",
        "####################.",
        ".....................",
    }));
}

TEST_F(GuiWidgets, SetLabelDescMarksDirtyOnlyOnChange)
{
    guiLabel_t l;
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateLabelBox(&l, 0, 0, 20, 7, &d, NULL, NULL, "A");
    Refresh();
    // Copied from l.desc and not from d, because creation may fill in or change fields. The copy
    // has another address but equal contents, so the first call must leave the label clean.
    struct LabelDesc same = l.desc;
    GUI_SetLabelDesc(&l, &same);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(o));
    same.style = LABEL_INVERTED;
    GUI_SetLabelDesc(&l, &same);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(o));
}

void noop_cb(guiObject_t *, const void *) {}

TEST_F(GuiWidgets, ButtonLooks)
{
    guiButton_t b;
    guiObject_t *o = GUI_CreateButton(&b, 0, 0, BUTTON_RIRA10, NULL, noop_cb, "Ok");
    // The call takes no width or height; the button type sets the size, here 37 x 15.
    EXPECT_EQ(o->box.width, 37);
    EXPECT_EQ(o->box.height, 15);
    EXPECT_TRUE(GUI_IsButtonEnabled(o));
    Refresh();
    // Text "Ok" (8 x 5) at 1 + (37 - 8) / 2 = 15, 1 + (15 - 5) / 2 = 6.
    EXPECT_TRUE(LCD_PixelLit(15, 6));
    EXPECT_FALSE(LCD_PixelLit(14, 6));
    EXPECT_TRUE(LCD_PixelLit(18, 0));   // outline
    EXPECT_FALSE(LCD_PixelLit(0, 0));   // rounded corner
    EXPECT_FALSE(LCD_PixelLit(18, 3));  // inside

    // Disabling has to mark the button dirty itself, or the outline would stay on the LCD after
    // the refresh.
    GUI_ButtonEnable(o, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(o));
    Refresh();
    EXPECT_FALSE(LCD_PixelLit(18, 0));  // disabled: no outline
    EXPECT_TRUE(LCD_PixelLit(15, 6));

    // The button is still disabled here, so this also shows that the selection fill does not
    // depend on the enabled state.
    GUI_SetSelected(o);
    Refresh();
    EXPECT_TRUE(LCD_PixelLit(18, 3));   // filled
    EXPECT_TRUE(LCD_PixelLit(14, 6));
    EXPECT_FALSE(LCD_PixelLit(15, 6));  // text cut out
}

int button_calls;
u8 button_flags_seen;
// Stores the flags during the call, so the test checks what a callback itself can see and not what
// is left after the release. The cast needs the object header to be at the start of guiButton_t.
void count_button_cb(guiObject_t *obj, const void *)
{
    button_calls++;
    button_flags_seen = ((guiButton_t *)obj)->flags;
}

TEST_F(GuiWidgets, ButtonRunsItsCallbackOnRelease)
{
    guiButton_t b;
    guiObject_t *o = GUI_CreateButton(&b, 0, 0, BUTTON_RIRA10, NULL, count_button_cb, "Ok");
    GUI_SetSelected(o);
    // The counter is a global that outlives a test, so it is reset before the first click.
    button_calls = 0;
    Click(BUT_ENTER);
    EXPECT_EQ(button_calls, 1);
    EXPECT_FALSE(button_flags_seen & FLAG_LONGPRESS);

    // Held: the long press itself does nothing, the release runs the
    // callback, which can tell it was a long press.
    Hold(BUT_ENTER);
    // The first long press comes about 510 ms after the button goes down, so 600 ms is enough to
    // reach it.
    Pass(600);
    EXPECT_EQ(button_calls, 1);
    EXPECT_TRUE(b.flags & FLAG_LONGPRESS);
    Release(BUT_ENTER);
    EXPECT_EQ(button_calls, 2);
    EXPECT_TRUE(button_flags_seen & FLAG_LONGPRESS);
}

s32 bar_value;
// Bars and trims get their value through this callback and not as an argument, so the tests set
// bar_value before they create and draw one.
s32 bar_cb(void *) { return bar_value; }

TEST_F(GuiWidgets, HorizontalBarFillsByValue)
{
    Display.bargraph.outline_color = 1;
    // inner is one row between the top and bottom outline. Value 50 in 0..100 fills 5 of the 10
    // inner columns, which with the outline at column 0 gives six lit pixels. A background of
    // colour 1 looks the same as a full bar.
    const struct {
        s32 value;
        u16 bg;
        u8 transparent;
        const char *inner;
    } cases[] = {
        {150, 0, 0, "############"},  // limited to max: full
        {-5, 0, 0, "#..........#"},   // limited to min: empty
        {50, 0, 0, "######.....#"},
        {50, 1, 0, "############"},   // empty part filled with bg_color
        {50, 1, 1, "######.....#"},   // ... or cleared when transparent
    };
    for (const auto &c : cases) {
        LCD_Clear(0);
        Display.bargraph.bg_color = c.bg;
        Display.flags = c.transparent ? BAR_TRANSPARENT : 0;
        bar_value = c.value;
        guiBarGraph_t g;
        GUI_CreateBarGraph(&g, 0, 0, 12, 4, 0, 100, BAR_HORIZONTAL, bar_cb, NULL);
        Refresh();
        std::string row = std::string(c.inner) + "\n";
        // Of the 4 rows, the first and last are outline, which leaves two equal inner rows.
        EXPECT_EQ(LCD_Region(0, 0, 12, 4), "############\n" + row + row + "############\n") << c.value;
        GUI_RemoveAllObjects();
    }
}

TEST_F(GuiWidgets, VerticalBarFillsFromTheBottom)
{
    Display.bargraph.outline_color = 1;
    // 30 of 100 fills 3 of the 10 inner rows: 8, 9 and 10, just above the outline in row 11.
    bar_value = 30;
    guiBarGraph_t g;
    GUI_CreateBarGraph(&g, 0, 0, 4, 12, 0, 100, BAR_VERTICAL, bar_cb, NULL);
    Refresh();
    std::string expect = "####\n";
    for (int r = 1; r <= 10; r++)
        expect += r >= 8 ? "####\n" : "#..#\n";
    expect += "####\n";
    EXPECT_EQ(LCD_Region(0, 0, 4, 12), expect);
}

TEST_F(GuiWidgets, TrimShowsExtendedTicksAndCentreMarker)
{
    Display.trim.outline_color = 1;
    guiBarGraph_t g;
    bar_value = 0;
    // In a range of -125..125 the outer ticks mark -100 and 100: 20 * 25 / 250 = 2 and 20 * 225 /
    // 250 = 18. They lie one pixel above and below the box. Value 0 is drawn three columns wide, 9
    // to 11.
    GUI_CreateBarGraph(&g, 0, 2, 21, 5, -125, 125, TRIM_HORIZONTAL, bar_cb, NULL);
    Refresh();
    EXPECT_EQ(LCD_Region(0, 0, 21, 9), Art({
        ".....................",
        "..#.......#.......#..",
        "#####################",
        "#........###........#",
        "#........###........#",
        "#........###........#",
        "#####################",
        "..#.......#.......#..",
        ".....................",
    }));
    GUI_RemoveAllObjects();

    // Normal range: only the centre tick; one step off centre is a line.
    LCD_Clear(0);
    // 20 * 101 / 200 is 10 in whole pixels, the same column as the centre. Just the width of the
    // marker, one column and not three, tells this value from 0.
    bar_value = 1;
    GUI_CreateBarGraph(&g, 0, 2, 21, 5, -100, 100, TRIM_HORIZONTAL, bar_cb, NULL);
    Refresh();
    EXPECT_EQ(LCD_Region(0, 0, 21, 9), Art({
        ".....................",
        "..........#..........",
        "#####################",
        "#.........#.........#",
        "#.........#.........#",
        "#.........#.........#",
        "#####################",
        "..........#..........",
        ".....................",
    }));
}

TEST_F(GuiWidgets, InvertedAndVerticalTrims)
{
    Display.trim.outline_color = 1;
    guiBarGraph_t g;
    bar_value = 50;  // 20 * 150 / 200 = 15 from the left, or from the right
    GUI_CreateBarGraph(&g, 0, 2, 21, 5, -100, 100, TRIM_INVHORIZONTAL, bar_cb, NULL);
    Refresh();
    // Measured from the right, 15 becomes column 20 - 15 = 5; column 15, where a trim that is not
    // inverted would have its marker, must stay dark.
    EXPECT_TRUE(LCD_PixelLit(5, 4));
    EXPECT_FALSE(LCD_PixelLit(15, 4));
    GUI_RemoveAllObjects();

    LCD_Clear(0);
    bar_value = 0;
    // The box covers columns 2 to 6, so the ticks in columns 1 and 7 lie outside it. Row 10 is the
    // middle of the 21 rows.
    GUI_CreateBarGraph(&g, 2, 0, 5, 21, -100, 100, TRIM_VERTICAL, bar_cb, NULL);
    Refresh();
    EXPECT_TRUE(LCD_PixelLit(1, 10));  // ticks straddle both sides
    EXPECT_TRUE(LCD_PixelLit(7, 10));
    for (int r = 9; r <= 11; r++)
        EXPECT_TRUE(LCD_PixelLit(4, r)) << r;  // 3-row centre bar
    EXPECT_FALSE(LCD_PixelLit(4, 8));
    EXPECT_FALSE(LCD_PixelLit(4, 12));
}

TEST_F(GuiWidgets, ScrollbarThumb)
{
    guiScrollbar_t s;
    GUI_CreateScrollbar(&s, 0, 0, 20, 1, NULL, NULL, NULL);
    Refresh();
    EXPECT_EQ(LCD_CountLit(), 0);  // one item: not drawn
    GUI_RemoveAllObjects();

    GUI_CreateScrollbar(&s, 0, 0, 20, 5, NULL, NULL, NULL);
    EXPECT_EQ(GUI_GetScrollbarNumItems(&s), 5);
    // Positions count from 0, so 4 is the last of the five items.
    GUI_SetScrollbar(&s, 4);
    Refresh();
    std::string expect = "####\n";
    // Rows 14 to 19 are solid; above them just the two side lines of the bar are lit.
    for (int r = 1; r < 20; r++)
        expect += r >= 14 ? "####\n" : "#..#\n";
    EXPECT_EQ(LCD_Region(0, 0, 4, 20), expect);  // thumb touches the bottom
    Refresh();
    // Setting the position already shown must not cause a redraw.
    GUI_SetScrollbar(&s, 4);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&s.header));
}

void image_cb(guiObject_t *, s8, const void *) {}

TEST_F(GuiWidgets, ImageWithSelectionOutline)
{
    // Pixels of 0x0000 in the bitmap come out lit and 0xffff dark, the reverse of the GUI colours
    // here, where 1 is lit.
    WriteFile("media/pic.bmp", MakeBmp(4, 3, ArtPixels({"#..#", ".##.", "#..#"}, 0x0000, 0xffff), BMP_PLAIN565));
    guiImage_t img;
    guiObject_t *o = GUI_CreateImageOffset(&img, 5, 5, 4, 3, 0, 0, "media/pic.bmp", image_cb, NULL);
    EXPECT_TRUE(GUI_IsSelectable(o));
    EXPECT_FALSE(o->flags & OBJF_TRANSPARENT);
    GUI_SetSelected(o);
    Refresh();
    // The region starts at (3, 3) and the image at (5, 5). The outline runs around the image one
    // pixel outside its box, so it hides none of the picture.
    EXPECT_EQ(LCD_Region(3, 3, 8, 7), Art({
        "........",
        ".######.",
        ".##..##.",
        ".#.##.#.",
        ".##..##.",
        ".######.",
        "........",
    }));
}

TEST_F(GuiWidgets, MissingImageShowsAClearedArea)
{
    // The area is lit beforehand, as clearing would not show on a dark LCD.
    LCD_FillRect(0, 0, 20, 20, 1);
    guiImage_t img;
    GUI_CreateImageOffset(&img, 2, 2, 6, 4, 0, 0, "media/none.bmp", NULL, NULL);
    Refresh();
    EXPECT_EQ(LCD_CountLit(1, 1, 8, 6), 0);  // box grown by one pixel cleared
    // The grown box ends at column 8 and row 6, so these two pixels just beyond it must keep their
    // old state.
    EXPECT_TRUE(LCD_PixelLit(9, 1));
    EXPECT_TRUE(LCD_PixelLit(1, 7));
}

TEST_F(GuiWidgets, ChangeImageOnlyMarksRealChanges)
{
    WriteFile("media/a.bmp", MakeBmp(8, 2, std::vector<uint16_t>(16, 0), BMP_PLAIN565));
    WriteFile("media/b.bmp", MakeBmp(3, 1, std::vector<uint16_t>(3, 0), BMP_PLAIN565));
    static char path[] = "media/a.bmp";
    guiImage_t img;
    guiObject_t *o = GUI_CreateImageOffset(&img, 0, 0, 4, 2, 0, 0, path, NULL, NULL);
    Refresh();
    // Same path and same offsets as at creation: nothing to redraw.
    GUI_ChangeImage(&img, path, 0, 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(o));
    // Moving the offset to 4 shows the right half of the 8 pixel wide picture; the box stays 4
    // wide.
    GUI_ChangeImage(&img, path, 4, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(o));
    EXPECT_EQ(o->box.width, 4);
    Refresh();
    // The box takes the size of the new picture, going from 4 x 2 to 3 x 1. No refresh follows, so
    // the checks below see what this call itself did to the LCD.
    GUI_ReplaceImage(&img, "media/b.bmp", 0, 0);
    EXPECT_EQ(o->box.width, 3);
    EXPECT_EQ(o->box.height, 1);
    // The strips the smaller picture no longer covers are cleared at once.
    EXPECT_FALSE(LCD_PixelLit(0, 1));
    EXPECT_FALSE(LCD_PixelLit(3, 0));
    // This pixel lies inside both pictures and must not be cleared with the strips.
    EXPECT_TRUE(LCD_PixelLit(2, 0));
}

int rect_calls;
void rect_cb(guiObject_t *, const void *) { rect_calls++; }

TEST_F(GuiWidgets, RectFillOutlineAndCallback)
{
    const struct {
        enum LabelType style;
        u16 fill, outline;
        const char *row0, *row1;
    } cases[] = {
        {LABEL_FILL, 1, 1, "#####", "#####"},
        {LABEL_FILL, 0, 1, "#####", "#...#"},
        {LABEL_TRANSPARENT, 1, 1, "#####", "#...#"},  // cleared, then outlined
    };
    for (const auto &c : cases) {
        LCD_Clear(0);
        // Lights the inside of the middle row first, so the cases that expect "#...#" prove that
        // the inside is really cleared and not just left alone.
        LCD_FillRect(1, 1, 3, 1, 1);
        struct LabelDesc d = Style(c.style);
        d.fill_color = c.fill;
        d.outline_color = c.outline;
        guiRect_t r;
        // Reset for each case, so the check below means one call per rectangle drawn.
        rect_calls = 0;
        GUI_CreateRectCB(&r, 0, 0, 5, 3, &d, rect_cb, NULL);
        Refresh();
        EXPECT_EQ(LCD_Region(0, 0, 5, 2), std::string(c.row0) + "\n" + c.row1 + "\n") << int(c.style);
        EXPECT_EQ(rect_calls, 1);
        GUI_RemoveAllObjects();
    }
}

s32 identity_cb(s32 x, void *) { return x; }
// Supplies a single point: position 0 returns the x and y pair that data points to, and returning
// 0 for later positions ends the list.
u8 one_point_cb(s16 *x, s16 *y, u8 pos, void *data)
{
    if (pos > 0)
        return 0;
    *x = ((s16 *)data)[0];
    *y = ((s16 *)data)[1];
    return 1;
}

TEST_F(GuiWidgets, XYGraphCurveAxesAndPoints)
{
    Display.xygraph.fg_color = 1;
    guiXYGraph_t g;
    // Eleven pixels for -5..5 give one pixel per unit, so y = x is an exact diagonal: column i
    // stands for i - 5 and is lit in row 10 - i. The count of 11 rules out stray pixels.
    GUI_CreateXYGraph(&g, 0, 0, 11, 11, -5, -5, 5, 5, 0, 0, identity_cb, NULL, NULL, NULL);
    Refresh();
    for (int i = 0; i <= 10; i++)
        EXPECT_TRUE(LCD_PixelLit(i, 10 - i)) << i;
    EXPECT_EQ(LCD_CountLit(), 11);
    GUI_RemoveAllObjects();

    // Axes through zero.
    LCD_Clear(0);
    Display.xygraph.axis_color = 1;
    GUI_CreateXYGraph(&g, 0, 0, 11, 11, -5, -5, 5, 5, 0, 0, NULL, NULL, NULL, NULL);
    Refresh();
    EXPECT_EQ(LCD_CountLit(5, 0, 1, 11), 11);
    EXPECT_EQ(LCD_CountLit(0, 6, 11, 1), 11);
    // The axes share the pixel where they cross: 11 + 11 - 1 = 21.
    EXPECT_EQ(LCD_CountLit(), 21);
    GUI_RemoveAllObjects();

    // A point at a corner is clipped to the box.
    LCD_Clear(0);
    Display.xygraph.axis_color = 0;
    // With the curve and axes in colour 0, the point alone can light pixels.
    Display.xygraph.fg_color = 0;
    Display.xygraph.point_color = 1;
    s16 pt[2] = {-5, -5};
    GUI_CreateXYGraph(&g, 0, 0, 11, 11, -5, -5, 5, 5, 0, 0, identity_cb, one_point_cb, NULL, pt);
    Refresh();
    // The point sits at pixel (0, 10), so just the part inside the box remains: 4 columns by 3
    // rows. All 12 are lit although the curve runs through the same corner, so points have to be
    // drawn after it.
    EXPECT_EQ(LCD_CountLit(0, 8, 4, 3), 12);
    EXPECT_EQ(LCD_CountLit(), 12);
}

}  // namespace
