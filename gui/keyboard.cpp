// On-screen keyboard: a full-screen QWERTY, symbol or number pad on which a
// text is edited with the navigation buttons.
#include "gui/gui.h"
#include "music.h"
#include "screen/128x64x1/lcd.h"

#include <ctype.h>

// Control codes in the layouts.
enum {
    // The layout strings embed these values as escapes, so a change here must be made there too.
    // None may be 0, which would end a row string.
    KEY_TO_SPECIAL = 1,  // letter layout -> symbols
    KEY_TO_ALPHA = 2,    // symbols -> letters
    KEY_DONE = 6,
    KEY_DEL = 8,
    KEY_CAPS = 9,
    KEY_SPACE = 32,
};

// The rows start at y = 14, 26, 38 and 50; key_cell repeats 38 and 50 as literals for the wide
// keys, so they must change together.
enum { KB_ROWS = 4, KB_ROW_TOP = 14, KB_ROW_PITCH = 12, KB_KEY_W = 11, KB_KEY_H = 11 };
enum { KB_FLAG_CAPS = 0x01, KB_FLAG_CURSOR = 0x02 };

// Indexed by the keyboard type, so the order must follow KeyboardType. Keys are unique within a
// layout because the selected key is found by its character, and no row may be empty because
// navigation divides by its length.
static const char *const layouts[3][KB_ROWS] = {
    // KEYBOARD_ALPHA (letters stored in capitals)
    {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06"},
    // KEYBOARD_NUM
    {"123", "456", "789\x08", "0\x06"},
    // KEYBOARD_SPECIAL
    {"1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06"},
};

// KB_DRAW paints the whole layout; the other two repaint just the key that equals lastchar, with
// or without highlight.
enum KbCmd { KB_DRAW, KB_PRESS, KB_RELEASE };

static int is_ordinary(char c)
{
    return c != KEY_TO_SPECIAL && c != KEY_TO_ALPHA && c != KEY_DONE && c != KEY_DEL &&
           c != KEY_CAPS && c != KEY_SPACE;
}

static u8 kb_font(void)
{
    return Display.keyboard.font ? Display.keyboard.font : DEFAULT_FONT.font;
}

// Cell of key `idx` of layout row `row` (x, y, width; 12 high).
static void key_cell(const char *rowstr, int row, int idx, int *x, int *y, int *w)
{
    *y = KB_ROW_TOP + KB_ROW_PITCH * row;
    switch (rowstr[idx]) {
    case KEY_TO_SPECIAL:
    case KEY_TO_ALPHA: *x = 0; *y = 50; *w = 29; return;
    case KEY_SPACE: *x = 29; *y = 50; *w = 69; return;
    case KEY_DONE: *x = 98; *y = 50; *w = 29; return;
    case KEY_CAPS: *x = 0; *y = 38; *w = 23; return;
    case KEY_DEL: *x = 104; *y = 38; *w = 23; return;
    default: break;
    }
    // Ordinary keys of a row are centred, 11 pixels apart.
    int n = 0, before = 0;
    // Only ordinary keys count, so the wide keys do not shift the row. In ASDFGHJKL on a 128-pixel
    // screen, nine keys start at (128 - 99) / 2 = 14 and S, with one key before it, lands at x =
    // 25.
    for (int i = 0; rowstr[i]; i++) {
        if (!is_ordinary(rowstr[i]))
            continue;
        if (i < idx)
            before++;
        n++;
    }
    *x = (LCD_WIDTH - n * KB_KEY_W) / 2 + before * KB_KEY_W;
    *w = KB_KEY_W;
}

static const char *key_label(const guiKeyboard_t *kb, char c, char *buf)
{
    switch (c) {
    case KEY_CAPS: return "CAP";
    case KEY_DEL: return "DEL";
    case KEY_TO_SPECIAL: return ".?12";
    case KEY_TO_ALPHA: return "ABC";
    case KEY_DONE: return "DONE";
    case KEY_SPACE: return " ";
    default: break;
    }
    buf[0] = (kb->flags & KB_FLAG_CAPS) ? c : (char)tolower((unsigned char)c);
    buf[1] = 0;
    return buf;
}

static void draw_key(const guiKeyboard_t *kb, char c, int x, int y, int w, int highlighted)
{
    const struct disp_keyboard *theme = &Display.keyboard;
    u16 fg, bg;
    if (c == KEY_DONE) {
        fg = theme->fg_key3;
        bg = theme->bg_key3;
    } else if (is_ordinary(c)) {
        fg = theme->fg_key1;
        bg = theme->bg_key1;
    } else {
        fg = theme->fg_key2;
        bg = theme->bg_key2;
    }
    const int rw = w - 1;
    if (highlighted) {
        LCD_FillRoundRect(x, y, rw, KB_KEY_H, 1, 1);
    } else {
        LCD_FillRoundRect(x, y, rw, KB_KEY_H, 1, 0);
        LCD_DrawRoundRect(x, y, rw, KB_KEY_H, 1, 1);
    }
    char buf[2];
    const char *label = key_label(kb, c, buf);
    u16 tw, th;
    LCD_GetStringDimensions((const u8 *)label, &tw, &th);
    // tw includes the spacing after the last glyph.
    int tx = x + (rw - ((int)tw - 1)) / 2;
    int ty = y + (KB_KEY_H - (int)th + 1) / 2;
    LCD_SetFontColor(highlighted ? bg : fg);
    LCD_PrintStringXY(tx, ty, label);
}

static void keyboard_cmd(enum KbCmd cmd, guiKeyboard_t *kb)
{
    u8 old_font = LCD_SetFont(kb_font());
    const char *const *layout = layouts[kb->type];
    const int on_switch = kb->lastchar == KEY_TO_SPECIAL || kb->lastchar == KEY_TO_ALPHA;
    for (int row = 0; row < KB_ROWS; row++) {
        const char *rowstr = layout[row];
        for (int idx = 0; rowstr[idx]; idx++) {
            char c = rowstr[idx];
            int match = c == (char)kb->lastchar;
            int x, y, w;
            key_cell(rowstr, row, idx, &x, &y, &w);
            if (cmd == KB_DRAW) {
                // After a layout switch the new layout's switch key keeps
                // the highlight.
                int hl = match || (on_switch && (c == KEY_TO_SPECIAL || c == KEY_TO_ALPHA));
                draw_key(kb, c, x, y, w, hl);
            } else if (match) {
                draw_key(kb, c, x, y, w, cmd == KB_PRESS);
                LCD_SetFont(old_font);
                return;
            }
        }
    }
    LCD_SetFont(old_font);
}

static void kb_draw_text(const char *str)
{
    u8 old_font = LCD_SetFont(kb_font());
    LCD_FillRoundRect(1, 1, 126, 11, 1, 0);
    LCD_DrawRoundRect(1, 1, 126, 11, 1, 0xffff);
    u16 w, h;
    // Centred by the height of a fixed letter, so the line does not move up or down with the text.
    LCD_GetCharDimensions('A', &w, &h);
    LCD_SetFontColor(0xffff);
    LCD_PrintStringXY(3, (11 - h) / 2 + 1, str);
    LCD_SetFont(old_font);
}

void GUI_DrawKeyboard(struct guiHeader *obj)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)obj;
    LCD_FillRect(0, 0, LCD_WIDTH, LCD_HEIGHT, 0);
    keyboard_cmd(KB_DRAW, kb);
    kb_draw_text(kb->text);
}

static void navigate_item(guiKeyboard_t *kb, int leftRight, int upDown)
{
    MUSIC_Play(MUSIC_KEY_PRESSING);
    const char *const *layout = layouts[kb->type];
    const char *rowstr;
    int col;
    if (leftRight) {
        rowstr = layout[kb->last_row];
        int len = strlen(rowstr);
        const char *p = strchr(rowstr, kb->lastchar);
        col = p ? (int)(p - rowstr) : 0;
        // Adding len before the second modulo keeps the result from going negative: from column 0
        // a step of -1 in a row of ten gives 9.
        col = ((col + leftRight) % len + len) % len;
        // The wide keys of the bottom row do not line up with the columns above, so moving among
        // them keeps the old column for the way back up. The number pad records the move in its
        // bottom row too.
        if (kb->last_row < KB_ROWS - 1 || kb->type == KEYBOARD_NUM)
            kb->last_col = col;
    } else {
        kb->last_row = ((kb->last_row + upDown) % KB_ROWS + KB_ROWS) % KB_ROWS;
        rowstr = layout[kb->last_row];
        int len = strlen(rowstr);
        // Only the column used is limited, not last_col: from P (column 9) down lands on L (column
        // 8), and up again returns to P.
        col = kb->last_col < len ? kb->last_col : len - 1;
    }
    // Release before lastchar changes, since keyboard_cmd finds the key to repaint through it.
    keyboard_cmd(KB_RELEASE, kb);
    kb->lastchar = rowstr[col];
    keyboard_cmd(KB_PRESS, kb);
}

// Applies one typed key to the caller's buffer in place. For text, max_size is the greatest length
// in bytes and the buffer needs one byte more for the terminator; on the number pad it is the
// greatest value.
static void kb_update_string(guiKeyboard_t *kb, u8 c)
{
    char *text = kb->text;
    int len = strlen(text);
    if (c == KEY_DEL) {
        if (len == 0)
            return;
        // Remove the whole last character, including UTF-8 continuation bytes.
        len--;
        while (len > 0 && ((u8)text[len] & 0xc0) == 0x80)
            len--;
        text[len] = 0;
    } else if (kb->type == KEYBOARD_NUM) {
        // The text may hold more than the pad accepts (a stored 32-bit
        // value): it is read as a 64-bit number, and a digit that takes it
        // past the limit is refused.
        s64 value = strtoll(text, NULL, 10) * 10 + (c - '0');
        // With 12 in the buffer, a 5 gives 12 * 10 + 5 = 125, which is refused if max_size is 100.
        // Empty text reads as 0, and rewriting the number drops leading zeros, so 0 then 5 becomes
        // 5.
        if (value > kb->max_size || value < 0)
            return;
        // The cast cannot lose digits, as value now lies between 0 and the s32 max_size.
        tfp_sprintf(text, "%d", (int)value);
    } else {
        if (len >= kb->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        if (isalpha(c) && !(kb->flags & KB_FLAG_CAPS))
            c = tolower(c);
        text[len] = c;
        text[len + 1] = 0;
    }
    kb_draw_text(text);
}

// Reports the end of editing: result is 1 for DONE and 0 for EXIT. Edits were made in the caller's
// buffer, so EXIT does not undo them. If cb_data is set, it must point to an s32 that can take the
// result.
static void kb_done(guiKeyboard_t *kb, s32 result)
{
    if (!kb->CallBack)
        return;
    if (kb->cb_data) {
        s32 *flag = (s32 *)kb->cb_data;
        // A cancel overwrites the flag whatever it holds, but DONE keeps a positive value stored
        // there beforehand: 5 stays 5, while 0 or -1 becomes 1.
        if (result == 0 || *flag <= 0)
            *flag = result;
    }
    // Unregister before the callback: once that has run, nothing here touches the keyboard again.
    BUTTON_UnregisterCallback(&kb->action);
    kb->CallBack(&kb->header, kb->cb_data);
}

static unsigned press_cb(u32 button, unsigned flags, void *data)
{
    guiKeyboard_t *kb = (guiKeyboard_t *)data;
    if (flags & BUTTON_RELEASE)
        return 1;
    // Must come before the normal handling, which would delete just one character. Other long
    // presses fall through and act like a press.
    if ((flags & BUTTON_LONGPRESS) && (button & BUTTON_BIT(BUT_ENTER)) && kb->lastchar == KEY_DEL) {
        kb->text[0] = 0;
        kb_draw_text(kb->text);
        return 1;
    }
    if (button & BUTTON_BIT(BUT_EXIT)) {
        kb_done(kb, 0);
    } else if (button & BUTTON_BIT(BUT_RIGHT)) {
        navigate_item(kb, 1, 0);
    } else if (button & BUTTON_BIT(BUT_LEFT)) {
        navigate_item(kb, -1, 0);
    } else if (button & BUTTON_BIT(BUT_UP)) {
        navigate_item(kb, 0, -1);
    } else if (button & BUTTON_BIT(BUT_DOWN)) {
        navigate_item(kb, 0, 1);
    } else if (button & BUTTON_BIT(BUT_ENTER)) {
        switch (kb->lastchar) {
        case KEY_CAPS:
            kb->flags ^= KB_FLAG_CAPS;
            keyboard_cmd(KB_DRAW, kb);
            break;
        case KEY_TO_SPECIAL:
        case KEY_TO_ALPHA:
            if (kb->type != KEYBOARD_NUM) {
                kb->type = kb->type == KEYBOARD_ALPHA ? KEYBOARD_SPECIAL : KEYBOARD_ALPHA;
                // The cursor stays on the switch key of the new layout.
                kb->lastchar = kb->type == KEYBOARD_ALPHA ? KEY_TO_SPECIAL : KEY_TO_ALPHA;
                kb->header.flags |= OBJF_DIRTY;
            }
            break;
        case KEY_DONE:
            kb_done(kb, 1);
            break;
        default:
            kb_update_string(kb, kb->lastchar);
            break;
        }
    }
    return 1;
}

// Starts with the first key of the layout selected and the buttons routed to press_cb. The
// keyboard keeps the text pointer and edits through it, so the buffer must stay valid and
// terminated while the keyboard is in use.
guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
                                s32 max_size, void (*CallBack)(guiObject_t *obj, void *data),
                                void *cb_data)
{
    struct guiHeader *obj = &keyboard->header;
    memset(keyboard, 0, sizeof(*keyboard));
    obj->Type = Keyboard;  // box stays 0 x 0: it draws the whole screen
    obj->flags |= OBJF_MODAL;
    connect_object(obj);
    keyboard->type = type;
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->flags = KB_FLAG_CURSOR;
    keyboard->last_row = 0;
    keyboard->last_col = 0;
    keyboard->lastchar = layouts[type][0][0];
    BUTTON_RegisterCallback(&keyboard->action, BUTTON_MASK_NAVIGATION,
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, press_cb, keyboard);
    keyboard->CallBack = CallBack;
    keyboard->cb_data = cb_data;
    return obj;
}

// There is no touch input here: the keyboard takes its buttons itself.
u8 GUI_TouchKeyboard(struct guiHeader *obj, struct touch *coords, s8 press_type)
{
    (void)obj;
    (void)coords;
    (void)press_type;
    return 0;
}
