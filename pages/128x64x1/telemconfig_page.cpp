// The telemetry configuration page. Each of the six list rows edits one
// alarm of the model: Model.telem_alarm (the value watched), bit i of
// Model.telem_flags (the comparison), Model.telem_alarm_val (the limit) and
// Model.telem_alarm_th (the delay in seconds before the first sound).
//
// Drawing never writes the model: a value number the current telemetry
// family does not provide is shown as the next provided number below it,
// and is stored only when the pilot edits that row, so merely looking at
// the page leaves the model unchanged.
#include "pages/128x64x1/telemconfig_page.h"

#include "config/display.h"
#include "music.h"
#include "telemetry.h"

#define mp (PAGE_Memory<telemconfig_page>())
#define gui (&PAGE_Objects<telemcfg_obj>())

enum {
    IDX_X = 0, IDX_W = 9,
    NAME_X = 9, NAME_W = 51,
    GTLT_X = 61, GTLT_W = 21,
    VALUE_X = 83, VALUE_W = 40,
    MSG_X = 20, MSG_Y = 10,
    MAX_DELAY_S = 9,
};

static u16 current_selected;

static int alarm_of(const void *data)
{
    int i = (int)(intptr_t)data;
    return i >= 0 && i < NUM_TELEMETRY_ALARMS ? i : 0;
}

static int provided(int idx) { return TELEMETRY_GetMaxValue(idx) != 0; }

// One step of a value number from `cur` in direction `dir`, over 0 and the
// numbers the family provides. A step that runs into the top end on a
// number that is not provided turns round and goes down.
static int step_index(int cur, int dir)
{
    const int last = TELEMETRY_GetNumTelemSrc();
    int v = GUI_TextSelectHelper(cur, 0, last, (s8)dir, 1, 1, NULL);
    int d = dir > 0 ? 1 : -1;
    while (v > 0 && !provided(v)) {
        if (d > 0 && v >= last)
            d = -1;
        v += d;
    }
    return v < 0 ? 0 : v;
}

int PAGE_TelemconfigShownIndex(int alarm)
{
    int idx = Model.telem_alarm[alarm_of((const void *)(intptr_t)alarm)];
    if (idx != 0 && !provided(idx))
        idx = step_index(idx, -1);
    return idx;
}

// An edit of a row starts from what the row shows.
static void commit_index(int i)
{
    Model.telem_alarm[i] = (u8)PAGE_TelemconfigShownIndex(i);
}

static int visible_row(const void *obj, const guiTextSelect_t *column)
{
    return (int)((const guiTextSelect_t *)obj - column);
}

// ---- Value --------------------------------------------------------------------

static const char *name_cb(guiObject_t *obj, int dir, void *data)
{
    int i = alarm_of(data);
    if (dir) {
        commit_index(i);
        int v = step_index(Model.telem_alarm[i], dir);
        if (v != Model.telem_alarm[i]) {
            Model.telem_alarm[i] = (u8)v;
            GUI_Redraw(&gui->value[visible_row(obj, gui->name)]);
        }
    }
    return TELEMETRY_ShortName(tempstring, PAGE_TelemconfigShownIndex(i));
}

// ---- Comparison -------------------------------------------------------------------

static const char *gtlt_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int i = alarm_of(data);
    int le = (Model.telem_flags >> i) & 1;
    if (dir) {
        // LEFT gives "<=", RIGHT ">": the steps run the other way round.
        u8 changed = 0;
        le = GUI_TextSelectHelper(le, 0, 1, (s8)-dir, 1, 1, &changed);
        if (changed) {
            commit_index(i);
            Model.telem_flags = (u8)((Model.telem_flags & ~(1u << i)) | ((unsigned)le << i));
            TELEMETRY_ResetAlarm(i);
        }
    }
    return le ? "<=" : ">";
}

static void gtlt_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    MUSIC_Play(MUSIC_GetTelemetryAlarm((enum Music)(MUSIC_TELEMALARM1 + alarm_of(data))));
}

// ---- Limit ------------------------------------------------------------------------

// Short and long steps of a limit: coarser for larger values and ranges.
static void limit_steps(s32 limit, s32 min, s32 max, int dir, u32 *step, u32 *longstep)
{
    *step = 1;
    *longstep = 10;
    if (limit > 1000 || (limit == 1000 && dir > 0)) {
        *step = 10;
        *longstep = 100;
    }
    if (min >= 50) {
        *step = 50;
        *longstep = 500;
    } else if (max > 9999 && (limit > 10000 || (limit == 10000 && dir > 0))) {
        *step = 100;
        *longstep = 1000;
    } else if (max >= 1000 && max <= 9999) {
        *step = 10;
        *longstep = 100;
    }
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int i = alarm_of(data);
    int idx = PAGE_TelemconfigShownIndex(i);
    if (idx == 0)
        return "----";
    s32 *limit = &Model.telem_alarm_val[i];
    if (dir) {
        s32 min = TELEMETRY_GetMinValue(idx), max = TELEMETRY_GetMaxValue(idx);
        u32 step, longstep;
        limit_steps(*limit, min, max, dir, &step, &longstep);
        u8 changed = 0;
        s32 v = GUI_TextSelectHelper(*limit, min, max, (s8)dir, step, longstep, &changed);
        if (changed) {
            commit_index(i);
            *limit = v;
        }
    }
    TELEMETRY_GetValueStrByValue(mp.valuestr, idx, *limit);
    if (Model.telem_alarm_th[i] == 0)
        return mp.valuestr;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%ds%s%s", (int)Model.telem_alarm_th[i], "@",
                 mp.valuestr);
    return tempstring;
}

// ENTER steps the delay 0, 1, ... 9 s and round again.
static void value_press_cb(guiObject_t *obj, void *data)
{
    int i = alarm_of(data);
    commit_index(i);
    u8 *th = &Model.telem_alarm_th[i];
    *th = (u8)(*th >= MAX_DELAY_S ? 0 : *th + 1);
    GUI_Redraw(obj);
}

// ---- Build ------------------------------------------------------------------------

static const char *idx_label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", alarm_of(data) + 1);
    return tempstring;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (absrow < 0 || absrow >= NUM_TELEMETRY_ALARMS || relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    void *alarm = (void *)(intptr_t)absrow;
    const u16 lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->idx[relrow], IDX_X, y, IDX_W, lh, &TINY_FONT, idx_label_cb, NULL, alarm);
    GUI_CreateTextSelectPlate(&gui->name[relrow], NAME_X, y, NAME_W, lh, &TEXTSEL_FONT, NULL,
                              name_cb, alarm);
    GUI_CreateTextSelectPlate(&gui->gtlt[relrow], GTLT_X, y, GTLT_W, lh, &TINY_FONT, gtlt_press_cb,
                              gtlt_cb, alarm);
    GUI_CreateTextSelectPlate(&gui->value[relrow], VALUE_X, y, VALUE_W, lh, &TINY_FONT,
                              value_press_cb, value_cb, alarm);
    return 3;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return NULL;
    switch (col) {
    case 0: return &gui->name[relrow].header;
    case 1: return &gui->gtlt[relrow].header;
    default: return &gui->value[relrow].header;
    }
}

void PAGE_TelemconfigInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    if (!PAGE_TelemStateCheck(tempstring, TEMPSTRINGLENGTH)) {
        strlcpy(mp.msg, tempstring, sizeof(mp.msg));
        GUI_CreateLabelBox(&gui->msg, MSG_X, MSG_Y, 0, 0, &DEFAULT_FONT, NULL, NULL, mp.msg);
        return;
    }
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG));
    const u8 hh = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, NUM_TELEMETRY_ALARMS, row_cb, getobj_cb, NULL,
                         NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_TelemconfigEvent(void) {}

void PAGE_TelemconfigResetState(void)
{
    current_selected = 0;
}
