// Model, template and layout files.
//
// A model is one INI file that names every setting by key and every source,
// button, curve kind, template and protocol by its display name, so files
// stay readable, hand-editable and independent of enumeration values. The
// same reader serves models ("models/modelN.ini", "models/default.ini"),
// templates ("template/*.ini": partial models applied on top of the loaded
// one) and layouts ("layout/*.ini": only the main-page section). The writer
// emits every key the reader understands, in a fixed order, leaving out
// values that equal their default.
#include "config/model.h"

#include <strings.h>

#include "config/ini.h"
#include "config/safe_file.h"
#include "config/voice.h"
#include "buttons.h"
#include "curves.h"
#include "extended_audio.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "telemetry.h"
#include "timer.h"

// The page table lives in the page framework. Quick pages are stored by
// page name, so the reader and writer look the names up there.
#include "pages/128x64x1/pages.h"

// A name's place in this list is the number kept in Model.tx_power: handle_radio stores the index
// it finds and write_model prints the name at that index, so "1mW" is stored as 2. The order must
// follow the power enumeration, and a renamed entry would no longer be recognised in existing
// files.
const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST] = {
    "100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW"};

// CRC-32 of Model after the last load or successful save.
static u32 crc32;
// Set by the global key automap while a file is read.
static u8 auto_map;
// The mixer opened by the "src" key of the current mixer section.
static struct Mixer *cur_mixer;

// ---- Names used in the file ------------------------------------------------

static const char SECTION_RADIO[] = "radio";
static const char SECTION_PROTO_OPTS[] = "protocol_opts";
// The reader tests this name as a prefix, so "mixer" and "mixer2" both count as mixer sections and
// a number after it has no meaning. For "channel", "virtchan", "trim", "timer" and "telemalarm"
// the rest of the section name is the slot number, counted from 1.
static const char SECTION_MIXER[] = "mixer";
static const char SECTION_CHANNEL[] = "channel";
static const char SECTION_VIRTUAL[] = "virtchan";
static const char SECTION_TRIM[] = "trim";
static const char SECTION_SWASH[] = "swash";
static const char SECTION_TIMER[] = "timer";
static const char SECTION_TELEMALARM[] = "telemalarm";
static const char SECTION_SAFETY[] = "safety";
// The reader accepts a section with this prefix for any screen size, and layout_ini_handler then
// takes elements only from SECTION_GUI. Elements laid out for another screen are skipped without
// an error.
static const char SECTION_GUI_PREFIX[] = "gui-";
static const char SECTION_GUI[] = "gui-128x64";
static const char SECTION_PPMIN[] = "ppm-in";
static const char SECTION_VOICE[] = "voice";

static const char *const MODEL_TYPE_VAL[MODELTYPE_LAST] = {"heli", "plane", "multi"};
// The stored mode is the index plus MIXER_ADVANCED, so "Advanced" gives 1 and "Standard" gives 2.
static const char *const MIXER_MODE_VAL[] = {"Advanced", "Standard"};  // 1, 2
// Indexed by the mux type held in the mixer. "replace" is left out by the writer, so it has to
// stay the type that a freshly reset mixer slot has.
static const char *const MUX_VAL[MUX_LAST] = {"replace", "multiply", "add", "max",
                                              "min", "delay", "beep", "voice"};
// Indexed by the curve type, with CURVE_MAX as the last valid index. Inserting a name in the
// middle would shift the meaning of the later ones for both reader and writer.
static const char *const CURVE_VAL[CURVE_MAX + 1] = {
    "none", "fixed", "min/max", "zero/max", "greater-than-0", "less-than-0", "absval",
    "expo", "deadband", "3point", "5point", "7point", "9point", "11point", "13point"};
static const char *const TEMPLATE_VAL[] = {"none", "simple", "expo_dr", "complex",
                                           "cyclic1", "cyclic2", "cyclic3"};
static const char *const SWASH_VAL[SWASH_TYPE_LAST] = {"None", "120", "120X", "140", "90"};
static const char *const TIMER_VAL[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown",
                                                  "cntdn-prop", "permanent"};
// The index is the two-bit mode in the top of Model.num_ppmin. Two bits hold 0..3, so these four
// names cover every value and write_ppmin can index the table without a range check.
static const char *const PPM_MODE_VAL[] = {"none", "channel", "stick", "extend"};
static const char *const SAFETY_VAL[] = {"none", "min", "zero", "max"};
// Indexed by element type; the same strings serve as keys when a layout is read and written. The
// '-' has to be typed as such, because mapstrcasecmp only treats ' ' and '_' as equal.
static const char *const ELEM_NAME[ELEM_LAST] = {"Small-box", "Big-box", "Toggle",
                                                 "Bargraph",  "V-trim",  "H-trim",
                                                 "Model",     "Battery", "TxPower"};

// NUM_TELEM_BOX_VALUES and NUM_BOX_SOURCES belong to the numbering of box sources: 0 is none, then
// come the timers, then 28 telemetry values, and after these the channels as source number plus
// 18. The limit of 54 therefore admits sources up to 36.
enum { MODEL_NAME_MAX = 22, VIRTNAME_MAX = 9, NUM_TELEM_BOX_VALUES = 28, NUM_BOX_SOURCES = 54 };

// Name buffers: source names are at most 10 characters, telemetry names
// at most 29.
enum { NAME_BUF = 32 };

// ---- Key tables ------------------------------------------------------------

enum ValueKind { KIND_U8, KIND_U16, KIND_U32, KIND_S8, KIND_S16, KIND_S32, KIND_SRC, KIND_BUT };
// Keys whose default is this value are written by dedicated code.
#define NO_DEFAULT ((s32)0x7fffffff)

// One key of a section whose value goes straight into a field. The same entry drives both
// directions: assign_int parses text into the field, write_int prints the field when it differs
// from the default.
struct struct_map {
    const char *str;
    // Byte distance from the start of the record passed to assign_int or write_int. That record
    // must be of the type named in the MAPENTRY, since nothing checks it at run time.
    u16 offset;
    u8 kind;
    // A field equal to this value is not written. The record must therefore already hold the same
    // value before a file is read, or a key that was left out would come back as something else.
    s32 def;
};

#define MAPENTRY(name, type, field, kind, def) {name, (u16)offsetof(type, field), kind, def}
// handle_mixer deals with "src" and "dest" before it searches this table, and write_mixer prints
// them itself, which is why both carry NO_DEFAULT. The remaining defaults have to agree with
// reset_mixer_slot: a scalar of 100 is not written and must be there when the slot is opened.
static const struct struct_map _secmixer[] = {
    MAPENTRY("src", struct Mixer, src, KIND_SRC, NO_DEFAULT),
    MAPENTRY("dest", struct Mixer, dest, KIND_U8, NO_DEFAULT),
    MAPENTRY("switch", struct Mixer, sw, KIND_SRC, 0),
    MAPENTRY("scalar", struct Mixer, scalar, KIND_S8, 100),
    MAPENTRY("offset", struct Mixer, offset, KIND_S8, 0),
};
// The key "min" is missing here because its sign is turned between file and field; handle_channel
// and write_channels treat it separately. Keys are compared over their full length, so "scalar"
// and "scalar-" do not get in each other's way.
static const struct struct_map _seclimit[] = {
    MAPENTRY("safetysw", struct Limit, safetysw, KIND_SRC, 0),
    MAPENTRY("safetyval", struct Limit, safetyval, KIND_S16, 0),
    MAPENTRY("max", struct Limit, max, KIND_U8, 150),
    MAPENTRY("speed", struct Limit, speed, KIND_U8, 0),
    MAPENTRY("scalar", struct Limit, servoscale, KIND_U8, 100),
    MAPENTRY("scalar-", struct Limit, servoscale_neg, KIND_U8, 0),
    MAPENTRY("subtrim", struct Limit, subtrim, KIND_S16, 0),
};
// "src" is written by write_trims, which uses the physical stick names for the sticks. "switch"
// and "value" are not plain numbers or full source names, so they are handled outside the table
// too.
static const struct struct_map _sectrim[] = {
    MAPENTRY("src", struct Trim, src, KIND_SRC, NO_DEFAULT),
    MAPENTRY("pos", struct Trim, pos, KIND_BUT, 0),
    MAPENTRY("neg", struct Trim, neg, KIND_BUT, 0),
    MAPENTRY("step", struct Trim, step, KIND_U8, 1),
};
// These offsets count from the start of struct Model, not of a sub-record, so the table is used
// with the whole model as its record. The same holds for _secppm.
static const struct struct_map _secswash[] = {
    MAPENTRY("ail_mix", struct Model, swashmix[0], KIND_U8, 60),
    MAPENTRY("ele_mix", struct Model, swashmix[1], KIND_U8, 60),
    MAPENTRY("col_mix", struct Model, swashmix[2], KIND_U8, 60),
};
// "time" and "val" can be read for any timer type but are written only for the types that use
// them, so write_timers prints them and write_int passes over them.
static const struct struct_map _sectimer[] = {
    MAPENTRY("src", struct Timer, src, KIND_SRC, 0),
    MAPENTRY("resetsrc", struct Timer, resetsrc, KIND_SRC, 0),
    MAPENTRY("time", struct Timer, timer, KIND_U16, NO_DEFAULT),
    MAPENTRY("val", struct Timer, val, KIND_U32, NO_DEFAULT),
};
// "switch" has no default here because write_ppmin prints it in some modes only. A pulse width of
// 0 is the value that is left out of the file.
static const struct struct_map _secppm[] = {
    MAPENTRY("switch", struct Model, train_sw, KIND_SRC, NO_DEFAULT),
    MAPENTRY("centerpw", struct Model, ppmin_centerpw, KIND_U16, 0),
    MAPENTRY("deltapw", struct Model, ppmin_deltapw, KIND_U16, 0),
};
#undef MAPENTRY

// ---- Small helpers ---------------------------------------------------------

// Two characters match when they are equal, when one is above '`' and the
// other is 0x20 below it (so a lower-case letter matches its upper-case
// form), or when one is ' ' and the other '_'.
static int map_char_equal(unsigned c1, unsigned c2)
{
    // The case rule works on the character codes alone: 'a' (0x61) matches 'A' (0x41), and by the
    // same distance '{' (0x7b) matches '[' (0x5b).
    return c1 == c2 || (c1 > '`' && c2 == c1 - 0x20) || (c2 > '`' && c1 == c2 - 0x20) ||
           (c1 == ' ' && c2 == '_') || (c1 == '_' && c2 == ' ');
}

// Compares names as the files spell them, so "Timer_1" equals "TIMER 1". The result is 0 for a
// match; the sign of a mismatch comes from the raw codes without folding case, so 'a' sorts after
// 'B'. Use it to test for equality, not to sort.
int mapstrcasecmp(const char *s1, const char *s2)
{
    for (;; s1++, s2++) {
        unsigned c1 = (unsigned char)*s1, c2 = (unsigned char)*s2;
        if (!map_char_equal(c1, c2))
            return c1 < c2 ? -1 : 1;
        // NUL matches nothing but NUL in map_char_equal, so reaching this point means that both
        // strings end here and neither is read past its end.
        if (c1 == '\0')
            return 0;
    }
}

// atoi for any input (no overflow): the caller cuts the result to its field.
static long long read_number(const char *value)
{
    // Text that does not start with a number gives 0 and anything after the digits is ignored:
    // "12ms" is 12, "yes" is 0. Flags read through here are thus set by a non-zero number, not by
    // a word.
    return strtoll(value, NULL, 10);
}

// Index of `value` in `names` (compared ignoring case), or -1.
static int find_word(const char *value, const char *const *names, int count)
{
    // This comparison ignores case only. Unlike mapstrcasecmp it keeps ' ' and '_' apart, so words
    // from these tables must be typed with the exact punctuation.
    for (int i = 0; i < count; i++) {
        if (strcasecmp(value, names[i]) == 0)
            return i;
    }
    return -1;
}

// Number after a section prefix; anything below 1 counts as 0 (no such
// section), so it is never used as an index.
static int section_number(const char *section, size_t prefix_len)
{
    // With the prefix "channel" (7 characters), "channel12" leaves "12". A bare "channel" leaves
    // an empty text, which reads as 0 and is refused by the callers.
    long long n = read_number(section + prefix_len);
    if (n < 1)
        return 0;
    // Capped before the value becomes an int. Otherwise 4294967297 could be cut to 1 and pass for
    // a real slot; as 1000 it reaches the callers' test for numbers beyond their last slot.
    if (n > 1000)
        return 1000;
    return (int)n;
}

static int starts_with(const char *str, const char *prefix)
{
    return strncasecmp(str, prefix, strlen(prefix)) == 0;
}

// Bounded copy that keeps at most `max_chars` characters.
static void copy_name(char *dst, size_t dst_size, const char *src, size_t max_chars)
{
    // Two limits apply: the length allowed by the format and the room in dst less one byte for the
    // terminator. The smaller one wins, so dst_size must be at least 1.
    size_t n = strlen(src);
    if (n > max_chars)
        n = max_chars;
    if (n > dst_size - 1)
        n = dst_size - 1;
    memcpy(dst, src, n);
    // Fills the whole rest of the field, not just one terminator. The model is compared by a CRC
    // over all its bytes, so remains of a longer earlier name would make two equal models look
    // different.
    memset(dst + n, 0, dst_size - n);
}

// `file` must have room for MODEL_FILE_NAME_LEN characters. Number 0 stands for the defaults file,
// any other number for its own file, such as 3 for "models/model3.ini".
void get_model_file(char *file, u8 model_num)
{
    if (model_num == 0)
        tfp_snprintf(file, MODEL_FILE_NAME_LEN, "models/default.ini");
    else
        tfp_snprintf(file, MODEL_FILE_NAME_LEN, "models/model%d.ini", model_num);
}

// A type without a case of its own gets the helicopter picture, so the result is never null.
const char *CONFIG_GetIcon(enum ModelType type)
{
    switch (type) {
    case MODELTYPE_PLANE: return "modelico/plane.bmp";
    case MODELTYPE_MULTI: return "modelico/multi.bmp";
    default: return "modelico/heli.bmp";
    }
}

// A model that names an icon which cannot be found shows the "noicon" picture; only a model with
// no icon name falls back to the picture of its type. The result may point into Model.icon, so its
// text changes when another model is loaded.
const char *CONFIG_GetCurrentIcon(void)
{
    if (Model.icon[0]) {
        if (fexists(Model.icon))
            return Model.icon;
        return "media/noicon.bmp";
    }
    return CONFIG_GetIcon((enum ModelType)Model.type);
}

// `name` must be a buffer as large as Model.icon, because the whole of that size is cleared and
// filled. The result is the file name with the icon directory in front.
void CONFIG_ParseIconName(char *name, const char *value)
{
    static const char prefix[] = "modelico/";
    memset(name, 0, sizeof(Model.icon));
    // The name becomes a path: it may not leave the icon directory.
    if (strchr(value, '/') || strchr(value, '\\') || strstr(value, "..")) {
        tfp_printf("Invalid icon name: %s\n", value);
        // The buffer was cleared above, so a refused name leaves an empty one and the model is
        // shown with the icon of its type.
        return;
    }
    size_t plen = sizeof(prefix) - 1;
    memcpy(name, prefix, plen);
    copy_name(name + plen, sizeof(Model.icon) - plen, value, sizeof(Model.icon) - plen - 1);
}

// Always yields a usable type, helicopter when the word is unknown. handle_global does not go
// through here: it keeps the old type and counts the line as an error.
enum ModelType CONFIG_ParseModelType(const char *value)
{
    int t = find_word(value, MODEL_TYPE_VAL, MODELTYPE_LAST);
    if (t >= 0)
        return (enum ModelType)t;
    tfp_printf("Unknown model type: %s\n", value);
    return MODELTYPE_HELI;
}

// ---- Values ----------------------------------------------------------------

// Source number of `value` without any message: the full names of
// sources 0..44, then the physical stick names, then the other handsets'
// switch names. -1 when nothing matches. A leading '!' inverts.
static int find_source(const char *value)
{
    // The scratch buffer is refilled on each turn of the first loop. A name therefore has to be
    // compared at once and cannot be kept for later.
    char str[NAME_BUF];
    unsigned inv = 0;
    if (value[0] == '!') {
        inv = SOURCE_INVERTED;
        value++;
    }
    // The order of the three searches decides who wins when a name exists in more than one list:
    // this handset's own source names come before the stick names, and those before the aliases.
    for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i), value) == 0)
            return (int)(i | inv);
    }
    for (unsigned i = 0; i < NUM_STICK_INPUTS; i++) {
        // Source 0 is "None", so the first stick is source 1 and the index is moved up by one.
        if (mapstrcasecmp(tx_stick_names[i], value) == 0)
            return (int)((i + 1) | inv);
    }
    unsigned val;
    const char *alias;
    for (unsigned i = 0; (alias = INPUT_MapSourceName(i, &val)) != NULL; i++) {
        if (mapstrcasecmp(alias, value) == 0)
            return (int)((val & SOURCE_NUMBER_MASK) | inv);
    }
    return -1;
}

// Turns a name into the byte stored in the model, inversion bit included. An unknown name is
// reported here and becomes 0, and callers still count the line as accepted, so one odd source
// does not make the whole file fail.
static u8 get_source(const char *section, const char *value)
{
    int src = find_source(value);
    // Inverting "None" would give a non-zero byte, and code that tests a source against 0 to see
    // whether a slot is in use would take it for a real source.
    if (src >= 0)
        return (src & SOURCE_NUMBER_MASK) ? (u8)src : 0;  // "!None" is none
    tfp_printf("%s: Could not parse Source %s\n", section, value);
    return 0;
}

// An unknown button is reported and becomes button 0, which is also the default of the trim keys
// "pos" and "neg" and is not written back.
static u8 get_button(const char *section, const char *value)
{
    for (unsigned i = 0; i < BUT_LAST; i++) {
        if (strcasecmp(INPUT_ButtonName(i), value) == 0)
            return (u8)i;
    }
    tfp_printf("%s: Could not parse Button %s\n", section, value);
    return 0;
}

// First source 0..44 whose abbreviated name is `value`; -1 if none.
static int find_abbrev_source(const char *value)
{
    // A leading '!' is not understood here. Callers that allow inversion strip it first, as the
    // toggle element does. Source 0 can match as well, so a result of 0 is a name that was found,
    // not a failure.
    char str[NAME_BUF];
    for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(str, i), value) == 0)
            return (int)i;
    }
    return -1;
}

// Selects how parse_partial_int_list stores a field, so it must fit the element type of the array
// passed as `vals`. The two 8-bit kinds are limited to their range before being stored.
enum ListType { LIST_S8, LIST_U8, LIST_S16 };

// Comma-separated decimal numbers. Digits accumulate, a '-' anywhere in a
// field makes it negative; a field is stored at ',' or at the end of the
// text; the walk stops once *max_count fields are stored, at the end of the
// text, or at any other character, which is returned as the remaining text.
// On return *max_count is the number of fields stored.
static const char *parse_partial_int_list(const char *ptr, void *vals, int *max_count,
                                          enum ListType type)
{
    // *max_count is input and output: it is read as the capacity here, then set to 0 so that the
    // early return below reports no stored fields.
    int max = *max_count;
    int idx = 0;
    long value = 0;
    int sign = 1;
    *max_count = 0;
    if (max <= 0)
        return ptr;
    // Worked example with room for five: "10,20,Timer1" stores 10 and 20, then stops at 'T' and
    // returns "Timer1" with a count of 2. A blank stops the walk as well, so "10, 20" yields only
    // the 10.
    for (;; ptr++) {
        char c = *ptr;
        if (c >= '0' && c <= '9') {
            // Digits are dropped once the value has reached 1000000, so it cannot exceed 9999999
            // and a long fits it on every platform.
            if (value < 1000000)
                value = value * 10 + (c - '0');
        } else if (c == '-') {
            sign = -1;
        } else if (c == ',' || c == '\0') {
            // An empty field has collected no digits and is stored as 0. Even an empty text counts
            // as one field, because the end of the text closes a field just as a comma does.
            long v = sign * value;
            switch (type) {
            // Limited to the symmetric range -127..127, so -128 is never stored: "-200" becomes
            // -127 and "200" becomes 127.
            case LIST_S8:
                ((s8 *)vals)[idx] = (s8)(v > 127 ? 127 : v < -127 ? -127 : v);
                break;
            case LIST_U8:
                ((u8 *)vals)[idx] = (u8)(v > 255 ? 255 : v < 0 ? 0 : v);
                break;
            case LIST_S16:
                ((s16 *)vals)[idx] = (s16)v;
                break;
            }
            idx++;
            value = 0;
            sign = 1;
            // The pointer stays on the terminator, so the caller sees an empty remaining text when
            // the list used up the whole value.
            if (c == '\0')
                break;
            // The array is full at a comma. Stepping over it lets the remaining text begin with
            // the next item: "1,2,3,4,5,SW" with room for five returns "SW".
            if (idx == max) {
                ptr++;
                break;
            }
        } else {
            break;
        }
    }
    *max_count = idx;
    return ptr;
}

// For lists with nothing after the numbers. Elements without a field in the text keep what they
// held, so "5" for three trim values changes only the first.
static int parse_int_list(const char *ptr, void *vals, int max_count, enum ListType type)
{
    parse_partial_int_list(ptr, vals, &max_count, type);
    return max_count;
}

// Assigns `value` to the table key `name` of record `rec`: 1 if the key is
// in the table.
static int assign_int(void *rec, const struct struct_map *map, int count, const char *section,
                      const char *name, const char *value)
{
    for (int i = 0; i < count; i++) {
        if (strcasecmp(name, map[i].str) != 0)
            continue;
        // The field is addressed by bytes from the start of the record, and the kind then tells
        // how many bytes to store.
        u8 *p = (u8 *)rec + map[i].offset;
        long long v = 0;
        // Named values are complete after this switch. Only numbers go on to the second switch,
        // which cuts them to the width of the field: "300" for an 8-bit field is stored as 44.
        switch (map[i].kind) {
        case KIND_SRC: *p = get_source(section, value); return 1;
        case KIND_BUT: *p = get_button(section, value); return 1;
        default: v = read_number(value); break;
        }
        switch (map[i].kind) {
        case KIND_U8: { u8 x = (u8)v; memcpy(p, &x, 1); break; }
        case KIND_S8: { s8 x = (s8)v; memcpy(p, &x, 1); break; }
        case KIND_U16: { u16 x = (u16)v; memcpy(p, &x, 2); break; }
        case KIND_S16: { s16 x = (s16)v; memcpy(p, &x, 2); break; }
        case KIND_U32: { u32 x = (u32)v; memcpy(p, &x, 4); break; }
        case KIND_S32: { s32 x = (s32)v; memcpy(p, &x, 4); break; }
        default: break;
        }
        // The key was known, which is all the result says. A source or button name that could not
        // be resolved has been reported already and does not turn into an error line.
        return 1;
    }
    return 0;
}

// The counterpart of assign_int. One-byte sources and buttons are read by the default branch like
// any unsigned byte.
static s32 get_int(const void *rec, const struct struct_map *m)
{
    const u8 *p = (const u8 *)rec + m->offset;
    switch (m->kind) {
    case KIND_S8: { s8 x; memcpy(&x, p, 1); return x; }
    case KIND_U16: { u16 x; memcpy(&x, p, 2); return x; }
    case KIND_S16: { s16 x; memcpy(&x, p, 2); return x; }
    // Large unsigned values come out negative and are printed that way: 4294967295 is written as
    // -1. The reader's cast to u32 turns -1 back into 4294967295, so the value survives a save and
    // a load.
    case KIND_U32: { u32 x; memcpy(&x, p, 4); return (s32)x; }
    case KIND_S32: { s32 x; memcpy(&x, p, 4); return x; }
    default: return *p;
    }
}

// ---- Model defaults --------------------------------------------------------

// full: clear the whole record. Otherwise (a template is applied) only the
// mixer part: mixers, templates, trims, swash type and inversion, with the
// record defaults reapplied to them and to mixer mode, swash mix, limits
// and PPM settings.
static void clear_model(u8 full)
{
    // Used for a model file, which lists only what differs from the defaults: every field has to
    // be at its default before the first line is read.
    if (full) {
        MODEL_SetDefaults();
        return;
    }
    // What is not touched here, such as the model's name, protocol, timers and page layout, stays
    // as it was unless the template file sets it.
    memset(Model.mixers, 0, sizeof(Model.mixers));
    memset(Model.templates, 0, sizeof(Model.templates));
    memset(Model.trims, 0, sizeof(Model.trims));
    Model.swash_type = SWASH_TYPE_NONE;
    Model.swash_invert = 0;
    MODEL_ApplyDefaults();
}

// Leaves the slot free, since its source is 0, and gives the remaining fields the values that the
// writer leaves out. A default changed here must be changed in _secmixer or write_mixer as well.
static void reset_mixer_slot(struct Mixer *mix)
{
    memset(mix, 0, sizeof(*mix));
    mix->scalar = 100;
    mix->flags = MIXER_APPLY_TRIM;
}

// ---- Layout ----------------------------------------------------------------

static const char *timer_box_name(char *str, int timer)
{
    // Timers are numbered from 1. `str` must have room for NAME_BUF characters, because that size
    // is assumed here and not passed in.
    tfp_snprintf(str, NAME_BUF, "Timer%d", timer);
    return str;
}

// Name of a box source as the file stores it.
static const char *box_source_name(char *str, unsigned src)
{
    // The ranges are tested in ascending order, each test relying on the earlier ones having
    // returned: none, the timers, the telemetry values, and for the rest a channel.
    if (src == 0)
        return strcpy(str, "None");
    if (src <= NUM_TIMERS)
        return timer_box_name(str, (int)src);
    if (src <= (unsigned)NUM_TIMERS + (unsigned)NUM_TELEM_BOX_VALUES)
        return TELEMETRY_Name(str, (int)(src - NUM_TIMERS));
    // Undoes the shift of 18 that box_source adds, so box source 36 is printed with the name of
    // source 18.
    return INPUT_SourceNameReal(str, src - 18);
}

// Box source of a name: a timer, a telemetry value or a channel (-1 for a
// source that cannot be shown in a box).
static int box_source(const char *value)
{
    char str[NAME_BUF];
    for (int i = 1; i <= NUM_TIMERS; i++) {
        if (mapstrcasecmp(timer_box_name(str, i), value) == 0)
            return i;
    }
    for (int i = 1; i <= NUM_TELEM_BOX_VALUES; i++) {
        const char *n = TELEMETRY_Name(str, i);
        // Telemetry values without a name are passed over; an empty text in the file would
        // otherwise match the first of them.
        if (n[0] && mapstrcasecmp(n, value) == 0)
            return i + NUM_TIMERS;
    }
    // Only sources behind the physical inputs are shifted into box numbering: source 36 becomes
    // 54, the last allowed, and source 37 is refused with -1.
    int src = find_source(value);
    if (src > NUM_INPUTS) {
        src += 18;
        return src <= NUM_BOX_SOURCES ? src : -1;
    }
    // A stick, a switch, "None" or an unknown name ends here: the box is still created but has no
    // source.
    return 0;
}

static void quickpage_lookup(struct Model *m, const char *section, const char *name,
                             const char *value)
{
    // "quickpage" has nine letters, so index 9 is the slot digit: "quickpage2" gives 2. Without a
    // digit the terminator is read instead, which gives -48 and is refused by the range check.
    int slot = name[9] - '0';
    if (slot < 1 || slot > NUM_QUICK_PAGE_SLOTS) {
        tfp_printf("%s: Only %d quickpages are supported\n", section, NUM_QUICK_PAGE_SLOTS);
        return;
    }
    // Emptied before the search, so a name that matches no page leaves an empty slot instead of
    // the page chosen earlier.
    m->pagecfg2.quickpage[slot - 1] = 0;
    {
        if (mapstrcasecmp(value, PAGE_GetName(0)) == 0)
            return;  // "None": the slot stays empty
        // Pages without a name are reached only from other pages: an empty
        // or unknown name selects nothing.
        for (int i = 1; i < PAGE_GetNumPages(); i++) {
            const char *pn = PAGE_GetName(i);
            // PAGE_IsValidQuickPage restricts the choice further: a page can have a name and still
            // not be selectable here.
            if (!pn || !pn[0] || !PAGE_IsValidQuickPage(i))
                continue;
            if (mapstrcasecmp(value, pn) == 0) {
                m->pagecfg2.quickpage[slot - 1] = (u8)i;
                return;
            }
        }
    }
    tfp_printf("%s: Unknown page '%s' for quickpage%d\n", section, value, slot);
}

// Only prints the message. The callers return 1 after it, so a bad element is left out while the
// file still counts as correctly read.
static void invalid_element(const char *section, const char *name, const char *value)
{
    tfp_printf("%s: Invalid layout element %s=%s\n", section, name, value);
}

// Serves layout files directly and the "gui-" sections of models and templates through
// ini_handler. All paths return 1: whatever is wrong with an element costs that element only, not
// the result of the file.
static int layout_ini_handler(void *user, const char *section, const char *name,
                              const char *value)
{
    struct Model *m = (struct Model *)user;
    CLOCK_ResetWatchdog();
    // Tested before the section name, so quick pages are accepted from any section that reaches
    // this handler, including those for other screen sizes.
    if (starts_with(name, "quickpage")) {
        quickpage_lookup(m, section, name, value);
        return 1;
    }
    if (strcasecmp(section, SECTION_GUI) != 0)
        return 1;  // other sections of a layout file are not ours

    // Every other key of the section is an element: it takes the first
    // free slot, and only an element name fills it.
    struct elem *e = NULL;
    // The search for a slot comes before the key is recognised, so once the page is full even an
    // unknown key ends with the message below.
    for (unsigned i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        if (!ELEM_USED(&m->pagecfg2.elem[i])) {
            e = &m->pagecfg2.elem[i];
            break;
        }
    }
    if (!e) {
        tfp_printf("No free element available (max = %d)\n", NUM_LAYOUT_ELEMS);
        return 1;
    }
    int type;
    for (type = 0; type < ELEM_LAST; type++) {
        if (mapstrcasecmp(name, ELEM_NAME[type]) == 0)
            break;
    }
    if (type == ELEM_LAST)
        return 1;
    // The largest shape is the toggle with x, y and three more numbers. The other elements use the
    // first two or three.
    s16 v[5];
    int count = 5;
    const char *rest = parse_partial_int_list(value, v, &count, LIST_S16);
    // Two numbers are the position, which every element needs. A blank after the first comma ends
    // the list early and also lands here.
    if (count < 2) {
        tfp_printf("Could not parse coordinates from %s=%s\n", name, value);
        return 1;
    }
    int src = 0;
    u8 extra[3] = {0, 0, 0};
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        // The count must be exactly two with a source name following. Further numbers mean that
        // the line has a form this element does not use.
        if (count != 2 || !rest[0])
            return 1;  // another shape: ignored
        src = box_source(rest);
        if (src < 0) {
            invalid_element(section, name, value);
            return 1;
        }
        break;
    case ELEM_TOGGLE: {
        // A toggle has the form x,y,a,b,c,NAME. All five numbers are required, even for a switch
        // with two positions, and write_layout prints a 0 for the third in that case.
        if (count != 5 || !rest[0])
            return 1;
        for (int i = 0; i < 3; i++) {
            // The three numbers are kept in one byte each, so they are checked here instead of
            // being cut silently.
            if (v[2 + i] < 0 || v[2 + i] > 255) {
                invalid_element(section, name, value);
                return 1;
            }
            extra[i] = (u8)v[2 + i];
        }
        unsigned inv = 0;
        // find_abbrev_source does not know the '!', so it is taken off here and put back as a bit
        // in the stored source.
        if (rest[0] == '!') {
            inv = SOURCE_INVERTED;
            rest++;
        }
        int s = find_abbrev_source(rest);
        // An unknown name and "None" both give 0 without the inversion bit, so the toggle is
        // stored with no source.
        src = s > 0 ? (int)(s | inv) : 0;
        break;
    }
    case ELEM_BAR: {
        if (count != 2 || !rest[0])
            return 1;
        int s = find_source(rest);
        // A bar stores its channel counted from 1, not the source number: source NUM_INPUTS + 3
        // becomes 3. The mask drops an inversion, and -1 sends an unknown name to the range check
        // below.
        s = s < 0 ? -1 : (s & SOURCE_NUMBER_MASK) - NUM_INPUTS;
        if (s < 1 || s > NUM_MIXER_DESTS) {
            invalid_element(section, name, value);
            return 1;
        }
        src = s;
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // The third number is the trim slot, counted from 1 as in the section names. A text after
        // the numbers is not looked at.
        if (count != 3 || v[2] < 1 || v[2] > NUM_TRIM_SLOTS) {
            invalid_element(section, name, value);
            return 1;
        }
        src = v[2];
        break;
    default:
        break;
    }
    // The slot is written only from here on. Each refusal above returned before this line, so a
    // bad element leaves its slot free for the next one and the used slots stay without gaps, on
    // which write_layout relies.
    ELEM_SET(e, (unsigned)(u16)v[0], (unsigned)(u16)v[1], (unsigned)type);
    e->src = (u8)src;
    memcpy(e->extra, extra, sizeof(extra));
    return 1;
}

// Elements and quick pages are both cleared before the file is opened. When 0 is returned because
// of an unreadable line, the lines that could be read are in place; when the file is missing, the
// layout is empty.
u8 CONFIG_ReadLayout(const char *filename)
{
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    int res = CONFIG_IniParse(filename, layout_ini_handler, &Model);
    if (res != 0) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        return 0;
    }
    return 1;
}

// ---- Model file reader -----------------------------------------------------

static int unknown_section(const char *section)
{
    // The result 0 marks the line as an error but lets reading go on, so handlers can end with
    // `return unknown_section(...)`. They also use it for unknown keys, so the message names the
    // section even when the key was the problem.
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

// Takes the keys that stand before the first section header, where the INI reader passes an empty
// section name.
static int handle_global(struct Model *m, const char *name, const char *value)
{
    if (strcasecmp(name, "name") == 0) {
        copy_name(m->name, sizeof(m->name), value, MODEL_NAME_MAX);
        return 1;
    }
    if (strcasecmp(name, "permanent_timer") == 0) {
        m->permanent_timer = (u32)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "mixermode") == 0) {
        int mode = find_word(value, MIXER_MODE_VAL, 2);
        // An unknown mode changes nothing and is not reported.
        if (mode >= 0)
            m->mixer_mode = (u8)(mode + MIXER_ADVANCED);
        return 1;
    }
    if (strcasecmp(name, "icon") == 0) {
        CONFIG_ParseIconName(m->icon, value);
        return 1;
    }
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(value, MODEL_TYPE_VAL, MODELTYPE_LAST);
        // Stricter than the other words here: an unknown type makes the line an error, so a
        // template with such a line is reported as failed.
        if (t < 0)
            return 0;
        m->type = (u8)t;
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return 1;  // the display name of a template file: only listed
    if (strcasecmp(name, "automap") == 0) {
        // Only noted here. The channels are remapped after the whole file has been read, when its
        // protocol and mixers are known.
        auto_map = read_number(value) != 0;
        return 1;
    }
    return unknown_section("");
}

static int handle_radio(struct Model *m, const char *name, const char *value)
{
    if (strcasecmp(name, "protocol") == 0) {
        int p = find_word(value, ProtocolNames, PROTOCOL_COUNT);
        // The current protocol is kept and the line still counts as accepted, so the rest of the
        // model is read as usual.
        if (p < 0) {
            tfp_printf("Unknown protocol: %s\n", value);
            return 1;
        }
        // Stored before PROTOCOL_Load, and it has to be read before the "protocol_opts" section,
        // whose keys are looked up in the table of Model.protocol. A file with the two sections
        // swapped would have its options matched against the wrong protocol.
        m->protocol = (u8)p;
        // The protocol's options are needed for the next section.
        PROTOCOL_Load(1);
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        m->num_channels = (u8)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "fixed_id") == 0) {
        // The ID is stored as 32 bits. write_model prints it as a signed number, and the cast here
        // turns a negative text back into the same bits.
        m->fixed_id = (u32)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "tx_power") == 0) {
        int p = find_word(value, RADIO_TX_POWER_VAL, TXPOWER_LAST);
        if (p < 0)
            tfp_printf("Unknown Tx power: %s\n", value);
        else
            m->tx_power = (u8)p;
        return 1;
    }
    tfp_printf("Unknown Radio Key: %s\n", name);
    return 0;
}

static int handle_proto_opts(struct Model *m, const char *name, const char *value)
{
    ProtoOptions opts = PROTOCOL_OptionTable(m->protocol);
    if (!opts)
        return 1;  // the protocol has no options: nothing to read
    struct ProtoOption opt;
    // The position of an option in the protocol's table is also its index in proto_opts. The walk
    // ends when OptionParse finds no further entry or when the array is used up.
    for (int idx = 0; idx < NUM_PROTOCOL_OPTIONS && PROTOCOL_OptionParse(opts, idx, &opt); idx++) {
        if (mapstrcasecmp(name, opt.name) != 0)
            continue;
        if (opt.is_range) {
            long long v = read_number(value);
            // A range option is pulled to the nearest limit: with a range of 0 to 10, "25" is
            // stored as 10.
            if (v < opt.min)
                v = opt.min;
            if (v > opt.max)
                v = opt.max;
            m->proto_opts[idx] = (s16)v;
            return 1;
        }
        // A list option stores the index of the value, not the value, so the third word of the
        // list is stored as 2.
        for (int j = 0; j < opt.count; j++) {
            if (mapstrcasecmp(value, opt.values[j]) == 0) {
                m->proto_opts[idx] = (s16)j;
                return 1;
            }
        }
        tfp_printf("Unknown protocol option '%s' for '%s'\n", value, name);
        return 1;
    }
    // An option the protocol does not have makes the line an error, but no message of its own is
    // printed.
    return 0;
}

static int handle_mixer(struct Model *m, const char *section, const char *name, const char *value)
{
    // "src" starts a mixer, and the section's other keys apply to the one it opened. The reader
    // gives no signal for a new header, so two consecutive mixer sections are told apart by this
    // key alone, and it must come first in its section.
    if (strcasecmp(name, "src") == 0) {
        cur_mixer = NULL;
        for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
            // The first free slot is taken, which keeps the used mixers together from slot 0.
            // write_mixers depends on that, as it stops at the first empty slot.
            if (m->mixers[i].src == 0) {
                cur_mixer = &m->mixers[i];
                break;
            }
        }
        if (!cur_mixer) {
            tfp_printf("%s: Only %d mixers are supported\n", section, NUM_MIXER_SLOTS);
            return 1;
        }
        reset_mixer_slot(cur_mixer);
        cur_mixer->src = get_source(section, value);
        // The slot still has source 0 and will be found as free by the next mixer. The remaining
        // keys of this section are parsed but have no effect.
        if (cur_mixer->src == 0)
            cur_mixer = NULL;  // a source that names nothing opens no mixer
        return 1;
    }
    if (strcasecmp(name, "dest") == 0) {
        // The mixer was not opened, either for lack of a slot or of a usable source; that has been
        // dealt with at "src", so the line is accepted.
        if (!cur_mixer)
            return 1;
        int dest = find_source(value);
        if (dest < SOURCE_FIRST_CHANNEL || dest >= SOURCE_FIRST_PPM) {
            // Not an output or virtual channel: the mixer is dropped.
            tfp_printf("%s: Unknown dest: %s\n", section, value);
            // Sets the source back to 0 and so frees the slot for the next mixer. Clearing only
            // cur_mixer would leave a mixer with a source and the wrong destination.
            reset_mixer_slot(cur_mixer);
            cur_mixer = NULL;
            return 0;
        }
        // Destinations count from 0 at the first output channel, with the virtual channels
        // following the outputs. write_mixer adds SOURCE_FIRST_CHANNEL again.
        cur_mixer->dest = (u8)(dest - SOURCE_FIRST_CHANNEL);
        return 1;
    }
    // Collects the keys of a section whose mixer could not be opened and is thrown away on return.
    // The keys are thus still checked for spelling without touching a slot.
    struct Mixer scratch;
    struct Mixer *mix = cur_mixer ? cur_mixer : &scratch;  // without a mixer the key sets nothing
    if (assign_int(mix, _secmixer, (int)NUM_ELEMS(_secmixer), section, name, value))
        return 1;
    if (strcasecmp(name, "usetrim") == 0) {
        MIXER_SET_APPLY_TRIM(mix, read_number(value) != 0);
        return 1;
    }
    if (strcasecmp(name, "muxtype") == 0) {
        int mux = find_word(value, MUX_VAL, MUX_LAST);
        if (mux < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            MIXER_SET_MUX(mix, mux);
        return 1;
    }
    if (strcasecmp(name, "curvetype") == 0) {
        int t = find_word(value, CURVE_VAL, CURVE_MAX + 1);
        if (t < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            CURVE_SET_TYPE(&mix->curve, (u32)t);
        return 1;
    }
    if (strcasecmp(name, "points") == 0) {
        // Points missing from the list stay 0, because the slot was cleared when "src" opened it.
        // Each value is limited to -127..127.
        parse_int_list(value, mix->curve.points, MAX_CURVE_POINTS, LIST_S8);
        return 1;
    }
    if (strcasecmp(name, "smooth") == 0) {
        CURVE_SET_SMOOTHING(&mix->curve, read_number(value) != 0);
        return 1;
    }
    tfp_printf("%s: Couldn't parse key: %s\n", section, name);
    return 0;
}

// Returns 1 for an unknown word as well: the message is printed, the template stays as it was, and
// the line is not an error.
static int read_template_word(const char *section, const char *value, u8 *tmpl)
{
    int t = find_word(value, TEMPLATE_VAL, (int)NUM_ELEMS(TEMPLATE_VAL));
    if (t < 0) {
        tfp_printf("%s: Unknown template: %s\n", section, value);
        return 1;
    }
    *tmpl = (u8)t;
    return 1;
}

static int handle_channel(struct Model *m, const char *section, const char *name,
                          const char *value)
{
    int idx = section_number(section, sizeof(SECTION_CHANNEL) - 1);
    // A section without a usable number is an error line, while a number above the last channel is
    // only reported. A file from a handset with more channels can therefore still be loaded.
    if (idx == 0) {
        tfp_printf("Unknown Channel: %s\n", section);
        return 0;
    }
    if (idx > NUM_OUTPUT_CHANNELS) {
        tfp_printf("%s: Only %d channels are supported\n", section, NUM_OUTPUT_CHANNELS);
        return 1;
    }
    struct Limit *limit = &m->limits[idx - 1];
    if (strcasecmp(name, "reverse") == 0) {
        if (read_number(value))
            limit->flags |= CH_REVERSE;
        else
            limit->flags &= (u8)~CH_REVERSE;
        return 1;
    }
    if (assign_int(limit, _seclimit, (int)NUM_ELEMS(_seclimit), section, name, value))
        return 1;
    // Whether failsafe is on is a flag of its own, because 0 is a real position: "failsafe=0"
    // switches it on at 0, "failsafe=off" switches it off and leaves the old number in place.
    if (strcasecmp(name, "failsafe") == 0) {
        if (strcasecmp(value, "off") == 0) {
            limit->flags &= (u8)~CH_FAILSAFE_EN;
        } else {
            limit->failsafe = (s8)read_number(value);
            limit->flags |= CH_FAILSAFE_EN;
        }
        return 1;
    }
    if (strcasecmp(name, "min") == 0) {
        // The lower limit is kept as a positive amount: "min=-150" is stored as 150, and
        // write_channels puts the minus sign back.
        limit->min = (u8)(-read_number(value));
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return read_template_word(section, value, &m->templates[idx - 1]);
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

static int handle_virtchan(struct Model *m, const char *section, const char *name,
                           const char *value)
{
    int idx = section_number(section, sizeof(SECTION_VIRTUAL) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Virtual Channel: %s\n", section);
        return 0;
    }
    if (idx > NUM_VIRTUAL_CHANNELS) {
        tfp_printf("%s: Only %d virtual channels are supported\n", section, NUM_VIRTUAL_CHANNELS);
        return 1;
    }
    if (strcasecmp(name, "name") == 0) {
        copy_name(m->virtname[idx - 1], sizeof(m->virtname[0]), value, VIRTNAME_MAX);
        return 1;
    }
    // The templates of virtual channels follow those of the output channels in one array, in the
    // same order as the mixer destinations.
    if (strcasecmp(name, "template") == 0)
        return read_template_word(section, value, &m->templates[NUM_OUTPUT_CHANNELS + idx - 1]);
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

static int handle_trim(struct Model *m, const char *section, const char *name, const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TRIM) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Trim: %s\n", section);
        return 0;
    }
    if (idx > NUM_TRIM_SLOTS) {
        tfp_printf("%s: Only %d trims are supported\n", section, NUM_TRIM_SLOTS);
        return 1;
    }
    struct Trim *trim = &m->trims[idx - 1];
    if (assign_int(trim, _sectrim, (int)NUM_ELEMS(_sectrim), section, name, value))
        return 1;
    if (strcasecmp(name, "switch") == 0) {
        // The switch is stored under its abbreviated name, as write_trims prints it. A name that
        // is not found leaves the field alone and prints nothing.
        int sw = find_abbrev_source(value);
        if (sw >= 0)
            trim->sw = (u8)sw;
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        // Up to three values; missing ones keep what they had.
        parse_int_list(value, trim->value, 3, LIST_S8);
        return 1;
    }
    tfp_printf("%s: Unknown trim setting: %s\n", section, name);
    return 0;
}

static int handle_swash(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(value, SWASH_VAL, SWASH_TYPE_LAST);
        if (t < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            m->swash_type = (u8)t;
        return 1;
    }
    // The position in this list is the bit in swash_invert: "ele_inv" is 1, "ail_inv" is 2,
    // "col_inv" is 4. write_swash tests the same bits.
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    for (int i = 0; i < 3; i++) {
        if (strcasecmp(name, inv_keys[i]) == 0) {
            // The key can only set its bit. That is enough because swash_invert has been cleared
            // before a model or template is read, so "0" means the same as leaving the key out.
            if (read_number(value))
                m->swash_invert |= (u8)(1 << i);
            return 1;
        }
    }
    if (assign_int(m, _secswash, (int)NUM_ELEMS(_secswash), section, name, value))
        return 1;
    return unknown_section(section);
}

static int handle_timer(struct Model *m, const char *section, const char *name, const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TIMER) - 1);
    // The number in the section name selects the timer, so the sections may come in any order and
    // a missing one leaves its timer as it was.
    if (idx == 0) {
        tfp_printf("Unknown Timer: %s\n", section);
        return 0;
    }
    if (idx > NUM_TIMERS) {
        tfp_printf("%s: Only %d timers are supported\n", section, NUM_TIMERS);
        return 1;
    }
    struct Timer *timer = &m->timer[idx - 1];
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(value, TIMER_VAL, TIMER_LAST);
        if (t < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            timer->type = (u8)t;
        return 1;
    }
    if (assign_int(timer, _sectimer, (int)NUM_ELEMS(_sectimer), section, name, value))
        return 1;
    return unknown_section(section);
}

static int handle_telemalarm(struct Model *m, const char *section, const char *name,
                             const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TELEMALARM) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Telem-alarm: %s\n", section);
        return 0;
    }
    if (idx > NUM_TELEMETRY_ALARMS) {
        tfp_printf("%s: Only %d telemetry alarms are supported\n", section, NUM_TELEMETRY_ALARMS);
        return 1;
    }
    idx--;
    if (strcasecmp(name, "source") == 0) {
        char str[NAME_BUF];
        // The list of telemetry names is asked for while reading. Sources count from 1, and 0 in
        // telem_alarm stands for an alarm that is not in use.
        int n = TELEMETRY_GetNumTelemSrc();
        for (int i = 1; i <= n; i++) {
            if (mapstrcasecmp(TELEMETRY_ShortName(str, i), value) == 0) {
                m->telem_alarm[idx] = (u8)i;
                return 1;
            }
        }
        tfp_printf("%s: Unknown telemetry src: %s\n", section, value);
        return 0;
    }
    if (strcasecmp(name, "above") == 0) {
        // One bit per alarm in a shared byte: "telemalarm3" uses bit 2, value 4. Only that bit is
        // changed, so the other alarms keep their direction.
        if (read_number(value))
            m->telem_flags |= (u8)(1 << idx);
        else
            m->telem_flags &= (u8)~(1 << idx);
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        m->telem_alarm_val[idx] = (s32)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "threshold") == 0) {
        m->telem_alarm_th[idx] = (u8)read_number(value);
        return 1;
    }
    return unknown_section(section);
}

static int handle_safety(struct Model *m, const char *section, const char *name,
                         const char *value)
{
    int src;
    if (strcasecmp(name, "auto") == 0) {
        // Slot 0 would belong to the source "None", which has no safety setting of its own, so it
        // holds the automatic rule.
        src = 0;
    } else {
        // The source number is used as an index into Model.safety below. An inverted source
        // carries an extra bit and would index the wrong place, so the '!' is refused before the
        // lookup.
        if (name[0] == '!')
            return unknown_section(section);
        src = find_source(name);
        // Besides unknown names this refuses "None", whose number 0 would overwrite the "auto"
        // entry.
        if (src <= 0)
            return unknown_section(section);
    }
    int val = find_word(value, SAFETY_VAL, (int)NUM_ELEMS(SAFETY_VAL));
    if (val < 0)
        return unknown_section(section);
    m->safety[src] = (u8)val;
    return 1;
}

static int handle_ppmin(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "num_channels") == 0) {
        // num_ppmin packs two values: the channel count in the low six bits and the mode in the
        // top two. Mode 1 with 8 channels is 64 + 8 = 72. Each of the two keys replaces its own
        // part and keeps the other.
        long long n = read_number(value) & 0x3f;
        if (n > NUM_PPM_INPUTS)
            n = NUM_PPM_INPUTS;  // the trainer input has at most 8 channels
        m->num_ppmin = (u8)((m->num_ppmin & 0xc0) | n);
        return 1;
    }
    if (strcasecmp(name, "mode") == 0) {
        int mode = find_word(value, PPM_MODE_VAL, (int)NUM_ELEMS(PPM_MODE_VAL));
        if (mode >= 0)
            m->num_ppmin = (u8)((m->num_ppmin & 0x3f) | (mode << 6));
        return 1;
    }
    if (assign_int(m, _secppm, (int)NUM_ELEMS(_secppm), section, name, value))
        return 1;
    if (starts_with(name, "map") && name[3]) {
        long long k = read_number(name + 3);
        if (k < 1 || k > NUM_PPM_INPUTS)
            return unknown_section(section);
        u8 src = get_source(section, value);
        // What a map entry means depends on the mode, so "mode" has to be read before the "map"
        // keys; write_ppmin prints them in that order. In this mode an entry is an output channel
        // counted from 0, and anything that is not an output channel is stored as -1, not mapped.
        if ((m->num_ppmin >> 6) == PPM_IN_TRAIN1) {
            unsigned n = src & SOURCE_NUMBER_MASK;
            if (n >= SOURCE_FIRST_CHANNEL && n < SOURCE_FIRST_VIRTUAL)
                m->ppm_map[k - 1] = (s8)(n - SOURCE_FIRST_CHANNEL);
            else
                m->ppm_map[k - 1] = -1;
        } else {
            // In the other modes the entry is a plain source number. The inversion is dropped,
            // since the signed byte uses negative values for "not mapped".
            m->ppm_map[k - 1] = (s8)(src & SOURCE_NUMBER_MASK);
        }
        return 1;
    }
    return unknown_section(section);
}

static int handle_voice(struct Model *m, const char *section, const char *name, const char *value)
{
    long long music = read_number(value);
    // The ID is checked first, since it is used as an index into voice_map, and an entry with
    // duration 0 counts as not present. The voice table must therefore be loaded before a model
    // that uses it.
    if (music < CUSTOM_ALARM_ID || music >= MAX_VOICEMAP_ENTRIES || !voice_map[music].duration) {
        tfp_printf("%s: Music %s not found in voice.ini or below ID %d\n", section, value,
                   CUSTOM_ALARM_ID);
        return 0;
    }
    char str[NAME_BUF];
    // The key is searched among switches, timers, telemetry alarms and channels in turn, and the
    // first match gets the music. write_voice builds its keys the same way, so a changed name
    // pattern must be changed in both.
    for (unsigned i = SOURCE_FIRST_SWITCH; i <= SOURCE_LAST_SWITCH; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i), name) == 0) {
            m->voice.switches[i - SOURCE_FIRST_SWITCH].music = (u16)music;
            return 1;
        }
    }
    for (int i = 0; i < NUM_TIMERS; i++) {
        tfp_snprintf(str, sizeof(str), "timer%d", i + 1);
        if (strcasecmp(str, name) == 0) {
            m->voice.timer[i].music = (u16)music;
            return 1;
        }
    }
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        tfp_snprintf(str, sizeof(str), "telemalarm%d", i + 1);
        if (strcasecmp(str, name) == 0) {
            m->voice.telemetry[i].music = (u16)music;
            return 1;
        }
    }
    for (unsigned i = 0; i < NUM_MIXER_DESTS; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i + SOURCE_FIRST_CHANNEL), name) == 0) {
            m->voice.mixer[i].music = (u16)music;
            return 1;
        }
    }
    tfp_printf("%s: unknown source name '%s'\n", section, name);
    return 0;
}

// Passes each line to the handler of its section and returns that handler's verdict to the INI
// reader. A result of 0 marks an error line without ending the read, as only -1 does that.
static int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    struct Model *m = (struct Model *)user;
    CLOCK_ResetWatchdog();
    // Leaving the mixer sections closes the open mixer, so a later mixer section without "src"
    // cannot change it by accident.
    if (!starts_with(section, SECTION_MIXER))
        cur_mixer = NULL;
    if (section[0] == '\0')
        return handle_global(m, name, value);
    if (strcasecmp(section, SECTION_RADIO) == 0)
        return handle_radio(m, name, value);
    if (strcasecmp(section, SECTION_PROTO_OPTS) == 0)
        return handle_proto_opts(m, name, value);
    // Numbered sections are matched by prefix and the rest by full name. No prefix used here is
    // the beginning of another section's name, so the order of these tests does not matter; a new
    // section name has to keep that true.
    if (starts_with(section, SECTION_MIXER))
        return handle_mixer(m, section, name, value);
    if (starts_with(section, SECTION_CHANNEL))
        return handle_channel(m, section, name, value);
    if (starts_with(section, SECTION_VIRTUAL))
        return handle_virtchan(m, section, name, value);
    if (starts_with(section, SECTION_TRIM))
        return handle_trim(m, section, name, value);
    if (strcasecmp(section, SECTION_SWASH) == 0)
        return handle_swash(m, section, name, value);
    if (starts_with(section, SECTION_TIMER))
        return handle_timer(m, section, name, value);
    if (starts_with(section, SECTION_TELEMALARM))
        return handle_telemalarm(m, section, name, value);
    if (starts_with(section, SECTION_SAFETY))
        return handle_safety(m, section, name, value);
    if (starts_with(section, SECTION_GUI_PREFIX))
        return layout_ini_handler(user, section, name, value);
    if (strcasecmp(section, SECTION_PPMIN) == 0)
        return handle_ppmin(m, section, name, value);
    if (strcasecmp(section, SECTION_VOICE) == 0)
        return handle_voice(m, section, name, value);
    return unknown_section(section);
}

// cur_mixer points into Model, so it is cleared before the parse and again after it, and no
// pointer to a slot outlives the read. The result is that of the INI reader: 0, the first bad
// line, or -1 when the file cannot be opened.
static int parse_model_file(const char *file)
{
    cur_mixer = NULL;
    int res = CONFIG_IniParse(file, ini_handler, &Model);
    cur_mixer = NULL;
    return res;
}

// Replaces the loaded model completely and returns 1 even when the file is missing or has bad
// lines. The order matters: defaults, file, layout, then the corrections and services that need
// the finished settings, and last the CRC.
u8 CONFIG_ReadModel(u8 model_num)
{
    char file[MODEL_FILE_NAME_LEN];
    Transmitter.current_model = model_num;
    crc32 = 0;
    clear_model(1);
    auto_map = 0;
    get_model_file(file, model_num);
    // A failure is only reported. Loading goes on with the defaults and the lines that were
    // accepted, so there is a complete model afterwards in any case.
    if (parse_model_file(file) != 0)
        tfp_printf("Failed to parse Model file: %s\n", file);
    // The first slot is filled first, so an unused one means that the model has no elements at
    // all. ReadLayout clears the whole page configuration, so quick pages come from the default
    // layout as well.
    if (!ELEM_USED(&Model.pagecfg2.elem[0]))
        CONFIG_ReadLayout("layout/default.ini");
    // Without a power amplifier the power read from the file is replaced. This happens before the
    // CRC is taken, so the replacement does not count as an edit.
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(NULL, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // Only after the file has been read can an empty name mean that none was given. Model 3 is
    // then called "Model3".
    if (Model.name[0] == '\0')
        tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        PPMin_Start();
    else
        PPMin_Stop();
    AUDIO_Init();
    STDMIXER_Preset();
    // Taken after every load step (default name, standard-mode presets), so
    // an unedited model never counts as changed.
    crc32 = Crc(&Model, sizeof(Model));
    return 1;
}

// Lays a template over the loaded model: the mixer part goes back to its defaults, everything else
// keeps its value unless the file sets it. crc32 is not renewed, so the changes are seen by
// CONFIG_IsModelChanged and get saved.
u8 CONFIG_ReadTemplate(const char *filename)
{
    char file[SAFEFILE_PATH_LEN];
    tfp_snprintf(file, sizeof(file), "template/%s", filename);
    clear_model(0);
    auto_map = 0;
    // One error line is enough for the result 0, and the steps below are then skipped. The mixer
    // part has been cleared by now and holds what could be read from the file.
    if (parse_model_file(file) != 0) {
        tfp_printf("Failed to parse Model file: %s\n", file);
        return 0;
    }
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return 1;
}

// Loads the defaults file into the current model slot. The protocol is shut down first, while
// Model still describes the one that is running.
void CONFIG_ResetModel(void)
{
    u8 model_num = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    // CONFIG_ReadModel(0) made 0 the current model. Without putting the number back, the next save
    // would go to "models/default.ini".
    Transmitter.current_model = model_num;
    // Overwrites the name taken from the defaults file, so the slot is labelled with its own
    // number.
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    // The reset replaces what the model's file holds: it must be saved.
    crc32 = Crc(&Model, sizeof(Model)) ^ 1;
}

// Compares all bytes of the record, including unused ones. Code that fills parts of Model has to
// clear them fully, or a setting that reads the same would count as a change.
u8 CONFIG_IsModelChanged(void)
{
    return Crc(&Model, sizeof(Model)) != crc32;
}

// The value from the last load or save, not of Model as it is now.
u32 CONFIG_ModelCrc(void)
{
    return crc32;
}

// Drops what earlier loads left in this file's variables and leaves Model alone. With the stored
// CRC at 0 the model counts as changed until it is loaded or saved again.
void CONFIG_ResetModelState(void)
{
    crc32 = 0;
    auto_map = 0;
    cur_mixer = NULL;
}

// ---- Model file writer -----------------------------------------------------

static void write_int(FILE *fh, const void *rec, const struct struct_map *map, int count)
{
    // Prints the table keys whose fields differ from their defaults. The section header has to be
    // written before, as the lines belong to whatever section was opened last.
    char str[NAME_BUF];
    for (int i = 0; i < count; i++) {
        if (map[i].def == NO_DEFAULT)
            continue;
        s32 v = get_int(rec, &map[i]);
        if (v == map[i].def)
            continue;
        if (map[i].kind == KIND_SRC)
            tfp_fprintf(fh, "%s=%s\n", map[i].str, INPUT_SourceNameReal(str, (unsigned)v));
        else if (map[i].kind == KIND_BUT)
            tfp_fprintf(fh, "%s=%s\n", map[i].str, INPUT_ButtonName((unsigned)v));
        else
            tfp_fprintf(fh, "%s=%d\n", map[i].str, (int)v);
    }
}

// Each mixer gets a header of its own, and "src" must be the first key after it: the reader opens
// the mixer there and ignores keys that come earlier.
static void write_mixer(FILE *fh, const struct Mixer *mix)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_MIXER);
    tfp_fprintf(fh, "%s=%s\n", "src", INPUT_SourceNameReal(str, mix->src));
    tfp_fprintf(fh, "%s=%s\n", "dest", INPUT_SourceNameReal(str, mix->dest + SOURCE_FIRST_CHANNEL));
    write_int(fh, mix, _secmixer, (int)NUM_ELEMS(_secmixer));
    // Only the exception is written, because reset_mixer_slot switches the trim on for every mixer
    // that is read.
    if (!MIXER_TRIM_APPLIED(mix))
        tfp_fprintf(fh, "%s=%d\n", "usetrim", 0);
    unsigned mux = MIXER_MUX(mix);
    if (mux != MUX_REPLACE && mux < MUX_LAST)
        tfp_fprintf(fh, "%s=%s\n", "muxtype", MUX_VAL[mux]);
    struct Curve curve = mix->curve;
    unsigned ctype = CURVE_TYPE(&curve);
    // A mixer without a curve writes none of the curve keys, and a type beyond the name table is
    // treated the same way.
    if (ctype != CURVE_NONE && ctype <= CURVE_MAX) {
        tfp_fprintf(fh, "%s=%s\n", "curvetype", CURVE_VAL[ctype]);
        unsigned n = CURVE_NumPoints(&curve);
        if (n > MAX_CURVE_POINTS)
            n = MAX_CURVE_POINTS;
        if (n > 0) {
            tfp_fprintf(fh, "%s=", "points");
            // No blanks between the numbers: the list parser stops at the first character that is
            // not a digit, '-' or ','.
            for (unsigned i = 0; i < n; i++)
                tfp_fprintf(fh, i ? ",%d" : "%d", curve.points[i]);
            tfp_fprintf(fh, "\n");
        }
        if (CURVE_SMOOTHED(&curve))
            tfp_fprintf(fh, "%s=%d\n", "smooth", 1);
    }
}

// Writes the mixers of destination `dest`; returns how many.
static int write_mixers(FILE *fh, unsigned dest)
{
    int count = 0;
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        const struct Mixer *mix = &Model.mixers[i];
        // The used slots lie together from slot 0, so the first empty one ends the list. A mixer
        // behind a gap would not be written, so code that removes a mixer has to close the gap.
        if (mix->src == 0)
            break;
        // The slots are walked once per destination, so the file groups mixers by channel. After a
        // save and a load the slots are in that order too; mixers of the same channel keep their
        // relative order.
        if (mix->dest != dest)
            continue;
        write_mixer(fh, mix);
        count++;
    }
    return count;
}

// A number beyond the table is written as "none", so the file never contains a word the reader
// does not know.
static const char *template_word(u8 t)
{
    return t < NUM_ELEMS(TEMPLATE_VAL) ? TEMPLATE_VAL[t] : TEMPLATE_VAL[0];
}

static void write_channels(FILE *fh)
{
    struct Limit default_limit;
    // Cleared first because the records are compared with memcmp below, which also looks at bytes
    // between the fields that MIXER_SetDefaultLimit may not set.
    memset(&default_limit, 0, sizeof(default_limit));
    MIXER_SetDefaultLimit(&default_limit);
    for (unsigned ch = 0; ch < NUM_OUTPUT_CHANNELS; ch++) {
        const struct Limit *limit = &Model.limits[ch];
        // A channel with default limits and no template gets no section of its own, but its mixers
        // still have to be written.
        if (memcmp(limit, &default_limit, sizeof(default_limit)) == 0 &&
            Model.templates[ch] == MIXERTEMPLATE_NONE) {
            if (write_mixers(fh, ch))
                tfp_fprintf(fh, "\n");
            continue;
        }
        tfp_fprintf(fh, "[%s%d]\n", SECTION_CHANNEL, ch + 1);
        if (limit->flags & CH_REVERSE)
            tfp_fprintf(fh, "%s=%d\n", "reverse", 1);
        write_int(fh, limit, _seclimit, (int)NUM_ELEMS(_seclimit));
        if (limit->flags & CH_FAILSAFE_EN)
            tfp_fprintf(fh, "%s=%d\n", "failsafe", limit->failsafe);
        // Compared with the real default limit, not with 0, and printed with the minus sign that
        // handle_channel expects.
        if (limit->min != default_limit.min)
            tfp_fprintf(fh, "%s=%d\n", "min", -(int)limit->min);
        if (Model.templates[ch] != MIXERTEMPLATE_NONE)
            tfp_fprintf(fh, "%s=%s\n", "template", template_word(Model.templates[ch]));
        write_mixers(fh, ch);
        tfp_fprintf(fh, "\n");
    }
    for (unsigned v = 0; v < NUM_VIRTUAL_CHANNELS; v++) {
        unsigned dest = NUM_OUTPUT_CHANNELS + v;
        // One byte longer than the field, so a name that fills it to the end is still terminated
        // when printed.
        char name[sizeof(Model.virtname[0]) + 1];
        memcpy(name, Model.virtname[v], sizeof(Model.virtname[0]));
        name[sizeof(Model.virtname[0])] = '\0';
        if (name[0] || Model.templates[dest] != MIXERTEMPLATE_NONE) {
            tfp_fprintf(fh, "[%s%d]\n", SECTION_VIRTUAL, v + 1);
            if (name[0])
                tfp_fprintf(fh, "%s=%s\n", "name", name);
            if (Model.templates[dest] != MIXERTEMPLATE_NONE)
                tfp_fprintf(fh, "%s=%s\n", "template", template_word(Model.templates[dest]));
        }
        // Independent of the section above: a virtual channel without name and template can still
        // have mixers.
        if (write_mixers(fh, dest))
            tfp_fprintf(fh, "\n");
    }
}

static void write_ppmin(FILE *fh)
{
    char str[NAME_BUF];
    unsigned mode = Model.num_ppmin >> 6;
    // With the trainer input off the section is left out as a whole, so count, switch and map are
    // not kept in the file.
    if (mode == PPM_IN_OFF)
        return;
    tfp_fprintf(fh, "[%s]\n", SECTION_PPMIN);
    // Written before the map entries, because handle_ppmin needs the mode to know how to store
    // them.
    tfp_fprintf(fh, "%s=%s\n", "mode", PPM_MODE_VAL[mode]);
    tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_ppmin & 0x3f);
    if (mode != PPM_IN_SOURCE)
        tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameReal(str, Model.train_sw));
    write_int(fh, &Model, _secppm, (int)NUM_ELEMS(_secppm));
    if (mode != PPM_IN_SOURCE) {
        for (unsigned i = 0; i < NUM_PPM_INPUTS; i++) {
            s8 v = Model.ppm_map[i];
            if (v == -1)
                continue;
            unsigned src;
            // Reverses the numbering of handle_ppmin: here entry 0 is the first output channel.
            // Entries outside the outputs are skipped, as they have no name to be read back by.
            if (mode == PPM_IN_TRAIN1) {
                if (v < 0 || v >= NUM_OUTPUT_CHANNELS)
                    continue;
                src = (unsigned)v + SOURCE_FIRST_CHANNEL;
            } else {
                if (v < 0)
                    continue;
                src = (unsigned)v;
            }
            tfp_fprintf(fh, "%s%d=%s\n", "map", i + 1, INPUT_SourceNameReal(str, src));
        }
    }
    tfp_fprintf(fh, "\n");
}

static void write_trims(FILE *fh)
{
    char str[NAME_BUF];
    for (unsigned i = 0; i < NUM_TRIM_SLOTS; i++) {
        const struct Trim *t = &Model.trims[i];
        // Source 0 marks an unused trim. Its number is still counted, so "trim3" is read back into
        // the same slot even if trims 1 and 2 are unused.
        if (t->src == 0)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", SECTION_TRIM, i + 1);
        // Sources 1 to NUM_STICK_INPUTS are the sticks and are written by their physical names,
        // which find_source knows from its second search. The '!' is added by hand because the
        // name table has only the plain names.
        unsigned n = t->src & SOURCE_NUMBER_MASK;
        if (n >= 1 && n <= NUM_STICK_INPUTS)
            tfp_fprintf(fh, "%s=%s%s\n", "src", (t->src & SOURCE_INVERTED) ? "!" : "",
                        tx_stick_names[n - 1]);
        else
            tfp_fprintf(fh, "%s=%s\n", "src", INPUT_SourceNameReal(str, t->src));
        write_int(fh, t, _sectrim, (int)NUM_ELEMS(_sectrim));
        if (t->sw)
            tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameAbbrevSwitchReal(str, t->sw));
        // The three values are written together or not at all. Leaving out one of them would move
        // the others to the wrong place when the list is read.
        if (t->value[0] || t->value[1] || t->value[2])
            tfp_fprintf(fh, "%s=%d,%d,%d\n", "value", t->value[0], t->value[1], t->value[2]);
        tfp_fprintf(fh, "\n");
    }
}

static void write_swash(FILE *fh)
{
    // Without a swash type neither the inversions nor the mix values are written, even if they
    // differ from their defaults.
    if (Model.swash_type == SWASH_TYPE_NONE)
        return;
    tfp_fprintf(fh, "[%s]\n", SECTION_SWASH);
    tfp_fprintf(fh, "%s=%s\n", "type",
                Model.swash_type < SWASH_TYPE_LAST ? SWASH_VAL[Model.swash_type] : SWASH_VAL[0]);
    if (Model.swash_invert & 1)
        tfp_fprintf(fh, "%s=1\n", "ele_inv");
    if (Model.swash_invert & 2)
        tfp_fprintf(fh, "%s=1\n", "ail_inv");
    if (Model.swash_invert & 4)
        tfp_fprintf(fh, "%s=1\n", "col_inv");
    write_int(fh, &Model, _secswash, (int)NUM_ELEMS(_secswash));
    tfp_fprintf(fh, "\n");
}

static void write_timers(FILE *fh)
{
    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        const struct Timer *t = &Model.timer[i];
        // A stopwatch without a source is what an untouched timer looks like. A reset source alone
        // does not cause the section to be written.
        if (t->src == 0 && t->type == TIMER_STOPWATCH)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", SECTION_TIMER, i + 1);
        if (t->type != TIMER_STOPWATCH && t->type < TIMER_LAST)
            tfp_fprintf(fh, "%s=%s\n", "type", TIMER_VAL[t->type]);
        write_int(fh, t, _sectimer, (int)NUM_ELEMS(_sectimer));
        // The start time belongs to the two countdown types and the stored value to the permanent
        // timer. For other types these fields are not written, whatever they hold.
        if ((t->type == TIMER_COUNTDOWN || t->type == TIMER_COUNTDOWN_PROP) && t->timer)
            tfp_fprintf(fh, "%s=%d\n", "time", t->timer);
        if (t->type == TIMER_PERMANENT && t->val)
            tfp_fprintf(fh, "%s=%d\n", "val", (int)t->val);
        tfp_fprintf(fh, "\n");
    }
}

static void write_telemalarms(FILE *fh)
{
    char str[NAME_BUF];
    for (unsigned i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        if (Model.telem_alarm[i] == 0)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", SECTION_TELEMALARM, i + 1);
        tfp_fprintf(fh, "%s=%s\n", "source", TELEMETRY_ShortName(str, Model.telem_alarm[i]));
        if (Model.telem_flags & (1 << i))
            tfp_fprintf(fh, "%s=%d\n", "above", 1);
        // Value and threshold are written even when 0, so an alarm's section shows all the numbers
        // it works with.
        tfp_fprintf(fh, "%s=%d\n", "value", (int)Model.telem_alarm_val[i]);
        tfp_fprintf(fh, "%s=%d\n", "threshold", Model.telem_alarm_th[i]);
        tfp_fprintf(fh, "\n");
    }
}

static void write_safety(FILE *fh)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_SAFETY);
    for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        u8 s = Model.safety[i];
        // 0 is "none" and needs no line. A number beyond the name table is skipped as well, so
        // SAFETY_VAL is not read past its end.
        if (s == 0 || s >= NUM_ELEMS(SAFETY_VAL))
            continue;
        // Slot 0 is written as "Auto" and not as the name of source 0, which handle_safety would
        // refuse. The reader compares the key ignoring case.
        tfp_fprintf(fh, "%s=%s\n", i == 0 ? "Auto" : INPUT_SourceNameReal(str, i), SAFETY_VAL[s]);
    }
    tfp_fprintf(fh, "\n");
}

static void write_layout(FILE *fh)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_GUI);
    for (unsigned i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        // Elements are filled from the first slot on, so the first unused one ends the list.
        if (!ELEM_USED(e))
            break;
        unsigned type = ELEM_TYPE(e);
        int x = (int)ELEM_X(e), y = (int)ELEM_Y(e);
        if (type >= ELEM_LAST)
            continue;
        const char *name = ELEM_NAME[type];
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            tfp_fprintf(fh, "%s=%d,%d,%s\n", name, x, y, box_source_name(str, e->src));
            break;
        case ELEM_TOGGLE: {
            // A switch with two positions has no third state, so a number left from another switch
            // is written as 0. The field itself cannot be dropped, because the reader insists on
            // five numbers.
            int third = INPUT_NumSwitchPos(e->src & SOURCE_NUMBER_MASK) == 2 ? 0 : e->extra[2];
            tfp_fprintf(fh, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e->extra[0], e->extra[1], third,
                        INPUT_SourceNameAbbrevSwitchReal(str, e->src));
            break;
        }
        case ELEM_BAR:
            // A bar stores its channel counted from 1; adding NUM_INPUTS gives the source number
            // back, so 3 is printed as source NUM_INPUTS + 3.
            tfp_fprintf(fh, "%s=%d,%d,%s\n", name, x, y,
                        INPUT_SourceNameReal(str, (unsigned)e->src + NUM_INPUTS));
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            tfp_fprintf(fh, "%s=%d,%d,%d\n", name, x, y, e->src);
            break;
        default:
            tfp_fprintf(fh, "%s=%d,%d\n", name, x, y);
            break;
        }
    }
    for (unsigned i = 0; i < NUM_QUICK_PAGE_SLOTS; i++) {
        u8 page = Model.pagecfg2.quickpage[i];
        if (page == 0)
            continue;
        // The page number is checked against the table before its name is fetched. Pages without a
        // name are not written, since the reader could not find them again.
        const char *pn = page < PAGE_GetNumPages() ? PAGE_GetName(page) : NULL;
        if (pn && pn[0])
            tfp_fprintf(fh, "%s%d=%s\n", "quickpage", i + 1, pn);
    }
    tfp_fprintf(fh, "\n");
}

static void write_voice(FILE *fh)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_VOICE);
    for (unsigned i = 0; i < NUM_SWITCH_POSITIONS; i++) {
        // Music 0 means that nothing is assigned. The array counts from 0, so the first switch
        // source is added to get the name.
        if (Model.voice.switches[i].music)
            tfp_fprintf(fh, "%s=%d\n", INPUT_SourceNameReal(str, i + SOURCE_FIRST_SWITCH),
                        Model.voice.switches[i].music);
    }
    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        if (Model.voice.timer[i].music)
            tfp_fprintf(fh, "timer%d=%d\n", i + 1, Model.voice.timer[i].music);
    }
    for (unsigned i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        if (Model.voice.telemetry[i].music)
            tfp_fprintf(fh, "telemalarm%d=%d\n", i + 1, Model.voice.telemetry[i].music);
    }
    for (unsigned i = 0; i < NUM_MIXER_DESTS; i++) {
        if (Model.voice.mixer[i].music)
            tfp_fprintf(fh, "%s=%d\n", INPUT_SourceNameReal(str, i + SOURCE_FIRST_CHANNEL),
                        Model.voice.mixer[i].music);
    }
}

// Global keys come first because they must stand before any header, and "radio" precedes
// "protocol_opts" because the reader needs the protocol to understand the options. Other sections
// follow in a fixed order.
static void write_model(FILE *fh)
{
    char name[sizeof(Model.name) + 1];
    memcpy(name, Model.name, sizeof(Model.name));
    name[sizeof(Model.name)] = '\0';
    tfp_fprintf(fh, "%s=%s\n", "name", name);
    if (Model.permanent_timer)
        tfp_fprintf(fh, "%s=%d\n", "permanent_timer", (int)Model.permanent_timer);
    tfp_fprintf(fh, "%s=%s\n", "mixermode", STDMIXER_ModeName(Model.mixer_mode));
    if (Model.icon[0]) {
        char icon[sizeof(Model.icon) + 1];
        memcpy(icon, Model.icon, sizeof(Model.icon));
        icon[sizeof(Model.icon)] = '\0';
        // Takes off the nine characters of "modelico/". The reader puts the directory in front
        // again and refuses a value that contains a '/', so the full path must not be written.
        const char *file = strncmp(icon, "modelico/", 9) == 0 ? icon + 9 : icon;
        tfp_fprintf(fh, "%s=%s\n", "icon", file);
    }
    if (Model.type != MODELTYPE_HELI && Model.type < MODELTYPE_LAST)
        tfp_fprintf(fh, "%s=%s\n", "type", MODEL_TYPE_VAL[Model.type]);

    tfp_fprintf(fh, "[%s]\n", SECTION_RADIO);
    // A protocol number beyond the table is written as the first name in it, which keeps the line
    // readable for handle_radio.
    tfp_fprintf(fh, "%s=%s\n", "protocol",
                Model.protocol < PROTOCOL_COUNT ? ProtocolNames[Model.protocol] : ProtocolNames[0]);
    if (Model.num_channels)
        tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_channels);
    if (Model.fixed_id)
        tfp_fprintf(fh, "%s=%d\n", "fixed_id", (int)Model.fixed_id);
    // Written in every case, with 150mW standing in for a number beyond the name table.
    tfp_fprintf(fh, "%s=%s\n", "tx_power",
                RADIO_TX_POWER_VAL[Model.tx_power < TXPOWER_LAST ? (unsigned)Model.tx_power : (unsigned)TXPOWER_150mW]);
    tfp_fprintf(fh, "\n");

    ProtoOptions opts = PROTOCOL_OptionTable(Model.protocol);
    struct ProtoOption opt;
    // Option 0 is tried before the header is printed, so a protocol whose table is empty gets no
    // empty section.
    if (opts && PROTOCOL_OptionParse(opts, 0, &opt)) {
        tfp_fprintf(fh, "[%s]\n", SECTION_PROTO_OPTS);
        for (int idx = 0; idx < NUM_PROTOCOL_OPTIONS && PROTOCOL_OptionParse(opts, idx, &opt);
             idx++) {
            s16 v = Model.proto_opts[idx];
            if (opt.is_range) {
                tfp_fprintf(fh, "%s=%d\n", opt.name, v);
            } else {
                // A stored index beyond the list would name no value.
                if (v < 0 || v >= opt.count)
                    v = 0;
                tfp_fprintf(fh, "%s=%s\n", opt.name, opt.values[v]);
            }
        }
        tfp_fprintf(fh, "\n");
    }
    write_channels(fh);
    write_ppmin(fh);
    write_trims(fh);
    write_swash(fh);
    write_timers(fh);
    write_telemalarms(fh);
    write_safety(fh);
    write_layout(fh);
    write_voice(fh);
}

// Writes the model under any number, not only the current one, and does not touch crc32. Saving
// through here alone leaves the model marked as changed; CONFIG_SaveModelIfNeeded does both.
u8 CONFIG_WriteModel(u8 model_num)
{
    char file[MODEL_FILE_NAME_LEN];
    struct SafeFile sf;
    get_model_file(file, model_num);
    CLOCK_ResetWatchdog();
    FILE *fh = SAFEFILE_Open(&sf, file);
    if (!fh) {
        tfp_printf("Couldn't open file: %s\n", file);
        return 0;
    }
    CONFIG_EnableLanguage(0);
    write_model(fh);
    CONFIG_EnableLanguage(1);
    // The save counts only once the commit has succeeded, so its result decides the return value
    // and not the writing before it.
    if (!SAFEFILE_Commit(&sf)) {
        tfp_printf("Couldn't write file: %s\n", file);
        return 0;
    }
    return 1;
}

// Returns 1 when nothing had to be written as well as after a successful save, so 0 means that
// changes are still unsaved.
u8 CONFIG_SaveModelIfNeeded(void)
{
    // Taken before the write and remembered after it, so the stored CRC describes the model as it
    // was when the save began.
    u32 crc = Crc(&Model, sizeof(Model));
    if (crc == crc32)
        return 1;
    // The CRC is taken only after the file is safely written, so a failed
    // save is retried at the next opportunity.
    if (!CONFIG_WriteModel(Transmitter.current_model))
        return 0;
    crc32 = crc;
    return 1;
}
