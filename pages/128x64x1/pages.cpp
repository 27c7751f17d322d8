// Page framework: the page table, page changes, the page stack behind EXIT,
// the priority button handler that gives the current page the navigation
// keys before the GUI layer, and the quick pages of the main screen.
#include "pages/128x64x1/pages.h"

// Every page's handlers, for the page table.
#include "pages/128x64x1/about_page.h"
#include "pages/128x64x1/advanced/mixer_curves.h"
#include "pages/128x64x1/advanced/mixer_limits.h"
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/128x64x1/calibrate.h"
#include "pages/128x64x1/chantest_page.h"
#include "pages/128x64x1/language_page.h"
#include "pages/128x64x1/main_config.h"
#include "pages/128x64x1/main_layout.h"
#include "pages/128x64x1/main_page.h"
#include "pages/128x64x1/menus.h"
#include "pages/128x64x1/model_config.h"
#include "pages/128x64x1/model_loadsave.h"
#include "pages/128x64x1/model_page.h"
#include "pages/128x64x1/range_page.h"
#include "pages/128x64x1/reorder_list.h"
#include "pages/128x64x1/splash_page.h"
#include "pages/128x64x1/telemconfig_page.h"
#include "pages/128x64x1/telemtest_page.h"
#include "pages/128x64x1/timer_page.h"
#include "pages/128x64x1/toggle_select.h"
#include "pages/128x64x1/trim_page.h"
#include "pages/128x64x1/tx_configure.h"
#include "pages/128x64x1/usb_page.h"
#include "pages/128x64x1/voiceconfig_page.h"

#include "buttons.h"
#include "config/display.h"
#include "music.h"
#include "protocol/interface.h"

struct pagemem pagemem;
struct gui_objs gui_objs;

// One row per page, in PageID order. A page is its own unit and header
// (its working-state record and object set) plus its row here. Screens that
// are not part of this build have no handlers: their rows keep their names
// (quick pages are stored by name) but they cannot be shown.
const struct page pages[PAGEID_LAST] = {
    /* PAGEID_MAIN      */ {PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit, "Main page", PAGE_MainResetState},
    /* PAGEID_MENU      */ {PAGE_MenuInit, NULL, NULL, "Main menu", PAGE_MenuResetState},
    /* PAGEID_MODELMNU  */ {PAGE_ModelMenuInit, NULL, NULL, "Model menu", NULL},
    /* PAGEID_TXMENU    */ {PAGE_TxMenuInit, NULL, NULL, "Transmitter menu", NULL},
    /* PAGEID_USB       */ {PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit, "USB", NULL},
    /* PAGEID_ABOUT     */ {PAGE_AboutInit, NULL, NULL, "About Orvantile", NULL},
    /* PAGEID_MODEL     */ {PAGE_ModelInit, PAGE_ModelEvent, PAGE_ModelExit, "Model setup", PAGE_ModelResetState},
    /* PAGEID_MIXER     */ {PAGE_MixerInit, PAGE_MixerEvent, NULL, "Mixer", PAGE_MixerResetState},
    /* PAGEID_TIMER     */ {PAGE_TimerInit, PAGE_TimerEvent, NULL, "Timers", PAGE_TimerResetState},
    /* PAGEID_TELEMCFG  */ {PAGE_TelemconfigInit, PAGE_TelemconfigEvent, NULL, "Telemetry config", PAGE_TelemconfigResetState},
    /* PAGEID_TRIM      */ {PAGE_TrimInit, NULL, NULL, "Trims", PAGE_TrimResetState},
    /* PAGEID_MAINCFG   */ {PAGE_MainLayoutInit, NULL, NULL, "Main page config", PAGE_MainLayoutResetState},
    /* PAGEID_VOICECFG  */ {PAGE_VoiceconfigInit, NULL, NULL, "Voice config", PAGE_VoiceconfigResetState},
    /* PAGEID_TXCFG     */ {PAGE_TxConfigureInit, NULL, NULL, "Transmitter config", PAGE_TxConfigureResetState},
    /* PAGEID_CHANMON   */ {PAGE_ChantestInit, PAGE_ChantestEvent, NULL, "Channel monitor", NULL},
    /* PAGEID_TELEMMON  */ {PAGE_TelemtestInit, PAGE_TelemtestEvent, NULL, "Telemetry monitor", PAGE_TelemtestResetState},
    /* PAGEID_RANGE     */ {PAGE_RangeInit, NULL, PAGE_RangeExit, "Range Test", NULL},
    /* PAGEID_SPLASH    */ {PAGE_SplashInit, PAGE_SplashEvent, NULL, "Welcome", PAGE_SplashResetState},
    /* PAGEID_EDITLIMIT */ {PAGE_EditLimitsInit, NULL, NULL, "", PAGE_EditLimitsResetState},
    /* PAGEID_MIXTEMPL  */ {PAGE_MixTemplateInit, PAGE_MixTemplateEvent, NULL, "", NULL},
    /* PAGEID_EDITCURVE */ {PAGE_EditCurvesInit, NULL, NULL, "", NULL},
    /* PAGEID_LOADSAVE  */ {PAGE_LoadSaveInit, NULL, NULL, "", NULL},
    /* PAGEID_REORDER   */ {PAGE_ReorderInit, NULL, NULL, "", PAGE_ReorderResetState},
    /* PAGEID_LANGUAGE  */ {PAGE_LanguageInit, NULL, NULL, "Language", NULL},
    /* PAGEID_CALIB     */ {PAGE_CalibInit, PAGE_CalibEvent, PAGE_CalibExit, "", PAGE_CalibResetState},
    /* PAGEID_TRIMEDIT  */ {PAGE_TrimEditInit, NULL, NULL, "", NULL},
    /* PAGEID_TGLEDIT   */ {PAGE_ToggleEditInit, NULL, NULL, "", NULL},
    /* PAGEID_PROTOCFG  */ {PAGE_ModelProtoInit, NULL, NULL, "", PAGE_ModelConfigResetState},
    /* PAGEID_TYPECFG   */ {PAGE_ModelConfigInit, NULL, NULL, "", NULL},
    /* PAGEID_TRAINCFG  */ {PAGE_TrainConfigInit, NULL, NULL, "", NULL},
    /* PAGEID_LAYOUT    */ {PAGE_LayoutEditInit, NULL, NULL, "", NULL},
};

const u8 PAGE_MENU_ATTR[PAGEID_LAST] = {
    0,                                   // main page
    0,                                   // main menu
    0x13, 0x13, 0x13, 0x13,              // model menu, tx menu, USB, About
    0x23, 0x21, 0x23, 0x23, 0x21, 0x23,  // model setup .. main page config
    0x23,                                // voice config
    0x33, 0x33, 0x33, 0x33,              // tx config .. range test
};

enum { PAGE_STACK_SIZE = 6 };

static u8 cur_page;
static u8 _page_stack[PAGE_STACK_SIZE];
static u8 *page_stack = _page_stack;
static u8 modal;
static pageActionCB_t ActionCB;
static u8 quick_page_enabled;
static guiScrollable_t *page_scrollable;
static u16 *current_selected;
static buttonAction_t button_action;
static guiLabel_t headerLabel;

static unsigned action_cb(u32 button, unsigned flags, void *data);

// Page changes are refused while the page is modal (text entry) or a
// dialog or the keyboard is open.
static int page_change_allowed(void)
{
    return !modal && !GUI_IsModal();
}

int PAGE_IsAvailable(int page)
{
    return page >= 0 && page < PAGEID_LAST && pages[page].init != NULL;
}

void PAGE_Init(void)
{
    cur_page = PAGEID_MAIN;
    modal = 0;
    page_scrollable = NULL;
    PAGE_RemoveAllObjects();
    PAGE_RegisterDialogs();
    BUTTON_RegisterCallback(&button_action, BUTTON_MASK_NAVIGATION,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            action_cb, NULL);
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
}

void PAGE_Event(void)
{
    if (pages[cur_page].event)
        pages[cur_page].event();
}

void PAGE_ChangeByID(enum PageID id, s8 menuPage)
{
    if (modal || GUI_IsModal())
        return;
    if (!PAGE_IsAvailable(id))
        return;
    PAGE_SaveCurrentPos();
    page_scrollable = NULL;
    if (pages[cur_page].exit)
        pages[cur_page].exit();
    GUI_SelectionNotify(NULL);
    cur_page = (u8)id;
    BUTTON_InterruptLongPress();
    if (pages[id].init == PAGE_MainInit)
        quick_page_enabled = 1;
    else if (pages[id].init == PAGE_MenuInit)
        quick_page_enabled = 0;
    PAGE_RemoveAllObjects();
    ActionCB = default_button_action_cb;
    pages[id].init(menuPage);
    if (page_scrollable && current_selected) {
        guiObject_t *obj = GUI_ShowScrollableRowOffset(page_scrollable, *current_selected);
        if (obj)
            GUI_SetSelected(obj);
    }
}

void PAGE_PushByID(enum PageID id, int page)
{
    if (page_stack - _page_stack >= PAGE_STACK_SIZE - 1) {
        tfp_printf("ERROR: Page stack limit(%d) exceeded\n", PAGE_STACK_SIZE);
        return;
    }
    // A page that cannot be shown, or a change that is refused (modal page,
    // open dialog), leaves the stack alone so EXIT still pops what is shown.
    if (!PAGE_IsAvailable(id) || !page_change_allowed())
        return;
    page_stack++;
    *page_stack = (u8)id;
    PAGE_ChangeByID(id, (s8)page);
}

void PAGE_Pop(void)
{
    // Refused like a push: the stack keeps matching the page on screen.
    if (!page_change_allowed())
        return;
    if (page_stack - _page_stack >= 2) {
        page_stack--;
        PAGE_ChangeByID((enum PageID)*page_stack, 0);
    } else {
        page_stack = _page_stack;
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

int PAGE_StackDepth(void)
{
    return (int)(page_stack - _page_stack);
}

int PAGE_GetID(void)
{
    return cur_page;
}

const char *PAGE_GetName(int i)
{
    if (i == 0)
        return "None";
    if (i < 0 || i >= PAGEID_LAST)
        return "";
    return pages[i].pageName;
}

int PAGE_GetNumPages(void)
{
    return PAGEID_LAST;
}

int PAGE_GetStartPage(void)
{
    return PAGEID_MAIN;
}

// A quick page must stand alone: the editors reached from another page
// (mixer editor, curve editor, reorder list, the model setup's sub-pages
// and the like) need that page's state, and have no name, which is how a
// model file stores a quick page. 0 is the empty slot.
int PAGE_IsValidQuickPage(int page)
{
    if (page == PAGEID_MAIN)
        return 1;
    if (page < 0 || page >= PAGEID_LAST || page == PAGEID_SPLASH)
        return 0;
    return pages[page].pageName && pages[page].pageName[0];
}

u8 PAGE_SetModal(u8 _modal)
{
    u8 old = modal;
    modal = _modal;
    return old;
}

u8 PAGE_GetModal(void)
{
    return modal;
}

void PAGE_SetActionCB(pageActionCB_t callback)
{
    ActionCB = callback;
}

unsigned default_button_action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    if (!(button & BUTTON_BIT(BUT_EXIT)))
        return 0;
    if (flags & BUTTON_LONGPRESS) {
        if (page_change_allowed()) {
            page_stack = _page_stack;
            PAGE_Pop();
        }
    } else if (flags & BUTTON_RELEASE) {
        PAGE_Pop();
    }
    return 1;
}

void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected)
{
    page_scrollable = scroll;
    current_selected = selected;
}

void PAGE_SaveCurrentPos(void)
{
    if (page_scrollable && current_selected)
        *current_selected = (u16)GUI_ScrollableGetObjRowOffset(page_scrollable, GUI_GetSelected());
}

void PAGE_ShowHeader(const char *title)
{
    GUI_CreateLabelBox(&headerLabel, 0, 0, LCD_WIDTH, Display.metrics.header_height, &TITLE_FONT,
                       NULL, NULL, title);
}

void PAGE_RemoveAllObjects(void)
{
    if (GUI_IsEmpty())
        return;
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof(gui_objs));
    BUTTON_InterruptLongPress();
}

// The framework's priority handler: ahead of the GUI layer's navigation, so
// the page (and the quick pages) see the keys first. A dialog or keyboard
// takes every key through the GUI layer.
static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if (GUI_IsModal())
        return 0;
    if (quick_page_enabled && PAGE_QuickPage(button, (u8)flags, data))
        return 1;
    if (ActionCB)
        return ActionCB(button, flags, data);
    return 0;
}

int PAGE_QuickPage(u32 buttons, u8 flags, void *data)
{
    (void)data;
    if (!(flags & BUTTON_LONGPRESS))
        return 0;
    if (buttons & BUTTON_BIT(BUT_UP)) {
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & BUTTON_BIT(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

// A slot takes part in the cycle when it is set, may be a quick page, and
// its page can be shown in this build.
static int quick_slot_usable(int slot)
{
    int page = Model.pagecfg2.quickpage[slot - 1];
    return page != 0 && PAGE_IsValidQuickPage(page) && PAGE_IsAvailable(page);
}

void PAGE_ChangeQuick(int dir)
{
    int pos = 0;
    for (int slot = 1; slot <= NUM_QUICK_PAGE_SLOTS; slot++) {
        int page = Model.pagecfg2.quickpage[slot - 1];
        if (page != 0 && page == cur_page) {
            pos = slot;
            break;
        }
    }
    for (int n = 0; n <= NUM_QUICK_PAGE_SLOTS; n++) {
        pos = (pos + (dir > 0 ? 1 : NUM_QUICK_PAGE_SLOTS)) % (NUM_QUICK_PAGE_SLOTS + 1);
        if (pos == 0 || quick_slot_usable(pos))
            break;
    }
    if (pos == 0)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    else
        PAGE_ChangeByID((enum PageID)Model.pagecfg2.quickpage[pos - 1], 0);
}

u8 PAGE_TelemStateCheck(char *str, int strlen)
{
    (void)strlen;
    int state = PROTOCOL_GetTelemetryState();
    if (state == PROTO_TELEM_UNSUPPORTED) {
        tfp_sprintf(str, "%s%s%s", "Telemetry", "\n", "is not supported");
        return 0;
    }
    if (state == PROTO_TELEM_OFF) {
        tfp_sprintf(str, "%s%s%s", "Telemetry", "\n", "is turned off");
        return 0;
    }
    return 1;
}

void PAGE_Test(void)
{
    // Ends a running range test (restoring the transmit power) before the
    // model is saved, by leaving and rebuilding that page idle.
    if (cur_page != PAGEID_RANGE)
        return;
    if (pages[PAGEID_RANGE].exit)
        pages[PAGEID_RANGE].exit();
    if (pages[PAGEID_RANGE].init)
        pages[PAGEID_RANGE].init(0);
}

int PAGE_SaveMixerSetup(const struct mixer_page *mp)
{
    if (!MIXPAGE_CommitChannel(mp))
        return 0;
    MUSIC_Play(MUSIC_SAVING);
    BUTTON_InterruptLongPress();
    return 1;
}

void PAGE_ResetState(void)
{
    BUTTON_UnregisterCallback(&button_action);
    cur_page = PAGEID_MAIN;
    memset(_page_stack, 0, sizeof(_page_stack));
    page_stack = _page_stack;
    modal = 0;
    ActionCB = NULL;
    quick_page_enabled = 0;
    page_scrollable = NULL;
    current_selected = NULL;
    memset(&headerLabel, 0, sizeof(headerLabel));
    memset(&pagemem, 0, sizeof(pagemem));
    memset(&gui_objs, 0, sizeof(gui_objs));
    for (const struct page &p : pages)
        if (p.reset)
            p.reset();
    PAGE_DialogResetState();
    TGLICO_ResetCache();
}
