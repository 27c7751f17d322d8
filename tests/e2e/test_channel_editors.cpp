// The channel limits editor, the curve editor and the trims screens end to
// end: the real binary on the shipped trainer model, driven by headless
// scripts, with reviewed screenshots. The mixer list and the trims list
// are reached as the first quick page (a long UP on the main page), so the
// scripts do not depend on what else the model menu lists.
#include <gtest/gtest.h>

#include "common.h"
#include "screens.h"

namespace {

// Holding a key for `ms` (long-press steps every 100 ms after 500 ms).
std::string HoldKey(const std::string &b, int ms)
{
    return "press " + b + "\nwait " + std::to_string(ms) + "\nrelease " + b + "\nwait 200\n";
}

// From the mixer list just opened: ENT on the name of channel `ch` (1..)
// opens its limits.
std::string OpenLimits(int ch)
{
    return "wait 500\n" + QuickPageKeys() + Taps("Down", 2 * (ch - 1)) + "tap Enter\n";
}

// From the mixer list just opened: the editor of channel `ch`, its curve
// row selected (Simple: template, Save, Src, Curve).
std::string CurveRow(int ch)
{
    return "wait 500\n" + QuickPageKeys() + Taps("Down", 2 * (ch - 1) + 1) + "tap Enter\n" +
           Taps("Down", 4);
}

std::vector<int> ChannelsAt(const std::string &out, int n)
{
    auto all = value_lines(out, "channels");
    return n < (int)all.size() ? all[n] : std::vector<int>{};
}

// ---- Limits ------------------------------------------------------------------------------

// Reverse on Ch2 (the aileron) puts "!" in the title and turns the output
// round; Max Limit 50 then caps it; Revert brings back the channel as it
// was, and nothing of it reaches the file.
TEST(ChannelEditorsE2E, ReverseMaxLimitAndRevert)
{
    std::string root = QuickPageRoot("Mixer");
    std::string before = Section(slurp(root + "/models/model1.ini"), "channel2");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          OpenLimits(2) + "stick RIGHT_H -10000\nwait 200\n"
                          "screen " + tmp + "/entry.png\nchannels\n"
                          "tap Right\n"                                   // Reversed
                          "screen " + tmp + "/reversed.png\nchannels\n"
                          + Taps("Down", 5) + Taps("Left", 100) +         // Max Limit 150 -> 50
                          "screen " + tmp + "/max.png\nchannels\n"
                          + Taps("Up", 6) + "tap Enter\n"                 // Revert
                          "screen " + tmp + "/reverted.png\nchannels\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/entry.png", "limits_entry.png");
    ExpectScreen(tmp + "/reversed.png", "limits_reversed.png");
    ExpectScreen(tmp + "/max.png", "limits_max.png");
    ExpectScreen(tmp + "/reverted.png", "limits_reverted.png");
    ASSERT_EQ(value_lines(r.out, "channels").size(), 4u) << r.out;
    EXPECT_EQ(ChannelsAt(r.out, 0)[1], -10000);
    EXPECT_EQ(ChannelsAt(r.out, 1)[1], 10000);
    EXPECT_EQ(ChannelsAt(r.out, 2)[1], 5000);
    EXPECT_EQ(ChannelsAt(r.out, 3)[1], -10000);
    // The reverted channel is saved as it was read.
    EXPECT_EQ(Section(slurp(root + "/models/model1.ini"), "channel2"), before);
}

// HOLD flipped while "Safety" is selected becomes Ch2's safety switch and
// enables "Safe Val"; with 40 there, HOLD on drives the output to 40 %,
// also after a power-off and a restart.
TEST(ChannelEditorsE2E, SafetySwitchDrivesTheOutputToTheSafeValue)
{
    std::string root = QuickPageRoot("Mixer");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          OpenLimits(2) + "tap Down\ntap Down\n"       // Safety
                          "screen " + tmp + "/nosafety.png\n"
                          "switch HOLD 1\nwait 300\n"                 // picks HOLD1
                          "tap Down\n" + Taps("Right", 40) +          // Safe Val 40
                          "screen " + tmp + "/safety.png\n"
                          "stick RIGHT_H 10000\nwait 200\nchannels\n"
                          "switch HOLD 0\nwait 200\nchannels\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/nosafety.png", "limits_safety_none.png");
    ExpectScreen(tmp + "/safety.png", "limits_safety_hold.png");
    ASSERT_EQ(value_lines(r.out, "channels").size(), 2u) << r.out;
    EXPECT_EQ(ChannelsAt(r.out, 0)[1], 4000);
    EXPECT_EQ(ChannelsAt(r.out, 1)[1], 10000);
    std::string ch2 = Section(slurp(root + "/models/model1.ini"), "channel2");
    EXPECT_NE(ch2.find("safetysw=HOLD1\n"), std::string::npos) << ch2;
    EXPECT_NE(ch2.find("safetyval=40\n"), std::string::npos) << ch2;

    r = run_emu({"--headless", "--fs", root},
                "wait 500\nstick RIGHT_H -10000\nswitch HOLD 1\nwait 200\nchannels\n"
                "switch HOLD 0\nwait 200\nchannels\nclose exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ChannelsAt(r.out, 0)[1], 4000);
    EXPECT_EQ(ChannelsAt(r.out, 1)[1], -10000);
}

// Ch4 (the rudder) set up on the handset: reversed, end points -130 and
// 100, subtrim 1.5 % and speed 10; all of it saved at power-off and acting
// after a restart (the speed slows the move, the end point caps it).
TEST(ChannelEditorsE2E, LimitsSetOnTheHandsetAreSavedAtPowerOff)
{
    std::string root = QuickPageRoot("Mixer");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          OpenLimits(4) + "tap Right\n"                // Reversed
                          + Taps("Down", 4) + Taps("Right", 20) +      // Min Limit -130
                          "tap Down\n" + Taps("Left", 50) +            // Max Limit 100
                          Taps("Down", 3) + Taps("Right", 15) +        // Subtrim 1.5
                          "tap Down\n" + Taps("Right", 10) +           // Speed 10
                          "screen " + tmp + "/set.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/set.png", "limits_set.png");
    std::string ch4 = Section(slurp(root + "/models/model1.ini"), "channel4");
    for (const char *key : {"reverse=1\n", "max=100\n", "min=-130\n", "subtrim=15\n", "speed=10\n"})
        EXPECT_NE(ch4.find(key), std::string::npos) << key << ch4;

    r = run_emu({"--headless", "--fs", root},
                "wait 500\nchannels\nstick LEFT_H 10000\nwait 100\nchannels\nwait 2000\nchannels\n"
                "stick LEFT_H -10000\nwait 3000\nchannels\nclose exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(value_lines(r.out, "channels").size(), 4u) << r.out;
    EXPECT_EQ(ChannelsAt(r.out, 0)[3], 150);       // centred: the subtrim
    EXPECT_LT(ChannelsAt(r.out, 1)[3], 0);         // on its way ...
    EXPECT_GT(ChannelsAt(r.out, 1)[3], -9850);     // ... slowed by the speed
    EXPECT_EQ(ChannelsAt(r.out, 2)[3], -9850);     // reversed, plus the subtrim
    EXPECT_EQ(ChannelsAt(r.out, 3)[3], 10000);     // 101.5 % capped at 100
}

// ---- Curves ------------------------------------------------------------------------------

// Ch3 (the throttle, Simple) given a 5-point curve, and two points edited
// in the curve editor: the graph follows; EXIT drops the edit (the mixer
// editor's graph stays flat), the same edit saved reaches the mixer
// editor's graph, and the output changes only once the channel is saved.
TEST(ChannelEditorsE2E, FivePointEditSaveCommitsExitDiscards)
{
    std::string root = QuickPageRoot("Mixer");
    std::string tmp = TEST_TempDir();
    const std::string edit = "tap Down\n" + HoldKey("Left", 2500) +   // point 1: -100
                             "tap Up\ntap Right\ntap Down\n" + Taps("Right", 50);  // point 2: 50
    EmuResult r = run_emu({"--headless", "--fs", root},
                          CurveRow(3) + Taps("Right", 10) +           // 5 Point
                          "tap Enter\n"                               // the curve editor
                          "screen " + tmp + "/flat.png\n" + edit +
                          "screen " + tmp + "/edited.png\n"
                          "tap Exit\nwait 200\n"
                          "screen " + tmp + "/dropped.png\n"
                          + Taps("Down", 4) + "tap Enter\n" + edit +
                          "tap Up\ntap Up\ntap Up\ntap Enter\nwait 200\n"  // Save
                          "screen " + tmp + "/saved.png\n"
                          "stick LEFT_V -5000\nwait 200\nchannels\n"
                          "tap Down\ntap Down\ntap Enter\nwait 200\n"  // the channel saved
                          "channels\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/flat.png", "curve_5point_flat.png");
    ExpectScreen(tmp + "/edited.png", "curve_5point_edited.png");
    ExpectScreen(tmp + "/dropped.png", "curve_mixer_dropped.png");
    ExpectScreen(tmp + "/saved.png", "curve_mixer_saved.png");
    ASSERT_EQ(value_lines(r.out, "channels").size(), 2u) << r.out;
    EXPECT_EQ(ChannelsAt(r.out, 0)[2], -5000);  // still the straight line
    EXPECT_EQ(ChannelsAt(r.out, 1)[2], 5000);   // point 2 of the saved curve
    std::string ch3 = Section(slurp(root + "/models/model1.ini"), "channel3");
    EXPECT_NE(ch3.find("curvetype=5point\npoints=-100,50,0,0,0\n"), std::string::npos) << ch3;
}

// A throttle curve set point by point on the handset: 5 points on Ch3,
// the curve saved and the channel saved; the output follows the curve at
// each point, and so it does after a power-off and a restart.
TEST(ChannelEditorsE2E, ThrottleCurvePointByPointSurvivesPowerOff)
{
    std::string root = QuickPageRoot("Mixer");
    std::string tmp = TEST_TempDir();
    const std::string next = "tap Up\ntap Right\ntap Down\n";  // the next point's value
    std::string sweep;
    for (int v : {-10000, -5000, 0, 5000, 10000})
        sweep += "stick LEFT_V " + std::to_string(v) + "\nwait 200\nchannels\n";
    EmuResult r = run_emu({"--headless", "--fs", root},
                          CurveRow(3) + Taps("Right", 10) + "tap Enter\n"
                          "tap Down\n" + HoldKey("Left", 2500) +        // -100
                          next + Taps("Left", 40) +                    // -40
                          next + Taps("Right", 20) +                   // 20
                          next + Taps("Right", 60) +                   // 60
                          next + HoldKey("Right", 2500) +              // 100
                          "screen " + tmp + "/curve.png\n"
                          "tap Up\ntap Up\ntap Up\ntap Enter\nwait 200\n"  // Save
                          "tap Down\ntap Down\ntap Enter\nwait 200\n"      // the channel
                          + sweep + "stick LEFT_V -10000\nwait 200\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/curve.png", "curve_throttle.png");
    const int expect[5] = {-10000, -4000, 2000, 6000, 10000};
    auto lines = value_lines(r.out, "channels");
    ASSERT_EQ(lines.size(), 5u) << r.out;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(lines[i][2], expect[i]) << i;
    std::string ch3 = Section(slurp(root + "/models/model1.ini"), "channel3");
    EXPECT_NE(ch3.find("curvetype=5point\npoints=-100,-40,20,60,100\n"), std::string::npos) << ch3;

    r = run_emu({"--headless", "--fs", root}, "wait 500\n" + sweep + "close exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    lines = value_lines(r.out, "channels");
    ASSERT_EQ(lines.size(), 5u) << r.out;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(lines[i][2], expect[i]) << i;
}

// A 13-point curve with point 13 selected, its kind stepped down to 3
// points: the selection is on the new last point.
TEST(ChannelEditorsE2E, ThirteenPointsDownToThreeKeepTheLastPoint)
{
    std::string root = QuickPageRoot("Mixer");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          CurveRow(3) + Taps("Right", 14) + "tap Enter\n"  // 13 Point
                          + Taps("Right", 12) +                            // point 13
                          "tap Down\n" + HoldKey("Right", 1000) +          // its value 25
                          "tap Up\n"
                          "screen " + tmp + "/p13.png\n"
                          "tap Up\ntap Up\ntap Up\n" + Taps("Left", 5) +   // 3 Point
                          "screen " + tmp + "/p3.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/p13.png", "curve_13point_last.png");
    ExpectScreen(tmp + "/p3.png", "curve_3point_last.png");
}

// ---- Trims -------------------------------------------------------------------------------

// Trim 2 (the elevator, Ch1) set to step 1.0 on the list: each press of
// its plus button moves the channel by 1 %, and the step is saved.
TEST(ChannelEditorsE2E, TrimStepOneMovesOnePercentPerPress)
{
    std::string root = QuickPageRoot("Trims");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\n" + QuickPageKeys() +
                          "screen " + tmp + "/list.png\n"
                          + Taps("Down", 3) + Taps("Right", 9) +   // trim 2: 0.1 -> 1.0
                          "screen " + tmp + "/step.png\nchannels\n"
                          "tap TRIMRV+\nchannels\ntap TRIMRV+\nchannels\ntap TRIMRV+\nchannels\n"
                          "tap TRIMRV-\nchannels\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/list.png", "trims_list.png");
    ExpectScreen(tmp + "/step.png", "trims_step_1.png");
    auto lines = value_lines(r.out, "channels");
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const int expect[5] = {0, 100, 200, 300, 200};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(lines[i][0], expect[i]) << i;
    std::string t2 = Section(slurp(root + "/models/model1.ini"), "trim2");
    EXPECT_NE(t2.find("step=10\n"), std::string::npos) << t2;
}

// Trim 2 given the step Toggle in its editor ("Trim -" and "Switch" show
// None), saved: its plus button now flips Ch1 between -100 % and +100 %,
// and the minus button no longer acts.
TEST(ChannelEditorsE2E, ToggleStepTurnsTheTrimButtonIntoASwitch)
{
    std::string root = QuickPageRoot("Trims");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\n" + QuickPageKeys() +
                          "tap Down\ntap Down\ntap Enter\n"        // trim 2's editor
                          "screen " + tmp + "/editor.png\n"
                          "tap Down\n" + Taps("Left", 3) +         // 0.1 -> Toggle
                          "screen " + tmp + "/toggle.png\n"
                          "tap Up\ntap Up\ntap Enter\nwait 200\n"  // Save
                          "channels\ntap TRIMRV+\nchannels\ntap TRIMRV+\nchannels\n"
                          "tap TRIMRV-\nchannels\n" + QuickPageKeys() +
                          "screen " + tmp + "/list.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/editor.png", "trim_editor.png");
    ExpectScreen(tmp + "/toggle.png", "trim_editor_toggle.png");
    ExpectScreen(tmp + "/list.png", "trims_list_toggle.png");
    auto lines = value_lines(r.out, "channels");
    ASSERT_EQ(lines.size(), 4u) << r.out;
    const int expect[4] = {0, -10000, 10000, 10000};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(lines[i][0], expect[i]) << i;
    std::string t2 = Section(slurp(root + "/models/model1.ini"), "trim2");
    EXPECT_NE(t2.find("step=192\n"), std::string::npos) << t2;
    EXPECT_NE(t2.find("pos=TRIMRV+\n"), std::string::npos) << t2;
    EXPECT_EQ(t2.find("neg="), std::string::npos) << t2;
}

}  // namespace
