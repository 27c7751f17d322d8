// The mixer screens end to end: the real binary on the shipped file system,
// driven by headless scripts, with reviewed screenshots. The mixer list is
// reached as the first quick page (a long UP on the main page), so the
// scripts do not depend on what else the model menu lists; a page pushed
// from a quick page returns to the main page.
#include <gtest/gtest.h>

#include "common.h"
#include "screens.h"

namespace {

// The shipped file system with the trainer model on a fixed ID, no splash
// and the mixer list as the first quick page.
std::string MixerRoot()
{
    return QuickPageRoot("Mixer");
}

// Template Simple on Ch1 (an Expo&DR channel of the trainer), the source
// picked by moving the aileron stick, scale 50, Save: the list shows the
// template and the new source, the file holds one mixer, and full stick
// gives half travel.
TEST(MixerPagesE2E, SimpleMixerFromStickMovementAtHalfScale)
{
    std::string root = MixerRoot();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\n" + QuickPageKeys() +
                          "screen " + tmp + "/list.png\n"
                          "tap Down\ntap Enter\n"           // Ch1's template: the editor
                          "tap Down\ntap Left\n"            // template Expo&DR -> Simple
                          "tap Down\ntap Down\n"            // Save, then Src
                          "stick RIGHT_H 10000\nwait 300\nstick RIGHT_H 0\nwait 300\n"
                          "screen " + tmp + "/src.png\n"
                          "tap Down\ntap Down\n" + Taps("Left", 50) +  // Scale 100 -> 50
                          "stick RIGHT_H 7000\nwait 300\n"
                          "screen " + tmp + "/simple.png\n"
                          "tap Up\ntap Up\ntap Up\ntap Enter\n"  // Save
                          "stick RIGHT_H 10000\nwait 300\nchannels\n"
                          "stick RIGHT_H 0\nwait 300\n" + QuickPageKeys() +
                          "screen " + tmp + "/list2.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/list.png", "mixer_list.png");
    ExpectScreen(tmp + "/src.png", "mixer_simple_source.png");
    ExpectScreen(tmp + "/simple.png", "mixer_simple.png");
    ExpectScreen(tmp + "/list2.png", "mixer_list_simple.png");
    std::vector<int> ch = LastChannels(r.out);
    ASSERT_EQ(ch.size(), 12u) << r.out;
    EXPECT_EQ(ch[0], 5000);
    std::string ch1 = Section(slurp(root + "/models/model1.ini"), "channel1");
    EXPECT_NE(ch1.find("template=simple"), std::string::npos) << ch1;
    EXPECT_NE(ch1.find("src=AIL"), std::string::npos) << ch1;
    EXPECT_NE(ch1.find("scalar=50"), std::string::npos) << ch1;
    EXPECT_EQ(ch1.find("switch="), std::string::npos) << ch1;  // the low rate is gone
}

// Expo&DR on Ch2 (the trainer's aileron): HOLD picked as the mid rate's
// switch by flipping it, the mid rate's curve linked and unlinked, its scale
// set to 50, and a long ENT that saves and stays. Flipping HOLD then halves
// the output at full stick, and the graph's dot follows the stick.
TEST(MixerPagesE2E, ExpoAndDualRateOnHoldSavedWithALongEnter)
{
    std::string root = MixerRoot();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\n" + QuickPageKeys() +
                          Taps("Down", 3) + "tap Enter\n"     // Ch2's template
                          + Taps("Down", 6) +                 // Switch1
                          "switch HOLD 1\nwait 300\n"         // picks HOLD1
                          "tap Down\nswitch HOLD 0\nwait 300\n"  // the Mid-Rate button
                          "tap Enter\n"                       // linked to the high rate
                          "screen " + tmp + "/linked.png\n"
                          "tap Enter\n"                       // unlinked again
                          "tap Down\ntap Down\n" + Taps("Left", 15) +  // Scale1 65 -> 50
                          "screen " + tmp + "/rate.png\n"
                          "press Enter\nwait 700\nrelease Enter\nwait 300\n"  // save, stay
                          "screen " + tmp + "/saved.png\n"
                          "stick RIGHT_H 10000\nwait 300\nscreen\nchannels\n"
                          "switch HOLD 1\nwait 300\nscreen\nchannels\n"
                          "stick RIGHT_H -5000\nwait 300\nscreen\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/linked.png", "mixer_expo_linked.png");
    ExpectScreen(tmp + "/rate.png", "mixer_expo_rate.png");
    // The long ENT stays in the editor.
    ExpectScreen(tmp + "/saved.png", "mixer_expo_rate.png");
    std::string ch2 = Section(slurp(root + "/models/model1.ini"), "channel2");
    EXPECT_NE(ch2.find("switch=HOLD1"), std::string::npos) << ch2;
    EXPECT_NE(ch2.find("scalar=50"), std::string::npos) << ch2;
    EXPECT_EQ(ch2.find("FMODE1"), std::string::npos) << ch2;

    // Full stick: the high rate, then with HOLD on the mid rate at half.
    size_t first = r.out.find("channels:");
    ASSERT_NE(first, std::string::npos);
    std::vector<int> high = LastChannels(r.out.substr(0, r.out.find('\n', first)));
    std::vector<int> mid = LastChannels(r.out);
    ASSERT_EQ(high.size(), 12u);
    ASSERT_EQ(mid.size(), 12u);
    EXPECT_EQ(high[1], 10000);
    EXPECT_EQ(mid[1], 5000);

    // The dot moves with the stick (the graph's columns), the left column
    // stays.
    auto s = TextScreens(r.out);
    ASSERT_EQ(s.size(), 3u);
    auto graph = [](const std::vector<std::string> &sc) {
        std::string g;
        for (int y = 16; y < 64; y++)
            g += sc[y].substr(77, 48);
        return g;
    };
    auto left = [](const std::vector<std::string> &sc) {
        std::string g;
        for (int y = 11; y < 64; y++)
            g += sc[y].substr(0, 64);
        return g;
    };
    EXPECT_NE(graph(s[1]), graph(s[2]));
    EXPECT_EQ(left(s[1]), left(s[2]));
}

// The on-screen keyboard from its first key ("Q") to a cleared text and
// "flap" typed, then DONE.
std::string TypeFlap()
{
    return "tap Down\ntap Down\ntap Left\n"              // DEL
           "press Enter\nwait 700\nrelease Enter\nwait 200\n"  // clears the text
           "tap Up\n" + Taps("Left", 5) + "tap Enter\n"  // f
           + Taps("Right", 5) + "tap Enter\n"            // l
           + Taps("Left", 8) + "tap Enter\n"             // a
           "tap Up\ntap Left\ntap Enter\n"               // p
           + Taps("Down", 3) + "tap Enter\n";            // DONE
}

// Complex on Ch6 with two mixers (elevator, then aileron added on top), the
// mixer reorder (EXIT drops the first try, Save applies the second), the
// channel saved; then the channel reorder moves Ch6 onto Ch5 with its
// mixers, limits and template, and a virtual channel renamed on the
// keyboard. All of it is there after power-off and a restart.
TEST(MixerPagesE2E, ComplexMixersReordersAndRenameSurviveARestart)
{
    std::string root = MixerRoot();
    std::string m = slurp(root + "/models/model1.ini");
    spit(root + "/models/model1.ini", m + "\n[channel6]\nreverse=1\n");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\n" + QuickPageKeys() +
                          Taps("Down", 12) + "tap Enter\n"  // Virt1's name: the keyboard
                          + TypeFlap() +
                          "screen " + tmp + "/renamed.png\n"
                          "tap Up\ntap Enter\n"               // Ch6's template: the editor
                          "tap Down\n" + Taps("Right", 3) +   // Complex
                          "tap Down\ntap Down\ntap Right\n"   // Mixers: 2
                          + Taps("Down", 4) +                 // Src of mixer 1
                          "stick RIGHT_V 10000\nwait 300\nstick RIGHT_V 0\nwait 300\n"
                          + Taps("Up", 3) + "tap Right\n"     // Page 2
                          "tap Down\ntap Down\ntap Right\ntap Right\n"  // its mux: add
                          "stick RIGHT_V 4000\nstick RIGHT_H 3000\nwait 300\n"
                          "screen " + tmp + "/complex.png\n"
                          "tap Up\ntap Up\ntap Enter\n"       // Page: the mixer reorder
                          "tap Down\ntap Down\ntap Left\ntap Up\ntap Enter\n"  // Mixer 1 down
                          "screen " + tmp + "/reorder.png\n"
                          "tap Exit\n"                        // dropped
                          + Taps("Down", 4) + "tap Enter\n"   // again
                          "tap Down\ntap Down\ntap Left\ntap Up\ntap Enter\n"
                          + Taps("Down", 6) + "tap Enter\n"   // Save
                          "tap Down\ntap Down\ntap Enter\n"   // the channel saved
                          + QuickPageKeys() +
                          "press Right\nwait 700\nrelease Right\nwait 300\n"  // channel reorder
                          "tap Down\ntap Down\n" + Taps("Right", 5) +  // Ch6
                          "tap Up\ntap Up\ntap Enter\n"       // up one, onto Ch5
                          "screen " + tmp + "/chreorder.png\n"
                          + Taps("Down", 5) + "tap Enter\n"   // Save
                          "power\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/renamed.png", "mixer_list_renamed.png");
    ExpectScreen(tmp + "/complex.png", "mixer_complex.png");
    ExpectScreen(tmp + "/reorder.png", "mixer_reorder.png");
    ExpectScreen(tmp + "/chreorder.png", "mixer_channel_reorder.png");

    std::string file = slurp(root + "/models/model1.ini");
    std::string ch5 = Section(file, "channel5"), ch6 = Section(file, "channel6");
    EXPECT_NE(ch5.find("reverse=1"), std::string::npos) << ch5;
    EXPECT_NE(ch5.find("template=complex"), std::string::npos) << ch5;
    // Aileron (add) now first, elevator second.
    size_t ail = ch5.find("src=AIL"), ele = ch5.find("src=ELE");
    ASSERT_NE(ail, std::string::npos) << ch5;
    ASSERT_NE(ele, std::string::npos) << ch5;
    EXPECT_LT(ail, ele) << ch5;
    EXPECT_NE(ch5.find("muxtype=add"), std::string::npos) << ch5;
    EXPECT_EQ(ch6.find("reverse"), std::string::npos) << ch6;
    EXPECT_NE(ch6.find("template=simple"), std::string::npos) << ch6;
    EXPECT_NE(ch6.find("src=SW B2"), std::string::npos) << ch6;
    EXPECT_NE(Section(file, "virtchan1").find("name=flap"), std::string::npos) << file;

    // After a restart the list shows it all.
    r = run_emu({"--headless", "--fs", root},
                "wait 500\n" + QuickPageKeys() + Taps("Down", 11) +
                "screen " + tmp + "/after.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/after.png", "mixer_list_after_restart.png");
}

// A mixer table filled to its 88 slots (the trainer's 8 and ten on each of
// eight virtual channels): Simple on Ch6 with a source cannot be stored.
// Save shows the warning and stays; nothing changes, so power-off has
// nothing to write.
TEST(MixerPagesE2E, SaveWithoutRoomWarnsAndChangesNothing)
{
    std::string root = MixerRoot();
    std::string m = slurp(root + "/models/model1.ini");
    for (int v = 1; v <= 8; v++) {
        m += "\n[virtchan" + std::to_string(v) + "]\ntemplate=complex\n";
        for (int i = 0; i < 10; i++)
            m += "[mixer]\nsrc=THR\ndest=Virt" + std::to_string(v) + "\n";
    }
    spit(root + "/models/model1.ini", m);
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          "wait 500\n" + QuickPageKeys() +
                          Taps("Down", 11) + "tap Enter\n"    // Ch6's template
                          "tap Down\ntap Right\n"             // Simple
                          "tap Down\ntap Down\n"              // Src
                          "stick RIGHT_H 10000\nwait 300\nstick RIGHT_H 0\nwait 300\n"
                          "tap Up\ntap Enter\n"               // Save
                          "screen " + tmp + "/warning.png\n"
                          "tap Enter\nwait 200\nscreen\n"     // Ok: still the editor
                          "tap Exit\nwait 300\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/warning.png", "mixer_no_room.png");
    EXPECT_NE(r.out.find("Need 1 free mixers, but only 0 are available"), std::string::npos);
    auto s = TextScreens(r.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_GT(Lit(s[0], 16, 64), 100);  // the editor's graph, not the main page
    EXPECT_EQ(slurp(root + "/models/model1.ini"), m);
}

}  // namespace
