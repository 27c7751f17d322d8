// The timers page on the shipped theme and fonts, driven like the event loop
// does on virtual time: what each timer type shows, stepping the type and
// the start value, the source selectors (with the standard-mode helicopter
// rule), the permanent timer's reset and paging through the four timers.
#include <gtest/gtest.h>

#include "mixer_standard.h"
#include "page_fixture.h"
#include "pages/128x64x1/timer_page.h"

namespace {

class TimerPage : public Pages {
protected:
    timer_obj &o = PAGE_Objects<timer_obj>();

    void Open()
    {
        Start();
        PAGE_PushByID(PAGEID_TIMER, 0);
        Run(100);
        ASSERT_EQ(PAGE_GetID(), PAGEID_TIMER);
    }
    static bool Shown(void *obj)
    {
        auto *h = (guiObject_t *)obj;
        return (h->flags & (OBJF_CONNECTED | OBJF_HIDDEN)) == OBJF_CONNECTED;
    }
    std::string Value(guiTextSelect_t *s) { return s->ValueCB(&s->header, 0, s->cb_data); }
    std::string Text(guiButton_t *b) { return b->strCallback(&b->header, b->cb_data); }
    // Moves the selection to `obj` with DOWN (at most a full round).
    void SelectByDown(void *obj)
    {
        for (int i = 0; i < 30 && GUI_GetSelected() != obj; i++)
            Click(BUT_DOWN);
        ASSERT_EQ(GUI_GetSelected(), obj);
    }
};

// Which controls each type shows, in both mixer modes, and where "Start"
// sits (one line lower when "Reset sw" takes the third line).
TEST_F(TimerPage, ControlsShownByTypeAndMixerMode)
{
    struct Case {
        u8 mode, type;
        bool start, resetsw, reset;
        const char *caption;
    } cases[] = {
        {MIXER_ADVANCED, TIMER_STOPWATCH, false, true, false, "Switch"},
        {MIXER_ADVANCED, TIMER_STOPWATCH_PROP, false, true, false, "Control"},
        {MIXER_ADVANCED, TIMER_COUNTDOWN, true, true, false, "Switch"},
        {MIXER_ADVANCED, TIMER_COUNTDOWN_PROP, true, true, false, "Control"},
        {MIXER_ADVANCED, TIMER_PERMANENT, false, false, true, "Switch"},
        {MIXER_STANDARD, TIMER_STOPWATCH, false, false, false, "Switch"},
        {MIXER_STANDARD, TIMER_COUNTDOWN, true, false, false, "Switch"},
        {MIXER_STANDARD, TIMER_COUNTDOWN_PROP, true, false, false, "Control"},
        {MIXER_STANDARD, TIMER_PERMANENT, false, false, true, "Switch"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " type " << (int)c.type);
        Model.mixer_mode = c.mode;
        Model.timer[0].type = c.type;
        PAGE_ChangeByID(PAGEID_TIMER, 0);
        EXPECT_EQ(LabelText(&o.name), "Timer1");
        EXPECT_EQ(LabelText(&o.switchlbl), c.caption);
        EXPECT_EQ(Shown(&o.startlbl), c.start);
        EXPECT_EQ(Shown(&o.start), c.start);
        EXPECT_EQ(Shown(&o.resetlbl), c.resetsw);
        EXPECT_EQ(Shown(&o.resetsrc), c.resetsw);
        EXPECT_EQ(Shown(&o.resetpermlbl), c.reset);
        EXPECT_EQ(Shown(&o.resetperm), c.reset);
        const u16 top = Display.metrics.header_height, a = Display.metrics.line_space;
        EXPECT_EQ(o.start.header.box.y, top + (c.mode == MIXER_ADVANCED ? 3 : 2) * a);
        EXPECT_EQ(o.resetperm.header.box.y, top + 2 * a);
    }
}

TEST_F(TimerPage, TypeStepsWrapUpwardsOnlyAndEveryChangeResetsTheTimer)
{
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 60;
    TIMER_Init();
    Open();
    ASSERT_EQ(GUI_GetSelected(), &o.type.header);
    EXPECT_EQ(Value(&o.type), "countdown");
    EXPECT_EQ(TIMER_GetValue(0), 60000);

    Click(BUT_LEFT);  // countdown -> stop-prop: a stopwatch starts at 0
    EXPECT_EQ(Value(&o.type), "stop-prop");
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(LabelText(&o.switchlbl), "Control");
    EXPECT_FALSE(Shown(&o.start));
    Click(BUT_LEFT);
    EXPECT_EQ(Value(&o.type), "stopwatch");
    Click(BUT_LEFT);  // the lowest type stays
    EXPECT_EQ(Value(&o.type), "stopwatch");

    const char *up[] = {"stop-prop", "countdown", "cntdn-prop", "permanent", "stopwatch"};
    for (const char *name : up) {
        Click(BUT_RIGHT);
        EXPECT_EQ(Value(&o.type), name);
    }
    // The countdown shows its start value again once it is a countdown.
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(TIMER_GetValue(0), 60000);
    EXPECT_TRUE(Shown(&o.start));
}

TEST_F(TimerPage, StartStepsFiveSecondsOrThirtyHeldUpToNinetyNineMinutes)
{
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 60;
    TIMER_Init();
    Open();
    SelectByDown(&o.start);
    EXPECT_EQ(Value(&o.start), "01:00");
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].timer, 65);
    EXPECT_EQ(Value(&o.start), "01:05");
    EXPECT_EQ(TIMER_GetValue(0), 65000);  // the change reset the countdown
    Click(BUT_LEFT);
    Click(BUT_LEFT);
    EXPECT_EQ(Model.timer[0].timer, 55);

    // Held: 30 s steps at the long press and every repeat after it; the
    // release after long steps adds nothing.
    Hold(BUT_RIGHT);
    Run(300);
    EXPECT_EQ(Model.timer[0].timer, 55);
    Run(450);
    Release(BUT_RIGHT);
    EXPECT_GT(Model.timer[0].timer, 55);
    EXPECT_EQ((Model.timer[0].timer - 55) % 30, 0);
    EXPECT_EQ(TIMER_GetValue(0), Model.timer[0].timer * 1000);

    Model.timer[0].timer = 5920;
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].timer, 5925);
    Hold(BUT_RIGHT);
    Run(1500);
    Release(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].timer, TIMER_START_MAX_S);
    EXPECT_EQ(Value(&o.start), "01:39:00");
    Model.timer[0].timer = 3;
    Click(BUT_LEFT);
    EXPECT_EQ(Model.timer[0].timer, 0);
    EXPECT_EQ(Value(&o.start), "00:00");
}

TEST_F(TimerPage, SwitchSelectorStepsTakesAMovedInputAndInvertsWithEnter)
{
    Model.timer[0].type = TIMER_STOPWATCH;
    Model.timer[0].src = 0;
    Open();
    SelectByDown(&o.src);
    EXPECT_EQ(Value(&o.src), "None");
    EXPECT_FALSE(o.src.enable & 0x02);  // no inversion without a source
    Click(BUT_ENTER);
    EXPECT_EQ(Model.timer[0].src, 0);

    Click(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].src, INP_AILERON);
    EXPECT_TRUE(o.src.enable & 0x02);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.timer[0].src, INP_AILERON | SOURCE_INVERTED);
    EXPECT_EQ(Value(&o.src), "!AIL");

    // Flipping HOLD picks HOLD1 and keeps the inversion.
    gui.rud_dr = 1;
    Run(100);
    EXPECT_EQ(Model.timer[0].src, INP_HOLD1 | SOURCE_INVERTED);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.timer[0].src, INP_HOLD1);

    // The timer now runs on HOLD1: on while the switch is on.
    TIMER_Reset(0);
    Run(1000);
    EXPECT_GE(TIMER_GetValue(0), 800);
    // A change of the source resets the timer.
    Click(BUT_LEFT);
    EXPECT_EQ(Model.timer[0].src, INP_HOLD0);
    EXPECT_LT(TIMER_GetValue(0), 300);
    gui.rud_dr = 0;

    // The reset switch works the same way.
    SelectByDown(&o.resetsrc);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].resetsrc, INP_AILERON);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.timer[0].resetsrc, INP_AILERON | SOURCE_INVERTED);
}

// In standard mixer mode a helicopter's timer source only toggles between
// none and the throttle channel, keeping the inversion; moving a stick or
// switch does not pick it. Other models step through every source.
TEST_F(TimerPage, StandardHelicopterSourceTogglesNoneAndThrottleChannel)
{
    Model.mixer_mode = MIXER_STANDARD;
    Model.type = MODELTYPE_HELI;
    mapped_std_channels.throttle = 5;  // Ch6
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].src = 0;
    Open();
    SelectByDown(&o.src);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].src, SOURCE_FIRST_CHANNEL + 5);
    EXPECT_EQ(Value(&o.src), "Ch6");
    Click(BUT_ENTER);
    Click(BUT_RIGHT);  // either way toggles
    EXPECT_EQ(Model.timer[0].src, SOURCE_INVERTED);
    Click(BUT_LEFT);
    EXPECT_EQ(Model.timer[0].src, (SOURCE_FIRST_CHANNEL + 5) | SOURCE_INVERTED);
    gui.rud_dr = 1;
    Run(100);
    gui.rud_dr = 0;
    Run(100);
    EXPECT_EQ(Model.timer[0].src, (SOURCE_FIRST_CHANNEL + 5) | SOURCE_INVERTED);

    Model.type = MODELTYPE_PLANE;
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    SelectByDown(&o.src);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.timer[0].src, (SOURCE_FIRST_CHANNEL + 6) | SOURCE_INVERTED);
}

// "Ok" clears that permanent timer only; the other timers keep their
// values. "Cancel" and EXIT leave everything.
TEST_F(TimerPage, PermanentResetThroughTheDialogClearsThatTimerOnly)
{
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 60;
    Model.timer[1].type = TIMER_PERMANENT;
    Model.timer[1].val = 3723000;  // 1:02:03
    TIMER_Init();
    TIMER_StartStop(0);
    Open();
    Run(2000);
    const s32 countdown = TIMER_GetValue(0);
    EXPECT_LT(countdown, 59000);

    SelectByDown(&o.resetperm);  // DOWN pages on to timer 2
    EXPECT_EQ(LabelText(&o.name), "Timer2");
    EXPECT_EQ(Text(&o.resetperm), "01:02:03");
    Click(BUT_ENTER);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "Do you really want\nto reset the\n permanent timer 2?");
    Click(BUT_ENTER);  // "Cancel" is selected first
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 3723000u);

    Click(BUT_ENTER);
    Click(BUT_UP);  // to "Ok"
    Click(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 0u);
    EXPECT_EQ(TIMER_GetValue(1), 0);
    EXPECT_EQ(Text(&o.resetperm), "00:00");
    // The running countdown went on counting.
    EXPECT_LT(TIMER_GetValue(0), countdown);
    EXPECT_GT(TIMER_GetValue(0), countdown - 2000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
}

TEST_F(TimerPage, RunningPermanentTimerIsFollowedOnItsButton)
{
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 0;
    Model.timer[0].src = INP_HOLD1;
    gui.rud_dr = 1;
    TIMER_Init();
    Open();
    Run(2100);
    EXPECT_GE(Model.timer[0].val, 2000u);
    EXPECT_EQ(Text(&o.resetperm), "00:02");
    gui.rud_dr = 0;
}

// UP/DOWN page through the timers; the page reopens on the timer and
// control that was selected.
TEST_F(TimerPage, UpDownPageThroughTheTimersAndThePageRemembersItsPlace)
{
    for (int t = 0; t < NUM_TIMERS; t++)
        Model.timer[t].type = TIMER_STOPWATCH;
    Model.timer[2].type = TIMER_COUNTDOWN;
    Open();
    // Stopwatch: type, switch, reset switch; then the next timer.
    Click(BUT_DOWN);
    Click(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &o.resetsrc.header);
    Click(BUT_DOWN);
    EXPECT_EQ(LabelText(&o.name), "Timer2");
    EXPECT_EQ(GUI_GetSelected(), &o.type.header);
    for (int i = 0; i < 3; i++)
        Click(BUT_DOWN);
    EXPECT_EQ(LabelText(&o.name), "Timer3");
    for (int i = 0; i < 3; i++)
        Click(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &o.start.header);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    PAGE_PushByID(PAGEID_TIMER, 0);
    EXPECT_EQ(LabelText(&o.name), "Timer3");
    EXPECT_EQ(GUI_GetSelected(), &o.start.header);
    Click(BUT_UP);
    Click(BUT_UP);
    Click(BUT_UP);
    Click(BUT_UP);
    EXPECT_EQ(LabelText(&o.name), "Timer2");
    EXPECT_EQ(GUI_GetSelected(), &o.resetsrc.header);
}

}  // namespace
