// Start-up sequence, power-off path and the end of the process, on the real
// binary (headless board).
#include <gtest/gtest.h>

#include <signal.h>

#include "emu_run.h"

namespace {
// Position of `text` in `out`, failing the test when absent.
size_t at(const std::string &out, const std::string &text)
{
    size_t p = out.find(text);
    EXPECT_NE(p, std::string::npos) << "missing: " << text;
    return p;
}
}  // namespace

TEST(Startup, BoardThenFileSystemThenSettings)
{
    std::string root = fresh_root();
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 300\nchannels\npower\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Start\n", 0), 0u) << r.out.substr(0, 200);
    // Board initialisation sets the backlight to 1 before the file system is
    // mounted; the transmitter settings then give backlight and contrast.
    size_t bl1 = at(r.out, "Backlight: 1\n");
    size_t mount = at(r.out, "Changing directory to: '" + root + "'\n");
    size_t bl = at(r.out, "Backlight: 5\n");
    size_t contrast = at(r.out, "Contrast: 5\n");
    size_t ch = at(r.out, "channels:");
    EXPECT_LT(bl1, mount);
    EXPECT_LT(mount, bl);
    EXPECT_LT(bl, contrast);
    EXPECT_LT(contrast, ch);
}

TEST(Startup, UsbModeLoadsNoConfiguration)
{
    std::string file = TEST_TempDir() + "/not-a-dir";  // a drive that cannot be mounted
    spit(file, "");
    EmuResult r = run_emu({"--headless", "--fs", file}, "wait 200\npower\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Changing directory to"), std::string::npos);
    EXPECT_EQ(r.out.find("Contrast:"), std::string::npos);
    EXPECT_EQ(r.out.find("Backlight: 5"), std::string::npos);
}

TEST(Startup, PowerKeySavesOnlyWhatChanged)
{
    // Nothing changed: the power key writes nothing.
    std::string root = fresh_root();
    auto before = snapshot(root);
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 400\npower\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(snapshot(root), before);

    // Two trim steps change the model: the power key saves the model file.
    r = run_emu({"--headless", "--fs", root}, "wait 400\ntap TRIMLV+\ntap TRIMLV+\npower\n");
    EXPECT_EQ(r.status, 0);
    auto after = snapshot(root);
    std::string model = root + "/models/model1.ini";
    ASSERT_TRUE(after.count(model));
    EXPECT_NE(after[model], before[model]);
    EXPECT_EQ(after[root + "/tx.ini"], before[root + "/tx.ini"]);
}

// With the shutdown tune on and voice available, the power key plays the
// goodbye announcement before the process ends; without the setting it
// does not. (No real player: the console line shows the message started.)
TEST(Startup, PowerOffPlaysTheShutdownAnnouncementFirst)
{
    setenv("RUZU7Z_MP3_OUTPUT", "none", 1);
    struct Case {
        const char *setting;
        bool announced;
    } cases[] = {{"music_shutdown=1", true}, {"music_shutdown=0", false}};
    for (const Case &c : cases) {
        std::string root = fresh_root();
        std::string tx = slurp(root + "/tx.ini");
        size_t at_key = tx.find("music_shutdown=0");
        ASSERT_NE(at_key, std::string::npos);
        tx.replace(at_key, strlen("music_shutdown=0"), c.setting);
        spit(root + "/tx.ini", tx);
        // The start-up announcement has played and the queue has reset.
        EmuResult r = run_emu({"--headless", "--fs", root}, "wait 5000\npower\n");
        EXPECT_EQ(r.status, 0) << c.setting;
        EXPECT_EQ(r.out.find("Voice: Playing mp3 #1 (Goodbye)\n") != std::string::npos, c.announced)
            << c.setting << "\n" << r.out;
    }
}

TEST(Startup, TerminatingSignalEndsTheRunCleanly)
{
    std::string root = fresh_root();
    std::string tmp = TEST_TempDir();
    spit(tmp + "/script", "wait 1000000000\n");
    pid_t pid = spawn_emu({"--headless", "--fs", root, "--script", tmp + "/script"}, "/dev/null",
                          tmp + "/out", tmp + "/err");
    ASSERT_GT(pid, 0);
    usleep(300000);
    kill(pid, SIGTERM);
    int status = wait_status(pid);
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(slurp(tmp + "/err"), "");
    EXPECT_EQ(slurp(tmp + "/out").rfind("Start\n", 0), 0u);
}
