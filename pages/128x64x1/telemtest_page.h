// The telemetry monitor ("Telemetry monitor"): the values the receiver
// reports, laid out for the telemetry family of the model's protocol (DEVO,
// DSM or FrSky) on two sub-pages, basic values and GPS, switched with RIGHT
// and LEFT. A value that has stopped arriving is shown inverted, one in
// alarm flashes. ENT or EXIT mutes a sounding alarm.
#pragma once

#include "pages/128x64x1/pages.h"
#include "telemetry.h"

enum TeleMetryMonitorType {
    telemetry_basic = 0,
    telemetry_gps = 1,
    telemetry_off = 2,
};

// Kinds of layout entries (high nibble of row_type; the low nibble is the
// list row the entry belongs to).
enum {
    TYPE_INDEX = 0x10,   // the number `source`, style "tiny"
    TYPE_HEADER = 0x20,  // caption `source`, style "default"
    TYPE_LABEL = 0x30,   // short name of value `source` and ":"
    TYPE_LABEL3 = 0x40,  // the same, two lines lower
    TYPE_VALUE = 0x80,   // the text of value `source`
    TYPE_VALUE2 = 0x90,  // the same, one line lower
    TYPE_VALUE4 = 0xa0,  // the same, three lines lower
};

// Caption codes of TYPE_HEADER entries.
enum {
    TEMP_LABEL = 1, VOLT_LABEL, RPM_LABEL, GPS_LABEL, A_LABEL, B_LABEL,
    L_LABEL, R_LABEL, F_LABEL, H_LABEL, RXV_LABEL, BAT_LABEL,
    DSM_LABEL, SIGNAL_LABEL, MISC_LABEL,  // 15
    ARROW_LABEL = 255,  // "->" on the basic sub-page, "<-" on GPS
};

struct telem_layout {
    u8 row_type;  // kind | row
    u8 x;
    u8 width;     // 0: sized to the text
    u8 source;    // value number, caption code or index number; 0 ends a table
};

struct telem_layout2 {
    const struct telem_layout *header;  // title-bar entries
    const struct telem_layout *layout;  // list entries
    u8 num_items;                       // list rows
    u8 row_height;                      // in line_space units
};

enum { TELEM_LAYOUT_MAX = 31 };

// Working state: the telemetry record as last shown, and the style values
// are first drawn in.
struct telemtest_page {
    struct Telemetry telem;
    struct LabelDesc font;
    char msg[40];
};

struct telemtest_obj {
    guiLabel_t msg;
    guiLabel_t header[SCROLLABLE_MAX_ROWS];
    guiLabel_t box[TELEM_LAYOUT_MAX];  // one per list entry, by table position
    guiScrollable_t scrollable;
};

void PAGE_TelemtestInit(int page);
void PAGE_TelemtestEvent(void);
void PAGE_TelemtestResetState(void);
// The sub-page shown (kept across visits).
enum TeleMetryMonitorType PAGE_TelemtestSubPage(void);
// The table in use for a family (TELEM_DEVO, TELEM_DSM, others FrSky) and
// sub-page.
const struct telem_layout2 *PAGE_TelemtestLayout(int family, int subpage);

// A sounding alarm: unless a telemetry page is on screen, the pilot is
// taken back one page. Never while a dialog or the keyboard is open or the
// page is modal, and never from an editor holding unsaved work.
void PAGE_ShowTelemetryAlarm(void);
