// Source names in all four forms, switch grouping with absent positions,
// aliases, stick mode, the source steppers and the input-change detector.
#include <gtest/gtest.h>

#include <vector>

#include "common.h"
#include "emu.h"
#include "extended_audio.h"
#include "gui/gui.h"
#include "inputs.h"
#include "test_support.h"

namespace {

// Checks the input layer: how a source number becomes a name, a switch position, the next source
// in a menu, or a reported movement. A source is a small number (sticks 1 to 4, switches 5 to 14,
// then channels, virtual channels and PPM inputs) with bit 0x80 for inversion, and bit n of
// Transmitter.ignore_src marks source n as absent. The naming and stepping tests call the
// functions directly on a freshly reset firmware. The change-detector tests build on that fixture:
// they set the emulated sticks and switches in gui, run one detection pass at a time and look at
// what reached the callback of the selected GUI object.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { TEST_ResetFirmware(); }
};

// One source and its four expected names. The real forms ignore a virtual channel's given name (27
// is Virt1, not Pitch); the abbreviated forms drop a switch's position digit (5 is HOLD, not
// HOLD0) but keep the number of a channel.
struct NameCase {
    unsigned src;
    const char *full, *real, *abbrev, *abbrev_real;
};

TEST_F(InputTest, SourceNames)
{
    // Virtual channels start at source 27, so virtname[0] names source 27 and virtname[9] names
    // source 36. Source 28 has no name set and falls back to Virt2 in all four forms.
    strcpy(Model.virtname[0], "Pitch");
    // All ten bytes are used, so the name has to be read with a length limit; reading on to a NUL
    // would run past the field.
    memcpy(Model.virtname[9], "ABCDEFGHIJ", 10);  // no terminator in the record
    const NameCase cases[] = {
        {0, "None", "None", "None", "None"},
        {0x80, "None", "None", "None", "None"},
        {1, "AIL", "AIL", "AIL", "AIL"},
        {0x84, "!RUD", "!RUD", "!RUD", "!RUD"},
        {5, "HOLD0", "HOLD0", "HOLD", "HOLD"},
        {0x85, "!HOLD0", "!HOLD0", "!HOLD", "!HOLD"},
        {8, "FMODE1", "FMODE1", "FMODE", "FMODE"},
        {0x8b, "!SW A2", "!SW A2", "!SW A", "!SW A"},
        {14, "SW B2", "SW B2", "SW B", "SW B"},
        {15, "Ch1", "Ch1", "Ch1", "Ch1"},
        {0x80 | 26, "!Ch12", "!Ch12", "!Ch12", "!Ch12"},
        {27, "Pitch", "Virt1", "Pitch", "Virt1"},
        {0x80 | 27, "!Pitch", "!Virt1", "!Pitch", "!Virt1"},
        {28, "Virt2", "Virt2", "Virt2", "Virt2"},
        {36, "ABCDEFGHIJ", "Virt10", "ABCDEFGHIJ", "Virt10"},
        {37, "PPM1", "PPM1", "PPM1", "PPM1"},
        {44, "PPM8", "PPM8", "PPM8", "PPM8"},
    };
    char buf[32];
    for (const NameCase &c : cases) {
        EXPECT_STREQ(INPUT_SourceName(buf, c.src), c.full) << c.src;
        EXPECT_STREQ(INPUT_SourceNameReal(buf, c.src), c.real) << c.src;
        EXPECT_STREQ(INPUT_SourceNameAbbrevSwitch(buf, c.src), c.abbrev) << c.src;
        EXPECT_STREQ(INPUT_SourceNameAbbrevSwitchReal(buf, c.src), c.abbrev_real) << c.src;
    }
    // The caller's own buffer comes back, which is what lets the calls above be used directly as
    // string arguments.
    EXPECT_EQ(INPUT_SourceName(buf, 3), buf);
}

TEST_F(InputTest, SwitchGrouping)
{
    // Sources that are not switches give position -1, count 0 and themselves as first switch. The
    // inversion bit does not disturb the position but is kept in the first switch: 0x80 | 13 gives
    // position 1 and 0x80 | 12.
    struct {
        u32 ignore;
        unsigned src;
        int pos, count, first;
    } cases[] = {
        {0, INP_AILERON, -1, 0, INP_AILERON},
        {0, INP_HOLD1, 1, 2, INP_HOLD0},
        {0, INP_FMOD0, 0, 2, INP_FMOD0},
        {0, INP_SWA2, 2, 3, INP_SWA0},
        {0, INP_SWB1, 1, 3, INP_SWB0},
        {0, 0x80 | INP_SWB1, 1, 3, 0x80 | INP_SWB0},
        {0x4800, INP_SWA0, 0, 2, INP_SWA0},  // "2x2": inputs 11 and 14 absent
        {0x4800, INP_SWB0, 0, 2, INP_SWB0},
        // Counting starts at the given position: from position 1 the absent
        // third position is reached before any skipping, so it counts.
        {0x4800, INP_SWB1, 1, 3, INP_SWB0},
        {0x7000, INP_SWA1, 1, 3, INP_SWA0},  // "3x1": inputs 12..14 absent
        {0, 15, -1, 0, 15},
        {0, 40, -1, 0, 40},
    };
    for (auto &c : cases) {
        // Set for each case because the count depends on it. In these cases position and first
        // switch do not: with 0x4800, SW B1 is still position 1 of the switch starting at SW B0.
        Transmitter.ignore_src = c.ignore;
        EXPECT_EQ(INPUT_SwitchPos(c.src), c.pos) << c.src;
        EXPECT_EQ(INPUT_NumSwitchPos(c.src), c.count) << c.src << " ignore " << c.ignore;
        EXPECT_EQ(INPUT_GetFirstSwitch((int)c.src), c.first) << c.src;
    }
}

TEST_F(InputTest, SelectSourceSkipsAbsentInputs)
{
    // Only source 11 is absent, so a step up from 10 lands on 12 and a step down from 12 lands on
    // 10.
    Transmitter.ignore_src = 1u << INP_SWA2;
    u8 changed = 0;
    EXPECT_EQ(INPUT_SelectSource(INP_SWA1, 1, &changed), INP_SWB0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(INPUT_SelectSource(INP_SWB0, -1, &changed), INP_SWA1);
    EXPECT_EQ(INPUT_SelectSource(0x80 | INP_SWA1, 1, nullptr), 0x80 | INP_SWB0) << "inversion kept";
    // 44 is the last source and 0 the first: a step beyond either end stays put and clears the
    // changed flag instead of wrapping round.
    EXPECT_EQ(INPUT_SelectSource(44, 1, &changed), 44);
    EXPECT_FALSE(changed);
    EXPECT_EQ(INPUT_SelectSource(0, -1, &changed), 0);
    // Without the extra switches, stepping up from FMODE1 reaches Ch1.
    Transmitter.ignore_src = 0x7e00;
    // 0x7e00 covers bits 9 to 14, both three-position switches, so 8 and 15 become neighbours in
    // both directions.
    EXPECT_EQ(INPUT_SelectSource(INP_FMOD1, 1, nullptr), 15);
    EXPECT_EQ(INPUT_SelectSource(15, -1, nullptr), INP_FMOD1);
    // Direction 0 on an absent source moves down.
    EXPECT_EQ(INPUT_SelectSource(INP_SWB0, 0, nullptr), INP_FMOD1);
}

// Here a switch counts as one entry, represented by its first position. Stepping up from HOLD0 (5)
// gives FMODE0 (7), not HOLD1 (6), and stepping down from Ch1 (15) gives SW B0 (12), not SW B2
// (14).
TEST_F(InputTest, SelectAbbrevSourceStepsWholeSwitches)
{
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_HOLD0, 1), INP_FMOD0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_FMOD0, -1), INP_HOLD0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_FMOD0, 1), INP_SWA0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_SWA0, 1), INP_SWB0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_SWB0, 1), 15);
    EXPECT_EQ(INPUT_SelectAbbrevSource(15, -1), INP_SWB0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_RUDDER, 1), INP_HOLD0);
    Transmitter.ignore_src = 0x7e00;
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_FMOD0, 1), 15);
    EXPECT_EQ(INPUT_SelectAbbrevSource(15, -1), INP_FMOD0);
    // With only the third positions absent both switches remain in the list, and the step still
    // goes from first position to first position, 9 to 12 to 15.
    Transmitter.ignore_src = 0x4800;
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_SWA0, 1), INP_SWB0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_SWB0, 1), 15);
    // A whole-switch move from an inner position.
    EXPECT_EQ(INPUT_GetAbbrevSource(INP_FMOD0, INP_SWA1, 1), INP_SWB0);
    // The arguments are the old source, the proposed one and the direction. Going down from 12 to
    // a proposed 11 falls inside SW A and is moved to its first position, 9; going up, a proposed
    // 10 moves on to 12.
    EXPECT_EQ(INPUT_GetAbbrevSource(INP_SWB0, INP_SWA2, -1), INP_SWA0);
    // An unchanged source and a proposed 0 (None) are passed through without any switch grouping.
    EXPECT_EQ(INPUT_GetAbbrevSource(3, 3, 1), 3);
    EXPECT_EQ(INPUT_GetAbbrevSource(3, 0, 1), 0);
}

// Unlike the steppers, this takes the new source itself. The 0x80 bit comes from the old value, so
// 0x83 with new source 7 becomes 0x87, and choosing the same source again reports no change.
TEST_F(InputTest, SelectInputKeepsInversion)
{
    u8 changed = 9;
    EXPECT_EQ(INPUT_SelectInput(0x80 | 3, 7, &changed), 0x80 | 7);
    EXPECT_TRUE(changed);
    EXPECT_EQ(INPUT_SelectInput(0x80 | 3, 3, &changed), 0x80 | 3);
    EXPECT_FALSE(changed);
    EXPECT_EQ(INPUT_SelectInput(3, 20, nullptr), 20);
}

TEST_F(InputTest, AliasesAndButtonNames)
{
    // The position in this list is the index passed to INPUT_MapSourceName, so order matters as
    // well as content. Several names share a source: MIX1, MIX2 and FMODE2 all map to 8.
    const std::pair<const char *, unsigned> aliases[] = {
        {"DR", 6},      {"RUD DR", 6},  {"ELE_DR", 6},  {"AIL_DR", 6}, {"GEAR", 6},  {"RUD DR0", 5},
        {"RUD DR1", 6}, {"ELE DR0", 5}, {"ELE DR1", 6}, {"AIL DR0", 5}, {"AIL DR1", 6}, {"FMODE2", 8},
        {"MIX0", 7},    {"MIX1", 8},    {"GEAR0", 5},   {"GEAR1", 6},  {"MIX2", 8},
    };
    for (unsigned i = 0; i < NUM_ELEMS(aliases); i++) {
        unsigned val = 0;
        EXPECT_STREQ(INPUT_MapSourceName(i, &val), aliases[i].first);
        EXPECT_EQ(val, aliases[i].second) << aliases[i].first;
    }
    unsigned val = 99;
    // Index 17 is one past the 17 aliases. The null result ends a search through the table, and
    // the output value must stay untouched.
    EXPECT_EQ(INPUT_MapSourceName(17, &val), nullptr);
    EXPECT_EQ(val, 99u);
    const char *buttons[] = {"None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-",
                             "TRIMLH+", "TRIMRH-", "TRIMRH+", "Left",    "Right",   "Down",
                             "Up",      "Enter",   "Exit",    ""};
    for (unsigned b = 0; b < NUM_ELEMS(buttons); b++)
        EXPECT_STREQ(INPUT_ButtonName(b), buttons[b]) << b;
    EXPECT_STREQ(tx_stick_names[0], "RIGHT_H");
    EXPECT_STREQ(tx_stick_names[3], "LEFT_H");
}

TEST_F(InputTest, StickModeMapping)
{
    // Each row swaps pairs of sticks: mode 2 exchanges 2 and 3, mode 3 exchanges 1 and 4, mode 4
    // does both. The unused first row lets the mode number index the table directly.
    const unsigned expected[5][6] = {
        // input:   0  1  2  3  4  5
        {0, 1, 2, 3, 4, 5},  // unused row
        {0, 1, 2, 3, 4, 5},  // mode 1
        {0, 1, 3, 2, 4, 5},  // mode 2
        {0, 4, 2, 3, 1, 5},  // mode 3
        {0, 4, 3, 2, 1, 5},  // mode 4
    };
    for (int mode = MODE_1; mode <= MODE_4; mode++) {
        Transmitter.mode = (u8)mode;
        for (unsigned in = 0; in < 6; in++) {
            EXPECT_EQ(MIXER_MapChannel(in), expected[mode][in]) << "mode " << mode << " input " << in;
            // Because the mapping only swaps pairs, one function converts from physical stick to
            // logical input and back.
            EXPECT_EQ(MIXER_MapChannel(MIXER_MapChannel(in)), in) << "its own inverse";
        }
        // Inputs beyond the sticks pass through unchanged in every mode.
        EXPECT_EQ(MIXER_MapChannel(30), 30u);
    }
}

// ---- Input-change detector ----------------------------------------------

std::vector<std::pair<int, int>> reported;

// Records what the detector reports for the selected object. The list is global because a plain
// callback cannot reach the fixture.
const char *input_cb(guiObject_t *, int src, int value, void *)
{
    reported.push_back({src, value});
    return "";
}
const char *value_cb(guiObject_t *, int, void *) { return ""; }

// Gives the detector a selected object with an input callback, then puts the controls in a known
// start state: sticks centred, each switch in its first position, all inputs present, stick mode
// 2.
class InputChangeTest : public InputTest {
protected:
    guiTextSelect_t select;
    LabelDesc desc = {};
    void SetUp() override
    {
        InputTest::SetUp();
        GUI_RemoveAllObjects();
        guiObject_t *obj = GUI_CreateTextSourcePlate(&select, 0, 0, 40, 8, &desc, nullptr, value_cb,
                                                     input_cb, nullptr);
        GUI_SetSelected(obj);
        reported.clear();
        Transmitter.ignore_src = 0;
        Transmitter.mode = MODE_2;
        // 5 is the stick centre and each unit is worth 2000, so 0 gives -10000 and 8 gives 6000.
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
        gui.rud_dr = 0;  // HOLD0 on
        gui.gear = 0;    // FMODE0 on
        gui.ele_dr = 0;  // SW A0 on
        gui.ail_dr = 0;  // SW B0 on
    }
    // Runs one detection pass and returns its report, or (0, 0) if there was none. Source 0 is
    // None, so that pair cannot be mistaken for a real input.
    std::pair<int, int> pass()
    {
        reported.clear();
        INPUT_CheckChanges();
        return reported.empty() ? std::make_pair(0, 0) : reported.back();
    }
};

TEST_F(InputChangeTest, ReportsTheFirstChangeInInputOrder)
{
    // First pass: centred sticks read as "not moved" (0 >> 7 = 0), a switch
    // already in a position counts as newly switched. Only the first change
    // is reported, but every switch's state is taken in the same pass.
    EXPECT_EQ(pass(), std::make_pair(5, 10000));
    EXPECT_EQ(pass(), std::make_pair(0, 0)) << "FMODE0, SW A0, SW B0 were absorbed";
    // Leaving a position is not reported; reaching one is.
    gui.rud_dr = 1;
    EXPECT_EQ(pass(), std::make_pair(6, 10000));
    // This value reads as HOLD0 again, so the switch returns to source 5 and the arrival is
    // reported.
    gui.rud_dr = 2;
    EXPECT_EQ(pass(), std::make_pair(5, 10000));
    // A stick: the physical left vertical is the throttle in mode 2.
    gui.elevator = 7;  // +4000: 31 steps of 128, not enough
    EXPECT_EQ(pass(), std::make_pair(0, 0));
    gui.elevator = 8;  // +6000: 46 > 35
    EXPECT_EQ(pass(), std::make_pair((int)INP_THROTTLE, 6000));
    gui.elevator = 6;  // back by 4000 from the last report: not enough
    EXPECT_EQ(pass(), std::make_pair(0, 0));
    // The comparison is with the last reported value, not the last pass: 6000 is 46 steps and
    // centre is 0, a change of 46. Measured from the unreported 2000 (15 steps) it would have been
    // too small.
    gui.elevator = 5;
    EXPECT_EQ(pass(), std::make_pair((int)INP_THROTTLE, 0));
}

TEST_F(InputChangeTest, FullLowThrottleCountsAsMovedAtFirst)
{
    // The shift rounds down, so -10000 / 128 = -78.1 becomes -79, well over the 35 steps needed
    // even on the first pass. Throttle comes before the switches in input order, so it takes the
    // single report and the switch states are absorbed silently.
    gui.elevator = 0;  // -10000: q = -79
    EXPECT_EQ(pass(), std::make_pair((int)INP_THROTTLE, -10000));
    EXPECT_EQ(pass(), std::make_pair(0, 0));
    gui.gear = 1;
    EXPECT_EQ(pass(), std::make_pair((int)INP_FMOD1, 10000));
}

// A report for a switch position also queues the voice assigned to it in the model. HOLD0 is given
// none, so the first pass queues nothing; moving to HOLD1 queues entry 230.
TEST_F(InputChangeTest, SwitchPositionsAnnounceTheirVoice)
{
    Transmitter.audio_player = AUDIO_AUDIOFX;
    Transmitter.audio_vol = 10;
    voice_map[230].id = 230;
    voice_map[230].duration = 400;
    voice_map_entries = 240;
    // The voice table starts at the first switch, source 5, so HOLD1 (6) uses slot 1.
    Model.voice.switches[INP_HOLD1 - 5].music = 230;
    // Empties the queue so that the counts below come from this test's passes alone.
    num_audio = next_audio = 0;
    EXPECT_EQ(pass().first, INP_HOLD0);
    EXPECT_EQ(num_audio, 0);
    gui.rud_dr = 1;
    EXPECT_EQ(pass().first, INP_HOLD1);
    ASSERT_EQ(num_audio, 1);
    EXPECT_EQ(audio_queue[0], 230);
}

}  // namespace
