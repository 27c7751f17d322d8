// The emulator window on the X display named by DISPLAY (an Xvfb will do):
//
//   WindowFirstFrame: exec of the emulator to the first LCD frame on the
//     screen, watched from outside through the X server (the LCD box read
//     back every 0.5 ms): "first_lcd_ms" when the box first shows an LCD
//     image (only the LCD's two colours, some of them unlit grey: the
//     cleared screen or more), "first_screen_ms" when it first shows the
//     firmware's drawing (lit and unlit pixels: the splash screen).
//   WindowIdleCpu: the window idling on the main page against a bare
//     process woken by a 200 Hz signal (what the 5 ms tick alone costs:
//     this program started again with --bare-200hz), from the kernel's
//     run-time accounting of all their threads. Both stay on one processor
//     (the last one this benchmark may use, or BENCH_WINDOW_CPU) and take
//     turns, BENCH_WINDOW_ROUNDS times (default 7): the window runs alone
//     for BENCH_WINDOW_SECONDS (default 3) while the bare loop is stopped,
//     then the bare loop alone while the window is stopped. Running them at
//     once on one processor would make each wake the other's caches and
//     timer phase; on two, the processors differ by more than the processes
//     do. "cpu_ratio" is the window's CPU over the bare loop's over all
//     rounds, "ratio_min"/"ratio_max" the spread of single rounds.
//
// Both use a copy of the shipped file system (model 1, bound on its fixed
// ID; the splash screen shows for its 3.5 s, then the main page).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_spawn.h"

namespace {

namespace fs = std::filesystem;

void sleep_s(double s)
{
    double end = now_s() + s;
    while (now_s() < end) {
        double left = end - now_s();
        struct timespec ts = {(time_t)left, (long)((left - (time_t)left) * 1e9)};
        nanosleep(&ts, nullptr);
    }
}

// The emulator's window on the shipped file system copy `root`.
pid_t spawn_emu(const std::string &root) { return spawn_quiet({emu_binary(), "--fs", root}); }

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int st;
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, &st, WNOHANG) == pid)
            return;
        sleep_s(0.01);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
}

int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

// The display named by DISPLAY; without one, the benchmark is skipped.
Display *open_display(benchmark::State &state)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        state.SkipWithError("no X display (set DISPLAY, for example to an Xvfb)");
    return d;
}

// The emulator's top-level window (class "ruzu7z-emu"), 0 if none yet.
Window find_window(Display *d)
{
    Window root_ret, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        XClassHint hint = {};
        if (XGetClassHint(d, kids[i], &hint)) {
            if ((hint.res_class && strcmp(hint.res_class, "ruzu7z-emu") == 0) ||
                (hint.res_name && strcmp(hint.res_name, "ruzu7z-emu") == 0))
                found = kids[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (kids)
        XFree(kids);
    return found;
}

// What the LCD box (256 x 128 at (0, 56)) shows: 0 no LCD image, 1 an LCD
// image (two colours, some unlit), 2 the firmware's drawing (lit and unlit).
int lcd_state(Display *d, Window w)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa) || wa.map_state != IsViewable)
        return 0;
    XImage *img = XGetImage(d, w, 0, 56, 256, 128, AllPlanes, ZPixmap);
    if (!img)
        return 0;
    long lit = 0, unlit = 0, other = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 256; x++) {
            unsigned long p = XGetPixel(img, x, y) & 0xffffff;
            if (p == 0)
                lit++;
            else if (p == 0xaaaaaa)
                unlit++;
            else
                other++;
        }
    XDestroyImage(img);
    if (other || !unlit)
        return 0;
    return lit ? 2 : 1;
}

void BM_WindowFirstFrame(benchmark::State &state)
{
    Display *d = open_display(state);
    if (!d)
        return;
    XSetErrorHandler(ignore_x_errors);
    std::vector<double> lcd, screen;
    for (auto _ : state) {
        std::string dir = fresh_work_dir("window"), root = dir + "/root";
        double t0 = now_s();
        pid_t pid = spawn_emu(root);
        double t_lcd = -1, t_screen = -1;
        Window w = 0;
        while (now_s() - t0 < 10 && t_screen < 0) {
            if (!w)
                w = find_window(d);
            if (w) {
                int s = lcd_state(d, w);
                double t = now_s() - t0;
                if (s >= 1 && t_lcd < 0)
                    t_lcd = t;
                if (s == 2)
                    t_screen = t;
            }
            if (t_screen < 0)
                sleep_s(0.0005);
        }
        stop(pid);
        fs::remove_all(dir);
        if (t_screen < 0) {
            state.SkipWithError("the LCD never showed the firmware's screen");
            break;
        }
        state.SetIterationTime(t_lcd);
        lcd.push_back(t_lcd * 1000);
        screen.push_back(t_screen * 1000);
    }
    XCloseDisplay(d);
    if (lcd.empty())
        return;
    state.counters["first_lcd_ms"] = median(lcd);
    state.counters["first_screen_ms"] = median(screen);
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

// ---- Idle CPU -------------------------------------------------------------------

// Run time in ns of all threads of a process (the scheduler's accounting).
double run_ns(pid_t pid)
{
    double sum = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *dd = opendir(dir.c_str());
    if (!dd)
        return -1;
    while (struct dirent *e = readdir(dd)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(dir + "/" + e->d_name + "/schedstat");
        double ns = 0;
        if (f >> ns)
            sum += ns;
    }
    closedir(dd);
    return sum;
}

void on_tick(int) {}

// The bare loop: a 200 Hz POSIX timer signal to a process that waits in
// poll with the main loop's 0.1 s limit, as the idle emulator waits.
[[noreturn]] void bare_200hz_loop()
{
    struct sigaction sa = {};
    sa.sa_handler = on_tick;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGRTMIN, &sa, nullptr);
    struct sigevent sev = {};
    sev.sigev_notify = SIGEV_SIGNAL;
    sev.sigev_signo = SIGRTMIN;
    timer_t t;
    timer_create(CLOCK_MONOTONIC, &sev, &t);
    struct itimerspec its = {{0, 5000000}, {0, 5000000}};
    timer_settime(t, 0, &its, nullptr);
    for (;;)
        poll(nullptr, 0, 100);
}

// This program again as the bare loop.
pid_t spawn_bare() { return spawn_quiet({self_exe(), "--bare-200hz"}); }

double env_number(const char *name, double fallback)
{
    const char *e = getenv(name);
    return e && atof(e) > 0 ? atof(e) : fallback;
}

void BM_WindowIdleCpu(benchmark::State &state)
{
    Display *d = open_display(state);
    if (!d)
        return;
    XCloseDisplay(d);
    const double secs = env_number("BENCH_WINDOW_SECONDS", 3);
    const int rounds = (int)env_number("BENCH_WINDOW_ROUNDS", 7);
    for (auto _ : state) {
        std::string dir = fresh_work_dir("window"), root = dir + "/root";
        // The children inherit the processor.
        cpu_set_t mine, one;
        sched_getaffinity(0, sizeof(mine), &mine);
        int cpu = (int)env_number("BENCH_WINDOW_CPU", -1);
        for (int c = CPU_SETSIZE - 1; c >= 0 && cpu < 0; c--)
            if (CPU_ISSET(c, &mine))
                cpu = c;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof(one), &one);
        pid_t emu = spawn_emu(root);
        pid_t bare = spawn_bare();
        sched_setaffinity(0, sizeof(mine), &mine);
        state.counters["cpu"] = cpu;
        kill(bare, SIGSTOP);
        sleep_s(5);  // past the start-up and the splash screen: the main page
        double emu_ns = 0, bare_ns = 0, rmin = 1e9, rmax = 0;
        int done = 0;
        double t_all = now_s();
        for (int r = 0; r < rounds; r++) {
            double e0 = run_ns(emu);
            sleep_s(secs);
            double e1 = run_ns(emu);
            kill(emu, SIGSTOP);
            kill(bare, SIGCONT);
            sleep_s(0.5);
            double b0 = run_ns(bare);
            sleep_s(secs);
            double b1 = run_ns(bare);
            kill(bare, SIGSTOP);
            kill(emu, SIGCONT);
            sleep_s(1);  // the window catches up the ticks it missed
            if (e0 < 0 || e1 < 0 || b1 <= b0)
                break;
            emu_ns += e1 - e0;
            bare_ns += b1 - b0;
            double ratio = (e1 - e0) / (b1 - b0);
            rmin = std::min(rmin, ratio);
            rmax = std::max(rmax, ratio);
            done++;
        }
        state.SetIterationTime(now_s() - t_all);
        kill(bare, SIGCONT);
        stop(emu);
        stop(bare);
        fs::remove_all(dir);
        if (done < rounds) {
            state.SkipWithError("the emulator did not keep running");
            break;
        }
        const double wall_ns = done * secs * 1e9;
        state.counters["emu_cpu_pct"] = 100 * emu_ns / wall_ns;
        state.counters["bare_cpu_pct"] = 100 * bare_ns / wall_ns;
        state.counters["cpu_ratio"] = emu_ns / bare_ns;
        state.counters["ratio_min"] = rmin;
        state.counters["ratio_max"] = rmax;
    }
}
BENCHMARK(BM_WindowIdleCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--bare-200hz") == 0)
        bare_200hz_loop();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
