// One channel computation pass (MIXER_CalcChannels), as the 5 ms slot of
// the tick runs it, on
//   Cleared: a freshly cleared model (no mixers; trims and limits only);
//   Full:    all 88 mixer slots in use, 4 on each of the 22 destinations,
//            every mixer with a smoothed 13-point curve, an enabling switch
//            that is on, the trim applied and a mix of mux types; a 120
//            degree swash on the cyclic channels 1..3; every output limit
//            with speed, reverse, subtrim and a safety switch (off); six
//            trims in use.
// The sticks are read through the board's emulated inputs; they are moved
// a little between passes so that the slew limits keep working.
//
// Instruction count per pass (repeatable on a noisy machine): the "x1000"
// variants run exactly 1000 passes, so
//   benchmarks/mixer_instructions.sh build/<dir>
// (valgrind --tool=callgrind --toggle-collect='MIXER_CalcChannels*' on
// --benchmark_filter=<case>_x1000) prints the instructions of one pass as
// the collected total divided by 1000. The first pass of the full model
// also works out every curve's tangents; the other 999 reuse them.
#include <benchmark/benchmark.h>

#include "common.h"
#include "emu.h"
#include "mixer.h"

namespace {

u64 passes;

void set_sticks(int step)
{
    gui.aileron = step % 11;
    gui.elevator = (step / 2) % 11;
    gui.throttle = (step / 3) % 11;
    gui.rudder = 10 - step % 11;
    gui.rud_dr = 1;   // HOLD1 on
    gui.gear = 0;     // FMODE0 on
    gui.ele_dr = 0;
    gui.ail_dr = 0;
}

void cleared_model()
{
    MODEL_SetDefaults();
    TX_SetDefaults();
    Transmitter.ignore_src = 0;
    MIXER_Init();
}

void full_model()
{
    cleared_model();
    u32 seed = 0x1234567u;
    Model.swash_type = SWASH_TYPE_120;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 80;
    for (unsigned d = 0; d < (unsigned)NUM_CHANNELS; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    const u8 mux[4] = {MUX_REPLACE, MUX_ADD, MUX_MULTIPLY, MUX_MAX};
    // Ordered by destination, as MIXER_SetMixers keeps the list (the cyclic
    // channels' mixers stay so that every slot is evaluated).
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        Mixer &m = Model.mixers[i];
        unsigned d = i / 4;
        m.dest = (u8)d;
        // Sticks and switches, and other channels' results.
        m.src = (u8)(i % 3 == 2 ? SOURCE_FIRST_CHANNEL + (i * 7) % NUM_CHANNELS : 1 + i % 14);
        m.sw = (i & 1) ? INP_HOLD1 : INP_FMOD0;
        m.scalar = (s8)(60 + i % 40);
        m.offset = (s8)(i % 7 - 3);
        m.flags = (u8)(mux[i % 4] | MIXER_APPLY_TRIM);
        m.curve.type = CURVE_13POINT | CURVE_SMOOTHING;
        for (int p = 0; p < MAX_CURVE_POINTS; p++)
            m.curve.points[p] = (s8)((int)(rand32_r(&seed, 0) % 201) - 100);
    }
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        Limit &l = Model.limits[ch];
        l.speed = (u8)(20 + ch);
        l.flags = (ch & 1) ? CH_REVERSE : 0;
        l.subtrim = (s16)(ch * 10 - 50);
        l.safetysw = INP_HOLD0;  // off: HOLD is in position 1
        l.safetyval = -100;
        l.max = 120;
        l.min = 110;
        l.servoscale = 90;
        l.servoscale_neg = 95;
    }
    for (unsigned t = 0; t < NUM_TRIMS; t++) {
        Model.trims[t].src = (u8)(t < 4 ? 1 + t : SOURCE_FIRST_CHANNEL + t);
        Model.trims[t].step = 1;
        Model.trims[t].value[0] = (s8)(t * 3);
    }
    Transmitter.mode = MODE_2;
}

void run(benchmark::State &state)
{
    int step = 0;
    passes = 0;
    for (auto _ : state) {
        set_sticks(step++);
        MIXER_CalcChannels();
        passes++;
        benchmark::DoNotOptimize(Channels[0]);
    }
    state.counters["passes"] = benchmark::Counter((double)passes);
    state.SetItemsProcessed((int64_t)state.iterations());
}

void BM_CalcChannels_Cleared(benchmark::State &state)
{
    cleared_model();
    run(state);
}

void BM_CalcChannels_Full(benchmark::State &state)
{
    full_model();
    run(state);
    // Every destination was written (the list really ran).
    int written = 0;
    volatile s32 *raw = MIXER_GetInputs();
    for (int d = 0; d < NUM_CHANNELS; d++)
        written += raw[SOURCE_FIRST_CHANNEL + d] != 0;
    state.counters["dests_written"] = written;
}

}  // namespace

BENCHMARK(BM_CalcChannels_Cleared);
BENCHMARK(BM_CalcChannels_Full);
BENCHMARK(BM_CalcChannels_Cleared)->Name("BM_CalcChannels_Cleared_x1000")->Iterations(1000);
BENCHMARK(BM_CalcChannels_Full)->Name("BM_CalcChannels_Full_x1000")->Iterations(1000);
BENCHMARK_MAIN();
