// The About page ("About Orvantile"): the project's web address and the
// firmware version.
#pragma once

#include "pages/128x64x1/pages.h"

struct about_obj {
    guiLabel_t label[3];
};

// The project's web address shown on the page.
extern const char OrvantileWebAddress[];

void PAGE_AboutInit(int page);
