// Value selectors: the stepping rule, stepping with LEFT/RIGHT (short press
// and held) through the button layer on the virtual clock, ENTER, and the
// three looks (arrows, box, plain text).
#include "gui_fixture.h"

namespace {

TEST(TextSelectHelper, StepsLimitsAndRounding)
{
    const struct {
        s32 value, min, max;
        s8 dir;
        u32 shortstep, longstep;
        s32 expect;
        u8 changed;
    } cases[] = {
        {98, 0, 100, 1, 5, 10, 100, 1},    // 103 limited to max
        {7, 0, 100, 1, 5, 10, 10, 1},      // 12 rounded to a multiple of 5
        {0, 0, 100, -1, 1, 10, 0, 0},      // at min: no step, no change
        {100, 0, 100, 1, 1, 10, 100, 0},   // at max
        {50, 0, 100, 2, 1, 10, 60, 1},     // long step up
        {50, 0, 100, -2, 1, 10, 40, 1},    // long step down
        {5, 0, 100, -2, 1, 10, 0, 1},      // long step limited to min
        {42, 0, 100, 0, 1, 10, 42, 0},     // dir 0 only reads
        // The grid is the same on both sides of zero.
        {7, -100, 100, 1, 5, 10, 10, 1},
        {-7, -100, 100, -1, 5, 10, -10, 1},
        {8, -100, 100, -1, 5, 10, 5, 1},   // 3 -> 5
        {-8, -100, 100, 1, 5, 10, -5, 1},  // -3 -> -5
        {3, -100, 100, 0, 2, 10, 4, 1},    // a half rounds away from zero
        {-3, -100, 100, 0, 2, 10, -4, 1},
        {-1, -100, 100, 0, 4, 10, 0, 1},
        // Rounding up never leaves the range.
        {253, 0, 255, 1, 2, 10, 255, 1},
    };
    for (const auto &c : cases) {
        u8 changed = 99;
        s32 got = GUI_TextSelectHelper(c.value, c.min, c.max, c.dir, c.shortstep, c.longstep, &changed);
        EXPECT_EQ(got, c.expect) << c.value << " dir " << int(c.dir) << " step " << c.shortstep;
        EXPECT_EQ(changed, c.changed) << c.value << " dir " << int(c.dir);
    }
    EXPECT_EQ(GUI_TextSelectHelper(5, 0, 10, 1, 1, 5, NULL), 6);
}

std::vector<int> steps;
int selects;
const char *value_cb(guiObject_t *, int dir, void *)
{
    if (dir)
        steps.push_back(dir);
    return "A";
}
void select_cb(guiObject_t *, void *) { selects++; }

class GuiTextSel : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        steps.clear();
        selects = 0;
    }
    guiTextSelect_t ts;
};

TEST_F(GuiTextSel, ShortPressStepsOnceOnRelease)
{
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateTextSelectPlate(&ts, 0, 0, 40, 9, &d, NULL, value_cb, NULL);
    GUI_SetSelected(o);
    Hold(BUT_RIGHT);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(ts.state, 2);
    Pass(40);
    Release(BUT_RIGHT);
    EXPECT_EQ(steps, std::vector<int>({1}));
    EXPECT_EQ(ts.state, 0);
    Click(BUT_LEFT);
    EXPECT_EQ(steps, std::vector<int>({1, -1}));
}

TEST_F(GuiTextSel, HoldingStepsBigAndTheReleaseAddsNothing)
{
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateTextSelectPlate(&ts, 0, 0, 40, 9, &d, NULL, value_cb, NULL);
    GUI_SetSelected(o);
    Hold(BUT_RIGHT);
    Pass(990);  // one second in all: long presses at 510, 610 ... 910 ms
    Release(BUT_RIGHT);
    EXPECT_EQ(steps, std::vector<int>(5, 2));
    EXPECT_EQ(ts.state, 0);

    steps.clear();
    Hold(BUT_LEFT);
    Pass(590);
    Release(BUT_LEFT);
    EXPECT_EQ(steps, std::vector<int>({-2}));
}

TEST_F(GuiTextSel, SteppingDisabledIgnoresLeftRight)
{
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateTextSelectPlate(&ts, 0, 0, 40, 9, &d, NULL, value_cb, NULL);
    GUI_SetSelected(o);
    Refresh();
    GUI_TextSelectEnable(&ts, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(o));
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(o));
    Click(BUT_RIGHT);
    Click(BUT_LEFT);
    EXPECT_TRUE(steps.empty());
}

TEST_F(GuiTextSel, EnterCallsTheSelectCallbackOnRelease)
{
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateTextSelectPlate(&ts, 0, 0, 40, 9, &d, select_cb, value_cb, NULL);
    GUI_SetSelected(o);
    Hold(BUT_ENTER);
    EXPECT_EQ(selects, 0);
    EXPECT_EQ(ts.state, 4);
    Release(BUT_ENTER);
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(steps.empty());

    // Without ENTER enabled the press is ignored.
    GUI_TextSelectEnablePress(&ts, 0);
    Click(BUT_ENTER);
    EXPECT_EQ(selects, 1);
}

TEST_F(GuiTextSel, ArrowsAroundTheText)
{
    struct LabelDesc d = Style(LABEL_BOX);
    GUI_CreateTextSelectPlate(&ts, 0, 0, 20, 9, &d, NULL, value_cb, NULL);
    // No ENTER: plain centred text.
    EXPECT_EQ(ts.desc.style, LABEL_NO_BOX);
    EXPECT_EQ(ts.desc.align, ALIGN_CENTER);
    Refresh();
    EXPECT_EQ(LCD_Region(0, 0, 20, 9), Art({
        "....................",
        "....................",
        "..#......###.....#..",
        ".#.......###......#.",
        "#........###.......#",
        ".#.......###......#.",
        "..#......###.....#..",
        "....................",
        "....................",
    }));
}

TEST_F(GuiTextSel, LooksWithSteppingDisabled)
{
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateTextSelectPlate(&ts, 0, 0, 20, 9, &d, select_cb, value_cb, NULL);
    EXPECT_EQ(ts.desc.style, LABEL_BOX);
    GUI_TextSelectEnable(&ts, 0);
    Refresh();
    // ENTER active: a box (3..16) and no arrows.
    EXPECT_FALSE(LCD_PixelLit(0, 4));
    EXPECT_FALSE(LCD_PixelLit(19, 4));
    EXPECT_TRUE(LCD_PixelLit(3, 4));
    EXPECT_TRUE(LCD_PixelLit(16, 4));
    EXPECT_TRUE(LCD_PixelLit(9, 0));
    EXPECT_FALSE(LCD_PixelLit(3, 0));  // rounded corner

    // Neither stepping nor ENTER: only the centred text.
    GUI_TextSelectEnablePress(&ts, 0);
    Refresh();
    EXPECT_EQ(LCD_CountLit(), 15);
    EXPECT_EQ(LCD_CountLit(9, 2, 3, 5), 15);

    // Selected: the text area is inverted.
    GUI_SetSelected(o);
    Refresh();
    EXPECT_TRUE(LCD_PixelLit(3, 0));
    EXPECT_FALSE(LCD_PixelLit(9, 2));
    EXPECT_FALSE(LCD_PixelLit(2, 0));
}

}  // namespace
