// The voice configuration ("Voice config"): which custom voice message the
// model announces for each switch position, timer, telemetry alarm and
// channel (Model.voice), with the message's label under each choice. ENT
// plays the chosen message.
#pragma once

#include "pages/128x64x1/pages.h"

enum {
    VOICECFG_SWITCH_ROWS = 10,
    VOICECFG_TIMER_ROWS = 4,
    VOICECFG_TELEM_ROWS = 6,
    VOICECFG_CHANNEL_ROWS = 22,
    VOICECFG_ROWS = 42,
    VOICECFG_FIRST_TIMER = VOICECFG_SWITCH_ROWS,                       // 10
    VOICECFG_FIRST_TELEM = VOICECFG_FIRST_TIMER + VOICECFG_TIMER_ROWS,  // 14
    VOICECFG_FIRST_CHANNEL = VOICECFG_FIRST_TELEM + VOICECFG_TELEM_ROWS,  // 20
};

struct voiceconfig_page {
    char caption[SCROLLABLE_MAX_ROWS][16];  // each visible row's caption
};

struct voiceconfig_obj {
    guiLabel_t msg;
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t voice[SCROLLABLE_MAX_ROWS];
    guiLabel_t voicelbl[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

void PAGE_VoiceconfigInit(int page);
void PAGE_VoiceconfigResetState(void);
// The Model.voice entry list row `row` (0..41) edits.
u16 *PAGE_VoiceconfigEntry(int row);
