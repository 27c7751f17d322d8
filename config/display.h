// The display theme: text styles, colours and screen metrics read from
// "media/config.ini" into the global record `Display`.
#pragma once

#include "common.h"

// How a text is framed (the look of a label box).
enum LabelType : u8 {
    LABEL_NO_BOX = 0,
    LABEL_CENTER = 1,
    LABEL_FILL = 2,
    LABEL_TRANSPARENT = 3,
    LABEL_LEFT = 4,
    LABEL_RIGHT = 5,
    LABEL_BOX = 6,
    LABEL_UNDERLINE = 7,
    LABEL_SQUAREBOX = 8,
    LABEL_BRACKET = 9,
    LABEL_INVERTED = 10,
};

// Horizontal placement of a text in its box; 0 = none chosen.
enum LabelAlign : u8 {
    ALIGN_CENTER = 1,
    ALIGN_LEFT = 2,
    ALIGN_RIGHT = 4,
};

// The look of any text.
struct LabelDesc {
    u8 font;                // font index (lcd.h), 0 = use the default style's
    enum LabelType style;
    enum LabelAlign align;
    u16 font_color;
    u16 fill_color;
    u16 outline_color;
};

// Text style indices into Display.font (the section names of the theme).
enum FontVal {
    FONT_DEFAULT = 0,       // "default"
    FONT_MODELNAME = 1,     // "modelname"
    FONT_TITLE = 2,         // "title"
    FONT_BIGBOX = 3,        // "bigbox"
    FONT_SMALLBOX = 4,      // "smallbox"
    FONT_BATTERY = 5,       // "battery"
    FONT_BATTALARM = 6,     // "batt_alarm"
    FONT_TINY = 7,          // "tiny"
    FONT_LIST = 8,          // "list"
    FONT_LABEL = 9,         // "label"
    FONT_NARROW = 10,       // "narrow"
    FONT_SMALL = 11,        // "small"
    FONT_BIGBOXNEG = 12,    // "bigboxneg"
    FONT_SMALLBOXNEG = 13,  // "smallboxneg"
    FONT_DIALOGTITLE = 14,  // "dialogtitle"
    FONT_DIALOGBODY = 15,   // "dialogbody"
    FONT_NORMALBOX = 16,    // "normalbox"
    FONT_NORMALBOXNEG = 17, // "normalboxneg"
    FONT_SECTION = 18,      // "section"
    FONT_TEXTSEL = 19,      // "textsel"
    FONT_BUTTON = 20,       // "button"
    FONT_MENU = 21,         // "menu"
    FONT_LISTBOX = 22,      // "listbox"
    NUM_LABELS = 23,
};

// Shorthands for the styles, as used by widgets and pages.
#define DEFAULT_FONT      (Display.font[FONT_DEFAULT])
#define MODELNAME_FONT    (Display.font[FONT_MODELNAME])
#define TITLE_FONT        (Display.font[FONT_TITLE])
#define BIGBOX_FONT       (Display.font[FONT_BIGBOX])
#define SMALLBOX_FONT     (Display.font[FONT_SMALLBOX])
#define BATTERY_FONT      (Display.font[FONT_BATTERY])
#define BATTALARM_FONT    (Display.font[FONT_BATTALARM])
#define TINY_FONT         (Display.font[FONT_TINY])
#define LIST_FONT         (Display.font[FONT_LIST])
#define LABEL_FONT        (Display.font[FONT_LABEL])
#define NARROW_FONT       (Display.font[FONT_NARROW])
#define SMALL_FONT        (Display.font[FONT_SMALL])
#define BIGBOXNEG_FONT    (Display.font[FONT_BIGBOXNEG])
#define SMALLBOXNEG_FONT  (Display.font[FONT_SMALLBOXNEG])
#define DIALOGTITLE_FONT  (Display.font[FONT_DIALOGTITLE])
#define DIALOGBODY_FONT   (Display.font[FONT_DIALOGBODY])
#define NORMALBOX_FONT    (Display.font[FONT_NORMALBOX])
#define NORMALBOXNEG_FONT (Display.font[FONT_NORMALBOXNEG])
#define SECTION_FONT      (Display.font[FONT_SECTION])
#define TEXTSEL_FONT      (Display.font[FONT_TEXTSEL])
#define BUTTON_FONT       (Display.font[FONT_BUTTON])
#define MENU_FONT         (Display.font[FONT_MENU])
#define LISTBOX_FONT      (Display.font[FONT_LISTBOX])

// Theme flags (Display.flags).
enum DispFlags {
    BAR_TRANSPARENT = 0x01,   // bar graphs clear their empty part
    TRIM_TRANSPARENT = 0x02,
    SHOW_TIME = 0x40,
    SHOW_BAT_ICON = 0x80,
};

// On-screen keyboard colours: 1 ordinary keys, 2 control keys, 3 DONE.
struct disp_keyboard {
    u16 fill_color;
    u16 fg_key1;
    u16 bg_key1;
    u16 fg_key2;
    u16 bg_key2;
    u16 fg_key3;
    u16 bg_key3;
    u8 font;
};

struct disp_listbox {
    u16 font;       // font index, stored in the first byte
    u16 bg_color;
    u16 fg_color;
    u16 bg_select;
    u16 fg_select;
    u16 bg_bar;
    u16 fg_bar;
};

struct disp_scrollbar {
    u16 bg_color;
    u16 fg_color;
};

// Screen metrics in pixels.
struct disp_metrics {
    u8 header_height;         // page title bar
    u8 header_widget_height;  // widgets inside the title bar
    u8 line_height;           // one text line
    u8 line_space;            // list row spacing
};

struct disp_bargraph {
    u16 bg_color;
    u16 fg_color_pos;
    u16 fg_color_neg;
    u16 fg_color_zero;
    u16 outline_color;
};

struct disp_xygraph {
    u16 bg_color;
    u16 fg_color;
    u16 grid_color;
    u16 axis_color;
    u16 point_color;
    u16 outline_color;
};

struct display_settings {
    struct LabelDesc font[NUM_LABELS];
    struct disp_keyboard keyboard;
    struct disp_listbox listbox;
    struct disp_scrollbar scrollbar;
    struct disp_metrics metrics;
    struct disp_bargraph bargraph;
    struct disp_xygraph xygraph;
    struct disp_bargraph trim;
    u16 select_color;
    u8 select_width;
    u8 flags;           // enum DispFlags bits
};

extern struct display_settings Display;

// Sets the defaults and reads "media/config.ini" into Display; returns the
// INI reader's result (0 on success).
u8 CONFIG_ReadDisplay(void);
// "RRGGBB" (hex, optional 0x) as RGB565.
u16 get_color(const char *value);
// The defaults before the file is read: everything 0, the default style
// with font index 7 and colour 0xffff.
void DISPLAY_SetDefaults(void);
