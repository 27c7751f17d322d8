// Curve evaluation. Integer arithmetic throughout; divisions truncate
// toward zero, exactly as the curve editor's graph expects.
#include "common.h"
#include "curves.h"

static constexpr s32 FULL = FULL_SCALE_VALUE;  // 10000

// A blend of x and x^3 weighted by k percent, to the nearest unit
// (x 0..10000, k 0..100).
static u32 expou(u32 x, u32 k)
{
    return ((x * x / 10000) * x / 10000 * k + (100 - k) * x + 50) / 100;
}

static s32 expo(s32 x, struct Curve *curve)
{
    s32 k = x < 0 ? curve->points[1] : curve->points[0];
    // The stored value is signed 8-bit; the blend is only defined for
    // +-100 %, and a hand-edited file must not push it out of range.
    if (k > 100)
        k = 100;
    else if (k < -100)
        k = -100;
    if (k == 0)
        return x;
    u32 a = (u32)(x < 0 ? -x : x);
    if (k > 0)
        a = expou(a, (u32)k);
    else
        a = 10000 - expou(10000 - a, (u32)-k);
    return x < 0 ? -(s32)a : (s32)a;
}

// A gain in units of 1/10000 of the input: 0 inside the dead zone, rising
// to 10000 at full input. Meant to be combined by a multiply mixer.
static s32 deadband(s32 x, struct Curve *curve)
{
    s32 k = (u8)(x < 0 ? curve->points[1] : curve->points[0]);
    if (k == 0)
        return FULL;
    s32 a = x < 0 ? -x : x;
    if (a < k * 100 / 10)
        return 0;
    return ((a - FULL) * 1000 + (1000 - k) * FULL) / (1000 - k) * FULL / a;
}

// Number of segments of a point curve kind (9..14).
static s32 num_segments(unsigned t) { return 2 * (s32)t - 16; }

static s32 interpolate(s32 x, struct Curve *curve, unsigned t)
{
    s32 n = num_segments(t);
    s32 step = 2 * FULL / n;
    for (s32 i = 0; i < n; i++) {
        s32 lo = ((i * step - FULL) / 100) * 100;
        s32 hi = ((i * step - FULL + step) / 100) * 100;
        if (x >= lo && x <= hi) {
            s32 r = curve->points[i] + (x - lo) * (curve->points[i + 1] - curve->points[i]) / (hi - lo);
            return r * 100;
        }
    }
    return curve->points[n] * 100;
}

// Constants of the point kinds (9..14), so that evaluating a smoothed curve
// in the mixer's 5 ms pass needs no division instruction: every quotient
// below is an exact truncating division done as a multiplication by a
// rounded-up reciprocal. For a numerator 0 <= v and a divisor d with
// v * d < 2^S, (v * (floor(2^S / d) + 1)) >> S equals v / d.
struct PointKind {
    s32 n;           // segments
    s32 step;        // 20000 / n: input width of a segment
    s32 delta;       // 200 / n: point spacing in percent
    s32 h_last;      // width of the last segment (up to 10000)
    u64 inv_step;    // S = 32; numerators x + 10000 <= 20000
    u64 inv_delta;   // S = 32; numerators |dp| * 1024 <= 255 * 1024
    u64 inv_h;       // S = 40; numerators (x - x0) * 1024 <= 10000 * 1024
    u64 inv_h_last;  // S = 40
};

static constexpr u64 reciprocal(s32 d, int shift) { return ((u64)1 << shift) / (u64)d + 1; }

static constexpr PointKind point_kind(unsigned t)
{
    s32 n = 2 * (s32)t - 16;
    s32 step = 20000 / n;
    s32 h_last = 20000 - (n - 1) * step;
    return {n,
            step,
            200 / n,
            h_last,
            reciprocal(step, 32),
            reciprocal(200 / n, 32),
            reciprocal(step, 40),
            reciprocal(h_last, 40)};
}

static constexpr PointKind point_kinds[6] = {
    point_kind(CURVE_3POINT), point_kind(CURVE_5POINT),  point_kind(CURVE_7POINT),
    point_kind(CURVE_9POINT), point_kind(CURVE_11POINT), point_kind(CURVE_13POINT),
};

static inline s32 div_by(u32 v, u64 inv, int shift) { return (s32)((v * inv) >> shift); }

// Slope of segment k (points k to k + 1) scaled by 1024 per point spacing,
// truncated toward zero.
static inline s32 slope(const s8 *p, s32 k, const PointKind &pk)
{
    s32 v = (p[k + 1] - p[k]) * 1024;
    return v < 0 ? -div_by((u32)-v, pk.inv_delta, 32) : div_by((u32)v, pk.inv_delta, 32);
}

// Tangent at an inner point from the slopes d0 before and d1 after it,
// limited so that the spline stays monotone between monotone points: 0 at
// a turn or a level, at most three times either slope.
static inline s32 inner_tangent(s32 d0, s32 d1)
{
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0))
        return 0;
    s32 m = (d0 + d1) / 2;
    // m has the sign of d0 and d1, so "m * 1024 / d > 3072" (truncated) is
    // |m| * 1024 >= 3073 * |d|, without a division.
    s32 am = m < 0 ? -m : m;
    s32 a0 = d0 < 0 ? -d0 : d0;
    s32 a1 = d1 < 0 ? -d1 : d1;
    if (am * 1024 >= 3073 * a0)
        return 3 * d0;
    if (am * 1024 >= 3073 * a1)
        return 3 * d1;
    return m;
}

// The segment of a smoothed point curve that holds x (already clamped to
// -10000..10000): the first segment i with x0 <= x <= x1 (a point shared by
// two segments belongs to the first); the last one reaches up to 10000.
static inline s32 spline_segment(s32 x, const PointKind &pk)
{
    s32 i = div_by((u32)(x + FULL), pk.inv_step, 32);
    if (i > 0 && x == i * pk.step - FULL)
        i--;
    if (i > pk.n - 1)
        i = pk.n - 1;
    return i;
}

// Cubic Hermite spline on segment i from y0 (at x0) to y1 with the tangents
// m0 and m1 (slopes scaled by 1024 per point spacing).
static inline s32 hermite(s32 x, s32 i, const PointKind &pk, s32 y0, s32 y1, s32 m0, s32 m1)
{
    s32 x0 = i * pk.step - FULL;
    s32 h;
    u32 s;
    if (i == pk.n - 1) {
        h = pk.h_last;
        s = (u32)div_by((u32)(x - x0) * 1024, pk.inv_h_last, 40);
    } else {
        h = pk.step;
        s = (u32)div_by((u32)(x - x0) * 1024, pk.inv_h, 40);
    }
    // 0 <= s <= 1024: the products below are non-negative and truncate as
    // shifts do.
    s32 s2 = (s32)(s * s / 1024);
    s32 s3 = (s32)((u32)s2 * s / 1024);
    s32 h00 = 2 * s3 - 3 * s2 + 1024;
    s32 h10 = s3 - 2 * s2 + (s32)s;
    s32 h01 = -2 * s3 + 3 * s2;
    s32 h11 = s3 - s2;
    return (y0 * h00 + (m0 * h10 / 1024) * h + (m1 * h11 / 1024) * h + y1 * h01) / 1024;
}

// Cubic Hermite spline through the points, with the tangents above; at the
// ends the tangent is the slope of the end segment.
static s32 hermite_spline(s32 x, struct Curve *curve, unsigned t)
{
    const PointKind &pk = point_kinds[t - CURVE_3POINT];
    s32 n = pk.n;
    if (x < -FULL)
        x = -FULL;
    else if (x > FULL)
        x = FULL;
    s32 i = spline_segment(x, pk);
    const s8 *p = curve->points;
    s32 dmid = slope(p, i, pk);
    s32 m0 = i == 0 ? dmid : inner_tangent(slope(p, i - 1, pk), dmid);
    s32 m1 = i == n - 1 ? dmid : inner_tangent(dmid, slope(p, i + 1, pk));
    return hermite(x, i, pk, p[i] * 100, p[i + 1] * 100, m0, m1);
}

void CURVE_SplinePrepare(struct CurveSpline *sp, const struct Curve *curve)
{
    if (!CURVE_IsSpline(curve))
        return;
    const PointKind &pk = point_kinds[(curve->type & 0x7f) - CURVE_3POINT];
    const s8 *p = curve->points;
    s32 n = pk.n;
    sp->last = n - 1;
    sp->step = (u32)pk.step;
    sp->inv_step = pk.inv_step;
    // Tangents at the points: the end slopes at the ends, limited inner
    // tangents between.
    s32 m[MAX_CURVE_POINTS];
    for (s32 j = 0; j <= n; j++) {
        if (j == 0)
            m[j] = slope(p, 0, pk);
        else if (j == n)
            m[j] = slope(p, n - 1, pk);
        else
            m[j] = inner_tangent(slope(p, j - 1, pk), slope(p, j, pk));
    }
    for (s32 i = 0; i < n; i++) {
        CurveSpline::Segment &g = sp->seg[i];
        g.u0 = (u32)(i * pk.step);
        int last = i == n - 1;
        g.h = last ? pk.h_last : pk.step;
        g.inv_h = last ? pk.inv_h_last : pk.inv_h;
        g.y0 = p[i] * 100;
        g.dy = (p[i] - p[i + 1]) * 100;
        g.m0 = m[i];
        g.m1 = m[i + 1];
    }
}

s32 CURVE_Evaluate(s32 x, struct Curve *curve)
{
    unsigned t = curve->type & 0x7f;
    if (t == CURVE_NONE)
        return x;
    if (x < -FULL)
        x = -FULL;
    else if (x > FULL)
        x = FULL;
    s32 c = curve->points[0] * 100;
    s32 d;
    switch (t) {
    case CURVE_FIXED:
        return FULL;
    case CURVE_MIN_MAX:
        return x < c ? -FULL : FULL;
    case CURVE_ZERO_MAX:
        return x < c ? 0 : FULL;
    case CURVE_GT_ZERO:
        d = FULL - c;
        if (d < 1 || x < c)
            return 0;
        return (x - c) * FULL / d;
    case CURVE_LT_ZERO:
        d = -FULL - c;
        if (d >= 0 || x > c)
            return 0;
        return (x - c) * -FULL / d;
    case CURVE_ABSVAL:
        if (x < c) {
            d = -FULL - c;
            return d < 0 ? (x - c) * FULL / d : 0;
        }
        d = FULL - c;
        return d < 1 ? 0 : (x - c) * FULL / d;
    case CURVE_EXPO:
        return expo(x, curve);
    case CURVE_DEADBAND:
        return deadband(x, curve);
    case CURVE_3POINT:
    case CURVE_5POINT:
    case CURVE_7POINT:
    case CURVE_9POINT:
    case CURVE_11POINT:
    case CURVE_13POINT:
        if (curve->type & CURVE_SMOOTHING)
            return hermite_spline(x, curve, t);
        return interpolate(x, curve, t);
    default:
        // Unknown kinds (only from damaged files) pass the clamped input.
        return x;
    }
}

static constexpr const char *curve_names[] = {
    "1-to-1", "Fixed",    "Min/Max", "Zero/Max", "> 0",     "< 0",      "ABSVAL",   "EXPO %d",
    "Deadband", "3 Point", "5 Point", "7 Point", "9 Point", "11 Point", "13 Point",
};

const char *CURVE_GetName(char *str, struct Curve *curve)
{
    unsigned t = curve->type & 0x7f;
    if (t >= NUM_ELEMS(curve_names))
        return "Unknown";
    if (t == CURVE_EXPO) {
        tfp_snprintf(str, 10, curve_names[t], curve->points[0]);
        return str;
    }
    return curve_names[t];
}

unsigned CURVE_NumPoints(struct Curve *curve)
{
    unsigned t = curve->type & 0x7f;
    switch (t) {
    case CURVE_NONE:
    case CURVE_FIXED:
        return 0;
    case CURVE_MIN_MAX:
    case CURVE_ZERO_MAX:
    case CURVE_GT_ZERO:
    case CURVE_LT_ZERO:
    case CURVE_ABSVAL:
        return 1;
    case CURVE_EXPO:
    case CURVE_DEADBAND:
        return 2;
    default:
        if (t >= CURVE_3POINT && t <= CURVE_13POINT)
            return 2 * t - 15;
        return 0;
    }
}
