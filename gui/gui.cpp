// GUI object core: the object list, drawing and refresh of dirty objects,
// the selection cursor, button routing and the modal object.
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"

// Keeps the current page's widgets in one singly linked list starting at objHEAD and runs drawing,
// selection and button handling from it. Removing or changing an object sets its dirty flag or
// raises FullRedraw, and nothing reaches the display until GUI_RefreshScreen picks a full or a
// partial pass. Button events enter through handle_buttons, which moves objSELECTED or hands the
// event to the selected widget through GUI_ObjButton. A modal object narrows both paths, because
// refresh and selection then start at it instead of at objHEAD. List order therefore matters: it
// sets the drawing order, the cursor order and what belongs to a dialog.
struct guiHeader *objHEAD;
struct guiHeader *objSELECTED;
// The object being pressed. GUI_ObjButton sets it on ENTER and clears it on release, and
// GUI_TouchRelease uses it to find the widget to release.
struct guiHeader *objTOUCHED;
struct guiDialog *objDIALOG;
// Target for EXIT in the modal handler, and for ENTER when nothing is selected.
struct guiHeader *objModalButton;
// Holds an enum FULL_REDRAW value. Besides requesting a full pass, any nonzero value makes
// GUI_DrawBackground ignore partial clears.
u8 FullRedraw;

// Called with the new object when the selection moves, and with NULL when EXIT clears it.
static void (*select_notify)(guiObject_t *obj);
static buttonAction_t button_action;
static buttonAction_t button_modalaction;

// Only the drawn 37 x 15 button plate exists on this display.
const struct ImageMap image_map[IMAGE_LAST] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {NULL, 37, 15, 0, 0},  // DRAW_BTN32_15
};
// Seventeen empty entries put the plate at index 17, which must equal IMAGE_LAST - 1 = 18 - 1. An
// image name added after DRAW_BTN32_15 stops the build here.
static_assert(DRAW_BTN32_15 == IMAGE_LAST - 1, "image_map initialiser order");

#define BTN(b) BUTTON_BIT(b)
static const u32 NAV_BUTTONS = BUTTON_MASK_NAVIGATION;
static const unsigned GUI_BUTTON_FLAGS =
    BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY;

static inline int is_selectable_visible(const struct guiHeader *obj)
{
    // One comparison tests that SELECTABLE is set and HIDDEN is clear. Flags 0x29 masked with 0x22
    // give 0x20 and pass, while 0x2B gives 0x22 and fails.
    return (obj->flags & (OBJF_SELECTABLE | OBJF_HIDDEN)) == OBJF_SELECTABLE;
}

// ---- Object list -----------------------------------------------------------

void connect_object(struct guiHeader *obj)
{
    // The object becomes the tail, so its old link must go. It must not be in the list already:
    // the walk below would end at the object itself and link it to itself, and later walks would
    // never finish.
    obj->next = NULL;
    obj->flags |= OBJF_CONNECTED | OBJF_DIRTY;
    if (!objHEAD) {
        objHEAD = obj;
        return;
    }
    struct guiHeader *last = objHEAD;
    while (last->next)
        last = last->next;
    last->next = obj;
}

// Unlinks obj from the list starting at *head; 1 if it was there.
static int unlink_from(struct guiHeader **head, struct guiHeader *obj)
{
    // The head has no predecessor whose link could be changed, so the caller's head pointer is
    // moved instead. Taking it by address lets the same code serve objHEAD and a scrollable's
    // private list.
    if (*head == obj) {
        *head = obj->next;
        return 1;
    }
    for (struct guiHeader *p = *head; p; p = p->next) {
        if (p->next == obj) {
            p->next = obj->next;
            return 1;
        }
    }
    return 0;
}

// Undoes type-specific ties first, then clears the global pointers to the object, and unlinks it
// last. The record itself stays with its owner. One call can remove several objects, so a caller
// looping over the list must read its link again after each call.
void GUI_RemoveObj(struct guiHeader *obj)
{
    if (!obj)
        return;
    switch (obj->Type) {
    case Dialog:
        // What follows a dialog in the list goes with it. This happens while the dialog is still
        // linked, because GUI_RemoveHierObjects finds its starting point by walking from objHEAD.
        GUI_HandleModalButtons(0);
        if (obj->next)
            GUI_RemoveHierObjects(obj->next);
        objDIALOG = NULL;
        objModalButton = NULL;
        break;
    case Keyboard:
        // The action is part of the widget record, so it is unregistered before the owner can
        // reuse that memory.
        BUTTON_UnregisterCallback(&((guiKeyboard_t *)obj)->action);
        break;
    case Scrollbar:
        BUTTON_UnregisterCallback(&((guiScrollbar_t *)obj)->action);
        break;
    case Scrollable: {
        guiScrollable_t *scrollable = (guiScrollable_t *)obj;
        GUI_RemoveScrollableObjs(obj);
        // The scroll bar is embedded in the list's record but is an object of its own, so it is
        // removed separately, and just when it is connected.
        if (scrollable->scrollbar.header.flags & OBJF_CONNECTED)
            GUI_RemoveObj(&scrollable->scrollbar.header);
        break;
    }
    default:
        break;
    }
    // Later button events follow these pointers, so neither may keep naming a removed object.
    if (obj == objTOUCHED)
        objTOUCHED = NULL;
    if (obj == objSELECTED)
        objSELECTED = NULL;
    obj->flags &= ~OBJF_CONNECTED;
    if (!unlink_from(&objHEAD, obj) && (obj->flags & OBJF_IN_SCROLLABLE)) {
        // A single row object removed by its page: it lives in its list's
        // private row list, not in the main one.
        guiScrollable_t *parent = GUI_FindScrollableParent(obj);
        if (parent)
            unlink_from(&parent->head, obj);
    }
    // Cleared after unlinking, because unlink_from reads this link to join the neighbours.
    obj->next = NULL;
    // The page under a closed dialog is drawn again in full, even when
    // another dialog opens before the next refresh (that one would otherwise
    // absorb the redraw and leave the old frame around it).
    if (obj->Type == Dialog)
        FullRedraw = REDRAW_EVERYTHING;
    else
        FullRedraw = objHEAD ? REDRAW_IF_NOT_MODAL : REDRAW_EVERYTHING;
}

// Removes obj and everything after it. With A, B, C, D in the list, passing C leaves A and B. An
// object that is not in the main list changes nothing.
void GUI_RemoveHierObjects(struct guiHeader *obj)
{
    if (!obj)
        return;
    if (obj == objHEAD) {
        GUI_RemoveAllObjects();
        return;
    }
    struct guiHeader *prev = objHEAD;
    while (prev && prev->next != obj)
        prev = prev->next;
    if (!prev)
        return;  // not in the list
    // The link is read again each time round, since removing a dialog or a scrollable can take
    // further objects with it.
    while (prev->next)
        GUI_RemoveObj(prev->next);
    FullRedraw = REDRAW_IF_NOT_MODAL;
}

void GUI_RemoveAllObjects(void)
{
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    FullRedraw = REDRAW_EVERYTHING;
}

int GUI_IsEmpty(void)
{
    return objHEAD == NULL;
}

void GUI_SetHidden(struct guiHeader *obj, u8 state)
{
    // Both sides are reduced to 0 or 1, so any nonzero state counts as hidden. An unchanged state
    // returns without causing a redraw.
    if (!!(obj->flags & OBJF_HIDDEN) == !!state)
        return;
    if (state)
        obj->flags |= OBJF_HIDDEN;
    else
        obj->flags &= ~OBJF_HIDDEN;
    // Needed when hiding too: the refresh erases the area of objects that are both hidden and
    // dirty.
    obj->flags |= OBJF_DIRTY;
}

void GUI_GetSize(struct guiHeader *obj, int *width, int *height)
{
    *width = obj->box.width;
    *height = obj->box.height;
}

// ---- Drawing -----------------------------------------------------------------

void _GUI_Redraw(struct guiHeader *obj)
{
    if (obj)
        obj->flags |= OBJF_DIRTY;
}

u8 GUI_ObjectNeedsRedraw(guiObject_t *obj)
{
    return (obj->flags & OBJF_DIRTY) ? 1 : 0;
}

void GUI_RedrawAllObjects(void)
{
    // Draws nothing itself; the next refresh sees the value and repaints the whole screen.
    FullRedraw = REDRAW_EVERYTHING;
}

void GUI_DrawObject(struct guiHeader *obj)
{
    switch (obj->Type) {
    case Button: GUI_DrawButton(obj); break;
    case Label: GUI_DrawLabel(obj); break;
    case Image: GUI_DrawImage(obj); break;
    case Dialog: GUI_DrawDialog(obj); break;
    case XYGraph: GUI_DrawXYGraph(obj); break;
    case BarGraph: GUI_DrawBarGraph(obj); break;
    case TextSelect: GUI_DrawTextSelect(obj); break;
    case Keyboard: GUI_DrawKeyboard(obj); break;
    case Scrollbar: GUI_DrawScrollbar(obj); break;
    case Scrollable: GUI_DrawScrollable(obj); break;
    case Rect: GUI_DrawRect(obj); break;
    case UnknownGUI:
    case CheckBox:
    case Dropdown:
        break;
    }
    // Also reached by the types that draw nothing, so they do not stay dirty.
    obj->flags &= ~OBJF_DIRTY;
}

void GUI_DrawObjects(void)
{
    for (struct guiHeader *obj = objHEAD; obj; obj = obj->next) {
        // Nothing needs erasing here, as GUI_DrawScreen has already cleared the background.
        // Dropping the flag spares the next refresh a needless erase.
        if (obj->flags & OBJF_HIDDEN)
            obj->flags &= ~OBJF_DIRTY;
        else
            GUI_DrawObject(obj);
    }
}

void GUI_DrawScreen(void)
{
    GUI_DrawBackground(0, 0, LCD_WIDTH, LCD_HEIGHT);
    // While FullRedraw is set, the partial clears of the widgets are no-ops:
    // the screen was just cleared.
    FullRedraw = REDRAW_IF_NOT_MODAL;
    GUI_DrawObjects();
    FullRedraw = REDRAW_ONLY_DIRTY;
    LCD_ForceUpdate();
}

// Draws the pending changes from headObj onwards, or from the modal object or list head when it is
// NULL. It does not update the LCD after a partial pass, so it can call itself for row lists while
// GUI_RefreshScreen sends the result once.
void _GUI_RefreshScreen(struct guiHeader *headObj)
{
    guiObject_t *modal = GUI_IsModal();
    if (FullRedraw) {
        if (modal && modal->Type == Dialog && FullRedraw == REDRAW_IF_NOT_MODAL) {
            // Something under an open dialog went away: only the dialog and
            // what follows it are refreshed.
            FullRedraw = REDRAW_ONLY_DIRTY;
        } else {
            GUI_DrawScreen();
            return;
        }
    }
    // With a modal object open, the objects before it are skipped and keep their dirty flags until
    // it is gone.
    struct guiHeader *start = headObj ? headObj : (modal ? modal : objHEAD);
    // Erasing is a pass of its own, done before any drawing. In a single pass, a hidden object
    // late in the list could wipe out an overlapping object that had just been drawn.
    for (struct guiHeader *obj = start; obj; obj = obj->next) {
        if ((obj->flags & (OBJF_HIDDEN | OBJF_DIRTY)) == (OBJF_HIDDEN | OBJF_DIRTY)) {
            GUI_DrawBackground(obj->box.x, obj->box.y, obj->box.width, obj->box.height);
            obj->flags &= ~OBJF_DIRTY;
        }
    }
    for (struct guiHeader *obj = start; obj; obj = obj->next) {
        if (obj->flags & OBJF_HIDDEN)
            continue;
        // Row objects are in the scrollable's private list, which this loop would not reach. The
        // nested call refreshes just the rows that changed.
        if (obj->Type == Scrollable && ((guiScrollable_t *)obj)->head) {
            _GUI_RefreshScreen(((guiScrollable_t *)obj)->head);
            continue;
        }
        if (obj->flags & OBJF_DIRTY) {
            if (obj->flags & OBJF_TRANSPARENT)
                GUI_DrawBackground(obj->box.x, obj->box.y, obj->box.width, obj->box.height);
            GUI_DrawObject(obj);
        }
    }
}

void GUI_RefreshScreen(void)
{
    _GUI_RefreshScreen(NULL);
    LCD_ForceUpdate();
}

void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h)
{
    if (w == 0 || h == 0)
        return;
    // During a full redraw just a request for the whole screen is carried out. A widget clearing
    // 20 x 8 at (10, 10) is ignored, so it cannot erase neighbours already drawn in this pass.
    if (FullRedraw) {
        if (x == 0 && y == 0 && w == LCD_WIDTH && h == LCD_HEIGHT)
            LCD_FillRect(0, 0, LCD_WIDTH, LCD_HEIGHT, 0);
        return;
    }
    if (objDIALOG)
        GUI_DialogDrawBackground(x, y, w, h);
    else
        LCD_FillRect(x, y, w, h, 0);
}

// ---- Selection -------------------------------------------------------------------

guiObject_t *GUI_GetSelected(void)
{
    return objSELECTED;
}

void GUI_SetSelected(guiObject_t *obj)
{
    // NULL is ignored, so this call cannot clear the selection. Selecting the same object again
    // does not repeat the notification.
    if (!obj || obj == objSELECTED)
        return;
    // The old and the new object are both marked dirty, so the highlight is redrawn on each.
    if (objSELECTED)
        objSELECTED->flags |= OBJF_DIRTY;
    // Set before the callback runs, so GUI_GetSelected already returns the new object there.
    objSELECTED = obj;
    if (select_notify)
        select_notify(obj);
    obj->flags |= OBJF_DIRTY;
}

void GUI_SetSelectable(guiObject_t *obj, u8 selectable)
{
    if (selectable) {
        obj->flags |= OBJF_SELECTABLE;
        return;
    }
    obj->flags &= ~OBJF_SELECTABLE;
    // An object that can no longer be selected must not stay selected. The selection becomes
    // empty, and select_notify is not called.
    if (obj == objSELECTED) {
        objSELECTED = NULL;
        obj->flags |= OBJF_DIRTY;
    }
}

u8 GUI_IsSelectable(guiObject_t *obj)
{
    return (obj->flags & OBJF_SELECTABLE) ? 1 : 0;
}

void GUI_Select1stSelectableObj(void)
{
    for (struct guiHeader *obj = objHEAD; obj; obj = obj->next) {
        if (obj->flags & OBJF_SELECTABLE) {
            GUI_SetSelected(obj);
            return;
        }
    }
}

// Searches forward and wraps at the end. With selectable B and C, C leads back to B. Inside a
// scrollable, the list is asked for its next entry first, and when it has none the search goes on
// after the scrollable.
guiObject_t *GUI_GetNextSelectable(struct guiHeader *origObj)
{
    if (!objHEAD)
        return NULL;
    if (origObj && (origObj->flags & OBJF_IN_SCROLLABLE)) {
        guiScrollable_t *scrollable = GUI_FindScrollableParent(origObj);
        if (scrollable) {
            guiObject_t *obj = GUI_ScrollableGetNextSelectable(scrollable, origObj);
            if (obj)
                return obj;
            origObj = &scrollable->header;
        }
    }
    struct guiHeader *obj;
    if (origObj) {
        obj = origObj->next;
    } else {
        // With no origin the search starts at the modal object, which keeps the cursor from
        // wrapping to objects before it.
        guiObject_t *modal = GUI_IsModal();
        obj = modal ? modal : objHEAD;
    }
    while (obj && !is_selectable_visible(obj))
        obj = obj->next;
    if (obj && obj->Type == Scrollable)
        obj = GUI_ScrollableGetNextSelectable((guiScrollable_t *)obj, NULL);
    // Wraps by starting over without an origin. The second call has origObj NULL, so it cannot
    // recurse again.
    if (!obj && origObj)
        return GUI_GetNextSelectable(NULL);
    return obj;
}

guiObject_t *GUI_GetPrevSelectable(struct guiHeader *origObj)
{
    if (origObj && (origObj->flags & OBJF_IN_SCROLLABLE)) {
        guiScrollable_t *scrollable = GUI_FindScrollableParent(origObj);
        if (scrollable) {
            guiObject_t *obj = GUI_ScrollableGetPrevSelectable(scrollable, origObj);
            if (obj)
                return obj;
            origObj = &scrollable->header;
        }
    }
    guiObject_t *modal = GUI_IsModal();
    struct guiHeader *found = NULL;
    struct guiHeader *obj = modal ? modal : objHEAD;
    // The list has no backward links, so the walk remembers the last selectable object before
    // origObj. With A, B, C, starting at C gives B. With a NULL origin the walk runs to the end
    // and gives C.
    for (; obj && obj != origObj; obj = obj->next) {
        if (is_selectable_visible(obj))
            found = obj;
    }
    if (obj && !found) {
        // Nothing before origObj: wrap around to the last one after it.
        for (struct guiHeader *o = obj->next; o; o = o->next) {
            if (is_selectable_visible(o))
                found = o;
        }
    }
    // No other candidate exists, so the selection stays where it is.
    if (!found)
        found = origObj;
    if (found && found->Type == Scrollable)
        return GUI_ScrollableGetPrevSelectable((guiScrollable_t *)found, NULL);
    return found;
}

void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj))
{
    select_notify = notify_cb;
}

// ---- Modal objects and buttons ---------------------------------------------------

guiObject_t *GUI_IsModal(void)
{
    // A dialog takes precedence over any other modal object. Otherwise the first connected,
    // visible object with OBJF_MODAL counts, so hiding it ends its modal effect.
    if (objDIALOG)
        return &objDIALOG->header;
    for (struct guiHeader *obj = objHEAD; obj; obj = obj->next) {
        if ((obj->flags & (OBJF_CONNECTED | OBJF_MODAL | OBJF_HIDDEN)) ==
            (OBJF_CONNECTED | OBJF_MODAL))
            return obj;
    }
    return NULL;
}

void GUI_HandleButtons(u8 enable)
{
    if (enable)
        BUTTON_RegisterCallback(&button_action, NAV_BUTTONS, GUI_BUTTON_FLAGS, handle_buttons, NULL);
    else
        BUTTON_UnregisterCallback(&button_action);
}

void GUI_HandleModalButtons(u8 enable)
{
    // Asks for every button code, unlike GUI_HandleButtons, which asks for the navigation keys.
    if (enable)
        BUTTON_RegisterCallback(&button_modalaction, 0xffffffff, GUI_BUTTON_FLAGS,
                                _handle_modalbuttons_rira10, NULL);
    else
        BUTTON_UnregisterCallback(&button_modalaction);
}

// Returns 1 when the event is used up and 0 to leave it to others. An open modal object makes
// unused LEFT, RIGHT and ENTER events count as used, so they do not reach the page behind it.
unsigned handle_buttons(u32 button, unsigned flags, void *data)
{
    (void)data;
    guiObject_t *modal = GUI_IsModal();
    if (button & (BTN(BUT_LEFT) | BTN(BUT_RIGHT) | BTN(BUT_ENTER))) {
        if (objSELECTED)
            return (GUI_ObjButton(objSELECTED, button, flags) || modal) ? 1 : 0;
        return modal ? 1 : 0;
    }
    // UP, DOWN and EXIT act on release or long press, so the initial press is just claimed here.
    if (!(flags & (BUTTON_RELEASE | BUTTON_LONGPRESS))) {
        // A press of UP, DOWN or EXIT. EXIT with nothing selected is left to
        // the page framework unless a modal object is open.
        if (!objSELECTED && (button & BTN(BUT_EXIT)))
            return modal ? 1 : 0;
        return 1;
    }
    if (button & (BTN(BUT_UP) | BTN(BUT_DOWN))) {
        guiObject_t *obj;
        // With nothing selected, UP also searches forward, so either key lands on the first
        // selectable object.
        if ((button & BTN(BUT_DOWN)) || !objSELECTED)
            obj = GUI_GetNextSelectable(objSELECTED);
        else
            obj = GUI_GetPrevSelectable(objSELECTED);
        if (obj && obj != objSELECTED)
            GUI_SetSelected(obj);
        return 1;
    }
    if (button & BTN(BUT_EXIT)) {
        if (flags & BUTTON_LONGPRESS)
            return 1;
        if ((flags & BUTTON_RELEASE) && objSELECTED) {
            // EXIT closes an open dialog with state 0. Without one it drops the selection, and the
            // old object is marked dirty to lose its highlight.
            if (objDIALOG) {
                DialogClose(&objDIALOG->header, 0);
            } else {
                objSELECTED->flags |= OBJF_DIRTY;
                objSELECTED = NULL;
                if (select_notify)
                    select_notify(NULL);
            }
        }
        return 1;
    }
    return 1;
}

unsigned _handle_modalbuttons_rira10(u32 button, unsigned flags, void *data)
{
    (void)data;
    // This handler acts on the press, so the matching release is swallowed and cannot trigger
    // anything else.
    if (flags & BUTTON_RELEASE)
        return 1;
    if (button & BTN(BUT_EXIT)) {
        objTOUCHED = objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    if (button & BTN(BUT_ENTER)) {
        // ENTER releases the selected object, or the modal button when nothing is selected.
        // GUI_TouchRelease does the work through objTOUCHED and returns at once if that is NULL.
        objTOUCHED = objSELECTED ? objSELECTED : objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

unsigned GUI_ObjButton(struct guiHeader *obj, u32 button, unsigned flags)
{
    // RELEASE is tested first, so an event carrying both release and long-press flags counts as a
    // release.
    s8 press_type = (flags & BUTTON_RELEASE) ? PRESS_TYPE_RELEASE
                    : (flags & BUTTON_LONGPRESS) ? PRESS_TYPE_LONG
                                                 : PRESS_TYPE_PRESS;
    switch (obj->Type) {
    // A value selector takes every key passed here, while labels, images and buttons react to
    // ENTER alone and return 0 for LEFT and RIGHT.
    case TextSelect:
        GUI_PressTextSelect(obj, button, press_type);
        return 1;
    case Label:
    case Image:
        if (!(button & BTN(BUT_ENTER)))
            return 0;
        objTOUCHED = obj;
        if (obj->Type == Label)
            GUI_TouchLabel(obj, NULL, press_type);
        else
            GUI_TouchImage(obj, NULL, press_type);
        if (press_type == PRESS_TYPE_RELEASE)
            objTOUCHED = NULL;
        return 1;
    case Button: {
        if (!(button & BTN(BUT_ENTER)))
            return 0;
        objTOUCHED = obj;
        int handled = GUI_TouchButton(obj, press_type);
        // The widget's callback has already run and may have removed obj, so the code clears the
        // global pointer without reading the record.
        if (press_type == PRESS_TYPE_RELEASE)
            objTOUCHED = NULL;
        return handled ? 1 : 0;
    }
    default:
        return 0;
    }
}

void GUI_TouchRelease(void)
{
    struct guiHeader *obj = objTOUCHED;
    if (!obj)
        return;
    switch (obj->Type) {
    case Button: GUI_TouchButton(obj, PRESS_TYPE_RELEASE); break;
    case Label: GUI_TouchLabel(obj, NULL, PRESS_TYPE_RELEASE); break;
    case Image: GUI_TouchImage(obj, NULL, PRESS_TYPE_RELEASE); break;
    case TextSelect: GUI_TouchTextSelect(obj, NULL, PRESS_TYPE_RELEASE); break;
    case Keyboard: GUI_TouchKeyboard(obj, NULL, PRESS_TYPE_RELEASE); break;
    case Scrollbar: GUI_TouchScrollbar(obj, NULL, PRESS_TYPE_RELEASE); break;
    default: break;
    }
    objTOUCHED = NULL;
}

void GUI_HandleInput(int source, int value)
{
    // Input movements matter just while a value selector is selected, and just if it has an
    // InputValueCB.
    if (!objSELECTED || objSELECTED->Type != TextSelect)
        return;
    guiTextSelect_t *select = (guiTextSelect_t *)objSELECTED;
    if (!select->InputValueCB)
        return;
    select->InputValueCB(objSELECTED, source, value, select->cb_data);
    objSELECTED->flags |= OBJF_DIRTY;
}

void GUI_Reset(void)
{
    GUI_HandleButtons(0);
    GUI_HandleModalButtons(0);
    // The list is dropped without visiting its objects, so their flags and next links stay as they
    // were.
    objHEAD = NULL;
    objSELECTED = NULL;
    objTOUCHED = NULL;
    objDIALOG = NULL;
    objModalButton = NULL;
    previous_selected_obj = NULL;
    select_notify = NULL;
    FullRedraw = REDRAW_ONLY_DIRTY;
}
