// The Model and Transmitter records: defaults, zero padding (CRC change
// detection), the accessors' bounds.
#include <gtest/gtest.h>

#include "common.h"

namespace {

// A record filled with garbage first, then given its defaults, must equal
// one built from a cleared buffer field by field: no byte (padding
// included) may keep the garbage.
template <typename T>
void expect_same_bytes(const T &a, const T &b)
{
    // ASSERT_EQ returns from this helper at the first difference, so one run reports a single byte
    // offset; the calling test still goes on to its later checks.
    const u8 *pa = (const u8 *)&a, *pb = (const u8 *)&b;
    for (size_t i = 0; i < sizeof(T); i++)
        ASSERT_EQ(pa[i], pb[i]) << "byte " << i;
}

}  // namespace

TEST(Records, ModelDefaultsClearEveryByte)
{
    // The fill is nonzero so that a byte the defaults leave untouched cannot pass for one of the
    // many zeros in expect.
    memset(&Model, 0xA5, sizeof(Model));
    MODEL_SetDefaults();

    static struct Model expect;
    // The record is cleared with memset because the comparison also covers padding, which
    // initializing the members one by one need not clear.
    memset(&expect, 0, sizeof(expect));
    expect.mixer_mode = MIXER_ADVANCED;
    expect.swashmix[0] = expect.swashmix[1] = expect.swashmix[2] = 60;
    for (auto &m : expect.mixers) {
        m.scalar = 100;
        m.flags = MIXER_APPLY_TRIM;
    }
    // The fields not named here, such as flags, subtrim and servoscale_neg, must come out of the
    // defaults as 0.
    for (auto &l : expect.limits) {
        l.max = 150;
        l.min = 150;
        l.servoscale = 100;
    }
    for (auto &t : expect.trims)
        t.step = 1;
    // Zero is not the default for these entries, so clearing the record is not enough; each one
    // needs its explicit -1.
    for (auto &p : expect.ppm_map)
        p = -1;
    expect.ppmin_centerpw = 1500;
    expect.ppmin_deltapw = 400;
    expect_same_bytes(Model, expect);

    // A fresh model has no used mixer.
    for (const auto &m : Model.mixers)
        EXPECT_EQ(m.src, 0);
    // These compare addresses: both getters hand out Model's own arrays, so a change made through
    // the pointer changes the live model.
    EXPECT_EQ(MIXER_GetAllMixers(), Model.mixers);
    EXPECT_EQ(MIXER_GetAllTrims(), Model.trims);
}

TEST(Records, TransmitterDefaultsClearEveryByte)
{
    memset(&Transmitter, 0x5A, sizeof(Transmitter));
    TX_SetDefaults();

    static struct Transmitter expect;
    memset(&expect, 0, sizeof(expect));
    expect.current_model = 1;
    expect.backlight = 5;
    expect.contrast = 5;
    expect.audio_player = AUDIO_NONE;
    expect.audio_vol = 10;
    expect.mode = MODE_2;
    expect.batt_alarm = 4100;
    expect.batt_critical = 3900;
    expect.batt_warning_interval = 30;
    expect.telem_alert_interval = 15;
    expect.splash_delay = 35;
    expect.volume = 10;
    expect.auto_dimmer.timer = 20000;
    expect.countdown_timer_settings.prealert_time = 30000;
    expect.countdown_timer_settings.prealert_interval = 10000;
    expect.countdown_timer_settings.timeup_interval = 10000;
    expect_same_bytes(Transmitter, expect);
    // The getter returns the stored number without an offset: current_model 1 is reported as 1.
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
}

TEST(Records, LimitAccessorsStayInRange)
{
    MODEL_SetDefaults();
    // Valid indexes are 0 to 11. One past the end and -1 both give a null pointer, which callers
    // have to expect.
    EXPECT_EQ(MIXER_GetLimit(0), &Model.limits[0]);
    EXPECT_EQ(MIXER_GetLimit(11), &Model.limits[11]);
    EXPECT_EQ(MIXER_GetLimit(12), nullptr);
    EXPECT_EQ(MIXER_GetLimit(-1), nullptr);

    struct Limit l;
    memset(&l, 0, sizeof(l));
    l.flags = CH_REVERSE;
    l.max = 120;
    l.subtrim = -35;
    // The CRC spans the whole model, so a stray write next to the limits array, as index 12 or -1
    // might cause, would show too. It is taken before the valid write to slot 3, which does change
    // the record.
    u32 before = Crc(&Model, sizeof(Model));
    MIXER_SetLimit(12, &l);
    MIXER_SetLimit(-1, &l);
    EXPECT_EQ(Crc(&Model, sizeof(Model)), before);
    MIXER_SetLimit(3, &l);
    EXPECT_EQ(memcmp(&Model.limits[3], &l, sizeof(l)), 0);

    // The default limit sets only its four fields.
    MIXER_SetDefaultLimit(&l);
    EXPECT_EQ(l.max, 150);
    EXPECT_EQ(l.min, 150);
    EXPECT_EQ(l.servoscale, 100);
    EXPECT_EQ(l.servoscale_neg, 0);
    // The reverse flag and the subtrim of -35 set above survive the call, so a caller that wants a
    // blank limit has to clear it first.
    EXPECT_EQ(l.flags, CH_REVERSE);
    EXPECT_EQ(l.subtrim, -35);
}

TEST(Records, TemplateAccessorsStayInRange)
{
    MODEL_SetDefaults();
    MIXER_SetTemplate(21, MIXERTEMPLATE_CYC3);
    EXPECT_EQ(Model.templates[21], MIXERTEMPLATE_CYC3);
    EXPECT_EQ(MIXER_GetTemplate(21), MIXERTEMPLATE_CYC3);
    // Taken after the valid write to slot 21, so that from here on just the two out-of-range
    // writes could alter it.
    u32 before = Crc(&Model, sizeof(Model));
    MIXER_SetTemplate(22, MIXERTEMPLATE_SIMPLE);
    MIXER_SetTemplate(-1, MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Crc(&Model, sizeof(Model)), before);
    // An index out of range reads as MIXERTEMPLATE_NONE, so the result alone does not tell it from
    // a slot holding that value.
    EXPECT_EQ(MIXER_GetTemplate(22), MIXERTEMPLATE_NONE);
}

TEST(Records, ChangeAndChangeBackKeepsTheCrc)
{
    MODEL_SetDefaults();
    u32 saved = Crc(&Model, sizeof(Model));
    // A field change is seen, and undoing it restores the CRC.
    Model.limits[5].speed = 9;
    Model.mixers[40].src = 3;
    Model.name[0] = 'X';
    EXPECT_NE(Crc(&Model, sizeof(Model)), saved);
    Model.limits[5].speed = 0;
    Model.mixers[40].src = 0;
    Model.name[0] = 0;
    EXPECT_EQ(Crc(&Model, sizeof(Model)), saved);

    // A copy made with memcpy has the same CRC.
    static struct Model copy;
    // memcpy carries the padding bytes along; a plain struct assignment need not, and the CRC
    // counts them.
    memcpy(&copy, &Model, sizeof(copy));
    EXPECT_EQ(Crc(&copy, sizeof(copy)), saved);
}

TEST(Records, SizesThatFilesAndLayoutsRelyOn)
{
    // An odd size of 7 leaves no room for alignment padding; a field added or widened in elem
    // breaks this check first.
    EXPECT_EQ(sizeof(struct elem), 7u);
    EXPECT_EQ(NUM_ELEMS(Model.mixers), (size_t)NUM_MIXER_SLOTS);
    // One entry more than the highest source number, so that both 0 and MAX_SOURCE_NUMBER itself
    // are valid indexes.
    EXPECT_EQ(NUM_ELEMS(Model.safety), (size_t)MAX_SOURCE_NUMBER + 1);
    EXPECT_EQ(NUM_ELEMS(Model.templates), (size_t)NUM_MIXER_DESTS);
    EXPECT_EQ(NUM_ELEMS(Model.voice.mixer), (size_t)NUM_MIXER_DESTS);
    EXPECT_EQ(NUM_ELEMS(Model.voice.buttons), 14u);
    EXPECT_EQ(NUM_ELEMS(Model.mixers[0].curve.points), (size_t)MAX_CURVE_POINTS);
    EXPECT_EQ(sizeof(Model.name), 24u);
    EXPECT_EQ(NUM_ELEMS(Transmitter.module_enable), (size_t)TX_MODULE_LAST);
}
