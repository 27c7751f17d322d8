// Toggle icons of the main page: icon index = file number (bits 7..6,
// "media/toggle0.bmp".."media/toggle3.bmp") and position in the file's strip
// of 8-pixel icons (bits 5..0).
#pragma once

#include "pages/128x64x1/pages.h"

struct ImageMap TGLICO_GetImage(int idx);
void TGLICO_ResetCache(void);
