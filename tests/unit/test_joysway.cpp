// Joysway on the A7105, on the virtual clock at real rate: the chip start
// with its two calibrations, the packet worked out by hand, and the 254-
// packet cycle of IDs and channels every 6000 us.
//
// Fixed ID 0x12345678: the identity LFSR (0xB2C54A2F fed 78 56 34 12 and
// four zero steps, computed outside the firmware) is 0xADB2E4C9, so the ID
// is 0xADB2E4C9 >> 8 | 0xF8000000 = 0xF8ADB2E4.
#include "a7105_fixture.h"

namespace {

enum : u32 { ID = 0xF8ADB2E4, BIND_ID = 0x5475C52A };

class Joysway : public A7105Fixture {
protected:
    void SetUp() override
    {
        A7105Fixture::SetUp();
        Model.protocol = PROTOCOL_JOYSWAY;
        Model.fixed_id = 0x12345678;
        Model.num_channels = 4;
    }
    static u8 Sum(const Bytes &p, size_t n)
    {
        u8 s = 0;
        for (size_t i = 0; i < n; i++)
            s = (u8)(s + p[i]);
        return s;
    }
};

TEST_F(Joysway, ChipStartCalibratesOnBothIds)
{
    PROTOCOL_Init(1);
    auto t = log.Take();
    const u8 regs[51] = {0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00,
                         0xF5, 0x00, 0x15, 0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80,
                         0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F, 0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A,
                         0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00, 0x01, 0x0F, 0x00};
    std::vector<Bytes> want;
    for (u8 i = 0; i < 51; i++)
        if (regs[i] != 0xFF)
            want.push_back({i, regs[i]});
    for (u32 id : {(u32)BIND_ID, (u32)ID}) {
        want.push_back({0x06, (u8)(id >> 24), (u8)(id >> 16), (u8)(id >> 8), (u8)id});
        const std::vector<Bytes> cal = {{0xB0},       {0x02, 0x01}, {0x42, 0x00}, {0x42, 0x00},
                                        {0xA0},       {0x62, 0x00}, {0x24, 0x13}, {0x25, 0x09}};
        want.insert(want.end(), cal.begin(), cal.end());
    }
    const std::vector<Bytes> tail = {{0x0B, 0x33}, {0x0C, 0x31}, {0x28, 0x1F}, {0xA0}};
    want.insert(want.end(), tail.begin(), tail.end());
    ASSERT_EQ(t.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(t[i].bytes, want[i]) << "transaction " << i;
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Joysway, PacketBytes)
{
    Channels[0] = 10000;   // 204
    Channels[1] = -10000;  // 0
    Channels[2] = 0;       // 102
    Channels[3] = 20000;   // 306 -> 255
    PROTOCOL_Init(1);
    Advance(3 + 6);
    auto p = Packets(log.Take());
    ASSERT_EQ(p.size(), 2u);
    Bytes want = {0xDD, 0xF8, 0xAD, 0xB2, 0xE4, 0x00, 0xCC, 0x00, 0x64, 0x64, 0x66, 0xFF, 0x64, 0x64, 0x30};
    want.push_back(Sum(want, 15));
    EXPECT_EQ(p[0].data, want);
    want[0] = 0xFF;
    want[14] = 0xAA;
    want[15] = Sum(want, 15);
    EXPECT_EQ(p[1].data, want);
    // A channel the model does not send is 100.
    Model.num_channels = 3;
    PROTOCOL_Init(1);
    Advance(3);
    p = Packets(log.Take());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].data[11], 100);
    EXPECT_EQ(p[0].data[15], Sum(p[0].data, 15));
}

// Every 6000 us; counter 0 (marks DD / 30) and 1 on the ID the chip holds,
// counter 2 switches to the own ID; odd counters on 0x30, even ones on a
// channel that moves on at every even counter (0x30..0x44). Counter 254 is
// 0 again: the bind ID on channel 10, then the own ID from counter 2.
TEST_F(Joysway, CycleOfIdsAndChannels)
{
    PROTOCOL_Init(1);
    const u64 start = EMU_ClockMicros();
    log.Take();
    Advance(3 + 6 * 260);
    auto t = log.Take();
    auto p = Packets(t);
    ASSERT_GE(p.size(), 260u);
    for (size_t i = 0; i < p.size(); i++)
        ASSERT_EQ(p[i].t, start + 2400 + 6000 * i) << i;
    const u8 first[9] = {0x30, 0x30, 0x30, 0x30, 0x32, 0x30, 0x33, 0x30, 0x34};
    for (size_t i = 0; i < 9; i++)
        EXPECT_EQ(p[i].ch, first[i]) << i;
    // Even counters 4..252 step through 0x30..0x44 and wrap.
    u8 ch = 0x32;
    for (size_t i = 4; i < 254; i += 2) {
        ASSERT_EQ(p[i].ch, ch) << i;
        ASSERT_EQ(p[i + 1].ch, 0x30) << i + 1;
        ch = ch == 0x44 ? 0x30 : (u8)(ch + 1);
    }
    EXPECT_EQ(p[254].ch, 10);
    EXPECT_EQ(p[255].ch, 0x30);
    EXPECT_EQ(p[256].ch, 0x30);
    for (size_t i = 0; i < p.size(); i++) {
        bool mark = i == 0 || i == 254;
        EXPECT_EQ(p[i].data[0], mark ? 0xDD : 0xFF) << i;
        EXPECT_EQ(p[i].data[14], mark ? 0x30 : 0xAA) << i;
    }
    // ID writes: the own ID before packet 2, the bind ID before packet 254,
    // the own ID again before packet 256.
    auto ids = Ids(t);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], std::make_pair(p[2].t, (u32)ID));
    EXPECT_EQ(ids[1], std::make_pair(p[254].t, (u32)BIND_ID));
    EXPECT_EQ(ids[2], std::make_pair(p[256].t, (u32)ID));
}

TEST_F(Joysway, CommandAnswers)
{
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_CHECK_AUTOBIND), 1);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_NUMCHAN), 4);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 4);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_CURRENT_ID), 0x12345678);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_GETOPTIONS), 0);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(JOYSWAY_Cmds(PROTOCMD_RESET), 1);
}

}  // namespace
