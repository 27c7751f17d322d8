// Headless speed: simulated seconds per wall-clock second of the real
// emulator binary on the shipped file system (an idle model: main loop and
// the 5 ms mixer running, protocol ticking). Each iteration runs a script
// that waits the given simulated time; a 1 s run is subtracted so that the
// start-up (reading files, building the first screen) does not count.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

extern char **environ;

namespace {

std::string emu_binary()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().parent_path() / "ruzu7z-emu";
}

std::string root_copy()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/ruzu7z-bench-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/root";
        std::filesystem::copy(std::string(RUZU_SOURCE_DIR) + "/filesystem/ruzu7z", dir,
                              std::filesystem::copy_options::recursive);
    }
    return dir;
}

double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Wall time of one headless run of `sim_ms` simulated milliseconds.
double run(long sim_ms)
{
    std::string root = root_copy();
    std::string script = root + "/../script.txt";
    std::ofstream(script) << "wait " << sim_ms << "\n";
    std::string bin = emu_binary();
    std::string a1 = "--headless", a2 = "--script", a4 = "--fs";
    char *argv[] = {bin.data(), a1.data(), a2.data(), script.data(), a4.data(), root.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    double t = now_s();
    pid_t pid;
    int st = -1;
    if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv, environ) == 0)
        waitpid(pid, &st, 0);
    posix_spawn_file_actions_destroy(&fa);
    t = now_s() - t;
    return (WIFEXITED(st) && WEXITSTATUS(st) == 0) ? t : -1;
}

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

}  // namespace

BENCHMARK_MAIN();
