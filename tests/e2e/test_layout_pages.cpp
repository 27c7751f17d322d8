// Main page config, the layout editor and the toggle icon editor end to
// end: the real binary on a copy of the shipped file system whose trainer
// model has a small layout of its own, driven by headless scripts, with
// reviewed screenshots and the model file checked after power-off.
#include <gtest/gtest.h>

#include "common.h"
#include "screens.h"

namespace {

// The shipped file system with the trainer model (advanced mixer mode) on a
// fixed ID and with its own layout: the `elements` lines of section
// gui-128x64.
std::string RootWithLayout(const std::string &elements)
{
    std::string root = RootWithFixedId();
    std::string m = slurp(root + "/models/model1.ini");
    size_t at = m.find("[voice]");
    m.insert(at == std::string::npos ? m.size() : at, "[gui-128x64]\n" + elements + "\n");
    spit(root + "/models/model1.ini", m);
    return root;
}

std::string Model1(const std::string &root) { return slurp(root + "/models/model1.ini"); }

std::string Gui(const std::string &root) { return Section(Model1(root), "gui-128x64"); }

// From power-on to Main page config: the main menu, the model menu and its
// sixth entry.
std::string ToConfig() { return "wait 4000\ntap Enter\ntap Enter\n" + Taps("Down", 5) + "tap Enter\n"; }

std::string Held(const std::string &b, int ms)
{
    return "press " + b + "\nwait " + std::to_string(ms) + "\nrelease " + b + "\nwait 200\n";
}

std::string Shot(const std::string &file) { return "screen " + file + "\n"; }

// Long EXIT: back to the main page.
const char *const TO_MAIN = "press Exit\nwait 800\nrelease Exit\nwait 300\n";

TEST(LayoutE2E, SmallBoxAddedOnTimer1ShowsAtItsPlaceAndSurvivesARestart)
{
    std::string root = RootWithLayout("Battery=2,57");
    std::string tmp = TEST_TempDir();
    // Rows: Battery1, Menu 1..4, then the type (Small-box) with "Add".
    std::string s = ToConfig() + Shot(tmp + "/cfg.png") + Taps("Down", 5) + Shot(tmp + "/type.png") +
                    "tap Down\ntap Enter\n"  // Add: the list starts again at Box1
                    "tap Right\n" + Shot(tmp + "/box.png") + TO_MAIN + Shot(tmp + "/main.png") +
                    "power\n";
    EmuResult r = run_emu({"--headless", "--fs", root}, s);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/cfg.png", "layout_config.png");
    ExpectScreen(tmp + "/type.png", "layout_config_add.png");
    ExpectScreen(tmp + "/box.png", "layout_config_box_timer1.png");
    ExpectScreen(tmp + "/main.png", "layout_main_box_timer1.png");
    // A new small box sits at 40,32; the element list keeps the battery
    // first.
    EXPECT_EQ(Gui(root), "[gui-128x64]\nBattery=2,57\nSmall-box=40,32,Timer1\n");

    // After a restart the main page is the same.
    r = run_emu({"--headless", "--fs", root}, "wait 4000\n" + Shot(tmp + "/again.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(tmp + "/again.png"), slurp(tmp + "/main.png"));
}

TEST(LayoutE2E, EditorMovesTheBoxToTheCornersAndNoFurther)
{
    std::string root = RootWithLayout("Small-box=40,32,Timer1\nBattery=2,57");
    std::string tmp = TEST_TempDir();
    std::string s = ToConfig() + Held("Enter", 800) + Shot(tmp + "/editor.png") +
                    "tap Enter\n"                          // pick Box1
                    "tap Up\n" + Shot(tmp + "/up.png") +   // y - 1: 31
                    Held("Left", 1500) + Held("Up", 1500) + Shot(tmp + "/topleft.png") +
                    Held("Right", 2000) + Held("Down", 2000) + Shot(tmp + "/bottomright.png") +
                    "tap Exit\n" + Shot(tmp + "/dropped.png") +  // the box is put down
                    "tap Down\n" + Shot(tmp + "/battery.png") +  // the next element
                    "tap Exit\n" + Shot(tmp + "/back.png") + TO_MAIN + Shot(tmp + "/main.png") +
                    "power\n";
    EmuResult r = run_emu({"--headless", "--fs", root}, s);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/editor.png", "layout_editor.png");
    ExpectScreen(tmp + "/up.png", "layout_editor_up.png");
    ExpectScreen(tmp + "/topleft.png", "layout_editor_topleft.png");
    ExpectScreen(tmp + "/bottomright.png", "layout_editor_bottomright.png");
    ExpectScreen(tmp + "/dropped.png", "layout_editor_dropped.png");
    ExpectScreen(tmp + "/battery.png", "layout_editor_battery.png");
    ExpectScreen(tmp + "/back.png", "layout_config_moved.png");
    ExpectScreen(tmp + "/main.png", "layout_main_moved.png");
    // 48 x 10 inside 128 x 64.
    EXPECT_EQ(Gui(root), "[gui-128x64]\nSmall-box=80,54,Timer1\nBattery=2,57\n");
}

TEST(LayoutE2E, ToggleWithHoldIconsFollowsTheSwitch)
{
    std::string root = RootWithLayout("Battery=2,57");
    std::string tmp = TEST_TempDir();
    // Add a Toggle; its row comes first: caption button, then selector.
    std::string s = ToConfig() + Taps("Down", 5) + Taps("Right", 2) + "tap Down\ntap Enter\n" +
                    "tap Down\n" + Taps("Right", 5) +  // None, AIL .. RUD, HOLD
                    "tap Up\ntap Enter\n" + Shot(tmp + "/editor.png") +
                    Taps("Right", 4) + "tap Enter\n"   // position 0: "off" (icon 4)
                    "tap Down\n" + Taps("Right", 5) + "tap Enter\n" +  // position 1: "on" (5)
                    Shot(tmp + "/chosen.png") + "tap Exit\n" + Shot(tmp + "/cfg.png") + TO_MAIN +
                    Shot(tmp + "/hold0.png") + "switch HOLD 1\nwait 300\n" + Shot(tmp + "/hold1.png") +
                    "switch HOLD 0\nwait 300\n" + Shot(tmp + "/hold0again.png") + "power\n";
    EmuResult r = run_emu({"--headless", "--fs", root}, s);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/editor.png", "layout_toggle_editor.png");
    ExpectScreen(tmp + "/chosen.png", "layout_toggle_chosen.png");
    ExpectScreen(tmp + "/cfg.png", "layout_config_toggle.png");
    ExpectScreen(tmp + "/hold0.png", "layout_main_toggle_hold0.png");
    ExpectScreen(tmp + "/hold1.png", "layout_main_toggle_hold1.png");
    EXPECT_EQ(slurp(tmp + "/hold0again.png"), slurp(tmp + "/hold0.png"));
    EXPECT_EQ(Gui(root), "[gui-128x64]\nBattery=2,57\nToggle=60,31,4,5,0,HOLD\n");
}

TEST(LayoutE2E, DeleteOnlyWithEnterAndNotWhenThePageIsLeft)
{
    std::string root = RootWithLayout("Small-box=8,12,Timer1\nBattery=2,57");
    std::string tmp = TEST_TempDir();
    // "Delete" on the battery, then the page is left and the handset
    // powered off: nothing changed, so the model file stays as it was.
    std::string before = Model1(root);
    EmuResult r = run_emu({"--headless", "--fs", root},
                          ToConfig() + "tap Down\ntap Left\n" + Shot(tmp + "/delete.png") +
                              "tap Exit\n" + TO_MAIN + Shot(tmp + "/main_kept.png") + "power\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/delete.png", "layout_config_delete.png");
    ExpectScreen(tmp + "/main_kept.png", "layout_main_kept.png");
    EXPECT_EQ(Model1(root), before);

    // Back on the page the battery shows "None" again; "Delete" with ENT
    // removes it.
    r = run_emu({"--headless", "--fs", root},
                ToConfig() + "tap Down\n" + Shot(tmp + "/kept.png") + "tap Left\ntap Enter\n" +
                    Shot(tmp + "/deleted.png") + TO_MAIN + Shot(tmp + "/main.png") + "power\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/kept.png", "layout_config_kept.png");
    ExpectScreen(tmp + "/deleted.png", "layout_config_deleted.png");
    ExpectScreen(tmp + "/main.png", "layout_main_deleted.png");
    EXPECT_EQ(Gui(root), "[gui-128x64]\nSmall-box=8,12,Timer1\n");
}

TEST(LayoutE2E, TwoQuickPagesCycleWithLongUpAndDownAndSurviveARestart)
{
    std::string root = RootWithLayout("Small-box=8,12,Timer1\nBattery=2,57");
    std::string tmp = TEST_TempDir();
    std::string up = Held("Up", 700), down = Held("Down", 700);
    // Rows: Box1, Battery1, Menu 1 .. 4.
    std::string s = ToConfig() + Taps("Down", 2) + Taps("Right", 17) +  // the 17th: Language
                    "tap Down\n" + Taps("Right", 8) +                   // Timers
                    Shot(tmp + "/cfg.png") + TO_MAIN + up + Shot(tmp + "/first.png") + up +
                    Shot(tmp + "/second.png") + up + Shot(tmp + "/main.png") + down +
                    Shot(tmp + "/down.png") + "power\n";
    EmuResult r = run_emu({"--headless", "--fs", root}, s);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/cfg.png", "layout_config_quickpages.png");
    ExpectScreen(tmp + "/first.png", "layout_quick_language.png");
    ExpectScreen(tmp + "/second.png", "layout_quick_timers.png");
    EXPECT_EQ(slurp(tmp + "/down.png"), slurp(tmp + "/second.png"));
    EXPECT_NE(slurp(tmp + "/main.png"), slurp(tmp + "/second.png"));
    EXPECT_EQ(Gui(root), "[gui-128x64]\nSmall-box=8,12,Timer1\nBattery=2,57\n"
                         "quickpage1=Language\nquickpage2=Timers\n");

    r = run_emu({"--headless", "--fs", root},
                "wait 4000\n" + up + Shot(tmp + "/first2.png") + down + down + Shot(tmp + "/down2.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(tmp + "/first2.png"), slurp(tmp + "/first.png"));
    EXPECT_EQ(slurp(tmp + "/down2.png"), slurp(tmp + "/second.png"));
}

TEST(LayoutE2E, LoadReplacesTheLayoutWithTheChosenFile)
{
    std::string root = RootWithLayout("Battery=2,57");
    std::string tmp = TEST_TempDir();
    // Rows: Battery1, Menu 1..4, type and "Add", "Load".
    // (The rows of the list follow the directory's order, so only the row
    // it opens on, "default.ini", is relied on.)
    std::string s = ToConfig() + Taps("Down", 7) + "tap Enter\ntap Enter\n" +
                    Shot(tmp + "/loaded.png") + TO_MAIN + "power\n";
    EmuResult r = run_emu({"--headless", "--fs", root}, s);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/loaded.png", "layout_config_loaded.png");
    // The list opens on the default layout: its elements and quick pages.
    std::string gui = Gui(root);
    EXPECT_NE(gui.find("Big-box=8,12,Timer1\n"), std::string::npos) << gui;
    EXPECT_NE(gui.find("quickpage1=Channel monitor\nquickpage2=Timers\n"), std::string::npos) << gui;
    EXPECT_EQ(gui.find("Battery=2,57"), std::string::npos) << gui;
}

}  // namespace
