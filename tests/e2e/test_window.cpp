// The real window under a private Xvfb: keys sent with xdotool reach the
// front panel (trim presses, the power key), the LCD region of a window
// screenshot matches the headless board's rendering of the same key
// sequence, and the model saved at power-off is the same as headless.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include "common.h"
#include "emu_run.h"

namespace {

bool in_path(const char *prog)
{
    const char *path = getenv("PATH");
    std::stringstream ss(path ? path : "");
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (access((dir + "/" + prog).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Runs a helper program to its end; its standard output.
std::string run_tool(std::vector<std::string> args, int *status = nullptr)
{
    std::string tmp = TEST_TempDir();
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (tmp + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int st = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0)
        st = wait_status(pid);
    posix_spawn_file_actions_destroy(&fa);
    if (status)
        *status = st;
    return slurp(tmp + "/out");
}

void sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Waits up to `ms` for a child to end; its status, or -1 if still running.
int wait_for(pid_t pid, int ms)
{
    for (int i = 0; i < ms / 20; i++) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        sleep_ms(20);
    }
    return -1;
}

struct Image {
    int w = 0, h = 0;
    std::vector<u8> rgb;
};

// A ZPixmap XWD file of 24/32 bits per pixel.
Image read_xwd(const std::string &data)
{
    Image img;
    auto be = [&](size_t i) {
        const u8 *p = (const u8 *)data.data() + 4 * i;
        return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
    };
    if (data.size() < 100)
        return img;
    u32 header = be(0), format = be(2), width = be(4), height = be(5), byte_order = be(7);
    u32 bpp = be(11), bpl = be(12), red_mask = be(14), ncolors = be(19);
    if (format != 2 || bpp != 32)
        return img;
    size_t off = header + (size_t)ncolors * 12;
    if (off + (size_t)bpl * height > data.size())
        return img;
    img.w = (int)width;
    img.h = (int)height;
    img.rgb.resize((size_t)width * height * 3);
    for (u32 y = 0; y < height; y++)
        for (u32 x = 0; x < width; x++) {
            const u8 *p = (const u8 *)data.data() + off + (size_t)y * bpl + 4 * x;
            u32 v = byte_order ? ((u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3])
                               : ((u32)p[3] << 24 | (u32)p[2] << 16 | (u32)p[1] << 8 | p[0]);
            u8 r = red_mask == 0xff0000 ? (u8)(v >> 16) : (u8)v;
            u8 b = red_mask == 0xff0000 ? (u8)v : (u8)(v >> 16);
            u8 *q = &img.rgb[((size_t)y * width + x) * 3];
            q[0] = r;
            q[1] = (u8)(v >> 8);
            q[2] = b;
        }
    return img;
}

// The LCD box of a window screenshot: 256 x 128 at (0, 56), each LCD pixel
// a 2 x 2 block, lit black, unlit grey, matching a headless PBM picture.
void expect_lcd_shows(const std::string &xwd, const std::string &pbm)
{
    Image img = read_xwd(xwd);
    ASSERT_EQ(img.w, 576);
    ASSERT_EQ(img.h, 240);
    ASSERT_EQ(pbm.size(), 10u + 64 * 129);
    int mismatches = 0, odd = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            bool want = pbm[10 + y * 129 + x] == '1';
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++) {
                    const u8 *p = &img.rgb[((size_t)(56 + 2 * y + dy) * img.w + 2 * x + dx) * 3];
                    bool lit = p[0] == 0 && p[1] == 0 && p[2] == 0;
                    bool unlit = p[0] == 0xaa && p[1] == 0xaa && p[2] == 0xaa;
                    odd += !(lit || unlit);
                    mismatches += lit != want;
                }
        }
    EXPECT_EQ(odd, 0);
    EXPECT_EQ(mismatches, 0);
}

class Window : public ::testing::Test {
protected:
    pid_t xvfb = -1;
    void SetUp() override
    {
        if (!in_path("Xvfb") || !in_path("xdotool") || !in_path("xwd"))
            GTEST_SKIP() << "needs Xvfb, xdotool and xwd (xvfb, xdotool, x11-apps)";
        int n = 150;
        for (; n < 250; n++) {
            std::string s = std::to_string(n);
            if (access(("/tmp/.X11-unix/X" + s).c_str(), F_OK) && access(("/tmp/.X" + s + "-lock").c_str(), F_OK))
                break;
        }
        std::string disp = ":" + std::to_string(n);
        std::vector<std::string> a = {"Xvfb", disp, "-screen", "0", "800x600x24", "-nolisten", "tcp"};
        std::vector<char *> argv;
        for (auto &s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawnp(&xvfb, "Xvfb", &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        for (int i = 0; i < 250 && access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK); i++)
            sleep_ms(20);
        setenv("DISPLAY", disp.c_str(), 1);
    }
    // The emulator's window id (empty if none appeared within 10 s).
    std::string find_window()
    {
        std::string win;
        for (int i = 0; i < 100 && win.empty(); i++) {
            std::string ids = run_tool({"xdotool", "search", "--class", "ruzu7z-emu"});
            win = ids.substr(0, ids.find('\n'));
            if (win.empty())
                sleep_ms(100);
        }
        return win;
    }
    void TearDown() override
    {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            wait_status(xvfb);
        }
    }
};

TEST_F(Window, KeysReachTheFrontPanelLikeOnTheHeadlessBoard)
{
    // Headless reference: the same keys, the screen after them, power-off.
    std::string hroot = fresh_root();
    std::string tmp = TEST_TempDir();
    EmuResult h = run_emu({"--headless", "--fs", hroot},
                          "wait 5000\nkey Q\nwait 150\nkey Q\nwait 1500\nscreen " + tmp + "/ref.pbm\nkey '\n");
    ASSERT_EQ(h.status, 0) << h.err;
    std::string ref = slurp(tmp + "/ref.pbm");
    ASSERT_EQ(ref.size(), 10u + 64 * 129);

    std::string wroot = fresh_root();
    spit(tmp + "/in", "");
    pid_t emu = spawn_emu({"--fs", wroot}, tmp + "/in", tmp + "/wout", tmp + "/werr");
    ASSERT_GT(emu, 0);
    std::string win = find_window();
    ASSERT_FALSE(win.empty()) << slurp(tmp + "/werr");
    sleep_ms(5000);  // past the start-up screens, as the headless wait
    int st;
    run_tool({"xdotool", "key", "--window", win, "--delay", "300", "shift+q", "shift+q"}, &st);
    EXPECT_EQ(st, 0);
    sleep_ms(1500);

    expect_lcd_shows(run_tool({"xwd", "-id", win, "-silent"}), ref);

    // The power key ends the program through the power-off path, which
    // saves the model changed by the two trim presses.
    run_tool({"xdotool", "key", "--window", win, "apostrophe"});
    int status = wait_for(emu, 10000);
    if (status < 0) {
        kill(emu, SIGKILL);
        wait_status(emu);
    }
    EXPECT_EQ(status, 0) << slurp(tmp + "/werr");
    EXPECT_EQ(slurp(wroot + "/models/model1.ini"), slurp(hroot + "/models/model1.ini"));
    EXPECT_NE(slurp(wroot + "/models/model1.ini"), slurp(TEST_SourcePath("filesystem/ruzu7z/models/model1.ini")));
}

// Without a file system the emulator waits in USB mode: the window shows
// the USB logo (as the headless board draws it) until the power key.
TEST_F(Window, UsbModeShowsTheLogoUntilThePowerKey)
{
    std::string tmp = TEST_TempDir();
    std::string missing = tmp + "/no-such-root";
    EmuResult h = run_emu({"--headless", "--fs", missing}, "wait 200\nscreen " + tmp + "/usb.pbm\npower\n");
    ASSERT_EQ(h.status, 0) << h.err;
    std::string ref = slurp(tmp + "/usb.pbm");
    ASSERT_NE(ref.find('1'), std::string::npos) << "the headless LCD shows no logo";

    spit(tmp + "/in", "");
    pid_t emu = spawn_emu({"--fs", missing}, tmp + "/in", tmp + "/wout", tmp + "/werr");
    ASSERT_GT(emu, 0);
    std::string win = find_window();
    ASSERT_FALSE(win.empty()) << slurp(tmp + "/werr");
    sleep_ms(1000);
    expect_lcd_shows(run_tool({"xwd", "-id", win, "-silent"}), ref);

    run_tool({"xdotool", "key", "--window", win, "apostrophe"});
    int status = wait_for(emu, 10000);
    if (status < 0) {
        kill(emu, SIGKILL);
        wait_status(emu);
    }
    EXPECT_EQ(status, 0) << slurp(tmp + "/werr");
}

}  // namespace
