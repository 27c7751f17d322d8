// The real-time tick on this machine.
//
// Busy phase: a protocol callback due every millisecond (the tick must run
// each millisecond). Each call's lateness against its ideal time (the
// millisecond boundary of its deadline on CLOCK_MONOTONIC) is recorded.
// Lost: calls the tick was behind schedule at the end. Late: calls 1 ms or more
// behind (a late tick, caught up). Doubled: two calls within one
// millisecond (the catch-up of a late tick).
//
// Probe phase, the yardstick: a bare POSIX timer signal on every
// millisecond boundary to the same main thread, sleeping in the same loop,
// with the tick disarmed; each signal's lateness against its boundary. The
// busy phase and the probe take turns in BENCH_TICK_SEGMENTS (default 50)
// stretches each, so that both see the machine as it was over the same
// seconds; "late_p99_ratio" is the tick's p99 over the probe's.
//
// Idle phase: only the 5 ms and 100 ms slots armed, as after start-up, the
// main loop idling (clear the flags, sleep up to 0.1 s). The process's CPU
// time (getrusage) over the phase against the wall time.
//
// The busy and idle phases run BENCH_TICK_SECONDS (default 10) seconds, the
// probe as long in all.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <signal.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "common.h"
#include "emu_clock.h"

typedef int64_t s64;

static s64 mono_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (s64)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static s64 cpu_ns(void)
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ((s64)ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000000 +
           ((s64)ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1000;
}

static int phase_seconds(void)
{
    const char *s = getenv("BENCH_TICK_SECONDS");
    int n = s ? atoi(s) : 10;
    return n > 0 ? n : 10;
}

// Tick-side record: static storage, no allocation in the handler.
enum { MAX_CALLS = 200000 };
static s64 lateness[MAX_CALLS];
static volatile int ncalls;
static s64 ideal_ms;        // deadline of the next call
static s64 last_call_ms;
static volatile int late_ms, doubled;

static u16 every_ms_cb(void)
{
    s64 now = mono_ns();
    s64 late = now - ideal_ms * 1000000;
    if (ncalls < MAX_CALLS)
        lateness[ncalls] = late;
    ncalls = ncalls + 1;
    if (late >= 1000000)
        late_ms = late_ms + 1;
    s64 now_ms = now / 1000000;
    if (now_ms == last_call_ms)
        doubled = doubled + 1;
    last_call_ms = now_ms;
    ideal_ms++;
    return 1;
}

// ---- The probe --------------------------------------------------------------

static s64 probe_lateness[MAX_CALLS];
static volatile int probe_calls;
static s64 probe_ideal_ms;

// One signal stands for its boundary and for the boundaries it overran (a
// late signal is not sent again): each is counted late against its own
// boundary, as the tick counts the calls it catches up.
static void probe_handler(int, siginfo_t *info, void *)
{
    s64 now = mono_ns();
    int overrun = info ? info->si_overrun : 0;
    for (int k = 0; k <= overrun; k++) {
        if (probe_calls < MAX_CALLS)
            probe_lateness[probe_calls] = now - probe_ideal_ms * 1000000;
        probe_calls = probe_calls + 1;
        probe_ideal_ms++;
    }
}

static void idle_main_loop(s64 until_ns);

// Runs the probe timer for `secs` seconds: a signal every millisecond
// boundary from the next-but-one on.
static void run_probe(int secs_ms)
{
    static timer_t timer;
    static int made;
    const int sig = SIGRTMIN + 6;
    if (!made) {
        struct sigaction sa = {};
        sa.sa_sigaction = probe_handler;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, NULL);
        struct sigevent sev = {};
        sev.sigev_notify = SIGEV_THREAD_ID;
        sev.sigev_signo = sig;
        sev._sigev_un._tid = gettid();
        if (timer_create(CLOCK_MONOTONIC, &sev, &timer) != 0)
            return;
        made = 1;
    }
    s64 first = mono_ns() / 1000000 + 2;
    probe_ideal_ms = first;
    struct itimerspec its = {};
    its.it_value.tv_sec = (time_t)(first / 1000);
    its.it_value.tv_nsec = (long)(first % 1000) * 1000000;
    its.it_interval.tv_nsec = 1000000;
    timer_settime(timer, TIMER_ABSTIME, &its, NULL);
    idle_main_loop(mono_ns() + (s64)secs_ms * 1000000);
    struct itimerspec off = {};
    timer_settime(timer, 0, &off, NULL);
}

// The idle main loop: run the flag handling when a flag is up, then sleep
// up to 0.1 s; a tick interrupting the sleep does not end it early.
static void idle_main_loop(s64 until_ns)
{
    while (mono_ns() < until_ns) {
        if (priority_ready)
            CLOCK_ClearReady(0xff);
        s64 wake = std::min(mono_ns() + 100000000, until_ns);
        struct timespec ts = {(time_t)(wake / 1000000000), (long)(wake % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {
        }
    }
}

static s64 pct(std::vector<s64> &v, double p)
{
    if (v.empty())
        return 0;
    size_t i = (size_t)(p / 100.0 * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// One stretch of the busy phase: a protocol callback every millisecond for
// `ms` milliseconds, its calls appended to the record. Returns the calls
// owed: one per millisecond from the first deadline to the millisecond of
// the last call; fewer calls means the tick was behind schedule at the end.
static s64 run_busy(int ms)
{
    last_call_ms = -1;
    s64 t0, after;
    do {
        // First deadline 2 ms ahead; retried if a millisecond boundary
        // passed while starting, so the deadline is known exactly.
        t0 = mono_ns();
        CLOCK_StartTimer(2, every_ms_cb);
        after = mono_ns();
    } while (t0 / 1000000 != after / 1000000);
    ideal_ms = t0 / 1000000 + 2;
    idle_main_loop(t0 + (s64)ms * 1000000);
    CLOCK_StopTimer();
    return last_call_ms < 0 ? 0 : last_call_ms - (t0 / 1000000 + 2) + 1;
}

static int segments(void)
{
    const char *s = getenv("BENCH_TICK_SEGMENTS");
    int n = s ? atoi(s) : 50;
    return n > 0 ? n : 50;
}

static void BM_RealTick(benchmark::State &state)
{
    const int secs = phase_seconds();
    // The busy phase and the probe take turns in short stretches, so both
    // see the machine as it was over the same seconds (its load moves
    // within seconds here); the tick is disarmed during the probe's.
    const int n = segments();
    const int ms = secs * 1000 / n;
    for (auto _ : state) {
        MODEL_SetDefaults();
        TX_SetDefaults();
        EMU_ClockSetVirtual(0, 0);
        CLOCK_Init();
        priority_ready = 0;
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        idle_main_loop(mono_ns() + 150000000);  // past the first tick

        probe_calls = 0;
        ncalls = 0;
        late_ms = 0;
        doubled = 0;
        s64 owed = 0, busy_cpu = 0, busy_wall = 0;
        for (int k = 0; k < n; k++) {
            // Alternate which goes first, so neither always follows the other.
            for (int turn = 0; turn < 2; turn++) {
                if ((turn == 0) == (k % 2 == 0)) {
                    CLOCK_ClearMsecCallback(LOW_PRIORITY);
                    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
                    run_probe(ms);
                    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
                    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
                } else {
                    s64 cpu0 = cpu_ns(), w0 = mono_ns();
                    owed += run_busy(ms);
                    busy_cpu += cpu_ns() - cpu0;
                    busy_wall += mono_ns() - w0;
                }
            }
        }
        int calls = ncalls;

        // Idle phase.
        s64 cpu1 = cpu_ns();
        s64 t1 = mono_ns();
        idle_main_loop(t1 + (s64)secs * 1000000000);
        s64 idle_cpu = cpu_ns() - cpu1;
        s64 idle_wall = mono_ns() - t1;
        EMU_ClockStop();

        std::vector<s64> pv(probe_lateness, probe_lateness + std::min((int)probe_calls, (int)MAX_CALLS));
        std::sort(pv.begin(), pv.end());
        double q50 = pct(pv, 50) / 1000.0, q99 = pct(pv, 99) / 1000.0, q999 = pct(pv, 99.9) / 1000.0;
        double qmx = pv.empty() ? 0 : pv.back() / 1000.0;
        std::vector<s64> v(lateness, lateness + std::min(calls, (int)MAX_CALLS));
        std::sort(v.begin(), v.end());
        double p50 = pct(v, 50) / 1000.0, p99 = pct(v, 99) / 1000.0, p999 = pct(v, 99.9) / 1000.0;
        double mx = v.empty() ? 0 : v.back() / 1000.0;
        double busy_pct = 100.0 * (double)busy_cpu / (double)busy_wall;
        double idle_pct = 100.0 * (double)idle_cpu / (double)idle_wall;
        state.counters["calls"] = calls;
        state.counters["owed"] = (double)owed;
        state.counters["late_p50_us"] = p50;
        state.counters["late_p99_us"] = p99;
        state.counters["late_p999_us"] = p999;
        state.counters["late_max_us"] = mx;
        state.counters["lost"] = (double)(owed - calls);
        state.counters["late_1ms"] = late_ms;
        state.counters["doubled"] = doubled;
        state.counters["cpu_busy_pct"] = busy_pct;
        state.counters["cpu_idle_pct"] = idle_pct;
        state.counters["probe_p50_us"] = q50;
        state.counters["probe_p99_us"] = q99;
        state.counters["late_p99_ratio"] = q99 > 0 ? p99 / q99 : 0;
        printf("\nReal-time tick, %d s with a callback every 1 ms:\n"
               "  calls %d (owed %lld, lost %lld)\n"
               "  lateness p50 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n"
               "  late by 1 ms or more (caught up) %d, doubled (two in one ms) %d\n"
               "  CPU %.2f %% of one core\n"
               "Bare timer signal every 1 ms, %d s in the same loop (the yardstick):\n"
               "  signals %d, lateness p50 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n"
               "  tick p99 / probe p99 = %.2f\n"
               "Idle main loop, %d s with the 5 ms and 100 ms slots armed:\n"
               "  CPU %.2f %% of one core\n",
               secs, calls, (long long)owed, (long long)(owed - calls), p50, p99, p999, mx, late_ms,
               doubled, busy_pct, secs, (int)probe_calls, q50, q99, q999, qmx, q99 > 0 ? p99 / q99 : 0, secs,
               idle_pct);
        fflush(stdout);
    }
}
BENCHMARK(BM_RealTick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
