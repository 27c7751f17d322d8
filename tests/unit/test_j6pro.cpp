// J6Pro on the virtual clock over the emulated SPI bus: the bind packet and
// its repetition while no receiver answers, the data packet worked out by
// hand, the SOP code and CRC seed from the manufacturing bytes, and the
// four-channel frame.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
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

// Over the radio bench's chip model: the receiver answers the bind packet.
// A reply with another identity is rejected and the transmitter sends its
// own bind packet again (never the reply); a matching reply is echoed six
// times with byte 0 = 5, then the data phase starts.
TEST_F(J6Pro, BindHandshakeWithRejectedThenMatchingReply)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    u8 m[6];
    for (int i = 0; i < 6; i++)
        m[i] = (u8)(EMU_CYRF_MFG_ID[i] ^ (i < 4 ? (0x04030201u >> (8 * i)) & 0xFF : 0));
    log.Take();
    PROTOCOL_Init(0);
    PROTOCOL_Bind();
    Advance(2400 + 100);
    Bytes wrong = {0x03, 0x11, 0x22, (u8)(m[0] ^ 1), m[1], m[2], m[3], m[4], m[5],
                   0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    ASSERT_EQ(EMU_RadioInject(CYRF6936, wrong.data(), 15), EMU_RADIO_QUEUED);
    Advance(3000 + 30000 + 500 + 100);
    Bytes good = wrong;
    good[3] = m[0];
    ASSERT_EQ(EMU_RadioInject(CYRF6936, good.data(), 15), EMU_RADIO_QUEUED);
    Advance(3000 + 30000 + 2000 + 6 * 4600 + 24550 + 100);
    auto p = Packets(log.Take());
    const Bytes bind = {0x01, 0x01, 0x56, m[0], m[1], m[2], m[3], m[4], m[5]};
    ASSERT_GE(p.size(), 2u + 6 + 4);
    EXPECT_EQ(p[0].data, bind);
    EXPECT_EQ(p[1].data, bind);  // after the rejected reply: the bind packet
    Bytes echo = good;
    echo[0] = 0x05;
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(p[2 + i].data, echo) << "echo " << i;
    EXPECT_EQ(p[3].ms - p[2].ms, 4600u);
    EXPECT_EQ(p[8].data.size(), 16u);  // data
    EXPECT_EQ(p[8].data[0], 0xAA);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

TEST_F(J6Pro, QuietBandAndZeroIdentity)
{
    // All manufacturing bytes 0 (the echoing bus) and no fixed ID: channels
    // 8, 13, 18, 8; SOP row 0; CRC seed 0.
    Model.fixed_id = 0;
    log.Take();
    PROTOCOL_Init(0);
    Advance(2400 + 24550 + 1);
    auto txns = log.Take();
    std::vector<u8> chans;
    bool data = false;
    for (auto &t : txns) {
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            data = true;
        if (!data && t.bytes.size() == 2 && t.bytes[0] == 0x80)
            chans.clear();  // the scan's tunes come before the data phase
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80)
            chans.push_back(t.bytes[1]);
    }
    ASSERT_GE(chans.size(), 4u);
    EXPECT_EQ(std::vector<u8>(chans.begin(), chans.begin() + 4), (std::vector<u8>{8, 13, 18, 8}));
    const Bytes row0 = {0xA2, 0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
    bool sop = false;
    for (auto &t : txns)
        sop |= t.bytes == row0;
    EXPECT_TRUE(sop);
}

}  // namespace
