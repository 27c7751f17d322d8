// The reorder list: Up/Dn move the chosen entry, "Copy To" copies it over
// another, "+" and "-" insert and remove entries when the caller allows it.
// Everything happens in the caller's buffer; the caller is told on "Save".
// The page keeps its state in its own statics (not the shared page memory),
// because the caller's working state lives there and must survive the visit.
#include "pages/128x64x1/reorder_list.h"

#include "config/display.h"

// Filled by PAGE_ShowReorderList, except for can_insert, which PAGE_ReorderInit works out. The
// buttons, both selectors and the list rows read and change this one record, so a change made by
// one shows in the others after a redraw.
static struct reorder_state rl;

#define gui (&PAGE_Objects<reorder_obj>())

// Every field is stored before the push because PAGE_ReorderInit builds the page from them. What
// the buffer holds at this point does not matter: the init numbers it afresh from `count`. The
// buffer is used in place, so it must outlive the visit.
void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed,
                          const char *(*text_cb)(u8), void (*return_page)(u8 *))
{
    rl.list = list;
    rl.count = count;
    rl.selected = selected;
    rl.copyto = selected;
    rl.max = max_allowed;
    rl.text_cb = text_cb;
    rl.return_page = return_page;
    PAGE_PushByID(PAGEID_REORDER, 0);
}

const struct reorder_state *PAGE_ReorderState(void)
{
    return &rl;
}

static const char *entry_text(u8 entry)
{
    return rl.text_cb ? rl.text_cb(entry) : "";
}

// ---- Buffer operations ----------------------------------------------------------------

static void swap_entries(u8 a, u8 b)
{
    // No range check here: PAGE_ReorderAction makes sure that both positions are in use before it
    // calls.
    u8 t = rl.list[a];
    rl.list[a] = rl.list[b];
    rl.list[b] = t;
}

// Brings both choices back to the last entry in use: with 3 entries, a choice of 3 becomes 2. An
// empty list is left alone, since count - 1 would be stored in a u8 as 255.
static void clamp_choices(void)
{
    if (rl.count == 0)
        return;
    if (rl.selected >= rl.count)
        rl.selected = rl.count - 1;
    if (rl.copyto >= rl.count)
        rl.copyto = rl.count - 1;
}

static void insert_entry(void)
{
    // A full list is refused because the shift below writes to list[count].
    if (!rl.can_insert || rl.count >= rl.max)
        return;
    // Runs from the end downwards so that each entry is copied before it is overwritten. With
    // {1,2,3} and selected 1 the shift gives {1,2,2,3}, and the new mark then makes it
    // {1,255,2,3}. The choice stays on the new entry.
    for (int i = rl.count; i > rl.selected; i--)
        rl.list[i] = rl.list[i - 1];
    rl.list[rl.selected] = REORDER_NEW_ENTRY;
    rl.count++;
}

// Removes the chosen entry. The shift stops at the last entry in use, so a
// full buffer is never read or written past its end; the choices are then
// held inside the shorter list.
static void remove_entry(void)
{
    // The last remaining entry cannot be removed.
    if (!rl.can_insert || rl.count < 2)
        return;
    for (int i = rl.selected; i < rl.count - 1; i++)
        rl.list[i] = rl.list[i + 1];
    // Clears the slot left over by the shift: removing the first of {1,2,3} gives {2,3,3}, then
    // {2,3,0}, so the 0 ends the list again.
    rl.list[rl.count - 1] = 0;
    rl.count--;
    clamp_choices();
}

// Scrolls the list as little as needed to show entry `row` (the rows hold
// no selectable object, so the list cannot be scrolled by selecting one).
static void show_entry(int row)
{
    // A row above the window becomes the top row, one below it the bottom row: with top 0 and 4
    // visible rows, row 5 gives top 2. Without the rows > 0 test an empty window would scroll to
    // row + 1. The row number is passed above the low 8 bits, hence the shift.
    guiScrollable_t *list = &gui->scrollable;
    int top = GUI_ScrollableCurrentRow(list);
    int rows = GUI_ScrollableVisibleRows(list);
    if (row < top)
        top = row;
    else if (rows > 0 && row >= top + rows)
        top = row - rows + 1;
    else
        return;
    GUI_ShowScrollableRowOffset(list, top << 8);
}

static void redraw_all(void)
{
    GUI_Redraw(&gui->value);
    GUI_Redraw(&gui->copy);
    GUI_Redraw(&gui->scrollable);
    // Only labels that are connected now are redrawn; the array may have more slots than the
    // screen has rows.
    for (auto &l : gui->name)
        if (l.header.flags & OBJF_CONNECTED)
            GUI_Redraw(&l);
}

void PAGE_ReorderAction(enum ReorderButton button)
{
    // After PAGE_ReorderResetState there is no buffer to work on.
    if (!rl.list)
        return;
    switch (button) {
    case MOVE_UP:
        // The choice moves along with the entry, so repeated presses carry the same entry further.
        if (rl.selected > 0) {
            swap_entries(rl.selected, rl.selected - 1);
            rl.selected--;
        }
        break;
    case MOVE_DOWN:
        if (rl.selected + 1 < rl.count) {
            swap_entries(rl.selected, rl.selected + 1);
            rl.selected++;
        }
        break;
    case APPLY:
        // Overwrites the target, so the same item number then stands in the list twice and the
        // target's old number is gone.
        if (rl.copyto != rl.selected && rl.copyto < rl.count)
            rl.list[rl.copyto] = rl.list[rl.selected];
        break;
    case INSERT:
        insert_entry();
        break;
    case REMOVE:
        remove_entry();
        break;
    case SAVE:
        // The handler gets the result first and a null call second, both before the page is
        // popped, so it must tell the two calls apart.
        if (rl.return_page) {
            rl.return_page(rl.list);
            rl.return_page(NULL);
        }
        PAGE_Pop();
        return;
    }
    // The objects behind `gui` live in memory that other pages use for their own types, so they
    // are touched only while this page is the one shown.
    if (PAGE_GetID() == PAGEID_REORDER) {
        redraw_all();
        show_entry(rl.selected);
    }
}

// ---- Page ------------------------------------------------------------------------------

static const char *const BUTTON_TEXT[] = {"Up", "Dn", "Copy To", "+", "-", "Save"};

// The button number indexes BUTTON_TEXT, so that table must keep the order of enum ReorderButton.
static const char *button_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return BUTTON_TEXT[(intptr_t)data];
}

static void button_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    PAGE_ReorderAction((enum ReorderButton)(intptr_t)data);
}

static const char *selected_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed = 0;
    // An empty list gets the range 0 to 0 instead of one ending at -1.
    int max = rl.count ? rl.count - 1 : 0;
    rl.selected = (u8)GUI_TextSelectHelper(rl.selected, 0, max, (s8)dir, 1, 5, &changed);
    if (changed)
        show_entry(rl.selected);
    return entry_text(rl.list[rl.selected]);
}

static const char *copyto_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    int max = rl.count ? rl.count - 1 : 0;
    rl.copyto = (u8)GUI_TextSelectHelper(rl.copyto, 0, max, (s8)dir, 1, 5, NULL);
    return entry_text(rl.list[rl.copyto]);
}

// The list has a row for each slot of the capacity. Slots past `count` hold 0, so text_cb must
// accept 0 as well as REORDER_NEW_ENTRY.
static const char *row_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    return i < rl.max ? entry_text(rl.list[i]) : "";
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // The label array has no slot for a row beyond this.
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    GUI_CreateLabelBox(&gui->name[relrow], 59, y, 65, Display.metrics.line_height, &LISTBOX_FONT,
                       row_text_cb, NULL, (const void *)(intptr_t)absrow);
    return 1;
}

void PAGE_ReorderInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    // Must be read before max is raised below. With max 0 and 5 entries, can_insert becomes 0 and
    // max becomes 5, so the list gets its rows but no "+" or "-".
    rl.can_insert = rl.max != 0;
    if (rl.max < rl.count)
        rl.max = rl.count;
    // Numbers the entries by their starting position: count 3 and max 5 give {1,2,3,0,0}. This
    // runs at every init, so building the page again drops the changes made so far.
    if (rl.list) {
        for (int i = 0; i < rl.max; i++)
            rl.list[i] = i < rl.count ? (u8)(i + 1) : 0;
    }
    clamp_choices();

    const u16 h = Display.metrics.line_height;
    GUI_CreateButtonPlateText(&gui->up, 0, 0, 27, h, &BUTTON_FONT, button_text_cb, button_cb,
                              (const void *)(intptr_t)MOVE_UP);
    GUI_CreateButtonPlateText(&gui->down, 28, 0, 27, h, &BUTTON_FONT, button_text_cb, button_cb,
                              (const void *)(intptr_t)MOVE_DOWN);
    GUI_CreateTextSelectPlate(&gui->value, 0, h, 55, h, &TEXTSEL_FONT, NULL, selected_cb, NULL);
    GUI_CreateButtonPlateText(&gui->apply, 0, 2 * h, 55, h, &BUTTON_FONT, button_text_cb, button_cb,
                              (const void *)(intptr_t)APPLY);
    GUI_CreateTextSelectPlate(&gui->copy, 0, 3 * h, 55, h, &TEXTSEL_FONT, NULL, copyto_cb, NULL);
    if (rl.can_insert) {
        GUI_CreateButtonPlateText(&gui->insert, 0, 4 * h, 27, h, &BUTTON_FONT, button_text_cb, button_cb,
                                  (const void *)(intptr_t)INSERT);
        GUI_CreateButtonPlateText(&gui->remove, 28, 4 * h, 27, h, &BUTTON_FONT, button_text_cb, button_cb,
                                  (const void *)(intptr_t)REMOVE);
    }
    GUI_CreateButtonPlateText(&gui->save, 59, 0, 65, h, &BUTTON_FONT, button_text_cb, button_cb,
                              (const void *)(intptr_t)SAVE);
    // Sized by max and not by count, so an inserted entry already has its row and the list need
    // not be rebuilt.
    GUI_CreateScrollable(&gui->scrollable, 59, h, 69, LCD_HEIGHT - h, Display.metrics.line_space,
                         rl.max, row_cb, NULL, NULL, NULL);
    // Keeps the focus on the buttons and selectors; show_entry does the scrolling instead.
    GUI_SetSelectable(&gui->scrollable.header, 0);
    GUI_SetSelected(&gui->up.header);
}

void PAGE_ReorderResetState(void)
{
    rl = {};
}
