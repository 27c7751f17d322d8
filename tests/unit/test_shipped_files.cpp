// Every file shipped in filesystem/ruzu7z loads without a single console
// diagnostic, and the shipped models survive a write / read / write cycle.
#include <gtest/gtest.h>

#include <set>

#include "config_files_util.h"
#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "protocol/interface.h"

namespace {

std::vector<int> ShippedModelNumbers()
{
    std::vector<int> nums = {0};
    for (int n = 1; FileExists(TEST_SourcePath("filesystem/ruzu7z/models/model" +
                                               std::to_string(n) + ".ini"));
         n++)
        nums.push_back(n);
    return nums;
}

std::string ModelPath(int n)
{
    return n == 0 ? "models/default.ini" : "models/model" + std::to_string(n) + ".ini";
}

// Model with the fields the file does not store cleared.
struct Model StoredPart(const struct Model &m)
{
    struct Model c;
    memcpy(&c, &m, sizeof(c));
    memset(c.voice.buttons, 0, sizeof(c.voice.buttons));
    return c;
}

TEST(ShippedFiles, TransmitterAndHardwareLoadCleanly)
{
    EnterShippedFilesystem();
    ConsoleCapture con;
    CONFIG_LoadTx();
    EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
    EXPECT_EQ(Transmitter.current_model, 1);
    EXPECT_EQ(Transmitter.mode, MODE_2);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER);
    EXPECT_EQ(Transmitter.ignore_src, 0u);  // both extra switches, three positions
    EXPECT_NE(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_NE(Transmitter.module_enable[NRF24L01].port, 0u);
    EXPECT_EQ(Transmitter.module_enable[A7105].port, 0u);
    EXPECT_EQ(Transmitter.calibration[2].zero, 2048);
    EXPECT_FALSE(CONFIG_IsTxChanged());
}

// A shipped model binds only when the user asks: each has its fixed ID
// (protocols such as DEVO bind for seconds at every start without one,
// hiding the splash screen), no two the same.
TEST(ShippedFiles, EveryModelHasItsOwnFixedId)
{
    EnterShippedFilesystem();
    ConsoleCapture con;
    std::set<u32> ids;
    for (int n : ShippedModelNumbers()) {
        if (n == 0)
            continue;  // default.ini: what a new model starts from
        if (ReadTextFile(ModelPath(n)).find("name=") == std::string::npos)
            continue;  // an empty slot
        SCOPED_TRACE(ModelPath(n));
        CONFIG_ReadModel((u8)n);
        EXPECT_NE(Model.fixed_id, 0u);
        EXPECT_LE(Model.fixed_id, 999999u);  // what the fixed-ID keyboard allows
        EXPECT_TRUE(ids.insert(Model.fixed_id).second);
    }
    EXPECT_GE(ids.size(), 4u);
}

TEST(ShippedFiles, EveryModelTemplateAndLayoutLoadsWithoutDiagnostics)
{
    EnterShippedFilesystem();
    ConsoleCapture con;
    CONFIG_LoadTx();
    con.Take();
    for (int n : ShippedModelNumbers()) {
        SCOPED_TRACE(ModelPath(n));
        CONFIG_ReadModel((u8)n);
        EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
        EXPECT_FALSE(CONFIG_IsModelChanged());
        // The empty slots (a comment only) load as empty models.
        bool empty_slot = ReadTextFile(ModelPath(n)).find("name=") == std::string::npos;
        EXPECT_EQ(Model.mixers[0].src == 0, empty_slot);
        EXPECT_TRUE(ELEM_USED(&Model.pagecfg2.elem[0]));
    }
    std::vector<std::string> templates = ListFiles("template", ".ini");
    EXPECT_GE(templates.size(), 3u);
    for (const std::string &t : templates) {
        SCOPED_TRACE(t);
        CONFIG_ReadModel(1);
        con.Take();
        EXPECT_EQ(CONFIG_ReadTemplate(t.c_str()), 1);
        EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
        EXPECT_NE(Model.mixers[0].src, 0);
    }
    std::vector<std::string> layouts = ListFiles("layout", ".ini");
    EXPECT_NE(std::find(layouts.begin(), layouts.end(), "default.ini"), layouts.end());
    for (const std::string &l : layouts) {
        SCOPED_TRACE(l);
        EXPECT_EQ(CONFIG_ReadLayout(("layout/" + l).c_str()), 1);
        EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
        EXPECT_TRUE(ELEM_USED(&Model.pagecfg2.elem[0]));
    }
}

TEST(ShippedFiles, SampleModelsShowTheirFeatures)
{
    EnterShippedFilesystem();
    ConsoleCapture con;
    CONFIG_LoadTx();

    CONFIG_ReadModel(1);  // plane with dual rates and expo
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.mixers[1].sw, INP_FMOD1);
    EXPECT_EQ(Model.mixers[1].scalar, 70);

    CONFIG_ReadModel(2);  // glider: flap curve on the throttle stick
    EXPECT_EQ(Model.protocol, PROTOCOL_DSMX);
    EXPECT_EQ(Model.mixers[0].curve.type & 0x7f, 10u);  // 5 points
    EXPECT_EQ(Model.mixers[0].curve.points[1], -40);

    CONFIG_ReadModel(3);  // 120-degree heli in standard mode
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120);
    EXPECT_EQ(mapped_std_channels.throttle, 2);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_HOLD], INP_HOLD1);

    CONFIG_ReadModel(4);  // quadcopter with flight modes on a toy protocol
    EXPECT_EQ(Model.type, MODELTYPE_MULTI);
    EXPECT_EQ(Model.protocol, PROTOCOL_CX10);
    EXPECT_EQ(Model.voice.switches[INP_SWA0 - INP_HOLD0].music, 204);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
}

TEST(ShippedFiles, ModelsRoundTripByteIdentical)
{
    EnterShippedFilesystem();
    ConsoleCapture con;
    CONFIG_LoadTx();
    for (int n : ShippedModelNumbers()) {
        SCOPED_TRACE(ModelPath(n));
        CONFIG_ReadModel((u8)n);
        struct Model first = StoredPart(Model);
        u32 first_crc = CONFIG_ModelCrc();
        ASSERT_EQ(CONFIG_WriteModel((u8)n), 1);
        std::string a = ReadTextFile(ModelPath(n));
        CONFIG_ReadModel((u8)n);
        struct Model second = StoredPart(Model);
        EXPECT_EQ(memcmp(&first, &second, sizeof(first)), 0);
        EXPECT_EQ(CONFIG_ModelCrc(), first_crc);
        ASSERT_EQ(CONFIG_WriteModel((u8)n), 1);
        EXPECT_EQ(ReadTextFile(ModelPath(n)), a);
        EXPECT_EQ(DiagnosticsOnly(con.Take()), "");
    }
}

}  // namespace
