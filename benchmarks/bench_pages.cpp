// Screen cost of the main page with the shipped trainer model (timer boxes,
// channel box, trim bars, model icon, battery and power labels): one
// refresh with every element changed, one refresh with nothing to draw,
// and one page event (the per-tick change check). Next to it the mixer
// editor's refresh when a stick moves (graphs redrawn every time). Then the whole emulator,
// headless on simulated time, sitting on the main page with DEVO running:
// simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_spawn.h"
#include "common.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "emu_clock.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/128x64x1/main_page.h"
#include "screen/128x64x1/lcd.h"

namespace fs = std::filesystem;

// A copy of the shipped file system with the trainer model on a fixed ID
// (no bind at start) and no splash delay.
static std::string make_root()
{
    std::string dir = fs::temp_directory_path().string() + "/bench_pages_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::copy(RUZU_SOURCE_DIR "/filesystem/ruzu7z", dir, fs::copy_options::recursive);
    auto edit = [&](const std::string &file, const std::string &from, const std::string &to) {
        std::ifstream in(dir + "/" + file);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string s = ss.str();
        size_t at = s.find(from);
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
        std::ofstream(dir + "/" + file) << s;
    };
    edit("models/model1.ini", "[radio]\n", "[radio]\nfixed_id=123456\n");
    edit("tx.ini", "splash_delay=35", "splash_delay=0");
    return dir;
}

static void setup_main_page(const std::string &root)
{
    if (chdir(root.c_str()) != 0)
        abort();
    EMU_ClockSetVirtual(1, 1000);
    CLOCK_Init();
    CONFIG_LoadTx();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    LCD_SetFont(DEFAULT_FONT.font);
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    GUI_DrawScreen();
}

static void mark_all_dirty(void)
{
    auto &g = PAGE_Objects<mainpage_obj>();
    GUI_Redraw(&g.name);
    for (auto &e : g.elem)
        if (e.box.header.flags & OBJF_CONNECTED)
            GUI_Redraw(&e.box.header);
}

static void BM_MainPageFullRefresh(benchmark::State &state)
{
    std::string root = make_root();
    setup_main_page(root);
    for (auto _ : state) {
        mark_all_dirty();
        GUI_RefreshScreen();
    }
    EMU_ClockStop();
    fs::remove_all(root);
}
BENCHMARK(BM_MainPageFullRefresh)->Unit(benchmark::kMicrosecond);

static void BM_MainPageIdleRefresh(benchmark::State &state)
{
    std::string root = make_root();
    setup_main_page(root);
    GUI_RefreshScreen();
    for (auto _ : state)
        GUI_RefreshScreen();
    EMU_ClockStop();
    fs::remove_all(root);
}
BENCHMARK(BM_MainPageIdleRefresh)->Unit(benchmark::kMicrosecond);

static void BM_MainPageEvent(benchmark::State &state)
{
    std::string root = make_root();
    setup_main_page(root);
    for (auto _ : state)
        PAGE_MainEvent();
    EMU_ClockStop();
    fs::remove_all(root);
}
BENCHMARK(BM_MainPageEvent)->Unit(benchmark::kMicrosecond);

// The mixer editor on the trainer's Ch1 (two elevator mixers) with the
// elevator stick moving between two positions: every pass the page event
// sees the change and the refresh redraws the graphs. The curve graph
// evaluates the shown mixer for each of its 48 columns; on Complex the bar
// also runs the model's mixers and the channel's output steps.
static void mixer_editor_stick_refresh(benchmark::State &state, enum TemplateType tmpl)
{
    std::string root = make_root();
    PAGE_ResetState();  // the benchmark runs this set-up several times
    setup_main_page(root);
    PAGE_PushByID(PAGEID_MIXER, 0);
    MIXPAGE_EditChannel(0);
    auto &mp = PAGE_Memory<mixer_page>();
    if (mp.cur_template != tmpl) {
        mp.cur_template = tmpl;
        MIXPAGE_ChangeTemplate(0);
    }
    GUI_RefreshScreen();
    if (PAGE_GetID() != PAGEID_MIXTEMPL) {
        state.SkipWithError("the mixer editor did not open");
        return;
    }
    volatile s32 *raw = MIXER_GetInputs();
    s32 v = 0;
    for (auto _ : state) {
        v = v == 6000 ? -3000 : 6000;
        raw[INP_ELEVATOR] = v;
        PAGE_MixTemplateEvent();
        GUI_RefreshScreen();
    }
    EMU_ClockStop();
    fs::remove_all(root);
}

static void BM_MixerEditorExpoDrStickRefresh(benchmark::State &state)
{
    mixer_editor_stick_refresh(state, MIXERTEMPLATE_EXPO_DR);
}
BENCHMARK(BM_MixerEditorExpoDrStickRefresh)->Unit(benchmark::kMicrosecond);

static void BM_MixerEditorComplexStickRefresh(benchmark::State &state)
{
    mixer_editor_stick_refresh(state, MIXERTEMPLATE_COMPLEX);
}
BENCHMARK(BM_MixerEditorComplexStickRefresh)->Unit(benchmark::kMicrosecond);

// Runs the headless emulator for `sim_ms` simulated milliseconds on the main
// page with DEVO sending; returns the wall time in seconds (< 0 on failure).
static double run_headless(const std::string &root, int sim_ms)
{
    std::string script = root + "/bench_script.txt";
    std::ofstream(script) << "wait " << sim_ms << "\npower\n";
    return spawn_timed({emu_binary(), "--headless", "--script", script, "--fs", root});
}

static void BM_HeadlessMainPageDevo(benchmark::State &state)
{
    const int sim_ms = (int)state.range(0);
    std::string root = make_root();
    double wall = 0;
    for (auto _ : state) {
        double t = run_headless(root, sim_ms);
        if (t < 0) {
            state.SkipWithError("the emulator did not run");
            break;
        }
        state.SetIterationTime(t);
        wall += t;
    }
    if (wall > 0)
        state.counters["sim_s_per_wall_s"] = (double)state.iterations() * sim_ms / 1000.0 / wall;
    fs::remove_all(root);
}
BENCHMARK(BM_HeadlessMainPageDevo)->Arg(60000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
