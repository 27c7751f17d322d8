// The main page configuration, the graphic layout editor and the toggle
// icon editor, driven by keys on the shipped theme and file system.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lcd_capture.h"
#include "page_fixture.h"
#include "pages/128x64x1/main_config.h"
#include "pages/128x64x1/main_layout.h"
#include "pages/128x64x1/main_page.h"
#include "pages/128x64x1/toggle_select.h"
#include "telemetry.h"

namespace {

std::string slurp_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Place {
    unsigned type;
    int x, y;
    u8 src;
};

class LayoutPages : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    }
    void Layout(std::initializer_list<Place> places)
    {
        memset(&Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
        int i = 0;
        for (const Place &p : places) {
            ELEM_SET(&Model.pagecfg2.elem[i], (unsigned)p.x, (unsigned)p.y, p.type);
            Model.pagecfg2.elem[i++].src = p.src;
        }
    }
    // Through the main menu, as a pilot gets there: the quick pages are
    // off, so long UP and DOWN reach the pages.
    void OpenConfig()
    {
        Start();
        Click(BUT_ENTER);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MENU);
        PAGE_PushByID(PAGEID_MAINCFG, 0);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    }
    static mainconfig_obj &Cfg() { return PAGE_Objects<mainconfig_obj>(); }
    static layout_page &State() { return PAGE_Memory<layout_page>(); }
    static std::string SelectText(guiTextSelect_t *ts)
    {
        return ts->ValueCB(&ts->header, 0, ts->cb_data);
    }
    // What the selector of element `i` shows, "" when its row is not on
    // screen.
    std::string ElemSource(int i)
    {
        for (int r = 0; r < SCROLLABLE_MAX_ROWS; r++)
            if (State().row_elem[r] == i && (Cfg().value[r].ts.header.flags & OBJF_CONNECTED))
                return SelectText(&Cfg().value[r].ts);
        return "";
    }
    std::string Caption(int relrow)
    {
        auto &c = Cfg().col1[relrow];
        if (c.label.header.Type == Button)
            return c.button.strCallback(&c.button.header, c.button.cb_data);
        return LabelText(&c.label);
    }
    int Used() { return MAINCFG_NumElems(); }
    // Window row of list row `absrow`.
    static int Row(int absrow) { return absrow - GUI_ScrollableCurrentRow(&Cfg().scrollable); }
    static std::pair<int, int> At(int i)
    {
        return {(int)ELEM_X(&Model.pagecfg2.elem[i]), (int)ELEM_Y(&Model.pagecfg2.elem[i])};
    }
};

// ---- Configuration page --------------------------------------------------------

TEST_F(LayoutPages, RowsAreGroupedByKindWithQuickPagesAddAndLoadBelow)
{
    ASSERT_EQ(CONFIG_ReadLayout("layout/default.ini"), 1);
    OpenConfig();
    // The shipped layout: four trims, three boxes, model, battery, power.
    const char *const want[] = {"Box1", "Box2", "Box3", "Trimbar1", "Trimbar2"};
    for (int r = 0; r < 5; r++)
        EXPECT_EQ(Caption(r), want[r]) << r;
    EXPECT_EQ(ElemSource(4), "Timer1");  // the Big-box is the first box
    EXPECT_EQ(ElemSource(6), "Ch3");
    EXPECT_EQ(ElemSource(0), "Trim1");
    EXPECT_EQ(Cfg().scrollable.item_count, 10 + 4 + 2);
    // The bottom of the list: the quick pages, the type with "Add", "Load".
    guiObject_t *last = GUI_ShowScrollableRowCol(&Cfg().scrollable, 15, 0);
    ASSERT_EQ(last, &Cfg().col1[GUI_ScrollableVisibleRows(&Cfg().scrollable) - 1].button.header);
    EXPECT_STREQ((const char *)Cfg().col1[GUI_ScrollableVisibleRows(&Cfg().scrollable) - 1].button.cb_data,
                 "Load");
    // Long ENT opens the layout editor, EXIT comes back.
    LongPress(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_LAYOUT);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
}

TEST_F(LayoutPages, AddPlacesTheElementCentredInsideTheScreen)
{
    // A picture larger than the screen, and one taller than the space
    // below the model name.
    auto white = [](int w, int h) { return std::vector<uint16_t>((size_t)(w * h), 0xffff); };
    WriteFile("modelico/huge.bmp", MakeBmp(140, 70, white(140, 70), BMP_PLAIN565));
    WriteFile("modelico/tall.bmp", MakeBmp(30, 60, white(30, 60), BMP_PLAIN565));
    const struct {
        unsigned type;
        const char *icon;
        int x, y;
    } cases[] = {
        {ELEM_SMALLBOX, "", 40, 32}, {ELEM_BIGBOX, "", 40, 30},  {ELEM_TOGGLE, "", 60, 31},
        {ELEM_BAR, "", 62, 25},      {ELEM_VTRIM, "", 62, 12},   {ELEM_HTRIM, "", 39, 35},
        {ELEM_MODELICO, "", 38, 19}, {ELEM_BATTERY, "", 51, 34}, {ELEM_TXPOWER, "", 51, 34},
        {ELEM_MODELICO, "modelico/huge.bmp", 0, 1},
        {ELEM_MODELICO, "modelico/tall.bmp", 49, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(GetElemName((int)c.type)) + " " + c.icon);
        Layout({{ELEM_BATTERY, 1, 1, 0}});
        strlcpy(Model.icon, c.icon, sizeof(Model.icon));
        ASSERT_EQ(MAINCFG_AddElem(c.type), 1);
        EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[1]), c.type);
        EXPECT_EQ(At(1), std::make_pair(c.x, c.y));
        EXPECT_EQ(Model.pagecfg2.elem[1].src, 0);
    }
    // The 28th element finds no slot.
    Model.icon[0] = 0;
    for (int i = 1; i < NUM_LAYOUT_ELEMS; i++)
        MAINCFG_AddElem(ELEM_BATTERY);
    struct PageCfg2 full = Model.pagecfg2;
    EXPECT_EQ(MAINCFG_AddElem(ELEM_SMALLBOX), -1);
    EXPECT_EQ(memcmp(&full, &Model.pagecfg2, sizeof(full)), 0);
}

TEST_F(LayoutPages, AddButtonCreatesTheChosenTypeAndRebuildsTheList)
{
    OpenConfig();
    // Empty layout: Menu 1..4, then the type selector and "Add".
    for (int i = 0; i < NUM_QUICK_PAGE_SLOTS; i++)
        Click(BUT_DOWN);
    guiTextSelect_t *type = &Cfg().col1[Row(4)].ts;
    ASSERT_EQ(GUI_GetSelected(), &type->header);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(SelectText(type), "Toggle");
    Click(BUT_DOWN);
    Click(BUT_ENTER);
    ASSERT_EQ(Used(), 1);
    EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[0]), (unsigned)ELEM_TOGGLE);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    EXPECT_EQ(Caption(0), "Toggle1");
    EXPECT_EQ(ElemSource(0), "None");
    // The list starts at the top again.
    EXPECT_EQ(GUI_ScrollableCurrentRow(&Cfg().scrollable), 0);
}

// "Delete" lives in the selector only: the model keeps the element until
// ENT, and leaving the row or the page takes the choice back.
TEST_F(LayoutPages, DeleteIsAStateOfTheSelectorUntilEnter)
{
    Layout({{ELEM_SMALLBOX, 10, 12, 1}, {ELEM_SMALLBOX, 10, 24, 2}, {ELEM_BIGBOX, 10, 40, 33}});
    OpenConfig();
    ASSERT_EQ(ElemSource(0), "Timer1");
    struct PageCfg2 before = Model.pagecfg2;
    Click(BUT_ENTER);  // ENT does nothing while a source shows
    EXPECT_EQ(Used(), 3);
    Click(BUT_LEFT);
    EXPECT_EQ(ElemSource(0), "None");
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 0);
    before.elem[0].src = 0;
    Click(BUT_LEFT);
    EXPECT_EQ(ElemSource(0), "Delete");
    EXPECT_EQ(memcmp(&before, &Model.pagecfg2, sizeof(before)), 0);
    Click(BUT_LEFT);  // further down stays on "Delete"
    EXPECT_EQ(ElemSource(0), "Delete");
    Click(BUT_RIGHT);  // up again: none
    EXPECT_EQ(ElemSource(0), "None");

    // Leaving the row.
    Click(BUT_LEFT);
    Click(BUT_DOWN);
    EXPECT_EQ(ElemSource(0), "None");
    Click(BUT_UP);
    Click(BUT_ENTER);
    EXPECT_EQ(Used(), 3);

    // Leaving the page.
    Click(BUT_LEFT);
    EXPECT_EQ(ElemSource(0), "Delete");
    Click(BUT_EXIT);
    EXPECT_NE(PAGE_GetID(), PAGEID_MAINCFG);
    EXPECT_EQ(memcmp(&before, &Model.pagecfg2, sizeof(before)), 0);
    PAGE_PushByID(PAGEID_MAINCFG, 0);
    EXPECT_EQ(ElemSource(0), "None");

    // ENT on "Delete": the others move down a slot, keep their places and
    // are numbered anew.
    ASSERT_EQ(GUI_GetSelected(), &Cfg().value[0].ts.header);
    Click(BUT_LEFT);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    ASSERT_EQ(Used(), 2);
    EXPECT_EQ(At(0), std::make_pair(10, 24));
    EXPECT_EQ(At(1), std::make_pair(10, 40));
    EXPECT_EQ(Model.pagecfg2.elem[1].src, 33);
    EXPECT_EQ(Caption(0), "Box1");
    EXPECT_EQ(Caption(1), "Box2");
    EXPECT_EQ(ElemSource(0), "Timer2");
    const struct elem zero = {};
    EXPECT_EQ(memcmp(&Model.pagecfg2.elem[2], &zero, sizeof(zero)), 0);
}

TEST_F(LayoutPages, EverySelectorOffersDeleteBelowNone)
{
    Layout({{ELEM_BAR, 1, 2, 0}, {ELEM_HTRIM, 1, 3, 0}, {ELEM_MODELICO, 1, 4, 0},
            {ELEM_BATTERY, 1, 5, 0}, {ELEM_TXPOWER, 1, 6, 0}, {ELEM_TOGGLE, 1, 1, 0}});
    OpenConfig();
    // Rows: toggle (caption button, selector), bar, trim, model, battery,
    // power.
    Click(BUT_DOWN);
    for (int absrow = 0; absrow < 6; absrow++) {
        int r = Row(absrow);
        guiTextSelect_t *ts = &Cfg().value[r].ts;
        ASSERT_EQ(GUI_GetSelected(), &ts->header) << absrow;
        EXPECT_EQ(SelectText(ts), "None") << absrow;
        Click(BUT_LEFT);
        EXPECT_EQ(SelectText(ts), "Delete") << absrow;
        Click(BUT_DOWN);
        if (Row(absrow) == r) {  // still on screen
            EXPECT_EQ(SelectText(ts), "None") << absrow;
        }
    }
    EXPECT_EQ(Used(), 6);
}

TEST_F(LayoutPages, SourceSelectorsStepTheirRanges)
{
    Layout({{ELEM_SMALLBOX, 1, 1, 4}, {ELEM_TOGGLE, 1, 2, 0}, {ELEM_BAR, 1, 3, 22},
            {ELEM_VTRIM, 1, 4, 6}});
    OpenConfig();
    Click(BUT_RIGHT);  // telemetry off: from Timer4 straight to the channels
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 33);
    EXPECT_EQ(ElemSource(0), "Ch1");
    Click(BUT_LEFT);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 4);
    Click(BUT_DOWN);  // the toggle's caption, then its selector
    Click(BUT_DOWN);
    Click(BUT_RIGHT);  // the sticks, then whole switches
    EXPECT_EQ(ElemSource(1), "AIL");
    for (int i = 0; i < 4; i++)
        Click(BUT_RIGHT);
    EXPECT_EQ(ElemSource(1), "HOLD");
    Click(BUT_RIGHT);
    EXPECT_EQ(ElemSource(1), "FMODE");
    EXPECT_EQ(Model.pagecfg2.elem[1].src, INP_FMOD0);
    Click(BUT_DOWN);
    EXPECT_EQ(ElemSource(2), "Virt10");
    Click(BUT_RIGHT);  // the top of the range
    EXPECT_EQ(Model.pagecfg2.elem[2].src, 22);
    Click(BUT_DOWN);
    EXPECT_EQ(ElemSource(3), "Trim6");
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.pagecfg2.elem[3].src, 6);
    Click(BUT_LEFT);
    EXPECT_EQ(ElemSource(3), "Trim5");
}

proto_result_t telemetry_on_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_TELEMETRYSTATE: return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DEVO;
    default: return page_fixture::fake_cmds(cmd);
    }
}

TEST_F(LayoutPages, BoxSourceSkipsTelemetryNobodyReports)
{
    const struct {
        int src, dir, want;
    } off[] = {{0, 1, 1}, {0, -1, 0}, {4, 1, 33}, {4, 2, 33}, {33, -1, 4}, {54, 1, 54},
               {200, 1, 1}, {255, -1, 0}};
    for (const auto &c : off)
        EXPECT_EQ(MAINCFG_StepBoxSource(c.src, c.dir), c.want) << c.src << " " << c.dir;

    UseFakeProtocol();
    PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, telemetry_on_cmds);
    PROTOCOL_Init(1);
    TELEMETRY_SetType(TELEM_DEVO);
    ASSERT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    int last = TELEMETRY_GetNumTelemSrc() + 4;
    ASSERT_LT(last, 32);
    const struct {
        int src, dir, want;
    } on[] = {{4, 1, 5}, {last - 1, 1, last}, {last, 1, 33}, {33, -1, last}, {5, -1, 4}};
    for (const auto &c : on)
        EXPECT_EQ(MAINCFG_StepBoxSource(c.src, c.dir), c.want) << c.src << " " << c.dir;
    char str[32];
    EXPECT_STREQ(GetBoxSource(str, 5, 0), TELEMETRY_Name(tempstring, 1));
}

// A source no element can show (a damaged record) is none everywhere: the
// main page builds nothing for it, the list shows "None" and the model file
// stores none, so the element keeps its place through save and reload.
TEST_F(LayoutPages, OutOfRangeSourcesAreNone)
{
    Layout({{ELEM_SMALLBOX, 2, 12, 255}, {ELEM_BIGBOX, 2, 26, 55}, {ELEM_BAR, 60, 12, 23},
            {ELEM_VTRIM, 70, 12, 200}, {ELEM_HTRIM, 60, 50, 7}, {ELEM_TOGGLE, 80, 12, 0x7f}});
    Start();
    auto &main = PAGE_Objects<mainpage_obj>();
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(main.elem[i].box.header.flags & OBJF_CONNECTED) << i;
    Run(300);  // refreshes with the toggle hidden
    EXPECT_TRUE(main.elem[5].img.header.flags & OBJF_HIDDEN);

    PAGE_PushByID(PAGEID_MAINCFG, 0);
    for (int i : {0, 1, 5, 2, 3})  // the rows on screen: boxes, toggle, bar, trims
        EXPECT_EQ(ElemSource(i), "None") << i;
    Click(BUT_RIGHT);  // stepping starts from none
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 1);
    Model.pagecfg2.elem[0].src = 255;

    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    std::string file = slurp_file("models/model1.ini");
    for (const char *line : {"Small-box=2,12,None\n", "Big-box=2,26,None\n", "Bargraph=60,12,None\n",
                             "V-trim=70,12,0\n", "H-trim=60,50,0\n", "Toggle=80,12,0,0,0,None\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    CONFIG_ReadModel(1);
    ASSERT_EQ(Used(), 6);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(Model.pagecfg2.elem[i].src, 0) << i;
    EXPECT_EQ(At(3), std::make_pair(70, 12));
    EXPECT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[4]), (unsigned)ELEM_HTRIM);
}

// ---- Quick pages -------------------------------------------------------------------

TEST_F(LayoutPages, QuickPageSelectorOffersOnlyPagesThatStandAlone)
{
    std::vector<std::string> up;
    int page = 0;
    for (int n = MAINCFG_StepQuickPage(page, 1); n != page; n = MAINCFG_StepQuickPage(page, 1)) {
        page = n;
        up.push_back(PAGE_GetName(page));
    }
    const std::vector<std::string> want = {
        "Main menu",     "Model menu",       "Transmitter menu", "USB",
        "About Orvantile", "Model setup",    "Mixer",            "Timers",
        "Telemetry config", "Trims",         "Main page config", "Voice config",
        "Transmitter config", "Channel monitor", "Telemetry monitor", "Range Test",
        "Language"};
    EXPECT_EQ(up, want);
    EXPECT_EQ(page, PAGEID_LANGUAGE);
    EXPECT_EQ(MAINCFG_StepQuickPage(PAGEID_LANGUAGE, -1), PAGEID_RANGE);
    EXPECT_EQ(MAINCFG_StepQuickPage(PAGEID_MENU, -1), 0);
    EXPECT_EQ(MAINCFG_StepQuickPage(0, -1), 0);

    // On screen: "Menu 1" and its selector, which writes the slot.
    OpenConfig();
    EXPECT_EQ(Caption(0), "Menu 1");
    ASSERT_EQ(GUI_GetSelected(), &Cfg().value[0].ts.header);
    EXPECT_EQ(SelectText(&Cfg().value[0].ts), "None");
    Click(BUT_LEFT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0);
    Click(BUT_RIGHT);
    EXPECT_EQ(SelectText(&Cfg().value[0].ts), "Main menu");
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_MENU);
}

TEST_F(LayoutPages, LanguageQuickPageSurvivesSaveAndReloadAndNoEmptyNameIsWritten)
{
    Layout({{ELEM_BATTERY, 1, 1, 0}});
    Model.pagecfg2.quickpage[0] = PAGEID_LANGUAGE;
    Model.pagecfg2.quickpage[1] = PAGEID_EDITCURVE;  // no name: not stored
    Model.pagecfg2.quickpage[2] = PAGEID_TIMER;
    Model.pagecfg2.quickpage[3] = 250;               // no page at all
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    std::string file = slurp_file("models/model1.ini");
    EXPECT_NE(file.find("quickpage1=Language\nquickpage3=Timers\n\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("quickpage2"), std::string::npos);
    EXPECT_EQ(file.find("quickpage4"), std::string::npos);
    CONFIG_ReadModel(1);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_LANGUAGE);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[2], PAGEID_TIMER);
    EXPECT_EQ(Model.pagecfg2.quickpage[3], 0);
    // And the quick page shows it.
    Start();
    LongPress(BUT_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_LANGUAGE);
}

// ---- Layout editor -----------------------------------------------------------------

TEST_F(LayoutPages, LayoutEditorMovesTheSelectedElementInsideTheScreen)
{
    Layout({{ELEM_SMALLBOX, 40, 32, 1}, {ELEM_MODELICO, 70, 12, 0}, {ELEM_BIGBOX, 300, 40, 2}});
    OpenConfig();
    LongPress(BUT_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_LAYOUT);
    auto &o = PAGE_Objects<mainlayout_obj>();
    auto xy = [&] { return LabelText(&o.x) + "," + LabelText(&o.y); };
    EXPECT_EQ(GUI_GetSelected(), &o.elem[0].header);
    EXPECT_EQ(xy(), "40,32");
    EXPECT_EQ(LabelText(&o.elem[0]), "1");
    EXPECT_EQ(LabelText(&o.elem[1]), "Model");
    EXPECT_EQ(LabelText(&o.elem[2]), "2");
    EXPECT_TRUE(o.editelem.header.flags & OBJF_HIDDEN);

    // Without a pick the arrows do not move anything.
    Click(BUT_LEFT);
    EXPECT_EQ(At(0), std::make_pair(40, 32));

    Click(BUT_ENTER);
    EXPECT_FALSE(o.editelem.header.flags & OBJF_HIDDEN);
    Click(BUT_UP);  // up the screen
    EXPECT_EQ(At(0), std::make_pair(40, 31));
    Click(BUT_RIGHT);
    EXPECT_EQ(At(0), std::make_pair(41, 31));
    EXPECT_EQ(xy(), "41,31");
    EXPECT_EQ(GUI_GetSelected(), &o.elem[0].header);
    // Held: steps of 10, stopping at the edges (y at least 1).
    Hold(BUT_UP);
    Run(700);
    Release(BUT_UP);
    EXPECT_EQ(At(0), std::make_pair(41, 1));
    Hold(BUT_LEFT);
    Run(900);
    Release(BUT_LEFT);
    EXPECT_EQ(At(0), std::make_pair(0, 1));
    LongPress(BUT_DOWN);
    Hold(BUT_DOWN);
    Run(900);
    Release(BUT_DOWN);
    EXPECT_EQ(At(0), std::make_pair(0, 64 - 10));
    Hold(BUT_RIGHT);
    Run(1500);
    Release(BUT_RIGHT);
    EXPECT_EQ(At(0), std::make_pair(128 - 48, 54));
    EXPECT_EQ(GUI_GetSelected(), &o.elem[0].header);  // the moves kept the selection

    // EXIT drops the element; UP/DOWN then walk the elements.
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_LAYOUT);
    EXPECT_TRUE(o.editelem.header.flags & OBJF_HIDDEN);
    Click(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &o.elem[1].header);
    EXPECT_EQ(xy(), "70,12");
    Click(BUT_DOWN);
    EXPECT_EQ(xy(), "300,40");
    // An element outside the screen comes back inside with its first move.
    Click(BUT_ENTER);
    Click(BUT_LEFT);
    EXPECT_EQ(At(2), std::make_pair(80, 40));
    Click(BUT_EXIT);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    EXPECT_EQ(Used(), 3);
}

TEST_F(LayoutPages, IconLargerThanTheScreenMovesOnlyToTheTopLeft)
{
    WriteFile("modelico/huge.bmp",
              MakeBmp(140, 70, std::vector<uint16_t>(140 * 70, 0xffff), BMP_PLAIN565));
    strlcpy(Model.icon, "modelico/huge.bmp", sizeof(Model.icon));
    Layout({{ELEM_MODELICO, 5, 5, 0}});
    Start();
    PAGE_PushByID(PAGEID_LAYOUT, 0);
    ASSERT_EQ(PAGE_GetID(), PAGEID_LAYOUT);
    Click(BUT_ENTER);
    Click(BUT_RIGHT);
    EXPECT_EQ(At(0), std::make_pair(0, 1));
    Click(BUT_DOWN);
    EXPECT_EQ(At(0), std::make_pair(0, 1));
}

// ---- Toggle icon editor ------------------------------------------------------------

TEST_F(LayoutPages, ToggleEditorNeedsTheToggleSource)
{
    Layout({{ELEM_TOGGLE, 10, 10, 0}, {ELEM_BAR, 20, 20, 1}});
    OpenConfig();
    EXPECT_EQ(TGLICO_Select(nullptr, 0), 0);
    EXPECT_EQ(TGLICO_Select(nullptr, 1), 0);  // not a toggle
    EXPECT_EQ(TGLICO_Select(nullptr, 27), 0);
    // The caption (a button) selected and pressed: nothing opens.
    ASSERT_EQ(GUI_GetSelected(), &Cfg().col1[0].button.header);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    // With a source it opens on the switch.
    Click(BUT_DOWN);
    for (int i = 0; i < 5; i++)  // AIL, ELE, THR, RUD, HOLD
        Click(BUT_RIGHT);
    EXPECT_EQ(ElemSource(0), "HOLD");
    Click(BUT_UP);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    EXPECT_EQ(GUI_GetSelected(), &Cfg().col1[0].button.header);  // the list kept its place
}

TEST_F(LayoutPages, ToggleEditorPicksAnIconPerPosition)
{
    Layout({{ELEM_TOGGLE, 10, 10, INP_SWA0}});
    Model.pagecfg2.elem[0].extra[0] = 1;
    Model.pagecfg2.elem[0].extra[1] = 2;
    Model.pagecfg2.elem[0].extra[2] = 3;
    Start();
    PAGE_PushByID(PAGEID_TGLEDIT, 0);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    auto &o = PAGE_Objects<toggleselect_obj>();
    auto editing = [&] {
        int p = -1;
        for (int c = 0; c < 3; c++)
            if (o.togglelabel[c].desc.style == LABEL_INVERTED)
                p = c;
        return p;
    };
    auto selected_icon = [&]() -> int {
        guiObject_t *s = GUI_GetSelected();
        if (!s || s->Type != Image)
            return -1;
        return (int)(intptr_t)((guiImage_t *)s)->cb_data;
    };
    EXPECT_EQ(editing(), 0);
    EXPECT_EQ(selected_icon(), 1);  // the position's icon
    // UP from position 0 of a three-position switch edits position 2,
    // DOWN from there returns to 0.
    Click(BUT_UP);
    EXPECT_EQ(editing(), 2);
    EXPECT_EQ(selected_icon(), 3);
    Click(BUT_DOWN);
    EXPECT_EQ(editing(), 0);

    // RIGHT walks the icons in order into the next file; ENT stores the
    // selected one and it stays selected.
    int first_of_file1 = TGLICO_Nth(TGLICO_Position(0x40));
    ASSERT_EQ(first_of_file1, 0x40);
    int in_file0 = TGLICO_Count() - 10 - 26 - 8;  // the files ship 11, 10, 26 and 8 icons
    ASSERT_EQ(in_file0, 11);
    for (int i = 1; i < in_file0; i++)
        Click(BUT_RIGHT);
    EXPECT_EQ(selected_icon(), 0x40);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[0], 0x40);
    EXPECT_EQ(editing(), 0);
    EXPECT_EQ(selected_icon(), 0x40);
    EXPECT_EQ(o.toggleicon[0].x_off, 0);
    EXPECT_STREQ(o.toggleicon[0].file, "media/toggle1.bmp");

    // LEFT from the first icon reaches "Revert"; it restores all three.
    Click(BUT_DOWN);
    EXPECT_EQ(selected_icon(), 2);
    Click(BUT_RIGHT);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[1], 3);
    EXPECT_EQ(editing(), 1);
    for (int i = 0; i < 4; i++)  // icons 3, 2, 1, 0, then Revert
        Click(BUT_LEFT);
    EXPECT_EQ(GUI_GetSelected(), &o.revert.header);
    Click(BUT_RIGHT);
    EXPECT_EQ(selected_icon(), 0);
    Click(BUT_LEFT);
    Click(BUT_LEFT);  // from Revert back round to the last icon
    EXPECT_EQ(selected_icon(), TGLICO_Nth(TGLICO_Count() - 1));
    Click(BUT_RIGHT);
    EXPECT_EQ(GUI_GetSelected(), &o.revert.header);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[0], 1);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[1], 2);
    EXPECT_EQ(Model.pagecfg2.elem[0].extra[2], 3);
    EXPECT_EQ(editing(), 0);
    Click(BUT_EXIT);
    EXPECT_NE(PAGE_GetID(), PAGEID_TGLEDIT);
}

TEST_F(LayoutPages, TwoPositionSwitchHasTwoPositions)
{
    Layout({{ELEM_TOGGLE, 10, 10, INP_HOLD0}});
    Start();
    PAGE_PushByID(PAGEID_TGLEDIT, 0);
    auto &o = PAGE_Objects<toggleselect_obj>();
    EXPECT_FALSE(o.togglelabel[2].header.flags & OBJF_CONNECTED);
    EXPECT_EQ(LabelText(&o.togglelabel[1]), "1:");
    Click(BUT_DOWN);
    EXPECT_EQ(o.togglelabel[1].desc.style, LABEL_INVERTED);
    Click(BUT_DOWN);
    EXPECT_EQ(o.togglelabel[0].desc.style, LABEL_INVERTED);
}

// A strip wider than 64 icons holds 64: the position has six bits, so the
// walk goes on in the next file instead of spilling into the file bits.
TEST_F(LayoutPages, ToggleStripsAreCappedAt64Icons)
{
    WriteFile("media/toggle1.bmp",
              MakeBmp(8 * 70, 11, std::vector<uint16_t>(8 * 70 * 11, 0xffff), BMP_PLAIN565));
    TGLICO_ResetCache();
    EXPECT_EQ(TGLICO_Count(), 11 + 64 + 26 + 8);
    EXPECT_EQ(TGLICO_Nth(11 + 63), 0x40 | 63);
    EXPECT_EQ(TGLICO_Nth(11 + 64), 0x80);
    EXPECT_EQ(TGLICO_Nth(TGLICO_Count()), -1);
    EXPECT_EQ(TGLICO_GetImage(0x40 | 63).x_off, 8 * 63);
    EXPECT_EQ(TGLICO_Position(0x40 | 63), 11 + 63);
    // An icon beyond a file's strip is icon 0 of file 0.
    EXPECT_STREQ(TGLICO_GetImage(0xc0 | 20).file, "media/toggle0.bmp");
    EXPECT_EQ(TGLICO_GetImage(0xc0 | 20).x_off, 0);
}

}  // namespace
