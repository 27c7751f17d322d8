// The timers page. Each list row is one timer and fills the whole list, so
// UP/DOWN page through the four timers. The page edits Model.timer directly;
// every change that affects counting resets that timer, so the main page
// shows the new set-up at once.
#include "pages/128x64x1/timer_page.h"

#include "config/display.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "timer.h"

#define mp (PAGE_Memory<timer_page>())
#define gui (&PAGE_Objects<timer_obj>())

enum {
    LABEL_X = 0,
    LABEL_W = 57,
    SELECT_X = 58,
    SELECT_W = 65,
    RESET_X = 61,
    RESET_W = 59,
};

static u16 current_selected;

static const char *const TYPE_NAMES[TIMER_LAST] = {
    "stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent",
};

// Callback data of a source selector: the timer and which of its sources.
enum { FIELD_SRC = 0, FIELD_RESETSRC = 1 };
static void *src_data(int timer, int field) { return (void *)(intptr_t)(timer * 2 + field); }
static int data_timer(const void *data) { return (int)(intptr_t)data / 2; }
static int data_field(const void *data) { return (int)(intptr_t)data % 2; }

static struct Timer *timer_of(const void *data)
{
    int t = (int)(intptr_t)data;
    return &Model.timer[t >= 0 && t < NUM_TIMERS ? t : 0];
}

static int is_countdown(u8 type) { return type == TIMER_COUNTDOWN || type == TIMER_COUNTDOWN_PROP; }
static int is_proportional(u8 type) { return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP; }

static void set_hidden(void *obj, int hidden)
{
    guiObject_t *o = (guiObject_t *)obj;
    if (o->flags & OBJF_CONNECTED)
        GUI_SetHidden(o, (u8)hidden);
}

// What a timer's type shows: "Start" for countdowns, "Reset sw" for the
// non-permanent types in advanced mixer mode, "Reset" for the permanent one.
static void apply_visibility(int t)
{
    u8 type = Model.timer[t].type;
    set_hidden(&gui->startlbl, !is_countdown(type));
    set_hidden(&gui->start, !is_countdown(type));
    int resetsw = Model.mixer_mode == MIXER_ADVANCED && type != TIMER_PERMANENT;
    set_hidden(&gui->resetlbl, !resetsw);
    set_hidden(&gui->resetsrc, !resetsw);
    set_hidden(&gui->resetpermlbl, type != TIMER_PERMANENT);
    set_hidden(&gui->resetperm, type != TIMER_PERMANENT);
}

// ---- Captions -------------------------------------------------------------------

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return TIMER_Name(tempstring, (unsigned)(intptr_t)data);
}

static const char *switchlbl_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return is_proportional(timer_of(data)->type) ? "Control" : "Switch";
}

// ---- Type -----------------------------------------------------------------------

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int t = (int)(intptr_t)data;
    struct Timer *tm = timer_of(data);
    if (dir) {
        u8 old = tm->type;
        if (dir > 0 && tm->type >= TIMER_PERMANENT)
            tm->type = TIMER_STOPWATCH;  // stepping past the last type wraps
        else
            tm->type = (u8)GUI_TextSelectHelper(tm->type, TIMER_STOPWATCH, TIMER_PERMANENT, (s8)dir, 1, 1, NULL);
        if (tm->type != old) {
            TIMER_Reset((unsigned)t);
            apply_visibility(t);
            GUI_Redraw(&gui->switchlbl);
        }
    }
    return tm->type < TIMER_LAST ? TYPE_NAMES[tm->type] : "";
}

// ---- Sources --------------------------------------------------------------------

static u8 *source_field(const void *data)
{
    struct Timer *tm = &Model.timer[data_timer(data) < NUM_TIMERS ? data_timer(data) : 0];
    return data_field(data) == FIELD_SRC ? &tm->src : &tm->resetsrc;
}

// In standard mixer mode a helicopter's timers run only from the throttle
// channel (or nothing).
static int throttle_only(void)
{
    return Model.mixer_mode == MIXER_STANDARD && Model.type == MODELTYPE_HELI;
}

static void source_changed(guiObject_t *obj, const void *data)
{
    u8 src = *source_field(data);
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, (src & SOURCE_NUMBER_MASK) != 0);
    TIMER_Reset((unsigned)data_timer(data));
}

static const char *source_cb(guiObject_t *obj, int dir, void *data)
{
    u8 *src = source_field(data);
    if (dir) {
        u8 old = *src;
        if (throttle_only()) {
            int number = (*src & SOURCE_NUMBER_MASK) ? 0 : mapped_std_channels.throttle + SOURCE_FIRST_CHANNEL;
            *src = (u8)(number | (*src & SOURCE_INVERTED));
        } else {
            *src = (u8)INPUT_SelectSource(*src, dir, NULL);
        }
        if (*src != old)
            source_changed(obj, data);
    }
    return INPUT_SourceName(tempstring, *src);
}

// A stick or switch moved while the selector is selected picks that input.
static const char *source_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    u8 *field = source_field(data);
    if (!throttle_only()) {
        u8 changed = 0;
        *field = (u8)INPUT_SelectInput(*field, src, &changed);
        if (changed)
            source_changed(obj, data);
    }
    return INPUT_SourceName(tempstring, *field);
}

// ENTER inverts a source that is set.
static void source_press_cb(guiObject_t *obj, void *data)
{
    u8 *src = source_field(data);
    if (!(*src & SOURCE_NUMBER_MASK))
        return;
    *src ^= SOURCE_INVERTED;
    source_changed(obj, data);
}

// ---- Start value ------------------------------------------------------------------

static const char *start_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    struct Timer *tm = timer_of(data);
    if (dir) {
        u8 changed = 0;
        tm->timer = (u16)GUI_TextSelectHelper(tm->timer, 0, TIMER_START_MAX_S, (s8)dir, 5, 30, &changed);
        if (changed)
            TIMER_Reset((unsigned)(intptr_t)data);
    }
    TIMER_SetString(mp.timer, (s32)tm->timer * 1000);
    return mp.timer;
}

// ---- Permanent timer reset ----------------------------------------------------------

static const char *perm_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    u32 val = timer_of(data)->val;
    mp.perm_shown = val / 1000;
    TIMER_SetString(mp.perm, (s32)val);
    return mp.perm;
}

static void perm_press_cb(guiObject_t *obj, const void *data)
{
    PAGE_ShowResetPermTimerDialog(obj, (int)(intptr_t)data);
}

// ---- Build --------------------------------------------------------------------------

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)relrow;
    (void)data;
    if (absrow < 0 || absrow >= NUM_TIMERS)
        return 0;
    const void *t = (const void *)(intptr_t)absrow;
    const u16 lh = Display.metrics.line_height;
    const u16 a = Display.metrics.line_space;
    const int advanced = Model.mixer_mode == MIXER_ADVANCED;

    GUI_CreateLabelBox(&gui->name, LABEL_X, y, LABEL_W, lh, &LABEL_FONT, name_cb, NULL, t);
    GUI_CreateTextSelectPlate(&gui->type, SELECT_X, y, SELECT_W, lh, &TEXTSEL_FONT, NULL, type_cb,
                              (void *)t);

    GUI_CreateLabelBox(&gui->switchlbl, LABEL_X, y + a, LABEL_W, lh, &LABEL_FONT, switchlbl_cb,
                       NULL, t);
    GUI_CreateTextSourcePlate(&gui->src, SELECT_X, y + a, SELECT_W, lh, &TEXTSEL_FONT,
                              source_press_cb, source_cb, source_input_cb,
                              src_data(absrow, FIELD_SRC));
    GUI_TextSelectEnablePress(&gui->src, (Model.timer[absrow].src & SOURCE_NUMBER_MASK) != 0);

    // The reset line: "Reset" with the permanent timer's value, and in
    // advanced mixer mode "Reset sw" in the same place for the other types.
    GUI_CreateLabelBox(&gui->resetpermlbl, LABEL_X, y + 2 * a, LABEL_W, lh, &LABEL_FONT, NULL, NULL,
                       "Reset");
    GUI_CreateButtonPlateText(&gui->resetperm, RESET_X, y + 2 * a, RESET_W, lh, &BUTTON_FONT,
                              perm_cb, perm_press_cb, t);
    if (advanced) {
        GUI_CreateLabelBox(&gui->resetlbl, LABEL_X, y + 2 * a, LABEL_W, lh, &LABEL_FONT, NULL,
                           NULL, "Reset sw");
        GUI_CreateTextSourcePlate(&gui->resetsrc, SELECT_X, y + 2 * a, SELECT_W, lh, &TEXTSEL_FONT,
                                  source_press_cb, source_cb, source_input_cb,
                                  src_data(absrow, FIELD_RESETSRC));
        GUI_TextSelectEnablePress(&gui->resetsrc,
                                  (Model.timer[absrow].resetsrc & SOURCE_NUMBER_MASK) != 0);
    }

    const int start_y = y + (advanced ? 3 : 2) * a;
    GUI_CreateLabelBox(&gui->startlbl, LABEL_X, start_y, LABEL_W, lh, &LABEL_FONT, NULL, NULL,
                       "Start");
    GUI_CreateTextSelectPlate(&gui->start, SELECT_X, start_y, SELECT_W, lh, &TEXTSEL_FONT, NULL,
                              start_cb, (void *)t);

    apply_visibility(absrow);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)relrow;
    (void)data;
    // The selectable controls of the timer on screen, in screen order.
    guiObject_t *objs[] = {&gui->type.header, &gui->src.header, &gui->resetperm.header,
                           &gui->resetsrc.header, &gui->start.header};
    int n = 0;
    for (guiObject_t *o : objs) {
        if ((o->flags & (OBJF_CONNECTED | OBJF_HIDDEN)) != OBJF_CONNECTED)
            continue;
        if (n++ == col)
            return o;
    }
    return NULL;
}

void PAGE_TimerInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER));
    const u8 hh = Display.metrics.header_height;
    const u8 height = (u8)(LCD_HEIGHT - hh);
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, height, height, NUM_TIMERS, row_cb,
                         getobj_cb, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

// A running permanent timer counts on while its page is open: the reset
// button follows it whole second by whole second.
void PAGE_TimerEvent(void)
{
    guiButton_t *b = &gui->resetperm;
    if ((b->header.flags & (OBJF_CONNECTED | OBJF_HIDDEN)) != OBJF_CONNECTED)
        return;
    if (timer_of(b->cb_data)->val / 1000 != mp.perm_shown)
        GUI_Redraw(b);
}

void PAGE_TimerResetState(void)
{
    current_selected = 0;
}
