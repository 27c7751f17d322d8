// The millisecond clock and the emulated 1 ms timer interrupt.
//
// The tick runs ALARMhandler in a signal handler on the main thread: a POSIX
// timer (CLOCK_MONOTONIC) sends its signal to the main thread only, so the
// tick interrupts main-thread code at any instruction and never runs at the
// same time as it, like a hardware timer interrupt. Ticks lie on the
// millisecond boundaries of CLOCK_MONOTONIC. Instead of firing every
// millisecond, the timer is armed for the next boundary at which a slot is
// due (or the next boundary at all while a slot is behind): the milliseconds
// skipped are those in which a tick would have found nothing to do.
//
// In virtual time the clock is a counter moved by EMU_ClockAdvance, which
// runs the tick for every millisecond.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "mixer.h"

typedef int64_t s64;

volatile u8 priority_ready;

static volatile u32 msec_cbtime[3];
static volatile u8 timer_enable;
static u16 (*volatile timer_callback)(void);

static int virtual_time;
static volatile u32 virtual_ms;
// Microsecond clock of virtual time: the current millisecond boundary, and
// the microsecond now (a real-rate protocol callback runs at its deadline,
// before the boundary of the tick that runs it).
static u64 virtual_tick_us;
static u64 virtual_us;
static u64 waited_us;  // how far the chip waits have taken the clock
// Real-rate protocol timer: deadline in microseconds of the virtual clock.
static int protocol_us;
static u64 proto_deadline_us;
static volatile int tick_on;           // CLOCK_Init done and not stopped
static volatile u32 first_tick;        // no tick before this time (ms)
static volatile sig_atomic_t in_tick;  // ALARMhandler is running
// The main thread is in the board's idle wait (real time), and the 5 ms
// pass is parked: see EMU_ClockIdleWait.
static volatile sig_atomic_t idle_wait;
static volatile sig_atomic_t medium_parked;
static void (*idle_hook)(void);

static int have_timer;
static timer_t tick_timer;
static int tick_signal_no;

static s64 mono_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (s64)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

u32 CLOCK_getms(void)
{
    if (virtual_time)
        return virtual_ms;
    return (u32)(mono_ns() / 1000000);
}

u64 EMU_ClockMicros(void)
{
    if (virtual_time)
        return virtual_us;
    return (u64)mono_ns() / 1000;
}

// ---- Real-time timer ----------------------------------------------------

// What the timer is armed for: its next expiry (ms, -1 when disarmed) and
// its period (0: once).
static s64 armed_ms = -1;
static s64 armed_period;

// Arms the timer for `ms`, then every `period` ms after it (0: once).
static void arm_at_ms(s64 ms, s64 period)
{
    struct itimerspec its = {};
    its.it_value.tv_sec = (time_t)(ms / 1000);
    its.it_value.tv_nsec = (long)(ms % 1000) * 1000000;
    its.it_interval.tv_sec = (time_t)(period / 1000);
    its.it_interval.tv_nsec = (long)(period % 1000) * 1000000;
    timer_settime(tick_timer, TIMER_ABSTIME, &its, NULL);
    armed_ms = ms;
    armed_period = period;
}

static void disarm(void)
{
    struct itimerspec its = {};
    timer_settime(tick_timer, 0, &its, NULL);
    armed_ms = -1;
}

// The first expiry of the armed timer after `now` (-1: none).
static s64 armed_after(s64 now)
{
    if (armed_ms < 0 || (armed_ms <= now && !armed_period))
        return -1;
    if (armed_ms > now)
        return armed_ms;
    return armed_ms + ((now - armed_ms) / armed_period + 1) * armed_period;
}

// Arms the timer for the next millisecond boundary at which a slot is due.
// Runs in the tick or with the tick signal blocked.
static void arm_next(void)
{
    if (virtual_time || !have_timer)
        return;
    if (!tick_on) {
        disarm();
        return;
    }
    s64 now = mono_ns() / 1000000;
    u32 now32 = (u32)now;
    u8 en = timer_enable;
    int any = 0;
    s64 next = 0;
    for (int slot = 0; slot < 3; slot++) {
        if (!(en & (1 << slot)))
            continue;
        if (slot == LAST_PRIORITY && !timer_callback)
            continue;
        if (slot == MEDIUM_PRIORITY && medium_parked)
            continue;
        s64 due = now + (s32)(msec_cbtime[slot] - now32);
        if (!any || due < next)
            next = due;
        any = 1;
    }
    if (!any) {
        disarm();
        return;
    }
    if (next <= now)
        next = now + 1;  // due or behind: the next boundary
    s64 first = now + (s32)(first_tick - now32);
    if (next < first)
        next = first;
    // The medium slot's 5 ms passes are what an idle emulator waits for:
    // while the next of them is the next deadline, the timer runs with
    // their period and the tick need not arm it again for each.
    s64 medium = now + (s32)(msec_cbtime[MEDIUM_PRIORITY] - now32);
    int on_medium = (en & (1 << MEDIUM_PRIORITY)) && !medium_parked && medium == next;
    s64 period = on_medium ? 5 : 0;
    if (armed_after(now) == next && armed_period == period)
        return;
    arm_at_ms(next, period);
}

// Re-arms after the main thread changed a deadline. Inside the tick nothing
// is needed: the tick re-arms when it ends.
static void reschedule(void)
{
    if (virtual_time || !have_timer || in_tick)
        return;
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, tick_signal_no);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    arm_next();
    pthread_sigmask(SIG_SETMASK, &old, NULL);
}

// Non-zero when a slot's deadline has been reached at `now`.
static int slot_due(u32 now)
{
    u8 en = timer_enable;
    if ((en & (1 << LAST_PRIORITY)) && timer_callback && CLOCK_Reached(now, msec_cbtime[LAST_PRIORITY]))
        return 1;
    if ((en & (1 << MEDIUM_PRIORITY)) && !medium_parked && CLOCK_Reached(now, msec_cbtime[MEDIUM_PRIORITY]))
        return 1;
    if ((en & (1 << LOW_PRIORITY)) && CLOCK_Reached(now, msec_cbtime[LOW_PRIORITY]))
        return 1;
    return 0;
}

// Most ticks run in one signal when the signal came late; the rest follow
// one per millisecond.
#define MAX_CATCH_UP 100

static s64 last_tick_ms;  // millisecond of the last tick run (real time)

static void tick_handler(int sig, siginfo_t *info, void *ctx)
{
    (void)sig;
    (void)info;
    (void)ctx;
    int saved_errno = errno;
    s64 now = mono_ns() / 1000000;
    if (tick_on && CLOCK_Reached((u32)now, first_tick) && now > last_tick_ms) {
        // A late signal stands for every tick whose millisecond has passed
        // since the last one: run the tick again while a slot is still due,
        // once per millisecond owed, so late ticks catch up.
        s64 owed = now - last_tick_ms;
        if (owed > MAX_CATCH_UP)
            owed = MAX_CATCH_UP;
        in_tick = 1;
        do {
            ALARMhandler();
        } while (--owed > 0 && slot_due(CLOCK_getms()));
        in_tick = 0;
        last_tick_ms = now;
    }
    arm_next();
    errno = saved_errno;
}

static int start_real_timer(void)
{
    if (!have_timer) {
        tick_signal_no = SIGRTMIN + 4;
        struct sigaction sa = {};
        sa.sa_sigaction = tick_handler;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        if (sigaction(tick_signal_no, &sa, NULL) != 0)
            return 0;
        struct sigevent sev = {};
        sev.sigev_notify = SIGEV_THREAD_ID;
        sev.sigev_signo = tick_signal_no;
        sev._sigev_un._tid = gettid();
        if (timer_create(CLOCK_MONOTONIC, &sev, &tick_timer) != 0)
            return 0;
        have_timer = 1;
    }
    // Make sure the main thread accepts the tick.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, tick_signal_no);
    pthread_sigmask(SIG_UNBLOCK, &set, NULL);
    return 1;
}

int EMU_ClockSignal(void) { return have_timer ? tick_signal_no : SIGRTMIN + 4; }

// ---- Virtual time -------------------------------------------------------

void EMU_ClockSetVirtual(int on, u32 start_ms)
{
    virtual_time = on != 0;
    virtual_ms = start_ms;
    virtual_tick_us = (u64)start_ms * 1000;
    virtual_us = virtual_tick_us;
    waited_us = virtual_us;
}

void EMU_ClockSetProtocolMicros(int on) { protocol_us = on != 0; }
int EMU_ClockProtocolMicros(void) { return protocol_us && virtual_time; }

int EMU_ClockIsVirtual(void) { return virtual_time; }

void EMU_ClockAdvance(void)
{
    if (!virtual_time)
        return;
    virtual_ms = virtual_ms + 1;
    virtual_tick_us += 1000;
    virtual_us = virtual_tick_us > waited_us ? virtual_tick_us : waited_us;
    // A busy wait inside the tick only lets the time pass.
    if (tick_on && !in_tick && CLOCK_Reached(virtual_ms, first_tick)) {
        in_tick = 1;
        ALARMhandler();
        in_tick = 0;
    }
}

void EMU_ClockStop(void)
{
    tick_on = 0;
    idle_wait = 0;
    medium_parked = 0;
    if (have_timer)
        disarm();
}

void EMU_SetIdleHook(void (*hook)(void)) { idle_hook = hook; }

void EMU_ClockIdleWait(int on)
{
    if (virtual_time || !have_timer)
        return;
    if (on) {
        idle_wait = 1;
        return;
    }
    idle_wait = 0;
    if (!medium_parked)
        return;
    // Back on the 5 ms grid it kept: the next pass comes at the first of its
    // deadlines from now on, as if the passes skipped (each the same as the
    // last) had run.
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, tick_signal_no);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    u32 now = CLOCK_getms();
    u32 due = msec_cbtime[MEDIUM_PRIORITY];
    if (CLOCK_Reached(now, due))
        due += ((now - due) + 4) / 5 * 5;
    msec_cbtime[MEDIUM_PRIORITY] = due;
    medium_parked = 0;
    arm_next();
    pthread_sigmask(SIG_SETMASK, &old, NULL);
}

void EMU_Idle(void)
{
    if (virtual_time) {
        if (idle_hook && !in_tick)
            idle_hook();
        else
            EMU_ClockAdvance();
        return;
    }
    // The board may use the wait for its own work (the window adds its
    // value fields during the start-up's wait for the first 100 ms tick).
    if (idle_hook && !in_tick)
        idle_hook();
    // One short sleep; a tick may end it early, the caller spins again.
    struct timespec ts = {0, 200000};
    nanosleep(&ts, NULL);
}

// A chip driver's settle or sample wait (a few microseconds to a
// millisecond). Real time: the host sleeps for it. Virtual time: the wait is
// shorter than the clock's millisecond step, so the millisecond clock does
// not move and nothing sleeps: the run (and its millisecond SPI log) is the
// same as if the host had slept, only faster. The microsecond clock moves on
// by the wait, so the chip models see it pass (a transfer in the air ends
// during it); the next tick's boundary never moves it back.
void _usleep(u32 usec)
{
    if (virtual_time) {
        virtual_us += usec;
        waited_us = virtual_us;
        return;
    }
    usleep(usec);
}

// ---- Scheduler ----------------------------------------------------------

void CLOCK_Init(void)
{
    timer_callback = NULL;
    timer_enable = 0;
    first_tick = CLOCK_getms() + 100;
    tick_on = 1;
    if (virtual_time)
        return;
    // The first tick owes only itself: slots already behind then catch up
    // one per tick.
    last_tick_ms = mono_ns() / 1000000 + (s32)(first_tick - CLOCK_getms()) - 1;
    if (!start_real_timer()) {
        tfp_printf("Couldn't start timer\n");
        exit(1);
    }
    reschedule();
}

void CLOCK_SetMsecCallback(int cb, u32 msec)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    msec_cbtime[cb] = CLOCK_getms() + msec;
    __atomic_fetch_or(&timer_enable, (u8)(1 << cb), __ATOMIC_SEQ_CST);
    reschedule();
}

void CLOCK_ClearMsecCallback(int cb)
{
    if (cb < 0 || cb >= LAST_PRIORITY)
        return;
    __atomic_fetch_and(&timer_enable, (u8)~(1 << cb), __ATOMIC_SEQ_CST);
}

void CLOCK_StartTimer(unsigned int us, u16 (*cb)(void))
{
    // The protocols give delays in microseconds; the emulated clock counts
    // each unit as one millisecond, or as a microsecond at real rate.
    timer_callback = cb;
    msec_cbtime[LAST_PRIORITY] = CLOCK_getms() + us;
    proto_deadline_us = EMU_ClockMicros() + us;  // real rate (virtual time)
    __atomic_fetch_or(&timer_enable, (u8)(1 << LAST_PRIORITY), __ATOMIC_SEQ_CST);
    reschedule();
}

void CLOCK_StopTimer(void)
{
    __atomic_fetch_and(&timer_enable, (u8)~(1 << LAST_PRIORITY), __ATOMIC_SEQ_CST);
}

void CLOCK_StartWatchdog(void) {}

// Called at the top of every event-loop pass. Its only use here: the first
// call after the window was created places the sticks.
void CLOCK_ResetWatchdog(void)
{
    if (gui.init) {
        gui.init = 0;
        set_stick_positions();
    }
}

void CLOCK_ClearReady(u8 mask)
{
    __atomic_fetch_and(&priority_ready, (u8)~mask, __ATOMIC_SEQ_CST);
}

void medium_priority_cb(void) { MIXER_CalcChannels(); }

// One tick. Each slot reads the clock afresh and advances its deadline by
// exactly one period (or one callback delay), so a slot that fell behind
// fires once per tick until it has caught up.
// Code reachable from both sides uses this to keep work that may allocate,
// open files or block (tunes, voice) out of the tick, which on the window
// board is a signal handler.
int CLOCK_InTick(void) { return in_tick != 0; }

// Real rate: every protocol callback due up to the end of this millisecond
// runs, in order, with the microsecond clock at its deadline. Each run moves
// the deadline on by at least 1 us, or to the next tick for a result of 0,
// so the loop ends.
static void run_protocol_us(void)
{
    const u64 now = virtual_tick_us;
    while ((timer_enable & (1 << LAST_PRIORITY)) && timer_callback && proto_deadline_us <= now) {
        // At its deadline, or later when chip waits inside the previous
        // callback took longer.
        virtual_us = proto_deadline_us > waited_us ? proto_deadline_us : waited_us;
        u16 next = timer_callback();
        if (next)
            proto_deadline_us += next;
        else
            proto_deadline_us = now + 1000;
    }
    virtual_us = now > waited_us ? now : waited_us;
}

void ALARMhandler(void)
{
    if (protocol_us && virtual_time) {
        run_protocol_us();
    } else if ((timer_enable & (1 << LAST_PRIORITY)) && timer_callback &&
        CLOCK_Reached(CLOCK_getms(), msec_cbtime[LAST_PRIORITY])) {
        u16 next = timer_callback();
        // 0: called again on the next tick (unless the callback stopped it).
        if (next)
            msec_cbtime[LAST_PRIORITY] = msec_cbtime[LAST_PRIORITY] + next;
    }
    if ((timer_enable & (1 << MEDIUM_PRIORITY)) && !medium_parked &&
        CLOCK_Reached(CLOCK_getms(), msec_cbtime[MEDIUM_PRIORITY])) {
        u32 reused = MIXER_PassesReused();
        medium_priority_cb();
        // A pass that was not worked out, run while the main thread waits
        // with nothing to do: every further pass would be the same.
        if (idle_wait && MIXER_PassesReused() != reused)
            medium_parked = 1;
        __atomic_fetch_or(&priority_ready, (u8)(1 << MEDIUM_PRIORITY), __ATOMIC_SEQ_CST);
        msec_cbtime[MEDIUM_PRIORITY] = msec_cbtime[MEDIUM_PRIORITY] + 5;
    }
    if ((timer_enable & (1 << LOW_PRIORITY)) &&
        CLOCK_Reached(CLOCK_getms(), msec_cbtime[LOW_PRIORITY])) {
        __atomic_fetch_or(&priority_ready, (u8)(1 << LOW_PRIORITY), __ATOMIC_SEQ_CST);
        msec_cbtime[LOW_PRIORITY] = msec_cbtime[LOW_PRIORITY] + 100;
    }
}
