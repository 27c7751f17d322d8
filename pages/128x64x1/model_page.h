// The model setup page: file operations (load, copy, template, reset), name,
// icon, model type, transmit power, PPM input, protocol with bind and
// options, fixed ID and channel count of the loaded model. Its sub-pages
// (swash plate, protocol options, trainer port) are in model_config.
#pragma once

#include "pages/128x64x1/pages.h"

enum {
    MODELPAGE_ROWS = 9,
    // Decimal text of any 32-bit fixed ID ("4294967295") and its end.
    FIXED_ID_TEXT_LEN = 11,
    // Longest model name the keyboard accepts.
    MODEL_NAME_KEYS = 20,
};

// Working state. The two keyboards edit the page's own buffers, never the
// shared scratch string (every label callback formats into that one).
struct model_page {
    char fixed_id[FIXED_ID_TEXT_LEN];   // "None" when Model.fixed_id is 0
    char name[sizeof(Model.name)];      // the name being typed
    u8 file_state;                      // File row: 0 Load, 1 Copy To, 2 Template, 3 Reset
    u8 last_txpower;                    // power to give back to a protocol with an amplifier
};

struct modelpage_obj {
    union {
        guiLabel_t label;      // the caption of a row
        guiTextSelect_t ts;    // the protocol selector (its row has no caption)
    } col1[SCROLLABLE_MAX_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t but;
    } col2[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
    guiKeyboard_t keyboard;
};

void PAGE_ModelInit(int page);
void PAGE_ModelEvent(void);
void PAGE_ModelExit(void);
void PAGE_ModelResetState(void);
