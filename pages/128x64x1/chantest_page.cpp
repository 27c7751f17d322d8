// The channel monitor. The bars are chosen when the view is built; every
// event tick each bar's value is read again and the bar and the number are
// redrawn when the whole percent changed.
#include "pages/128x64x1/chantest_page.h"

#include "config/display.h"
#include "inputs.h"
#include "mixer.h"

// PAGE_ChantestInit starts in the mixer view, and build() lays out whichever view mp.type names;
// action_cb changes the type and builds again. choose_bars fills mp.src, and a bar's index in that
// list is the data handed to the name, value and graph callbacks. Those callbacks show the cached
// mp.pctvalue rather than a live reading, so a value appears only after PAGE_ChantestEvent has
// stored it there and asked for a redraw.
#define mp (PAGE_Memory<chantest_page>())
#define gui (&PAGE_Objects<chantest_obj>())

enum {
    BAR_W = 59, BAR_H = 4,
    COL2_X = 63,
    VALUE_DX = 37, VALUE_W = 23,
    MIXER_ROW_H = 13, MIXER_LABEL_H = 8,
    BAR_MIN = -125, BAR_MAX = 125,
    ARROW_X = 118, ARROW_W = 10,
};

// The bars of the view: output and virtual channels with a template, or
// the PPM inputs (extend mode, at most the eight there are) and the
// handset's inputs.
static void choose_bars(void)
{
    int n = 0;
    if (mp.type == MONITOR_RAWINPUT) {
        // num_ppmin packs two values: the mode above bit 5 and the input count in the low six
        // bits, so (PPM_IN_SOURCE << 6) | 8 means eight inputs.
        if ((Model.num_ppmin >> 6) == PPM_IN_SOURCE) {
            int ppm = Model.num_ppmin & 0x3f;
            if (ppm > NUM_PPM_INPUTS)
                ppm = NUM_PPM_INPUTS;  // a hand-edited file may say more
            for (int i = 0; i < ppm; i++)
                mp.src[n++] = (u8)(SOURCE_FIRST_PPM + i);
        }
        // Inputs are numbered from 1, and bit i of ignore_src leaves out input i.
        for (int i = 1; i <= NUM_INPUTS; i++)
            if (!(Transmitter.ignore_src & (1u << i)))
                mp.src[n++] = (u8)i;
    } else {
        for (int c = 0; c < NUM_CHANNELS; c++)
            if (Model.templates[c] != MIXERTEMPLATE_NONE)
                mp.src[n++] = (u8)(SOURCE_FIRST_CHANNEL + c);
    }
    mp.num_bars = (u8)n;
}

static s16 bar_value(int bar)
{
    // The division drops the fraction towards zero: 9950 gives 99 and -50 gives 0.
    int src = mp.src[bar];
    int ch = src - SOURCE_FIRST_CHANNEL;
    // Only output channels are read from Channels; virtual channels and handset inputs are looked
    // up by source number below.
    if (ch >= 0 && ch < NUM_OUT_CHANNELS)
        return (s16)(Channels[ch] / 100);
    return (s16)(MIXER_GetInputs()[src] / 100);
}

// The bar index travels in the pointer value itself, so there is no storage to keep alive behind
// it.
static int bar_of(const void *data) { return (int)(intptr_t)data; }

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return INPUT_SourceName(tempstring, mp.src[bar_of(data)]);
}

static const char *value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", mp.pctvalue[bar_of(data)]);
    return tempstring;
}

static s32 bar_cb(void *data)
{
    return mp.pctvalue[bar_of(data)];
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    const int stick = mp.type == MONITOR_RAWINPUT;
    const u16 label_h = stick ? Display.metrics.line_height : (u16)MIXER_LABEL_H;
    struct LabelDesc name_desc = DEFAULT_FONT;
    name_desc.font = stick ? DEFAULT_FONT.font : TINY_FONT.font;
    struct LabelDesc value_desc = TINY_FONT;
    value_desc.align = ALIGN_RIGHT;
    for (int k = 0; k < 2; k++) {
        const int bar = absrow * 2 + k;
        const int obj = relrow * 2 + k;
        // An odd bar count leaves the right half of the last row empty: with 7 bars, row 3 draws
        // bar 6 and stops at bar 7. The second test keeps obj inside the widget arrays.
        if (bar >= mp.num_bars || obj >= CHANTEST_VISIBLE_BARS)
            break;
        const u16 x = k ? COL2_X : 0;
        const void *d = (const void *)(intptr_t)bar;
        GUI_CreateLabelBox(&gui->chan[obj], x, y, 0, label_h, &name_desc, name_cb, NULL, d);
        GUI_CreateLabelBox(&gui->value[obj], x + VALUE_DX, y, VALUE_W, label_h, &value_desc,
                           value_cb, NULL, d);
        GUI_CreateBarGraph(&gui->bar[obj], x, y + label_h, BAR_W, BAR_H, BAR_MIN, BAR_MAX,
                           TRIM_HORIZONTAL, bar_cb, (void *)d);
    }
    return 0;
}

static void build(void)
{
    PAGE_RemoveAllObjects();
    if (mp.type != MONITOR_RAWINPUT)
        mp.type = MONITOR_MIXEROUTPUT;
    const int stick = mp.type == MONITOR_RAWINPUT;
    PAGE_ShowHeader(stick ? "Stick input" : "Mixer output");
    choose_bars();
    // The new bars start from 0, so the next event tick redraws those whose value differs from 0.
    memset(mp.pctvalue, 0, sizeof(mp.pctvalue));
    const u8 hh = Display.metrics.header_height;
    const u8 row_h = (u8)(stick ? Display.metrics.line_height + 5 : MIXER_ROW_H);
    // Two bars share a row and the count rounds up: 7 bars need 4 rows.
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh, row_h,
                         (u8)((mp.num_bars + 1) / 2), row_cb, NULL, NULL, NULL);
    GUI_CreateLabelBox(&gui->page, ARROW_X, 0, ARROW_W, hh, &DEFAULT_FONT, NULL, NULL,
                       stick ? "<-" : "->");
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    const u32 right = BUTTON_BIT(BUT_RIGHT), left = BUTTON_BIT(BUT_LEFT);
    if (!(button & (left | right)))
        return default_button_action_cb(button, flags, data);
    // The view changes on release; other LEFT and RIGHT events end here without reaching the
    // default handler.
    if (flags & BUTTON_RELEASE) {
        if ((button & right) && mp.type == MONITOR_MIXEROUTPUT) {
            mp.type = MONITOR_RAWINPUT;
            build();
        } else if ((button & left) && mp.type == MONITOR_RAWINPUT) {
            mp.type = MONITOR_MIXEROUTPUT;
            build();
        }
    }
    return 1;
}

void PAGE_ChantestInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    mp.type = MONITOR_MIXEROUTPUT;
    mp.is_locked = 0;
    build();
}

void PAGE_ChantestEvent(void)
{
    for (int bar = 0; bar < mp.num_bars; bar++) {
        s16 v = bar_value(bar);
        if (v == mp.pctvalue[bar])
            continue;
        mp.pctvalue[bar] = v;
        for (int o = 0; o < CHANTEST_VISIBLE_BARS; o++) {
            // Scrolling changes which bar a widget shows: one row down, widget 0 holds bar 2. The
            // match therefore goes by the stored index, and only for widgets still connected.
            if (!(gui->bar[o].header.flags & OBJF_CONNECTED) || bar_of(gui->bar[o].cb_data) != bar)
                continue;
            GUI_Redraw(&gui->bar[o]);
            GUI_Redraw(&gui->value[o]);
        }
    }
}
