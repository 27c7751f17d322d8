// The page framework of the 128x64 screen: the table of all pages, the page
// stack behind EXIT, the quick pages of the main screen, the three menus,
// the shared page memory and GUI object storage, and the common dialogs.
//
// Only one page exists at a time. Changing page removes every GUI object of
// the old page (and zero-fills their storage) before the new page builds
// its own from nothing.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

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
    // Puts the page's own statics (remembered list rows and the like) back to
    // their power-on state; null when it keeps none. Used by PAGE_ResetState.
    void (*reset)(void);
};
extern const struct page pages[PAGEID_LAST];

// Menu attribute of each page: high nibble the menu (0x10 main, 0x20 model,
// 0x30 transmitter, 0 none), low nibble the MixerMode values that list it.
extern const u8 PAGE_MENU_ATTR[PAGEID_LAST];
enum { MENU_MAIN = 0x10, MENU_MODEL = 0x20, MENU_TX = 0x30 };

// ---- Page memory and GUI object storage --------------------------------------
// Two static blocks belong to the page on screen and are reused by the next
// one. Each page declares its own working-state record and object set in its
// own header and views the blocks through PAGE_Memory<T>() and
// PAGE_Objects<T>(); a record that does not fit is a compile-time error.
//
// pagemem: the page's working state. The framework never clears it; each
// page's init sets up what it uses, and the pages of one family (the mixer
// list and its editors) hand state to each other through one shared record.
//
// gui_objs: the page's GUI object records, after the one dialog that may sit
// on top of any page. The framework zero-fills the whole block whenever it
// removes all objects.
enum {
    PAGE_MEMORY_SIZE = 8192,
    PAGE_OBJECTS_SIZE = 32768,
};

struct pagemem {
    alignas(std::max_align_t) unsigned char u[PAGE_MEMORY_SIZE];
};
extern struct pagemem pagemem;

struct gui_objs {
    guiDialog_t dialog;  // the one dialog that may sit on top of any page
    alignas(std::max_align_t) unsigned char u[PAGE_OBJECTS_SIZE];
};
extern struct gui_objs gui_objs;

template <typename T> inline T &PAGE_Memory()
{
    static_assert(sizeof(T) <= PAGE_MEMORY_SIZE, "page record does not fit the page memory");
    static_assert(alignof(T) <= alignof(std::max_align_t), "page record over-aligned");
    static_assert(std::is_trivially_copyable_v<T>, "page records are plain records");
    return *std::launder(reinterpret_cast<T *>(pagemem.u));
}

template <typename T> inline T &PAGE_Objects()
{
    static_assert(sizeof(T) <= PAGE_OBJECTS_SIZE, "page object set does not fit the object storage");
    static_assert(alignof(T) <= alignof(std::max_align_t), "page object set over-aligned");
    static_assert(std::is_trivially_copyable_v<T>, "page object sets are plain records");
    return *std::launder(reinterpret_cast<T *>(gui_objs.u));
}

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
// Commits the channel edited in the mixer editor (template, then mixers),
// plays the "saving" tune and ends the long press. 0 when the mixer table
// has no room: the model is unchanged, a warning shows and no tune plays.
struct mixer_page;
int PAGE_SaveMixerSetup(const struct mixer_page *mp);
// Depth of the page stack (0: only the main page); for tests.
int PAGE_StackDepth(void);
// Power-on state of the framework, the menus, the splash and the dialogs
// (tests).
void PAGE_ResetState(void);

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
