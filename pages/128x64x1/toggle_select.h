// Toggle icons of the main page and their editor. An icon index names one
// of the four strip files "media/toggle0.bmp".."media/toggle3.bmp" (bits
// 7..6) and an 8-pixel wide icon in that strip (bits 5..0). The editor
// (ENT on a toggle's caption in "Main page config") picks the icon a toggle
// shows for each position of its switch.
#pragma once

#include "pages/128x64x1/pages.h"

#include "config/model.h"

enum { TGLICO_FILES = 4, TGLICO_PER_FILE = 64, TGLICO_GRID_COLS = 8 };

// Working state: the element and its icons when the editor opened.
struct toggle_select_page {
    u8 tglicons[3];
    u8 tglidx;
    char title[16];  // the switch's name, the header's text
};

struct toggleselect_obj {
    guiButton_t revert;
    guiLabel_t togglelabel[3];
    guiRect_t separator;
    guiImage_t toggleicon[3];
    guiImage_t symbolicon[SCROLLABLE_MAX_ROWS][TGLICO_GRID_COLS];
    guiScrollable_t scrollable;
};

struct ImageMap TGLICO_GetImage(int idx);
// Icons over all files, and the n-th of them in walking order (file by
// file, each strip from its left); -1 past the last.
int TGLICO_Count(void);
int TGLICO_Nth(int n);
// Position of icon `idx` in walking order; 0 for an icon no file holds.
int TGLICO_Position(int idx);
// Opens the icon editor for toggle `element` when its source is set;
// returns 1 if it did.
int TGLICO_Select(guiObject_t *obj, int element);
void PAGE_ToggleEditInit(int element);
void TGLICO_ResetCache(void);
