// Standard mixer mode and protocol channel-order remapping.
#include <gtest/gtest.h>

#include "common.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "config/model.h"
#include "test_support.h"

namespace {

// Fields without a parameter, such as flags, offset and curve, are zero in the result, so a test
// states just what it depends on.
struct Mixer MakeMixer(u8 src, u8 dest, u8 sw = 0, s8 scalar = 100)
{
    struct Mixer m;
    memset(&m, 0, sizeof(m));
    m.src = src;
    m.dest = dest;
    m.sw = sw;
    m.scalar = scalar;
    return m;
}

// A mixer with src 0 marks the end of the list. New mixers go in from that slot on, so the caller
// must leave enough free slots for them.
void AddMixers(std::initializer_list<struct Mixer> mixers)
{
    unsigned slot = 0;
    while (Model.mixers[slot].src)
        slot++;
    for (const struct Mixer &m : mixers)
        Model.mixers[slot++] = m;
}

// Copies just the n entries that MIXER_GetMixers reports; a destination without mixers gives an
// empty vector.
std::vector<struct Mixer> MixersOf(int dest)
{
    struct Mixer buf[NUM_MIXER_SLOTS];
    int n = MIXER_GetMixers(dest, buf, NUM_MIXER_SLOTS);
    return std::vector<struct Mixer>(buf, buf + n);
}

class StdMixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because the settings below are written into the state it leaves.
        TEST_ResetFirmware();
        STDMIXER_Reset();
        Transmitter.ignore_src = 0;  // both extra switches with three positions
        Model.protocol = PROTOCOL_DEVO;
        Model.mixer_mode = MIXER_STANDARD;
        // With every destination starting at COMPLEX, a test can see which templates the code
        // changes: in ChannelOrderFollowsProtocol 1 becomes CYC1, 2 becomes CYC2 and 21 becomes
        // NONE.
        for (int d = 0; d < NUM_MIXER_DESTS; d++)
            Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    }
};

TEST_F(StdMixer, AdvancedModeChangesNothing)
{
    Model.mixer_mode = MIXER_ADVANCED;
    AddMixers({MakeMixer(INP_AILERON, 12)});
    struct Model before;
    // A byte copy takes padding along too, which the memcmp below needs.
    memcpy(&before, &Model, sizeof(before));
    STDMIXER_Preset();
    STDMIXER_SetChannelOrderByProtocol();
    EXPECT_EQ(memcmp(&before, &Model, sizeof(before)), 0);
    EXPECT_STREQ(STDMIXER_ModeName(MIXER_ADVANCED), "Advanced");
    EXPECT_STREQ(STDMIXER_ModeName(MIXER_STANDARD), "Standard");
    // A mode number without a name of its own gets the Standard name.
    EXPECT_STREQ(STDMIXER_ModeName(7), "Standard");
}

TEST_F(StdMixer, PresetSetsRolesAndSplitsMixersBySwitch)
{
    // Aileron role with a single mixer, dual rates on the three-position
    // switch B: three mixers, the first always on, the others by position.
    AddMixers({MakeMixer(INP_AILERON, 12), MakeMixer(INP_AILERON, 12, INP_SWB1, 70)});
    STDMIXER_Preset();
    EXPECT_EQ(mapped_std_channels.throttle, 2);  // DEVO: throttle on Ch3
    // Destinations count from zero and 0..11 are the output channels, so 12, 13 and 14 are the
    // first three virtual channels.
    EXPECT_EQ(mapped_std_channels.aile, 12);
    EXPECT_EQ(mapped_std_channels.elev, 13);
    EXPECT_EQ(mapped_std_channels.pitch, 14);
    EXPECT_EQ(mapped_std_channels.rudd, 3);
    EXPECT_EQ(mapped_std_channels.gear, GYROOUTPUT_GEAR);
    EXPECT_EQ(mapped_std_channels.aux2, GYROOUTPUT_AUX2);
    // This role comes from the switch of the second aileron mixer. No mixer names a hold switch,
    // yet the hold role below is filled.
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_DREXP_AIL], INP_SWB1);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_HOLD], INP_HOLD0);
    std::vector<struct Mixer> ail = MixersOf(12);
    ASSERT_EQ(ail.size(), 3u);
    EXPECT_EQ(ail[0].sw, 0);
    EXPECT_EQ(ail[1].sw, INP_SWB1);
    EXPECT_EQ(ail[1].scalar, 70);
    EXPECT_EQ(ail[2].sw, INP_SWB2);
    EXPECT_EQ(ail[2].scalar, 70);  // copied from the one before
}

TEST_F(StdMixer, SingleMixerOnThreePositionSwitchBecomesThree)
{
    AddMixers({MakeMixer(INP_RUDDER, 3)});
    STDMIXER_Preset();
    // Set after the preset, which fills the switch roles itself. The role names position 0; the
    // conditional mixers get positions 1 and 2.
    mapped_std_channels.switches[SWITCHFUNC_DREXP_RUD] = INP_SWA0;
    STDMIXER_SaveSwitches();
    std::vector<struct Mixer> rud = MixersOf(3);
    ASSERT_EQ(rud.size(), 3u);
    EXPECT_EQ(rud[0].sw, 0);
    EXPECT_EQ(rud[1].sw, INP_SWA1);
    EXPECT_EQ(rud[2].sw, INP_SWA2);
    for (const auto &m : rud)
        EXPECT_EQ(m.src, INP_RUDDER);
}

TEST_F(StdMixer, PitchHoldMixerRunsWhileHoldIsOn)
{
    // The hold mixer goes in on HOLD1 and comes out on inverted HOLD0 (bit 0x80) with its scalar
    // of 50 kept.
    AddMixers({MakeMixer(INP_THROTTLE, 14), MakeMixer(INP_THROTTLE, 14, INP_FMOD1, 80),
               MakeMixer(INP_THROTTLE, 14, INP_HOLD1, 50)});
    STDMIXER_Preset();
    std::vector<struct Mixer> pitch = MixersOf(14);
    ASSERT_EQ(pitch.size(), 3u);
    EXPECT_EQ(pitch[0].sw, 0);
    EXPECT_EQ(pitch[1].sw, INP_FMOD1);
    EXPECT_EQ(pitch[2].sw, 0x80 | INP_HOLD0);  // !HOLD0: on in hold position 1
    EXPECT_EQ(pitch[2].scalar, 50);
    // A second preset keeps the scheme as it is.
    STDMIXER_Preset();
    std::vector<struct Mixer> again = MixersOf(14);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(memcmp(again.data(), pitch.data(), sizeof(struct Mixer) * 3), 0);
}

TEST_F(StdMixer, ChannelOrderFollowsProtocol)
{
    // Throttle on Ch3 (DEVO order) with a safety switch; then DSM (throttle
    // first).
    Model.limits[2].safetysw = INP_HOLD1;
    Model.limits[2].safetyval = -100;
    // Destination 21 is the last virtual channel. Its aileron mixer must be gone afterwards, while
    // the throttle mixer moves from 2 to 0.
    AddMixers({MakeMixer(INP_THROTTLE, 2), MakeMixer(INP_AILERON, 21)});
    Model.timer[0].src = INP_THROTTLE;
    Model.timer[1].src = 0;
    Model.protocol = PROTOCOL_DSM2;
    STDMIXER_SetChannelOrderByProtocol();
    EXPECT_EQ(mapped_std_channels.throttle, 0);
    // The actual_ roles are output channels and follow the protocol; aile and elev below stay on
    // virtual channels 12 and 13.
    EXPECT_EQ(mapped_std_channels.actual_aile, 1);
    EXPECT_EQ(mapped_std_channels.actual_elev, 2);
    EXPECT_EQ(mapped_std_channels.aile, 12);
    EXPECT_EQ(mapped_std_channels.elev, 13);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_CYC1);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_CYC2);
    EXPECT_EQ(Model.templates[21], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.limits[0].safetysw, INP_HOLD1);
    EXPECT_EQ(Model.limits[0].safetyval, -100);
    // The safety switch must leave the old channel, or throttle hold would act on the elevator
    // output that now sits there.
    EXPECT_EQ(Model.limits[2].safetysw, 0);
    ASSERT_EQ(MixersOf(0).size(), 1u);  // the throttle mixer moved along
    EXPECT_EQ(MixersOf(0)[0].src, INP_THROTTLE);
    EXPECT_TRUE(MixersOf(21).empty());
    EXPECT_EQ(Model.timer[0].src, SOURCE_FIRST_CHANNEL);  // runs from Ch1 now
    EXPECT_EQ(Model.timer[1].src, 0);
}

// ---- Channel-order remapping -----------------------------------------------

class Remap : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        for (int ch = 0; ch < NUM_MIXER_DESTS; ch++)
            Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
        // Channel i (0..6) gets a mixer from source i + 1 (AIL, ELE, THR,
        // RUD, HOLD0, HOLD1, FMOD0) and a recognisable limit.
        for (u8 ch = 0; ch < 7; ch++) {
            // Each channel gets its own source and limit, so a test can tell where a channel's
            // settings went: a max of 102 came from Ch3.
            Model.mixers[ch] = MakeMixer((u8)(ch + 1), ch);
            Model.mixers[ch].flags = MIXER_APPLY_TRIM;
            Model.limits[ch].max = (u8)(100 + ch);
            // Index 15 is the source number of Ch1. The remainder keeps the value within 0..3.
            Model.safety[15 + ch] = (u8)(ch % 4);
        }
        Model.templates[0] = MIXERTEMPLATE_EXPO_DR;
    }
    // Returns the first match, which is enough while a test uses a source once. An inverted source
    // does not match its plain number; -1 means no mixer reads it.
    int DestOfSource(u8 src)
    {
        for (const auto &m : Model.mixers)
            if (m.src == src)
                return m.dest;
        return -1;
    }
};

TEST_F(Remap, ElevatorAileronSwap)
{
    Model.mixers[7] = MakeMixer(SOURCE_FIRST_CHANNEL, 8);  // reads Ch1
    Model.protocol = PROTOCOL_FLYSKY;  // AETRG
    // The argument is the order the model was written in; the target order comes from
    // Model.protocol. From EATRG to AETRG, channels 0 and 1 trade places.
    RemapChannelsForProtocol(EATRG);
    EXPECT_EQ(DestOfSource(INP_AILERON), 1);
    EXPECT_EQ(DestOfSource(INP_ELEVATOR), 0);
    EXPECT_EQ(DestOfSource(INP_THROTTLE), 2);
    EXPECT_EQ(DestOfSource(INP_RUDDER), 3);
    EXPECT_EQ(DestOfSource(INP_HOLD0), 4);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.limits[1].max, 100);
    EXPECT_EQ(Model.limits[0].max, 101);
    EXPECT_EQ(Model.safety[16], 0);
    EXPECT_EQ(Model.safety[15], 1);
    // A mixer that reads Ch1 keeps reading Ch1; channels 6.. stay.
    EXPECT_EQ(DestOfSource(SOURCE_FIRST_CHANNEL), 8);
    EXPECT_EQ(DestOfSource(INP_HOLD1), 5);
    EXPECT_EQ(Model.limits[6].max, 106);
}

TEST_F(Remap, ThreeWayMoveFollowsReferences)
{
    // From AETRG to TAERG, aileron goes from 0 to 1, elevator from 1 to 2 and throttle from 2 to
    // 0, while rudder stays on 3.
    Model.protocol = PROTOCOL_DSM2;  // TAERG
    Model.timer[0].src = SOURCE_FIRST_CHANNEL + 2;       // Ch3
    Model.timer[1].resetsrc = SOURCE_FIRST_CHANNEL + 5;  // Ch6: not moved
    Model.trims[0].src = SOURCE_FIRST_CHANNEL;           // Ch1
    ELEM_SET(&Model.pagecfg2.elem[0], 10, 10, ELEM_BAR);
    // Elements number channels in three ways: a bar counts from 1, a box from 33, and a toggle
    // uses the source number.
    Model.pagecfg2.elem[0].src = 1;                      // bar of Ch1
    ELEM_SET(&Model.pagecfg2.elem[1], 20, 10, ELEM_SMALLBOX);
    Model.pagecfg2.elem[1].src = 33 + 2;                 // box of Ch3
    ELEM_SET(&Model.pagecfg2.elem[2], 30, 10, ELEM_TOGGLE);
    Model.pagecfg2.elem[2].src = SOURCE_FIRST_CHANNEL + 1;  // toggle on Ch2
    RemapChannelsForProtocol(AETRG);
    EXPECT_EQ(DestOfSource(INP_AILERON), 1);
    EXPECT_EQ(DestOfSource(INP_ELEVATOR), 2);
    EXPECT_EQ(DestOfSource(INP_THROTTLE), 0);
    EXPECT_EQ(Model.limits[1].max, 100);
    EXPECT_EQ(Model.limits[0].max, 102);
    EXPECT_EQ(Model.timer[0].src, SOURCE_FIRST_CHANNEL);  // Ch3 -> Ch1
    EXPECT_EQ(Model.timer[1].resetsrc, SOURCE_FIRST_CHANNEL + 5);
    EXPECT_EQ(Model.trims[0].src, SOURCE_FIRST_CHANNEL + 1);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 2);
    EXPECT_EQ(Model.pagecfg2.elem[1].src, 33);
    EXPECT_EQ(Model.pagecfg2.elem[2].src, SOURCE_FIRST_CHANNEL + 2);
    // Evaluation order stays by destination.
    for (unsigned i = 1; Model.mixers[i].src; i++)
        EXPECT_LE(Model.mixers[i - 1].dest, Model.mixers[i].dest);
}

TEST_F(Remap, NothingToDo)
{
    struct Model before;
    memcpy(&before, &Model, sizeof(before));
    Model.protocol = PROTOCOL_DEVO;
    // The copy gets the same protocol as Model, so the one compare at the end shows changes made
    // by any of the three calls.
    before.protocol = PROTOCOL_DEVO;
    RemapChannelsForProtocol(EATRG);  // same order
    RemapChannelsForProtocol(NULL);
    Model.protocol = PROTOCOL_PPM;    // no order
    before.protocol = PROTOCOL_PPM;
    RemapChannelsForProtocol(EATRG);
    EXPECT_EQ(memcmp(&before, &Model, sizeof(before)), 0);
}

}  // namespace
