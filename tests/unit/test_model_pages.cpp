// The model setup page, its sub-pages and the load / save list in one
// process on a copy of the shipped file system: what the screens do to the
// Model record, the files and the radio, including the cases the end-to-end
// runs cannot reach (every row of a list in any directory order, damaged
// directories, values no key sequence produces).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/tx.h"
#include "page_fixture.h"
#include "pages/128x64x1/model_config.h"
#include "pages/128x64x1/model_loadsave.h"
#include "pages/128x64x1/model_page.h"

namespace {

using page_fixture::fake;

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Starts and stops of the stand-in protocols, in order: "A" is the
// counting stand-in, "B" a second one, so a stop can be told apart from a
// stop sent to the wrong protocol's command function.
std::vector<std::string> events;

// A second stand-in protocol.
struct Calls {
    int init = 0, deinit = 0;
};
Calls other;
proto_result_t other_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: other.init++; events.push_back("B init"); return 0;
    case PROTOCMD_DEINIT: other.deinit++; events.push_back("B stop"); return 1;
    case PROTOCMD_NUMCHAN: return 10;
    case PROTOCMD_DEFAULT_NUMCHAN: return 9;
    default: return 0;
    }
}

// Counts the stand-in's stops as well.
int fake_deinit;
proto_result_t counting_cmds(enum ProtoCmds cmd)
{
    if (cmd == PROTOCMD_DEINIT) {
        fake_deinit++;
        events.push_back("A stop");
    }
    if (cmd == PROTOCMD_INIT)
        events.push_back("A init");
    if (cmd == PROTOCMD_CHECK_AUTOBIND)
        return 1;  // binds at every start, like most toy protocols
    if (cmd == PROTOCMD_NUMCHAN)
        return 12;
    if (cmd == PROTOCMD_DEFAULT_NUMCHAN)
        return 6;
    return page_fixture::fake_cmds(cmd);
}

class ModelPages : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        other = {};
        fake_deinit = 0;
        events.clear();
    }
    // The shipped handset with model `n` loaded, as at power-on.
    void LoadShipped(int n = 1)
    {
        CONFIG_LoadTx();
        Transmitter.current_model = (u8)n;
        Transmitter.splash_delay = 0;
        CONFIG_ReadModel((u8)n);
        MIXER_Init();
    }
    void OpenModelSetup()
    {
        Start();
        PAGE_PushByID(PAGEID_MODEL, 0);
        Run(200);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    }
    void OpenList(int kind)
    {
        Start();
        PAGE_PushByID(PAGEID_MODEL, 0);
        PAGE_PushByID(PAGEID_LOADSAVE, kind);
        Run(200);
        ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    }
    modelpage_obj &SetupObjs() { return PAGE_Objects<modelpage_obj>(); }
    modelload_obj &List() { return PAGE_Objects<modelload_obj>(); }
    loadsave_page &ListState() { return PAGE_Memory<loadsave_page>(); }
    // The text and the press of any row of the open list (the row callbacks
    // take the row number as their data).
    std::string RowText(int row)
    {
        guiLabel_t l = List().name[0];
        l.cb_data = (const void *)(intptr_t)row;
        return LabelText(&l);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int r = 0; r < ListState().total_items; r++)
            rows.push_back(RowText(r));
        return rows;
    }
    int FindRow(const std::string &text)
    {
        auto rows = Rows();
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i] == text)
                return (int)i;
        return -1;
    }
    void PressRow(int row)
    {
        guiLabel_t l = List().name[0];
        l.pressCallback(&l.header, PRESS_TYPE_RELEASE, (const void *)(intptr_t)row);
        Run(200);
    }
    // Moves the selection of the open list onto `row` with UP/DOWN.
    void SelectRow(int row)
    {
        for (int i = 0; i < 300 && SelectedRow() != row; i++)
            Click(SelectedRow() < row ? BUT_DOWN : BUT_UP);
        ASSERT_EQ(SelectedRow(), row);
    }
    int SelectedRow()
    {
        for (auto &l : List().name)
            if (&l.header == GUI_GetSelected())
                return (int)(intptr_t)l.cb_data;
        return -1;
    }
    // The selector or button the setup page shows for a row, by its text.
    std::string SetupText(guiObject_t *obj)
    {
        if (obj->Type == TextSelect) {
            auto *ts = (guiTextSelect_t *)obj;
            return ts->ValueCB(obj, 0, ts->cb_data);
        }
        auto *b = (guiButton_t *)obj;
        return b->strCallback(obj, b->cb_data);
    }
};

// ---- Model setup ------------------------------------------------------------------

TEST_F(ModelPages, PpmInChannelFillsOnlyTheEightMapEntriesOfATwelveChannelModel)
{
    UseFakeProtocol();
    Model.num_channels = 12;
    Model.permanent_timer = 0x12345678;
    Model.trims[0].src = 2;
    Model.trims[0].value[0] = 7;
    struct Model before = Model;
    OpenModelSetup();
    for (int i = 0; i < 5; i++)
        Click(BUT_DOWN);  // PPM In
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_TRAIN1);
    for (int i = 0; i < NUM_PPM_INPUTS; i++)
        EXPECT_EQ(Model.ppm_map[i], i) << i;
    // Nothing past the map changed: it is followed by the permanent timer
    // and the trims in the record.
    size_t end = offsetof(struct Model, ppm_map) + sizeof(Model.ppm_map);
    EXPECT_EQ(memcmp((const u8 *)&Model + end, (const u8 *)&before + end,
                     offsetof(struct Model, mixers) - end),
              0);

    // A model with three channels: the rest of the map is unused; Stick
    // mode maps the four sticks.
    Model.num_channels = 3;
    Click(BUT_LEFT);
    Click(BUT_RIGHT);
    const s8 channel[NUM_PPM_INPUTS] = {0, 1, 2, -1, -1, -1, -1, -1};
    EXPECT_EQ(memcmp(Model.ppm_map, channel, sizeof(channel)), 0);
    Click(BUT_RIGHT);
    const s8 stick[NUM_PPM_INPUTS] = {1, 2, 3, 4, -1, -1, -1, -1};
    EXPECT_EQ(memcmp(Model.ppm_map, stick, sizeof(stick)), 0);
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_TRAIN2);
}

TEST_F(ModelPages, FixedIdTextHoldsAnyStoredIdAndThePadKeepsItsLimit)
{
    UseFakeProtocol();
    Model.fixed_id = 4000000000u;
    OpenModelSetup();
    for (int i = 0; i < 8; i++)
        Click(BUT_DOWN);  // Fixed ID
    EXPECT_STREQ(PAGE_Memory<model_page>().fixed_id, "4000000000");
    std::string shown = SetupText(GUI_GetSelected());
    EXPECT_TRUE(shown == "4000000000" || shown.substr(shown.size() - 2) == "..") << shown;
    Click(BUT_ENTER);
    guiKeyboard_t &kb = SetupObjs().keyboard;
    ASSERT_TRUE(kb.header.flags & OBJF_CONNECTED);
    EXPECT_STREQ(kb.text, "4000000000");
    // The cursor starts on "1": a digit is refused (the value is past
    // 999999 already); DEL takes one digit off.
    Click(BUT_ENTER);
    EXPECT_STREQ(kb.text, "4000000000");
    Click(BUT_DOWN);
    Click(BUT_DOWN);
    Click(BUT_LEFT);  // DEL
    Click(BUT_ENTER);
    EXPECT_STREQ(kb.text, "400000000");
    LongPress(BUT_ENTER);  // clears
    Click(BUT_UP);
    Click(BUT_UP);  // "3"
    for (int i = 0; i < 7; i++)
        Click(BUT_ENTER);
    EXPECT_STREQ(kb.text, "333333");
    Click(BUT_EXIT);
    EXPECT_EQ(Model.fixed_id, 4000000000u);  // EXIT keeps the stored ID
    EXPECT_EQ(PAGE_GetModal(), 0);
}

TEST_F(ModelPages, FixedIdOfZeroShowsNoneAndTheEditorProposesTheCurrentId)
{
    UseFakeProtocol();
    OpenModelSetup();
    for (int i = 0; i < 8; i++)
        Click(BUT_DOWN);
    EXPECT_EQ(SetupText(GUI_GetSelected()), "None");
    Click(BUT_ENTER);
    EXPECT_STREQ(SetupObjs().keyboard.text, "");  // the stand-in has no ID
    Click(BUT_RIGHT);
    Click(BUT_ENTER);  // "2"
    Click(BUT_DOWN);
    Click(BUT_DOWN);
    Click(BUT_DOWN);   // the bottom row, second column: DONE
    Click(BUT_ENTER);
    EXPECT_EQ(Model.fixed_id, 2u);
    EXPECT_EQ(SetupText(GUI_GetSelected()), "2");  // back on the row
}

TEST_F(ModelPages, KeyboardsEditThePagesOwnBuffers)
{
    UseFakeProtocol();
    OpenModelSetup();
    Click(BUT_DOWN);
    Click(BUT_ENTER);  // the name keyboard
    guiKeyboard_t &kb = SetupObjs().keyboard;
    ASSERT_TRUE(kb.header.flags & OBJF_CONNECTED);
    EXPECT_EQ(kb.text, PAGE_Memory<model_page>().name);
    EXPECT_STREQ(kb.text, "Testmodel");
    // Anything formatting into the scratch string meanwhile (a dialog, a
    // label) does not reach the name.
    strlcpy(tempstring, "garbage", TEMPSTRINGLENGTH);
    Click(BUT_ENTER);  // "q"
    Click(BUT_UP);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    Click(BUT_ENTER);  // DONE
    EXPECT_STREQ(Model.name, "Testmodelq");
}

TEST_F(ModelPages, LongNamesAreShortenedToFitTheButton)
{
    UseFakeProtocol();
    strlcpy(Model.name, "ABCDEFGHIJKLMNOPQRST", sizeof(Model.name));
    OpenModelSetup();
    Click(BUT_DOWN);
    guiObject_t *button = GUI_GetSelected();
    std::string shown = SetupText(button);
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 2), "..");
    EXPECT_EQ(shown.substr(0, shown.size() - 2), std::string(Model.name).substr(0, shown.size() - 2));
    u16 w, h;
    LCD_SetFont(BUTTON_FONT.font);
    LCD_GetStringDimensions((const u8 *)shown.c_str(), &w, &h);
    EXPECT_LE(w, button->box.width - 2);
}

TEST_F(ModelPages, TypeAwayFromHeliForcesAdvancedModeAndOnlyHeliOpensTheSwashPage)
{
    UseFakeProtocol();
    Model.type = MODELTYPE_HELI;
    Model.mixer_mode = MIXER_STANDARD;
    OpenModelSetup();
    for (int i = 0; i < 3; i++)
        Click(BUT_DOWN);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TYPECFG);
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);  // unchanged until the type changes
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

// Stepping the selector through every protocol puts up no binding box and
// starts nothing; leaving the page starts the chosen protocol once.
TEST_F(ModelPages, ProtocolSelectorStartsTheChosenProtocolWhenThePageIsLeft)
{
    UseFakeProtocol();
    PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, counting_cmds);
    PROTOCOL_OverrideCmds(PROTOCOL_DSM2, counting_cmds);
    fake.bind_ms = 5000;  // binds at every start
    OpenModelSetup();
    PROTOCOL_Init(0);
    Run(300);
    ASSERT_TRUE(PAGE_DialogVisible());
    Click(BUT_ENTER);  // close the binding box
    int starts = fake.init;
    events.clear();
    for (int i = 0; i < 6; i++)
        Click(BUT_DOWN);  // the protocol selector
    for (int i = 0; i < 50; i++)
        Click(BUT_RIGHT);
    for (int i = 0; i < 50; i++)
        Click(BUT_LEFT);
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    for (int i = 0; i < PROTOCOL_DSM2; i++)
        Click(BUT_RIGHT);
    EXPECT_EQ(Model.protocol, PROTOCOL_DSM2);
    EXPECT_EQ(fake.init, starts);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(events.front(), "A stop");  // the running protocol was stopped
    EXPECT_EQ(Model.num_channels, 6);
    Click(BUT_EXIT);
    Run(300);
    EXPECT_EQ(fake.init, starts + 1);
    EXPECT_TRUE(PAGE_DialogVisible());  // its binding box, once
}

TEST_F(ModelPages, BindButtonStartsAStoppedProtocol)
{
    UseFakeProtocol();
    PROTOCOL_OverrideCmds(PROTOCOL_DSM2, counting_cmds);
    OpenModelSetup();
    for (int i = 0; i < 6; i++)
        Click(BUT_DOWN);
    for (int i = 0; i < PROTOCOL_J6PRO - PROTOCOL_DSM2; i++)
        Click(BUT_LEFT);
    ASSERT_EQ(Model.protocol, PROTOCOL_DSM2);
    Click(BUT_DOWN);  // "Re-Init"
    EXPECT_EQ(SetupText(GUI_GetSelected()), "Re-Init");
    Click(BUT_ENTER);
    EXPECT_EQ(fake.init, 1);
    EXPECT_TRUE(PROTOCOL_State() & PROTOSTATE_READY);
    Click(BUT_EXIT);  // already running: not started again
    EXPECT_EQ(fake.init, 1);
}

TEST_F(ModelPages, ResetWritesTheDefaultModelRestartsTheRadioAndRebuildsThePage)
{
    LoadShipped(1);
    Model.fixed_id = 424242;
    Model.tx_power = TXPOWER_10mW;
    OpenModelSetup();
    PROTOCOL_Init(0);
    PROTOCOL_OverrideCmds(PROTOCOL_DEVO, page_fixture::fake_cmds);
    for (int i = 0; i < 3; i++)
        Click(BUT_RIGHT);
    Click(BUT_ENTER);  // Reset
    Run(200);
    EXPECT_STREQ(Model.name, "Model1");
    EXPECT_EQ(Model.fixed_id, 0u);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    std::string file = ReadFile("models/model1.ini");
    EXPECT_NE(file.find("name=Model1\n"), std::string::npos) << file;
    EXPECT_EQ(fake.init, 1);  // the default model's protocol, DEVO, restarted
    EXPECT_TRUE(PROTOCOL_State() & PROTOSTATE_READY);
    EXPECT_STREQ(PAGE_Memory<model_page>().fixed_id, "None");
    EXPECT_EQ(PAGE_Memory<model_page>().last_txpower, TXPOWER_150mW);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

// ---- Sub-pages -------------------------------------------------------------------

TEST_F(ModelPages, ProtocolOptionsStepRangesAndListsAndTellTheProtocol)
{
    static int set_options;
    static const char *const opts[] = {
        "Mode",  "A",  "B",   "C",      nullptr,  // a list
        "Range", "50", "400", "5",      nullptr,  // short step 5
        "Big",   "0",  "2000", "655361", nullptr, // steps 1 and 10
        "Pair",  "0",  "0",   nullptr,            // "0" "0": a two-entry list
        nullptr};
    set_options = 0;
    UseFakeProtocol();
    PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, [](enum ProtoCmds cmd) -> proto_result_t {
        if (cmd == PROTOCMD_GETOPTIONS)
            return (proto_result_t)opts;
        if (cmd == PROTOCMD_SETOPTIONS)
            set_options++;
        return page_fixture::fake_cmds(cmd);
    });
    Model.proto_opts[1] = 50;
    OpenModelSetup();
    PROTOCOL_Load(1);
    PAGE_PushByID(PAGEID_PROTOCFG, 0);
    Run(200);
    auto &cfg = PAGE_Objects<modelcfg_obj>();
    EXPECT_EQ(LabelText(&cfg.label[0]), "Mode");
    EXPECT_EQ(GUI_GetSelected(), &cfg.value[0].header);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.proto_opts[0], 2);  // held at "C"
    EXPECT_EQ(SetupText(&cfg.value[0].header), "C");
    EXPECT_EQ(set_options, 2);
    Click(BUT_DOWN);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.proto_opts[1], 55);
    Click(BUT_DOWN);
    LongPress(BUT_RIGHT);  // long steps of 10
    EXPECT_GE(Model.proto_opts[2], 10);
    EXPECT_EQ(Model.proto_opts[2] % 10, 0);
    Click(BUT_DOWN);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.proto_opts[3], 1);
    EXPECT_EQ(SetupText(&cfg.value[3].header), "0");
}

TEST_F(ModelPages, SwashPageEditsTypeInversionAndMixes)
{
    UseFakeProtocol();
    Model.type = MODELTYPE_HELI;
    Start();
    PAGE_PushByID(PAGEID_TYPECFG, 0);
    Run(200);
    auto &cfg = PAGE_Objects<modelcfg_obj>();
    EXPECT_EQ(LabelText(&cfg.label[0]), "SwashType");
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120);
    Click(BUT_DOWN);
    Click(BUT_DOWN);  // AIL Inv: ENTER toggles, LEFT clears, RIGHT sets
    Click(BUT_ENTER);
    EXPECT_EQ(Model.swash_invert, 0x02);
    Click(BUT_LEFT);
    EXPECT_EQ(Model.swash_invert, 0x00);
    Click(BUT_RIGHT);
    Click(BUT_DOWN);
    Click(BUT_RIGHT);  // COL Inv
    EXPECT_EQ(Model.swash_invert, 0x06);
    Click(BUT_DOWN);   // ELE Mix is swashmix[1]
    Click(BUT_LEFT);
    Click(BUT_DOWN);   // AIL Mix is swashmix[0]
    Click(BUT_RIGHT);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.swashmix[1], 59);
    EXPECT_EQ(Model.swashmix[0], 62);
    Click(BUT_DOWN);   // COL Mix, held down to 0
    Hold(BUT_LEFT);
    Run(3000);
    Release(BUT_LEFT);
    EXPECT_EQ(Model.swashmix[2], 0);

    Model.type = MODELTYPE_MULTI;
    PAGE_ChangeByID(PAGEID_TYPECFG, 0);
    EXPECT_FALSE(cfg.scrollable.header.flags & OBJF_CONNECTED);  // no list for others
}

TEST_F(ModelPages, TrainerPageByMode)
{
    UseFakeProtocol();
    Model.num_channels = 4;
    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 8;
    Model.ppm_map[0] = 9;  // past the model's channels: becomes "None"
    Start();
    PAGE_PushByID(PAGEID_TRAINCFG, 0);
    Run(200);
    auto &cfg = PAGE_Objects<modelcfg_obj>();
    EXPECT_EQ(cfg.scrollable.item_count, 11);
    EXPECT_EQ(LabelText(&cfg.label[3]), "PPM1");
    EXPECT_EQ(SetupText(&cfg.value[3].header), "None");
    EXPECT_EQ(Model.ppm_map[0], -1);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.ppmin_centerpw, 1510);
    for (int i = 0; i < 3; i++)
        Click(BUT_DOWN);
    for (int i = 0; i < 6; i++)
        Click(BUT_RIGHT);
    EXPECT_EQ(Model.ppm_map[0], 3);  // held at the last channel
    EXPECT_EQ(SetupText(&cfg.value[3].header), "Ch4");

    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 8;
    PAGE_ChangeByID(PAGEID_TRAINCFG, 0);
    EXPECT_EQ(cfg.scrollable.item_count, 3);
    EXPECT_EQ(LabelText(&cfg.label[2]), "Num Channels");
    Click(BUT_DOWN);
    Click(BUT_DOWN);
    Click(BUT_RIGHT);
    EXPECT_EQ(Model.num_ppmin, (PPM_IN_SOURCE << 6) | 8);  // 1..8
    Click(BUT_LEFT);
    EXPECT_EQ(Model.num_ppmin, (PPM_IN_SOURCE << 6) | 7);
}

// ---- The load / save list -----------------------------------------------------------

TEST_F(ModelPages, ModelListCountsSlotsUpToTheFirstGap)
{
    LoadShipped(1);
    std::filesystem::remove("models/model5.ini");  // a gap: slots 6 on are not listed
    OpenList(LOAD_MODEL);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1: Trainer", "2: Glider", "3: Heli 120",
                                                "4: Quad"}));
    Model.trims[0].value[0] = 3;
    EXPECT_EQ(RowText(0), "1: Trainer (unsaved)");
    WriteFile("models/model2.ini", "; no name\n[radio]\nprotocol=DEVO\n");
    EXPECT_EQ(RowText(1), "2: NONE");
}

TEST_F(ModelPages, TemplateListShowsDisplayNamesAndSkipsWhatIsNotATemplate)
{
    LoadShipped(1);
    // Not templates: a folder, a link out of the drive, a name too long for
    // the handset, a file left by an interrupted save, another extension.
    std::filesystem::create_directory("template/dir.ini");
    std::filesystem::create_symlink("/etc/hostname", "template/link.ini");
    WriteFile("template/averyverylongname.ini", "template=Long\n");
    WriteFile("template/plane.ini.tmp", "template=Half written\n");
    WriteFile("template/abcdefgh.ini.tmp", "template=Cut to .ini\n");
    WriteFile("template/readme.txt", "template=Text\n");
    OpenList(LOAD_TEMPLATE);
    std::vector<std::string> rows = Rows();
    std::multiset<std::string> names;
    for (size_t i = 0; i < rows.size(); i++) {
        std::string prefix = std::to_string(i + 1) + ": ";
        ASSERT_EQ(rows[i].substr(0, prefix.size()), prefix);
        names.insert(rows[i].substr(prefix.size()));
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"Heli 120 CCPM", "Heli standard", "Plane 4ch",
                                                 "Plane D/R", "Quadcopter"}));
    EXPECT_EQ(SelectedRow(), 0);
}

TEST_F(ModelPages, TemplateRowWhoseFileIsGoneDoesNothing)
{
    LoadShipped(1);
    OpenList(LOAD_TEMPLATE);
    for (auto &e : std::filesystem::directory_iterator("template"))
        std::filesystem::remove(e.path());
    struct Model before = Model;
    PressRow(0);
    EXPECT_EQ(memcmp(&Model, &before, sizeof(Model)), 0);  // mixers and all
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    EXPECT_EQ(RowText(0), "Unknown");
}

TEST_F(ModelPages, TemplateThatChangesTheProtocolStopsTheOldOneBeforeLoadingTheNew)
{
    UseFakeProtocol();
    PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, counting_cmds);
    PROTOCOL_OverrideCmds(PROTOCOL_DSM2, other_cmds);
    Transmitter.current_model = 1;
    for (auto &e : std::filesystem::directory_iterator("template"))
        std::filesystem::remove(e.path());
    WriteFile("template/dsm.ini", "template=To DSM2\n[radio]\nprotocol=DSM2\n");
    Start();
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_State() & PROTOSTATE_READY);
    int starts = fake.init;
    events.clear();
    PAGE_PushByID(PAGEID_MODEL, 0);
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_TEMPLATE);
    Run(200);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"1: To DSM2"}));
    Click(BUT_ENTER);
    Run(200);
    EXPECT_EQ(Model.protocol, PROTOCOL_DSM2);
    // J6Pro was stopped through its own function before DSM2's was loaded,
    // then DSM2 started (its start stops it first, as every start does).
    EXPECT_EQ(events, (std::vector<std::string>{"A stop", "B stop", "B init"}));
    EXPECT_EQ(fake.init, starts);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);

    // A template without a protocol leaves the radio running.
    WriteFile("template/dsm.ini", "template=Plain\n");
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_TEMPLATE);
    Run(200);
    Click(BUT_ENTER);
    Run(200);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_TRUE(PROTOCOL_State() & PROTOSTATE_READY);
}

TEST_F(ModelPages, ModelFileReadThatChangesTheProtocolNeverSwapsItUnderTheRunningOne)
{
    UseFakeProtocol();
    PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, counting_cmds);
    PROTOCOL_OverrideCmds(PROTOCOL_DSM2, other_cmds);
    WriteFile("models/model1.ini", "name=Same\n[radio]\nprotocol=J6Pro\n");
    WriteFile("models/model2.ini", "name=Other\n[radio]\nprotocol=DSM2\n");
    PROTOCOL_Init(0);
    events.clear();
    CONFIG_ReadModel(1);  // the same protocol: it keeps running
    EXPECT_EQ(fake_deinit, 0);
    EXPECT_TRUE(PROTOCOL_State() & PROTOSTATE_READY);
    CONFIG_ReadModel(2);  // another: the running one is stopped first
    EXPECT_EQ(events, (std::vector<std::string>{"A stop"}));
    EXPECT_EQ(PROTO_Cmds, other_cmds);
    EXPECT_FALSE(PROTOCOL_State() & PROTOSTATE_LOADED);
}

TEST_F(ModelPages, IconPreviewIsTheFileEnterAppliesOnEveryRow)
{
    LoadShipped(1);  // a plane without its own icon
    OpenList(LOAD_ICON);
    EXPECT_EQ(RowText(0), "Default");
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_STREQ(ListState().iconstr, "modelico/plane.bmp");
    EXPECT_EQ(List().image.file, ListState().iconstr);
    EXPECT_EQ(List().scrollable.header.box.width, 75 - 4);
    int rows = ListState().total_items;
    ASSERT_EQ(rows, 4);
    for (int r = 1; r < rows; r++) {
        SelectRow(r);
        EXPECT_EQ("modelico/" + RowText(r), ListState().iconstr) << r;
        EXPECT_EQ(List().image.header.box.width, 52);
    }
    // ENT on the multi row applies the file the preview showed.
    int multi = FindRow("multi.bmp");
    ASSERT_GT(multi, 0);
    SelectRow(multi);
    std::string shown = ListState().iconstr;
    Click(BUT_ENTER);
    EXPECT_EQ(Model.icon, shown);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);

    // Opened again: on the model's icon row, with its preview.
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON);
    Run(200);
    EXPECT_EQ(SelectedRow(), multi);
    EXPECT_STREQ(ListState().iconstr, "modelico/multi.bmp");
    SelectRow(0);
    EXPECT_STREQ(ListState().iconstr, "modelico/plane.bmp");  // the type's icon
    Click(BUT_ENTER);
    EXPECT_STREQ(Model.icon, "");
}

TEST_F(ModelPages, IconsThatDoNotFitTheIconFieldAreNotListed)
{
    LoadShipped(1);
    // "modelico/" and 14 characters fit the 24-byte field; the handset's
    // names have at most 12.
    WriteFile("modelico/abcdefghijkl.bmp", ReadFile("modelico/multi.bmp"));     // 16: too long
    WriteFile("modelico/abcdefgh.bmp", ReadFile("modelico/multi.bmp"));         // 12: listed
    OpenList(LOAD_ICON);
    EXPECT_EQ(ListState().total_items, 5);
    EXPECT_GT(FindRow("abcdefgh.bmp"), 0);
    EXPECT_LT(FindRow("abcdefghijkl.bmp"), 0);
}

TEST_F(ModelPages, IconRowWhoseFileIsGoneKeepsTheIcon)
{
    LoadShipped(1);
    strlcpy(Model.icon, "modelico/heli.bmp", sizeof(Model.icon));
    OpenList(LOAD_ICON);
    int multi = FindRow("multi.bmp");
    ASSERT_GT(multi, 0);
    std::filesystem::remove("modelico/multi.bmp");
    PressRow(multi);
    EXPECT_STREQ(Model.icon, "modelico/heli.bmp");
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
}

TEST_F(ModelPages, LayoutListHasTheLayoutFilesThenTheModelsLayouts)
{
    LoadShipped(1);
    OpenList(LOAD_LAYOUT);
    EXPECT_EQ(ListState().file_state, 3);
    EXPECT_EQ(ListState().total_items, 3 + model_count());
    EXPECT_EQ(model_count(), 10);  // four models and six empty slots
    // Opens on default.ini's row.
    EXPECT_EQ(RowText(SelectedRow()), std::to_string(SelectedRow() + 1) + ": Default");
    EXPECT_EQ(RowText(3), "4: Trainer(M)");
    EXPECT_EQ(RowText(6), "7: Quad(M)");
    int bars = -1;
    for (int r = 0; r < 3; r++)
        if (RowText(r) == std::to_string(r + 1) + ": Bars")
            bars = r;
    ASSERT_GE(bars, 0);
    PressRow(bars);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    struct PageCfg2 got = Model.pagecfg2;
    CONFIG_ReadLayout("layout/bars.ini");
    EXPECT_EQ(memcmp(&got, &Model.pagecfg2, sizeof(got)), 0);

    // A model's own layout: model 3 has one.
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    Run(200);
    PressRow(3 + 2);
    got = Model.pagecfg2;
    CONFIG_ReadLayout("models/model3.ini");
    EXPECT_EQ(memcmp(&got, &Model.pagecfg2, sizeof(got)), 0);
}

TEST_F(ModelPages, LayoutRowWhoseFileIsGoneKeepsTheLayout)
{
    LoadShipped(1);
    OpenList(LOAD_LAYOUT);
    struct PageCfg2 before = Model.pagecfg2;
    for (auto &e : std::filesystem::directory_iterator("layout"))
        std::filesystem::remove(e.path());
    PressRow(0);
    EXPECT_EQ(memcmp(&before, &Model.pagecfg2, sizeof(before)), 0);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
}

TEST_F(ModelPages, LoadingAMissingModelDoesNothing)
{
    LoadShipped(1);
    OpenList(LOAD_MODEL);
    std::filesystem::remove("models/model3.ini");
    PressRow(2);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
    EXPECT_STREQ(Model.name, "Trainer");
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
}

}  // namespace
