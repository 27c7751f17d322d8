// Toggle icons of the main page: an icon index names one of the four strip
// files "media/toggle0.bmp".."media/toggle3.bmp" (bits 7..6) and an 8-pixel
// wide icon in that strip (bits 5..0).
#include "pages/128x64x1/toggle_select.h"

#include "screen/128x64x1/lcd.h"

enum { TGLICO_FILES = 4, TGLICO_WIDTH = 8 };

static const char *const TGLICO_FILE[TGLICO_FILES] = {
    "media/toggle0.bmp", "media/toggle1.bmp", "media/toggle2.bmp", "media/toggle3.bmp",
};

// Icons per file, read once when first needed (a missing file holds none).
static u8 icon_count[TGLICO_FILES];
static u8 counted;

static void count_icons(void)
{
    if (counted)
        return;
    for (int f = 0; f < TGLICO_FILES; f++) {
        u16 w = 0, h = 0;
        unsigned n = LCD_ImageDimensions(TGLICO_FILE[f], &w, &h) ? w / TGLICO_WIDTH : 0;
        icon_count[f] = (u8)(n > 64 ? 64 : n);
    }
    counted = 1;
}

struct ImageMap TGLICO_GetImage(int idx)
{
    count_icons();
    unsigned file = ((unsigned)idx >> 6) & 3;
    unsigned pos = (unsigned)idx & 0x3f;
    if (pos >= icon_count[file]) {
        file = 0;
        pos = 0;
    }
    struct ImageMap map = {TGLICO_FILE[file], 0, 0, (u16)(TGLICO_WIDTH * pos), 0};
    return map;
}

void TGLICO_ResetCache(void)
{
    counted = 0;
    memset(icon_count, 0, sizeof(icon_count));
}
