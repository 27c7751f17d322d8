// The load / save list: the files of one kind, and what ENT does with the
// chosen one: load another model, copy the loaded model to a model slot,
// apply a template, choose the model icon (with a preview), or apply a
// main-page layout (layout files first, then the models' own layouts,
// marked "(M)").
#pragma once

#include "pages/128x64x1/pages.h"

// The page's init argument.
enum loadSaveType {
    LOAD_MODEL = 0,
    SAVE_MODEL = 1,
    LOAD_TEMPLATE = 2,
    LOAD_ICON = 3,
    LOAD_LAYOUT = 4,
};

struct loadsave_page {
    u8 menu_type;    // enum loadSaveType
    u8 total_items;  // rows of the list
    u8 file_state;   // LOAD_LAYOUT: the number of layout files (listed before the models)
    u8 modeltype;    // Model.type when the page opened
    u8 image_shown;  // LOAD_ICON: the preview image exists
    char iconstr[sizeof(Model.icon)];  // LOAD_ICON: the file of the selected row
    // The listed files of the directory (templates, icons, layouts), in
    // directory order: row r names files[r] (icons: files[r - 1]).
    char files[255][FS_NAME_LEN + 1];
};

struct modelload_obj {
    guiImage_t image;  // the icon preview (LOAD_ICON only)
    guiScrollable_t scrollable;
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
};

void PAGE_LoadSaveInit(int page);

// Model slots 1..N for which "models/model%d.ini" exists for every number up
// to N (at most 255).
int model_count(void);
