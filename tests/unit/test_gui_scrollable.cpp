// Scrollable lists: rows built on demand, scrolling at the edges in both
// directions, leaving and wrapping, lists without selectable rows, the
// scroll bar, row offsets, and themes with tiny or missing row heights.
#include "gui_fixture.h"

namespace {

// A page with an optional selectable label above a list of labels, one or
// two per row, stored per column in arrays indexed by the window row.
struct ListPage {
    guiLabel_t before;
    guiScrollable_t list;
    guiLabel_t col[2][SCROLLABLE_MAX_ROWS];
    int absrow[SCROLLABLE_MAX_ROWS];
    int cols;
    int selectable;
    int row_h;
    int max_relrow;
    int builds;
};
ListPage P;

void press_cb(guiObject_t *, s8, const void *) {}

int row_cb(int absrow, int relrow, int y, void *)
{
    P.builds++;
    if (relrow > P.max_relrow)
        P.max_relrow = relrow;
    if (relrow >= SCROLLABLE_MAX_ROWS) {
        ADD_FAILURE() << "row " << relrow << " beyond the page's storage";
        return 0;
    }
    P.absrow[relrow] = absrow;
    struct LabelDesc d = Style();
    for (int c = 0; c < P.cols; c++)
        GUI_CreateLabelBox(&P.col[c][relrow], c * 40, y, 38, P.row_h, &d, NULL,
                           P.selectable ? press_cb : NULL, "R");
    return 0;
}

guiObject_t *getobj_cb(int relrow, int col, void *)
{
    return &P.col[col][relrow].header;
}

// List row and column of the selected object; (-1, -1) if it is no row
// object.
std::pair<int, int> Sel()
{
    guiObject_t *s = GUI_GetSelected();
    for (int c = 0; c < 2; c++)
        for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
            if (s == &P.col[c][r].header && (s->flags & OBJF_CONNECTED))
                return {P.absrow[r], c};
    return {-1, -1};
}

class GuiScrollable : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        memset(&P, 0, sizeof(P));
        P.max_relrow = -1;
    }
    guiObject_t *Build(int y, int height, int row_h, int items, int cols, int selectable, bool before)
    {
        P.cols = cols;
        P.selectable = selectable;
        P.row_h = row_h ? row_h : 1;
        if (before) {
            struct LabelDesc d = Style();
            GUI_CreateLabelBox(&P.before, 0, 0, 40, 7, &d, NULL, press_cb, "B");
        }
        return GUI_CreateScrollable(&P.list, 0, y, 128, height, row_h, items, row_cb, getobj_cb, NULL, NULL);
    }
};

TEST_F(GuiScrollable, FortyRowsScrolledDownAndUp)
{
    Build(10, 54, 9, 40, 1, 1, false);
    EXPECT_EQ(P.list.max_visible_rows, 6);
    EXPECT_EQ(GUI_ScrollableVisibleRows(&P.list), 6);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    Refresh();
    // Scroll bar at the right edge, thumb at the top.
    EXPECT_TRUE(LCD_PixelLit(125, 15));
    EXPECT_FALSE(LCD_PixelLit(125, 16));

    for (int i = 0; i < 40; i++) {
        Click(BUT_DOWN);
        ASSERT_EQ(Sel(), std::make_pair(i, 0)) << "down to " << i;
        ASSERT_EQ(GUI_ScrollableCurrentRow(&P.list), i < 5 ? 0 : i - 5) << i;
    }
    Refresh();
    // The selected (last) row is drawn inverted at the bottom of the window,
    // and the thumb touches the bottom of the bar.
    EXPECT_TRUE(LCD_PixelLit(0, 10 + 5 * 9));
    EXPECT_FALSE(LCD_PixelLit(0, 10 + 4 * 9));
    EXPECT_TRUE(LCD_PixelLit(125, 63));
    EXPECT_FALSE(LCD_PixelLit(125, 57));

    Click(BUT_DOWN);  // past the end: back to the first row
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 0);
    Click(BUT_UP);  // and from the first row to the last
    EXPECT_EQ(Sel(), std::make_pair(39, 0));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 34);

    for (int i = 38; i >= 0; i--) {
        Click(BUT_UP);
        ASSERT_EQ(Sel(), std::make_pair(i, 0)) << "up to " << i;
        ASSERT_EQ(GUI_ScrollableCurrentRow(&P.list), i < 34 ? i : 34) << i;
    }
    EXPECT_EQ(P.max_relrow, 5);
}

TEST_F(GuiScrollable, EdgesOfATenRowListWithRoomForFour)
{
    Build(10, 36, 9, 10, 2, 1, true);
    EXPECT_EQ(GUI_ScrollableVisibleRows(&P.list), 4);

    // DOWN from the last object of the fourth row scrolls by one row.
    GUI_SetSelected(GUI_ShowScrollableRowCol(&P.list, 3, 1));
    EXPECT_EQ(Sel(), std::make_pair(3, 1));
    Click(BUT_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(4, 0));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 1);

    // Inside a row, DOWN and UP go through the columns.
    Click(BUT_DOWN);
    EXPECT_EQ(Sel(), std::make_pair(4, 1));
    Click(BUT_UP);
    EXPECT_EQ(Sel(), std::make_pair(4, 0));

    // UP from the first object of the top row at row 3 shows row 2 and
    // selects its last object.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&P.list, 3 << 8));
    EXPECT_EQ(Sel(), std::make_pair(3, 0));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 3);
    Click(BUT_UP);
    EXPECT_EQ(Sel(), std::make_pair(2, 1));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 2);

    // UP from the first object of row 0 leaves the list for the object
    // above it; UP again wraps to the last object of the last row.
    GUI_SetSelected(GUI_ShowScrollableRowCol(&P.list, 0, 0));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 0);
    Click(BUT_UP);
    EXPECT_EQ(GUI_GetSelected(), &P.before.header);
    Click(BUT_UP);
    EXPECT_EQ(Sel(), std::make_pair(9, 1));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 6);
    // DOWN from there leaves the list and wraps to the label above it.
    Click(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &P.before.header);
    Click(BUT_DOWN);  // entering from above starts at the top of the list
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 0);
}

TEST_F(GuiScrollable, ListWithoutSelectableRowsScrollsItself)
{
    guiObject_t *list = Build(10, 36, 9, 10, 1, 0, false);
    EXPECT_EQ(GUI_GetSelected(), list);
    const int expect_down[] = {1, 2, 3, 4, 5, 6, 6};
    for (int e : expect_down) {
        Click(BUT_DOWN);
        EXPECT_EQ(GUI_GetSelected(), list);
        EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), e);
    }
    Click(BUT_UP);
    EXPECT_EQ(GUI_ScrollableCurrentRow(&P.list), 5);
    EXPECT_EQ(GUI_GetSelected(), list);
}

TEST_F(GuiScrollable, ShortListHasNoScrollBar)
{
    Build(10, 36, 9, 3, 1, 1, false);
    EXPECT_TRUE(P.list.scrollbar.header.flags & OBJF_HIDDEN);
    Refresh();
    EXPECT_EQ(LCD_CountLit(124, 0, 4, 64), 0);
    EXPECT_EQ(GUI_ScrollableVisibleRows(&P.list), 3);
}

TEST_F(GuiScrollable, RowsAreBuiltOnlyWhenTheWindowMoves)
{
    Build(10, 36, 9, 10, 1, 1, false);
    EXPECT_EQ(P.builds, 4);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&P.list, 2, 0));
    EXPECT_EQ(P.builds, 4);  // already visible
    Click(BUT_DOWN);
    EXPECT_EQ(P.builds, 4);
    Click(BUT_DOWN);  // row 4: the window moves, all rows rebuilt
    EXPECT_EQ(P.builds, 8);
    EXPECT_EQ(GUI_GetScrollableObj(&P.list, 4, 0), GUI_GetSelected());
    EXPECT_EQ(GUI_GetScrollableObj(&P.list, 0, 0), nullptr);  // scrolled out
    // Rebuilding requests a full redraw.
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
}

TEST_F(GuiScrollable, RowOffsetSurvivesRebuildingThePage)
{
    Build(10, 36, 9, 10, 2, 1, false);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&P.list, 7, 1));
    const int offset = GUI_ScrollableGetObjRowOffset(&P.list, GUI_GetSelected());
    EXPECT_EQ(offset >> 8, GUI_ScrollableCurrentRow(&P.list));
    const std::pair<int, int> where = Sel();

    GUI_RemoveAllObjects();
    memset(&P.col, 0, sizeof(P.col));
    Build(10, 36, 9, 10, 2, 1, false);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&P.list, offset));
    EXPECT_EQ(Sel(), where);
    // An index past the window gives its last object.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&P.list, (2 << 8) | 0x40));
    EXPECT_EQ(Sel(), std::make_pair(5, 1));
}

TEST_F(GuiScrollable, ThemesWithoutUsableRowHeights)
{
    // Row height 0 (a theme without metrics) counts as one pixel; the window
    // never holds more rows than the page's arrays, and every row can still
    // be reached.
    const int heights[] = {0, 1, 2, 3};
    for (int rh : heights) {
        GUI_RemoveAllObjects();
        memset(&P, 0, sizeof(P));
        P.max_relrow = -1;
        Build(0, 14, rh, 20, 1, 1, false);
        EXPECT_LE(P.list.max_visible_rows, SCROLLABLE_MAX_ROWS) << rh;
        EXPECT_GT(GUI_ScrollableVisibleRows(&P.list), 0) << rh;
        for (int i = 0; i < 20; i++) {
            Click(BUT_DOWN);
            ASSERT_EQ(Sel(), std::make_pair(i, 0)) << "row height " << rh << " row " << i;
        }
        EXPECT_LT(P.max_relrow, SCROLLABLE_MAX_ROWS) << rh;
    }
}

int two_unit_even_rows(int absrow, void *) { return absrow % 2 ? 1 : 2; }

TEST_F(GuiScrollable, RowsOfDifferentHeightsScrollUntilTheTargetFits)
{
    P.cols = 1;
    P.selectable = 1;
    P.row_h = 9;
    GUI_CreateScrollable(&P.list, 0, 10, 128, 36, 9, 10, row_cb, getobj_cb, two_unit_even_rows, NULL);
    // 18 + 9 px fit; the third row would end 9 px below the list.
    EXPECT_EQ(GUI_ScrollableVisibleRows(&P.list), 2);
    for (int i = 0; i < 10; i++) {
        Click(BUT_DOWN);
        ASSERT_EQ(Sel(), std::make_pair(i, 0)) << i;
        int top = GUI_ScrollableCurrentRow(&P.list), height = 0;
        for (int r = top; r <= i; r++)
            height += 9 * two_unit_even_rows(r, NULL);
        EXPECT_LE(height, 36) << "row " << i << " from top " << top;
        // ... and the window moved no further than needed.
        if (top > 0 && top < i) {
            EXPECT_GT(height + 9 * two_unit_even_rows(top - 1, NULL), 36) << i;
        }
    }
}

}  // namespace
