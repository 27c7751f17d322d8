// The transmitter configuration page and the stick calibration page on the
// shipped theme and fonts, driven by keys on virtual time: every row's
// caption, section, range, steps and text, the changes applied at once, and
// the calibration steps with their exits.
#include <gtest/gtest.h>

#include <functional>

#include "extended_audio.h"
#include "music.h"
#include "page_fixture.h"
#include "pages/128x64x1/calibrate.h"
#include "pages/128x64x1/tx_configure.h"

namespace {

using page_fixture::fake;

// Fixture for both pages: it opens the configuration page over its menu and turns list rows, which
// are fixed, into window rows, which change as the list scrolls. The page objects are indexed by
// window row, so a list row has to go through Rel before it is used as an index.
class TxConfig : public Pages {
protected:
    tx_obj &o = PAGE_Objects<tx_obj>();

    // The menu is pushed first so that the configuration page has something to return to on EXIT.
    // The ASSERT leaves only this function, not the test that called it.
    void Open()
    {
        Start();
        PAGE_PushByID(PAGEID_TXMENU, 0);
        PAGE_PushByID(PAGEID_TXCFG, 0);
        Run(100);
        ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    }
    // Window row showing list row `row`, -1 when it is not on screen.
    int Rel(int row)
    {
        // The page's own row_of table is read on each call, because any key that scrolls the list
        // makes an earlier answer stale.
        auto &mp = PAGE_Memory<tx_configure_page>();
        for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
            if (mp.row_of[r] == row)
                return r;
        return -1;
    }
    // Selects the value of list row `row` (one control a row, so DOWN from
    // the top counts rows).
    void Go(int row)
    {
        // Leaving for the menu first closes the page, so the reset position and any Transmitter
        // value set by the test are picked up when it is built again.
        PAGE_ChangeByID(PAGEID_TXMENU, 0);
        PAGE_TxConfigureResetState();  // reopen at the top
        PAGE_ChangeByID(PAGEID_TXCFG, 0);
        for (int i = 0; i < row; i++)
            Click(BUT_DOWN);
        // Checked before the next line indexes with it, since -1 would reach outside the value
        // array.
        ASSERT_GE(Rel(row), 0);
        // The button row passes this check too: Go(1) is used to reach "Sticks", so ts and but of
        // one value must start at the same address.
        ASSERT_EQ(GUI_GetSelected(), &o.value[Rel(row)].ts.header);
    }
    // Asks the selector's own callback for its text, passing 0 where a step would go. The row must
    // be on screen. The std::string copies the text, so a later callback cannot change a result
    // already taken.
    std::string Shown(int row)
    {
        guiTextSelect_t *s = &o.value[Rel(row)].ts;
        return s->ValueCB(&s->header, 0, s->cb_data);
    }
};

// Caption, section title and value column of every row.
TEST_F(TxConfig, NineteenRowsInFiveSections)
{
    // A title marks the first row of a section and nullptr a row further down in it: sections
    // start at rows 0, 2, 9, 13 and 16, with 2 + 7 + 4 + 3 + 3 = 19 rows. The same row numbers are
    // used by the other tests, so a row inserted here shifts them all.
    struct Row {
        const char *title, *caption;
        int x;
    } rows[TXCFG_ROWS] = {
        {"Generic settings", "Stick mode", 68}, {nullptr, "Sticks", 68},
        {"Audio settings", "Buzz volume", 76}, {nullptr, "Audio volume", 76},
        {nullptr, "Vibration", 76}, {nullptr, "PwrOn alarm", 76}, {nullptr, "Batt alarm", 76},
        {nullptr, "Alarm intvl", 76}, {nullptr, "PwrDn alert", 76},
        {"LCD settings", "Backlight", 83}, {nullptr, "Contrast", 83},
        {nullptr, "Dimmer time", 83}, {nullptr, "Dimmer target", 83},
        {"Timer settings", "Prealert time", 83}, {nullptr, "Prealert intvl", 83},
        {nullptr, "Timeup intvl", 83},
        {"Telemetry settings", "Temperature", 76}, {nullptr, "Length", 76},
        {nullptr, "Alert intvl", 76},
    };
    Open();
    EXPECT_EQ(LabelText(&PAGE_Objects<tx_obj>().title[0]), "Generic settings");
    for (int i = 0; i < TXCFG_ROWS; i++) {
        SCOPED_TRACE(rows[i].caption);
        // Row 0 is selected when the page opens, so the first DOWN belongs to row 1. Walking by
        // key also scrolls the later rows into the window.
        if (i)
            Click(BUT_DOWN);
        int rel = Rel(i);
        ASSERT_GE(rel, 0);
        EXPECT_EQ(LabelText(&o.label[rel]), rows[i].caption);
        EXPECT_EQ(o.value[rel].ts.header.box.x, rows[i].x);
        // The value columns start at different places but share one right edge at 123: x 68 gives
        // a width of 55, 76 gives 47 and 83 gives 40.
        EXPECT_EQ(o.value[rel].ts.header.box.width, 123 - rows[i].x);
        // A title object exists for a window row whether or not it is in use, so its connected
        // flag tells if it is shown. This also catches a title left behind when scrolling puts an
        // untitled row in its place.
        bool titled = o.title[rel].header.flags & OBJF_CONNECTED;
        EXPECT_EQ(titled, rows[i].title != nullptr);
        if (i == 1) {
            EXPECT_EQ(o.value[rel].but.header.Type, Button);
        }
        if (rows[i].title) {
            EXPECT_EQ(LabelText(&o.title[rel]), rows[i].title);
            // The caption sits one line below its section title.
            EXPECT_EQ(o.label[rel].header.box.y, o.title[rel].header.box.y + Display.metrics.line_space);
        }
    }
}

// Range, short and long steps and the text of each selector row.
TEST_F(TxConfig, EveryRowStepsWithinItsRangeAndShowsItsText)
{
    struct Case {
        int row;
        // Runs before the page is reopened, so the row is built from this value and not from the
        // one the previous case left.
        std::function<void()> set;   // starting value
        // Read through a function after the key, because the fields differ in type and the table
        // is filled in before any of them changes.
        std::function<s32()> field;  // stored value
        int dir;                     // 1/-1 a click, 2/-2 held for a long step
        s32 expect;
        const char *text;
    };
    auto &T = Transmitter;
    // Rows 1 and 9 are left out: one is a button, the other is stepped in the next test. Units
    // differ by field: batt_warning_interval counts seconds (35 shows "00:35"), the dimmer and
    // countdown fields milliseconds (25000 shows "00:25"). A step past an end stops on it: 8800
    // plus a long step of 500 gives 9000, not 9300. Rows 16 and 17 share the telem bits, so
    // changing one unit must leave the other's bit as it was.
    const Case cases[] = {
        {0, [&] { T.mode = MODE_2; }, [&] { return T.mode; }, 1, 3, "Mode 3"},
        {0, [&] { T.mode = MODE_4; }, [&] { return T.mode; }, 1, 4, "Mode 4"},
        {0, [&] { T.mode = MODE_1; }, [&] { return T.mode; }, -1, 1, "Mode 1"},
        {2, [&] { T.volume = 1; }, [&] { return T.volume; }, -1, 0, "Off"},
        {2, [&] { T.volume = 9; }, [&] { return T.volume; }, 2, 10, "10"},
        {3, [&] { T.audio_vol = 2; }, [&] { return T.audio_vol; }, 2, 7, "7"},
        {3, [&] { T.audio_vol = 10; }, [&] { return T.audio_vol; }, 1, 10, "10"},
        {4, [&] { T.vibration_state = 0; }, [&] { return T.vibration_state; }, 1, 1, "On"},
        {5, [&] { T.power_alarm = 0; }, [&] { return T.power_alarm; }, 1, 1, " 1mn"},
        {5, [&] { T.power_alarm = 10; }, [&] { return T.power_alarm; }, 2, 15, "15mn"},
        {5, [&] { T.power_alarm = 58; }, [&] { return T.power_alarm; }, 2, 60, "60mn"},
        {6, [&] { T.batt_alarm = 4100; }, [&] { return T.batt_alarm; }, 1, 4110, " 4.11V"},
        {6, [&] { T.batt_alarm = 4100; }, [&] { return T.batt_alarm; }, 2, 4600, " 4.60V"},
        {6, [&] { T.batt_alarm = 3300; }, [&] { return T.batt_alarm; }, -1, 3300, " 3.30V"},
        {6, [&] { T.batt_alarm = 8800; }, [&] { return T.batt_alarm; }, 2, 9000, " 9.00V"},
        {7, [&] { T.batt_warning_interval = 30; }, [&] { return T.batt_warning_interval; }, 1, 35, "00:35"},
        {7, [&] { T.batt_warning_interval = 30; }, [&] { return T.batt_warning_interval; }, 2, 60, "01:00"},
        {7, [&] { T.batt_warning_interval = 5; }, [&] { return T.batt_warning_interval; }, -1, 0, "Off"},
        {8, [&] { T.music_shutdown = 0; }, [&] { return T.music_shutdown; }, 1, 1, "On"},
        {10, [&] { T.contrast = 1; }, [&] { return T.contrast; }, -1, 0, "Off"},
        {11, [&] { T.auto_dimmer.timer = 20000; }, [&] { return (s32)T.auto_dimmer.timer; }, 1, 25000, "00:25"},
        {11, [&] { T.auto_dimmer.timer = 20000; }, [&] { return (s32)T.auto_dimmer.timer; }, 2, 30000, "00:30"},
        {11, [&] { T.auto_dimmer.timer = 115000; }, [&] { return (s32)T.auto_dimmer.timer; }, 2, 120000, "02:00"},
        {12, [&] { T.auto_dimmer.backlight_dim_value = 0; }, [&] { return T.auto_dimmer.backlight_dim_value; }, 1, 1, "1"},
        {13, [&] { T.countdown_timer_settings.prealert_time = 30000; }, [&] { return (s32)T.countdown_timer_settings.prealert_time; }, 2, 60000, "01:00"},
        {13, [&] { T.countdown_timer_settings.prealert_time = 1795000; }, [&] { return (s32)T.countdown_timer_settings.prealert_time; }, 2, 1800000, "30:00"},
        {13, [&] { T.countdown_timer_settings.prealert_time = 5000; }, [&] { return (s32)T.countdown_timer_settings.prealert_time; }, -1, 0, "Off"},
        {14, [&] { T.countdown_timer_settings.prealert_interval = 10000; }, [&] { return T.countdown_timer_settings.prealert_interval; }, 1, 11000, "11"},
        {14, [&] { T.countdown_timer_settings.prealert_interval = 58000; }, [&] { return T.countdown_timer_settings.prealert_interval; }, 2, 60000, "60"},
        {15, [&] { T.countdown_timer_settings.timeup_interval = 10000; }, [&] { return T.countdown_timer_settings.timeup_interval; }, 2, 15000, "15"},
        {15, [&] { T.countdown_timer_settings.timeup_interval = 1000; }, [&] { return T.countdown_timer_settings.timeup_interval; }, -1, 0, "Off"},
        {16, [&] { T.telem = 0; }, [&] { return T.telem; }, 1, TELEMUNIT_FAREN, "Fahren"},
        {16, [&] { T.telem = TELEMUNIT_FAREN | TELEMUNIT_FEET; }, [&] { return T.telem; }, -1, TELEMUNIT_FEET, "Celsius"},
        {17, [&] { T.telem = TELEMUNIT_FAREN; }, [&] { return T.telem; }, 1, TELEMUNIT_FAREN | TELEMUNIT_FEET, "Foot"},
        {17, [&] { T.telem = TELEMUNIT_FEET; }, [&] { return T.telem; }, -1, 0, "Meter"},
        {18, [&] { T.telem_alert_interval = 15; }, [&] { return T.telem_alert_interval; }, 2, 20, "20"},
        {18, [&] { T.telem_alert_interval = 1; }, [&] { return T.telem_alert_interval; }, -1, 1, "1"},
        {18, [&] { T.telem_alert_interval = 253; }, [&] { return T.telem_alert_interval; }, 2, 255, "255"},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " dir " << c.dir);
        c.set();
        Go(c.row);
        int key = c.dir > 0 ? BUT_RIGHT : BUT_LEFT;
        if (c.dir == 1 || c.dir == -1) {
            Click(key);
        } else {
            // A held key gives the long step alone: batt_alarm goes from 4100 to 4600, not 4610,
            // so neither the press nor the release adds a short step.
            Hold(key);
            Run(500);  // one long step at 500 ms
            Release(key);
        }
        EXPECT_EQ(c.field(), c.expect);
        EXPECT_EQ(Shown(c.row), c.text);
    }
}

// The emulated display reports backlight and contrast as lines on stdout, which shows that a new
// value reached the hardware layer and not just the Transmitter field.
TEST_F(TxConfig, BacklightContrastAndVolumesAreAppliedAtOnce)
{
    Transmitter.backlight = 5;
    Transmitter.contrast = 5;
    Transmitter.volume = 10;
    Open();
    testing::internal::CaptureStdout();
    Go(9);
    Click(BUT_LEFT);
    Go(10);
    Click(BUT_RIGHT);
    // Ends the capture; both lines are then searched for in the one text, whatever else was
    // printed while the page was reopened.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Backlight: 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Contrast: 6\n"), std::string::npos) << out;

    // A new buzzer volume plays the volume tune at that volume.
    Go(2);
    Click(BUT_LEFT);
    // Copied now, because MUSIC_GetSound below loads the tune into the same global and would
    // overwrite what the key press started.
    MusicState played = music;
    ASSERT_EQ(MUSIC_GetSound(MUSIC_VOLUME), 0);
    // An empty tune would make the memcmp below compare zero bytes and pass for nothing.
    ASSERT_GT(played.num_notes, 0);
    EXPECT_EQ(played.num_notes, music.num_notes);
    EXPECT_EQ(memcmp(played.notes, music.notes, played.num_notes * sizeof(MusicNote)), 0);
    EXPECT_EQ(Transmitter.volume, 9);
}

TEST_F(TxConfig, DimmerTargetOnlyWithADimmerTime)
{
    Transmitter.auto_dimmer.timer = 5000;
    Transmitter.auto_dimmer.backlight_dim_value = 2;
    Open();
    Go(11);
    // Row 12 is already in the window while row 11 is selected, so the pointer can be used as long
    // as nothing scrolls or reopens the page.
    guiTextSelect_t *target = &o.value[Rel(12)].ts;
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&target->header));
    // One short step takes the time from 5000 to 0, which must disable the target at once, without
    // the page being rebuilt.
    Click(BUT_LEFT);
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 0u);
    EXPECT_EQ(Shown(11), "Off");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&target->header));
    // A disabled row can still be selected but ignores the key, so the dim value stays 2.
    Click(BUT_DOWN);
    Click(BUT_RIGHT);
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 2);
    // Built anew (the page reopened) it is still disabled.
    Go(12);
    // Looked up again instead of using target, since the reopened page may show row 12 in another
    // window row.
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&o.value[Rel(12)].ts.header));
    // Back on the dimmer time, one step from 0 to 5000 enables the target again, and the same
    // RIGHT that did nothing before now takes it from 2 to 3.
    Click(BUT_UP);
    Click(BUT_RIGHT);
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 5000u);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&o.value[Rel(12)].ts.header));
    Click(BUT_DOWN);
    Click(BUT_RIGHT);
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 3);
}

// The player is set before the page is opened. The row stays in the list and can be selected, but
// it shows dashes in place of the number and its selector is disabled.
TEST_F(TxConfig, AudioVolumeIsFixedWithTheAudioFxPlayer)
{
    Transmitter.audio_player = AUDIO_AUDIOFX;
    Transmitter.audio_vol = 7;
    Open();
    Go(3);
    EXPECT_EQ(Shown(3), "----");
    Click(BUT_RIGHT);
    Click(BUT_LEFT);
    EXPECT_EQ(Transmitter.audio_vol, 7);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&o.value[Rel(3)].ts.header));
}

TEST_F(TxConfig, ListPositionIsKeptAcrossVisits)
{
    Open();
    // Fourteen presses from row 0 end on row 14, "Prealert intvl", far enough down that the list
    // has to have scrolled. Go is not used to come back, as it resets the position under test.
    for (int i = 0; i < 14; i++)
        Click(BUT_DOWN);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    Click(BUT_ENTER);  // the menu's first entry
    ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    ASSERT_GE(Rel(14), 0);
    EXPECT_EQ(GUI_GetSelected(), &o.value[Rel(14)].ts.header);
}

// ---- Calibration ----------------------------------------------------------------

TEST(CalibrationStorage, SignedReadingsMapOntoTheConverterRangeWithoutWrapping)
{
    // The expected values fit (reading + 10000) * 4095 / 20000 rounded to the nearest: -5000 gives
    // 1023.75, stored as 1024, and 5000 gives 3071.25, stored as 3071. Readings beyond 10000
    // either way stop at 0 or 4095; unlimited, a negative result would become a large number in
    // the u16.
    const struct {
        s32 reading;
        u16 stored;
    } cases[] = {
        {-10000, 0}, {0, 2048}, {10000, 4095}, {5000, 3071}, {-5000, 1024},
        {-20000, 0}, {20000, 4095}, {-9999, 0}, {9999, 4095},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CALIB_RawToStored(c.reading), c.stored) << c.reading;
}

// Adds a faked protocol and movable sticks to the page fixture, so that a test can follow both the
// stored calibration and whether the radio runs: fake.init counts its starts.
class Calibration : public TxConfig {
protected:
    calibrate_obj &c = PAGE_Objects<calibrate_obj>();
    // Max, min and zero, in that order. The measurements in these tests end in other numbers, so
    // an overwritten entry cannot be mistaken for an old one.
    const StickCalibration old_cal = {3000, 100, 1500};

    void OpenCalibration()
    {
        UseFakeProtocol();
        Model.safety[INP_THROTTLE] = SAFE_MIN;  // the throttle stick must be down
        for (auto &cal : Transmitter.calibration)
            cal = old_cal;
        Open();
        // The sticks go down before the protocol starts; otherwise the throttle check would hold
        // it back and the count below would still be 0.
        Sticks(-10000);
        PROTOCOL_Init(0);
        ASSERT_EQ(fake.init, 1);
        Go(1);
        Click(BUT_ENTER);  // "Calibrate"
        ASSERT_EQ(PAGE_GetID(), PAGEID_CALIB);
    }
    void Sticks(s32 v)
    {
        // The emulator numbers sticks from 1, while Transmitter.calibration starts at 0: stick 3
        // is calibration[2].
        for (int i = 1; i <= NUM_STICK_INPUTS; i++)
            EMU_SetStickValue(i, v);
        Run(200);
    }
    // True only if all three values of all sticks are unchanged; one differing value is enough for
    // false.
    bool CalibrationIsOld()
    {
        for (auto &cal : Transmitter.calibration)
            if (cal.max != old_cal.max || cal.min != old_cal.min || cal.zero != old_cal.zero)
                return false;
        return true;
    }
    void TearDown() override
    {
        // gui is global and outlives the test. The base TearDown has to be called by hand, since
        // this override replaces it.
        gui.stick_set = 0;
        TxConfig::TearDown();
    }
};

// Centre, travel, done: each stick's ends and centre in the converter's
// range; a stick left alone ends with its ends at its centre. The radio is
// off while the page is open and on again after.
TEST_F(Calibration, ThreeStepsStoreTheMeasuredTravel)
{
    OpenCalibration();
    EXPECT_EQ(LabelText(&c.msg), "Center all \nsticks and knobs\nthen press ENT");
    // The radio is off here by the page's doing, not because it waits for the throttle.
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    Sticks(0);
    EMU_SetStickValue(4, 1000);  // stick 4 rests a little off centre
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_CalibState(), CALI_MAXMIN);
    EXPECT_EQ(LabelText(&c.msg), "Move sticks and knobs\nto max & min positions\nthen press ENT");
    // The wide ends come first and the narrower -6000 and 4000 after them, so the result must keep
    // the extremes and not the last positions. Stick 3 gets half of each value: its ends at -5000
    // and 5000 are stored as 1024 and 3071.
    for (s32 v : {-10000, 10000, -6000, 4000})
        for (int i = 1; i <= 3; i++) {  // stick 4 is not moved
            EMU_SetStickValue(i, i == 3 ? v / 2 : v);
            Run(200);
        }
    EXPECT_TRUE(CalibrationIsOld());  // nothing stored while measuring
    testing::internal::CaptureStdout();
    Click(BUT_ENTER);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(PAGE_CalibState(), CALI_SUCCESS);
    EXPECT_EQ(LabelText(&c.msg), "Calibration done.\n \nPress ENT.");
    EXPECT_NE(out.find("Input 1: Max: 4095 Min: 0 Zero: 2048\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Input 3: Max: 3071 Min: 1024 Zero: 2048\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Input 4: Max: 2252 Min: 2252 Zero: 2252\n"), std::string::npos) << out;
    // Stick 4 rested at 1000, which is stored as 2252. As it never moved, its max and min stay on
    // that centre.
    const StickCalibration expect[NUM_STICK_INPUTS] = {
        {4095, 0, 2048}, {4095, 0, 2048}, {3071, 1024, 2048}, {2252, 2252, 2252}};
    for (int i = 0; i < NUM_STICK_INPUTS; i++) {
        EXPECT_EQ(Transmitter.calibration[i].max, expect[i].max) << i;
        EXPECT_EQ(Transmitter.calibration[i].min, expect[i].min) << i;
        EXPECT_EQ(Transmitter.calibration[i].zero, expect[i].zero) << i;
    }
    EXPECT_EQ(fake.init, 1);  // still silent
    Sticks(-10000);           // the throttle back down, for the safety check
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    // The second start comes from closing the page with ENTER, with the throttle already down so
    // that nothing holds it back.
    EXPECT_EQ(fake.init, 2);
    EXPECT_EQ(Transmitter.calibration[2].max, 3071);
}

// EXIT while centring or measuring keeps the old calibration, EXIT after
// "Calibration done." the new one; a held EXIT does not leave for the main
// page. Either way the radio comes back -- behind the safety box when the
// throttle was left up.
TEST_F(Calibration, ExitKeepsTheOldValuesUntilTheMeasurementIsDone)
{
    const struct {
        const char *name;
        int enters;  // ENTER presses before EXIT
        bool kept_new;
    } cases[] = {{"centring", 0, false}, {"measuring", 1, false}, {"done", 2, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Every pass starts over: pages and objects from the previous one are dropped and the
        // start counter is cleared, as OpenCalibration expects exactly one start.
        PAGE_ResetState();
        GUI_RemoveAllObjects();
        fake = {};
        OpenCalibration();
        Sticks(0);
        for (int i = 0; i < k.enters; i++) {
            Click(BUT_ENTER);
            // With two ENTERs the sticks go to 10000 after the first, giving the second a travel
            // to store, and back to 0 after it. In the other cases they stay centred. All passes
            // thus reach EXIT with the throttle up.
            Sticks(k.enters == 2 && i == 0 ? 10000 : 0);
        }
        LongPress(BUT_EXIT);
        EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
        EXPECT_EQ(CalibrationIsOld(), !k.kept_new);
        // The throttle stands at the centre: the radio waits for it.
        EXPECT_TRUE(PROTOCOL_WaitingForSafe());
        // Still the one start from OpenCalibration: leaving the page asked for the radio, but the
        // throttle holds it back.
        EXPECT_EQ(fake.init, 1);
        Sticks(-10000);
        Run(300);
        // The box may have closed by itself once the throttle was down; ENTER is pressed only if
        // it is still there.
        if (PAGE_DialogVisible())
            Click(BUT_ENTER);
        EXPECT_FALSE(PROTOCOL_WaitingForSafe());
        EXPECT_EQ(fake.init, 2);
    }
}

// The rest of the main loop goes on while the page is open: the 100 ms
// work, timers included.
TEST_F(Calibration, TimersRunWhileCalibrating)
{
    Model.timer[0].type = TIMER_STOPWATCH;
    TIMER_Init();
    TIMER_StartStop(0);
    OpenCalibration();
    // Read with the page already open, so the time spent getting there does not count.
    s32 before = TIMER_GetValue(0);
    Run(2000);
    // The timer moves in 100 ms work, so up to one such period may be missing from the 2000 ms.
    EXPECT_GE(TIMER_GetValue(0) - before, 1900);
}

}  // namespace
