// The main page configuration: the model's layout elements grouped by kind,
// each with the source it shows, the four quick pages, "Add" for a new
// element and "Load" for a layout file. The page edits Model.pagecfg2 in
// place; a long ENT opens the graphic layout editor.
#include "pages/128x64x1/main_config.h"

#include "config/display.h"
#include "inputs.h"
#include "pages/128x64x1/main_page.h"
#include "pages/128x64x1/model_loadsave.h"
#include "pages/128x64x1/toggle_select.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "timer.h"

// PAGE_MainLayoutInit clears the page memory, sorts the elements into lp.order and creates a list
// whose rows row_cb builds on demand: elements first, then quick pages, the "Add" row and "Load".
// Element callbacks carry the index into Model.pagecfg2.elem, not the row number. Adding or
// deleting changes those indexes and the row count, so both re-enter the page instead of patching
// the list. Deleting takes two steps: stepping below "no source" marks the element in lp.deleting,
// and a press on its selector then removes it.
#define lp (PAGE_Memory<layout_page>())
#define gui (&PAGE_Objects<mainconfig_obj>())

enum {
    CAPTION_W = 56,
    TOGGLE_CAPTION_W = 55,
    SELECT_X = 56,
    SELECT_W = 67,
    WIDE_W = 123,
    NEWELEM_W = 68,
    ADD_X = 69,
    ADD_W = 54,
    DELETE_SRC = 255,  // what the selector shows as "Delete"
};

// The list's position, kept across visits.
static u16 current_selected;

// Indexed by element type, so the order has to follow the ELEM_ values.
static const char *const ELEM_NAMES[ELEM_LAST] = {"Small-box", "Big-box", "Toggle",
                                                  "Bargraph",  "V-trim",  "H-trim",
                                                  "Model",     "Battery", "TxPower"};

const char *GetElemName(int type)
{
    return type >= 0 && type < ELEM_LAST ? ELEM_NAMES[type] : "";
}

const char *GetBoxSource(char *str, int src, int real)
{
    // Timers are passed on counting from 0 but telemetry sources from 1: BOX_SRC_TIMER is timer 0,
    // BOX_SRC_TELEM is source 1. The `real` flag has no effect on either.
    if (src >= BOX_SRC_TIMER && src < BOX_SRC_TELEM)
        return TIMER_Name(str, (unsigned)(src - BOX_SRC_TIMER));
    if (src >= BOX_SRC_TELEM && src < BOX_SRC_CHAN)
        return TELEMETRY_Name(str, src - BOX_SRC_TELEM + 1);
    // Channel box sources are shifted to the numbering of the INPUT_ functions; whatever fits no
    // range becomes source 0.
    unsigned s = src >= BOX_SRC_CHAN && src <= BOX_SRC_LAST ? (unsigned)(src - 18) : 0;
    return real ? INPUT_SourceNameReal(str, s) : INPUT_SourceName(str, s);
}

const char *GetBoxSourceReal(char *str, int src)
{
    return GetBoxSource(str, src, 1);
}

// ---- Elements -------------------------------------------------------------------

static unsigned elem_kind(unsigned type)
{
    // Both box sizes count as one kind, as do both trim directions, so they share a group in the
    // list and one running number.
    if (type == ELEM_BIGBOX)
        return ELEM_SMALLBOX;
    if (type == ELEM_HTRIM)
        return ELEM_VTRIM;
    return type;
}

// Counts up to the first free slot, so an element behind a gap would not be seen. MAINCFG_AddElem
// fills the first free slot and MAINCFG_DeleteElem closes the hole it makes, which keeps the used
// slots together.
int MAINCFG_NumElems(void)
{
    int n = 0;
    while (n < NUM_LAYOUT_ELEMS && ELEM_USED(&Model.pagecfg2.elem[n]))
        n++;
    return n;
}

// Counts the earlier elements of the same kind. With a small box, a toggle and a big box in slots
// 0 to 2, slot 2 gives 1, which the caption shows as "Box2". An index out of range gives 0.
int elem_abs_to_rel(int idx)
{
    if (idx < 0 || idx >= NUM_LAYOUT_ELEMS)
        return 0;
    unsigned kind = elem_kind(ELEM_TYPE(&Model.pagecfg2.elem[idx]));
    int rel = 0;
    for (int i = 0; i < idx; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        if (elem_kind(ELEM_TYPE(e)) == kind)
            rel++;
    }
    return rel;
}

// Returns the slot used, or -1 for an unknown type or a full layout.
int MAINCFG_AddElem(unsigned type)
{
    if (type >= ELEM_LAST)
        return -1;
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (ELEM_USED(e))
            continue;
        memset(e, 0, sizeof(*e));
        u16 w, h;
        GetElementSize(type, &w, &h);
        // Centred in the area below the model name; an element larger than
        // the screen starts at its top left corner (y 0 would mark the slot
        // free when x is 0 too, and is the model name's line anyway).
        int x = w < LCD_WIDTH ? (LCD_WIDTH - w) / 2 : 0;
        // A height of 20 gives (54 - 20) / 2 + 10 = 27. A height of 64 gives 5, which the checks
        // below move to 0 and then to 1.
        int y = (54 - (int)h) / 2 + 10;
        if (y + (int)h > LCD_HEIGHT)
            y = LCD_HEIGHT - (int)h;
        if (y < 1)
            y = 1;
        ELEM_SET(e, (unsigned)x, (unsigned)y, type);
        return i;
    }
    return -1;
}

// An index that is out of range or names a free slot changes nothing.
void MAINCFG_DeleteElem(int idx)
{
    if (idx < 0 || idx >= NUM_LAYOUT_ELEMS || !ELEM_USED(&Model.pagecfg2.elem[idx]))
        return;
    struct elem *el = Model.pagecfg2.elem;
    int last = idx;
    while (last + 1 < NUM_LAYOUT_ELEMS && ELEM_USED(&el[last + 1]))
        last++;
    // Moving the followers down one slot keeps their order. The old last slot must then be
    // cleared, or its element would be in the layout twice.
    for (int i = idx; i < last; i++)
        el[i] = el[i + 1];
    memset(&el[last], 0, sizeof(el[last]));
}

// ---- Source steppers -------------------------------------------------------------

int MAINCFG_StepBoxSource(int src, int dir)
{
    if (src < 0 || src > BOX_SRC_LAST)
        src = 0;
    u8 changed = 0;
    int v = GUI_TextSelectHelper(src, 0, BOX_SRC_LAST, (s8)dir, 1, 1, &changed);
    // Only a step that lands in the telemetry range needs correcting, because how much of that
    // range is usable depends on the protocol.
    if (!changed || v < BOX_SRC_TELEM || v >= BOX_SRC_CHAN)
        return v;
    // Without telemetry the whole range is jumped: upwards to the first channel, downwards to the
    // value just before it.
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_ON)
        return dir > 0 ? BOX_SRC_CHAN : BOX_SRC_TELEM - 1;
    int last = TELEMETRY_GetNumTelemSrc() + BOX_SRC_TELEM - 1;
    // With 5 telemetry sources the last usable value is BOX_SRC_TELEM + 4. Going up past it leads
    // to the channels, and coming down from them lands on it. With no sources, `last` lies before
    // the range and the step down skips it entirely.
    if (v > last)
        return dir > 0 ? BOX_SRC_CHAN : (last >= BOX_SRC_TELEM ? last : BOX_SRC_TELEM - 1);
    return v;
}

// Moves to the next page that qualifies, one page at a time whatever the size of dir. There is no
// wrap: if none is left in that direction, the current page stays.
int MAINCFG_StepQuickPage(int page, int dir)
{
    if (!dir)
        return page;
    int d = dir > 0 ? 1 : -1;
    for (int p = page + d; p >= PAGE_GetStartPage() && p < PAGE_GetNumPages(); p += d) {
        if (PAGE_IsValidQuickPage(p) && (p == PAGEID_MAIN || PAGE_IsAvailable(p)))
            return p;
    }
    return page;
}

// The source an element's selector starts from: anything outside the
// element's range counts as none.
static int elem_source(const struct elem *e)
{
    int src = e->src;
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return src <= BOX_SRC_LAST ? src : 0;
    case ELEM_TOGGLE:
        // The range check ignores the inversion flag, but the returned value keeps it.
        return (src & SOURCE_NUMBER_MASK) <= MAX_SOURCE_NUMBER ? src : 0;
    case ELEM_BAR:
        return src <= BAR_SRC_LAST ? src : 0;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return src <= TRIM_SRC_LAST ? src : 0;
    default:
        return 0;
    }
}

// ---- List rows ------------------------------------------------------------------

static int quick_row(int absrow) { return absrow - lp.num_elems; }

static int size_cb(int absrow, void *data)
{
    (void)data;
    // Quick page rows take two lines, caption above selector. Element rows give a negative q and,
    // like the last two rows, take one.
    int q = quick_row(absrow);
    return q >= 0 && q < NUM_QUICK_PAGE_SLOTS ? 2 : 1;
}

static const char *caption_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    unsigned type = ELEM_TYPE(&Model.pagecfg2.elem[i]);
    const char *name;
    // The kind picks the word, so a big box also reads "Box". Kinds without a case use their
    // type's own name, and a type outside the table leaves just the number.
    switch (elem_kind(type)) {
    case ELEM_SMALLBOX: name = "Box"; break;
    case ELEM_TOGGLE: name = "Toggle"; break;
    case ELEM_BAR: name = "Bar"; break;
    case ELEM_VTRIM: name = "Trimbar"; break;
    default: name = GetElemName((int)type); break;
    }
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s%d", name, elem_abs_to_rel(i) + 1);
    return tempstring;
}

static void toggle_press_cb(guiObject_t *obj, const void *data)
{
    PAGE_SaveCurrentPos();
    TGLICO_Select(obj, (int)(intptr_t)data);
}

// The selector of element `i` if its row is on screen.
static guiTextSelect_t *elem_selector(int i)
{
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++) {
        guiTextSelect_t *ts = &gui->value[r].ts;
        // The connected test matters as much as the index: after the page memory is cleared,
        // row_elem holds 0 in slots not yet filled, which looks like element 0.
        if (lp.row_elem[r] == i && (ts->header.flags & OBJF_CONNECTED))
            return ts;
    }
    return nullptr;
}

// At most one element is marked at a time, and -1 means none. Only the marked element's selector
// accepts a press, so the old one is switched off before the new one is switched on. A selector
// that is off screen gets its state from row_cb when its row is built.
static void set_deleting(int i)
{
    if (lp.deleting == i)
        return;
    int old = lp.deleting;
    lp.deleting = (s8)i;
    if (guiTextSelect_t *ts = old >= 0 ? elem_selector(old) : nullptr)
        GUI_TextSelectEnablePress(ts, 0);
    if (guiTextSelect_t *ts = i >= 0 ? elem_selector(i) : nullptr)
        GUI_TextSelectEnablePress(ts, 1);
}

// Leaving the row that shows "Delete" takes the choice back.
static void selection_cb(guiObject_t *obj)
{
    if (lp.deleting < 0)
        return;
    // If the marked row has no selector on screen any more, the mark is dropped as well.
    guiTextSelect_t *ts = elem_selector(lp.deleting);
    if (!ts || obj != &ts->header)
        set_deleting(-1);
}

static void step_elem_source(int i, int dir)
{
    struct elem *e = &Model.pagecfg2.elem[i];
    // "Delete" sits one step below "no source": stepping up returns to source 0, and stepping down
    // stays here.
    if (lp.deleting == i) {
        if (dir > 0)
            set_deleting(-1);
        return;
    }
    int src = elem_source(e);
    // Elements that take no source, such as the battery, always read as 0 here, so one step down
    // marks them too.
    if (src == 0 && dir < 0) {
        set_deleting(i);
        return;
    }
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        src = MAINCFG_StepBoxSource(src, dir);
        break;
    case ELEM_TOGGLE: {
        // The inversion flag is taken off for the step and put back afterwards, except when the
        // step ends on no source.
        int inv = src & SOURCE_INVERTED;
        src = INPUT_SelectAbbrevSource(src & SOURCE_NUMBER_MASK, dir);
        if (src)
            src |= inv;
        break;
    }
    case ELEM_BAR:
        src = GUI_TextSelectHelper(src, 0, BAR_SRC_LAST, (s8)dir, 1, 1, nullptr);
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        src = GUI_TextSelectHelper(src, 0, TRIM_SRC_LAST, (s8)dir, 1, 1, nullptr);
        break;
    default:
        return;
    }
    e->src = (u8)src;
}

static const char *elem_source_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    // The step comes first so that the text below shows its result, including a "Delete" mark it
    // has just set or cleared.
    if (dir)
        step_elem_source(i, dir);
    if (lp.deleting == i)
        return "Delete";
    const struct elem *e = &Model.pagecfg2.elem[i];
    int src = elem_source(e);
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return GetBoxSource(tempstring, src, 0);
    case ELEM_TOGGLE:
        return INPUT_SourceNameAbbrevSwitch(tempstring, (unsigned)src);
    case ELEM_BAR:
        // Bar sources count from the first source after the handset's inputs: 1 becomes NUM_INPUTS
        // + 1, while 0 stays "none".
        return INPUT_SourceName(tempstring, src ? (unsigned)src + NUM_INPUTS : 0);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (!src)
            return "None";
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s%d", "Trim", src);
        return tempstring;
    default:
        return "None";
    }
}

static void delete_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    int i = (int)(intptr_t)data;
    // A press counts only while this element shows "Delete".
    if (lp.deleting != i)
        return;
    lp.deleting = -1;
    MAINCFG_DeleteElem(i);
    PAGE_ChangeByID(PAGEID_MAINCFG, 0);
}

static const char *menu_caption_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s %d", "Menu", (int)(intptr_t)data + 1);
    return tempstring;
}

static const char *quickpage_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    u8 *page = &Model.pagecfg2.quickpage[(intptr_t)data];
    if (dir)
        *page = (u8)MAINCFG_StepQuickPage(*page, dir);
    // A stored page that is not valid, or has no name, is shown under page 0's name; the stored
    // number is left as it is.
    const char *name = PAGE_IsValidQuickPage(*page) ? PAGE_GetName(*page) : "";
    return name[0] ? name : PAGE_GetName(0);
}

static const char *newelem_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    lp.newelem = (u8)GUI_TextSelectHelper(lp.newelem, 0, ELEM_LAST - 1, (s8)dir, 1, 1, nullptr);
    return GetElemName(lp.newelem);
}

static void add_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The result is not checked: with a full layout nothing is added and the list is simply
    // rebuilt.
    MAINCFG_AddElem(lp.newelem);
    // The rebuilt list starts at its top: forget the row this press came from.
    PAGE_SetScrollable(nullptr, nullptr);
    current_selected = 0;
    PAGE_ChangeByID(PAGEID_MAINCFG, 0);
}

static void load_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    const u16 lh = Display.metrics.line_height;
    const u16 ry = (u16)y;
    // Row slots are reused while scrolling. Without this reset, a slot now showing a menu row
    // could still be found by elem_selector as its former element.
    lp.row_elem[relrow] = -1;
    if (absrow < lp.num_elems) {
        // The row number follows the grouped order, while the callbacks need the slot in the
        // model.
        int i = lp.order[absrow];
        void *d = (void *)(intptr_t)i;
        lp.row_elem[relrow] = (s8)i;
        if (ELEM_TYPE(&Model.pagecfg2.elem[i]) == ELEM_TOGGLE)
            GUI_CreateButtonPlateText(&gui->col1[relrow].button, 0, ry, TOGGLE_CAPTION_W, lh,
                                      &BUTTON_FONT, caption_cb, toggle_press_cb, d);
        else
            GUI_CreateLabelBox(&gui->col1[relrow].label, 0, ry, CAPTION_W, lh, &LABEL_FONT,
                               caption_cb, nullptr, d);
        guiTextSelect_t *ts = &gui->value[relrow].ts;
        GUI_CreateTextSelectPlate(ts, SELECT_X, ry, SELECT_W, lh, &TEXTSEL_FONT, delete_cb,
                                  elem_source_cb, d);
        // A rebuilt row must accept the press again if its element is still marked for deletion.
        GUI_TextSelectEnablePress(ts, lp.deleting == i);
        return 1;
    }
    int q = quick_row(absrow);
    if (q < NUM_QUICK_PAGE_SLOTS) {
        void *d = (void *)(intptr_t)q;
        GUI_CreateLabelBox(&gui->col1[relrow].label, 0, ry, CAPTION_W, lh, &LABEL_FONT,
                           menu_caption_cb, nullptr, d);
        // The selector goes on the row's second line, the space size_cb reserved for it.
        GUI_CreateTextSelectPlate(&gui->value[relrow].ts, 0, (u16)(ry + lh), WIDE_W, lh,
                                  &TEXTSEL_FONT, nullptr, quickpage_cb, d);
        return 1;
    }
    if (q == NUM_QUICK_PAGE_SLOTS) {
        GUI_CreateTextSelectPlate(&gui->col1[relrow].ts, 0, ry, NEWELEM_W, lh, &TEXTSEL_FONT,
                                  nullptr, newelem_cb, nullptr);
        GUI_CreateButtonPlateText(&gui->value[relrow].button, ADD_X, ry, ADD_W, lh, &BUTTON_FONT,
                                  nullptr, add_cb, "Add");
        return 1;
    }
    GUI_CreateButtonPlateText(&gui->col1[relrow].button, 0, ry, WIDE_W, lh, &BUTTON_FONT, nullptr,
                              load_cb, "Load");
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return nullptr;
    // The headers are read through `label` and `ts` whichever widget row_cb put there, so this
    // relies on the variants of a slot sharing the header at their start.
    guiObject_t *c1 = &gui->col1[relrow].label.header;
    guiObject_t *v = &gui->value[relrow].ts.header;
    int c1_selectable = (c1->flags & OBJF_SELECTABLE) != 0;
    if (col == 0 && c1_selectable)
        return c1;
    // Column 0 yields the first widget only if it can be selected, as with a toggle's button; a
    // plain caption passes the selection on to the value. The "Load" row has no second widget, so
    // its button is returned for any column.
    return (v->flags & OBJF_CONNECTED) ? v : c1;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    // Only the long press of ENT is taken here; other presses keep their default handling.
    if ((button & BUTTON_BIT(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_PushByID(PAGEID_LAYOUT, 0);
        return 1;
    }
    return default_button_action_cb(button, flags, data);
}

// The list rows' elements: boxes, toggles, bars, trim bars, model icon,
// battery and power, each kind in element order.
static void order_elements(void)
{
    // Big boxes and horizontal trims are missing on purpose, since elem_kind folds them into the
    // kinds listed. A toggle, a big box and a small box in slots 0 to 2 give the order 1, 2, 0.
    static constexpr u8 KINDS[] = {ELEM_SMALLBOX, ELEM_TOGGLE,  ELEM_BAR,    ELEM_VTRIM,
                                   ELEM_MODELICO, ELEM_BATTERY, ELEM_TXPOWER};
    int n = MAINCFG_NumElems();
    int row = 0;
    for (u8 kind : KINDS)
        for (int i = 0; i < n; i++)
            if (elem_kind(ELEM_TYPE(&Model.pagecfg2.elem[i])) == kind)
                lp.order[row++] = (u8)i;
    // A type outside the table (a damaged record) still gets its row, so
    // the list and the element count agree.
    for (int i = 0; i < n; i++)
        if (ELEM_TYPE(&Model.pagecfg2.elem[i]) >= ELEM_LAST)
            lp.order[row++] = (u8)i;
    lp.num_elems = (u8)row;
}

void PAGE_MainLayoutInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    memset(&lp, 0, sizeof(lp));
    memset(gui, 0, sizeof(*gui));
    // Zero is a valid element index, so after the clearing above "none" has to be set as -1.
    lp.selected_for_move = -1;
    lp.deleting = -1;
    // Must run before the list is created, which takes its row count from lp.num_elems.
    order_elements();
    PAGE_ShowHeader("Layout: Long-Press ENT");
    const struct disp_metrics &dm = Display.metrics;
    // The two extra rows are "Add" and "Load": 5 elements and 4 quick pages make 11 rows.
    GUI_CreateScrollable(&gui->scrollable, 0, dm.header_height, LCD_WIDTH,
                         (u16)(LCD_HEIGHT - dm.header_height), dm.line_space,
                         (u8)(lp.num_elems + NUM_QUICK_PAGE_SLOTS + 2), row_cb, getobj_cb, size_cb,
                         nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
    GUI_SelectionNotify(selection_cb);
}

void PAGE_MainLayoutResetState(void)
{
    // The position lives outside the page memory, so the clearing in PAGE_MainLayoutInit does not
    // reset it.
    current_selected = 0;
}
