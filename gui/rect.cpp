// Plain rectangles; pages draw custom content in them through a callback.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Paints a filled or see-through rectangle with an outline, then lets an optional callback add
// content. Creation clears the struct, copies the description and keeps the callback with its data
// pointer, which must stay valid for later draws.
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                              const struct LabelDesc *desc,
                              void (*CallBack)(guiObject_t *, const void *), const void *data)
{
    struct guiHeader *obj = &rect->header;
    memset(rect, 0, sizeof(*rect));
    obj->box = {x, y, width, height};
    obj->Type = Rect;
    obj->flags &= ~(OBJF_TRANSPARENT | OBJF_SELECTABLE);
    connect_object(obj);
    rect->desc = *desc;
    rect->CallBack = CallBack;
    rect->cbData = data;
    return obj;
}

guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const struct LabelDesc *desc)
{
    return GUI_CreateRectCB(rect, x, y, width, height, desc, NULL, NULL);
}

void GUI_DrawRect(struct guiHeader *obj)
{
    guiRect_t *rect = (guiRect_t *)obj;
    const struct guiBox *box = &obj->box;
    if (rect->desc.style == LABEL_TRANSPARENT)
        GUI_DrawBackground(box->x, box->y, box->width, box->height);
    else
        LCD_FillRect(box->x, box->y, box->width, box->height, rect->desc.fill_color);
    // A fill in the outline colour already covers the edge; a transparent rectangle has no fill
    // and needs the outline whatever its colours are.
    if (rect->desc.style == LABEL_TRANSPARENT || rect->desc.fill_color != rect->desc.outline_color)
        LCD_DrawRect(box->x, box->y, box->width, box->height, rect->desc.outline_color);
    // Runs last, so the callback's content lies on top of the fill and outline.
    if (rect->CallBack)
        rect->CallBack(obj, rect->cbData);
}
