// The telemetry configuration page, the telemetry monitor and the alarm
// screen, on the shipped theme and fonts with a stand-in protocol whose
// telemetry state and family each test chooses.
#include <gtest/gtest.h>

#include <vector>

#include "config/voice.h"
#include "extended_audio.h"
#include "music.h"
#include "page_fixture.h"
#include "pages/128x64x1/calibrate.h"
#include "pages/128x64x1/reorder_list.h"
#include "pages/128x64x1/telemconfig_page.h"
#include "pages/128x64x1/telemtest_page.h"

namespace {

int telem_state = PROTO_TELEM_ON;
int telem_type = TELEM_DEVO;

proto_result_t telem_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_TELEMETRYSTATE: return telem_state;
    case PROTOCMD_TELEMETRYTYPE: return telem_type;
    case PROTOCMD_RESET:
    case PROTOCMD_DEINIT: return 1;
    default: return 0;
    }
}

class TelemPages : public Pages {
protected:
    telemcfg_obj &cfg = PAGE_Objects<telemcfg_obj>();
    telemtest_obj &mon = PAGE_Objects<telemtest_obj>();

    void SetUp() override
    {
        Pages::SetUp();
        Transmitter.telem_alert_interval = 10;
    }
    // The model's protocol reports telemetry in `state` of family `type`.
    void UseTelemetry(int state, int type)
    {
        telem_state = state;
        telem_type = type;
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
        Transmitter.module_enable[CYRF6936].pin = 0x1000;
        PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, telem_cmds);
        Model.protocol = PROTOCOL_J6PRO;
        PROTOCOL_Init(1);
    }
    void Open(enum PageID page)
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(page, 0);
        Run(100);
        ASSERT_EQ(PAGE_GetID(), page);
    }
    std::string Value(guiTextSelect_t *s) { return s->ValueCB(&s->header, 0, s->cb_data); }
    std::string Step(guiTextSelect_t *s, int dir) { return s->ValueCB(&s->header, dir, s->cb_data); }
    static bool Connected(void *obj) { return ((guiObject_t *)obj)->flags & OBJF_CONNECTED; }
    // Value `idx` arrives with `v` (and keeps arriving).
    static void Receive(int idx, s32 v)
    {
        Telemetry.value[idx] = v;
        TELEMETRY_SetUpdated(idx);
    }
    // Alarm `i` watches `idx` with "> limit", no delay; runs until it sounds.
    void SoundAlarm(int i, int idx, s32 limit)
    {
        Model.telem_alarm[i] = (u8)idx;
        Model.telem_alarm_val[i] = limit;
        for (int n = 0; n < 50 && !TELEMETRY_HasAlarm(idx); n++) {
            Receive(idx, limit + 10);
            Run(100);
        }
        ASSERT_TRUE(TELEMETRY_HasAlarm(idx));
    }
    static bool SameDesc(const LabelDesc &a, const LabelDesc &b)
    {
        return a.font == b.font && a.style == b.style && a.font_color == b.font_color &&
               a.fill_color == b.fill_color;
    }
};

// ---- Telemetry state -----------------------------------------------------------------

// Both pages show only the state message for a protocol without telemetry
// and for telemetry turned off; with telemetry on, the configuration shows
// its list and the monitor its table.
TEST_F(TelemPages, BothPagesShowTheStateMessageUnlessTelemetryIsOn)
{
    struct Case {
        int state;
        const char *msg;
    } cases[] = {
        {PROTO_TELEM_UNSUPPORTED, "Telemetry\nis not supported"},
        {PROTO_TELEM_OFF, "Telemetry\nis turned off"},
        {PROTO_TELEM_ON, nullptr},
    };
    for (const Case &c : cases) {
        for (enum PageID page : {PAGEID_TELEMCFG, PAGEID_TELEMMON}) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << " page " << page);
            TEST_ResetFirmware();
            SetUp();
            UseTelemetry(c.state, TELEM_DEVO);
            Open(page);
            guiLabel_t *msg = page == PAGEID_TELEMCFG ? &cfg.msg : &mon.msg;
            guiScrollable_t *list = page == PAGEID_TELEMCFG ? &cfg.scrollable : &mon.scrollable;
            if (c.msg) {
                ASSERT_TRUE(Connected(msg));
                EXPECT_EQ(LabelText(msg), c.msg);
                EXPECT_FALSE(Connected(list));
            } else {
                EXPECT_FALSE(Connected(msg));
                EXPECT_TRUE(Connected(list));
            }
        }
    }
}

// ---- Configuration ---------------------------------------------------------------------

TEST_F(TelemPages, ValueSelectorStepsThroughTheFamilyAndStopsAtItsEnds)
{
    struct Case {
        int type, last;
        const char *first, *last_name;
    } cases[] = {
        {TELEM_DEVO, 9, "Volt1", "RPM2"},
        {TELEM_DSM, 28, "FadesA", "Var.CR6"},
        {TELEM_FRSKY, 5, "RSSI", "LRSSI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TEST_ResetFirmware();
        SetUp();
        UseTelemetry(PROTO_TELEM_ON, c.type);
        Open(PAGEID_TELEMCFG);
        guiTextSelect_t *name = &cfg.name[0];
        EXPECT_EQ(Value(name), "None");
        EXPECT_EQ(Step(name, -1), "None");
        EXPECT_EQ(Step(name, 1), c.first);
        for (int i = 1; i < c.last; i++)
            Step(name, 1);
        EXPECT_EQ(Model.telem_alarm[0], c.last);
        EXPECT_EQ(Step(name, 1), c.last_name);
        EXPECT_EQ(Model.telem_alarm[0], c.last);
    }
}

// A value number from another family (the protocol changed) is shown as
// the next number this family provides below it, and only an edit of the
// row stores it: opening, scrolling and redrawing the page leave the model
// exactly as it was.
TEST_F(TelemPages, ViewingNeverWritesTheModelOnlyAnEditDoes)
{
    UseTelemetry(PROTO_TELEM_ON, TELEM_FRSKY);
    Model.telem_alarm[0] = TELEM_DSM_FLOG_TEMP1;  // 10: beyond FrSky's five
    Model.telem_alarm_val[0] = 70000;             // beyond every range
    Model.telem_alarm[5] = TELEM_DSM_AIRSPEED;
    Model.telem_alarm_th[5] = 12;                 // beyond the 0..9 s the page offers
    const struct Model before = Model;
    Open(PAGEID_TELEMCFG);
    EXPECT_EQ(Value(&cfg.name[0]), "LRSSI");
    EXPECT_EQ(PAGE_TelemconfigShownIndex(0), TELEM_FRSKY_LRSSI);
    for (int i = 0; i < 8; i++)
        Click(BUT_DOWN);
    for (int i = 0; i < 8; i++)
        Click(BUT_UP);
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    Run(300);
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);

    // LEFT on the limit of row 0: the row's value is stored as shown and
    // the limit is brought into LRSSI's range.
    SCOPED_TRACE("edit");
    Step(&cfg.value[0], -1);
    EXPECT_EQ(Model.telem_alarm[0], TELEM_FRSKY_LRSSI);
    EXPECT_EQ(Model.telem_alarm_val[0], -10);
    EXPECT_EQ(Model.telem_alarm[5], TELEM_DSM_AIRSPEED);  // other rows untouched
}

// The limit's steps: 1 (10 held) for small values, 10 from 1000 on, 100
// above 10000 when the range goes beyond 9999, always 10 for ranges up to
// 9999 from 1000, and 50 for values whose minimum is 50 or more; steps
// above 1 snap to their multiple.
TEST_F(TelemPages, LimitStepsGrowWithTheValueAndItsRange)
{
    struct Case {
        int type, idx;
        s32 from;
        int dir;
        s32 to;
    } cases[] = {
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 998, 1, 999},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 999, 1, 1000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, 1, 1010},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1010, -1, 1000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, -1, 999},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 990, 2, 1000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 9990, 1, 10000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 10000, 1, 10100},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 10100, -1, 10000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 10000, -1, 9990},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 20000, 2, 21000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 65500, 1, 65500},
        {TELEM_DSM, TELEM_DSM_FLOG_RPM1, 200, 1, 250},
        {TELEM_DSM, TELEM_DSM_FLOG_RPM1, 250, 2, 750},
        {TELEM_DEVO, TELEM_DEVO_RPM1, 120, 1, 150},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 74, 1, 75},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 74, 2, 84},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 2, -1, 2},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, 20, 1, 30},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, 20, 2, 120},
        {TELEM_FRSKY, TELEM_FRSKY_LRSSI, -100, 1, -99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.idx << " from " << c.from << " dir " << c.dir);
        TEST_ResetFirmware();
        SetUp();
        UseTelemetry(PROTO_TELEM_ON, c.type);
        Model.telem_alarm[0] = (u8)c.idx;
        Model.telem_alarm_val[0] = c.from;
        Open(PAGEID_TELEMCFG);
        Step(&cfg.value[0], c.dir);
        EXPECT_EQ(Model.telem_alarm_val[0], c.to);
    }
}

// The limit reads in the value's own units; ENT steps the delay 0..9 s and
// round, shown in front of the limit. "----" while no value is chosen.
TEST_F(TelemPages, LimitTextAndDelay)
{
    UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
    Model.telem_alarm[1] = TELEM_DEVO_VOLT1;
    Model.telem_alarm_val[1] = 74;
    Open(PAGEID_TELEMCFG);
    EXPECT_EQ(Value(&cfg.value[0]), "----");
    EXPECT_EQ(Value(&cfg.value[1]), "7.4V");
    for (int i = 0; i < 3; i++)
        cfg.value[1].SelectCB(&cfg.value[1].header, cfg.value[1].cb_data);
    EXPECT_EQ(Model.telem_alarm_th[1], 3);
    EXPECT_EQ(Value(&cfg.value[1]), "3s@7.4V");
    for (int i = 0; i < 7; i++)
        cfg.value[1].SelectCB(&cfg.value[1].header, cfg.value[1].cb_data);
    EXPECT_EQ(Model.telem_alarm_th[1], 0);
    EXPECT_EQ(Value(&cfg.value[1]), "7.4V");
    // With the keys: select the value of row 1, then ENT.
    while (GUI_GetSelected() != &cfg.value[1].header)
        Click(BUT_DOWN);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.telem_alarm_th[1], 1);
}

// LEFT gives "<=", RIGHT ">" (the steps run the other way round), and a
// change lets the alarm start over: a sounding alarm stops.
TEST_F(TelemPages, ComparisonStepsReversedAndResetsItsAlarm)
{
    UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
    Open(PAGEID_TELEMCFG);
    SoundAlarm(2, TELEM_DEVO_VOLT2, 50);
    guiTextSelect_t *gtlt = &cfg.gtlt[2];
    EXPECT_EQ(Value(gtlt), ">");
    EXPECT_EQ(Step(gtlt, 1), ">");
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2));  // no change, no reset
    EXPECT_EQ(Step(gtlt, -1), "<=");
    EXPECT_EQ(Model.telem_flags, 1 << 2);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2));
    EXPECT_EQ(Step(gtlt, -1), "<=");
    EXPECT_EQ(Step(gtlt, 1), ">");
    EXPECT_EQ(Model.telem_flags, 0);
}

// ENT on a comparison plays that alarm's sound: the model's own voice for
// it when set, else the tune of that alarm number.
TEST_F(TelemPages, EnterOnTheComparisonPlaysThatAlarmsSound)
{
    CONFIG_VoiceParse();
    Transmitter.audio_player = AUDIO_DF_PLAYER;
    Transmitter.audio_vol = 10;
    UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
    Model.voice.telemetry[4].music = 203;
    Open(PAGEID_TELEMCFG);
    std::vector<int> played;
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        // Column 1 of row i: its comparison (the list scrolls for row 6).
        auto *g = (guiTextSelect_t *)GUI_ShowScrollableRowCol(&cfg.scrollable, i, 1);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ((int)(intptr_t)g->cb_data, i);
        u8 before = num_audio;
        g->SelectCB(&g->header, g->cb_data);
        ASSERT_EQ(num_audio, before + 1);
        played.push_back(audio_queue[num_audio - 1]);
    }
    EXPECT_EQ(played, (std::vector<int>{MUSIC_TELEMALARM1, MUSIC_TELEMALARM2, MUSIC_TELEMALARM3,
                                        MUSIC_TELEMALARM4, 203, MUSIC_TELEMALARM6}));
}

// ---- Monitor ---------------------------------------------------------------------------

// What each family's basic page shows: its title-bar captions, and one
// label per table entry of the visible rows, values in their own text.
TEST_F(TelemPages, MonitorLaysOutEachFamilysTable)
{
    struct Case {
        int type;
        std::vector<std::string> captions;
        int entries;
    } cases[] = {
        {TELEM_DEVO, {"Temp", "Volt", "RPM", "->"}, 13},
        {TELEM_DSM, {"DSM", "->"}, 20},
        {TELEM_FRSKY, {"Misc", "Bat", "Signl", "->"}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TEST_ResetFirmware();
        SetUp();
        UseTelemetry(PROTO_TELEM_ON, c.type);
        Receive(TELEM_DEVO_VOLT1, 74);  // value 1 of every family
        Open(PAGEID_TELEMMON);
        std::vector<std::string> captions;
        for (auto &h : mon.header)
            if (Connected(&h))
                captions.push_back(LabelText(&h));
        EXPECT_EQ(captions, c.captions);
        const telem_layout *t = PAGE_TelemtestLayout(c.type, telemetry_basic)->layout;
        int n = 0;
        for (int i = 0; t[i].source; i++, n++) {
            ASSERT_TRUE(Connected(&mon.box[i])) << i;
            EXPECT_EQ(mon.box[i].header.box.x, t[i].x);
            if ((t[i].row_type & 0xf0) >= TYPE_VALUE) {
                char s[40];
                EXPECT_EQ(LabelText(&mon.box[i]), TELEMETRY_GetValueStr(s, t[i].source));
            }
        }
        EXPECT_EQ(n, c.entries);
    }
    // DSM's first row, and the volt text of DEVO.
    TEST_ResetFirmware();
    SetUp();
    UseTelemetry(PROTO_TELEM_ON, TELEM_DSM);
    Open(PAGEID_TELEMMON);
    EXPECT_EQ(LabelText(&mon.box[0]), "A");
    EXPECT_EQ(LabelText(&mon.box[12]), "Temp");
    EXPECT_EQ(mon.box[19].header.box.x, 86);
}

// RIGHT shows the GPS page (labels and values of latitude and longitude
// first), LEFT the basic one; the GPS page is shown again on the next
// visit. Telemetry off leaves LEFT and RIGHT alone.
TEST_F(TelemPages, MonitorSubPagesSwitchAndAreRemembered)
{
    UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
    Open(PAGEID_TELEMMON);
    Click(BUT_LEFT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_basic);
    Click(BUT_RIGHT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_gps);
    EXPECT_EQ(LabelText(&mon.header[0]), "GPS");
    EXPECT_EQ(LabelText(&mon.header[1]), "<-");
    EXPECT_EQ(LabelText(&mon.box[0]), "Latitude:");
    EXPECT_EQ(LabelText(&mon.box[2]), "Longitude:");
    EXPECT_EQ(mon.box[3].header.box.y, mon.box[0].header.box.y + 3 * Display.metrics.line_height);
    Click(BUT_RIGHT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_gps);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    PAGE_PushByID(PAGEID_TELEMMON, 0);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_gps);
    EXPECT_EQ(LabelText(&mon.header[0]), "GPS");
    Click(BUT_LEFT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_basic);

    // Telemetry off: the message only; back on, the basic page again.
    telem_state = PROTO_TELEM_OFF;
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_off);
    Click(BUT_RIGHT);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_off);
    telem_state = PROTO_TELEM_ON;
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    EXPECT_EQ(PAGE_TelemtestSubPage(), telemetry_basic);
}

// A value that has not arrived is inverted and shown normally once it
// arrives; a value in alarm is inverted on every fourth event tick.
TEST_F(TelemPages, StaleValuesInvertedAndAlarmsFlash)
{
    UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
    Open(PAGEID_TELEMMON);
    guiLabel_t *temp1 = &mon.box[1], *volt1 = &mon.box[2];
    EXPECT_TRUE(SameDesc(temp1->desc, NORMALBOXNEG_FONT));
    EXPECT_TRUE(SameDesc(volt1->desc, NORMALBOXNEG_FONT));
    Receive(TELEM_DEVO_VOLT1, 74);
    Run(100);
    EXPECT_TRUE(SameDesc(volt1->desc, NORMALBOX_FONT));
    EXPECT_EQ(LabelText(volt1), "7.4V");
    EXPECT_TRUE(SameDesc(temp1->desc, NORMALBOXNEG_FONT));

    SoundAlarm(0, TELEM_DEVO_VOLT1, 50);
    int inverted = 0, normal = 0, last_inverted = -10, gaps_ok = 1;
    for (int tick = 0; tick < 16; tick++) {
        Run(100);
        if (SameDesc(volt1->desc, NORMALBOXNEG_FONT)) {
            if (inverted && tick - last_inverted != 4)
                gaps_ok = 0;
            inverted++;
            last_inverted = tick;
        } else {
            normal++;
        }
    }
    EXPECT_EQ(inverted, 4);
    EXPECT_EQ(normal, 12);
    EXPECT_TRUE(gaps_ok);
}

// ENT and EXIT on the monitor mute the sounding alarm; EXIT still goes back.
TEST_F(TelemPages, EnterAndExitMuteTheSoundingAlarm)
{
    for (int b : {BUT_ENTER, BUT_EXIT}) {
        SCOPED_TRACE(b);
        TEST_ResetFirmware();
        SetUp();
        UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
        Open(PAGEID_TELEMMON);
        SoundAlarm(1, TELEM_DEVO_VOLT3, 20);
        Click(b);
        EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT3));
        EXPECT_EQ(PAGE_GetID(), b == BUT_EXIT ? PAGEID_MENU : PAGEID_TELEMMON);
    }
}

// ---- Alarm screen ------------------------------------------------------------------------

// A sounding alarm takes the pilot back one page -- not from the telemetry
// pages, not while a dialog is open or the page is modal (the stack would
// no longer match the screen), and not from editors holding unsaved work.
TEST_F(TelemPages, SoundingAlarmGoesBackOnePageWhereThatLosesNothing)
{
    enum Setup { PLAIN, DIALOG, MODAL };
    struct Case {
        enum PageID page;
        Setup setup;
        bool pops;
    } cases[] = {
        {PAGEID_TIMER, PLAIN, true},
        {PAGEID_TXCFG, PLAIN, true},
        {PAGEID_TELEMMON, PLAIN, false},
        {PAGEID_TELEMCFG, PLAIN, false},
        {PAGEID_TIMER, DIALOG, false},
        {PAGEID_TIMER, MODAL, false},
        {PAGEID_CALIB, PLAIN, false},
        {PAGEID_REORDER, PLAIN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " setup " << c.setup);
        TEST_ResetFirmware();
        SetUp();
        UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        if (c.page == PAGEID_REORDER) {
            static u8 list[3] = {1, 2, 3};
            PAGE_ShowReorderList(list, 3, 0, 0, [](u8 v) -> const char * { return v == 1 ? "a" : "b"; },
                                 [](u8 *) {});
        } else {
            PAGE_PushByID(c.page, 0);
        }
        ASSERT_EQ(PAGE_GetID(), c.page);
        if (c.setup == DIALOG)
            PAGE_ShowLowBattDialog();
        if (c.setup == MODAL)
            PAGE_SetModal(1);
        const int depth = PAGE_StackDepth();
        // Alarm 4 (numbers 4 to 6 show the alarm screen) on a DEVO voltage.
        SoundAlarm(3, TELEM_DEVO_VOLT1, 10);
        Run(1000);
        EXPECT_EQ(PAGE_GetID(), c.pops ? PAGEID_TXMENU : c.page);
        EXPECT_EQ(PAGE_StackDepth(), c.pops ? depth - 1 : depth);
        PAGE_SetModal(0);
    }
}

// Only alarms 4 to 6 bring the alarm screen, and only for the family's
// own numbers (up to the family number + 9).
TEST_F(TelemPages, OnlyAlarmsFourToSixOnFamilyValuesShowTheAlarmScreen)
{
    struct Case {
        int alarm, idx;
        bool pops;
    } cases[] = {
        {0, TELEM_DEVO_VOLT1, false},
        {2, TELEM_DEVO_VOLT1, false},
        {3, TELEM_DEVO_VOLT1, true},
        {5, TELEM_DEVO_RPM2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "alarm " << c.alarm);
        TEST_ResetFirmware();
        SetUp();
        UseTelemetry(PROTO_TELEM_ON, TELEM_DEVO);
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(PAGEID_TXMENU, 0);
        SoundAlarm(c.alarm, c.idx, 200);
        Run(1000);
        EXPECT_EQ(PAGE_GetID(), c.pops ? PAGEID_MENU : PAGEID_TXMENU);
    }
}

}  // namespace
