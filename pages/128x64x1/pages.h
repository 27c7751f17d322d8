// The page framework of the 128x64 screen: the table of all pages, the page
// stack behind EXIT, the quick pages of the main screen, the three menus,
// the shared page memory and GUI object storage, and the common dialogs.
//
// Only one page exists at a time. Changing page removes every GUI object of
// the old page (and zero-fills their storage) before the new page builds
// its own from nothing.
#pragma once

#include "common.h"
#include "gui/gui.h"

// Page identifiers. The numbers are kept in the page stack; quick pages are
// stored in model files by page name.
enum PageID {
    PAGEID_MAIN = 0,
    PAGEID_MENU,       // 1
    PAGEID_MODELMNU,   // 2
    PAGEID_TXMENU,     // 3
    PAGEID_USB,        // 4
    PAGEID_ABOUT,      // 5
    PAGEID_MODEL,      // 6
    PAGEID_MIXER,      // 7
    PAGEID_TIMER,      // 8
    PAGEID_TELEMCFG,   // 9
    PAGEID_TRIM,       // 10
    PAGEID_MAINCFG,    // 11
    PAGEID_VOICECFG,   // 12
    PAGEID_TXCFG,      // 13
    PAGEID_CHANMON,    // 14
    PAGEID_TELEMMON,   // 15
    PAGEID_RANGE,      // 16
    PAGEID_SPLASH,     // 17
    PAGEID_EDITLIMIT,  // 18
    PAGEID_MIXTEMPL,   // 19
    PAGEID_EDITCURVE,  // 20
    PAGEID_LOADSAVE,   // 21
    PAGEID_REORDER,    // 22
    PAGEID_LANGUAGE,   // 23
    PAGEID_CALIB,      // 24
    PAGEID_TRIMEDIT,   // 25
    PAGEID_TGLEDIT,    // 26
    PAGEID_PROTOCFG,   // 27
    PAGEID_TYPECFG,    // 28
    PAGEID_TRAINCFG,   // 29
    PAGEID_LAYOUT,     // 30
    PAGEID_LAST,       // 31: number of pages
};

// One row of the page table. A page whose screen is not part of this build
// has no init: it is "not available", and requests to show it are ignored
// (its menu entry is left out; a quick page naming it is skipped).
struct page {
    void (*init)(int page);
    void (*event)(void);
    void (*exit)(void);
    const char *pageName;
};
extern const struct page pages[PAGEID_LAST];

// Menu attribute of each page: high nibble the menu (0x10 main, 0x20 model,
// 0x30 transmitter, 0 none), low nibble the MixerMode values that list it.
extern const u8 PAGE_MENU_ATTR[PAGEID_LAST];
enum { MENU_MAIN = 0x10, MENU_MODEL = 0x20, MENU_TX = 0x30 };

// ---- Page memory ------------------------------------------------------------

enum { MAINPAGE_ELEMS = NUM_LAYOUT_ELEMS };

struct main_page {
    s16 battery;               // millivolts last shown
    s32 elem[MAINPAGE_ELEMS];  // value last shown by each element
};

struct menu_page {
    unsigned menu_id;  // MENU_MAIN, MENU_MODEL or MENU_TX
};

struct pagemem {
    union {
        struct main_page main_page;
        struct menu_page menu_page;
    } u;
};
extern struct pagemem pagemem;

// ---- GUI object storage -------------------------------------------------------

struct mainpage_obj {
    guiLabel_t name;
    union {
        guiBarGraph_t bar;
        guiLabel_t box;
        guiImage_t img;
    } elem[MAINPAGE_ELEMS];
};

struct menu_obj {
    guiLabel_t idx[SCROLLABLE_MAX_ROWS];
    guiLabel_t name[SCROLLABLE_MAX_ROWS];
    guiScrollable_t scrollable;
};

struct splash_obj {
    guiImage_t image;
    guiLabel_t version;
};

struct gui_objs {
    guiDialog_t dialog;  // the one dialog that may sit on top of any page
    union {
        struct mainpage_obj mainpage;
        struct menu_obj menu;
        struct splash_obj splash;
    } u;
};
extern struct gui_objs gui_objs;

// The firmware's version text (splash page).
extern const char OrvantileVersion[];

// ---- Framework (pages.cpp) ------------------------------------------------------

typedef unsigned (*pageActionCB_t)(u32 button, unsigned flags, void *data);

void PAGE_Init(void);
void PAGE_Event(void);
void PAGE_ChangeByID(enum PageID id, s8 menuPage);
void PAGE_PushByID(enum PageID id, int page);
void PAGE_Pop(void);
int PAGE_GetID(void);
const char *PAGE_GetName(int i);
int PAGE_GetNumPages(void);
int PAGE_GetStartPage(void);
int PAGE_IsValidQuickPage(int page);
// 1 when the page can be shown in this build (its table row has an init).
int PAGE_IsAvailable(int page);
u8 PAGE_SetModal(u8 _modal);
u8 PAGE_GetModal(void);
void PAGE_SetActionCB(pageActionCB_t callback);
unsigned default_button_action_cb(u32 button, unsigned flags, void *data);
void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected);
void PAGE_SaveCurrentPos(void);
void PAGE_ShowHeader(const char *title);
void PAGE_RemoveAllObjects(void);
int PAGE_QuickPage(u32 buttons, u8 flags, void *data);
void PAGE_ChangeQuick(int dir);
u8 PAGE_TelemStateCheck(char *str, int strlen);
void PAGE_Test(void);
// Depth of the page stack (0: only the main page); for tests.
int PAGE_StackDepth(void);
// Power-on state of the framework, the menus, the splash and the dialogs
// (tests).
void PAGE_ResetState(void);

// ---- Menus (menus.cpp) ----------------------------------------------------------

void PAGE_MenuInit(int page);
void PAGE_ModelMenuInit(int page);
void PAGE_TxMenuInit(int page);
// Number of entries the menu `menu_id` lists in the current mixer mode.
int PAGE_MenuCount(unsigned menu_id);
void PAGE_MenuResetState(void);

// ---- Dialogs (dialogs.cpp) -----------------------------------------------------

u8 PAGE_DialogVisible(void);
void PAGE_ShowSafetyDialog(void);
void PAGE_ShowBindingDialog(u8 update);
void PAGE_CloseBindingDialog(void);
void PAGE_ShowWarning(const char *title, const char *str);
void PAGE_ShowLowBattDialog(void);
void PAGE_ShowModuleDialog(const char **missing);
void PAGE_ShowResetPermTimerDialog(const void *guiObj, int data);
// Registers the dialogs with the protocol framework.
void PAGE_RegisterDialogs(void);
void PAGE_DialogResetState(void);

// ---- Main page (main_page.cpp) -------------------------------------------------

void PAGE_MainInit(int page);
void PAGE_MainEvent(void);
void PAGE_MainExit(void);
void GetElementSize(unsigned int type, u16 *w, u16 *h);
void AdjustIconSize(u16 *x, u16 *y, u16 *h, u16 *w);
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h);
int MAINPAGE_FindNextElem(unsigned int type, int idx);
void PAGE_MainResetState(void);

// Toggle icons (toggle_select.cpp): icon index = file number (bits 7..6,
// "media/toggle0.bmp".."media/toggle3.bmp") and position in the file's
// strip of 8-pixel icons (bits 5..0).
struct ImageMap TGLICO_GetImage(int idx);
void TGLICO_ResetCache(void);

// ---- Splash (splash_page.cpp) ---------------------------------------------------

void PAGE_SplashInit(int page);
void PAGE_SplashEvent(void);
void PAGE_SplashResetState(void);
