// The mixer list: one row per used output channel, then the ten virtual
// channels. Each row shows the channel's name (a button to its limits, or
// to rename a virtual channel), its template (a button into the mixer
// editor) and the source of its first mixer. Holding RIGHT opens the
// channel reorder, which moves mixers, limits and templates together.
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/128x64x1/reorder_list.h"

#include "config/display.h"
#include "protocol/interface.h"

static u16 current_selected;
// The keyboard's result word while a virtual channel is renamed: the
// channel's number from 1, or 0 after EXIT.
static s32 callback_result;
// The rename keyboard edits this buffer (never the shared scratch string,
// which every label and dialog text callback writes into).
static char rename_buf[sizeof(Model.virtname[0]) + 2];
// A channel reorder that did not fit the mixer table: the warning shown
// when the list is back on screen.
static char pending_warning[64];

#define mp (PAGE_Memory<mixer_page>())
#define gui (&PAGE_Objects<advmixer_obj>())

// ---- Channel names --------------------------------------------------------------------

static int cyclic_in_use(void)
{
    for (int i = 0; i < Model.num_channels && i < NUM_OUT_CHANNELS; i++) {
        unsigned t = Model.templates[i];
        if (t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3)
            return 1;
    }
    return 0;
}

// A virtual channel that carries the swash plate's aileron, elevator or
// collective input: index 0..2, else -1.
static int cyclic_virtual(unsigned ch)
{
    if (Model.type != MODELTYPE_HELI || ch < NUM_OUT_CHANNELS || ch > NUM_OUT_CHANNELS + 2)
        return -1;
    return cyclic_in_use() ? (int)(ch - NUM_OUT_CHANNELS) : -1;
}

static int is_reversed(unsigned ch)
{
    return ch < NUM_OUT_CHANNELS && (Model.limits[ch].flags & CH_REVERSE);
}

const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    static const char *const CYC[3] = {"AIL", "ELE", "COL"};
    unsigned ch = (unsigned)(uintptr_t)data;
    char name[20];
    int cyc = cyclic_virtual(ch);
    if (cyc >= 0) {
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s-%s", "CYC", CYC[cyc]);
        return tempstring;
    }
    const u8 *map = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    if (map && ch < PROTO_MAP_LEN) {
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s%d-%s", is_reversed(ch) ? "!" : "",
                     (int)ch + 1, INPUT_SourceNameAbbrevSwitch(name, map[ch]));
        return tempstring;
    }
    int rev = ch < Model.num_channels && is_reversed(ch);
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s%s", rev ? "!" : "",
                 INPUT_SourceName(name, ch + SOURCE_FIRST_CHANNEL));
    return tempstring;
}

const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data)
{
    (void)obj;
    return INPUT_SourceName(tempstring, (unsigned)(uintptr_t)data + SOURCE_FIRST_CHANNEL);
}

// ---- Channel reorder ------------------------------------------------------------------

static void no_room_text(int need, int available)
{
    tfp_snprintf(pending_warning, sizeof(pending_warning), "Need %d free mixers,\nonly %d\nare available",
                 need, available);
}

void MIXPAGE_ShowNoRoom(int need, int available)
{
    no_room_text(need, available);
    PAGE_ShowWarning(NULL, pending_warning);
    pending_warning[0] = 0;
}

static int used(const struct Mixer *m)
{
    return (m->src & SOURCE_NUMBER_MASK) != 0;
}

// The old channel now at position j (an entry that names nothing keeps the
// channel in place).
static int old_channel(const u8 *list, int j)
{
    int e = list[j];
    return e >= 1 && e <= NUM_CHANNELS ? e - 1 : j;
}

// Mixers a channel reorder needs: "Copy To" duplicates a channel's mixers.
static int reorder_need(const u8 *list)
{
    int need = 0;
    for (int j = 0; j < NUM_CHANNELS; j++)
        for (const struct Mixer &m : Model.mixers)
            if (used(&m) && m.dest == old_channel(list, j))
                need++;
    return need;
}

int MIXPAGE_ReorderChannels(const u8 *list)
{
    auto old_of = [list](int j) { return old_channel(list, j); };
    // Counted before anything moves.
    int need = reorder_need(list);
    if (need > NUM_MIXERS) {
        tfp_printf("Need %d free mixers, but only %d are available\n", need, NUM_MIXERS);
        return 0;
    }
    // Every move reads the records as they were before the reorder.
    static struct Mixer table[NUM_MIXERS];
    struct Limit old_limits[NUM_OUT_CHANNELS];
    u8 old_templates[NUM_CHANNELS];
    memcpy(old_limits, Model.limits, sizeof(old_limits));
    memcpy(old_templates, Model.templates, sizeof(old_templates));
    memset(table, 0, sizeof(table));
    int n = 0;
    for (int j = 0; j < NUM_CHANNELS; j++) {
        for (const struct Mixer &m : Model.mixers) {
            if (!used(&m) || m.dest != old_of(j))
                continue;
            memcpy(&table[n], &m, sizeof(m));
            table[n].dest = (u8)j;
            n++;
        }
    }
    memcpy(Model.mixers, table, sizeof(table));
    for (int j = 0; j < NUM_OUT_CHANNELS; j++) {
        int o = old_of(j);
        if (o < NUM_OUT_CHANNELS) {
            memcpy(&Model.limits[j], &old_limits[o], sizeof(struct Limit));
        } else {
            memset(&Model.limits[j], 0, sizeof(struct Limit));
            MIXER_SetDefaultLimit(&Model.limits[j]);
        }
    }
    for (int j = 0; j < NUM_CHANNELS; j++)
        Model.templates[j] = old_templates[old_of(j)];
    MIXER_SetMixers(NULL, 0);
    return 1;
}

static const char *channel_text_cb(u8 entry)
{
    if (entry < 1 || entry > NUM_CHANNELS)
        return "";
    return MIXPAGE_ChanNameProtoCB(NULL, (const void *)(uintptr_t)(entry - 1));
}

static void channel_reorder_done(u8 *list)
{
    if (list && !MIXPAGE_ReorderChannels(list))
        no_room_text(reorder_need(list), NUM_MIXERS);
}

static void show_channel_reorder(void)
{
    PAGE_ShowReorderList(mp.list, NUM_CHANNELS, 0, 0, channel_text_cb, channel_reorder_done);
}

// ---- Opening the editor ----------------------------------------------------------------

void MIXPAGE_EditChannel(unsigned ch)
{
    if (ch >= NUM_CHANNELS)
        return;
    mp.cur_template = MIXER_GetTemplate((int)ch);
    mp.limit = MIXER_GetLimit((int)ch);
    mp.channel = (u8)ch;
    mp.num_complex_mixers = 1;
    mp.cur_mixer = NULL;
    mp.firstObj = NULL;
    memset(mp.mixer, 0, sizeof(mp.mixer));
    for (struct Mixer &m : mp.mixer) {
        MIXER_InitMixer(&m, ch);
        m.src = 0;
    }
    int n = 0;
    if (mp.cur_template != MIXERTEMPLATE_NONE)
        n = MIXER_GetMixers((int)ch, mp.mixer, MIXPAGE_MAX_MIXERS);
    // Complex always edits at least one mixer.
    mp.num_complex_mixers = (u8)(n > 0 ? n : 1);
    mp.link_curves = 0xff;
    if (mp.cur_template == MIXERTEMPLATE_EXPO_DR) {
        if (n >= 2 && memcmp(&mp.mixer[1].curve, &mp.mixer[0].curve, sizeof(struct Curve)) != 0)
            mp.link_curves &= ~1;
        if (n >= 3 && memcmp(&mp.mixer[2].curve, &mp.mixer[0].curve, sizeof(struct Curve)) != 0)
            mp.link_curves &= ~2;
    }
    volatile s32 *raw = MIXER_GetInputs();
    for (int i = 0; i <= NUM_SOURCES; i++)
        mp.raw[i] = raw[i];
    PAGE_PushByID(PAGEID_MIXTEMPL, 0);
}

// ---- Renaming a virtual channel ---------------------------------------------------------

static void rename_done_cb(guiObject_t *obj, void *data)
{
    (void)data;
    GUI_RemoveObj(obj);
    PAGE_SetModal(0);
    if (callback_result > 0 && callback_result <= NUM_VIRTUAL_CHANNELS) {
        strlcpy(Model.virtname[callback_result - 1], rename_buf, sizeof(Model.virtname[0]));
        // Like the model name, a new channel name is written to the model
        // file at once.
        CONFIG_SaveModelIfNeeded();
    }
    callback_result = 0;
    // The list comes back where it was.
    PAGE_MixerInit(0);
    guiObject_t *sel = GUI_ShowScrollableRowOffset(&gui->scrollable, current_selected);
    if (sel)
        GUI_SetSelected(sel);
}

// The keyboard takes the whole screen: the list is removed while it is open
// (so no key reaches a row button behind it) and rebuilt when it closes.
static void start_rename(unsigned ch)
{
    int v = (int)ch - NUM_OUT_CHANNELS;
    if (v < 0 || v >= NUM_VIRTUAL_CHANNELS)
        return;
    PAGE_SaveCurrentPos();
    PAGE_SetScrollable(NULL, NULL);
    PAGE_RemoveAllObjects();
    PAGE_SetModal(1);
    if (Model.virtname[v][0])
        strlcpy(rename_buf, Model.virtname[v], sizeof(Model.virtname[0]));
    else
        tfp_snprintf(rename_buf, sizeof(rename_buf), "Virt%d", v + 1);
    callback_result = v + 1;
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_ALPHA, rename_buf, sizeof(Model.virtname[0]) - 1,
                       rename_done_cb, &callback_result);
}

// ---- Rows ------------------------------------------------------------------------------

static unsigned row_channel(int row)
{
    return row < Model.num_channels ? (unsigned)row
                                    : (unsigned)(row + NUM_OUT_CHANNELS - Model.num_channels);
}

static void limit_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    unsigned ch = (unsigned)(uintptr_t)data;
    if (ch < NUM_OUT_CHANNELS)
        PAGE_PushByID(PAGEID_EDITLIMIT, (int)ch);
    else
        start_rename(ch);
}

static const char *template_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return MIXER_TemplateName(MIXER_GetTemplate((int)(uintptr_t)data));
}

static void template_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    MIXPAGE_EditChannel((unsigned)(uintptr_t)data);
}

// The first mixer of the channel in model order, unless it has none or
// that mixer has a fixed curve (it then has no real source).
static const struct Mixer *first_mixer(unsigned ch)
{
    for (const struct Mixer &m : Model.mixers)
        if (used(&m) && m.dest == ch)
            return CURVE_TYPE(&m.curve) == CURVE_FIXED ? NULL : &m;
    return NULL;
}

static const char *source_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    const struct Mixer *m = first_mixer((unsigned)(uintptr_t)data);
    if (!m)
        return "";
    return INPUT_SourceName(tempstring, m->src);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    unsigned ch = row_channel(absrow);
    const void *cd = (const void *)(uintptr_t)ch;
    u16 lh = Display.metrics.line_height;
    if (cyclic_virtual(ch) >= 0)
        GUI_CreateLabelBox(&gui->name[relrow], 0, y, 35, lh, &LABEL_FONT, MIXPAGE_ChanNameProtoCB,
                           NULL, cd);
    else
        GUI_CreateButtonPlateText(&gui->limit[relrow], 0, y, 35, lh, &BUTTON_FONT,
                                  MIXPAGE_ChanNameProtoCB, limit_cb, cd);
    GUI_CreateButtonPlateText(&gui->tmpl[relrow], 36, y, 46, lh, &BUTTON_FONT, template_cb,
                              template_press_cb, cd);
    if (first_mixer(ch))
        GUI_CreateLabelBox(&gui->src[relrow], 85, y, 45, lh, &TEXTSEL_FONT, source_cb, NULL, cd);
    return 1;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if ((button & BUTTON_BIT(BUT_RIGHT)) && (flags & BUTTON_LONGPRESS)) {
        show_channel_reorder();
        return 1;
    }
    return default_button_action_cb(button, flags, data);
}

void PAGE_MixerInit(int page)
{
    (void)page;
    memset(&mp, 0, sizeof(mp));
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    PAGE_ShowHeader("Mixer    Reorder:Hold R+");
    u8 hh = Display.metrics.header_height;
    int rows = Model.num_channels + NUM_VIRTUAL_CHANNELS;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (u8)rows, row_cb, NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

// A channel reorder that was refused says so once the list is back (the
// reorder page cannot open a box while it is leaving).
void PAGE_MixerEvent(void)
{
    if (pending_warning[0] && !PAGE_DialogVisible()) {
        PAGE_ShowWarning(NULL, pending_warning);
        pending_warning[0] = 0;
    }
}

void PAGE_MixerResetState(void)
{
    current_selected = 0;
    callback_result = 0;
    rename_buf[0] = 0;
    pending_warning[0] = 0;
}
