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

// A smoothed point curve prepared for evaluating it again and again: the
// tangents and every constant of each segment worked out once (the mixer's
// pass keeps one per mixer slot and prepares it again when the slot's curve
// changed). The results are those of CURVE_Evaluate to the unit: the same
// integer steps, only rearranged (see CURVE_SplineEvaluate).
struct CurveSpline {
    s32 last;      // index of the last segment
    u32 step;      // input width of a segment, 20000 / segments
    u64 inv_step;  // u / step = (u * inv_step) >> 32 for u <= 20000
    struct Segment {
        u32 u0;     // start, as input + 10000
        s32 h;      // width (the last segment reaches up to 10000)
        u64 inv_h;  // v / h = (v * inv_h) >> 40 for v <= 10000 * 1024
        s32 y0;     // value at the start
        s32 dy;     // value at the start minus value at the end
        s32 m0, m1; // tangents at both ends (slopes x 1024 per point spacing)
    } seg[MAX_CURVE_POINTS - 1];
};

// True for the smoothed point kinds (3..13 points with the smoothing bit).
static inline int CURVE_IsSpline(const struct Curve *curve)
{
    return (curve->type & CURVE_SMOOTHING) && (curve->type & 0x7f) - CURVE_3POINT <= CURVE_13POINT - CURVE_3POINT;
}
// Works out the segments of a smoothed point curve (nothing for the other
// kinds).
void CURVE_SplinePrepare(struct CurveSpline *sp, const struct Curve *curve);

// The output for input `x` of a prepared smoothed point curve: the Hermite
// spline of CURVE_Evaluate with y0 * h00 + y1 * h01 written as
// 1024 * y0 + (y0 - y1) * (2 s3 - 3 s2), and the two tangent terms, each
// truncated as before, added before they are multiplied by h.
static inline s32 CURVE_SplineEvaluate(s32 x, const struct CurveSpline *sp)
{
    if (x < -FULL_SCALE_VALUE)
        x = -FULL_SCALE_VALUE;
    else if (x > FULL_SCALE_VALUE)
        x = FULL_SCALE_VALUE;
    u32 u = (u32)(x + FULL_SCALE_VALUE);
    // The first segment with x0 <= x <= x1: a point shared by two segments
    // belongs to the first.
    s32 i = (s32)((u * sp->inv_step) >> 32);
    if (i > 0 && u == (u32)i * sp->step)
        i--;
    if (i > sp->last)
        i = sp->last;
    const struct CurveSpline::Segment *g = &sp->seg[i];
    u32 s = (u32)(((u64)((u - g->u0) * 1024) * g->inv_h) >> 40);  // 0..1024
    u32 s2 = s * s / 1024;
    u32 s3 = s2 * s / 1024;
    s32 h10 = (s32)s3 - 2 * (s32)s2 + (s32)s;
    s32 h11 = (s32)s3 - (s32)s2;
    s32 g3 = 2 * (s32)s3 - 3 * (s32)s2;
    s32 t = g->m0 * h10 / 1024 + g->m1 * h11 / 1024;
    return (g->y0 * 1024 + g->dy * g3 + t * g->h) / 1024;
}
// The display name; `str` (at least 10 bytes) is used for the expo name only.
const char *CURVE_GetName(char *str, struct Curve *curve);
// How many `points` entries the kind uses (stored in files, edited on screen).
unsigned CURVE_NumPoints(struct Curve *curve);
