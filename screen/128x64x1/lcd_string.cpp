// Font files and text.
//
// A font is named once (FONT_GetFromString) and then referred to by its
// index. The first time a font becomes current its file is read into the
// font store, and from then on it is kept there: drawing or measuring a
// glyph reads no file (what used to cost two seeks and two reads per glyph
// is two look-ups in memory), and switching back to a font, as widgets do
// around every text, reads nothing either. A font file is therefore read
// once per run. When the store is full, a font is read into what is left of
// it whenever it becomes current, and what lies beyond is read from the
// file, kept open while the font is current, on demand.
#include "lcd.h"

#include <strings.h>

char FontNames[NUM_FONTS][FONT_NAME_LEN + 1];

enum { FONT_RANGE_WORDS = 2 * (FONT_MAX_RANGES + 1) };

struct font_def {
    u8 idx;                         // index of the open font, 0 = none
    u8 loaded;                      // a font is open (its data is readable)
    FILE *fh;                       // open while the file is not all in `data`
    const u8 *data;                 // the file (or its start)
    u32 len;                        // bytes of the file in `data`
    u8 font[FONT_GLYPH_BYTES];      // the glyph being drawn
    u8 height;                      // glyph height in pixels
    u16 range[FONT_RANGE_WORDS];    // start/end pairs, then 0/0
};

static struct {
    struct font_def font;
    unsigned int x_start;   // left margin a newline returns to
    unsigned int x;         // text cursor (top-left of the next glyph)
    unsigned int y;
    u16 color;
} cur_str;

// The fonts read so far, by index - 1: where their files lie in the store,
// and what their headers say.
static struct {
    u8 held;
    u8 height;
    u32 offset, len;
    u16 range[FONT_RANGE_WORDS];
} font_files[NUM_FONTS];
static u8 font_store[FONT_STORE_BYTES];
static u32 font_store_used;

void LCD_StringReset(void)
{
    if (cur_str.font.fh)
        fclose(cur_str.font.fh);
    memset(&cur_str, 0, sizeof(cur_str));
    memset(FontNames, 0, sizeof(FontNames));
    memset(font_files, 0, sizeof(font_files));
    font_store_used = 0;
}

// ---- Font names and files --------------------------------------------------

u8 FONT_GetFromString(const char *value)
{
    for (int i = 0; i < NUM_FONTS; i++) {
        if (FontNames[i][0] == 0) {
            strlcpy(FontNames[i], value, sizeof(FontNames[i]));
            return i + 1;
        }
        if (strcasecmp(FontNames[i], value) == 0)
            return i + 1;
    }
    tfp_printf("Unknown font: %s\n", value);
    return 0;
}

static void close_font(void)
{
    if (cur_str.font.fh) {
        fclose(cur_str.font.fh);
        cur_str.font.fh = NULL;
    }
    cur_str.font.loaded = 0;
    cur_str.font.data = NULL;
    cur_str.font.len = 0;
}

// Reads `len` bytes at `offset` of the current font file; 0 if the file
// has fewer.
static int font_read(u32 offset, u8 *dst, u32 len)
{
    struct font_def *f = &cur_str.font;
    if (offset <= f->len && len <= f->len - offset) {
        memcpy(dst, f->data + offset, len);
        return 1;
    }
    if (!f->fh)
        return 0;  // the whole file is in memory: there is no more
    return fseek(f->fh, (long)offset, SEEK_SET) == 0 && fread(dst, 1, len, f->fh) == len;
}

static u8 open_font(unsigned int idx)
{
    char font[20];
    struct font_def *f = &cur_str.font;
    close_font();
    if (idx == 0) {
        f->idx = 0;
        return 1;
    }
    if (idx <= NUM_FONTS && font_files[idx - 1].held) {
        f->data = font_store + font_files[idx - 1].offset;
        f->len = font_files[idx - 1].len;
        f->height = font_files[idx - 1].height;
        memcpy(f->range, font_files[idx - 1].range, sizeof(f->range));
        f->idx = idx;
        f->loaded = 1;
        return 1;
    }
    tfp_snprintf(font, sizeof(font), "media/%s.fon", idx <= NUM_FONTS ? FontNames[idx - 1] : "");
    FILE *fh = fopen(font, "rb");
    if (!fh) {
        tfp_printf("Couldn't open font file: %s\n", font);
        return 0;
    }
    // The stream's own buffer would only copy the data once more.
    setvbuf(fh, NULL, _IONBF, 0);
    u8 *dst = font_store + font_store_used;
    u32 room = FONT_STORE_BYTES - font_store_used;
    size_t got = room ? fread(dst, 1, room, fh) : 0;
    if (got < room)
        fclose(fh);   // all of it is in the store
    else
        f->fh = fh;   // there may be more: read it from the file when needed
    f->data = dst;
    f->len = (u32)got;
    u8 height;
    if (!font_read(0, &height, 1)) {
        tfp_printf("Failed to read height from font\n");
        close_font();
        return 0;
    }
    // The range table ends with a 0/0 pair; a table that does not end
    // within FONT_MAX_RANGES ranges is refused.
    u16 range[FONT_RANGE_WORDS];
    unsigned n = 0;
    for (;;) {
        u8 pair[4];
        if (n >= NUM_ELEMS(range) || !font_read(1 + 2 * n, pair, 4)) {
            tfp_printf("Failed to parse font range table\n");
            close_font();
            return 0;
        }
        range[n] = (u16)(pair[0] | (pair[1] << 8));
        range[n + 1] = (u16)(pair[2] | (pair[3] << 8));
        n += 2;
        if (range[n - 2] == 0 && range[n - 1] == 0)
            break;
    }
    memset(f->range, 0, sizeof(f->range));
    memcpy(f->range, range, n * sizeof(range[0]));
    f->height = height;
    f->idx = idx;
    f->loaded = 1;
    if (!f->fh && idx <= NUM_FONTS) {
        // Read whole: it stays in the store.
        font_files[idx - 1].held = 1;
        font_files[idx - 1].offset = font_store_used;
        font_files[idx - 1].len = (u32)got;
        font_files[idx - 1].height = height;
        memcpy(font_files[idx - 1].range, f->range, sizeof(f->range));
        font_store_used += (u32)got;
    }
    return 1;
}

u8 LCD_SetFont(unsigned int idx)
{
    u8 old = cur_str.font.idx;
    if (idx == old)
        return old;
    if (!open_font(idx))
        open_font(old);
    return old;
}

u8 LCD_GetFont(void)
{
    return cur_str.font.idx;
}

void LCD_SetFontColor(u16 color)
{
    cur_str.color = color;
}

// ---- Glyphs ----------------------------------------------------------------

static unsigned bytes_per_column(void)
{
    return (cur_str.font.height - 1) / 8 + 1;
}

static u32 rd24(const u8 *p)
{
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16);
}

// Start and end offsets of c's glyph in the font file; 0 when there is no
// open font or the offset table cannot be read.
static u8 get_char_range(u32 c, u32 *begin, u32 *end)
{
    const u16 *range = cur_str.font.range;
    u32 offset = 0;   // position of c in the offset table
    u32 pos = 0;      // characters in the ranges looked at so far
    int found = 0;
    unsigned n = 0;
    if (!cur_str.font.loaded)
        return 0;
    for (; n < NUM_ELEMS(cur_str.font.range) && (range[n] || range[n + 1]); n += 2) {
        if (!found && c >= range[n] && c <= range[n + 1]) {
            offset = pos + (c - range[n]);
            found = 1;
        }
        if (range[n + 1] >= range[n])
            pos += range[n + 1] - range[n] + 1;
    }
    // A code point in no range is drawn as the first character of the font.
    u32 table = 1 + 4 * (n / 2 + 1);
    u8 buf[6];
    if (!font_read(table + 3 * offset, buf, 6))
        return 0;
    *begin = rd24(buf);
    *end = rd24(buf + 3);
    return 1;
}

// The glyph's width as the offset table gives it (not capped to the glyph
// buffer); this is what a character advances the cursor by and what
// measuring counts.
static u8 table_width(u32 begin, u32 end)
{
    return end < begin ? 0 : (u8)((end - begin) / bytes_per_column());
}

static u8 get_width(u32 c)
{
    u32 begin, end;
    if (!get_char_range(c, &begin, &end))
        return 0;
    return table_width(begin, end);
}

// Reads c's glyph into the glyph buffer and gives the width to draw (cut to
// the buffer; 0 when it cannot be read) and, in *advance, the glyph's width
// from the table.
static const u8 *char_offset(u32 c, u8 *width, u8 *advance)
{
    u32 begin, end;
    *width = 0;
    *advance = 0;
    if (!get_char_range(c, &begin, &end))
        return cur_str.font.font;
    *advance = table_width(begin, end);
    if (end < begin)
        return cur_str.font.font;
    unsigned B = bytes_per_column();
    u32 len = end - begin;
    u32 w = len / B;
    if (len > FONT_GLYPH_BYTES) {
        tfp_printf("Character '%04d' is larger than allowed size\n", (int)c);
        w = FONT_GLYPH_BYTES / B;
    }
    len = w * B;
    if (!font_read(begin, cur_str.font.font, len))
        return cur_str.font.font;
    *width = (u8)w;
    return cur_str.font.font;
}

// Draws glyph c at (x, y) (set bits only, so text is transparent) and
// returns its width from the offset table, which an over-long glyph
// exceeds and a glyph whose data is missing keeps, so that the text
// advances as far as it measures.
static u8 draw_char(unsigned int x, unsigned int y, u32 c)
{
    u8 width, advance;
    const u8 *glyph = char_offset(c, &width, &advance);
    if (width == 0) {
        tfp_printf("Could not locate character U-%04x\n", (unsigned)c);
        return advance;
    }
    unsigned height = cur_str.font.height;
    unsigned B = bytes_per_column();
    LCD_DrawStart(x, y, x + width - 1, y + height - 1, DRAW_NWSE);
    for (unsigned col = 0; col < width; col++) {
        const u8 *column = glyph + col * B;
        for (unsigned row = 0; row < height; row++) {
            if (column[row / 8] & (1 << (row % 8)))
                LCD_DrawPixelXY(x + col, y + row, cur_str.color);
        }
    }
    LCD_DrawStop();
    return advance;
}

void LCD_PrintCharXY(unsigned int x, unsigned int y, u32 c)
{
    draw_char(x, y, c);
}

void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height)
{
    *height = cur_str.font.height;
    *width = get_width(c);
}

// ---- Strings -----------------------------------------------------------------

// Decodes one UTF-8 character. Decoding stops at the terminating NUL and at
// any byte that is not a continuation byte, so a string cut inside a
// character is never read past its end; such a cut character and an
// invalid lead byte yield no code point (*ch = 0).
const char *utf8_to_u32(const char *str, u32 *ch)
{
    const u8 *s = (const u8 *)str;
    u8 b0 = s[0];
    int extra;
    u32 code;
    *ch = 0;
    if (b0 == 0)
        return str;
    if (b0 < 0x80) {
        *ch = b0;
        return str + 1;
    }
    if ((b0 & 0xe0) == 0xc0) { extra = 1; code = b0 & 0x1f; }
    else if ((b0 & 0xf0) == 0xe0) { extra = 2; code = b0 & 0x0f; }
    else if ((b0 & 0xf8) == 0xf0) { extra = 3; code = b0 & 0x07; }
    else if ((b0 & 0xfc) == 0xf8) { extra = 4; code = b0 & 0x03; }
    else if ((b0 & 0xfe) == 0xfc) { extra = 5; code = b0 & 0x01; }
    else return str + 1;   // not a lead byte
    for (int i = 1; i <= extra; i++) {
        if ((s[i] & 0xc0) != 0x80)
            return (const char *)(s + i);   // cut short: nothing decoded
        code = (code << 6) | (s[i] & 0x3f);
    }
    *ch = code;
    return (const char *)(s + extra + 1);
}

void LCD_SetXY(unsigned int x, unsigned int y)
{
    cur_str.x_start = x;
    cur_str.x = x;
    cur_str.y = y;
}

void LCD_PrintChar(u32 c)
{
    if (c == '\n') {
        cur_str.x = cur_str.x_start;
        cur_str.y += cur_str.font.height + 1;
        return;
    }
    cur_str.x += draw_char(cur_str.x, cur_str.y, c) + 1;
}

void LCD_PrintString(const char *str)
{
    while (*str) {
        u32 ch;
        str = utf8_to_u32(str, &ch);
        if (ch)
            LCD_PrintChar(ch);
    }
}

void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str)
{
    LCD_SetXY(x, y);
    LCD_PrintString(str);
}

void LCD_GetStringDimensions(const u8 *str, u16 *width, u16 *height)
{
    unsigned h = cur_str.font.height;
    unsigned w = 0, line = 0;
    const char *s = (const char *)str;
    while (*s) {
        u32 ch;
        s = utf8_to_u32(s, &ch);
        if (!ch)
            continue;
        if (ch == '\n') {
            h += cur_str.font.height + 1;
            if (line > w)
                w = line;
            line = 0;
        } else {
            line += get_width(ch) + 1;
        }
    }
    if (line > w)
        w = line;
    *width = (u16)w;
    *height = (u16)h;
}
