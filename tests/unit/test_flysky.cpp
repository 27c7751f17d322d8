// Flysky on the A7105, on the virtual clock at real rate over the emulated
// SPI bus: the chip start byte for byte, hop lists and packets worked out
// by hand for known IDs, the eight packet slots for every channel count,
// the WLToys extensions, binding, the automatic ID and the packet period.
#include "a7105_fixture.h"

namespace {

class Flysky : public A7105Fixture {
protected:
    std::vector<A7105Tx> Run(unsigned us)
    {
        Start(PROTOCOL_FLYSKY);
        Advance(us / 1000 + 1);
        return Packets(log.Take());
    }
};

// ID 0x1A5 has hop offset nibble 0xA and becomes 0x135: row (0x135 >> 1) & 7
// = 2 (41 82 36 57), offset 3, odd ID so the list is stored backwards. Per
// byte c the four entries are hi*10, hi*10+80, lo*10, lo*10+80, minus 3:
//   41: 37 117 7 87   82: 77 157 17 97   36: 27 107 57 137   57: 47 127 67 147
const Bytes hops_0x135 = {147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 157, 77, 87, 7, 117, 37};

TEST_F(Flysky, ChipStartWritesIdTableAndCalibratesInOrder)
{
    Model.fixed_id = 0x1A5;
    Start(PROTOCOL_FLYSKY);
    auto t = log.Take();
    std::vector<Bytes> want = {{0x06, 0x54, 0x75, 0xC5, 0x2A}};
    const u8 regs[51] = {0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21,
                         0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
                         0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B,
                         0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF};
    for (u8 i = 0; i < 51; i++)
        if (regs[i] != 0xFF)
            want.push_back({i, regs[i]});
    const std::vector<Bytes> cal = {
        {0xA0},                                              // standby
        {0x02, 0x01}, {0x42, 0x00}, {0x62, 0x00},            // IF calibration, its fail flag
        {0x24, 0x13}, {0x26, 0x3B},                          // VCO current and bank
        {0x0F, 0x00}, {0x02, 0x02}, {0x42, 0x00}, {0x65, 0x00},
        {0x0F, 0xA0}, {0x02, 0x02}, {0x42, 0x00}, {0x65, 0x00},
        {0x25, 0x08}, {0x0B, 0x33}, {0x0C, 0x31},            // TX antenna
        {0x28, 0x1F}, {0xA0},                                // 150 mW, standby
    };
    want.insert(want.end(), cal.begin(), cal.end());
    ASSERT_GE(t.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(t[i].bytes, want[i]) << "transaction " << i;
    // CX20 changes three registers of the table.
    Model.proto_opts[0] = 4;
    Start(PROTOCOL_FLYSKY);
    t = log.Take();
    int changed = 0;
    for (auto &x : t)
        changed += (x.bytes == Bytes{0x0E, 0x01}) + (x.bytes == Bytes{0x1F, 0x1F}) + (x.bytes == Bytes{0x20, 0x1E});
    EXPECT_EQ(changed, 3);
}

TEST_F(Flysky, DataPacketsHopEvery1510usOnTheIdsList)
{
    Model.fixed_id = 0x1A5;
    Model.num_channels = 4;
    Channels[0] = 10000;   // 1994 = 07CA
    Channels[1] = -10000;  // 1000 = 03E8
    Channels[2] = 5000;    // 248 + 1497 = 1745 = 06D1
    Channels[3] = 0;       // 1497 = 05D9
    Channels[4] = 2000;    // 99 + 1497 = 1596 = 063C: index 4 <= 4 still carries
    Channels[5] = 9000;    // beyond: 0
    auto p = Run(2400 + 1510 * 40);
    ASSERT_GE(p.size(), 40u);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_CURRENT_ID), 0x135);
    const Bytes data = {0x55, 0x35, 0x01, 0x00, 0x00, 0xCA, 0x07, 0xE8, 0x03, 0xD1, 0x06,
                        0xD9, 0x05, 0x3C, 0x06, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(p[0].data, data);  // no bind packets: the fixed ID is set
    EXPECT_EQ(p[0].t, 100000u + 2400);
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i].ch, hops_0x135[i % 16]) << i;
        if (i) {
            EXPECT_EQ(p[i].t - p[i - 1].t, 1510u) << i;
        }
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// Slot i carries Channels[i] exactly when i <= num_channels, for every
// count: one slot past a count below eight, all eight slots from seven on,
// and never a byte past the 21-byte packet.
TEST_F(Flysky, SlotsCarryChannelsUpToTheCountInclusive)
{
    Model.fixed_id = 0x1A5;
    for (int i = 0; i < 12; i++)
        Channels[i] = -10000 + 1000 * i;  // all nonzero slot values
    for (int n = 0; n <= 12; n++) {
        SCOPED_TRACE(n);
        Model.num_channels = (u8)n;
        auto p = Run(2400 + 1);
        ASSERT_EQ(p.size(), 1u);
        ASSERT_EQ(p[0].data.size(), 21u);
        for (int i = 0; i < 8; i++) {
            u16 want = i <= n ? (u16)((-10000 + 1000 * i) * 497 / 10000 + 1497) : 0;
            EXPECT_EQ(Le(p[0].data, 5 + 2 * i), want) << "slot " << i;
        }
    }
}

TEST_F(Flysky, BindSendsThreePacketsOnChannelOneWithTheDialog)
{
    Model.fixed_id = 0x1A5;
    Model.protocol = PROTOCOL_FLYSKY;
    PROTOCOL_Init(1);
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 1510u * 160 / 64);  // 3775 ms
    Advance(3 + 1510 * 5 / 1000);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 5u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p[i].ch, 1);
        EXPECT_EQ(p[i].data[0], 0xAA);
        EXPECT_EQ(Bytes(p[i].data.begin() + 1, p[i].data.begin() + 5), (Bytes{0x35, 0x01, 0, 0}));
    }
    // The hop counter ran during the bind packets.
    EXPECT_EQ(p[3].data[0], 0x55);
    EXPECT_EQ(p[3].ch, hops_0x135[3]);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
}

// Without a fixed ID the ID is (CRC of the model record + CRC of the
// transmitter record) mod 999999, the same on every start with the same
// records of this build; any setting changes it; the start binds.
TEST_F(Flysky, AutomaticIdFollowsTheRecordsAndBinds)
{
    auto expected = [] {
        u32 id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
        return (id & 0xF0) >= 0xA0 ? id - 0x70 : id;
    };
    auto p = Run(2400 + 1);
    u32 id = (u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID);
    EXPECT_EQ(id, expected());
    EXPECT_LT(id, 999999u);
    EXPECT_LT(id & 0xF0, 0xA0u);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].data[0], 0xAA);  // binds at every start
    EXPECT_EQ(p[0].data[1], id & 0xFF);
    EXPECT_EQ(p[0].data[2], (id >> 8) & 0xFF);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    Run(1);
    EXPECT_EQ((u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID), id);
    Model.trims[0].value[0] = 3;
    Run(1);
    EXPECT_NE((u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID), id);
    EXPECT_EQ((u32)FLYSKY_Cmds(PROTOCMD_CURRENT_ID), expected());
}

TEST_F(Flysky, PowerChangeIsAppliedWithTheNextDataPacket)
{
    Model.fixed_id = 0x1A5;
    Start(PROTOCOL_FLYSKY);
    Advance(10);
    log.Take();
    Model.tx_power = TXPOWER_10mW;  // (PAC 1, TBG 5)
    Advance(4);
    auto t = log.Take();
    int writes = 0;
    for (auto &x : t)
        writes += x.bytes == Bytes{0x28, 0x0D};
    EXPECT_EQ(writes, 1);
}

// ---- WLToys extensions ------------------------------------------------------------

TEST_F(Flysky, V9x9SetsFlagBitsInTheSlotBytes)
{
    Model.fixed_id = 0x1A5;
    Model.proto_opts[0] = 1;
    struct Case {
        int ch;
        size_t byte;
        u8 bit;
    };
    const Case cases[] = {{4, 12, 0x20}, {5, 10, 0x40}, {6, 10, 0x80}, {7, 12, 0x10}};
    Model.num_channels = 8;
    auto base = Run(2400 + 1);
    ASSERT_EQ(base.size(), 1u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ch);
        Channels[c.ch] = 100;  // slot c.ch keeps its value; the flag goes on
        auto p = Run(2400 + 1);
        ASSERT_EQ(p.size(), 1u);
        Bytes want = base[0].data;
        u16 v = (u16)(100 * 497 / 10000 + 1497);
        want[5 + 2 * c.ch] = (u8)v;
        want[6 + 2 * c.ch] = (u8)(v >> 8);
        want[c.byte] |= c.bit;
        EXPECT_EQ(p[0].data, want);
        Channels[c.ch] = 0;
    }
    // A channel the model does not send sets nothing.
    Model.num_channels = 4;
    Channels[6] = 5000;
    auto p = Run(2400 + 1);
    EXPECT_EQ(p[0].data[10] & 0xC0, 0);
}

TEST_F(Flysky, V6x6FlagsAndTail)
{
    Model.fixed_id = 0x1A5;
    Model.proto_opts[0] = 2;
    Model.num_channels = 12;
    const u8 flag[8] = {0x40, 0x80, 0x10, 0x01, 0x20, 0x08, 0x04, 0x02};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        for (int k = 4; k < 12; k++)
            Channels[k] = k == 4 + i ? 3000 : -3000;
        auto p = Run(2400 + 1);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].data[13], i == 4 ? 0x83 : 0x03);
        EXPECT_EQ(p[0].data[14], flag[i]);
        EXPECT_EQ(Bytes(p[0].data.begin() + 15, p[0].data.end()), (Bytes{0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02}));
    }
    // Channel 9 needs a count of nine.
    Model.num_channels = 8;
    auto p = Run(2400 + 1);
    EXPECT_EQ(p[0].data[13], 0x03);
    EXPECT_EQ(p[0].data[14], 0);
}

TEST_F(Flysky, V912SequenceRunsOverTenPackets)
{
    Model.fixed_id = 0x1A5;
    Model.proto_opts[0] = 3;
    Channels[4] = 1;
    Channels[5] = -1;
    auto p = Run(2400 + 1510 * 11 + 1);
    ASSERT_GE(p.size(), 12u);
    const u8 seq[10] = {0x14, 0x31, 0x40, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49};
    for (size_t i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        const Bytes &d = p[i].data;
        EXPECT_EQ(d[12] & 0x20, 0x20);
        EXPECT_EQ(d[13], 0);
        EXPECT_EQ(d[14], 0x80);
        EXPECT_EQ(d[15], 0x27);
        EXPECT_EQ(d[16], 0x03);
        EXPECT_EQ(d[17], seq[i % 10]);
        EXPECT_EQ(d[18], i % 10 == 0 ? 2 : 0);
        EXPECT_EQ(d[19], 0);
        EXPECT_EQ(d[20], 0);
    }
}

// CX20: 3984 us period; hop entries of 10 become 65 and of 160 become 55
// (offset <= 3); slot 1 reversed; byte 20 the hop counter in its high
// nibble.
TEST_F(Flysky, Cx20PeriodHopsAndReversedAileron)
{
    Model.fixed_id = 0x1A5;
    Model.proto_opts[0] = 4;
    Channels[1] = 10000;  // 1994 -> 1006
    auto p = Run(2400 + 3984 * 17 + 1);
    ASSERT_GE(p.size(), 18u);
    Bytes hops = hops_0x135;
    hops[15 - 2] = 65 - 3;  // entry 2 was 10 - 3
    hops[15 - 5] = 55 - 3;  // entry 5 was 160 - 3
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].ch, hops[i % 16]);
        EXPECT_EQ(Le(p[i].data, 7), 1006);
        EXPECT_EQ(p[i].data[19], 0);
        EXPECT_EQ(p[i].data[20], (u8)((i << 4) | 0x0A));
        if (i) {
            EXPECT_EQ(p[i].t - p[i - 1].t, 3984u);
        }
    }
    // The other replacements of 160 by the offset: 41 above 8, 45 from 4 to
    // 8. IDs 0x92 and 0x52 (even, row 1: 18 27 36 45): entry 0 is 10 (-> 65),
    // entry 3 is 160.
    struct Case {
        u32 id;
        u8 offset, hop3;
    };
    for (const Case &c : {Case{0x92, 9, 41}, Case{0x52, 5, 45}}) {
        SCOPED_TRACE(c.id);
        Model.fixed_id = c.id;
        p = Run(2400 + 3984 * 3 + 1);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[0].ch, 65 - c.offset);
        EXPECT_EQ(p[1].ch, 90 - c.offset);
        EXPECT_EQ(p[2].ch, 80 - c.offset);
        EXPECT_EQ(p[3].ch, c.hop3 - c.offset);
    }
}

}  // namespace
