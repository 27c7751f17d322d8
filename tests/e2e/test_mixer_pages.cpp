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
    std::string root = RootWithFixedId();
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("splash_delay=35"), 15, "splash_delay=0");
    spit(root + "/tx.ini", tx);
    SetQuickPage(root, "Mixer");
    return root;
}

// The section of `file` from "[name]" to the next section.
std::string Section(const std::string &file, const std::string &name)
{
    size_t at = file.find("[" + name + "]");
    if (at == std::string::npos)
        return "";
    size_t end = file.find("\n[channel", at + 1);
    size_t virt = file.find("\n[virtual", at + 1);
    if (virt < end)
        end = virt;
    return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The twelve values of the last "channels:" line.
std::vector<int> LastChannels(const std::string &out)
{
    std::vector<int> v;
    size_t at = out.rfind("channels:");
    if (at == std::string::npos)
        return v;
    std::istringstream in(out.substr(at + 9, out.find('\n', at) - at - 9));
    int x;
    while (in >> x)
        v.push_back(x);
    return v;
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

}  // namespace
