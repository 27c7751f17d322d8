// Bitmap images: a window of a BMP file, optionally pressable.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Draws a rectangular window of an image file as a widget and lets its content be changed later.
// Creation stores the path pointer, the offsets into the image and a checksum of the path text;
// drawing and touch handling work from the stored fields. Both change functions share one helper,
// which compares the request with the stored values, updates them and sets the dirty flag without
// drawing the new image itself.
static u32 path_crc(const char *file)
{
    return file ? Crc(file, strlen(file)) : 0;
}

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height,
                                   u16 x_off, u16 y_off, const char *file,
                                   void (*callback)(guiObject_t *, s8, const void *),
                                   const void *cb_data)
{
    struct guiHeader *obj = &image->header;
    memset(image, 0, sizeof(*image));
    obj->box = {x, y, width, height};
    obj->Type = Image;
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= OBJF_TRANSPARENT;
    if (callback)
        obj->flags |= OBJF_SELECTABLE;
    connect_object(obj);

    image->file = file;
    image->crc = path_crc(file);
    image->x_off = x_off;
    image->y_off = y_off;
    image->callback = callback;
    image->cb_data = cb_data;
    return obj;
}

void GUI_DrawImage(struct guiHeader *obj)
{
    guiImage_t *image = (guiImage_t *)obj;
    const struct guiBox *box = &obj->box;
    // The box grown by one pixel on each side (for the selection outline),
    // kept on the screen at the left and top edges.
    u16 gx = box->x ? box->x - 1 : 0;
    u16 gy = box->y ? box->y - 1 : 0;
    // The left margin counts only if gx really moved: x = 10 with width 20 gives gx = 9 and gw =
    // 22, while x = 0 gives gx = 0 and gw = 21.
    u16 gw = box->width + 1 + (box->x - gx);
    u16 gh = box->height + 1 + (box->y - gy);
    GUI_DrawBackground(gx, gy, gw, gh);
    if (image->file)
        LCD_DrawWindowedImageFromFile(box->x, box->y, image->file, box->width, box->height,
                                      image->x_off, image->y_off);
    if (obj == objSELECTED)
        LCD_DrawRect(gx, gy, gw, gh, 1);
}

u8 GUI_TouchImage(struct guiHeader *obj, struct touch *coords, s8 press_type)
{
    (void)coords;
    guiImage_t *image = (guiImage_t *)obj;
    if (image->callback)
        image->callback(obj, press_type, image->cb_data);
    return 1;
}

static void change_image(struct guiImage *image, const char *file, u16 x_off, u16 y_off, u8 replace)
{
    struct guiHeader *obj = &image->header;
    u32 crc = path_crc(file);
    // The checksum catches a caller that reuses one buffer for another path: the pointer is the
    // same but the text differs.
    if (file == image->file && crc == image->crc && x_off == image->x_off && y_off == image->y_off)
        return;
    if (replace) {
        u16 w = 0, h = 0;
        if (!file || !LCD_ImageDimensions(file, &w, &h)) {
            w = 0;
            h = 0;
        }
        struct guiBox *box = &obj->box;
        // The box still holds the old size here, so the part the new image leaves uncovered can be
        // cleared. Going from 30x20 to 20x12 clears a 30x8 strip below, then a 10x12 strip at the
        // right. No file or unknown dimensions count as 0x0 and clear the whole old box.
        if (h < box->height)
            GUI_DrawBackground(box->x, box->y + h, box->width, box->height - h);
        if (w < box->width)
            GUI_DrawBackground(box->x + w, box->y, box->width - w, h < box->height ? h : box->height);
        box->width = w;
        box->height = h;
    }
    image->crc = crc;
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= OBJF_TRANSPARENT;
    else
        obj->flags &= ~OBJF_TRANSPARENT;
    obj->flags |= OBJF_DIRTY;
}

void GUI_ChangeImage(struct guiImage *image, const char *file, u16 x_off, u16 y_off)
{
    change_image(image, file, x_off, y_off, 0);
}

void GUI_ReplaceImage(struct guiImage *image, const char *file, u16 x_off, u16 y_off)
{
    change_image(image, file, x_off, y_off, 1);
}
