// The mixer engine: mux types, switches, trims in mixers, output steps and
// their order, swash plate mixing, raw inputs with stick mode and trainer,
// and whole passes through the board's emulated sticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common.h"
#include "emu.h"
#include "extended_audio.h"
#include "mixer.h"
#include "test_support.h"

namespace {

// Model, gui, Channels and the source array are globals, so the fixture resets them before each
// test. Tests of single steps write sources through raw and call that step directly. Tests of a
// whole pass set gui instead, because MIXER_CalcChannels reads the sticks and switches afresh and
// would overwrite stick values put in raw.
class MixerTest : public ::testing::Test {
protected:
    // Live source array of the mixer, indexed by source number from 0 up to and including
    // NUM_SOURCES. Writing through it changes what the next mixer call reads.
    volatile s32 *raw = nullptr;
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for each test but does not touch globals. Without
        // this reset, a model or stick position set by one test would leak into the next.
        TEST_ResetFirmware();
        MIXER_Init();
        raw = MIXER_GetInputs();
        // Sticks run from 0 to 10 with 2000 units per step from the centre: 0 reads as -10000, 8
        // as (8 - 5) * 2000 = 6000 and 10 as 10000.
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;  // centred
        gui.rud_dr = gui.gear = gui.ele_dr = gui.ail_dr = 0;
    }
    // Slot i: source, destination, replace, scalar 100, no curve, no trim.
    Mixer &mixer(unsigned i, u8 src, u8 dest)
    {
        Mixer &m = Model.mixers[i];
        // The zeroed fields matter: sw 0 counts as switched on, offset 0 adds nothing, and flags 0
        // means a replace mixer without trim. It also wipes what an earlier table row left in the
        // same slot.
        memset(&m, 0, sizeof(m));
        m.src = src;
        m.dest = dest;
        // Has to be set after the memset, since a scalar of 0 would turn each result into 0.
        m.scalar = 100;
        m.curve.type = CURVE_NONE;
        return m;
    }
    // Takes the channel number as a user counts it, from 1, so CH(1) is SOURCE_FIRST_CHANNEL
    // itself. VIRT counts from 1 too, whereas dest() below counts from 0: dest(0) and raw[CH(1)]
    // are the same element.
    static constexpr u8 CH(int n) { return (u8)(SOURCE_FIRST_CHANNEL + n - 1); }
    static constexpr u8 VIRT(int n) { return (u8)(SOURCE_FIRST_VIRTUAL + n - 1); }
    s32 dest(int d) { return raw[SOURCE_FIRST_CHANNEL + d]; }
};

struct MuxCase {
    const char *what;
    // A plain number rather than the enum, so that the table can also hold values with no name,
    // such as 9 and 15.
    unsigned mux;
    s32 src_value;  // AIL
    s8 scalar;
    s8 offset;
    s32 before;     // destination before the mixer
    // False passes a null pointer for the pass-start value, which is how a mixer is evaluated
    // outside a pass.
    bool with_orig;
    s32 orig;       // destination at the start of the pass
    s32 expected;
};

// The value is source * scalar / 100 + offset * 100, rounded toward zero: 7777 at 50 gives 3888,
// and -10000 with offset 50 gives -5000. Multiply divides the product by 10000, so 5000 * 5000
// gives 2500. "Near full scale" has a value of 12700 + 10000 = 22700, and 32767 * 22700 / 10000 is
// about 74381, which clamps to 32767. The delay rates fit 100000 / value units per pass: 10 at
// 10000 and 1000 at 100, counted from the pass-start value and not from the destination.
const MuxCase mux_cases[] = {
    {"replace", MUX_REPLACE, -10000, 100, 0, 1234, true, 0, -10000},
    {"replace with offset", MUX_REPLACE, -10000, 100, 50, 1234, true, 0, -5000},
    {"replace scaled", MUX_REPLACE, 7777, 50, 0, 0, true, 0, 3888},
    {"replace negative scale", MUX_REPLACE, 7777, -50, 0, 0, true, 0, -3888},
    {"multiply", MUX_MULTIPLY, 5000, 100, 0, 5000, true, 0, 2500},
    {"multiply near full scale clamps", MUX_MULTIPLY, 10000, 127, 100, 32767, true, 0, 32767},
    {"multiply negative", MUX_MULTIPLY, -10000, 100, 0, 8000, true, 0, -8000},
    {"add", MUX_ADD, 2000, 100, 0, 3000, true, 0, 5000},
    {"add clamps high", MUX_ADD, 10000, 100, 0, 30000, true, 0, 32767},
    {"add clamps low", MUX_ADD, -10000, 127, -100, -30000, true, 0, -32768},
    {"max keeps destination", MUX_MAX, 2000, 100, 0, 3000, true, 0, 3000},
    {"max takes value", MUX_MAX, 4000, 100, 0, 3000, true, 0, 4000},
    {"min keeps destination", MUX_MIN, 4000, 100, 0, 3000, true, 0, 3000},
    {"min takes value", MUX_MIN, -4000, 100, 0, 3000, true, 0, -4000},
    {"delay 100 % rises 10 per pass", MUX_DELAY, 10000, 100, 0, 5000, true, 0, 10},
    {"delay 100 % falls 10 per pass", MUX_DELAY, 10000, 100, 0, -5000, true, 0, -10},
    {"delay 1 % moves 1000", MUX_DELAY, 100, 100, 0, 5000, true, 0, 1000},
    {"delay within rate passes", MUX_DELAY, 100, 100, 0, 500, true, 0, 500},
    {"delay below 1 % passes", MUX_DELAY, 99, 100, 0, 5000, true, 0, 5000},
    {"delay zero passes", MUX_DELAY, 0, 100, 0, 5000, true, 0, 5000},
    {"delay without orig passes", MUX_DELAY, 10000, 100, 0, 5000, false, 0, 5000},
    {"delay negative value uses magnitude", MUX_DELAY, -10000, 100, 0, 5000, true, 4000, 4010},
    {"beep leaves destination", MUX_BEEP, 5000, 100, 0, 1234, true, 0, 1234},
    {"voice leaves destination", MUX_VOICE, 5000, 100, 0, 1234, true, 0, 1234},
    {"unknown mux 9 replaces", 9, 3000, 100, 0, 1234, true, 0, 3000},
    {"unknown mux 15 replaces", 15, 3000, 100, 0, 1234, true, 0, 3000},
};

TEST_F(MixerTest, MuxTypes)
{
    for (const MuxCase &c : mux_cases) {
        // Slot 0 is rebuilt for each row, so no curve, switch or trim carries over. Destination 3
        // differs from the slot number, so mixing up the two would show.
        Mixer &m = mixer(0, INP_AILERON, 3);
        m.scalar = c.scalar;
        m.offset = c.offset;
        m.flags = (u8)c.mux;
        raw[INP_AILERON] = c.src_value;
        raw[SOURCE_FIRST_CHANNEL + 3] = c.before;
        // A copy, because the table is const and the mixer takes a pointer to the pass-start
        // value.
        s32 orig = c.orig;
        MIXER_ApplyMixer(&m, raw, c.with_orig ? &orig : nullptr);
        EXPECT_EQ(dest(3), c.expected) << c.what;
    }
}

// Traces the order of the steps: expo turns 5000 into 1250, the scalar halves that to 625, and
// offset 10 adds 1000, giving 1625. Scaling before the curve would give a different result,
// because expo is not linear.
TEST_F(MixerTest, CurveShapesBeforeScaleAndOffset)
{
    Mixer &m = mixer(0, INP_AILERON, 0);
    m.curve.type = CURVE_EXPO;
    m.curve.points[0] = 100;
    m.scalar = 50;
    m.offset = 10;
    raw[INP_AILERON] = 5000;  // expo 100 % gives 1250
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 1250 * 50 / 100 + 1000);
}

// An add mixer is used because each run leaves a mark: 777 becomes 4777 and then 8777, 4000 per
// run. A replace mixer would give the same value however often it ran.
TEST_F(MixerTest, SwitchesEnableMixers)
{
    raw[INP_AILERON] = 4000;
    raw[INP_HOLD1] = -10000;
    raw[SOURCE_FIRST_CHANNEL] = 777;
    Mixer &m = mixer(0, INP_AILERON, 0);
    m.flags = MUX_ADD;
    m.sw = INP_HOLD1;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 777) << "switch off: destination kept";
    m.sw = INP_HOLD1 | SOURCE_INVERTED;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 4777) << "inverted switch on";
    raw[INP_HOLD1] = 10000;
    m.sw = INP_HOLD1;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 8777) << "switch on";
    m.sw = 60;  // past the end of the sources: never on
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 8777);
}

// Trim value 10 at step 1 is worth 10 * 1 * 10 = 100 units. It is added before the inversion, so
// the inverted source gives -(2000 + 100) = -2100 and not -1900.
TEST_F(MixerTest, InvertedSourceAndTrim)
{
    // Trim slot on the physical left vertical stick: in mode 2 that is the
    // throttle function (source 3).
    Transmitter.mode = MODE_2;
    Model.trims[0].src = INP_ELEVATOR;
    Model.trims[0].step = 1;
    Model.trims[0].value[0] = 10;  // 1 %
    raw[INP_THROTTLE] = 2000;
    raw[INP_ELEVATOR] = 2000;
    Mixer &m = mixer(0, INP_THROTTLE, 0);
    m.flags = MIXER_APPLY_TRIM;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 2100);
    m.src = INP_THROTTLE | SOURCE_INVERTED;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), -2100) << "inverted: value negated, trim subtracted";
    m.flags = 0;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), -2000) << "apply-trim bit clear";
    // Both sources hold 2000 and both mixers ask for trim, so only the mapping from physical stick
    // to function can make the two results differ.
    Mixer &e = mixer(1, INP_ELEVATOR, 1);
    e.flags = MIXER_APPLY_TRIM;
    MIXER_ApplyMixer(&e, raw, nullptr);
    EXPECT_EQ(dest(1), 2000) << "the trim belongs to the throttle function";
}

// Builds one list that covers overwriting, a switched-off mixer, a bad destination and the end
// marker, then evaluates it in one go. Slots 5 and 7 act as probes: slot 5 must run although slot
// 4 is skipped, and slot 7 must not run because slot 6 ends the list.
TEST_F(MixerTest, ListOrderAndEndOfList)
{
    raw[INP_AILERON] = 1000;
    raw[INP_ELEVATOR] = 2000;
    raw[INP_HOLD1] = -10000;
    // Two replace mixers: the later wins whether or not the earlier ran.
    mixer(0, INP_AILERON, 0);
    mixer(1, INP_ELEVATOR, 0);
    // An add mixer whose switch is off leaves the destination alone.
    mixer(2, INP_AILERON, 1);
    mixer(3, INP_ELEVATOR, 1).flags = MUX_ADD;
    Model.mixers[3].sw = INP_HOLD1;
    // A mixer with a destination outside the channels is skipped.
    mixer(4, INP_AILERON, 200);
    mixer(5, INP_AILERON, 2);
    // An inverted "None" ends the list like a free slot.
    mixer(6, INP_NONE | SOURCE_INVERTED, 3);
    mixer(7, INP_AILERON, 4);
    MIXER_EvalMixers(raw);
    EXPECT_EQ(dest(0), 2000);
    EXPECT_EQ(dest(1), 1000);
    EXPECT_EQ(dest(2), 1000);
    EXPECT_EQ(dest(3), 0);
    EXPECT_EQ(dest(4), 0) << "mixers after a free slot are not evaluated";
    // The earlier replace mixer's switch off: the later one still wins.
    Model.mixers[1].sw = INP_HOLD1;
    // With slot 1 switched off, only slot 0 writes Ch1, which gives the aileron's 1000. The
    // elevator moves to 3000 so that a slot 1 that still ran could not be mistaken for an old
    // value.
    raw[INP_ELEVATOR] = 3000;
    MIXER_EvalMixers(raw);
    EXPECT_EQ(dest(0), 1000);
}

// Destinations are also sources and are not cleared between passes, so the list order decides
// whether a mixer sees this pass's value or the last one's.
TEST_F(MixerTest, ResultsPersistAndLaterDestinationsLagOnePass)
{
    raw[INP_AILERON] = 4000;
    mixer(0, CH(2), 0);            // Ch1 = Ch2, which is computed later
    mixer(1, INP_AILERON, 1);      // Ch2 = AIL
    // Slot 0 reads Ch2 while it is still 0, and slot 1 then sets it to 4000. Ch1 therefore gets
    // 4000 only in the second pass.
    MIXER_EvalMixers(raw);
    EXPECT_EQ(dest(0), 0);
    EXPECT_EQ(dest(1), 4000);
    MIXER_EvalMixers(raw);
    EXPECT_EQ(dest(0), 4000);
    // No mixer for Ch3: its value stays whatever it was.
    raw[SOURCE_FIRST_CHANNEL + 2] = 321;
    MIXER_EvalMixers(raw);
    EXPECT_EQ(dest(2), 321);
}

// Slot 0 puts Ch1 at 10000 in each pass before the delay mixer runs. The delay has to measure its
// step from the value Ch1 had when the pass began, which gives 10, 20 and 30; measured from the
// current value it would find nothing to slow down.
TEST_F(MixerTest, DelayMixerSlewsFromThePassStart)
{
    // Ch1 = AIL, then a delay mixer at 100 %: 10 units per pass.
    raw[INP_AILERON] = 10000;
    mixer(0, INP_AILERON, 0);
    Mixer &d = mixer(1, INP_AILERON, 0);
    // A fixed curve makes the value depend on the scalar alone, here 10000, so the rate does not
    // follow the stick. The source must still not be 0, or the slot would end the list.
    d.curve.type = CURVE_FIXED;
    d.flags = MUX_DELAY;
    for (int pass = 1; pass <= 3; pass++) {
        MIXER_EvalMixers(raw);
        EXPECT_EQ(dest(0), 10 * pass) << "pass " << pass;
    }
}

// Destinations are stored as s32 but kept within the 16-bit range, so 40000 ends as 32767 and
// -40000 as -32768 instead of wrapping.
TEST_F(MixerTest, ResultIsClampedOnWrite)
{
    raw[INP_AILERON] = 40000;
    Mixer &m = mixer(0, INP_AILERON, 0);  // no curve: unclamped input
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), 32767);
    raw[INP_AILERON] = -40000;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(dest(0), -32768);
}

TEST_F(MixerTest, VoiceMixerAnnouncesWhenTheValueIsReached)
{
    Transmitter.audio_player = AUDIO_AUDIOFX;
    Transmitter.audio_vol = 10;
    voice_map[205].id = 205;
    voice_map[205].duration = 500;
    voice_map_entries = 210;  // custom messages from 200 on
    // Index 2 is the mixer's destination, not its slot, which is 0.
    Model.voice.mixer[2].music = 205;
    // Empties the queue so that the counts below cover only what this test announces.
    num_audio = next_audio = 0;
    Mixer &m = mixer(0, INP_AILERON, 2);
    m.curve.type = CURVE_FIXED;
    m.scalar = 50;  // value 5000
    m.flags = MUX_VOICE;
    s32 orig = 4000;
    // Values are compared in steps of 10 units, a tenth of a percent: 5005 / 10 and 5000 / 10 are
    // both 500, so the value counts as reached.
    raw[SOURCE_FIRST_CHANNEL + 2] = 5005;  // same tenth as 5000
    MIXER_ApplyMixer(&m, raw, &orig);
    ASSERT_EQ(num_audio, 1);
    EXPECT_EQ(audio_queue[0], 205);
    // Already there at the pass start: no new announcement.
    orig = 5000;
    // The destination is still 5005, so the value is still reached. Only the pass-start value
    // differs from the first call, which shows that the change of state triggers the message and
    // not the state itself.
    MIXER_ApplyMixer(&m, raw, &orig);
    EXPECT_EQ(num_audio, 1);
    // Not reached.
    orig = 4000;
    raw[SOURCE_FIRST_CHANNEL + 2] = 4500;
    MIXER_ApplyMixer(&m, raw, &orig);
    EXPECT_EQ(num_audio, 1);
    // From the screens (no orig) nothing is played.
    raw[SOURCE_FIRST_CHANNEL + 2] = 5000;
    MIXER_ApplyMixer(&m, raw, nullptr);
    EXPECT_EQ(num_audio, 1);
    EXPECT_EQ(dest(2), 5000);
}

// ---- Output steps -------------------------------------------------------

struct LimitCase {
    const char *what;
    s32 value;        // mixer result
    // Goes into the array of last outputs. The speed limit moves from this value toward the new
    // one.
    s32 previous;     // last output (slew)
    unsigned flags;   // LimitMask
    // The scales and end points are percentages. A servoscale_neg of 0 means that servoscale
    // serves both directions, and a speed of 0 means no speed limit.
    u8 servoscale, servoscale_neg, max, min, speed;
    bool reverse;
    // In tenths of a percent, so 15 adds 150 units, while safetyval below is in whole percent, so
    // 20 stands for 2000.
    s16 subtrim;
    bool safety_on;
    s16 safetyval;
    s32 expected;
};

// Speed 60 allows 500 units per pass and speed 1 allows 8, which is speed * 25 / 3 rounded down.
// The "safety" row traces the whole order: 20 % gives 2000, scale 50 makes it 1000, reverse makes
// it -1000 and subtrim 5 adds 50, giving -950. Speed 1 would have held that to -8, so safety must
// skip the slew. In "slew and end point together", 9800 + 500 = 10300 is cut to 10000 by the 100 %
// end point.
const LimitCase limit_cases[] = {
    {"defaults pass", 5000, 0, APPLY_ALL, 100, 0, 150, 150, 0, false, 0, false, 0, 5000},
    {"scale 50", -8000, 0, APPLY_ALL, 50, 0, 150, 150, 0, false, 0, false, 0, -4000},
    {"scale negative 25", -8000, 0, APPLY_ALL, 50, 25, 150, 150, 0, false, 0, false, 0, -2000},
    {"scale negative ignored for positive", 8000, 0, APPLY_ALL, 50, 25, 150, 150, 0, false, 0, false, 0, 4000},
    {"max 100", 12000, 0, APPLY_ALL, 100, 0, 100, 150, 0, false, 0, false, 0, 10000},
    {"min 80", -12000, 0, APPLY_ALL, 100, 0, 100, 80, 0, false, 0, false, 0, -8000},
    {"no limits", 12000, 0, APPLY_ALL & ~APPLY_LIMITS, 100, 0, 100, 150, 0, false, 0, false, 0, 12000},
    {"no limits clamps", 32767, 0, APPLY_ALL & ~APPLY_LIMITS, 200, 0, 100, 150, 0, false, 0, false, 0, 32767},
    {"speed 60 up", 10000, 0, APPLY_ALL, 100, 0, 150, 150, 60, false, 0, false, 0, 500},
    {"speed 60 down", -10000, 0, APPLY_ALL, 100, 0, 150, 150, 60, false, 0, false, 0, -500},
    {"speed 60 within rate", 300, 0, APPLY_ALL, 100, 0, 150, 150, 60, false, 0, false, 0, 300},
    {"speed 1", 10000, 2000, APPLY_ALL, 100, 0, 150, 150, 1, false, 0, false, 0, 2008},
    {"speed not selected", 10000, 0, APPLY_ALL & ~APPLY_SPEED, 100, 0, 150, 150, 60, false, 0, false, 0, 10000},
    {"reverse", 3000, 0, APPLY_ALL, 100, 0, 150, 150, 0, true, 0, false, 0, -3000},
    {"reverse not selected", 3000, 0, APPLY_LIMITS, 100, 0, 150, 150, 0, true, 0, false, 0, 3000},
    {"subtrim tenths", 3000, 0, APPLY_ALL, 100, 0, 150, 150, 0, false, 15, false, 0, 3150},
    // Scale, then reverse, then subtrim: 8000 * 50 % = 4000, -4000, +100.
    {"order scale reverse subtrim", 8000, 0, APPLY_ALL, 50, 0, 150, 150, 0, true, 10, false, 0, -3900},
    // Subtrim before slew: the rate holds the subtrimmed value too.
    {"subtrim before slew", 0, 0, APPLY_ALL, 100, 0, 150, 150, 60, false, 1000, false, 0, 500},
    {"slew and end point together", 20000, 9800, APPLY_ALL, 100, 0, 100, 150, 60, false, 0, false, 0, 10000},
    // Safety replaces the value before scale, reverse, subtrim; no slew.
    {"safety", 8000, 0, APPLY_ALL, 50, 0, 150, 150, 1, true, 5, true, 20, -950},
    {"safety not selected", 8000, 0, APPLY_ALL & ~APPLY_SAFETY, 100, 0, 150, 150, 0, false, 0, true, 20, 8000},
    {"safety switch off", 8000, 0, APPLY_ALL, 100, 0, 150, 150, 0, false, 0, false, 20, 8000},
};

TEST_F(MixerTest, OutputStepsTable)
{
    for (const LimitCase &c : limit_cases) {
        Limit limit;
        memset(&limit, 0, sizeof(limit));
        limit.servoscale = c.servoscale;
        limit.servoscale_neg = c.servoscale_neg;
        limit.max = c.max;
        limit.min = c.min;
        limit.speed = c.speed;
        limit.flags = c.reverse ? CH_REVERSE : 0;
        limit.subtrim = c.subtrim;
        // The safety switch is assigned in each row, and the source value decides whether it is
        // on. Rows without safety thus test a switch that is off, not a missing one.
        limit.safetysw = INP_HOLD1;
        limit.safetyval = c.safetyval;
        raw[INP_HOLD1] = c.safety_on ? 10000 : -10000;
        raw[SOURCE_FIRST_CHANNEL + 4] = c.value;
        // A fresh array per row, so the starting point of the slew comes from the row alone and
        // not from an earlier result.
        s32 values[NUM_OUT_CHANNELS] = {};
        values[4] = c.previous;
        EXPECT_EQ(MIXER_ApplyLimits(4, &limit, raw, values, (LimitMask)c.flags), c.expected) << c.what;
    }
}

// Trim 20 at step 1 is 200 units, and (8000 + 200) * 50 % = 4100. Adding the trim after the
// scaling would give 4200.
TEST_F(MixerTest, ChannelTrimAddsBeforeScaling)
{
    Model.trims[0].src = CH(1);
    Model.trims[0].step = 1;
    Model.trims[0].value[0] = 20;  // 2 %
    Model.limits[0].servoscale = 50;
    raw[SOURCE_FIRST_CHANNEL] = 8000;
    EXPECT_EQ(MIXER_GetChannel(0, APPLY_ALL), 4100);
    // A trim on a virtual channel adds to its value as read; no limits.
    Model.trims[1].src = VIRT(2);
    Model.trims[1].step = 20;
    Model.trims[1].value[0] = -3;
    raw[VIRT(2)] = 20000;
    // Channel indexes run on from the outputs into the virtual channels, so NUM_OUT_CHANNELS + 1
    // is the second virtual channel. Trim -3 at step 20 is worth -300, which gives 19700.
    EXPECT_EQ(MIXER_GetChannel(NUM_OUT_CHANNELS + 1, APPLY_ALL), 19700);
    EXPECT_EQ(MIXER_GetSourceVal(VIRT(2), APPLY_ALL), 19700);
    EXPECT_EQ(MIXER_GetChannel(NUM_CHANNELS, APPLY_ALL), 0) << "past the destinations";
}

TEST_F(MixerTest, TrimValues)
{
    struct {
        u8 step;
        s8 value;
        s32 expected;
    } cases[] = {
        {1, 20, 200}, {5, 20, 1000}, {9, -7, -630}, {10, 20, 2000}, {50, 20, 2000}, {190, -100, -10000},
        {TRIM_TOGGLE, 100, 10000},
    };
    // Below step 10 the trim is value * step * 10, so -7 at step 9 gives -630. From step 10 up to
    // 190 the step no longer matters and each count is worth 100: value 20 gives 2000 at both step
    // 10 and step 50. The toggle step also yields 100 per count.
    for (auto &c : cases) {
        Model.trims[2].step = c.step;
        Model.trims[2].value[0] = c.value;
        EXPECT_EQ(MIXER_GetTrimValue(2), c.expected) << "step " << (int)c.step;
    }
}

// The trim's switch names the first of three consecutive sources, and the first one that is on
// picks value[0], value[1] or value[2]. With none on, value[0] is used, so a trim has a value in
// any switch position.
TEST_F(MixerTest, TrimSwitchSelectsTheValue)
{
    Trim &t = Model.trims[0];
    t.sw = INP_SWA0;
    t.value[0] = 1;
    t.value[1] = 2;
    t.value[2] = 3;
    for (int i = INP_SWA0; i <= INP_SWA2; i++)
        raw[i] = -10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 1) << "none on";
    raw[INP_SWA1] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 2);
    raw[INP_SWA1] = -10000;
    raw[INP_SWA2] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 3);
    raw[INP_SWA0] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 1) << "first on wins";
    // The last PPM source: positions past the end of the sources are off.
    t.sw = SOURCE_FIRST_PPM + 7;
    raw[SOURCE_FIRST_PPM + 7] = -10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 1);
    raw[SOURCE_FIRST_PPM + 7] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 1);
    // One source lower, the second position falls on the last PPM source, which is still on from
    // the step above, so value[1] is picked. The third position is past the end.
    t.sw = SOURCE_FIRST_PPM + 6;
    EXPECT_EQ(*MIXER_GetTrim(0), 2);
    EXPECT_EQ(MIXER_GetTrim(NUM_TRIMS), nullptr);
}

// The trim slot stays the same throughout and only the stick mode changes. The slot names a
// physical stick, while the question is asked about a function, so the answer moves from elevator
// to throttle.
TEST_F(MixerTest, SourceHasTrimFollowsStickMode)
{
    Model.trims[0].src = INP_ELEVATOR;  // physical left vertical
    Transmitter.mode = MODE_1;
    EXPECT_TRUE(MIXER_SourceHasTrim(INP_ELEVATOR));
    EXPECT_FALSE(MIXER_SourceHasTrim(INP_THROTTLE));
    Transmitter.mode = MODE_2;
    EXPECT_FALSE(MIXER_SourceHasTrim(INP_ELEVATOR));
    EXPECT_TRUE(MIXER_SourceHasTrim(INP_THROTTLE));
}

// ---- Swash plate --------------------------------------------------------

struct SwashCase {
    // One row sets the three virtual channels and expects all three cyclic outputs.
    const char *what;
    u8 type;
    u8 invert;
    u8 mix;
    // Aileron, elevator and collective, read from virtual channels 1, 2 and 3.
    s32 a, e, c;
    s32 out[3];
};

// With a, e, c for the three axes after mix and inversion, 120 gives c - e, c + e/2 + a, c + e/2 -
// a. 120X gives c - a, c + a/2 + e, c + a/2 - e. 140 gives c - e, c + e + a, c + e - a, and 90
// gives c - e, c + a, c - a. Elevator is the odd 2001 to expose rounding: e/2 is 1000, and -1000
// when inverted. At mix 60 each axis is scaled before the sum: 2001 becomes 1200, so the first
// output is 1800 - 1200 = 600. SWASH_TYPE_NONE ignores both mix and inversion.
const SwashCase swash_cases[] = {
    {"none passes virtual channels", SWASH_TYPE_NONE, 7, 60, 1000, 2001, 3000, {1000, 2001, 3000}},
    {"120 collective only", SWASH_TYPE_120, 0, 100, 0, 0, 5000, {5000, 5000, 5000}},
    {"120", SWASH_TYPE_120, 0, 100, 1000, 2001, 3000, {999, 5000, 3000}},
    {"120X", SWASH_TYPE_120X, 0, 100, 1000, 2001, 3000, {2000, 5501, 1499}},
    {"140", SWASH_TYPE_140, 0, 100, 1000, 2001, 3000, {999, 6001, 4001}},
    {"90", SWASH_TYPE_90, 0, 100, 1000, 2001, 3000, {999, 4000, 2000}},
    {"120 mix 60", SWASH_TYPE_120, 0, 60, 1000, 2001, 3000, {600, 3000, 1800}},
    {"120 invert elevator (e/2 toward zero)", SWASH_TYPE_120, 1, 100, 1000, 2001, 3000, {5001, 3000, 1000}},
    {"120 invert aileron", SWASH_TYPE_120, 2, 100, 1000, 2001, 3000, {999, 3000, 5000}},
    {"120 invert collective", SWASH_TYPE_120, 4, 100, 1000, 2001, 3000, {-5001, -1000, -3000}},
    {"120X a/2 toward zero", SWASH_TYPE_120X, 0, 100, -1001, 0, 0, {1001, -500, -500}},
};

TEST_F(MixerTest, SwashTypes)
{
    for (const SwashCase &c : swash_cases) {
        Model.swash_type = c.type;
        Model.swash_invert = c.invert;
        Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = c.mix;
        raw[VIRT(1)] = c.a;
        raw[VIRT(2)] = c.e;
        raw[VIRT(3)] = c.c;
        // Cyclic outputs are numbered from 1, while the expected values are indexed from 0.
        for (unsigned k = 0; k < 3; k++)
            EXPECT_EQ(MIXER_CreateCyclicOutput(raw, k + 1), c.out[k]) << c.what << " cyc" << k + 1;
    }
}

// Three different percentages reveal swapped indexes. Aileron becomes 4000 * 50 % = 2000, elevator
// stays 1000 and collective becomes 5000 * 20 % = 1000.
TEST_F(MixerTest, SwashMixAmountsArePerAxis)
{
    Model.swash_type = SWASH_TYPE_90;
    Model.swashmix[0] = 50;   // aileron
    Model.swashmix[1] = 100;  // elevator
    Model.swashmix[2] = 20;   // collective
    raw[VIRT(1)] = 4000;
    raw[VIRT(2)] = 1000;
    raw[VIRT(3)] = 5000;
    EXPECT_EQ(MIXER_CreateCyclicOutput(raw, 1), 1000 - 1000);
    EXPECT_EQ(MIXER_CreateCyclicOutput(raw, 2), 1000 + 2000);
    EXPECT_EQ(MIXER_CreateCyclicOutput(raw, 3), 1000 - 2000);
}

// ---- Whole passes -------------------------------------------------------

TEST_F(MixerTest, PassReadsSticksThroughStickMode)
{
    mixer(0, INP_ELEVATOR, 0);
    mixer(1, INP_THROTTLE, 1);
    gui.elevator = 0;   // physical input 2: -10000
    gui.throttle = 10;  // physical input 3: +10000
    Transmitter.mode = MODE_1;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -10000);
    EXPECT_EQ(Channels[1], 10000);
    Transmitter.mode = MODE_2;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 10000);
    EXPECT_EQ(Channels[1], -10000);
    // The mode is applied when the raw inputs are stored, so mixers and other readers of
    // INP_ELEVATOR see the function and not the physical stick.
    EXPECT_EQ(raw[INP_ELEVATOR], 10000);
}

TEST_F(MixerTest, PassAppliesCyclicTemplatesWithClamp)
{
    // With a = 0, e = 20000 and c = 30000, type 140 gives c - e = 10000 for the first output and c
    // + e = 50000 for the other two, enough to reach the clamp.
    Model.swash_type = SWASH_TYPE_140;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 100;
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    // Virtual channels 1..3 hold their values (no mixers write them).
    raw[VIRT(1)] = 0;
    raw[VIRT(2)] = 20000;
    raw[VIRT(3)] = 30000;
    MIXER_CalcChannels();
    EXPECT_EQ(raw[CH(1)], 10000);
    EXPECT_EQ(raw[CH(2)], 32767) << "cyclic output is clamped like every write";
    EXPECT_EQ(raw[CH(3)], 32767);
    EXPECT_EQ(Channels[0], 10000);
    EXPECT_EQ(Channels[1], 15000) << "then limited to max 150 %";
}

TEST_F(MixerTest, PassSpeedLimitsEveryPass)
{
    mixer(0, INP_AILERON, 0);
    Model.limits[0].speed = 60;
    gui.aileron = 10;
    // The slew starts from the output of the previous pass, beginning at 0 after the init. At 500
    // units per pass the stick's 10000 would take 20 passes, so none of these four gets there.
    for (int pass = 1; pass <= 4; pass++) {
        MIXER_CalcChannels();
        EXPECT_EQ(Channels[0], 500 * pass);
    }
}

TEST_F(MixerTest, TrainerReplacingInputs)
{
    // The PPM mode sits in the top two bits and the number of PPM channels in the bits below.
    Model.num_ppmin = (PPM_IN_TRAIN2 << 6) | 4;
    Model.train_sw = INP_HOLD1;
    // The index is the PPM channel and the entry is the input it replaces, so PPM2 takes over the
    // aileron.
    Model.ppm_map[1] = INP_AILERON;
    mixer(0, INP_AILERON, 0);
    gui.aileron = 8;    // 6000
    gui.rud_dr = 1;     // HOLD1 on
    ppmChannels[1] = -2500;
    ppmSync = 1;
    MIXER_CalcChannels();  // the trainer switch is read from the handset, in this pass
    EXPECT_EQ(Channels[0], -2500);
    ppmSync = 0;          // no frame: the input keeps its last value
    ppmChannels[1] = 7000;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -2500);
    gui.rud_dr = 0;       // trainer off
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 6000);
}

// The trainer switch among the inputs the trainer replaces, and no PPM
// frames: the replaced (frozen) reading must not hold the trainer on.
TEST_F(MixerTest, TrainerSwitchAmongReplacedInputsStillSwitchesOff)
{
    Model.num_ppmin = (PPM_IN_TRAIN2 << 6) | 4;
    Model.train_sw = INP_HOLD1;
    Model.ppm_map[0] = INP_HOLD1;  // PPM1 would replace the trainer switch itself
    Model.ppm_map[1] = INP_AILERON;
    mixer(0, INP_AILERON, 0);
    gui.aileron = 8;  // 6000
    gui.rud_dr = 1;   // HOLD1 on
    // In the first pass this writes 10000 over HOLD1. With no later frame that value stays in
    // place, so a switch read after the replacement would remain on although the handset's switch
    // is off. The expected 6000 proves that the handset's own reading decides.
    ppmChannels[0] = 10000;
    ppmChannels[1] = -2500;
    ppmSync = 1;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], -2500);
    ppmSync = 0;      // the pupil's transmitter goes silent
    gui.rud_dr = 0;   // and the instructor takes over
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 6000);
}

TEST_F(MixerTest, TrainerReplacingChannels)
{
    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 4;
    Model.train_sw = INP_HOLD1;
    // In this mode an entry counts output channels from 0, whereas in the input mode it is a
    // source number.
    Model.ppm_map[0] = 2;  // PPM1 replaces output channel 3
    mixer(0, INP_AILERON, 2);
    gui.aileron = 8;
    gui.rud_dr = 1;
    ppmChannels[0] = 1234;
    ppmSync = 1;
    // Two passes run before the check, so the test does not demand that the trainer act on outputs
    // in the very pass that sees the switch. Switching off below is given the same allowance.
    MIXER_CalcChannels();
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 1234);
    // Reading the channel directly has to give the trainer's value as well, not the mixer result
    // that it hides.
    EXPECT_EQ(MIXER_GetChannel(2, APPLY_ALL), 1234);
    ppmSync = 0;  // no frame: the channel freezes at its last output
    ppmChannels[0] = -5000;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 1234);
    gui.rud_dr = 0;
    MIXER_CalcChannels();
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 6000);
}

TEST_F(MixerTest, PpmInputsAsSources)
{
    // The count of 2 limits the copy to PPM1 and PPM2. The third PPM value is set below only to
    // show that it does not arrive.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 2;
    mixer(0, SOURCE_FIRST_PPM + 1, 0);
    ppmChannels[0] = 1000;
    ppmChannels[1] = 2000;
    ppmChannels[2] = 3000;
    ppmSync = 1;
    MIXER_CalcChannels();
    EXPECT_EQ(raw[SOURCE_FIRST_PPM], 1000);
    EXPECT_EQ(Channels[0], 2000);
    EXPECT_EQ(raw[SOURCE_FIRST_PPM + 2], 0) << "only the configured count";
    ppmSync = 0;
    ppmChannels[1] = -2000;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 2000) << "without sync the sources keep their values";
}

TEST_F(MixerTest, InitClearsEverything)
{
    mixer(0, INP_AILERON, 0);
    gui.aileron = 10;
    MIXER_CalcChannels();
    // Shows that there is something to clear; otherwise the zeros below would prove nothing.
    ASSERT_EQ(Channels[0], 10000);
    MIXER_Init();
    EXPECT_EQ(Channels[0], 0);
    // The upper bound is inclusive because source numbers start at 1 and the array also holds the
    // unused element 0.
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        EXPECT_EQ(raw[i], 0) << i;
}

// Without mixers the full aileron stick reaches no channel. Ch2 gets only its trim, 50 * 1 * 10 =
// 500. Ch4 gets -200 * 10 = -2000 even though it is reversed, because subtrim is added after the
// reversal.
TEST_F(MixerTest, ClearedModelOutputsOnlyTrimsAndLimits)
{
    gui.aileron = 10;
    Model.trims[0].src = CH(2);
    Model.trims[0].value[0] = 50;  // step 1: 5 %
    Model.limits[3].subtrim = -200;
    Model.limits[3].flags = CH_REVERSE;
    MIXER_CalcChannels();
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        s32 expected = ch == 1 ? 500 : ch == 3 ? -2000 : 0;
        EXPECT_EQ(Channels[ch], expected) << "ch " << ch;
    }
}

// ---- The pass against the plain steps -----------------------------------
// MIXER_CalcChannels keeps a plan of the mixer list and each slot's last
// value from pass to pass. Whatever the model and however it changes
// between passes, every pass must give exactly what the plain steps give
// from the same state: raw inputs, each mixer in list order with
// MIXER_ApplyMixer (curves through CURVE_Evaluate, trims read live), the
// cyclic outputs, then MIXER_GetChannel for every output.
namespace pass_check {

// The fixed seed makes a failing model come up again on the next run. Both random tests draw from
// this one generator, so the second test sees other models when it runs alone.
std::mt19937 rng(777);
// Both bounds are included, so picking an array index needs the size minus 1.
int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// True once in the given number of calls on average; each call uses up a random number, so adding
// one shifts everything drawn after it.
bool chance(int in) { return pick(1, in) == 1; }

u8 any_source()
{
    // One time in 20 any 7-bit number is drawn, including 0, which ends the mixer list, and
    // numbers past the last source. The inversion bit is added separately below.
    int n = chance(20) ? pick(0, 127) : pick(1, NUM_SOURCES);
    return (u8)(n | (chance(4) ? SOURCE_INVERTED : 0));
}

void random_curve(Curve &c)
{
    c.type = (unsigned)pick(0, 16) | (chance(2) ? CURVE_SMOOTHING : 0);
    for (int i = 0; i < MAX_CURVE_POINTS; i++)
        c.points[i] = (s8)(chance(8) ? pick(-128, 127) : pick(-100, 100));
}

void random_mixer(Mixer &m)
{
    random_curve(m.curve);
    m.src = any_source();
    // One mixer in 30 gets a destination past the channels, which a pass has to skip without
    // ending the list.
    m.dest = (u8)(chance(30) ? pick(NUM_CHANNELS, 40) : pick(0, NUM_CHANNELS - 1));
    m.sw = chance(3) ? 0 : any_source();
    m.scalar = (s8)pick(-128, 127);
    m.offset = (s8)pick(-128, 127);
    // Beep and voice mixers play tunes: rare, they are slow in a test.
    int mux = chance(40) ? pick(MUX_BEEP, MUX_VOICE) : pick(0, 15);
    // A second filter: nine in ten of the beep and voice mixers drawn so far turn into add mixers.
    if (mux == MUX_BEEP || mux == MUX_VOICE)
        mux = chance(10) ? mux : MUX_ADD;
    m.flags = (u8)(mux | (chance(2) ? MIXER_APPLY_TRIM : 0));
}

void random_model()
{
    MODEL_SetDefaults();
    // May equal NUM_MIXERS; then no end marker is placed here and the list can run through all
    // slots.
    int used = pick(0, NUM_MIXERS);
    for (int i = 0; i < NUM_MIXERS; i++) {
        // Slots behind the end marker are filled too, so a pass that read past the end would give
        // different channels.
        random_mixer(Model.mixers[i]);
        if (i == used)
            Model.mixers[i].src = chance(2) ? 0 : SOURCE_INVERTED;  // the end of the list
    }
    for (auto &t : Model.trims) {
        t.src = chance(4) ? 0 : (u8)pick(1, chance(10) ? 127 : NUM_SOURCES);
        // Switches on inputs, and sometimes on channels that change while
        // the list runs.
        t.sw = chance(3) ? 0 : (u8)(chance(4) ? pick(13, 40) : pick(1, NUM_SOURCES + 5));
        t.step = (u8)pick(0, 12);
        for (auto &v : t.value)
            v = (s8)pick(-100, 100);
    }
    for (auto &l : Model.limits) {
        l.flags = chance(2) ? CH_REVERSE : 0;
        l.safetysw = chance(3) ? 0 : any_source();
        l.safetyval = (s16)pick(-150, 150);
        l.max = (u8)pick(0, 150);
        l.min = (u8)pick(0, 150);
        l.servoscale = (u8)pick(0, 150);
        l.servoscale_neg = chance(2) ? 0 : (u8)pick(0, 150);
        l.speed = chance(2) ? 0 : (u8)pick(0, 255);
        l.subtrim = (s16)pick(-500, 500);
    }
    for (auto &t : Model.templates)
        t = (u8)pick(0, MIXERTEMPLATE_CYC3);
    Model.swash_type = (u8)pick(0, SWASH_TYPE_LAST);
    Model.swash_invert = (u8)pick(0, 7);
    for (auto &s : Model.swashmix)
        s = (u8)pick(0, 120);
    // The shift binds tighter than the OR, so this packs a mode of 0 to 3 above a channel count of
    // 0 to 10. Half of the models get mode 0.
    Model.num_ppmin = (u8)((chance(2) ? 0 : pick(1, 3)) << 6 | pick(0, 10));
    Model.train_sw = chance(3) ? 0 : any_source();
    for (auto &m : Model.ppm_map)
        m = (s8)pick(-1, 20);
    Transmitter.mode = (u8)pick(MODE_1, MODE_4);
}

// Moves the front panel: sticks, switches, PPM frames (some passes keep
// them, so that slots reuse their last values).
void random_inputs()
{
    if (chance(2))
        return;
    gui.aileron = pick(0, 10);
    gui.elevator = pick(0, 10);
    if (chance(2)) {
        gui.throttle = pick(0, 10);
        gui.rudder = pick(0, 10);
    }
    gui.rud_dr = pick(0, 5);
    gui.gear = pick(0, 5);
    gui.ele_dr = pick(0, 5);
    gui.ail_dr = pick(0, 5);
    for (int j = 0; j < NUM_PPM_INPUTS; j++)
        ppmChannels[j] = pick(-15000, 15000);
    ppmSync = chance(3) ? 0 : 1;
}

// An edit made between passes, as a screen or a file load makes it.
void random_edit()
{
    // The slot may lie behind the end of the list. Such an edit must change nothing until another
    // edit makes that slot part of the list again.
    Mixer &m = Model.mixers[pick(0, NUM_MIXERS - 1)];
    switch (pick(0, 7)) {
    case 0: m.curve.points[pick(0, MAX_CURVE_POINTS - 1)] = (s8)pick(-100, 100); break;
    case 1: m.curve.type ^= CURVE_SMOOTHING; break;
    case 2: m.scalar = (s8)pick(-128, 127); break;
    case 3: m.src = any_source(); break;  // may end or lengthen the list
    case 4: std::swap(m, Model.mixers[pick(0, NUM_MIXERS - 1)]); break;
    case 5: Model.trims[pick(0, NUM_TRIMS - 1)].src = (u8)pick(0, NUM_SOURCES); break;
    case 6: Transmitter.mode = (u8)pick(MODE_1, MODE_4); break;
    default: random_mixer(m); break;
    }
}

// The visible state that one pass hands to the next: sources with the channels among them, and the
// last outputs, from which speed-limited channels continue.
struct State {
    s32 raw[NUM_SOURCES + 1];
    s32 channels[NUM_OUT_CHANNELS];
};

// Copies element by element because the source array is volatile, which rules out a plain memcpy.
State save()
{
    State st;
    volatile s32 *r = MIXER_GetInputs();
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        st.raw[i] = r[i];
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
        st.channels[c] = Channels[c];
    return st;
}

// Puts back the sources and outputs only. Whatever MIXER_CalcChannels keeps for itself is left
// alone, so a stale plan or slot value can still show up as a difference.
void restore(const State &st)
{
    volatile s32 *r = MIXER_GetInputs();
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        r[i] = st.raw[i];
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
        Channels[c] = st.channels[c];
}

// The reference that MIXER_CalcChannels is measured against. It must use only the single-step
// functions and keep nothing between calls, or both sides could share the same error.
void plain_pass()
{
    MIXER_UpdateRawInputs();
    volatile s32 *r = MIXER_GetInputs();
    // Taken after the inputs are read but before the first mixer writes, since delay and voice
    // mixers compare with the value at the start of the pass.
    s32 orig[NUM_CHANNELS];
    for (unsigned d = 0; d < NUM_CHANNELS; d++)
        orig[d] = r[SOURCE_FIRST_CHANNEL + d];
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        Mixer &m = Model.mixers[i];
        if ((m.src & SOURCE_NUMBER_MASK) == 0)
            break;
        // A destination past the channels gets a null pointer, because indexing orig with it would
        // read beyond the array.
        MIXER_ApplyMixer(&m, r, m.dest < NUM_CHANNELS ? &orig[m.dest] : nullptr);
    }
    // Runs after all mixers, as the cyclic outputs read the virtual channels those mixers may have
    // set, and before the outputs are worked out from the channels.
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        unsigned t = Model.templates[ch];
        // Subtracting 3 turns the template into the cyclic number 1 to 3, which holds only while
        // MIXERTEMPLATE_CYC1 is 4 and the three values are consecutive.
        if (t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3)
            r[SOURCE_FIRST_CHANNEL + ch] = std::clamp(MIXER_CreateCyclicOutput(r, t - 3), -32768, 32767);
    }
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = MIXER_GetChannel(ch, APPLY_ALL);
}

// An edit of what a pass reads besides the mixers.
void random_setting_edit()
{
    // None of these edits touches a mixer slot, so a pass that watched only the mixer list for
    // changes would miss them.
    switch (pick(0, 6)) {
    case 0: Model.limits[pick(0, NUM_OUT_CHANNELS - 1)].max = (u8)pick(0, 150); break;
    case 1: Model.limits[pick(0, NUM_OUT_CHANNELS - 1)].subtrim = (s16)pick(-500, 500); break;
    case 2: Model.trims[pick(0, NUM_TRIMS - 1)].value[pick(0, 2)] = (s8)pick(-100, 100); break;
    case 3: Model.templates[pick(0, NUM_OUT_CHANNELS - 1)] = (u8)pick(0, MIXERTEMPLATE_CYC3); break;
    case 4: Model.swashmix[pick(0, 2)] = (u8)pick(0, 120); break;
    case 5: ppmChannels[pick(0, NUM_PPM_INPUTS - 1)] = pick(-15000, 15000); break;
    default: Transmitter.mode = (u8)pick(MODE_1, MODE_4); break;
    }
}

}  // namespace pass_check

TEST_F(MixerTest, PassAgreesWithThePlainSteps)
{
    using namespace pass_check;
    setenv("RUZU7Z_MP3_OUTPUT", "none", 1);
    for (int model = 0; model < 150; model++) {
        random_model();
        // Clears sources and outputs left by the previous model, so each model starts from zeros.
        MIXER_Init();
        for (int pass = 0; pass < 60; pass++) {
            random_inputs();
            if (chance(6))
                random_edit();
            // Inputs and edits go into gui, the PPM values, Model and Transmitter, which the
            // snapshot does not hold. Both passes therefore see the same settings and start from
            // the same sources and outputs.
            State before = save();
            plain_pass();
            State want = save();
            // The plain pass has already moved slewed and delayed channels on by one step. Without
            // this the second pass would take a further step and the two could not agree.
            restore(before);
            MIXER_CalcChannels();
            // After the comparison succeeds, this state is also where the next pass starts. The
            // asserts leave the test at the first mismatch, because later passes would only repeat
            // its effects.
            State got = save();
            for (unsigned i = 0; i <= NUM_SOURCES; i++)
                ASSERT_EQ(got.raw[i], want.raw[i]) << "model " << model << " pass " << pass << " source " << i;
            for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
                ASSERT_EQ(got.channels[c], want.channels[c]) << "model " << model << " pass " << pass << " ch " << c;
        }
    }
}

// A model at rest settles, and a pass that would give its state again is
// not worked out. Whatever is edited then (a mixer, a limit, a trim, the
// stick mode, a PPM value, a switch) must still show in the next pass.
TEST_F(MixerTest, PassAtRestSeesEveryEdit)
{
    using namespace pass_check;
    setenv("RUZU7Z_MP3_OUTPUT", "none", 1);
    // The counter keeps running from earlier tests, so only the difference at the end belongs to
    // this one.
    u32 reused = MIXER_PassesReused();
    for (int model = 0; model < 60; model++) {
        random_model();
        // Fewer feedback loops, so that more models come to rest.
        for (auto &m : Model.mixers)
            if ((m.src & SOURCE_NUMBER_MASK) >= SOURCE_FIRST_CHANNEL && chance(2))
                m.src = (u8)pick(1, NUM_INPUTS);
        MIXER_Init();
        // Called once per model and not per pass, so that the inputs hold still and the model can
        // settle. The call may also leave the inputs as the previous model had them.
        random_inputs();
        for (int pass = 0; pass < 120; pass++) {
            // Edits come at passes 29, 59, 89 and 119, each after 29 passes without a change. The
            // mixer list, the other settings and the switch position each have a one in three
            // chance.
            if (pass % 30 == 29) {
                if (chance(3))
                    random_edit();
                else if (chance(2))
                    random_setting_edit();
                else
                    gui.rud_dr = (gui.rud_dr + 1) % 6;
            }
            // The comparison also runs in the pass of the edit itself, so an edit noticed one pass
            // late fails.
            State before = save();
            plain_pass();
            State want = save();
            restore(before);
            MIXER_CalcChannels();
            State got = save();
            for (unsigned i = 0; i <= NUM_SOURCES; i++)
                ASSERT_EQ(got.raw[i], want.raw[i]) << "model " << model << " pass " << pass << " source " << i;
            for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
                ASSERT_EQ(got.channels[c], want.channels[c]) << "model " << model << " pass " << pass << " ch " << c;
        }
    }
    // Guards the test itself: if no pass were ever reused, the comparisons above would still hold
    // but say nothing about reuse. The bound of 1000 is out of 60 * 120 = 7200 passes.
    EXPECT_GT(MIXER_PassesReused() - reused, 1000u) << "the models never came to rest";
}

// ---- Source reads -------------------------------------------------------

TEST_F(MixerTest, SourceReads)
{
    raw[INP_HOLD0] = 10000;
    raw[INP_HOLD1] = -10000;
    raw[INP_AILERON] = -9500;
    raw[INP_ELEVATOR] = -8500;
    // Source 0 means "no switch" here and counts as on, so a mixer without a switch runs.
    // MIXER_SourceAsBoolean below answers false for the same number.
    EXPECT_TRUE(switch_is_on(0, raw));
    EXPECT_TRUE(switch_is_on(INP_HOLD0, raw));
    EXPECT_FALSE(switch_is_on(INP_HOLD1, raw));
    EXPECT_TRUE(switch_is_on(INP_HOLD1 | SOURCE_INVERTED, raw));
    EXPECT_FALSE(switch_is_on(INP_NONE | SOURCE_INVERTED, raw));
    EXPECT_FALSE(MIXER_SourceAsBoolean(0));
    EXPECT_FALSE(MIXER_SourceAsBoolean(INP_AILERON)) << "-95 % is off";
    EXPECT_TRUE(MIXER_SourceAsBoolean(INP_ELEVATOR)) << "-85 % is on";
    EXPECT_TRUE(MIXER_SourceAsBoolean(INP_AILERON | SOURCE_INVERTED));
    // Channels read as booleans after the safety step only.
    Model.limits[0].servoscale = 10;
    // Scaling by 10 % would turn -9500 into -950, which is above the threshold and would read as
    // on. The false result shows that the boolean read does not scale.
    raw[CH(1)] = -9500;
    EXPECT_FALSE(MIXER_SourceAsBoolean(CH(1)));
    EXPECT_EQ(MIXER_GetSourceVal(CH(1), APPLY_ALL), -950);
    EXPECT_EQ(MIXER_GetSourceVal(INP_HOLD0, APPLY_ALL), 10000);
}

TEST_F(MixerTest, CachedInputs)
{
    s32 cache[NUM_INPUTS + 1] = {};
    raw[INP_AILERON] = 50;
    raw[INP_SWB2] = 10000;
    // Returns true if at least one input has moved from its cached value by more than the
    // threshold. Only such inputs are copied: SWB2 is taken over, while the aileron's 50 leaves
    // its cache entry at 0.
    EXPECT_TRUE(MIXER_GetCachedInputs(cache, 100));
    EXPECT_EQ(cache[INP_AILERON], 0) << "within the threshold";
    EXPECT_EQ(cache[INP_SWB2], 10000);
    // SWB2 now matches its cache entry, and the aileron is still only 50 away, so nothing is
    // reported.
    EXPECT_FALSE(MIXER_GetCachedInputs(cache, 100));
    // The distance from the cached 0 is 101, just above the threshold, and its sign does not
    // matter.
    raw[INP_AILERON] = -101;
    EXPECT_TRUE(MIXER_GetCachedInputs(cache, 100));
    EXPECT_EQ(cache[INP_AILERON], -101);
}

}  // namespace
