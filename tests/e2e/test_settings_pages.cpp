// The timers page, the transmitter configuration and the stick calibration
// end to end: the real binary on the shipped file system, driven by
// headless scripts, with reviewed screenshots (tests/e2e/screens/) and the
// files the power-off path saved.
#include <gtest/gtest.h>

#include "common.h"
#include "screens.h"

namespace {

// From the main page (after the splash) to the Timers page: main menu,
// model menu, its first entry.
const char *const TO_TIMERS = "wait 4000\ntap Enter\ntap Enter\ntap Enter\n";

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

}  // namespace
