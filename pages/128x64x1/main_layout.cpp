// The graphic layout editor. It works on Model.pagecfg2 directly (state in
// the layout page record of main_config.h): each element is a pressable
// frame at its place and size; UP/DOWN walk the frames, ENT picks the
// selected one for moving, the arrows then move it inside the screen (y
// at least 1, below the model name's first pixel row) and EXIT ends the
// move, or leaves the editor when nothing is being moved.
#include "pages/128x64x1/main_layout.h"

#include "buttons.h"
#include "config/display.h"
#include "pages/128x64x1/main_config.h"
#include "pages/128x64x1/main_page.h"
#include "screen/128x64x1/lcd.h"

#define lp (PAGE_Memory<layout_page>())
#define gui (&PAGE_Objects<mainlayout_obj>())

enum {
    MARKER_X = 41,
    MARKER_Y = 1,
    MARKER_W = 9,
    MARKER_H = 5,
    MIN_Y = 1,  // the top pixel row belongs to no element (y 0 with x 0 marks a free slot)
};

// The move marker, one column per byte, bit 0 the top row.
static constexpr u8 MARKER[MARKER_W] = {4, 14, 0, 10, 27, 10, 0, 14, 4};

static void marker_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    const struct guiBox *b = &obj->box;
    for (int c = 0; c < MARKER_W; c++)
        for (int r = 0; r < MARKER_H; r++)
            if (MARKER[c] & (1 << r))
                LCD_FillRect((u16)(b->x + c), (u16)(b->y + r), 1, 1, 0xffff);
}

static const char *xy_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", data ? lp.selected_y : lp.selected_x);
    return tempstring;
}

static const char *elem_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    unsigned type = ELEM_TYPE(&Model.pagecfg2.elem[i]);
    int n = elem_abs_to_rel(i) + 1;
    if (type == ELEM_MODELICO)
        return "Model";
    if (type == ELEM_BATTERY)
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "B: %d", n);
    else if (type == ELEM_TXPOWER)
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "P: %d", n);
    else
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", n);
    return tempstring;
}

static int elem_of(const guiObject_t *obj)
{
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++)
        if (obj == &gui->elem[i].header && (obj->flags & OBJF_CONNECTED))
            return i;
    return -1;
}

static void start_move(int i)
{
    if (i < 0)
        return;
    lp.selected_for_move = i;
    GUI_SetHidden(&gui->editelem.header, 0);
}

static void stop_move(void)
{
    lp.selected_for_move = -1;
    GUI_SetHidden(&gui->editelem.header, 1);
}

static void elem_press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type == -1)
        start_move((int)(intptr_t)data);
}

// The selected element's place and full size: the size bounds the moves,
// so an element is always moved back inside the screen.
static void selection_cb(guiObject_t *obj)
{
    int i = obj ? elem_of(obj) : -1;
    if (i < 0)
        return;
    const struct elem *e = &Model.pagecfg2.elem[i];
    lp.selected_x = (u16)ELEM_X(e);
    lp.selected_y = (u16)ELEM_Y(e);
    GetElementSize(ELEM_TYPE(e), &lp.selected_w, &lp.selected_h);
    GUI_Redraw(&gui->x.header);
    GUI_Redraw(&gui->y.header);
}

static struct LabelDesc *elem_desc(unsigned type)
{
    switch (type) {
    case ELEM_MODELICO: return &gui->desc[0];
    case ELEM_VTRIM:
    case ELEM_HTRIM: return &gui->desc[1];
    case ELEM_BAR: return &gui->desc[3];
    case ELEM_TOGGLE: return &gui->desc[4];
    default: return &gui->desc[2];
    }
}

// The top line: the move marker and the position of the selected element.
// It is built after the element frames, so it stays readable over an
// element moved up to the top.
static void create_readout(void)
{
    guiObject_t *const old[] = {&gui->editelem.header, &gui->xlbl.header, &gui->ylbl.header,
                                &gui->x.header, &gui->y.header};
    for (guiObject_t *o : old)
        if (o->flags & OBJF_CONNECTED)
            GUI_RemoveObj(o);
    struct LabelDesc plain = {};
    GUI_CreateRectCB(&gui->editelem, MARKER_X, MARKER_Y, MARKER_W, MARKER_H, &plain, marker_cb,
                     nullptr);
    GUI_SetHidden(&gui->editelem.header, lp.selected_for_move < 0);
    // Filled with the background, so an element under them does not hide
    // the text.
    struct LabelDesc value = TINY_FONT;
    value.style = LABEL_FILL;
    value.fill_color = 0;
    struct LabelDesc left = value;
    left.align = ALIGN_LEFT;
    GUI_CreateLabelBox(&gui->xlbl, 0, 1, 0, 0, &left, nullptr, nullptr, "X:");
    GUI_CreateLabelBox(&gui->ylbl, 22, 1, 0, 0, &left, nullptr, nullptr, "Y:");
    GUI_CreateLabelBox(&gui->x, 8, 1, 13, 6, &value, xy_cb, nullptr, nullptr);
    GUI_CreateLabelBox(&gui->y, 30, 1, 9, 6, &value, xy_cb, nullptr, (const void *)1);
}

static void draw_elements(void)
{
    lp.selected_for_move = -1;
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++)
        if (gui->elem[i].header.flags & OBJF_CONNECTED)
            GUI_RemoveObj(&gui->elem[i].header);
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        u16 x, y, w, h;
        if (!GetWidgetLoc(e, &x, &y, &w, &h))
            continue;  // a damaged type: nothing to draw
        GUI_CreateLabelBox(&gui->elem[i], x, y, w, h, elem_desc(ELEM_TYPE(e)), elem_text_cb,
                           elem_press_cb, (const void *)(intptr_t)i);
    }
    create_readout();
}

static void move_selected(int dx, int dy)
{
    int i = lp.selected_for_move;
    if (i < 0)
        return;
    struct elem *e = &Model.pagecfg2.elem[i];
    int max_x = LCD_WIDTH - (int)lp.selected_w, max_y = LCD_HEIGHT - (int)lp.selected_h;
    if (max_x < 0)
        max_x = 0;
    if (max_y < MIN_Y)
        max_y = MIN_Y;
    int x = (int)lp.selected_x + dx, y = (int)lp.selected_y + dy;
    x = x < 0 ? 0 : x > max_x ? max_x : x;
    y = y < MIN_Y ? MIN_Y : y > max_y ? max_y : y;
    if (x == lp.selected_x && y == lp.selected_y)
        return;
    ELEM_SET(e, (unsigned)x, (unsigned)y, ELEM_TYPE(e));
    draw_elements();
    GUI_SetSelected(&gui->elem[i].header);
    start_move(i);
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    if (button & BUTTON_BIT(BUT_EXIT)) {
        if (flags & BUTTON_RELEASE) {
            if (lp.selected_for_move >= 0)
                stop_move();
            else
                PAGE_Pop();
        }
        return 1;
    }
    if ((button & BUTTON_BIT(BUT_ENTER)) && (flags & BUTTON_LONGPRESS))
        return 1;
    if (lp.selected_for_move < 0) {
        if (!GUI_GetSelected() || (flags & BUTTON_RELEASE))
            return 0;
        if ((button & BUTTON_BIT(BUT_ENTER)) && (flags & BUTTON_PRESS)) {
            start_move(elem_of(GUI_GetSelected()));
            return 1;
        }
        return 0;
    }
    const u32 arrows = BUTTON_BIT(BUT_LEFT) | BUTTON_BIT(BUT_RIGHT) | BUTTON_BIT(BUT_UP) |
                       BUTTON_BIT(BUT_DOWN);
    if (!(button & arrows))
        return 0;
    // The release of a moving key stays here too: passed on, UP and DOWN
    // would move the selection to another element.
    if (flags & BUTTON_RELEASE)
        return 1;
    int step = (flags & BUTTON_LONGPRESS) ? 10 : 1;
    if (button & BUTTON_BIT(BUT_LEFT))
        move_selected(-step, 0);
    else if (button & BUTTON_BIT(BUT_RIGHT))
        move_selected(step, 0);
    else if (button & BUTTON_BIT(BUT_UP))
        move_selected(0, -step);  // up the screen
    else
        move_selected(0, step);
    return 1;
}

void PAGE_LayoutEditInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    memset(gui, 0, sizeof(*gui));
    PAGE_SetActionCB(action_cb);
    lp.selected_x = lp.selected_y = 0;
    lp.selected_w = lp.selected_h = 0;
    lp.selected_for_move = -1;
    for (struct LabelDesc &d : gui->desc) {
        d = TINY_FONT;
        d.style = LABEL_SQUAREBOX;
        d.font_color = 0xffff;
        d.fill_color = 0;
        d.outline_color = 0xffff;
    }
    gui->desc[0].style = LABEL_BRACKET;
    GUI_SelectionNotify(selection_cb);
    draw_elements();
    if (gui->elem[0].header.flags & OBJF_CONNECTED)
        GUI_SetSelected(&gui->elem[0].header);
}
