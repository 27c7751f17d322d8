// Dialogs: a framed message box over the current page with "Ok" and/or
// "Cancel" buttons; the answer is reported through a callback.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// The object that was selected when the last dialog opened.
struct guiHeader *previous_selected_obj;

enum { DLG_BUTTON_W = 37, DLG_BUTTON_H = 15, DLG_BUTTON_MARGIN = 3, DLG_TEXT_X = 10 };

static const char *dlgbut_strok_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return "Ok";
}

static const char *dlgbut_strcancel_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return "Cancel";
}

static void dlgbut_pressok_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    DialogClose((struct guiHeader *)data, 1);
}

static void dlgbut_presscancel_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    DialogClose((struct guiHeader *)data, 0);
}

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height,
                              const char *title,
                              const char *(*string_cb)(guiObject_t *obj, void *data),
                              void (*CallBack)(u8 state, void *data),
                              enum DialogType dgType, void *data)
{
    struct guiHeader *obj = &dialog->header;
    memset(dialog, 0, sizeof(*dialog));
    obj->box = {x, y, width, height};
    obj->Type = Dialog;
    obj->flags &= ~OBJF_TRANSPARENT;
    obj->flags |= OBJF_MODAL;
    connect_object(obj);
    dialog->string_cb = string_cb;
    dialog->title = title;
    dialog->CallBack = CallBack;
    dialog->cbData = data;
    dialog->txtbox = {(u16)(x + DLG_TEXT_X), 0, 0, 0};

    const u16 but_y = y + height - DLG_BUTTON_H - DLG_BUTTON_MARGIN;
    struct guiHeader *last = NULL;
    switch (dgType) {
    case dtOk:
        last = GUI_CreateButton(&dialog->but1, x + (width - DLG_BUTTON_W) / 2, but_y, BUTTON_RIRA10,
                                dlgbut_strok_cb, dlgbut_pressok_cb, obj);
        break;
    case dtCancel:
        last = GUI_CreateButton(&dialog->but1, x + (width - DLG_BUTTON_W) / 2, but_y, BUTTON_RIRA10,
                                dlgbut_strcancel_cb, dlgbut_presscancel_cb, obj);
        break;
    case dtOkCancel:
        GUI_CreateButton(&dialog->but1, x + (width - 2 * DLG_BUTTON_W) / 2 - 1, but_y, BUTTON_RIRA10,
                         dlgbut_strok_cb, dlgbut_pressok_cb, obj);
        last = GUI_CreateButton(&dialog->but2, x + width / 2 + 1, but_y, BUTTON_RIRA10,
                                dlgbut_strcancel_cb, dlgbut_presscancel_cb, obj);
        break;
    case dtNone:
        break;
    }

    objDIALOG = dialog;
    GUI_HandleModalButtons(1);
    previous_selected_obj = objSELECTED;
    // Set directly: the page's selection callback is not told.
    objSELECTED = last;
    objModalButton = last;
    return obj;
}

void GUI_DrawDialog(struct guiHeader *obj)
{
    guiDialog_t *dialog = (guiDialog_t *)obj;
    const struct guiBox *box = &obj->box;
    // The frame is drawn the first time, and again whenever the whole screen
    // is redrawn (it was cleared); otherwise only the old text is erased.
    if ((dialog->txtbox.width == 0 && dialog->txtbox.height == 0) || FullRedraw) {
        LCD_FillRect(box->x, box->y, box->width, box->height, 0);
        LCD_DrawRoundRect(box->x, box->y, box->width, box->height, 3, 1);
        LCD_DrawRoundRect(box->x + 1, box->y + 1, box->width - 2, box->height - 2, 3, 1);
    } else {
        GUI_DrawBackground(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width,
                           dialog->txtbox.height);
    }
    const char *str = dialog->string_cb ? dialog->string_cb(obj, dialog->cbData)
                                        : (const char *)dialog->cbData;
    if (!str)
        str = "";
    u8 old_font = LCD_SetFont(DIALOGBODY_FONT.font);
    u16 w, h;
    LCD_GetStringDimensions((const u8 *)str, &w, &h);
    int ty = box->y + ((int)box->height - (int)h - DLG_BUTTON_H) / 2;
    if (ty < 0)
        ty = 0;
    dialog->txtbox.width = w;
    dialog->txtbox.height = h;
    dialog->txtbox.y = (u16)ty;
    LCD_SetFontColor(DIALOGBODY_FONT.font_color);
    LCD_PrintStringXY(dialog->txtbox.x, dialog->txtbox.y, str);
    LCD_SetFont(old_font);
}

void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h)
{
    LCD_FillRect(x, y, w, h, 0);
}

void DialogClose(struct guiHeader *obj, u8 state)
{
    guiDialog_t *dialog = (guiDialog_t *)obj;
    void (*callback)(u8, void *) = dialog->CallBack;
    void *data = dialog->string_cb ? dialog->cbData : NULL;
    struct guiHeader *prev = previous_selected_obj;
    previous_selected_obj = NULL;
    GUI_RemoveObj(obj);
    if (callback)
        callback(state, data);
    if (objDIALOG) {
        // The callback opened the next dialog: it restores the old selection
        // when it closes.
        if (!previous_selected_obj)
            previous_selected_obj = prev;
        return;
    }
    // The callback may have removed the object that was selected before the
    // dialog opened; a removed object is never selected again.
    if (prev && (prev->flags & OBJF_CONNECTED))
        GUI_SetSelected(prev);
}
