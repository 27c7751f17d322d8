// The real-time tick on this machine.
//
// Busy phase: a protocol callback due every millisecond (the tick must run
// each millisecond). Each call's lateness against its ideal time (the
// millisecond boundary of its deadline on CLOCK_MONOTONIC) is recorded.
// Lost: calls the tick was behind schedule at the end. Late: calls 1 ms or more
// behind (a late tick, caught up). Doubled: two calls within one
// millisecond (the catch-up of a late tick).
//
// Idle phase: only the 5 ms and 100 ms slots armed, as after start-up, the
// main loop idling (clear the flags, sleep up to 0.1 s). The process's CPU
// time (getrusage) over the phase against the wall time.
//
// Each phase runs BENCH_TICK_SECONDS (default 10) seconds.
#include <benchmark/benchmark.h>

#include <errno.h>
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

static void BM_RealTick(benchmark::State &state)
{
    const int secs = phase_seconds();
    for (auto _ : state) {
        MODEL_SetDefaults();
        TX_SetDefaults();
        EMU_ClockSetVirtual(0, 0);
        CLOCK_Init();
        priority_ready = 0;
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        idle_main_loop(mono_ns() + 150000000);  // past the first tick

        // Busy phase.
        ncalls = 0;
        late_ms = 0;
        doubled = 0;
        last_call_ms = -1;
        s64 cpu0 = cpu_ns();
        s64 t0, after;
        do {
            // First deadline 2 ms ahead; retried if a millisecond boundary
            // passed while starting, so the deadline is known exactly.
            t0 = mono_ns();
            CLOCK_StartTimer(2, every_ms_cb);
            after = mono_ns();
        } while (t0 / 1000000 != after / 1000000);
        ideal_ms = t0 / 1000000 + 2;
        s64 t_end = t0 + (s64)secs * 1000000000;
        idle_main_loop(t_end);
        CLOCK_StopTimer();
        s64 busy_cpu = cpu_ns() - cpu0;
        s64 busy_wall = mono_ns() - t0;
        int calls = ncalls;
        // Calls owed: one per millisecond from the first deadline to the
        // millisecond of the last call; fewer calls means the tick was
        // behind schedule at the end.
        s64 owed = last_call_ms - (t0 / 1000000 + 2) + 1;

        // Idle phase.
        s64 cpu1 = cpu_ns();
        s64 t1 = mono_ns();
        idle_main_loop(t1 + (s64)secs * 1000000000);
        s64 idle_cpu = cpu_ns() - cpu1;
        s64 idle_wall = mono_ns() - t1;
        EMU_ClockStop();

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
        printf("\nReal-time tick, %d s with a callback every 1 ms:\n"
               "  calls %d (owed %lld, lost %lld)\n"
               "  lateness p50 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us\n"
               "  late by 1 ms or more (caught up) %d, doubled (two in one ms) %d\n"
               "  CPU %.2f %% of one core\n"
               "Idle main loop, %d s with the 5 ms and 100 ms slots armed:\n"
               "  CPU %.2f %% of one core\n",
               secs, calls, (long long)owed, (long long)(owed - calls), p50, p99, p999, mx, late_ms,
               doubled, busy_pct, secs, idle_pct);
        fflush(stdout);
    }
}
BENCHMARK(BM_RealTick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
