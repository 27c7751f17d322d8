// Transmitter settings file "tx.ini" and hardware file "hardware.ini".
#include <gtest/gtest.h>

#include "config_files_util.h"
#include "config/hardware.h"
#include "config/tx.h"

namespace {

// Fixture that loads settings from a text given by the test and returns what the loader printed,
// so that a test can check the stored values and the messages together.
class TxFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterShippedFilesystem();
        // Removed so that a hardware file cannot change the settings; the hardware tests write
        // their own.
        unlink("hardware.ini");
    }
    std::string LoadTx(const std::string &text)
    {
        WriteTextFile("tx.ini", text);
        // Drops what was printed before, so the second Take returns only the output of this load.
        con.Take();
        CONFIG_LoadTx();
        return DiagnosticsOnly(con.Take());
    }
    ConsoleCapture con;
};

TEST_F(TxFile, SingleKeyKeepsEveryOtherDefault)
{
    EXPECT_EQ(LoadTx("mode=1\n"), "");
    struct Transmitter want;
    // Despite its name this holds the loaded result; the expected one is built in Transmitter
    // below. memcpy also carries the padding bytes, which a plain assignment need not copy and
    // which the memcmp at the end compares.
    memcpy(&want, &Transmitter, sizeof(want));
    // Repeats the loader's result by hand: defaults first, then the module and switch setup on top
    // of them, and the one key from the file last.
    TX_SetDefaults();
    MCU_InitModules();
    CHAN_SetSwitchCfg("");
    Transmitter.mode = MODE_1;
    Transmitter.audio_player = want.audio_player;  // set by the voice table
    EXPECT_EQ(memcmp(&want, &Transmitter, sizeof(want)), 0);
}

TEST_F(TxFile, UnitsAndUnknownKeys)
{
    std::string out = LoadTx(
        "brightness=9\nbogus=1\n"
        "[telemetry]\ntemp=Farenheit\ntemp=celcius\nlength=FEET\nalertinterval=70000\n"
        "[calibrate]\nmax=1\n"
        "[calibrate0]\nmax=1\n"
        "[calibrate5]\nmax=1\n"
        "[calibrate2]\nmax=3000\nmin=100\nzero=1500\nmid=1\n"
        "[misc]\nx=1\n");
    // The whole output is compared, so the accepted keys must print nothing and the lines must
    // come in file order. Keys before the first header have an empty section name, hence the two
    // spaces in the first line.
    EXPECT_EQ(out,
              "Unknown values section:  key: bogus\n"
              "Unknown values section: calibrate key: max\n"
              "calibrate0: Unknown Calibration\n"
              "calibrate5: Only 4 calibrations are supported\n"
              "Unknown values section: calibrate2 key: mid\n"
              "Unknown values section: misc key: x\n");
    EXPECT_EQ(Transmitter.backlight, 9);
    EXPECT_EQ(Transmitter.telem, TELEMUNIT_FAREN | TELEMUNIT_FEET);
    // The field has 16 bits: 70000 - 65536 leaves 4464.
    EXPECT_EQ(Transmitter.telem_alert_interval, (u16)70000);  // cut to the field
    // Sections count from 1 and the array from 0, so [calibrate2] fills entry 1. The unknown key
    // "mid" in it does not stop the other three from being stored.
    EXPECT_EQ(Transmitter.calibration[1].max, 3000);
    EXPECT_EQ(Transmitter.calibration[1].min, 100);
    EXPECT_EQ(Transmitter.calibration[1].zero, 1500);
}

// Values a hand edit can put out of range: the working model must never be
// the default model (number 0) that a reset loads, the stick mode must be
// one of the four, and the buzzer volume stays within its setting range.
TEST_F(TxFile, OutOfRangeValuesAreReplacedWithALine)
{
    struct Case {
        std::string text;
        u8 model, mode, volume;
        std::string message;
    } cases[] = {
        {"current_model=0\n", 1, MODE_2, 10,
         "tx.ini:1: current_model: 0 is outside 1..255, 1 is used\n"},
        {"current_model=256\n", 1, MODE_2, 10,
         "tx.ini:1: current_model: 256 is outside 1..255, 1 is used\n"},
        {"current_model=-1\n", 1, MODE_2, 10,
         "tx.ini:1: current_model: -1 is outside 1..255, 1 is used\n"},
        {"current_model=255\nmode=4\nvolume=0\n", 255, MODE_4, 0, ""},
        {"mode=0\n", 1, MODE_2, 10, "tx.ini:1: mode: 0 is outside 1..4, 2 is used\n"},
        {"mode=258\n", 1, MODE_2, 10, "tx.ini:1: mode: 258 is outside 1..4, 2 is used\n"},
        {"volume=25\n", 1, MODE_2, 10, "tx.ini:1: volume: 25 is outside 0..10, 10 is used\n"},
        {"volume=-3\n", 1, MODE_2, 0, "tx.ini:1: volume: -3 is outside 0..10, 0 is used\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoadTx(c.text), c.message);
        EXPECT_EQ(Transmitter.current_model, c.model);
        EXPECT_EQ(Transmitter.mode, c.mode);
        EXPECT_EQ(Transmitter.volume, c.volume);
    }
}

TEST_F(TxFile, WriteReadRoundTripWritesEveryKey)
{
    // An empty file starts the test from the defaults, so the fields not set below are written
    // with default values.
    LoadTx("");
    Transmitter.current_model = 4;
    Transmitter.batt_alarm = 4300;
    Transmitter.telem = TELEMUNIT_FEET;
    Transmitter.calibration[3] = {4000, 10, 2050};
    Transmitter.auto_dimmer.timer = 12345;
    Transmitter.countdown_timer_settings.prealert_interval = 2000;
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    std::string a = ReadTextFile("tx.ini");
    EXPECT_NE(a.find("[calibrate4]\n  max=4000\n  min=10\n  zero=2050\n"), std::string::npos);
    EXPECT_NE(a.find("temp=celcius\nlength=feet\n"), std::string::npos);
    EXPECT_NE(a.find("music_shutdown=0\n"), std::string::npos);  // defaults written too
    struct Transmitter want;
    memcpy(&want, &Transmitter, sizeof(want));
    // Called directly and not through LoadTx, which would replace the file just written.
    CONFIG_LoadTx();
    EXPECT_EQ(memcmp(&want, &Transmitter, sizeof(want)), 0);
    // Loading also sets the state that later changes are measured against, so a fresh load counts
    // as unchanged.
    EXPECT_FALSE(CONFIG_IsTxChanged());
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    // A second write gives the same bytes, so loading and saving again does not alter the file.
    EXPECT_EQ(ReadTextFile("tx.ini"), a);
}

TEST_F(TxFile, SavesOnlyWhenChanged)
{
    LoadTx("");
    // With the file gone, its presence after a save shows whether anything was written. The return
    // value cannot tell: it is 1 in both cases.
    unlink("tx.ini");
    EXPECT_EQ(CONFIG_SaveTxIfNeeded(), 1);
    EXPECT_FALSE(FileExists("tx.ini"));
    Transmitter.contrast = 8;
    EXPECT_TRUE(CONFIG_IsTxChanged());
    EXPECT_EQ(CONFIG_SaveTxIfNeeded(), 1);
    EXPECT_TRUE(FileExists("tx.ini"));
    unlink("tx.ini");
    EXPECT_EQ(CONFIG_SaveTxIfNeeded(), 1);  // saved already: nothing to do
    EXPECT_FALSE(FileExists("tx.ini"));
}

// ---- Hardware file ---------------------------------------------------------

std::string LoadHardware(ConsoleCapture &con, const std::string &text)
{
    // There is no separate loader for this file; CONFIG_LoadTx reads it along with tx.ini. The
    // output is returned unfiltered here.
    WriteTextFile("hardware.ini", text);
    con.Take();
    CONFIG_LoadTx();
    return con.Take();
}

TEST_F(TxFile, HardwareKeys)
{
    struct Case {
        const char *text;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"voice=DFPlayer\n", [] { EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER); }},
        {"voice=AudioFX\n", [] { EXPECT_EQ(Transmitter.audio_player, AUDIO_AUDIOFX); }},
        {"voice=dfplayer\nvoice=none\n", [] { EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE); }},
        {"txid=1A2B\n", [] { EXPECT_EQ(Transmitter.txid, 0x1A2Bu); }},
        {"txid=FFFFFFFF\n", [] { EXPECT_EQ(Transmitter.txid, 0xFFFFFFFFu); }},
        {"extra-switches=2x2\n", [] { EXPECT_EQ(Transmitter.ignore_src, 0x4800u); }},
        {"", [] {
             // A set bit means an ignored source. 0x7e00 has bits 9 to 14 set; the 2x2 case above
             // leaves 0x4800, bits 11 and 14, so four sources come into use.
             EXPECT_EQ(Transmitter.ignore_src, 0x7e00u);  // no extra switches
             EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0xbbbbbbbbu);
             // One bit for each module: 1 is the CYRF6936, set by default, and 4 the CC2500, so
             // the cases below can switch them separately.
             EXPECT_EQ(Transmitter.module_poweramp, 1);
         }},
        {"[modules]\nhas_pa-CC2500=1\n", [] { EXPECT_EQ(Transmitter.module_poweramp, 1 | 4); }},
        {"[modules]\nhas_pa-CC2500=1\nhas_pa-cc2500=0\nhas_pa-cyrf6936=0\n",
         [] { EXPECT_EQ(Transmitter.module_poweramp, 0); }},
        {"[modules]\nenable-cyrf6936=None\n",
         [] {
             EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0u);
             EXPECT_EQ(Transmitter.module_enable[CYRF6936].pin, 0);
         }},
        {"[modules]\nenable-a7105=C3\nconfig-a7105=1f\n",
         [] {
             // "C3" is split into a port, its letter repeated through the whole word, and a pin
             // stored as a mask, not as the number 3. The config value is read as hexadecimal.
             EXPECT_EQ(Transmitter.module_enable[A7105].port, 0xccccccccu);
             EXPECT_EQ(Transmitter.module_enable[A7105].pin, 1 << 3);
             EXPECT_EQ(Transmitter.module_config[A7105], 0x1f);
         }},
        {"[modules]\nforce=1\nforce=0\n",
         [] { EXPECT_EQ(Transmitter.extra_hardware & FORCE_MODULES, FORCE_MODULES); }},
        // Bad pins, unknown modules, keys without a module name, other
        // sections: not used, nothing changes.
        {"[modules]\nenable-a7105=A16\nenable-warp=B1\nenable\nenable=B2\nhas_pa\nconfig-x=1\n"
         "[other]\nenable-a7105=B3\n",
         [] {
             // Port 0 covers two lines of the text at once: the bad pin A16 and the good pin B3 in
             // a section that is not read.
             EXPECT_EQ(Transmitter.module_enable[A7105].port, 0u);
             EXPECT_EQ(Transmitter.module_poweramp, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each load starts from the defaults again, so a case does not see the settings of the one
        // before it.
        LoadHardware(con, c.text);
        c.check();
    }
}

TEST_F(TxFile, ModuleNamesAndHardwareFileIsNeverWritten)
{
    // Names match in either case but only as a whole: "CYRF" is just the start of a module name
    // and gives -1.
    EXPECT_EQ(get_module_index("nrf24l01"), NRF24L01);
    EXPECT_EQ(get_module_index("MULTIMOD"), MULTIMOD);
    EXPECT_EQ(get_module_index("CYRF"), -1);
    std::string text = "voice=dfplayer\n[modules]\nhas_pa-a7105=1\n";
    std::string out = LoadHardware(con, text);
    // Without a change the save would write nothing, and the checks below would not show where
    // hardware keys end up.
    Transmitter.volume = 3;
    ASSERT_EQ(CONFIG_SaveTxIfNeeded(), 1);
    EXPECT_EQ(ReadTextFile("hardware.ini"), text);
    EXPECT_EQ(ReadTextFile("tx.ini").find("has_pa"), std::string::npos);
}

}  // namespace
