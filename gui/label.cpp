// Text labels, and the text-in-a-box drawing other widgets share.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Shows text in an optional box, fill or pair of brackets, and gives other widgets the same
// drawing through GUI_DrawLabelHelper. Creation copies the description and settles its style and
// font. Drawing fetches the string, either from the callback or directly from cb_data, and passes
// it to the helper, which measures it, paints the background and box, then prints the text over
// them. A press goes to the press callback, and a new description marks the label dirty only if it
// differs.
guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const struct LabelDesc *desc,
                                const char *(*strCallback)(guiObject_t *, const void *),
                                void (*pressCallback)(guiObject_t *, s8, const void *),
                                const void *data)
{
    struct guiHeader *obj = &label->header;
    memset(label, 0, sizeof(*label));
    obj->box = {x, y, width, height};
    obj->Type = Label;
    obj->flags &= ~OBJF_TRANSPARENT;
    if (pressCallback)
        obj->flags |= OBJF_SELECTABLE;
    connect_object(obj);

    label->desc = *desc;
    // A side of 0 means that the size follows the text, so the other styles are dropped; the
    // underline stays.
    if ((width == 0 || height == 0) && label->desc.style != LABEL_UNDERLINE)
        label->desc.style = LABEL_NO_BOX;
    if (label->desc.font == 0)
        label->desc.font = LABEL_FONT.font ? LABEL_FONT.font : DEFAULT_FONT.font;
    label->strCallback = strCallback;
    label->pressCallback = pressCallback;
    label->cb_data = data;
    return obj;
}

static void draw_brackets(int x, int y, int w, int h)
{
    // Tall boxes get brackets above and below, others at the sides: 10x30 has 30 > 20 and takes
    // the first form, 40x12 the second.
    if (h > 2 * w) {
        LCD_DrawLine(x, y + 2, x + 2, y, 1);
        LCD_DrawLine(x + 2, y, x + w - 3, y, 1);
        LCD_DrawLine(x + w - 3, y, x + w - 1, y + 2, 1);
        LCD_DrawLine(x, y + h - 3, x + 2, y + h - 1, 1);
        LCD_DrawLine(x + 2, y + h - 1, x + w - 3, y + h - 1, 1);
        LCD_DrawLine(x + w - 3, y + h - 1, x + w - 1, y + h - 3, 1);
    } else {
        LCD_DrawLine(x + 2, y, x, y + 2, 1);
        LCD_DrawLine(x, y + 2, x, y + h - 3, 1);
        LCD_DrawLine(x, y + h - 3, x + 2, y + h - 1, 1);
        LCD_DrawLine(x + w - 3, y, x + w - 1, y + 2, 1);
        LCD_DrawLine(x + w - 1, y + 2, x + w - 1, y + h - 3, 1);
        LCD_DrawLine(x + w - 1, y + h - 3, x + w - 3, y + h - 1, 1);
    }
}

void GUI_DrawLabelHelper(u16 obj_x, u16 obj_y, u16 obj_w, u16 obj_h, const char *str,
                         const struct LabelDesc *desc, u8 is_selected)
{
    if (!str)
        str = "";
    // The font must be set before the text is measured, as the size depends on it.
    u8 old_font = LCD_SetFont(desc->font);
    u16 txt_w, txt_h;
    LCD_GetStringDimensions((const u8 *)str, &txt_w, &txt_h);
    // Allows for the empty column that left-aligned text gets before its first glyph.
    txt_w++;
    if (obj_w == 0)
        obj_w = txt_w;
    if (obj_h == 0)
        obj_h = txt_h;

    GUI_DrawBackground(obj_x, obj_y, obj_w, obj_h);

    enum LabelType style = desc->style;
    if (style == LABEL_BOX || style == LABEL_BRACKET || style == LABEL_SQUAREBOX) {
        if (is_selected) {
            if (style == LABEL_SQUAREBOX || obj_w <= 4)
                LCD_FillRect(obj_x, obj_y, obj_w, obj_h, 1);
            else
                LCD_FillRoundRect(obj_x, obj_y, obj_w, obj_h, 3, 1);
        } else if (style == LABEL_SQUAREBOX) {
            if (desc->fill_color)
                LCD_FillRect(obj_x, obj_y, obj_w, obj_h, desc->fill_color);
            else
                LCD_DrawRect(obj_x, obj_y, obj_w, obj_h, 1);
        } else if (style == LABEL_BRACKET) {
            draw_brackets(obj_x, obj_y, obj_w, obj_h);
        } else {
            LCD_DrawRoundRect(obj_x, obj_y, obj_w, obj_h, 3, 1);
        }
    } else if (style == LABEL_INVERTED || is_selected) {
        LCD_FillRect(obj_x, obj_y, obj_w, obj_h, 0xffff);
    } else if (style == LABEL_FILL) {
        LCD_FillRect(obj_x, obj_y, obj_w, obj_h, desc->fill_color);
    }

    int txt_x;
    // With obj_x = 10, obj_w = 60 and txt_w = 21, right alignment starts at 49 and centring at 10
    // + 1 + 20 = 31. Text too wide to centre starts one pixel inside the left edge, while
    // right-aligned text that is too wide runs out to the left.
    if (desc->align & ALIGN_RIGHT)
        txt_x = obj_x + obj_w - txt_w;
    else if (txt_w < obj_w && !(desc->align & ALIGN_LEFT))
        txt_x = obj_x + 1 + (obj_w - txt_w + 1) / 2;
    else
        txt_x = obj_x + 1;
    int txt_y = obj_y + ((int)obj_h - (int)txt_h + 1) / 2;

    if (style == LABEL_UNDERLINE)
        LCD_DrawFastHLine(obj_x, txt_y + txt_h - 1, obj_w, 1);

    // Text on an inverted or selected label takes the opposite colour to stand out from the fill:
    // 0xffff becomes 0.
    u16 color = (style == LABEL_INVERTED || is_selected) ? (u16)~desc->font_color : desc->font_color;
    LCD_SetFontColor(color);
    // Coordinates left of or above the screen wrap around as unsigned values
    // and come back into range for the visible glyph columns.
    LCD_PrintStringXY((unsigned)txt_x, (unsigned)txt_y, str);
    LCD_SetFont(old_font);
}

void GUI_DrawLabel(struct guiHeader *obj)
{
    guiLabel_t *label = (guiLabel_t *)obj;
    // Without a callback cb_data is the string itself; only the pointer is kept, so the text must
    // outlive the label.
    const char *str = label->strCallback ? label->strCallback(obj, label->cb_data)
                                         : (const char *)label->cb_data;
    GUI_DrawLabelHelper(obj->box.x, obj->box.y, obj->box.width, obj->box.height, str,
                        &label->desc, obj == objSELECTED);
}

u8 GUI_TouchLabel(struct guiHeader *obj, struct touch *coords, s8 press_type)
{
    (void)coords;
    guiLabel_t *label = (guiLabel_t *)obj;
    if (label->pressCallback)
        label->pressCallback(obj, press_type, label->cb_data);
    return 1;
}

static int same_desc(const struct LabelDesc *a, const struct LabelDesc *b)
{
    // Compared field by field: a field added to LabelDesc must be added here too, or changing it
    // alone would not redraw the label.
    return a->font == b->font && a->style == b->style && a->align == b->align &&
           a->font_color == b->font_color && a->fill_color == b->fill_color &&
           a->outline_color == b->outline_color;
}

void GUI_SetLabelDesc(guiLabel_t *label, struct LabelDesc *desc)
{
    // Compare before the copy below, which makes both equal.
    if (!same_desc(&label->desc, desc))
        label->header.flags |= OBJF_DIRTY;
    label->desc = *desc;
}
