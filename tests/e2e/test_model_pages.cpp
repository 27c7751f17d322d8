// The model setup page, its sub-pages and the load / save list end to end:
// the real binary on a copy of the shipped file system, driven by headless
// scripts, with reviewed screenshots and the model files checked after the
// run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common.h"
#include "screens.h"

namespace {

// A headless script built key by key; `ms` is the script time at its end
// (a tap is 150 ms held and 150 ms after the release).
struct Script {
    std::string text;
    int ms = 0;
    Script &tap(const std::string &button, int times = 1)
    {
        for (int i = 0; i < times; i++)
            text += "tap " + button + "\n";
        ms += 300 * times;
        return *this;
    }
    // Holds a button past the long press (its repeats run every 100 ms).
    Script &hold(const std::string &button, int hold_ms)
    {
        text += "press " + button + "\nwait " + std::to_string(hold_ms) + "\nrelease " + button +
                "\nwait 200\n";
        ms += hold_ms + 200;
        return *this;
    }
    Script &wait(int wait_ms)
    {
        text += "wait " + std::to_string(wait_ms) + "\n";
        ms += wait_ms;
        return *this;
    }
    Script &shot(const std::string &file)
    {
        text += "screen " + file + "\n";
        return *this;
    }
    Script &line(const std::string &l)
    {
        text += l + "\n";
        return *this;
    }
};

// From power-on to the model setup page: the main menu, the model menu and
// its first entry. The File row is selected.
Script ModelSetup()
{
    Script s;
    s.wait(4000).tap("Enter", 3);
    return s;
}

// Row positions of the selection on the model setup page, counted in DOWN
// presses from the File row (the protocol row has two stops).
enum { NAME = 1, ICON = 2, TYPE = 3, POWER = 4, PPMIN = 5, PROTOCOL = 6, BIND = 7, FIXED_ID = 8,
       CHANNELS = 9 };

std::string Model1(const std::string &root) { return slurp(root + "/models/model1.ini"); }

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(ModelSetupE2E, RenameWithDoneSavesAtOnceAndExitKeepsTheName)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    // The keyboard opens on "Q": ENT types "q"; UP wraps to the bottom row,
    // RIGHT twice reaches DONE.
    Script s = ModelSetup();
    s.shot(tmp + "/setup.png").tap("Down").tap("Enter").tap("Enter").shot(tmp + "/keyboard.png");
    s.tap("Up").tap("Right", 2).tap("Enter").shot(tmp + "/renamed.png");
    // No power-off: the run ends as after "close exit", so the name reached
    // the file when DONE was pressed.
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/setup.png", "model_setup.png");
    ExpectScreen(tmp + "/keyboard.png", "model_name_keyboard.png");
    ExpectScreen(tmp + "/renamed.png", "model_renamed.png");
    EXPECT_TRUE(Has(Model1(root), "name=Trainerq\n")) << Model1(root);

    // EXIT leaves the keyboard without touching the name.
    std::string before = Model1(root);
    Script e = ModelSetup();
    e.tap("Down").tap("Enter").tap("Enter").tap("Enter").tap("Exit").shot(tmp + "/kept.png");
    e.line("power");
    r = run_emu({"--headless", "--fs", root}, e.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/kept.png", "model_renamed.png");
    EXPECT_EQ(Model1(root), before);
}

TEST(ModelSetupE2E, ProtocolChangeBringsItsChannelsAndPowerAndStartsWhenThePageIsLeft)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    // 10mW on DEVO (CYRF6936 with an amplifier), then the selector steps on.
    s.tap("Down", POWER).tap("Left", 3).tap("Down", PROTOCOL - POWER);
    int first_step = s.ms + 150;  // on the release of the first RIGHT
    s.tap("Right", 5).shot(tmp + "/dsmx.png");        // DSMX: same module, power kept
    s.tap("Right", 2).shot(tmp + "/flysky.png");      // Flysky: A7105 not fitted
    s.tap("Left", 6).shot(tmp + "/wk2801.png");       // back on the CYRF6936
    s.tap("Left").wait(2000).shot(tmp + "/devo.png");
    int leave = s.ms + 150;  // the release of EXIT
    s.tap("Exit").wait(500).line("power");
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/dsmx.png", "model_protocol_dsmx.png");
    ExpectScreen(tmp + "/flysky.png", "model_protocol_missing_module.png");
    ExpectScreen(tmp + "/wk2801.png", "model_protocol_wk2801.png");
    ExpectScreen(tmp + "/devo.png", "model_protocol_devo.png");
    std::string m = Model1(root);
    EXPECT_TRUE(Has(m, "protocol=DEVO\nnum_channels=8\n")) << m;
    EXPECT_TRUE(Has(m, "tx_power=10mW\n")) << m;
    EXPECT_TRUE(Has(m, "[protocol_opts]\nTelemetry=On\n")) << m;  // options cleared

    // The radio is silent from the first step of the selector until the
    // page is left with EXIT; then DEVO transmits again. (Script time starts
    // about 100 ms after the firmware's clock.)
    std::istringstream in(slurp(tmp + "/spi.log"));
    std::string line;
    int last_before = 0, first_after = 0;
    while (std::getline(in, line)) {
        int ms = atoi(line.c_str());
        if (ms <= first_step + 200)
            last_before = ms;
        else if (!first_after)
            first_after = ms;
    }
    EXPECT_GT(last_before, first_step - 1500);  // DEVO was sending up to the change
    EXPECT_GE(first_after, leave);
    EXPECT_LT(first_after, leave + 400);
}

TEST(ModelSetupE2E, ChannelCountIsLimitedByTheProtocol)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    // DEVO carries up to 12 channels: hold RIGHT well past 12.
    s.tap("Up").hold("Right", 2000).shot(tmp + "/max.png").tap("Left", 5).line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/max.png", "model_channels_max.png");
    EXPECT_TRUE(Has(Model1(root), "num_channels=7\n")) << Model1(root);
}

TEST(ModelSetupE2E, ProtocolOptionsReachTheModelFile)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    s.tap("Down", PROTOCOL).tap("Enter").shot(tmp + "/opts.png");
    s.tap("Left").shot(tmp + "/opts_on.png").tap("Exit").shot(tmp + "/back.png").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/opts.png", "model_protocol_options.png");
    ExpectScreen(tmp + "/opts_on.png", "model_protocol_options_on.png");
    // Back on the setup page, on the row it was left on.
    ExpectScreen(tmp + "/back.png", "model_protocol_row.png");
    std::string m = Model1(root);
    EXPECT_TRUE(Has(m, "[protocol_opts]\nTelemetry=On\n")) << m;
}

TEST(ModelSetupE2E, BindShowsTheBindingBox)
{
    std::string root = RootWithFixedId();  // a fixed ID: DEVO binds on request only
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    s.tap("Down", BIND).shot(tmp + "/bindbutton.png").tap("Enter").wait(300);
    s.shot(tmp + "/binding.png").tap("Enter").wait(300).shot(tmp + "/after.png");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/bindbutton.png", "model_bind_button.png");
    ExpectScreen(tmp + "/binding.png", "model_binding.png");
    ExpectScreen(tmp + "/after.png", "model_bind_button.png");
}

TEST(ModelSetupE2E, FixedIdTakesSixDigitsAndRefusesTheSeventh)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    // The number pad opens on "1" with the stored ID. DOWN twice and LEFT
    // (wrapping) reach DEL; a long ENT clears the text. LEFT is "9".
    s.tap("Down", FIXED_ID).tap("Enter").shot(tmp + "/pad.png");
    s.tap("Down", 2).tap("Left").hold("Enter", 700).tap("Left").tap("Enter", 7);
    s.shot(tmp + "/sixdigits.png").tap("Down").tap("Enter").shot(tmp + "/done.png").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/pad.png", "model_fixedid_pad.png");
    ExpectScreen(tmp + "/sixdigits.png", "model_fixedid_six.png");
    ExpectScreen(tmp + "/done.png", "model_fixedid_done.png");
    EXPECT_TRUE(Has(Model1(root), "fixed_id=999999\n")) << Model1(root);
}

TEST(ModelSetupE2E, HelicopterSwashSettings)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    // The trainer is a plane: its type row does not open the swash page.
    s.tap("Down", TYPE).tap("Enter").tap("Left").shot(tmp + "/heli.png").tap("Enter");
    s.shot(tmp + "/swash.png");
    s.tap("Right").tap("Down").tap("Enter").tap("Down", 3).tap("Left", 2);  // 120, ELE Inv, ELE Mix 58
    s.tap("Down", 2).hold("Right", 1000).shot(tmp + "/swash_set.png");      // COL Mix up in fives
    s.tap("Exit").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/heli.png", "model_type_heli.png");
    ExpectScreen(tmp + "/swash.png", "model_swash.png");
    ExpectScreen(tmp + "/swash_set.png", "model_swash_set.png");
    std::string m = Model1(root);
    EXPECT_FALSE(Has(m, "type=plane")) << m;
    EXPECT_TRUE(Has(m, "[swash]\ntype=120\nele_inv=1\nele_mix=58\ncol_mix=")) << m;
}

TEST(ModelSetupE2E, PpmInChannelOnTwelveChannelsKeepsTrimsAndTimers)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    std::string m = Model1(root);
    m.replace(m.find("num_channels=6"), 14, "num_channels=12");
    m.replace(m.find("mixermode="), 0, "permanent_timer=3600000\n");
    spit(root + "/models/model1.ini", m);
    Script s = ModelSetup();
    s.tap("Down", PPMIN).tap("Right").shot(tmp + "/ppm.png").tap("Enter").shot(tmp + "/train.png");
    s.tap("Exit").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/ppm.png", "model_ppmin_channel.png");
    ExpectScreen(tmp + "/train.png", "model_trainer_channel.png");
    std::string after = Model1(root);
    EXPECT_TRUE(Has(after, "permanent_timer=3600000\n")) << after;
    EXPECT_TRUE(Has(after, "[ppm-in]\nmode=channel\n")) << after;
    for (int k = 1; k <= 8; k++)
        EXPECT_TRUE(Has(after, "map" + std::to_string(k) + "=Ch" + std::to_string(k) + "\n"))
            << after;
    // Everything after the map in the model record is as it was.
    auto section = [](const std::string &t, const std::string &name) {
        size_t a = t.find("[" + name + "]");
        return a == std::string::npos ? std::string() : t.substr(a, t.find("\n\n", a) - a);
    };
    for (const char *sec : {"trim1", "trim2", "trim3", "trim4", "timer1", "channel3"})
        EXPECT_EQ(section(after, sec), section(m, sec)) << sec;
}

// ---- The load / save list ------------------------------------------------------

std::string Tx(const std::string &root) { return slurp(root + "/tx.ini"); }

// File row choices, in RIGHT presses from "Load...".
enum { LOAD = 0, COPY_TO = 1, TEMPLATE = 2, RESET = 3 };

TEST(ModelLoadE2E, LoadSavesTheUnsavedModelFirst)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s;
    s.wait(4000).tap("TRIMLV+").tap("Enter", 3);  // a trim step: model 1 is unsaved
    s.tap("Enter").shot(tmp + "/list.png").tap("Down").shot(tmp + "/glider.png").tap("Enter");
    s.wait(300).shot(tmp + "/loaded.png");
    // No power-off: the load itself saved model 1 and the settings.
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/list.png", "load_list_unsaved.png");
    ExpectScreen(tmp + "/glider.png", "load_list_glider.png");
    ExpectScreen(tmp + "/loaded.png", "load_glider_loaded.png");
    EXPECT_TRUE(Has(Model1(root), "[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nvalue=1,0,0\n"))
        << Model1(root);
    EXPECT_TRUE(Has(Tx(root), "current_model=2\n")) << Tx(root);

    // Loading the current model again does nothing.
    std::string m2 = slurp(root + "/models/model2.ini");
    Script again;
    again.wait(4000).tap("Enter", 3).tap("Enter").tap("Enter").wait(300).shot(tmp + "/same.png");
    r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"}, again.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/same.png", "load_glider_loaded.png");
    EXPECT_EQ(slurp(root + "/models/model2.ini"), m2);
}

TEST(ModelLoadE2E, LoadIsRefusedWhenTheModelCannotBeSaved)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    ASSERT_EQ(chmod((root + "/models/model1.ini").c_str(), 0444), 0);  // read-only
    std::string before = Model1(root), tx = Tx(root);
    Script s;
    s.wait(4000).tap("TRIMLV+").tap("Enter", 3).tap("Enter").tap("Down").tap("Enter");
    s.wait(300).shot(tmp + "/warning.png").tap("Enter").shot(tmp + "/list.png");
    s.tap("Exit").shot(tmp + "/setup.png");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/warning.png", "load_save_failed.png");
    ExpectScreen(tmp + "/list.png", "load_list_glider_unsaved.png");
    ExpectScreen(tmp + "/setup.png", "model_setup.png");  // still the trainer
    EXPECT_EQ(Model1(root), before);
    EXPECT_EQ(Tx(root), tx);
}

TEST(ModelLoadE2E, CopyToAnEmptySlotAndOntoAReadOnlyFile)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();  // onto slot 5, shipped empty
    s.tap("Right", COPY_TO).tap("Enter").shot(tmp + "/list.png").tap("Down", 4).tap("Enter");
    s.wait(300).shot(tmp + "/copied.png").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/list.png", "copy_list.png");
    ExpectScreen(tmp + "/copied.png", "model_setup.png");
    std::string m5 = slurp(root + "/models/model5.ini");
    EXPECT_TRUE(Has(m5, "name=Trainer\n")) << m5;
    EXPECT_TRUE(Has(m5, "fixed_id=123456\n")) << m5;
    EXPECT_TRUE(Has(Tx(root), "current_model=5\n")) << Tx(root);

    // Back on model 1, a copy onto the read-only slot 5 fails: a warning,
    // and model 1 stays the current model.
    std::string t = Tx(root);
    t.replace(t.find("current_model=5"), 15, "current_model=1");
    spit(root + "/tx.ini", t);
    ASSERT_EQ(chmod((root + "/models/model5.ini").c_str(), 0444), 0);
    Script ro = ModelSetup();
    ro.tap("Down", NAME).tap("Enter").tap("Enter").tap("Up").tap("Right", 2).tap("Enter");  // rename
    ro.tap("Up").tap("Right", COPY_TO).tap("Enter").tap("Down", 4).tap("Enter").wait(300);
    ro.shot(tmp + "/warning.png").tap("Enter").tap("Exit").shot(tmp + "/kept.png").line("power");
    r = run_emu({"--headless", "--fs", root}, ro.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/warning.png", "copy_failed.png");
    ExpectScreen(tmp + "/kept.png", "copy_kept.png");
    EXPECT_EQ(slurp(root + "/models/model5.ini"), m5);
    EXPECT_TRUE(Has(Tx(root), "current_model=1\n")) << Tx(root);
    EXPECT_TRUE(Has(Model1(root), "name=Trainerq\n")) << Model1(root);
}

TEST(ModelLoadE2E, TemplateIsAppliedByItsDisplayName)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    // One template, so the list does not depend on the host's directory order.
    for (const char *t : {"heli_std.ini", "plane.ini", "plane_dr.ini", "quad.ini"})
        std::filesystem::remove(root + "/template/" + t);
    Script s = ModelSetup();
    s.tap("Right", TEMPLATE).tap("Enter").shot(tmp + "/list.png").tap("Enter").wait(300);
    s.shot(tmp + "/applied.png").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/list.png", "template_list.png");
    ExpectScreen(tmp + "/applied.png", "template_applied.png");
    std::string m = Model1(root);
    EXPECT_FALSE(Has(m, "type=plane")) << m;  // a helicopter now
    EXPECT_TRUE(Has(m, "[virtchan3]\nname=Pitch\ntemplate=complex\n")) << m;
    EXPECT_TRUE(Has(m, "name=Trainer\n")) << m;  // the name and radio stay
    EXPECT_TRUE(Has(m, "protocol=DEVO\n")) << m;
}

TEST(ModelLoadE2E, IconListPreviewsTheFileEnterApplies)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    // One icon file: the list is "Default" and "multi.bmp" on any host. The
    // trainer is a plane; without plane.bmp its "Default" previews nothing.
    std::filesystem::remove(root + "/modelico/heli.bmp");
    std::filesystem::remove(root + "/modelico/plane.bmp");
    Script s = ModelSetup();
    s.tap("Down", ICON).tap("Enter").shot(tmp + "/default.png").tap("Down");
    s.shot(tmp + "/multi.png").tap("Enter").shot(tmp + "/chosen.png").line("power");
    EmuResult r = run_emu({"--headless", "--fs", root}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/default.png", "icon_list_default.png");
    ExpectScreen(tmp + "/multi.png", "icon_list_multi.png");
    ExpectScreen(tmp + "/chosen.png", "icon_chosen.png");
    EXPECT_TRUE(Has(Model1(root), "icon=multi.bmp\n")) << Model1(root);

    // Opened again, the list is on the model's icon, and so is the preview;
    // "Default" clears the icon.
    Script again = ModelSetup();
    again.tap("Down", ICON).tap("Enter").shot(tmp + "/reopened.png").tap("Up").tap("Enter");
    again.line("power");
    r = run_emu({"--headless", "--fs", root}, again.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/reopened.png", "icon_list_multi.png");
    EXPECT_FALSE(Has(Model1(root), "icon=")) << Model1(root);
}

TEST(ModelLoadE2E, ResetIsWrittenAndSurvivesARestart)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    Script s = ModelSetup();
    int reset = s.ms + RESET * 300 + 150;  // the release of ENT on "Reset"
    // The reset model has no fixed ID: DEVO binds as it starts.
    s.tap("Right", RESET).tap("Enter").wait(300).shot(tmp + "/reset.png");
    s.tap("Enter").wait(300).shot(tmp + "/page.png");
    // No power-off: the run ends without saving anything.
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/reset.png", "model_reset_binding.png");
    ExpectScreen(tmp + "/page.png", "model_reset.png");
    std::string m = Model1(root);
    EXPECT_TRUE(Has(m, "name=Model1\n")) << m;
    EXPECT_FALSE(Has(m, "fixed_id")) << m;
    // The radio restarted on the reset model right away: the chip set-up
    // burst of a DEVO start follows the key.
    std::istringstream in(slurp(tmp + "/spi.log"));
    std::string line;
    int burst = 0;
    while (std::getline(in, line)) {
        int ms = atoi(line.c_str());
        burst += ms >= reset && ms < reset + 300;
    }
    EXPECT_GT(burst, 100);

    r = run_emu({"--headless", "--fs", root},
                "wait 4000\ntap Enter\nwait 300\nscreen " + tmp + "/restart.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/restart.png", "model_reset_restart.png");
}

// A new model made on the handset from an empty slot, as a pilot would:
// a helicopter template, a name, DSMX with its 7 channels, bound, a
// 120-degree swash, copied to another slot, another model loaded and this
// one loaded back; the model files hold all of it after power-off.
TEST(ModelLoadE2E, NewHelicopterFromATemplateSurvivesCopyLoadAndPowerOff)
{
    std::string root = RootWithFixedId();
    std::string tmp = TEST_TempDir();
    for (const char *t : {"heli_std.ini", "plane.ini", "plane_dr.ini", "quad.ini"})
        std::filesystem::remove(root + "/template/" + t);
    Script s = ModelSetup();
    s.tap("Enter").tap("Down", 4).tap("Enter");                  // load empty slot 5
    s.tap("Right", TEMPLATE).tap("Enter").tap("Enter");           // Heli 120 CCPM
    // The name: clear "Model5" (long ENT on DEL), then "Heli" with CAP for
    // the capital.
    s.tap("Down", NAME).tap("Enter").tap("Down", 2).tap("Left").hold("Enter", 700);
    s.tap("Right").tap("Enter").tap("Up").tap("Right", 5).tap("Enter");     // CAP on, "H"
    s.tap("Down").tap("Left", 5).tap("Enter");                              // CAP off
    s.tap("Up", 2).tap("Right", 2).tap("Enter");                            // "e"
    s.tap("Down").tap("Right", 6).tap("Enter");                             // "l"
    s.tap("Up").tap("Left").tap("Enter").shot(tmp + "/name.png");           // "i"
    s.tap("Up").tap("Enter");                                               // DONE
    s.tap("Down", PROTOCOL - NAME).tap("Right", 6).tap("Down").shot(tmp + "/dsmx.png");
    s.tap("Enter").wait(300).shot(tmp + "/binding.png").tap("Enter");       // bind, then close
    // The template brought the 120-degree swash; its mixes are set here.
    s.tap("Up", BIND - TYPE).tap("Enter").tap("Down", 4).tap("Left", 5).shot(tmp + "/swash.png");
    s.tap("Exit");
    s.tap("Up", TYPE).tap("Right", COPY_TO).tap("Enter").tap("Down").tap("Enter");  // to slot 6
    s.tap("Enter").tap("Up", 5).tap("Enter");                     // load model 1
    s.tap("Enter").tap("Down", 5).tap("Enter").wait(300).shot(tmp + "/back.png");   // and 6
    s.line("power");
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"}, s.text);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/name.png", "new_heli_name.png");
    ExpectScreen(tmp + "/dsmx.png", "new_heli_dsmx.png");
    ExpectScreen(tmp + "/binding.png", "new_heli_binding.png");
    ExpectScreen(tmp + "/swash.png", "new_heli_swash.png");
    ExpectScreen(tmp + "/back.png", "new_heli_back.png");
    std::string m6 = slurp(root + "/models/model6.ini");
    for (const char *part : {"name=Heli\n", "protocol=DSMX\nnum_channels=7\n",
                             "[swash]\ntype=120\nele_mix=55\n", "[virtchan3]\nname=Pitch\n"})
        EXPECT_TRUE(Has(m6, part)) << part << "\n" << m6;
    EXPECT_FALSE(Has(m6, "type=plane")) << m6;
    EXPECT_TRUE(Has(Tx(root), "current_model=6\n")) << Tx(root);
    EXPECT_TRUE(Has(slurp(root + "/models/model1.ini"), "name=Trainer\n"));
}

}  // namespace
