// GUI object core: selection order, button routing, dirty and transparent
// redraw, hiding and removal. Buttons go through the button layer on the
// virtual clock; what is drawn is read back from the emulated LCD.
#include "gui_fixture.h"

namespace {

std::vector<guiObject_t *> notified;
void notify_cb(guiObject_t *obj) { notified.push_back(obj); }

struct PressLog {
    guiObject_t *obj;
    s8 type;
};
std::vector<PressLog> presses;
void press_cb(guiObject_t *obj, s8 press_type, const void *) { presses.push_back({obj, press_type}); }

int draws[8];
const char *count_cb(guiObject_t *, const void *data)
{
    draws[(intptr_t)data]++;
    return "AB";
}

class GuiCore : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        notified.clear();
        presses.clear();
        for (int &d : draws)
            d = 0;
    }
    guiLabel_t lbl[6];
};

TEST_F(GuiCore, UpDownSkipUnselectableAndHiddenAndWrap)
{
    struct LabelDesc d = Style();
    guiObject_t *a = GUI_CreateLabelBox(&lbl[0], 0, 0, 20, 7, &d, NULL, press_cb, "A");
    GUI_CreateLabelBox(&lbl[1], 0, 8, 20, 7, &d, NULL, NULL, "B");  // not selectable
    guiObject_t *c = GUI_CreateLabelBox(&lbl[2], 0, 16, 20, 7, &d, NULL, press_cb, "C");
    guiObject_t *dd = GUI_CreateLabelBox(&lbl[3], 0, 24, 20, 7, &d, NULL, press_cb, "D");
    guiObject_t *e = GUI_CreateLabelBox(&lbl[4], 0, 32, 20, 7, &d, NULL, press_cb, "E");
    GUI_SetHidden(c, 1);
    GUI_SelectionNotify(notify_cb);

    const struct {
        int button;
        guiObject_t *expect;
    } steps[] = {
        {BUT_DOWN, a},   // nothing selected: the first selectable, visible one
        {BUT_DOWN, dd},  // B is not selectable, C is hidden
        {BUT_DOWN, e},
        {BUT_DOWN, a},   // wraps to the first
        {BUT_UP, e},     // and back to the last
        {BUT_UP, dd},
        {BUT_UP, a},
    };
    for (const auto &s : steps) {
        Click(s.button);
        EXPECT_EQ(GUI_GetSelected(), s.expect);
    }
    std::vector<guiObject_t *> expect_notes;
    for (const auto &s : steps)
        expect_notes.push_back(s.expect);
    EXPECT_EQ(notified, expect_notes);
}

TEST_F(GuiCore, SelectionMovesOnReleaseAndOnEveryRepeat)
{
    struct LabelDesc d = Style();
    guiObject_t *objs[4];
    for (int i = 0; i < 4; i++)
        objs[i] = GUI_CreateLabelBox(&lbl[i], 0, i * 8, 20, 7, &d, NULL, press_cb, "X");
    GUI_SetSelected(objs[0]);
    Hold(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), objs[0]);  // the press alone does not move
    Pass(520);                              // first long press after 500 ms
    EXPECT_EQ(GUI_GetSelected(), objs[1]);
    Pass(100);                              // one repeat
    EXPECT_EQ(GUI_GetSelected(), objs[2]);
    Release(BUT_DOWN);                      // and the release moves once more
    EXPECT_EQ(GUI_GetSelected(), objs[3]);
}

unsigned page_events;
unsigned page_cb(u32, unsigned, void *)
{
    page_events++;
    return 1;
}

TEST_F(GuiCore, ExitGoesToThePageOnlyWithoutSelection)
{
    buttonAction_t page;
    page_events = 0;
    BUTTON_RegisterCallback(&page, BUTTON_BIT(BUT_EXIT), BUTTON_PRESS | BUTTON_RELEASE, page_cb, NULL);
    struct LabelDesc d = Style();
    guiObject_t *a = GUI_CreateLabelBox(&lbl[0], 0, 0, 20, 7, &d, NULL, press_cb, "A");
    GUI_SelectionNotify(notify_cb);

    Click(BUT_EXIT);  // nothing selected, no modal object: the page sees it
    EXPECT_EQ(page_events, 2u);

    GUI_SetSelected(a);
    notified.clear();
    page_events = 0;
    Click(BUT_EXIT);  // consumed; the release clears the selection
    EXPECT_EQ(page_events, 0u);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], nullptr);
    BUTTON_UnregisterCallback(&page);
}

TEST_F(GuiCore, EnterPressesTheSelectedLabelWithPressTypes)
{
    struct LabelDesc d = Style();
    guiObject_t *a = GUI_CreateLabelBox(&lbl[0], 0, 0, 20, 7, &d, NULL, press_cb, "A");
    GUI_CreateLabelBox(&lbl[1], 0, 8, 20, 7, &d, NULL, press_cb, "B");
    GUI_SetSelected(a);

    Hold(BUT_ENTER);
    EXPECT_EQ(objTOUCHED, a);
    Pass(620);  // long press and one repeat
    Release(BUT_ENTER);
    EXPECT_EQ(objTOUCHED, nullptr);
    ASSERT_EQ(presses.size(), 4u);
    const s8 expect[] = {0, 1, 1, -1};
    for (size_t i = 0; i < presses.size(); i++) {
        EXPECT_EQ(presses[i].obj, a);
        EXPECT_EQ(presses[i].type, expect[i]) << i;
    }
    // LEFT and RIGHT mean nothing to a label.
    presses.clear();
    Click(BUT_RIGHT);
    EXPECT_TRUE(presses.empty());
}

TEST_F(GuiCore, RefreshDrawsOnlyDirtyObjects)
{
    struct LabelDesc d = Style();
    guiObject_t *a = GUI_CreateLabelBox(&lbl[0], 0, 0, 0, 0, &d, count_cb, NULL, (void *)0);
    GUI_CreateLabelBox(&lbl[1], 0, 10, 0, 0, &d, count_cb, NULL, (void *)1);
    Refresh();
    EXPECT_EQ(draws[0], 1);
    EXPECT_EQ(draws[1], 1);
    Refresh();
    EXPECT_EQ(draws[0], 1);
    EXPECT_EQ(draws[1], 1);

    // A stray pixel elsewhere survives a partial refresh.
    LCD_DrawPixelXY(100, 50, 1);
    GUI_Redraw(a);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(a));
    Refresh();
    EXPECT_EQ(draws[0], 2);
    EXPECT_EQ(draws[1], 1);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(a));
    EXPECT_TRUE(LCD_PixelLit(100, 50));

    // Removing an object redraws the whole screen.
    GUI_RemoveObj(a);
    Refresh();
    EXPECT_FALSE(LCD_PixelLit(100, 50));
    EXPECT_FALSE(LCD_PixelLit(1, 0));  // the removed label's text is gone
    EXPECT_TRUE(LCD_PixelLit(1, 10));  // the other one is drawn again
    EXPECT_EQ(draws[0], 2);
    EXPECT_EQ(draws[1], 2);
}

TEST_F(GuiCore, HidingClearsTheBoxAndShowingDrawsIt)
{
    struct LabelDesc d = Style();
    guiObject_t *a = GUI_CreateLabelBox(&lbl[0], 2, 1, 10, 7, &d, NULL, NULL, "AB");
    Refresh();
    const std::string shown = Art({
        "............",
        "............",
        "....###.###.",
        "....###.###.",
        "....###.###.",
        "....###.###.",
        "....###.###.",
        "............",
    });
    EXPECT_EQ(LCD_Region(0, 0, 12, 8), shown);
    GUI_SetHidden(a, 1);
    GUI_SetHidden(a, 1);  // no change: stays as it is
    Refresh();
    EXPECT_EQ(LCD_CountLit(), 0);
    GUI_SetHidden(a, 0);
    Refresh();
    EXPECT_EQ(LCD_Region(0, 0, 12, 8), shown);
}

TEST_F(GuiCore, TransparentObjectIsDrawnOverAClearedBox)
{
    guiButton_t but;
    guiObject_t *b = GUI_CreateButton(&but, 10, 10, BUTTON_RIRA10, NULL, NULL, "A");
    EXPECT_TRUE(b->flags & OBJF_TRANSPARENT);
    Refresh();
    // The rounded plate leaves its corner pixels alone; a stale pixel there
    // is only removed because the box is cleared first.
    EXPECT_FALSE(LCD_PixelLit(10, 10));
    LCD_DrawPixelXY(10, 10, 1);
    GUI_Redraw(b);
    Refresh();
    EXPECT_FALSE(LCD_PixelLit(10, 10));

    // An opaque label keeps what is outside its own painting.
    guiLabel_t l;
    struct LabelDesc d = Style();
    guiObject_t *o = GUI_CreateLabelBox(&l, 60, 10, 20, 7, &d, NULL, NULL, "A");
    EXPECT_FALSE(o->flags & OBJF_TRANSPARENT);
}

TEST_F(GuiCore, RemovingTheSelectedObjectClearsSelectionSilently)
{
    struct LabelDesc d = Style();
    guiObject_t *a = GUI_CreateLabelBox(&lbl[0], 0, 0, 20, 7, &d, NULL, press_cb, "A");
    guiObject_t *b = GUI_CreateLabelBox(&lbl[1], 0, 8, 20, 7, &d, NULL, press_cb, "B");
    GUI_SetSelected(a);
    GUI_SelectionNotify(notify_cb);
    GUI_RemoveObj(a);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_TRUE(notified.empty());
    EXPECT_FALSE(a->flags & OBJF_CONNECTED);
    EXPECT_EQ(objHEAD, b);
    // Making the selected object unselectable also drops the selection.
    GUI_SetSelected(b);
    GUI_SetSelectable(b, 0);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    GUI_RemoveAllObjects();
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
}

TEST_F(GuiCore, RemoveHierObjectsCutsTheTail)
{
    struct LabelDesc d = Style();
    guiObject_t *o[4];
    for (int i = 0; i < 4; i++)
        o[i] = GUI_CreateLabelBox(&lbl[i], 0, i * 8, 20, 7, &d, NULL, NULL, "X");
    guiLabel_t stranger = {};
    GUI_RemoveHierObjects(&stranger.header);  // not in the list: nothing happens
    EXPECT_EQ(o[3]->flags & OBJF_CONNECTED, OBJF_CONNECTED);
    GUI_RemoveHierObjects(o[2]);
    EXPECT_EQ(o[1]->next, nullptr);
    EXPECT_FALSE(o[2]->flags & OBJF_CONNECTED);
    EXPECT_FALSE(o[3]->flags & OBJF_CONNECTED);
    EXPECT_EQ(FullRedraw, REDRAW_IF_NOT_MODAL);
    GUI_RemoveHierObjects(o[0]);
    EXPECT_TRUE(GUI_IsEmpty());
}

const char *input_cb(guiObject_t *, int src, int value, void *data)
{
    int *got = (int *)data;
    got[0] = src;
    got[1] = value;
    return "";
}
const char *value_cb(guiObject_t *, int, void *) { return "V"; }

TEST_F(GuiCore, InputMovesReachTheSelectedSourceSelector)
{
    int got[2] = {-1, -1};
    guiTextSelect_t ts;
    struct LabelDesc d = Style();
    guiObject_t *t = GUI_CreateTextSourcePlate(&ts, 0, 0, 40, 7, &d, NULL, value_cb, input_cb, got);
    Refresh();
    GUI_HandleInput(3, -5000);  // not selected: ignored
    EXPECT_EQ(got[0], -1);
    GUI_SetSelected(t);
    Refresh();
    GUI_HandleInput(3, -5000);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[1], -5000);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(t));
}

TEST_F(GuiCore, ModalObjectIsTheFirstVisibleModalOne)
{
    struct LabelDesc d = Style();
    GUI_CreateLabelBox(&lbl[0], 0, 0, 20, 7, &d, NULL, NULL, "A");
    EXPECT_EQ(GUI_IsModal(), nullptr);
    guiKeyboard_t kb;
    char text[8] = "";
    guiObject_t *k = GUI_CreateKeyboard(&kb, KEYBOARD_ALPHA, text, 7, NULL, NULL);
    EXPECT_EQ(GUI_IsModal(), k);
    GUI_SetHidden(k, 1);
    EXPECT_EQ(GUI_IsModal(), nullptr);
    GUI_RemoveObj(k);
}

}  // namespace
