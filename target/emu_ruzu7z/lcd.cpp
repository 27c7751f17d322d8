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

void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1, enum DrawDir dir)
{
    gui.xstart = (u16)x0;
    gui.xend = (u16)x1;
    gui.x = (u16)x0;
    if (dir == DRAW_NWSE) {
        gui.y = (u16)y0;
        gui.dir = 1;
    } else if (dir == DRAW_SWNE) {
        gui.y = (u16)y1;
        gui.dir = -1;
    }
    if (emu_board) {
        if (emu_board->check)
            emu_board->check();
        if (emu_board->flush)
            emu_board->flush();
    }
}

void LCD_DrawPixel(unsigned int color)
{
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT)
        set_pixel(gui.x, gui.y, color != 0);
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = (u16)(gui.y + gui.dir);
    }
}

void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color)
{
    gui.xstart = (u16)x;
    gui.x = (u16)x;
    gui.y = (u16)y;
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
