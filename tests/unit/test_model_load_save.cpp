// What a pilot set survives a load-save cycle: small hand-edited and damaged
// files, each read, written and read again through the real reader and
// writer. Every case checks the setting after the first read and again
// after the save and the second read (or that the console names the line
// it refused), and the files that are found case-insensitively, the
// temporary file of a save, and files that are no regular files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <functional>

#include "config_files_util.h"
#include "config/model.h"
#include "config/tx.h"
#include "curves.h"
#include "extended_audio.h"
#include "inputs.h"
#include "music.h"
#include "protocol/interface.h"
#include "telemetry.h"

namespace {

// The short name of a DSM telemetry value that the DEVO family does not
// have (so that reading it in the wrong family fails).
std::string DsmOnlyName()
{
    char a[32], b[32];
    for (int i = 1; i <= TELEMETRY_NumTelemSrcInFamily(TELEM_DSM); i++) {
        std::string dsm = TELEMETRY_ShortNameInFamily(a, TELEM_DSM, i);
        bool in_devo = false;
        for (int j = 1; j <= TELEMETRY_NumTelemSrcInFamily(TELEM_DEVO); j++)
            in_devo = in_devo || mapstrcasecmp(TELEMETRY_ShortNameInFamily(b, TELEM_DEVO, j), a) == 0;
        if (!dsm.empty() && !in_devo)
            return dsm;
    }
    return "";
}

struct RoundTrip {
    const char *what;
    std::function<void()> setup;  // changes to the file system before the settings load
    std::function<void()> tx;     // changes to the loaded transmitter settings
    std::string text;             // models/model7.ini
    std::string console;          // must appear in the console of the first read ("" none)
    std::function<void()> check;  // the pilot's settings, after each read
    std::string saved;            // must appear in the saved file ("" nothing to look for)
};

class ModelLoadSave : public ::testing::Test {
protected:
    void SetUp() override { EnterShippedFilesystem(); }
    ConsoleCapture con;
};

void SetHardwareModule(const std::string &line)
{
    std::string hw = ReadTextFile("hardware.ini");
    size_t p = hw.find("enable-cyrf6936=B12");
    ASSERT_NE(p, std::string::npos);
    hw.replace(p, 19, line);
    WriteTextFile("hardware.ini", hw);
}

TEST_F(ModelLoadSave, PilotSettingsSurviveLoadSaveLoad)
{
    const std::string dsm_name = DsmOnlyName();
    ASSERT_FALSE(dsm_name.empty());
    const std::vector<RoundTrip> cases = {
        {"announcements kept without a voice table", [] { unlink("media/voice.ini"); }, nullptr,
         "[voice]\nFMODE1=202\ntimer1=215\ntelemalarm2=230\nCh4=399\n", "",
         [] {
             EXPECT_EQ(Model.voice.switches[INP_FMOD1 - INP_HOLD0].music, 202);
             EXPECT_EQ(Model.voice.timer[0].music, 215);
             EXPECT_EQ(Model.voice.telemetry[1].music, 230);
             EXPECT_EQ(Model.voice.mixer[3].music, 399);
         },
         "FMODE1=202\n"},
        {"announcements kept with voice off", nullptr, [] { Transmitter.audio_player = AUDIO_NONE; },
         "[voice]\nHOLD1=201\n", "",
         [] { EXPECT_EQ(Model.voice.switches[INP_HOLD1 - INP_HOLD0].music, 201); }, "HOLD1=201\n"},
        {"announcement missing from the table is kept and named",
         nullptr, nullptr, "[voice]\nSW A2=398\n",
         "models/model7.ini:2: voice SW A2: announcement 398 is not in media/voice.ini", 
         [] { EXPECT_EQ(Model.voice.switches[INP_SWA2 - INP_HOLD0].music, 398); }, "SW A2=398\n"},
        {"stopwatch with only a reset switch", nullptr, nullptr, "[timer2]\nresetsrc=SW A2\n", "",
         [] {
             EXPECT_EQ(Model.timer[1].type, TIMER_STOPWATCH);
             EXPECT_EQ(Model.timer[1].resetsrc, INP_SWA2);
         },
         "[timer2]\nresetsrc=SW A2\n"},
        {"start time of a stopwatch and value of a countdown", nullptr, nullptr,
         "[timer3]\ntime=90\n[timer4]\ntype=countdown\ntime=30\nval=5000\n", "",
         [] {
             EXPECT_EQ(Model.timer[2].timer, 90);
             EXPECT_EQ(Model.timer[3].timer, 30);
             EXPECT_EQ(Model.timer[3].val, 5000u);
         },
         ""},
        {"telemetry alarm before the protocol", nullptr, nullptr,
         "[telemalarm1]\nsource=" + dsm_name + "\nthreshold=5\nvalue=-3\n[radio]\nprotocol=DSMX\n", "",
         [] {
             EXPECT_NE(Model.telem_alarm[0], 0);
             EXPECT_EQ(Model.telem_alarm_th[0], 5);
             EXPECT_EQ(Model.telem_alarm_val[0], -3);
         },
         "source=" + dsm_name + "\n"},
        {"telemetry alarm of a protocol whose module is missing",
         [] { SetHardwareModule("enable-cyrf6936=None"); }, nullptr,
         "[radio]\nprotocol=DSMX\n[telemalarm3]\nsource=" + dsm_name + "\nabove=1\nvalue=12\n", "",
         [] {
             EXPECT_NE(Model.telem_alarm[2], 0);
             EXPECT_EQ(Model.telem_flags, 1 << 2);
             EXPECT_EQ(Model.telem_alarm_val[2], 12);
         },
         "source=" + dsm_name + "\n"},
        {"unknown telemetry value kept as written", nullptr, nullptr,
         "[radio]\nprotocol=DEVO\n[telemalarm2]\nsource=Warp\nvalue=7\n",
         "models/model7.ini:4: telemalarm2 source: 'Warp' is no telemetry value of protocol DEVO",
         [] { EXPECT_EQ(Model.telem_alarm[1], 0); }, "[telemalarm2]\nsource=Warp\nvalue=7\n"},
        {"trainer settings kept while the trainer is off", nullptr, nullptr,
         "[ppm-in]\nmode=none\nnum_channels=6\nswitch=SW B1\ncenterpw=1520\nmap2=AIL\n", "",
         [] {
             EXPECT_EQ(Model.num_ppmin, 6);
             EXPECT_EQ(Model.train_sw, INP_SWB1);
             EXPECT_EQ(Model.ppmin_centerpw, 1520);
             EXPECT_EQ(Model.ppm_map[1], INP_AILERON);
         },
         "[ppm-in]\nmode=none\n"},
        {"trainer switch kept in extend mode", nullptr, nullptr,
         "[ppm-in]\nmode=extend\nnum_channels=4\nswitch=HOLD1\n", "",
         [] {
             EXPECT_EQ(Model.num_ppmin, (PPM_IN_SOURCE << 6) | 4);
             EXPECT_EQ(Model.train_sw, INP_HOLD1);
         },
         "switch=HOLD1\n"},
        {"swash mix kept without a swash type", nullptr, nullptr,
         "[swash]\ntype=None\nail_inv=1\ncol_mix=80\n", "",
         [] {
             EXPECT_EQ(Model.swash_type, SWASH_TYPE_NONE);
             EXPECT_EQ(Model.swash_invert, 2);
             EXPECT_EQ(Model.swashmix[2], 80);
         },
         "col_mix=80\n"},
        {"PPM option never set stays 0", nullptr, nullptr,
         "[radio]\nprotocol=PPM\n[protocol_opts]\nCenter PW=0\nDelta PW=0\n", "",
         [] {
             EXPECT_EQ(Model.protocol, PROTOCOL_PPM);
             EXPECT_EQ(Model.proto_opts[0], 0);
             EXPECT_EQ(Model.proto_opts[1], 0);
         },
         "Center PW=0\nDelta PW=0\n"},
        {"Hubsan option never set stays 0", nullptr, nullptr,
         "[radio]\nprotocol=Hubsan4\n[protocol_opts]\nvTX MHz=0\n", "",
         [] {
             EXPECT_EQ(Model.protocol, PROTOCOL_HUBSAN);
             EXPECT_EQ(Model.proto_opts[1], 0);
         },
         "vTX MHz=0\n"},
        {"line starting with a NUL byte is named", nullptr, nullptr,
         std::string("\0name=Lost\n[radio]\nprotocol=DEVO\n", 33),
         "models/model7.ini:1: unreadable line (NUL byte), ignored",
         [] { EXPECT_EQ(Model.protocol, PROTOCOL_DEVO); }, ""},
        {"mixer section without src leaves the mixer before it", nullptr, nullptr,
         "[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\n[mixer]\nscalar=50\n"
         "curvetype=expo\n[mixer]\nsrc=ELE\ndest=Ch1\nscalar=-40\n",
         "models/model7.ini:6: mixer: section without a usable src, ignored",
         [] {
             EXPECT_EQ(Model.mixers[0].src, INP_AILERON);
             EXPECT_EQ(Model.mixers[0].scalar, 100);
             EXPECT_EQ(CURVE_TYPE(&Model.mixers[0].curve), CURVE_NONE);
             EXPECT_EQ(Model.mixers[1].src, INP_ELEVATOR);
             EXPECT_EQ(Model.mixers[1].scalar, -40);
             EXPECT_EQ(Model.mixers[2].src, 0);
         },
         ""},
        {"keys before src belong to their section's mixer", nullptr, nullptr,
         "[channel2]\ntemplate=simple\n[mixer]\nscalar=60\nsrc=AIL\ndest=Ch2\n", "",
         [] {
             EXPECT_EQ(Model.mixers[0].src, INP_AILERON);
             EXPECT_EQ(Model.mixers[0].dest, 1);
             EXPECT_EQ(Model.mixers[0].scalar, 60);
         },
         "scalar=60\n"},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.what);
        EnterShippedFilesystem();
        if (c.setup)
            c.setup();
        CONFIG_LoadTx();
        if (c.tx)
            c.tx();
        WriteTextFile("models/model7.ini", c.text);
        con.Take();
        CONFIG_ReadModel(7);
        std::string first = con.Take();
        if (!c.console.empty()) {
            EXPECT_NE(first.find(c.console), std::string::npos) << first;
        }
        c.check();
        ASSERT_EQ(CONFIG_WriteModel(7), 1);
        std::string saved = ReadTextFile("models/model7.ini");
        if (!c.saved.empty()) {
            EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        }
        u32 crc = CONFIG_ModelCrc();
        CONFIG_ReadModel(7);
        c.check();
        // Written the way it was read: the second read gives the same model.
        EXPECT_EQ(CONFIG_ModelCrc(), crc) << saved;
        EXPECT_EQ(CONFIG_WriteModel(7), 1);
        EXPECT_EQ(ReadTextFile("models/model7.ini"), saved);
    }
}

// A model's announcement that cannot be spoken is kept, and the timer's
// standard alarm sounds in its place.
TEST_F(ModelLoadSave, UnspeakableTimerAnnouncementFallsBackToTheAlarm)
{
    CONFIG_LoadTx();
    WriteTextFile("models/model7.ini", "[voice]\ntimer1=399\ntimer2=200\n");
    CONFIG_ReadModel(7);
    Transmitter.audio_player = AUDIO_DF_PLAYER;
    ASSERT_LT(voice_map_entries, 399);
    EXPECT_EQ(MUSIC_GetTimerAlarm(MUSIC_ALARM1), MUSIC_ALARM1);  // 399: not in the table
    EXPECT_EQ(Model.voice.timer[0].music, 399);
    ASSERT_GT(voice_map_entries, CUSTOM_ALARM_ID);
    ASSERT_NE(voice_map[CUSTOM_ALARM_ID].duration, 0);
    EXPECT_EQ(MUSIC_GetTimerAlarm(MUSIC_ALARM2), 200);
    Transmitter.audio_player = AUDIO_NONE;  // voice off: the buzzer alarm
    EXPECT_EQ(MUSIC_GetTimerAlarm(MUSIC_ALARM2), MUSIC_ALARM2);
    EXPECT_EQ(Model.voice.timer[1].music, 200);
}

// A file found under another letter case is saved under that name; a
// leftover temporary file in any case neither blocks the save nor is used.
TEST_F(ModelLoadSave, SaveGoesToTheNameTheFileWasFoundUnder)
{
    CONFIG_LoadTx();
    unlink("models/model7.ini");
    WriteTextFile("models/MODEL7.INI", "name=Upper\n[radio]\nprotocol=DEVO\n");
    WriteTextFile("models/MODEL7.INI.TMP", "name=Stale\n");
    CONFIG_ReadModel(7);
    EXPECT_STREQ(Model.name, "Upper");
    strcpy(Model.name, "Edited");
    ASSERT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    EXPECT_FALSE(FileExists("models/model7.ini"));
    EXPECT_NE(ReadTextFile("models/MODEL7.INI").find("name=Edited\n"), std::string::npos);
    EXPECT_EQ(ReadTextFile("models/MODEL7.INI.TMP"), "name=Stale\n");
    EXPECT_FALSE(FileExists("models/MODEL7.INI.tmp"));
    CONFIG_ReadModel(7);
    EXPECT_STREQ(Model.name, "Edited");

    // The same for the transmitter settings.
    std::string tx = ReadTextFile("tx.ini");
    unlink("tx.ini");
    WriteTextFile("TX.INI", tx);
    CONFIG_LoadTx();
    Transmitter.contrast = 3;
    ASSERT_EQ(CONFIG_SaveTxIfNeeded(), 1);
    EXPECT_FALSE(FileExists("tx.ini"));
    EXPECT_NE(ReadTextFile("TX.INI").find("contrast=3\n"), std::string::npos);
}

// A FIFO or a device in place of a configuration file is reported as a file
// that cannot be opened; nothing waits for it.
TEST_F(ModelLoadSave, NonRegularFilesAreNotRead)
{
    alarm(20);  // a hang fails the test instead of blocking the suite
    unlink("tx.ini");
    ASSERT_EQ(mkfifo("tx.ini", 0644), 0);
    unlink("media/voice.ini");
    ASSERT_EQ(symlink("/dev/zero", "media/voice.ini"), 0);
    CONFIG_LoadTx();
    EXPECT_EQ(Transmitter.current_model, 1);
    unlink("models/model7.ini");
    ASSERT_EQ(mkfifo("models/model7.ini", 0644), 0);
    con.Take();
    CONFIG_ReadModel(7);
    EXPECT_STREQ(Model.name, "Model7");
    EXPECT_NE(con.Take().find("Failed to parse Model file: models/model7.ini"), std::string::npos);
    alarm(0);
}

}  // namespace
