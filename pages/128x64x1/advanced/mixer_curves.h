// The curve editor, reached from the curve rows of the mixer editor: a copy
// of one mixer's curve with its type (among the point curves), smoothing,
// the point or side being edited and its value, drawn live. "Save" writes
// the copy into the mixer editor's copy and returns there; a long ENT also
// stores the whole channel and stays; EXIT drops the copy. Its working
// state is `mixer_page.edit`; `edit.curveptr` names the curve to edit.
#pragma once

#include "pages/128x64x1/advanced/mixer_page.h"

struct advcurve_obj {
    guiTextSelect_t name;  // the curve type
    guiButton_t save;
    guiRect_t rect;
    guiLabel_t pointlbl;
    guiTextSelect_t point;  // point (point curves) or Pos/Neg (expo, deadband)
    guiLabel_t valuelbl;
    guiTextSelect_t value;
    guiLabel_t smoothlbl;
    guiTextSelect_t smooth;
    guiXYGraph_t graph;
};

void PAGE_EditCurvesInit(int page);
