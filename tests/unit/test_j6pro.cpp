// J6Pro on the virtual clock over the emulated SPI bus: the bind packet and
// its repetition while no receiver answers, the data packet worked out by
// hand, the SOP code and CRC seed from the manufacturing bytes, and the
// four-channel frame.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "spi_log.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<u8>;

struct TxPacket {
    unsigned ms;
    Bytes data;
};

class J6Pro : public ::testing::Test {
protected:
    SpiLogCapture log;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
        Transmitter.module_enable[CYRF6936].pin = 0x1000;
        Model.protocol = PROTOCOL_J6PRO;
        Model.num_channels = 6;
        // The fuse read gives zeros on the emulated bus; the fixed ID makes
        // the identity 01 02 03 04 00 00.
        Model.fixed_id = 0x04030201;
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override { PROTOCOL_DeInit(); }

    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    // Packets written to the transmit buffer (any length).
    static std::vector<TxPacket> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<TxPacket> p;
        for (auto &t : txns)
            if (t.chip == "CYRF6936" && t.bytes.size() > 2 && t.bytes[0] == 0xA0)
                p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        return p;
    }
};

TEST_F(J6Pro, DataPacketFrameAndCodesFromTheIdentity)
{
    Channels[0] = 10000;   // 1024, limited to 1023: FF, high bits 3
    Channels[1] = -10000;  // 0
    Channels[2] = 5000;    // 768 = 0x300: 00, high bits 3
    log.Take();
    PROTOCOL_Init(0);
    Advance(2400 + 24550 * 2 + 1);
    auto txns = log.Take();
    auto p = Packets(txns);
    ASSERT_GE(p.size(), 8u);
    // Channels 4..8 sit at 512 (high bits 2); 9..12 are not sent (FF).
    // High bits: 3 | 0 << 2 | 3 << 4 | 2 << 6 | 2 << 8 | 2 << 10 | 2 << 12 |
    // 2 << 14 = 0xAAB3.
    const Bytes want = {0xAA, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xB3, 0xAA, 0x00};
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(p[i].data, want) << "packet " << i;
    // Four packets 3550 apart, the frame 24550.
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(p[i + 1].ms - p[i].ms, 3550u);
    EXPECT_EQ(p[4].ms - p[0].ms, 24550u);
    // SOP row (1 + 2 + 3 + 4 - 0) % 19 = 10; seed (3 + 4 - 0 + 0, 2 - 0 + 0).
    const Bytes row10 = {0xA2, 0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17};
    bool sop = false, seed_lo = false, seed_hi = false;
    for (auto &t : txns) {
        sop |= t.bytes == row10;
        seed_lo |= t.bytes == Bytes{0x95, 0x02};
        seed_hi |= t.bytes == Bytes{0x96, 0x07};
    }
    EXPECT_TRUE(sop);
    EXPECT_TRUE(seed_lo && seed_hi);
}

TEST_F(J6Pro, BindRepeatsTheBindPacketWhileNoReceiverAnswers)
{
    log.Take();
    PROTOCOL_Init(0);
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);  // open-ended
    // Bind at 2400, listen from 5400 for 30000, nothing heard: again at
    // 35900, then 69400.
    Advance(2400 + 3000 + 30000 + 500 + 3000 + 30000 + 500 + 1);
    auto p = Packets(log.Take());
    ASSERT_EQ(p.size(), 3u);
    const Bytes bind = {0x01, 0x01, 0x56, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00};
    for (auto &pk : p)
        EXPECT_EQ(pk.data, bind);
    EXPECT_EQ(p[1].ms - p[0].ms, 33500u);
    EXPECT_EQ(p[2].ms - p[1].ms, 33500u);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
}

}  // namespace
