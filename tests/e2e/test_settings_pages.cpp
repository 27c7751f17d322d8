// The timers page, the transmitter configuration and the stick calibration
// end to end: the real binary on the shipped file system, driven by
// headless scripts, with reviewed screenshots (tests/e2e/screens/) and the
// files the power-off path saved.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "common.h"
#include "screens.h"

namespace {

// From the main page (after the splash) to the Timers page: the shipped
// layout's second quick page, a long DOWN on the main page (the model
// menu's order changes as its pages are built).
const char *const TO_TIMERS = "wait 4000\npress Down\nwait 700\nrelease Down\nwait 300\n";
// In standard mixer mode (no Mixer entry) through the menus: main menu,
// model menu, its second entry (after Model setup).
const char *const TO_TIMERS_STANDARD = "wait 4000\ntap Enter\ntap Enter\ntap Down\ntap Enter\n";

// Timer 1 of the trainer model made a one-minute countdown on HOLD1 on
// screen: it counts down on the main page while HOLD is on, stands while
// it is off, and goes on below zero.
TEST(SettingsE2E, CountdownOnHoldCountsDownOnTheMainPageAndGoesNegative)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          std::string(TO_TIMERS) +
                          "tap Down\ntap Down\ntap Down\n"           // Start
                          "press Left\nwait 1850\nrelease Left\nwait 200\n"  // 08:00 - 14 x 30 s
                          "screen " + tmp + "/start.png\n"
                          "tap Up\ntap Up\n"                         // Switch
                          "switch HOLD 1\nwait 300\n"                // picks HOLD1
                          "screen " + tmp + "/hold.png\n"
                          "press Exit\nwait 800\nrelease Exit\n"     // main page
                          "wait 10000\nscreen " + tmp + "/running.png\n"
                          "switch HOLD 0\nwait 3000\nscreen " + tmp + "/held1.png\n"
                          "wait 3000\nscreen " + tmp + "/held2.png\n"
                          "switch HOLD 1\nwait 60000\nscreen " + tmp + "/negative.png\n"
                          "power\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/start.png", "timers_start.png");
    ExpectScreen(tmp + "/hold.png", "timers_hold.png");
    ExpectScreen(tmp + "/running.png", "timers_running.png");  // 00:49
    ExpectScreen(tmp + "/held1.png", "timers_running.png");    // stands while HOLD is off
    ExpectScreen(tmp + "/held2.png", "timers_running.png");
    ExpectScreen(tmp + "/negative.png", "timers_negative.png");  // -00:10
    std::string m = slurp(root + "/models/model1.ini");
    EXPECT_NE(m.find("[timer1]\ntype=countdown\nsrc=HOLD1\ntime=60\n"), std::string::npos) << m;
}

// A permanent timer's "Reset" asks first: "Cancel" keeps the time, "Ok"
// clears it, and the cleared timer is saved at power-off.
TEST(SettingsE2E, PermanentTimerResetThroughTheDialog)
{
    std::string root = RootWithFixedId();
    std::string m = slurp(root + "/models/model1.ini");
    m.replace(m.find("[safety]"), 8, "[timer2]\ntype=permanent\nval=3723000\n\n[safety]");
    spit(root + "/models/model1.ini", m);
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          std::string(TO_TIMERS) +
                          "tap Down\ntap Down\ntap Down\ntap Down\n"  // Timer2
                          "tap Down\ntap Down\n"                      // its Reset button
                          "screen " + tmp + "/perm.png\n"
                          "tap Enter\nscreen " + tmp + "/ask.png\n"
                          "tap Enter\nscreen " + tmp + "/cancel.png\n"  // "Cancel"
                          "tap Enter\ntap Up\nscreen " + tmp + "/ok.png\n"
                          "tap Enter\nscreen " + tmp + "/reset.png\n"
                          "power\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/perm.png", "timers_permanent.png");  // 01:02:03
    ExpectScreen(tmp + "/ask.png", "timers_reset_ask.png");
    ExpectScreen(tmp + "/cancel.png", "timers_permanent.png");
    ExpectScreen(tmp + "/ok.png", "timers_reset_ok.png");
    ExpectScreen(tmp + "/reset.png", "timers_reset_done.png");  // 00:00
    std::string after = slurp(root + "/models/model1.ini");
    EXPECT_NE(after.find("[timer2]\ntype=permanent\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("\nval="), std::string::npos) << after;
}

// The shipped standard-mode helicopter: its timer switch only toggles
// between none and the throttle channel (Ch3 there), ENT inverts it, and
// there is no reset switch.
TEST(SettingsE2E, StandardHelicopterTimerSwitchTogglesTheThrottleChannel)
{
    std::string root = fresh_root();
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("current_model=1"), 15, "current_model=3");
    spit(root + "/tx.ini", tx);
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          std::string(TO_TIMERS_STANDARD) + "tap Down\ntap Right\n"
                          "screen " + tmp + "/none.png\n"
                          "tap Right\ntap Enter\nscreen " + tmp + "/inverted.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/none.png", "timers_heli_none.png");
    ExpectScreen(tmp + "/inverted.png", "timers_heli_inverted.png");
    std::string m = slurp(root + "/models/model3.ini");
    EXPECT_NE(m.find("[timer1]\ntype=countdown\nsrc=!Ch3\ntime=300\n"), std::string::npos) << m;
}

// ---- Transmitter configuration -------------------------------------------------

// From the main page to "Configure": main menu, transmitter menu, its first
// entry.
const char *const TO_TXCFG = "wait 4000\ntap Enter\ntap Down\ntap Enter\ntap Enter\n";

std::string Keys(const std::string &key, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += key + "\n";
    return s;
}

// Battery alarm, backlight and dimmer set on screen act at once (the
// dimmer dims after its new time and a key wakes it) and are in tx.ini
// after power-off.
TEST(SettingsE2E, BatteryAlarmBacklightAndDimmerReachTxIni)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          std::string(TO_TXCFG) + Keys("tap Down", 6) +  // Batt alarm 4.10 V
                          "press Right\nwait 550\nrelease Right\nwait 150\n"  // + 0.50 V held
                          "tap Right\n"                                       // + 0.01 V
                          "screen " + tmp + "/batt.png\n" +
                          Keys("tap Down", 3) + "tap Left\ntap Left\n"       // Backlight 3
                          "tap Down\ntap Down\ntap Right\n"                 // Dimmer time 25 s
                          "tap Down\ntap Right\n"                            // Dimmer target 1
                          "screen " + tmp + "/lcd.png\n"
                          "wait 26000\ntap Up\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/batt.png", "txcfg_batt.png");
    ExpectScreen(tmp + "/lcd.png", "txcfg_lcd.png");
    std::string tx = slurp(root + "/tx.ini");
    EXPECT_NE(tx.find("\nbrightness=3\n"), std::string::npos) << tx;
    EXPECT_NE(tx.find("\nbatt_alarm=4610\n"), std::string::npos) << tx;
    EXPECT_NE(tx.find("[autodimmer]\ntimer=25000\ndimvalue=1\n"), std::string::npos) << tx;
    // The backlight followed each step, dimmed 25 s after the last key and
    // came back with the next one.
    size_t at = r.out.find("Backlight: 4\nBacklight: 3\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    size_t dim = r.out.find("Backlight: 1\n", at);
    ASSERT_NE(dim, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Backlight: 3\n", dim), std::string::npos) << r.out;
}

// ---- Stick calibration -----------------------------------------------------------

// A transmitter file whose calibration is not what a full calibration of the
// emulator's sticks gives.
std::string RootWithOldCalibration()
{
    std::string root = RootWithFixedId();
    std::string tx = slurp(root + "/tx.ini");
    std::string from = "  max=4095\n  min=0\n  zero=2048\n";
    for (size_t at; (at = tx.find(from)) != std::string::npos;)
        tx.replace(at, from.size(), "  max=3000\n  min=100\n  zero=1500\n");
    spit(root + "/tx.ini", tx);
    return root;
}

int CountOldCalibrations(const std::string &tx)
{
    int n = 0;
    for (size_t at = 0; (at = tx.find("  max=3000\n  min=100\n  zero=1500\n", at)) != std::string::npos; at++)
        n++;
    return n;
}

// Milliseconds a script takes: its waits, 300 for a tap or key.
int ScriptMs(const std::string &script)
{
    int ms = 0;
    std::istringstream in(script);
    std::string cmd, rest;
    while (in >> cmd) {
        std::getline(in, rest);
        if (cmd == "wait")
            ms += atoi(rest.c_str());
        else if (cmd == "tap" || cmd == "key")
            ms += 300;
    }
    return ms;
}

// SPI log lines (firmware milliseconds) in [from, to).
int SpiLinesBetween(const std::string &log, int from, int to)
{
    int n = 0;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        int t = atoi(line.c_str());
        n += t >= from && t < to;
    }
    return n;
}

// Centre, both ends, done -- with the stick keys. The radio is silent while
// the page is open and starts again when it closes (the throttle ends at the
// bottom, so no safety box).
TEST(SettingsE2E, CalibrationThroughAllThreeStepsWithTheStickKeys)
{
    std::string root = RootWithOldCalibration();
    std::string tmp = TEST_TempDir();
    const std::string enter = std::string(TO_TXCFG) + "tap Down\ntap Enter\n";
    const std::string measure =
        "screen " + tmp + "/center.png\n" + Keys("key q", 5) +  // throttle to the centre
        "tap Enter\nscreen " + tmp + "/move.png\n" +
        Keys("key q", 5) + Keys("key a", 10) +  // left vertical: top, bottom
        Keys("key w", 5) + Keys("key s", 10) +  // left horizontal
        Keys("key e", 5) + Keys("key d", 10) +  // right vertical
        Keys("key r", 3) + Keys("key f", 6) +   // right horizontal: 60 % each way
        "tap Enter\nscreen " + tmp + "/done.png\ntap Enter\n";
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"},
                          enter + measure + "wait 1000\nscreen " + tmp + "/after.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/center.png", "calib_center.png");
    ExpectScreen(tmp + "/move.png", "calib_move.png");
    ExpectScreen(tmp + "/done.png", "calib_done.png");
    ExpectScreen(tmp + "/after.png", "txcfg_sticks.png");
    // Physical sticks 1 .. 4: right horizontal, left vertical, right
    // vertical, left horizontal (the emulator's input order).
    EXPECT_NE(r.out.find("Input 1: Max: 3276 Min: 819 Zero: 2048\n"
                         "Input 2: Max: 4095 Min: 0 Zero: 2048\n"
                         "Input 3: Max: 4095 Min: 0 Zero: 2048\n"
                         "Input 4: Max: 4095 Min: 0 Zero: 2048\n"),
              std::string::npos)
        << r.out;
    std::string tx = slurp(root + "/tx.ini");
    EXPECT_NE(tx.find("[calibrate1]\n  max=3276\n  min=819\n  zero=2048\n"
                      "[calibrate2]\n  max=4095\n  min=0\n  zero=2048\n"),
              std::string::npos)
        << tx;
    EXPECT_EQ(CountOldCalibrations(tx), 0) << tx;
    // Script time starts about 100 ms after the firmware clock.
    const int t_in = 100 + ScriptMs(enter), t_out = t_in + ScriptMs(measure);
    std::string log = slurp(tmp + "/spi.log");
    EXPECT_GT(SpiLinesBetween(log, 0, t_in), 0);
    EXPECT_EQ(SpiLinesBetween(log, t_in + 200, t_out - 200), 0);
    EXPECT_GT(SpiLinesBetween(log, t_out - 200, t_out + 1000), 0);
}

// EXIT while measuring keeps the old calibration. The throttle was left in
// the middle, so the safety box holds the radio until it is back down.
TEST(SettingsE2E, CalibrationExitWhileMeasuringKeepsTheOldValues)
{
    std::string root = RootWithOldCalibration();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"},
                          std::string(TO_TXCFG) + "tap Down\ntap Enter\n" + Keys("key q", 5) +
                          "tap Enter\n" + Keys("key w", 5) + Keys("key e", 5) +
                          "tap Exit\nwait 300\nscreen " + tmp + "/safety.png\n" +
                          Keys("key a", 5) + "wait 300\nscreen " + tmp + "/back.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/safety.png", "calib_exit_safety.png");
    ExpectScreen(tmp + "/back.png", "txcfg_sticks.png");
    EXPECT_EQ(r.out.find("Input 1:"), std::string::npos) << r.out;
    EXPECT_EQ(CountOldCalibrations(slurp(root + "/tx.ini")), 4);
    EXPECT_FALSE(slurp(tmp + "/spi.log").empty());
}

// The power key while measuring: the old calibration stays, and the normal
// power-off runs -- settings changed before (here the shutdown alert) and
// the model (a trim step) are saved, and the shutdown announcement plays.
TEST(SettingsE2E, PowerKeyDuringCalibrationSavesWithTheOldCalibration)
{
    setenv("RUZU7Z_MP3_OUTPUT", "none", 1);
    std::string root = RootWithOldCalibration();
    std::string model_before = slurp(root + "/models/model1.ini");
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 4000\ntap TRIMLV+\n"
                          "tap Enter\ntap Down\ntap Enter\ntap Enter\n" +
                          Keys("tap Down", 8) + "tap Right\n" +  // PwrDn alert On
                          Keys("tap Up", 7) + "tap Enter\n" +     // Calibrate
                          Keys("key q", 5) + "tap Enter\n" + Keys("key w", 5) + "power\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string tx = slurp(root + "/tx.ini");
    EXPECT_EQ(CountOldCalibrations(tx), 4) << tx;
    EXPECT_NE(tx.find("\nmusic_shutdown=1\n"), std::string::npos) << tx;
    EXPECT_NE(slurp(root + "/models/model1.ini"), model_before);
    EXPECT_NE(r.out.find("Voice: Playing mp3 #1 (Goodbye)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Input 1:"), std::string::npos) << r.out;
}

}  // namespace
