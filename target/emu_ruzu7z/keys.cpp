// The front panel's keyboard: Shift + letters are the trim buttons, the
// arrows, Return and Escape the navigation buttons, lower-case letter pairs
// move the sticks one step, x/z/c/v advance the switches, ' or \ is the
// power key. Key codes are the toolkit's (X keysym values).
#include "common.h"
#include "emu.h"

enum {
    KEY_LEFT = 0xff51,
    KEY_UP = 0xff52,
    KEY_RIGHT = 0xff53,
    KEY_DOWN = 0xff54,
    KEY_ESCAPE = 0xff1b,
};

// Index i stands for bit i of gui.buttons; 0 ends the table.
static const u16 keymap[15] = {
    'A', 'Q', 'D', 'E', 'S', 'W', 'F', 'R',
    KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP, 13, KEY_ESCAPE, 0,
};

// Which button bit each held key set, so that its release clears that bit
// whatever the Shift state is by then (Shift released before the letter).
enum { MAX_HELD_KEYS = 16 };
static struct {
    int key;
    int bit;
} held[MAX_HELD_KEYS];

static int find_key(int code, int shift)
{
    if (shift && code > 96)
        code -= 32;
    for (int i = 0; keymap[i]; i++)
        if (keymap[i] == code)
            return i;
    return -1;
}

int EMU_KeymapLookup(int key, const char *text, int shift)
{
    int bit = -1;
    if (text && text[0])
        bit = find_key((u8)text[0], shift);
    if (bit < 0)
        bit = find_key(key, shift);
    return bit;
}

static void step(int *v, int d, int input)
{
    gui.stick_set &= (u8)~(1u << input);
    *v += d;
    if (*v > 10) *v = 10;
    if (*v < 0) *v = 0;
}

void EMU_KeyDown(int key, const char *text, int shift)
{
    int bit = EMU_KeymapLookup(key, text, shift);
    if (bit >= 0) {
        gui.buttons |= 1u << bit;
        int slot = -1;
        for (int i = 0; i < MAX_HELD_KEYS; i++) {
            if (held[i].key == key) { slot = i; break; }
            if (slot < 0 && held[i].key == 0) slot = i;
        }
        if (slot >= 0 && key) {
            held[slot].key = key;
            held[slot].bit = bit;
        }
        return;
    }
    if (text && (strcmp(text, "\\") == 0 || strcmp(text, "'") == 0)) {
        gui.powerdown = 1;
        return;
    }
    switch (key) {
    case 'q': step(&gui.elevator, 1, 2); break;
    case 'a': step(&gui.elevator, -1, 2); break;
    case 'w': step(&gui.rudder, 1, 4); break;
    case 's': step(&gui.rudder, -1, 4); break;
    case 'e': step(&gui.throttle, 1, 3); break;
    case 'd': step(&gui.throttle, -1, 3); break;
    case 'r': step(&gui.aileron, 1, 1); break;
    case 'f': step(&gui.aileron, -1, 1); break;
    case 'x': gui.rud_dr = (gui.rud_dr + 1) % 6; break;
    case 'z': gui.gear = (gui.gear + 1) % 6; break;
    case 'c': gui.ele_dr = (gui.ele_dr + 1) % 6; break;
    case 'v': gui.ail_dr = (gui.ail_dr + 1) % 6; break;
    default: break;
    }
}

void EMU_KeyUp(int key, const char *text, int shift)
{
    for (int i = 0; i < MAX_HELD_KEYS; i++) {
        if (held[i].key && held[i].key == key) {
            gui.buttons &= ~(1u << held[i].bit);
            held[i].key = 0;
        }
    }
    int bit = EMU_KeymapLookup(key, text, shift);
    if (bit >= 0)
        gui.buttons &= ~(1u << bit);
}

void EMU_FocusLost(void)
{
    gui.buttons = 0;
    memset(held, 0, sizeof(held));
}

void EMU_FormatPercent(char *buf, int len, s32 value)
{
    snprintf(buf, (size_t)len, "%6.2f%%", value * 100.0 / 10000.0);
}
