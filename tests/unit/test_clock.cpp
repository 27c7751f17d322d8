// The scheduler rules of the tick, checked exactly on the virtual clock, and
// the properties of the real-time tick (main thread, first tick, stop,
// printing from the tick).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "mixer.h"
#include "test_support.h"

namespace {

// Protocol callback fake: records the clock at every call and returns the
// next delay from a script (the last entry repeats).
struct FakeProto {
    std::vector<u32> calls;
    std::vector<u16> delays = {1};
    int stop_after = 0;  // stops the timer itself at this call (0: never)
    u8 ready_seen = 0;   // priority_ready as seen by the latest call
};
FakeProto proto;

u16 proto_cb(void)
{
    proto.calls.push_back(CLOCK_getms());
    proto.ready_seen = priority_ready;
    size_t i = proto.calls.size() - 1;
    if (proto.stop_after && (int)proto.calls.size() == proto.stop_after)
        CLOCK_StopTimer();
    return proto.delays[i < proto.delays.size() ? i : proto.delays.size() - 1];
}

class VirtualClock : public ::testing::Test {
protected:
    u32 t0 = 1000;
    void start(u32 start_ms)
    {
        TEST_ResetFirmware();
        proto = FakeProto();
        EMU_ClockSetVirtual(1, start_ms);
        CLOCK_Init();
        t0 = CLOCK_getms();
    }
    void SetUp() override { start(1000); }
    void TearDown() override { EMU_ClockStop(); }
    // Advances n ms; returns the times at which the given priority_ready
    // bit was raised (cleared after every millisecond).
    std::vector<u32> run(int n, u8 bit)
    {
        std::vector<u32> fired;
        for (int i = 0; i < n; i++) {
            EMU_ClockAdvance();
            if (priority_ready & bit)
                fired.push_back(CLOCK_getms());
            CLOCK_ClearReady(bit);
        }
        return fired;
    }
    void advance(int n)
    {
        for (int i = 0; i < n; i++)
            EMU_ClockAdvance();
    }
};

std::vector<u32> diffs(const std::vector<u32> &v)
{
    std::vector<u32> d;
    for (size_t i = 1; i < v.size(); i++)
        d.push_back(v[i] - v[i - 1]);
    return d;
}

}  // namespace

TEST_F(VirtualClock, NoTickBeforeFirst100ms)
{
    EXPECT_TRUE(EMU_ClockIsVirtual());
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 0);
    CLOCK_StartTimer(0, proto_cb);
    auto fired = run(99, 1 << MEDIUM_PRIORITY);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(proto.calls.empty());
    EXPECT_EQ(CLOCK_getms(), t0 + 99);
    fired = run(1, 1 << MEDIUM_PRIORITY);
    EXPECT_EQ(fired, std::vector<u32>{t0 + 100});
    EXPECT_EQ(proto.calls, std::vector<u32>{t0 + 100});
}

TEST_F(VirtualClock, SlotsDisarmedUntilSet)
{
    advance(300);
    EXPECT_EQ(priority_ready, 0);
}

TEST_F(VirtualClock, MediumAndLowPeriods)
{
    advance(100);
    // Start-up order: low first, then medium.
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    std::vector<u32> medium, low;
    for (int i = 0; i < 1000; i++) {
        EMU_ClockAdvance();
        if (priority_ready & (1 << MEDIUM_PRIORITY))
            medium.push_back(CLOCK_getms() - t0);
        if (priority_ready & (1 << LOW_PRIORITY))
            low.push_back(CLOCK_getms() - t0);
        CLOCK_ClearReady(0xff);
    }
    ASSERT_EQ(medium.size(), 200u);
    EXPECT_EQ(medium.front(), 105u);
    EXPECT_EQ(diffs(medium), std::vector<u32>(199, 5));
    ASSERT_EQ(low.size(), 10u);
    EXPECT_EQ(low.front(), 200u);
    EXPECT_EQ(diffs(low), std::vector<u32>(9, 100));
}

TEST_F(VirtualClock, FirstDeadlineOnlyIsDelayed)
{
    advance(100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 50);
    auto fired = run(80, 1 << MEDIUM_PRIORITY);
    ASSERT_GE(fired.size(), 3u);
    EXPECT_EQ(fired[0], t0 + 150);
    EXPECT_EQ(diffs(fired), std::vector<u32>(fired.size() - 1, 5));
}

TEST_F(VirtualClock, CallbackReturningZeroRunsEveryTick)
{
    advance(100);
    proto.delays = {0};
    proto.stop_after = 12;
    CLOCK_StartTimer(3, proto_cb);
    advance(40);
    ASSERT_EQ(proto.calls.size(), 12u);
    EXPECT_EQ(proto.calls[0], t0 + 103);
    EXPECT_EQ(diffs(proto.calls), std::vector<u32>(11, 1));
}

TEST_F(VirtualClock, CallbackDelaysAreMilliseconds)
{
    advance(100);
    proto.delays = {1000, 7, 1};
    CLOCK_StartTimer(20, proto_cb);
    advance(1100);
    ASSERT_GE(proto.calls.size(), 5u);
    EXPECT_EQ(proto.calls[0], t0 + 120);
    EXPECT_EQ(proto.calls[1], t0 + 1120);
    EXPECT_EQ(proto.calls[2], t0 + 1127);
    EXPECT_EQ(proto.calls[3], t0 + 1128);
}

TEST_F(VirtualClock, StopKeepsCallbackAndStartReplacesIt)
{
    advance(100);
    CLOCK_StartTimer(0, proto_cb);
    advance(5);
    EXPECT_EQ(proto.calls.size(), 5u);
    CLOCK_StopTimer();
    advance(20);
    EXPECT_EQ(proto.calls.size(), 5u);

    // A running timer is replaced: new deadline, new callback.
    static int other_calls;
    other_calls = 0;
    CLOCK_StartTimer(0, proto_cb);
    advance(3);
    CLOCK_StartTimer(10, []() -> u16 { other_calls++; return 1; });
    size_t before = proto.calls.size();
    advance(9);
    EXPECT_EQ(other_calls, 0);
    advance(1);
    EXPECT_EQ(other_calls, 1);
    EXPECT_EQ(proto.calls.size(), before);
}

TEST_F(VirtualClock, ClearMsecCallbackStopsSlot)
{
    advance(100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    EXPECT_EQ(run(20, 1).size(), 4u);
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    EXPECT_TRUE(run(50, 1).empty());
}

TEST_F(VirtualClock, SlotOrderWithinATick)
{
    advance(100);
    // Both due at the same millisecond: the protocol callback runs before
    // the channel computation raises the medium bit.
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 10);
    CLOCK_StartTimer(10, proto_cb);
    proto.delays = {100};
    advance(10);
    ASSERT_EQ(proto.calls.size(), 1u);
    EXPECT_EQ(proto.ready_seen & (1 << MEDIUM_PRIORITY), 0);
    EXPECT_NE(priority_ready & (1 << MEDIUM_PRIORITY), 0);
}

TEST_F(VirtualClock, CatchUpAfterStall)
{
    advance(100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    std::vector<u32> medium = run(20, 1 << MEDIUM_PRIORITY);  // fires at +5..+20
    ASSERT_EQ(medium.size(), 4u);
    // A tick that takes 23 ms: the callback lets the clock run on.
    proto.delays = {30000};
    CLOCK_StartTimer(1, []() -> u16 {
        for (int i = 0; i < 23; i++)
            EMU_ClockAdvance();  // inside the tick: time passes, no nested tick
        proto.calls.push_back(CLOCK_getms());
        return 30000;
    });
    u32 stall_start = CLOCK_getms();
    std::vector<u32> after = run(40, 1 << MEDIUM_PRIORITY);
    ASSERT_EQ(proto.calls.size(), 1u);
    EXPECT_EQ(proto.calls[0], stall_start + 24);
    // Deadlines +5, +10, +15, +20, +25 passed during the stall: the medium
    // slot fires once per tick until it has caught up, then every 5 ms.
    const u32 expect[] = {24, 25, 26, 27, 28, 30, 35, 40};
    ASSERT_GE(after.size(), NUM_ELEMS(expect));
    for (size_t i = 0; i < NUM_ELEMS(expect); i++)
        EXPECT_EQ(after[i] - stall_start, expect[i]) << i;
    // No period was skipped: one firing per 5 ms overall.
    u32 total = (u32)(medium.size() + after.size());
    EXPECT_EQ(total, (CLOCK_getms() - (t0 + 100)) / 5);
}

TEST_F(VirtualClock, RunsAcrossTheWrap)
{
    start(0xFFFFFFFFu - 400);
    advance(100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    proto.delays = {7};
    CLOCK_StartTimer(1, proto_cb);
    std::vector<u32> medium, low;
    for (int i = 0; i < 800; i++) {
        EMU_ClockAdvance();
        if (priority_ready & 1)
            medium.push_back(CLOCK_getms());
        if (priority_ready & 2)
            low.push_back(CLOCK_getms());
        CLOCK_ClearReady(3);
    }
    EXPECT_LT(CLOCK_getms(), 1000u);  // the clock wrapped
    EXPECT_EQ(medium.size(), 160u);
    EXPECT_EQ(diffs(medium), std::vector<u32>(medium.size() - 1, 5));
    EXPECT_EQ(low.size(), 8u);
    EXPECT_EQ(diffs(low), std::vector<u32>(low.size() - 1, 100));
    EXPECT_EQ(proto.calls.size(), 115u);
    EXPECT_EQ(diffs(proto.calls), std::vector<u32>(proto.calls.size() - 1, 7));
    EXPECT_TRUE(CLOCK_Reached(5, 0xFFFFFFF0u));
    EXPECT_FALSE(CLOCK_Reached(0xFFFFFFF0u, 5));
}

TEST_F(VirtualClock, ClearReadyClearsOnlyGivenBits)
{
    priority_ready = 3;
    CLOCK_ClearReady(1 << MEDIUM_PRIORITY);
    EXPECT_EQ(priority_ready, 1 << LOW_PRIORITY);
    CLOCK_ClearReady(1 << LOW_PRIORITY);
    EXPECT_EQ(priority_ready, 0);
}

TEST_F(VirtualClock, StopEndsTheTick)
{
    advance(100);
    CLOCK_StartTimer(0, proto_cb);
    advance(3);
    EMU_ClockStop();
    EMU_ClockStop();
    advance(10);
    EXPECT_EQ(proto.calls.size(), 3u);
    EXPECT_EQ(CLOCK_getms(), t0 + 113);
}

TEST_F(VirtualClock, IdleMovesVirtualTime)
{
    EMU_Idle();
    EXPECT_EQ(CLOCK_getms(), t0 + 1);
    static int hook_calls;
    hook_calls = 0;
    EMU_SetIdleHook([] { hook_calls++; EMU_ClockAdvance(); EMU_ClockAdvance(); });
    EMU_Idle();
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(CLOCK_getms(), t0 + 3);
    EMU_SetIdleHook(nullptr);
    EMU_Idle();
    EXPECT_EQ(CLOCK_getms(), t0 + 4);
    // The start-up spin: waiting for the first 100 ms flag ends.
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    while (!(priority_ready & (1 << LOW_PRIORITY)))
        EMU_Idle();
    EXPECT_EQ(CLOCK_getms(), t0 + 104);
}


// A chip driver's wait on the virtual clock: no virtual time passes (the
// tick does not run for it) and the host does not sleep for it either; a
// second of waits returns long before a second of wall time.
TEST_F(VirtualClock, ChipWaitsNeitherMoveTheClockNorSleep)
{
    advance(100);
    CLOCK_StartTimer(1, proto_cb);
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (int i = 0; i < 1000; i++)
        _usleep(1000);
    clock_gettime(CLOCK_MONOTONIC, &b);
    EXPECT_EQ(CLOCK_getms(), t0 + 100);
    EXPECT_TRUE(proto.calls.empty());
    double wall = (double)(b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9;
    EXPECT_LT(wall, 0.5) << "the waits slept on the host";
}
// ---- Real time ---------------------------------------------------------------

namespace {
volatile int rt_calls;
volatile pid_t rt_tid;
volatile u32 rt_first;

u16 rt_cb(void)
{
    if (rt_calls == 0)
        rt_first = CLOCK_getms();
    rt_calls = rt_calls + 1;
    rt_tid = gettid();
    return 1;
}

// Sleeps `ms` milliseconds of the monotonic clock despite the tick signal.
void sleep_ms(int ms)
{
    struct timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_nsec += (long)ms * 1000000;
    end.tv_sec += end.tv_nsec / 1000000000;
    end.tv_nsec %= 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
    }
}
}  // namespace

TEST(RealClock, ClockIsMonotonicMilliseconds)
{
    EMU_ClockSetVirtual(0, 0);
    EXPECT_FALSE(EMU_ClockIsVirtual());
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    u32 expect = (u32)((int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
    u32 now = CLOCK_getms();
    EXPECT_LE(now - expect, 2u);
}

TEST(RealClock, TickRunsOnTheMainThreadAfter100ms)
{
    EMU_ClockSetVirtual(0, 0);
    rt_calls = 0;
    u32 init = CLOCK_getms();
    CLOCK_Init();
    CLOCK_StartTimer(0, rt_cb);
    sleep_ms(90);
    if (CLOCK_getms() - init < 99) {  // a loaded machine may oversleep
        EXPECT_EQ(rt_calls, 0) << "tick before 100 ms";
    }
    sleep_ms(110);
    EXPECT_GT(rt_calls, 0);
    EXPECT_EQ(rt_tid, gettid());
    EXPECT_TRUE(CLOCK_Reached(rt_first, init + 100));
    // Stopped: no further tick.
    EMU_ClockStop();
    int n = rt_calls;
    sleep_ms(30);
    EXPECT_EQ(rt_calls, n);
}

TEST(RealClock, IdleSlotsStillFireAndStartupSpinEnds)
{
    EMU_ClockSetVirtual(0, 0);
    CLOCK_Init();
    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    u32 start = CLOCK_getms();
    while (!(priority_ready & (1 << LOW_PRIORITY)))
        EMU_Idle();
    EXPECT_TRUE(CLOCK_Reached(CLOCK_getms(), start + 100));
    EXPECT_NE(priority_ready & (1 << MEDIUM_PRIORITY), 0);
    EMU_ClockStop();
}

// While the main thread waits with a model at rest, the 5 ms passes stop
// once one was found to change nothing; what changed just before the wait is
// still worked out, the 100 ms slot still runs, and after the wait the
// passes come every 5 ms again.
TEST(RealClock, RestingPassesParkWhileTheMainThreadWaits)
{
    TEST_ResetFirmware();
    MIXER_Init();
    struct Mixer &m = Model.mixers[0];
    memset(&m, 0, sizeof(m));
    m.src = INP_AILERON;
    m.dest = 0;
    m.scalar = 100;
    m.curve.type = CURVE_NONE;
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    EMU_ClockSetVirtual(0, 0);
    CLOCK_Init();
    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    sleep_ms(130);
    EXPECT_EQ(Channels[0], 0);

    gui.aileron = 8;  // just before the wait
    u32 reused = MIXER_PassesReused();
    EMU_ClockIdleWait(1);
    sleep_ms(60);
    EXPECT_EQ(Channels[0], 6000);
    u32 parked_at = MIXER_PassesReused();
    EXPECT_GT(parked_at, reused);
    CLOCK_ClearReady((1 << LOW_PRIORITY) | (1 << MEDIUM_PRIORITY));
    sleep_ms(150);
    EXPECT_EQ(MIXER_PassesReused(), parked_at) << "a pass ran while parked";
    EXPECT_EQ(priority_ready & (1 << MEDIUM_PRIORITY), 0);
    EXPECT_NE(priority_ready & (1 << LOW_PRIORITY), 0);

    EMU_ClockIdleWait(0);
    gui.aileron = 2;
    sleep_ms(20);
    EXPECT_EQ(Channels[0], -6000);
    EXPECT_NE(priority_ready & (1 << MEDIUM_PRIORITY), 0);
    EMU_ClockStop();
}

TEST(RealClock, LateTicksCatchUp)
{
    EMU_ClockSetVirtual(0, 0);
    CLOCK_Init();
    sleep_ms(110);
    rt_calls = 0;
    u32 first = CLOCK_getms() + 1;
    CLOCK_StartTimer(1, rt_cb);
    sleep_ms(20);
    // Hold the tick off for 30 ms, as a stalled system would.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, EMU_ClockSignal());
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    u32 t = CLOCK_getms();
    while (!CLOCK_Reached(CLOCK_getms(), t + 30)) {
    }
    int before = rt_calls;
    int owed_at_block = (int)(t - first) + 1;
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // The late tick ran every millisecond it owed: one call per ms since the
    // first deadline.
    int after = rt_calls;
    u32 now = CLOCK_getms();
    EMU_ClockStop();
    EXPECT_LE(before, owed_at_block);
    EXPECT_GE(after, (int)(now - first));
    EXPECT_LE(after, (int)(now - first) + 1);
}

namespace {
const char main_line[] = "main thread line with some text 0123456789\n";
u16 printing_cb(void)
{
    tfp_printf("tick %d\n", 7);
    rt_calls = rt_calls + 1;
    return 1;
}
}  // namespace

TEST(RealClock, PrintingFromTheTickNeverDeadlocksNorSplitsLines)
{
    std::string dir = TEST_TempDir();
    std::string path = dir + "/console.txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    tfp_set_console_fd(fd);
    EMU_ClockSetVirtual(0, 0);
    rt_calls = 0;
    CLOCK_Init();
    CLOCK_StartTimer(0, printing_cb);
    // Print from the main thread while the tick prints every millisecond,
    // and allocate too (the tick must not need the allocator).
    struct timespec t0, t;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    int lines = 0;
    do {
        tfp_printf("%s", main_line);
        free(malloc(64 + lines % 512));
        lines++;
        clock_gettime(CLOCK_MONOTONIC, &t);
    } while ((t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000 < 400);
    EMU_ClockStop();
    tfp_set_console_fd(1);
    close(fd);
    ASSERT_GT(rt_calls, 10);

    FILE *fh = fopen(path.c_str(), "r");
    ASSERT_NE(fh, nullptr);
    char buf[256];
    int got_main = 0, got_tick = 0, bad = 0;
    while (fgets(buf, sizeof(buf), fh)) {
        if (!strcmp(buf, main_line))
            got_main++;
        else if (!strcmp(buf, "tick 7\n"))
            got_tick++;
        else
            bad++;
    }
    fclose(fh);
    remove(path.c_str());
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(got_main, lines);
    EXPECT_EQ(got_tick, rt_calls);
}

// Posix timers need a pending-signal slot; with none allowed timer_create
// fails.
static void init_without_signal_slots()
{
    struct rlimit rl = {0, 0};
    setrlimit(RLIMIT_SIGPENDING, &rl);
    tfp_set_console_fd(2);
    CLOCK_Init();
}

TEST(RealClockDeathTest, TimerFailureExits)
{
    EXPECT_EXIT(init_without_signal_slots(), ::testing::ExitedWithCode(1), "^Couldn't start timer\n$");
}

// Real-rate protocol timing: the callback's delays are microseconds of the
// virtual clock; each call sees the microsecond it was due; several calls
// fall into one tick; 0 calls again at the next tick; chip waits inside a
// callback move the microsecond clock (not the millisecond clock) on.
namespace {
std::vector<u64> us_calls;
std::vector<u16> us_delays;
u32 us_wait;
u16 us_cb(void)
{
    us_calls.push_back(EMU_ClockMicros());
    if (us_wait)
        _usleep(us_wait);
    size_t i = us_calls.size() - 1;
    return us_delays[i < us_delays.size() ? i : us_delays.size() - 1];
}
}  // namespace

TEST_F(VirtualClock, RealRateProtocolTimerCountsMicroseconds)
{
    us_calls.clear();
    us_delays = {300, 300, 0, 2400};
    us_wait = 0;
    EMU_ClockSetProtocolMicros(1);
    advance(100);  // the first tick
    const u64 base = EMU_ClockMicros();
    EXPECT_EQ(base, (u64)CLOCK_getms() * 1000);
    CLOCK_StartTimer(250, us_cb);
    advance(1);
    EXPECT_EQ(us_calls, (std::vector<u64>{base + 250, base + 550, base + 850}));
    EXPECT_EQ(EMU_ClockMicros(), base + 1000);  // back at the tick
    advance(1);  // the 0 result: called again at this tick
    ASSERT_EQ(us_calls.size(), 4u);
    EXPECT_EQ(us_calls[3], base + 2000);
    advance(10);
    ASSERT_EQ(us_calls.size(), 8u);
    for (size_t i = 5; i < us_calls.size(); i++)
        EXPECT_EQ(us_calls[i] - us_calls[i - 1], 2400u);
    // A chip wait of 3 ms in a callback: the next call comes after it.
    us_wait = 3000;
    u64 before = us_calls.back();
    advance(5);
    ASSERT_GE(us_calls.size(), 10u);
    EXPECT_EQ(us_calls[8], before + 2400);
    EXPECT_EQ(us_calls[9], us_calls[8] + 3000);  // its deadline had passed
    EMU_ClockSetProtocolMicros(0);
}
