// The trims screens (advanced mixer mode): the list of the model's six
// trims with their input, step (changed in place, acting at once) and plus
// button, and the editor of one trim (input, step, minus and plus buttons,
// switch), which works on a copy and writes it back on "Save".
#pragma once

#include "pages/128x64x1/pages.h"

#include "config/model.h"

// Working state of the trim editor: the trim being edited and its copy.
struct trim_page {
    u8 index;
    struct Trim trim;
};

// The list: column titles, and per visible row the input (a button into
// the editor), the step selector and the plus button's name.
struct trim_obj {
    guiLabel_t inputlbl;
    guiLabel_t steplbl;
    guiLabel_t trimposlbl;
    guiButton_t src[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t item[SCROLLABLE_MAX_ROWS];
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

// The editor: title, "Save", and per visible row a caption and a selector.
struct trim2_obj {
    guiLabel_t header;
    guiButton_t save;
    guiLabel_t label[SCROLLABLE_MAX_ROWS];
    guiTextSelect_t value[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

// The editor's rows, in screen order.
enum TrimEditRow {
    TRIMEDIT_INPUT = 0,
    TRIMEDIT_STEP,
    TRIMEDIT_NEG,
    TRIMEDIT_POS,
    TRIMEDIT_SWITCH,
    TRIMEDIT_ROWS,  // 5
};

void PAGE_TrimInit(int page);
// `page` is the trim number 0..5.
void PAGE_TrimEditInit(int page);
void PAGE_TrimResetState(void);

// ---- Step selector -----------------------------------------------------------------
// The step runs On/Off, Toggle, Momentary, 3 Pos, then the sizes 0.1 .. 100:
// position k of that order for a step code and back.
int TRIMPAGE_StepToPos(u8 step);
u8 TRIMPAGE_PosToStep(int pos);
// Moves *step by `dir` selector positions (a long press, |dir| >= 2, by 5)
// and returns its text ("On/Off", "0.1", "10", ...). 1 in *changed (if
// given) when it moved.
const char *TRIMPAGE_SetStep(u8 *step, int dir, u8 *changed);
// The editor rows a step leaves in use: "Trim -" for all but Momentary and
// Toggle, "Switch" only for the step sizes.
int TRIMPAGE_NegInUse(u8 step);
int TRIMPAGE_SwitchInUse(u8 step);
// Moves a button number (0 none .. 14) one button in the direction of
// `dir`, over the buttons the transmitter ignores; it stays at the last one
// not ignored at either end of the range.
u8 TRIMPAGE_StepButton(u8 button, int dir);
