// FrSky through the real binary at real rate: a model on FrskyX with a
// CC2500 fitted transmits its frames 90 us apart in the SPI log, and the
// built-in sample telemetry reaches the model's telemetry.
#include <gtest/gtest.h>

#include "emu_run.h"
#include "../unit/spi_log.h"

namespace {

TEST(FrskyE2E, FrskyXFramesAtRealRate)
{
    std::string root = fresh_root();
    std::string hw = slurp(root + "/hardware.ini");
    hw.replace(hw.find("; enable-cc2500=A14"), 19, "enable-cc2500=A14");
    spit(root + "/hardware.ini", hw);
    std::string m = slurp(root + "/models/model1.ini");
    m.replace(m.find("protocol=DEVO"), 13, "protocol=FrskyX");
    spit(root + "/models/model1.ini", m);
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--protocol-us", "--spi-log", tmp + "/spi.log"},
                          "wait 2000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<unsigned, std::vector<u8>>> frames;
    for (auto &t : SpiLogRead(tmp + "/spi.log"))
        if (t.chip == "CC2500" && t.bytes.size() == 31 && t.bytes[0] == 0x7F)
            frames.push_back({t.ms, std::vector<u8>(t.bytes.begin() + 1, t.bytes.end())});
    ASSERT_GE(frames.size(), 100u);
    for (size_t i = 1; i < frames.size(); i++) {
        EXPECT_EQ(frames[i].first - frames[i - 1].first, 90u) << i;
        EXPECT_EQ(frames[i].second[0], 29);  // FCC: 30-byte frames
        EXPECT_EQ(frames[i].second[3], 0x02);
    }
    // The sequence numbers moved on from the start value (tx 8) as the
    // sample receiver answered.
    EXPECT_EQ(frames[0].second[21], 0x08);
    EXPECT_NE(frames.back().second[21], 0x08);
}

}  // namespace
