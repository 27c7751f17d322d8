// The trims list and the trim editor on the shipped theme and fonts: the
// step selector's order and texts, the button selector over ignored
// buttons, the list acting at once, and the editor's copy with its
// switch-like step rules, Save (what shows "None" is stored as none) and
// EXIT.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "pages/128x64x1/trim_page.h"

namespace {

#define tp (PAGE_Memory<trim_page>())
#define lst (PAGE_Objects<trim_obj>())
#define ed (PAGE_Objects<trim2_obj>())

// ---- Step selector ---------------------------------------------------------------------

TEST(TrimStep, OrderAndTexts)
{
    struct {
        u8 step;
        int pos;
        const char *text;
    } cases[] = {
        {TRIM_ONOFF, 0, "On/Off"}, {TRIM_TOGGLE, 1, "Toggle"}, {TRIM_MOMENTARY, 2, "Momentary"},
        {TRIM_3POS, 3, "3 Pos"},   {1, 4, "0.1"},              {10, 13, "1.0"},
        {55, 58, "5.5"},           {99, 102, "9.9"},           {100, 103, "10"},
        {190, 193, "100"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(TRIMPAGE_StepToPos(c.step), c.pos) << (int)c.step;
        EXPECT_EQ(TRIMPAGE_PosToStep(c.pos), c.step) << c.pos;
        u8 step = c.step;
        EXPECT_STREQ(TRIMPAGE_SetStep(&step, 0, nullptr), c.text);
    }
    // Every position maps to its own step and back.
    for (int k = 0; k < 194; k++)
        EXPECT_EQ(TRIMPAGE_StepToPos(TRIMPAGE_PosToStep(k)), k);
}

TEST(TrimStep, SteppingStopsAtBothEnds)
{
    u8 step = 1;
    const char *const down[] = {"3 Pos", "Momentary", "Toggle", "On/Off"};
    for (const char *t : down)
        EXPECT_STREQ(TRIMPAGE_SetStep(&step, -1, nullptr), t);
    u8 changed = 1;
    EXPECT_STREQ(TRIMPAGE_SetStep(&step, -1, &changed), "On/Off");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(step, TRIM_ONOFF);
    // A long press moves five positions: On/Off -> 0.2.
    EXPECT_STREQ(TRIMPAGE_SetStep(&step, 2, nullptr), "0.2");
    step = 190;
    EXPECT_STREQ(TRIMPAGE_SetStep(&step, 1, &changed), "100");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(step, 190);
    step = 188;
    EXPECT_STREQ(TRIMPAGE_SetStep(&step, 2, nullptr), "100");
}

// Which editor rows a step leaves in use.
TEST(TrimStep, SwitchLikeStepsDisableRows)
{
    struct {
        u8 step;
        bool neg, sw;
    } cases[] = {
        {1, true, true},           {190, true, true},         {TRIM_ONOFF, true, false},
        {TRIM_TOGGLE, false, false}, {TRIM_MOMENTARY, false, false}, {TRIM_3POS, true, false},
    };
    for (auto &c : cases) {
        EXPECT_EQ(TRIMPAGE_NegInUse(c.step) != 0, c.neg) << (int)c.step;
        EXPECT_EQ(TRIMPAGE_SwitchInUse(c.step) != 0, c.sw) << (int)c.step;
    }
}

// Button numbers step over the buttons the transmitter ignores (bit b for
// button b) and stay at the last usable one at either end.
TEST(TrimStep, ButtonSelectorSkipsIgnoredButtons)
{
    TEST_ResetFirmware();
    Transmitter.ignore_buttons = (1u << BUT_TRIM_LV_POS) | (1u << BUT_TRIM_RV_NEG) | (1u << BUT_EXIT);
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_TRIM_LV_NEG, 1), BUT_TRIM_RV_POS);
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_TRIM_RV_POS, -1), BUT_TRIM_LV_NEG);
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_TRIM_LV_NEG, -1), BUT_NONE);
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_NONE, -1), BUT_NONE);
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_ENTER, 1), BUT_ENTER);  // Exit is ignored
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_UP, 2), BUT_ENTER);
    Transmitter.ignore_buttons = 0;
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_ENTER, 1), BUT_EXIT);
    EXPECT_EQ(TRIMPAGE_StepButton(BUT_EXIT, 1), BUT_EXIT);
}

// ---- Pages -----------------------------------------------------------------------------

class TrimPages : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        memset(&Model, 0, sizeof(Model));
        MODEL_SetDefaults();
        Model.num_channels = 6;
        Model.mixer_mode = MIXER_ADVANCED;
        // Aileron stick on Ch1 with trim 1 on the aileron.
        Model.templates[0] = MIXERTEMPLATE_SIMPLE;
        MIXER_InitMixer(&Model.mixers[0], 0);
        Model.mixers[0].src = INP_AILERON;
        MIXER_SetMixers(nullptr, 0);
        Model.trims[0].src = (u8)MIXER_MapChannel(INP_AILERON);
        Model.trims[0].pos = BUT_TRIM_RH_POS;
        Model.trims[0].neg = BUT_TRIM_RH_NEG;
        Model.trims[0].sw = INP_FMOD0;
        Model.trims[0].step = 1;
        MIXER_RegisterTrimButtons();
        EMU_SetStickValue((int)MIXER_MapChannel(INP_AILERON), 0);
    }
    static std::string Text(guiTextSelect_t *ts) { return ts->ValueCB(&ts->header, 0, ts->cb_data); }
    std::string ButtonText(guiButton_t *b)
    {
        const char *s = b->strCallback ? b->strCallback(&b->header, b->cb_data) : (const char *)b->cb_data;
        return s ? s : "";
    }
    void OpenList()
    {
        Start();
        PAGE_PushByID(PAGEID_TRIM, 0);
        ASSERT_EQ(PAGE_GetID(), PAGEID_TRIM);
        Run(100);
    }
    void Taps(int b, int n)
    {
        for (int i = 0; i < n; i++)
            Click(b);
    }
    // The editor's selector of `row`.
    guiTextSelect_t *Row(enum TrimEditRow row)
    {
        guiObject_t *o = GUI_ShowScrollableRowCol(&ed.scrollable, row, 0);
        EXPECT_NE(o, nullptr);
        if (o)
            GUI_SetSelected(o);
        Run(50);
        return (guiTextSelect_t *)o;
    }
};

// The list shows input, step and plus button; a step changed there acts on
// the next trim press; ENT on the input opens that trim's editor.
TEST_F(TrimPages, ListChangesTheStepAtOnce)
{
    OpenList();
    EXPECT_EQ(LabelText(&lst.inputlbl), "Input");
    EXPECT_EQ(ButtonText(&lst.src[0]), "AIL");
    EXPECT_EQ(Text(&lst.item[0]), "0.1");
    EXPECT_EQ(LabelText(&lst.name[0]), "TRIMRH+");
    ASSERT_EQ(GUI_GetSelected(), &lst.src[0].header);
    Click(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &lst.item[0].header);
    Taps(BUT_RIGHT, 9);
    EXPECT_EQ(Model.trims[0].step, 10);
    EXPECT_EQ(Text(&lst.item[0]), "1.0");
    Click(BUT_TRIM_RH_POS);
    Run(100);
    EXPECT_EQ(Model.trims[0].value[0], 1);
    EXPECT_EQ(Channels[0], 100);  // 1 % per press
    Click(BUT_TRIM_RH_POS);
    Run(100);
    EXPECT_EQ(Channels[0], 200);

    Click(BUT_UP);
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIMEDIT);
    EXPECT_EQ(tp.index, 0);
    EXPECT_EQ(GUI_GetSelected(), &ed.value[0].header);
    Click(BUT_EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(GUI_GetSelected(), &lst.src[0].header);  // the list comes back where it was
}

// Toggle disables "Trim -" and "Switch" ("None"); a step size enables them
// again. Nothing reaches the model before Save, and EXIT drops the copy.
TEST_F(TrimPages, EditorStepRulesAndExit)
{
    OpenList();
    PAGE_PushByID(PAGEID_TRIMEDIT, 0);
    Run(100);
    guiTextSelect_t *neg = &ed.value[TRIMEDIT_NEG], *sw = &ed.value[TRIMEDIT_SWITCH];
    EXPECT_EQ(Text(neg), "TRIMRH-");
    EXPECT_EQ(Text(sw), "FMODE0");
    Row(TRIMEDIT_STEP);
    Taps(BUT_LEFT, 3);
    EXPECT_EQ(Text(&ed.value[TRIMEDIT_STEP]), "Toggle");
    EXPECT_EQ(Text(neg), "None");
    EXPECT_EQ(Text(sw), "None");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&neg->header));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&sw->header));
    Row(TRIMEDIT_NEG);
    Click(BUT_RIGHT);  // a disabled row does not step
    EXPECT_EQ(tp.trim.neg, BUT_TRIM_RH_NEG);
    Row(TRIMEDIT_STEP);
    Taps(BUT_LEFT, 1);
    EXPECT_EQ(Text(&ed.value[TRIMEDIT_STEP]), "On/Off");
    EXPECT_EQ(Text(neg), "TRIMRH-");
    EXPECT_EQ(Text(sw), "None");
    Taps(BUT_RIGHT, 4);
    EXPECT_EQ(Text(&ed.value[TRIMEDIT_STEP]), "0.1");
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&neg->header));
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&sw->header));
    EXPECT_EQ(Text(sw), "FMODE0");
    Row(TRIMEDIT_POS);
    Click(BUT_RIGHT);
    EXPECT_EQ(tp.trim.pos, BUT_LEFT);
    EXPECT_EQ(Model.trims[0].pos, BUT_TRIM_RH_POS);
    Click(BUT_EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(Model.trims[0].pos, BUT_TRIM_RH_POS);
    EXPECT_EQ(Model.trims[0].step, 1);
}

// Save writes the copy, stores what showed "None" as none, and registers
// the buttons anew: the plus button of a Toggle trim now flips it, and the
// old minus button is free.
TEST_F(TrimPages, SaveOfAToggleTrim)
{
    OpenList();
    PAGE_PushByID(PAGEID_TRIMEDIT, 0);
    Run(100);
    Row(TRIMEDIT_STEP);
    Taps(BUT_LEFT, 3);
    // The input moved while "Input" is selected is taken.
    Row(TRIMEDIT_INPUT);
    EMU_SetStickValue((int)MIXER_MapChannel(INP_ELEVATOR), 6000);
    Run(200);
    EXPECT_EQ(tp.trim.src, MIXER_MapChannel(INP_ELEVATOR));
    EXPECT_EQ(Text(&ed.value[TRIMEDIT_INPUT]), "ELE");
    EMU_SetStickValue((int)MIXER_MapChannel(INP_ELEVATOR), 0);
    Click(BUT_LEFT);  // back: stepping the input
    Run(100);
    Click(BUT_RIGHT);
    EXPECT_EQ(Text(&ed.value[TRIMEDIT_INPUT]), "ELE");
    // Back to the aileron for the output check.
    tp.trim.src = (u8)MIXER_MapChannel(INP_AILERON);
    GUI_SetSelected(&ed.save.header);
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(Model.trims[0].step, TRIM_TOGGLE);
    EXPECT_EQ(Model.trims[0].neg, BUT_NONE);
    EXPECT_EQ(Model.trims[0].sw, 0);
    EXPECT_EQ(Model.trims[0].pos, BUT_TRIM_RH_POS);
    EXPECT_EQ(Text(&lst.item[0]), "Toggle");

    Click(BUT_TRIM_RH_POS);
    Run(100);
    EXPECT_EQ(Channels[0], -10000);
    Click(BUT_TRIM_RH_POS);
    Run(100);
    EXPECT_EQ(Channels[0], 10000);
    Click(BUT_TRIM_RH_NEG);  // no longer a trim button
    Run(100);
    EXPECT_EQ(Channels[0], 10000);
}

}  // namespace
