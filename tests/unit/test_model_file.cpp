// Model file reader and writer: round trips of generated models that use
// every key, hand-edited and damaged files with their diagnostics, layouts,
// templates, reset and change detection.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "config_files_util.h"
#include "config/model.h"
#include "config/tx.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "pages/128x64x1/pages.h"
#include "telemetry.h"

namespace {

// Clears voice.buttons in a copy, so that a round trip is judged without it. Take the copy before
// the next read, which overwrites the global Model. The byte copy also carries padding, as the
// callers compare whole records byte by byte.
struct Model StoredPart(const struct Model &m)
{
    struct Model c;
    memcpy(&c, &m, sizeof(c));
    memset(c.voice.buttons, 0, sizeof(c.voice.buttons));
    return c;
}

// Shipped file system as the current directory, transmitter settings and
// voice table loaded (voice numbers are checked against the table).
class ModelFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first: the paths used from here on, such as models/model7.ini, are relative to
        // the current directory.
        EnterShippedFilesystem();
        CONFIG_LoadTx();
        // Drops what loading the settings printed, so that a test starts with an empty console.
        con.Take();
    }
    // Writes `text` as model 7 and reads it.
    std::string Load(const std::string &text)
    {
        WriteTextFile("models/model7.ini", text);
        // Output from before this point is thrown away, so the returned text holds the diagnostics
        // of this one read.
        con.Take();
        CONFIG_ReadModel(7);
        return DiagnosticsOnly(con.Take());
    }
    ConsoleCapture con;
};

// ---- Round trips -----------------------------------------------------------

// A file that uses every key the writer knows.
const char *const kEveryKey = R"(name=Every Key
permanent_timer=123456
mixermode=Advanced
icon=plane.bmp
type=multi
[radio]
protocol=DEVO
num_channels=9
fixed_id=-559038737
tx_power=30mW

[protocol_opts]
Telemetry=Off

[channel1]
reverse=1
safetysw=!SW A1
safetyval=-88
max=120
speed=12
scalar=90
scalar-=80
subtrim=-15
failsafe=-40
min=-110
template=complex
[mixer]
src=THR
dest=Ch1
switch=!FMODE0
scalar=-50
offset=12
usetrim=0
muxtype=multiply
curvetype=7point
points=-100,-60,-20,0,20,60,100
smooth=1
[mixer]
src=Virt2
dest=Ch1
muxtype=delay
curvetype=deadband
points=5,10

[channel2]
template=expo_dr
[mixer]
src=!AIL
dest=Ch2
curvetype=expo
points=35,-20

[channel12]
template=simple
[mixer]
src=PPM3
dest=Ch12
curvetype=min/max
points=-10

[virtchan1]
name=Mix One
template=complex
[mixer]
src=Ch3
dest=Virt1
muxtype=voice
curvetype=fixed

[virtchan10]
template=simple
[mixer]
src=SW B2
dest=Virt10
curvetype=13point
points=-100,-80,-60,-40,-20,-10,0,10,20,40,60,80,100

[ppm-in]
mode=channel
num_channels=6
switch=SW B1
centerpw=1520
deltapw=380
map1=Ch3
map4=Ch12

[trim1]
src=LEFT_V
pos=TRIMLV+
neg=TRIMLV-
step=193
switch=SW A
value=5,-7,100

[trim5]
src=Virt3
pos=Left
neg=Right
step=150

[swash]
type=140
ele_inv=1
col_inv=1
ail_mix=55
ele_mix=45
col_mix=100

[timer1]
type=cntdn-prop
src=!THR
resetsrc=SW B2
time=420

[timer4]
type=permanent
val=987654

[telemalarm2]
source=Volt2
above=1
value=-12
threshold=9

[safety]
Auto=min
RUD=zero
Ch5=max

[gui-128x64]
Small-box=1,2,Timer3
Big-box=300,40,Virt10
Toggle=20,30,1,2,0,HOLD
Toggle=30,30,4,5,6,!SW B
Bargraph=40,12,Ch12
V-trim=50,10,6
H-trim=10,60,2
Model=60,10
Battery=100,50
TxPower=100,58

[voice]
FMODE1=202
SW B2=206
timer2=215
telemalarm6=216
Ch11=210
Virt4=211
)";

TEST_F(ModelFile, EveryKeyRoundTripsByteIdentical)
{
    // An empty result means the reader knew every key and value in the text and had nothing to
    // correct.
    EXPECT_EQ(Load(kEveryKey), "");
    struct Model first = StoredPart(Model);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    // The file holds the id as a signed decimal: -559038737 plus 2^32 is 3735928559, which is
    // 0xdeadbeef.
    EXPECT_EQ(Model.fixed_id, 0xdeadbeefu);
    // An option with named values is stored as the position in its list, so Off is 1 and On is 0.
    EXPECT_EQ(Model.proto_opts[0], 1);
    // The lower limit is stored as a positive size: min=-110 in the file becomes 110 here.
    EXPECT_EQ(Model.limits[0].min, 110);
    // There is no separate key for the failsafe flag. Giving a number, here failsafe=-40, switches
    // it on.
    EXPECT_EQ(Model.limits[0].flags, CH_REVERSE | CH_FAILSAFE_EN);
    // A leading '!' in the file becomes bit 0x80 on top of the source number.
    EXPECT_EQ(Model.limits[0].safetysw, 0x80 | INP_SWA1);
    // Bit 0x80 of the curve type holds smooth=1; the remaining bits hold the kind of curve.
    EXPECT_EQ(Model.mixers[0].curve.type, 0x80u | CURVE_7POINT);
    // Equal to the bare mux value because usetrim=0 leaves MIXER_APPLY_TRIM out of the same byte.
    EXPECT_EQ(Model.mixers[0].flags, (u8)MUX_MULTIPLY);
    // Slots 0 and 1 belong to Ch1, 2 to Ch2 and 3 to Ch12, so slot 4 is the mixer of Virt1, the
    // first destination after the output channels.
    EXPECT_EQ(Model.mixers[4].dest, NUM_OUTPUT_CHANNELS);  // list grouped by destination
    // A trim names the whole switch, 'SW A', and the record holds the input of its position 0.
    EXPECT_EQ(Model.trims[0].sw, INP_SWA0);
    EXPECT_EQ(Model.trims[0].src, INP_ELEVATOR);
    // In channel mode the map holds output channels counted from zero: Ch3 is 2 and Ch12 below is
    // 11.
    EXPECT_EQ(Model.ppm_map[0], 2);
    EXPECT_EQ(Model.ppm_map[3], 11);
    // One byte carries both settings: the mode in the top two bits and the channel count in the
    // lower six.
    EXPECT_EQ(Model.num_ppmin, (PPM_IN_TRAIN1 << 6) | 6);
    // Two bits are set, one for ele_inv and one for col_inv; the file does not give the third
    // inversion.
    EXPECT_EQ(Model.swash_invert, 5);
    // 300 needs more than eight bits, so this also shows that the packed position keeps its upper
    // part.
    EXPECT_EQ(ELEM_X(&Model.pagecfg2.elem[1]), 300u);
    // A box stores a channel as its source number plus 18. Virt10 is source 36, which gives 54.
    EXPECT_EQ(Model.pagecfg2.elem[1].src, 36 + 18);
    EXPECT_EQ(Model.pagecfg2.elem[3].src, 0x80 | INP_SWB0);
    // A bar stores the channel counted from 1, so Ch12 is 12 here although its destination number
    // is 11.
    EXPECT_EQ(Model.pagecfg2.elem[4].src, 12);
    // The voice entries of channels run on from the outputs to the virtual channels: Virt4 is 12 +
    // 3 = 15.
    EXPECT_EQ(Model.voice.mixer[15].music, 211);
    EXPECT_EQ(Model.telem_alarm[1], TELEM_DEVO_VOLT2);
    // The file has just the file name; the reader puts the icon folder in front of it.
    EXPECT_STREQ(Model.icon, "modelico/plane.bmp");

    // Two separate checks follow. Reading the written file must give the same record, and writing
    // that record again must give the same text, which is why the first text is kept before the
    // second write.
    ASSERT_EQ(CONFIG_WriteModel(7), 1);
    std::string a = ReadTextFile("models/model7.ini");
    CONFIG_ReadModel(7);
    struct Model second = StoredPart(Model);
    EXPECT_EQ(memcmp(&first, &second, sizeof(first)), 0);
    ASSERT_EQ(CONFIG_WriteModel(7), 1);
    EXPECT_EQ(ReadTextFile("models/model7.ini"), a);
    EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
}

TEST_F(ModelFile, WriterEmitsSectionsInOrderAndOmitsDefaults)
{
    Load(kEveryKey);
    ASSERT_EQ(CONFIG_WriteModel(7), 1);
    std::string a = ReadTextFile("models/model7.ini");
    const char *order[] = {"name=", "[radio]", "[protocol_opts]", "[channel1]", "[channel2]",
                           "[channel12]", "[virtchan1]", "[virtchan10]", "[ppm-in]", "[trim1]",
                           "[trim5]", "[swash]", "[timer1]", "[timer4]", "[telemalarm2]",
                           "[safety]", "[gui-128x64]", "[voice]"};
    // Each search starts at the previous hit, so a section that comes too early is not found. A
    // missing one leaves pos where it was, and the sections after it are still checked. The
    // closing bracket keeps [virtchan1] from matching [virtchan10].
    size_t pos = 0;
    for (const char *s : order) {
        size_t p = a.find(s, pos);
        EXPECT_NE(p, std::string::npos) << s;
        if (p != std::string::npos)
            pos = p;
    }
    // With a start of 0, rfind can match just at the very beginning, so the name must be the first
    // line.
    EXPECT_EQ(a.rfind("name=Every Key\n", 0), 0u);
    EXPECT_NE(a.find("points=-100,-60,-20,0,20,60,100\n"), std::string::npos);
    EXPECT_NE(a.find("min=-110\n"), std::string::npos);
    EXPECT_NE(a.find("fixed_id=-559038737\n"), std::string::npos);
    EXPECT_NE(a.find("Toggle=20,30,1,2,0,HOLD\n"), std::string::npos);
    EXPECT_NE(a.find("value=5,-7,100\n"), std::string::npos);
    // Defaults are left out: no scalar=100, no channel3 section.
    EXPECT_EQ(a.find("scalar=100"), std::string::npos);
    EXPECT_EQ(a.find("[channel3]"), std::string::npos);
    // A curve kind without points writes no points line.
    size_t fixed = a.find("curvetype=fixed\n");
    ASSERT_NE(fixed, std::string::npos);
    // "curvetype=fixed\n" is 16 characters long, so this looks at the start of the line after it.
    EXPECT_NE(a.compare(fixed + 16, 7, "points="), 0);
}

// Random models within what the file can express, written and read back.
class ModelGenerator {
public:
    // The seed fixes the whole sequence of random numbers, so the seed in a failure message brings
    // the same model back. An added or moved draw changes everything drawn after it.
    explicit ModelGenerator(unsigned seed) : rng_(seed) {}

    // Fills the global Model in an order that matters: the protocol before its options and
    // telemetry, the templates before the mixers. Values that the file would not bring back are
    // left at their defaults, as the test compares the record before writing with the one read
    // afterwards.
    void Fill()
    {
        MODEL_SetDefaults();
        RandomName(Model.name, 22);
        Model.permanent_timer = Pick(0, 1) ? (u32)rng_() : 0;
        Model.type = (u8)Pick(0, 2);
        static const u8 protos[] = {PROTOCOL_NONE, PROTOCOL_DEVO,  PROTOCOL_DSM2, PROTOCOL_DSMX,
                                    PROTOCOL_CX10, PROTOCOL_PPM,   PROTOCOL_TESTRF,
                                    PROTOCOL_WK2601, PROTOCOL_BAYANG};
        Model.protocol = protos[Pick(0, NUM_ELEMS(protos) - 1)];
        // Follows the choice of protocol and comes before the option table and the number of
        // telemetry sources are asked for.
        PROTOCOL_Load(1);
        // Just a protocol with a power amplifier gets a random level; for the others the power
        // stays at one fixed value.
        Model.tx_power = PROTOCOL_HasPowerAmp(Model.protocol) ? (u8)Pick(0, 7) : (u8)TXPOWER_150mW;
        Model.num_channels = (u8)Pick(0, 12);
        Model.fixed_id = Pick(0, 1) ? (u32)rng_() : 0;
        ProtoOptions opts = PROTOCOL_OptionTable(Model.protocol);
        struct ProtoOption opt;
        // Ends at the first index that has no option. A range option gets a number between its
        // limits, a list option an index: with two entries, 0 or 1.
        for (int i = 0; i < NUM_PROTOCOL_OPTIONS && PROTOCOL_OptionParse(opts, i, &opt); i++)
            Model.proto_opts[i] = (s16)(opt.is_range ? Pick(opt.min, opt.max) : Pick(0, opt.count - 1));
        if (Pick(0, 1))
            tfp_snprintf(Model.icon, sizeof(Model.icon), "modelico/%s", "heli.bmp");

        // All templates are drawn before any mixer, because the template decides whether a
        // destination may have mixers. Names are for virtual channels alone, so destination 12
        // fills virtname[0].
        for (unsigned d = 0; d < NUM_MIXER_DESTS; d++) {
            Model.templates[d] = (u8)Pick(0, MIXERTEMPLATE_CYC3);
            if (d >= NUM_OUTPUT_CHANNELS && Pick(0, 2) == 0)
                RandomName(Model.virtname[d - NUM_OUTPUT_CHANNELS], 9);
        }
        unsigned slot = 0;
        for (unsigned d = 0; d < NUM_MIXER_DESTS; d++) {
            u8 t = Model.templates[d];
            // A destination without a template, or with one of the cyclic templates, gets no
            // mixers here.
            if (t == MIXERTEMPLATE_NONE || t >= MIXERTEMPLATE_CYC1)
                continue;
            // At most four mixers for each of 22 destinations makes 88, the number of slots. Going
            // through the destinations in rising order leaves the list grouped by destination.
            int n = Pick(0, 4);
            for (int k = 0; k < n && slot < NUM_MIXER_SLOTS; k++)
                RandomMixer(&Model.mixers[slot++], (u8)d);
        }
        for (unsigned ch = 0; ch < NUM_OUTPUT_CHANNELS; ch++)
            RandomLimit(&Model.limits[ch]);
        // Index 0 is the entry the file calls Auto; the others are source numbers. About one in
        // four gets a value from 1 to 3, and 0 stands for none.
        for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++)
            Model.safety[i] = Pick(0, 3) == 0 ? (u8)Pick(1, 3) : 0;

        unsigned mode = (unsigned)Pick(0, 3);
        if (mode != PPM_IN_OFF) {
            // Mode and count share the byte: mode 2 with 5 channels gives (2 << 6) | 5 = 133. With
            // the input off, all PPM fields keep their defaults.
            Model.num_ppmin = (u8)((mode << 6) | (unsigned)Pick(1, 8));
            Model.ppmin_centerpw = (u16)Pick(1, 65535);
            Model.ppmin_deltapw = (u16)Pick(1, 65535);
            // The switch and the map are left alone in PPM_IN_SOURCE mode and filled in the other
            // two.
            if (mode != PPM_IN_SOURCE) {
                Model.train_sw = RandomSource(1);
                for (unsigned i = 0; i < NUM_PPM_INPUTS; i++) {
                    // The meaning of a map entry depends on the mode: an output channel 0..11 for
                    // PPM_IN_TRAIN1, otherwise a source number up to 44. An entry that is skipped
                    // keeps its default.
                    if (Pick(0, 1))
                        Model.ppm_map[i] = (s8)(mode == PPM_IN_TRAIN1 ? Pick(0, 11) : Pick(0, 44));
                }
            }
        }
        for (unsigned i = 0; i < NUM_TRIM_SLOTS; i++) {
            if (!Pick(0, 1))
                continue;
            struct Trim *t = &Model.trims[i];
            // The source must not be 0, because a trim without a source is not kept when the file
            // is read. A skipped slot therefore stays wholly at its defaults.
            t->src = RandomSource(0);
            t->pos = (u8)Pick(0, 14);
            t->neg = (u8)Pick(0, 14);
            t->step = (u8)Pick(0, 255);
            // For the switches the list has position 0 alone. The file names the switch without a
            // position, and 'SW A' is read back as INP_SWA0, so position 1 or 2 could not survive.
            static const u8 sws[] = {0, 1, 3, INP_HOLD0, INP_FMOD0, INP_SWA0, INP_SWB0, 15, 30, 40};
            t->sw = sws[Pick(0, NUM_ELEMS(sws) - 1)];
            for (auto &v : t->value)
                v = (s8)Pick(-127, 127);
        }
        Model.swash_type = (u8)Pick(0, SWASH_TYPE_90);
        // Inversion and mix values are drawn just for a model that has a swash type.
        if (Model.swash_type) {
            Model.swash_invert = (u8)Pick(0, 7);
            for (auto &m : Model.swashmix)
                m = (u8)Pick(0, 255);
        }
        for (unsigned i = 0; i < NUM_TIMERS; i++) {
            struct Timer *t = &Model.timer[i];
            t->type = (u8)Pick(0, TIMER_PERMANENT);
            t->src = Pick(0, 1) ? RandomSource(1) : 0;
            // A stopwatch without a source counts as an unused timer here and gets no reset source
            // either.
            if (t->src == 0 && t->type == TIMER_STOPWATCH)
                continue;
            t->resetsrc = Pick(0, 1) ? RandomSource(1) : 0;
            // The time belongs to the two countdown types and val to the permanent timer; for
            // other types both keep their defaults.
            if (t->type == TIMER_COUNTDOWN || t->type == TIMER_COUNTDOWN_PROP)
                t->timer = (u16)Pick(0, 65535);
            if (t->type == TIMER_PERMANENT)
                t->val = (u32)rng_();
        }
        int nsrc = TELEMETRY_GetNumTelemSrc();
        for (unsigned i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
            // True for two of the three possible draws, so about a third of the alarms are filled.
            if (Pick(0, 2))
                continue;
            Model.telem_alarm[i] = (u8)Pick(1, nsrc);
            // All alarms share telem_flags, one bit each: alarm index 3 sets bit value 8.
            if (Pick(0, 1))
                Model.telem_flags |= (u8)(1 << i);
            Model.telem_alarm_val[i] = (s32)rng_();
            Model.telem_alarm_th[i] = (u8)Pick(0, 255);
        }
        static const u8 quick[] = {0, PAGEID_MENU, PAGEID_MODEL, PAGEID_TIMER, PAGEID_CHANMON,
                                   PAGEID_RANGE, PAGEID_TXCFG};
        for (auto &q : Model.pagecfg2.quickpage)
            q = quick[Pick(0, NUM_ELEMS(quick) - 1)];
        // At least one element, since a model read without any gets the default layout, which
        // would also replace the quick pages drawn above.
        int nelem = Pick(1, NUM_LAYOUT_ELEMS);
        for (int i = 0; i < nelem; i++)
            RandomElem(&Model.pagecfg2.elem[i]);
        // About two in three entries stay 0, meaning no announcement. The others come from
        // 200..216, which the reader must accept without a diagnostic, because the test expects
        // none.
        auto voice = [&]() -> u16 { return Pick(0, 2) ? 0 : (u16)Pick(200, 216); };
        for (auto &v : Model.voice.switches) v.music = voice();
        for (auto &v : Model.voice.timer) v.music = voice();
        for (auto &v : Model.voice.telemetry) v.music = voice();
        for (auto &v : Model.voice.mixer) v.music = voice();
        // Has to come after the mixers are drawn, so that the snapshot the test takes already has
        // the list in this form.
        MIXER_SetMixers(NULL, 0);  // the list as the system keeps it (free slots zeroed)
    }

private:
    // Both ends are included, so an index into an array needs its length minus one as hi.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Writes between 1 and max characters and the terminator, so dst must have room for max + 1
    // bytes. The name is never empty.
    void RandomName(char *dst, int max)
    {
        static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-";
        int n = Pick(1, max);
        // sizeof counts the terminating NUL as well, so the last usable index is sizeof - 2. The
        // set has no space, comma or '=', which keeps names free of characters that mean something
        // in the file.
        for (int i = 0; i < n; i++)
            dst[i] = chars[Pick(0, (int)sizeof(chars) - 2)];
        dst[n] = '\0';
    }
    // A source 1..44 (0 allowed with allow_none), inverted at random.
    u8 RandomSource(int allow_none)
    {
        int n = Pick(allow_none ? 0 : 1, MAX_SOURCE_NUMBER);
        if (n == 0)
            return 0;
        // About one source in four is inverted. Returning early for 0 keeps the bit off it, so
        // 0x80 alone, an inverted nothing, cannot come up.
        return (u8)(n | (Pick(0, 3) == 0 ? 0x80 : 0));
    }
    // Expects a slot that is still zero: curve points beyond the count of the chosen curve are not
    // written here. The source is never 0, since that would end the mixer list early.
    void RandomMixer(struct Mixer *m, u8 dest)
    {
        m->src = RandomSource(0);
        m->dest = dest;
        m->sw = Pick(0, 1) ? RandomSource(1) : 0;
        m->scalar = (s8)Pick(-128, 127);
        m->offset = (s8)Pick(-128, 127);
        // The mux type and the trim bit share one byte, so they are drawn apart and joined.
        m->flags = (u8)(Pick(0, MUX_LAST - 1) | (Pick(0, 1) ? MIXER_APPLY_TRIM : 0));
        unsigned type = (unsigned)Pick(0, CURVE_13POINT);
        // The smoothing bit goes with a real curve alone, so a mixer without a curve has a type of
        // exactly CURVE_NONE.
        m->curve.type = type | (type != CURVE_NONE && Pick(0, 1) ? 0x80u : 0u);
        // The count depends on the type, which must be set before. The file carries just that many
        // points, so further ones would be lost in a round trip.
        unsigned n = CURVE_NumPoints(&m->curve);
        for (unsigned i = 0; i < n; i++)
            m->curve.points[i] = (s8)Pick(-128, 127);
    }
    void RandomLimit(struct Limit *l)
    {
        // About half of the channels keep their default limit, so that sections which can be left
        // out are covered as well.
        if (Pick(0, 1))
            return;  // a default limit
        l->flags = (u8)Pick(0, 3);
        l->safetysw = Pick(0, 1) ? RandomSource(1) : 0;
        // The limit fields are drawn from the full width of their types rather than from useful
        // settings, so that a value cut short on the way would show up.
        l->safetyval = (s16)Pick(-32768, 32767);
        l->max = (u8)Pick(0, 255);
        l->min = (u8)Pick(0, 255);
        l->servoscale = (u8)Pick(0, 255);
        l->servoscale_neg = (u8)Pick(0, 255);
        // Without the flag there is no failsafe number in the file, so a random one here would not
        // come back.
        l->failsafe = (l->flags & CH_FAILSAFE_EN) ? (s8)Pick(-128, 127) : 0;
        l->speed = (u8)Pick(0, 255);
        l->subtrim = (s16)Pick(-32768, 32767);
    }
    void RandomElem(struct elem *e)
    {
        unsigned type = (unsigned)Pick(0, ELEM_LAST - 1);
        // y starts at 1 because an element at 0,0 marks a free slot. x may then be 0 without the
        // element being lost.
        unsigned x = (unsigned)Pick(0, 511), y = (unsigned)Pick(1, 511);
        ELEM_SET(e, x, y, type);
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            int kind = Pick(0, 2);
            // Box sources have gaps, so one of three groups is picked first: 0..4, the channels at
            // 33..54, or a telemetry value. Telemetry follows directly after 4, so its first value
            // is 5.
            e->src = (u8)(kind == 0   ? Pick(0, 4)
                          : kind == 1 ? Pick(33, 54)
                                      : 4 + Pick(1, TELEMETRY_GetNumTelemSrc()));
            break;
        }
        case ELEM_TOGGLE: {
            // As with trims, a switch appears as its position 0, because the layout line names the
            // whole switch. The plain numbers are other kinds of source.
            static const u8 srcs[] = {0, 1, 4, INP_HOLD0, INP_FMOD0, INP_SWA0, INP_SWB0, 20, 44};
            e->src = srcs[Pick(0, NUM_ELEMS(srcs) - 1)];
            // Inverts about half of the toggles, but leaves source 0 as it is, so that no element
            // ends up with the bare bit 0x80.
            if (e->src && Pick(0, 1))
                e->src |= 0x80;
            for (auto &x2 : e->extra)
                x2 = (u8)Pick(0, 255);
            // A switch with two positions has no use for a third icon, so that entry is 0. The
            // inversion bit is masked off first, since the lookup wants the plain source number.
            if (INPUT_NumSwitchPos(e->src & 0x7f) == 2)
                e->extra[2] = 0;
            break;
        }
        // Bars count channels from 1, so 1..22 covers the 12 outputs and the 10 virtual channels.
        case ELEM_BAR: e->src = (u8)Pick(1, 22); break;
        case ELEM_VTRIM:
        case ELEM_HTRIM: e->src = (u8)Pick(1, 6); break;
        default: break;
        }
    }
    std::mt19937 rng_;
};

// Names the field of Model that holds byte `off` (for failure messages).
std::string FieldAt(size_t off)
{
    // elem is the size of one array entry, or 0 for a field that is reported by name alone.
    struct Range { const char *name; size_t start, size, elem; };
// Takes name, offset and size from the same field, so the table follows when the struct is laid
// out differently.
#define R(f, e) {#f, offsetof(struct Model, f), sizeof(Model.f), e}
    // A field that is not in this list would be reported as padding, so add new Model fields here.
    const Range ranges[] = {
        R(fixed_id, 0), R(type, 0), R(protocol, 0), R(proto_opts, 2), R(num_channels, 0),
        R(num_ppmin, 0), R(ppmin_centerpw, 0), R(ppmin_deltapw, 0), R(train_sw, 0),
        R(tx_power, 0), R(swash_type, 0), R(swash_invert, 0), R(swashmix, 1), R(name, 0),
        R(icon, 0), R(virtname, 10), R(templates, 1), R(safety, 1), R(telem_alarm, 1),
        R(telem_alarm_val, 4), R(telem_alarm_th, 1), R(telem_flags, 0), R(mixer_mode, 0),
        R(ppm_map, 1), R(permanent_timer, 0), R(trims, sizeof(struct Trim)),
        R(mixers, sizeof(struct Mixer)), R(limits, sizeof(struct Limit)),
        R(timer, sizeof(struct Timer)), R(pagecfg2, 0), R(voice, 0)};
#undef R
    for (const Range &r : ranges) {
        if (off >= r.start && off < r.start + r.size) {
            std::string s = r.name;
            // Gives the entry and the byte within it. A difference 6 bytes into telem_alarm_val,
            // whose entries take 4 bytes, reads telem_alarm_val[1]+2.
            if (r.elem)
                s += "[" + std::to_string((off - r.start) / r.elem) + "]+" +
                     std::to_string((off - r.start) % r.elem);
            return s;
        }
    }
    // Reached when no range holds the offset.
    return "padding";
}

TEST_F(ModelFile, GeneratedModelsRoundTrip)
{
    // Fixed seeds make each run test the same 40 models, and the trace below puts the seed into
    // any failure message.
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        ModelGenerator gen(seed);
        gen.Fill();
        // Has to be taken before the read, which puts the file's contents into the same global.
        struct Model want = StoredPart(Model);
        ASSERT_EQ(CONFIG_WriteModel(7), 1);
        std::string a = ReadTextFile("models/model7.ini");
        CONFIG_ReadModel(7);
        EXPECT_EQ(DiagnosticsOnly(con.Take()), "") << a;
        struct Model got = StoredPart(Model);
        // Compares byte by byte instead of with memcmp, so that the first difference can be named
        // together with both values. One report per model is enough, as later differences are
        // often consequences of the first.
        for (size_t i = 0; i < sizeof(want); i++) {
            if (((u8 *)&want)[i] != ((u8 *)&got)[i]) {
                ADD_FAILURE() << "first difference at byte " << i << " (" << FieldAt(i)
                              << "): wrote " << (int)((u8 *)&want)[i] << ", read "
                              << (int)((u8 *)&got)[i] << "\n" << a;
                break;
            }
        }
        // Writing what was read must give the same text again, even where the record compare above
        // has already passed.
        ASSERT_EQ(CONFIG_WriteModel(7), 1);
        EXPECT_EQ(ReadTextFile("models/model7.ini"), a);
    }
}

// ---- Hand-edited and damaged files -----------------------------------------

struct DamageCase {
    // Shown in the failure trace to tell which row of the table went wrong.
    const char *what;
    std::string text;
    std::string message;  // expected diagnostic ("" = none besides the parse failure)
    // Kept apart from message because some problems give a diagnostic and still count as a good
    // read: an unknown value often does, an unknown key mostly does not.
    bool parse_error;     // "Failed to parse Model file" expected
    // Looks at the global Model right after the read, so it has to run before the next case is
    // loaded.
    std::function<void()> check;
};

TEST_F(ModelFile, HandEditedAndDamagedInputs)
{
    const std::string radio = "[radio]\nprotocol=DEVO\n";
    const std::vector<DamageCase> cases = {
        {"unknown section", "[bogus]\nx=1\n", "models/model7.ini:1: bogus: unknown section, its keys are ignored\n", true, [] {}},
        {"unknown global key", "name=A\ncolour=red\n", "models/model7.ini:2: colour: unknown key, ignored\n", true,
         [] { EXPECT_STREQ(Model.name, "A"); }},
        {"unknown protocol", "[radio]\nprotocol=Nope\n", "models/model7.ini:2: radio protocol: unknown protocol 'Nope', the protocol stays None\n",
         false,
         [] { EXPECT_EQ(Model.protocol, PROTOCOL_NONE); }},
        {"protocol any case", "[radio]\nprotocol=dsmx\n", "", false,
         [] { EXPECT_EQ(Model.protocol, PROTOCOL_DSMX); }},
        {"unknown power", radio + "tx_power=5W\n", "models/model7.ini:3: radio tx_power: unknown value '5W', the power stays\n", false, [] {}},
        {"unknown radio key", radio + "speed=1\n", "models/model7.ini:3: radio speed: unknown key, ignored\n", true, [] {}},
        {"unknown option value", radio + "[protocol_opts]\nTelemetry=Maybe\n",
         "models/model7.ini:4: protocol_opts Telemetry: unknown value 'Maybe', On is used\n", false, [] {}},
        {"unknown option key", radio + "[protocol_opts]\nColour=Red\n",
         "models/model7.ini:4: protocol_opts Colour: no option of protocol DEVO, ignored\n", true, [] {}},
        {"option value case and separators", radio + "[protocol_opts]\ntelemetry=off\n", "", false,
         [] { EXPECT_EQ(Model.proto_opts[0], 1); }},
        {"numeric option stored as written, held to its range where used",
         "[radio]\nprotocol=TESTRF\n[protocol_opts]\nTx Power=-5\nRF Channel=900\nRate(ms)=0\n",
         "models/model7.ini:4: protocol_opts Tx Power: -5 is outside 0..7, the protocol uses 0\n"
         "models/model7.ini:5: protocol_opts RF Channel: 900 is outside 1..85, the protocol uses 85\n",
         false,
         [] {
             // The record keeps what the file says, here -5 and 900, and the limits apply when the
             // value is asked for through PROTOCOL_OptionValue, which gives 0 and 85.
             EXPECT_EQ(Model.proto_opts[1], -5);
             EXPECT_EQ(Model.proto_opts[2], 900);
             EXPECT_EQ(Model.proto_opts[3], 0);  // "never set" survives
             EXPECT_EQ(PROTOCOL_OptionValue(1), 0);
             EXPECT_EQ(PROTOCOL_OptionValue(2), 85);
             // A stored 0 counts as not set, so the value used is 5 and no message is given.
             EXPECT_EQ(PROTOCOL_OptionValue(3), 5);
         }},
        {"inverted source", "[channel1]\ntemplate=simple\n[mixer]\nsrc=!ELE\ndest=Ch1\n", "", false,
         [] { EXPECT_EQ(Model.mixers[0].src, 0x82); }},
        {"alias source", "[channel1]\ntemplate=simple\n[mixer]\nsrc=Ele_Dr\ndest=Ch1\n", "", false,
         [] { EXPECT_EQ(Model.mixers[0].src, 6); }},
        {"stick name source", "[channel1]\ntemplate=simple\n[mixer]\nsrc=left_v\ndest=Ch1\n", "", false,
         [] { EXPECT_EQ(Model.mixers[0].src, 2); }},
        {"abbreviated switch is no source",
         "[channel1]\ntemplate=complex\n[mixer]\nsrc=ELE\ndest=Ch1\n[mixer]\nsrc=SW A\ndest=Ch2\nscalar=50\n",
         "models/model7.ini:7: mixer src: unknown source 'SW A', None is used\n", false,
         [] {
             // The section without a usable source sets nothing, not even
             // the mixer before it.
             EXPECT_EQ(Model.mixers[0].src, INP_ELEVATOR);
             // Ch1 and the default scalar are still there, so dest=Ch2 and scalar=50 of the second
             // section did not land in the first mixer.
             EXPECT_EQ(Model.mixers[0].dest, 0);
             EXPECT_EQ(Model.mixers[0].scalar, 100);
             EXPECT_EQ(Model.mixers[1].src, 0);
         }},
        {"mixer dest not a channel", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=AIL\nscalar=50\n",
         "models/model7.ini:5: mixer dest: 'AIL' is no channel, the mixer is dropped\n", true,
         [] {
             // Looks at all slots, as a dropped mixer must not turn up in a later one either. The
             // scalar key after the bad dest brings no further message.
             for (const auto &m : Model.mixers)
                 EXPECT_EQ(m.src, 0);
         }},
        {"mixer dest PPM", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=PPM1\n",
         "models/model7.ini:5: mixer dest: 'PPM1' is no channel, the mixer is dropped\n", true, [] { EXPECT_EQ(Model.mixers[0].src, 0); }},
        {"unknown mux and curve",
         "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\nmuxtype=xor\ncurvetype=wavy\n",
         "models/model7.ini:6: mixer muxtype: unknown value 'xor', replace is used\n"
         "models/model7.ini:7: mixer curvetype: unknown value 'wavy', none is used\n",
         false,
         [] { EXPECT_EQ(Model.mixers[0].src, 1); }},
        {"unknown mixer key", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\ncolour=1\n",
         "models/model7.ini:6: mixer colour: unknown key, ignored\n", true, [] {}},
        {"too many points",
         "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\ncurvetype=13point\n"
         "points=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n",
         "models/model7.ini:7: mixer points: more than 13 values, the rest is not kept\n", false,
         [] {
             // The thirteenth value is the last one stored; 14 to 20 are covered by a single
             // message.
             EXPECT_EQ(Model.mixers[0].curve.points[12], 13);
             EXPECT_EQ(Model.mixers[0].scalar, 100);  // nothing written past the points
         }},
        {"point values held to s8", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\npoints=300,-300,-128\n",
         "models/model7.ini:6: mixer points: 300 is outside -128..127, 127 is used\n"
         "models/model7.ini:6: mixer points: -300 is outside -128..127, -128 is used\n"
         "models/model7.ini:6: mixer points: curve none has no points, not kept\n",
         false,
         [] {
             // 300 is held to 127 and -300 to -128. The third value, -128, is just within the
             // range and gives no message.
             EXPECT_EQ(Model.mixers[0].curve.points[0], 127);
             EXPECT_EQ(Model.mixers[0].curve.points[1], -128);
             EXPECT_EQ(Model.mixers[0].curve.points[2], -128);
         }},
        {"numbers cut to field width", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\nscalar=300\n",
         "models/model7.ini:6: mixer scalar: 300 does not fit -128..127, stored as 44\n", false, [] { EXPECT_EQ(Model.mixers[0].scalar, (s8)300); }},
        {"channel 0", "[channel0]\nmax=100\n", "models/model7.ini:1: channel0: no such section (channels are numbered 1..12), its keys "
         "are ignored\n",
         true, [] {}},
        {"channel -1", "[channel-1]\nmax=100\n", "models/model7.ini:1: channel-1: no such section (channels are numbered 1..12), its keys "
         "are ignored\n",
         true,
         [] { EXPECT_EQ(Model.limits[0].max, 150); }},
        {"channel 13", "[channel13]\nmax=100\n", "models/model7.ini:1: channel13: only 12 channels are supported, its keys are ignored\n",
         false, [] {}},
        {"huge channel", "[channel99999999999999999999]\nmax=100\n",
         "models/model7.ini:1: channel99999999999999999999: only 12 channels are supported, its keys "
         "are ignored\n",
         false, [] {}},
        {"min stored negated, failsafe off", "[channel3]\nfailsafe=20\nmin=-120\nfailsafe=Off\n", "", false,
         [] {
             // The last failsafe line wins: 20 switches the flag on and Off clears it again. The
             // min line between them is stored as a positive 120.
             EXPECT_EQ(Model.limits[2].min, 120);
             EXPECT_EQ(Model.limits[2].flags & CH_FAILSAFE_EN, 0);
         }},
        {"unknown template", "[channel1]\ntemplate=wat\n", "models/model7.ini:2: channel1 template: unknown value 'wat', the template stays\n",
         false, [] {}},
        {"unknown channel key", "[channel1]\ncolour=1\n", "models/model7.ini:2: channel1 colour: unknown key, ignored\n", true, [] {}},
        {"virtual channel 0 and 11", "[virtchan0]\nname=a\n[virtchan11]\nname=b\n",
         "models/model7.ini:1: virtchan0: no such section (virtual channels are numbered 1..10), its "
         "keys are ignored\n"
         "models/model7.ini:3: virtchan11: only 10 virtual channels are supported, its keys are ignored\n",
         true,
         [] {}},
        {"long names cut", "name=123456789012345678901234567890\n[virtchan2]\nname=ABCDEFGHIJKLMNOP\n",
         "models/model7.ini:1: name: longer than 22 characters, cut\n"
         "models/model7.ini:3: virtchan2 name: longer than 9 characters, cut\n",
         false,
         [] {
             // The text fields hold one more byte than the limit for the terminator: 22 characters
             // fit here and 9 in a virtual channel name.
             EXPECT_STREQ(Model.name, "1234567890123456789012");
             EXPECT_STREQ(Model.virtname[1], "ABCDEFGHI");
         }},
        {"trim numbers", "[trim0]\nstep=2\n[trim7]\nstep=2\n",
         "models/model7.ini:1: trim0: no such section (trims are numbered 1..6), its keys are ignored\n"
         "models/model7.ini:3: trim7: only 6 trims are supported, its keys are ignored\n",
         true, [] {}},
        {"unknown trim key and button", "[trim1]\nsrc=AIL\npos=Bogus\ncolour=1\n",
         "models/model7.ini:3: trim1 pos: unknown button 'Bogus', None is used\n"
         "models/model7.ini:4: trim1 colour: unknown key, ignored\n",
         true,
         [] { EXPECT_EQ(Model.trims[0].pos, 0); }},
        {"trim on stick name", "[trim2]\nsrc=LEFT_V\nswitch=FMODE\nswitch=nothing\n",
         "models/model7.ini:4: trim2 switch: unknown switch 'nothing', ignored\n", false,
         [] {
             // LEFT_V is read as the elevator input, number 2, so a trim may name a stick by its
             // place.
             EXPECT_EQ(Model.trims[1].src, 2);
             // The unknown name on the second switch line leaves the value of the first one in
             // place.
             EXPECT_EQ(Model.trims[1].sw, INP_FMOD0);
         }},
        {"trim without src is named", "[trim3]\nstep=5\n",
         "models/model7.ini:1: trim3: trim without src, not kept\n", false,
         [] { EXPECT_EQ(Model.trims[2].src, 0); }},
        {"numbers that are no numbers", "permanent_timer=12abc\n[timer2]\ntime=\n[channel4]\nreverse=2\n",
         "models/model7.ini:1: permanent_timer: '12abc' is not a number, 12 is used\n"
         "models/model7.ini:3: timer2 time: '' is not a number, 0 is used\n"
         "models/model7.ini:5: channel4 reverse: 2 is no 0 or 1, 1 is used\n",
         false,
         [] {
             // The digits at the front are used and the rest is reported. With no digits at all,
             // as for the timer, the result is 0.
             EXPECT_EQ(Model.permanent_timer, 12u);
             EXPECT_EQ(Model.limits[3].flags & CH_REVERSE, CH_REVERSE);
         }},
        {"unknown swash type", "[swash]\ntype=45\n", "models/model7.ini:2: swash type: unknown value '45', the type stays\n", false, [] {}},
        {"unknown swash key", "[swash]\ntilt=1\n", "models/model7.ini:2: swash tilt: unknown key, ignored\n", true, [] {}},
        {"timer numbers and type", "[timer0]\ntime=1\n[timer5]\ntime=1\n[timer1]\ntype=egg\n",
         "models/model7.ini:1: timer0: no such section (timers are numbered 1..4), its keys are ignored\n"
         "models/model7.ini:3: timer5: only 4 timers are supported, its keys are ignored\n"
         "models/model7.ini:6: timer1 type: unknown value 'egg', the type stays\n",
         true, [] {}},
        {"telemetry alarm", radio + "[telemalarm1]\nsource=Volt1\nthreshold=5\nvalue=-3\n", "", false,
         [] {
             EXPECT_EQ(Model.telem_alarm[0], TELEM_DEVO_VOLT1);
             EXPECT_EQ(Model.telem_alarm_th[0], 5);
             EXPECT_EQ(Model.telem_alarm_val[0], -3);
         }},
        {"telemetry alarm numbers", radio + "[telemalarm0]\nvalue=1\n[telemalarm7]\nvalue=1\n",
         "models/model7.ini:3: telemalarm0: no such section (telemetry alarms are numbered 1..6), its "
         "keys are ignored\n"
         "models/model7.ini:5: telemalarm7: only 6 telemetry alarms are supported, its keys are ignored\n",
         true,
         [] {}},
        {"unknown telemetry source", radio + "[telemalarm1]\nsource=Warp\n",
         "models/model7.ini:4: telemalarm1 source: 'Warp' is no telemetry value of protocol DEVO "
         "(kept, alarm off)\n",
         true, [] { EXPECT_EQ(Model.telem_alarm[0], 0); }},
        {"safety", "[safety]\nauto=max\nSW A2=min\n!ELE=min\nnothing=min\nThr=sideways\n",
         "models/model7.ini:4: safety !ELE: not a source that can have a safety value, ignored\n"
         "models/model7.ini:5: safety nothing: not a source that can have a safety value, ignored\n"
         "models/model7.ini:6: safety Thr: unknown value 'sideways' (none, min, zero, max), ignored\n",
         true,
         [] {
             // The words map to numbers: min is 1, zero is 2 and max is 3. Auto is entry 0, and
             // key names match in any letter case.
             EXPECT_EQ(Model.safety[0], 3);
             EXPECT_EQ(Model.safety[INP_SWA2], 1);
             // The inverted name is refused outright, so it does not set the value of the plain
             // source.
             EXPECT_EQ(Model.safety[INP_ELEVATOR], 0);
         }},
        {"ppm-in channel map", "[ppm-in]\nmode=channel\nnum_channels=4\nmap1=Ch3\nmap2=AIL\n",
         "models/model7.ini:5: ppm-in map2: 'AIL' is no output channel (channel mode), ignored\n", false,
         [] {
             EXPECT_EQ(Model.ppm_map[0], 2);
             // -1 means not mapped. The refused line leaves the entry as it was; 0 could not serve
             // for this, as it stands for Ch1.
             EXPECT_EQ(Model.ppm_map[1], -1);
         }},
        {"ppm-in map numbers", "[ppm-in]\nmode=stick\nmap0=AIL\nmap9=AIL\nmap-1=AIL\nmap=AIL\n",
         "models/model7.ini:3: ppm-in map0: unknown key, ignored\n"
         "models/model7.ini:4: ppm-in map9: unknown key, ignored\n"
         "models/model7.ini:5: ppm-in map-1: unknown key, ignored\n"
         "models/model7.ini:6: ppm-in map: unknown key, ignored\n",
         true, [] { EXPECT_EQ(Model.ppm_map[0], -1); }},
        {"ppm-in channel count held", "[ppm-in]\nmode=extend\nnum_channels=60\nmode=shaky\n",
         "models/model7.ini:3: ppm-in num_channels: 60 is outside 0..8, 8 is used\n"
         "models/model7.ini:4: ppm-in mode: unknown value 'shaky', the mode stays\n",
         false,
         [] { EXPECT_EQ(Model.num_ppmin, (PPM_IN_SOURCE << 6) | 8); }},
        {"voice numbers", "[voice]\nHOLD1=150\nHOLD0=399\nFMODE0=abc\nwhat=200\nSW_A1=201\n",
         "models/model7.ini:2: voice HOLD1: '150' is no announcement number 200..399, ignored\n"
         "models/model7.ini:3: voice HOLD0: announcement 399 is not in media/voice.ini (kept, not "
         "spoken)\n"
         "models/model7.ini:4: voice FMODE0: 'abc' is no announcement number 200..399, ignored\n"
         "models/model7.ini:5: voice what: no switch position, timer, alarm or channel of that name, "
         "ignored\n",
         true,
         [] {
             // The switch announcements start at HOLD0, so the index is the source number minus
             // INP_HOLD0.
             EXPECT_EQ(Model.voice.switches[INP_SWA1 - INP_HOLD0].music, 201);
             // A number within 200..399 is kept even without an entry in the voice table, so that
             // writing the model again does not lose it. 150 lies outside and is ignored.
             EXPECT_EQ(Model.voice.switches[INP_HOLD0 - INP_HOLD0].music, 399);
         }},
        {"model type words", "type=boat\n", "models/model7.ini:1: type: unknown value 'boat', heli is used\n", true, [] { EXPECT_EQ(Model.type, MODELTYPE_HELI); }},
        {"mixer mode words", "mixermode=Fancy\n", "models/model7.ini:1: mixermode: unknown value 'Fancy', the mode stays\n",
         false,
         [] { EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED); }},
        {"icon may not leave its folder", "icon=../../etc/passwd\n",
         "models/model7.ini:1: icon: '../../etc/passwd' may not name another folder, no icon is used\n",
         false, [] { EXPECT_STREQ(Model.icon, ""); }},
        {"long icon name cut", "icon=abcdefghijklmnopqrstuvwxyz.bmp\n",
         "models/model7.ini:1: icon: longer than 14 characters, cut\n", false,
         [] { EXPECT_STREQ(Model.icon, "modelico/abcdefghijklmn"); }},
        {"binary garbage", std::string("\x01\xff[\x80\x00zz=\n=\n[]\n\xef\xbb\xbf", 17) + "]]]==\n",
         "models/model7.ini:1: unreadable line (NUL byte), ignored\n"
         "models/model7.ini:2: line without a key, ignored\n"
         "models/model7.ini:4: \xEF\xBB\xBF]]]: unknown key, ignored\n",
         true, [] { EXPECT_STREQ(Model.name, "Model7"); }},
    };
    // All cases use the same file and the same Model, one after the other. Load replaces both, so
    // a case does not depend on the one before it.
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = Load(c.text);
        std::string failed = "Failed to parse Model file: models/model7.ini\n";
        // The general failure line is checked on its own and then cut out, so that message lists
        // just the specific diagnostics.
        size_t f = out.find(failed);
        EXPECT_EQ(f != std::string::npos, c.parse_error) << out;
        if (f != std::string::npos)
            out.erase(f, failed.size());
        // Comparing the whole text also catches extra diagnostics, a wrong order and wrong line
        // numbers.
        EXPECT_EQ(out, c.message);
        c.check();
    }
}

TEST_F(ModelFile, MissingFileGivesNamedDefaultModelWithDefaultLayout)
{
    // Removes the file in case the shipped file system has one, so that the read cannot find it.
    unlink("models/model7.ini");
    CONFIG_ReadModel(7);
    EXPECT_EQ(DiagnosticsOnly(con.Take()), "Failed to parse Model file: models/model7.ini\n");
    EXPECT_STREQ(Model.name, "Model7");
    // The number is taken over even though the read failed, so a later save goes to model 7.
    EXPECT_EQ(Transmitter.current_model, 7);
    EXPECT_EQ(Model.mixers[0].src, 0);
    EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[0]), (unsigned)ELEM_VTRIM);
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

TEST_F(ModelFile, LongFilesStayBounded)
{
    // 10 000 lines: far more mixers than slots, far more elements than
    // slots; the reader keeps what fits and reports the rest.
    std::string text = "[channel1]\ntemplate=complex\n";
    for (int i = 0; i < 1500; i++)
        text += "[mixer]\nsrc=AIL\ndest=Ch1\nscalar=" + std::to_string(i % 100) + "\n";
    text += "[gui-128x64]\n";
    for (int i = 0; i < 3990; i++)
        text += "Battery=" + std::to_string(1 + i % 100) + ",5\n";
    std::string out = Load(text);
    EXPECT_NE(out.find(":356: mixer src: only 88 mixers are supported, this one is dropped\n"),
              std::string::npos);
    EXPECT_NE(out.find(": gui-128x64 Battery: more than 27 elements, the element is ignored\n"),
              std::string::npos);
    // Running out of slots is reported but does not make the read fail.
    EXPECT_EQ(out.find("Failed to parse"), std::string::npos);
    EXPECT_EQ(Model.mixers[NUM_MIXER_SLOTS - 1].src, INP_AILERON);
    // Slot 87 holds the mixer made with i = 87. The first 88 are kept, and later ones do not
    // overwrite them.
    EXPECT_EQ(Model.mixers[NUM_MIXER_SLOTS - 1].scalar, 87);
    // The x values count up from 1, so the last of the 27 slots has x 27.
    EXPECT_EQ(ELEM_X(&Model.pagecfg2.elem[NUM_LAYOUT_ELEMS - 1]), 27u);
    // With every slot taken, any further key of the section is refused for
    // want of a slot, before its name is even looked at.
    text = "[gui-128x64]\n";
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++)
        text += "Model=" + std::to_string(1 + i) + ",1\n";
    EXPECT_EQ(Load(text + "Thing=1,1\nquickpage1=Timers\n"),
              "models/model7.ini:29: gui-128x64 Thing: more than 27 elements, the element is ignored\n");
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_TIMER);
}

// ---- Layouts ---------------------------------------------------------------

TEST_F(ModelFile, LayoutElementsAreCheckedOnReading)
{
    std::string out = Load(
        "[gui-128x64]\n"
        "V-trim=1,2,7\n"          // no trim 7
        "H-trim=1,2,-1\n"         // no trim -1
        "V-trim=1,2\n"            // no trim number
        "Bargraph=3,4,PPM2\n"     // not a channel
        "Bargraph=3,4,AIL\n"
        "Small-box=5,6,PPM1\n"    // a PPM input cannot be shown
        "Toggle=7,8,1,2,300,HOLD\n"
        "Model=x\n"
        "Bargraph=0,0,Ch1\n"      // x 0, y 0: a free slot
        "Small-box=9,10,Ch2\n"
        "Thing=1,1\n");
    EXPECT_EQ(out,
              "models/model7.ini:2: gui-128x64 V-trim: not x,y,trim (0..6), the element is ignored\n"
              "models/model7.ini:3: gui-128x64 H-trim: not x,y,trim (0..6), the element is ignored\n"
              "models/model7.ini:4: gui-128x64 V-trim: not x,y,trim (0..6), the element is ignored\n"
              "models/model7.ini:5: gui-128x64 Bargraph: no channel, the element is ignored\n"
              "models/model7.ini:6: gui-128x64 Bargraph: no channel, the element is ignored\n"
              "models/model7.ini:7: gui-128x64 Small-box: that source cannot be shown in a box, the element "
              "is ignored\n"
              "models/model7.ini:8: gui-128x64 Toggle: an icon number outside 0..255, the element is ignored\n"
              "models/model7.ini:9: gui-128x64 Model: no x,y position, the element is ignored\n"
              "models/model7.ini:10: gui-128x64 Bargraph: at 0,0 the element marks a free slot, not kept\n"
              "models/model7.ini:12: gui-128x64 Thing: unknown element, ignored\n");
    // The free slot was taken over by the next element.
    EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[0]), (unsigned)ELEM_SMALLBOX);
    // x is 9, from the Ch2 box, the one valid element in the text.
    EXPECT_EQ(ELEM_X(&Model.pagecfg2.elem[0]), 9u);
    // Ch2 is source 16, and a box adds 18 to that, giving 34.
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 16 + 18);
    // Refused elements use up no slot, so the second one is still free.
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[1]));
}

TEST_F(ModelFile, ModelWithoutElementsGetsDefaultLayout)
{
    // The quick pages alone do not count as a layout; without an element the default one is
    // loaded.
    Load("name=NoLayout\n[gui-128x64]\nquickpage1=Mixer\nquickpage3=Trims\n");
    EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[0]), (unsigned)ELEM_VTRIM);
    // The default layout's quick pages replace the model's own.
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_CHANMON);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], PAGEID_TIMER);
    // The model asked for Trims here. Finding 0 shows that the old entries are cleared and not
    // merged with those of the default layout.
    EXPECT_EQ(Model.pagecfg2.quickpage[2], 0);
    // A layout file replaces the whole layout.
    con.Take();
    EXPECT_EQ(CONFIG_ReadLayout("layout/bars.ini"), 1);
    EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[5]), (unsigned)ELEM_BAR);
    // A missing layout file gives 0, and the message checked below is the sole output since the
    // last Take, so reading bars.ini printed nothing.
    EXPECT_EQ(CONFIG_ReadLayout("layout/none.ini"), 0);
    EXPECT_EQ(con.Take(), "Failed to parse Layout file: layout/none.ini\n");
}

TEST_F(ModelFile, QuickPageSlotsAndNames)
{
    // An empty name must not select one of the pages that have no name
    // (reached only from other pages), nor may the splash page be chosen.
    std::string out = Load(
        "[gui-128x64]\nBattery=1,1\nquickpage9=None\nquickpage1=\nquickpage2=Nowhere\n"
        "quickpage3=Welcome\nquickpage4=channel_MONITOR\n");
    // The fourth quick page is not listed: channel_MONITOR matches 'Channel monitor', because
    // letter case and '_' for a space make no difference.
    EXPECT_EQ(out,
              "models/model7.ini:3: gui-128x64 quickpage9: only quickpage1..quickpage4 exist, ignored\n"
              "models/model7.ini:4: gui-128x64 quickpage1: unknown page '', the slot stays empty\n"
              "models/model7.ini:5: gui-128x64 quickpage2: unknown page 'Nowhere', the slot stays empty\n"
              "models/model7.ini:6: gui-128x64 quickpage3: unknown page 'Welcome', the slot stays empty\n");
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[2], 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[3], PAGEID_CHANMON);
    // Written by page name, after the elements.
    Model.pagecfg2.quickpage[0] = PAGEID_TIMER;
    ASSERT_EQ(CONFIG_WriteModel(7), 1);
    std::string a = ReadTextFile("models/model7.ini");
    // Slots 2 and 3 are empty and get no line, so quickpage4 follows directly on quickpage1.
    EXPECT_NE(a.find("Battery=1,1\nquickpage1=Timers\nquickpage4=Channel monitor\n"), std::string::npos)
        << a;
    CONFIG_ReadModel(7);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_TIMER);
    EXPECT_EQ(Model.pagecfg2.quickpage[3], PAGEID_CHANMON);
}

// ---- Templates, reset, change detection --------------------------------------

TEST_F(ModelFile, TemplateReplacesOnlyTheMixerPart)
{
    CONFIG_ReadModel(1);
    char name[sizeof(Model.name)];
    // Copied out because the template read works on the same Model; comparing with the field
    // itself would prove nothing.
    memcpy(name, Model.name, sizeof(name));
    ASSERT_EQ(CONFIG_ReadTemplate("quad.ini"), 1);
    EXPECT_STREQ(Model.name, name);                // kept
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);      // kept
    EXPECT_EQ(Model.limits[2].max, 150);           // limits: default ranges again,
    EXPECT_EQ(Model.limits[2].safetysw, INP_HOLD1);  // the other fields stay
    EXPECT_EQ(Model.timer[0].type, TIMER_COUNTDOWN);  // kept
    EXPECT_EQ(Model.type, MODELTYPE_MULTI);
    // Written in the default order and marked automap: on DEVO (the same
    // order) elevator stays on Ch1.
    EXPECT_EQ(Model.mixers[0].src, INP_ELEVATOR);
    EXPECT_EQ(Model.mixers[0].dest, 0);
    // On a protocol with the aileron first, the template's channels move.
    CONFIG_ReadModel(4);
    ASSERT_EQ(CONFIG_ReadTemplate("plane.ini"), 1);
    int ail_dest = -1;
    // The check on ail_dest keeps the first aileron mixer, as a plane template may drive more than
    // one channel from that source.
    for (auto &m : Model.mixers)
        if (m.src == INP_AILERON && ail_dest < 0)
            ail_dest = m.dest;
    EXPECT_EQ(ail_dest, 0);
    con.Take();
    EXPECT_EQ(CONFIG_ReadTemplate("missing.ini"), 0);
    // Templates go through the model reader, so the message speaks of a Model file but gives the
    // template path.
    EXPECT_EQ(con.Take(), "Failed to parse Model file: template/missing.ini\n");
}

TEST_F(ModelFile, ResetLoadsDefaultModelAndCountsAsChanged)
{
    CONFIG_ReadModel(2);
    // Kept to show that the reset changes the model in memory alone, until it is saved.
    std::string before = ReadTextFile("models/model2.ini");
    CONFIG_ResetModel();
    EXPECT_EQ(Transmitter.current_model, 2);
    // The default model gets the name of the current slot, which is still 2.
    EXPECT_STREQ(Model.name, "Model2");
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    // Must count as changed, otherwise the save below would skip it and the old model would be
    // back after the next read.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(ReadTextFile("models/model2.ini"), before);  // nothing written yet
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    // Saving makes the written record the new reference for later changes.
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_NE(ReadTextFile("models/model2.ini").find("name=Model2\n"), std::string::npos);
}

TEST_F(ModelFile, ChangeDetectionFollowsTheRecord)
{
    CONFIG_ReadModel(1);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    Model.trims[0].value[0] = 5;
    EXPECT_TRUE(CONFIG_IsModelChanged());
    // Putting the old value back makes the model unchanged again, so the contents are compared; a
    // flag set on each edit would still be up. This relies on the trim being 0 in model 1.
    Model.trims[0].value[0] = 0;
    EXPECT_FALSE(CONFIG_IsModelChanged());
    // An unchanged model is not rewritten.
    unlink("models/model1.ini");
    // With the file removed, any write would bring it back. The call returns 1 here too, so 1 does
    // not mean that something was written.
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    EXPECT_FALSE(FileExists("models/model1.ini"));
    Model.trims[0].value[0] = 5;
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    EXPECT_TRUE(FileExists("models/model1.ini"));
    // The edited value is still in the record, but it now matches what was saved.
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

TEST(ModelNames, MapStrCaseCmpAndFileNames)
{
    // Any character above '`' matches the one 0x20 below it (not only
    // letters), ' ' matches '_', and nothing else is folded.
    const struct {
        // Each pair tests one rule. '{' is 0x7b and '[' is 0x5b, so they match; '`' is not above
        // itself, so it does not match '@'.
        const char *a, *b;
        bool equal;
    } cmp[] = {
        {"ELE_DR", "ele dr", true}, {"SW A2", "sw_a2", true}, {"SW A2", "SW A", false},
        {"a", "b", false},          {"{x}", "[X]", true},     {"^~", "~^", true},
        {"\x7f", "_", true},        {"\x7f", " ", false},     {"@", "`", false},
        {"A", "a ", false},         {"", "", true},           {"_ ", " _", true},
    };
    // Just zero or not zero is checked; the sign of the result is left open.
    for (const auto &c : cmp)
        EXPECT_EQ(mapstrcasecmp(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;
    char file[MODEL_FILE_NAME_LEN];
    // Number 0 stands for the default model, which has a file name without a number.
    get_model_file(file, 0);
    EXPECT_STREQ(file, "models/default.ini");
    // A three-digit number gives the longest of these names, so it also shows that
    // MODEL_FILE_NAME_LEN has room for it.
    get_model_file(file, 255);
    EXPECT_STREQ(file, "models/model255.ini");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_MULTI), "modelico/multi.bmp");
    // Type words match in any letter case, like other names in the model file.
    EXPECT_EQ(CONFIG_ParseModelType("PLANE"), MODELTYPE_PLANE);
}

}  // namespace
