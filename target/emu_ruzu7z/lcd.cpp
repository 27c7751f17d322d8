// The LCD controller: a 128x64 one-bit display written through a drawing
// window (LCD_DrawStart) and a cursor that advances one column per pixel.
// The image is kept as RGB (lit black, unlit grey) for the window.
#include <unistd.h>

#include "common.h"
#include "emu.h"

volatile u8 lcd_changed;

void LCD_Init(void)
{
    memset(&gui, 0, sizeof(gui));
    if (emu_board && emu_board->lcd_init)
        emu_board->lcd_init();
    gui.init = 1;
}

static void set_pixel(unsigned x, unsigned y, int lit)
{
    u8 *p = &gui.image[(y * LCD_WIDTH + x) * 3];
    u8 v = lit ? LCD_PIXEL_LIT : LCD_PIXEL_UNLIT;
    p[0] = p[1] = p[2] = v;
}

void LCD_Clear(unsigned int color)
{
    (void)color;
    for (unsigned y = 0; y < LCD_HEIGHT; y++)
        for (unsigned x = 0; x < LCD_WIDTH; x++)
            set_pixel(x, y, 0);
    lcd_changed = 1;
}

// The drawing layer's positions are 16-bit (the panel is far smaller),
// computed as int or u16 and passed as unsigned int, so a position left of
// or above the panel arrives as a large number (0xffff or 0xffffffff for
// -1). Its low 16 bits read as signed are the position it was.
static s64 position(unsigned int v)
{
    return (s16)(u16)v;
}

void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1, enum DrawDir dir)
{
    gui.xstart = position(x0);
    gui.xend = position(x1);
    gui.x = gui.xstart;
    if (dir == DRAW_NWSE) {
        gui.y = position(y0);
        gui.dir = 1;
    } else if (dir == DRAW_SWNE) {
        gui.y = position(y1);
        gui.dir = -1;
    }
    if (emu_board) {
        if (emu_board->check)
            emu_board->check();
        if (emu_board->flush)
            emu_board->flush();
    }
}

// Only the panel's 128 x 64 pixels are drawn. The cursor is wider than
// any position it starts from, so it never wraps round onto the panel: a
// window off the left or top edge stays off it, and one that reaches onto
// the panel draws only its part on the panel.
void LCD_DrawPixel(unsigned int color)
{
    if (gui.x >= 0 && gui.x < LCD_WIDTH && gui.y >= 0 && gui.y < LCD_HEIGHT)
        set_pixel((unsigned)gui.x, (unsigned)gui.y, color != 0);
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y += gui.dir;
    }
}

void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color)
{
    gui.xstart = position(x);
    gui.x = gui.xstart;
    gui.y = position(y);
    LCD_DrawPixel(color);
}

void LCD_DrawStop(void)
{
    lcd_changed = 1;
}

void LCD_ForceUpdate(void)
{
    if (!lcd_changed)
        return;
    lcd_changed = 0;
    if (emu_board && emu_board->lcd_update)
        emu_board->lcd_update();
}

int LCD_PixelLit(unsigned x, unsigned y)
{
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT)
        return 0;
    return gui.image[(y * LCD_WIDTH + x) * 3] == LCD_PIXEL_LIT;
}
