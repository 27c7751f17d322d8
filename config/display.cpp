// The display theme file "media/config.ini": text styles, colours and
// screen metrics, read once at start-up into `Display`.
#include "display.h"

#include <stddef.h>
#include <strings.h>

#include "ini.h"
#include "screen/128x64x1/lcd.h"

// Turns the text of an INI file into the fields of the global `Display`. CONFIG_ReadDisplay first
// resets `Display` to its defaults, then hands ini_handler to the parser, which passes it section,
// key and value as strings. ini_handler picks the target from the section name: text styles go to
// handle_label, most other sections go through assign_int, which looks the key up in that
// section's table and writes the converted value at the stored offset. Fields no key mentions keep
// their defaults, and when a key is repeated the later value generally wins.
struct display_settings Display;

// Key tables: a key name and its field, as the byte offset from the
// section's base (low 13 bits) and the kind of value (bits 13..15).
enum MapKind {
    // A kind has three bits in the packed offset, so 7 is the largest value that fits.
    TYPE_U8 = 0,      // decimal number
    TYPE_S16 = 1,     // decimal number
    TYPE_COLOR = 2,   // RRGGBB
    TYPE_S32 = 3,     // decimal number
    TYPE_FONT = 6,    // font name
};
struct struct_map {
    const char *str;
    u16 offset;
};
// Packs both parts into 16 bits: a TYPE_COLOR field at offset 10 gives 10 | 0x4000 = 0x400a, which
// assign_int splits again into 0x400a & 0x1fff = 10 and 0x400a >> 13 = 2. An offset of 8192 or
// more would spill into the kind bits.
#define MAP(kind, rec, field) ((u16)(offsetof(rec, field) | ((kind) << 13)))
#define OFFSET_MASK 0x1fff

// The position of a name is its index in Display.font, so the order here decides which style a
// section fills. There must be NUM_LABELS names, as ini_handler compares against each entry and a
// missing one would be null.
static const char *const label_names[NUM_LABELS] = {
    "default", "modelname", "title", "bigbox", "smallbox", "battery", "batt_alarm", "tiny",
    "list", "label", "narrow", "small", "bigboxneg", "smallboxneg", "dialogtitle", "dialogbody",
    "normalbox", "normalboxneg", "section", "textsel", "button", "menu", "listbox",
};

// Offsets count from struct disp_metrics, so the base passed with this table must be
// &Display.metrics. The kind must also match the field's size, since assign_int copies that many
// bytes without knowing the field's type.
static const struct struct_map metrics_map[] = {
    {"header_height", MAP(TYPE_U8, struct disp_metrics, header_height)},
    {"header_widget_height", MAP(TYPE_U8, struct disp_metrics, header_widget_height)},
    {"line_height", MAP(TYPE_U8, struct disp_metrics, line_height)},
    {"line_space", MAP(TYPE_U8, struct disp_metrics, line_space)},
};

// These fields sit directly in display_settings, so the base for this table is `Display` itself.
static const struct struct_map select_map[] = {
    {"width", MAP(TYPE_U8, struct display_settings, select_width)},
    {"color", MAP(TYPE_COLOR, struct display_settings, select_color)},
};

static const struct struct_map keyboard_map[] = {
    {"font", MAP(TYPE_FONT, struct disp_keyboard, font)},
    {"bg_key1", MAP(TYPE_COLOR, struct disp_keyboard, bg_key1)},
    {"fg_key1", MAP(TYPE_COLOR, struct disp_keyboard, fg_key1)},
    {"bg_key2", MAP(TYPE_COLOR, struct disp_keyboard, bg_key2)},
    {"fg_key2", MAP(TYPE_COLOR, struct disp_keyboard, fg_key2)},
    {"bg_key3", MAP(TYPE_COLOR, struct disp_keyboard, bg_key3)},
    {"fg_key3", MAP(TYPE_COLOR, struct disp_keyboard, fg_key3)},
    {"bg_color", MAP(TYPE_COLOR, struct disp_keyboard, fill_color)},
};

static const struct struct_map listbox_map[] = {
    {"font", MAP(TYPE_FONT, struct disp_listbox, font)},
    {"bg_color", MAP(TYPE_COLOR, struct disp_listbox, bg_color)},
    {"fg_color", MAP(TYPE_COLOR, struct disp_listbox, fg_color)},
    {"bg_select", MAP(TYPE_COLOR, struct disp_listbox, bg_select)},
    {"fg_select", MAP(TYPE_COLOR, struct disp_listbox, fg_select)},
};

static const struct struct_map scrollbar_map[] = {
    {"bg_color", MAP(TYPE_COLOR, struct disp_scrollbar, bg_color)},
    {"fg_color", MAP(TYPE_COLOR, struct disp_scrollbar, fg_color)},
};

static const struct struct_map xygraph_map[] = {
    {"bg_color", MAP(TYPE_COLOR, struct disp_xygraph, bg_color)},
    {"fg_color", MAP(TYPE_COLOR, struct disp_xygraph, fg_color)},
    {"axis_color", MAP(TYPE_COLOR, struct disp_xygraph, axis_color)},
    {"grid_color", MAP(TYPE_COLOR, struct disp_xygraph, grid_color)},
    {"point_color", MAP(TYPE_COLOR, struct disp_xygraph, point_color)},
    {"outline_color", MAP(TYPE_COLOR, struct disp_xygraph, outline_color)},
};

// Serves both the bargraph and the trim section. The plain "fg_color" key is absent because
// ini_handler spreads it over the three foreground fields.
static const struct struct_map bargraph_map[] = {
    {"bg_color", MAP(TYPE_COLOR, struct disp_bargraph, bg_color)},
    {"fg_color_pos", MAP(TYPE_COLOR, struct disp_bargraph, fg_color_pos)},
    {"fg_color_neg", MAP(TYPE_COLOR, struct disp_bargraph, fg_color_neg)},
    {"fg_color_zero", MAP(TYPE_COLOR, struct disp_bargraph, fg_color_zero)},
    {"outline_color", MAP(TYPE_COLOR, struct disp_bargraph, outline_color)},
};

void DISPLAY_SetDefaults(void)
{
    // Also clears the flags, so a flag stays off until a key turns it on.
    memset(&Display, 0, sizeof(Display));
    Display.font[FONT_DEFAULT].font = 7;
    Display.font[FONT_DEFAULT].font_color = 0xffff;
}

u16 get_color(const char *value)
{
    // Parsing stops at the first character that is not a hex digit, and text without any digits
    // gives 0, black.
    u32 color = (u32)strtoul(value, NULL, 16);
    // Keeps the top 5, 6 and 5 bits of red, green and blue: ff8040 becomes 31, 32 and 8, packed as
    // 0xfc08.
    return (u16)((((color >> 19) & 0x1f) << 11) | (((color >> 10) & 0x3f) << 5) | ((color >> 3) & 0x1f));
}

// An unknown key, box type or alignment leaves the style as it was, without a message.
static void handle_label(struct LabelDesc *label, const char *name, const char *value)
{
    if (strcasecmp(name, "font") == 0) {
        label->font = FONT_GetFromString(value);
    } else if (strcasecmp(name, "font_color") == 0) {
        label->font_color = get_color(value);
    } else if (strcasecmp(name, "bg_color") == 0) {
        label->fill_color = get_color(value);
    } else if (strcasecmp(name, "outline_color") == 0) {
        label->outline_color = get_color(value);
    } else if (strcasecmp(name, "box_type") == 0) {
        static const struct { const char *name; enum LabelType style; } box_types[] = {
            {"none", LABEL_NO_BOX}, {"center", LABEL_CENTER}, {"fill", LABEL_FILL},
            {"left", LABEL_LEFT}, {"right", LABEL_RIGHT}, {"outline", LABEL_BOX},
            {"underline", LABEL_UNDERLINE}, {"squarebox", LABEL_SQUAREBOX},
            {"inverted", LABEL_INVERTED},
        };
        for (unsigned i = 0; i < NUM_ELEMS(box_types); i++) {
            if (strcasecmp(value, box_types[i].name) != 0)
                continue;
            label->style = box_types[i].style;
            // A box type naming a side also aligns the text, unless the
            // style already has an alignment.
            if (label->align == 0) {
                // Only reached while align is 0, so a non-zero alignment set by an earlier key
                // survives the box type.
                if (label->style == LABEL_LEFT)
                    label->align = ALIGN_LEFT;
                else if (label->style == LABEL_RIGHT)
                    label->align = ALIGN_RIGHT;
                else if (label->style == LABEL_CENTER)
                    label->align = ALIGN_CENTER;
            }
            break;
        }
    } else if (strcasecmp(name, "align") == 0) {
        // Unlike the box type, this replaces an alignment that is already set, so an "align" key
        // after "box_type" wins.
        if (strcasecmp(value, "center") == 0)
            label->align = ALIGN_CENTER;
        else if (strcasecmp(value, "left") == 0)
            label->align = ALIGN_LEFT;
        else if (strcasecmp(value, "right") == 0)
            label->align = ALIGN_RIGHT;
    }
}

// Stores `value` into the field of `base` that `name` maps to; 1 when the
// key is in the table.
static int assign_int(void *base, const struct struct_map *map, int map_size, const char *name, const char *value)
{
    for (int i = 0; i < map_size; i++) {
        if (strcasecmp(name, map[i].str) != 0)
            continue;
        u8 *field = (u8 *)base + (map[i].offset & OFFSET_MASK);
        switch (map[i].offset >> 13) {
        case TYPE_U8: {
            // The cast keeps the low 8 bits, so 300 is stored as 44; text without digits gives 0.
            u8 v = (u8)strtol(value, NULL, 10);
            memcpy(field, &v, sizeof(v));
            break;
        }
        case TYPE_S16: {
            s16 v = (s16)strtol(value, NULL, 10);
            memcpy(field, &v, sizeof(v));
            break;
        }
        case TYPE_COLOR: {
            u16 v = get_color(value);
            memcpy(field, &v, sizeof(v));
            break;
        }
        case TYPE_S32: {
            s32 v = (s32)strtol(value, NULL, 10);
            memcpy(field, &v, sizeof(v));
            break;
        }
        case TYPE_FONT: {
            u8 v = FONT_GetFromString(value);
            memcpy(field, &v, sizeof(v));
            break;
        }
        default:
            return 0;
        }
        return 1;
    }
    return 0;
}

// Takes `name` and `value` from the calling function, and `map` must be a real array for NUM_ELEMS
// to count its entries.
#define ASSIGN(base, map) assign_int(base, map, NUM_ELEMS(map), name, value)

static int prefix(const char *section, const char *word)
{
    // Ignores case and whatever follows the word, so "general2" matches "general"; a section
    // shorter than the word does not match.
    return strncasecmp(section, word, strlen(word)) == 0;
}

static void set_flag(u8 flag, const char *value)
{
    // Any non-zero number sets the flag; words such as "yes" convert to 0 and clear it.
    if (strtol(value, NULL, 10))
        Display.flags |= flag;
    else
        Display.flags &= (u8)~flag;
}

static int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    // Text styles: "font" + one separator character + the style name.
    if (prefix(section, "font") && strlen(section) >= 6) {
        for (int i = 0; i < NUM_LABELS; i++) {
            // Skips "font" and the separator: "font-title" is compared as "title". The length test
            // above ensures at least one character is left.
            if (strcasecmp(section + 5, label_names[i]) == 0) {
                handle_label(&Display.font[i], name, value);
                return 1;
            }
        }
        tfp_printf("Couldn't parse font: %s\n", section);
        // The only path that returns 0 to the parser; unknown keys elsewhere return 1.
        return 0;
    }
    if (prefix(section, "general")) {
        if (strcasecmp(name, "bat_icon") == 0) {
            set_flag(SHOW_BAT_ICON, value);
            return 1;
        }
        // Accepted without storing anything, which keeps the key from reaching the message at the
        // end.
        if (strcasecmp(name, "header_time") == 0)
            return 1;
        if (ASSIGN(&Display.metrics, metrics_map))
            return 1;
    }
    // A key missing from the table makes the condition false, so control falls through to the
    // final message.
    if (prefix(section, "select") && ASSIGN(&Display, select_map))
        return 1;
    if (prefix(section, "keyboard") && ASSIGN(&Display.keyboard, keyboard_map))
        return 1;
    if (prefix(section, "listbox") && ASSIGN(&Display.listbox, listbox_map))
        return 1;
    if (prefix(section, "scrollbar") && ASSIGN(&Display.scrollbar, scrollbar_map))
        return 1;
    if (strcasecmp(section, "xygraph") == 0 && ASSIGN(&Display.xygraph, xygraph_map))
        return 1;
    int is_bar = strcasecmp(section, "bargraph") == 0;
    if (is_bar || strcasecmp(section, "trim") == 0) {
        // Both sections fill the same kind of record, so one branch serves them, differing only in
        // target and transparency flag.
        struct disp_bargraph *graph = is_bar ? &Display.bargraph : &Display.trim;
        if (strcasecmp(name, "transparent") == 0) {
            set_flag(is_bar ? BAR_TRANSPARENT : TRIM_TRANSPARENT, value);
        } else if (strcasecmp(name, "fg_color") == 0) {
            u16 color = get_color(value);
            // A later "fg_color_pos", "fg_color_neg" or "fg_color_zero" can still change one of
            // the three; an earlier one is overwritten here.
            graph->fg_color_pos = color;
            graph->fg_color_neg = color;
            graph->fg_color_zero = color;
        } else {
            ASSIGN(graph, bargraph_map);   // other keys are ignored
        }
        return 1;
    }
    tfp_printf("Could not handle [%s] %s=%s\n", section, name, value);
    return 1;
}

u8 CONFIG_ReadDisplay(void)
{
    // Must precede the parse, which only overwrites the fields it finds keys for; it also drops
    // values left by an earlier call.
    DISPLAY_SetDefaults();
    return (u8)CONFIG_IniParse("media/config.ini", ini_handler, NULL);
}
