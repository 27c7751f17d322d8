// The range test ("Range Test"): ENT lowers the transmit power of a model
// whose RF module has a power amplifier to the lowest level, and ENT again
// restores it. Leaving the page, powering off and closing the window end a
// running test first, so the lowered power never reaches the model file.
#pragma once

#include "pages/128x64x1/pages.h"

struct range_page {
    int testing;
    u8 old_power;  // enum TxPower saved while testing
};

struct range_obj {
    guiLabel_t label;
};

void PAGE_RangeInit(int page);
void PAGE_RangeExit(void);
