// The curve editor: a working copy of one mixer's curve (edit.curve), its
// type among the point curves, smoothing, the point or side being edited
// and that value, with the curve drawn as the mixer would shape its input.
// The copy reaches the mixer editor's copy only through "Save" or a long
// ENT; EXIT leaves both untouched.
#include "pages/128x64x1/advanced/mixer_curves.h"

#include "buttons.h"
#include "config/display.h"

#define mp (PAGE_Memory<mixer_page>())
#define gui (&PAGE_Objects<advcurve_obj>())

// Edited when the page is entered without a curve of the mixer editor's
// copy to edit (nothing is written back to it).
static struct Curve no_curve;

static struct curve_edit &ed(void)
{
    return mp.edit;
}

static enum CurveType cur_type(void)
{
    return CURVE_TYPE(&ed().curve);
}

static int is_point_curve(enum CurveType t)
{
    return t >= CURVE_3POINT && t <= CURVE_13POINT;
}

// Expo and deadband have a positive and a negative side.
static int has_sides(enum CurveType t)
{
    return t == CURVE_EXPO || t == CURVE_DEADBAND;
}

static int symmetric(void)
{
    return has_sides(cur_type()) && ed().pointnum < 0;
}

static int num_points(void)
{
    return (int)CURVE_NumPoints(&ed().curve);
}

// The entry of points[] the value selector edits.
static int value_index(void)
{
    return ed().pointnum < 0 ? 0 : ed().pointnum;
}

// ---- Graph -------------------------------------------------------------------------

// The curve as the mixer applies it: an inverted source feeds it the
// negated input; a symmetric expo or deadband uses the positive side's
// value for both sides.
static s32 show_curve_cb(s32 xval, void *data)
{
    (void)data;
    struct Curve c;
    memcpy(&c, &ed().curve, sizeof(c));
    if (symmetric())
        c.points[1] = c.points[0];
    if (ed().reverse)
        xval = -xval;
    return CURVE_Evaluate(xval, &c);
}

static void redraw_graph(void)
{
    GUI_Redraw(&gui->graph);
}

// ---- Selectors ---------------------------------------------------------------------

static const char *name_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    enum CurveType t = cur_type();
    if (dir && is_point_curve(t)) {
        u8 changed = 0;
        int nt = GUI_TextSelectHelper(t, CURVE_3POINT, CURVE_13POINT, (s8)dir, 1, 1, &changed);
        if (changed) {
            CURVE_SET_TYPE(&ed().curve, nt);
            // Fewer points: the selection moves to the new last point.
            if (ed().pointnum >= num_points())
                ed().pointnum = (s8)(num_points() - 1);
            GUI_Redraw(&gui->point);
            GUI_Redraw(&gui->value);
            redraw_graph();
        }
    }
    return CURVE_GetName(tempstring, &ed().curve);
}

static const char *smooth_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    u8 changed = 0;
    int on = GUI_TextSelectHelper(CURVE_SMOOTHED(&ed().curve), 0, 1, (s8)dir, 1, 1, &changed);
    if (changed) {
        CURVE_SET_SMOOTHING(&ed().curve, on);
        GUI_Redraw(&gui->value);
        redraw_graph();
    }
    return on ? "Yes" : "No";
}

static const char *point_cb(guiObject_t *obj, int dir, void *data)
{
    (void)obj;
    (void)data;
    static const char *const SIDES[3] = {"Symmetric", "Pos", "Neg"};
    int sides = has_sides(cur_type());
    int min = sides ? -1 : 0;
    int max = sides ? 1 : num_points() - 1;
    u8 changed = 0;
    int p = GUI_TextSelectHelper(ed().pointnum, min, max, (s8)dir, 1, 1, &changed);
    if (changed) {
        ed().pointnum = (s8)p;
        GUI_Redraw(&gui->value);
        redraw_graph();
    }
    if (sides)
        return SIDES[ed().pointnum + 1];
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", ed().pointnum + 1);
    return tempstring;
}

static const char *value_cb(guiObject_t *obj, int dir, void *data)
{
    (void)data;
    s8 *pt = &ed().curve.points[value_index()];
    s8 old = *pt;
    const char *text;
    if (cur_type() == CURVE_DEADBAND) {
        // Tenths of a percent, 0..25.5 %, kept in the s8 as its bit pattern.
        int v = (u8)*pt;
        if (dir)
            v = GUI_TextSelectHelper(v, 0, 255, (s8)dir, 1, 5, nullptr);
        *pt = (s8)(u8)v;
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d.%d", v / 10, v % 10);
        text = tempstring;
    } else if (dir) {
        text = PAGEMIXER_SetNumberCB(obj, dir, pt);
    } else {
        // Reading leaves a value from the file as it is.
        tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", *pt);
        text = tempstring;
    }
    if (*pt != old) {
        if (symmetric())
            ed().curve.points[1] = ed().curve.points[0];
        redraw_graph();
        GUI_Redraw(&gui->name);  // the expo's name carries its value
    }
    return text;
}

// ---- Saving --------------------------------------------------------------------------

// The copy into the curve of the mixer editor's copy.
static void write_back(void)
{
    if (symmetric())
        ed().curve.points[1] = ed().curve.points[0];
    if (ed().curveptr != &no_curve)
        memcpy(ed().curveptr, &ed().curve, sizeof(struct Curve));
}

static void save_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    write_back();
    PAGE_Pop();
}

// Forgets the ENT press the GUI layer took before a long ENT saved, so its
// release does not also press the selected object.
static void drop_pending_press(void)
{
    guiObject_t *sel = GUI_GetSelected();
    if (sel && sel->Type == TextSelect) {
        ((guiTextSelect_t *)sel)->state = 0;
        GUI_Redraw(sel);
    }
    objTOUCHED = NULL;
}

// A long ENT stores the curve and the whole channel and stays; the release
// that follows it is the page's. EXIT leaves without writing anything, on
// its release like on every page: leaving on the press would hand the
// release to the mixer editor, which would then leave as well.
static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if (button & BUTTON_BIT(BUT_ENTER)) {
        if (flags & BUTTON_LONGPRESS) {
            drop_pending_press();
            write_back();
            // Linked rates follow the curve they are linked to.
            sync_mixers();
            PAGE_SaveMixerSetup(&mp);
            return 1;
        }
        if (flags & BUTTON_RELEASE)
            return 1;
    }
    return default_button_action_cb(button, flags, data);
}

// ---- Page ------------------------------------------------------------------------------

static const struct LabelDesc LINE_DESC = {0, LABEL_FILL, (enum LabelAlign)0, 0xffff, 0xffff, 0xffff};

static int curve_of_editor(const struct Curve *c)
{
    for (const struct Mixer &m : mp.mixer)
        if (c == &m.curve)
            return 1;
    return 0;
}

void PAGE_EditCurvesInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    struct curve_edit &e = ed();
    if (!curve_of_editor(e.curveptr))
        e.curveptr = &no_curve;
    memcpy(&e.curve, e.curveptr, sizeof(e.curve));
    e.pointnum = 0;
    e.reverse = (u8)(mp.cur_mixer && (mp.cur_mixer->src & SOURCE_INVERTED));
    enum CurveType t = cur_type();
    if (has_sides(t) && e.curve.points[0] == e.curve.points[1])
        e.pointnum = -1;

    const struct disp_metrics &dm = Display.metrics;
    const u16 a = dm.line_space, lh = dm.line_height;
    GUI_CreateTextSelectPlate(&gui->name, 0, 0, 60, dm.header_height, &TEXTSEL_FONT, nullptr,
                              name_cb, nullptr);
    // Only the point curves change their type here.
    if (!is_point_curve(t))
        GUI_TextSelectEnable(&gui->name, 0);
    GUI_CreateButtonPlateText(&gui->save, 68, 0, 60, dm.header_widget_height, &BUTTON_FONT, nullptr,
                              save_cb, "Save");
    GUI_CreateRect(&gui->rect, 0, dm.header_widget_height, LCD_WIDTH, 1, &LINE_DESC);

    u16 v;
    if (is_point_curve(t)) {
        GUI_CreateLabelBox(&gui->smoothlbl, 0, a, 39, lh, &LABEL_FONT, nullptr, nullptr, "Smooth");
        GUI_CreateTextSelectPlate(&gui->smooth, 39, a, 35, lh, &TEXTSEL_FONT, nullptr, smooth_cb,
                                  nullptr);
        GUI_CreateLabelBox(&gui->pointlbl, 0, (u16)(2 * a), 50, lh, &LABEL_FONT, nullptr, nullptr,
                           "Point");
        GUI_CreateTextSelectPlate(&gui->point, 50, (u16)(2 * a), 24, lh, &TEXTSEL_FONT, nullptr,
                                  point_cb, nullptr);
        v = (u16)(3 * a);
    } else if (has_sides(t)) {
        GUI_CreateLabelBox(&gui->pointlbl, 0, a, 74, lh, &LABEL_FONT, nullptr, nullptr, "Pos/Neg");
        GUI_CreateTextSelectPlate(&gui->point, 0, (u16)(2 * a), 74, lh, &TEXTSEL_FONT, nullptr,
                                  point_cb, nullptr);
        v = (u16)(3 * a);
    } else {
        v = (u16)(2 * a);
    }
    GUI_CreateLabelBox(&gui->valuelbl, 0, v, 74, lh, &LABEL_FONT, nullptr, nullptr, "Value");
    GUI_CreateTextSelectPlate(&gui->value, 0, (u16)(v + a), 74, lh, &TEXTSEL_FONT, nullptr, value_cb,
                              nullptr);
    GUI_CreateXYGraph(&gui->graph, 77, lh, 50, 50, -FULL_SCALE_VALUE, -FULL_SCALE_VALUE,
                      FULL_SCALE_VALUE, FULL_SCALE_VALUE, 0, 0, show_curve_cb, nullptr, nullptr,
                      nullptr);
    if (is_point_curve(t) || has_sides(t))
        GUI_SetSelected(&gui->point.header);
    else
        GUI_Select1stSelectableObj();
}
