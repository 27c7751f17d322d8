// The telemetry configuration page ("Telemetry config"): the model's six
// telemetry alarms, one list row each: the value watched, the comparison
// (ENT plays the alarm's tune) and the limit with its delay in seconds (ENT
// steps the delay). Shows only a message when the model's protocol has no
// telemetry or has it turned off.
#pragma once

#include "pages/128x64x1/pages.h"

// Working state: the limit's value text (before the delay is put in
// front) and the message shown instead of the list.
struct telemconfig_page {
    char valuestr[32];
    char msg[40];
};

// Per visible list row: the alarm number, the value, the comparison and the
// limit.
struct telemcfg_obj {
    guiLabel_t msg;
    guiLabel_t idx[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t name[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t gtlt[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t value[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

void PAGE_TelemconfigInit(int page);
void PAGE_TelemconfigEvent(void);
void PAGE_TelemconfigResetState(void);

// The value an alarm watches as the page shows it: the stored value number,
// or, when the telemetry family of the protocol does not provide it, the
// next provided number below it (0 at the latest). Only an edit stores it.
int PAGE_TelemconfigShownIndex(int alarm);
