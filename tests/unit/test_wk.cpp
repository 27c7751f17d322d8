// The WK protocols (WK2801, WK2601, WK2401) on the virtual clock over the
// emulated SPI bus: identities, bind packets, data packets of each variant
// worked out by hand (with the bit-pair word order of the file's header),
// checksums, the beacon cadence and the timing.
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

class Wk : public ::testing::Test {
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
        Model.protocol = PROTOCOL_WK2801;
        Model.num_channels = 8;
        Model.fixed_id = 0x12345;
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override { PROTOCOL_DeInit(); }

    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    std::vector<TxPacket> Run(unsigned packets)
    {
        log.Take();
        PROTOCOL_Init(0);
        Advance(2800 * packets + 1);
        std::vector<TxPacket> p;
        for (auto &t : log.Take())
            if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
                p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        return p;
    }
    // Packet with its checksums recomputed from `init`, to compare the
    // payload and the checksums separately.
    static std::pair<u8, u8> Checksums(const Bytes &p, u8 init)
    {
        u8 x = init, s = init;
        for (int i = 0; i < 14; i++) {
            x ^= p[i];
            s = (u8)(s + p[i]);
        }
        return {x, s};
    }
};

TEST_F(Wk, Wk2801DataPacketWorkedOutByHand)
{
    Channels[0] = 10000;   // 400 = 0x190
    Channels[1] = -10000;  // -400
    auto p = Run(2);
    ASSERT_GE(p.size(), 1u);
    // Fixed ID 0x12345 -> 0x48C45 (bits 8..17 up by two). Bits 9..8 of
    // channel 1 in word bits 15..14 and of channel 2 in 13..12: 0x5000.
    // byte 12 = counter 0 | 0x40; checksums from 0x25: XOR AC, sum 36 plus
    // the channel bytes.
    Bytes want = {0x90, 0x90, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x45, 0x8C, 0x40, 0x02, 0x00, 0x00};
    auto [x, s] = Checksums(want, 0x25);
    want[14] = x;
    want[15] = s;
    EXPECT_EQ(p[0].data, want);
    // The same packet with the channels at zero, checksums fully by hand.
    Channels[0] = 0;
    Channels[1] = 0;
    PROTOCOL_DeInit();
    p = Run(1);
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(p[0].data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x45, 0x8C, 0x40, 0x00, 0xAC, 0x36}));
}

TEST_F(Wk, IdentitiesFromTheFixedIdAndFromTheChip)
{
    struct Case {
        u8 protocol;
        u32 fixed;
        u8 b10, b11, hi;  // bytes 10, 11 and the identity nibble of byte 12
    } cases[] = {
        {PROTOCOL_WK2801, 0x12345, 0x45, 0x8C, 0x40},
        {PROTOCOL_WK2801, 0xC0345, 0x45, 0x0F, 0x00},  // bits 18..19 to 8..9
        // All-zero chip bytes on a quiet band: channels 4, 8, 12 -> 04080C.
        {PROTOCOL_WK2601, 0, 0x0C, 0x08, 0x40},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fixed);
        PROTOCOL_DeInit();
        Model.protocol = c.protocol;
        Model.fixed_id = c.fixed;
        auto p = Run(12);
        ASSERT_GE(p.size(), 8u);
        // A data packet (after the three bind packets of an automatic ID).
        const Bytes &d = p.back().data;
        EXPECT_EQ(d[10], c.b10);
        EXPECT_EQ(d[11], c.b11);
        EXPECT_EQ(d[12] & 0xF0, c.hi);
    }
    // WK2401 sets bit 0: 04080D, shown in its bind packet as (id & 0x0E) | 0x10
    // and in data as (id & 0x0E) | 0xE0.
    PROTOCOL_DeInit();
    Model.protocol = PROTOCOL_WK2401;
    Model.fixed_id = 0;
    auto p = Run(5);
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0].data[10], 0x1C);
    EXPECT_EQ(p[3].data[10], 0xEC);
    EXPECT_EQ(p[3].data[11], 0x08);
}

TEST_F(Wk, BindPacketsThenDataWithTheDialog)
{
    Model.protocol = PROTOCOL_WK2601;
    Model.fixed_id = 0;
    log.Take();
    PROTOCOL_Init(0);
    EXPECT_TRUE(PROTOCOL_Binding());
    Advance(2800 * 5 + 1);
    std::vector<Bytes> p;
    for (auto &t : log.Take())
        if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            p.push_back(Bytes(t.bytes.begin() + 1, t.bytes.end()));
    ASSERT_GE(p.size(), 5u);
    // Header B9 45 .. B0 .. F1, channels 4 8 12, checksums from 3A.
    Bytes bind = {0xB9, 0x45, 0x04, 0x08, 0xB0, 0x0C, 0xFF, 0x00, 0x00, 0x32,
                  0x0C, 0x08, 0x40, 0xF1, 0x00, 0x00};
    for (int i = 0; i < 3; i++) {
        bind[12] = (u8)(0x40 | i);
        auto [x, s] = Checksums(bind, 0x3A);
        bind[14] = x;
        bind[15] = s;
        EXPECT_EQ(p[i], bind) << "bind packet " << i;
    }
    EXPECT_EQ(p[3][13], 0xFF);  // data from the fourth packet on
    EXPECT_FALSE(PROTOCOL_Binding());
}

TEST_F(Wk, Wk2801SevenDataPacketsThenABeaconAndHopsEveryFour)
{
    Model.limits[4].flags = CH_FAILSAFE_EN;
    Model.limits[4].failsafe = -28;  // sent as 100
    log.Take();
    PROTOCOL_Init(0);
    Advance(2800 * 16 + 1);
    std::vector<TxPacket> p;
    std::vector<std::pair<unsigned, u8>> tunes;
    for (auto &t : log.Take()) {
        if (t.chip != "CYRF6936")
            continue;
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80)
            tunes.push_back({t.ms, t.bytes[1]});
    }
    ASSERT_GE(p.size(), 16u);
    for (size_t i = 1; i < p.size(); i++)
        EXPECT_EQ(p[i].ms - p[i - 1].ms, 2800u);
    // Packet 8 is the first beacon: channels 5..8, byte 4 = 1 << 6, failsafe
    // of channel 5 in byte 1 with its enable bit, the bound mark 1B.
    const Bytes &b = p[7].data;
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 100);
    EXPECT_EQ(b[4], 0x40);
    EXPECT_EQ(b[9], 0x1B);
    EXPECT_EQ(b[13], 0x00);
    auto [x, s] = Checksums(b, 0x1C);
    EXPECT_EQ(b[14], x);
    EXPECT_EQ(b[15], s);
    // The next beacon carries the other half (byte 4 = 0).
    EXPECT_EQ(p[15].data[4], 0x00);
    // Counter 0..11 in the low nibble of byte 12.
    for (size_t i = 0; i < p.size(); i++)
        EXPECT_EQ(p[i].data[12] & 0x0F, i % 12);
    // Hops after every fourth packet: 8, 12, 4, 8 ...
    std::vector<u8> hop;
    for (auto &t : tunes)
        if (t.first > p[0].ms)
            hop.push_back(t.second);
    ASSERT_GE(hop.size(), 3u);
    EXPECT_EQ(hop[0], 8);
    EXPECT_EQ(hop[1], 12);
    EXPECT_EQ(hop[2], 4);
}

TEST_F(Wk, Wk2601ChannelModes)
{
    Model.protocol = PROTOCOL_WK2601;
    Model.fixed_id = 1;  // automatic binding still runs three bind packets
    struct Case {
        const char *name;
        u8 mode;
        s32 throttle;
        int frame;
        std::vector<std::pair<int, u8>> want;  // byte, value
    } cases[] = {
        // Heli, COL Limit 0: B = 1024 limited to 1023 in frame 1.
        {"heli B", 1, 0, 1, {{5, 0xFF}, {9, 0xC0 | 0x04 | 1}, {8, 0x02}}},
        // 6+1 at full throttle: T = 511 in byte 2 with bit 8 in byte 4 bits
        // 3..2, E = 0 in frame 2.
        {"6+1 full", 2, 10000, 2, {{2, 0xFF}, {4, 0x04}, {6, 0x00}, {7, 0x00}}},
        // 6+1 at full reverse: T = 511, E = 1023, reverse bit 0x20.
        {"6+1 reverse", 2, -10000, 2, {{2, 0xFF}, {4, 0x04}, {6, 0xFF}, {7, 0x20}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        PROTOCOL_DeInit();
        Model.proto_opts[0] = c.mode;
        Model.proto_opts[1] = 0;
        Model.proto_opts[2] = 0;
        for (auto &v : Channels)
            v = 0;
        Channels[2] = c.throttle;
        auto p = Run(12);
        ASSERT_GE(p.size(), 12u);
        // Data starts at packet 3 (counter 3, frame 0).
        const Bytes &d = p[3 + c.frame].data;
        EXPECT_EQ(d[9] & 0x03, c.frame);
        for (auto &[i, v] : c.want)
            EXPECT_EQ(d[i], v) << "byte " << i;
    }
}

TEST_F(Wk, Wk2401EndPointsAndTheExtensionLimit)
{
    Model.protocol = PROTOCOL_WK2401;
    Model.fixed_id = 1;
    Channels[0] = 10000;   // v 2048: a 1023, b 512
    Channels[1] = 12500;   // v 2560: a 1023, b 1024 limited to 1023
    Channels[2] = -10000;  // a 1, b 512
    auto p = Run(5);
    ASSERT_GE(p.size(), 4u);
    const Bytes &d = p[3].data;
    EXPECT_EQ(d[0], 0xFF);  // a1 low byte
    EXPECT_EQ(d[1], 0x00);  // b1 512 low byte
    EXPECT_EQ(d[2], 0xFF);
    EXPECT_EQ(d[3], 0xFF);  // b2 1023, not 1024 (00 with no high bits)
    EXPECT_EQ(d[5], 0x01);
    EXPECT_EQ(d[6], 0x00);
    EXPECT_EQ(d[7], 0x00);  // channel 4 centred: a 512, b 512
    EXPECT_EQ(d[8], 0x00);
    // Nibbles (a9a8 b9b8): ch1 1110, ch2 1111, ch3 0010, ch4 1010.
    EXPECT_EQ(d[4], 0xEF);
    EXPECT_EQ(d[9], 0x2A);
    EXPECT_EQ(d[13], 0xF0);
}

}  // namespace
