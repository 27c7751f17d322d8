// The graphic layout editor (a long ENT on "Main page config"): every
// element of the layout framed at its place, the selected one's position in
// the top line. ENT picks the selected element for moving (the move marker
// shows), the arrows move it by one pixel (held: ten), EXIT drops it.
#pragma once

#include "pages/128x64x1/pages.h"

#include "config/model.h"

struct mainlayout_obj {
    struct LabelDesc desc[5];  // looks of the element frames
    guiRect_t editelem;        // the move marker
    guiLabel_t xlbl, ylbl;
    guiLabel_t x, y;
    guiLabel_t elem[NUM_LAYOUT_ELEMS];
};

void PAGE_LayoutEditInit(int page);
