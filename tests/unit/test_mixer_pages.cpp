// The mixer list, the mixer editor and the reorder list on the shipped
// theme and fonts, driven like the event loop does on virtual time: the
// template synchronisation, the channel-name rules, the reorder buffer, the
// commit and its refusal, the channel reorder, and the rename keyboard.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lcd_capture.h"
#include "music.h"
#include "page_fixture.h"
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/128x64x1/reorder_list.h"

namespace {

#define mp (PAGE_Memory<mixer_page>())
#define cfg (PAGE_Objects<advmixcfg_obj>())
#define lst (PAGE_Objects<advmixer_obj>())

class MixerPages : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        memset(&Model, 0, sizeof(Model));
        MODEL_SetDefaults();
        Model.type = MODELTYPE_PLANE;
        Model.num_channels = 6;
        Model.mixer_mode = MIXER_ADVANCED;
        strlcpy(Model.name, "Testmodel", sizeof(Model.name));
    }
    // Adds a used mixer with destination `dest` at the end of the list.
    struct Mixer *AddMixer(unsigned dest, u8 src, s8 scalar = 100)
    {
        for (struct Mixer &m : Model.mixers) {
            if (m.src)
                continue;
            MIXER_InitMixer(&m, dest);
            m.src = src;
            m.scalar = scalar;
            return &m;
        }
        return nullptr;
    }
    int CountMixers(unsigned dest)
    {
        int n = 0;
        for (const struct Mixer &m : Model.mixers)
            n += m.src && m.dest == dest;
        return n;
    }
    // The mixer list shown (pushed from the main page), then channel `ch`
    // opened in the editor.
    void OpenEditor(unsigned ch)
    {
        Start();
        PAGE_PushByID(PAGEID_MIXER, 0);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
        MIXPAGE_EditChannel(ch);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
        Run(100);
    }
    // Scrolls the editor's list to item `row` and selects its object at `col`.
    guiObject_t *SelectRow(int row, int col = 0)
    {
        guiObject_t *o = GUI_ShowScrollableRowCol(&cfg.scrollable, row, col);
        if (o)
            GUI_SetSelected(o);
        Run(100);
        return o;
    }
    std::string SelectorText(guiObject_t *o)
    {
        guiTextSelect_t *ts = (guiTextSelect_t *)o;
        return ts->ValueCB(o, 0, ts->cb_data);
    }
    static std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string ChanName(unsigned ch)
    {
        return MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(uintptr_t)ch);
    }
};

// ---- Channel names -----------------------------------------------------------------

TEST_F(MixerPages, ChannelNameRules)
{
    struct Case {
        const char *what;
        u8 type, protocol;
        int cyclic_ch;  // output channel given Cyclic1, or -1
        int reversed;   // output channel with CH_REVERSE, or -1
        unsigned ch;
        const char *name;
    } cases[] = {
        {"protocol map", MODELTYPE_PLANE, PROTOCOL_DEVO, -1, -1, 0, "1-ELE"},
        {"map with reverse", MODELTYPE_PLANE, PROTOCOL_DEVO, -1, 2, 2, "!3-THR"},
        {"map's fifth entry", MODELTYPE_PLANE, PROTOCOL_DEVO, -1, -1, 4, "5-HOLD"},
        {"past the map", MODELTYPE_PLANE, PROTOCOL_DEVO, -1, 5, 5, "!Ch6"},
        {"reverse past num_channels", MODELTYPE_PLANE, PROTOCOL_DEVO, -1, 7, 7, "Ch8"},
        {"no map", MODELTYPE_PLANE, PROTOCOL_NONE, -1, 0, 0, "!Ch1"},
        {"virtual", MODELTYPE_PLANE, PROTOCOL_NONE, -1, -1, 12, "Virt1"},
        {"plane ignores cyclic", MODELTYPE_PLANE, PROTOCOL_NONE, 0, -1, 12, "Virt1"},
        {"heli without cyclic", MODELTYPE_HELI, PROTOCOL_NONE, -1, -1, 12, "Virt1"},
        {"heli aileron", MODELTYPE_HELI, PROTOCOL_NONE, 0, -1, 12, "CYC-AIL"},
        {"heli elevator", MODELTYPE_HELI, PROTOCOL_NONE, 0, -1, 13, "CYC-ELE"},
        {"heli collective", MODELTYPE_HELI, PROTOCOL_NONE, 0, -1, 14, "CYC-COL"},
        {"heli fourth virtual", MODELTYPE_HELI, PROTOCOL_NONE, 0, -1, 15, "Virt4"},
        {"cyclic past num_channels", MODELTYPE_HELI, PROTOCOL_NONE, 8, -1, 12, "Virt1"},
    };
    for (const Case &c : cases) {
        memset(Model.templates, 0, sizeof(Model.templates));
        for (auto &l : Model.limits)
            l.flags = 0;
        Model.type = c.type;
        Model.protocol = c.protocol;
        if (c.cyclic_ch >= 0)
            Model.templates[c.cyclic_ch] = MIXERTEMPLATE_CYC1;
        if (c.reversed >= 0)
            Model.limits[c.reversed].flags = CH_REVERSE;
        EXPECT_EQ(ChanName(c.ch), c.name) << c.what;
    }
    strlcpy(Model.virtname[2], "Flap", sizeof(Model.virtname[2]));
    EXPECT_EQ(ChanName(14), "Flap");
    EXPECT_STREQ(MIXPAGE_ChannelNameCB(nullptr, (const void *)(uintptr_t)14), "Flap");
    EXPECT_STREQ(MIXPAGE_ChannelNameCB(nullptr, (const void *)(uintptr_t)0), "Ch1");
}

// ---- Template synchronisation ----------------------------------------------------------

TEST_F(MixerPages, SyncMixersFollowsTheTemplate)
{
    auto fresh = [&](enum TemplateType t) {
        memset(&mp, 0, sizeof(mp));
        for (struct Mixer &m : mp.mixer)
            MIXER_InitMixer(&m, 3);
        mp.cur_template = t;
        mp.num_complex_mixers = 4;
        mp.mixer[0].src = INP_AILERON | SOURCE_INVERTED;
        mp.mixer[0].sw = INP_HOLD1;
        mp.mixer[0].offset = 20;
        MIXER_SET_MUX(&mp.mixer[0], (int)MUX_ADD);
        MIXER_SET_APPLY_TRIM(&mp.mixer[0], 1);
        mp.mixer[1].offset = 10;
        MIXER_SET_MUX(&mp.mixer[1], (int)MUX_MULTIPLY);
        mp.mixer[0].curve.points[0] = 40;
    };
    for (auto t : {MIXERTEMPLATE_NONE, MIXERTEMPLATE_CYC1, MIXERTEMPLATE_CYC3}) {
        fresh(t);
        sync_mixers();
        EXPECT_EQ(mp.num_mixers, 0) << t;
    }

    fresh(MIXERTEMPLATE_SIMPLE);
    sync_mixers();
    EXPECT_EQ(mp.num_mixers, 1);
    EXPECT_EQ(mp.mixer[0].sw, 0);
    EXPECT_EQ(MIXER_MUX(&mp.mixer[0]), MUX_REPLACE);
    EXPECT_EQ(mp.mixer[0].offset, 20);  // Simple keeps its offset

    fresh(MIXERTEMPLATE_COMPLEX);
    sync_mixers();
    EXPECT_EQ(mp.num_mixers, 4);
    EXPECT_EQ(mp.mixer[0].sw, INP_HOLD1);
    EXPECT_EQ(MIXER_MUX(&mp.mixer[0]), MUX_ADD);

    // Expo&DR: a rate is in use while its switch is set; it then takes the
    // high rate's source, destination and trim, replace and no offset.
    struct {
        u8 sw1, sw2, links;
        int num;
        u8 src1, src2;
    } expo[] = {
        {0, 0, 0, 1, 0, 0},
        {INP_FMOD1, 0, 0, 2, INP_AILERON | SOURCE_INVERTED, 0},
        {0, INP_SWA1, 0, 2, 0, INP_AILERON | SOURCE_INVERTED},  // only the high rate is stored
        {INP_FMOD1, INP_SWA1 | SOURCE_INVERTED, 3, 3, INP_AILERON | SOURCE_INVERTED,
         INP_AILERON | SOURCE_INVERTED},
    };
    for (auto &e : expo) {
        fresh(MIXERTEMPLATE_EXPO_DR);
        mp.mixer[1].sw = e.sw1;
        mp.mixer[2].sw = e.sw2;
        mp.mixer[1].curve.points[0] = 5;
        mp.link_curves = e.links;
        sync_mixers();
        EXPECT_EQ(mp.num_mixers, e.num);
        EXPECT_EQ(mp.mixer[1].src, e.src1);
        EXPECT_EQ(mp.mixer[2].src, e.src2);
        EXPECT_EQ(mp.mixer[0].sw, 0);
        EXPECT_EQ(mp.mixer[0].offset, 0);
        EXPECT_EQ(MIXER_MUX(&mp.mixer[0]), MUX_REPLACE);
        if (e.sw1) {
            EXPECT_EQ(mp.mixer[1].offset, 0);
            EXPECT_EQ(MIXER_MUX(&mp.mixer[1]), MUX_REPLACE);
            EXPECT_TRUE(MIXER_TRIM_APPLIED(&mp.mixer[1]));
            EXPECT_EQ(mp.mixer[1].dest, 3);
        }
        EXPECT_EQ(mp.mixer[1].curve.points[0], e.links & 1 ? 40 : 5);
    }
}

// A linked curve is copied as a whole record, so the stored rates compare
// equal byte for byte and reopen linked.
TEST_F(MixerPages, LinkedCurvesCopyWholeRecords)
{
    memset(&mp, 0, sizeof(mp));
    for (struct Mixer &m : mp.mixer)
        MIXER_InitMixer(&m, 0);
    mp.cur_template = MIXERTEMPLATE_EXPO_DR;
    mp.mixer[0].src = INP_ELEVATOR;
    mp.mixer[0].curve.points[0] = mp.mixer[0].curve.points[1] = 30;
    mp.mixer[1].sw = INP_FMOD1;
    // Padding bytes of the copy that a field-by-field copy would leave.
    memset(&mp.mixer[1].curve, 0x5a, sizeof(struct Curve));
    mp.link_curves = 1;
    sync_mixers();
    EXPECT_EQ(memcmp(&mp.mixer[1].curve, &mp.mixer[0].curve, sizeof(struct Curve)), 0);
}

// ---- Opening the editor ---------------------------------------------------------------

TEST_F(MixerPages, ExpoDrOpensWithTheLinksItsCurvesShow)
{
    Model.templates[0] = MIXERTEMPLATE_EXPO_DR;
    struct Mixer *hi = AddMixer(0, INP_ELEVATOR);
    hi->curve.points[0] = hi->curve.points[1] = 30;
    struct Mixer *mid = AddMixer(0, INP_ELEVATOR, 70);
    mid->sw = INP_FMOD1;
    memcpy(&mid->curve, &hi->curve, sizeof(struct Curve));
    struct Mixer *low = AddMixer(0, INP_ELEVATOR, 50);
    low->sw = INP_SWA2;
    memcpy(&low->curve, &hi->curve, sizeof(struct Curve));
    OpenEditor(0);
    EXPECT_EQ(mp.link_curves & 3, 3);
    // Linked: the mid-rate curve selector is disabled and says so; its
    // button stays enabled.
    EXPECT_EQ(SelectorText(SelectRow(4, 1)), "Linked");
    EXPECT_TRUE(GUI_IsButtonEnabled(SelectRow(4, 0)));

    PAGE_Pop();
    Model.mixers[1].curve.points[0] = 10;  // a different mid-rate curve
    MIXPAGE_EditChannel(0);
    EXPECT_EQ(mp.link_curves & 3, 2);
    EXPECT_EQ(SelectorText(SelectRow(4, 1)), "EXPO 10");
}

TEST_F(MixerPages, CyclicTemplateOnANonHeliOpensAsNone)
{
    Model.templates[2] = MIXERTEMPLATE_CYC2;
    OpenEditor(0);
    for (u8 type : {MODELTYPE_PLANE, MODELTYPE_MULTI}) {
        Model.type = type;
        PAGE_Pop();
        MIXPAGE_EditChannel(2);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
        EXPECT_EQ(mp.cur_template, MIXERTEMPLATE_NONE) << (int)type;
        EXPECT_EQ(SelectorText(&cfg.tmpl.header), "None");
        GUI_SetSelected(&cfg.tmpl.header);
        Click(BUT_LEFT);  // already the first template
        EXPECT_EQ(mp.cur_template, MIXERTEMPLATE_NONE);
        for (int i = 0; i < 5; i++)
            Click(BUT_RIGHT);
        EXPECT_EQ(mp.cur_template, MIXERTEMPLATE_COMPLEX);  // the last one off a heli
    }
    // A helicopter keeps it and steps on to Cyclic3.
    Model.type = MODELTYPE_HELI;
    PAGE_Pop();
    MIXPAGE_EditChannel(2);
    EXPECT_EQ(mp.cur_template, MIXERTEMPLATE_CYC2);
    GUI_SetSelected(&cfg.tmpl.header);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(mp.cur_template, MIXERTEMPLATE_CYC3);
}

TEST_F(MixerPages, SimpleFromNoneSavesNothingWithoutASource)
{
    OpenEditor(1);
    GUI_SetSelected(&cfg.tmpl.header);
    Click(BUT_RIGHT);
    ASSERT_EQ(mp.cur_template, MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(SelectorText(SelectRow(0)), "None");
    GUI_SetSelected(&cfg.save.header);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(MIXER_GetTemplate(1), MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(CountMixers(1), 0);
}

// Rules that follow the edited fields: an Expo&DR rate without a switch has
// its button, curve and scale disabled; the Complex trim row shows only for
// a source that has a trim, and toggles the shown mixer's trim bit.
TEST_F(MixerPages, EnableRulesFollowTheFields)
{
    Model.trims[0].src = INP_AILERON;
    Model.templates[0] = MIXERTEMPLATE_EXPO_DR;
    AddMixer(0, INP_AILERON);
    OpenEditor(0);
    guiObject_t *low = SelectRow(7, 0), *curve = SelectRow(7, 1);
    EXPECT_FALSE(GUI_IsButtonEnabled(low));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(curve));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(SelectRow(8)));
    GUI_SetSelected(SelectRow(6));  // Switch2
    Click(BUT_RIGHT);
    ASSERT_NE(mp.mixer[2].sw, 0);
    low = SelectRow(7, 0);
    EXPECT_TRUE(GUI_IsButtonEnabled(low));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(SelectRow(7, 1))) << "still linked";
    EXPECT_TRUE(GUI_IsTextSelectEnabled(SelectRow(8)));
    SelectRow(7, 0);
    Click(BUT_ENTER);  // unlinked
    EXPECT_TRUE(GUI_IsTextSelectEnabled(SelectRow(7, 1)));
    EXPECT_EQ(mp.num_mixers, 2);

    GUI_SetSelected(&cfg.tmpl.header);
    Click(BUT_RIGHT);
    ASSERT_EQ(mp.cur_template, MIXERTEMPLATE_COMPLEX);
    guiObject_t *trim = SelectRow(8);
    ASSERT_NE(trim, nullptr);
    EXPECT_FALSE(trim->flags & OBJF_HIDDEN);
    bool before = MIXER_TRIM_APPLIED(mp.cur_mixer);
    Click(BUT_ENTER);
    EXPECT_NE(MIXER_TRIM_APPLIED(mp.cur_mixer), before);
    SelectRow(4);
    for (int i = 0; i < 8; i++)
        Click(BUT_RIGHT);  // AIL -> SW A0: no trim
    EXPECT_EQ(mp.cur_mixer->src, INP_SWA0);
    trim = GUI_ShowScrollableRowCol(&cfg.scrollable, 8, 0);
    EXPECT_TRUE(trim == nullptr || (trim->flags & OBJF_HIDDEN));
    // A fixed curve needs no input: the source cannot be chosen.
    SelectRow(5);
    CURVE_SET_TYPE(&mp.cur_mixer->curve, CURVE_FIXED + 1);
    Click(BUT_LEFT);
    EXPECT_EQ(CURVE_TYPE(&mp.cur_mixer->curve), CURVE_FIXED);
    guiObject_t *src = SelectRow(4);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(src));
    EXPECT_EQ(SelectorText(src), "None");
}

// ---- Complex ------------------------------------------------------------------------------

TEST_F(MixerPages, ComplexMixerCountAndPage)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    AddMixer(0, INP_AILERON);
    AddMixer(0, INP_ELEVATOR);
    OpenEditor(0);
    EXPECT_EQ(mp.num_mixers, 2);
    guiObject_t *page = SelectRow(1);
    Click(BUT_RIGHT);  // show the second mixer
    EXPECT_EQ(mp.cur_mixer, &mp.mixer[1]);
    EXPECT_EQ(GUI_GetSelected(), page) << "the rebuilt area keeps the selected row";
    guiObject_t *count = SelectRow(0);
    Click(BUT_LEFT);  // not below the page shown
    EXPECT_EQ(mp.num_mixers, 2);
    Click(BUT_RIGHT);
    EXPECT_EQ(mp.num_mixers, 3);
    EXPECT_EQ(mp.mixer[2].src, 1);
    EXPECT_EQ(SelectorText(count), "3");
    // The mux of the shown mixer, then the bar shows the sum.
    SelectRow(3);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(MIXER_MUX(&mp.mixer[1]), MUX_ADD);
    mp.raw[INP_AILERON] = 3000;
    mp.raw[INP_ELEVATOR] = 2000;
    mp.num_complex_mixers = 2;
    sync_mixers();
    EXPECT_EQ(cfg.bar.CallBack(cfg.bar.cb_data), 5000);
}

TEST_F(MixerPages, MixerReorderReturnBuildsTheNewCopies)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    AddMixer(0, INP_AILERON);
    AddMixer(0, INP_ELEVATOR);
    AddMixer(0, INP_THROTTLE);
    OpenEditor(0);
    SelectRow(1);
    Click(BUT_RIGHT);  // the current mixer is the second (ELE)
    Click(BUT_ENTER);  // the mixer reorder
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    const reorder_state *rl = PAGE_ReorderState();
    EXPECT_EQ(rl->count, 3);
    EXPECT_EQ(rl->selected, 1);
    EXPECT_EQ(rl->text_cb(2), std::string("Mixer 2"));
    EXPECT_EQ(rl->text_cb(REORDER_NEW_ENTRY), std::string("New"));
    PAGE_ReorderAction(MOVE_UP);    // ELE first
    PAGE_ReorderAction(INSERT);     // a new mixer in front of it
    PAGE_ReorderAction(SAVE);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(mp.num_mixers, 4);
    EXPECT_EQ(mp.mixer[0].src, 1);  // the new one
    EXPECT_EQ(mp.mixer[0].dest, 0);
    EXPECT_EQ(mp.mixer[1].src, INP_ELEVATOR);
    EXPECT_EQ(mp.mixer[2].src, INP_AILERON);
    EXPECT_EQ(mp.mixer[3].src, INP_THROTTLE);
    EXPECT_EQ(mp.cur_mixer, &mp.mixer[1]) << "the shown mixer follows its move";

    // EXIT from the reorder list changes nothing.
    SelectRow(1);
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    PAGE_ReorderAction(MOVE_DOWN);
    Click(BUT_EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(mp.mixer[1].src, INP_ELEVATOR);
    EXPECT_EQ(mp.mixer[2].src, INP_AILERON);
}

// ---- Commit -------------------------------------------------------------------------------

// No room in the table: the template goes back, nothing is stored, no
// "saving" tune, the editor stays with a warning; a held ENT does not press
// the warning's button.
TEST_F(MixerPages, CommitWithoutRoomChangesNothing)
{
    for (int i = 0; i < 85; i++)
        AddMixer(2 + i % 10, INP_THROTTLE);
    for (int d = 2; d < 12; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    OpenEditor(0);
    GUI_SetSelected(&cfg.tmpl.header);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    ASSERT_EQ(mp.cur_template, MIXERTEMPLATE_COMPLEX);
    SelectRow(0);
    for (int i = 0; i < 4; i++)
        Click(BUT_RIGHT);  // five mixers, three free slots
    ASSERT_EQ(mp.num_mixers, 5);
    mp.mixer[0].src = INP_AILERON;
    struct Mixer before[NUM_MIXERS];
    memcpy(before, Model.mixers, sizeof(before));
    music.num_notes = 0;
    ConsoleCapture console;
    LongPress(BUT_ENTER);
    EXPECT_NE(console.Take().find("Need 5 free mixers, but only 3 are available"), std::string::npos);
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_NONE);
    EXPECT_EQ(memcmp(before, Model.mixers, sizeof(before)), 0);
    EXPECT_EQ(music.num_notes, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "Need 5 free mixers,\nonly 3\nare available");
    Click(BUT_ENTER);  // Ok
    EXPECT_FALSE(PAGE_DialogVisible());

    // Save refuses the same way and stays.
    GUI_SetSelected(&cfg.save.header);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_TRUE(PAGE_DialogVisible());
    Click(BUT_ENTER);

    // With room the same long ENT stores, plays the tune and stays.
    SelectRow(0);
    for (int i = 0; i < 2; i++)
        Click(BUT_LEFT);
    ASSERT_EQ(mp.num_mixers, 3);
    music.num_notes = 0;
    LongPress(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(CountMixers(0), 3);
    EXPECT_GT(music.num_notes, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
}

// A long ENT on a selector with an ENT action saves only: its release does
// not also run the action (here: the mixer reorder of "Page").
TEST_F(MixerPages, LongEnterDoesNotAlsoPressTheSelected)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    AddMixer(0, INP_AILERON);
    OpenEditor(0);
    SelectRow(1);
    LongPress(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_REORDER);
}

// A file may give a channel more than the ten mixers the editor holds:
// saving it as Complex keeps the rest after the edited ones.
TEST_F(MixerPages, MixersPastTheTenthSurviveASave)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    for (int i = 0; i < 12; i++)
        AddMixer(0, INP_AILERON, (s8)(10 + i));
    OpenEditor(0);
    ASSERT_EQ(mp.num_mixers, 10);
    mp.mixer[0].scalar = 99;
    ASSERT_TRUE(PAGE_SaveMixerSetup(&mp));
    ASSERT_EQ(CountMixers(0), 12);
    EXPECT_EQ(Model.mixers[0].scalar, 99);
    EXPECT_EQ(Model.mixers[9].scalar, 19);
    EXPECT_EQ(Model.mixers[10].scalar, 20);
    EXPECT_EQ(Model.mixers[11].scalar, 21);
    // Removing edited mixers still keeps the extra ones.
    mp.num_complex_mixers = 8;
    sync_mixers();
    ASSERT_TRUE(PAGE_SaveMixerSetup(&mp));
    ASSERT_EQ(CountMixers(0), 10);
    EXPECT_EQ(Model.mixers[8].scalar, 20);
}

// ---- Reorder list ---------------------------------------------------------------------------

class ReorderList : public MixerPages {
protected:
    u8 buf[6] = {};
    u8 guard[4] = {0xee, 0xee, 0xee, 0xee};
    static inline std::vector<std::vector<int>> returned;
    static inline int nulls;
    static const char *text(u8 e)
    {
        static char s[8];
        snprintf(s, sizeof(s), "#%d", e);
        return s;
    }
    static void done(u8 *list)
    {
        if (!list) {
            nulls++;
            return;
        }
        returned.push_back(std::vector<int>(list, list + 6));
    }
    bool started = false;
    void Show(u8 count, u8 selected, u8 max)
    {
        returned.clear();
        nulls = 0;
        memset(buf, 0, sizeof(buf));
        if (!started)
            Start();
        started = true;
        PAGE_ShowReorderList(buf, count, selected, max, text, done);
        ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    }
    std::vector<int> Buf() const { return std::vector<int>(buf, buf + 6); }
    const reorder_state &S() const { return *PAGE_ReorderState(); }
};

TEST_F(ReorderList, MovesAtTheEndsChangeNothing)
{
    Show(4, 0, 6);
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    PAGE_ReorderAction(MOVE_UP);
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    PAGE_ReorderAction(MOVE_DOWN);
    PAGE_ReorderAction(MOVE_DOWN);
    PAGE_ReorderAction(MOVE_DOWN);
    EXPECT_EQ(Buf(), (std::vector<int>{2, 3, 4, 1, 0, 0}));
    EXPECT_EQ(S().selected, 3);
    PAGE_ReorderAction(MOVE_DOWN);
    EXPECT_EQ(Buf(), (std::vector<int>{2, 3, 4, 1, 0, 0}));
}

TEST_F(ReorderList, InsertAndRemoveStayInsideTheBuffer)
{
    // A full buffer: "+" does nothing; "-" of the last entry reads and writes
    // nothing past the end and moves both choices onto the new last entry.
    Show(6, 5, 6);
    PAGE_ReorderAction(INSERT);
    EXPECT_EQ(S().count, 6);
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    GUI_SetSelected(&PAGE_Objects<reorder_obj>().copy.header);
    Click(BUT_RIGHT);  // copy target stays at the last entry (5)
    ASSERT_EQ(S().copyto, 5);
    PAGE_ReorderAction(REMOVE);
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(S().count, 5);
    EXPECT_EQ(S().selected, 4);
    EXPECT_EQ(S().copyto, 4);
    EXPECT_EQ(guard[0], 0xee);
    // No phantom entry: the selector cannot step past the list.
    GUI_SetSelected(&PAGE_Objects<reorder_obj>().value.header);
    Click(BUT_RIGHT);
    EXPECT_EQ(S().selected, 4);

    // "+" shifts from the chosen entry; "-" down to one entry.
    PAGE_ReorderAction(MOVE_UP);
    PAGE_ReorderAction(MOVE_UP);  // entry 5 now at position 2
    PAGE_ReorderAction(INSERT);
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 255, 5, 3, 4}));
    for (int i = 0; i < 8; i++)
        PAGE_ReorderAction(REMOVE);
    EXPECT_EQ(S().count, 1);
    EXPECT_EQ(S().selected, 0);
    EXPECT_EQ(Buf()[1], 0);
}

TEST_F(ReorderList, CopyToAndTheCallerContract)
{
    Show(4, 1, 6);
    PAGE_ReorderAction(APPLY);  // onto itself
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    GUI_SetSelected(&PAGE_Objects<reorder_obj>().copy.header);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    PAGE_ReorderAction(APPLY);
    EXPECT_EQ(Buf(), (std::vector<int>{1, 2, 3, 2, 0, 0}));
    EXPECT_EQ(LabelText(&PAGE_Objects<reorder_obj>().name[3]), "#2");
    // EXIT leaves without telling the caller.
    Click(BUT_EXIT);
    EXPECT_NE(PAGE_GetID(), PAGEID_REORDER);
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(nulls, 0);

    Show(3, 0, 0);  // a fixed-length list: no "+" and "-"
    auto &o = PAGE_Objects<reorder_obj>();
    EXPECT_FALSE(o.insert.header.flags & OBJF_CONNECTED);
    EXPECT_FALSE(o.remove.header.flags & OBJF_CONNECTED);
    PAGE_ReorderAction(INSERT);
    EXPECT_EQ(S().count, 3);
    PAGE_ReorderAction(MOVE_DOWN);
    GUI_SetSelected(&o.save.header);
    Click(BUT_ENTER);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], (std::vector<int>{2, 1, 3, 0, 0, 0}));
    EXPECT_EQ(nulls, 1);
    EXPECT_NE(PAGE_GetID(), PAGEID_REORDER);
}

// ---- Channel reorder --------------------------------------------------------------------------

TEST_F(MixerPages, ChannelReorderMovesMixersLimitsAndTemplates)
{
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    Model.templates[12] = MIXERTEMPLATE_EXPO_DR;
    AddMixer(0, INP_THROTTLE);
    AddMixer(1, INP_AILERON);
    AddMixer(1, INP_ELEVATOR);
    AddMixer(12, INP_RUDDER);
    Model.limits[0].max = 80;
    Model.limits[1].max = 90;
    Model.limits[1].flags = CH_REVERSE;
    strlcpy(Model.virtname[0], "Flap", sizeof(Model.virtname[0]));
    u8 list[NUM_CHANNELS];
    for (int j = 0; j < NUM_CHANNELS; j++)
        list[j] = (u8)(j + 1);
    list[0] = 2;   // Ch2 first
    list[1] = 1;   // Ch1 second
    list[2] = 13;  // Virt1 onto output 3
    list[12] = 3;  // Ch3 into the first virtual channel
    ASSERT_TRUE(MIXPAGE_ReorderChannels(list));
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.limits[0].max, 90);
    EXPECT_EQ(Model.limits[0].flags, CH_REVERSE);
    EXPECT_EQ(Model.limits[1].max, 80);
    EXPECT_EQ(Model.limits[2].max, 150);  // a virtual channel has no limits of its own
    EXPECT_EQ(Model.limits[2].flags, 0);
    struct Mixer m[4];
    ASSERT_EQ(MIXER_GetMixers(0, m, 4), 2);
    EXPECT_EQ(m[0].src, INP_AILERON);
    EXPECT_EQ(m[1].src, INP_ELEVATOR);
    ASSERT_EQ(MIXER_GetMixers(1, m, 4), 1);
    EXPECT_EQ(m[0].src, INP_THROTTLE);
    ASSERT_EQ(MIXER_GetMixers(2, m, 4), 1);
    EXPECT_EQ(m[0].src, INP_RUDDER);
    EXPECT_EQ(CountMixers(12), 0);
    EXPECT_STREQ(Model.virtname[0], "Flap");  // names stay in place
}

// "Copy To" in a channel reorder duplicates a channel's mixers: past the
// table's 88 slots the reorder is refused before anything moves.
TEST_F(MixerPages, ChannelReorderThatDoesNotFitIsRefused)
{
    for (int d = 0; d < 4; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    for (int i = 0; i < 50; i++)
        AddMixer(0, INP_AILERON);
    for (int i = 0; i < 30; i++)
        AddMixer(1 + i % 3, INP_ELEVATOR);
    Model.limits[0].max = 77;
    struct Model before;
    memcpy(&before, &Model, sizeof(Model));
    u8 list[NUM_CHANNELS];
    for (int j = 0; j < NUM_CHANNELS; j++)
        list[j] = (u8)(j + 1);
    list[5] = 1;  // Ch1 copied over Ch6: 130 mixers
    ConsoleCapture console;
    EXPECT_FALSE(MIXPAGE_ReorderChannels(list));
    EXPECT_NE(console.Take().find("Need 130 free mixers, but only 88 are available"),
              std::string::npos);
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);

    // Through the pages: the list says so when it is back.
    Start();
    PAGE_PushByID(PAGEID_MIXER, 0);
    LongPress(BUT_RIGHT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    auto &o = PAGE_Objects<reorder_obj>();
    GUI_SetSelected(&o.copy.header);
    for (int i = 0; i < 5; i++)
        Click(BUT_RIGHT);
    PAGE_ReorderAction(APPLY);
    PAGE_ReorderAction(SAVE);
    Run(200);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "Need 130 free mixers,\nonly 88\nare available");
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
}

// ---- Virtual channel rename ---------------------------------------------------------------------

TEST_F(MixerPages, RenameEditsAPageBufferAndWritesTheModel)
{
    CONFIG_ReadModel(1);
    Model.num_channels = 6;
    Start();
    PAGE_PushByID(PAGEID_MIXER, 0);
    // The first virtual channel's name button (row 6).
    guiObject_t *b = GUI_ShowScrollableRowCol(&lst.scrollable, 6, 0);
    ASSERT_NE(b, nullptr);
    GUI_SetSelected(b);
    Click(BUT_ENTER);
    ASSERT_TRUE(PAGE_GetModal());
    EXPECT_EQ(std::string(lst.keyboard.text), "Virt1");
    Click(BUT_ENTER);  // the key under the cursor: "q"
    // Anything drawn meanwhile writes the shared scratch string.
    strlcpy(tempstring, "garbage", TEMPSTRINGLENGTH);
    GUI_RedrawAllObjects();
    Run(200);
    // To DONE: up to the bottom row, right to its last key.
    Click(BUT_UP);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    Click(BUT_ENTER);
    EXPECT_FALSE(PAGE_GetModal());
    EXPECT_STREQ(Model.virtname[0], "Virt1q");
    EXPECT_FALSE(CONFIG_IsModelChanged()) << "written to the file at once";
    EXPECT_NE(ReadFile("models/model1.ini").find("Virt1q"), std::string::npos);

    // EXIT keeps the name; at most nine characters go in.
    GUI_SetSelected(GUI_ShowScrollableRowCol(&lst.scrollable, 6, 0));
    Click(BUT_ENTER);
    for (int i = 0; i < 5; i++)
        Click(BUT_ENTER);
    EXPECT_EQ(std::string(lst.keyboard.text), "Virt1qqqq");
    Click(BUT_EXIT);
    EXPECT_FALSE(PAGE_GetModal());
    EXPECT_STREQ(Model.virtname[0], "Virt1q");
}

}  // namespace
