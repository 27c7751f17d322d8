// GUI toolkit: the list of on-screen objects of the current page, their
// drawing (only what changed), the selection cursor moved with UP/DOWN,
// routing of LEFT/RIGHT/ENTER to the selected object, and one modal object
// (dialog or on-screen keyboard) that captures the buttons.
//
// Every object is a plain record owned by its creator (pages keep them in
// their shared static storage); the toolkit never allocates. Each widget
// record starts with the common header `struct guiHeader` (member `header`),
// so a pointer to any widget record is also a pointer to its header:
// pass `&label.header` or `(guiObject_t *)&label` where an object is wanted.
#pragma once

#include "common.h"
#include "buttons.h"         // buttonAction_t, BUT_* codes, BUTTON_* flags
#include "config/display.h"  // struct LabelDesc, LABEL_*, ALIGN_*, Display

// ---- Object header ---------------------------------------------------------

struct guiBox {
    u16 x;
    u16 y;
    u16 width;
    u16 height;
};

enum GUIType {
    UnknownGUI = 0,
    Button = 1,
    Label = 2,
    Image = 3,
    CheckBox = 4,    // no implementation on this display
    Dropdown = 5,    // no implementation on this display
    Dialog = 6,
    XYGraph = 7,
    BarGraph = 8,
    TextSelect = 9,
    Keyboard = 10,
    Scrollbar = 11,
    Scrollable = 12,
    Rect = 13,
};

enum GUIObjFlags {
    OBJF_CONNECTED = 0x01,      // in the list
    OBJF_HIDDEN = 0x02,         // not drawn, not selectable, not modal
    OBJF_MODAL = 0x04,          // dialog or keyboard
    OBJF_DIRTY = 0x08,          // draw at the next refresh
    OBJF_TRANSPARENT = 0x10,    // background cleared before drawing
    OBJF_SELECTABLE = 0x20,     // can take the selection
    OBJF_IN_SCROLLABLE = 0x40,  // row object of a scrollable list
    OBJF_ROW_START = 0x80,      // first object of a list row
};

typedef struct guiHeader {
    struct guiBox box;
    struct guiHeader *next;
    enum GUIType Type;
    u8 flags;
} guiObject_t;

enum FULL_REDRAW {
    REDRAW_ONLY_DIRTY = 0,
    REDRAW_IF_NOT_MODAL = 1,
    REDRAW_EVERYTHING = 2,
};

// Press types handed to the widgets' press operations.
enum { PRESS_TYPE_PRESS = 0, PRESS_TYPE_LONG = 1, PRESS_TYPE_RELEASE = -1 };

// Touch position; this device has no touch screen, so it is always absent.
struct touch {
    u16 x;
    u16 y;
    u16 z1;
    u16 z2;
};

// ---- Images and button kinds -----------------------------------------------

struct ImageMap {
    const char *file;  // none for drawn (file-less) images
    u16 width;
    u16 height;
    u16 x_off;
    u16 y_off;
};

enum ImageNames {
    FILE_BTN96_24 = 0,
    FILE_BTN48_24,
    FILE_BTN96_16,
    FILE_BTN64_16,
    FILE_BTN48_16,
    FILE_BTN32_16,
    FILE_SPIN192,
    FILE_SPIN128,
    FILE_SPIN96,
    FILE_SPIN64,
    FILE_SPINPRESS192,
    FILE_SPINPRESS128,
    FILE_SPINPRESS96,
    FILE_SPINPRESS64,
    FILE_ARROW_16_UP,
    FILE_ARROW_16_DOWN,
    FILE_CHECKBOX,
    DRAW_BTN32_15,  // the only one used here: drawn, 37 x 15
    IMAGE_LAST,     // 18
};

enum ButtonType {
    BUTTON_RIRA10 = 0,  // 37 x 15, drawn; the only kind on this display
    BUTTON_96 = 1,
    BUTTON_48 = 2,
    BUTTON_96x16 = 3,
    BUTTON_64x16 = 4,
    BUTTON_48x16 = 5,
    BUTTON_32x16 = 6,
};

enum ButtonFlagBits {
    FLAG_ENABLE = 0x01,
    FLAG_LONGPRESS = 0x02,
};

// ---- Widget records ----------------------------------------------------------

typedef const char *(*guiStrCallback_t)(guiObject_t *obj, const void *data);

typedef struct guiLabel {
    struct guiHeader header;
    struct LabelDesc desc;
    const char *(*strCallback)(guiObject_t *obj, const void *data);
    void (*pressCallback)(guiObject_t *obj, s8 press_type, const void *data);
    const void *cb_data;  // callback data, or the fixed text without strCallback
} guiLabel_t;

typedef struct guiButton {
    struct guiHeader header;
    struct LabelDesc desc;
    const struct ImageMap *image;
    const char *(*strCallback)(guiObject_t *obj, const void *data);
    void (*CallBack)(guiObject_t *obj, const void *data);  // run on release
    const void *cb_data;
    u8 flags;  // FLAG_ENABLE, FLAG_LONGPRESS
} guiButton_t;

typedef struct guiImage {
    struct guiHeader header;
    const char *file;  // kept by pointer: the caller keeps the text alive
    u16 x_off;
    u16 y_off;
    u32 crc;
    void (*callback)(guiObject_t *obj, s8 press_type, const void *data);
    const void *cb_data;
} guiImage_t;

typedef struct guiRect {
    struct guiHeader header;
    struct LabelDesc desc;
    void (*CallBack)(guiObject_t *obj, const void *data);  // after drawing
    const void *cbData;
} guiRect_t;

enum BarGraphDirection {
    BAR_HORIZONTAL = 0,
    BAR_VERTICAL = 1,
    TRIM_HORIZONTAL = 2,
    TRIM_INVHORIZONTAL = 3,
    TRIM_VERTICAL = 4,
};

typedef struct guiBarGraph {
    struct guiHeader header;
    s16 min;
    s16 max;
    u8 direction;  // enum BarGraphDirection
    s32 (*CallBack)(void *data);
    void *cb_data;
} guiBarGraph_t;

typedef struct guiXYGraph {
    struct guiHeader header;
    s16 min_x;
    s16 min_y;
    s16 max_x;
    s16 max_y;
    u16 grid_x;  // 0: no grid
    u16 grid_y;
    s32 (*CallBack)(s32 xval, void *data);
    u8 (*point_cb)(s16 *x, s16 *y, u8 pos, void *data);
    u8 (*touch_cb)(s16 x, s16 y, void *data);  // not used on this device
    void *cb_data;
} guiXYGraph_t;

typedef struct guiScrollbar {
    struct guiHeader header;
    u8 state;
    u8 num_items;
    u8 cur_pos;
    buttonAction_t action;
    struct guiHeader *parent;
    int (*callback)(struct guiHeader *obj, u8 pos, s8 direction, void *data);
    void *cb_data;
} guiScrollbar_t;

enum TextSelectType {
    TEXTSELECT_224 = 0,
    TEXTSELECT_128 = 1,
    TEXTSELECT_64 = 2,
    TEXTSELECT_96 = 3,
    TEXTSELECT_RIRA10 = 4,  // the plate form used on this display
};

typedef struct guiTextSelect {
    struct guiHeader header;
    const struct ImageMap *button;
    u8 state;  // 0 none, 1 LEFT, 2 RIGHT, 4 ENTER held; | 0x80 after a long step
    enum TextSelectType type;
    // Changes the value by `dir` (0 only reads) and returns the text to show.
    const char *(*ValueCB)(guiObject_t *obj, int dir, void *data);
    void (*SelectCB)(guiObject_t *obj, void *data);  // ENTER released
    // An input moved while selected (source pick by stick or switch).
    const char *(*InputValueCB)(guiObject_t *obj, int src, int value, void *data);
    void *cb_data;
    struct LabelDesc desc;
    u8 enable;  // bit 0 stepping allowed, bit 1 ENTER active
} guiTextSelect_t;

// Upper bound of the rows a list window ever builds: page object sets keep
// per-column arrays of this many objects, indexed by the visible row.
#define SCROLLABLE_MAX_ROWS 7

typedef struct guiScrollable {
    struct guiHeader header;
    u8 item_count;
    u8 row_height;
    u8 selectable_rows;
    u8 visible_rows;
    u8 cur_row;
    u8 max_visible_rows;
    struct guiHeader *head;  // private list of the row objects
    struct guiScrollbar scrollbar;
    // Creates the objects of list row `absrow`, shown as window row `relrow`
    // with its top at `y`. The return value is not used.
    int (*row_cb)(int absrow, int relrow, int y, void *data);
    guiObject_t *(*getobj_cb)(int relrow, int col, void *data);
    int (*size_cb)(int absrow, void *data);  // row height in row units
    void *cb_data;
} guiScrollable_t;

enum DialogType {
    dtOk = 0,
    dtCancel = 1,
    dtOkCancel = 2,
    dtNone = 3,
};

typedef struct guiDialog {
    struct guiHeader header;
    struct guiBox txtbox;  // where the message text was last drawn
    guiButton_t but1;
    guiButton_t but2;
    const char *title;  // stored, not shown on this display
    const char *(*string_cb)(guiObject_t *obj, void *data);
    void (*CallBack)(u8 state, void *data);
    void *cbData;  // callback data, or the message text without string_cb
} guiDialog_t;

enum KeyboardType {
    KEYBOARD_ALPHA = 0,
    KEYBOARD_NUM = 1,
    KEYBOARD_SPECIAL = 2,
};

typedef struct guiKeyboard {
    struct guiHeader header;
    u8 last_row;
    u8 last_col;
    u8 lastchar;  // the key under the cursor
    char *text;   // the caller's buffer being edited
    s32 max_size; // text: maximum characters; number pad: maximum value
    u8 flags;     // bit 0 capitals, bit 1 cursor shown
    enum KeyboardType type;
    buttonAction_t action;
    void (*CallBack)(guiObject_t *obj, void *data);
    void *cb_data;  // points to an s32 result flag, or none
} guiKeyboard_t;

// ---- Global state --------------------------------------------------------------

extern struct guiHeader *objHEAD;
extern struct guiHeader *objSELECTED;
extern struct guiHeader *objTOUCHED;
extern struct guiDialog *objDIALOG;
extern struct guiHeader *objModalButton;
// The object that was selected when the last dialog opened.
extern struct guiHeader *previous_selected_obj;
extern u8 FullRedraw;  // enum FULL_REDRAW
extern const struct ImageMap image_map[IMAGE_LAST];

// ---- Object list -----------------------------------------------------------------

void connect_object(struct guiHeader *obj);
void GUI_RemoveObj(struct guiHeader *obj);
void GUI_RemoveHierObjects(struct guiHeader *obj);
void GUI_RemoveAllObjects(void);
int GUI_IsEmpty(void);
void GUI_SetHidden(struct guiHeader *obj, u8 state);
void GUI_GetSize(struct guiHeader *obj, int *width, int *height);

// ---- Drawing ---------------------------------------------------------------------

void _GUI_Redraw(struct guiHeader *obj);
#define GUI_Redraw(x) _GUI_Redraw((guiObject_t *)(x))
u8 GUI_ObjectNeedsRedraw(guiObject_t *obj);
void GUI_RedrawAllObjects(void);
void GUI_DrawObject(struct guiHeader *obj);
void GUI_DrawObjects(void);
void GUI_DrawScreen(void);
void GUI_RefreshScreen(void);
void _GUI_RefreshScreen(struct guiHeader *headObj);
void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h);

// ---- Selection --------------------------------------------------------------------

guiObject_t *GUI_GetSelected(void);
void GUI_SetSelected(guiObject_t *obj);
void GUI_SetSelectable(guiObject_t *obj, u8 selectable);
u8 GUI_IsSelectable(guiObject_t *obj);
void GUI_Select1stSelectableObj(void);
guiObject_t *GUI_GetNextSelectable(struct guiHeader *origObj);
guiObject_t *GUI_GetPrevSelectable(struct guiHeader *origObj);
void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj));

// ---- Modal objects and buttons -----------------------------------------------------

guiObject_t *GUI_IsModal(void);
void GUI_HandleButtons(u8 enable);
void GUI_HandleModalButtons(u8 enable);
unsigned handle_buttons(u32 button, unsigned flags, void *data);
unsigned _handle_modalbuttons_rira10(u32 button, unsigned flags, void *data);
unsigned GUI_ObjButton(struct guiHeader *obj, u32 button, unsigned flags);
void GUI_TouchRelease(void);
void GUI_HandleInput(int source, int value);
// Back to power-on state: empty list, no selection, handlers unregistered.
void GUI_Reset(void);

// ---- Label -------------------------------------------------------------------------

guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const struct LabelDesc *desc,
                                const char *(*strCallback)(guiObject_t *, const void *),
                                void (*pressCallback)(guiObject_t *, s8, const void *),
                                const void *data);
void GUI_DrawLabel(struct guiHeader *obj);
void GUI_DrawLabelHelper(u16 obj_x, u16 obj_y, u16 obj_w, u16 obj_h, const char *str,
                         const struct LabelDesc *desc, u8 is_selected);
u8 GUI_TouchLabel(struct guiHeader *obj, struct touch *coords, s8 press_type);
void GUI_SetLabelDesc(guiLabel_t *label, struct LabelDesc *desc);

// ---- Button ------------------------------------------------------------------------

guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              const char *(*strCallback)(guiObject_t *, const void *),
                              void (*CallBack)(guiObject_t *, const void *),
                              const void *cb_data);
guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc,
                                       const char *(*strCallback)(guiObject_t *, const void *),
                                       void (*CallBack)(guiObject_t *, const void *),
                                       const void *cb_data);
void GUI_DrawButton(struct guiHeader *obj);
int GUI_TouchButton(struct guiHeader *obj, int press_type);
void GUI_ButtonEnable(struct guiHeader *obj, u8 enable);
u8 GUI_IsButtonEnabled(struct guiHeader *obj);
int GUI_ButtonWidth(enum ButtonType type);
int GUI_ButtonHeight(enum ButtonType type);

// ---- Image -------------------------------------------------------------------------

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height,
                                   u16 x_off, u16 y_off, const char *file,
                                   void (*callback)(guiObject_t *, s8, const void *),
                                   const void *cb_data);
#define GUI_CreateImage(image, x, y, w, h, file) \
    GUI_CreateImageOffset(image, x, y, w, h, 0, 0, file, NULL, NULL)
void GUI_DrawImage(struct guiHeader *obj);
u8 GUI_TouchImage(struct guiHeader *obj, struct touch *coords, s8 press_type);
void GUI_ChangeImage(struct guiImage *image, const char *file, u16 x_off, u16 y_off);
void GUI_ReplaceImage(struct guiImage *image, const char *file, u16 x_off, u16 y_off);

// ---- Rectangle ---------------------------------------------------------------------

guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const struct LabelDesc *desc);
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                              const struct LabelDesc *desc,
                              void (*CallBack)(guiObject_t *, const void *), const void *data);
void GUI_DrawRect(struct guiHeader *obj);

// ---- Bar graph and trim indicator --------------------------------------------------

guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                                s16 min, s16 max, u8 direction,
                                s32 (*Callback)(void *data), void *cb_data);
void GUI_DrawBarGraph(struct guiHeader *obj);

// ---- XY graph ----------------------------------------------------------------------

guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height,
                               s16 min_x, s16 min_y, s16 max_x, s16 max_y,
                               u16 gridx, u16 gridy,
                               s32 (*Callback)(s32 xval, void *data),
                               u8 (*point_cb)(s16 *x, s16 *y, u8 pos, void *data),
                               u8 (*touch_cb)(s16 x, s16 y, void *data),
                               void *cb_data);
void GUI_DrawXYGraph(struct guiHeader *obj);

// ---- Scroll bar --------------------------------------------------------------------

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height,
                                 u8 num_items, struct guiHeader *parent,
                                 int (*press_cb)(struct guiHeader *, u8, s8, void *),
                                 void *data);
void GUI_DrawScrollbar(struct guiHeader *obj);
u8 GUI_TouchScrollbar(struct guiHeader *obj, struct touch *coords, s8 press_type);
void GUI_SetScrollbar(struct guiScrollbar *scrollbar, u8 pos);
u8 GUI_GetScrollbarNumItems(struct guiScrollbar *scrollbar);

// ---- Value selector ----------------------------------------------------------------

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const struct LabelDesc *desc,
                                       void (*select_cb)(guiObject_t *, void *),
                                       const char *(*value_cb)(guiObject_t *, int, void *),
                                       void *cb_data);
guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width,
                                       u16 height, const struct LabelDesc *desc,
                                       void (*select_cb)(guiObject_t *, void *),
                                       const char *(*value_cb)(guiObject_t *, int, void *),
                                       const char *(*input_value_cb)(guiObject_t *, int, int, void *),
                                       void *cb_data);
void GUI_DrawTextSelect(struct guiHeader *obj);
void GUI_PressTextSelect(struct guiHeader *obj, u32 button, s8 press_type);
u8 GUI_TouchTextSelect(struct guiHeader *obj, struct touch *coords, s8 press_type);
void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable);
u8 GUI_IsTextSelectEnabled(struct guiHeader *obj);
void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable);
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep,
                         u8 *_changed);

// ---- Scrollable list ---------------------------------------------------------------

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width,
                                  u16 height, u8 row_height, u8 item_count,
                                  int (*row_cb)(int absrow, int relrow, int y, void *data),
                                  guiObject_t *(*getobj_cb)(int relrow, int col, void *data),
                                  int (*size_cb)(int absrow, void *data),
                                  void *data);
void GUI_DrawScrollable(struct guiHeader *obj);
void GUI_RemoveScrollableObjs(struct guiHeader *obj);
guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj);
guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col);
guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col);
guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, int row_idx);
int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj);
int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable);
int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable);

// ---- Dialog ------------------------------------------------------------------------

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height,
                              const char *title,
                              const char *(*string_cb)(guiObject_t *obj, void *data),
                              void (*CallBack)(u8 state, void *data),
                              enum DialogType dgType, void *data);
void GUI_DrawDialog(struct guiHeader *obj);
void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h);
void DialogClose(struct guiHeader *obj, u8 state);

// ---- On-screen keyboard ------------------------------------------------------------

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
                                s32 max_size, void (*CallBack)(guiObject_t *obj, void *data),
                                void *cb_data);
void GUI_DrawKeyboard(struct guiHeader *obj);
u8 GUI_TouchKeyboard(struct guiHeader *obj, struct touch *coords, s8 press_type);
