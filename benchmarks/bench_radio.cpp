// What the RF chip models cost: DEVO at real rate (--protocol-us, a packet
// every 2.4 ms of simulated time) over the chip models against the same over
// the echoing bus, side by side in the same run.
//
//   BM_RealRateTick/<chips>:      in process, one simulated second of the
//                                 1 ms tick with DEVO (12 channels,
//                                 telemetry off) running at real rate; the
//                                 counter sim_s is simulated seconds per
//                                 wall second.
//   BM_RealRateHeadless/<chips>:  the emulator binary on the shipped trainer
//                                 model (DEVO, telemetry off) at real rate,
//                                 steady state: a 1 s run is subtracted so
//                                 that start-up does not count; the counter
//                                 sim_s_per_wall_s.
// <chips> 0 is the echoing bus, 1 the chip models. The two variants of each
// benchmark alternate their runs (echo, chips, echo, ...), so both see the
// same machine; the counters chips_over_echo (on the chips variant) give the
// ratio of the medians.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench_spawn.h"
#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"

namespace {

// ---- In process ---------------------------------------------------------------

void setup_devo(int chips)
{
    PROTOCOL_DeInit();
    MODEL_SetDefaults();
    TX_SetDefaults();
    EMU_RadioSetMode(chips ? EMU_RADIO_CHIPS : EMU_RADIO_ECHO);
    EMU_ClockSetVirtual(1, 0);
    EMU_ClockSetProtocolMicros(1);
    CLOCK_Init();
    for (int i = 0; i < 100; i++)
        EMU_ClockAdvance();
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Transmitter.module_enable[CYRF6936].pin = 0x1000;
    Model.protocol = PROTOCOL_DEVO;
    Model.num_channels = 12;
    Model.fixed_id = 0x1234;
    Model.proto_opts[0] = 1;  // telemetry off: the same packets on both buses
    for (int i = 0; i < 12; i++)
        Channels[i] = (i - 6) * 1500;
    PROTOCOL_Init(1);
    for (int i = 0; i < 1000; i++)
        EMU_ClockAdvance();
}

// Wall time of one simulated second.
double tick_second()
{
    double t = now_s();
    for (int i = 0; i < 1000; i++)
        EMU_ClockAdvance();
    return now_s() - t;
}

std::vector<double> tick_times[2];

void BM_RealRateTick(benchmark::State &state)
{
    const int chips = (int)state.range(0);
    for (auto _ : state) {
        // Both variants in every iteration, in turn, so that they share
        // the machine's state; this variant's time is what counts.
        double t[2];
        for (int v : {0, 1}) {
            setup_devo(v);
            t[v] = 0;
            for (int k = 0; k < 20; k++)
                t[v] += tick_second();
            tick_times[v].push_back(t[v] / 20);
        }
        state.SetIterationTime(t[chips] / 20);
    }
    PROTOCOL_DeInit();
    EMU_RadioSetMode(EMU_RADIO_ECHO);
    EMU_ClockSetProtocolMicros(0);
    double m = median(tick_times[chips]);
    state.counters["sim_s"] = m > 0 ? 1 / m : 0;
    if (chips)
        state.counters["chips_over_echo"] = median(tick_times[1]) / median(tick_times[0]);
}
BENCHMARK(BM_RealRateTick)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(15);

// ---- The binary -----------------------------------------------------------------

std::string work_dir()
{
    static std::string dir = fresh_work_dir("radio");
    return dir;
}

// Wall time of a headless real-rate run of `sim_ms` (< 0: it failed).
double run(long sim_ms, int chips)
{
    std::string dir = work_dir();
    std::string file = dir + "/script.txt";
    std::ofstream(file) << "wait " << sim_ms << "\n";
    return spawn_timed({emu_binary(), "--headless", "--protocol-us", "--radio", chips ? "chips" : "echo", "--script",
                        file, "--fs", dir + "/root"});
}

std::vector<double> run_times[2];

void BM_RealRateHeadless(benchmark::State &state)
{
    const int chips = (int)state.range(0);
    const long sim_ms = 60000;
    for (auto _ : state) {
        double t[2];
        for (int v : {0, 1}) {
            double base = run(1000, v), full = run(1000 + sim_ms, v);
            if (base < 0 || full < 0) {
                state.SkipWithError("the emulator binary failed");
                return;
            }
            t[v] = full - base > 1e-9 ? full - base : 1e-9;
            run_times[v].push_back(t[v]);
        }
        state.SetIterationTime(t[chips]);
    }
    double m = median(run_times[chips]);
    state.counters["sim_s_per_wall_s"] = sim_ms / 1000.0 / m;
    if (chips)
        state.counters["chips_over_echo"] = median(run_times[1]) / median(run_times[0]);
}
BENCHMARK(BM_RealRateHeadless)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
