// Push buttons: a rounded plate with a text, pressed with ENTER.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Push buttons that take their default size from a plate image and draw themselves as rounded
// rectangles around a text. Creation links the button into the GUI, enabled and selectable, and
// drawing then follows the current selection and the enable flag. Input arrives through the touch
// handler, which runs the button's callback; state changes only mark the object dirty, and the
// picture changes at the next draw.
int GUI_ButtonWidth(enum ButtonType type)
{
    return type == BUTTON_RIRA10 ? image_map[DRAW_BTN32_15].width : 0;
}

int GUI_ButtonHeight(enum ButtonType type)
{
    return type == BUTTON_RIRA10 ? image_map[DRAW_BTN32_15].height : 0;
}

guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              const char *(*strCallback)(guiObject_t *, const void *),
                              void (*CallBack)(guiObject_t *, const void *),
                              const void *cb_data)
{
    struct guiHeader *obj = &button->header;
    memset(button, 0, sizeof(*button));
    obj->box = {x, y, (u16)GUI_ButtonWidth(type), (u16)GUI_ButtonHeight(type)};
    obj->Type = Button;
    obj->flags |= OBJF_TRANSPARENT | OBJF_SELECTABLE;
    connect_object(obj);

    button->image = type == BUTTON_RIRA10 ? &image_map[DRAW_BTN32_15] : NULL;
    button->desc.font = DEFAULT_FONT.font;
    button->strCallback = strCallback;
    button->CallBack = CallBack;
    button->cb_data = cb_data;
    button->flags |= FLAG_ENABLE;
    return obj;
}

// Builds a standard button first, then overrides its font and size. The descriptor is copied, so
// the caller's may be temporary.
guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc,
                                       const char *(*strCallback)(guiObject_t *, const void *),
                                       void (*CallBack)(guiObject_t *, const void *),
                                       const void *cb_data)
{
    guiObject_t *obj = GUI_CreateButton(button, x, y, BUTTON_RIRA10, strCallback, CallBack, cb_data);
    button->desc = *desc;
    obj->box.width = width;
    obj->box.height = height;
    return obj;
}

void GUI_DrawButton(struct guiHeader *obj)
{
    guiButton_t *button = (guiButton_t *)obj;
    const struct guiBox *box = &obj->box;
    u8 old_font = LCD_SetFont(button->desc.font);
    // Without a text callback, cb_data itself is the text, and CallBack receives that same
    // pointer.
    const char *str = button->strCallback ? button->strCallback(obj, button->cb_data)
                                          : (const char *)button->cb_data;
    if (!str)
        str = "";
    u16 txt_w, txt_h;
    LCD_GetStringDimensions((const u8 *)str, &txt_w, &txt_h);
    // A zero width or height makes the plate as large as the text in that direction.
    u16 w = box->width ? box->width : txt_w;
    u16 h = box->height ? box->height : txt_h;
    u16 color;
    // Selection inverts the button: solid plate, cleared text. Unselected, only an enabled button
    // gets an outline, so a disabled one shows as bare text.
    if (obj == objSELECTED) {
        LCD_FillRoundRect(box->x, box->y, w, h, 3, 1);
        color = 0;
    } else {
        LCD_FillRoundRect(box->x, box->y, w, h, 3, 0);
        if (button->flags & FLAG_ENABLE)
            LCD_DrawRoundRect(box->x, box->y, w, h, 3, 1);
        color = 0xffff;
    }
    // A 21 pixel text in a 60 pixel box starts at x + 1 + 19; a text that does not fit starts at x
    // + 1.
    int txt_x = txt_w < box->width ? box->x + 1 + (box->width - txt_w) / 2 : box->x + 1;
    int txt_y = txt_h < box->height ? box->y + 1 + (box->height - txt_h) / 2 : box->y;
    LCD_SetFontColor(color);
    LCD_PrintStringXY(txt_x, txt_y, str);
    LCD_SetFont(old_font);
}

int GUI_TouchButton(struct guiHeader *obj, int press_type)
{
    guiButton_t *button = (guiButton_t *)obj;
    // A long press is only recorded and returns 0; the next plain press clears the record.
    if (press_type == PRESS_TYPE_LONG) {
        button->flags |= FLAG_LONGPRESS;
        return 0;
    }
    obj->flags |= OBJF_DIRTY;
    if (press_type == PRESS_TYPE_PRESS) {
        button->flags &= ~FLAG_LONGPRESS;
        return 1;
    }
    // Reached for press types other than long and press. The callback comes last because it may
    // remove the button, as a dialog's Ok does by closing its dialog; do not touch the object
    // after it.
    if (button->CallBack)
        button->CallBack(obj, button->cb_data);
    return 1;
}

void GUI_ButtonEnable(struct guiHeader *obj, u8 enable)
{
    guiButton_t *button = (guiButton_t *)obj;
    // Both sides are reduced to 0 or 1, so any nonzero `enable` counts as on and an unchanged
    // state causes no redraw.
    if (!!(button->flags & FLAG_ENABLE) == !!enable)
        return;
    if (enable)
        button->flags |= FLAG_ENABLE;
    else
        button->flags &= ~FLAG_ENABLE;
    obj->flags |= OBJF_DIRTY;
}

u8 GUI_IsButtonEnabled(struct guiHeader *obj)
{
    return (((guiButton_t *)obj)->flags & FLAG_ENABLE) ? 1 : 0;
}
