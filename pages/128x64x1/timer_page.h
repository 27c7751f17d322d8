// The timers page: one screen per model timer (UP/DOWN page through the
// four) with its type, the switch or control that runs it, the reset switch,
// the start value of a countdown and the reset of a permanent timer.
#pragma once

#include "pages/128x64x1/pages.h"

// Working state: the texts the selectors and the reset button show (each
// control keeps its own, so a redraw of one never overwrites another's).
struct timer_page {
    char timer[13];  // start value of the countdown on screen
    char perm[13];   // accumulated time of the permanent timer on screen
    u32 perm_shown;  // the permanent value (whole seconds) the button last showed
};

// One timer is on screen at a time, so one object of each kind.
struct timer_obj {
    guiLabel_t name;
    guiTextSelect_t type;
    guiLabel_t switchlbl;
    guiTextSelect_t src;
    guiLabel_t startlbl;
    guiTextSelect_t start;
    guiLabel_t resetlbl;        // "Reset sw" (advanced mixer mode)
    guiTextSelect_t resetsrc;
    guiLabel_t resetpermlbl;    // "Reset" (permanent timer)
    guiButton_t resetperm;
    guiScrollable_t scrollable;
};

// Largest start value of a countdown: 99 minutes.
enum { TIMER_START_MAX_S = 5940 };

void PAGE_TimerInit(int page);
void PAGE_TimerEvent(void);
void PAGE_TimerResetState(void);
