// The transmitter configuration page ("Configure"): the handset's own
// settings -- stick mode, sounds, alarms, LCD, timer alerts and telemetry
// units -- in one scrolling list of five sections. Every change acts at once;
// the settings reach tx.ini when they are saved (power-off).
#pragma once

#include "pages/128x64x1/pages.h"

enum { TXCFG_ROWS = 19 };

// Working state: which list row each window row shows (-1: none).
struct tx_configure_page {
    s8 row_of[SCROLLABLE_MAX_ROWS];
};

// Per visible list row: the section title (first row of a section), the
// caption and the value control (a selector, or the "Calibrate" button).
struct tx_obj {
    guiLabel_t title[SCROLLABLE_MAX_ROWS];
    guiLabel_t label[SCROLLABLE_MAX_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t but;
    } value[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

// Smallest step of the battery alarm, millivolts.
enum { MIN_BATTERY_ALARM_STEP = 10 };

void PAGE_TxConfigureInit(int page);
void PAGE_TxConfigureResetState(void);
