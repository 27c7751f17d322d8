// The window board: the Ruzu 7Z front panel as an FLTK window. The LCD is
// shown enlarged two times on the left; on the right read-only fields show
// every input and every channel output as a percentage, updated whenever
// the toolkit is about to wait. Keys act as the handset's buttons, sticks,
// switches and power key (the key map is in target/emu_ruzu7z/keys.cpp).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <errno.h>
#include <time.h>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "inputs.h"
#include "sound.h"
#include "sound_portaudio.h"

enum {
    WIN_W = 576,
    WIN_H = 240,
    LCD_SCALE = 2,
    LCD_W = LCD_WIDTH * LCD_SCALE,
    LCD_H = LCD_HEIGHT * LCD_SCALE,
};

static Fl_Window *main_window;
static Fl_Box *image;
static Fl_Output *raw[NUM_HANDSET_INPUTS];
static Fl_Output *final_[NUM_OUT_CHANNELS];
static char raw_labels[NUM_HANDSET_INPUTS][16];
static char final_labels[NUM_OUT_CHANNELS][8];
static u8 scaled_img[LCD_W * LCD_H * 3];
static int image_ypos;
// A window event was handled since PWR_Sleep began waiting.
static volatile int event_seen;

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
        pixel_mult(gui.image, scaled_img, LCD_WIDTH, LCD_HEIGHT, LCD_SCALE, 3);
        fl_draw_image(scaled_img, x(), y(), LCD_W, LCD_H, 3, 0);
    }
};

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h) {}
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
            return 1;
        default:
            return Fl_Window::handle(event);
        }
    }
};

static void set_text(Fl_Output *o, const char *text)
{
    const char *old = o->value();
    if (!old || strcmp(old, text) != 0)
        o->value(text);
}

static void update_channels(void *)
{
    if (!raw[0])
        return;
    char buf[32];
    for (int i = 0; i < NUM_HANDSET_INPUTS; i++) {
        EMU_FormatPercent(buf, sizeof(buf), CHAN_ReadInput(i + 1));
        set_text(raw[i], buf);
    }
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        EMU_FormatPercent(buf, sizeof(buf), Channels[i]);
        set_text(final_[i], buf);
    }
}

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

static void fltk_lcd_init(void)
{
    Fl::visual(FL_RGB);
    main_window = new mywin(WIN_W, WIN_H);
    main_window->xclass("ruzu7z-emu");
    image_ypos = (WIN_H - LCD_H) / 2;
    image = new image_box(0, image_ypos, LCD_W, LCD_H);

    // The fields stand where the handset's layout puts them; wider ones
    // keep their left edge, the last column keeps clear of the window edge.
    const int fw = field_width();
    const int raw_w = fw > 60 ? fw : 60;
    char name[16];
    for (int i = 0; i < NUM_HANDSET_INPUTS; i++) {
        if (i < NUM_STICK_INPUTS)
            strlcpy(raw_labels[i], tx_stick_names[i], sizeof(raw_labels[i]));
        else
            strlcpy(raw_labels[i], INPUT_SourceName(name, i + 1), 10);
        int col = i / 7, row = i % 7;
        int x = col ? 486 : 346;
        if (col && x + raw_w > WIN_W - 4)
            x = WIN_W - 4 - raw_w;
        raw[i] = make_field(x, 5 + 20 * row, raw_w, raw_labels[i]);
    }
    for (int c = 0; c < NUM_OUT_CHANNELS; c++) {
        snprintf(final_labels[c], sizeof(final_labels[c]), "Ch%d", c + 1);
        static const int xs[3] = {306, 406, 516};
        int x = xs[c / 4];
        if (c / 4 == 2 && x + fw > WIN_W - 4)
            x = WIN_W - 4 - fw;
        final_[c] = make_field(x, 155 + 20 * (c % 4), fw, final_labels[c]);
    }
    main_window->end();
    main_window->show();
    Fl::focus(main_window);
    main_window->callback(close_window);
    Fl::add_check(update_channels);
    Fl::wait();
}

static void fltk_check(void) { Fl::check(); }
static void fltk_flush(void) { Fl::flush(); }

static void fltk_lcd_update(void)
{
    if (image)
        image->redraw();
    Fl::check();
}

static double now_s(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Waits up to 0.1 s for window events. The 1 ms tick's signal interrupts
// the wait; then the wait goes on for the rest of the time instead of
// returning, so an idle window costs little CPU.
static void fltk_sleep(void)
{
    const double end = now_s() + 0.1;
    event_seen = 0;
    for (;;) {
        double left = end - now_s();
        if (left <= 0)
            break;
        errno = 0;
        double r = Fl::wait(left);
        if (event_seen || r > 0)
            break;
        if (r == 0 && errno != EINTR)
            break;  // the time is up
    }
    if (paData.pumped)
        SOUND_Pump(CLOCK_getms());
}

static void fltk_idle(void)
{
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

const struct EmuBoard *EMU_WindowBoard(void)
{
    return &window_board;
}
