// S-FHSS and Skyartec on the CC2500, on the virtual clock over the emulated
// SPI bus: packets worked out by hand, identities, the S-FHSS calibration
// and hop sequence, and the timing of both cycles.
#include <gtest/gtest.h>

#include <set>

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

class Cc2500Protocols : public ::testing::Test {
protected:
    SpiLogCapture log;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[CC2500].port = 0xBBBBBBBB;
        Transmitter.module_enable[CC2500].pin = 0x2000;
        Model.num_channels = 8;
        Model.fixed_id = 0;
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override { PROTOCOL_DeInit(); }

    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    // FIFO bursts (0x7F header) of the CC2500.
    static std::vector<TxPacket> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<TxPacket> p;
        for (auto &t : txns)
            if (t.chip == "CC2500" && t.bytes.size() > 1 && t.bytes[0] == 0x7F)
                p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        return p;
    }
};

// ---- S-FHSS -------------------------------------------------------------------

TEST_F(Cc2500Protocols, SfhssCalibratesThirtyChannelsThenSendsPairs)
{
    Model.protocol = PROTOCOL_SFHSS;
    Channels[0] = 10000;   // 86
    Channels[1] = -10000;  // 906
    log.Take();
    PROTOCOL_Init(0);
    Advance(10000 + 31 * 2000 + 6800 * 4 + 1);
    auto txns = log.Take();
    // 30 calibrations: CHANNR = n * 6 + 16 and SCAL (0x33), 2000 apart.
    std::vector<u8> cal;
    for (size_t i = 0; i + 1 < txns.size(); i++)
        if (txns[i].bytes.size() == 2 && txns[i].bytes[0] == 0x0A && txns[i + 1].bytes == Bytes{0x33})
            cal.push_back(txns[i].bytes[1]);
    ASSERT_EQ(cal.size(), 30u);
    for (int n = 0; n < 30; n++)
        EXPECT_EQ(cal[n], n * 6 + 16);
    auto p = Packets(txns);
    ASSERT_GE(p.size(), 8u);
    // Two packets 1650 apart, pairs 6800 apart.
    for (size_t i = 0; i + 2 < p.size(); i += 2) {
        EXPECT_EQ(p[i + 1].ms - p[i].ms, 1650u);
        EXPECT_EQ(p[i + 2].ms - p[i].ms, 6800u);
    }
    const Bytes &a = p[0].data;
    ASSERT_EQ(a.size(), 13u);
    // a = 86 (0x056), b = 906 (0x38A), c = d = 496 (0x1F0); first channel 0.
    u8 code = (u8)(((a[11] & 0x07) << 2) | (a[12] >> 6));
    EXPECT_LT(code, 28);
    EXPECT_EQ(a[0], 0x81);
    EXPECT_EQ(a[3], 0x00);
    EXPECT_EQ(a[4], 0x00);
    EXPECT_EQ(a[5], 0x02);
    EXPECT_EQ(a[6], 0x2B);
    EXPECT_EQ(a[7], 0x3C);
    EXPECT_EQ(a[8], 0x52);
    EXPECT_EQ(a[9], 0xF8);
    EXPECT_EQ(a[10], 0x2F);
    EXPECT_EQ(a[11] & 0xF8, 0x80);
    EXPECT_EQ(a[12] & 0x3F, 2);
    EXPECT_EQ(p[1].data[12] & 0x3F, 11);
    // The identity stays; the hop walks rf_chan + code + 2 modulo 31,
    // never landing on 30.
    u8 ch = 0;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        EXPECT_EQ(p[i].data[1], a[1]);
        EXPECT_EQ(p[i].data[2], a[2]);
        EXPECT_EQ(p[i].data[5] >> 3, ch) << "pair " << i / 2;
        EXPECT_EQ(p[i + 1].data[5] >> 3, ch);
        u8 next = (u8)(ch + code + 2);
        if (next >= 30) {
            if (next == 30)
                next = (u8)(next + code + 2);
            next = (u8)(next - 31);
        }
        EXPECT_NE(next, 30);
        ch = next;
    }
}

TEST_F(Cc2500Protocols, SfhssRewritesTheStoredCalibrationAtEachHop)
{
    Model.protocol = PROTOCOL_SFHSS;
    log.Take();
    PROTOCOL_Init(0);
    Advance(10000 + 31 * 2000 + 6800 * 2 - 100);  // two pairs
    auto txns = log.Take();
    // Before each packet: SIDLE, CHANNR, the three FSCAL bytes as a burst.
    int bursts = 0;
    for (size_t i = 0; i + 3 < txns.size(); i++) {
        if (txns[i].bytes.size() == 4 && txns[i].bytes[0] == 0x63) {
            bursts++;
            EXPECT_EQ(txns[i - 1].bytes[0], 0x0A);
        }
    }
    EXPECT_EQ(bursts, 4);
}

TEST_F(Cc2500Protocols, SfhssFrequencyCorrectionsBetweenPairs)
{
    Model.protocol = PROTOCOL_SFHSS;
    Model.proto_opts[0] = -5;  // fine
    Model.proto_opts[1] = 3;   // coarse
    log.Take();
    PROTOCOL_Init(0);
    Advance(10000 + 31 * 2000 + 6800 + 1);
    bool fsctrl0 = false, freq0 = false;
    for (auto &t : log.Take()) {
        fsctrl0 |= t.bytes == Bytes{0x0C, 0xFB};
        freq0 |= t.bytes == Bytes{0x0F, 0xC7};
    }
    EXPECT_TRUE(fsctrl0);
    EXPECT_TRUE(freq0);
}

// Over the radio bench's chip model each channel calibrates to its own
// FSCAL1 (the model's 0x30 - CHANNR / 8), and the stored value of the hop's
// channel is written back before each packet.
TEST_F(Cc2500Protocols, SfhssWritesEachChannelsOwnCalibration)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Model.protocol = PROTOCOL_SFHSS;
    log.Take();
    PROTOCOL_Init(0);
    Advance(10000 + 31 * 2000 + 6800 * 6 + 100);
    auto txns = log.Take();
    std::set<u8> seen;
    int checked = 0;
    for (size_t i = 0; i + 3 < txns.size(); i++) {
        if (!(txns[i].bytes.size() == 4 && txns[i].bytes[0] == 0x63))
            continue;
        // The channel written just before; the packet right after carries
        // rf_chan in byte 5.
        u8 channr = txns[i - 1].bytes[1];
        EXPECT_EQ(txns[i].bytes[3], (u8)((0x30 - (channr >> 3)) & 0x3F));
        seen.insert(txns[i].bytes[3]);
        checked++;
    }
    EXPECT_GE(checked, 12);
    EXPECT_GE(seen.size(), 3u);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

// ---- Skyartec -----------------------------------------------------------------

TEST_F(Cc2500Protocols, SkyartecBindAndDataPacketsWorkedOutByHand)
{
    Model.protocol = PROTOCOL_SKYARTEC;
    Model.num_channels = 7;
    Channels[0] = 10000;   // 1280 = 05 00
    Channels[1] = -10000;  // 0
    log.Take();
    PROTOCOL_Init(0);
    Advance(10000 + 36000 * 2 + 1);
    auto txns = log.Take();
    auto p = Packets(txns);
    ASSERT_GE(p.size(), 12u);
    // Chip bytes 0 and no fixed ID: identity B2C54A2F.
    EXPECT_EQ(p[0].data, (Bytes{0x0B, 0x7D, 0x01, 0x01, 0xB2, 0xC5, 0x4A, 0x2F, 0x00, 0x00, 0xC5, 0xD6}));
    const Bytes data = {0x13, 0xC5, 0x01, 0x05, 0x00, 0x00, 0x00, 0x02, 0x80, 0x02,
                        0x80, 0x02, 0x80, 0x02, 0x80, 0x02, 0x80, 0x87, 0x05, 0x0D};
    for (int i = 1; i < 6; i++)
        EXPECT_EQ(p[i].data, data) << i;
    // Six slots of 6000 per packet pair: packets 6000 apart, the bind
    // packet first in every 36 ms cycle.
    for (size_t i = 1; i < p.size(); i++)
        EXPECT_EQ(p[i].ms - p[i - 1].ms, 6000u);
    EXPECT_EQ(p[6].data.size(), 12u);
    // The data packets go out on the identity's sync words and channel.
    bool sync1 = false, chan = false;
    for (auto &t : txns) {
        sync1 |= t.bytes == Bytes{0x04, 0x2F};
        chan |= t.bytes == Bytes{0x0A, 0xB2};
    }
    EXPECT_TRUE(sync1 && chan);
}

TEST_F(Cc2500Protocols, SkyartecIdentityFromTheFixedId)
{
    Model.protocol = PROTOCOL_SKYARTEC;
    Model.fixed_id = 1;  // B2C54A2F ^ (1 + 0x10000) = B2C44A2E
    log.Take();
    PROTOCOL_Init(0);
    Advance(10001);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(Bytes(p[0].data.begin() + 4, p[0].data.begin() + 8), (Bytes{0xB2, 0xC4, 0x4A, 0x2E}));
}

}  // namespace
