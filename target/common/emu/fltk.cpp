// The window board: the Ruzu 7Z front panel as an FLTK window. The LCD is
// shown enlarged on the left (whole pixels, two times unless --scale says
// otherwise; resizing the window picks the largest scale that fits); on the right read-only fields show
// every input and every channel output as a percentage, each rewritten only
// when its value changed. Keys act as the handset's buttons, sticks,
// switches and power key (the key map is in target/emu_ruzu7z/keys.cpp).
// A strip below holds the mouse's controls: two gimbals dragged like the
// sticks, the four switches and the eight trim buttons.
//
// Start-up: the window opens with the LCD alone, so the first LCD frame
// waits for nothing but the display connection; the value fields (whose
// fonts take the toolkit a while to set up) and the game controllers are
// added during the firmware's wait for its first 100 ms tick.
//
// Idle: between passes the board waits on the display connection itself;
// the 1 ms tick's signal interrupts that wait and the wait goes on, with no
// toolkit call. The toolkit runs only when the display has something for
// it, when the LCD changed, or when a value field changed.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <time.h>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "inputs.h"
#include "sound.h"
#include "sound_portaudio.h"
#ifdef RUZU_CONTROLLER
#include "sdl/controller.h"
#endif

enum {
    GIMBAL_SIZE = 110,
    STRIP_H = GIMBAL_SIZE + 12,
    STRIP_W = 464,
    MAX_SCALE = 6,
};

// The layout at LCD scale s: the LCD on the left, vertically centred in
// the top part; the value fields to its right, as far from its right edge
// as at scale 2; the mouse strip below.
static int lcd_scale = 2;
static int lcd_w(int s) { return LCD_WIDTH * s; }
static int lcd_h(int s) { return LCD_HEIGHT * s; }
static int top_h(int s) { return lcd_h(s) > 240 ? lcd_h(s) : 240; }
static int fields_dx(int s) { return lcd_w(s) - lcd_w(2); }
static int win_w(int s) { return 576 + fields_dx(s) > STRIP_W ? 576 + fields_dx(s) : STRIP_W; }
static int win_h(int s) { return top_h(s) + STRIP_H; }

static Fl_Window *main_window;
static Fl_Box *image;
static Fl_Output *raw[NUM_HANDSET_INPUTS];
static Fl_Output *final_[NUM_OUT_CHANNELS];
static char raw_labels[NUM_HANDSET_INPUTS][16];
static char final_labels[NUM_OUT_CHANNELS][8];
static u8 scaled_img[LCD_WIDTH * MAX_SCALE * LCD_HEIGHT * MAX_SCALE * 3];
// A window event was handled since PWR_Sleep began waiting.
static volatile int event_seen;
// The LCD box has been drawn once (the window is on the screen).
static int lcd_painted;
// The values the fields show (valid once `shown` is set).
static s32 shown_raw[NUM_HANDSET_INPUTS];
static s32 shown_final[NUM_OUT_CHANNELS];
static int shown;

static s64 mono_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (s64)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

#ifdef RUZU_CONTROLLER
// Game controllers: read every 10 ms while one is connected, every half
// second otherwise (to notice one being plugged in), from the main loop's
// passes (the idle wait makes no toolkit calls, so no toolkit timer runs);
// while one is connected the idle wait ends when its next reading is due.
static s64 controller_next;  // ns of the monotonic clock

static void poll_controllers(void)
{
    s64 now = mono_ns();
    if (now < controller_next)
        return;
    CTRL_Poll();
    controller_next = now + (CTRL_DeviceCount() ? 10000000 : 500000000);
}

// The module's controller listing (--list-controllers, via EMU_Setup).
extern "C" int ruzu7z_list_controllers(void) { return CTRL_List(stdout); }
#endif

// Each source pixel becomes a scale x scale block.
static void pixel_mult(const u8 *src, u8 *dst, int w, int h, int scale, int bpp)
{
    for (int y = 0; y < h; y++) {
        u8 *row = dst + (size_t)y * scale * w * scale * bpp;
        for (int x = 0; x < w; x++)
            for (int s = 0; s < scale; s++)
                memcpy(row + ((size_t)x * scale + s) * bpp, src + ((size_t)y * w + x) * bpp, bpp);
        for (int s = 1; s < scale; s++)
            memcpy(row + (size_t)s * w * scale * bpp, row, (size_t)w * scale * bpp);
    }
}

class image_box : public Fl_Box {
  public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override
    {
        pixel_mult(gui.image, scaled_img, LCD_WIDTH, LCD_HEIGHT, lcd_scale, 3);
        fl_draw_image(scaled_img, x(), y(), lcd_w(lcd_scale), lcd_h(lcd_scale), 3, 0);
        lcd_painted = 1;
    }
};

// The stick inputs, numbered as CHAN_ReadInput and the script's `stick`.
enum { INP_RIGHT_H = 1, INP_LEFT_V = 2, INP_RIGHT_V = 3, INP_LEFT_H = 4 };

// A stick gimbal the mouse drags: the pointer's place in the square sets
// the horizontal and vertical inputs (full travel between the knob's
// extremes, clamped to the axis range beyond them). On release the
// spring-loaded axes go back to the centre; the throttle axis stays where
// it was left.
static int throttle_input(void)
{
    return (Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3) ? INP_RIGHT_V : INP_LEFT_V;
}

static s32 axis_value(int pos, int size)
{
    s32 v = (s32)((s64)pos * (CHAN_MAX_VALUE - CHAN_MIN_VALUE) / (size - 1)) + CHAN_MIN_VALUE;
    return v < CHAN_MIN_VALUE ? CHAN_MIN_VALUE : v > CHAN_MAX_VALUE ? CHAN_MAX_VALUE : v;
}

// The knob's middle travels KNOB pixels inside the edges, so the knob
// stays within the square.
enum { KNOB = 6 };

class gimbal : public Fl_Widget {
    int h_input, v_input;
    s32 drawn_h = 0, drawn_v = 0;

  public:
    gimbal(int x, int y, int size, int h_in, int v_in, const char *label)
        : Fl_Widget(x, y, size, size, label), h_input(h_in), v_input(v_in)
    {
        labelsize(10);
        align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
    }
    // Marks the gimbal for drawing when its inputs moved (keys, controller).
    void follow()
    {
        if (CHAN_ReadInput(h_input) != drawn_h || CHAN_ReadInput(v_input) != drawn_v)
            redraw();
    }
    void draw() override
    {
        drawn_h = CHAN_ReadInput(h_input);
        drawn_v = CHAN_ReadInput(v_input);
        fl_draw_box(FL_DOWN_BOX, x(), y(), w(), h(), FL_DARK2);
        fl_color(FL_DARK3);
        fl_line(x() + w() / 2, y() + 2, x() + w() / 2, y() + h() - 3);
        fl_line(x() + 2, y() + h() / 2, x() + w() - 3, y() + h() / 2);
        int px = x() + KNOB + (int)((s64)(drawn_h - CHAN_MIN_VALUE) * (w() - 2 * KNOB - 1) / (CHAN_MAX_VALUE - CHAN_MIN_VALUE));
        int py = y() + KNOB + (int)((s64)(CHAN_MAX_VALUE - drawn_v) * (h() - 2 * KNOB - 1) / (CHAN_MAX_VALUE - CHAN_MIN_VALUE));
        fl_color(FL_BLACK);
        fl_pie(px - 5, py - 5, 11, 11, 0, 360);
        draw_label();
    }
    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
        case FL_DRAG:
            event_seen = 1;
            EMU_SetStickValue(h_input, axis_value(Fl::event_x() - x() - KNOB, w() - 2 * KNOB));
            EMU_SetStickValue(v_input, -axis_value(Fl::event_y() - y() - KNOB, h() - 2 * KNOB));
            redraw();
            return 1;
        case FL_RELEASE:
            event_seen = 1;
            if (h_input != throttle_input())
                EMU_SetStickValue(h_input, 0);
            if (v_input != throttle_input())
                EMU_SetStickValue(v_input, 0);
            redraw();
            return 1;
        default:
            return 0;
        }
    }
};

// A switch the mouse clicks: each click advances it as its key does.
class switch_button : public Fl_Widget {
    int *counter;
    const char *name;
    char text[16];
    int drawn = -1;

  public:
    switch_button(int x, int y, int w, int h, int *c, const char *n)
        : Fl_Widget(x, y, w, h), counter(c), name(n)
    {
        labelsize(10);
    }
    void follow()
    {
        if (*counter != drawn)
            redraw();
    }
    void draw() override
    {
        drawn = *counter;
        snprintf(text, sizeof(text), "%s %d", name, drawn);
        label(text);
        draw_box(FL_UP_BOX, FL_BACKGROUND_COLOR);
        draw_label();
    }
    int handle(int event) override
    {
        if (event != FL_PUSH)
            return event == FL_RELEASE;
        event_seen = 1;
        *counter = (*counter + 1) % 6;
        redraw();
        return 1;
    }
};

// A trim button held while the mouse button is down on it.
class trim_button : public Fl_Widget {
    int bit;
    int down = 0;

  public:
    trim_button(int x, int y, int w, int h, int b, const char *label) : Fl_Widget(x, y, w, h, label), bit(b)
    {
        labelsize(10);
    }
    void draw() override
    {
        draw_box(down ? FL_DOWN_BOX : FL_UP_BOX, FL_BACKGROUND_COLOR);
        draw_label();
    }
    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
            event_seen = 1;
            down = 1;
            gui.buttons |= 1u << bit;
            redraw();
            return 1;
        case FL_RELEASE:
            event_seen = 1;
            down = 0;
            gui.buttons &= ~(1u << bit);
            redraw();
            return 1;
        default:
            return 0;
        }
    }
};

static gimbal *gimbals[2];
static switch_button *switches[4];
static trim_button *trim_buttons[8];
static void place_widgets(void);

// The largest LCD scale whose layout fits w x h (1 if none does).
static int fitting_scale(int w, int h)
{
    int s = MAX_SCALE;
    while (s > 1 && (win_w(s) > w || win_h(s) > h))
        s--;
    return s;
}

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    void resize(int x, int y, int w, int h) override
    {
        Fl_Window::resize(x, y, w, h);
        int s = fitting_scale(w, h);
        if (s != lcd_scale) {
            lcd_scale = s;
            place_widgets();
            redraw();
        }
    }
    int handle(int event) override
    {
        switch (event) {
        case FL_KEYDOWN:
        case FL_SHORTCUT:
            // Key releases go to the focus widget only. Without a window
            // manager (or with synthetic key events) nobody may have the
            // focus yet, and a held button would never be let go.
            if (Fl::focus() != this)
                Fl::focus(this);
            event_seen = 1;
            redraw();
            EMU_KeyDown(Fl::event_key(), Fl::event_text(), Fl::event_shift() ? 1 : 0);
            return 1;
        case FL_KEYUP:
            event_seen = 1;
            EMU_KeyUp(Fl::event_key(), Fl::event_text(), Fl::event_shift() ? 1 : 0);
            return 1;
        case FL_FOCUS:
            return 1;
        case FL_UNFOCUS:
            // Key releases after the focus has gone never arrive: let go of
            // every button rather than leave one held.
            event_seen = 1;
            EMU_FocusLost();
            return 1;
        case FL_PUSH:
        case FL_DRAG:
        case FL_RELEASE:
            event_seen = 1;
            Fl_Window::handle(event);  // the strip's controls
            return 1;
        default:
            return Fl_Window::handle(event);
        }
    }
};

// Shows `value` in field o unless it shows it already; 1 if it changed.
static int show_value(Fl_Output *o, s32 *shown_value, s32 value)
{
    if (shown && *shown_value == value)
        return 0;
    *shown_value = value;
    char buf[32];
    EMU_FormatPercent(buf, sizeof(buf), value);
    const char *old = o->value();
    if (old && strcmp(old, buf) == 0)
        return 0;
    o->value(buf);
    return 1;
}

// Brings the value fields up to date: only fields whose value changed are
// formatted and marked for drawing. 1 if any was.
static int update_values(void)
{
    if (!raw[0])
        return 0;
    int changed = 0;
    for (int i = 0; i < NUM_HANDSET_INPUTS; i++)
        changed |= show_value(raw[i], &shown_raw[i], CHAN_ReadInput(i + 1));
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        changed |= show_value(final_[i], &shown_final[i], Channels[i]);
    for (gimbal *g : gimbals)
        if (g)
            g->follow();
    for (switch_button *b : switches)
        if (b)
            b->follow();
    shown = 1;
    return changed;
}

// Run by the toolkit whenever it is about to wait (also inside the close
// question).
static void update_values_cb(void *) { update_values(); }

// The window's close request. The question's default (Return) saves;
// Escape, or a second close request while the question is open, cancels
// and the emulator goes on running.
static void close_window(Fl_Widget *, void *)
{
    fl_message_title("Ruzu 7Z emulator");
    switch (fl_choice("Save changes before closing?", "Cancel", "Save && Exit", "Exit")) {
    case 1:
        EMU_CloseSave();  // the firmware's power-off path saves and exits
        break;
    case 2:
        EMU_Exit(0);
    default:
        break;  // cancelled
    }
    // Key releases go to the focus widget: give the focus back.
    if (main_window)
        Fl::focus(main_window);
}

enum { FIELD_H = 15, FIELD_TEXT_SIZE = 10 };

// Width of the value fields: the widest text the percentage format makes
// for any input or channel value ("-327.68%" at most: channels stay within
// the 16-bit range, digits are equally wide) plus the frame and the text
// margins, and never less than the channel fields' 50 pixels.
static int field_width(void)
{
    fl_open_display();
    fl_font(FL_HELVETICA, FIELD_TEXT_SIZE);
    int w = 0, h = 0;
    fl_measure("-888.88%", w, h, 0);
    w += Fl::box_dw(FL_DOWN_BOX) + 9;
    return w > 50 ? w : 50;
}

static Fl_Output *make_field(int x, int y, int w, const char *label)
{
    Fl_Output *o = new Fl_Output(x, y, w, FIELD_H, label);
    o->textfont(FL_HELVETICA);
    o->textsize(FIELD_TEXT_SIZE);
    o->labelsize(FIELD_TEXT_SIZE);
    o->visible_focus(0);
    return o;
}

// The mouse controls below the LCD and the value fields: the left and
// right gimbals, the switches, the trim buttons in pairs (minus, plus).
static void build_strip(void)
{
    gimbals[0] = new gimbal(0, 0, GIMBAL_SIZE, INP_LEFT_H, INP_LEFT_V, "L");
    gimbals[1] = new gimbal(0, 0, GIMBAL_SIZE, INP_RIGHT_H, INP_RIGHT_V, "R");
    static const char *const names[4] = {"HOLD", "FMODE", "SW A", "SW B"};
    int *const counters[4] = {&gui.rud_dr, &gui.gear, &gui.ele_dr, &gui.ail_dr};
    for (int i = 0; i < 4; i++)
        switches[i] = new switch_button(0, 0, 72, 24, counters[i], names[i]);
    // Button bits 0..7: LV-, LV+, RV-, RV+, LH-, LH+, RH-, RH+.
    static const char *const trims[8] = {"LV-", "LV+", "RV-", "RV+", "LH-", "LH+", "RH-", "RH+"};
    for (int b = 0; b < 8; b++)
        trim_buttons[b] = new trim_button(0, 0, 44, 24, b, trims[b]);
}

static int field_w;  // the value fields' width (field_width(), once)

// Puts every widget where the layout of the current scale has it.
static void place_widgets(void)
{
    const int s = lcd_scale;
    if (image)
        image->resize(0, (top_h(s) - lcd_h(s)) / 2, lcd_w(s), lcd_h(s));
    if (!raw[0])
        return;
    // The fields stand where the handset's layout puts them; wider ones
    // keep their left edge, the last column keeps clear of the window edge.
    const int dx = fields_dx(s), right = 576 + dx - 4;
    const int raw_w = field_w > 60 ? field_w : 60;
    for (int i = 0; i < NUM_HANDSET_INPUTS; i++) {
        int col = i / 7, row = i % 7;
        int x = (col ? 486 : 346) + dx;
        if (col && x + raw_w > right)
            x = right - raw_w;
        raw[i]->resize(x, 5 + 20 * row, raw_w, FIELD_H);
    }
    for (int c = 0; c < NUM_OUT_CHANNELS; c++) {
        static const int xs[3] = {306, 406, 516};
        int x = xs[c / 4] + dx;
        if (c / 4 == 2 && x + field_w > right)
            x = right - field_w;
        final_[c]->resize(x, 155 + 20 * (c % 4), field_w, FIELD_H);
    }
    const int y = top_h(s) + 4;
    gimbals[0]->resize(16, y, GIMBAL_SIZE, GIMBAL_SIZE);
    gimbals[1]->resize(142, y, GIMBAL_SIZE, GIMBAL_SIZE);
    for (int i = 0; i < 4; i++)
        switches[i]->resize(272, y + 28 * i, 72, 24);
    static const int rows[4] = {0, 2, 1, 3};  // LV, RV, LH, RH shown as LV, LH, RV, RH
    for (int b = 0; b < 8; b++)
        trim_buttons[b]->resize(364 + 48 * (b % 2), y + 28 * rows[b / 2], 44, 24);
}

// The value fields, added to the window once it shows the LCD (and the
// game controllers, whose library takes a while to start as well).
static void build_panel(void)
{
    if (raw[0] || !main_window)
        return;
#ifdef RUZU_CONTROLLER
    CTRL_Open(NULL);
#endif
    main_window->begin();
    field_w = field_width();
    char name[16];
    for (int i = 0; i < NUM_HANDSET_INPUTS; i++) {
        if (i < NUM_STICK_INPUTS)
            strlcpy(raw_labels[i], tx_stick_names[i], sizeof(raw_labels[i]));
        else
            strlcpy(raw_labels[i], INPUT_SourceName(name, i + 1), 10);
        raw[i] = make_field(0, 0, field_w, raw_labels[i]);
    }
    for (int c = 0; c < NUM_OUT_CHANNELS; c++) {
        snprintf(final_labels[c], sizeof(final_labels[c]), "Ch%d", c + 1);
        final_[c] = make_field(0, 0, field_w, final_labels[c]);
    }
    build_strip();
    place_widgets();
    main_window->end();
    shown = 0;
    update_values();
    main_window->redraw();
    Fl::flush();
}

// The display connection signals new data (SIGIO, to the main thread
// only). The signal is blocked except while the board waits, so it ends
// that wait and nothing else; the wait then watches no file: the 1 ms
// tick's signal interrupts it and it goes on as a bare sleep would.
static volatile sig_atomic_t display_signalled;
static int display_async;
static sigset_t display_io;  // SIGIO alone

static void on_display_io(int) { display_signalled = 1; }

static void watch_display(void)
{
    int fd = ConnectionNumber(fl_display);
    struct sigaction sa = {};
    sa.sa_handler = on_display_io;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigemptyset(&display_io);
    sigaddset(&display_io, SIGIO);
    struct f_owner_ex owner = {F_OWNER_TID, gettid()};
    if (sigaction(SIGIO, &sa, NULL) != 0 || pthread_sigmask(SIG_BLOCK, &display_io, NULL) != 0)
        return;
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETOWN_EX, &owner) != 0 || fcntl(fd, F_SETFL, fl | O_ASYNC) != 0)
        return;
    display_async = 1;
}

static void fltk_lcd_init(void)
{
    Fl::visual(FL_RGB);
    lcd_scale = emu_options.scale >= 1 && emu_options.scale <= MAX_SCALE ? emu_options.scale : 2;
    main_window = new mywin(win_w(lcd_scale), win_h(lcd_scale));
    main_window->xclass("ruzu7z-emu");
    image = new image_box(0, 0, lcd_w(lcd_scale), lcd_h(lcd_scale));
    place_widgets();
    main_window->end();
    main_window->resizable(NULL);  // the widgets are placed by place_widgets
    main_window->size_range(win_w(1), win_h(1));
    main_window->show();
    Fl::focus(main_window);
    main_window->callback(close_window);
    Fl::add_check(update_values_cb);
    watch_display();
    // Until the window is on the screen with its LCD drawn (a second at
    // most: without a display server answering, the start goes on).
    for (int i = 0; i < 100 && !lcd_painted; i++) {
        Fl::check();
        if (lcd_painted)
            break;
        struct pollfd p = {ConnectionNumber(fl_display), POLLIN, 0};
        poll(&p, 1, 10);
    }
}

// Something for the toolkit: events it has queued, or data on the display
// connection. Asking costs no toolkit work (one poll of the connection).
static int display_has_input(void)
{
    if (!fl_display)
        return 0;
    if (XEventsQueued(fl_display, QueuedAlready))
        return 1;
    struct pollfd p = {ConnectionNumber(fl_display), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

static void fltk_check(void)
{
#ifdef RUZU_CONTROLLER
    poll_controllers();
#endif
    if (display_has_input())
        Fl::check();
}

static void fltk_flush(void) { Fl::flush(); }

static void fltk_lcd_update(void)
{
    if (image)
        image->redraw();
    update_values();
    if (display_has_input())
        Fl::check();
    else
        Fl::flush();
}

// Waits until the display has something for the toolkit or `end` (ns of
// the monotonic clock) has come; 1 for input.
static int wait_for_display(s64 end)
{
    if (XEventsQueued(fl_display, QueuedAlready))
        return 1;  // read from the connection already
    struct pollfd p = {ConnectionNumber(fl_display), POLLIN, 0};
    display_signalled = 0;
    if (display_async)
        pthread_sigmask(SIG_UNBLOCK, &display_io, NULL);  // a pending one arrives now
    int input = poll(&p, 1, 0) > 0;
    EMU_ClockIdleWait(1);
    while (!input && !display_signalled) {
        s64 left = end - mono_ns();
        if (left <= 0)
            break;
        int ms = (int)((left + 999999) / 1000000);
        // Data arriving just before the wait starts ends it at the next
        // tick, 5 ms later at most.
        int r = display_async ? poll(NULL, 0, ms) : poll(&p, 1, ms);
        if (r > 0)
            input = 1;
        else if (r == 0 || errno != EINTR)
            break;  // the time is up, or a failed wait
        // Interrupted (the tick, or the display): look again. The tick
        // that raised the 100 ms flag ends the wait, so the main loop's
        // 100 ms work runs when it is due and the wait's own time limit,
        // a moment later, never has to wake the process.
        if (priority_ready & (1 << LOW_PRIORITY))
            break;
    }
    EMU_ClockIdleWait(0);
    if (display_async)
        pthread_sigmask(SIG_BLOCK, &display_io, NULL);
    return input || display_signalled;
}

// Waits up to 0.1 s (or until the 100 ms flag is raised, or the next
// reading of a connected game controller is due) for window events and
// handles those that arrive. The changed value fields are drawn first.
// Between events no toolkit code runs, and once the model is at rest the
// 5 ms mixer pass no longer wakes the process (EMU_ClockIdleWait), so an
// idle window wakes about ten times a second.
static void fltk_sleep(void)
{
    build_panel();
    if (update_values())
        Fl::flush();
    event_seen = 0;
    s64 end = mono_ns() + 100000000;
#ifdef RUZU_CONTROLLER
    // Read here too: a pass of the main loop may not come before the wait
    // ends (no 100 ms flag, no window event).
    poll_controllers();
    if (CTRL_DeviceCount() && controller_next < end)
        end = controller_next;
#endif
    if (fl_display && wait_for_display(end))
        Fl::check();
    if (paData.pumped)
        SOUND_Pump(CLOCK_getms());
}

// The firmware's busy waits (the start-up's wait for the first 100 ms tick
// above all): the board builds the value fields it left out at first.
static void fltk_idle(void)
{
    build_panel();
    if (paData.pumped)
        SOUND_Pump(CLOCK_getms());
}

static const struct EmuBoard window_board = {
    "window",
    fltk_lcd_init,
    fltk_check,
    fltk_flush,
    fltk_lcd_update,
    fltk_sleep,
    fltk_idle,
    NULL,
    PA_SoundOpen,
    PA_SoundStart,
    PA_SoundStop,
    PA_SoundClose,
};

// The module's entry (ruzu7z-window.so, loaded by EMU_Setup).
extern "C" const struct EmuBoard *ruzu7z_window_board(void)
{
    return &window_board;
}
