// The model setup page: a nine-row list that edits the loaded model's
// identity and radio settings in place. Renaming and the fixed ID use the
// on-screen keyboard; the File, Icon, Model type, PPM In and protocol rows
// open the load list or a sub-page.
#include "pages/128x64x1/model_page.h"
#include "pages/128x64x1/model_loadsave.h"

#include "config/display.h"
#include "config/model.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "screen/128x64x1/lcd.h"

#define mp (PAGE_Memory<model_page>())
#define gui (&PAGE_Objects<modelpage_obj>())

// Absolute row numbers of the list. row_cb builds a row by them and redraw_row finds it by them,
// so a new row also needs its case in row_cb and room in MODELPAGE_ROWS.
enum {
    ROW_FILE = 0,
    ROW_NAME,
    ROW_ICON,
    ROW_TYPE,
    ROW_TXPOWER,
    ROW_PPMIN,
    ROW_PROTOCOL,
    ROW_FIXEDID,
    ROW_CHANNELS,
};

// The File choices 0 to 2 have the same numbers as LOAD_MODEL, SAVE_MODEL and LOAD_TEMPLATE and go
// to the load list as they are. Reset is 3, which the list would take as LOAD_ICON, so
// file_press_cb must catch it first.
enum { FILE_RESET = 3 };
// The left column takes 63 pixels and the controls 60 from there, ending at 123. The protocol
// selector is also 60 wide but starts at 0, which leaves 3 pixels before the Bind button.
enum { CAPTION_W = 63, VALUE_X = 63, VALUE_W = 60 };
enum { TS_PRESS = 0x02 };
enum { FIXED_ID_MAX = 999999 };

static const char HELI_LABEL[] = "Heli";
static const char PLANE_LABEL[] = "Plane";
static const char MULTI_LABEL[] = "Multi";

// The list position to return to, with the row in the upper byte. It is kept outside the page
// memory, and build() hands its address to PAGE_SetScrollable.
static u16 current_selected;
// The keyboard gets the address of this value; both done callbacks take the edit over only when it
// is above zero.
static s32 callback_result;
// The protocol was changed on the selector and has not been started since:
// it starts with Bind / Re-Init, or when the page is left.
static u8 protocol_stopped;

static void show_page(int row_offset);

// ---- Helpers -------------------------------------------------------------------

// Fits `str` into a button `width` pixels wide: the end is replaced by ".."
// until it fits (texts of three characters or fewer are not cut).
static const char *shorten(const char *str, u16 width)
{
    // The cutting is done on a copy, so the caller's text stays whole. The result lives in
    // tempstring and lasts only until the next use of that buffer.
    strlcpy(tempstring, str, TEMPSTRINGLENGTH);
    // The width must be measured in the font the button is drawn with.
    LCD_SetFont(BUTTON_FONT.font);
    for (;;) {
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)tempstring, &w, &h);
        int n = (int)strlen(tempstring);
        if (w <= width - 2 || n <= 3)
            break;
        // A dot left by the previous pass is skipped, so that each further pass takes away text
        // and not just dots: "Longname" becomes "Longn..", then "Lon..", then "L..". As n is above
        // 3 on arrival, n - 3 cannot fall below zero.
        if (tempstring[n - 1] == '.')
            n--;
        tempstring[n - 3] = '.';
        tempstring[n - 2] = '.';
        tempstring[n - 1] = '\0';
    }
    return tempstring;
}

static void set_press(guiTextSelect_t *ts, int on)
{
    // Both sides are reduced to 0 or 1 before they are compared, since the masked bit is 0 or 2.
    // The value callbacks call this each time they run, and a state that already fits is left
    // alone.
    if (!!(ts->enable & TS_PRESS) != !!on)
        GUI_TextSelectEnablePress(ts, (u8)on);
}

static guiObject_t *row_obj(int row, int col)
{
    return GUI_GetScrollableObj(&gui->scrollable, row, col);
}

static void redraw_row(int row, int col)
{
    // change_protocol asks for rows without knowing whether they are on the screen; a row that has
    // no object is passed over.
    guiObject_t *obj = row_obj(row, col);
    if (obj)
        GUI_Redraw(obj);
}

static void format_fixed_id(void)
{
    // An ID of 0 means that none is set. The text goes into the same buffer the keyboard edits, so
    // it has to be made again after an edit.
    if (Model.fixed_id == 0)
        strlcpy(mp.fixed_id, "None", sizeof(mp.fixed_id));
    else
        tfp_snprintf(mp.fixed_id, sizeof(mp.fixed_id), "%u", (unsigned)Model.fixed_id);
}

// ---- File ------------------------------------------------------------------------

static const char *file_val_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    static const char *const names[] = {"Load...", "Copy To...", "Template..", "Reset"};
    // The choice is kept in the page memory only, and build() puts it back to "Load...".
    mp.file_state = (u8)GUI_TextSelectHelper(mp.file_state, 0, FILE_RESET, (s8)dir, 1, 1, NULL);
    return names[mp.file_state];
}

// Reset: the default model under this model's number, written to its file
// at once (a restart must not bring the old model back), and the radio
// restarted as after loading a model.
static void reset_model(void)
{
    CONFIG_ResetModel();
    u8 saved = CONFIG_SaveModelIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
    // PROTOCOL_Init has just started the protocol, so PAGE_ModelExit has nothing left to start.
    protocol_stopped = 0;
    show_page(ROW_FILE << 8);
    // The warning comes after show_page because build() removes the page's objects and ends the
    // modal state.
    if (!saved)
        PAGE_ShowWarning(NULL, "The reset model\ncould not be saved");
}

static void file_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (mp.file_state == FILE_RESET)
        reset_model();
    else
        PAGE_PushByID(PAGEID_LOADSAVE, mp.file_state);  // LOAD_MODEL, SAVE_MODEL, LOAD_TEMPLATE
}

// ---- Name ------------------------------------------------------------------------

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    return shorten(Model.name, obj->box.width);
}

static void name_done_cb(guiObject_t *obj, void *data)
{
    (void)data;
    GUI_RemoveObj(obj);
    if (callback_result > 0) {
        // Model.name changes only here, after an accepted edit. The model is then saved at once,
        // while an accepted fixed ID stays in memory until a later save.
        strlcpy(Model.name, mp.name, sizeof(Model.name));
        CONFIG_SaveModelIfNeeded();
    }
    show_page(current_selected);
}

static void name_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The position must be saved while the list still exists; name_done_cb returns to it through
    // current_selected.
    PAGE_SaveCurrentPos();
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    // The keyboard works on a copy, so a cancelled edit leaves Model.name as it was. The copy is
    // cut to the number of characters the keyboard is told to accept.
    strlcpy(mp.name, Model.name, sizeof(mp.name));
    mp.name[MODEL_NAME_KEYS] = '\0';
    callback_result = 0;
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_ALPHA, mp.name, MODEL_NAME_KEYS, name_done_cb,
                       &callback_result);
}

// ---- Icon ------------------------------------------------------------------------

static const char *icon_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    if (!Model.icon[0])
        return "Default";
    // The path without "modelico/" and without its extension.
    const char *name = Model.icon;
    if (strncmp(name, "modelico/", 9) == 0)
        name += 9;
    // The extension is cut off in a copy, because Model.icon must keep the full path:
    // "modelico/heli.bmp" is shown as "heli".
    strlcpy(tempstring, name, TEMPSTRINGLENGTH);
    char *dot = strchr(tempstring, '.');
    if (dot)
        *dot = '\0';
    return tempstring;
}

static void icon_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON);
}

// ---- Model type ------------------------------------------------------------------

static const char *type_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    Model.type = (u8)GUI_TextSelectHelper(Model.type, MODELTYPE_HELI, MODELTYPE_MULTI, (s8)dir, 1,
                                          1, &changed);
    // Plane and Multi are put on the advanced mixer. Stepping back to Heli does not bring the
    // earlier mixer mode back.
    if (changed && Model.type != MODELTYPE_HELI)
        Model.mixer_mode = MIXER_ADVANCED;
    // Only a helicopter has a sub-page behind this row, so the press is switched on and off with
    // the type.
    set_press((guiTextSelect_t *)obj, Model.type == MODELTYPE_HELI);
    switch (Model.type) {
    case MODELTYPE_PLANE: return PLANE_LABEL;
    case MODELTYPE_MULTI: return MULTI_LABEL;
    default: return HELI_LABEL;
    }
}

static void type_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (Model.type == MODELTYPE_HELI)
        PAGE_PushByID(PAGEID_TYPECFG, 0);
}

// ---- Tx power --------------------------------------------------------------------

static const char *power_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    int pa = PROTOCOL_HasPowerAmp(Model.protocol);
    // Without an amplifier the power is fixed: no arrows, nothing to step.
    GUI_TextSelectEnable((guiTextSelect_t *)obj, (u8)pa);
    // Returning here keeps both Model.tx_power and mp.last_txpower untouched while the protocol
    // has no amplifier.
    if (!pa)
        return "Default";
    Model.tx_power = (u8)GUI_TextSelectHelper(Model.tx_power, TXPOWER_100uW, TXPOWER_150mW,
                                              (s8)dir, 1, 1, NULL);
    // Remembered for change_protocol. A model at 100uW that steps onto a protocol without an
    // amplifier is set to 150mW, and gets its 100uW back at the next protocol that has one.
    mp.last_txpower = Model.tx_power;
    return RADIO_TX_POWER_VAL[Model.tx_power];
}

// ---- PPM In ----------------------------------------------------------------------

static void set_ppmin_mode(u8 mode)
{
    // num_ppmin holds the mode in its top two bits and another value in the low six. Mode 2 with a
    // low part of 8 is stored as 136, and 136 >> 6 gives 2 again. The input is started only on
    // leaving PPM_IN_OFF and runs on between the other modes.
    u8 old = (u8)(Model.num_ppmin >> 6);
    if (old == PPM_IN_OFF && mode != PPM_IN_OFF)
        PPMin_Start();
    else if (mode == PPM_IN_OFF)
        PPMin_Stop();
    // Entries are channel numbers from 0, with -1 for an unused input: a model with six channels
    // gets 0 to 5 and then -1 twice. The previous map is overwritten.
    if (mode == PPM_IN_TRAIN1) {
        // The map has eight entries, whatever the model's channel count.
        for (int i = 0; i < NUM_PPM_INPUTS; i++)
            Model.ppm_map[i] = i < Model.num_channels ? (s8)i : -1;
    } else if (mode == PPM_IN_TRAIN2) {
        // Stick entries count from 1, unlike the channel entries above. The Extend mode leaves the
        // map as it is.
        for (int i = 0; i < NUM_PPM_INPUTS; i++)
            Model.ppm_map[i] = i < NUM_STICK_INPUTS ? (s8)(i + 1) : -1;
    }
    Model.num_ppmin = (u8)((mode << 6) | (Model.num_ppmin & 0x3f));
}

static const char *ppmin_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    static const char *const names[] = {"None", "Channel", "Stick", "Extend"};
    u8 changed;
    u8 mode = (u8)GUI_TextSelectHelper(Model.num_ppmin >> 6, PPM_IN_OFF, PPM_IN_SOURCE, (s8)dir, 1,
                                       1, &changed);
    // Only a real step may call set_ppmin_mode, because it rewrites the map; merely drawing the
    // row must not do that.
    if (changed)
        set_ppmin_mode(mode);
    set_press((guiTextSelect_t *)obj, mode != PPM_IN_OFF);
    return names[mode];
}

static void ppmin_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        PAGE_PushByID(PAGEID_TRAINCFG, 0);
}

// ---- Protocol --------------------------------------------------------------------

// The new protocol's command function is loaded at once (channel count,
// options and bind answers are the new protocol's), but it is not started
// here: a start per step would put a binding box up at every protocol that
// binds when it starts.
static void change_protocol(u8 protocol)
{
    // The old map has to be fetched before Model.protocol changes, as RemapChannelsForProtocol
    // needs it below. A stored number outside the table falls back to entry 0.
    const u8 *oldmap = ProtocolChannelMap[Model.protocol < PROTOCOL_COUNT ? Model.protocol : 0];
    // The running protocol is stopped while Model.protocol still names it.
    PROTOCOL_DeInit();
    protocol_stopped = 1;
    Model.protocol = protocol;
    PROTOCOL_Load(1);
    // This must follow PROTOCOL_Load, since the count is asked of the loaded protocol. The model's
    // own channel count is replaced, and stepping back to the old protocol does not restore it.
    Model.num_channels = (u8)PROTOCOL_DefaultNumChannels();
    Model.tx_power = PROTOCOL_HasPowerAmp(protocol) ? mp.last_txpower : (u8)TXPOWER_150mW;
    // The option values belong to the old protocol and would be read as settings of the new one.
    memset(Model.proto_opts, 0, sizeof(Model.proto_opts));
    redraw_row(ROW_TXPOWER, 0);
    redraw_row(ROW_CHANNELS, 0);
    // The standard mixer sets its channel order anew from the protocol; otherwise the model's
    // existing channels are moved from the old order to the new one.
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    else
        RemapChannelsForProtocol(oldmap);
    // The button may have to change between "Bind" and "Re-Init", which depends on the new
    // protocol.
    redraw_row(ROW_PROTOCOL, 1);
}

static const char *protocol_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    u8 changed;
    u8 p = (u8)GUI_TextSelectHelper(Model.protocol, PROTOCOL_NONE, PROTOCOL_COUNT - 1, (s8)dir, 1,
                                    1, &changed);
    // The change comes before PROTOCOL_GetOptions below, so that the press state is decided by the
    // new protocol's options.
    if (changed)
        change_protocol(p);
    set_press((guiTextSelect_t *)obj, PROTOCOL_GetOptions() != NULL);
    // The range test also protects the ProtocolNames lookups below from a stored number past the
    // table.
    if (p == PROTOCOL_NONE || p >= PROTOCOL_COUNT)
        return "None";
    if (PROTOCOL_HasModule(p))
        return ProtocolNames[p];
    // The asterisk marks a protocol for which PROTOCOL_HasModule finds no module; it can still be
    // selected.
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "*%s", ProtocolNames[p]);
    return tempstring;
}

static void protocol_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    if (PROTOCOL_GetOptions())
        PAGE_PushByID(PAGEID_PROTOCFG, 0);
}

static const char *bind_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return PROTOCOL_AutoBindEnabled() ? "Re-Init" : "Bind";
}

static void bind_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Both calls below start the protocol, so leaving the page must not start it a second time.
    protocol_stopped = 0;
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(0);
    else
        PROTOCOL_Bind();
}

// ---- Fixed ID --------------------------------------------------------------------

static const char *fixedid_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    return shorten(mp.fixed_id, obj->box.width);
}

static void fixedid_done_cb(guiObject_t *obj, void *data)
{
    (void)data;
    if (callback_result > 0) {
        // The number is read in a wider type and limited, so 5000000000 becomes 4294967295 instead
        // of wrapping round to 705032704. An empty text gives 0, which removes the fixed ID.
        unsigned long long v = strtoull(mp.fixed_id, NULL, 10);
        Model.fixed_id = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)v;
    }
    GUI_RemoveObj(obj);
    show_page(current_selected);
}

static void fixedid_press_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    PAGE_SaveCurrentPos();
    PAGE_SetModal(1);
    // Without a fixed ID the keyboard opens with the ID the protocol is using, or empty if that is
    // 0. The buffer holds "None" at this point, which must not reach a numeric keyboard.
    if (Model.fixed_id == 0) {
        u32 id = PROTOCOL_CurrentID();
        if (id)
            tfp_snprintf(mp.fixed_id, sizeof(mp.fixed_id), "%u", (unsigned)id);
        else
            mp.fixed_id[0] = '\0';
    } else {
        format_fixed_id();
    }
    PAGE_RemoveAllObjects();
    // Set to 1 here, where the name edit starts from 0: the entry counts as accepted unless the
    // keyboard writes another result.
    callback_result = 1;
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_NUM, mp.fixed_id, FIXED_ID_MAX, fixedid_done_cb,
                       &callback_result);
}

// ---- # Channels ------------------------------------------------------------------

static const char *numchan_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    // The upper limit is asked for on every call because it depends on the loaded protocol.
    Model.num_channels = (u8)GUI_TextSelectHelper(Model.num_channels, 1, PROTOCOL_NumChannels(),
                                                  (s8)dir, 1, 1, NULL);
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", Model.num_channels);
    return tempstring;
}

// ---- The list --------------------------------------------------------------------

static void caption(int relrow, int y, const char *text)
{
    // The text itself is passed as the label's data, without a string callback, so it must outlive
    // the label; the callers pass literals.
    GUI_CreateLabelBox(&gui->col1[relrow].label, 0, (u16)y, CAPTION_W,
                       Display.metrics.line_height, &LABEL_FONT, NULL, NULL, text);
}

static void selector(guiTextSelect_t *ts, int x, int y, void (*select_cb)(guiObject_t *, void *),
                     const char *(*value_cb)(guiObject_t *, int, void *))
{
    // select_cb is NULL for Tx power and # Channels, which have nothing to open.
    GUI_CreateTextSelectPlate(ts, (u16)x, (u16)y, VALUE_W, Display.metrics.line_height,
                              &TEXTSEL_FONT, select_cb, value_cb, NULL);
}

static void button(int relrow, int y, const char *(*str_cb)(guiObject_t *, const void *),
                   void (*press_cb)(guiObject_t *, const void *))
{
    GUI_CreateButtonPlateText(&gui->col2[relrow].but, VALUE_X, (u16)y, VALUE_W,
                              Display.metrics.line_height, &BUTTON_FONT, str_cb, press_cb, NULL);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // relrow indexes the col1 and col2 arrays, so a row beyond their size is refused.
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    guiTextSelect_t *ts = &gui->col2[relrow].ts;
    switch (absrow) {
    case ROW_FILE:
        caption(relrow, y, "File");
        selector(ts, VALUE_X, y, file_press_cb, file_val_cb);
        break;
    case ROW_NAME:
        caption(relrow, y, "Model name");
        button(relrow, y, name_cb, name_press_cb);
        break;
    case ROW_ICON:
        caption(relrow, y, "Icon");
        button(relrow, y, icon_cb, icon_press_cb);
        break;
    case ROW_TYPE:
        caption(relrow, y, "Model type");
        selector(ts, VALUE_X, y, type_press_cb, type_cb);
        // Set at creation too, as type_cb corrects the press state only when it is next asked for
        // the value.
        set_press(ts, Model.type == MODELTYPE_HELI);
        break;
    case ROW_TXPOWER:
        caption(relrow, y, "Tx power");
        selector(ts, VALUE_X, y, NULL, power_cb);
        break;
    case ROW_PPMIN:
        caption(relrow, y, "PPM In");
        selector(ts, VALUE_X, y, ppmin_press_cb, ppmin_cb);
        set_press(ts, (Model.num_ppmin >> 6) != PPM_IN_OFF);
        break;
    case ROW_PROTOCOL:
        // This row has no caption: the selector takes the left column and the Bind button the
        // right one.
        selector(&gui->col1[relrow].ts, 0, y, protocol_press_cb, protocol_cb);
        set_press(&gui->col1[relrow].ts, PROTOCOL_GetOptions() != NULL);
        button(relrow, y, bind_cb, bind_press_cb);
        break;
    case ROW_FIXEDID:
        caption(relrow, y, "Fixed ID");
        button(relrow, y, fixedid_cb, fixedid_press_cb);
        break;
    case ROW_CHANNELS:
        caption(relrow, y, "# Channels");
        selector(ts, VALUE_X, y, NULL, numchan_cb);
        break;
    default:
        return 0;
    }
    return 1;
}

// Column 0 is the protocol selector on its row, the row's control on the
// others; column 1 is the row's control.
static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return NULL;
    // The type of the object tells the rows apart, because only the protocol row puts a selector
    // in the left column; captions are skipped.
    if (col == 0 && gui->col1[relrow].ts.header.Type == TextSelect)
        return &gui->col1[relrow].ts.header;
    return &gui->col2[relrow].ts.header;
}

static void build(void)
{
    // Ends the modal state that the keyboard handlers set.
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Cleared only after the objects have been removed, since they live in this memory. getobj_cb
    // reads the header types from it, so nothing of the earlier contents may remain.
    memset(gui, 0, sizeof(*gui));
    mp.file_state = 0;
    mp.last_txpower = Model.tx_power;
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL));
    // Needed on every rebuild: after a cancelled edit the buffer still holds the text that was
    // typed.
    format_fixed_id();
    u8 hh = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, MODELPAGE_ROWS, row_cb, getobj_cb, NULL,
                         NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

// Rebuilds the page in place (after the keyboard or a reset) with the row
// at `row_offset` shown and selected, as a page change would.
static void show_page(int row_offset)
{
    build();
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&gui->scrollable, row_offset);
    if (obj)
        GUI_SetSelected(obj);
}

void PAGE_ModelInit(int page)
{
    (void)page;
    // No row is selected here, unlike in show_page; the remembered position goes to
    // PAGE_SetScrollable inside build().
    build();
}

void PAGE_ModelEvent(void)
{
}

// A protocol chosen on the selector starts when the pilot leaves the page.
void PAGE_ModelExit(void)
{
    if (protocol_stopped) {
        protocol_stopped = 0;
        // A protocol that already reports itself as loaded is not initialised again.
        if (!(PROTOCOL_State() & PROTOSTATE_LOADED))
            PROTOCOL_Init(0);
    }
}

void PAGE_ModelResetState(void)
{
    current_selected = 0;
    callback_result = 0;
    protocol_stopped = 0;
}
