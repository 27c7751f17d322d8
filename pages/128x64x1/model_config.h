// The sub-pages of the model setup page: the swash plate of a helicopter
// ("Helicopter"), the options of the model's protocol, and the trainer /
// PPM-input port ("Trainer Cfg (Channel)", "Trainer Cfg (Stick)",
// "PPMIn Cfg (Extend)"). Each opens on its first row and is left with EXIT.
#pragma once

#include "pages/128x64x1/pages.h"

struct modelcfg_obj {
    guiLabel_t label[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t value[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

void PAGE_ModelConfigInit(int page);
void PAGE_ModelProtoInit(int page);
void PAGE_TrainConfigInit(int page);
void PAGE_ModelConfigResetState(void);
