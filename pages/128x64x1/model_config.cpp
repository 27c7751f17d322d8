// The model setup page's sub-pages, each a list of captions and value
// selectors over the live model: the swash plate of a helicopter, the
// options of the loaded protocol, and the trainer / PPM-input port.
#include "pages/128x64x1/model_config.h"

#include "config/display.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"

#define gui (&PAGE_Objects<modelcfg_obj>())

// Captions take columns 0 to 62 and selectors 63 to 122, so the two meet without overlapping.
enum { CAPTION_W = 63, VALUE_X = 63, VALUE_W = 60 };

// The option table of the protocol whose options are shown.
static ProtoOptions proto_strs;

// One callback both edits and shows: the int is the step to apply to the setting, 0 to leave it,
// and the returned text is the value after the step.
typedef const char *(*value_cb_t)(guiObject_t *, int, void *);
typedef void (*press_cb_t)(guiObject_t *, void *);

static const char *label_cb(guiObject_t *obj, const void *data);

// A caption (from label_cb with the row) and a selector at the row.
static guiTextSelect_t *row_objs(int absrow, int relrow, int y, press_cb_t press, value_cb_t value,
                                 const char *(*input)(guiObject_t *, int, int, void *))
{
    // relrow picks the widget storage of the window row, while absrow goes along as callback data
    // to say which setting it shows. After scrolling, the same storage can therefore serve another
    // setting. Callers must check relrow against SCROLLABLE_MAX_ROWS first.
    u16 lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->label[relrow], 0, (u16)y, CAPTION_W, lh, &LABEL_FONT, label_cb, NULL,
                       (const void *)(intptr_t)absrow);
    GUI_CreateTextSourcePlate(&gui->value[relrow], VALUE_X, (u16)y, VALUE_W, lh, &TEXTSEL_FONT,
                              press, value, input, (void *)(intptr_t)absrow);
    return &gui->value[relrow];
}

// Only the selectors are offered for selection, never the captions; a row outside the window gives
// NULL.
static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return NULL;
    return &gui->value[relrow].header;
}

// The list under the header, opened on its first row.
static void show_list(int rows, int (*row_cb)(int, int, int, void *))
{
    // The list takes the height left below the header. cfg_page must already be set, since the
    // captions depend on it.
    u8 hh = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (u8)rows, row_cb, getobj_cb, NULL, NULL);
    guiObject_t *obj = GUI_ShowScrollableRowCol(&gui->scrollable, 0, 0);
    if (obj)
        GUI_SetSelected(obj);
}

static const char *number(int v)
{
    // The text lives in the shared scratch string and lasts only until the next callback writes
    // there.
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", v);
    return tempstring;
}

// Which of the three pages is showing decides the captions.
enum CfgPage { CFG_SWASH, CFG_PROTO, CFG_TRAIN };
// The three pages share one widget layout and one label_cb, so each init function sets this before
// it builds its list.
static enum CfgPage cfg_page;

static const char *swash_caption(int row);
static const char *proto_caption(int row);
static const char *train_caption(int row);

static const char *label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    int row = (int)(intptr_t)data;
    switch (cfg_page) {
    case CFG_SWASH: return swash_caption(row);
    case CFG_PROTO: return proto_caption(row);
    default: return train_caption(row);
    }
}

// ---- Swash plate ---------------------------------------------------------------

enum { SW_TYPE, SW_ELE_INV, SW_AIL_INV, SW_COL_INV, SW_ELE_MIX, SW_AIL_MIX, SW_COL_MIX, SW_ROWS };

static const char *swash_caption(int row)
{
    // The order must follow the SW_ row constants, which index this table.
    static const char *const captions[SW_ROWS] = {"SwashType", "ELE Inv", "AIL Inv", "COL Inv",
                                                   "ELE Mix",   "AIL Mix", "COL Mix"};
    return row >= 0 && row < SW_ROWS ? captions[row] : "";
}

static u8 invert_mask(int row)
{
    // Holds only for the three inversion rows, which must stay next to each other and in the order
    // of their bits.
    return (u8)(1 << (row - SW_ELE_INV));  // ELE 0x01, AIL 0x02, COL 0x04
}

static u8 *swash_mix(int row)
{
    // The model stores the mixes in another order than the rows show them: aileron is 0 and
    // elevator 1, so the row cannot serve as a plain index.
    switch (row) {
    case SW_ELE_MIX: return &Model.swashmix[1];
    case SW_AIL_MIX: return &Model.swashmix[0];
    default: return &Model.swashmix[2];
    }
}

static const char *swash_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(intptr_t)data;
    // Each case writes the result back to the live model, so a step takes effect at once and there
    // is nothing to confirm or undo.
    switch (row) {
    case SW_TYPE:
        Model.swash_type = (u8)GUI_TextSelectHelper(Model.swash_type, SWASH_TYPE_NONE,
                                                    SWASH_TYPE_LAST - 1, (s8)dir, 1, 1, NULL);
        return MIXER_SwashType((enum SwashType)Model.swash_type);
    case SW_ELE_INV:
    case SW_AIL_INV:
    case SW_COL_INV: {
        // The row's bit is stepped as a 0 or 1 and then merged back, leaving the other two
        // inversions as they were. With 0x05 stored, switching AIL on gives 0x07.
        u8 mask = invert_mask(row);
        int on = GUI_TextSelectHelper((Model.swash_invert & mask) ? 1 : 0, 0, 1, (s8)dir, 1, 1,
                                      NULL);
        Model.swash_invert = (u8)(on ? Model.swash_invert | mask : Model.swash_invert & ~mask);
        return on ? "Inverted" : "Normal";
    }
    default: {
        // The rows left are the mixes, 0 to 100 in steps of 1, or 5 for a long press.
        u8 *mix = swash_mix(row);
        *mix = (u8)GUI_TextSelectHelper(*mix, 0, 100, (s8)dir, 1, 5, NULL);
        return number(*mix);
    }
    }
}

static void swash_invert_press_cb(guiObject_t *obj, void *data)
{
    // Flips just this row's bit, so a second press restores it; the redraw brings the new text up.
    Model.swash_invert ^= invert_mask((int)(intptr_t)data);
    GUI_Redraw(obj);
}

static int swash_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    // Only the inversion rows react to a press; the type and the mixes change by stepping alone.
    int inv = absrow >= SW_ELE_INV && absrow <= SW_COL_INV;
    row_objs(absrow, relrow, y, inv ? swash_invert_press_cb : NULL, swash_cb, NULL);
    return 1;
}

void PAGE_ModelConfigInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    cfg_page = CFG_SWASH;
    static const char *const titles[] = {"Helicopter", "Airplane", "Multirotor"};
    // A type outside the table falls back to the first title instead of reading past the end.
    PAGE_ShowHeader(titles[Model.type < MODELTYPE_LAST ? Model.type : 0]);
    // The other model types have no rows here and show just the header.
    if (Model.type == MODELTYPE_HELI)
        show_list(SW_ROWS, swash_row_cb);
}

// ---- Protocol options ----------------------------------------------------------

static const char *proto_caption(int row)
{
    struct ProtoOption opt;
    // The table is parsed anew for each caption; a row that cannot be parsed gets an empty one.
    return PROTOCOL_OptionParse(proto_strs, row, &opt) ? opt.name : "";
}

// A range steps from its first to its second number with the group's
// steps; a list steps through its value strings by index.
static const char *proto_opt_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(intptr_t)data;
    struct ProtoOption opt;
    // The row is checked first because it also indexes Model.proto_opts, which has room for
    // NUM_PROTOCOL_OPTIONS values.
    if (row >= NUM_PROTOCOL_OPTIONS || !PROTOCOL_OptionParse(proto_strs, row, &opt))
        return "";
    u8 changed;
    s16 v = (s16)GUI_TextSelectHelper(Model.proto_opts[row], opt.min, opt.max, (s8)dir,
                                      opt.step, opt.long_step, &changed);
    // The callback also serves for showing the value, so the protocol is told only about a real
    // change. The value is stored first, as the call itself carries none.
    if (changed) {
        Model.proto_opts[row] = v;
        PROTOCOL_SetOptions();
    }
    if (opt.is_range)
        return number(v);
    // A stored index without a matching string shows as empty text.
    return v >= 0 && v < opt.count ? opt.values[v] : "";
}

static int proto_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    row_objs(absrow, relrow, y, NULL, proto_opt_cb, NULL);
    return 1;
}

void PAGE_ModelProtoInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    cfg_page = CFG_PROTO;
    // Must come before the count and the list, since the captions and values are all parsed from
    // this table.
    proto_strs = PROTOCOL_GetOptions();
    PAGE_ShowHeader(Model.protocol < PROTOCOL_COUNT ? ProtocolNames[Model.protocol] : "");
    int count = PROTOCOL_OptionCount(proto_strs);
    // A protocol may describe more options than the model can store; the surplus is not listed.
    if (count > NUM_PROTOCOL_OPTIONS)
        count = NUM_PROTOCOL_OPTIONS;
    // Without options only the header with the protocol's name appears.
    if (count)
        show_list(count, proto_row_cb);
}

// ---- Trainer / PPM input -------------------------------------------------------

enum { TR_CENTERPW, TR_DELTAPW, TR_SWITCH, TR_MAP1, TR_ROWS = TR_MAP1 + NUM_PPM_INPUTS };
// Covers the rows up to TR_SWITCH: in PPM_IN_SOURCE mode the channel map rows are left out.
enum { EXTEND_ROWS = 3 };

static u8 ppm_mode(void)
{
    // One byte holds two things: the mode in the top two bits and the channel count in the lower
    // six. 0x88 is mode 2 with 8 channels.
    return (u8)(Model.num_ppmin >> 6);
}

static const char *train_caption(int row)
{
    switch (row) {
    case TR_CENTERPW: return "Center PW";
    case TR_DELTAPW: return "Delta PW";
    // The row has two roles, the channel count or the trainer switch, and train_cb makes the same
    // choice.
    case TR_SWITCH: return ppm_mode() == PPM_IN_SOURCE ? "Num Channels" : "Trainer Sw";
    default:
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "PPM%d", row - TR_MAP1 + 1);
        return tempstring;
    }
}

static const char *ppm_map_cb(int idx, int dir)
{
    // The entry's meaning depends on the mode: an input source in PPM_IN_TRAIN2, otherwise an
    // output channel from 0, with -1 for none in both. In channel mode an entry beyond the model's
    // channels is reset to -1 even when dir is 0, so showing the row can change the model.
    s8 *map = &Model.ppm_map[idx];
    if (ppm_mode() == PPM_IN_TRAIN2) {
        // An input source; an unused entry (-1) shows and steps as "None".
        int src = INPUT_SelectAbbrevSource(*map < 0 ? 0 : *map, dir);
        *map = (s8)(src > 0 ? src : -1);
        return INPUT_SourceNameAbbrevSwitch(tempstring, (unsigned)(src > 0 ? src : 0));
    }
    // Channel mode: an output channel of the model, or none.
    if (*map >= Model.num_channels)
        *map = -1;
    *map = (s8)GUI_TextSelectHelper(*map, -1, Model.num_channels - 1, (s8)dir, 1, 1, NULL);
    if (*map < 0)
        return "None";
    // Channels are stored from 0 and shown from 1: 4 appears as Ch5.
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "Ch%d", *map + 1);
    return tempstring;
}

static const char *train_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    int row = (int)(intptr_t)data;
    switch (row) {
    case TR_CENTERPW:
        Model.ppmin_centerpw = (u16)GUI_TextSelectHelper(Model.ppmin_centerpw, 1000, 1800, (s8)dir,
                                                         10, 50, NULL);
        return number(Model.ppmin_centerpw);
    case TR_DELTAPW:
        Model.ppmin_deltapw = (u16)GUI_TextSelectHelper(Model.ppmin_deltapw, 100, 700, (s8)dir, 10,
                                                        50, NULL);
        return number(Model.ppmin_deltapw);
    case TR_SWITCH:
        if (ppm_mode() == PPM_IN_SOURCE) {
            u8 n = (u8)GUI_TextSelectHelper(Model.num_ppmin & 0x3f, 1, NUM_PPM_INPUTS, (s8)dir, 1,
                                            1, NULL);
            // Only the lower six bits are replaced. Writing n alone would clear the mode in the
            // top two bits and change what the port does.
            Model.num_ppmin = (u8)((Model.num_ppmin & 0xc0) | n);
            return number(n);
        }
        Model.train_sw = (u8)INPUT_SelectSource(Model.train_sw, dir, NULL);
        return INPUT_SourceName(tempstring, Model.train_sw);
    default:
        return ppm_map_cb(row - TR_MAP1, dir);
    }
}

// Moving a switch while the trainer switch is selected picks it.
static const char *train_input_cb(guiObject_t *obj, int src, int value, void *data)
{
    (void)value;
    // Other rows ignore the moved input. The call below passes a step of 0, so it only returns the
    // text of whatever is now selected.
    if ((int)(intptr_t)data == TR_SWITCH && ppm_mode() != PPM_IN_SOURCE)
        Model.train_sw = (u8)INPUT_SelectInput(Model.train_sw, src, NULL);
    return train_cb(obj, 0, data);
}

static void train_sw_press_cb(guiObject_t *obj, void *data)
{
    (void)data;
    // Flips the inversion flag and keeps the source number.
    Model.train_sw ^= SOURCE_INVERTED;
    GUI_Redraw(obj);
}

static int train_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    // A press and a moved switch make sense only while the row selects the trainer switch; when it
    // shows the channel count, both callbacks are left out.
    int sw = absrow == TR_SWITCH && ppm_mode() != PPM_IN_SOURCE;
    row_objs(absrow, relrow, y, sw ? train_sw_press_cb : NULL, train_cb,
             sw ? train_input_cb : NULL);
    return 1;
}

void PAGE_TrainConfigInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Set before the list is built, or the rows would get the captions of the page shown before.
    cfg_page = CFG_TRAIN;
    u8 mode = ppm_mode();
    PAGE_ShowHeader(mode == PPM_IN_TRAIN1   ? "Trainer Cfg (Channel)"
                    : mode == PPM_IN_TRAIN2 ? "Trainer Cfg (Stick)"
                                            : "PPMIn Cfg (Extend)");
    // The casts give both arms one type, as the two constants belong to different enums.
    show_list(mode == PPM_IN_SOURCE ? (int)EXTEND_ROWS : (int)TR_ROWS, train_row_cb);
}

void PAGE_ModelConfigResetState(void)
{
    // PAGE_ModelProtoInit fetches the table again on entry, so no pointer to an earlier protocol's
    // options is kept.
    proto_strs = NULL;
    cfg_page = CFG_SWASH;
}
