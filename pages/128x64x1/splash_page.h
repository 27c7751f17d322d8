// The splash page: the splash image and the firmware version, shown at
// start-up for the transmitter's splash delay or until a key is pressed.
#pragma once

#include "pages/128x64x1/pages.h"

struct splash_obj {
    guiImage_t image;
    guiLabel_t version;
};

void PAGE_SplashInit(int page);
void PAGE_SplashEvent(void);
void PAGE_SplashResetState(void);
