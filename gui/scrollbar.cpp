// Scroll bars: a 4-pixel-wide bar showing the position in a list.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Keeps an item count and a position in storage the caller provides, and draws them as a frame
// with a thumb. Setting a position only stores it and marks the object dirty; drawing turns it
// into a pixel row. The header must stay at the start of the struct, because drawing casts the
// header pointer back to the whole object.
guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height,
                                 u8 num_items, struct guiHeader *parent,
                                 int (*press_cb)(struct guiHeader *, u8, s8, void *),
                                 void *data)
{
    struct guiHeader *obj = &scrollbar->header;
    memset(scrollbar, 0, sizeof(*scrollbar));
    obj->box = {x, y, 4, height};
    obj->Type = Scrollbar;
    obj->flags &= ~(OBJF_TRANSPARENT | OBJF_SELECTABLE);
    connect_object(obj);
    scrollbar->state = 10;
    scrollbar->num_items = num_items;
    scrollbar->cur_pos = 0;
    scrollbar->parent = parent;
    scrollbar->callback = press_cb;
    scrollbar->cb_data = data;
    return obj;
}

void GUI_DrawScrollbar(struct guiHeader *obj)
{
    guiScrollbar_t *scrollbar = (guiScrollbar_t *)obj;
    const struct guiBox *box = &obj->box;
    // Also keeps the division by num_items - 1 below from hitting zero.
    if (scrollbar->num_items < 2)
        return;
    GUI_DrawBackground(box->x, box->y, box->width, box->height);
    LCD_DrawRect(box->x, box->y, box->width, box->height, 0xffff);
    int travel = box->height > 6 ? box->height - 6 : 0;
    // Positions 0 to num_items - 1 span the whole bar: height 64 with 5 items gives travel 58, so
    // position 2 puts the thumb 29 pixels down and position 4 puts it 58 down, flush with the
    // bottom.
    int thumb_y = box->y + scrollbar->cur_pos * travel / (scrollbar->num_items - 1);
    LCD_FillRect(box->x, thumb_y, box->width, 6, 0xffff);
}

// There is no touch input here: the scroll bar only shows a position.
u8 GUI_TouchScrollbar(struct guiHeader *obj, struct touch *coords, s8 press_type)
{
    (void)obj;
    (void)coords;
    (void)press_type;
    return 0;
}

void GUI_SetScrollbar(struct guiScrollbar *scrollbar, u8 pos)
{
    // An unchanged position leaves the dirty flag alone, which spares a redraw.
    if (scrollbar->cur_pos == pos)
        return;
    scrollbar->cur_pos = pos;
    scrollbar->header.flags |= OBJF_DIRTY;
}

u8 GUI_GetScrollbarNumItems(struct guiScrollbar *scrollbar)
{
    return scrollbar->num_items;
}
