// The three menus (main, model, transmitter): a numbered list of the pages
// whose menu attribute names the menu and the current mixer mode. Each menu
// reopens on the row that was selected when it was left.
#include "pages/128x64x1/menus.h"

#include "config/display.h"

static u16 current_selected[3];

#define mp (PAGE_Memory<menu_page>())
#define gui (&PAGE_Objects<menu_obj>())

// A page belongs to a menu when its attribute names the menu and the
// attribute's mode mask holds the current mixer mode.
int PAGE_MenuHolds(int page, unsigned menu_id)
{
    if (page < 0 || page >= PAGEID_LAST)
        return 0;
    u8 attr = PAGE_MENU_ATTR[page];
    return (attr & 0xf0) == menu_id && (attr & Model.mixer_mode) == Model.mixer_mode;
}

// It is listed when it also exists in this build.
static int in_menu(int page, unsigned menu_id)
{
    return PAGE_MenuHolds(page, menu_id) && PAGE_IsAvailable(page);
}

int PAGE_MenuCount(unsigned menu_id)
{
    int n = 0;
    for (int i = 0; i < PAGEID_LAST; i++)
        if (in_menu(i, menu_id))
            n++;
    return n;
}

static int nth_page(unsigned menu_id, int n)
{
    for (int i = 0; i < PAGEID_LAST; i++) {
        if (in_menu(i, menu_id) && n-- == 0)
            return i;
    }
    return -1;
}

// Each number label keeps its own row number, so it shows the right number
// whenever it is drawn (the scratch string is shared by all callbacks).
static const char *idx_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d.", (int)(intptr_t)data);
    return tempstring;
}

static const char *name_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return PAGE_GetName((int)(intptr_t)data);
}

static void press_cb(guiObject_t *obj, s8 press_type, const void *data)
{
    (void)obj;
    if (press_type == PRESS_TYPE_RELEASE)
        PAGE_PushByID((enum PageID)(intptr_t)data, 0);
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    int page = nth_page(mp.menu_id, absrow);
    if (page < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    u16 lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->idx[relrow], 0, y, 16, lh, &LABEL_FONT, idx_cb, NULL,
                       (const void *)(intptr_t)(u8)(absrow + 1));
    GUI_CreateLabelBox(&gui->name[relrow], 17, y, 94, lh, &MENU_FONT, name_cb, press_cb,
                       (const void *)(intptr_t)page);
    return 1;
}

static void menu_build(unsigned menu_id, int page, u16 *selected)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    mp.menu_id = menu_id;
    PAGE_ShowHeader(PAGE_GetName(page));
    int count = PAGE_MenuCount(menu_id);
    u8 hh = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (u8)count, row_cb, NULL, NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, selected);
}

void PAGE_MenuInit(int page)
{
    (void)page;
    menu_build(MENU_MAIN, PAGEID_MENU, &current_selected[0]);
}

void PAGE_ModelMenuInit(int page)
{
    (void)page;
    menu_build(MENU_MODEL, PAGEID_MODELMNU, &current_selected[1]);
}

void PAGE_TxMenuInit(int page)
{
    (void)page;
    menu_build(MENU_TX, PAGEID_TXMENU, &current_selected[2]);
}

void PAGE_MenuResetState(void)
{
    memset(current_selected, 0, sizeof(current_selected));
}
