// Model timers and the inactivity alarm.
//
// Values are milliseconds. Stopwatches count up from 0, countdowns count
// down from their start value and go on below zero, the permanent timer
// accumulates flight time and mirrors it into Model.timer[t].val so that it
// is saved with the model. Proportional timers always run; their speed is
// the magnitude of their source in percent.
#include "timer.h"

#include "extended_audio.h"
#include "mixer.h"
#include "music.h"
#include "protocol/interface.h"

// 99:59:59.899: the largest value the permanent timer keeps.
#define PERMANENT_TIMER_MAX 359999899

static u8 timer_state[NUM_TIMERS];
static s32 timer_val[NUM_TIMERS];
static u32 last_time[NUM_TIMERS];

// Inactivity alarm.
static u32 pa_timer;     // next time the alarm may sound
static u8 pa_armed;      // pa_timer holds a clock value
static s32 pa_throttle;  // throttle magnitude at the last check

static int is_proportional(u8 type)
{
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

// Value of a (possibly inverted) timer source.
static s32 read_source(u8 src)
{
    s32 v = MIXER_GetSourceVal(src & 0x7f, APPLY_SAFETY);
    return (src & 0x80) ? -v : v;
}

// A source counts as on above -90 %.
static int source_on(s32 value) { return value + 10000 > 1000; }

static u16 voice_duration(unsigned id)
{
    return id < MAX_VOICEMAP_ENTRIES ? voice_map[id].duration : 0;
}

static u16 timer_alarm(unsigned t)
{
    return MUSIC_GetTimerAlarm((enum Music)(MUSIC_ALARM1 + t));
}

void TIMER_ResetPowerAlarm(void)
{
    pa_timer = 0;
    pa_armed = 0;
    pa_throttle = 0;
}

void TIMER_Reset(unsigned t)
{
    if (t >= NUM_TIMERS)
        return;
    const struct Timer *tm = &Model.timer[t];
    if (is_proportional(tm->type)) {
        timer_state[t] = 1;
        last_time[t] = CLOCK_getms();
    } else {
        timer_state[t] = 0;
    }
    switch (tm->type) {
    case TIMER_COUNTDOWN:
    case TIMER_COUNTDOWN_PROP:
        timer_val[t] = (s32)tm->timer * 1000;
        break;
    case TIMER_PERMANENT:
        timer_val[t] = (s32)tm->val;
        break;
    default:
        timer_val[t] = 0;
        break;
    }
}

void TIMER_Init(void)
{
    for (unsigned t = 0; t < NUM_TIMERS; t++)
        TIMER_Reset(t);
}

void TIMER_StartStop(unsigned t)
{
    if (t >= NUM_TIMERS || is_proportional(Model.timer[t].type))
        return;
    timer_state[t] = !timer_state[t];
    if (timer_state[t])
        last_time[t] = CLOCK_getms();
}

s32 TIMER_GetValue(unsigned t) { return t < NUM_TIMERS ? timer_val[t] : 0; }

void TIMER_SetValue(unsigned t, s32 value)
{
    if (t < NUM_TIMERS && Model.timer[t].type == TIMER_PERMANENT)
        timer_val[t] = value;
}

const char *TIMER_Name(char *str, unsigned t)
{
    tfp_sprintf(str, "%s%d", "Timer", (int)(t + 1));
    return str;
}

void TIMER_SetString(char *str, s32 time)
{
    const char *sign = time < 0 ? "-" : "";
    u32 s = (time < 0 ? 0u - (u32)time : (u32)time) / 1000;
    unsigned h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    if (h == 0)
        tfp_sprintf(str, "%s%02d:%02d", sign, m, sec);
    else
        tfp_sprintf(str, "%s%02d:%02d:%02d", sign, h, m, sec);
}

// Elapsed-time announcement of a stopwatch whose value went from v - d to
// v: at 1..6 minutes, then 7, 9 and 11 minutes, then every 5 minutes,
// started early by the alarm message's duration so that it ends at the mark.
static void stopwatch_announce(unsigned t, s32 v, s32 d)
{
    s32 m = 60000;
    while (v > m) {
        if (v < 360000)
            m += 60000;
        else if (v < 600000)
            m += 120000;
        else
            m += 300000;
    }
    s32 dur = voice_duration(MUSIC_ALARM1 + t);
    s32 mark = m - dur;
    if (mark < v && v - d <= mark)
        MUSIC_PlayValue(timer_alarm(t), (v + dur) / 1000, VOICE_UNIT_TIME, 0);
}

static void countdown_step(unsigned t, s32 d)
{
    const struct CountDownTimerSettings *cs = &Transmitter.countdown_timer_settings;
    s32 v = timer_val[t];

    // Pre-alerts: at each whole multiple of the interval below the pre-alert
    // time (1 s and the message's duration ahead of it).
    s32 pt = (s32)cs->prealert_time, pi = cs->prealert_interval;
    if (pt && pi && pi < v && v < pt + 1000) {
        s32 dur = voice_duration(MUSIC_TIMER_WARNING);
        s32 q = pi * (v / pi) + dur + 1000;
        if (q < v && v - d <= q)
            MUSIC_PlayValue(MUSIC_TIMER_WARNING, (v - dur - 1000) / 1000, VOICE_UNIT_TIME, 0);
    }
    // Time-up repeats: every interval past zero, speaking the time since zero.
    s32 ti = cs->timeup_interval;
    if (v < 0 && ti) {
        s32 dur = voice_duration(MUSIC_ALARM1 + t);
        s32 q = ti * ((v - ti) / ti) + dur;
        if (q < v && v - d <= q)
            MUSIC_PlayValue(timer_alarm(t), 1 - (v - dur) / 1000, VOICE_UNIT_TIME, 0);
    }
    // Zero.
    if (v >= 0 && v < d)
        MUSIC_Play(timer_alarm(t));
    timer_val[t] = v - d;
}

static void advance(unsigned t, s32 d)
{
    switch (Model.timer[t].type) {
    case TIMER_PERMANENT: {
        s64 sum = (s64)timer_val[t] + d;
        if (sum > PERMANENT_TIMER_MAX)
            sum = 0;
        timer_val[t] = (s32)sum;
        Model.timer[t].val = (u32)sum;
        break;
    }
    case TIMER_STOPWATCH:
    case TIMER_STOPWATCH_PROP:
        timer_val[t] += d;
        stopwatch_announce(t, timer_val[t], d);
        break;
    case TIMER_COUNTDOWN:
    case TIMER_COUNTDOWN_PROP:
        countdown_step(t, d);
        break;
    default:
        break;
    }
}

static s32 iabs(s32 v) { return v < 0 ? -v : v; }

// Inactivity alarm: sticks centred (throttle unchanged) and no key pressed
// for power_alarm minutes, then again every 10 s until something moves.
static void power_alarm(u32 now)
{
    u32 wait = (u32)Transmitter.power_alarm * 60000u;
    int thr_in = (Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4) ? 2 : 3;
    int ele_in = thr_in == 2 ? 3 : 2;
    if (!pa_armed) {
        pa_armed = 1;
        pa_timer = now + wait;
    }
    s32 thr = iabs(CHAN_ReadInput(thr_in));
    int idle = iabs(CHAN_ReadInput(ele_in)) < 1000 && iabs(CHAN_ReadInput(1)) < 1000 &&
               iabs(thr - pa_throttle) < 1000 && iabs(CHAN_ReadInput(4)) < 1000 &&
               ScanButtons() == 0;
    if (idle) {
        if (CLOCK_Reached(now, pa_timer)) {
            pa_timer = now + 10000;
            MUSIC_Play(MUSIC_INACTIVITY_ALARM);
        }
    } else {
        pa_timer = now + wait;
    }
    pa_throttle = thr;
}

void TIMER_Update(void)
{
    u32 now = CLOCK_getms();
    if (PROTOCOL_WaitingForSafe()) {
        // The wait does not count: running timers go on from where they
        // were once it ends.
        for (unsigned t = 0; t < NUM_TIMERS; t++)
            last_time[t] = now;
        return;
    }
    if (Transmitter.power_alarm)
        power_alarm(now);
    for (unsigned t = 0; t < NUM_TIMERS; t++) {
        const struct Timer *tm = &Model.timer[t];
        int prop = is_proportional(tm->type);
        s32 p = 0;  // proportional rate in percent
        if (tm->src) {
            s32 v = read_source(tm->src);
            if (prop) {
                p = iabs(v) / 100;
                if (p > 100)
                    p = 100;
            } else {
                u8 on = source_on(v);
                if (on != timer_state[t]) {
                    timer_state[t] = on;
                    if (on)
                        last_time[t] = now;
                }
            }
        }
        if (timer_state[t]) {
            s32 d = (s32)(now - last_time[t]);
            if (prop)
                d = (s32)((s64)d * p / 100);
            advance(t, d);
        }
        last_time[t] = now;
        if (tm->resetsrc && source_on(read_source(tm->resetsrc)))
            TIMER_Reset(t);
    }
}
