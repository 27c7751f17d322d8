// Value selectors: a text field whose value LEFT and RIGHT step down and up
// (one step on release, big steps while held) and ENTER can press.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Turns buttons and touches into value steps or a press callback. Buttons become touch points at
// fixed places in the box, so both kinds of input share one state machine: a press records in
// select->state which part was hit, a hold steps at once, and a release clears the state and acts
// on it. ValueCB serves both stepping (direction -2, -1, 1 or 2) and drawing (direction 0, for the
// text to show), and GUI_TextSelectHelper understands the same directions. In enable, bit 0x01
// allows stepping and bit 0x02 allows pressing.
enum {
    TS_LEFT = 1,
    TS_RIGHT = 2,
    TS_ENTER = 4,
    TS_LONGSTEP = 0x80,  // a long press already stepped the value
};

guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const struct LabelDesc *desc,
                                       void (*select_cb)(guiObject_t *, void *),
                                       const char *(*value_cb)(guiObject_t *, int, void *),
                                       const char *(*input_value_cb)(guiObject_t *, int, int, void *),
                                       void *cb_data)
{
    struct guiHeader *obj = &select->header;
    memset(select, 0, sizeof(*select));
    obj->box = {x, y, width, height};
    obj->Type = TextSelect;
    obj->flags |= OBJF_SELECTABLE;
    obj->flags &= ~OBJF_TRANSPARENT;
    connect_object(obj);

    // The type and the copy of desc must be in place before GUI_TextSelectEnablePress runs,
    // because it reads the type and rewrites the style in that copy. The caller's desc stays
    // unchanged.
    select->type = TEXTSELECT_RIRA10;
    select->desc = *desc;
    select->ValueCB = value_cb;
    select->SelectCB = select_cb;
    select->InputValueCB = input_value_cb;
    select->cb_data = cb_data;
    select->enable = 1;
    GUI_TextSelectEnablePress(select, select_cb != NULL);
    // Has to follow the call above, which would otherwise put the box style back.
    if ((width == 0 || height == 0) && select->desc.style != LABEL_UNDERLINE)
        select->desc.style = LABEL_NO_BOX;
    return obj;
}

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const struct LabelDesc *desc,
                                       void (*select_cb)(guiObject_t *, void *),
                                       const char *(*value_cb)(guiObject_t *, int, void *),
                                       void *cb_data)
{
    return GUI_CreateTextSourcePlate(select, x, y, width, height, desc, select_cb, value_cb,
                                     NULL, cb_data);
}

static void draw_textselect(guiTextSelect_t *select, const char *str)
{
    const struct guiBox *box = &select->header.box;
    const int x = box->x, y = box->y, w = box->width, h = box->height;
    GUI_DrawBackground(box->x, box->y, box->width, box->height);
    // Each arrow takes 3 pixels at its edge and the label gets the rest: with x 10 and width 50
    // the arrows cover 10..12 and 57..59, and the text has 13..56.
    if (select->enable & 0x01) {
        const int m = y + h / 2;
        LCD_DrawLine(x, m, x + 2, m - 2, 0xffff);
        LCD_DrawLine(x, m, x + 2, m + 2, 0xffff);
        LCD_DrawLine(x + w - 3, m - 2, x + w - 1, m, 0xffff);
        LCD_DrawLine(x + w - 3, m + 2, x + w - 1, m, 0xffff);
    } else {
        // Without stepping, the style is derived again from the press bit on every draw, so a
        // style set elsewhere does not last.
        select->desc.style = (select->enable & 0x02) ? LABEL_BOX : LABEL_NO_BOX;
    }
    GUI_DrawLabelHelper(x + 3, y, w > 6 ? w - 6 : 0, h, str, &select->desc,
                        &select->header == objSELECTED);
}

void GUI_DrawTextSelect(struct guiHeader *obj)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    // Direction 0 asks for the current text without stepping the value.
    const char *str = select->ValueCB ? select->ValueCB(obj, 0, select->cb_data) : "";
    draw_textselect(select, str);
}

// If several buttons are set, RIGHT wins over LEFT and LEFT over ENTER. The points must agree with
// the 4-pixel edge zones in GUI_TouchTextSelect: at width 50 they lie at offsets 47, 1 and 25,
// against zones 46..49 and 0..3. While stepping is enabled, the ENTER point clears both zones only
// from width 9 up.
void GUI_PressTextSelect(struct guiHeader *obj, u32 button, s8 press_type)
{
    const struct guiBox *box = &obj->box;
    struct touch coords = {};
    coords.y = box->y + 1;
    if (button & BUTTON_BIT(BUT_RIGHT))
        coords.x = box->x + box->width - 3;
    else if (button & BUTTON_BIT(BUT_LEFT))
        coords.x = box->x + 1;
    else if (button & BUTTON_BIT(BUT_ENTER))
        coords.x = box->x + box->width / 2;
    else
        return;
    GUI_TouchTextSelect(obj, &coords, press_type);
}

// A point is in a zone when it is on the zone's corner or strictly inside it,
// on each axis.
static int in_zone(const struct touch *p, int zx, int zy, int zw, int zh)
{
    int px = p->x, py = p->y;
    int in_x = px == zx || (px > zx && px < zx + zw);
    int in_y = py == zy || (py > zy && py < zy + zh);
    return in_x && in_y;
}

// Returns 1 when the event was used. coords may be null for a release, which acts on the recorded
// state and not on where the touch ended.
u8 GUI_TouchTextSelect(struct guiHeader *obj, struct touch *coords, s8 press_type)
{
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    const struct guiBox *box = &obj->box;

    if (press_type != PRESS_TYPE_RELEASE) {
        if (!coords)
            return 0;
        if (select->enable & 0x01) {
            int zone = 0;
            if (in_zone(coords, box->x, box->y, 4, box->height))
                zone = TS_LEFT;
            else if (in_zone(coords, box->x + box->width - 4, box->y, 4, box->height))
                zone = TS_RIGHT;
            if (zone) {
                if (press_type == PRESS_TYPE_PRESS) {
                    // Only the first press is recorded; later ones are ignored until a release
                    // clears the state.
                    if (!select->state) {
                        select->state = zone;
                        obj->flags |= OBJF_DIRTY;
                    }
                } else {
                    obj->flags |= OBJF_DIRTY;
                    if (select->ValueCB)
                        select->ValueCB(obj, zone == TS_LEFT ? -2 : 2, select->cb_data);
                    // Makes the release skip its single step. Holding LEFT goes from state 0x01 to
                    // 0x81 with a -2 step for each hold event, and the release then adds no -1.
                    select->state |= TS_LONGSTEP;
                }
                return 1;
            }
        }
        // Reached outside the edge zones, or from any point when stepping is off. A hold here
        // returns 0 but keeps TS_ENTER, so the release still calls SelectCB.
        if (press_type == PRESS_TYPE_PRESS && !select->state && select->SelectCB &&
            (select->enable & 0x02)) {
            obj->flags |= OBJF_DIRTY;
            select->state = TS_ENTER;
            return 1;
        }
        return 0;
    }

    // Release
    if (!select->state)
        return 0;
    u8 state = select->state;
    // Cleared before the callbacks run, so they already see the field as released; the switch
    // works on the saved copy.
    select->state = 0;
    obj->flags |= OBJF_DIRTY;
    if (state & TS_LONGSTEP)
        return 1;
    switch (state) {
    case TS_LEFT:
        if (select->ValueCB)
            select->ValueCB(obj, -1, select->cb_data);
        return 1;
    case TS_RIGHT:
        if (select->ValueCB)
            select->ValueCB(obj, 1, select->cb_data);
        return 1;
    case TS_ENTER:
        if (select->SelectCB)
            select->SelectCB(obj, select->cb_data);
        return 1;
    default:
        tfp_printf("Error: Should not get here\n");
        return 0;
    }
}

void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable)
{
    // The double negation compares truth values, so any non-zero enable counts as on.
    if (!!(select->enable & 0x01) == !!enable)
        return;
    if (enable)
        select->enable |= 0x01;
    else
        select->enable &= ~0x01;
    select->header.flags |= OBJF_DIRTY;
}

u8 GUI_IsTextSelectEnabled(struct guiHeader *obj)
{
    return ((guiTextSelect_t *)obj)->enable & 0x01;
}

void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable)
{
    if (enable)
        select->enable |= 0x02;
    else
        select->enable &= ~0x02;
    // For this type the box shows whether the field can be pressed, so style and alignment from
    // the creator's desc are overwritten.
    if (select->type == TEXTSELECT_RIRA10) {
        if (enable) {
            select->desc.style = LABEL_BOX;
        } else {
            select->desc.style = LABEL_NO_BOX;
            select->desc.align = ALIGN_CENTER;
        }
    }
    select->header.flags |= OBJF_DIRTY;
}

// Rounds v to the nearest multiple of step, halves away from zero, so the
// grid is the same for negative and positive values.
static s64 round_to_step(s64 v, s64 step)
{
    // Division truncates toward zero, so negative values are rounded by magnitude: with step 4, 6
    // becomes 8 and -6 becomes -8. The step must not be zero.
    if (v >= 0)
        return step * ((v + step / 2) / step);
    return -(step * ((-v + step / 2) / step));
}

// Direction 1 or -1 moves by shortstep, 2 or beyond by longstep, and 0 only clamps and rounds.
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep,
                         u8 *_changed)
{
    // 64 bits keep a step near the s32 limits from overflowing before the clamp.
    s64 v = value;
    if (dir > 0) {
        if (value < max)
            v += (dir >= 2) ? longstep : shortstep;
    } else if (dir < 0) {
        if (value > min)
            v -= (dir <= -2) ? longstep : shortstep;
    }
    // A step past a limit lands exactly on it, even off the grid: 250 plus 10 with max 255 gives
    // 255, and stepping down from there gives 245, rounded to 250.
    if (v > max) {
        v = max;
    } else if (v < min) {
        v = min;
    } else if (shortstep >= 2) {
        v = round_to_step(v, shortstep);
        // Rounding up must not leave the range (a u8 field at max 255 with
        // step 2 would otherwise receive 256).
        if (v > max)
            v = max;
        else if (v < min)
            v = min;
    }
    // Clamping and rounding count as changes too: value 7 with shortstep 5 and direction 0 becomes
    // 5 and reports 1.
    if (_changed)
        *_changed = (v != value);
    return (s32)v;
}
