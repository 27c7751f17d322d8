// Dialogs: answers from ENTER, EXIT and the selection, capture of the keys,
// drawing of the frame and the text, restoring the page underneath.
#include "gui_fixture.h"

namespace {

struct Answer {
    int calls;
    u8 state;
    void *data;
} answer;
void answer_cb(u8 state, void *data)
{
    answer.calls++;
    answer.state = state;
    answer.data = data;
}

int page_presses;
void page_press_cb(guiObject_t *, s8, const void *) { page_presses++; }

class GuiDialog : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        answer = {};
        page_presses = 0;
        struct LabelDesc d = Style();
        GUI_CreateLabelBox(&l0, 0, 0, 12, 7, &d, NULL, page_press_cb, "AB");
        GUI_CreateLabelBox(&l1, 0, 57, 12, 7, &d, NULL, page_press_cb, "AB");
        GUI_SetSelected(&l1.header);
        Refresh();
    }
    guiObject_t *Open(enum DialogType type, const char *text = "Hi")
    {
        return GUI_CreateDialog(&dlg, 14, 10, 100, 44, "Title", NULL, answer_cb, type, (void *)text);
    }
    guiLabel_t l0, l1;
    guiDialog_t dlg;
};

TEST_F(GuiDialog, OkCancelAnswers)
{
    const struct {
        std::vector<int> keys;
        u8 state;
    } cases[] = {
        {{BUT_ENTER}, 0},           // opens with Cancel selected
        {{BUT_DOWN, BUT_ENTER}, 1},  // DOWN selects Ok
        {{BUT_UP, BUT_ENTER}, 1},
        {{BUT_EXIT}, 0},
        {{BUT_DOWN, BUT_EXIT}, 0},  // EXIT always means Cancel
        {{BUT_DOWN, BUT_DOWN, BUT_ENTER}, 0},
    };
    for (const auto &c : cases) {
        answer = {};
        Open(dtOkCancel);
        EXPECT_EQ(GUI_GetSelected(), &dlg.but2.header);
        EXPECT_EQ(GUI_IsModal(), &dlg.header);
        for (int k : c.keys)
            Click(k);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.state, c.state);
        EXPECT_EQ(answer.data, nullptr);  // the data was the message text
        EXPECT_EQ(objDIALOG, nullptr);
        EXPECT_FALSE(dlg.header.flags & OBJF_CONNECTED);
        EXPECT_FALSE(dlg.but1.header.flags & OBJF_CONNECTED);
        // The selection from before the dialog is back.
        EXPECT_EQ(GUI_GetSelected(), &l1.header);
    }
    EXPECT_EQ(page_presses, 0);
}

TEST_F(GuiDialog, OneButtonDialogs)
{
    Open(dtOk);
    EXPECT_EQ(dlg.but1.header.box.x, 14 + (100 - 37) / 2);
    EXPECT_EQ(dlg.but1.header.box.y, 10 + 44 - 15 - 3);
    Click(BUT_EXIT);
    EXPECT_EQ(answer.state, 1);  // EXIT presses the only button
    Open(dtCancel);
    answer = {};
    Click(BUT_EXIT);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.state, 0);
}

TEST_F(GuiDialog, KeysStayInsideTheDialog)
{
    Open(dtOkCancel);
    for (int i = 0; i < 5; i++) {
        Click(i % 2 ? BUT_UP : BUT_DOWN);
        guiObject_t *s = GUI_GetSelected();
        EXPECT_TRUE(s == &dlg.but1.header || s == &dlg.but2.header);
    }
    Click(BUT_LEFT);
    Click(BUT_RIGHT);
    EXPECT_EQ(answer.calls, 0);
    EXPECT_EQ(page_presses, 0);
    EXPECT_NE(objDIALOG, nullptr);
}

unsigned framework_events;
unsigned framework_cb(u32, unsigned, void *)
{
    framework_events++;
    return 0;
}

TEST_F(GuiDialog, DialogWithoutButtonsIgnoresEnterAndExit)
{
    buttonAction_t fw;
    framework_events = 0;
    BUTTON_RegisterCallback(&fw, BUTTON_MASK_NAVIGATION, BUTTON_PRESS | BUTTON_RELEASE, framework_cb, NULL);
    Open(dtNone);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    Click(BUT_ENTER);
    Click(BUT_EXIT);
    EXPECT_NE(objDIALOG, nullptr);
    EXPECT_EQ(answer.calls, 0);
    EXPECT_EQ(page_presses, 0);
    EXPECT_EQ(framework_events, 0u);
    GUI_RemoveObj(&dlg.header);  // its page closes it
    EXPECT_EQ(objDIALOG, nullptr);
    Click(BUT_EXIT);  // the modal handler is gone: the page sees EXIT again
    EXPECT_EQ(framework_events, 1u);  // the press (it did not accept it)
    BUTTON_UnregisterCallback(&fw);
}

TEST_F(GuiDialog, FrameAndTextAndThePageRestored)
{
    const std::string page_top = LCD_Region(0, 0, 14, 8);
    EXPECT_GT(LCD_CountLit(0, 0, 14, 8), 0);
    Open(dtOk);
    Refresh();
    // Two rounded outlines, the box and the box shrunk by one.
    EXPECT_FALSE(LCD_PixelLit(14, 10));
    EXPECT_TRUE(LCD_PixelLit(20, 10));
    EXPECT_TRUE(LCD_PixelLit(20, 11));
    EXPECT_FALSE(LCD_PixelLit(20, 12));
    EXPECT_TRUE(LCD_PixelLit(14, 30));
    EXPECT_TRUE(LCD_PixelLit(15, 30));
    // "Hi" at x + 10, centred above the buttons: 10 + (44 - 5 - 15) / 2.
    EXPECT_EQ(LCD_Region(23, 21, 10, 7), Art({
        "..........",
        ".###.###..",
        ".###.###..",
        ".###.###..",
        ".###.###..",
        ".###.###..",
        "..........",
    }));
    EXPECT_EQ(LCD_Region(0, 0, 14, 8), page_top);  // the page outside stays

    // Removing a page object under the dialog only refreshes the dialog.
    LCD_DrawPixelXY(127, 0, 1);
    GUI_RemoveObj(&l0.header);
    Refresh();
    EXPECT_TRUE(LCD_PixelLit(127, 0));
    EXPECT_EQ(LCD_Region(0, 0, 14, 8), page_top);

    Click(BUT_ENTER);
    Refresh();
    EXPECT_FALSE(LCD_PixelLit(20, 10));  // dialog gone
    EXPECT_FALSE(LCD_PixelLit(127, 0));
    EXPECT_EQ(LCD_CountLit(0, 0, 14, 8), 0);  // removed label not drawn again
    EXPECT_GT(LCD_CountLit(0, 57, 14, 7), 0);  // remaining page label redrawn
}

const char *msg_text;
const char *msg_cb(guiObject_t *, void *) { return msg_text; }

TEST_F(GuiDialog, LaterTextsClearOnlyThePreviousTextArea)
{
    msg_text = "AAAA";
    int token = 0;
    GUI_CreateDialog(&dlg, 14, 10, 100, 44, "Title", msg_cb, answer_cb, dtNone, &token);
    Refresh();
    EXPECT_EQ(LCD_CountLit(24, 22, 16, 5), 4 * 15);
    LCD_DrawPixelXY(60, 30, 1);  // inside the frame, away from the text

    msg_text = "AAAAAA";
    GUI_Redraw(&dlg);
    Refresh();
    EXPECT_EQ(LCD_CountLit(24, 22, 24, 5), 6 * 15);
    msg_text = "A";
    GUI_Redraw(&dlg);
    Refresh();
    EXPECT_EQ(LCD_CountLit(24, 22, 30, 5), 15);
    EXPECT_TRUE(LCD_PixelLit(60, 30));  // the frame was not redrawn
    EXPECT_TRUE(LCD_PixelLit(20, 10));
    DialogClose(&dlg.header, 1);
    EXPECT_EQ(answer.data, &token);  // with a text callback the data is passed on
}

void removing_answer_cb(u8 state, void *data)
{
    answer_cb(state, data);
    GUI_RemoveObj((guiObject_t *)data);
}

TEST_F(GuiDialog, SelectionNotRestoredToAnObjectTheAnswerRemoved)
{
    GUI_CreateDialog(&dlg, 14, 10, 100, 44, "T", msg_cb, removing_answer_cb, dtOk, &l1.header);
    msg_text = "Gone";
    Click(BUT_ENTER);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(l1.header.flags & OBJF_CONNECTED);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
}

struct guiDialog second;
void chain_cb(u8 state, void *data)
{
    answer_cb(state, data);
    GUI_CreateDialog(&second, 14, 10, 100, 44, "T", NULL, answer_cb, dtOk, (void *)"Next");
}

TEST_F(GuiDialog, ADialogOpenedByTheAnswerKeepsTheOldSelection)
{
    GUI_CreateDialog(&dlg, 14, 10, 100, 44, "T", NULL, chain_cb, dtOk, (void *)"First");
    Click(BUT_ENTER);
    EXPECT_EQ(objDIALOG, &second);
    EXPECT_EQ(GUI_GetSelected(), &second.but1.header);  // not the page label
    Click(BUT_ENTER);
    EXPECT_EQ(objDIALOG, nullptr);
    EXPECT_EQ(GUI_GetSelected(), &l1.header);
    EXPECT_EQ(answer.calls, 2);
}

struct guiDialog smaller;
void open_smaller_cb(u8 state, void *data)
{
    answer_cb(state, data);
    GUI_CreateDialog(&smaller, 30, 20, 60, 30, "T", NULL, answer_cb, dtNone, (void *)"B");
}

// A box that closes while another one opens before the next refresh (the
// answer opens it, or a later check does in the same tick): the page is
// drawn again in full, so no trace of the first frame is left around the
// smaller second one.
TEST_F(GuiDialog, ClosedDialogLeavesNoFrameAroundTheNextOne)
{
    for (int opened_by_answer = 0; opened_by_answer < 2; opened_by_answer++) {
        SCOPED_TRACE(opened_by_answer ? "opened by the answer" : "opened before the refresh");
        GUI_CreateDialog(&dlg, 14, 10, 100, 44, "T", NULL,
                         opened_by_answer ? open_smaller_cb : answer_cb, dtOk, (void *)"A");
        Refresh();
        EXPECT_TRUE(LCD_PixelLit(20, 10));  // the first frame
        DialogClose(&dlg.header, 1);
        if (!opened_by_answer)
            GUI_CreateDialog(&smaller, 30, 20, 60, 30, "T", NULL, answer_cb, dtNone, (void *)"B");
        Refresh();
        EXPECT_TRUE(LCD_PixelLit(40, 20));     // the second frame
        EXPECT_FALSE(LCD_PixelLit(20, 10));    // the first frame's top edge is gone
        EXPECT_FALSE(LCD_PixelLit(14, 30));    // and its left edge
        EXPECT_EQ(LCD_CountLit(14, 10, 16, 44), 0);
        EXPECT_GT(LCD_CountLit(0, 57, 14, 7), 0);  // the page label is drawn again
        DialogClose(&smaller.header, 0);
        Refresh();
    }
}

}  // namespace
