// Shapes and BMP images on the LCD.
//
// Straight lines and filled areas stream their pixels through the LCD
// controller's write cursor; lines at an angle and circle arcs place each
// pixel. Images are read from the file one row at a time.
#include "lcd.h"

#include "usb_logo.h"

// ---- Straight lines and rectangles -----------------------------------------

void LCD_DrawFastVLine(int16_t x, int16_t y, int16_t h, uint16_t color)
{
    // A length of zero or less is normal input: LCD_DrawRoundRect passes h - 2 * r, which is 0 for
    // h = 8 and r = 4.
    if (h <= 0)
        return;
    // The window is one column wide and its corners are inclusive, so the controller's cursor
    // moves down one row for each pixel streamed.
    LCD_DrawStart(x, y, x, y + h - 1, DRAW_NWSE);
    for (int i = 0; i < h; i++)
        LCD_DrawPixel(color);
    LCD_DrawStop();
}

void LCD_DrawFastHLine(u16 x, u16 y, u16 w, u16 color)
{
    // Needed because w is unsigned: with w = 0 the window's right edge would lie left of x.
    if (w == 0)
        return;
    LCD_DrawStart(x, y, x + w - 1, y, DRAW_NWSE);
    for (unsigned i = 0; i < w; i++)
        LCD_DrawPixel(color);
    LCD_DrawStop();
}

// Bresenham's walk along the major axis, from the end point nearer the
// panel's origin. Coordinates are unsigned, so the walk never starts left
// of or above the panel; it stops at the panel's far edge, and when the
// minor position has run off the panel for good. The pixels on the panel
// are exactly those of the whole walk, and an end point far off the panel
// costs nothing.
void LCD_DrawLine(u16 x0, u16 y0, u16 x1, u16 y1, u16 color)
{
    int ax0 = x0, ay0 = y0, ax1 = x1, ay1 = y1;
    int dy_abs = ay1 > ay0 ? ay1 - ay0 : ay0 - ay1;
    int dx_abs = ax1 > ax0 ? ax1 - ax0 : ax0 - ax1;
    int steep = dy_abs > dx_abs;
    int t;
    // Swapping the axes lets one loop serve both slopes. From here on x counts rows and y columns
    // when steep is set, and the drawing call swaps them back.
    if (steep) {
        t = ax0; ax0 = ay0; ay0 = t;
        t = ax1; ax1 = ay1; ay1 = t;
    }
    if (ax0 > ax1) {
        t = ax0; ax0 = ax1; ax1 = t;
        t = ay0; ay0 = ay1; ay1 = t;
    }
    int dx = ax1 - ax0;
    int dy = ay1 > ay0 ? ay1 - ay0 : ay0 - ay1;
    // Starting at half of dx centres the minor steps. The line (2,3)-(4,9) is steep, with dx = 6,
    // dy = 2 and err = 3: rows 3-4 get column 2, rows 5-7 column 3, rows 8-9 column 4.
    int err = dx / 2;
    int ystep = ay0 < ay1 ? 1 : -1;
    int y = ay0;
    const int major_last = steep ? LCD_HEIGHT - 1 : LCD_WIDTH - 1;
    const int minor_last = steep ? LCD_WIDTH - 1 : LCD_HEIGHT - 1;
    const int end = ax1 < major_last ? ax1 : major_last;
    for (int x = ax0; x <= end; x++) {
        // Only a rising y can leave for good. A falling y may start beyond the edge and still
        // enter the panel, so those pixels are passed on and dropped by the controller.
        if (ystep > 0 && y > minor_last)
            break;
        if (steep)
            LCD_DrawPixelXY(y, x, color);
        else
            LCD_DrawPixelXY(x, y, color);
        err -= dy;
        // After the axis swap dy is at most dx, so one correction brings err back to zero or
        // above.
        if (err < 0) {
            y += ystep;
            err += dx;
        }
    }
    LCD_DrawStop();
}

void LCD_DrawRect(u16 x, u16 y, u16 w, u16 h, u16 color)
{
    // The line functions reject only their own zero length; without this check a box with h = 0
    // would still get its two horizontal edges.
    if (w == 0 || h == 0)
        return;
    LCD_DrawFastHLine(x, y, w, color);
    LCD_DrawFastHLine(x, y + h - 1, w, color);
    LCD_DrawFastVLine(x, y, h, color);
    LCD_DrawFastVLine(x + w - 1, y, h, color);
}

void LCD_FillRect(u16 x, u16 y, u16 w, u16 h, u16 color)
{
    if (w == 0 || h == 0)
        return;
    LCD_DrawStart(x, y, x + w - 1, y + h - 1, DRAW_NWSE);
    // The cast makes the product unsigned 32-bit; two large u16 values multiplied as int could
    // overflow.
    for (u32 i = (u32)w * h; i; i--)
        LCD_DrawPixel(color);
    LCD_DrawStop();
}

// ---- Circle arcs and rounded rectangles ------------------------------------

void _calcCircleHelper(struct circle *c)
{
    // A decision value of zero or more means the arc has to move inwards, so y drops by one. ddF_x
    // stays 2 * x + 1 and ddF_y stays -2 * y. For r = 3 the steps from (0,3) give (1,3), then
    // (2,2).
    if (c->f >= 0) {
        c->y--;
        c->ddF_y += 2;
        c->f += c->ddF_y;
    }
    c->x++;
    c->ddF_x += 2;
    c->f += c->ddF_x;
}

static void circle_start(struct circle *c, int r)
{
    c->f = 1 - r;
    c->ddF_x = 1;
    c->ddF_y = -2 * r;
    c->x = 0;
    c->y = r;
}

void drawCircleHelper(int x0, int y0, int r, unsigned int cornername, unsigned int color)
{
    struct circle c;
    circle_start(&c, r);
    // The walk covers one eighth of the circle and ends at the diagonal; swapping x and y gives
    // the other eighth. The step comes before the drawing, so the starting point (0, r) is left to
    // the caller's straight edges. With r = 0 nothing is drawn.
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        if (cornername & 0x4) {
            LCD_DrawPixelXY(x0 + c.x, y0 + c.y, color);
            LCD_DrawPixelXY(x0 + c.y, y0 + c.x, color);
        }
        if (cornername & 0x2) {
            LCD_DrawPixelXY(x0 + c.x, y0 - c.y, color);
            LCD_DrawPixelXY(x0 + c.y, y0 - c.x, color);
        }
        if (cornername & 0x8) {
            LCD_DrawPixelXY(x0 - c.y, y0 + c.x, color);
            LCD_DrawPixelXY(x0 - c.x, y0 + c.y, color);
        }
        if (cornername & 0x1) {
            LCD_DrawPixelXY(x0 - c.y, y0 - c.x, color);
            LCD_DrawPixelXY(x0 - c.x, y0 - c.y, color);
        }
    }
    LCD_DrawStop();
}

void fillCircleHelper(int x0, int y0, int r, unsigned int cornername, int delta, unsigned int color)
{
    struct circle c;
    circle_start(&c, r);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        if (cornername & 0x1) {
            // Each line runs from y0 - c.y to y0 + c.y + delta inclusive: with y0 = 5, c.y = 3 and
            // delta = 4, rows 2 to 12, which is 11 pixels.
            LCD_DrawFastVLine(x0 + c.x, y0 - c.y, 2 * c.y + 1 + delta, color);
            // The mirrored point fills the outer columns. While c.y stays the same, the column is
            // drawn again with a longer line that covers the earlier one.
            LCD_DrawFastVLine(x0 + c.y, y0 - c.x, 2 * c.x + 1 + delta, color);
        }
        if (cornername & 0x2) {
            LCD_DrawFastVLine(x0 - c.x, y0 - c.y, 2 * c.y + 1 + delta, color);
            LCD_DrawFastVLine(x0 - c.y, y0 - c.x, 2 * c.x + 1 + delta, color);
        }
    }
}

// A corner radius larger than half the box would make the straight edges
// negative; keep the radius inside the box instead.
static u16 fit_radius(u16 w, u16 h, u16 r)
{
    // Both limits only shrink r, so the result satisfies both: w = 10, h = 6, r = 8 becomes 5,
    // then 3.
    if (2 * r > w)
        r = w / 2;
    if (2 * r > h)
        r = h / 2;
    return r;
}

void LCD_DrawRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color)
{
    if (w == 0 || h == 0)
        return;
    r = fit_radius(w, h, r);
    LCD_DrawFastHLine(x + r, y, w - 2 * r, color);
    LCD_DrawFastHLine(x + r, y + h - 1, w - 2 * r, color);
    LCD_DrawFastVLine(x, y + r, h - 2 * r, color);
    LCD_DrawFastVLine(x + w - 1, y + r, h - 2 * r, color);
    drawCircleHelper(x + r, y + r, r, 1, color);
    // The extra -1 puts the arc's outermost column on the box's last one: x = 0, w = 20, r = 4
    // gives centre 15, and 15 + 4 = 19.
    drawCircleHelper(x + w - r - 1, y + r, r, 2, color);
    drawCircleHelper(x + w - r - 1, y + h - r - 1, r, 4, color);
    drawCircleHelper(x + r, y + h - r - 1, r, 8, color);
}

void LCD_FillRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color)
{
    if (w == 0 || h == 0)
        return;
    r = fit_radius(w, h, r);
    LCD_FillRect(x + r, y, w - 2 * r, h, color);
    // The middle block is already filled, so only the side columns remain. The delta makes a line
    // at c.y = r exactly h tall: h = 20, r = 4 gives 11, and 2 * 4 + 1 + 11 = 20. It is -1 when h
    // equals 2 * r.
    fillCircleHelper(x + w - r - 1, y + r, r, 1, h - 2 * r - 1, color);
    fillCircleHelper(x + r, y + r, r, 2, h - 2 * r - 1, color);
}

// ---- Run-length pictures ------------------------------------------------------

void LCD_DrawRLE(const u8 *data, int len, u32 color)
{
    for (int i = 0; i < len; i++) {
        // For example, 0x85 writes five pixels in the colour and 0x05 five dark ones. Dark runs
        // are written too, because the cursor advances only with pixels.
        u32 c = (data[i] & 0x80) ? color : 0;
        for (int n = data[i] & 0x7f; n; n--)
            LCD_DrawPixel(c);
    }
}

void LCD_DrawUSBLogo(int lcd_width, int lcd_height)
{
    // The picture starts with three 16-bit numbers, high byte first, unlike the BMP fields below:
    // width, height and the count of run bytes that follow.
    int w = (usb_logo[0] << 8) | usb_logo[1];
    int h = (usb_logo[2] << 8) | usb_logo[3];
    int len = (usb_logo[4] << 8) | usb_logo[5];
    int x0 = (lcd_width - w) / 2;
    int y0 = (lcd_height - h) / 2;
    LCD_DrawStart(x0, y0, x0 + w - 1, y0 + h, DRAW_NWSE);
    LCD_DrawRLE(usb_logo + 6, len, 0xffff);
    LCD_DrawStop();
}

// ---- BMP images ------------------------------------------------------------------

#define BMP_HEADER_LEN 70

// BMP numbers are little-endian; building them from bytes works at any buffer offset and on any
// host byte order.
static u16 rd16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }
static u32 rd32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Opens a file for unbuffered byte reads (rows are fetched with seeks over
// the parts outside the requested window).
static FILE *open_image(const char *file)
{
    FILE *fh = fopen(file, "rb");
    if (fh)
        setvbuf(fh, NULL, _IONBF, 0);
    return fh;
}

static int is_argb1555(const u8 *hdr)
{
    // Compression 3 means bit fields, with the red, green, blue and alpha masks at 54, 58, 62 and
    // 66. Only the low half of each 32-bit mask is compared.
    return rd32(hdr + 30) == 3
        && rd16(hdr + 54) == 0x7c00 && rd16(hdr + 58) == 0x03e0
        && rd16(hdr + 62) == 0x001f && rd16(hdr + 66) == 0x8000;
}

static int is_rgb565(const u8 *hdr)
{
    // Compression is not tested here; the caller asks only after finding it to be 3.
    return rd16(hdr + 54) == 0xf800 && rd16(hdr + 58) == 0x07e0 && rd16(hdr + 62) == 0x001f;
}

u8 LCD_ImageIsTransparent(const char *file)
{
    u8 hdr[BMP_HEADER_LEN];
    FILE *fh = open_image(file);
    if (!fh)
        return 0;
    size_t n = fread(hdr, 1, sizeof(hdr), fh);
    fclose(fh);
    if (n != sizeof(hdr) || hdr[0] != 'B' || hdr[1] != 'M') {
        tfp_printf("DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
        return 0;
    }
    return is_argb1555(hdr) ? 1 : 0;
}

u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h)
{
    u8 hdr[26];
    FILE *fh = open_image(file);
    if (!fh)
        return 0;
    size_t n = fread(hdr, 1, sizeof(hdr), fh);
    fclose(fh);
    // On failure *w and *h keep their old values, so callers must test the result before using
    // them.
    if (n != sizeof(hdr) || hdr[0] != 'B' || hdr[1] != 'M') {
        tfp_printf("DEBUG: LCD_ImageDimensions: Buffer read issue?\n");
        return 0;
    }
    *w = (u16)rd32(hdr + 18);
    *h = (u16)rd32(hdr + 22);
    return 1;
}

void LCD_DrawWindowedImageFromFile(u16 x, u16 y, const char *file, s16 w, s16 h, u16 x_off, u16 y_off)
{
    // One row buffer of 960 bytes is shared by all calls and kept off the stack, so two draws must
    // not overlap in time.
    static u8 row[LCD_IMAGE_MAX_ROW * 2];
    u8 hdr[BMP_HEADER_LEN];

    if (w == 0 || h == 0)
        return;
    FILE *fh = open_image(file);
    if (!fh) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: %s\n", file);
        // The area can be blanked only if the caller gave its size; a negative size stands for the
        // image's own, which is unknown without the file.
        if (w > 0 && h > 0)
            LCD_FillRect(x, y, w, h, 0);
        return;
    }
    if (fread(hdr, 1, sizeof(hdr), fh) != sizeof(hdr) || hdr[0] != 'B' || hdr[1] != 'M') {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
        fclose(fh);
        return;
    }
    u32 compression = rd32(hdr + 30);
    if (rd16(hdr + 26) != 1 || rd16(hdr + 28) != 16 || (compression != 0 && compression != 3)) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n");
        fclose(fh);
        return;
    }
    int transparent = 0;
    if (compression == 3) {
        if (is_argb1555(hdr)) {
            transparent = 1;
        } else if (!is_rgb565(hdr)) {
            tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n");
            fclose(fh);
            return;
        }
    }
    u32 data_offset = rd32(hdr + 10);
    s32 W = (s32)rd32(hdr + 18);
    s32 H = (s32)rd32(hdr + 22);
    // A width such as 40000 turns negative in this conversion and is then refused by the size
    // check.
    if (w < 0)
        w = (s16)W;
    if (h < 0)
        h = (s16)H;
    // Only bottom-up images whose sizes fit 16 bits can be drawn, and no
    // wider part than the row buffer holds.
    int bad_size = W <= 0 || H <= 0 || W > 0xffff || H > 0xffff || w <= 0 || h <= 0
                   || w > LCD_IMAGE_MAX_ROW;
    if (bad_size || (u32)w + x_off > (u32)W || (u32)h + y_off > (u32)H) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): Dimensions asked for are out of bounds\n", file);
        tfp_printf("size: (%d x %d) bounds(%d x %d)\n", (u16)W, (u16)H, (u16)(w + x_off), (u16)(h + y_off));
        fclose(fh);
        return;
    }
    // BMP rows are padded to a multiple of four bytes: five pixels take 10 bytes, stored as 12.
    u32 stride = ((u32)W * 2 + 3) & ~3u;
    // The file holds the bottom row first, so reading starts at the window's lowest row: H = 64,
    // y_off = 10, h = 20 gives file row 34.
    u32 first_row = (u32)H - y_off - h;
    long start = (long)((u64)data_offset + (u64)first_row * stride + 2u * x_off);
    // Moves from the end of one row's window to its start in the next, padding included: W = 5, w
    // = 3 gives 4 + 2 = 6, and 6 bytes read plus 6 skipped make the 12-byte row.
    u32 skip = 2 * (u32)(W - w) + ((W & 1) ? 2 : 0);
    if (fseek(fh, start, SEEK_SET) != 0) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
        fclose(fh);
        return;
    }

    LCD_DrawStart(x, y, x + w - 1, y + h - 1, DRAW_SWNE);
    int prev_row_transparent = 0;
    for (int j = 0; j < h; j++) {
        if (fread(row, 2, w, fh) != (size_t)w) {
            tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
            break;
        }
        if (transparent) {
            // The cursor only stays in step while every pixel is written;
            // after a skipped pixel the next lit one is placed explicitly.
            int in_step = !prev_row_transparent;
            // The flag is cleared only after in_step has taken its value, since it then records
            // gaps in the present row for the next one.
            prev_row_transparent = 0;
            for (int i = 0; i < w; i++) {
                u16 p = rd16(row + 2 * i);
                if (!(p & 0x8000)) {
                    in_step = 0;
                    prev_row_transparent = 1;
                    continue;
                }
                // Blue stays in place while red and green move up one bit, leaving the lowest
                // green bit 0: 0xffff becomes 0xffdf. Opaque black becomes 0, a dark pixel.
                u16 c = (u16)((p & 0x001f) | ((p & 0x7fe0) << 1));
                if (in_step) {
                    LCD_DrawPixel(c);
                } else {
                    LCD_DrawPixelXY(x + i, y + h - 1 - j, c);
                    in_step = 1;
                }
            }
        } else {
            for (int i = 0; i < w; i++) {
                u16 p = rd16(row + 2 * i);
                // The mask picks the top bit of red, green and blue. Only pixels with all three
                // set go dark: white 0xffff is off, pure red 0xf800 is on. In the transparent
                // branch white stays lit.
                LCD_DrawPixel((p & 0x8410) == 0x8410 ? 0 : 0xffff);
            }
        }
        // No seek is needed when full rows of even width follow each other directly. A failed seek
        // or short read leaves the loop, so the window and file are still closed.
        if (skip && fseek(fh, skip, SEEK_CUR) != 0)
            break;
    }
    LCD_DrawStop();
    fclose(fh);
}
