// The main page: the model name and the boxes, bars, toggle icons, trims,
// model icon, battery and power of the model's layout.
#pragma once

#include "pages/128x64x1/pages.h"

enum { MAINPAGE_ELEMS = NUM_LAYOUT_ELEMS };

// Working state: what each element showed at the last refresh, so only
// changed values are redrawn.
struct main_page {
    s16 battery;               // millivolts last shown
    s32 elem[MAINPAGE_ELEMS];  // value last shown by each element
};

struct mainpage_obj {
    guiLabel_t name;
    union {
        guiBarGraph_t bar;
        guiLabel_t box;
        guiImage_t img;
    } elem[MAINPAGE_ELEMS];
};

void PAGE_MainInit(int page);
void PAGE_MainEvent(void);
void PAGE_MainExit(void);
void GetElementSize(unsigned int type, u16 *w, u16 *h);
void AdjustIconSize(u16 *x, u16 *y, u16 *h, u16 *w);
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h);
int MAINPAGE_FindNextElem(unsigned int type, int idx);
void PAGE_MainResetState(void);
