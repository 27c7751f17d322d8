// Names and values of the model file that the reader and the writer share:
// name comparison, number and list parsing, source and button lookup, the
// record-field assignment of the key tables, model file and icon names.
#include <strings.h>

#include "buttons.h"
#include "config/ini.h"
#include "config/model_file.h"
#include "inputs.h"

const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST] = {
    "100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW"};

using namespace modelfile;

// Two characters match when they are equal, when one is above '`' and the
// other is 0x20 below it (so a lower-case letter matches its upper-case
// form), or when one is ' ' and the other '_'.
static int map_char_equal(unsigned c1, unsigned c2)
{
    return c1 == c2 || (c1 > '`' && c2 == c1 - 0x20) || (c2 > '`' && c1 == c2 - 0x20) ||
           (c1 == ' ' && c2 == '_') || (c1 == '_' && c2 == ' ');
}

int mapstrcasecmp(const char *s1, const char *s2)
{
    for (;; s1++, s2++) {
        unsigned c1 = (unsigned char)*s1, c2 = (unsigned char)*s2;
        if (!map_char_equal(c1, c2))
            return c1 < c2 ? -1 : 1;
        if (c1 == '\0')
            return 0;
    }
}


namespace modelfile {

// atoi for any input (no overflow): the caller cuts the result to its field.
long long read_number(const char *value)
{
    return strtoll(value, NULL, 10);
}

// Index of `value` in `names` (compared ignoring case), or -1.
int find_word(const char *value, const char *const *names, int count)
{
    for (int i = 0; i < count; i++) {
        if (strcasecmp(value, names[i]) == 0)
            return i;
    }
    return -1;
}

// Number after a section prefix; anything below 1 counts as 0 (no such
// section), so it is never used as an index.
int section_number(const char *section, size_t prefix_len)
{
    long long n = read_number(section + prefix_len);
    if (n < 1)
        return 0;
    if (n > 1000)
        return 1000;
    return (int)n;
}

int starts_with(const char *str, const char *prefix)
{
    return strncasecmp(str, prefix, strlen(prefix)) == 0;
}

// Bounded copy that keeps at most `max_chars` characters.
void copy_name(char *dst, size_t dst_size, const char *src, size_t max_chars)
{
    size_t n = strlen(src);
    if (n > max_chars)
        n = max_chars;
    if (n > dst_size - 1)
        n = dst_size - 1;
    memcpy(dst, src, n);
    memset(dst + n, 0, dst_size - n);
}

}  // namespace modelfile

void get_model_file(char *file, u8 model_num)
{
    if (model_num == 0)
        tfp_snprintf(file, MODEL_FILE_NAME_LEN, "models/default.ini");
    else
        tfp_snprintf(file, MODEL_FILE_NAME_LEN, "models/model%d.ini", model_num);
}

const char *CONFIG_GetIcon(enum ModelType type)
{
    switch (type) {
    case MODELTYPE_PLANE: return "modelico/plane.bmp";
    case MODELTYPE_MULTI: return "modelico/multi.bmp";
    default: return "modelico/heli.bmp";
    }
}

const char *CONFIG_GetCurrentIcon(void)
{
    if (Model.icon[0]) {
        if (fexists(Model.icon))
            return Model.icon;
        return "media/noicon.bmp";
    }
    return CONFIG_GetIcon((enum ModelType)Model.type);
}

void CONFIG_ParseIconName(char *name, const char *value)
{
    static const char prefix[] = "modelico/";
    memset(name, 0, sizeof(Model.icon));
    // The name becomes a path: it may not leave the icon directory.
    if (strchr(value, '/') || strchr(value, '\\') || strstr(value, "..")) {
        tfp_printf("Invalid icon name: %s\n", value);
        return;
    }
    size_t plen = sizeof(prefix) - 1;
    memcpy(name, prefix, plen);
    copy_name(name + plen, sizeof(Model.icon) - plen, value, sizeof(Model.icon) - plen - 1);
}

enum ModelType CONFIG_ParseModelType(const char *value)
{
    int t = find_word(value, MODEL_TYPE_VAL, MODELTYPE_LAST);
    if (t >= 0)
        return (enum ModelType)t;
    tfp_printf("Unknown model type: %s\n", value);
    return MODELTYPE_HELI;
}


namespace modelfile {


// Source number of `value` without any message: the full names of
// sources 0..44, then the physical stick names, then the other handsets'
// switch names. -1 when nothing matches. A leading '!' inverts.
int find_source(const char *value)
{
    char str[NAME_BUF];
    unsigned inv = 0;
    if (value[0] == '!') {
        inv = SOURCE_INVERTED;
        value++;
    }
    for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i), value) == 0)
            return (int)(i | inv);
    }
    for (unsigned i = 0; i < NUM_STICK_INPUTS; i++) {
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

u8 get_source(const char *section, const char *key, const char *value)
{
    int src = find_source(value);
    if (src >= 0)
        return (src & SOURCE_NUMBER_MASK) ? (u8)src : 0;  // "!None" is none
    CONFIG_IniProblem(section, key, "unknown source '%s', None is used", value);
    return 0;
}

u8 get_button(const char *section, const char *key, const char *value)
{
    for (unsigned i = 0; i < BUT_LAST; i++) {
        if (strcasecmp(INPUT_ButtonName(i), value) == 0)
            return (u8)i;
    }
    CONFIG_IniProblem(section, key, "unknown button '%s', None is used", value);
    return 0;
}

int is_number(const char *value)
{
    const char *p = value;
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '0' || *p > '9')
        return 0;
    while (*p >= '0' && *p <= '9')
        p++;
    return *p == '\0';
}

long long number_value(const char *section, const char *key, const char *value)
{
    long long v = read_number(value);
    if (!is_number(value))
        CONFIG_IniProblem(section, key, "'%s' is not a number, %ld is used", value, (long)v);
    return v;
}

long long number_in(const char *section, const char *key, const char *value, long long min,
                    long long max)
{
    long long v = number_value(section, key, value);
    if (v < min || v > max) {
        long long held = v < min ? min : max;
        CONFIG_IniProblem(section, key, "%ld is outside %ld..%ld, %ld is used", (long)v, (long)min,
                          (long)max, (long)held);
        v = held;
    }
    return v;
}

int read_flag(const char *section, const char *key, const char *value)
{
    long long v = number_value(section, key, value);
    if (is_number(value) && v != 0 && v != 1)
        CONFIG_IniProblem(section, key, "%ld is no 0 or 1, 1 is used", (long)v);
    return v != 0;
}

// Range of a number field of kind `kind`. A u32 field also takes the signed
// form it is sometimes written in.
static void kind_range(int kind, long long *min, long long *max)
{
    switch (kind) {
    case KIND_U8: *min = 0; *max = 0xff; break;
    case KIND_S8: *min = -128; *max = 127; break;
    case KIND_U16: *min = 0; *max = 0xffff; break;
    case KIND_S16: *min = -32768; *max = 32767; break;
    case KIND_U32: *min = -2147483648LL; *max = 0xffffffffLL; break;
    default: *min = -2147483648LL; *max = 2147483647LL; break;
    }
}

long long fit_number(int kind, const char *section, const char *key, long long v)
{
    long long min, max;
    kind_range(kind, &min, &max);
    long long cut;
    switch (kind) {
    case KIND_U8: cut = (u8)v; break;
    case KIND_S8: cut = (s8)v; break;
    case KIND_U16: cut = (u16)v; break;
    case KIND_S16: cut = (s16)v; break;
    case KIND_U32: cut = (u32)v; break;
    default: cut = (s32)v; break;
    }
    if (v < min || v > max)
        CONFIG_IniProblem(section, key, "%ld does not fit %ld..%ld, stored as %ld", (long)v, (long)min,
                          (long)max, (long)cut);
    return cut;
}

void store_number(void *field, int kind, const char *section, const char *key, const char *value)
{
    long long v = fit_number(kind, section, key, number_value(section, key, value));
    u8 *p = (u8 *)field;
    switch (kind) {
    case KIND_U8: { u8 x = (u8)v; memcpy(p, &x, 1); break; }
    case KIND_S8: { s8 x = (s8)v; memcpy(p, &x, 1); break; }
    case KIND_U16: { u16 x = (u16)v; memcpy(p, &x, 2); break; }
    case KIND_S16: { s16 x = (s16)v; memcpy(p, &x, 2); break; }
    case KIND_U32: { u32 x = (u32)v; memcpy(p, &x, 4); break; }
    default: { s32 x = (s32)v; memcpy(p, &x, 4); break; }
    }
}

int check_int_list(const char *section, const char *key, const char *value, int max_count,
                   long long min, long long max)
{
    char field[INI_MAX_LINE];
    int count = 0;
    const char *p = value;
    for (;;) {
        const char *end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n >= sizeof(field))
            n = sizeof(field) - 1;
        memcpy(field, p, n);
        field[n] = '\0';
        count++;
        if (count > max_count) {
            CONFIG_IniProblem(section, key, "more than %d values, the rest is not kept", max_count);
            return max_count;
        }
        if (!is_number(field)) {
            CONFIG_IniProblem(section, key, "'%s' is not a number, the list ends there", field);
            return count - 1;
        }
        long long v = read_number(field);
        if (v < min || v > max)
            CONFIG_IniProblem(section, key, "%ld is outside %ld..%ld, %ld is used", (long)v,
                              (long)min, (long)max, (long)(v < min ? min : max));
        if (!end)
            return count;
        p = end + 1;
    }
}

// First source 0..44 whose abbreviated name is `value`; -1 if none.
int find_abbrev_source(const char *value)
{
    char str[NAME_BUF];
    for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(str, i), value) == 0)
            return (int)i;
    }
    return -1;
}

// Comma-separated decimal numbers. Digits accumulate, a '-' anywhere in a
// field makes it negative; a field is stored at ',' or at the end of the
// text; the walk stops once *max_count fields are stored, at the end of the
// text, or at any other character, which is returned as the remaining text.
// On return *max_count is the number of fields stored.
const char *parse_partial_int_list(const char *ptr, void *vals, int *max_count,
                                   enum ListType type)
{
    int max = *max_count;
    int idx = 0;
    long value = 0;
    int sign = 1;
    *max_count = 0;
    if (max <= 0)
        return ptr;
    for (;; ptr++) {
        char c = *ptr;
        if (c >= '0' && c <= '9') {
            if (value < 1000000)
                value = value * 10 + (c - '0');
        } else if (c == '-') {
            sign = -1;
        } else if (c == ',' || c == '\0') {
            long v = sign * value;
            switch (type) {
            case LIST_S8:
                ((s8 *)vals)[idx] = (s8)(v > 127 ? 127 : v < -127 ? -127 : v);
                break;
            case LIST_S8_FULL:
                ((s8 *)vals)[idx] = (s8)(v > 127 ? 127 : v < -128 ? -128 : v);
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
            if (c == '\0')
                break;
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

int parse_int_list(const char *ptr, void *vals, int max_count, enum ListType type)
{
    parse_partial_int_list(ptr, vals, &max_count, type);
    return max_count;
}

// Assigns `value` to the table key `name` of record `rec`: 1 if the key is
// in the table.
int assign_int(void *rec, const struct struct_map *map, int count, const char *section,
                      const char *name, const char *value)
{
    for (int i = 0; i < count; i++) {
        if (strcasecmp(name, map[i].str) != 0)
            continue;
        u8 *p = (u8 *)rec + map[i].offset;
        switch (map[i].kind) {
        case KIND_SRC: *p = get_source(section, name, value); return 1;
        case KIND_BUT: *p = get_button(section, name, value); return 1;
        default: store_number(p, map[i].kind, section, name, value); return 1;
        }
    }
    return 0;
}

s32 get_int(const void *rec, const struct struct_map *m)
{
    const u8 *p = (const u8 *)rec + m->offset;
    switch (m->kind) {
    case KIND_S8: { s8 x; memcpy(&x, p, 1); return x; }
    case KIND_U16: { u16 x; memcpy(&x, p, 2); return x; }
    case KIND_S16: { s16 x; memcpy(&x, p, 2); return x; }
    case KIND_U32: { u32 x; memcpy(&x, p, 4); return (s32)x; }
    case KIND_S32: { s32 x; memcpy(&x, p, 4); return x; }
    default: return *p;
    }
}

}  // namespace modelfile
