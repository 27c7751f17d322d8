// Trim buttons: step sizes, stopping at the centre and the ends, the tones,
// the four switch-like behaviours with their announcements, registration
// with the button layer, and the long-press repeat stopping at an end.
#include <gtest/gtest.h>

#include "buttons.h"
#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "extended_audio.h"
#include "mixer.h"
#include "sound.h"
#include "test_support.h"

namespace {

// The tone generator's period table tells which frequency was set last.
constexpr u32 TABLE_CENTRE = SOUND_RATE / 3951;
// For small steps the tone depends on direction: a press that brings the value nearer zero sounds
// at 1000 Hz, one that takes it further away at 1300 Hz.
constexpr u32 TABLE_AWAY = SOUND_RATE / 1300;
constexpr u32 TABLE_TOWARD = SOUND_RATE / 1000;
// Tests write this marker into table_size before an event. If it is still there afterwards, the
// event set no tone.
constexpr u32 NO_TONE = 0;

// Fixture with trim slot 0 on the aileron, the RH button pair and step 1, on a virtual clock that
// moves when a test calls advance(). Tests either hand events straight to the trim handler through
// event(), or set gui.buttons and run BUTTON_Handler() so that press, long press and release come
// out of the elapsed time.
class TrimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EMU_ClockSetVirtual(1, 10000);
        CLOCK_Init();
        TEST_ResetFirmware();
        BUTTON_Reset();
        Model.trims[0].src = INP_AILERON;
        Model.trims[0].neg = BUT_TRIM_RH_NEG;
        Model.trims[0].pos = BUT_TRIM_RH_POS;
        Model.trims[0].step = 1;
        paData.table_size = NO_TONE;
    }
    void TearDown() override { EMU_ClockStop(); }
    static void advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    // Bypasses registration and the button layer's timing: the caller picks the flags, so a long
    // press needs no waiting. Takes a button number and turns it into the bit mask the handler
    // expects.
    static unsigned event(unsigned button, unsigned flags)
    {
        return MIXER_UpdateTrim(BUTTON_BIT(button), flags, nullptr);
    }
    // Reads index 0, the value in use while the trim has no switch assigned.
    static s8 value() { return Model.trims[0].value[0]; }
    static void set_value(s8 v) { Model.trims[0].value[0] = v; }
    // Makes voice messages 201 to 204 playable and empties the queue, so that switch-like trims
    // can announce themselves. Tests still have to assign the messages to buttons.
    static void enable_voice()
    {
        Transmitter.audio_player = AUDIO_AUDIOFX;
        Transmitter.audio_vol = 10;
        for (unsigned id = 201; id <= 204; id++) {
            voice_map[id].id = (u16)id;
            voice_map[id].duration = 300;
        }
        // The count has to lie above 204, the highest message the tests assign.
        voice_map_entries = 210;  // custom messages from 200 on
        num_audio = next_audio = 0;
    }
};

// One press or long press from a start value, and the value expected after it.
struct StepCase {
    const char *what;
    u8 step;
    s8 start;
    bool increase;
    bool longpress;
    s8 expected;
};

// The rows fix these rules. Below 100 a press moves step / 10 counts, rounded down but at least 1:
// 99 gives 9, 1 gives 1. A long press moves nine times that, so step 20 gives 2 or 18. Above 100
// both move step - 90, so 150 gives 60. A move that would cross zero stops there, as from 5 with
// step 150, and the ends hold at 100 and -100: -20 with step 190 gives -100, not -120.
const StepCase step_cases[] = {
    {"fine step", 1, 3, false, false, 2},
    {"to the centre", 1, 1, false, false, 0},
    {"through the centre on the next press", 1, 0, false, false, -1},
    {"long press base step 9", 1, 10, true, true, 19},
    {"long press stops at 100", 1, 95, true, true, 100},
    {"long press stops at the centre", 1, -3, true, true, 0},
    {"step 10 counts the base step", 10, 0, true, true, 9},
    {"step 20 short press", 20, 0, true, false, 2},
    {"step 20 long press", 20, 0, true, true, 18},
    {"step 50 short press", 50, 0, true, false, 5},
    {"step 50 long press", 50, 0, true, true, 45},
    {"step 99 short press", 99, 0, false, false, -9},
    {"step 100", 100, 0, true, false, 10},
    {"step 150 short press", 150, 0, true, false, 60},
    {"step 150 long press", 150, 0, true, true, 60},
    {"step 150 stops at the centre", 150, 5, false, false, 0},
    {"step 190 to the end", 190, -20, false, false, -100},
    {"stays at -100", 1, -100, false, false, -100},
};

TEST_F(TrimTest, StepSizes)
{
    for (const StepCase &c : step_cases) {
        Model.trims[0].step = c.step;
        set_value(c.start);
        unsigned b = c.increase ? BUT_TRIM_RH_POS : BUT_TRIM_RH_NEG;
        EXPECT_EQ(event(b, c.longpress ? BUTTON_LONGPRESS : BUTTON_PRESS), 1u) << c.what;
        EXPECT_EQ(value(), c.expected) << c.what;
        EXPECT_EQ(event(b, BUTTON_RELEASE), 1u);
        EXPECT_EQ(value(), c.expected) << c.what << ": a release does nothing";
    }
}

TEST_F(TrimTest, FourDecreasePressesAndTheirTones)
{
    set_value(3);
    const s8 expected[] = {2, 1, 0, -1};
    // From 3, the moves to 2 and 1 approach the centre, 0 has its own tone, and -1 leads away
    // again.
    const u32 tones[] = {TABLE_TOWARD, TABLE_TOWARD, TABLE_CENTRE, TABLE_AWAY};
    for (int i = 0; i < 4; i++) {
        paData.table_size = NO_TONE;
        event(BUT_TRIM_RH_NEG, BUTTON_PRESS);
        EXPECT_EQ(value(), expected[i]) << "press " << i + 1;
        EXPECT_EQ(paData.table_size, tones[i]) << "press " << i + 1;
        // Longer than the 150 ms tone limit; otherwise the next press could be silent.
        advance(200);
    }
}

// The limit silences the tone but not the step: the second press still moves 11 to 12.
TEST_F(TrimTest, TonesAreRateLimitedExceptAtTheCentre)
{
    set_value(10);
    event(BUT_TRIM_RH_POS, BUTTON_PRESS);
    EXPECT_EQ(paData.table_size, TABLE_AWAY);
    advance(100);
    paData.table_size = NO_TONE;
    event(BUT_TRIM_RH_POS, BUTTON_PRESS);
    EXPECT_EQ(value(), 12);
    EXPECT_EQ(paData.table_size, NO_TONE) << "within 150 ms of the last tone";
    // Now 160 ms after the last tone but 60 ms after the silent press, so the limit must count
    // from the last tone heard.
    advance(60);
    event(BUT_TRIM_RH_POS, BUTTON_PRESS);
    EXPECT_EQ(paData.table_size, TABLE_AWAY);
    // The centre tone sounds every time.
    set_value(1);
    advance(10);
    event(BUT_TRIM_RH_NEG, BUTTON_PRESS);
    EXPECT_EQ(paData.table_size, TABLE_CENTRE);
    set_value(1);
    // Cleared so that the first centre tone cannot pass for the second, which follows with no time
    // in between.
    paData.table_size = NO_TONE;
    event(BUT_TRIM_RH_NEG, BUTTON_PRESS);
    EXPECT_EQ(paData.table_size, TABLE_CENTRE);
}

TEST_F(TrimTest, LargeStepsPitchByPosition)
{
    Model.trims[0].step = 150;  // 60 counts
    set_value(0);
    event(BUT_TRIM_RH_POS, BUTTON_PRESS);
    EXPECT_EQ(value(), 60);
    // With this step the pitch follows the new value: 60 * 10 + 1000 = 1600 Hz instead of the
    // fixed 1300 Hz.
    EXPECT_EQ(paData.table_size, SOUND_RATE / (60 * 10 + 1000));
}

TEST_F(TrimTest, UnusedButtonChangesNothing)
{
    set_value(7);
    // The struct keyword is needed because the global variable Model hides the type of the same
    // name. Copying the whole object lets memcmp notice a change in any byte.
    struct Model ref;
    memcpy(&ref, &Model, sizeof(Model));
    EXPECT_EQ(event(BUT_TRIM_LV_POS, BUTTON_PRESS), 1u);
    EXPECT_EQ(event(BUT_ENTER, BUTTON_LONGPRESS), 1u);
    EXPECT_EQ(memcmp(&ref, &Model, sizeof(Model)), 0);
    EXPECT_EQ(paData.table_size, NO_TONE);
}

TEST_F(TrimTest, ChangesTheValueTheSwitchSelects)
{
    Model.trims[0].sw = INP_HOLD0;
    volatile s32 *raw = MIXER_GetInputs();
    // HOLD0 is off and HOLD1 on, so the switch stands at its second position and the step must
    // land in value[1].
    raw[INP_HOLD0] = -10000;
    raw[INP_HOLD1] = 10000;
    event(BUT_TRIM_RH_POS, BUTTON_PRESS);
    EXPECT_EQ(Model.trims[0].value[0], 0);
    EXPECT_EQ(Model.trims[0].value[1], 1);
}

// One event for a switch-like trim, with the value and the queued message expected right after it.
struct SwitchStep {
    bool increase;
    unsigned flags;
    s8 expected;
    u16 announced;  // 0: nothing queued
};

// The four steps run in order on the same trim, each starting from the value the previous one
// left.
struct SwitchCase {
    const char *what;
    u8 step;
    s8 start;
    SwitchStep steps[4];
};

// Button voices: decrease button on 201 / off 202, increase on 203 / off 204.
const SwitchCase switch_cases[] = {
    {"on/off", TRIM_ONOFF, 0,
     {{false, BUTTON_PRESS, -100, 201}, {false, BUTTON_RELEASE, -100, 0},
      {true, BUTTON_PRESS, 100, 203}, {true, BUTTON_LONGPRESS, 100, 0}}},
    {"toggle", TRIM_TOGGLE, 0,
     {{true, BUTTON_PRESS, -100, 0}, {true, BUTTON_RELEASE, -100, 0},
      {true, BUTTON_PRESS, 100, 203}, {false, BUTTON_PRESS, -100, 0}}},
    {"momentary", TRIM_MOMENTARY, 0,
     {{true, BUTTON_PRESS, 100, 203}, {true, BUTTON_LONGPRESS, 100, 0},
      {true, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, -100, 204}, {false, BUTTON_PRESS, 100, 201}}},
    {"3 position", TRIM_3POS, 50,
     {{false, BUTTON_PRESS, -100, 201}, {false, BUTTON_RELEASE, 0, 202},
      {true, BUTTON_PRESS, 100, 203}, {true, BUTTON_RELEASE, 0, 204}}},
};

TEST_F(TrimTest, SwitchBehaviours)
{
    enable_voice();
    // Voice entries are indexed by button number minus one.
    Model.voice.buttons[BUT_TRIM_RH_NEG - 1].on = 201;
    Model.voice.buttons[BUT_TRIM_RH_NEG - 1].off = 202;
    Model.voice.buttons[BUT_TRIM_RH_POS - 1].on = 203;
    Model.voice.buttons[BUT_TRIM_RH_POS - 1].off = 204;
    for (const SwitchCase &c : switch_cases) {
        Model.trims[0].step = c.step;
        set_value(c.start);
        for (int i = 0; i < 4; i++) {
            const SwitchStep &s = c.steps[i];
            // Emptied before each step, so a count of 1 can come from this step alone.
            num_audio = next_audio = 0;
            event(s.increase ? BUT_TRIM_RH_POS : BUT_TRIM_RH_NEG, s.flags);
            EXPECT_EQ(value(), s.expected) << c.what << " step " << i;
            if (s.announced) {
                // An assertion that ends the test, since audio_queue[0] means nothing when the
                // queue is empty.
                ASSERT_EQ(num_audio, 1) << c.what << " step " << i;
                EXPECT_EQ(audio_queue[0], s.announced) << c.what << " step " << i;
            } else {
                EXPECT_EQ(num_audio, 0) << c.what << " step " << i;
            }
        }
    }
    // The marker dates from SetUp and is not renewed in the loop, so this covers the steps of all
    // four behaviours.
    EXPECT_EQ(paData.table_size, NO_TONE) << "switch trims do not beep";
}

TEST_F(TrimTest, MomentaryReadsWhileHeld)
{
    Model.trims[0].step = TRIM_MOMENTARY;
    set_value(-100);
    MIXER_RegisterTrimButtons();
    gui.buttons = BUTTON_BIT(BUT_TRIM_RH_POS);
    BUTTON_Handler();
    EXPECT_EQ(MIXER_GetTrimValue(0), 10000);
    // Past the 500 ms long-press threshold: the long press must not disturb the held state.
    advance(700);
    BUTTON_Handler();
    EXPECT_EQ(MIXER_GetTrimValue(0), 10000);
    gui.buttons = 0;
    advance(10);
    BUTTON_Handler();
    EXPECT_EQ(MIXER_GetTrimValue(0), -10000);
}

// exec_callbacks returns non-null when a registered handler takes the button, and null when none
// does.
TEST_F(TrimTest, RegistrationCoversTheSlotsButtons)
{
    Model.trims[1].src = INP_ELEVATOR;
    Model.trims[1].pos = BUT_TRIM_LV_POS;  // no decrease button
    MIXER_RegisterTrimButtons();
    MIXER_RegisterTrimButtons();  // moves the registration, never doubles it
    EXPECT_NE(exec_callbacks(BUTTON_BIT(BUT_TRIM_RH_POS), BUTTON_PRESS), nullptr);
    EXPECT_EQ(value(), 1) << "one handler, one step";
    EXPECT_NE(exec_callbacks(BUTTON_BIT(BUT_TRIM_LV_POS), BUTTON_LONGPRESS), nullptr);
    EXPECT_EQ(Model.trims[1].value[0], 9);
    EXPECT_EQ(exec_callbacks(BUTTON_BIT(BUT_TRIM_LV_NEG), BUTTON_PRESS), nullptr);
    EXPECT_EQ(exec_callbacks(BUTTON_BIT(BUT_ENTER), BUTTON_PRESS), nullptr);
    // Changing the buttons takes effect at the next registration.
    Model.trims[1].pos = 0;
    Model.trims[1].neg = BUT_TRIM_LV_NEG;
    // The old button is still claimed here, because editing the model does not touch the
    // registration.
    EXPECT_NE(exec_callbacks(BUTTON_BIT(BUT_TRIM_LV_POS), BUTTON_PRESS), nullptr);
    MIXER_RegisterTrimButtons();
    EXPECT_EQ(exec_callbacks(BUTTON_BIT(BUT_TRIM_LV_POS), BUTTON_PRESS), nullptr);
    EXPECT_NE(exec_callbacks(BUTTON_BIT(BUT_TRIM_LV_NEG), BUTTON_PRESS), nullptr);
}

// Held through the button layer: a press, then long presses after 500 ms
// and every 100 ms; reaching the centre interrupts the repeat.
TEST_F(TrimTest, LongPressRepeatStopsAtTheCentre)
{
    MIXER_RegisterTrimButtons();
    set_value(-20);
    gui.buttons = BUTTON_BIT(BUT_TRIM_RH_POS);
    s8 seen[20];
    // Pass n runs at n * 50 ms. The checks read odd passes, 50 ms after a repeat is due: -20 goes
    // to -19 on the press, then -10, -1 and 0, where a full step would have reached 8.
    for (int pass = 0; pass < 20; pass++) {
        BUTTON_Handler();
        seen[pass] = value();
        advance(50);
    }
    EXPECT_EQ(seen[0], -19) << "the press";
    EXPECT_EQ(seen[9], -19) << "no long press before 500 ms";
    EXPECT_EQ(seen[11], -10) << "first long press";
    EXPECT_EQ(seen[13], -1);
    EXPECT_EQ(seen[15], 0) << "stopped at the centre";
    EXPECT_EQ(seen[19], 0) << "the repeat ends there";
    // The repeat stays interrupted until a release has been handled, so the button is let go for
    // one pass before the new press.
    gui.buttons = 0;
    BUTTON_Handler();
    advance(50);
    gui.buttons = BUTTON_BIT(BUT_TRIM_RH_POS);
    BUTTON_Handler();
    EXPECT_EQ(value(), 1) << "a new press moves on through the centre";
}

TEST_F(TrimTest, LongPressRepeatStopsAtTheEnd)
{
    MIXER_RegisterTrimButtons();
    set_value(95);
    gui.buttons = BUTTON_BIT(BUT_TRIM_RH_POS);
    BUTTON_Handler();
    EXPECT_EQ(value(), 96);
    // One second in 100 ms passes: the first long press takes 96 to 100, cut short from 105.
    for (int i = 0; i < 10; i++) {
        advance(100);
        BUTTON_Handler();
    }
    EXPECT_EQ(value(), 100);
    // Turned around without a new press, the repeat would move it away.
    Model.trims[0].pos = BUT_TRIM_RH_NEG;
    // The held button now decreases. Had the repeat only been clamped at 100, the next long press
    // would give 91, so a steady 100 shows that the events themselves have stopped.
    Model.trims[0].neg = BUT_TRIM_RH_POS;
    for (int i = 0; i < 5; i++) {
        advance(100);
        BUTTON_Handler();
    }
    EXPECT_EQ(value(), 100) << "no more long-press events until the release";
}

}  // namespace
