// The channel monitor ("Channel monitor"): a bar and a percentage per
// channel in two views, the mixer outputs (every channel with a mixer
// template, virtual channels included) and the stick inputs (PPM inputs in
// extend mode, then every input the handset has), switched with RIGHT and
// LEFT.
#pragma once

#include "pages/128x64x1/pages.h"

enum monitor_type {
    MONITOR_MIXEROUTPUT = 0,
    MONITOR_RAWINPUT = 1,
    MONITOR_BUTTONTEST = 2,  // not offered on this handset
};

enum { CHANTEST_MAX_BARS = 22, CHANTEST_VISIBLE_BARS = 8 };

struct chantest_page {
    u8 type;      // enum monitor_type
    u8 num_bars;
    u8 is_locked;
    s16 pctvalue[CHANTEST_MAX_BARS];  // percent values shown
    u8 src[CHANTEST_MAX_BARS];        // source number of each bar
};

// Per visible bar (two a list row): name, value and bar.
struct chantest_obj {
    guiLabel_t title;
    guiRect_t rect;
    guiLabel_t chan[CHANTEST_VISIBLE_BARS];
    guiLabel_t value[CHANTEST_VISIBLE_BARS];
    guiBarGraph_t bar[CHANTEST_VISIBLE_BARS];
    guiLabel_t page;
    guiScrollable_t scrollable;
};

void PAGE_ChantestInit(int page);
void PAGE_ChantestEvent(void);
