// Control logic that a model file sets up, end to end through the headless
// board: standard-mode flight modes from an inverted role switch, the
// trainer switch among the inputs the trainer replaces, and timers across
// the start-up safety wait.
#include <gtest/gtest.h>

#include "emu_run.h"

namespace {

// A copy of the shipped file system whose model 1 is `model`.
std::string RootWithModel(const std::string &model)
{
    std::string root = fresh_root();
    spit(root + "/models/model1.ini", model);
    return root;
}

// Standard mixer mode takes the flight-mode switch from the pitch mixers;
// written inverted (!FMODE0) it still selects the idle-up mixers with
// FMODE1, not the other way round.
TEST(ControlE2E, StandardModeInvertedRoleSwitchKeepsTheFlightModes)
{
    std::string root = RootWithModel(R"(name=Std
mixermode=Standard
[radio]
protocol=None
[channel3]
template=complex
[mixer]
src=THR
dest=Ch3
[mixer]
src=THR
dest=Ch3
switch=!FMODE0
scalar=50
curvetype=fixed
[virtchan3]
template=complex
[mixer]
src=THR
dest=Virt3
[mixer]
src=THR
dest=Virt3
switch=!FMODE0
scalar=50
curvetype=fixed
)");
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\nchannels\nswitch FMODE 1\nwait 200\nchannels\n"
                          "switch FMODE 0\nwait 200\nchannels\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto ch = value_lines(r.out, "channels");
    ASSERT_EQ(ch.size(), 3u) << r.out;
    EXPECT_EQ(ch[0][2], -10000);  // normal: the throttle stick (at the bottom)
    EXPECT_EQ(ch[1][2], 5000);    // idle-up: the fixed 50 %
    EXPECT_EQ(ch[2][2], -10000);
}

// The trainer switch (HOLD1) is itself among the inputs the trainer
// replaces, and no PPM frame ever arrives: the trainer must still switch
// off, giving the sticks back.
TEST(ControlE2E, TrainerSwitchIsReadFromTheHandset)
{
    std::string root = RootWithModel(R"(name=Trainer
[radio]
protocol=None
[channel1]
template=simple
[mixer]
src=AIL
dest=Ch1
[ppm-in]
mode=stick
num_channels=4
switch=HOLD1
map1=HOLD1
map2=AIL
)");
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\nstick RIGHT_H 6000\nwait 100\nchannels\n"
                          "switch HOLD 1\nwait 100\nstick RIGHT_H -4000\nwait 100\nchannels\n"
                          "switch HOLD 0\nwait 100\nchannels\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto ch = value_lines(r.out, "channels");
    ASSERT_EQ(ch.size(), 3u) << r.out;
    EXPECT_EQ(ch[0][0], 6000);
    EXPECT_EQ(ch[1][0], 6000);   // trainer on, no frames: aileron held
    EXPECT_EQ(ch[2][0], -4000);  // trainer off: the stick again
}

// A running timer does not count the start-up safety wait: 5.5 s after
// the throttle is made safe the main page shows the same countdown whether
// the wait took a moment or 30 s.
TEST(ControlE2E, TimersDoNotCountTheSafetyWait)
{
    // The countdown runs at full speed from the load (proportional, on a
    // switch that is on); the throttle must be at the top to start.
    std::string root = RootWithModel(R"(name=Timer
[radio]
protocol=None
[timer1]
type=cntdn-prop
src=HOLD0
time=60
[safety]
THR=max
)");
    std::string tmp = TEST_TempDir();
    EmuResult quick = run_emu({"--headless", "--fs", root},
                              "wait 200\nstick LEFT_V 10000\nwait 5500\nscreen " + tmp + "/quick.pbm\n");
    ASSERT_EQ(quick.status, 0) << quick.err;
    EmuResult slow = run_emu({"--headless", "--fs", root},
                             "wait 30000\nstick LEFT_V 10000\nwait 5500\nscreen " + tmp + "/slow.pbm\n");
    ASSERT_EQ(slow.status, 0) << slow.err;
    std::string a = slurp(tmp + "/quick.pbm"), b = slurp(tmp + "/slow.pbm");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // And the screen is the main page with the timer, not the safety box:
    // the same run without the countdown shows something else.
    std::string m = slurp(root + "/models/model1.ini");
    m.replace(m.find("time=60"), 7, "time=120");
    spit(root + "/models/model1.ini", m);
    EmuResult other = run_emu({"--headless", "--fs", root},
                              "wait 200\nstick LEFT_V 10000\nwait 5500\nscreen " + tmp + "/other.pbm\n");
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(slurp(tmp + "/other.pbm"), a);
}

}  // namespace
