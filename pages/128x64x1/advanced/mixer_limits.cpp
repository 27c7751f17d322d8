// The channel limits editor: one output channel's Limit record, edited in
// the model itself so the output follows every step. The record as it was
// on entry is kept for "Revert".
#include "pages/128x64x1/advanced/mixer_limits.h"

#include "config/display.h"

#define mp (PAGE_Memory<mixer_page>())
#define gui (&PAGE_Objects<advlimit_obj>())

// The record as the page found it.
static struct Limit origin_limit;

static const char *const CAPTIONS[LIMIT_ROWS] = {
    "Reverse", "Fail-safe", "Safety", "Safe Val", "Min Limit",
    "Max Limit", "Scale-", "Scale+", "Subtrim", "Speed",
};

// The list row (absolute) each visible row shows; -1 for none. Rows are
// rebuilt whenever the list scrolls.
static s8 row_of[SCROLLABLE_MAX_ROWS];

// ---- Stepping and display rules ------------------------------------------------

static const char *number(int v)
{
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", v);
    return tempstring;
}

// A read (dir 0) leaves the record as it is, even a value from a file that
// lies outside the row's range.
static int step(int value, int min, int max, int dir, u8 *changed)
{
    if (!dir)
        return value;
    u8 ch = 0;
    int v = GUI_TextSelectHelper(value, min, max, (s8)dir, 1, 5, &ch);
    if (changed)
        *changed |= ch;
    return v;
}

const char *LIMIT_StepRow(struct Limit *limit, enum LimitRow row, int dir, u8 *changed)
{
    if (changed)
        *changed = 0;
    switch (row) {
    case LIMIT_REVERSE:
        if (dir) {
            u8 flags = (u8)(dir > 0 ? limit->flags | CH_REVERSE : limit->flags & ~CH_REVERSE);
            if (changed)
                *changed = flags != limit->flags;
            limit->flags = flags;
        }
        return (limit->flags & CH_REVERSE) ? "Reversed" : "Normal";
    case LIMIT_FAILSAFE:
        // The value only moves while the fail-safe is on (ENT turns it on).
        if (!(limit->flags & CH_FAILSAFE_EN))
            return "Off";
        limit->failsafe = (s8)step(limit->failsafe, -125, 125, dir, changed);
        return number(limit->failsafe);
    case LIMIT_SAFETY:
        if (dir)
            limit->safetysw = (u8)INPUT_SelectSource(limit->safetysw, dir, changed);
        return INPUT_SourceName(tempstring, limit->safetysw);
    case LIMIT_SAFEVAL:
        // Without a safety switch the value is 0 and cannot be set.
        if (!(limit->safetysw & SOURCE_NUMBER_MASK))
            return "0";
        limit->safetyval = (s16)step(limit->safetyval, -150, 150, dir, changed);
        return number(limit->safetyval);
    case LIMIT_MIN:
        // Shown and stepped as the negative end point, stored as its size.
        limit->min = (u8)-step(-(int)limit->min, -250, 0, dir, changed);
        return number(-(int)limit->min);
    case LIMIT_MAX:
        limit->max = (u8)step(limit->max, 0, 250, dir, changed);
        return number(limit->max);
    case LIMIT_SCALE_NEG: {
        // 0 means "the same as Scale+": stepping starts from Scale+, and a
        // value equal to Scale+ is stored as 0 so that it follows later
        // changes of Scale+. The row shows the scale in use, which is the
        // value the pilot set.
        int v = limit->servoscale_neg ? limit->servoscale_neg : limit->servoscale;
        if (dir) {
            v = step(v, 1, 250, dir, nullptr);
            u8 stored = (u8)(v == limit->servoscale ? 0 : v);
            if (changed)
                *changed = stored != limit->servoscale_neg;
            limit->servoscale_neg = stored;
        }
        return number(v);
    }
    case LIMIT_SCALE_POS:
        limit->servoscale = (u8)step(limit->servoscale, 1, 250, dir, changed);
        return number(limit->servoscale);
    case LIMIT_SUBTRIM: {
        limit->subtrim = (s16)step(limit->subtrim, -500, 500, dir, changed);
        int mag = limit->subtrim < 0 ? -limit->subtrim : limit->subtrim;
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s%d.%d", limit->subtrim < 0 ? "-" : "", mag / 10,
                     mag % 10);
        return tempstring;
    }
    case LIMIT_SPEED:
        limit->speed = (u8)step(limit->speed, 0, 250, dir, changed);
        return number(limit->speed);
    default:
        return "";
    }
}

// ---- Rows on screen ---------------------------------------------------------------

static int shown_row(int relrow)
{
    return relrow >= 0 && relrow < SCROLLABLE_MAX_ROWS &&
                   (gui->value[relrow].header.flags & OBJF_CONNECTED)
               ? row_of[relrow]
               : -1;
}

static guiTextSelect_t *row_selector(enum LimitRow row)
{
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
        if (shown_row(r) == row)
            return &gui->value[r];
    return nullptr;
}

static void redraw_row(enum LimitRow row)
{
    guiTextSelect_t *ts = row_selector(row);
    if (ts)
        GUI_Redraw(ts);
}

// "Safe Val" can be set only while a safety switch is chosen; ENT on
// "Safety" inverts a chosen switch.
static void apply_safety_rules(void)
{
    int set = (mp.limit->safetysw & SOURCE_NUMBER_MASK) != 0;
    if (guiTextSelect_t *ts = row_selector(LIMIT_SAFEVAL))
        GUI_TextSelectEnable(ts, (u8)set);
    if (guiTextSelect_t *ts = row_selector(LIMIT_SAFETY))
        GUI_TextSelectEnablePress(ts, (u8)set);
}

static void safety_changed(void)
{
    if (!(mp.limit->safetysw & SOURCE_NUMBER_MASK))
        mp.limit->safetyval = 0;
    apply_safety_rules();
    redraw_row(LIMIT_SAFETY);
    redraw_row(LIMIT_SAFEVAL);
}

// After a change of `row`: what else on screen depends on it.
static void row_changed(enum LimitRow row)
{
    switch (row) {
    case LIMIT_REVERSE:
        GUI_Redraw(&gui->title);
        break;
    case LIMIT_SAFETY:
        safety_changed();
        break;
    case LIMIT_SCALE_POS:
        // Scale- shows Scale+ while it follows it.
        if (mp.limit->servoscale_neg == 0)
            redraw_row(LIMIT_SCALE_NEG);
        break;
    default:
        break;
    }
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    enum LimitRow row = (enum LimitRow)(intptr_t)data;
    u8 changed = 0;
    const char *text = LIMIT_StepRow(mp.limit, row, dir, &changed);
    if (changed)
        row_changed(row);  // marks objects for the next refresh only
    return text;
}

// A stick or switch moved while "Safety" is selected becomes the switch.
static const char *input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    u8 changed = 0;
    mp.limit->safetysw = (u8)INPUT_SelectInput(mp.limit->safetysw, src, &changed);
    if (changed)
        safety_changed();
    return value_cb(obj, 0, data);
}

// ENT: Reverse and Fail-safe toggle, Safety inverts its switch.
static void press_cb(guiObject_t *obj, void *data)
{
    enum LimitRow row = (enum LimitRow)(intptr_t)data;
    switch (row) {
    case LIMIT_REVERSE:
        mp.limit->flags ^= CH_REVERSE;
        row_changed(row);
        break;
    case LIMIT_FAILSAFE:
        mp.limit->flags ^= CH_FAILSAFE_EN;
        break;
    case LIMIT_SAFETY:
        if (!(mp.limit->safetysw & SOURCE_NUMBER_MASK))
            return;
        mp.limit->safetysw ^= SOURCE_INVERTED;
        break;
    default:
        return;
    }
    GUI_Redraw(obj);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (absrow < 0 || absrow >= LIMIT_ROWS || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    row_of[relrow] = (s8)absrow;
    const u16 lh = Display.metrics.line_height;
    void *rd = (void *)(intptr_t)absrow;
    GUI_CreateLabelBox(&gui->label[relrow], 0, (u16)y, 63, lh, &LABEL_FONT, nullptr, nullptr,
                       CAPTIONS[absrow]);
    int pressable = absrow == LIMIT_REVERSE || absrow == LIMIT_FAILSAFE || absrow == LIMIT_SAFETY;
    if (absrow == LIMIT_SAFETY)
        GUI_CreateTextSourcePlate(&gui->value[relrow], 63, (u16)y, 60, lh, &TEXTSEL_FONT, press_cb,
                                  value_cb, input_cb, rd);
    else
        GUI_CreateTextSelectPlate(&gui->value[relrow], 63, (u16)y, 60, lh, &TEXTSEL_FONT,
                                  pressable ? press_cb : nullptr, value_cb, rd);
    if (absrow == LIMIT_SAFEVAL || absrow == LIMIT_SAFETY)
        apply_safety_rules();
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    return shown_row(relrow) >= 0 ? &gui->value[relrow].header : nullptr;
}

static const char *title_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    return MIXPAGE_ChanNameProtoCB(obj, (const void *)(uintptr_t)mp.channel);
}

static void revert_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    memcpy(mp.limit, &origin_limit, sizeof(origin_limit));
    GUI_Redraw(&gui->title);
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
        if (shown_row(r) >= 0)
            GUI_Redraw(&gui->value[r]);
    apply_safety_rules();
}

void PAGE_EditLimitsInit(int ch)
{
    if (ch < 0 || ch >= NUM_OUT_CHANNELS)
        ch = 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    mp.limit = MIXER_GetLimit(ch);
    mp.channel = (u8)ch;
    memcpy(&origin_limit, mp.limit, sizeof(origin_limit));
    memset(row_of, -1, sizeof(row_of));

    const struct disp_metrics &dm = Display.metrics;
    GUI_CreateLabelBox(&gui->title, 0, 0, 62, dm.header_height, &TITLE_FONT, title_cb, nullptr,
                       nullptr);
    GUI_CreateButtonPlateText(&gui->revert, 66, 0, 54, dm.header_widget_height, &BUTTON_FONT,
                              nullptr, revert_cb, "Revert");
    GUI_CreateScrollable(&gui->scrollable, 0, dm.header_height, LCD_WIDTH,
                         (u16)(LCD_HEIGHT - dm.header_height), dm.line_space, LIMIT_ROWS, row_cb,
                         getobj_cb, nullptr, nullptr);
    GUI_SetSelected(&gui->value[0].header);
}

void PAGE_EditLimitsResetState(void)
{
    memset(&origin_limit, 0, sizeof(origin_limit));
    memset(row_of, -1, sizeof(row_of));
}
