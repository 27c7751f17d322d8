// Curve evaluation to the unit: every kind at its boundaries, the exact
// integer steps of interpolation and smoothing, names and point counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>

#include "common.h"
#include "curves.h"

namespace {

// Pins down curve evaluation from three sides: a table of hand-worked results, properties that
// hold for random curves, and a second implementation in the ref namespace that must give equal
// integers. Inputs and outputs run from -10000 to 10000, while curve points are signed bytes in
// whole percent, so a point counts 100 times its stored value. The table and most tests get their
// curves from make_curve, which zeroes the struct first, so points not given are 0; its list must
// fit the points array. Random curves go to CURVE_Evaluate and ref::evaluate alike, and spline
// kinds also through a CurveSpline prepared once per curve.
Curve make_curve(unsigned type, std::initializer_list<int> pts)
{
    Curve c;
    memset(&c, 0, sizeof(c));
    c.type = type;
    int i = 0;
    for (int p : pts)
        c.points[i++] = (s8)p;
    return c;
}

// The list member is only a view of its values. It stays valid here because the rows are
// initialised in place at namespace scope, which gives the backing arrays the lifetime of the
// table; a row built by assigning a temporary list would dangle.
struct EvalCase {
    const char *what;
    unsigned type;
    std::initializer_list<int> points;
    s32 x;
    s32 expected;
};

const unsigned SM = CURVE_SMOOTHING;

// Many rows come in pairs on either side of a switch point: with point 50 the switch is at 5000,
// so 4999 gives the low result and 5000 already the high one. A stored -56 stands for 200 in the
// deadband rows, because that kind reads its byte as unsigned.
const EvalCase eval_cases[] = {
    {"none passes unclamped", CURVE_NONE, {}, 15000, 15000},
    {"none passes negative unclamped", CURVE_NONE, {}, -20000, -20000},
    {"fixed", CURVE_FIXED, {}, -3000, 10000},
    {"min/max below switch point", CURVE_MIN_MAX, {0}, -1, -10000},
    {"min/max at switch point", CURVE_MIN_MAX, {0}, 0, 10000},
    {"min/max shifted", CURVE_MIN_MAX, {50}, 4999, -10000},
    {"min/max shifted at point", CURVE_MIN_MAX, {50}, 5000, 10000},
    {"zero/max below", CURVE_ZERO_MAX, {0}, -1, 0},
    {"zero/max at", CURVE_ZERO_MAX, {0}, 0, 10000},
    {"zero/max clamps input first", CURVE_ZERO_MAX, {100}, 20000, 10000},
    {"> 0 below zero point", CURVE_GT_ZERO, {0}, -5000, 0},
    {"> 0 linear above", CURVE_GT_ZERO, {0}, 5000, 5000},
    {"> 0 full", CURVE_GT_ZERO, {0}, 10000, 10000},
    {"> 0 shifted point", CURVE_GT_ZERO, {50}, 7500, 5000},
    {"> 0 negative point truncates", CURVE_GT_ZERO, {-50}, 0, 3333},
    {"> 0 point at full scale", CURVE_GT_ZERO, {100}, 10000, 0},
    {"< 0 above zero point", CURVE_LT_ZERO, {0}, 5000, 0},
    {"< 0 linear below", CURVE_LT_ZERO, {0}, -5000, -5000},
    {"< 0 falls to -10000", CURVE_LT_ZERO, {0}, -10000, -10000},
    {"< 0 shifted point", CURVE_LT_ZERO, {-50}, -7500, -5000},
    {"< 0 point at -100", CURVE_LT_ZERO, {-100}, -10000, 0},
    {"absval left end", CURVE_ABSVAL, {0}, -10000, 10000},
    {"absval left half", CURVE_ABSVAL, {0}, -5000, 5000},
    {"absval vertex", CURVE_ABSVAL, {0}, 0, 0},
    {"absval right half", CURVE_ABSVAL, {0}, 5000, 5000},
    {"absval shifted vertex left", CURVE_ABSVAL, {50}, 0, 3333},
    {"absval shifted vertex right", CURVE_ABSVAL, {50}, 7500, 5000},
    {"absval vertex at +100", CURVE_ABSVAL, {100}, 10000, 0},
    {"expo zero clamps", CURVE_EXPO, {0, 0}, 15000, 10000},
    {"expo +100", CURVE_EXPO, {100, 0}, 5000, 1250},
    {"expo -100", CURVE_EXPO, {-100, 0}, 5000, 8750},
    {"expo negative side uses points[1]", CURVE_EXPO, {100, 0}, -5000, -5000},
    {"expo negative side +100", CURVE_EXPO, {0, 100}, -5000, -1250},
    {"expo 50 rounds to nearest", CURVE_EXPO, {50, 0}, 5000, 3125},
    {"expo keeps the end point", CURVE_EXPO, {100, 100}, 10000, 10000},
    {"expo 127 is held to 100", CURVE_EXPO, {127, 0}, 5000, 1250},
    {"expo -128 is held to -100", CURVE_EXPO, {0, -128}, -5000, -8750},
    {"deadband 0 is unity gain", CURVE_DEADBAND, {0, 0}, 3000, 10000},
    {"deadband 0 at zero", CURVE_DEADBAND, {0, 0}, 0, 10000},
    {"deadband inside zone", CURVE_DEADBAND, {100, 0}, 999, 0},
    {"deadband at zone edge", CURVE_DEADBAND, {100, 0}, 1000, 0},
    {"deadband half", CURVE_DEADBAND, {100, 0}, 5000, 8888},
    {"deadband full", CURVE_DEADBAND, {100, 0}, 10000, 10000},
    {"deadband zero input", CURVE_DEADBAND, {100, 100}, 0, 0},
    {"deadband negative side", CURVE_DEADBAND, {100, 0}, -5000, 10000},
    {"deadband read unsigned (200)", CURVE_DEADBAND, {-56, 0}, 1999, 0},
    {"deadband 200 at 60 %", CURVE_DEADBAND, {-56, 0}, 6000, 8333},
    {"3 point identity at whole percent", CURVE_3POINT, {-100, 0, 100}, 5050, 5000},
    {"3 point truncates toward zero", CURVE_3POINT, {-100, 0, 100}, -5050, -5100},
    {"3 point ends", CURVE_3POINT, {-100, 0, 100}, -10000, -10000},
    {"3 point clamps input", CURVE_3POINT, {-100, 0, 100}, 12000, 10000},
    {"5 point middle", CURVE_5POINT, {-100, -20, 40, 60, 100}, 2500, 5000},
    {"7 point segment ends at whole percents", CURVE_7POINT, {0, 10, 20, 30, 40, 50, 60}, -6600, 1000},
    {"7 point above last hi", CURVE_7POINT, {0, 10, 20, 30, 40, 50, 60}, 9950, 6000},
    {"13 point above 9900 is the last point", CURVE_13POINT,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 77}, 9950, 7700},
    {"13 point at 9900", CURVE_13POINT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 77}, 9900, 7700},
    {"13 point in last segment", CURVE_13POINT,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 77}, 9100, 4300},
    {"13 point first point", CURVE_13POINT, {-40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -10000, -4000},
    {"smoothed 3 point identity", CURVE_3POINT | SM, {-100, 0, 100}, 5000, 5000},
    {"smoothed peak middle", CURVE_3POINT | SM, {0, 100, 0}, 0, 10000},
    {"smoothed peak right half", CURVE_3POINT | SM, {0, 100, 0}, 5000, 6250},
    {"smoothed peak left half", CURVE_3POINT | SM, {0, 100, 0}, -5000, 6250},
    {"smoothed peak ends", CURVE_3POINT | SM, {0, 100, 0}, 10000, 0},
    {"smoothed clamps input", CURVE_3POINT | SM, {0, 100, 0}, -15000, 0},
    {"smoothing bit ignored by expo", CURVE_EXPO | SM, {100, 0}, 5000, 1250},
};

TEST(Curve, EvaluateTable)
{
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed text
    // and x tell which row failed, as they all share one source line.
    for (const EvalCase &c : eval_cases) {
        Curve curve = make_curve(c.type, c.points);
        EXPECT_EQ(CURVE_Evaluate(c.x, &curve), c.expected) << c.what << " x=" << c.x;
    }
}

// The 13-point in-last-segment case above: lo 8300, hi 9900, points 10 -> 77:
// 10 + (9100 - 8300) * 67 / 1600 = 10 + 33 = 43 percent.
TEST(Curve, LinearInterpolationIsWholePercents)
{
    Curve c = make_curve(CURVE_7POINT, {-100, -37, 12, 0, 55, 99, 100});
    // A stride of 7 lands mostly between whole percents, where a result finer than one percent
    // would show. The remainder check works for negative results too, since any multiple of 100
    // leaves 0.
    for (s32 x = -10000; x <= 10000; x += 7) {
        s32 y = CURVE_Evaluate(x, &c);
        ASSERT_EQ(y % 100, 0) << "x=" << x;
    }
}

// Between two points a smoothed curve stays within their range, apart from
// the few units by which the integer steps can step back: the truncation of
// each tangent term is multiplied by the segment width h and divided by
// 1024, so at most 2 * h / 1024 units, plus rounding of the final sum.
TEST(Curve, SmoothedCurveHasNoOvershoot)
{
    // The fixed seed repeats the same curves on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pct(-100, 100);
    std::uniform_int_distribution<int> kind(CURVE_3POINT, CURVE_13POINT);
    for (int round = 0; round < 2000; round++) {
        unsigned t = (unsigned)kind(rng);
        Curve c;
        memset(&c, 0, sizeof(c));
        c.type = t | CURVE_SMOOTHING;
        // Kinds are consecutive numbers with two more points each: kind 9 gives 3 points and kind
        // 14 gives 13.
        int np = 2 * (int)t - 15;
        for (int i = 0; i < np; i++) {
            // Plateaus and repeated values are where overshoot would show.
            c.points[i] = (s8)((rng() % 4 == 0 && i > 0) ? c.points[i - 1] : pct(rng));
        }
        int n = np - 1;
        s32 step = 20000 / n;
        for (int i = 0; i < n; i++) {
            s32 x0 = i * step - 10000;
            // The division drops a remainder for 7 and 13 points, so the last segment is stretched
            // to 10000. With 12 segments the step is 1666, the last one starts at 8326 and is 1674
            // wide.
            s32 x1 = i == n - 1 ? 10000 : x0 + step;
            s32 lo = std::min(c.points[i], c.points[i + 1]) * 100;
            s32 hi = std::max(c.points[i], c.points[i + 1]) * 100;
            // For a 3 point curve the width is 10000, giving 19 + 2 = 21 units; a 13 point segment
            // of 1666 gets only 3 + 2 = 5.
            s32 tol = 2 * (x1 - x0) / 1024 + 2;
            for (s32 x = x0; x <= x1; x += 13) {
                s32 y = CURVE_Evaluate(x, &c);
                ASSERT_GE(y, lo - tol) << "kind " << t << " segment " << i << " x=" << x;
                ASSERT_LE(y, hi + tol) << "kind " << t << " segment " << i << " x=" << x;
            }
        }
    }
}

// No tolerance is needed at the points: there the segment fraction is exactly 0 or 1024, both
// tangent weights are 0 and one point has the full weight of 1024.
TEST(Curve, SmoothedCurvePassesThroughItsPoints)
{
    Curve c = make_curve(CURVE_5POINT | CURVE_SMOOTHING, {-80, -10, 30, 35, 90});
    const s32 xs[] = {-10000, -5000, 0, 5000, 10000};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(CURVE_Evaluate(xs[i], &c), c.points[i] * 100) << "point " << i;
}

// ---- Against the straightforward formula ----------------------------------------
// The curve steps written out as plainly as they are stated: a search over
// the segments, plain divisions, the tangents worked out for every input.
// CURVE_Evaluate and a prepared CurveSpline (the mixer's pass) must agree
// with it to the unit, for every kind, on curves with any stored point
// values (s8, also beyond +-100) and inputs inside and outside the range.
namespace ref {

// Slope at point j, scaled so that 1024 means one percent of output per percent of input. The end
// points have a single neighbour and take the slope of that segment; inner points average both
// sides and then limit the result.
s32 tangent(const s8 *p, int j, int npts)
{
    // Point spacing in whole percent of the 200 percent input range, truncated: 100 for 3 points,
    // 33 for 7 and 16 for 13.
    int delta = 200 / (npts - 1);
    if (j == 0)
        return (p[1] - p[0]) * 1024 / delta;
    if (j == npts - 1)
        return (p[j] - p[j - 1]) * 1024 / delta;
    s32 d0 = (p[j] - p[j - 1]) * 1024 / delta;
    s32 d1 = (p[j + 1] - p[j]) * 1024 / delta;
    s32 m = (d0 + d1) / 2;
    // A flat side or a change of direction gets a level tangent, which keeps the curve from
    // swinging past a peak. This test must come before the divisions by d0 and d1 below.
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0))
        return 0;
    // Limits the average to three times the gentler slope. With d0 = 100 and d1 = 1000, m is 550
    // and the ratio 5632 exceeds 3072, so the tangent becomes 300. Both slopes have the same sign
    // here, so the ratio is positive for falling curves too.
    if (m * 1024 / d0 > 3072)
        return 3 * d0;
    if (m * 1024 / d1 > 3072)
        return 3 * d1;
    return m;
}

// Cubic Hermite interpolation in integers, with n the number of segments, one less than the
// points. For points 0, 100, 0 at x = 5000, s is 512, the middle tangent is 0 and the end tangent
// -1024: (10000 * 512 + 128 * 10000) / 1024 = 6250.
s32 hermite(s32 x, const Curve &c, int n)
{
    const s8 *p = c.points;
    s32 step = 20000 / n;
    if (x < -10000)
        x = -10000;
    if (x > 10000)
        x = 10000;
    for (int i = 0; i < n; i++) {
        s32 x0 = i * step - 10000;
        s32 x1 = i == n - 1 ? 10000 : x0 + step;
        // An input on a shared boundary is taken by the left segment, where s reaches 1024 and the
        // result is exactly the right-hand point. The segments cover the whole clamped range, so
        // the return after the loop is not reached.
        if (x < x0 || x > x1)
            continue;
        s32 m0 = tangent(p, i, n + 1), m1 = tangent(p, i + 1, n + 1);
        s32 h = x1 - x0;
        // Position within the segment in 1/1024 steps. Each later power is truncated again, so
        // regrouping these divisions can change the result by units and break the exact
        // comparison.
        s32 s = (x - x0) * 1024 / h;
        s32 s2 = s * s / 1024;
        s32 s3 = s2 * s / 1024;
        s32 h00 = 2 * s3 - 3 * s2 + 1024;
        s32 h10 = s3 - 2 * s2 + s;
        s32 h01 = -2 * s3 + 3 * s2;
        s32 h11 = s3 - s2;
        // Each tangent product is divided by 1024 before it is multiplied by the width. Doing it
        // in the other order would keep more precision but give different integers.
        return (p[i] * 100 * h00 + (m0 * h10 / 1024) * h + (m1 * h11 / 1024) * h + p[i + 1] * 100 * h01) / 1024;
    }
    return 0;
}

// Expects x already clamped by evaluate. The division happens in whole percent before the final *
// 100: on -100, 0, 100 at x = -5050 it is -100 + 4950 * 100 / 10000 = -100 + 49 = -51, hence
// -5100.
s32 linear(s32 x, const Curve &c, int n)
{
    const s8 *p = c.points;
    s32 step = 20000 / n;
    for (int i = 0; i < n; i++) {
        // Segment ends are cut to whole percents toward zero, so with 7 points the first segment
        // ends at -6600 instead of -6667. The next one starts from the same cut value, which
        // leaves no gap.
        s32 lo = ((i * step - 10000) / 100) * 100;
        s32 hi = ((i * step - 10000 + step) / 100) * 100;
        if (lo <= x && x <= hi)
            return (p[i] + (x - lo) * (p[i + 1] - p[i]) / (hi - lo)) * 100;
    }
    // Reached with 7 and 13 points only, whose last segment ends at 9900 after cutting; inputs
    // above that take the last point as it is.
    return p[n] * 100;
}

// Blend of cube and straight line, k percent cube, rounded to nearest by the + 50. At x = 5000 and
// k = 50 the cube is 1250, so (62500 + 250000 + 50) / 100 = 3125. Needs x up to 10000 and k up to
// 100: a larger k would wrap 100 - k, and dividing between the multiplications keeps the products
// within 32 bits.
u32 expou(u32 x, u32 k) { return ((x * x / 10000) * x / 10000 * k + (100 - k) * x + 50) / 100; }

s32 evaluate(s32 x, const Curve &c)
{
    unsigned t = c.type & 0x7f;
    // Returns before the clamp, so this kind passes values beyond 10000. An unknown kind ends in
    // the default branch instead and returns the clamped input.
    if (t == CURVE_NONE)
        return x;
    x = std::clamp(x, -10000, 10000);
    s32 pc = c.points[0] * 100, d;
    switch (t) {
    case CURVE_FIXED: return 10000;
    case CURVE_MIN_MAX: return x < pc ? -10000 : 10000;
    case CURVE_ZERO_MAX: return x < pc ? 0 : 10000;
    case CURVE_GT_ZERO:
        d = 10000 - pc;
        // Rescales what lies above the point to the full range: point -50 at x = 0 gives 5000 *
        // 10000 / 15000 = 3333. The d < 1 test covers a point at 100 or above, where the divisor
        // would be zero or negative.
        return d < 1 || x < pc ? 0 : (x - pc) * 10000 / d;
    case CURVE_LT_ZERO:
        d = -10000 - pc;
        return d >= 0 || x > pc ? 0 : (x - pc) * -10000 / d;
    case CURVE_ABSVAL:
        if (x < pc) {
            d = -10000 - pc;
            return d < 0 ? (x - pc) * 10000 / d : 0;
        }
        d = 10000 - pc;
        return d < 1 ? 0 : (x - pc) * 10000 / d;
    case CURVE_EXPO: {
        // The stored s8 is held to +-100 (a hand-edited file).
        s32 k = std::clamp<s32>(x < 0 ? c.points[1] : c.points[0], -100, 100);
        if (k == 0)
            return x;
        u32 a = (u32)std::abs(x);
        // A negative k mirrors the same blend from the far end, steep near the centre: k = -100 at
        // 5000 gives 10000 - 1250 = 8750. The magnitude is at most 10000 after the clamp, so the
        // unsigned subtraction cannot wrap.
        a = k > 0 ? expou(a, (u32)k) : 10000 - expou(10000 - a, (u32)-k);
        return x < 0 ? -(s32)a : (s32)a;
    }
    case CURVE_DEADBAND: {
        s32 k = (u8)(x < 0 ? c.points[1] : c.points[0]);
        if (k == 0)
            return 10000;
        s32 a = std::abs(x);
        // The stored value counts tenths of a percent, so 100 blanks everything below 1000. Since
        // k is at least 1 here, an input of 0 always returns at this point and never reaches the
        // division by a.
        if (a < k * 100 / 10)
            return 0;
        // The result is a gain, not a position: the rescaled input divided by the input itself.
        // For k = 100 and a = 5000 the rescaled value is 4444 and the gain 8888; at full input it
        // is 10000.
        return ((a - 10000) * 1000 + (1000 - k) * 10000) / (1000 - k) * 10000 / a;
    }
    default:
        if (t >= CURVE_3POINT && t <= CURVE_13POINT) {
            int n = 2 * (int)t - 16;
            return (c.type & CURVE_SMOOTHING) ? hermite(x, c, n) : linear(x, c, n);
        }
        return x;
    }
}

}  // namespace ref

TEST(Curve, AgreesWithTheStraightforwardFormula)
{
    std::mt19937 rng(20240611);
    // Kinds 15 and 16 lie past the last defined curve and check the fallback for unknown types.
    std::uniform_int_distribution<int> any_s8(-128, 127), pct(-100, 100), kind(0, 16);
    std::uniform_int_distribution<s32> in_range(-10000, 10000), wide(-40000, 40000);
    for (int round = 0; round < 4000; round++) {
        Curve c;
        memset(&c, 0, sizeof(c));
        c.type = (unsigned)kind(rng) | (rng() % 2 ? CURVE_SMOOTHING : 0);
        bool wild = rng() % 4 == 0;  // stored values beyond +-100
        for (int i = 0; i < MAX_CURVE_POINTS; i++)
            c.points[i] = (s8)(wild ? any_s8(rng) : (rng() % 5 == 0 && i ? c.points[i - 1] : pct(rng)));
        CurveSpline sp;
        // Prepared for every curve, whatever its kind, but its results are compared only where
        // CURVE_IsSpline says the curve is one.
        CURVE_SplinePrepare(&sp, &c);
        bool spline = CURVE_IsSpline(&c);
        // Fixed inputs that random draws would rarely hit: both range ends, one unit beyond each,
        // the neighbours of zero and the 16 bit extremes.
        std::vector<s32> xs = {-10000, 10000, 0, -1, 1, -10001, 10001, -32768, 32767};
        unsigned t = c.type & 0x7f;
        if (t >= CURVE_3POINT && t <= CURVE_13POINT) {
            // The points, their whole-percent neighbours and the segment ends.
            int n = 2 * (int)t - 16;
            for (int i = 0; i <= n; i++)
                for (s32 dx : {-101, -100, -1, 0, 1, 100})
                    xs.push_back(i * (20000 / n) - 10000 + dx);
        }
        // One draw in four comes from the wide range, so clamping is exercised on every curve as
        // well.
        for (int k = 0; k < 200; k++)
            xs.push_back(k % 4 ? in_range(rng) : wide(rng));
        for (s32 x : xs) {
            s32 want = ref::evaluate(x, c);
            ASSERT_EQ(CURVE_Evaluate(x, &c), want) << "type " << c.type << " x=" << x;
            if (spline) {
                ASSERT_EQ(CURVE_SplineEvaluate(x, &sp), want) << "prepared, type " << c.type << " x=" << x;
            }
        }
    }
}

// The table is indexed by kind number and must have an entry for each one up to CURVE_13POINT. The
// null entry is the expo kind, whose name carries its value and is checked separately below.
TEST(Curve, Names)
{
    char buf[16];
    const char *expected[] = {"1-to-1",   "Fixed",   "Min/Max", "Zero/Max", "> 0",
                              "< 0",      "ABSVAL",  nullptr,   "Deadband", "3 Point",
                              "5 Point",  "7 Point", "9 Point", "11 Point", "13 Point"};
    for (unsigned t = 0; t <= CURVE_13POINT; t++) {
        if (!expected[t])
            continue;
        // The smoothing bit is set for every kind to show that it does not alter the name.
        Curve c = make_curve(t | CURVE_SMOOTHING, {});
        EXPECT_STREQ(CURVE_GetName(buf, &c), expected[t]) << "kind " << t;
    }
    Curve e = make_curve(CURVE_EXPO, {-35, 0});
    EXPECT_STREQ(CURVE_GetName(buf, &e), "EXPO -35");
    // The returned pointer must be the caller's buffer, not storage of the function's own.
    EXPECT_EQ(CURVE_GetName(buf, &e), buf);
    Curve u = make_curve(15, {});
    EXPECT_STREQ(CURVE_GetName(buf, &u), "Unknown");
}

TEST(Curve, NumPoints)
{
    // Indexed by kind number. Expo and deadband have two points, one for each side of centre, and
    // the final entry covers the first undefined kind, which must report none.
    const unsigned expected[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 5, 7, 9, 11, 13, 0};
    for (unsigned t = 0; t < NUM_ELEMS(expected); t++) {
        Curve c = make_curve(t | CURVE_SMOOTHING, {});
        EXPECT_EQ(CURVE_NumPoints(&c), expected[t]) << "kind " << t;
    }
}

}  // namespace
