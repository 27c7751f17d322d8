// Scrollable lists: a window of rows out of a longer list. The objects of
// the visible rows are built on demand by the page's row callback and kept
// in a private list; moving the selection past an edge rebuilds the window.
#include "gui/gui.h"

static inline int is_selectable_visible(const struct guiHeader *obj)
{
    return (obj->flags & (OBJF_SELECTABLE | OBJF_HIDDEN)) == OBJF_SELECTABLE;
}

static int row_units(guiScrollable_t *scrollable, int absrow)
{
    if (!scrollable->size_cb)
        return 1;
    int units = scrollable->size_cb(absrow, scrollable->cb_data);
    return units > 0 ? units : 1;
}

// Number of rows a window starting at `top` counts: the same walk as the
// window build below, without creating anything.
static int count_rows(guiScrollable_t *scrollable, int top)
{
    const int bottom = scrollable->header.box.y + scrollable->header.box.height;
    int y = scrollable->header.box.y;
    int count = 0;
    for (int relrow = 0; y < bottom && top + relrow < scrollable->item_count &&
                         relrow < scrollable->max_visible_rows;
         relrow++) {
        y += scrollable->row_height * row_units(scrollable, top + relrow);
        if (y > bottom + scrollable->row_height - 4)
            break;
        count++;
    }
    return count;
}

// Top row that shows target row t: scrolling up puts t on top, scrolling
// down moves as little as possible.
static int adjust_row(guiScrollable_t *scrollable, int t)
{
    if (t > scrollable->item_count - 1)
        t = scrollable->item_count - 1;
    if (t < 0)
        t = 0;
    if (t <= scrollable->cur_row)
        return t;
    for (int top = scrollable->cur_row; top < t; top++) {
        int height = 0;
        for (int r = top; r <= t; r++)
            height += scrollable->row_height * row_units(scrollable, r);
        if (height <= scrollable->header.box.height && t < top + count_rows(scrollable, top))
            return top;
    }
    return t;
}

// Builds the window. A negative `row` puts exactly row -row on top;
// otherwise the top is chosen so that `row` is visible.
static void create_scrollable_objs(guiScrollable_t *scrollable, int row)
{
    int top;
    if (row < 0) {
        top = -row;
        if (top > scrollable->item_count - 1)
            top = scrollable->item_count ? scrollable->item_count - 1 : 0;
    } else {
        top = adjust_row(scrollable, row);
    }
    if (scrollable->head && top == scrollable->cur_row)
        return;

    scrollable->cur_row = top;
    GUI_RemoveScrollableObjs(&scrollable->header);

    struct guiHeader *main_list = objHEAD;
    objHEAD = NULL;  // the row callbacks' objects join an empty list
    const int bottom = scrollable->header.box.y + scrollable->header.box.height;
    int y = scrollable->header.box.y;
    int count = 0;
    for (int relrow = 0; y < bottom && top + relrow < scrollable->item_count &&
                         relrow < scrollable->max_visible_rows;
         relrow++) {
        struct guiHeader *last = objHEAD;
        while (last && last->next)
            last = last->next;
        scrollable->row_cb(top + relrow, relrow, y, scrollable->cb_data);
        struct guiHeader *first = last ? last->next : objHEAD;
        if (first)
            first->flags |= OBJF_ROW_START;
        y += scrollable->row_height * row_units(scrollable, top + relrow);
        if (y > bottom + scrollable->row_height - 4)
            break;  // drawn (clipped by the screen) but not counted
        count++;
    }
    scrollable->visible_rows = count;
    scrollable->selectable_rows = count;
    scrollable->head = objHEAD;
    objHEAD = main_list;
    for (struct guiHeader *obj = scrollable->head; obj; obj = obj->next)
        obj->flags |= OBJF_IN_SCROLLABLE;

    guiScrollbar_t *bar = &scrollable->scrollbar;
    if (count >= scrollable->item_count) {
        GUI_SetHidden(&bar->header, 1);
    } else {
        GUI_SetHidden(&bar->header, 0);
        u8 pos;
        if (scrollable->cur_row == 0)
            pos = 0;
        else if (scrollable->cur_row + count >= scrollable->item_count)
            pos = scrollable->item_count - 1;
        else
            pos = scrollable->cur_row + count / 2;
        GUI_SetScrollbar(bar, pos);
    }
}

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width,
                                  u16 height, u8 row_height, u8 item_count,
                                  int (*row_cb)(int absrow, int relrow, int y, void *data),
                                  guiObject_t *(*getobj_cb)(int relrow, int col, void *data),
                                  int (*size_cb)(int absrow, void *data),
                                  void *data)
{
    struct guiHeader *obj = &scrollable->header;
    memset(scrollable, 0, sizeof(*scrollable));
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->cb_data = data;
    // A theme without row metrics gives 0: count it as one pixel.
    scrollable->row_height = row_height ? row_height : 1;
    scrollable->item_count = item_count;
    int max_rows = (height + scrollable->row_height / 2) / scrollable->row_height;
    if (max_rows > item_count)
        max_rows = item_count;
    // Never more rows than the pages' per-row object arrays hold.
    if (max_rows > SCROLLABLE_MAX_ROWS)
        max_rows = SCROLLABLE_MAX_ROWS;
    scrollable->max_visible_rows = max_rows;
    scrollable->cur_row = 0;
    obj->box = {x, y, (u16)(width > 4 ? width - 4 : 0), height};
    obj->Type = Scrollable;
    obj->flags |= OBJF_SELECTABLE;
    obj->flags &= ~OBJF_TRANSPARENT;
    connect_object(obj);

    GUI_CreateScrollbar(&scrollable->scrollbar, x + width - 4, y, height, item_count, obj, NULL, NULL);
    if (row_cb)
        create_scrollable_objs(scrollable, 0);
    int any_selectable = 0;
    for (struct guiHeader *o = scrollable->head; o; o = o->next)
        if (is_selectable_visible(o))
            any_selectable = 1;
    if (!any_selectable)
        objSELECTED = obj;  // UP and DOWN then scroll the list itself
    return obj;
}

void GUI_DrawScrollable(struct guiHeader *obj)
{
    guiScrollable_t *scrollable = (guiScrollable_t *)obj;
    for (struct guiHeader *o = scrollable->head; o; o = o->next) {
        if (o->flags & OBJF_HIDDEN)
            o->flags &= ~OBJF_DIRTY;
        else
            GUI_DrawObject(o);
    }
}

void GUI_RemoveScrollableObjs(struct guiHeader *obj)
{
    guiScrollable_t *scrollable = (guiScrollable_t *)obj;
    if (!scrollable->head)
        return;
    struct guiHeader *main_list = objHEAD;
    objHEAD = scrollable->head;
    GUI_RemoveAllObjects();
    objHEAD = main_list;
    scrollable->head = NULL;
}

// Window row and column (index among the selectable, visible objects of
// its row) of a row object; 0 if it is not one of them.
static int find_row_col(guiScrollable_t *scrollable, guiObject_t *obj, int *relrow, int *col)
{
    int r = -1, c = 0;
    for (struct guiHeader *o = scrollable->head; o; o = o->next) {
        if (o->flags & OBJF_ROW_START) {
            r++;
            c = 0;
        }
        if (o == obj) {
            *relrow = r < 0 ? 0 : r;
            *col = c;
            return 1;
        }
        if (is_selectable_visible(o))
            c++;
    }
    return 0;
}

// Selectable object at window row `relrow`, column `col` (col < 0: the
// row's last one).
static guiObject_t *get_obj_at(guiScrollable_t *scrollable, int relrow, int col)
{
    int r = -1, c = 0;
    guiObject_t *last = NULL;
    for (struct guiHeader *o = scrollable->head; o; o = o->next) {
        if (o->flags & OBJF_ROW_START) {
            if (r == relrow)
                break;
            r++;
            c = 0;
        }
        if (r != relrow || !is_selectable_visible(o))
            continue;
        if (c == col)
            return o;
        last = o;
        c++;
    }
    return col < 0 ? last : NULL;
}

static int window_has_selectable(guiScrollable_t *scrollable)
{
    for (struct guiHeader *o = scrollable->head; o; o = o->next)
        if (is_selectable_visible(o))
            return 1;
    return 0;
}

// Object at list row `row`, column `col`, scrolling it into view. A negative
// column asks for the last object of the row before. A row without such an
// object passes on to the next row (or, going backwards, the previous one).
static guiObject_t *set_selected_abs_row_col(guiScrollable_t *scrollable, int row, int col)
{
    if (col < 0)
        row -= 1;
    while (row >= 0 && row < scrollable->item_count) {
        if (row < scrollable->cur_row || row >= scrollable->cur_row + scrollable->visible_rows)
            create_scrollable_objs(scrollable, row);
        if (row < scrollable->cur_row || row >= scrollable->cur_row + scrollable->visible_rows)
            return NULL;  // the row cannot be shown
        guiObject_t *obj = get_obj_at(scrollable, row - scrollable->cur_row, col);
        if (obj)
            return obj;
        if (col < 0) {
            row--;
        } else {
            row++;
            col = 0;
        }
    }
    return NULL;
}

guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj)
{
    if (obj) {
        int relrow, col;
        if (!find_row_col(scrollable, obj, &relrow, &col))
            return NULL;
        return set_selected_abs_row_col(scrollable, scrollable->cur_row + relrow, col + 1);
    }
    if (!window_has_selectable(scrollable)) {
        int row = scrollable->cur_row + scrollable->visible_rows;
        if (row > scrollable->item_count - 1)
            row = scrollable->item_count - 1;
        if (row >= 0)
            create_scrollable_objs(scrollable, row);
        return NULL;
    }
    return set_selected_abs_row_col(scrollable, 0, 0);
}

guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj)
{
    if (obj) {
        int relrow, col;
        if (!find_row_col(scrollable, obj, &relrow, &col))
            return NULL;
        return set_selected_abs_row_col(scrollable, scrollable->cur_row + relrow, col - 1);
    }
    if (!window_has_selectable(scrollable)) {
        int row = scrollable->cur_row - 1;
        create_scrollable_objs(scrollable, -(row < 0 ? 0 : row));
        return NULL;
    }
    return set_selected_abs_row_col(scrollable, scrollable->item_count, -1);
}

guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj)
{
    for (struct guiHeader *o = objHEAD; o; o = o->next) {
        if (o->Type != Scrollable)
            continue;
        guiScrollable_t *scrollable = (guiScrollable_t *)o;
        for (struct guiHeader *r = scrollable->head; r; r = r->next)
            if (r == obj)
                return scrollable;
    }
    return NULL;
}

guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col)
{
    if (row < scrollable->cur_row || row >= scrollable->cur_row + scrollable->visible_rows)
        return NULL;
    if (!scrollable->getobj_cb)
        return NULL;
    return scrollable->getobj_cb(row - scrollable->cur_row, col, scrollable->cb_data);
}

guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col)
{
    return set_selected_abs_row_col(scrollable, absrow, col);
}

guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, int row_idx)
{
    create_scrollable_objs(scrollable, -((row_idx >> 8) & 0xff));
    int idx = row_idx & 0xff;
    int r = -1;
    guiObject_t *last = NULL;
    for (struct guiHeader *o = scrollable->head; o; o = o->next) {
        if (o->flags & OBJF_ROW_START)
            r++;
        if (r >= scrollable->visible_rows)
            break;
        if (!is_selectable_visible(o))
            continue;
        last = o;
        if (idx-- == 0)
            break;
    }
    return last;
}

int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj)
{
    int idx = 0, found = 0;
    for (struct guiHeader *o = scrollable->head; o; o = o->next) {
        if (!is_selectable_visible(o))
            continue;
        if (o == obj) {
            found = 1;
            break;
        }
        idx++;
    }
    return (scrollable->cur_row << 8) | (found ? idx : 0);
}

int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable)
{
    return scrollable->cur_row;
}

int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable)
{
    return scrollable->visible_rows;
}
