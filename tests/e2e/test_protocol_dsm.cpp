// DSM through the real binary: the shipped DSMX glider transmits its frames
// in the SPI log with the 22 ms (as milliseconds in the emulator) frame, and
// the throttle stick reaches the packets.
#include <gtest/gtest.h>

#include "emu_run.h"
#include "../unit/spi_log.h"

namespace {

TEST(DsmE2E, ShippedDsmxGliderTransmitsItsFrames)
{
    std::string root = fresh_root();
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("current_model=1"), 15, "current_model=2");
    spit(root + "/tx.ini", tx);
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"},
                          "wait 150000\nstick LEFT_V 10000\nwait 100000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<unsigned, std::vector<u8>>> packets;
    for (auto &t : SpiLogRead(tmp + "/spi.log"))
        if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            packets.push_back({t.ms, std::vector<u8>(t.bytes.begin() + 1, t.bytes.end())});
    ASSERT_GE(packets.size(), 20u);
    for (size_t i = 0; i + 2 < packets.size(); i += 2) {
        // DSMX header: the identity bytes F0 BB.
        EXPECT_EQ(packets[i].second[0], 0xF0);
        EXPECT_EQ(packets[i].second[1], 0xBB);
        EXPECT_EQ(packets[i + 1].first - packets[i].first, 4010u) << i;
        EXPECT_EQ(packets[i + 2].first - packets[i].first, 22000u) << i;
    }
    // Six channels: one packet a frame; slot 5 carries Ch1 (index 0). The
    // flap curve puts it at -100 % with the stick down and +100 % up.
    auto slot = [](const std::vector<u8> &p, int i) { return (p[2 + 2 * i] << 8) | p[3 + 2 * i]; };
    EXPECT_EQ(slot(packets[2].second, 4), 1024 - 682);
    EXPECT_EQ(slot(packets.back().second, 4), 1024 + 682);
}

}  // namespace
