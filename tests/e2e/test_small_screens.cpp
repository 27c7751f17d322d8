// The small pages end to end: the channel monitor, the range test, the
// voice configuration, the USB page and About, reached as quick pages on
// the shipped file system, with reviewed screenshots, the SPI log and the
// files the power-off path saved.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common.h"
#include "screens.h"
#include "../unit/spi_log.h"

namespace {

// The power level (low three bits of the CYRF6936's TX_CFG register) of
// every write to that register, with its time.
std::vector<std::pair<unsigned, int>> PowerWrites(const std::string &log)
{
    std::vector<std::pair<unsigned, int>> v;
    for (auto &t : SpiLogRead(log))
        if (t.chip == "CYRF6936" && t.bytes.size() == 2 && t.bytes[0] == 0x83)
            v.push_back({t.ms, t.bytes[1] & 0x07});
    return v;
}

// Times of the DEVO data packets (17-byte writes starting 0xA0).
std::vector<unsigned> DevoPackets(const std::string &log)
{
    std::vector<unsigned> v;
    for (auto &t : SpiLogRead(log))
        if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            v.push_back(t.ms);
    return v;
}

// ---- Channel monitor ---------------------------------------------------------------

// The shipped trainer's channels on the monitor follow the sticks; RIGHT
// shows the stick inputs.
TEST(SmallScreensE2E, ChannelMonitorFollowsTheSticks)
{
    std::string root = RootWithFixedId();
    SetQuickPage(root, "Channel monitor");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          SplashThenQuickPage() + "screen " + tmp + "/start.png\n"
                          "stick LEFT_V 5000\nstick RIGHT_H -10000\nwait 300\n"
                          "screen " + tmp + "/moved.png\nchannels\n"
                          "tap Right\nscreen " + tmp + "/sticks.png\n"
                          "tap Left\nscreen " + tmp + "/back.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/start.png", "chanmon_start.png");
    ExpectScreen(tmp + "/moved.png", "chanmon_moved.png");
    ExpectScreen(tmp + "/sticks.png", "chanmon_sticks.png");
    ExpectScreen(tmp + "/back.png", "chanmon_moved.png");
    // The screen shows what the channels say: throttle (Ch3) at 50 %,
    // aileron (Ch2) at full travel one way.
    size_t at = r.out.find("channels:");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(r.out.substr(at + 9));
    std::vector<int> ch(12);
    for (int &c : ch)
        in >> c;
    EXPECT_EQ(ch[2] / 100, 50) << r.out.substr(at, 120);
    EXPECT_EQ(std::abs(ch[1]) / 100, 100) << r.out.substr(at, 120);
}

// ---- Range test ----------------------------------------------------------------------

// ENT lowers DEVO's power to 100uW and ENT again brings 150mW back: the
// power level DEVO gives the CYRF6936 model at every hop (the low bits of
// its TX_CFG register in the SPI log) goes from 7 to 0 and back to 7. The
// model file stays as it was.
TEST(SmallScreensE2E, RangeTestLowersAndRestoresThePower)
{
    std::string root = RootWithFixedId();
    SetQuickPage(root, "Range Test");
    std::string shipped = slurp(root + "/models/model1.ini");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--radio", "chips", "--protocol-us", "--fs", root,
                           "--spi-log", tmp + "/spi.log"},
                          SplashThenQuickPage() + "screen " + tmp + "/idle.png\n"
                          "tap Enter\nwait 1000\nscreen " + tmp + "/on.png\n"
                          "tap Enter\nwait 1000\nscreen " + tmp + "/off.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/idle.png", "range_idle.png");
    ExpectScreen(tmp + "/on.png", "range_on.png");
    ExpectScreen(tmp + "/off.png", "range_idle.png");
    // 150mW, then a run of 100uW, then 150mW again to the end.
    auto p = PowerWrites(tmp + "/spi.log");
    ASSERT_FALSE(p.empty());
    std::vector<int> runs;
    for (auto &w : p)
        if (runs.empty() || runs.back() != w.second)
            runs.push_back(w.second);
    EXPECT_EQ(runs, (std::vector<int>{7, 0, 7}));
    int low = 0;
    for (auto &w : p)
        low += w.second == 0;
    EXPECT_GT(low, 20);  // a second of hops at real rate
    EXPECT_EQ(slurp(root + "/models/model1.ini"), shipped);
}

// The window's "Save & Exit" during a test saves like the power key: the
// test ends first, so the model file gets the trim change but keeps 150mW.
TEST(SmallScreensE2E, CloseSaveDuringARangeTestSavesTheOriginalPower)
{
    std::string root = RootWithFixedId();
    SetQuickPage(root, "Range Test");
    EmuResult r = run_emu({"--headless", "--fs", root},
                          SplashThenQuickPage() + "tap Enter\ntap TRIMLV+\ntap TRIMLV+\nclose save\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string m = slurp(root + "/models/model1.ini");
    EXPECT_NE(m.find("\ntx_power=150mW\n"), std::string::npos) << m;
    EXPECT_NE(m.find("value=2,"), std::string::npos) << m;  // the trim steps were saved
}

// ---- Voice configuration --------------------------------------------------------------

// A voice chosen for HOLD0 on screen plays through the MP3 player (here a
// stand-in that records its arguments) and is saved with the model.
TEST(SmallScreensE2E, VoiceConfigPlaysTheChosenVoiceThroughThePlayer)
{
    std::string tmp = TEST_TempDir();
    std::string record = tmp + "/record.txt";
    std::string player = tmp + "/player.sh";
    spit(player, "#!/bin/sh\necho \"$*\" >> '" + record + "'\n");
    chmod(player.c_str(), 0755);
    setenv("RUZU7Z_MP3_PLAYER", player.c_str(), 1);
    setenv("RUZU7Z_MP3_OUTPUT", "dummy", 1);
    setenv("RUZU7Z_MP3_DIR", TEST_SourcePath("mp3").c_str(), 1);
    std::string root = RootWithFixedId();
    SetQuickPage(root, "Voice config");
    EmuResult r = run_emu({"--headless", "--fs", root},
                          SplashThenQuickPage() + "tap Right\nscreen " + tmp + "/voice.png\n"
                          "tap Enter\nwait 2000\npower\n");
    unsetenv("RUZU7Z_MP3_PLAYER");
    unsetenv("RUZU7Z_MP3_OUTPUT");
    unsetenv("RUZU7Z_MP3_DIR");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/voice.png", "voicecfg_hold0.png");
    EXPECT_NE(r.out.find("Voice: Playing mp3 #200 (Hold on)\n"), std::string::npos) << r.out;
    // The player runs in the background: give it a moment to write.
    for (int i = 0; i < 100 && slurp(record).find("0200-hold-on.mp3") == std::string::npos; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(slurp(record).find("0200-hold-on.mp3"), std::string::npos) << slurp(record);
    std::string m = slurp(root + "/models/model1.ini");
    EXPECT_NE(m.find("\n[voice]\n"), std::string::npos) << m;
    EXPECT_NE(m.find("=200\n"), std::string::npos) << m;
}

// ---- USB ------------------------------------------------------------------------------

// ENT turns the drive on: the page says so and waits for ENT, while the
// radio goes on sending and the script goes on running (the throttle is
// moved up meanwhile). ENT again reads the model back and starts it like a
// loaded model: behind the safety check, so the raised throttle brings the
// safety box and the radio waits until the throttle is down.
TEST(SmallScreensE2E, UsbDriveOnAndOffReadsTheModelBackBehindTheSafetyCheck)
{
    std::string root = RootWithFixedId();
    SetQuickPage(root, "USB");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--protocol-us", "--fs", root, "--spi-log", tmp + "/spi.log"},
                          SplashThenQuickPage() + "screen " + tmp + "/on.png\n"
                          "tap Enter\nscreen " + tmp + "/drive.png\n"
                          "stick LEFT_V 10000\nwait 1000\n"
                          "tap Enter\nwait 700\nscreen " + tmp + "/safety.png\n"
                          "stick LEFT_V -10000\nwait 500\nscreen " + tmp + "/back.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/on.png", "usb_on.png");
    ExpectScreen(tmp + "/drive.png", "usb_drive.png");
    ExpectScreen(tmp + "/safety.png", "usb_safety.png");
    ExpectScreen(tmp + "/back.png", "usb_on.png");
    // Packets every few milliseconds throughout, the drive's wait included,
    // with one pause only: from the read-back until the throttle was down
    // (the log counts microseconds).
    auto p = DevoPackets(tmp + "/spi.log");
    ASSERT_GT(p.size(), 1000u);
    std::vector<unsigned> gaps;
    for (size_t i = 1; i < p.size(); i++)
        if (p[i] - p[i - 1] > 100000)
            gaps.push_back(p[i] - p[i - 1]);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_GE(gaps[0], 700000u);
    EXPECT_LT(gaps[0], 1600000u);
    EXPECT_NE(r.out.find("Wait Press\nPressed\nWait Release\nReleaseed\n"), std::string::npos);
}

// ---- About ------------------------------------------------------------------------------

TEST(SmallScreensE2E, AboutShowsAddressAndVersion)
{
    std::string root = RootWithFixedId();
    SetQuickPage(root, "About Orvantile");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          SplashThenQuickPage() + "screen " + tmp + "/about.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/about.png", "about.png");
}

}  // namespace
