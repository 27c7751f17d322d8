// CPU cost of the DEVO protocol (12 channels, telemetry on) on virtual time:
// per simulated second of the 1 ms tick with the protocol running, against
// the same tick with no protocol, and per protocol callback.
//
// On the emulated board a protocol delay of N microseconds is N ticks, so
// DEVO sends one packet every 2400 simulated ms (two or three callbacks).
#include <benchmark/benchmark.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"

static void setup_devo(int run)
{
    MODEL_SetDefaults();
    TX_SetDefaults();
    EMU_ClockSetVirtual(1, 0);
    CLOCK_Init();
    for (int i = 0; i < 100; i++)
        EMU_ClockAdvance();
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Transmitter.module_enable[CYRF6936].pin = 0x1000;
    Model.protocol = PROTOCOL_DEVO;
    Model.num_channels = 12;
    Model.fixed_id = 0;  // automatic ID: binds first, then runs bound
    for (int i = 0; i < 12; i++)
        Channels[i] = (i - 6) * 1500;
    if (run)
        PROTOCOL_Init(1);
    else
        PROTOCOL_DeInit();
}

static void advance(unsigned ms)
{
    for (unsigned i = 0; i < ms; i++)
        EMU_ClockAdvance();
}

// One simulated second (1000 ticks) with DEVO running.
static void BM_DevoSimulatedSecond(benchmark::State &state)
{
    setup_devo(1);
    advance(2400 * 20);  // past binding
    for (auto _ : state)
        advance(1000);
    // Simulated seconds per wall second; its inverse is the share of the
    // tick budget (1 s of ticks per simulated second).
    state.counters["sim_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    PROTOCOL_DeInit();
}
BENCHMARK(BM_DevoSimulatedSecond)->Unit(benchmark::kMicrosecond);

// The same tick without a protocol: the scheduler's own share.
static void BM_IdleSimulatedSecond(benchmark::State &state)
{
    setup_devo(0);
    for (auto _ : state)
        advance(1000);
}
BENCHMARK(BM_IdleSimulatedSecond)->Unit(benchmark::kMicrosecond);

// Four packets on one hop channel (one full hop cycle: 4 x 2400 ticks,
// 11 callbacks: three packets with a receive window, one without). The
// difference to BM_IdleHopCycle divided by 11 is the cost of one callback.
static void BM_DevoHopCycle(benchmark::State &state)
{
    setup_devo(1);
    advance(2400 * 20);
    for (auto _ : state)
        advance(4 * 2400);
    PROTOCOL_DeInit();
}
BENCHMARK(BM_DevoHopCycle)->Unit(benchmark::kMicrosecond);

static void BM_IdleHopCycle(benchmark::State &state)
{
    setup_devo(0);
    for (auto _ : state)
        advance(4 * 2400);
}
BENCHMARK(BM_IdleHopCycle)->Unit(benchmark::kMicrosecond);

// Start-up: chip set-up and the 80-channel quietest-channel search (on the
// virtual clock its chip waits take no time and never sleep on the host).
static void BM_DevoInit(benchmark::State &state)
{
    setup_devo(0);
    for (auto _ : state)
        PROTOCOL_Init(1);
    PROTOCOL_DeInit();
}
BENCHMARK(BM_DevoInit)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
