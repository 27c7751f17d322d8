// The main page: the model name on the first line and the elements of the
// model's layout (value boxes, switch icons, channel bars, trim bars, the
// model icon, battery voltage, transmit power). Each element is redrawn
// only when the value it shows has changed.
#include "pages/128x64x1/main_page.h"
#include "pages/128x64x1/toggle_select.h"

#include "config/display.h"
#include "config/model.h"
#include "mixer.h"
#include "screen/128x64x1/lcd.h"
#include "telemetry.h"
#include "timer.h"

// Milliseconds between two battery readings; update_battery returns early until this much time has
// passed since the last one.
enum { BATTERY_SCAN_MSEC = 2000 };

// Box sources: 1..4 timers, 5..32 telemetry values, 33..54 channels.
enum {
    BOX_TIMER_FIRST = 1,
    BOX_TELEM_FIRST = 5,
    BOX_CHAN_FIRST = 33,
    // Derived from the number of mixer destinations, so the channel range grows with them: 22
    // destinations give 33 + 22 - 1 = 54.
    BOX_CHAN_LAST = BOX_CHAN_FIRST + NUM_MIXER_DESTS - 1,
};

// Default size in pixels of each element type. Both tables are indexed by the type number, so a
// change in the order of the types must be made in both.
static const u8 ELEM_W[ELEM_LAST] = {48, 48, 8, 4, 4, 49, 52, 26, 26};
static const u8 ELEM_H[ELEM_LAST] = {10, 14, 11, 24, 49, 4, 36, 6, 6};

// Clock time from which update_battery may read the voltage again. PAGE_MainInit sets it one
// interval ahead because it takes a reading itself.
static u32 next_scan;

#define mp (PAGE_Memory<main_page>())
#define gui (&PAGE_Objects<mainpage_obj>())

// Looks the size up by type; an unknown type gives 0 by 0 instead of reading past the tables. The
// layout editor uses the same size to bound its moves.
void GetElementSize(unsigned int type, u16 *w, u16 *h)
{
    if (type >= ELEM_LAST) {
        *w = *h = 0;
        return;
    }
    *w = ELEM_W[type];
    *h = ELEM_H[type];
    // A model with its own icon takes the picture's real dimensions. When they cannot be read, the
    // table size set above stays.
    if (type == ELEM_MODELICO && Model.icon[0]) {
        u16 iw, ih;
        if (LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &iw, &ih)) {
            *w = iw;
            *h = ih;
        }
    }
}

// Cuts a size so that it ends at the screen edge: on a 128 pixel wide screen, a width of 52 at x
// 100 becomes 28, and a position past the edge gives 0. Height comes before width in the
// parameters, and the compiler cannot catch a swap because both are u16 pointers.
void AdjustIconSize(u16 *x, u16 *y, u16 *h, u16 *w)
{
    if (*y + *h > LCD_HEIGHT)
        *h = *y < LCD_HEIGHT ? LCD_HEIGHT - *y : 0;
    if (*x + *w > LCD_WIDTH)
        *w = *x < LCD_WIDTH ? LCD_WIDTH - *x : 0;
}

// Returns 0 for a free slot (x and y both 0) or an unknown type, and then leaves w and h
// unwritten, so callers must test the result before using them. Only the model icon is cut to the
// screen, as its size depends on a picture.
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h)
{
    *x = (u16)ELEM_X(elem);
    *y = (u16)ELEM_Y(elem);
    unsigned type = ELEM_TYPE(elem);
    if ((*x == 0 && *y == 0) || type >= ELEM_LAST)
        return 0;
    GetElementSize(type, w, h);
    if (type == ELEM_MODELICO)
        AdjustIconSize(x, y, h, w);
    return 1;
}

// Folds the two box sizes into one kind and the two trim directions into another, so that a search
// for either form finds both.
static unsigned elem_kind(unsigned type)
{
    if (type == ELEM_BIGBOX)
        return ELEM_SMALLBOX;
    if (type == ELEM_HTRIM)
        return ELEM_VTRIM;
    return type;
}

// The search includes idx itself: to go on after a hit, pass the found index plus one. A negative
// idx starts at slot 0. The used elements have no gaps, so the first free slot ends the search
// with -1.
int MAINPAGE_FindNextElem(unsigned int type, int idx)
{
    for (int i = idx < 0 ? 0 : idx; i < NUM_LAYOUT_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            return -1;
        if (elem_kind(ELEM_TYPE(e)) == elem_kind(type))
            return i;
    }
    return -1;
}

// ---- Element values -----------------------------------------------------------

static int box_is_timer(u8 src) { return src >= BOX_TIMER_FIRST && src < BOX_TELEM_FIRST; }
static int box_is_telem(u8 src) { return src >= BOX_TELEM_FIRST && src < BOX_CHAN_FIRST; }
// Source 0 and those above BOX_CHAN_LAST pass none of the three tests, and build_elements then
// creates no object for the box.
static int box_is_chan(u8 src) { return src >= BOX_CHAN_FIRST && src <= BOX_CHAN_LAST; }

// Timers and channels are counted from 0 but telemetry values from 1, hence the + 1: source 1 is
// timer 0, source 5 is telemetry value 1 and source 33 is channel 0.
static s32 box_value(u8 src)
{
    if (box_is_timer(src))
        return TIMER_GetValue(src - BOX_TIMER_FIRST);
    if (box_is_telem(src))
        return TELEMETRY_GetValue(src - BOX_TELEM_FIRST + 1);
    // Dividing by 100 turns the mixer's scale into the percentage that box_cb prints, so 10000
    // becomes 100. Bars read the channel with APPLY_SAFETY alone, so a box and a bar of one
    // channel can differ.
    if (box_is_chan(src))
        return MIXER_GetChannel(src - BOX_CHAN_FIRST, (enum LimitMask)(APPLY_SAFETY | APPLY_SCALAR)) / 100;
    return 0;
}

static s32 trim_value(u8 src)
{
    // Trim sources count from 1. build_elements creates a trim bar only for 1..NUM_TRIMS, which
    // keeps 0 from wrapping around here.
    s8 *t = MIXER_GetTrim(src - 1u);
    return t ? *t : 0;
}

static const char *box_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    // The callback data is the element's index, not a pointer. Timer and telemetry text is read
    // afresh at each draw, while a channel prints the percentage stored in mp.elem.
    int i = (int)(intptr_t)data;
    u8 src = Model.pagecfg2.elem[i].src;
    if (box_is_timer(src))
        TIMER_SetString(tempstring, TIMER_GetValue(src - BOX_TIMER_FIRST));
    else if (box_is_telem(src))
        TELEMETRY_GetValueStr(tempstring, src - BOX_TELEM_FIRST + 1);
    else
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%3d%%", (int)mp.elem[i]);
    return tempstring;
}

// Bars draw the stored value rather than a live one, so the picture agrees with what
// PAGE_MainEvent compares against.
static s32 value_cb(void *data)
{
    return mp.elem[(intptr_t)data];
}

static s32 trim_cb(void *data)
{
    // Scales a trim to the graph's range of -10000 to 10000: a trim of 50 is drawn as 5000, and
    // 100 fills the bar.
    return mp.elem[(intptr_t)data] * 100;
}

static const char *voltage_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    int b = mp.battery;
    // Millivolts are cut, not rounded, to hundredths: 5238 gives 5 and 238 / 10 = 23, shown as
    // 5.23V. A reading of 1000 or less shows dashes.
    if (b <= 1000)
        strlcpy(tempstring, "-.--V", TEMPSTRINGLENGTH);
    else
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%2d.%02dV", b / 1000, (b % 1000) / 10);
    return tempstring;
}

static const char *txpower_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // The power setting is checked against the table's length before it is used as an index; a
    // value outside gives an empty text.
    return Model.tx_power < TXPOWER_LAST ? RADIO_TX_POWER_VAL[Model.tx_power] : "";
}

// ---- Keys ---------------------------------------------------------------------

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    // Only the press is taken here. Other events of the same three keys go on to the quick page
    // and trim handling below.
    if (flags & BUTTON_PRESS) {
        if (button & BUTTON_BIT(BUT_ENTER)) {
            PAGE_PushByID(PAGEID_MENU, 0);
            return 1;
        }
        if (button & BUTTON_BIT(BUT_RIGHT)) {
            for (unsigned i = 0; i < NUM_TIMERS; i++)
                TIMER_StartStop(i);
            return 1;
        }
        if (button & BUTTON_BIT(BUT_LEFT)) {
            for (unsigned i = 0; i < NUM_TIMERS; i++)
                TIMER_Reset(i);
            return 1;
        }
    }
    // Quick pages come before the trims, so a key that opens one does not also move a trim.
    if (PAGE_QuickPage(button, (u8)flags, data))
        return 1;
    // Trims may be bound to the navigation keys.
    MIXER_UpdateTrim(button, flags, data);
    // Reports the key as handled even when nothing acted on it.
    return 1;
}

// ---- Build and refresh ----------------------------------------------------------

static struct LabelDesc *box_style(unsigned type, int negative)
{
    // The negative look also marks telemetry that is in alarm or not updated, not just timers
    // below zero.
    if (type == ELEM_BIGBOX)
        return negative ? &BIGBOXNEG_FONT : &BIGBOX_FONT;
    return negative ? &SMALLBOXNEG_FONT : &SMALLBOX_FONT;
}

// Creates the widget for each used element and stores its first value in mp.elem, the value
// PAGE_MainEvent later compares with. An element whose source is out of range gets no widget, but
// its slot stays reserved, so element, widget and stored value share one index.
static void build_elements(void)
{
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        u16 x, y, w, h;
        if (!GetWidgetLoc(e, &x, &y, &w, &h))
            break;
        unsigned type = ELEM_TYPE(e);
        const void *idx = (const void *)(intptr_t)i;
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            u8 src = e->src;
            // This break leaves only the switch, so the loop goes on with the next element.
            if (!box_is_timer(src) && !box_is_telem(src) && !box_is_chan(src))
                break;
            mp.elem[i] = box_value(src);
            // Only a timer can start in the negative look; for telemetry PAGE_MainEvent decides
            // it.
            int neg = box_is_timer(src) && mp.elem[i] < 0;
            GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, box_style(type, neg), box_cb, NULL,
                               idx);
            break;
        }
        case ELEM_TOGGLE: {
            // The first icon is just a start: PAGE_MainEvent replaces or hides it according to the
            // source's position.
            struct ImageMap img = TGLICO_GetImage(e->extra[0]);
            GUI_CreateImageOffset(&gui->elem[i].img, x, y, w, h, img.x_off, img.y_off, img.file,
                                  NULL, NULL);
            break;
        }
        case ELEM_BAR:
            // Bar sources count from 1. Letting 0 through would make src - 1u wrap to a huge
            // channel number.
            if (e->src == 0 || e->src > NUM_MIXER_DESTS)
                break;
            mp.elem[i] = MIXER_GetChannel(e->src - 1u, APPLY_SAFETY);
            GUI_CreateBarGraph(&gui->elem[i].bar, x, y, w, h, -10000, 10000, BAR_VERTICAL,
                               value_cb, (void *)idx);
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            if (e->src == 0 || e->src > NUM_TRIMS)
                break;
            mp.elem[i] = trim_value(e->src);
            GUI_CreateBarGraph(&gui->elem[i].bar, x, y, w, h, -10000, 10000,
                               type == ELEM_VTRIM ? TRIM_VERTICAL : TRIM_INVHORIZONTAL, trim_cb,
                               (void *)idx);
            break;
        case ELEM_MODELICO:
            GUI_CreateImageOffset(&gui->elem[i].img, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(),
                                  NULL, NULL);
            break;
        case ELEM_BATTERY:
            GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, &BATTERY_FONT, voltage_cb, NULL,
                               NULL);
            break;
        case ELEM_TXPOWER:
            GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, &TINY_FONT, txpower_cb, NULL, NULL);
            break;
        default:
            break;
        }
    }
}

void PAGE_MainInit(int page)
{
    (void)page;
    // Objects first: clearing their storage while they are still listed
    // would cut the GUI's object list.
    PAGE_RemoveAllObjects();
    memset(&mp, 0, sizeof(mp));
    // Zeroing also clears OBJF_CONNECTED in each slot, which is how PAGE_MainEvent recognises
    // elements that build_elements left without a widget.
    memset(gui, 0, sizeof(*gui));
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    next_scan = CLOCK_getms() + BATTERY_SCAN_MSEC;
    GUI_CreateLabelBox(&gui->name, 0, 0, LCD_WIDTH, Display.metrics.line_height, &MODELNAME_FONT,
                       NULL, NULL, Model.name);
    build_elements();
    // Gives voltage_cb a value at once instead of dashes until the first scan is due.
    mp.battery = (s16)PWR_ReadVoltage();
}

void PAGE_MainExit(void) {}

// Icon of a toggle for the current position of its source, 0 for none.
static int toggle_icon(const struct elem *e, volatile s32 *raw)
{
    unsigned s = e->src & SOURCE_NUMBER_MASK;
    // -1 makes PAGE_MainEvent hide the image. The check also keeps the source number inside the
    // input array.
    if (s == 0 || s > MAX_SOURCE_NUMBER)
        return -1;
    // These sources use up to three neighbouring inputs, one per icon. The first that is positive
    // and has an icon wins: with source 5 and only input 6 positive, extra[1] is shown.
    if (s >= 5 && s <= 14) {
        for (unsigned j = 0; j < 3; j++) {
            if (e->extra[j] && s + j <= MAX_SOURCE_NUMBER && raw[s + j] > 0)
                return e->extra[j];
        }
        return -1;
    }
    // The other sources have two positions: extra[1] when the input is above zero, otherwise
    // extra[0].
    unsigned j = raw[s] > 0 ? 1 : 0;
    return e->extra[j] ? e->extra[j] : -1;
}

static void update_battery(guiLabel_t *label)
{
    u32 now = CLOCK_getms();
    if (!CLOCK_Reached(now, next_scan))
        return;
    // Counted from now rather than from the missed time, so a late call does not cause a burst of
    // readings.
    next_scan = now + BATTERY_SCAN_MSEC;
    s32 b = (s32)PWR_ReadVoltage();
    if (b < Transmitter.batt_alarm)
        GUI_SetLabelDesc(label, &BATTALARM_FONT);
    // Compared in steps of 10 mV. One step up is ignored so that a flickering reading does not
    // redraw: with 5230 shown (523), 5245 (524) is skipped, while 5250 (525) and 5229 (522) are
    // drawn.
    s32 shown = mp.battery / 10, read = b / 10;
    if (read == shown || read == shown + 1)
        return;
    mp.battery = (s16)b;
    GUI_Redraw(&label->header);
}

// Relies on PAGE_MainInit having built the widgets. The sources are not checked again here because
// an element with a bad one has no connected widget and is skipped.
void PAGE_MainEvent(void)
{
    volatile s32 *raw = MIXER_GetInputs();
    for (int i = 0; i < NUM_LAYOUT_ELEMS; i++) {
        struct elem *e = &Model.pagecfg2.elem[i];
        if (!ELEM_USED(e))
            break;
        // The header is reached through the box member whatever widget the union holds, so all
        // three widget types must keep it at the same place.
        guiObject_t *obj = &gui->elem[i].box.header;
        if (!(obj->flags & OBJF_CONNECTED))
            continue;
        unsigned type = ELEM_TYPE(e);
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            u8 src = e->src;
            s32 v = box_value(src);
            guiLabel_t *label = &gui->elem[i].box;
            if (box_is_timer(src)) {
                // The sign is tested apart from the seconds because -500 / 1000 and 500 / 1000 are
                // both 0: the seconds alone would miss the crossing of zero and the change of
                // style.
                int was_neg = mp.elem[i] < 0, neg = v < 0;
                if (was_neg != neg) {
                    GUI_SetLabelDesc(label, box_style(type, neg));
                    mp.elem[i] = v;
                    GUI_Redraw(obj);
                } else if (v / 1000 != mp.elem[i] / 1000) {
                    // Only a change of the whole second redraws: 61200 to 61900 does not, 61900 to
                    // 62000 does.
                    mp.elem[i] = v;
                    GUI_Redraw(obj);
                }
            } else if (box_is_telem(src)) {
                if (TELEMETRY_HasAlarm(src - BOX_TELEM_FIRST + 1) || !TELEMETRY_IsUpdated(0xff)) {
                    GUI_SetLabelDesc(label, box_style(type, 1));
                } else if (v != mp.elem[i]) {
                    GUI_SetLabelDesc(label, box_style(type, 0));
                    mp.elem[i] = v;
                    GUI_Redraw(obj);
                }
            } else if (v != mp.elem[i]) {
                mp.elem[i] = v;
                GUI_Redraw(obj);
            }
            break;
        }
        case ELEM_TOGGLE: {
            int icon = toggle_icon(e, raw);
            guiImage_t *img = &gui->elem[i].img;
            // The widget is hidden, not removed, so it stays connected and a later position of the
            // source can bring it back.
            if (icon >= 0) {
                struct ImageMap map = TGLICO_GetImage(icon);
                GUI_ChangeImage(img, map.file, map.x_off, map.y_off);
                GUI_SetHidden(obj, 0);
            } else {
                GUI_SetHidden(obj, 1);
            }
            break;
        }
        case ELEM_BAR: {
            s32 v = MIXER_GetChannel(e->src - 1u, APPLY_SAFETY);
            if (v != mp.elem[i]) {
                mp.elem[i] = v;
                GUI_Redraw(obj);
            }
            break;
        }
        case ELEM_VTRIM:
        case ELEM_HTRIM: {
            s32 v = trim_value(e->src);
            if (v != mp.elem[i]) {
                mp.elem[i] = v;
                GUI_Redraw(obj);
            }
            break;
        }
        case ELEM_BATTERY:
            update_battery(&gui->elem[i].box);
            break;
        default:
            break;
        }
    }
}

void PAGE_MainResetState(void)
{
    // Only a start value: PAGE_MainInit sets the real time before update_battery looks at it.
    next_scan = 0;
}
