// The screens end to end: the real binary on the shipped file system,
// driven by headless scripts. Screenshots that are compared byte for byte
// live in tests/e2e/screens/ (128x64 PNGs, reviewed by eye); run with
// RUZU_UPDATE_SCREENS=1 to write them anew after a deliberate change.
#include <gtest/gtest.h>

#include "common.h"
#include "screens.h"

namespace {

// What a new user sees on the shipped file system: the splash, then the
// main page (the shipped models have fixed IDs, so no bind box hides it).
TEST(PagesE2E, SplashThenMainPageThatFollowsTheSticks)
{
    std::string root = fresh_root();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 300\nscreen " + tmp + "/splash.png\n"
                          "wait 3000\nscreen " + tmp + "/splash2.png\n"  // 3.5 s of splash
                          "wait 700\nscreen " + tmp + "/main.png\nscreen\n"
                          "stick LEFT_V 5000\nwait 300\nchannels\nscreen\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/splash.png", "splash.png");
    ExpectScreen(tmp + "/splash2.png", "splash.png");
    ExpectScreen(tmp + "/main.png", "main.png");
    auto screens = TextScreens(r.out);
    ASSERT_EQ(screens.size(), 2u);
    // The throttle box (Ch3, rows 40-49) changes with the stick; the model
    // name stays.
    EXPECT_NE(std::vector<std::string>(screens[0].begin() + 40, screens[0].begin() + 50),
              std::vector<std::string>(screens[1].begin() + 40, screens[1].begin() + 50));
    EXPECT_EQ(std::vector<std::string>(screens[0].begin(), screens[0].begin() + 10),
              std::vector<std::string>(screens[1].begin(), screens[1].begin() + 10));
    EXPECT_NE(r.out.find("channels:"), std::string::npos);
}

TEST(PagesE2E, AnyKeyEndsTheSplash)
{
    std::string root = RootWithFixedId();
    EmuResult keyed = run_emu({"--headless", "--fs", root}, "wait 500\ntap Left\nwait 1000\nscreen\n");
    ASSERT_EQ(keyed.status, 0) << keyed.err;
    // The same moment without a splash at all.
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("splash_delay=35"), 15, "splash_delay=0");
    spit(root + "/tx.ini", tx);
    EmuResult direct = run_emu({"--headless", "--fs", root}, "wait 1800\nscreen\n");
    ASSERT_EQ(direct.status, 0) << direct.err;
    auto a = TextScreens(keyed.out), b = TextScreens(direct.out);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // The model name line shows in both (LEFT on the main page resets the
    // timers, so only the name line is compared).
    EXPECT_EQ(std::vector<std::string>(a[0].begin(), a[0].begin() + 10),
              std::vector<std::string>(b[0].begin(), b[0].begin() + 10));
    EXPECT_GT(Lit(a[0], 0, 10), 20);
}

TEST(PagesE2E, MenusOpenWalkAndReturn)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 4000\nscreen\n"
                          "tap Enter\nscreen " + tmp + "/menu.png\n"
                          "tap Down\ntap Enter\nscreen " + tmp + "/txmenu.png\n"
                          "tap Exit\nscreen " + tmp + "/menu2.png\n"
                          "tap Up\ntap Enter\nscreen\n"           // model menu
                          "press Exit\nwait 800\nrelease Exit\nwait 200\nscreen\n"
                          "tap Exit\nscreen\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/menu.png", "menu.png");
    ExpectScreen(tmp + "/txmenu.png", "txmenu.png");
    ExpectScreen(tmp + "/menu2.png", "menu2.png");
    auto s = TextScreens(r.out);
    ASSERT_EQ(s.size(), 4u);
    // The model menu: a header and its entries.
    EXPECT_GT(Lit(s[1], 0, 11), 0);
    EXPECT_GT(Lit(s[1], 11, 64), 0);
    // Long EXIT from two levels down shows the main page; EXIT there stays.
    EXPECT_EQ(std::vector<std::string>(s[2].begin(), s[2].begin() + 10),
              std::vector<std::string>(s[0].begin(), s[0].begin() + 10));
    EXPECT_EQ(s[3], s[2]);
}

TEST(PagesE2E, SafetyDialogHoldsTheRadioUntilEverySourceIsSafe)
{
    std::string root = RootWithFixedId();
    std::string m = slurp(root + "/models/model1.ini");
    m.replace(m.find("Auto=min"), 8, "Auto=max\nHOLD1=max");
    spit(root + "/models/model1.ini", m);
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"},
                          "wait 300\nscreen " + tmp + "/thr.png\n"
                          "tap Enter\nwait 200\nscreen " + tmp + "/hold.png\n"
                          "switch HOLD 1\nwait 300\nscreen " + tmp + "/after.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/thr.png", "safety_throttle.png");
    ExpectScreen(tmp + "/hold.png", "safety_hold.png");
    // Nothing was sent before HOLD went to its safe position (at 800 ms of
    // the script); the radio started right after, without a key press.
    // (The module probe at power-on resets the NRF24L01 of the shipped
    // handset; DEVO's chip is the CYRF6936.)
    std::string log = slurp(tmp + "/spi.log");
    size_t first = log.find(" CYRF6936");
    ASSERT_NE(first, std::string::npos);
    size_t line = log.rfind('\n', first);
    EXPECT_GE(atoi(log.c_str() + (line == std::string::npos ? 0 : line + 1)), 800);
    // With every source safe the splash page is back.
    ExpectScreen(tmp + "/after.png", "splash.png");
}

TEST(PagesE2E, DevoBindShowsCountdownAndEnterStopsIt)
{
    std::string root = RootBindingAtStart();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 1200\nscreen " + tmp + "/bind.png\n"
                          "tap Enter\nwait 300\nscreen " + tmp + "/after.png\nwait 1500\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/bind.png", "bind.png");
    ExpectScreen(tmp + "/after.png", "splash.png");
    EXPECT_NE(r.out.find("Binding done"), std::string::npos);

    // Left alone, the box closes when binding ends (12 s).
    r = run_emu({"--headless", "--fs", root}, "wait 13000\nscreen\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Binding done"), std::string::npos);
    auto s = TextScreens(r.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_GT(Lit(s[0], 0, 10), 20);  // the main page's model name
}

TEST(PagesE2E, TrimChangeIsSavedAtPowerOff)
{
    std::string root = RootWithFixedId();
    std::string before = slurp(root + "/models/model1.ini");
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 4000\ntap TRIMLV+\ntap TRIMLV+\nwait 200\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string after = slurp(root + "/models/model1.ini");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("value=2"), std::string::npos) << after;
}

}  // namespace
