// On-screen keyboard: typing a model name with the navigation buttons, the
// cursor's wrap-around and remembered column, the number pad limit, the
// maximum-length tune, capitals, DEL, the result flag, and its drawing.
#include "gui_fixture.h"

namespace {

struct Done {
    int calls;
    guiObject_t *obj;
    void *data;
} done;
void done_cb(guiObject_t *obj, void *data)
{
    done.calls++;
    done.obj = obj;
    done.data = data;
    GUI_RemoveObj(obj);  // as the pages do: the keyboard goes, the page is back
}

unsigned page_events;
unsigned page_cb(u32, unsigned, void *)
{
    page_events++;
    return 1;
}

class GuiKeyboard : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        done = {};
        page_events = 0;
        memset(text, 0, sizeof(text));
        FILE *f = fopen("media/sound.ini", "w");
        fputs("[key_pressing]\nc1=10\n[max_len]\nb4=100\n", f);
        fclose(f);
    }
    guiObject_t *Open(enum KeyboardType type, const char *start, s32 max, s32 *flag = NULL)
    {
        strcpy(text, start);
        return GUI_CreateKeyboard(&kb, type, text, max, done_cb, flag);
    }
    void Keys(std::initializer_list<std::pair<int, int>> seq)
    {
        for (auto [button, times] : seq)
            for (int i = 0; i < times; i++)
                Click(button);
    }
    guiKeyboard_t kb;
    char text[24];
};

TEST_F(GuiKeyboard, TypingAModelName)
{
    guiLabel_t page_label;
    struct LabelDesc d = Style();
    GUI_CreateLabelBox(&page_label, 0, 0, 20, 7, &d, NULL, NULL, "AB");
    buttonAction_t page;
    BUTTON_RegisterCallback(&page, BUTTON_MASK_NAVIGATION,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY, page_cb, NULL);
    s32 result = 0;
    Open(KEYBOARD_ALPHA, "", 16, &result);
    Refresh();

    Keys({{BUT_DOWN, 2}, {BUT_ENTER, 1},                  // CAP on
          {BUT_RIGHT, 3}, {BUT_ENTER, 1},                 // C
          {BUT_LEFT, 3}, {BUT_ENTER, 1},                  // CAP off
          {BUT_UP, 2}, {BUT_RIGHT, 6}, {BUT_ENTER, 1},    // u
          {BUT_DOWN, 2}, {BUT_LEFT, 1}, {BUT_ENTER, 1},   // b (N, then B)
          {BUT_DOWN, 1}, {BUT_LEFT, 1}, {BUT_ENTER, 1},   // space (from DONE)
          {BUT_LEFT, 1}, {BUT_ENTER, 1},                  // to the symbols
          {BUT_UP, 3}, {BUT_LEFT, 3}, {BUT_ENTER, 1}});   // 3 (from 6)
    EXPECT_STREQ(text, "Cub 3");
    EXPECT_EQ(done.calls, 0);
    Keys({{BUT_UP, 1}, {BUT_ENTER, 1}});                  // wraps to the bottom row: DONE
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.obj, &kb.header);
    EXPECT_EQ(done.data, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(page_events, 0u);  // the keyboard took every key first

    // The page is drawn again in place of the keyboard.
    Refresh();
    EXPECT_EQ(LCD_CountLit(), 30);
    Click(BUT_EXIT);
    EXPECT_GT(page_events, 0u);  // and the keys are the page's again
    BUTTON_UnregisterCallback(&page);
}

TEST_F(GuiKeyboard, CursorWrapsAndRemembersItsColumn)
{
    Open(KEYBOARD_ALPHA, "", 16);
    Keys({{BUT_RIGHT, 9}});
    EXPECT_EQ(kb.lastchar, 'P');
    Keys({{BUT_RIGHT, 1}});
    EXPECT_EQ(kb.lastchar, 'Q');  // RIGHT from P wraps to Q
    Keys({{BUT_LEFT, 1}});
    EXPECT_EQ(kb.lastchar, 'P');
    Keys({{BUT_LEFT, 5}});
    EXPECT_EQ(kb.lastchar, 'T');
    Keys({{BUT_DOWN, 3}});
    EXPECT_EQ(kb.last_row, 3);
    EXPECT_EQ(kb.lastchar, 6);  // DONE: the column limited to the row
    Keys({{BUT_LEFT, 1}});
    EXPECT_EQ(kb.lastchar, ' ');
    Keys({{BUT_DOWN, 1}});       // wraps to row 0 at the remembered column
    EXPECT_EQ(kb.last_row, 0);
    EXPECT_EQ(kb.lastchar, 'T');
    Keys({{BUT_UP, 1}, {BUT_UP, 1}});
    EXPECT_EQ(kb.lastchar, 'V');  // row 2, column 4
}

TEST_F(GuiKeyboard, NumberPadRefusesValuesAboveItsMaximum)
{
    Open(KEYBOARD_NUM, "", 255);
    Keys({{BUT_RIGHT, 1}, {BUT_ENTER, 1},   // 2
          {BUT_DOWN, 1}, {BUT_ENTER, 1},    // 5
          {BUT_RIGHT, 1}, {BUT_ENTER, 1}}); // 6 would make 256
    EXPECT_STREQ(text, "25");
    Keys({{BUT_DOWN, 1}, {BUT_RIGHT, 1}, {BUT_ENTER, 1}});  // DEL
    EXPECT_STREQ(text, "2");
    Keys({{BUT_DOWN, 1}, {BUT_ENTER, 1}});  // row 3 "0", DONE: column 3 limited to DONE
    EXPECT_EQ(done.calls, 1);
    EXPECT_STREQ(text, "2");

    // Leading zeros vanish.
    done = {};
    Open(KEYBOARD_NUM, "0", 255);
    Keys({{BUT_UP, 1}, {BUT_ENTER, 1}});  // "0" key
    EXPECT_STREQ(text, "0");
    Keys({{BUT_UP, 3}, {BUT_ENTER, 1}});  // "1"
    EXPECT_STREQ(text, "1");
}

TEST_F(GuiKeyboard, FullTextPlaysTheMaxLengthTune)
{
    Open(KEYBOARD_ALPHA, "abc", 3);
    EXPECT_EQ(music.num_notes, 0);
    Click(BUT_ENTER);  // Q
    EXPECT_STREQ(text, "abc");
    ASSERT_EQ(music.num_notes, 1);
    EXPECT_EQ(music.notes[0].note, MUSIC_NoteIndex("b4"));
    Click(BUT_RIGHT);  // moving the cursor clicks
    EXPECT_EQ(music.notes[0].note, MUSIC_NoteIndex("c1"));
}

TEST_F(GuiKeyboard, CapitalsAndDelete)
{
    Open(KEYBOARD_ALPHA, "", 16);
    Click(BUT_ENTER);
    EXPECT_STREQ(text, "q");
    Keys({{BUT_DOWN, 2}, {BUT_ENTER, 1}, {BUT_UP, 2}, {BUT_ENTER, 1}});
    EXPECT_STREQ(text, "qQ");

    strcpy(text, "abcd");
    Keys({{BUT_DOWN, 2}, {BUT_LEFT, 1}});  // CAP, then wrap left to DEL
    EXPECT_EQ(kb.lastchar, 8);
    Click(BUT_ENTER);
    EXPECT_STREQ(text, "abc");  // short: one character
    Hold(BUT_ENTER);
    EXPECT_STREQ(text, "ab");
    Pass(520);
    EXPECT_STREQ(text, "");  // long: the whole text
    Release(BUT_ENTER);
    Click(BUT_ENTER);
    EXPECT_STREQ(text, "");  // nothing left to delete
}

TEST_F(GuiKeyboard, DeleteRemovesAWholeCharacter)
{
    Open(KEYBOARD_ALPHA, "a\xc3\xa9", 16);  // "a" and e-acute
    Keys({{BUT_DOWN, 2}, {BUT_LEFT, 1}, {BUT_ENTER, 1}});
    EXPECT_STREQ(text, "a");
}

TEST_F(GuiKeyboard, ResultFlag)
{
    const struct {
        s32 start;
        int key;
        s32 expect;
    } cases[] = {
        {0, BUT_ENTER, 1},
        {-1, BUT_ENTER, 1},
        {5, BUT_ENTER, 5},  // a positive value stays on DONE
        {5, BUT_EXIT, 0},
        {0, BUT_EXIT, 0},
    };
    for (const auto &c : cases) {
        done = {};
        s32 flag = c.start;
        Open(KEYBOARD_NUM, "", 99, &flag);
        if (c.key == BUT_ENTER)
            Keys({{BUT_UP, 1}, {BUT_RIGHT, 1}});  // DONE
        Click(c.key);
        EXPECT_EQ(done.calls, 1) << c.start;
        EXPECT_EQ(flag, c.expect) << c.start << " " << c.key;
        EXPECT_TRUE(GUI_IsEmpty());
    }
}

TEST_F(GuiKeyboard, SwitchingLayouts)
{
    Open(KEYBOARD_ALPHA, "", 16);
    Keys({{BUT_UP, 1}});  // row 3, column 0: the switch key
    EXPECT_EQ(kb.lastchar, 1);
    Click(BUT_ENTER);
    EXPECT_EQ(kb.type, KEYBOARD_SPECIAL);
    EXPECT_EQ(kb.lastchar, 2);  // the switch key of the new layout
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&kb.header));
    Keys({{BUT_DOWN, 2}, {BUT_RIGHT, 1}, {BUT_ENTER, 1}});  // row 1: "-" then "/"
    EXPECT_STREQ(text, "/");
    Keys({{BUT_UP, 2}, {BUT_LEFT, 1}, {BUT_ENTER, 1}});  // bottom row, then "ABC"
    EXPECT_EQ(kb.type, KEYBOARD_ALPHA);
    EXPECT_EQ(kb.lastchar, 1);
}

TEST_F(GuiKeyboard, DrawingTheKeysAndTheTextLine)
{
    Open(KEYBOARD_ALPHA, "ab", 16);
    Refresh();
    // Q is highlighted: filled key (9, 14, 10 x 11) with its label cut out.
    EXPECT_EQ(LCD_Region(9, 14, 11, 11), Art({
        ".########..",
        "##########.",
        "##########.",
        "###...####.",
        "###...####.",
        "###...####.",
        "###...####.",
        "###...####.",
        "##########.",
        "##########.",
        ".########..",
    }));
    // W next to it is an outline with its label lit.
    EXPECT_EQ(LCD_Region(20, 14, 11, 11), Art({
        ".########..",
        "#........#.",
        "#........#.",
        "#..###...#.",
        "#..###...#.",
        "#..###...#.",
        "#..###...#.",
        "#..###...#.",
        "#........#.",
        "#........#.",
        ".########..",
    }));
    // The text line: rounded outline from (1, 1), text from x 3.
    EXPECT_EQ(LCD_Region(0, 0, 12, 13), Art({
        "............",
        "..##########",
        ".#..........",
        ".#..........",
        ".#.###.###..",
        ".#.###.###..",
        ".#.###.###..",
        ".#.###.###..",
        ".#.###.###..",
        ".#..........",
        ".#..........",
        "..##########",
        "............",
    }));
    // Moving the cursor redraws just the two keys.
    LCD_DrawPixelXY(127, 63, 1);
    Click(BUT_RIGHT);
    EXPECT_EQ(LCD_Region(9, 14, 11, 11), LCD_Region(31, 14, 11, 11));  // Q now looks like E
    EXPECT_TRUE(LCD_PixelLit(21, 16));   // W is highlighted now
    EXPECT_FALSE(LCD_PixelLit(23, 17));  // with its label cut out
    EXPECT_TRUE(LCD_PixelLit(127, 63));
}

}  // namespace
