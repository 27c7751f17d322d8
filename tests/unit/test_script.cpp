// The headless board's script: every malformed line is reported with its
// number before anything runs, and commands run at their simulated time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "script.h"
#include "test_support.h"

namespace {

// Standard error and console output of `fn`.
struct Captured {
    // err holds what was written to descriptor 2, out what went to the firmware's console
    // descriptor.
    std::string err, out;
};
// Points descriptor 2 and the console at temporary files, runs fn, restores both and reads the
// files back. fn has to return normally, because an exception would skip the restoring and leave
// later output in the files.
template <typename F> Captured capture(F fn)
{
    // Writable arrays, because mkstemp replaces the XXXXXX in place; unlink needs the resulting
    // names later.
    char ep[] = "/tmp/ruzu7z-err-XXXXXX", op[] = "/tmp/ruzu7z-out-XXXXXX";
    int efd = mkstemp(ep), ofd = mkstemp(op);
    int saved = dup(2);
    dup2(efd, 2);
    tfp_set_console_fd(ofd);
    fn();
    // The console goes back to descriptor 1, not to whatever was set before the call.
    tfp_set_console_fd(1);
    dup2(saved, 2);
    close(saved);
    Captured c;
    for (auto [fd, s] : {std::pair{efd, &c.err}, std::pair{ofd, &c.out}}) {
        // Output beyond 65536 bytes is cut off. pread at offset 0 is needed since writing has left
        // the file position at the end, and a failed read gives an empty string.
        s->resize(65536);
        ssize_t n = pread(fd, s->data(), s->size(), 0);
        s->resize(n > 0 ? n : 0);
        close(fd);
    }
    unlink(ep);
    unlink(op);
    return c;
}

class Script : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        LCD_Init();
    }
    // Stops the virtual clock that start_clock sets up, so that it does not run on into the next
    // test.
    void TearDown() override { EMU_ClockStop(); }
    // Call it after SCRIPT_Load: the script's times count from here, and its first commands run on
    // the first step.
    void start_clock()
    {
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        HEADLESS_StartScript();
    }
    // One simulated millisecond of the headless board.
    void step() { headless_board.sleep(); }
};

TEST_F(Script, MalformedLinesAreReportedWithTheirNumber)
{
    struct {
        const char *text;
        const char *err;
    } cases[] = {
        {"wait 10\nfly away\n", "script:2: unknown command 'fly'\n"},
        {"wait\n", "script:1: wait needs one number of milliseconds\n"},
        {"wait -5\n", "script:1: wait needs a number of milliseconds 0..1000000000, not '-5'\n"},
        {"wait 10ms\n", "script:1: wait needs a number of milliseconds 0..1000000000, not '10ms'\n"},
        {"# comment\n\npress Middle\n", "script:3: unknown button 'Middle'\n"},
        {"tap\n", "script:1: tap needs one button name\n"},
        {"key F13\n", "script:1: unknown key 'F13'\n"},
        {"stick LEFT_X 0\n", "script:1: unknown axis (LEFT_H, LEFT_V, RIGHT_H, RIGHT_V) 'LEFT_X'\n"},
        {"stick LEFT_V 10001\n", "script:1: stick value must be -10000..10000, not '10001'\n"},
        {"switch HOLD 6\n", "script:1: switch count must be 0..5, not '6'\n"},
        {"switch GEAR 1\n", "script:1: unknown switch (HOLD, FMODE, SWA, SWB) 'GEAR'\n"},
        {"screen out.jpg\n", "script:1: screen file must end in .png or .pbm 'out.jpg'\n"},
        {"channels now\n", "script:1: channels takes no argument\n"},
        {"close later\n", "script:1: close needs 'save' or 'exit'\n"},
        {"power off\n", "script:1: power takes no argument\n"},
        {"voltage\n", "script:1: voltage needs one number of millivolts\n"},
        {"voltage 20001\n", "script:1: voltage must be 0..20000 millivolts, not '20001'\n"},
        {"voltage 3.7\n", "script:1: voltage must be 0..20000 millivolts, not '3.7'\n"},
        {"voltage -1\n", "script:1: voltage must be 0..20000 millivolts, not '-1'\n"},
    };
    for (auto &c : cases) {
        int ok = 1;
        // ok starts at 1, so the 0 expected below must come from the loader. One bad line rejects
        // the whole script: the valid wait before "fly away" does not leave it active.
        Captured cap = capture([&] { ok = SCRIPT_Load(c.text, "/tmp"); });
        EXPECT_EQ(ok, 0) << c.text;
        EXPECT_EQ(cap.err, c.err) << c.text;
        EXPECT_FALSE(SCRIPT_Active());
    }
}

// Messages name the script file; a NUL byte does not end the script
// silently: it is the error of its line, wherever in the line it stands.
TEST_F(Script, MessagesNameTheFileAndNulIsAnError)
{
    // The texts with a NUL need an explicit length, as a string built from a plain literal would
    // end there. In the first one 24 is three lines of 8 characters, the NUL included.
    const struct {
        std::string text;
        const char *name;
        const char *err;
    } cases[] = {
        {"wait 10\nfly\n", "tests/a.txt", "tests/a.txt:2: unknown command 'fly'\n"},
        {"wait 10\nfly\n", nullptr, "script:2: unknown command 'fly'\n"},
        {std::string("wait 10\nwait\0 5\nwait 10\n", 24), "a.txt", "a.txt:2: NUL byte in the line (a script is text)\n"},
        {std::string("\0", 1), "a.txt", "a.txt:1: NUL byte in the line (a script is text)\n"},
        {std::string("wait 1\n# \0 in a comment\n", 25), "a.txt", "a.txt:2: NUL byte in the line (a script is text)\n"},
        {std::string("wait 1\nwait 2\0", 14), "a.txt", "a.txt:2: NUL byte in the line (a script is text)\n"},
    };
    for (auto &c : cases) {
        int ok = 1;
        Captured cap = capture([&] { ok = SCRIPT_LoadText(c.text.data(), c.text.size(), c.name, "/tmp"); });
        EXPECT_EQ(ok, 0) << c.err;
        EXPECT_EQ(cap.err, c.err);
        EXPECT_STREQ(SCRIPT_Error(), c.err);
        EXPECT_FALSE(SCRIPT_Active());
    }
    // Quiet: the message is kept but not printed.
    SCRIPT_SetQuiet(1);
    // Quiet mode is a global setting, so it is switched off again before the checks; otherwise
    // later tests would find no printed messages.
    Captured cap = capture([&] { EXPECT_EQ(SCRIPT_LoadText("bogus\n", 6, "q.txt", "/tmp"), 0); });
    SCRIPT_SetQuiet(0);
    EXPECT_EQ(cap.err, "");
    EXPECT_STREQ(SCRIPT_Error(), "q.txt:1: unknown command 'bogus'\n");
    // A successful load clears the message of the failed one before it.
    ASSERT_EQ(SCRIPT_LoadText("wait 5\n", 7, "q.txt", "/tmp"), 1);
    EXPECT_STREQ(SCRIPT_Error(), "");
}

TEST_F(Script, ValidScriptWithCommentsAndAnyCase)
{
    // Names and file endings match in any case, and the limits themselves, -10000 and 5, are
    // accepted. The script is loaded but never started, so its close and power commands have no
    // effect here.
    const char *text =
        "# a comment line\n"
        "  wait 100   # and a comment behind a command\n"
        "press enter\nrelease ENTER\ntap TRIMLV+\ntap trimrh-\n"
        "key e\nkey Q\nkey Return\nkey Escape\nkey Left\nkey Shift+Left\nkey '\n"
        "keydown \\\nkeyup \\\n"
        "stick RIGHT_V -10000\nswitch swa 5\nchannels\ninputs\nscreen\nscreen a.png\nscreen b.PBM\n"
        "power\nclose save\nclose exit\n";
    Captured cap = capture([&] { EXPECT_EQ(SCRIPT_Load(text, "/tmp"), 1); });
    EXPECT_EQ(cap.err, "");
    EXPECT_TRUE(SCRIPT_Active());
}

TEST_F(Script, CommandsRunAtTheirSimulatedTime)
{
    // Up is pressed at 1 and released at 101, in the same millisecond in which Enter goes down. A
    // tap holds its button for 150 ms and then waits another 150, so Enter ends at 251 and Q,
    // which acts as the left vertical trim button, runs from 401 to 551.
    ASSERT_EQ(SCRIPT_Load("press Up\nwait 100\nrelease Up\ntap Enter\nkey Q\nwait 1000\n", "/tmp"), 1);
    start_clock();
    const u32 up = BUTTON_BIT(BUT_UP), enter = BUTTON_BIT(BUT_ENTER), trim = BUTTON_BIT(BUT_TRIM_LV_POS);
    // Time 1: the first step runs the commands due at the start.
    std::vector<std::pair<u32, u32>> seen;  // (ms, buttons) at every change
    // Matches no expected button state, so the very first step is recorded as a change.
    u32 last = 0xffffffff;
    auto run = [&] {
            for (int i = 0; i < 3000; i++) {
                step();
                if (gui.buttons != last) {
                    last = gui.buttons;
                    seen.push_back({CLOCK_getms(), last});
                }
                // With Q also taking 300 ms, the last wait lasts from 701 to 1701, so this check
                // comes just before the script ends the process.
                if (CLOCK_getms() == 1700) {
                    std::vector<std::pair<u32, u32>> want = {
                        {1, up}, {101, enter}, {251, 0}, {401, trim}, {551, 0}};
                    if (seen != want) {
                        for (auto &p : seen)
                            fprintf(stderr, "{%u, %x} ", p.first, p.second);
                        _exit(3);
                    }
                }
            }
            _exit(4);  // the script should have ended the process
    };
    // run executes in a child process, because the end of a script exits the process. Status 0 is
    // that regular end, 3 means a wrong sequence and 4 that the script never ended.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Script, ChannelsInputsSticksAndSwitches)
{
    ASSERT_EQ(SCRIPT_Load("stick LEFT_H 1234\nstick RIGHT_H -10000\nswitch FMODE 1\nswitch SWB 2\n"
                          "inputs\nchannels\nwait 5\n", "/tmp"), 1);
    Transmitter.ignore_src = 0;
    Channels[0] = 42;
    Channels[11] = -7;
    start_clock();
    auto run = [&] {
            // The closing "wait 5" keeps the script alive during these three steps; without it the
            // process could exit before the captured output is compared.
            Captured cap = capture([&] {
                for (int i = 0; i < 3; i++)
                    step();
            });
            // LEFT_H's 1234 is the fourth input. Channels 0 and 11 carry distinct values to pin
            // both ends of the twelve printed.
            const char *want =
                "inputs: -10000 -10000 -10000 1234 10000 -10000 -10000 10000 10000 -10000 -10000 "
                "-10000 -10000 10000\nchannels: 42 0 0 0 0 0 0 0 0 0 0 -7\n";
            _exit(cap.out == want ? 0 : 3);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// The supply voltage changes when the command's time comes and stays.
TEST_F(Script, VoltageSetsTheSupplyAtItsTime)
{
    ASSERT_EQ(SCRIPT_Load("wait 10\nvoltage 3700\nwait 10\nvoltage 0\nwait 10\nvoltage 20000\nwait 10\n",
                          "/tmp"), 1);
    EXPECT_EQ(PWR_ReadVoltage(), 5100u);
    start_clock();
    auto run = [&] {
        // The commands fall due at 11, 21 and 31, and each sample is taken between two of them.
        // The value 0 is a real setting and does not bring back the initial 5100.
        const std::pair<u32, unsigned> want[] = {{5, 5100}, {15, 3700}, {25, 0}, {35, 20000}};
        for (int i = 0; i < 100; i++) {
            step();
            for (auto &w : want)
                if (CLOCK_getms() == w.first && PWR_ReadVoltage() != w.second)
                    _exit(3);
        }
        _exit(4);  // the script should have ended the process
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Script, ScreenCommandPrintsTheLcd)
{
    // The trailing wait matters: this step runs in the test process itself, which the end of the
    // script would terminate.
    ASSERT_EQ(SCRIPT_Load("screen\nwait 10\n", "/tmp"), 1);
    LCD_Clear(0);
    LCD_DrawPixelXY(3, 0, 1);
    start_clock();
    Captured cap = capture([&] { step(); });
    // 64 rows of 128 pixels plus a newline make 64 * 129 = 8256 characters. The pixel at x = 3
    // leaves 3 dots before the mark and 124 after it.
    ASSERT_EQ(cap.out.size(), 64u * 129u);
    EXPECT_EQ(cap.out.substr(0, 129), std::string("...#") + std::string(124, '.') + "\n");
}

TEST_F(Script, PowerLetsTheFirmwareEndTheRun)
{
    ASSERT_EQ(SCRIPT_Load("power\n", "/tmp"), 1);
    start_clock();
    step();
    EXPECT_EQ(gui.powerdown, 1);
    // The script is over, but the run ends only through the firmware's
    // power-off path (or after a long time without it).
    for (int i = 0; i < 100; i++)
        step();
    // The power command acts through the firmware's own switch check, which now reports the
    // request; PWR_Shutdown then ends the process with status 0, tried in a child process.
    EXPECT_EQ(PWR_CheckPowerSwitch(), 1);
    EXPECT_EXIT(PWR_Shutdown(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Script, EmptyScriptEndsAtOnce)
{
    // A script with nothing but a comment loads successfully, yet its first step already ends the
    // process with status 0.
    ASSERT_EQ(SCRIPT_Load("# nothing\n", "/tmp"), 1);
    start_clock();
    EXPECT_EXIT(step(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
