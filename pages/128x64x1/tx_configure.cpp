// The transmitter configuration page. Each list row edits one field of the
// Transmitter record through the row table below; a change is applied at
// once (backlight, contrast, volumes, stick mode and the dimmer are all read
// or set right away), and the record is written to tx.ini by the next save.
#include "pages/128x64x1/tx_configure.h"

#include "config/display.h"
#include "extended_audio.h"
#include "music.h"
#include "timer.h"

// PAGE_TxConfigureInit() hands the row count and the callbacks to a scrollable, and row_cb() then
// builds the widgets of each visible row. Each selector carries its list row number as callback
// data, so value_cb() serves them all: it finds the TxRow, reads the field with get, steps it,
// stores it with set, runs apply and returns the text from show. mp.row_of records which list row
// each window slot shows, which lets a change in one row reach the control of another. Formatted
// texts share tempstring, so a returned text lasts only until the next one is formatted.
#define gui (&PAGE_Objects<tx_obj>())
#define mp (PAGE_Memory<tx_configure_page>())

// Kept outside the page memory; PAGE_SetScrollable() gets its address, and
// PAGE_TxConfigureResetState() sets it back to the first row.
static u16 current_selected;

// ---- Texts ---------------------------------------------------------------------

static const char *show_mode(s32 v)
{
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "Mode %d", (int)v);
    return tempstring;
}

static const char *show_off_num(s32 v)
{
    if (v == 0)
        return "Off";
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", (int)v);
    return tempstring;
}

static const char *show_num(s32 v)
{
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", (int)v);
    return tempstring;
}

static const char *show_on_off(s32 v) { return v ? "On" : "Off"; }

static const char *show_minutes(s32 v)
{
    if (v == 0)
        return "Off";
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%2dmn", (int)v);
    return tempstring;
}

static const char *show_volts(s32 mv)
{
    // Works in integers and drops the last millivolt digit: 3300 gives " 3.30V", and 4057 gives 4
    // and 57 / 10 = 5, so " 4.05V".
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%2d.%02dV", (int)(mv / 1000), (int)(mv % 1000 / 10));
    return tempstring;
}

// Seconds as a time text, "Off" for 0.
static const char *show_off_time(s32 s)
{
    if (s == 0)
        return "Off";
    // TIMER_SetString() is given milliseconds; the largest row limit, 1800 s, becomes 1,800,000
    // and fits an s32 easily.
    TIMER_SetString(tempstring, s * 1000);
    return tempstring;
}

static const char *show_audio_vol(s32 v)
{
    // The stored volume is left as it is; only its display is replaced, matching
    // audio_vol_editable(), which locks the row in the same case.
    if (Transmitter.audio_player == AUDIO_AUDIOFX)
        return "----";
    return show_off_num(v);
}

static const char *show_temp(s32 v) { return v ? "Fahren" : "Celsius"; }
static const char *show_length(s32 v) { return v ? "Foot" : "Meter"; }

// ---- Changes applied at once ------------------------------------------------------

static void play_volume(void) { MUSIC_Play(MUSIC_VOLUME); }

static void apply_audio_vol(void)
{
    // The new volume is set before the sample sound is started, so the sound can serve as a
    // preview of it.
    AUDIO_SetVolume();
    if (num_audio == 0)  // do not talk over a queued announcement
        MUSIC_Play(MUSIC_VOLUME);
}

static void apply_backlight(void) { BACKLIGHT_Brightness(Transmitter.backlight); }
static void apply_contrast(void) { LCD_Contrast(Transmitter.contrast); }
// Declared ahead because the row table takes its address, while its body uses visible_selector(),
// which comes after the table.
static void apply_dimmer_time(void);

static int audio_vol_editable(void) { return Transmitter.audio_player != AUDIO_AUDIOFX; }
static int dimmer_on(void) { return Transmitter.auto_dimmer.timer != 0; }

// ---- The rows ---------------------------------------------------------------------

struct TxRow {
    const char *title;    // section title on the section's first row, else null
    const char *caption;
    s32 (*get)(void);     // null: the "Calibrate" button
    void (*set)(s32 v);
    s32 min, max;
    u16 step, longstep;
    const char *(*show)(s32 v);  // text into the scratch string (or a constant)
    void (*apply)(void);         // after a change; may be null
    int (*editable)(void);       // null: always
};

// Expands to two initializers, get and set, so one FIELD fills both columns of a TxRow. The
// lambdas capture nothing, as `expr` names a global, and so convert to plain function pointers.
// The cast back narrows to the field's own type: a row's min and max must fit that type.
#define FIELD(expr) [] { return (s32)(expr); }, [](s32 v) { expr = (decltype(expr))v; }
// A field kept in milliseconds and edited in seconds.
#define FIELD_MS(expr) [] { return (s32)((expr) / 1000); }, [](s32 v) { expr = (decltype(expr))(v * 1000); }
// Sets or clears only `bit`, so that rows sharing one field, such as Temperature and Length in
// Transmitter.telem, leave each other's setting alone.
#define BIT(expr, bit) \
    [] { return (s32)(((expr) & (bit)) ? 1 : 0); }, \
    [](s32 v) { expr = (decltype(expr))(v ? ((expr) | (bit)) : ((expr) & ~(bit))); }

// The position in this table is the list row number. ROW_STICKS, ROW_DIMMER_TARGET and the ranges
// in value_x() refer to these positions, so inserting or moving a row means adjusting them, and
// TXCFG_ROWS with a new count. An entry left out at the end would be all null and would appear as
// a second "Calibrate" button.
static constexpr TxRow ROWS[TXCFG_ROWS] = {
    {"Generic settings", "Stick mode", FIELD(Transmitter.mode), MODE_1, MODE_4, 1, 1, show_mode, NULL, NULL},
    {NULL, "Sticks", NULL, NULL, 0, 0, 0, 0, NULL, NULL, NULL},
    {"Audio settings", "Buzz volume", FIELD(Transmitter.volume), 0, 10, 1, 1, show_off_num, play_volume, NULL},
    {NULL, "Audio volume", FIELD(Transmitter.audio_vol), 0, 10, 1, 5, show_audio_vol, apply_audio_vol, audio_vol_editable},
    {NULL, "Vibration", FIELD(Transmitter.vibration_state), 0, 1, 1, 1, show_on_off, NULL, NULL},
    {NULL, "PwrOn alarm", FIELD(Transmitter.power_alarm), 0, 60, 1, 5, show_minutes, NULL, NULL},
    {NULL, "Batt alarm", FIELD(Transmitter.batt_alarm), 3300, 9000, MIN_BATTERY_ALARM_STEP, 500, show_volts, NULL, NULL},
    {NULL, "Alarm intvl", FIELD(Transmitter.batt_warning_interval), 0, 60, 5, 30, show_off_time, NULL, NULL},
    {NULL, "PwrDn alert", FIELD(Transmitter.music_shutdown), 0, 1, 1, 1, show_on_off, NULL, NULL},
    {"LCD settings", "Backlight", FIELD(Transmitter.backlight), 0, 10, 1, 1, show_off_num, apply_backlight, NULL},
    {NULL, "Contrast", FIELD(Transmitter.contrast), 0, 10, 1, 1, show_off_num, apply_contrast, NULL},
    {NULL, "Dimmer time", FIELD_MS(Transmitter.auto_dimmer.timer), 0, 120, 5, 10, show_off_time, apply_dimmer_time, NULL},
    {NULL, "Dimmer target", FIELD(Transmitter.auto_dimmer.backlight_dim_value), 0, 10, 1, 1, show_off_num, NULL, dimmer_on},
    {"Timer settings", "Prealert time", FIELD_MS(Transmitter.countdown_timer_settings.prealert_time), 0, 1800, 5, 30, show_off_time, NULL, NULL},
    {NULL, "Prealert intvl", FIELD_MS(Transmitter.countdown_timer_settings.prealert_interval), 0, 60, 1, 5, show_off_num, NULL, NULL},
    {NULL, "Timeup intvl", FIELD_MS(Transmitter.countdown_timer_settings.timeup_interval), 0, 60, 1, 5, show_off_num, NULL, NULL},
    {"Telemetry settings", "Temperature", BIT(Transmitter.telem, TELEMUNIT_FAREN), 0, 1, 1, 1, show_temp, NULL, NULL},
    {NULL, "Length", BIT(Transmitter.telem, TELEMUNIT_FEET), 0, 1, 1, 1, show_length, NULL, NULL},
    {NULL, "Alert intvl", FIELD(Transmitter.telem_alert_interval), 1, 255, 1, 5, show_num, NULL, NULL},
};

#undef FIELD
#undef FIELD_MS
#undef BIT

enum { ROW_STICKS = 1, ROW_DIMMER_TARGET = 12 };

static int row_editable(const TxRow &r) { return r.editable ? r.editable() : 1; }

// The selector of list row `row`, if it is on screen.
static guiTextSelect_t *visible_selector(int row)
{
    // Both tests are needed: row_of tells which list row a slot was built for, the flag whether
    // its object is still connected. Meant for selector rows only, as the "Sticks" slot holds a
    // button in the same union.
    for (int rel = 0; rel < SCROLLABLE_MAX_ROWS; rel++)
        if (mp.row_of[rel] == row && (gui->value[rel].ts.header.flags & OBJF_CONNECTED))
            return &gui->value[rel].ts;
    return NULL;
}

// "Dimmer target" can be set only while the dimmer has a time.
static void apply_dimmer_time(void)
{
    // Null when the target row is scrolled out of view. Nothing is lost then, because row_cb()
    // checks row_editable() again when it builds the row.
    guiTextSelect_t *ts = visible_selector(ROW_DIMMER_TARGET);
    if (ts)
        GUI_TextSelectEnable(ts, (u8)dimmer_on());
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    const TxRow &r = ROWS[(int)(intptr_t)data];
    s32 v = r.get();
    // A `dir` of 0 only asks for the text. The editable test is repeated here so that a locked row
    // keeps its value even if a step arrives.
    if (dir && row_editable(r)) {
        u8 changed = 0;
        v = GUI_TextSelectHelper(v, r.min, r.max, (s8)dir, r.step, r.longstep, &changed);
        if (changed) {
            // Store first, then apply: the apply functions read the new value from Transmitter.
            // With "Dimmer time" going from 0 to 5, set writes 5000 ms, and apply_dimmer_time()
            // then finds a nonzero timer and enables "Dimmer target".
            r.set(v);
            if (r.apply)
                r.apply();
        }
    }
    return r.show(v);
}

static const char *calibrate_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return "Calibrate";
}

static void calibrate_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_CALIB, 0);
}

// ---- Build --------------------------------------------------------------------------

static int value_x(int row)
{
    // The control runs from x to pixel 123, so a larger x leaves more room for the caption and
    // less for the value: 55 pixels here, 40 for rows 9 to 15 (the LCD and timer sections), 47 for
    // the others.
    if (row <= ROW_STICKS)
        return 68;
    if (row >= 9 && row <= 15)
        return 83;
    return 76;
}

static int size_cb(int absrow, void *data)
{
    (void)data;
    // A row with a section title takes two lines. This must agree with row_cb(), which moves y
    // down by one line_space after drawing the title.
    return absrow >= 0 && absrow < TXCFG_ROWS && ROWS[absrow].title ? 2 : 1;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (absrow < 0 || absrow >= TXCFG_ROWS || relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    const TxRow &r = ROWS[absrow];
    const u16 lh = Display.metrics.line_height;
    // Windows can hold different numbers of rows, since titled rows are taller. Without the
    // clearing, a slot unused by the new window would still name a row of the old one. This relies
    // on slot 0 being built first.
    if (relrow == 0)  // a new window
        for (s8 &row : mp.row_of)
            row = -1;
    mp.row_of[relrow] = (s8)absrow;
    if (r.title) {
        GUI_CreateLabelBox(&gui->title[relrow], 0, y, 123, lh, &SECTION_FONT, NULL, NULL, r.title);
        y += Display.metrics.line_space;
    }
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, 0, lh, &LABEL_FONT, NULL, NULL, r.caption);
    const int x = value_x(absrow);
    void *row = (void *)(intptr_t)absrow;
    // A null get marks the button row, which uses the other member of the value union; value_cb()
    // would call through the null pointer, so it must not be attached here.
    if (!r.get) {
        GUI_CreateButtonPlateText(&gui->value[relrow].but, x, y, 123 - x, lh, &BUTTON_FONT,
                                  calibrate_text_cb, calibrate_cb, row);
    } else {
        GUI_CreateTextSelectPlate(&gui->value[relrow].ts, x, y, 123 - x, lh, &TEXTSEL_FONT, NULL,
                                  value_cb, row);
        // Catches rows that are locked at the time they are built, such as "Dimmer target" while
        // the timer is 0.
        if (!row_editable(r))
            GUI_TextSelectEnable(&gui->value[relrow].ts, 0);
    }
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    // Also answers for the "Calibrate" button, which relies on both union members starting with
    // their object header. Each row has one control, so `col` does not matter.
    return relrow >= 0 && relrow < SCROLLABLE_MAX_ROWS ? &gui->value[relrow].ts.header : NULL;
}

void PAGE_TxConfigureInit(int page)
{
    (void)page;
    // No slot shows a row yet, so visible_selector() finds nothing until row_cb() has filled the
    // map.
    for (s8 &r : mp.row_of)
        r = -1;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Configure");
    const u8 hh = Display.metrics.header_height;
    // The row height given is a single line; size_cb() reports the rows that need two.
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, TXCFG_ROWS, row_cb, getobj_cb, size_cb, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_TxConfigureResetState(void)
{
    current_selected = 0;
}
