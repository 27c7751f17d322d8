// The real window under a private Xvfb: keys sent with xdotool reach the
// front panel (trim presses, the power key), the LCD region of a window
// screenshot matches the headless board's rendering of the same key
// sequence, and the model saved at power-off is the same as headless.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include <X11/Xlib.h>

#include "common.h"
#include "emu_run.h"
#include "screens.h"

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

// The argument vector for posix_spawn of `args` (pointing into them).
std::vector<char *> argv_of(std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs a helper program to its end; its standard output.
std::string run_tool(std::vector<std::string> args, int *status = nullptr)
{
    std::string tmp = TEST_TempDir();
    std::vector<char *> argv = argv_of(args);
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

// What a window manager sends when the user closes a window.
bool send_close_request(const std::string &win)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = (Window)strtoul(win.c_str(), nullptr, 0);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    Status st = XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XCloseDisplay(d);
    return st != 0;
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

// The LCD box of a window screenshot of w x h: at (0, y0), each LCD pixel
// a scale x scale block, lit black, unlit grey, matching a headless PBM
// picture.
void expect_lcd_shows(const Image &img, const std::string &pbm, int scale = 2, int y0 = 56, int w = 576, int h = 362)
{
    ASSERT_EQ(img.w, w);
    ASSERT_EQ(img.h, h);  // the LCD and value fields, the mouse strip below
    ASSERT_EQ(pbm.size(), 10u + 64 * 129);
    int mismatches = 0, odd = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            bool want = pbm[10 + y * 129 + x] == '1';
            for (int dy = 0; dy < scale; dy++)
                for (int dx = 0; dx < scale; dx++) {
                    const u8 *p = &img.rgb[((size_t)(y0 + scale * y + dy) * img.w + scale * x + dx) * 3];
                    bool lit = p[0] == 0 && p[1] == 0 && p[2] == 0;
                    bool unlit = p[0] == 0xaa && p[1] == 0xaa && p[2] == 0xaa;
                    odd += !(lit || unlit);
                    mismatches += lit != want;
                }
        }
    EXPECT_EQ(odd, 0);
    EXPECT_EQ(mismatches, 0);
}

// The first window that "xdotool search `by` `what`" finds, asked every
// 0.1 s for up to `ms`; empty if none appeared.
std::string search_window(const std::string &by, const std::string &what, int ms)
{
    for (int i = 0; i < ms / 100; i++) {
        std::string ids = run_tool({"xdotool", "search", by, what});
        std::string id = ids.substr(0, ids.find('\n'));
        if (!id.empty())
            return id;
        sleep_ms(100);
    }
    return "";
}

class Window : public ::testing::Test {
protected:
    pid_t xvfb = -1;
    pid_t emu = -1;        // the emulator, while it runs
    std::string win;       // its window id
    std::string out, err;  // the files of its standard output and error

    void SetUp() override
    {
        if (!in_path("Xvfb") || !in_path("xdotool") || !in_path("xwd"))
            GTEST_SKIP() << "needs Xvfb, xdotool and xwd (xvfb, xdotool, x11-apps)";
        // Xvfb picks a free display itself and writes its number to the
        // pipe once it accepts connections: no race with other servers.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> a = {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
        std::vector<char *> argv = argv_of(a);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        int rc = posix_spawnp(&xvfb, "Xvfb", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        ASSERT_EQ(rc, 0);
        std::string num;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            num += c;
        close(fds[0]);
        ASSERT_FALSE(num.empty()) << "Xvfb did not report its display";
        setenv("DISPLAY", (":" + num).c_str(), 1);
    }
    // Starts the emulator's window board with `args` (nothing on standard
    // input) and waits up to 10 s for its window.
    void open_window(const std::vector<std::string> &args)
    {
        std::string tmp = TEST_TempDir();
        out = tmp + "/wout";
        err = tmp + "/werr";
        spit(tmp + "/in", "");
        emu = spawn_emu(args, tmp + "/in", out, err);
        ASSERT_GT(emu, 0);
        win = search_window("--class", "ruzu7z-emu", 10000);
        ASSERT_FALSE(win.empty()) << slurp(err);
    }
    // A screenshot of window `id` (the emulator's by default).
    Image screenshot(const std::string &id = "")
    {
        return read_xwd(run_tool({"xwd", "-id", id.empty() ? win : id, "-silent"}));
    }
    // Sends keys to window `id` (the emulator's by default): "xdotool key"
    // with `keys` after the window; xdotool's status.
    int send_keys(const std::vector<std::string> &keys, const std::string &id = "")
    {
        std::vector<std::string> args = {"xdotool", "key", "--window", id.empty() ? win : id};
        args.insert(args.end(), keys.begin(), keys.end());
        int st;
        run_tool(args, &st);
        return st;
    }
    // Holds Up long enough for the first quick page.
    void hold_up_for_quick_page()
    {
        run_tool({"xdotool", "keydown", "--window", win, "Up"});
        sleep_ms(900);
        run_tool({"xdotool", "keyup", "--window", win, "Up"});
        sleep_ms(500);
    }
    // Waits up to 10 s for the emulator to end, killing it if it does not;
    // its exit status, or -1 if it had to be killed.
    int wait_end()
    {
        int status = wait_for(emu, 10000);
        if (status < 0) {
            kill(emu, SIGKILL);
            wait_status(emu);
        }
        emu = -1;
        return status;
    }
    // Ends the emulator without waiting for a power-off.
    void stop_emu()
    {
        kill(emu, SIGTERM);
        wait_status(emu);
        emu = -1;
    }
    // The close question's window id (empty if none appeared within `ms`).
    std::string find_close_question(int ms = 5000) { return search_window("--name", "Ruzu 7Z emulator", ms); }
    bool close_question_gone()
    {
        for (int i = 0; i < 30; i++) {
            if (run_tool({"xdotool", "search", "--name", "Ruzu 7Z emulator"}).empty())
                return true;
            sleep_ms(100);
        }
        return false;
    }
    void TearDown() override
    {
        if (emu > 0) {  // a test that stopped half-way
            kill(emu, SIGKILL);
            wait_status(emu);
        }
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
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", wroot}));
    sleep_ms(5000);  // past the start-up screens, as the headless wait
    EXPECT_EQ(send_keys({"--delay", "300", "shift+q", "shift+q"}), 0);
    sleep_ms(1500);

    expect_lcd_shows(screenshot(), ref);

    // The power key ends the program through the power-off path, which
    // saves the model changed by the two trim presses.
    send_keys({"apostrophe"});
    EXPECT_EQ(wait_end(), 0) << slurp(err);
    EXPECT_EQ(slurp(wroot + "/models/model1.ini"), slurp(hroot + "/models/model1.ini"));
    EXPECT_NE(slurp(wroot + "/models/model1.ini"), slurp(TEST_SourcePath("filesystem/ruzu7z/models/model1.ini")));
}

// With a file system that cannot be used the emulator waits in USB mode:
// the window shows the USB logo (as the headless board draws it) until the
// power key.
TEST_F(Window, UsbModeShowsTheLogoUntilThePowerKey)
{
    std::string tmp = TEST_TempDir();
    std::string missing = tmp + "/not-a-dir";
    spit(missing, "");
    EmuResult h = run_emu({"--headless", "--fs", missing}, "wait 200\nscreen " + tmp + "/usb.pbm\npower\n");
    ASSERT_EQ(h.status, 0) << h.err;
    std::string ref = slurp(tmp + "/usb.pbm");
    ASSERT_NE(ref.find('1'), std::string::npos) << "the headless LCD shows no logo";

    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", missing}));
    sleep_ms(1000);
    expect_lcd_shows(screenshot(), ref);

    send_keys({"apostrophe"});
    EXPECT_EQ(wait_end(), 0) << slurp(err);
}

// Closing the window asks "Save changes before closing?". Escape goes back
// to the running emulator (nothing saved, the keys work as before); Return
// picks the default, "Save & Exit", which saves the changed model.
TEST_F(Window, CloseQuestionEscapeGoesBackReturnSaves)
{
    std::string root = fresh_root();
    std::string shipped = slurp(root + "/models/model1.ini");
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", root}));
    sleep_ms(4000);
    send_keys({"--delay", "300", "shift+q", "shift+q"});
    sleep_ms(500);

    ASSERT_TRUE(send_close_request(win));
    std::string q = find_close_question();
    ASSERT_FALSE(q.empty()) << "no close question";
    Image dlg = screenshot(q);
    EXPECT_GT(dlg.w, 200) << "the question has room for its text and three buttons";
    send_keys({"Escape"}, q);
    EXPECT_TRUE(close_question_gone());
    EXPECT_EQ(wait_for(emu, 1000), -1) << "Escape ended the emulator";
    EXPECT_EQ(slurp(root + "/models/model1.ini"), shipped) << "Escape saved";

    ASSERT_TRUE(send_close_request(win));
    q = find_close_question();
    ASSERT_FALSE(q.empty()) << "no close question the second time";
    send_keys({"Return"}, q);
    EXPECT_EQ(wait_end(), 0) << slurp(err);
    // The two trim steps were saved.
    std::string saved = slurp(root + "/models/model1.ini");
    EXPECT_NE(saved, shipped);
    EXPECT_NE(saved.find("value=2,"), std::string::npos) << saved;
}

// Closing the window during a range test: "Save & Exit" ends the test
// before the model is saved, exactly like the power key, so the model file
// gets the trim steps made meanwhile but keeps its 150mW.
TEST_F(Window, CloseSaveDuringARangeTestKeepsTheModelsPower)
{
    std::string root = fresh_root();
    SetQuickPage(root, "Range Test");
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", root}));
    sleep_ms(4500);  // past the splash screen
    hold_up_for_quick_page();
    send_keys({"--delay", "300", "Return", "shift+q", "shift+q"});
    sleep_ms(500);

    ASSERT_TRUE(send_close_request(win));
    std::string q = find_close_question();
    ASSERT_FALSE(q.empty()) << "no close question";
    send_keys({"Return"}, q);
    EXPECT_EQ(wait_end(), 0) << slurp(err);
    std::string saved = slurp(root + "/models/model1.ini");
    EXPECT_NE(saved.find("value=2,"), std::string::npos) << saved;  // the trims: a save happened
    EXPECT_NE(saved.find("\ntx_power=150mW\n"), std::string::npos) << saved;
}

// The USB page's drive wait in the window: the window keeps answering (it
// shows "USB drive Off" as the headless board draws it), the next Return
// ends the wait, and the power key still powers off.
TEST_F(Window, UsbDriveWaitKeepsTheWindowAnswering)
{
    std::string tmp = TEST_TempDir();
    std::string hroot = fresh_root();
    SetQuickPage(hroot, "USB");
    EmuResult h = run_emu({"--headless", "--fs", hroot},
                          SplashThenQuickPage() + "tap Enter\nscreen " + tmp + "/drive.pbm\n"
                          "tap Enter\nscreen " + tmp + "/back.pbm\npower\n");
    ASSERT_EQ(h.status, 0) << h.err;

    std::string root = fresh_root();
    SetQuickPage(root, "USB");
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", root}));
    sleep_ms(4500);
    hold_up_for_quick_page();
    send_keys({"Return"});
    sleep_ms(1000);
    expect_lcd_shows(screenshot(), slurp(tmp + "/drive.pbm"));
    send_keys({"Return"});
    sleep_ms(1000);
    expect_lcd_shows(screenshot(), slurp(tmp + "/back.pbm"));
    send_keys({"apostrophe"});
    EXPECT_EQ(wait_end(), 0) << slurp(err);
    EXPECT_NE(slurp(out).find("Wait Press\nPressed\n"), std::string::npos);
}

// Every value field shows its whole text: "-100.00%" (the throttle input
// and channel 3 at start) keeps a margin before the field's right frame
// instead of running into it.
TEST_F(Window, ValueFieldsShowTheirWholeText)
{
    std::string root = fresh_root();
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", root}));
    struct Field {
        int x, y, right, first, last;  // inside's left, top, right; text's extent
    };
    // A field's inside is white: each one is found by the top row of its
    // inside. Screenshots are taken until every field shows its value (a
    // busy machine may take a while to fill them in).
    std::vector<Field> fields;
    for (int attempt = 0; attempt < 40 && fields.size() < 26; attempt++) {
        sleep_ms(500);
        Image img = screenshot();
        ASSERT_EQ(img.w, 576);
        auto white = [&](int x, int y) {
            const u8 *p = &img.rgb[((size_t)y * img.w + x) * 3];
            return p[0] == 255 && p[1] == 255 && p[2] == 255;
        };
        fields.clear();
        for (int y = 1; y < img.h; y++) {
            for (int x = 0; x < img.w; x++) {
                if (!white(x, y) || white(x, y - 1))
                    continue;
                int a = x;
                while (x < img.w && white(x, y))
                    x++;
                int b = x - 1;
                if (b - a < 30)
                    continue;
                int bottom = y;
                while (bottom + 1 < img.h && white(a, bottom + 1))
                    bottom++;
                int first = -1, last = -1;
                for (int r = y; r <= bottom; r++)
                    for (int c = a; c <= b; c++) {
                        const u8 *p = &img.rgb[((size_t)r * img.w + c) * 3];
                        if (p[0] + p[1] + p[2] < 384) {
                            if (first < 0 || c < first)
                                first = c;
                            last = c > last ? c : last;
                        }
                    }
                if (last >= 0)
                    fields.push_back({a, y, b, first, last});
            }
        }
    }
    stop_emu();
    EXPECT_EQ(fields.size(), 26u);
    int full_width = 0;
    for (const Field &f : fields) {
        EXPECT_GE(f.right - f.last, 2) << "text runs into the frame of the field at " << f.x << "," << f.y;
        if (f.first - f.x <= 3)
            full_width++;  // a value without leading blanks, like -100.00%
    }
    EXPECT_GE(full_width, 3);
}

// The inside of the value field of input `row` + 1 (first column): its
// pixels, to compare the text two fields show.
std::vector<u8> input_field(const Image &img, int row)
{
    std::vector<u8> px;
    for (int y = 5 + 20 * row + 3; y < 5 + 20 * row + 13; y++)
        for (int x = 349; x < 402; x++)
            for (int c = 0; c < 3; c++)
                px.push_back(img.rgb[((size_t)y * img.w + x) * 3 + c]);
    return px;
}

// The inside of the value field of channel `ch` + 1 (1..4, the first
// column of channel fields).
std::vector<u8> channel_field(const Image &img, int ch)
{
    std::vector<u8> px;
    for (int y = 155 + 20 * ch + 3; y < 155 + 20 * ch + 13; y++)
        for (int x = 309; x < 363; x++)
            for (int c = 0; c < 3; c++)
                px.push_back(img.rgb[((size_t)y * img.w + x) * 3 + c]);
    return px;
}

// The strip below the LCD: dragging a gimbal moves its two inputs (clamped
// to the axis range beyond the square), releasing it recentres the spring
// axes while the throttle (left vertical in mode 2) stays, and the mixer
// output of channel 1 (aileron) follows at once, also from an idle window
// whose mixer passes had stopped; a switch click
// advances the switch like its key; trim buttons held with the mouse trim
// as the Shift keys do (the saved model matches the headless one).
TEST_F(Window, MouseStripDragsSticksClicksSwitchesAndTrims)
{
    std::string hroot = fresh_root();
    EmuResult h = run_emu({"--headless", "--fs", hroot}, "wait 5000\nkey Q\nwait 150\nkey Q\nwait 500\nkey '\n");
    ASSERT_EQ(h.status, 0) << h.err;

    std::string wroot = fresh_root();
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", wroot}));
    sleep_ms(5000);
    auto shot = [&] {
        sleep_ms(600);
        return screenshot();
    };
    auto mouse = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        int st;
        run_tool(args, &st);
        EXPECT_EQ(st, 0);
    };
    enum { RIGHT_H, LEFT_V, RIGHT_V, LEFT_H, HOLD0, HOLD1 };
    Image start = shot();
    ASSERT_EQ(start.h, 362);
    const std::vector<u8> zero = input_field(start, RIGHT_H), full = input_field(start, HOLD0),
                          low = input_field(start, LEFT_V);
    ASSERT_NE(zero, full);
    ASSERT_NE(full, low);
    ASSERT_NE(zero, low);
    const std::vector<u8> ch1_rest = channel_field(start, 0);

    // The right gimbal (142..251, 244..353) dragged past its bottom right.
    mouse({"mousemove", "--window", win, "197", "299", "mousedown", "1"});
    mouse({"mousemove", "--window", win, "230", "320"});
    mouse({"mousemove", "--window", win, "400", "400"});
    Image held = shot();
    EXPECT_EQ(input_field(held, RIGHT_H), full);
    EXPECT_EQ(input_field(held, RIGHT_V), low);
    EXPECT_NE(channel_field(held, 0), ch1_rest) << "channel 1 did not follow the aileron stick";
    mouse({"mouseup", "1"});
    Image released = shot();
    EXPECT_EQ(input_field(released, RIGHT_H), zero);
    EXPECT_EQ(input_field(released, RIGHT_V), zero);
    EXPECT_EQ(channel_field(released, 0), ch1_rest);

    // The left gimbal (16..125) pushed up past its top and to the left.
    mouse({"mousemove", "--window", win, "70", "299", "mousedown", "1"});
    mouse({"mousemove", "--window", win, "40", "260"});
    mouse({"mousemove", "--window", win, "2", "150"});
    held = shot();
    EXPECT_EQ(input_field(held, LEFT_V), full);
    EXPECT_EQ(input_field(held, LEFT_H), low);
    mouse({"mouseup", "1"});
    released = shot();
    EXPECT_EQ(input_field(released, LEFT_V), full) << "the throttle stays";
    EXPECT_EQ(input_field(released, LEFT_H), zero);

    // HOLD (272.., 244..268) clicked once: HOLD0 and HOLD1 swap.
    const std::vector<u8> hold1 = input_field(released, HOLD1);
    mouse({"mousemove", "--window", win, "300", "256", "click", "1"});
    Image clicked = shot();
    EXPECT_EQ(input_field(clicked, HOLD0), hold1);
    EXPECT_EQ(input_field(clicked, HOLD1), full);

    // LV+ (412..455, 244..268) held twice, as the two Shift+Q of the
    // headless run.
    for (int i = 0; i < 2; i++) {
        mouse({"mousemove", "--window", win, "430", "256", "mousedown", "1"});
        sleep_ms(150);
        mouse({"mouseup", "1"});
        sleep_ms(300);
    }
    sleep_ms(500);
    send_keys({"apostrophe"});
    EXPECT_EQ(wait_end(), 0) << slurp(err);
    // The trims match; the switch and the sticks are not saved in the model.
    EXPECT_EQ(slurp(wroot + "/models/model1.ini"), slurp(hroot + "/models/model1.ini"));
}

// --scale 3 shows the LCD three times enlarged, pixel for pixel the
// headless screen; resizing the window to one too small for scale 2 brings
// the largest scale that fits, 1. Wrong --scale values are refused.
TEST_F(Window, ScaleEnlargesTheLcdByWholePixelsAndFollowsTheWindowSize)
{
    std::string tmp = TEST_TempDir();
    std::string hroot = fresh_root();
    EmuResult h = run_emu({"--headless", "--fs", hroot}, "wait 5000\nscreen " + tmp + "/ref.pbm\n");
    ASSERT_EQ(h.status, 0) << h.err;
    std::string ref = slurp(tmp + "/ref.pbm");
    ASSERT_NE(ref.find('1'), std::string::npos);
    for (const char *bad : {"0", "7", "2.5", "x"})
        EXPECT_EQ(run_emu({"--scale", bad, "--fs", hroot}, "").status, 2) << bad;
    EXPECT_EQ(run_emu({"--headless", "--scale", "3", "--fs", hroot}, "").status, 2);

    std::string wroot = fresh_root();
    ASSERT_NO_FATAL_FAILURE(open_window({"--fs", wroot, "--scale", "3"}));
    sleep_ms(5000);
    // Scale 3: the LCD 384 x 192 centred in the 240-pixel top part, the
    // value fields 128 pixels further right than at scale 2.
    expect_lcd_shows(screenshot(), ref, 3, 24, 704, 362);

    int st;
    run_tool({"xdotool", "windowsize", win, "500", "400"}, &st);
    EXPECT_EQ(st, 0);
    sleep_ms(1000);
    expect_lcd_shows(screenshot(), ref, 1, 88, 500, 400);

    stop_emu();
}

}  // namespace
