// The channel limits editor and the curve editor on the shipped theme and
// fonts, driven like the event loop does on virtual time: the limit rows'
// stepping and display rules, the editor acting on the live output with
// Revert, the safety rules, and the curve editor's working copy (type,
// points, sides, deadband tenths, Save, long ENT, EXIT), with the deadband
// of 12.8 % through a save and a reload of the model file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "config/model.h"
#include "page_fixture.h"
#include "pages/128x64x1/advanced/mixer_curves.h"
#include "pages/128x64x1/advanced/mixer_limits.h"
#include "pages/128x64x1/advanced/mixer_page.h"

namespace {

#define mp (PAGE_Memory<mixer_page>())
#define lim (PAGE_Objects<advlimit_obj>())
#define crv (PAGE_Objects<advcurve_obj>())
#define cfg (PAGE_Objects<advmixcfg_obj>())

class ChannelEditors : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        memset(&Model, 0, sizeof(Model));
        MODEL_SetDefaults();
        Model.type = MODELTYPE_PLANE;
        Model.num_channels = 6;
        Model.mixer_mode = MIXER_ADVANCED;
        strlcpy(Model.name, "Testmodel", sizeof(Model.name));
    }
    struct Mixer *AddMixer(unsigned dest, u8 src)
    {
        for (struct Mixer &m : Model.mixers) {
            if (m.src)
                continue;
            MIXER_InitMixer(&m, dest);
            m.src = src;
            return &m;
        }
        return nullptr;
    }
    // A stick by its logical input (the stick mode maps it to the panel).
    static void Stick(int input, s32 v) { EMU_SetStickValue((int)MIXER_MapChannel((unsigned)input), v); }
    static std::string Text(guiTextSelect_t *ts)
    {
        return ts->ValueCB(&ts->header, 0, ts->cb_data);
    }
    // The limits editor of channel `ch`, pushed from the mixer list.
    void OpenLimits(int ch)
    {
        Start();
        PAGE_PushByID(PAGEID_MIXER, 0);
        PAGE_PushByID(PAGEID_EDITLIMIT, ch);
        ASSERT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
        Run(100);
    }
    // Brings limit row `row` into view and selects its selector.
    guiTextSelect_t *LimitRow(enum LimitRow row)
    {
        guiObject_t *o = GUI_ShowScrollableRowCol(&lim.scrollable, row, 0);
        EXPECT_NE(o, nullptr) << row;
        if (o)
            GUI_SetSelected(o);
        Run(100);
        return (guiTextSelect_t *)o;
    }
    // The mixer editor of channel `ch` (a Simple template), then ENT on its
    // curve row: the curve editor.
    void OpenCurve(unsigned ch)
    {
        Start();
        PAGE_PushByID(PAGEID_MIXER, 0);
        MIXPAGE_EditChannel(ch);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
        Run(100);
        guiObject_t *o = GUI_ShowScrollableRowCol(&cfg.scrollable, 1, 0);  // "Curve"
        ASSERT_NE(o, nullptr);
        GUI_SetSelected(o);
        Run(100);
        Click(BUT_ENTER);
        ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    }
    struct Mixer *SimpleChannel(unsigned ch, u8 src, u32 type, std::initializer_list<int> points)
    {
        Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
        struct Mixer *m = AddMixer(ch, src);
        m->curve.type = type;
        int i = 0;
        for (int p : points)
            m->curve.points[i++] = (s8)p;
        return m;
    }
    void Select(guiTextSelect_t *ts)
    {
        GUI_SetSelected(&ts->header);
        Run(50);
    }
    void Taps(int b, int n)
    {
        for (int i = 0; i < n; i++)
            Click(b);
    }
    void LongEnter()
    {
        Hold(BUT_ENTER);
        Run(700);
        Release(BUT_ENTER);
    }
};

// ---- Limit rows ------------------------------------------------------------------------

// Each row's stepping and text, on a record set up for the case: a short
// step is dir +-1, a long one +-2 (5 units).
TEST(LimitRows, SteppingAndDisplayRules)
{
    struct Case {
        const char *what;
        enum LimitRow row;
        std::function<void(struct Limit &)> setup;
        int dir;
        const char *text;  // shown after the step
        bool changed;
        std::function<void(const struct Limit &)> check;
    } cases[] = {
        {"reverse on", LIMIT_REVERSE, [](Limit &) {}, 1, "Reversed", true,
         [](const Limit &l) { EXPECT_EQ(l.flags, CH_REVERSE); }},
        {"reverse again stays", LIMIT_REVERSE, [](Limit &l) { l.flags = CH_REVERSE; }, 1, "Reversed",
         false, [](const Limit &l) { EXPECT_EQ(l.flags, CH_REVERSE); }},
        {"reverse off", LIMIT_REVERSE, [](Limit &l) { l.flags = CH_REVERSE | CH_FAILSAFE_EN; }, -1,
         "Normal", true, [](const Limit &l) { EXPECT_EQ(l.flags, CH_FAILSAFE_EN); }},
        {"fail-safe off ignores steps", LIMIT_FAILSAFE, [](Limit &l) { l.failsafe = 20; }, 1, "Off",
         false, [](const Limit &l) { EXPECT_EQ(l.failsafe, 20); }},
        {"fail-safe steps when on", LIMIT_FAILSAFE,
         [](Limit &l) { l.flags = CH_FAILSAFE_EN; l.failsafe = 20; }, -2, "15", true,
         [](const Limit &l) { EXPECT_EQ(l.failsafe, 15); }},
        {"fail-safe held at 125", LIMIT_FAILSAFE,
         [](Limit &l) { l.flags = CH_FAILSAFE_EN; l.failsafe = 123; }, 2, "125", true,
         [](const Limit &l) { EXPECT_EQ(l.failsafe, 125); }},
        {"safety picks the next source", LIMIT_SAFETY, [](Limit &) {}, 1, "AIL", true,
         [](const Limit &l) { EXPECT_EQ(l.safetysw, INP_AILERON); }},
        {"safe value without switch", LIMIT_SAFEVAL, [](Limit &l) { l.safetyval = 40; }, 1, "0",
         false, [](const Limit &l) { EXPECT_EQ(l.safetyval, 40); }},
        {"safe value held at -150", LIMIT_SAFEVAL,
         [](Limit &l) { l.safetysw = INP_HOLD1; l.safetyval = -148; }, -2, "-150", true,
         [](const Limit &l) { EXPECT_EQ(l.safetyval, -150); }},
        {"min limit 100 shows -100", LIMIT_MIN, [](Limit &l) { l.min = 100; }, 0, "-100", false,
         [](const Limit &l) { EXPECT_EQ(l.min, 100); }},
        {"min limit right moves it in", LIMIT_MIN, [](Limit &l) { l.min = 100; }, 1, "-99", true,
         [](const Limit &l) { EXPECT_EQ(l.min, 99); }},
        {"min limit long left", LIMIT_MIN, [](Limit &l) { l.min = 100; }, -2, "-105", true,
         [](const Limit &l) { EXPECT_EQ(l.min, 105); }},
        {"min limit stops at -250", LIMIT_MIN, [](Limit &l) { l.min = 250; }, -1, "-250", false,
         [](const Limit &l) { EXPECT_EQ(l.min, 250); }},
        {"min limit stops at 0", LIMIT_MIN, [](Limit &l) { l.min = 0; }, 1, "0", false,
         [](const Limit &l) { EXPECT_EQ(l.min, 0); }},
        {"max limit stops at 250", LIMIT_MAX, [](Limit &l) { l.max = 248; }, 2, "250", true,
         [](const Limit &l) { EXPECT_EQ(l.max, 250); }},
        {"a file's max of 255 is shown, not cut", LIMIT_MAX, [](Limit &l) { l.max = 255; }, 0,
         "255", false, [](const Limit &l) { EXPECT_EQ(l.max, 255); }},
        {"scale- follows scale+", LIMIT_SCALE_NEG, [](Limit &l) { l.servoscale = 80; }, 0, "80",
         false, [](const Limit &l) { EXPECT_EQ(l.servoscale_neg, 0); }},
        {"scale- starts from scale+", LIMIT_SCALE_NEG, [](Limit &l) { l.servoscale = 80; }, -1,
         "79", true, [](const Limit &l) { EXPECT_EQ(l.servoscale_neg, 79); }},
        // Equal to Scale+ is stored as 0, and the row still shows the value
        // the pilot stepped to.
        {"scale- back to scale+ stores 0", LIMIT_SCALE_NEG,
         [](Limit &l) { l.servoscale = 80; l.servoscale_neg = 79; }, 1, "80", true,
         [](const Limit &l) { EXPECT_EQ(l.servoscale_neg, 0); }},
        {"scale- long step onto scale+", LIMIT_SCALE_NEG,
         [](Limit &l) { l.servoscale = 80; l.servoscale_neg = 75; }, 2, "80", true,
         [](const Limit &l) { EXPECT_EQ(l.servoscale_neg, 0); }},
        {"scale- held at 1", LIMIT_SCALE_NEG,
         [](Limit &l) { l.servoscale = 80; l.servoscale_neg = 1; }, -1, "1", false,
         [](const Limit &l) { EXPECT_EQ(l.servoscale_neg, 1); }},
        {"scale+ held at 1", LIMIT_SCALE_POS, [](Limit &l) { l.servoscale = 1; }, -1, "1", false,
         [](const Limit &l) { EXPECT_EQ(l.servoscale, 1); }},
        {"subtrim in tenths", LIMIT_SUBTRIM, [](Limit &l) { l.subtrim = -14; }, -1, "-1.5", true,
         [](const Limit &l) { EXPECT_EQ(l.subtrim, -15); }},
        {"subtrim below one percent", LIMIT_SUBTRIM, [](Limit &l) { l.subtrim = -1; }, 2, "0.4",
         true, [](const Limit &l) { EXPECT_EQ(l.subtrim, 4); }},
        {"subtrim held at -50.0", LIMIT_SUBTRIM, [](Limit &l) { l.subtrim = -498; }, -2, "-50.0",
         true, [](const Limit &l) { EXPECT_EQ(l.subtrim, -500); }},
        {"speed from 0", LIMIT_SPEED, [](Limit &) {}, 2, "5", true,
         [](const Limit &l) { EXPECT_EQ(l.speed, 5); }},
        {"speed held at 250", LIMIT_SPEED, [](Limit &l) { l.speed = 250; }, 1, "250", false,
         [](const Limit &l) { EXPECT_EQ(l.speed, 250); }},
    };
    for (const Case &c : cases) {
        struct Limit l;
        memset(&l, 0, sizeof(l));
        MIXER_SetDefaultLimit(&l);
        l.servoscale_neg = 0;
        c.setup(l);
        u8 changed = 0xff;
        EXPECT_EQ(std::string(LIMIT_StepRow(&l, c.row, c.dir, &changed)), c.text) << c.what;
        EXPECT_EQ(changed != 0, c.changed) << c.what;
        c.check(l);
    }
}

// Scale- stored as 0 follows later changes of Scale+ (and the output uses
// Scale+ on the negative side).
TEST(LimitRows, NegativeScaleEqualToPositiveFollowsIt)
{
    struct Limit l;
    memset(&l, 0, sizeof(l));
    MIXER_SetDefaultLimit(&l);
    l.servoscale = 100;
    for (int i = 0; i < 10; i++)
        LIMIT_StepRow(&l, LIMIT_SCALE_NEG, -1, nullptr);
    EXPECT_EQ(l.servoscale_neg, 90);
    for (int i = 0; i < 10; i++)
        LIMIT_StepRow(&l, LIMIT_SCALE_NEG, 1, nullptr);
    EXPECT_EQ(l.servoscale_neg, 0);
    LIMIT_StepRow(&l, LIMIT_SCALE_POS, -2, nullptr);
    EXPECT_EQ(l.servoscale, 95);
    EXPECT_STREQ(LIMIT_StepRow(&l, LIMIT_SCALE_NEG, 0, nullptr), "95");
}

// ---- Limits editor ---------------------------------------------------------------------

// Reverse through the page: "!" in the title, the output inverted at once;
// Max Limit caps it; Revert puts back the record of the entry.
TEST_F(ChannelEditors, LimitsActOnTheLiveOutputAndRevertRestoresTheEntry)
{
    SimpleChannel(1, INP_AILERON, CURVE_NONE, {});
    MIXER_SetMixers(nullptr, 0);
    Model.limits[1].subtrim = 25;
    struct Limit entry = Model.limits[1];
    OpenLimits(1);
    EXPECT_EQ(LabelText(&lim.title), "Ch2");
    EXPECT_EQ(GUI_GetSelected(), &lim.value[0].header);  // Reverse

    Stick(INP_AILERON, 8000);
    Run(100);
    EXPECT_EQ(Channels[1], 8000 + 250);
    Click(BUT_RIGHT);
    EXPECT_EQ(LabelText(&lim.title), "!Ch2");
    EXPECT_EQ(Text(&lim.value[0]), "Reversed");
    EXPECT_EQ(Channels[1], -8000 + 250);
    Click(BUT_ENTER);  // ENT toggles back
    EXPECT_EQ(Channels[1], 8000 + 250);
    Click(BUT_ENTER);

    // Max Limit 150 -> 50 caps the positive side, which the reversed
    // channel reaches at the stick's negative end.
    Stick(INP_AILERON, -10000);
    guiTextSelect_t *max = LimitRow(LIMIT_MAX);
    Taps(BUT_LEFT, 100);
    EXPECT_EQ(Text(max), "50");
    EXPECT_EQ(Model.limits[1].max, 50);
    EXPECT_EQ(Channels[1], 5000);

    Click(BUT_UP);  // out of the list, up to "Revert"
    GUI_SetSelected(&lim.revert.header);
    Click(BUT_ENTER);
    EXPECT_EQ(memcmp(&Model.limits[1], &entry, sizeof(entry)), 0);
    EXPECT_EQ(LabelText(&lim.title), "Ch2");
    EXPECT_EQ(Channels[1], -10000 + 250);
    // EXIT keeps whatever the editor left in the model.
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
}

// "Safe Val" is usable only while a safety switch is set; clearing the
// switch zeroes it. The safety value takes over the output while the
// switch is on.
TEST_F(ChannelEditors, SafetySwitchGovernsTheSafeValue)
{
    SimpleChannel(1, INP_AILERON, CURVE_NONE, {});
    MIXER_SetMixers(nullptr, 0);
    OpenLimits(1);
    guiTextSelect_t *safety = LimitRow(LIMIT_SAFETY);
    guiTextSelect_t *safeval = &lim.value[LIMIT_SAFEVAL];
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&safeval->header));
    EXPECT_EQ(Text(safeval), "0");

    // Flipping HOLD picks it; the value row comes to life.
    gui.rud_dr = 1;  // HOLD1
    Run(200);
    EXPECT_EQ(Model.limits[1].safetysw, INP_HOLD1);
    EXPECT_EQ(Text(safety), "HOLD1");
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&safeval->header));
    Select(safeval);
    for (int i = 0; i < 3; i++)
        Click(BUT_RIGHT);
    EXPECT_EQ(Model.limits[1].safetyval, 3);
    Stick(INP_AILERON, 7000);
    Run(100);
    EXPECT_EQ(Channels[1], 300);
    gui.rud_dr = 0;
    Run(100);
    EXPECT_EQ(Channels[1], 7000);

    // ENT inverts the switch; stepping it back to None clears the value.
    Select(safety);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.limits[1].safetysw, INP_HOLD1 | SOURCE_INVERTED);
    EXPECT_EQ(Channels[1], 300);  // inverted: on while HOLD is off
    Model.limits[1].safetysw = INP_AILERON | SOURCE_INVERTED;
    Click(BUT_LEFT);
    EXPECT_EQ(Model.limits[1].safetysw & SOURCE_NUMBER_MASK, 0);
    EXPECT_EQ(Model.limits[1].safetyval, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&safeval->header));
    Click(BUT_ENTER);  // nothing to invert
    EXPECT_EQ(Model.limits[1].safetysw & SOURCE_NUMBER_MASK, 0);
}

// "Fail-safe" says "Off" and ignores LEFT/RIGHT until ENT turns it on.
TEST_F(ChannelEditors, FailsafeNeedsEnterFirst)
{
    OpenLimits(0);
    guiTextSelect_t *fs = LimitRow(LIMIT_FAILSAFE);
    Click(BUT_RIGHT);
    EXPECT_EQ(Text(fs), "Off");
    EXPECT_EQ(Model.limits[0].failsafe, 0);
    Click(BUT_ENTER);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(Text(fs), "2");
    EXPECT_EQ(Model.limits[0].flags, CH_FAILSAFE_EN);
    EXPECT_EQ(Model.limits[0].failsafe, 2);
}

// ---- Curve editor ----------------------------------------------------------------------

// Fewer points clamp the selected point to the new last one.
TEST_F(ChannelEditors, FewerPointsMoveTheSelectionToTheLastPoint)
{
    SimpleChannel(2, INP_THROTTLE, CURVE_13POINT, {-100, -80, -60, -40, -20, -10, 0, 10, 20, 40, 60, 80, 100});
    OpenCurve(2);
    EXPECT_EQ(GUI_GetSelected(), &crv.point.header);
    Taps(BUT_RIGHT, 12);
    EXPECT_EQ(Text(&crv.point), "13");
    EXPECT_EQ(Text(&crv.value), "100");
    Taps(BUT_RIGHT, 1);
    EXPECT_EQ(Text(&crv.point), "13");  // the last point
    Select(&crv.name);
    Click(BUT_LEFT);
    EXPECT_EQ(Text(&crv.name), "11 Point");
    EXPECT_EQ(mp.edit.pointnum, 10);
    EXPECT_EQ(Text(&crv.point), "11");
    EXPECT_EQ(Text(&crv.value), "60");  // the point now edited
    // The change itself moves the point, not only the selector's next
    // redraw.
    crv.name.ValueCB(&crv.name.header, -1, crv.name.cb_data);
    EXPECT_EQ(mp.edit.pointnum, 8);
    Taps(BUT_LEFT, 4);
    EXPECT_EQ(Text(&crv.name), "3 Point");
    EXPECT_EQ(Text(&crv.point), "3");
    Click(BUT_RIGHT);  // more points keep the selection
    EXPECT_EQ(Text(&crv.point), "3");
    Click(BUT_RIGHT);
    EXPECT_EQ(Text(&crv.name), "7 Point");
}

// Point, smoothing and value edit the copy only; EXIT drops it, "Save"
// writes it into the mixer editor's copy, and the channel reaches the model
// only when the mixer editor saves.
TEST_F(ChannelEditors, PointEditsReachTheMixerEditorOnlyThroughSave)
{
    SimpleChannel(2, INP_THROTTLE, CURVE_5POINT, {-100, -50, 0, 50, 100});
    MIXER_SetMixers(nullptr, 0);
    OpenCurve(2);
    Click(BUT_RIGHT);  // point 2
    Select(&crv.value);
    Taps(BUT_LEFT, 10);
    EXPECT_EQ(mp.edit.curve.points[1], -60);
    EXPECT_EQ(mp.mixer[0].curve.points[1], -50);
    Click(BUT_EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(mp.mixer[0].curve.points[1], -50);

    // Again, with smoothing, and Save.
    guiObject_t *o = GUI_ShowScrollableRowCol(&cfg.scrollable, 1, 0);
    GUI_SetSelected(o);
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    EXPECT_EQ(mp.edit.curve.points[1], -50);  // a fresh copy
    Select(&crv.smooth);
    Click(BUT_RIGHT);
    EXPECT_EQ(Text(&crv.smooth), "Yes");
    Select(&crv.value);
    Taps(BUT_RIGHT, 5);  // point 1: -100 -> -95
    GUI_SetSelected(&crv.save.header);
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(mp.mixer[0].curve.points[0], -95);
    EXPECT_EQ(mp.mixer[0].curve.type, CURVE_5POINT | CURVE_SMOOTHING);
    EXPECT_EQ(Model.mixers[0].curve.points[0], -100);
    MIXPAGE_CommitChannel(&mp);
    EXPECT_EQ(Model.mixers[0].curve.points[0], -95);
}

// A long ENT stores the curve and the whole channel and stays; the linked
// mid rate of an Expo&DR follows the high rate it is linked to.
TEST_F(ChannelEditors, LongEnterSavesTheChannelAndStays)
{
    Model.templates[0] = MIXERTEMPLATE_EXPO_DR;
    struct Mixer *hi = AddMixer(0, INP_ELEVATOR);
    hi->curve.type = CURVE_EXPO;
    hi->curve.points[0] = hi->curve.points[1] = 30;
    struct Mixer *mid = AddMixer(0, INP_ELEVATOR);
    mid->sw = INP_FMOD1;
    mid->scalar = 70;
    memcpy(&mid->curve, &hi->curve, sizeof(struct Curve));
    MIXER_SetMixers(nullptr, 0);
    OpenCurve(0);  // row 1 of Expo&DR: the high rate
    EXPECT_EQ(Text(&crv.point), "Symmetric");
    Select(&crv.value);
    Taps(BUT_RIGHT, 5);
    EXPECT_EQ(mp.edit.curve.points[0], 35);
    EXPECT_EQ(mp.edit.curve.points[1], 35);  // both sides while symmetric
    EXPECT_EQ(Text(&crv.name), "EXPO 35");
    LongEnter();
    EXPECT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    EXPECT_EQ(Model.mixers[0].curve.points[0], 35);
    EXPECT_EQ(Model.mixers[0].curve.points[1], 35);
    EXPECT_EQ(Model.mixers[1].curve.points[0], 35);  // linked mid rate
    EXPECT_EQ(Model.mixers[1].scalar, 70);
    // The long press's release pressed nothing.
    EXPECT_EQ(crv.value.state, 0);
    EXPECT_EQ(mp.edit.curve.points[0], 35);
}

// Expo and deadband: equal sides open symmetric; "Pos" and "Neg" edit one
// side each. Deadband values are tenths of a percent, up to 25.5.
TEST_F(ChannelEditors, SidesAndDeadbandTenths)
{
    SimpleChannel(3, INP_RUDDER | SOURCE_INVERTED, CURVE_EXPO, {20, 40});
    OpenCurve(3);
    EXPECT_EQ(Text(&crv.point), "Pos");
    EXPECT_EQ(mp.edit.reverse, 1);
    EXPECT_EQ(LabelText(&crv.pointlbl), "Pos/Neg");
    Click(BUT_RIGHT);
    EXPECT_EQ(Text(&crv.point), "Neg");
    EXPECT_EQ(Text(&crv.value), "40");
    Select(&crv.value);
    Click(BUT_LEFT);
    EXPECT_EQ(mp.edit.curve.points[1], 39);
    EXPECT_EQ(mp.edit.curve.points[0], 20);
    // The graph draws the curve as the inverted source feeds it.
    struct Curve c = mp.edit.curve;
    EXPECT_EQ(crv.graph.CallBack(5000, crv.graph.cb_data), CURVE_Evaluate(-5000, &c));
    EXPECT_NE(CURVE_Evaluate(5000, &c), CURVE_Evaluate(-5000, &c) * -1);
    // Symmetric: the graph and the saved curve use the positive side.
    Select(&crv.point);
    Taps(BUT_LEFT, 2);
    EXPECT_EQ(Text(&crv.point), "Symmetric");
    EXPECT_EQ(Text(&crv.value), "20");
    c.points[1] = 20;
    EXPECT_EQ(crv.graph.CallBack(5000, crv.graph.cb_data), CURVE_Evaluate(-5000, &c));
    GUI_SetSelected(&crv.save.header);
    Click(BUT_ENTER);
    EXPECT_EQ(mp.mixer[0].curve.points[0], 20);
    EXPECT_EQ(mp.mixer[0].curve.points[1], 20);

    // A deadband of 2.5 %, stepped to the top.
    mp.mixer[0].curve.type = CURVE_DEADBAND;
    mp.mixer[0].curve.points[0] = 25;
    mp.mixer[0].curve.points[1] = 25;
    guiObject_t *o = GUI_ShowScrollableRowCol(&cfg.scrollable, 1, 0);
    GUI_SetSelected(o);
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&crv.name.header));  // kind fixed here
    EXPECT_EQ(Text(&crv.point), "Symmetric");
    EXPECT_EQ(Text(&crv.value), "2.5");
    Select(&crv.value);
    Hold(BUT_RIGHT);
    Run(6000);
    Release(BUT_RIGHT);
    EXPECT_EQ(Text(&crv.value), "25.5");
    EXPECT_EQ((u8)mp.edit.curve.points[0], 255);
    EXPECT_EQ((u8)mp.edit.curve.points[1], 255);
}

// A single-value curve: the value row sits one line higher and the first
// selectable object (the kind, which does not step) is selected.
TEST_F(ChannelEditors, SingleValueCurve)
{
    SimpleChannel(4, INP_AILERON, CURVE_MIN_MAX, {10});
    OpenCurve(4);
    EXPECT_EQ(GUI_GetSelected(), &crv.name.header);
    EXPECT_EQ(crv.valuelbl.header.box.y, 2 * Display.metrics.line_space);
    EXPECT_FALSE(crv.point.header.flags & OBJF_CONNECTED);
    Click(BUT_LEFT);
    EXPECT_EQ(Text(&crv.name), "Min/Max");
    Select(&crv.value);
    Hold(BUT_RIGHT);
    Run(3000);
    Release(BUT_RIGHT);
    EXPECT_EQ(Text(&crv.value), "100");
}

// A deadband of 12.8 % is the byte -128: it is written so and read back
// unchanged (the reader keeps the whole signed byte range for curve
// points), and the editor shows it again after the reload.
TEST_F(ChannelEditors, DeadbandOf12Point8SurvivesSaveAndReload)
{
    Model.templates[2] = MIXERTEMPLATE_SIMPLE;
    struct Mixer *m = AddMixer(2, INP_THROTTLE);
    m->curve.type = CURVE_DEADBAND;
    m->curve.points[0] = (s8)128;
    m->curve.points[1] = (s8)129;
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    std::ifstream in("models/model1.ini");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("points=-128,-127\n"), std::string::npos) << ss.str();
    memset(&Model, 0, sizeof(Model));
    CONFIG_ReadModel(1);
    ASSERT_EQ(CURVE_TYPE(&Model.mixers[0].curve), CURVE_DEADBAND);
    EXPECT_EQ((u8)Model.mixers[0].curve.points[0], 128);
    EXPECT_EQ((u8)Model.mixers[0].curve.points[1], 129);
    OpenCurve(2);
    EXPECT_EQ(Text(&crv.point), "Pos");
    EXPECT_EQ(Text(&crv.value), "12.8");
}

}  // namespace
