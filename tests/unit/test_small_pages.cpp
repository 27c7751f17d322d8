// The small pages on the shipped theme and fonts: range test, channel
// monitor, voice configuration, language selection and the USB page with
// its blocking wait; and every menu row opening a page that shows something.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "config/voice.h"
#include "emu.h"
#include "extended_audio.h"
#include "page_fixture.h"
#include "pages/128x64x1/chantest_page.h"
#include "pages/128x64x1/language_page.h"
#include "pages/128x64x1/menus.h"
#include "pages/128x64x1/range_page.h"
#include "pages/128x64x1/usb_page.h"
#include "pages/128x64x1/voiceconfig_page.h"

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class SmallPages : public Pages {
protected:
    void Open(enum PageID page)
    {
        Start();
        PAGE_PushByID(PAGEID_MENU, 0);
        PAGE_PushByID(page, 0);
        Run(100);
        ASSERT_EQ(PAGE_GetID(), page);
    }
    static bool Connected(void *obj) { return ((guiObject_t *)obj)->flags & OBJF_CONNECTED; }
};

// ---- Range test ----------------------------------------------------------------------

class RangePage : public SmallPages {
protected:
    range_obj &o = PAGE_Objects<range_obj>();
    void SetUp() override
    {
        SmallPages::SetUp();
        UseFakeProtocol();  // a CYRF6936 protocol
        Transmitter.module_poweramp = 1 << CYRF6936;
        Model.tx_power = TXPOWER_150mW;
    }
};

TEST_F(RangePage, RefusedWithoutAmplifierOrAtTheLowestPower)
{
    struct Case {
        u8 poweramp, power;
        bool possible;
    } cases[] = {
        {1 << CYRF6936, TXPOWER_150mW, true},
        {1 << CYRF6936, TXPOWER_300uW, true},
        {1 << CYRF6936, TXPOWER_100uW, false},
        {1 << A7105, TXPOWER_150mW, false},
        {0, TXPOWER_150mW, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "amps " << (int)c.poweramp << " power " << (int)c.power);
        TEST_ResetFirmware();
        SetUp();
        Transmitter.module_poweramp = c.poweramp;
        Model.tx_power = c.power;
        Open(PAGEID_RANGE);
        EXPECT_EQ(LabelText(&o.label), c.possible ? "Press ENT to start test." : "No range test possible.");
        Click(BUT_ENTER);
        EXPECT_EQ(Model.tx_power, c.possible ? (u8)TXPOWER_100uW : c.power);
    }
}

TEST_F(RangePage, EnterLowersThePowerAndEnterAgainRestoresIt)
{
    Open(PAGEID_RANGE);
    Click(BUT_ENTER);
    EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
    EXPECT_EQ(LabelText(&o.label), "Power reduced to 100uW\nfrom 150mW\nPress ENT to stop test.");
    Click(BUT_ENTER);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    EXPECT_EQ(LabelText(&o.label), "Press ENT to start test.");
}

// EXIT, long EXIT, another page (a quick page) and PAGE_Test (before the
// power-off or low-battery save) all end a running test.
TEST_F(RangePage, EveryWayOffEndsTheTest)
{
    enum Way { EXIT, LONG_EXIT, CHANGE, TEST };
    for (Way w : {EXIT, LONG_EXIT, CHANGE, TEST}) {
        SCOPED_TRACE(w);
        TEST_ResetFirmware();
        SetUp();
        Model.tx_power = TXPOWER_30mW;
        Open(PAGEID_RANGE);
        Click(BUT_ENTER);
        ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
        switch (w) {
        case EXIT: Click(BUT_EXIT); break;
        case LONG_EXIT: LongPress(BUT_EXIT); break;
        case CHANGE: PAGE_ChangeByID(PAGEID_MAIN, 0); break;
        case TEST: PAGE_Test(); break;
        }
        EXPECT_EQ(Model.tx_power, TXPOWER_30mW);
        if (w == TEST) {
            // The page stays, idle, and still works.
            EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
            EXPECT_EQ(LabelText(&o.label), "Press ENT to start test.");
            Click(BUT_ENTER);
            EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
        }
    }
}

// ---- Channel monitor ------------------------------------------------------------------

class ChanMon : public SmallPages {
protected:
    chantest_obj &o = PAGE_Objects<chantest_obj>();
    const chantest_page &mp = PAGE_Memory<chantest_page>();
    std::vector<std::string> Names()
    {
        std::vector<std::string> v;
        for (auto &l : o.chan)
            if (Connected(&l))
                v.push_back(LabelText(&l));
        return v;
    }
};

// Mixer output: the channels with a template, virtual ones included, each
// following its value: an output channel after its limits, a virtual
// channel its raw value.
TEST_F(ChanMon, MixerOutputShowsChannelsWithATemplateAndFollowsThem)
{
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[2] = MIXERTEMPLATE_EXPO_DR;
    Model.templates[NUM_OUT_CHANNELS + 1] = MIXERTEMPLATE_SIMPLE;  // Virt2
    Model.mixers[0] = {};
    Model.mixers[0].src = INP_AILERON;
    Model.mixers[0].dest = 0;
    Model.mixers[0].scalar = 100;
    Model.mixers[1] = {};
    Model.mixers[1].src = INP_AILERON;
    Model.mixers[1].dest = NUM_OUT_CHANNELS + 1;
    Model.mixers[1].scalar = -60;
    Model.limits[0].max = 40;  // the output is limited, the virtual is not
    EMU_SetStickValue(INP_AILERON, 0);
    Open(PAGEID_CHANMON);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ch1", "Ch3", "Virt2"}));
    EXPECT_EQ(LabelText(&o.value[0]), "0");
    EMU_SetStickValue(INP_AILERON, 8000);
    Run(200);
    EXPECT_EQ(LabelText(&o.value[0]), "40");
    EXPECT_EQ(LabelText(&o.value[2]), "-48");
    EXPECT_EQ(o.bar[0].CallBack(o.bar[0].cb_data), 40);
    EXPECT_EQ(o.bar[2].CallBack(o.bar[2].cb_data), -48);
}

// Stick input: the PPM inputs in extend mode first -- never more than the
// eight there are, whatever the file says -- then every input the handset
// has. RIGHT and LEFT switch the views.
TEST_F(ChanMon, StickInputShowsAtMostEightPpmInputsThenTheHandsetsInputs)
{
    struct Case {
        u8 num_ppmin;
        u32 ignore;
        int ppm, inputs;
    } cases[] = {
        {0xC0 | 63, 0, 8, 14},      // a hand-edited count: clamped
        {0xC0 | 3, 0, 3, 14},
        {0xC0 | 8, 0x7e00, 8, 8},  // no extra switches
        {0x40 | 8, 0, 0, 14},       // trainer mode: no PPM sources
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ppmin " << (int)c.num_ppmin);
        TEST_ResetFirmware();
        SetUp();
        Model.num_ppmin = c.num_ppmin;
        Transmitter.ignore_src = c.ignore;
        Open(PAGEID_CHANMON);
        Click(BUT_RIGHT);
        ASSERT_EQ(mp.type, MONITOR_RAWINPUT);
        ASSERT_EQ(mp.num_bars, c.ppm + c.inputs);
        for (int i = 0; i < c.ppm; i++)
            EXPECT_EQ(mp.src[i], SOURCE_FIRST_PPM + i);
        EXPECT_EQ(mp.src[c.ppm], INP_AILERON);
        for (int i = c.ppm; i < mp.num_bars; i++)
            EXPECT_FALSE(Transmitter.ignore_src & (1u << mp.src[i]));
        EXPECT_EQ(LabelText(&o.page), "<-");
        Run(300);  // the bars of every view read in range
        Click(BUT_LEFT);
        EXPECT_EQ(mp.type, MONITOR_MIXEROUTPUT);
        EXPECT_EQ(LabelText(&o.page), "->");
    }
}

// ---- Voice configuration ----------------------------------------------------------------

class VoicePage : public SmallPages {
protected:
    voiceconfig_obj &o = PAGE_Objects<voiceconfig_obj>();
    void SetUp() override
    {
        SmallPages::SetUp();
        CONFIG_VoiceParse();
        Transmitter.audio_player = AUDIO_DF_PLAYER;
        Transmitter.audio_vol = 10;
    }
    guiTextSelect_t *Row(int row)
    {
        return (guiTextSelect_t *)GUI_ShowScrollableRowCol(&o.scrollable, row, 0);
    }
    int Visible(guiTextSelect_t *s) { return (int)(s - o.voice); }
    std::string Step(guiTextSelect_t *s, int dir) { return s->ValueCB(&s->header, dir, s->cb_data); }
};

TEST_F(VoicePage, WithoutVoiceOutputOnlyTheMessage)
{
    Transmitter.audio_player = AUDIO_NONE;
    Open(PAGEID_VOICECFG);
    EXPECT_EQ(LabelText(&o.msg), "External voice\ncurrently not\navailable");
    EXPECT_FALSE(Connected(&o.scrollable));
}

// The 42 rows: switch positions, timers, telemetry alarms, channels, each
// with its caption and its own Model.voice entry.
TEST_F(VoicePage, RowsCaptionsAndEntries)
{
    Open(PAGEID_VOICECFG);
    char name[16];
    struct Case {
        int row;
        std::string caption;
        u16 *entry;
    } cases[] = {
        {0, INPUT_SourceName(name, INP_HOLD0), &Model.voice.switches[0].music},
        {9, INPUT_SourceName(name, INP_SWB2), &Model.voice.switches[9].music},
        {10, "Timer 1", &Model.voice.timer[0].music},
        {13, "Timer 4", &Model.voice.timer[3].music},
        {14, "Telem 1", &Model.voice.telemetry[0].music},
        {19, "Telem 6", &Model.voice.telemetry[5].music},
        {20, "Ch1", &Model.voice.mixer[0].music},
        {41, "Virt10", &Model.voice.mixer[21].music},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        guiTextSelect_t *s = Row(c.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((int)(intptr_t)s->cb_data, c.row);
        EXPECT_EQ(LabelText(&o.name[Visible(s)]), c.caption);
        Step(s, 1);
        EXPECT_EQ(*c.entry, 200);
        EXPECT_EQ(PAGE_VoiceconfigEntry(c.row), c.entry);
    }
}

// RIGHT on "None" is custom voice 1 (message 200), LEFT on it "None"; held
// steps go by ten within the custom voices; the label below follows.
TEST_F(VoicePage, StepsThroughTheCustomVoices)
{
    const int n = voice_map_entries - CUSTOM_ALARM_ID;
    ASSERT_GT(n, 12);
    Open(PAGEID_VOICECFG);
    guiTextSelect_t *s = Row(0);
    u16 &v = Model.voice.switches[0].music;
    guiLabel_t *label = &o.voicelbl[Visible(s)];
    EXPECT_EQ(Step(s, 0), "None");
    EXPECT_EQ(LabelText(label), "");
    EXPECT_EQ(Step(s, -1), "None");
    EXPECT_EQ(Step(s, 1), "1");
    EXPECT_EQ(v, 200);
    EXPECT_EQ(LabelText(label), voice_map[200].label);
    EXPECT_EQ(Step(s, 2), "11");
    EXPECT_EQ(v, 210);
    EXPECT_EQ(LabelText(label), voice_map[210].label);
    EXPECT_EQ(Step(s, -1), "10");
    for (int i = 0; i < n; i++)
        Step(s, 2);
    EXPECT_EQ(v, 199 + n);
    EXPECT_EQ(Step(s, -2), std::to_string(n - 10));
    v = 201;
    EXPECT_EQ(Step(s, -1), "1");
    EXPECT_EQ(Step(s, -1), "None");
    EXPECT_EQ(v, 0);
}

// Without custom voices in the voice table the choice stays "None" (a
// number there is none for would not survive the model file).
TEST_F(VoicePage, WithoutCustomVoicesStaysNone)
{
    voice_map_entries = CUSTOM_ALARM_ID;
    Open(PAGEID_VOICECFG);
    guiTextSelect_t *s = Row(0);
    for (int dir : {1, 2, -1, -2, 1})
        EXPECT_EQ(Step(s, dir), "None");
    EXPECT_EQ(Model.voice.switches[0].music, 0);
    Model.voice.switches[0].music = 205;  // from a file, with no table entry
    EXPECT_EQ(Step(s, 1), "6");
    EXPECT_EQ(Step(s, -1), "None");
}

// ENT plays the chosen voice; with "None" ENT does nothing.
TEST_F(VoicePage, EnterPlaysTheChosenVoice)
{
    Model.voice.timer[1].music = 202;
    Open(PAGEID_VOICECFG);
    EXPECT_FALSE(Row(10)->enable & 0x02);
    guiTextSelect_t *set = Row(11);
    EXPECT_TRUE(set->enable & 0x02);
    ASSERT_EQ((int)(intptr_t)set->cb_data, 11);
    u8 before = num_audio;
    GUI_SetSelected(&set->header);
    Click(BUT_ENTER);
    ASSERT_EQ(num_audio, before + 1);
    EXPECT_EQ(audio_queue[num_audio - 1], 202);
    for (int i = 0; i < 3; i++)
        Step(set, -1);  // 202, 201, 200, "None"
    EXPECT_FALSE(set->enable & 0x02);
}

// ---- Language ----------------------------------------------------------------------------

TEST_F(SmallPages, LanguageRowsNameTheFilesByTheirFirstLine)
{
    mkdir("language", 0755);
    write_file("language/lang.de", "Deutsch\nx=y\n");
    write_file("language/LANG.FR", "\xEF\xBB\xBF" "Fran\xC3\xA7" "ais\r\nx=y\n");
    write_file("language/lang.xx", ":not a name\n");
    write_file("language/lang.nl", "Nederlands");  // no line end
    write_file("language/langempt", "");
    write_file("language/readme.txt", "Not a language\n");
    mkdir("language/langdir", 0755);
    EXPECT_EQ(PAGE_LanguageFileCount(), 5);
    Start();
    PAGE_ChangeByID(PAGEID_LANGUAGE, 0);
    auto &o = PAGE_Objects<language_obj>();
    auto &list = o.scrollable;
    EXPECT_EQ(list.item_count, 6);
    std::multiset<std::string> names;
    for (int row = 0; row < list.item_count; row++) {
        guiObject_t *obj = GUI_ShowScrollableRowCol(&list, row, 0);
        ASSERT_NE(obj, nullptr);
        names.insert(LabelText((guiLabel_t *)obj));
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"English", "Deutsch", "Fran\xC3\xA7" "ais",
                                                 "Nederlands", "Unknown", "Unknown"}));
}

// The page opens on the language in use; ENT picks the selected row and
// goes back.
TEST_F(SmallPages, LanguageEnterPicksTheRowAndGoesBack)
{
    mkdir("language", 0755);
    write_file("language/lang1", "One\n");
    write_file("language/lang2", "Two\n");
    Transmitter.language = 1;
    Start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    auto &o = PAGE_Objects<language_obj>();
    ASSERT_EQ(GUI_GetSelected(), &o.name[1].header);
    Click(BUT_DOWN);
    Click(BUT_ENTER);
    EXPECT_EQ(Transmitter.language, 2);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

// ---- USB ----------------------------------------------------------------------------------

// What the USB wait sees: the idle hook runs for every pass of the blocking
// wait, moves virtual time on and plays the pilot's part.
struct UsbScript {
    int calls = 0;
    std::string saved_during_wait;  // the model file while the drive is on
    std::string text_during_wait;   // what the page said meanwhile
    bool power_key = false;
};
UsbScript usb;

void usb_idle(void)
{
    EMU_ClockAdvance();
    usb.calls++;
    if (usb.calls == 10) {
        usb.saved_during_wait = read_file("models/model1.ini");
        auto &o = PAGE_Objects<usb_obj>();
        usb.text_during_wait = o.label.strCallback(&o.label.header, o.label.cb_data);
        // A computer changes the model on the drive.
        write_file("models/model1.ini", "name=FromDrive\n[radio]\nprotocol=J6Pro\nnum_channels=8\n");
        if (usb.power_key)
            gui.powerdown = 1;
    }
    if (usb.calls == 50)
        gui.buttons |= BUTTON_BIT(BUT_ENTER);
    if (usb.calls == 100)
        gui.buttons &= ~BUTTON_BIT(BUT_ENTER);
}

class UsbPage : public SmallPages {
protected:
    usb_obj &o = PAGE_Objects<usb_obj>();
    void SetUp() override
    {
        SmallPages::SetUp();
        usb = {};
        CONFIG_LoadTx();
        Transmitter.current_model = 1;
        CONFIG_ReadModel(1);
        UseFakeProtocol();
    }
    void TearDown() override
    {
        EMU_SetIdleHook(nullptr);
        SmallPages::TearDown();
    }
};

// ENT: the changed model is saved before the drive is shown, the wait
// runs until ENT is pressed and released again, then the model is read
// back from the drive and started like a loaded model.
TEST_F(UsbPage, DriveOnSavesWaitsThenReadsTheModelBack)
{
    Open(PAGEID_USB);
    EXPECT_EQ(LabelText(&o.label), "Press ENT to turn \nUSB drive On");
    strlcpy(Model.name, "Changed", sizeof(Model.name));
    const int starts = page_fixture::fake.init;
    EMU_SetIdleHook(usb_idle);
    Click(BUT_ENTER);
    EMU_SetIdleHook(nullptr);
    EXPECT_GE(usb.calls, 100);
    EXPECT_NE(usb.saved_during_wait.find("name=Changed\n"), std::string::npos);
    EXPECT_EQ(usb.text_during_wait, "Press ENT to turn \nUSB drive Off");
    EXPECT_STREQ(Model.name, "FromDrive");
    EXPECT_EQ(Model.protocol, PROTOCOL_J6PRO);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_EQ(page_fixture::fake.init, starts + 1);  // the radio started again
    EXPECT_EQ(PAGE_GetID(), PAGEID_USB);
    EXPECT_EQ(LabelText(&o.label), "Press ENT to turn \nUSB drive On");
    // EXIT still goes back: the page's own ENT handler leaves with it.
    Click(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    Click(BUT_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
}

// The power key while the drive is on powers off as anywhere else: the
// settings changed before are saved.
TEST_F(UsbPage, PowerKeyDuringTheWaitSavesAsAtAnyPowerOff)
{
    EXPECT_EXIT(
        {
            Open(PAGEID_USB);
            Transmitter.backlight = 2;
            usb.power_key = true;
            EMU_SetIdleHook(usb_idle);
            Click(BUT_ENTER);
            exit(7);  // not reached: the power key ends the process
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(read_file("tx.ini").find("\nbrightness=2\n"), std::string::npos);
}

// ---- Every menu row -----------------------------------------------------------------------

// Each row of the three menus opens its page, and the page shows something
// under its title: with the shipped trainer (advanced mixer mode) and the
// shipped helicopter (standard mode), as a new user finds them.
TEST_F(SmallPages, EveryMenuRowOpensAPageThatShowsSomething)
{
    for (u8 model : {1, 3}) {
        for (enum PageID menu : {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TXMENU}) {
            TEST_ResetFirmware();
            SetUp();
            CONFIG_LoadTx();
            CONFIG_ReadModel(model);
            const u8 mode = Model.mixer_mode;
            Start();
            PAGE_PushByID(menu, 0);
            const unsigned id = menu == PAGEID_MENU ? MENU_MAIN : menu == PAGEID_MODELMNU ? MENU_MODEL : MENU_TX;
            const int rows = PAGE_MenuCount(id);
            ASSERT_GT(rows, 0);
            for (int row = 0; row < rows; row++) {
                SCOPED_TRACE(testing::Message() << "mode " << (int)mode << " menu " << menu << " row " << row);
                PAGE_ChangeByID(menu, 0);
                auto &m = PAGE_Objects<menu_obj>();
                guiObject_t *entry = GUI_ShowScrollableRowCol(&m.scrollable, row, 0);
                ASSERT_NE(entry, nullptr);
                GUI_SetSelected(entry);
                const int page = (int)(intptr_t)((guiLabel_t *)entry)->cb_data;
                Click(BUT_ENTER);
                Run(300);
                EXPECT_EQ(PAGE_GetID(), page) << PAGE_GetName(page);
                int lit = 0;
                for (int y = Display.metrics.header_height + 1; y < LCD_HEIGHT; y++)
                    for (int x = 0; x < LCD_WIDTH; x++)
                        lit += LCD_PixelLit(x, y);
                EXPECT_GT(lit, 30) << PAGE_GetName(page);
                LongPress(BUT_EXIT);
                PAGE_PushByID(menu, 0);
            }
        }
    }
}

}  // namespace
