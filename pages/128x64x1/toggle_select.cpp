// Toggle icons of the main page and the toggle icon editor. The editor
// shows the switch's positions on the left, each with its current icon (the
// one being edited marked), and a grid of every icon of the strip files:
// UP/DOWN choose the position, LEFT/RIGHT walk through "Revert" and the
// icons, ENT stores the selected icon for the position.
#include "pages/128x64x1/toggle_select.h"

#include "buttons.h"
#include "config/display.h"
#include "inputs.h"
#include "screen/128x64x1/lcd.h"

// The editor changes Model.pagecfg2 directly. tp only remembers which element is edited and the
// three icons it had on entry, which is what "Revert" puts back. PAGE_ToggleEditInit fills tp,
// then build() draws the screen from the model, and storing an icon or changing the position runs
// build() again.
#define tp (PAGE_Memory<toggle_select_page>())
#define gui (&PAGE_Objects<toggleselect_obj>())

// Eight columns 12 pixels apart put the last icon at x = 22 + 7 * 12 = 106, so it ends at 114 in a
// grid that reaches 128.
enum {
    TGLICO_WIDTH = 8,
    TGLICO_HEIGHT = 11,
    GRID_X = 22,
    GRID_W = 106,
    GRID_ROW_H = 12,
    GRID_SPACING = 12,
    POS_Y_STEP = 13,
};

static const char *const TGLICO_FILE[TGLICO_FILES] = {
    "media/toggle0.bmp", "media/toggle1.bmp", "media/toggle2.bmp", "media/toggle3.bmp",
};

// Icons per file, read once when first needed (a missing file holds none).
// A strip wider than 64 icons is cut at 64: the position has six bits.
static u8 icon_count[TGLICO_FILES];
static u8 counted;

// The switch position being edited.
static s8 current_toggleicon;

// The flag is set even if a strip could not be read, so a missing file counts as empty until
// TGLICO_ResetCache clears the flag. A strip 520 pixels wide holds 65 icons and is cut to 64.
static void count_icons(void)
{
    if (counted)
        return;
    for (int f = 0; f < TGLICO_FILES; f++) {
        u16 w = 0, h = 0;
        unsigned n = LCD_ImageDimensions(TGLICO_FILE[f], &w, &h) ? w / TGLICO_WIDTH : 0;
        icon_count[f] = (u8)(n > (unsigned)TGLICO_PER_FILE ? (unsigned)TGLICO_PER_FILE : n);
    }
    counted = 1;
}

// Index 69 is file 1, position 5, so its picture starts 40 pixels into that strip. An index beyond
// the icons its strip holds falls back to the first icon of file 0.
struct ImageMap TGLICO_GetImage(int idx)
{
    count_icons();
    unsigned file = ((unsigned)idx >> 6) & 3;
    unsigned pos = (unsigned)idx & 0x3f;
    if (pos >= icon_count[file]) {
        file = 0;
        pos = 0;
    }
    struct ImageMap map = {TGLICO_FILE[file], 0, 0, (u16)(TGLICO_WIDTH * pos), 0};
    return map;
}

int TGLICO_Count(void)
{
    count_icons();
    int n = 0;
    for (u8 c : icon_count)
        n += c;
    return n;
}

// Takes each strip's count off n until n falls inside a strip. With 10 and 5 icons in the first
// two files, n = 12 leaves 2 for file 1 and gives 64 + 2 = 66. A negative n has to be turned away
// first, as it would pass the comparison with the first count.
int TGLICO_Nth(int n)
{
    count_icons();
    if (n < 0)
        return -1;
    for (int f = 0; f < TGLICO_FILES; f++) {
        if (n < icon_count[f])
            return (f << 6) | n;
        n -= icon_count[f];
    }
    return -1;
}

// The inverse of TGLICO_Nth: with 10 icons in file 0, index 66 gives 2 + 10 = 12.
int TGLICO_Position(int idx)
{
    count_icons();
    unsigned file = ((unsigned)idx >> 6) & 3;
    unsigned pos = (unsigned)idx & 0x3f;
    if (pos >= icon_count[file])
        return 0;
    int n = (int)pos;
    for (unsigned f = 0; f < file; f++)
        n += icon_count[f];
    return n;
}

void TGLICO_ResetCache(void)
{
    counted = 0;
    memset(icon_count, 0, sizeof(icon_count));
    current_toggleicon = 0;
}

// ---- Editor -------------------------------------------------------------------------

static struct elem *edited(void)
{
    return &Model.pagecfg2.elem[tp.tglidx < NUM_LAYOUT_ELEMS ? tp.tglidx : 0];
}

// Kept to 2..3 because the result bounds the loop over the labels, the icons and POS_TEXT, which
// have three entries each.
static int num_positions(void)
{
    int m = INPUT_NumSwitchPos(edited()->src & SOURCE_NUMBER_MASK);
    return m < 2 ? 2 : m > 3 ? 3 : m;
}

int TGLICO_Select(guiObject_t *obj, int element)
{
    (void)obj;
    if (element < 0 || element >= NUM_LAYOUT_ELEMS)
        return 0;
    const struct elem *e = &Model.pagecfg2.elem[element];
    if (ELEM_TYPE(e) != ELEM_TOGGLE || (e->src & SOURCE_NUMBER_MASK) == 0)
        return 0;
    PAGE_PushByID(PAGEID_TGLEDIT, element);
    return 1;
}

static void build(int pos);

static void revert_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    // Brings back the icons of all three positions, not just the marked one, before the editor is
    // opened again for the same element.
    memcpy(edited()->extra, tp.tglicons, sizeof(tp.tglicons));
    PAGE_ChangeByID(PAGEID_TGLEDIT, (s8)tp.tglidx);
}

// Pressing an icon stores it for the position being edited.
static void icon_press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type != -1)
        return;
    // The largest index, file 3 position 63, is 255, so it fits the byte. The model has to be
    // written before build(), which reads the icons from it.
    edited()->extra[current_toggleicon] = (u8)(intptr_t)data;
    build(current_toggleicon);
}

static int grid_row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    for (int j = 0; j < TGLICO_GRID_COLS; j++) {
        // Row 2, column 3 asks for icon 19. The last row may be shorter than the others: the first
        // -1 ends it.
        int idx = TGLICO_Nth(absrow * TGLICO_GRID_COLS + j);
        if (idx < 0)
            break;
        struct ImageMap map = TGLICO_GetImage(idx);
        GUI_CreateImageOffset(&gui->symbolicon[relrow][j], (u16)(GRID_X + GRID_SPACING * j),
                              (u16)y, TGLICO_WIDTH, TGLICO_HEIGHT, map.x_off, map.y_off, map.file,
                              icon_press_cb, (const void *)(intptr_t)idx);
    }
    return 1;
}

static guiObject_t *grid_getobj_cb(int relrow, int col, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS || col < 0 || col >= TGLICO_GRID_COLS)
        return nullptr;
    return &gui->symbolicon[relrow][col].header;
}

static const char *revert_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    return "Revert";
}

static void build(int pos)
{
    // Everything is recreated, so the marker, the position icons and the grid's selection always
    // agree with the model and with `pos`.
    PAGE_RemoveAllObjects();
    const struct disp_metrics &dm = Display.metrics;
    current_toggleicon = (s8)pos;
    struct elem *e = edited();
    PAGE_ShowHeader(INPUT_SourceNameAbbrevSwitch(tp.title, e->src));
    GUI_CreateButtonPlateText(&gui->revert, 78, 0, 50, dm.header_widget_height, &BUTTON_FONT,
                              revert_text_cb, revert_cb, nullptr);
    struct LabelDesc line = {};
    line.fill_color = 0xffff;
    line.outline_color = 0xffff;
    GUI_CreateRect(&gui->separator, 20, dm.header_widget_height, 1,
                   (u16)(LCD_HEIGHT - dm.header_height), &line);
    static const char *const POS_TEXT[3] = {"0:", "1:", "2:"};
    int m = num_positions();
    for (int c = 0; c < m; c++) {
        u16 y = (u16)(dm.header_height + 5 + POS_Y_STEP * c);
        // A copy, so that marking one position leaves the shared DEFAULT_FONT as it is.
        struct LabelDesc d = DEFAULT_FONT;
        if (c == pos) {
            d.style = LABEL_INVERTED;
            d.align = ALIGN_CENTER;
        }
        GUI_CreateLabelBox(&gui->togglelabel[c], 0, y, 9, TGLICO_HEIGHT, &d, nullptr, nullptr,
                           POS_TEXT[c]);
        struct ImageMap map = TGLICO_GetImage(e->extra[c]);
        GUI_CreateImageOffset(&gui->toggleicon[c], 10, y, TGLICO_WIDTH, TGLICO_HEIGHT, map.x_off,
                              map.y_off, map.file, nullptr, nullptr);
    }
    // Rounded up so a partly filled last row counts: 17 icons need (17 + 7) / 8 = 3 rows.
    int rows = (TGLICO_Count() + TGLICO_GRID_COLS - 1) / TGLICO_GRID_COLS;
    GUI_CreateScrollable(&gui->scrollable, GRID_X, (u16)(dm.header_height + 1), GRID_W,
                         (u16)((62 - dm.header_height) / GRID_ROW_H * GRID_ROW_H), GRID_ROW_H,
                         (u8)rows, grid_row_cb, grid_getobj_cb, nullptr, nullptr);
    // The icon the position shows now is selected (the grid scrolled to it).
    int at = TGLICO_Position(e->extra[pos]);
    guiObject_t *sel = GUI_ShowScrollableRowCol(&gui->scrollable, at / TGLICO_GRID_COLS,
                                                at % TGLICO_GRID_COLS);
    GUI_SetSelected(sel ? sel : &gui->revert.header);
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    // Tested before the release check, so both the press and the release of ENTER are left to the
    // GUI.
    if (button & BUTTON_BIT(BUT_ENTER))
        return 0;  // the GUI presses the selected icon or "Revert"
    if (!(flags & BUTTON_RELEASE))
        return 1;
    int m = num_positions();
    if (button & BUTTON_BIT(BUT_EXIT)) {
        PAGE_Pop();
    } else if (button & BUTTON_BIT(BUT_UP)) {
        // Adding m - 1 steps back without going negative: from position 0 of 3 it gives 2.
        build((current_toggleicon + m - 1) % m);
    } else if (button & BUTTON_BIT(BUT_DOWN)) {
        build((current_toggleicon + 1) % m);
    } else if (button & (BUTTON_BIT(BUT_LEFT) | BUTTON_BIT(BUT_RIGHT))) {
        guiObject_t *cur = GUI_GetSelected();
        guiObject_t *next = (button & BUTTON_BIT(BUT_RIGHT)) ? GUI_GetNextSelectable(cur)
                                                             : GUI_GetPrevSelectable(cur);
        if (next)
            GUI_SetSelected(next);
    }
    return 1;
}

void PAGE_ToggleEditInit(int element)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // tp is cleared first because edited() depends on tglidx, and the icons are saved before
    // build() makes any change possible.
    memset(&tp, 0, sizeof(tp));
    tp.tglidx = (u8)(element >= 0 && element < NUM_LAYOUT_ELEMS ? element : 0);
    memcpy(tp.tglicons, edited()->extra, sizeof(tp.tglicons));
    PAGE_SetActionCB(action_cb);
    build(0);
}
