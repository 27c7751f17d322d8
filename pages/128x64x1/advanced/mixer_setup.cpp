// The mixer editor: one channel's mixers, edited as a private copy through a
// template (None, Simple, Expo&DR, Complex, Cyclic1..3), with the curve of
// the shown mixer drawn live and, on Complex, the channel output the edited
// mixers would give. Nothing reaches the model before Save (which returns)
// or a long ENT (which stays); EXIT drops the copy.
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/128x64x1/reorder_list.h"

#include "config/display.h"
#include "music.h"

// Both names are macros that expand to shared page memory. A parameter or local variable called mp
// or gui below this point would be rewritten by the preprocessor, so MIXPAGE_CommitChannel() takes
// its record as page.
#define mp (PAGE_Memory<mixer_page>())
#define gui (&PAGE_Objects<advmixcfg_obj>())

// ---- Template items ----------------------------------------------------------------------

enum ItemKind : u8 {
    IT_SRC,
    IT_CURVE,
    IT_SCALE,
    IT_OFFSET,
    IT_SWITCH,
    IT_MUX,
    IT_NUMMIX,  // Complex: number of mixers
    IT_PAGE,    // Complex: the mixer shown
    IT_TRIM,    // Complex: trim on or off (a button, no selector)
};

// Negative, so it cannot clash with a real index into mp.mixer. item_mixer() turns it into the
// mixer now shown; code that indexes mp.mixer with an item's mix directly must rule it out first.
enum { MIX_CUR = -1 };

// One entry of a template's list: a caption (a label, or the rate button
// that links a curve) above a selector for one field of one mixer.
struct item {
    const char *caption;
    // Decides both how value_cb() steps the field and which rules selector_enabled() and
    // selector_pressable() apply, so a new kind has to be considered in all three.
    ItemKind kind;
    s8 mix;        // mixer index, or MIX_CUR for the mixer chosen by "Page"
    // A flag, not the bit itself: the bit comes from mix. Low-Rate has mix 2, so its button
    // toggles 1 << 1, which is bit 1 of link_curves.
    u8 rate_link;  // caption is the button toggling link bit (mix - 1)
    u8 line;       // a line across the top of the caption
};

static const struct item SIMPLE_ITEMS[] = {
    {"Src", IT_SRC, 0, 0, 0},
    {"Curve", IT_CURVE, 0, 0, 0},
    {"Scale", IT_SCALE, 0, 0, 0},
    {"Offset", IT_OFFSET, 0, 0, 0},
};

// Three entries per mixer, in mixer order: expo_select_cb() divides the item index by 3 to find
// the mixer. Index 4, "Mid-Rate", gives mixer 1. Adding or moving an entry breaks that mapping.
static const struct item EXPO_ITEMS[] = {
    {"Src", IT_SRC, 0, 0, 0},        {"High-Rate", IT_CURVE, 0, 0, 0}, {"Scale", IT_SCALE, 0, 0, 0},
    {"Switch1", IT_SWITCH, 1, 0, 1}, {"Mid-Rate", IT_CURVE, 1, 1, 0},  {"Scale1", IT_SCALE, 1, 0, 0},
    {"Switch2", IT_SWITCH, 2, 0, 1}, {"Low-Rate", IT_CURVE, 2, 1, 0},  {"Scale2", IT_SCALE, 2, 0, 0},
};

// The trim entry has to stay last, because size_cb() recognises it by its position at the end of
// the table. Its caption is NULL since trim_text_cb() supplies the button text.
static const struct item COMPLEX_ITEMS[] = {
    {"Mixers", IT_NUMMIX, MIX_CUR, 0, 0}, {"Page", IT_PAGE, MIX_CUR, 0, 0},
    {"Switch", IT_SWITCH, MIX_CUR, 0, 0}, {"Mux", IT_MUX, MIX_CUR, 0, 0},
    {"Src", IT_SRC, MIX_CUR, 0, 0},       {"Curve", IT_CURVE, MIX_CUR, 0, 0},
    {"Scale", IT_SCALE, MIX_CUR, 0, 0},   {"Offset", IT_OFFSET, MIX_CUR, 0, 0},
    {NULL, IT_TRIM, MIX_CUR, 0, 0},
};

// Indexed by the value MIXER_MUX() returns, so the order of the names must follow the order of the
// mux values.
static const char *const MUX_NAMES[MUX_LAST] = {"replace", "mult", "add", "max",
                                                "min",     "delay", "beep", "voice"};

// The item each visible list row shows (-1: none); the rows are rebuilt
// whenever the list scrolls.
static s8 row_items[SCROLLABLE_MAX_ROWS];

static int template_has_area(void)
{
    return mp.cur_template == MIXERTEMPLATE_SIMPLE || mp.cur_template == MIXERTEMPLATE_EXPO_DR ||
           mp.cur_template == MIXERTEMPLATE_COMPLEX;
}

// Templates without mixers give NULL and a count of 0, which get_item() and the callbacks behind
// it treat as "no such item".
static const struct item *template_items(int *count)
{
    switch (mp.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        *count = (int)NUM_ELEMS(SIMPLE_ITEMS);
        return SIMPLE_ITEMS;
    case MIXERTEMPLATE_EXPO_DR:
        *count = (int)NUM_ELEMS(EXPO_ITEMS);
        return EXPO_ITEMS;
    case MIXERTEMPLATE_COMPLEX:
        *count = (int)NUM_ELEMS(COMPLEX_ITEMS);
        return COMPLEX_ITEMS;
    default:
        *count = 0;
        return NULL;
    }
}

// Accepts any index, including the -1 that row_items holds for an empty row, and checks it against
// the current template. Callbacks carry an index instead of a pointer, so they must test the
// result for NULL.
static const struct item *get_item(int idx)
{
    int n;
    const struct item *its = template_items(&n);
    return its && idx >= 0 && idx < n ? &its[idx] : NULL;
}

static struct Mixer *item_mixer(const struct item *it)
{
    return it->mix == MIX_CUR ? mp.cur_mixer : &mp.mixer[it->mix];
}

// Valid only while cur_mixer points into mp.mixer. MIXPAGE_EditChannel() leaves it NULL, and
// MIXPAGE_ChangeTemplate() sets it before any row is built.
static int cur_index(void)
{
    return (int)(mp.cur_mixer - mp.mixer);
}

// ---- Template synchronisation -------------------------------------------------------------

void sync_mixers(void)
{
    // The changes below overwrite the copies themselves. Going from Complex to Expo&DR and back
    // therefore does not bring back the first mixer's old switch, mux or offset; only leaving
    // without saving does.
    struct Mixer *m = mp.mixer;
    switch (mp.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        m[0].sw = 0;
        MIXER_SET_MUX(&m[0], (int)MUX_REPLACE);
        mp.num_mixers = 1;
        break;
    case MIXERTEMPLATE_COMPLEX:
        // num_complex_mixers survives a visit to another template, while num_mixers is recomputed
        // on every call. Coming back to Complex therefore restores the chosen count.
        mp.num_mixers = mp.num_complex_mixers;
        break;
    case MIXERTEMPLATE_EXPO_DR:
        mp.num_mixers = 1;
        for (int k = 1; k <= 2; k++) {
            // A rate is in use when it has a switch. It then takes source, destination and trim
            // from the high rate, so that the rates differ only in switch, curve and scale.
            if (m[k].sw & SOURCE_NUMBER_MASK) {
                mp.num_mixers++;
                m[k].src = m[0].src;
                m[k].dest = m[0].dest;
                MIXER_SET_MUX(&m[k], (int)MUX_REPLACE);
                m[k].offset = 0;
                MIXER_SET_APPLY_TRIM(&m[k], MIXER_TRIM_APPLIED(&m[0]));
            } else {
                // source_enabled() reads a zero source as "rate not in use", so this must be
                // cleared here before the row rules run. The switch, curve and scale of the rate
                // stay as they were.
                m[k].src = 0;
            }
            // Whole records: a later comparison of the stored curves sees
            // identical bytes, padding included.
            if (mp.link_curves & (1 << (k - 1)))
                memcpy(&m[k].curve, &m[0].curve, sizeof(struct Curve));
        }
        MIXER_SET_MUX(&m[0], (int)MUX_REPLACE);
        m[0].offset = 0;
        m[0].sw = 0;
        break;
    default:  // None and the cyclic templates have no mixers
        mp.num_mixers = 0;
        break;
    }
}

// ---- Enable rules ---------------------------------------------------------------------------

static int rate_active(int k)
{
    return (mp.mixer[k].sw & SOURCE_NUMBER_MASK) != 0;
}

static int rate_linked(int k)
{
    return (mp.link_curves & (1 << (k - 1))) != 0;
}

static int not_fixed(const struct Mixer *m)
{
    return CURVE_TYPE(&m->curve) != CURVE_FIXED;
}

// A fixed curve needs no input, so its source cannot be chosen. Expo&DR
// keeps the source while any rate in use shapes it.
static int source_enabled(void)
{
    switch (mp.cur_template) {
    case MIXERTEMPLATE_EXPO_DR:
        // The src tests rely on sync_mixers() having run: it zeroes the source of a rate without a
        // switch, so the curve of an unused rate does not keep the source selectable.
        return not_fixed(&mp.mixer[0]) || (mp.mixer[1].src && not_fixed(&mp.mixer[1])) ||
               (mp.mixer[2].src && not_fixed(&mp.mixer[2]));
    case MIXERTEMPLATE_COMPLEX:
        return not_fixed(mp.cur_mixer);
    default:
        return not_fixed(&mp.mixer[0]);
    }
}

static int selector_enabled(const struct item *it)
{
    // True only for the mid and low rates. The high rate (mix 0) and the items of the other
    // templates skip the rate checks below; MIX_CUR is negative and so fails the test too.
    int rate = mp.cur_template == MIXERTEMPLATE_EXPO_DR && it->mix > 0;
    switch (it->kind) {
    case IT_SRC:
        return source_enabled();
    case IT_CURVE:
        // A linked curve is overwritten from the high rate at each sync_mixers(), so a change made
        // here would be lost. The selector stays closed until the rate is unlinked.
        return !rate || (rate_active(it->mix) && !rate_linked(it->mix));
    case IT_SCALE:
        return !rate || rate_active(it->mix);
    default:
        return 1;
    }
}

static int selector_pressable(const struct item *it)
{
    const struct Mixer *m = item_mixer(it);
    switch (it->kind) {
    case IT_SRC:
        return selector_enabled(it);
    case IT_SWITCH:
        return (m->sw & SOURCE_NUMBER_MASK) != 0;
    case IT_CURVE:
        // Depends on the order of the curve types: those up to CURVE_FIXED do not open the curve
        // editor, those after it do. select_cb() repeats the same test before it opens the page.
        return selector_enabled(it) && CURVE_TYPE(&m->curve) > CURVE_FIXED;
    case IT_PAGE:
        return 1;
    default:
        return 0;
    }
}

static int trim_visible(void)
{
    return MIXER_SourceHasTrim(mp.cur_mixer->src & SOURCE_NUMBER_MASK) != 0;
}

static int row_built(int relrow)
{
    // The item index alone is not enough, since it can outlast the objects: the caption must also
    // still be on screen. The cast picks the common object header, whichever member of the union
    // was created.
    return relrow >= 0 && relrow < SCROLLABLE_MAX_ROWS && row_items[relrow] >= 0 &&
           (((guiObject_t *)&gui->label[relrow])->flags & OBJF_CONNECTED);
}

static void apply_row_rules(int relrow)
{
    const struct item *it = get_item(row_items[relrow]);
    if (!it)
        return;
    if (it->kind == IT_TRIM) {
        // Hidden rather than disabled, because a source without a trim has nothing to switch. The
        // stored trim flag is left alone and shows again once a source with a trim is chosen.
        GUI_SetHidden(&gui->label[relrow].but.header, !trim_visible());
        return;
    }
    if (it->rate_link)
        GUI_ButtonEnable(&gui->label[relrow].but.header, rate_active(it->mix));
    guiTextSelect_t *ts = &gui->value[relrow].ts;
    u8 enabled = (u8)selector_enabled(it);
    u8 pressable = (u8)selector_pressable(it);
    // Bit 1 of enable holds the pressable state, compared here as 0 or 1. Rows whose state already
    // matches are skipped, which avoids a redraw of every selector after each edit.
    if (GUI_IsTextSelectEnabled(&ts->header) != enabled || !!(ts->enable & 2) != pressable) {
        GUI_TextSelectEnable(ts, enabled);
        GUI_TextSelectEnablePress(ts, pressable);
        GUI_Redraw(ts);
    }
}

// Re-applies every enable rule to the rows on screen.
static void update_rows(void)
{
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
        if (row_built(r))
            apply_row_rules(r);
}

static void redraw_rows(void)
{
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++) {
        if (!row_built(r))
            continue;
        GUI_Redraw(&gui->label[r]);
        // The trim row creates no selector, so its value slot may hold nothing that is on screen
        // and has to be tested separately from the caption.
        if (((guiObject_t *)&gui->value[r])->flags & OBJF_CONNECTED)
            GUI_Redraw(&gui->value[r]);
    }
}

// After any edit: copies in line, rules applied, graphs redrawn.
static void changed(void)
{
    // Must come first: the enable rules read the sources and the graphs read the mixer count that
    // this call brings up to date.
    sync_mixers();
    update_rows();
    MIXPAGE_RedrawGraphs();
}

// ---- Live graphs ------------------------------------------------------------------------------

static s32 eval_mixer_cb(s32 xval, void *data)
{
    // A null data means the mixer being shown, looked up at each call. The graph is created with
    // null, so it follows cur_mixer without being rebuilt.
    struct Mixer *m = data ? (struct Mixer *)data : mp.cur_mixer;
    // The inversion belongs to the input, so it is applied before the curve. For a curve that is
    // not symmetric, negating the result instead would give a different shape.
    if (m->src & SOURCE_INVERTED)
        xval = -xval;
    s64 y = CURVE_Evaluate(xval, &m->curve);
    // Scale is in percent and offset in steps of 100. A curve result of 10000 with scale 50 and
    // offset 10 gives 5000 + 1000 = 6000; with scale 125 and offset 25 it gives 15000, which is
    // cut to 12500 below.
    y = y * m->scalar / 100 + (s64)m->offset * 100;
    if (y > 12500)
        y = 12500;
    if (y < -12500)
        y = -12500;
    return (s32)y;
}

static u8 curpos_cb(s16 *x, s16 *y, u8 pos, void *data)
{
    (void)data;
    // Supplies a single marker: position 0 is the current input, and any other position returns 0
    // to say there is none.
    if (pos != 0)
        return 0;
    // The raw value is taken without the inverted bit, because eval_mixer_cb() applies the
    // inversion itself. The marker thus sits at the true stick position and still lies on the
    // drawn curve.
    s32 v = mp.raw[mp.cur_mixer->src & SOURCE_NUMBER_MASK];
    if (v > FULL_SCALE_VALUE)
        v = FULL_SCALE_VALUE;
    if (v < -FULL_SCALE_VALUE)
        v = -FULL_SCALE_VALUE;
    *x = (s16)v;
    *y = (s16)eval_mixer_cb(v, NULL);
    return 1;
}

static int used(const struct Mixer *m)
{
    return (m->src & SOURCE_NUMBER_MASK) != 0;
}

// The channel's mixers past the ones the editor holds (a file may give a
// channel more than the editor edits); Complex keeps them after the edited
// ones. Returns how many were copied into `out`.
static int extra_mixers(unsigned ch, struct Mixer *out, int room)
{
    int seen = 0, n = 0;
    for (const struct Mixer &m : Model.mixers) {
        if (!used(&m) || m.dest != ch)
            continue;
        // seen goes up for every mixer of the channel, even when out is full. With 12 mixers,
        // those counted 0 to 9 are skipped as already held by the editor and 10 and 11 are copied,
        // in model order.
        if (seen++ >= MIXPAGE_MAX_MIXERS && n < room)
            memcpy(&out[n++], &m, sizeof(m));
    }
    return n;
}

// The channel output the edited mixers would give: the model's other
// mixers, then the copies, then the channel's output processing.
static s32 eval_chan_cb(void *data)
{
    (void)data;
    s32 r[NUM_SOURCES + 1];
    // Works on a local copy, as applying mixers writes channel results into the array. Writing
    // into mp.raw would feed one redraw's results into the next.
    memcpy(r, mp.raw, sizeof(r));
    // The model's own mixers for this channel are left out, since the edited copies stand in for
    // them. Applying both would count the channel twice.
    for (struct Mixer &m : Model.mixers)
        if (used(&m) && m.dest != mp.channel)
            MIXER_ApplyMixer(&m, r, NULL);
    for (int i = 0; i < mp.num_mixers; i++)
        MIXER_ApplyMixer(&mp.mixer[i], r, NULL);
    if (mp.cur_template == MIXERTEMPLATE_COMPLEX) {
        // Large enough for the worst case: if one channel owned the entire table, the first
        // MIXPAGE_MAX_MIXERS entries would be skipped and the rest would fill this array exactly.
        struct Mixer extra[(int)NUM_MIXERS - (int)MIXPAGE_MAX_MIXERS];
        int n = extra_mixers(mp.channel, extra, (int)NUM_ELEMS(extra));
        for (int i = 0; i < n; i++)
            MIXER_ApplyMixer(&extra[i], r, NULL);
    }
    s32 v = MIXER_ApplyLimits(mp.channel, mp.limit, r, NULL, APPLY_ALL);
    if (v > FULL_SCALE_VALUE)
        v = FULL_SCALE_VALUE;
    if (v < -FULL_SCALE_VALUE)
        v = -FULL_SCALE_VALUE;
    return v;
}

void MIXPAGE_RedrawGraphs(void)
{
    // Templates without an area have no graph on screen, and the page memory may still hold an old
    // one, so the connected flag is tested before anything is marked.
    if (gui->graph.header.flags & OBJF_CONNECTED)
        GUI_Redraw(&gui->graph);
    if (mp.cur_template == MIXERTEMPLATE_COMPLEX && (gui->bar.header.flags & OBJF_CONNECTED))
        GUI_Redraw(&gui->bar);
}

// ---- Mixer reorder (Complex) ------------------------------------------------------------------

static const char *mixer_text_cb(u8 entry)
{
    if (entry == 0)
        return "";
    if (entry == REORDER_NEW_ENTRY)
        return "New";
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s %d", "Mixer", entry);
    return tempstring;
}

static void mixer_reorder_done(u8 *list)
{
    // No list means the reorder was cancelled, so the copies stay as they are.
    if (!list)
        return;
    // The new order is built apart from mp.mixer because entries may repeat or move either way;
    // copying in place could overwrite a mixer that a later entry still needs.
    struct Mixer tmp[MIXPAGE_MAX_MIXERS];
    memset(tmp, 0, sizeof(tmp));
    int cur = cur_index(), newcur = -1, n = 0;
    u8 dest = mp.cur_mixer->dest;
    // Entries are old positions counted from 1, and 0 ends the list. With mixer 1 shown, the list
    // 2, 1, New gives three mixers, the last fresh with source 1, and newcur becomes 1, so the
    // same mixer stays on screen.
    for (int i = 0; i < MIXPAGE_MAX_MIXERS && list[i]; i++) {
        if (list[i] == REORDER_NEW_ENTRY) {
            tmp[n].dest = dest;
            tmp[n].src = 1;
        } else if (list[i] <= MIXPAGE_MAX_MIXERS) {
            memcpy(&tmp[n], &mp.mixer[list[i] - 1], sizeof(struct Mixer));
            // When the shown mixer was duplicated, the first copy is the one that stays shown.
            if (list[i] - 1 == cur && newcur < 0)
                newcur = n;
        } else {
            continue;
        }
        n++;
    }
    if (n == 0)
        return;
    // Copies past the new count are unused again, as when the editor opened.
    for (int i = n; i < MIXPAGE_MAX_MIXERS; i++) {
        MIXER_InitMixer(&tmp[i], mp.channel);
        tmp[i].src = 0;
    }
    memcpy(mp.mixer, tmp, sizeof(tmp));
    // The shown mixer was removed: keep the same position if it still exists, else take the last
    // one. With page 4 shown and 3 mixers left, cur is 3 and newcur becomes 2.
    if (newcur < 0)
        newcur = cur < n ? cur : n - 1;
    mp.cur_mixer = &mp.mixer[newcur];
    mp.num_complex_mixers = (u8)n;
}

// ---- Selectors ---------------------------------------------------------------------------------

static void rebuild_keeping_row(void)
{
    // Taken before the rebuild, because the selected object is removed with the other rows. The
    // offset then finds the matching new row, so stepping "Page" does not throw the selection back
    // to the top.
    int offset = GUI_ScrollableGetObjRowOffset(&gui->scrollable, GUI_GetSelected());
    MIXPAGE_ChangeTemplate(0);
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&gui->scrollable, offset);
    if (obj)
        GUI_SetSelected(obj);
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    const struct item *it = get_item((int)(intptr_t)data);
    if (!it)
        return "";
    // For MIX_CUR items this is the mixer shown at the time of the call, so the same row edits
    // another mixer after "Page" moves on.
    struct Mixer *m = item_mixer(it);
    u8 ch = 0;
    switch (it->kind) {
    case IT_SRC:
        if (dir)
            m->src = (u8)INPUT_SelectSource(m->src, dir, &ch);
        if (ch)
            changed();
        // Tested after the step and after changed(). The text goes into the shared tempstring
        // last, so nothing run by the edit can overwrite it before it is returned.
        if (!selector_enabled(it))
            return "None";
        return INPUT_SourceName(tempstring, m->src);
    case IT_SWITCH:
        if (dir)
            m->sw = (u8)INPUT_SelectSource(m->sw, dir, &ch);
        if (ch)
            changed();
        return INPUT_SourceName(tempstring, m->sw);
    case IT_CURVE: {
        int t = GUI_TextSelectHelper(CURVE_TYPE(&m->curve), 0, CURVE_MAX, (s8)dir, 1, 1, &ch);
        if (ch) {
            CURVE_SET_TYPE(&m->curve, t);
            changed();
        }
        if (!selector_enabled(it))
            return "Linked";
        return CURVE_GetName(tempstring, &m->curve);
    }
    case IT_SCALE:
        // The range of -125 to 125 fits the s8 field, so the cast loses nothing; a range beyond
        // 127 would need a wider field.
        m->scalar = (s8)GUI_TextSelectHelper(m->scalar, -125, 125, (s8)dir, 1, 5, &ch);
        if (ch)
            changed();
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", m->scalar);
        return tempstring;
    case IT_OFFSET:
        m->offset = (s8)GUI_TextSelectHelper(m->offset, -125, 125, (s8)dir, 1, 5, &ch);
        if (ch)
            changed();
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", m->offset);
        return tempstring;
    case IT_MUX: {
        int mux = GUI_TextSelectHelper(MIXER_MUX(m), 0, MUX_LAST - 1, (s8)dir, 1, 1, &ch);
        if (ch) {
            MIXER_SET_MUX(m, mux);
            changed();
        }
        // An out-of-range mux value is shown as the first name instead of reading past the table;
        // the stored value is not altered.
        return MUX_NAMES[MIXER_MUX(m) < MUX_LAST ? MIXER_MUX(m) : 0];
    }
    case IT_NUMMIX: {
        int old = mp.num_mixers;
        // The lower bound is the page being shown, so lowering the count cannot drop it: with page
        // 3 of 5 shown, the count stops at 3.
        int n = GUI_TextSelectHelper(old, cur_index() + 1, MIXPAGE_MAX_MIXERS, (s8)dir, 1, 1, &ch);
        if (ch) {
            if (n > old)
                mp.mixer[n - 1].src = 1;
            mp.num_complex_mixers = (u8)n;
            changed();
            // The rules alone redraw only rows whose enable state changed, so the texts of the
            // others have to be marked here.
            redraw_rows();
        }
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", mp.num_mixers);
        return tempstring;
    }
    case IT_PAGE: {
        int p = GUI_TextSelectHelper(cur_index() + 1, 1, mp.num_mixers, (s8)dir, 1, 1, &ch);
        if (ch) {
            mp.cur_mixer = &mp.mixer[p - 1];
            // Almost every row on Complex shows a field of the current mixer, so the list is
            // rebuilt rather than updated row by row.
            rebuild_keeping_row();
        }
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", cur_index() + 1);
        return tempstring;
    }
    case IT_TRIM:
        break;
    }
    return "";
}

// A moved stick or switch picks the source (or switch) while its selector
// is chosen.
static const char *input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    const struct item *it = get_item((int)(intptr_t)data);
    // Falls back to a plain read (dir 0), so a moved stick cannot alter a source that is closed
    // because of a fixed curve.
    if (!it || (it->kind != IT_SRC && it->kind != IT_SWITCH) || !selector_enabled(it))
        return value_cb(obj, 0, data);
    struct Mixer *m = item_mixer(it);
    u8 ch = 0;
    if (it->kind == IT_SRC)
        m->src = (u8)INPUT_SelectInput(m->src, src, &ch);
    else
        m->sw = (u8)INPUT_SelectInput(m->sw, src, &ch);
    if (ch)
        changed();
    return value_cb(obj, 0, data);
}

static void select_cb(guiObject_t *obj, void *data)
{
    const struct item *it = get_item((int)(intptr_t)data);
    if (!it)
        return;
    struct Mixer *m = item_mixer(it);
    switch (it->kind) {
    case IT_SRC:
        // With no source chosen there is nothing to invert, and setting the bit would leave a
        // value with a flag but no number. On Expo&DR, changed() then carries the inversion to the
        // rates in use.
        if (selector_enabled(it) && (m->src & SOURCE_NUMBER_MASK)) {
            m->src ^= SOURCE_INVERTED;
            changed();
            GUI_Redraw(obj);
        }
        break;
    case IT_SWITCH:
        if (m->sw & SOURCE_NUMBER_MASK) {
            m->sw ^= SOURCE_INVERTED;
            changed();
            GUI_Redraw(obj);
        }
        break;
    case IT_CURVE:
        if (selector_enabled(it) && CURVE_TYPE(&m->curve) > CURVE_FIXED) {
            // Points into mp.mixer, which stays in place while the curve page is open, so the
            // curve saved there lands straight in this editor's copy.
            mp.edit.curveptr = &m->curve;
            PAGE_PushByID(PAGEID_EDITCURVE, 0);
        }
        break;
    case IT_PAGE:
        PAGE_ShowReorderList(mp.list, mp.num_mixers, (u8)cur_index(), MIXPAGE_MAX_MIXERS,
                             mixer_text_cb, mixer_reorder_done);
        break;
    default:
        break;
    }
}

static const char *caption_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    const struct item *it = get_item((int)(intptr_t)data);
    return it && it->caption ? it->caption : "";
}

// Rate button: links the rate's curve to the high rate, or unlinks it.
static void rate_link_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    const struct item *it = get_item((int)(intptr_t)data);
    if (!it || !it->rate_link || !rate_active(it->mix))
        return;
    u8 bit = (u8)(1 << (it->mix - 1));
    mp.link_curves ^= bit;
    // Linking replaces the rate's own curve with the high rate's at once. Unlinking copies
    // nothing, so the rate starts from the curve it last shared; its earlier curve does not come
    // back.
    if (mp.link_curves & bit)
        sync_mixers();
    update_rows();
    MIXPAGE_RedrawGraphs();
    // The curve selector changes between "Linked" and the curve's name, and update_rows() does not
    // cover every text affected.
    redraw_rows();
}

static const char *trim_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return MIXER_TRIM_APPLIED(mp.cur_mixer) ? "Trim" : "No Trim";
}

static void trim_press_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    MIXER_SET_APPLY_TRIM(mp.cur_mixer, !MIXER_TRIM_APPLIED(mp.cur_mixer));
    GUI_Redraw(obj);
    MIXPAGE_RedrawGraphs();
}

// ---- List rows ---------------------------------------------------------------------------------

static const struct LabelDesc LINE_DESC = {0, LABEL_FILL, (enum LabelAlign)0, 0xffff, 0xffff, 0xffff};

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    const struct item *it = get_item(absrow);
    if (!it || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    // Has to be recorded before apply_row_rules(), which looks the item up through this table, and
    // again on each scroll, when the same visible row gets another item.
    row_items[relrow] = (s8)absrow;
    const void *cd = (const void *)(intptr_t)absrow;
    const u16 lh = Display.metrics.line_height, ls = Display.metrics.line_space;
    if (it->kind == IT_TRIM) {
        GUI_CreateButtonPlateText(&gui->label[relrow].but, 0, y, 60, lh, &BUTTON_FONT, trim_text_cb,
                                  trim_press_cb, cd);
        apply_row_rules(relrow);
        return 1;
    }
    if (it->rate_link)
        GUI_CreateButtonPlateText(&gui->label[relrow].but, 0, y, 60, lh, &BUTTON_FONT, caption_cb,
                                  rate_link_cb, cd);
    else
        GUI_CreateLabelBox(&gui->label[relrow].lbl, 0, y, 60, lh, &LABEL_FONT, caption_cb, NULL, cd);
    int with_press = it->kind == IT_SRC || it->kind == IT_SWITCH || it->kind == IT_CURVE ||
                     it->kind == IT_PAGE;
    int with_input = it->kind == IT_SRC || it->kind == IT_SWITCH;
    // The selector sits one text line below its caption, so an item needs two lines of height;
    // build_area() sizes the list to suit.
    GUI_CreateTextSourcePlate(&gui->value[relrow].ts, 0, (u16)(y + ls), 60, lh, &TEXTSEL_FONT,
                              with_press ? select_cb : NULL, value_cb,
                              with_input ? input_cb : NULL, (void *)(intptr_t)absrow);
    if (it->line)
        GUI_CreateRect(&gui->rect1[relrow], 0, (u16)y, 60, 1, &LINE_DESC);
    apply_row_rules(relrow);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return NULL;
    const struct item *it = get_item(row_items[relrow]);
    if (!it)
        return NULL;
    // A rate row has two selectable objects: column 0 is the link button and any other column the
    // selector. The trim row has just its button, whatever the column.
    if (it->kind == IT_TRIM || (it->rate_link && col == 0))
        return &gui->label[relrow].but.header;
    return &gui->value[relrow].ts.header;
}

// Expo&DR rows are two list rows each; on Complex the trim row counts as
// two.
static int size_cb(int absrow, void *data)
{
    (void)data;
    if (mp.cur_template == MIXERTEMPLATE_EXPO_DR)
        return 2;
    return absrow == (int)NUM_ELEMS(COMPLEX_ITEMS) - 1 ? 2 : 1;
}

// Expo&DR shows the curve of the rate whose rows are selected.
static void expo_select_cb(guiObject_t *obj)
{
    if (!obj)
        return;
    for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++) {
        if (!row_built(r))
            continue;
        // Both objects of a row are compared, since selecting the link button must switch the
        // graph just as selecting the selector does.
        if (obj != (guiObject_t *)&gui->label[r] && obj != (guiObject_t *)&gui->value[r])
            continue;
        struct Mixer *m = &mp.mixer[row_items[r] / 3];
        if (m != mp.cur_mixer) {
            mp.cur_mixer = m;
            MIXPAGE_RedrawGraphs();
        }
        return;
    }
}

// ---- Title row and page -------------------------------------------------------------------------

static const char *template_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // The upper bound relies on the order of the template values, with the cyclic ones after
    // Complex. MIXPAGE_ChangeTemplate() keeps cur_template inside the same bound.
    int max = Model.type == MODELTYPE_HELI ? MIXERTEMPLATE_CYC3 : MIXERTEMPLATE_COMPLEX;
    u8 ch = 0;
    int t = GUI_TextSelectHelper(mp.cur_template, 0, max, (s8)dir, 1, 1, &ch);
    if (ch) {
        mp.cur_template = (enum TemplateType)t;
        MIXPAGE_ChangeTemplate(0);
    }
    return MIXER_TemplateName(mp.cur_template);
}

static void save_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // When the commit is refused the editor stays open with the copies intact, so mixers can be
    // removed and the save tried again.
    if (MIXPAGE_CommitChannel(&mp))
        PAGE_Pop();
}

// Forgets the ENT press the GUI layer took before a long ENT saved, so its
// release does not also press the selected object.
static void drop_pending_press(void)
{
    guiObject_t *sel = GUI_GetSelected();
    if (sel && sel->Type == TextSelect) {
        ((guiTextSelect_t *)sel)->state = 0;
        GUI_Redraw(sel);
    }
    objTOUCHED = NULL;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if (button & BUTTON_BIT(BUT_ENTER)) {
        if (flags & BUTTON_LONGPRESS) {
            drop_pending_press();
            PAGE_SaveMixerSetup(&mp);
            return 1;
        }
        // The long press has already saved. Its release is swallowed here, or the default handler
        // would take it as an ordinary ENT on the selected object.
        if ((flags & BUTTON_RELEASE) && (flags & BUTTON_HAD_LONGPRESS))
            return 1;
    }
    return default_button_action_cb(button, flags, data);
}

static void build_title_row(void)
{
    PAGE_SetActionCB(action_cb);
    const struct disp_metrics &dm = Display.metrics;
    GUI_CreateLabelBox(&gui->chan, 0, 0, 40, dm.header_height, &TITLE_FONT, MIXPAGE_ChanNameProtoCB,
                       NULL, (const void *)(uintptr_t)mp.channel);
    GUI_CreateTextSelectPlate(&gui->tmpl, 40, 0, 50, dm.header_widget_height, &TEXTSEL_FONT, NULL,
                              template_cb, NULL);
    GUI_CreateButtonPlateText(&gui->save, 90, 0, 38, dm.header_widget_height, &BUTTON_FONT, NULL,
                              save_cb, "Save");
}

static void build_area(void)
{
    int n;
    template_items(&n);
    const struct disp_metrics &dm = Display.metrics;
    int lines = (LCD_HEIGHT - dm.header_height) / dm.line_space;
    // Rounded down to an even number because an item takes two lines: if 5 lines fit, 4 are used
    // and no caption appears without its value.
    lines &= ~1;
    u16 height = (u16)(lines * dm.line_space);
    int expo = mp.cur_template == MIXERTEMPLATE_EXPO_DR;
    u8 row_height = (u8)(expo ? dm.line_space : 2 * dm.line_space);
    memset(row_items, -1, sizeof(row_items));
    mp.firstObj = GUI_CreateScrollable(&gui->scrollable, 0, dm.header_height, 64, height, row_height,
                                       (u8)n, row_cb, getobj_cb,
                                       mp.cur_template == MIXERTEMPLATE_SIMPLE ? NULL : size_cb, NULL);
    // The vertical range reaches 12510, slightly past the 12500 at which eval_mixer_cb() cuts off,
    // so a curve at its limit still falls inside the plot.
    GUI_CreateXYGraph(&gui->graph, 77, 16, 48, 48, -FULL_SCALE_VALUE, -12510, FULL_SCALE_VALUE, 12510,
                      0, 0, eval_mixer_cb, curpos_cb, NULL, NULL);
    if (mp.cur_template == MIXERTEMPLATE_COMPLEX)
        GUI_CreateBarGraph(&gui->bar, 70, 15, 5, 48, -FULL_SCALE_VALUE, FULL_SCALE_VALUE, BAR_VERTICAL,
                           eval_chan_cb, NULL);
    if (expo)
        GUI_SelectionNotify(expo_select_cb);
}

void MIXPAGE_ChangeTemplate(int show_header)
{
    // Keeps the shown mixer across a rebuild or a return from a sub-page, provided it is still
    // among the chosen ones. In any other case the first mixer is shown.
    int in_complex = mp.cur_template == MIXERTEMPLATE_COMPLEX && mp.cur_mixer &&
                     mp.cur_mixer >= mp.mixer && mp.cur_mixer < mp.mixer + mp.num_complex_mixers;
    if (!in_complex)
        mp.cur_mixer = &mp.mixer[0];
    // Only a helicopter has the swash plate the cyclic templates feed; any
    // other model shows such a channel as None, inside the selector's range.
    if (Model.type != MODELTYPE_HELI && mp.cur_template > MIXERTEMPLATE_COMPLEX)
        mp.cur_template = MIXERTEMPLATE_NONE;
    sync_mixers();
    // Cleared before the rows are removed, so the Expo&DR handler cannot run on a list being torn
    // down or stay active under another template. build_area() sets it again when needed.
    GUI_SelectionNotify(NULL);
    if (show_header) {
        PAGE_RemoveAllObjects();
        build_title_row();
    } else if (mp.firstObj) {
        GUI_RemoveHierObjects(mp.firstObj);
    }
    // For a template without an area nothing new is created, so a pointer left here would make the
    // next change remove objects that are already gone.
    mp.firstObj = NULL;
    memset(row_items, -1, sizeof(row_items));
    if (!template_has_area())
        return;
    build_area();
    update_rows();
}

void PAGE_MixTemplateInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    MIXPAGE_ChangeTemplate(1);
}

void PAGE_MixTemplateEvent(void)
{
    if (!template_has_area())
        return;
    if (MIXER_GetCachedInputs(mp.raw, 100)) {
        // Channels and virtual channels follow the inputs that moved.
        volatile s32 *raw = MIXER_GetInputs();
        for (int i = NUM_INPUTS + 1; i <= NUM_SOURCES; i++)
            mp.raw[i] = raw[i];
        MIXPAGE_RedrawGraphs();
    }
}

// ---- Commit ---------------------------------------------------------------------------------------

int MIXPAGE_CommitChannel(const struct mixer_page *page)
{
    // Static, which keeps a full mixer table off the stack. The contents persist between calls, so
    // just the first n entries are meaningful, and the function must not be entered again while it
    // runs.
    static struct Mixer buf[NUM_MIXERS];
    int n = 0;
    for (int i = 0; i < page->num_mixers && i < MIXPAGE_MAX_MIXERS; i++)
        memcpy(&buf[n++], &page->mixer[i], sizeof(struct Mixer));
    if (page->cur_template == MIXERTEMPLATE_COMPLEX)
        n += extra_mixers(page->channel, &buf[n], NUM_MIXERS - n);
    enum TemplateType old = MIXER_GetTemplate(page->channel);
    // The mixer list reads the template while it stores the mixers.
    MIXER_SetTemplate(page->channel, page->cur_template);
    if (!MIXER_SetMixers(buf, n)) {
        // Undoes the early template change, so a refused save does not leave the new template
        // paired with the old mixers.
        MIXER_SetTemplate(page->channel, old);
        BUTTON_InterruptLongPress();
        int others = 0;
        for (const struct Mixer &m : Model.mixers)
            if (used(&m) && m.dest != page->channel)
                others++;
        // The channel's own mixers count as free because the new set takes their place: the room
        // available is the whole table less what the other channels use.
        MIXPAGE_ShowNoRoom(n, NUM_MIXERS - others);
        return 0;
    }
    return 1;
}

const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    // data must point to a signed byte; the range of -100 to 100 fits it. The text is in the
    // shared tempstring and lasts only until the next use of that buffer.
    s8 *value = (s8 *)data;
    *value = (s8)GUI_TextSelectHelper(*value, -100, 100, (s8)dir, 1, 5, NULL);
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", *value);
    return tempstring;
}
