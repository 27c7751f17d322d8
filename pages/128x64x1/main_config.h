// The main page configuration ("Main page config"): one row per layout
// element with its source (stepping below none offers "Delete"), the four
// quick pages, adding an element of a chosen type and loading a layout
// file. A long ENT opens the graphic layout editor (main_layout.h); ENT on a
// toggle's caption opens its icon editor (toggle_select.h).
#pragma once

#include "pages/128x64x1/pages.h"

#include "config/model.h"

// Box sources (the src of a Small-box or Big-box): 0 none, 1..4 timers,
// 5..32 telemetry values, 33..54 the output and virtual channels.
enum {
    BOX_SRC_TIMER = 1,
    BOX_SRC_TELEM = 5,
    BOX_SRC_CHAN = 33,
    BOX_SRC_LAST = 54,
};
// Highest source of a channel bar (channel number from 1) and of a trim bar.
enum { BAR_SRC_LAST = 22, TRIM_SRC_LAST = 6 };

// Working state of the configuration page and the layout editor.
struct layout_page {
    u8 newelem;    // type chosen for "Add"
    u8 long_press;
    u16 selected_x, selected_y, selected_w, selected_h;  // the selected element
    int selected_for_move;  // element being moved, -1 when none
    // The element whose selector shows "Delete" (-1: none). The model keeps
    // its source until ENT confirms, so leaving the row or the page drops
    // the choice without a trace.
    s8 deleting;
    u8 num_elems;                   // elements in use
    u8 order[NUM_LAYOUT_ELEMS];     // list row -> element index (grouped by kind)
    s8 row_elem[SCROLLABLE_MAX_ROWS];  // window row -> element shown there (-1: none)
};

struct mainconfig_obj {
    union {
        guiLabel_t label;
        guiButton_t button;
        guiTextSelect_t ts;
    } col1[SCROLLABLE_MAX_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t button;
    } value[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

void PAGE_MainLayoutInit(int page);
void PAGE_MainLayoutResetState(void);

// "Small-box" .. "TxPower" for the types 0..8, "" otherwise.
const char *GetElemName(int type);
// Name of a box source: as shown (virtual channels by their given names)
// or, with `real`, as the model file stores it. A source outside 0..54 is
// none ("None").
const char *GetBoxSource(char *str, int src, int real);
const char *GetBoxSourceReal(char *str, int src);

// Number of used elements (the list ends at the first free slot).
int MAINCFG_NumElems(void);
// Adds an element of `type` in the first free slot, centred in the area
// below the model name and kept inside the screen (y at least 1). Returns
// its index, -1 when all 27 slots are used.
int MAINCFG_AddElem(unsigned type);
// Removes element `idx`; the elements after it move down one slot.
void MAINCFG_DeleteElem(int idx);
// Position of element `idx` among the used elements of its kind (boxes of
// both sizes are one kind, V- and H-trims another), from 0.
int elem_abs_to_rel(int idx);
// Steps a box source by `dir` (0..54), jumping over the telemetry values the
// model's protocol does not report.
int MAINCFG_StepBoxSource(int src, int dir);
// Steps a quick page by `dir` over the pages that cannot be quick pages; a
// step that would leave the range keeps `page`.
int MAINCFG_StepQuickPage(int page, int dir);
