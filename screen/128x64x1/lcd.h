// Drawing and text on the 128x64 one-bit LCD.
//
// Every primitive opens a drawing window on the LCD controller (target.h:
// LCD_DrawStart / LCD_DrawPixel / LCD_DrawPixelXY / LCD_DrawStop). Colours
// are 16-bit values; the LCD only tells zero (off) from non-zero (on).
// Coordinates are pixels from the top-left corner; pixels outside the
// screen are dropped by the controller, nothing here clips.
#pragma once

#include "common.h"

// ---- Shapes (lcd_gfx.cpp) -------------------------------------------------

// State of the midpoint circle iteration used by the rounded shapes.
struct circle {
    int f;      // decision value
    int ddF_x;
    int ddF_y;
    int x;
    int y;
};

void LCD_DrawFastVLine(int16_t x, int16_t y, int16_t h, uint16_t color);
void LCD_DrawFastHLine(u16 x, u16 y, u16 w, u16 color);
void LCD_DrawLine(u16 x0, u16 y0, u16 x1, u16 y1, u16 color);
void LCD_DrawRect(u16 x, u16 y, u16 w, u16 h, u16 color);
void LCD_FillRect(u16 x, u16 y, u16 w, u16 h, u16 color);
void LCD_DrawRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color);
void LCD_FillRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color);

// Quarter-circle outlines around (x0, y0); cornername bits: 1 top left,
// 2 top right, 4 bottom right, 8 bottom left.
void drawCircleHelper(int x0, int y0, int r, unsigned int cornername, unsigned int color);
// Half-circle fills as vertical lines; cornername bit 1 right half, bit 2
// left half; delta stretches the half circle by that many rows.
void fillCircleHelper(int x0, int y0, int r, unsigned int cornername, int delta, unsigned int color);
// One step of the circle iteration.
void _calcCircleHelper(struct circle *c);

// ---- Images (lcd_gfx.cpp) -------------------------------------------------
// 16-bit Windows BMP files (RGB565, plain or bit fields, and ARGB1555 with
// transparency), read one row at a time. Paths are relative to the file
// system root, e.g. "media/splash.bmp".

// Widest image row that can be drawn (the row buffer holds this many pixels).
#define LCD_IMAGE_MAX_ROW 480

// 1 if the file is a BMP with ARGB1555 bit fields (transparent), else 0.
u8 LCD_ImageIsTransparent(const char *file);
// Stores the low 16 bits of width and height of a BMP file; 1 on success.
u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h);
// Draws the w x h part of the image starting x_off columns from the left
// and y_off rows from the top, with its top-left corner at (x, y). A
// negative w or h means the full image width or height.
void LCD_DrawWindowedImageFromFile(u16 x, u16 y, const char *file, s16 w, s16 h, u16 x_off, u16 y_off);
// Run-length data at the current cursor of an open window: per byte,
// run length = byte & 0x7f, pixels `color` if bit 7 is set, else 0.
void LCD_DrawRLE(const u8 *data, int len, u32 color);
// The USB trident (119 x 53), centred on a screen of the given size.
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);

// ---- Fonts and text (lcd_string.cpp) --------------------------------------
// Font files "media/%s.fon": height byte, range table (u16 start/end pairs
// ending with 0/0), 24-bit glyph offset table, glyph data column by column
// (LSB at the top). A font's file is read into memory the first time the
// font becomes current and kept there (up to FONT_STORE_BYTES for all
// fonts; beyond that the file is read on demand while the font is current).

#define NUM_FONTS 10            // font names that can be known at once
#define FONT_NAME_LEN 8         // longest stored font name
#define FONT_MAX_RANGES 20      // ranges a font file may hold
#define FONT_GLYPH_BYTES 80     // largest glyph the buffer holds
#define FONT_STORE_BYTES 32768  // bytes of font files held in memory

// Known font names, in order of first use; font index i names entry i - 1.
extern char FontNames[NUM_FONTS][FONT_NAME_LEN + 1];

// Index (1..10) of a font name, adding it if new; 0 when all are taken.
u8 FONT_GetFromString(const char *value);
// Makes font idx current (0 = none); returns the previous index. When the
// new font cannot be opened the previous one is opened again.
u8 LCD_SetFont(unsigned int idx);
u8 LCD_GetFont(void);
void LCD_SetFontColor(u16 color);
// Sets the text cursor and the left margin a newline returns to.
void LCD_SetXY(unsigned int x, unsigned int y);
// Draws glyph c with its top-left corner at (x, y); the cursor stays.
void LCD_PrintCharXY(unsigned int x, unsigned int y, u32 c);
// Draws c at the cursor and advances it (newline: back to the margin, down
// one line).
void LCD_PrintChar(u32 c);
void LCD_PrintString(const char *str);
void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str);
void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height);
// Width of the widest line (each glyph counted with its 1-pixel spacing)
// and the height of all lines (1 pixel between lines).
void LCD_GetStringDimensions(const u8 *str, u16 *width, u16 *height);

// Puts the text layer back to its power-on state (no font open, no font
// names known). Used by tests.
void LCD_StringReset(void);
