// The telemetry monitor. Constant layout tables give, per telemetry family
// and sub-page, the title-bar captions and the list entries (index numbers,
// captions, value names and value texts) with their places. Every event
// tick the values on screen are compared with the record shown last:
// a changed value is redrawn, a value that is not fresh is shown inverted,
// and one in alarm flashes inverted every fourth tick.
#include "pages/128x64x1/telemtest_page.h"

#include "config/display.h"

#define mp (PAGE_Memory<telemtest_page>())
#define gui (&PAGE_Objects<telemtest_obj>())

// The message position is used when there is no telemetry to show; FLASH_TICKS is the flash period
// in event ticks.
enum { MSG_X = 20, MSG_Y = 10, FLASH_TICKS = 4 };

// Outlives the page, so coming back shows the sub-page left last. telemetry_off means that only
// the message is on screen, and the event handler then does nothing.
static enum TeleMetryMonitorType current_page = telemetry_basic;
static unsigned tick_count;

// ---- Layout tables ----------------------------------------------------------------

#define ROW(kind, row) ((u8)((kind) | (row)))

// Each entry gives kind and row, x, width and source. What the source means depends on the kind: a
// caption code, a number to print or a telemetry value number. An entry with source 0 ends the
// table.
static constexpr telem_layout devo_header_basic[] = {
    {TYPE_HEADER, 8, 35, TEMP_LABEL},
    {TYPE_HEADER, 48, 35, VOLT_LABEL},
    {TYPE_HEADER, 87, 35, RPM_LABEL},
    {TYPE_HEADER, 117, 10, ARROW_LABEL},
    {0, 0, 0, 0},
};

// The kind sits in the high four bits and the list row in the low four, so a table can address
// rows 0 to 15. An entry's position in the table is also the number of its label in gui->box.
static constexpr telem_layout devo_layout_basic[] = {
    {ROW(TYPE_INDEX, 0), 0, 8, 1},
    {ROW(TYPE_VALUE, 0), 8, 35, TELEM_DEVO_TEMP1},
    {ROW(TYPE_VALUE, 0), 48, 35, TELEM_DEVO_VOLT1},
    {ROW(TYPE_VALUE, 0), 87, 35, TELEM_DEVO_RPM1},
    {ROW(TYPE_INDEX, 1), 0, 8, 2},
    {ROW(TYPE_VALUE, 1), 8, 35, TELEM_DEVO_TEMP2},
    {ROW(TYPE_VALUE, 1), 48, 35, TELEM_DEVO_VOLT2},
    {ROW(TYPE_VALUE, 1), 87, 35, TELEM_DEVO_RPM2},
    {ROW(TYPE_INDEX, 2), 0, 8, 3},
    {ROW(TYPE_VALUE, 2), 8, 35, TELEM_DEVO_TEMP3},
    {ROW(TYPE_VALUE, 2), 48, 35, TELEM_DEVO_VOLT3},
    {ROW(TYPE_INDEX, 3), 0, 8, 4},
    {ROW(TYPE_VALUE, 3), 8, 35, TELEM_DEVO_TEMP4},
    {0, 0, 0, 0},
};

// No column captions here: the DSM list carries a caption in front of each value, and the title
// takes the free space on the left.
static constexpr telem_layout dsm_header_basic[] = {
    {TYPE_HEADER, 90, 35, DSM_LABEL},
    {TYPE_HEADER, 117, 10, ARROW_LABEL},
    {0, 0, 0, 0},
};

// TYPE_HEADER entries inside a list are plain captions drawn by header_cb, the same callback as in
// the title bar.
static constexpr telem_layout dsm_layout_basic[] = {
    {ROW(TYPE_HEADER, 0), 0, 8, A_LABEL},
    {ROW(TYPE_VALUE, 0), 7, 35, TELEM_DSM_FLOG_FADESA},
    {ROW(TYPE_HEADER, 0), 43, 8, B_LABEL},
    {ROW(TYPE_VALUE, 0), 50, 35, TELEM_DSM_FLOG_FADESB},
    {ROW(TYPE_HEADER, 0), 86, 8, F_LABEL},
    {ROW(TYPE_VALUE, 0), 93, 35, TELEM_DSM_FLOG_FRAMELOSS},
    {ROW(TYPE_HEADER, 1), 0, 8, L_LABEL},
    {ROW(TYPE_VALUE, 1), 7, 35, TELEM_DSM_FLOG_FADESL},
    {ROW(TYPE_HEADER, 1), 43, 8, R_LABEL},
    {ROW(TYPE_VALUE, 1), 50, 35, TELEM_DSM_FLOG_FADESR},
    {ROW(TYPE_HEADER, 1), 86, 8, H_LABEL},
    {ROW(TYPE_VALUE, 1), 93, 35, TELEM_DSM_FLOG_HOLDS},
    {ROW(TYPE_HEADER, 2), 0, 25, TEMP_LABEL},
    {ROW(TYPE_VALUE, 2), 25, 35, TELEM_DSM_FLOG_TEMP1},
    {ROW(TYPE_HEADER, 2), 61, 25, RXV_LABEL},
    {ROW(TYPE_VALUE, 2), 86, 35, TELEM_DSM_FLOG_VOLT1},
    {ROW(TYPE_HEADER, 3), 0, 25, BAT_LABEL},
    {ROW(TYPE_VALUE, 3), 25, 35, TELEM_DSM_FLOG_VOLT2},
    {ROW(TYPE_HEADER, 3), 61, 25, RPM_LABEL},
    {ROW(TYPE_VALUE, 3), 86, 35, TELEM_DSM_FLOG_RPM1},
    {0, 0, 0, 0},
};

static constexpr telem_layout frsky_header_basic[] = {
    {TYPE_HEADER, 8, 35, MISC_LABEL},
    {TYPE_HEADER, 48, 35, BAT_LABEL},
    {TYPE_HEADER, 87, 35, SIGNAL_LABEL},
    {TYPE_HEADER, 117, 10, ARROW_LABEL},
    {0, 0, 0, 0},
};

static constexpr telem_layout frsky_layout_basic[] = {
    {ROW(TYPE_INDEX, 0), 0, 8, 1},
    {ROW(TYPE_VALUE, 0), 8, 35, TELEM_FRSKY_RSSI},
    {ROW(TYPE_VALUE, 0), 48, 35, TELEM_FRSKY_VOLT1},
    {ROW(TYPE_VALUE, 0), 86, 35, TELEM_FRSKY_LQI},
    {ROW(TYPE_INDEX, 1), 0, 8, 2},
    {ROW(TYPE_VALUE, 1), 48, 35, TELEM_FRSKY_VOLT2},
    {ROW(TYPE_VALUE, 1), 86, 35, TELEM_FRSKY_LRSSI},
    {0, 0, 0, 0},
};

static constexpr telem_layout header_gps[] = {
    {TYPE_HEADER, 90, 35, GPS_LABEL},
    {TYPE_HEADER, 117, 10, ARROW_LABEL},
    {0, 0, 0, 0},
};

// Each list row is four text lines high and holds two values: name, value, name, value. The kinds
// choose the line: LABEL the first, VALUE2 the second, LABEL3 the third, VALUE4 the fourth. The
// last row is half filled, with the time only.
static constexpr telem_layout layout_gps[] = {
    {ROW(TYPE_LABEL, 0), 0, 0, TELEM_GPS_LAT},
    {ROW(TYPE_VALUE2, 0), 0, 121, TELEM_GPS_LAT},
    {ROW(TYPE_LABEL3, 0), 0, 0, TELEM_GPS_LONG},
    {ROW(TYPE_VALUE4, 0), 0, 121, TELEM_GPS_LONG},
    {ROW(TYPE_LABEL, 1), 0, 0, TELEM_GPS_ALT},
    {ROW(TYPE_VALUE2, 1), 0, 121, TELEM_GPS_ALT},
    {ROW(TYPE_LABEL3, 1), 0, 0, TELEM_GPS_SPEED},
    {ROW(TYPE_VALUE4, 1), 0, 121, TELEM_GPS_SPEED},
    {ROW(TYPE_LABEL, 2), 0, 0, TELEM_GPS_TIME},
    {ROW(TYPE_VALUE2, 2), 0, 121, TELEM_GPS_TIME},
    {0, 0, 0, 0},
};

// Title bar, list, number of list rows, and row height in text lines. The basic sub-page must come
// first and GPS second, as PAGE_TelemtestLayout picks them by position.
static constexpr telem_layout2 devo_page[] = {
    {devo_header_basic, devo_layout_basic, 4, 1},
    {header_gps, layout_gps, 3, 4},
};
static constexpr telem_layout2 dsm_page[] = {
    {dsm_header_basic, dsm_layout_basic, 4, 1},
    {header_gps, layout_gps, 3, 4},
};
static constexpr telem_layout2 frsky_page[] = {
    {frsky_header_basic, frsky_layout_basic, 2, 1},
    {header_gps, layout_gps, 3, 4},
};

// Every table fits the object set and ends with its terminator.
template <size_t N> constexpr bool table_fits(const telem_layout (&t)[N])
{
    // N - 1 leaves out the terminator. The loops over a list stop at source 0 or at
    // TELEM_LAYOUT_MAX, so a shorter table without its terminator would be read past its end.
    return N - 1 <= TELEM_LAYOUT_MAX && t[N - 1].source == 0;
}
static_assert(table_fits(devo_layout_basic) && table_fits(dsm_layout_basic) &&
              table_fits(frsky_layout_basic) && table_fits(layout_gps));
// Title-bar labels are limited by SCROLLABLE_MAX_ROWS, the bound of the loop in build_subpage. The
// DSM and GPS title bars have two entries each, fewer than the two tables tested here.
static_assert(sizeof(devo_header_basic) / sizeof(telem_layout) - 1 <= SCROLLABLE_MAX_ROWS &&
              sizeof(frsky_header_basic) / sizeof(telem_layout) - 1 <= SCROLLABLE_MAX_ROWS);

const struct telem_layout2 *PAGE_TelemtestLayout(int family, int subpage)
{
    // Whatever is not GPS, telemetry_off included, gives the basic sub-page, and a family other
    // than Devo or DSM gets the FrSky tables, so the result is never null.
    int sub = subpage == telemetry_gps ? 1 : 0;
    if (family == TELEM_DEVO)
        return &devo_page[sub];
    if (family == TELEM_DSM)
        return &dsm_page[sub];
    return &frsky_page[sub];
}

static const struct telem_layout2 *current_layout(void)
{
    return PAGE_TelemtestLayout(TELEMETRY_Type(), current_page);
}

enum TeleMetryMonitorType PAGE_TelemtestSubPage(void)
{
    return current_page;
}

// ---- Texts --------------------------------------------------------------------------

static const char *caption(u8 code)
{
    // The caption code is the index, so a new caption must be placed to match its code. Codes past
    // the end give an empty text.
    static const char *const captions[] = {
        "", "Temp", "Volt", "RPM", "GPS", "A", "B", "L", "R", "F", "H", "RxV", "Bat", "DSM",
        "Signl", "Misc",
    };
    // The arrow points towards the other sub-page, so its text depends on the page shown and
    // cannot come from the table.
    if (code == ARROW_LABEL)
        return current_page == telemetry_gps ? "<-" : "->";
    return code < sizeof(captions) / sizeof(captions[0]) ? captions[code] : "";
}

// Labels carry a pointer to their table entry as callback data. The tables are static, so the
// pointer stays valid as long as any label uses it.
static const telem_layout *entry_of(const void *data) { return (const telem_layout *)data; }

static const char *header_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return caption(entry_of(data)->source);
}

static const char *index_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // For an index entry the source is the printed number itself, not a value number.
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", (int)entry_of(data)->source);
    return tempstring;
}

static const char *label_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The name needs its own buffer, because formatting from tempstring into tempstring would
    // overlap.
    char name[32];
    TELEMETRY_ShortName(name, entry_of(data)->source);
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s:", name);
    return tempstring;
}

static const char *value_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return TELEMETRY_GetValueStr(tempstring, entry_of(data)->source);
}

// Relies on the order of the kinds: the value kinds must have the highest codes, with index,
// header and label kinds below TYPE_VALUE.
static int is_value(u8 row_type) { return (row_type & 0xf0) >= TYPE_VALUE; }

// ---- Build ------------------------------------------------------------------------

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)relrow;
    (void)data;
    const struct telem_layout *t = current_layout()->layout;
    const u16 lh = Display.metrics.line_height;
    // Goes through the whole table for each list row and picks the entries that belong to it. The
    // label is box[i] and not a slot by screen row, so that PAGE_TelemtestEvent can pair entry i
    // with its label.
    for (int i = 0; i < TELEM_LAYOUT_MAX && t[i].source; i++) {
        if ((t[i].row_type & 0x0f) != absrow)
            continue;
        const struct LabelDesc *desc = &DEFAULT_FONT;
        const char *(*text)(guiObject_t *, const void *) = header_cb;
        // Text line within the list row. In a GPS row at y 10 with a line height of 8, the four
        // lines start at 10, 18, 26 and 34.
        int line = 0;
        switch (t[i].row_type & 0xf0) {
        case TYPE_INDEX: desc = &TINY_FONT; text = index_cb; break;
        case TYPE_HEADER: break;
        case TYPE_LABEL: text = label_cb; break;
        case TYPE_LABEL3: text = label_cb; line = 2; break;
        case TYPE_VALUE: desc = &mp.font; text = value_cb; break;
        case TYPE_VALUE2: desc = &mp.font; text = value_cb; line = 1; break;
        case TYPE_VALUE4: desc = &mp.font; text = value_cb; line = 3; break;
        // This continues the loop, so an entry of unknown kind gets no label.
        default: continue;
        }
        GUI_CreateLabelBox(&gui->box[i], t[i].x, (u16)(y + line * lh), t[i].width, lh, desc, text,
                           NULL, &t[i]);
    }
    return 0;
}

static void copy_telemetry(void)
{
    // Keeps the record that the next event tick compares with.
    memcpy(&mp.telem, (const void *)&Telemetry, sizeof(mp.telem));
}

static void build_subpage(void)
{
    const struct telem_layout2 *page = current_layout();
    PAGE_RemoveAllObjects();
    // The Devo and FrSky basic pages have column captions from x 8 onwards, where the title would
    // be, so they get an empty title. DSM and GPS have their first caption at x 90.
    const int titled = current_page == telemetry_gps || TELEMETRY_Type() == TELEM_DSM;
    PAGE_ShowHeader(titled ? PAGE_GetName(PAGEID_TELEMMON) : "");
    // Set before the list is created, since row_cb hands the address of mp.font to the value
    // labels.
    mp.font = TINY_FONT;
    mp.font.style = LABEL_SQUAREBOX;
    const u8 hh = Display.metrics.header_height;
    for (int i = 0; i < SCROLLABLE_MAX_ROWS && page->header[i].source; i++) {
        const struct telem_layout *e = &page->header[i];
        GUI_CreateLabelBox(&gui->header[i], e->x, 0, e->width, hh,
                           e->source == ARROW_LABEL ? &NARROW_FONT : &DEFAULT_FONT, header_cb, NULL,
                           e);
    }
    // Row height in pixels: a GPS row takes four line spaces, a row of a basic page one.
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         (u8)(page->row_height * Display.metrics.line_space), page->num_items,
                         row_cb, NULL, NULL, NULL);
    // Starts the comparison from the moment of building; otherwise the first tick would compare
    // with a record left from before.
    copy_telemetry();
}

// The raw value of number `idx` in a telemetry record.
static s32 raw_value(const struct Telemetry *t, int idx)
{
    // GPS values have their own fields in the record and the others lie in value[]. A number
    // outside the array reads as 0 in both records, so it never counts as changed.
    switch (idx) {
    case TELEM_GPS_LAT: return t->gps.latitude;
    case TELEM_GPS_LONG: return t->gps.longitude;
    case TELEM_GPS_ALT: return t->gps.altitude;
    case TELEM_GPS_SPEED: return (s32)t->gps.velocity;
    case TELEM_GPS_TIME: return (s32)t->gps.time;
    case TELEM_GPS_SATCOUNT: return t->gps.satcount;
    case TELEM_GPS_HEADING: return t->gps.heading;
    default: return idx > 0 && idx < TELEM_NUM_VALUES ? t->value[idx] : 0;
    }
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    // Left and Right are used up here for press and release alike, even when there is no sub-page
    // on that side. While only the message is shown they go to the default handler.
    if (current_page != telemetry_off && (button & (BUTTON_BIT(BUT_LEFT) | BUTTON_BIT(BUT_RIGHT)))) {
        // Switching on release only gives one change per key press, however long the key is held.
        if (flags & BUTTON_RELEASE) {
            if ((button & BUTTON_BIT(BUT_RIGHT)) && current_page == telemetry_basic) {
                current_page = telemetry_gps;
                build_subpage();
            } else if ((button & BUTTON_BIT(BUT_LEFT)) && current_page == telemetry_gps) {
                current_page = telemetry_basic;
                build_subpage();
            }
        }
        return 1;
    }
    // The exact comparison lets only a plain press mute the alarm, not a press that carries
    // further flags. The key then still goes to the default handler, so muting does not replace
    // its usual action.
    if ((button & (BUTTON_BIT(BUT_ENTER) | BUTTON_BIT(BUT_EXIT))) && flags == BUTTON_PRESS)
        TELEMETRY_MuteAlarm();
    return default_button_action_cb(button, flags, data);
}

void PAGE_TelemtestInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    // On failure the check leaves its message in tempstring. It is copied to mp.msg because other
    // text callbacks reuse tempstring, while the label keeps showing the message.
    if (!PAGE_TelemStateCheck(tempstring, TEMPSTRINGLENGTH)) {
        current_page = telemetry_off;
        PAGE_RemoveAllObjects();
        strlcpy(mp.msg, tempstring, sizeof(mp.msg));
        GUI_CreateLabelBox(&gui->msg, MSG_X, MSG_Y, 0, 0, &DEFAULT_FONT, NULL, NULL, mp.msg);
        return;
    }
    // Telemetry is back after a visit that showed only the message. Otherwise the earlier sub-page
    // is kept.
    if (current_page == telemetry_off)
        current_page = telemetry_basic;
    build_subpage();
}

void PAGE_TelemtestEvent(void)
{
    if (current_page == telemetry_off)
        return;
    tick_count++;
    // True on ticks 4, 8, 12 and so on. When the unsigned counter wraps the rhythm holds, as its
    // range is a multiple of 4.
    const int flash = tick_count % FLASH_TICKS == 0;
    const struct telem_layout *t = current_layout()->layout;
    for (int i = 0; i < TELEM_LAYOUT_MAX && t[i].source; i++) {
        guiLabel_t *box = &gui->box[i];
        // Captions do not change here, and values scrolled out of view have no connected label to
        // update.
        if (!is_value(t[i].row_type) || !(box->header.flags & OBJF_CONNECTED))
            continue;
        const int idx = t[i].source;
        // A value that is not fresh is inverted on every tick, alarm or not. A fresh one in alarm
        // is inverted on one tick and normal on the next three, which makes it flash.
        if ((flash && TELEMETRY_HasAlarm(idx)) || !TELEMETRY_IsUpdated(idx)) {
            GUI_SetLabelDesc(box, &NORMALBOXNEG_FONT);
        } else {
            GUI_SetLabelDesc(box, &NORMALBOX_FONT);
            // The new description alone does not stand for a new number, so the text is redrawn
            // when the raw value differs from the previous tick.
            if (raw_value(&mp.telem, idx) != raw_value((const struct Telemetry *)&Telemetry, idx))
                GUI_Redraw(box);
        }
    }
    // Must follow the loop: copied earlier, both records would be equal and no change would be
    // seen.
    copy_telemetry();
}

void PAGE_TelemtestResetState(void)
{
    current_page = telemetry_basic;
    tick_count = 0;
}

// ---- Alarm screen -------------------------------------------------------------------

// Pages that edit a copy which only reaches the model when the pilot saves:
// leaving them would throw the work away.
static int holds_unsaved_work(int page)
{
    // A new page that edits a copy must be added here, or an alarm could close it and lose the
    // edits.
    switch (page) {
    case PAGEID_MIXTEMPL:
    case PAGEID_EDITCURVE:
    case PAGEID_REORDER:
    case PAGEID_TRIMEDIT:
    case PAGEID_CALIB:
        return 1;
    default:
        return 0;
    }
}

// Opens no page itself: it pops the current one, unless the page already deals with telemetry or
// must not be disturbed. In those cases the call does nothing and is not remembered for later.
void PAGE_ShowTelemetryAlarm(void)
{
    int page = PAGE_GetID();
    if (page == PAGEID_TELEMMON || page == PAGEID_TELEMCFG)
        return;
    // A dialog, the keyboard or a modal page keeps the screen as it is
    // (PAGE_Pop refuses those too), and an editor keeps its copy.
    if (PAGE_GetModal() || GUI_IsModal() || holds_unsaved_work(page))
        return;
    PAGE_Pop();
}
