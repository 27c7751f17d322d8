// The trims list and the trim editor. The list changes a trim's step in the
// model at once; the editor works on a copy of one trim and writes it back
// on "Save", registering the trim buttons anew.
#include "pages/128x64x1/trim_page.h"

#include "buttons.h"
#include "config/display.h"
#include "inputs.h"
#include "mixer.h"

// The list and the editor have separate object sets, gui and gui2. tp belongs to the editor:
// PAGE_TrimEditInit copies one trim into tp.trim, the row callbacks read and change that copy, and
// save_cb alone writes it to the model, so leaving the editor any other way drops the changes. The
// step rules in the TRIMPAGE_ functions are shared: the list applies the step selector to the
// model, the editor to its copy.
#define tp (PAGE_Memory<trim_page>())
#define gui (&PAGE_Objects<trim_obj>())
#define gui2 (&PAGE_Objects<trim2_obj>())

// The list's position, kept across visits.
static u16 current_selected;

// ---- Step selector -----------------------------------------------------------------

enum {
    STEP_MAX = 190,                           // the largest step size (100)
    STEP_POSITIONS = STEP_MAX + TRIM_SWITCH_TYPES,  // 194
};

// Puts the switch types in front of the sizes, so that stepping down from the smallest size
// reaches them. Steps 191 to 194 become positions 0 to 3, step 1 becomes 4 and step 190 becomes
// 193.
int TRIMPAGE_StepToPos(u8 step)
{
    return (step + 3) % STEP_POSITIONS;
}

// The inverse of TRIMPAGE_StepToPos: position 0 gives 190 + 1 = 191, position 4 gives 194 % 194 +
// 1 = 1.
u8 TRIMPAGE_PosToStep(int pos)
{
    return (u8)(((pos + STEP_MAX) % STEP_POSITIONS) + 1);
}

// With dir 0 this only produces the text. Sizes are written to the shared tempstring, so their
// text lasts only until the next use of that buffer. `changed` may be null; otherwise it is set on
// every call, to 0 when the selector is already at its end.
const char *TRIMPAGE_SetStep(u8 *step, int dir, u8 *changed)
{
    if (changed)
        *changed = 0;
    if (dir) {
        u8 ch = 0;
        int k = GUI_TextSelectHelper(TRIMPAGE_StepToPos(*step), 0, STEP_POSITIONS - 1, (s8)dir, 1,
                                     5, &ch);
        if (ch) {
            *step = TRIMPAGE_PosToStep(k);
            if (changed)
                *changed = 1;
        }
    }
    switch (*step) {
    case TRIM_MOMENTARY: return "Momentary";
    case TRIM_TOGGLE: return "Toggle";
    case TRIM_ONOFF: return "On/Off";
    case TRIM_3POS: return "3 Pos";
    default: break;
    }
    // Sizes below 100 count tenths, from 100 on whole units: 25 shows "2.5", 99 shows "9.9", 100
    // shows "10" and 190 shows "100".
    if (*step >= 100)
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", *step - 90);
    else
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d.%d", *step / 10, *step % 10);
    return tempstring;
}

int TRIMPAGE_NegInUse(u8 step)
{
    return step != TRIM_MOMENTARY && step != TRIM_TOGGLE;
}

// The complement to TRIMPAGE_NegInUse among the switch types: Momentary and Toggle keep the switch
// but not the minus button, On/Off and 3 Pos keep the minus button but not the switch. Plain sizes
// use both.
int TRIMPAGE_SwitchInUse(u8 step)
{
    return step < TRIM_ONOFF || step > TRIM_3POS;
}

// BUT_NONE never counts as ignored, so a selector can always be set back to no button. The limit
// of 32 keeps the shift within the width of the mask.
static int ignored(unsigned button)
{
    return button != BUT_NONE && button < 32 && (Transmitter.ignore_buttons & (1u << button));
}

// Moves to the next button that is not ignored, one place whatever the size of dir, and does not
// wrap: with nothing left in that direction the old button stays. The loop variable is an int so
// that counting down past zero ends the loop instead of wrapping round as a u8 would.
u8 TRIMPAGE_StepButton(u8 button, int dir)
{
    if (!dir)
        return button;
    int d = dir > 0 ? 1 : -1;
    for (int b = button + d; b >= BUT_NONE && b <= BUT_EXIT; b += d)
        if (!ignored((unsigned)b))
            return (u8)b;
    return button;
}

// ---- Trims list -------------------------------------------------------------------

static const char *input_name(u8 src)
{
    return INPUT_SourceName(tempstring, MIXER_MapChannel(src));
}

static const char *list_src_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return input_name(Model.trims[(intptr_t)data].src);
}

static void list_src_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The trim's index travels as the page argument and arrives in PAGE_TrimEditInit.
    PAGE_PushByID(PAGEID_TRIMEDIT, (int)(intptr_t)data);
}

static const char *list_step_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    return TRIMPAGE_SetStep(&Model.trims[(intptr_t)data].step, dir, nullptr);
}

static const char *list_pos_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return INPUT_ButtonName(Model.trims[(intptr_t)data].pos);
}

static int list_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (absrow < 0 || absrow >= NUM_TRIMS || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    const u16 lh = Display.metrics.line_height;
    void *td = (void *)(intptr_t)absrow;
    GUI_CreateButtonPlateText(&gui->src[relrow], 0, (u16)y, 37, lh, &BUTTON_FONT, list_src_cb,
                              list_src_press_cb, td);
    GUI_CreateTextSelectPlate(&gui->item[relrow], 38, (u16)y, 52, lh, &TINY_FONT, nullptr,
                              list_step_cb, td);
    GUI_CreateLabelBox(&gui->name[relrow], 90, (u16)y, 34, lh, &TINY_FONT, list_pos_cb, nullptr, td);
    return 1;
}

static guiObject_t *list_getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return nullptr;
    // Even columns are the input button, odd ones the step selector. A column of -1 is odd too and
    // gives the selector, the last control of the row.
    return (col & 1) ? &gui->item[relrow].header : &gui->src[relrow].header;
}

void PAGE_TrimInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    const struct disp_metrics &dm = Display.metrics;
    GUI_CreateLabelBox(&gui->inputlbl, 0, 0, 38, dm.header_height, &TITLE_FONT, nullptr, nullptr,
                       "Input");
    GUI_CreateLabelBox(&gui->steplbl, 38, 0, 52, dm.line_height, &TITLE_FONT, nullptr, nullptr,
                       "Step");
    GUI_CreateLabelBox(&gui->trimposlbl, 90, 0, 38, dm.line_height, &TITLE_FONT, nullptr, nullptr,
                       "Trim +");
    GUI_CreateScrollable(&gui->scrollable, 0, dm.header_height, LCD_WIDTH,
                         (u16)(LCD_HEIGHT - dm.header_height), dm.line_space, NUM_TRIMS,
                         list_row_cb, list_getobj_cb, nullptr, nullptr);
    // Ties the list to current_selected, which outlives the page's objects.
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

// ---- Trim editor ------------------------------------------------------------------

static const char *const EDIT_CAPTIONS[TRIMEDIT_ROWS] = {"Input", "Trim Step", "Trim -", "Trim +",
                                                         "Switch"};

// The list row each visible editor row shows; -1 for none.
static s8 edit_row_of[SCROLLABLE_MAX_ROWS];

static guiTextSelect_t *edit_selector(enum TrimEditRow row)
{
    // Finds a row's selector through edit_row_of, because the value objects belong to screen rows,
    // not list rows. The result is null while the row is scrolled out of view; the flag test
    // passes over entries whose object is not connected.
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
        if (edit_row_of[r] == row && (gui2->value[r].header.flags & OBJF_CONNECTED))
            return &gui2->value[r];
    return nullptr;
}

static int row_in_use(enum TrimEditRow row)
{
    if (row == TRIMEDIT_NEG)
        return TRIMPAGE_NegInUse(tp.trim.step);
    if (row == TRIMEDIT_SWITCH)
        return TRIMPAGE_SwitchInUse(tp.trim.step);
    return 1;
}

// "Trim -" and "Switch" follow the step: a switch-like step has no use for
// them, and their selectors show "None".
static void apply_step_rules(void)
{
    static constexpr enum TrimEditRow RULED[] = {TRIMEDIT_NEG, TRIMEDIT_SWITCH};
    for (enum TrimEditRow row : RULED) {
        guiTextSelect_t *ts = edit_selector(row);
        // A row out of view needs nothing here: edit_row_cb applies the same rule when it builds
        // the row.
        if (!ts)
            continue;
        u8 on = (u8)row_in_use(row);
        // Only a real change redraws, so stepping from one size to another leaves both selectors
        // alone.
        if (GUI_IsTextSelectEnabled(&ts->header) != on) {
            GUI_TextSelectEnable(ts, on);
            GUI_Redraw(ts);
        }
    }
}

static const char *edit_value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    enum TrimEditRow row = (enum TrimEditRow)(intptr_t)data;
    struct Trim *t = &tp.trim;
    // Returning before the switch keeps the stored value untouched while "None" is shown, so it
    // reappears if the step is changed back before saving.
    if (!row_in_use(row))
        return "None";
    switch (row) {
    case TRIMEDIT_INPUT:
        if (dir)
            t->src = (u8)INPUT_SelectSource(t->src, dir, nullptr);
        return input_name(t->src);
    case TRIMEDIT_STEP: {
        u8 changed = 0;
        const char *text = TRIMPAGE_SetStep(&t->step, dir, &changed);
        // The step decides whether two other rows are usable, so they are brought up to date at
        // once.
        if (changed)
            apply_step_rules();
        return text;
    }
    case TRIMEDIT_NEG:
        t->neg = TRIMPAGE_StepButton(t->neg, dir);
        return INPUT_ButtonName(t->neg);
    case TRIMEDIT_POS:
        t->pos = TRIMPAGE_StepButton(t->pos, dir);
        return INPUT_ButtonName(t->pos);
    case TRIMEDIT_SWITCH:
        if (dir)
            t->sw = (u8)INPUT_SelectSource(t->sw, dir, nullptr);
        return INPUT_SourceName(tempstring, t->sw);
    default:
        return "";
    }
}

// A stick or switch moved while "Input" or "Switch" is selected is taken.
static const char *edit_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    enum TrimEditRow row = (enum TrimEditRow)(intptr_t)data;
    struct Trim *t = &tp.trim;
    if (row == TRIMEDIT_INPUT) {
        t->src = (u8)INPUT_SelectInput(t->src, (int)MIXER_MapChannel((unsigned)src), nullptr);
        return input_name(t->src);
    }
    if (row == TRIMEDIT_SWITCH && row_in_use(row)) {
        t->sw = (u8)src;
        return INPUT_SourceNameAbbrevSwitch(tempstring, t->sw);
    }
    // Reached for a "Switch" row that is out of use; dir 0 gives its text without changing
    // anything.
    return edit_value_cb(obj, 0, data);
}

static int edit_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (absrow < 0 || absrow >= TRIMEDIT_ROWS || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    // Recorded for each row built, since scrolling gives the same objects a different list row.
    // edit_selector and edit_getobj_cb rely on it.
    edit_row_of[relrow] = (s8)absrow;
    const u16 lh = Display.metrics.line_height;
    void *rd = (void *)(intptr_t)absrow;
    GUI_CreateLabelBox(&gui2->label[relrow], 0, (u16)y, 60, lh, &LABEL_FONT, nullptr, nullptr,
                       EDIT_CAPTIONS[absrow]);
    // These two rows also take a moved stick or switch, so they get the source variety of selector
    // with edit_input_cb.
    if (absrow == TRIMEDIT_INPUT || absrow == TRIMEDIT_SWITCH)
        GUI_CreateTextSourcePlate(&gui2->value[relrow], 60, (u16)y, 63, lh, &TEXTSEL_FONT, nullptr,
                                  edit_value_cb, edit_input_cb, rd);
    else
        GUI_CreateTextSelectPlate(&gui2->value[relrow], 60, (u16)y, 63, lh, &TEXTSEL_FONT, nullptr,
                                  edit_value_cb, rd);
    if (!row_in_use((enum TrimEditRow)absrow))
        GUI_TextSelectEnable(&gui2->value[relrow], 0);
    return 1;
}

static guiObject_t *edit_getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    // One selectable control per row, so the column does not matter. An entry of -1 means no list
    // row has been built there.
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS || edit_row_of[relrow] < 0)
        return nullptr;
    return &gui2->value[relrow].header;
}

// Writes the copy back. What the screen shows as "None" is stored as none:
// a Momentary or Toggle trim keeps no minus button, and a switch-like trim
// no switch, so the buttons and switch the pilot no longer sees cannot act.
static void save_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The unused fields are cleared in a second copy just before writing, not while the step is
    // being changed, so trying out a step in the editor loses nothing.
    struct Trim t = tp.trim;
    if (!TRIMPAGE_NegInUse(t.step))
        t.neg = BUT_NONE;
    if (!TRIMPAGE_SwitchInUse(t.step))
        t.sw = 0;
    Model.trims[tp.index] = t;
    // Comes after the model is written, so that the registration works from the new buttons.
    MIXER_RegisterTrimButtons();
    PAGE_Pop();
}

void PAGE_TrimEditInit(int page)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    tp.index = (u8)(page >= 0 && page < NUM_TRIMS ? page : 0);
    // The copy and the cleared row map must be in place before the scrollable is created:
    // edit_row_cb reads tp.trim.step to decide which selectors to disable, and fills edit_row_of
    // as it builds rows.
    tp.trim = Model.trims[tp.index];
    memset(edit_row_of, -1, sizeof(edit_row_of));
    const struct disp_metrics &dm = Display.metrics;
    GUI_CreateLabelBox(&gui2->header, 0, 0, 60, dm.header_height, &TITLE_FONT, nullptr, nullptr,
                       "Edit");
    GUI_CreateButtonPlateText(&gui2->save, 63, 0, 57, dm.line_height, &BUTTON_FONT, nullptr, save_cb,
                              "Save");
    GUI_CreateScrollable(&gui2->scrollable, 0, dm.header_height, LCD_WIDTH,
                         (u16)(LCD_HEIGHT - dm.header_height), dm.line_space, TRIMEDIT_ROWS,
                         edit_row_cb, edit_getobj_cb, nullptr, nullptr);
    GUI_SetSelected(&gui2->value[0].header);
}

// Puts the list back at its first trim and forgets which editor rows were built; trims in the
// model are not touched.
void PAGE_TrimResetState(void)
{
    current_selected = 0;
    memset(edit_row_of, -1, sizeof(edit_row_of));
}
