// Headless speed of the real emulator binary on the shipped file system
// (model 1: DEVO on the CYRF6936, binding on its automatic ID, then sending):
//
//   HeadlessIdleModel:     steady state, simulated seconds per wall-clock
//                          second; a 1 s run is subtracted so that the
//                          start-up (reading files, building the first
//                          screen) does not count.
//   HeadlessShippedDevo:   the same with the start-up included: exec to the
//                          end of a 60 s script, as a user runs it.
//   HeadlessFirstScreenshot: exec to the end of "wait 1" then "screen FILE"
//                          (the start-up, one simulated millisecond and one
//                          PNG written), in milliseconds.
//
// Each is the median of its runs; BareProcess times the spawn of a process
// that does nothing, on the same machine in the same run, as the floor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_spawn.h"

namespace {

// The one work directory of this run: the file system copy, the script.
std::string work_dir()
{
    static std::string dir = fresh_work_dir("headless");
    return dir;
}

// Wall time of one headless run of `script`.
double run_script(const std::string &script)
{
    std::string dir = work_dir();
    std::string file = dir + "/script.txt";
    std::ofstream(file) << script;
    return spawn_timed({emu_binary(), "--headless", "--script", file, "--fs", dir + "/root"});
}

double run(long sim_ms) { return run_script("wait " + std::to_string(sim_ms) + "\n"); }

void BM_HeadlessIdleModel(benchmark::State &state)
{
    const long sim_ms = state.range(0);
    double base = run(1000);
    if (base < 0) {
        state.SkipWithError("the emulator binary did not run");
        return;
    }
    double wall = 0;
    long runs = 0;
    for (auto _ : state) {
        double t = run(1000 + sim_ms);
        if (t < 0) {
            state.SkipWithError("the emulator binary failed");
            return;
        }
        state.SetIterationTime(t);
        wall += t;
        runs++;
    }
    double per_run = wall / runs - base;
    if (per_run <= 0)
        per_run = 1e-9;
    state.counters["sim_s_per_wall_s"] = (sim_ms / 1000.0) / per_run;
}
BENCHMARK(BM_HeadlessIdleModel)->Arg(60000)->Arg(600000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs `script` once per iteration; the median wall time in the counters.
void timed_script(benchmark::State &state, const std::string &script, std::vector<double> &times)
{
    for (auto _ : state) {
        double t = run_script(script);
        if (t < 0) {
            state.SkipWithError("the emulator binary failed");
            return;
        }
        state.SetIterationTime(t);
        times.push_back(t);
    }
}

void BM_HeadlessShippedDevo(benchmark::State &state)
{
    const long sim_ms = state.range(0);
    std::vector<double> times;
    timed_script(state, "wait " + std::to_string(sim_ms) + "\n", times);
    if (!times.empty()) {
        state.counters["median_ms"] = median(times) * 1000;
        state.counters["sim_s_per_wall_s"] = sim_ms / 1000.0 / median(times);
    }
}
BENCHMARK(BM_HeadlessShippedDevo)->Arg(60000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_HeadlessFirstScreenshot(benchmark::State &state)
{
    std::vector<double> times;
    timed_script(state, "wait 1\nscreen " + work_dir() + "/first.png\n", times);
    if (!times.empty())
        state.counters["median_ms"] = median(times) * 1000;
    if (!std::filesystem::exists(work_dir() + "/first.png"))
        state.SkipWithError("no screenshot was written");
}
BENCHMARK(BM_HeadlessFirstScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

// The floor: spawning a process that exits at once.
void BM_BareProcess(benchmark::State &state)
{
    std::vector<double> times;
    for (auto _ : state) {
        double t = spawn_timed({"/bin/true"});
        state.SetIterationTime(t < 0 ? 0 : t);
        times.push_back(t);
    }
    state.counters["median_ms"] = median(times) * 1000;
}
BENCHMARK(BM_BareProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace

BENCHMARK_MAIN();
