// The mixer list's canonical form: used slots first, grouped by destination
// in ascending order, stable within a destination, without the mixers of
// destinations whose template has none; plus new-mixer defaults and names.
#include <gtest/gtest.h>

#include <vector>

#include "common.h"
#include "mixer.h"
#include "test_support.h"

namespace {

// These tests put records into the mixer table of the global Model, either through MIXER_SetMixers
// or by writing slots directly, and check the order that the next MIXER_SetMixers call leaves.
// Each record carries a small number in its offset, so list() can show which records survived and
// where they went. SetUp resets the firmware state before each test because the tests share Model.
// The last tests cover the defaults of a new mixer and the name tables.
class MixerListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        // A destination whose template has no mixers loses its records at the next change, so
        // every channel starts with a template that keeps them.
        for (int ch = 0; ch < NUM_CHANNELS; ch++)
            Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
    }
    // A record identified by its offset (the list is checked by it).
    static Mixer rec(u8 dest, s8 id, u8 src = INP_AILERON)
    {
        Mixer m;
        // Clears the fields not set below, and any padding, so that records with the same
        // arguments are identical.
        memset(&m, 0, sizeof(m));
        m.src = src;
        m.dest = dest;
        m.scalar = 100;
        m.offset = id;
        return m;
    }
    // (dest, id) of every slot up to the first free one.
    static std::vector<std::pair<int, int>> list()
    {
        std::vector<std::pair<int, int>> v;
        for (auto &m : Model.mixers) {
            // The mask ignores the inversion bit, so an inverted "None" also counts as free.
            // Stopping here means that a hole hides whatever follows it, and a list with gaps
            // fails the comparison.
            if (!(m.src & SOURCE_NUMBER_MASK))
                break;
            v.push_back({m.dest, m.offset});
        }
        return v;
    }
    static bool tail_is_zero(unsigned from)
    {
        static const Mixer zero = {};
        for (unsigned i = from; i < NUM_MIXERS; i++)
            if (memcmp(&Model.mixers[i], &zero, sizeof(zero)) != 0)
                return false;
        return true;
    }
    using L = std::vector<std::pair<int, int>>;
};

TEST_F(MixerListTest, InsertionsKeepDestinationOrder)
{
    Mixer v2[] = {rec(13, 1), rec(13, 2)};
    ASSERT_EQ(MIXER_SetMixers(v2, 2), 1);
    Mixer ch1[] = {rec(0, 3)};
    ASSERT_EQ(MIXER_SetMixers(ch1, 1), 1);
    Mixer ch5[] = {rec(4, 4), rec(4, 5), rec(4, 6)};
    ASSERT_EQ(MIXER_SetMixers(ch5, 3), 1);
    EXPECT_EQ(list(), (L{{0, 3}, {4, 4}, {4, 5}, {4, 6}, {13, 1}, {13, 2}}));
    // Replacing a destination's mixers, and removing them.
    Mixer ch5b[] = {rec(4, 7)};
    ASSERT_EQ(MIXER_SetMixers(ch5b, 1), 1);
    EXPECT_EQ(list(), (L{{0, 3}, {4, 7}, {13, 1}, {13, 2}}));
    // A record without a source is not stored, but its destination still says whose mixers to
    // replace: destination 0 ends up with none.
    Mixer none[] = {rec(0, 0, INP_NONE)};
    ASSERT_EQ(MIXER_SetMixers(none, 1), 1);
    EXPECT_EQ(list(), (L{{4, 7}, {13, 1}, {13, 2}}));
    EXPECT_TRUE(tail_is_zero(3));
    Mixer out[4];
    EXPECT_EQ(MIXER_GetMixers(13, out, 4), 2);
    EXPECT_EQ(out[1].offset, 2);
    // The capacity limits the result: destination 13 has two mixers, but only one fits here.
    EXPECT_EQ(MIXER_GetMixers(13, out, 1), 1);
    EXPECT_EQ(MIXER_GetMixers(1, out, 4), 0);
}

TEST_F(MixerListTest, TidyingRegroupsALoadedList)
{
    // As a file may leave it: out of order, holes, an inverted "None",
    // a destination that is not a channel.
    Model.mixers[0] = rec(3, 1);
    Model.mixers[1] = rec(0, 2);
    Model.mixers[2] = rec(3, 3, INP_NONE | SOURCE_INVERTED);
    Model.mixers[3] = rec(21, 4);
    Model.mixers[4] = rec(3, 5);
    Model.mixers[5] = rec(60, 6);
    Model.mixers[7] = rec(1, 7);
    // A call with no records only tidies. Of the six written, the inverted "None" and destination
    // 60 go, and the two of destination 3 keep their order, 1 before 5.
    ASSERT_EQ(MIXER_SetMixers(nullptr, 0), 1);
    EXPECT_EQ(list(), (L{{0, 2}, {1, 7}, {3, 1}, {3, 5}, {21, 4}}));
    EXPECT_TRUE(tail_is_zero(5));
}

TEST_F(MixerListTest, TemplatesWithoutMixersLoseThemAtTheNextChange)
{
    Mixer a[] = {rec(2, 1), rec(2, 2)};
    Mixer b[] = {rec(5, 3)};
    Mixer c[] = {rec(7, 4)};
    MIXER_SetMixers(a, 2);
    MIXER_SetMixers(b, 1);
    MIXER_SetMixers(c, 1);
    // Written directly into the model, so the four stored records stay until the call for
    // destination 9 drops those of 2 and 5.
    Model.templates[2] = MIXERTEMPLATE_NONE;
    Model.templates[5] = MIXERTEMPLATE_CYC2;
    EXPECT_EQ(list().size(), 4u) << "nothing changes until the next call";
    Mixer d[] = {rec(9, 5)};
    MIXER_SetMixers(d, 1);
    EXPECT_EQ(list(), (L{{7, 4}, {9, 5}}));
}

TEST_F(MixerListTest, NoRoomLeavesTheModelAlone)
{
    // Fills 85 slots over destinations 1 to 20, which leaves 3 of the 88 free and none used by
    // destination 0.
    for (int i = 0; i < 85; i++)
        Model.mixers[i] = rec((u8)(i % 20 + 1), (s8)i);
    MIXER_SetMixers(nullptr, 0);
    struct Model before;
    // Copied as raw bytes because memcmp below also compares padding.
    memcpy(&before, &Model, sizeof(Model));
    Mixer five[] = {rec(0, 1), rec(0, 2), rec(0, 3), rec(0, 4), rec(0, 5)};
    testing::internal::CaptureStdout();
    EXPECT_EQ(MIXER_SetMixers(five, 5), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Need 5 free mixers, but only 3 are available\n");
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
    // Replacing a destination's own mixers counts its slots as free.
    EXPECT_EQ(MIXER_SetMixers(five, 3), 1);
    // The table is now full, yet three records fit because they take over the three slots of
    // destination 0.
    Mixer more[] = {rec(0, 6), rec(0, 7), rec(0, 8)};
    EXPECT_EQ(MIXER_SetMixers(more, 3), 1);
    EXPECT_EQ(list().size(), 88u);
    EXPECT_EQ(list()[0], std::make_pair(0, 6));
}

TEST_F(MixerListTest, StoredRecordsAreAdjusted)
{
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    Mixer fixed = rec(0, 1, INP_NONE);
    fixed.curve.type = CURVE_FIXED;
    // Without a source, only a fixed curve keeps a record, so this one is dropped and the plain
    // record moves up to slot 1.
    Mixer skipped = rec(0, 2, INP_NONE);
    skipped.curve.type = CURVE_EXPO;
    Mixer plain = rec(0, 3);
    Mixer recs[] = {fixed, skipped, plain};
    ASSERT_EQ(MIXER_SetMixers(recs, 3), 1);
    EXPECT_EQ(list(), (L{{0, 1}, {0, 3}}));
    EXPECT_EQ(Model.mixers[0].src, INP_AILERON) << "a fixed curve gets a source";
    EXPECT_TRUE(Model.mixers[0].flags & MIXER_APPLY_TRIM);
    EXPECT_TRUE(Model.mixers[1].flags & MIXER_APPLY_TRIM);
    Mixer complex = rec(1, 4);
    MIXER_SetMixers(&complex, 1);
    EXPECT_FALSE(Model.mixers[2].flags & MIXER_APPLY_TRIM) << "complex keeps the caller's choice";
}

TEST_F(MixerListTest, TidiedListEvaluatesEveryMixer)
{
    Model.mixers[0] = rec(0, 10);
    Model.mixers[1] = rec(1, 0, INP_NONE | SOURCE_INVERTED);
    Model.mixers[2] = rec(2, 20);
    MIXER_SetMixers(nullptr, 0);
    MIXER_EvalMixers(MIXER_GetInputs());
    EXPECT_EQ(MIXER_GetInputs()[SOURCE_FIRST_CHANNEL + 2], 2000);
}

TEST_F(MixerListTest, NewMixerDefaults)
{
    Mixer m;
    // The fill pattern exposes any checked field that MIXER_InitMixer leaves unset. Curve type and
    // flags get real values because the smoothing bit and the mux must survive.
    memset(&m, 0x5a, sizeof(m));
    m.curve.type = CURVE_13POINT | CURVE_SMOOTHING;
    m.flags = MUX_ADD;
    MIXER_InitMixer(&m, 4);
    // The default source is the destination plus one: 4 gives 5.
    EXPECT_EQ(m.src, 5);
    EXPECT_EQ(m.dest, 4);
    EXPECT_EQ(m.scalar, 100);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.sw, 0);
    EXPECT_EQ(m.curve.type, (u32)(CURVE_EXPO | CURVE_SMOOTHING));
    for (int i = 0; i < MAX_CURVE_POINTS; i++)
        EXPECT_EQ(m.curve.points[i], 0);
    EXPECT_EQ(m.flags, MUX_ADD);
}

TEST_F(MixerListTest, Names)
{
    // The order must match the enum values, as the loop casts its index. Value 7 lies past the
    // named templates and gives "Unknown".
    const char *templates[] = {"None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3", "Unknown"};
    for (int t = 0; t < 8; t++)
        EXPECT_STREQ(MIXER_TemplateName((TemplateType)t), templates[t]);
    const char *swash[] = {"None", "120", "120X", "140", "90", ""};
    for (int t = 0; t < 6; t++)
        EXPECT_STREQ(MIXER_SwashType((SwashType)t), swash[t]);
}

}  // namespace
