// The channel limits editor, reached from the mixer list's channel names:
// reverse, fail-safe, safety switch and value, end points, scaling, subtrim
// and speed of one output channel, edited in the model itself (the output
// follows at once). "Revert" puts back what the channel had when the page
// opened. Its working state is the mixer family's `mixer_page` record
// (`limit` and `channel`).
#pragma once

#include "pages/128x64x1/advanced/mixer_page.h"

// The rows of the editor, in screen order.
enum LimitRow {
    LIMIT_REVERSE = 0,
    LIMIT_FAILSAFE,
    LIMIT_SAFETY,
    LIMIT_SAFEVAL,
    LIMIT_MIN,
    LIMIT_MAX,
    LIMIT_SCALE_NEG,
    LIMIT_SCALE_POS,
    LIMIT_SUBTRIM,
    LIMIT_SPEED,
    LIMIT_ROWS,  // 10
};

// Title with the channel name, "Revert", and per visible list row a caption
// and a selector.
struct advlimit_obj {
    guiLabel_t title;
    guiButton_t revert;
    guiScrollable_t scrollable;
    guiLabel_t label[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t value[SCROLLABLE_MAX_ROWS];
};

// `ch` is an output channel 0..11.
void PAGE_EditLimitsInit(int ch);
void PAGE_EditLimitsResetState(void);

// One row's stepping rule applied to `limit` (dir as a selector gives it:
// +-1 a short step, +-2 a long one, 0 none), and the text the row shows.
// *changed (if given) tells whether the record changed.
const char *LIMIT_StepRow(struct Limit *limit, enum LimitRow row, int dir, u8 *changed);
