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

// Slope at point j of a point curve (scaled by 1024 per point spacing),
// limited so that the spline stays monotone between monotone points.
static s32 tangent(struct Curve *curve, s32 num_points, s32 j)
{
    const s8 *p = curve->points;
    s32 delta = 200 / (num_points - 1);
    if (j == 0)
        return (p[1] - p[0]) * 1024 / delta;
    if (j == num_points - 1)
        return (p[j] - p[j - 1]) * 1024 / delta;
    s32 d0 = (p[j] - p[j - 1]) * 1024 / delta;
    s32 d1 = (p[j + 1] - p[j]) * 1024 / delta;
    s32 m = (d0 + d1) / 2;
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0))
        return 0;
    if (m * 1024 / d0 > 3072)
        return 3 * d0;
    if (m * 1024 / d1 > 3072)
        return 3 * d1;
    return m;
}

// Cubic Hermite spline through the points, with the tangents above.
static s32 hermite_spline(s32 x, struct Curve *curve, unsigned t)
{
    s32 n = num_segments(t);
    s32 step = 2 * FULL / n;
    if (x < -FULL)
        x = -FULL;
    else if (x > FULL)
        x = FULL;
    for (s32 i = 0; i < n; i++) {
        s32 x0 = i * step - FULL;
        s32 x1 = i == n - 1 ? FULL : x0 + step;
        if (x < x0 || x > x1)
            continue;
        s32 m0 = tangent(curve, n + 1, i);
        s32 m1 = tangent(curve, n + 1, i + 1);
        s32 h = x1 - x0;
        s32 s = (x - x0) * 1024 / h;
        s32 s2 = s * s / 1024;
        s32 s3 = s2 * s / 1024;
        s32 h00 = 2 * s3 - 3 * s2 + 1024;
        s32 h10 = s3 - 2 * s2 + s;
        s32 h01 = -2 * s3 + 3 * s2;
        s32 h11 = s3 - s2;
        return (curve->points[i] * 100 * h00 + (m0 * h10 / 1024) * h + (m1 * h11 / 1024) * h +
                curve->points[i + 1] * 100 * h01) /
               1024;
    }
    return 0;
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
