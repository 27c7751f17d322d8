// Page framework, menus, dialogs and the main page on the shipped theme and
// fonts, driven like the event loop does on virtual time.
#include <gtest/gtest.h>

#include "lcd_capture.h"
#include "page_fixture.h"
#include "pages/128x64x1/main_page.h"
#include "pages/128x64x1/menus.h"
#include "pages/128x64x1/splash_page.h"
#include "pages/128x64x1/toggle_select.h"

namespace {

using page_fixture::fake;
using page_fixture::EnterShippedFilesystem;

// ---- Page table, stack, EXIT ----------------------------------------------------

TEST_F(Pages, TableNamesAndMenuAttributes)
{
    EXPECT_EQ(PAGE_GetNumPages(), 31);
    EXPECT_STREQ(PAGE_GetName(0), "None");
    EXPECT_STREQ(PAGE_GetName(PAGEID_TXMENU), "Transmitter menu");
    EXPECT_STREQ(PAGE_GetName(PAGEID_ABOUT), "About Orvantile");
    EXPECT_STREQ(PAGE_GetName(PAGEID_RANGE), "Range Test");
    EXPECT_STREQ(PAGE_GetName(PAGEID_SPLASH), "Welcome");
    // The editors reached from another page have no name; the language
    // page has one, as it is reached only as a quick page.
    for (int i = PAGEID_EDITLIMIT; i < PAGEID_LAST; i++)
        EXPECT_STREQ(PAGE_GetName(i), i == PAGEID_LANGUAGE ? "Language" : "") << i;
    const u8 expect[PAGEID_LAST] = {0, 0, 0x13, 0x13, 0x13, 0x13, 0x23, 0x21, 0x23, 0x23, 0x21,
                                    0x23, 0x23, 0x33, 0x33, 0x33, 0x33};
    for (int i = 0; i < PAGEID_LAST; i++)
        EXPECT_EQ(PAGE_MENU_ATTR[i], expect[i]) << i;
    // Quick pages: the empty slot and the pages that stand alone, never the
    // splash or an editor that needs its parent's state.
    for (int i = 0; i < PAGEID_LAST; i++) {
        bool alone = i < PAGEID_SPLASH || i == PAGEID_LANGUAGE;
        EXPECT_EQ(PAGE_IsValidQuickPage(i), alone ? 1 : 0) << i;
    }
    EXPECT_EQ(PAGE_IsValidQuickPage(-1), 0);
    EXPECT_EQ(PAGE_IsValidQuickPage(PAGEID_LAST), 0);
}

TEST_F(Pages, StartsOnSplashThenMainWithoutDelay)
{
    Transmitter.splash_delay = 0;
    PAGE_Init();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_StackDepth(), 0);
}

TEST_F(Pages, SplashEndsAfterItsDelayOrOnAnyKey)
{
    Transmitter.splash_delay = 10;  // one second
    PAGE_Init();
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    EXPECT_EQ(LabelText(&PAGE_Objects<splash_obj>().version), OrvantileVersion);
    EXPECT_TRUE(PAGE_Objects<splash_obj>().image.header.flags & OBJF_CONNECTED);
    Run(900);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    Run(300);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);

    TEST_ResetFirmware();
    CONFIG_ReadDisplay();
    EMU_ClockSetVirtual(1, 10000);
    CLOCK_Init();
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    GUI_HandleButtons(1);
    Transmitter.splash_delay = 50;
    PAGE_Init();
    Run(300);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    Hold(BUT_DOWN);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    Release(BUT_DOWN);
}

// A key whose press changed the page gives the new page none of its long
// presses: holding ENTER on the main page opens the main menu only (its
// release does not press the row that is selected there), holding a key to
// end the splash does not step to a quick page. The next press of the key
// acts as usual.
TEST_F(Pages, KeyThatChangedThePageDoesNotActOnTheNewOne)
{
    const struct {
        const char *name;
        u8 splash_delay;
        int key;
        enum PageID page;  // shown after the hold
        int depth;
    } cases[] = {
        {"ENTER held on the main page", 0, BUT_ENTER, PAGEID_MENU, 1},
        {"UP held to end the splash", 50, BUT_UP, PAGEID_MAIN, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PAGE_ResetState();
        GUI_RemoveAllObjects();
        Model.pagecfg2.quickpage[0] = PAGEID_TXMENU;
        Transmitter.splash_delay = c.splash_delay;
        Start();
        Hold(c.key);
        Run(1000);
        Release(c.key);
        Run(200);
        EXPECT_EQ(PAGE_GetID(), c.page);
        EXPECT_EQ(PAGE_StackDepth(), c.depth);
        LongPress(c.key);  // a new press of the same key
        EXPECT_NE(PAGE_GetID(), c.page);
    }
}

TEST_F(Pages, SplashImageTooWideIsLeftOut)
{
    // 127 x 20: one column too wide for the splash area.
    std::vector<uint16_t> px(127 * 20, 0xffff);
    WriteFile("media/splash.bmp", MakeBmp(127, 20, px, BMP_PLAIN565));
    Transmitter.splash_delay = 10;
    PAGE_Init();
    EXPECT_FALSE(PAGE_Objects<splash_obj>().image.header.flags & OBJF_CONNECTED);
    EXPECT_TRUE(PAGE_Objects<splash_obj>().version.header.flags & OBJF_CONNECTED);
}

TEST_F(Pages, StackLimitExitAndLongExit)
{
    Start();
    ConsoleCapture con;
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    EXPECT_EQ(PAGE_StackDepth(), 5);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    EXPECT_EQ(con.Take(), "ERROR: Page stack limit(6) exceeded\n");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    EXPECT_EQ(PAGE_StackDepth(), 5);

    Click(BUT_EXIT);  // one level back
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_StackDepth(), 4);
    LongPress(BUT_EXIT);  // straight to the main page
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_StackDepth(), 0);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_StackDepth(), 0);

    // A page pushed from the main page returns to it.
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(Pages, EveryPageIsBuiltAndOthersAreRefused)
{
    Start();
    for (int id = 0; id < PAGEID_LAST; id++)
        EXPECT_TRUE(PAGE_IsAvailable(id)) << id;
    // A number outside the table is refused, pushed or not.
    for (int id : {(int)PAGEID_LAST, 200, -1}) {
        EXPECT_FALSE(PAGE_IsAvailable(id)) << id;
        PAGE_PushByID((enum PageID)id, 0);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << id;
        EXPECT_EQ(PAGE_StackDepth(), 0) << id;
        PAGE_ChangeByID((enum PageID)id, 3);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << id;
    }
}

TEST_F(Pages, ModalFlagAndOpenDialogBlockPageChanges)
{
    Start();
    PAGE_SetModal(1);
    PAGE_ChangeByID(PAGEID_MENU, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    PAGE_Pop();
    EXPECT_EQ(PAGE_SetModal(0), 1);
    PAGE_ShowLowBattDialog();
    PAGE_PushByID(PAGEID_MENU, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_StackDepth(), 0);
    Click(BUT_ENTER);  // the dialog takes the key: "Ok"
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

// A pop is refused like a push: with a dialog open (or the page modal) the
// stack stays as it is, so the screen and the stack never disagree and the
// EXIT after the dialog goes back exactly one level.
TEST_F(Pages, PopWithDialogOpenOrModalPageKeepsTheStack)
{
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_TXMENU, 0);
    ASSERT_EQ(PAGE_StackDepth(), 2);
    PAGE_ShowLowBattDialog();
    PAGE_Pop();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(PAGE_StackDepth(), 2);
    Click(BUT_ENTER);  // "Ok" closes the dialog
    ASSERT_FALSE(PAGE_DialogVisible());

    // Long EXIT handed to the EXIT rule while the page is modal.
    PAGE_SetModal(1);
    EXPECT_EQ(default_button_action_cb(BUTTON_BIT(BUT_EXIT), BUTTON_LONGPRESS, NULL), 1u);
    EXPECT_EQ(PAGE_StackDepth(), 2);
    PAGE_Pop();
    EXPECT_EQ(PAGE_StackDepth(), 2);
    PAGE_SetModal(0);

    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_StackDepth(), 1);
}

// ---- Quick pages ------------------------------------------------------------------

TEST_F(Pages, QuickPagesCycleAndSkipUnusableSlots)
{
    Model.pagecfg2.quickpage[0] = PAGEID_MODELMNU;
    Model.pagecfg2.quickpage[1] = PAGEID_SPLASH;  // never a quick page
    Model.pagecfg2.quickpage[2] = PAGEID_TXMENU;
    Model.pagecfg2.quickpage[3] = PAGEID_EDITCURVE;  // an editor: needs its mixer
    Start();
    LongPress(BUT_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    LongPress(BUT_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    LongPress(BUT_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    LongPress(BUT_DOWN);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(PAGE_StackDepth(), 0);  // quick pages leave the stack alone
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);

    // Once the main menu is open, long UP/DOWN no longer step quick pages.
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    LongPress(BUT_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

TEST_F(Pages, QuickPageWithAllSlotsEmptyRebuildsMain)
{
    Start();
    Model.pagecfg2.elem[0] = {};
    ELEM_SET(&Model.pagecfg2.elem[0], 1, 20, ELEM_BATTERY);
    LongPress(BUT_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_TRUE(PAGE_Objects<mainpage_obj>().elem[0].box.header.flags & OBJF_CONNECTED);
}

// ---- Menus ------------------------------------------------------------------------------

TEST_F(Pages, MenusListBuiltPagesNumberedPerRow)
{
    Start();
    Click(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_MenuCount(MENU_MAIN), 4);
    auto &m = PAGE_Objects<menu_obj>();
    EXPECT_EQ(LabelText(&m.name[0]), "Model menu");
    EXPECT_EQ(LabelText(&m.name[1]), "Transmitter menu");
    EXPECT_EQ(LabelText(&m.name[2]), "USB");
    EXPECT_EQ(LabelText(&m.name[3]), "About Orvantile");
    // Each number label shows its own row, whatever was formatted last.
    EXPECT_EQ(LabelText(&m.idx[1]), "2.");
    EXPECT_EQ(LabelText(&m.idx[0]), "1.");
    EXPECT_FALSE(m.name[4].header.flags & OBJF_CONNECTED);

    Click(BUT_DOWN);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(PAGE_StackDepth(), 2);
    Click(BUT_EXIT);
    // The main menu reopens on the row selected when it was left.
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(GUI_GetSelected(), &m.name[1].header);
}

// The menus hold the pages of the handset's menu tree, in this order; the
// Mixer and Trims entries only in the advanced mixer mode. A menu on screen
// lists those of them this build has, numbered from 1.
TEST_F(Pages, MenusHoldTheMenuTreeOfEachMixerMode)
{
    using Names = std::vector<std::string>;
    const struct {
        unsigned menu;
        enum PageID page;
        Names advanced, standard;
    } menus[] = {
        {MENU_MAIN, PAGEID_MENU,
         {"Model menu", "Transmitter menu", "USB", "About Orvantile"},
         {"Model menu", "Transmitter menu", "USB", "About Orvantile"}},
        {MENU_MODEL, PAGEID_MODELMNU,
         {"Model setup", "Mixer", "Timers", "Telemetry config", "Trims", "Main page config", "Voice config"},
         {"Model setup", "Timers", "Telemetry config", "Main page config", "Voice config"}},
        {MENU_TX, PAGEID_TXMENU,
         {"Transmitter config", "Channel monitor", "Telemetry monitor", "Range Test"},
         {"Transmitter config", "Channel monitor", "Telemetry monitor", "Range Test"}},
    };
    Start();
    for (u8 mode : {MIXER_ADVANCED, MIXER_STANDARD}) {
        Model.mixer_mode = mode;
        for (const auto &m : menus) {
            const Names &want = mode == MIXER_ADVANCED ? m.advanced : m.standard;
            SCOPED_TRACE(std::string(PAGE_GetName(m.page)) + (mode == MIXER_ADVANCED ? ", advanced" : ", standard"));
            Names held, built;
            for (int i = 0; i < PAGEID_LAST; i++)
                if (PAGE_MenuHolds(i, m.menu))
                    held.push_back(PAGE_GetName(i));
            EXPECT_EQ(held, want);
            for (const std::string &name : want)
                for (int i = 0; i < PAGEID_LAST; i++)
                    if (name == PAGE_GetName(i) && PAGE_IsAvailable(i))
                        built.push_back(name);
            // What the menu shows.
            PAGE_ChangeByID(m.page, 0);
            ASSERT_EQ(PAGE_GetID(), m.page);
            auto &o = PAGE_Objects<menu_obj>();
            // Every row, the list scrolled to each in turn (the model menu
            // has more rows than the screen).
            Names shown;
            for (int row = 0; row < PAGE_MenuCount(m.menu); row++) {
                guiObject_t *obj = GUI_ShowScrollableRowCol(&o.scrollable, row, 0);
                int r = 0;
                while (r < SCROLLABLE_MAX_ROWS && obj != &o.name[r].header)
                    r++;
                ASSERT_LT(r, SCROLLABLE_MAX_ROWS) << row;
                shown.push_back(LabelText(&o.name[r]));
                EXPECT_EQ(LabelText(&o.idx[r]), std::to_string(row + 1) + ".");
            }
            EXPECT_EQ(shown, built);
            EXPECT_EQ(PAGE_MenuCount(m.menu), (int)built.size());
        }
    }
}

// ---- Dialogs ---------------------------------------------------------------------------

TEST_F(Pages, SafetyNamesOneSourceAtATimeThenStartsTheProtocol)
{
    UseFakeProtocol();
    Model.safety[0] = SAFE_MAX;          // throttle channel
    Model.safety[INP_HOLD1] = SAFE_MAX;  // HOLD1 is off at start
    Model.mixers[0].src = INP_THROTTLE;   // throttle stick (at -100) on Ch3
    Model.mixers[0].dest = 2;
    Model.mixers[0].scalar = 100;
    Start();
    PROTOCOL_Init(0);
    Run(200);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "Ch3 is -100%,\nsafe value = 100%");
    EXPECT_EQ(fake.init, 0);
    Click(BUT_ENTER);  // acknowledges the throttle only
    Run(200);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "HOLD1 is -100%,\nsafe value = 100%");
    EXPECT_EQ(fake.init, 0);
    // Flipping HOLD to position 1 makes it safe: the box closes by itself.
    gui.rud_dr = 1;
    Run(300);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(fake.init, 1);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    gui.rud_dr = 0;
}

TEST_F(Pages, BindingBoxCountsDownAndOkEndsBinding)
{
    UseFakeProtocol();
    fake.bind_ms = 5000;
    strlcpy(Model.name, "LongModelName", sizeof(Model.name));  // 13 characters
    Start();
    PROTOCOL_Init(0);
    Run(150);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "Binding LongModel...\nPress ENT to stop\n4 seconds left");
    Run(1000);
    EXPECT_EQ(DialogText(), "Binding LongModel...\nPress ENT to stop\n3 seconds left");
    Click(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // Binding without an end shows no seconds line.
    fake.bind_ms = 0xFFFFFFFF;
    PROTOCOL_Init(0);
    Run(200);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(DialogText(), "Binding LongModel...\nPress ENT to stop");
    // The protocol ending its bind closes the box.
    PROTOCOL_SetBindState(0);
    Run(200);
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(Pages, BindingRefreshLeavesAnotherBoxAlone)
{
    UseFakeProtocol();
    fake.bind_ms = 5000;
    Start();
    PAGE_ShowLowBattDialog();
    PROTOCOL_Init(0);
    Run(300);
    EXPECT_EQ(DialogText(), "Battery too low,\ncan't save!");
    PAGE_CloseBindingDialog();  // binding ends: not the box that is open
    EXPECT_TRUE(PAGE_DialogVisible());
}

TEST_F(Pages, ModuleAndWarningTexts)
{
    Start();
    struct {
        const char *missing[TX_MODULE_COUNT];
        const char *text;
    } cases[] = {
        {{"CYRF6936", nullptr, nullptr, nullptr, nullptr}, "Missing Modules:\n CYRF6936"},
        {{nullptr, "A7105", "CC2500", "NRF24L01", nullptr}, "Missing Modules:\n A7105 ..."},
        {{"CYRF6936", nullptr, nullptr, nullptr, "Switch"}, "Missing Modules:\nSwitch"},
    };
    for (auto &c : cases) {
        PAGE_ShowModuleDialog(c.missing);
        ASSERT_TRUE(PAGE_DialogVisible());
        EXPECT_EQ(DialogText(), c.text);
        // While one box is open no other warning replaces it.
        PAGE_ShowLowBattDialog();
        EXPECT_EQ(DialogText(), c.text);
        Click(BUT_EXIT);
        EXPECT_FALSE(PAGE_DialogVisible());
    }
}

TEST_F(Pages, WarningTextSurvivesAFullRedraw)
{
    Start();
    Model.pagecfg2.elem[0] = {};
    ELEM_SET(&Model.pagecfg2.elem[0], 1, 20, ELEM_SMALLBOX);
    Model.pagecfg2.elem[0].src = 33;  // Ch1
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_ShowLowBattDialog();
    GUI_DrawScreen();  // draws the page's box (scratch string) first
    EXPECT_EQ(DialogText(), "Battery too low,\ncan't save!");
}

TEST_F(Pages, PermanentTimerResetAsksFirst)
{
    Start();
    Model.timer[1].type = TIMER_PERMANENT;
    Model.timer[1].val = 123456;
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    EXPECT_EQ(DialogText(), "Do you really want\nto reset the\n permanent timer 2?");
    Click(BUT_ENTER);  // "Cancel" is selected first
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 123456u);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    Click(BUT_EXIT);  // EXIT answers "no" as well
    EXPECT_EQ(Model.timer[1].val, 123456u);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    Click(BUT_UP);  // to "Ok"
    Click(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 0u);
    PAGE_ShowResetPermTimerDialog(nullptr, 7);  // no such timer
    EXPECT_FALSE(PAGE_DialogVisible());
}

// ---- Main page -------------------------------------------------------------------------

TEST_F(Pages, ElementGeometry)
{
    struct elem e = {};
    u16 x, y, w, h;
    EXPECT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 0);  // (0, 0): empty
    ELEM_SET(&e, 100, 40, ELEM_MODELICO);
    Model.icon[0] = 0;
    ASSERT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 1);
    EXPECT_EQ(w, 28);  // 52 x 36 clipped at the screen edges
    EXPECT_EQ(h, 24);
    ELEM_SET(&e, 3, 4, ELEM_HTRIM);
    ASSERT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(w, 49);
    EXPECT_EQ(h, 4);
    ELEM_SET(&e, 3, 4, 9);
    EXPECT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 0);

    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    const u8 types[] = {ELEM_BIGBOX, ELEM_VTRIM, ELEM_SMALLBOX, ELEM_HTRIM, ELEM_BAR};
    for (int i = 0; i < 5; i++)
        ELEM_SET(&Model.pagecfg2.elem[i], 10, 10 + i, types[i]);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_SMALLBOX, 0), 0);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_SMALLBOX, 1), 2);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_HTRIM, 2), 3);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_BAR, 0), 4);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_BATTERY, 0), -1);
}

TEST_F(Pages, FirstEmptyElementEndsTheLayout)
{
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    ELEM_SET(&Model.pagecfg2.elem[1], 1, 30, ELEM_BATTERY);  // after an empty slot
    Start();
    auto &g = PAGE_Objects<mainpage_obj>();
    EXPECT_EQ(LabelText(&g.name), "Testmodel");
    EXPECT_FALSE(g.elem[1].box.header.flags & OBJF_CONNECTED);

    // Elements without a source create nothing and are skipped later.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    ELEM_SET(&Model.pagecfg2.elem[0], 1, 12, ELEM_SMALLBOX);
    ELEM_SET(&Model.pagecfg2.elem[1], 1, 30, ELEM_BAR);
    ELEM_SET(&Model.pagecfg2.elem[2], 10, 30, ELEM_VTRIM);
    ELEM_SET(&Model.pagecfg2.elem[3], 60, 50, ELEM_BATTERY);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    Run(300);
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(g.elem[i].box.header.flags & OBJF_CONNECTED) << i;
    EXPECT_EQ(LabelText(&g.elem[3].box), " 5.10V");
}

TEST_F(Pages, ChannelBoxFollowsTheStick)
{
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    ELEM_SET(&Model.pagecfg2.elem[0], 1, 12, ELEM_SMALLBOX);
    Model.pagecfg2.elem[0].src = 33;  // Ch1
    Model.mixers[0] = {};
    Model.mixers[0].src = INP_AILERON;
    Model.mixers[0].dest = 0;
    Model.mixers[0].scalar = 100;
    Start();
    auto &box = PAGE_Objects<mainpage_obj>().elem[0].box;
    EXPECT_EQ(LabelText(&box), "-100%");
    EMU_SetStickValue(INP_AILERON, 5000);
    Run(200);
    EXPECT_EQ(LabelText(&box), " 50%");
    gui.stick_set = 0;
}

TEST_F(Pages, TimerBoxRedrawsOncePerSecondAndTurnsNegative)
{
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    ELEM_SET(&Model.pagecfg2.elem[0], 1, 12, ELEM_BIGBOX);
    Model.pagecfg2.elem[0].src = 1;  // Timer1
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 2;  // two seconds
    Model.timer[0].src = 0;    // runs when started
    TIMER_Init();
    Start();
    guiLabel_t *box = &PAGE_Objects<mainpage_obj>().elem[0].box;
    EXPECT_EQ(box->desc.style, BIGBOX_FONT.style);
    Click(BUT_RIGHT);  // start the timers
    int redraws = 0;
    for (int t = 0; t < 1000; t += 100) {
        PAGE_MainEvent();
        if (box->header.flags & OBJF_DIRTY)
            redraws++;
        GUI_RefreshScreen();
        Run(100);
    }
    EXPECT_EQ(redraws, 1);
    Run(1500);  // past zero
    EXPECT_EQ(box->desc.style, BIGBOXNEG_FONT.style);
    EXPECT_EQ(box->desc.font_color, BIGBOXNEG_FONT.font_color);
    Click(BUT_LEFT);  // reset
    Run(200);
    EXPECT_EQ(box->desc.style, BIGBOX_FONT.style);
}

TEST_F(Pages, ToggleShowsTheIconOfTheActivePosition)
{
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    struct elem *e = &Model.pagecfg2.elem[0];
    ELEM_SET(e, 30, 30, ELEM_TOGGLE);
    e->src = INP_SWA0;  // three positions
    e->extra[0] = 1;
    e->extra[1] = 0;  // position 1: no icon
    e->extra[2] = 3;
    Start();
    guiImage_t *img = &PAGE_Objects<mainpage_obj>().elem[0].img;
    gui.ele_dr = 0;
    Run(200);
    EXPECT_FALSE(img->header.flags & OBJF_HIDDEN);
    EXPECT_EQ(img->x_off, 8);
    gui.ele_dr = 1;  // SWA1
    Run(200);
    EXPECT_TRUE(img->header.flags & OBJF_HIDDEN);
    gui.ele_dr = 2;
    Run(200);
    EXPECT_FALSE(img->header.flags & OBJF_HIDDEN);
    EXPECT_EQ(img->x_off, 24);
    gui.ele_dr = 0;

    // A two-position source picks icon 1 when on, icon 0 otherwise.
    e->src = INP_AILERON;
    e->extra[1] = 2;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    Run(200);
    EXPECT_EQ(img->x_off, 8);  // stick at -100: icon 1 of extra[0]
    EMU_SetStickValue(INP_AILERON, 3000);
    Run(200);
    EXPECT_EQ(img->x_off, 16);
    gui.stick_set = 0;

    // An icon beyond its file shows icon 0 of file 0.
    struct ImageMap m = TGLICO_GetImage(0x3f);
    EXPECT_STREQ(m.file, "media/toggle0.bmp");
    EXPECT_EQ(m.x_off, 0);
    m = TGLICO_GetImage(0x42);
    EXPECT_STREQ(m.file, "media/toggle1.bmp");
    EXPECT_EQ(m.x_off, 16);
}

TEST_F(Pages, MainPageKeys)
{
    Start();
    Model.timer[0].type = TIMER_STOPWATCH;
    TIMER_Init();
    Click(BUT_RIGHT);
    Run(1500);
    EXPECT_GE(TIMER_GetValue(0), 1000);
    Click(BUT_LEFT);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    // A trim bound to a navigation key acts on the main page.
    Model.trims[0].src = INP_AILERON;
    Model.trims[0].pos = BUT_UP;
    Model.trims[0].neg = BUT_DOWN;
    Model.trims[0].step = 1;
    MIXER_RegisterTrimButtons();
    Click(BUT_UP);
    EXPECT_EQ(Model.trims[0].value[0], 1);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

}  // namespace
