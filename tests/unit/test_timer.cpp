// Model timers on the virtual clock: every kind counting over simulated
// minutes, the alarms and announcements at their exact ticks, proportional
// speed, switch and reset sources, the permanent timer's limit and its
// survival in the model file, and the inactivity alarm.
#include "sound_log.h"

#include <sys/stat.h>

#include "config/model.h"
#include "emu.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "timer.h"

namespace {

class TimerTest : public SoundFixture {
protected:
    void SetUp() override
    {
        start();
        TIMER_ResetPowerAlarm();
    }
    void set_timer(unsigned t, u8 type, u16 start_s = 0, u8 src = 0, u8 resetsrc = 0)
    {
        Model.timer[t].type = type;
        Model.timer[t].timer = start_s;
        Model.timer[t].src = src;
        Model.timer[t].resetsrc = resetsrc;
        TIMER_Reset(t);
    }
    void run_update(u32 ms) { run(ms, [] { TIMER_Update(); }); }
    static void set_raw(unsigned src, s32 v) { MIXER_GetInputs()[src] = v; }
    static std::string text(s32 v)
    {
        char s[20];
        TIMER_SetString(s, v);
        return s;
    }
};

TEST(TimerText, FormatsMinutesAndHours)
{
    struct { s32 ms; const char *text; } cases[] = {
        {0, "00:00"},           {999, "00:00"},        {59999, "00:59"},
        {60000, "01:00"},       {3599999, "59:59"},    {3600000, "01:00:00"},
        {3723000, "01:02:03"},  {-5000, "-00:05"},     {-999, "-00:00"},
        {-3723000, "-01:02:03"}, {359999899, "99:59:59"},
    };
    for (auto &c : cases) {
        char s[20];
        TIMER_SetString(s, c.ms);
        EXPECT_STREQ(s, c.text) << c.ms;
    }
    char n[10];
    EXPECT_STREQ(TIMER_Name(n, 0), "Timer1");
    EXPECT_STREQ(TIMER_Name(n, 3), "Timer4");
}

TEST_F(TimerTest, ResetGivesEachKindItsStartValue)
{
    Model.timer[3].val = 12345;
    set_timer(0, TIMER_STOPWATCH);
    set_timer(1, TIMER_COUNTDOWN, 90);
    set_timer(2, TIMER_COUNTDOWN_PROP, 30);
    set_timer(3, TIMER_PERMANENT);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(TIMER_GetValue(1), 90000);
    EXPECT_EQ(TIMER_GetValue(2), 30000);
    EXPECT_EQ(TIMER_GetValue(3), 12345);
    // SetValue only changes a permanent timer.
    TIMER_SetValue(0, 500);
    TIMER_SetValue(3, 500);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(TIMER_GetValue(3), 500);
}

// A 10 s countdown without voice: the alarm tune once when the value
// passes below zero, then the time-up repeats every 10 s.
TEST_F(TimerTest, CountdownAlarmAtZeroAndTimeUpRepeats)
{
    set_timer(0, TIMER_COUNTDOWN, 10);
    TIMER_StartStop(0);
    run_update(15000);
    EXPECT_EQ(text(TIMER_GetValue(0)), "-00:05");
    run_update(20000);
    EXPECT_EQ(tune_times(MUSIC_ALARM1), (std::vector<u32>{10100, 20000, 30000}));
    EXPECT_TRUE(voice.empty());
    EXPECT_EQ(TIMER_GetValue(0), 10000 - 35000);
}

TEST_F(TimerTest, CountdownTimeUpRepeatsSpeakTheTimeSinceZero)
{
    voice_on(0);
    voice_map[MUSIC_ALARM1 + 1].duration = 800;  // timer 2's alarm
    for (int n = 20; n <= 150; n++) voice_map[n].duration = 500;
    Transmitter.countdown_timer_settings.prealert_time = 0;
    set_timer(1, TIMER_COUNTDOWN, 5);
    TIMER_StartStop(1);
    run_update(26000);
    // Zero: the alarm alone; each repeat starts 800 ms early so that the
    // alarm ends at the mark, then speaks 10 s and 20 s.
    EXPECT_EQ(voice_at(5100), (std::vector<int>{MUSIC_ALARM2}));
    EXPECT_EQ(voice_times(MUSIC_ALARM2), (std::vector<u32>{5100, 14200, 24200}));
    EXPECT_EQ(voice_at(14200), (std::vector<int>{MUSIC_ALARM2, 30, 148}));
    EXPECT_EQ(voice_at(24200), (std::vector<int>{MUSIC_ALARM2, 40, 148}));
}

// Pre-alert 30 s every 10 s on a 60 s countdown: warnings at 20 and 10 s
// left (ticks crossing 21 s and 11 s without voice), none at 30 s.
TEST_F(TimerTest, CountdownPreAlertsWithoutVoice)
{
    set_timer(0, TIMER_COUNTDOWN, 60);
    TIMER_StartStop(0);
    run_update(59000);
    EXPECT_EQ(tune_times(MUSIC_TIMER_WARNING), (std::vector<u32>{39000, 49000}));
    EXPECT_TRUE(tune_times(MUSIC_ALARM1).empty());
}

TEST_F(TimerTest, CountdownPreAlertsSpokenWithVoice)
{
    voice_on(500);
    set_timer(0, TIMER_COUNTDOWN, 60);
    TIMER_StartStop(0);
    run_update(61000);
    // The warning (500 ms) and 1 s ahead of each mark; then the number.
    EXPECT_EQ(voice_times(MUSIC_TIMER_WARNING), (std::vector<u32>{38500, 48500}));
    EXPECT_EQ(voice_at(38500), (std::vector<int>{MUSIC_TIMER_WARNING, 40, 148}));
    EXPECT_EQ(voice_at(48500), (std::vector<int>{MUSIC_TIMER_WARNING, 30, 148}));
    EXPECT_EQ(voice_times(MUSIC_ALARM1), (std::vector<u32>{60100}));
    EXPECT_TRUE(tunes.empty());  // the voice replaces the tones
}

TEST_F(TimerTest, StopwatchAnnouncesMinuteMarksWithVoice)
{
    voice_on(500);
    set_timer(0, TIMER_STOPWATCH);
    TIMER_StartStop(0);
    run_update(12 * 60000);
    // 1..6, 7, 9 and 11 minutes, each started 500 ms before the mark.
    EXPECT_EQ(voice_times(MUSIC_ALARM1),
              (std::vector<u32>{59600, 119600, 179600, 239600, 299600, 359600, 419600, 539600,
                                659600}));
    EXPECT_EQ(voice_at(59600), (std::vector<int>{MUSIC_ALARM1, 21, 149}));
    EXPECT_EQ(voice_at(539600), (std::vector<int>{MUSIC_ALARM1, 29, 149}));
    EXPECT_EQ(TIMER_GetValue(0), 12 * 60000);
}

TEST_F(TimerTest, StopwatchSilentWithoutVoiceEntry)
{
    set_timer(0, TIMER_STOPWATCH);
    TIMER_StartStop(0);
    run_update(8 * 60000);
    EXPECT_TRUE(tunes.empty());
    EXPECT_TRUE(voice.empty());
    EXPECT_EQ(text(TIMER_GetValue(0)), "08:00");
}

TEST_F(TimerTest, ProportionalSpeedFollowsSourceMagnitude)
{
    struct { s32 thr; s32 after_10s; } cases[] = {
        {10000, 10000}, {5000, 5000}, {-5000, 5000}, {-10000, 10000},
        {2500, 2500},   {0, 0},       {12000, 10000},  // at most 100 %
    };
    for (auto &c : cases) {
        set_raw(INP_THROTTLE, c.thr);
        set_timer(0, TIMER_STOPWATCH_PROP, 0, INP_THROTTLE);
        set_timer(1, TIMER_COUNTDOWN_PROP, 60, INP_THROTTLE);
        TIMER_StartStop(0);  // no effect on proportional timers
        run_update(10000);
        EXPECT_EQ(TIMER_GetValue(0), c.after_10s) << c.thr;
        EXPECT_EQ(TIMER_GetValue(1), 60000 - c.after_10s) << c.thr;
    }
    // Without a source a proportional timer stands still.
    set_timer(2, TIMER_STOPWATCH_PROP);
    run_update(1000);
    EXPECT_EQ(TIMER_GetValue(2), 0);
}

TEST_F(TimerTest, SwitchRunsAndStopsTimerAndResetSourceResets)
{
    set_raw(INP_HOLD1, -10000);
    set_raw(INP_FMOD1, -10000);
    set_timer(0, TIMER_STOPWATCH, 0, INP_HOLD1, INP_FMOD1);
    set_timer(1, TIMER_STOPWATCH, 0, INP_HOLD1 | 0x80);  // inverted
    // A switch-run timer counts from the tick that sees the switch on.
    run_update(2000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(TIMER_GetValue(1), 1900);
    set_raw(INP_HOLD1, 10000);
    run_update(3050);
    EXPECT_EQ(TIMER_GetValue(0), 2900);
    set_raw(INP_HOLD1, -10000);  // stops at the next tick; the value stays
    run_update(2000);
    EXPECT_EQ(TIMER_GetValue(0), 2900);
    EXPECT_EQ(TIMER_GetValue(1), 1900 + 1900);
    // -90 % still counts as off, -89 % as on.
    set_raw(INP_HOLD1, -9000);
    run_update(1000);
    EXPECT_EQ(TIMER_GetValue(0), 2900);
    set_raw(INP_HOLD1, -8900);
    run_update(1000);
    EXPECT_EQ(TIMER_GetValue(0), 2900 + 900);
    // The reset source holds the value at 0 while it is on.
    set_raw(INP_FMOD1, 10000);
    run_update(1000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
}

TEST_F(TimerTest, PermanentTimerWrapsPastItsLimit)
{
    Model.timer[0].val = 359999799;
    set_timer(0, TIMER_PERMANENT);
    TIMER_StartStop(0);
    run_update(100);
    EXPECT_EQ(TIMER_GetValue(0), 359999899);  // 99:59:59.899 is kept
    EXPECT_EQ(Model.timer[0].val, 359999899u);
    run_update(100);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(Model.timer[0].val, 0u);
}

TEST_F(TimerTest, PermanentTimerSurvivesSaveAndReload)
{
    ASSERT_EQ(mkdir("models", 0755), 0);
    set_timer(2, TIMER_PERMANENT);
    Model.timer[2].val = 3600000;  // one hour flown before
    TIMER_Reset(2);
    TIMER_StartStop(2);
    run_update(90000);
    EXPECT_EQ(Model.timer[2].val, 3690000u);
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    MODEL_SetDefaults();
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(2), 0);
    ASSERT_EQ(CONFIG_ReadModel(1), 1);
    EXPECT_EQ(Model.timer[2].type, TIMER_PERMANENT);
    EXPECT_EQ(Model.timer[2].val, 3690000u);
    EXPECT_EQ(TIMER_GetValue(2), 3690000);  // the model load resets the timers
}

// Power alarm 1 minute, sticks centred (throttle low) and no key: the
// inactivity alarm after one minute, then every 10 s; moving the throttle
// by 10 % or pressing a key restarts the minute.
TEST_F(TimerTest, InactivityAlarm)
{
    Transmitter.power_alarm = 1;
    Transmitter.mode = MODE_2;  // throttle on physical stick 2
    EMU_SetStickValue(1, 500);
    EMU_SetStickValue(2, -10000);
    EMU_SetStickValue(3, -900);
    EMU_SetStickValue(4, 0);
    gui.buttons = 0;
    run_update(80150);
    EXPECT_EQ(tune_times(MUSIC_INACTIVITY_ALARM), (std::vector<u32>{60100, 70100, 80100}));
    EMU_SetStickValue(2, -9100);  // 9 %: still idle
    run_update(10000);
    EXPECT_EQ(tune_times(MUSIC_INACTIVITY_ALARM).back(), 90100u);
    EMU_SetStickValue(2, -8100);  // 10 % more: activity at 90200
    run_update(60100);
    EXPECT_EQ(tune_times(MUSIC_INACTIVITY_ALARM).back(), 150200u);
    gui.buttons = 1;  // a key held at 150300
    run_update(100);
    gui.buttons = 0;
    run_update(59900);
    EXPECT_EQ(tune_times(MUSIC_INACTIVITY_ALARM).back(), 150200u);
    run_update(100);
    EXPECT_EQ(tune_times(MUSIC_INACTIVITY_ALARM).back(), 210300u);
    // The other sticks must stay within 10 % of centre.
    EMU_SetStickValue(3, 1000);
    run_update(70000);
    EXPECT_EQ(tune_times(MUSIC_INACTIVITY_ALARM).back(), 210300u);
}

TEST_F(TimerTest, NoInactivityAlarmWhenOff)
{
    EMU_SetStickValue(1, 0);
    EMU_SetStickValue(2, 0);
    EMU_SetStickValue(3, 0);
    EMU_SetStickValue(4, 0);
    run_update(5 * 60000);
    EXPECT_TRUE(tunes.empty());
}

}  // namespace

namespace {

// While the protocol waits for the start-up safety check nothing counts
// and nothing sounds.
TEST_F(TimerTest, FrozenWhileProtocolWaitsForSafety)
{
    Model.protocol = PROTOCOL_NONE;
    Model.safety[INP_HOLD1] = SAFE_MIN;
    set_raw(INP_HOLD1, 10000);  // not at its safe position
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    set_timer(0, TIMER_COUNTDOWN, 1);
    TIMER_StartStop(0);
    run_update(3000);
    EXPECT_EQ(TIMER_GetValue(0), 1000);
    EXPECT_TRUE(tunes.empty());
    set_raw(INP_HOLD1, -10000);
    PROTOCOL_Init(0);
    ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    run_update(3000);
    EXPECT_LT(TIMER_GetValue(0), 0);
    EXPECT_EQ(tune_times(MUSIC_ALARM1).size(), 1u);
}

}  // namespace
