// The headless board end to end: the real binary on virtual time, driven by
// scripts; command-line errors, script errors, screen dumps, the buzzer
// recording, repeatability and the ways a run ends.
#include <gtest/gtest.h>

#include <math.h>

#include "common.h"
#include "emu_run.h"

namespace {

TEST(Headless, MalformedScriptStopsBeforeAnythingHappens)
{
    std::string root = fresh_root();
    auto before = snapshot(root);
    std::string tmp = TEST_TempDir();
    spit(tmp + "/s.txt", "wait 100\nscreen " + tmp + "/x.png\nstick LEFT_V 20000\n");
    EmuResult r = run_emu({"--headless", "--script", tmp + "/s.txt", "--fs", root});
    EXPECT_EQ(r.status, 2);
    // The message names the script file and the line.
    EXPECT_EQ(r.err, tmp + "/s.txt:3: stick value must be -10000..10000, not '20000'\n");
    EXPECT_EQ(r.out, "");  // the firmware never started
    EXPECT_EQ(snapshot(root), before);
    EXPECT_FALSE(std::filesystem::exists(tmp + "/x.png"));

    r = run_emu({"--headless", "--fs", root}, "tap Enter\nbogus\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "script:2: unknown command 'bogus'\n");  // standard input

    // A NUL byte (a binary file, a truncated pipe) is an error of its line,
    // not the silent end of the script.
    spit(tmp + "/nul.txt", std::string("wait 100\nscreen\0 junk\nwait 100\n", 30));
    r = run_emu({"--headless", "--script", tmp + "/nul.txt", "--fs", root});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, tmp + "/nul.txt:2: NUL byte in the line (a script is text)\n");
    EXPECT_EQ(r.out, "");
    r = run_emu({"--headless", "--fs", root}, std::string("wait 1\0\n", 8));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "script:1: NUL byte in the line (a script is text)\n");
    EXPECT_EQ(snapshot(root), before);
}

// An output that cannot be written fails the run: a screenshot at once,
// with the script line; the buzzer recording and the SPI log at the end.
TEST(Headless, OutputThatCannotBeWrittenFailsTheRun)
{
    std::string root = fresh_root();
    std::string tmp = TEST_TempDir();
    spit(tmp + "/s.txt", "wait 100\nscreen " + tmp + "/no-such-dir/a.png\nchannels\n");
    EmuResult r = run_emu({"--headless", "--script", tmp + "/s.txt", "--fs", root});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, tmp + "/s.txt:2: cannot write " + tmp + "/no-such-dir/a.png: No such file or directory\n");
    EXPECT_EQ(r.out.find("channels:"), std::string::npos) << "the run went on";

    const struct {
        const char *option;
    } outputs[] = {{"--wav"}, {"--spi-log"}};
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.option);
        // The file opens, but nothing can be written to it.
        r = run_emu({"--headless", "--fs", root, o.option, "/dev/full"}, "wait 3000\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "ruzu7z-emu: cannot write /dev/full: No space left on device\n");
        // The power key's path ends the run the same way.
        r = run_emu({"--headless", "--fs", root, o.option, "/dev/full"}, "wait 3000\npower\n");
        EXPECT_EQ(r.status, 1);
    }
    // Written in full: status 0.
    r = run_emu({"--headless", "--fs", root, "--wav", tmp + "/a.wav", "--spi-log", tmp + "/a.log"},
                "wait 3000\nscreen " + tmp + "/a.png\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Headless, CommandLine)
{
    EmuResult r = run_emu({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--headless"), std::string::npos);
    r = run_emu({"--frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option --frobnicate"), std::string::npos);
    r = run_emu({"--headless", "--script", "/nonexistent/script"});
    EXPECT_EQ(r.status, 2);
    r = run_emu({"--headless", "--fs"});
    EXPECT_EQ(r.status, 2);
}

TEST(Headless, RunsAreRepeatableAndEndAsAfterCloseExit)
{
    std::string root = fresh_root();
    auto before = snapshot(root);
    std::string tmp = TEST_TempDir();
    std::string script = "wait 1500\ninputs\nchannels\nscreen " + tmp + "/a.png\nkey e\n" +
                         "stick LEFT_H 5000\nswitch HOLD 1\nwait 200\ninputs\nchannels\nscreen\n" +
                         "screen " + tmp + "/b.pbm\n";
    EmuResult r1 = run_emu({"--headless", "--fs", root}, script);
    ASSERT_EQ(r1.status, 0) << r1.err;
    std::string a1 = slurp(tmp + "/a.png"), b1 = slurp(tmp + "/b.pbm");
    EmuResult r2 = run_emu({"--headless", "--fs", root}, script);
    ASSERT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(r1.out, r2.out);
    EXPECT_EQ(slurp(tmp + "/a.png"), a1);
    EXPECT_EQ(slurp(tmp + "/b.pbm"), b1);
    EXPECT_EQ(a1.substr(1, 3), "PNG");
    EXPECT_EQ(b1.substr(0, 10), "P1\n128 64\n");
    // Nothing was saved: the end of the script is "close exit".
    EXPECT_EQ(snapshot(root), before);

    // The second inputs line shows the script's stick and switch and the
    // key step of the right vertical axis.
    size_t p = r1.out.find("inputs:");
    ASSERT_NE(p, std::string::npos);
    size_t q = r1.out.find("inputs:", p + 1);
    ASSERT_NE(q, std::string::npos);
    std::istringstream ls(r1.out.substr(q + 7, r1.out.find('\n', q) - q - 7));
    std::vector<int> in;
    int v;
    while (ls >> v)
        in.push_back(v);
    ASSERT_EQ(in.size(), 14u);
    EXPECT_EQ(in[3], 5000);    // LEFT_H
    EXPECT_EQ(in[4], -10000);  // HOLD0 off
    EXPECT_EQ(in[5], 10000);   // HOLD1 on
    // The text screen: 64 lines of 128 characters.
    size_t s = r1.out.find_first_of("#.", q);
    ASSERT_NE(s, std::string::npos);
    for (int line = 0; line < 64; line++) {
        std::string l = r1.out.substr(s + line * 129, 129);
        EXPECT_EQ(l.find_first_not_of("#."), 128u) << line;
        EXPECT_EQ(l[128], '\n');
    }
}

TEST(Headless, PowerKeyEndsTheRunThroughThePowerOffPath)
{
    std::string root = fresh_root();
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 500\npower\nwait 100000\nbogus_never_run_is_fine_too_no\n");
    // The last line is malformed: nothing runs at all.
    EXPECT_EQ(r.status, 2);
    r = run_emu({"--headless", "--fs", root}, "wait 500\npower\nwait 100000\nchannels\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("channels:"), std::string::npos);
    r = run_emu({"--headless", "--fs", root}, "wait 500\nclose exit\nchannels\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("channels:"), std::string::npos);
}

// A file-system directory that does not exist is a typing error: the
// message names it and nothing runs, headless or in the window (which
// stops before it opens). One that exists but cannot be used is a drive
// that does not mount: USB mode until the power key.
TEST(Headless, MistypedRootStopsUnusableRootGoesIntoUsbMode)
{
    std::string tmp = TEST_TempDir();
    const std::string missing = tmp + "/filesystem/ruzu7zz";
    for (const auto &args : {std::vector<std::string>{"--headless", "--fs", missing},
                             std::vector<std::string>{"--fs", missing}}) {
        EmuResult r = run_emu(args, "wait 300\npower\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "ruzu7z-emu: file-system directory '" + missing + "' does not exist\n");
        EXPECT_EQ(r.out, "");
    }

    std::string file = tmp + "/not-a-dir";
    spit(file, "x");
    EmuResult r = run_emu({"--headless", "--fs", file}, "wait 300\npower\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "ruzu7z-emu: file-system directory '" + file + "' cannot be used: Not a directory: USB mode\n");
    EXPECT_NE(r.out.find("Changing directory to: '" + file + "'"), std::string::npos);
    EXPECT_EQ(r.out.find("Contrast:"), std::string::npos) << "configuration was read";
}

// The WAV recording holds the start-up tune of the shipped sound file.
TEST(Headless, WavRecordsTheStartupTune)
{
    std::string root = fresh_root();
    std::string tmp = TEST_TempDir();
    spit(root + "/media/sound.ini", "[startup]\ndevice=buzzer\nc1=100\nxx=50\ne1=200\n");
    EmuResult r = run_emu({"--headless", "--fs", root, "--wav", tmp + "/out.wav"}, "wait 3000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string w = slurp(tmp + "/out.wav");
    ASSERT_GE(w.size(), 44u);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    auto u32at = [&](size_t o) { return (u32)(u8)w[o] | (u32)(u8)w[o + 1] << 8 | (u32)(u8)w[o + 2] << 16 | (u32)(u8)w[o + 3] << 24; };
    EXPECT_EQ(u32at(24), 44100u);
    u32 data = u32at(40);
    ASSERT_EQ(w.size(), 44u + data);
    std::vector<s16> s(data / 2);
    memcpy(s.data(), w.data() + 44, data);
    // 100 ms at 523 Hz, 50 ms rest, 200 ms at 659 Hz, nothing else.
    ASSERT_EQ(s.size(), (size_t)(4410 + 2205 + 8820));
    auto pitch = [&](size_t from, size_t n) {
        int up = 0;
        size_t first = 0, last = 0;
        for (size_t i = from + 1; i < from + n; i++)
            if (s[i - 1] < 0 && s[i] >= 0) {
                if (!up++)
                    first = i;
                last = i;
            }
        return up > 1 ? (up - 1) * 44100.0 / (last - first) : 0.0;
    };
    EXPECT_NEAR(pitch(0, 4410), 523, 10);
    for (size_t i = 4410; i < 4410 + 2205; i++)
        ASSERT_EQ(s[i], 0) << i;
    EXPECT_NEAR(pitch(6615, 8820), 659, 13);
}

}  // namespace
