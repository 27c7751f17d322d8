// The three menus (main, model, transmitter): a numbered list of the pages
// whose menu attribute names the menu and the current mixer mode.
#pragma once

#include "pages/128x64x1/pages.h"

struct menu_page {
    unsigned menu_id;  // MENU_MAIN, MENU_MODEL or MENU_TX
};

struct menu_obj {
    guiLabel_t idx[SCROLLABLE_MAX_ROWS];
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

void PAGE_MenuInit(int page);
void PAGE_ModelMenuInit(int page);
void PAGE_TxMenuInit(int page);
// Number of entries the menu `menu_id` lists in the current mixer mode.
int PAGE_MenuCount(unsigned menu_id);
// 1 when the page belongs to the menu in the current mixer mode, whether
// or not this build has the page (the menu lists only the pages it has).
int PAGE_MenuHolds(int page, unsigned menu_id);
void PAGE_MenuResetState(void);
