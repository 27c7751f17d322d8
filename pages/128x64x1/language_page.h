// The language selection (a quick page only): "English" and one row per
// language file "language/lang*" with the name from its first line. ENT
// picks the row's language and goes back.
#pragma once

#include "pages/128x64x1/pages.h"

enum { LANGUAGE_MAX_ROWS = 255 };

struct language_obj {
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

void PAGE_LanguageInit(int page);
// Number of language files (regular files of "language" whose names begin
// with "lang", any case).
int PAGE_LanguageFileCount(void);
