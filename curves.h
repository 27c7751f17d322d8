// Curves: every mixer shapes its input with one before scaling it. A curve
// is a kind (bits 6..0 of Curve.type, bit 7 selects smoothing of the point
// kinds) and up to 13 signed percent parameters. Values are in the channel
// scale (+-10000 = +-100 %); all steps are integer and truncate toward zero,
// so the curve editor's graph and the mixer agree to the unit.
#pragma once

#include "common.h"

enum CurveType {
    CURVE_NONE = 0,
    CURVE_FIXED,
    CURVE_MIN_MAX,
    CURVE_ZERO_MAX,
    CURVE_GT_ZERO,
    CURVE_LT_ZERO,
    CURVE_ABSVAL,
    CURVE_EXPO,
    CURVE_DEADBAND,
    CURVE_3POINT,
    CURVE_5POINT,
    CURVE_7POINT,
    CURVE_9POINT,
    CURVE_11POINT,
    CURVE_13POINT,
    CURVE_MAX = CURVE_13POINT,
};

#define CURVE_SMOOTHING 0x80
#define CURVE_TYPE(c) ((enum CurveType)((c)->type & 0x7f))
#define CURVE_SET_TYPE(c, t) ((c)->type = ((c)->type & CURVE_SMOOTHING) | ((t) & 0x7f))
#define CURVE_SMOOTHED(c) (((c)->type & CURVE_SMOOTHING) != 0)
#define CURVE_SET_SMOOTHING(c, on) \
    ((c)->type = ((c)->type & ~(u32)CURVE_SMOOTHING) | ((on) ? CURVE_SMOOTHING : 0))

// The output for input `xval`.
s32 CURVE_Evaluate(s32 xval, struct Curve *curve);
// The display name; `str` (at least 10 bytes) is used for the expo name only.
const char *CURVE_GetName(char *str, struct Curve *curve);
// How many `points` entries the kind uses (stored in files, edited on screen).
unsigned CURVE_NumPoints(struct Curve *curve);
