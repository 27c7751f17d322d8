// Hubsan on the A7105, on the virtual clock at real rate: bind and data
// packets worked out by hand, the bind handshake with the model's answers
// injected into the A7105 model (and the restart and radio ID toggle when
// it does not answer), the 10 ms data cycle, the formats, the packet
// counter that stays out of the start-up phase, and telemetry.
//
// Fixed ID 0xABCDEF gives the session ID 0x04DC30DA (the identity LFSR from
// 0xB2C54A2F fed EF CD AB 00 and four zero steps, computed outside the
// firmware), so the RF channel is allowed_ch[0x04DC30DA % 12 = 10] = 120.
#include "a7105_fixture.h"

namespace {

enum { SESSION = 0x04DC30DA, CH = 120, CYCLE_US = 10000 };

class Hubsan : public A7105Fixture {
protected:
    void SetUp() override
    {
        A7105Fixture::SetUp();
        Model.protocol = PROTOCOL_HUBSAN;
        Model.fixed_id = 0xABCDEF;
        Model.num_channels = 11;
    }
    static void Format(int f) { Model.proto_opts[0] = (s16)f; }
    static u8 Sum(const Bytes &p)
    {
        u8 s = 0;
        for (u8 b : p)
            s = (u8)(s + b);
        return s;
    }
    // A packet from the model with its checksum.
    static Bytes Reply(std::initializer_list<std::pair<int, u8>> bytes)
    {
        Bytes b(16, 0);
        for (auto &kv : bytes)
            b[kv.first] = kv.second;
        b[15] = (u8)(256 - Sum(Bytes(b.begin(), b.begin() + 15)));
        return b;
    }
};

TEST_F(Hubsan, ChipStartAndBindPacket)
{
    PROTOCOL_Init(1);
    auto t = log.Take();
    const std::vector<Bytes> want = {
        {0x06, 0x55, 0x20, 0x10, 0x41}, {0x01, 0x63}, {0x03, 0x0F}, {0x0D, 0x05}, {0x0E, 0x04},
        {0x15, 0x2B}, {0x18, 0x62}, {0x19, 0x80}, {0x1C, 0x0A}, {0x1F, 0x07}, {0x20, 0x17},
        {0x29, 0x47}, {0xA0}, {0x02, 0x01}, {0x42, 0x00}, {0x62, 0x00}, {0x24, 0x13},
        {0x26, 0x3B}, {0x0F, 0x00}, {0x02, 0x02}, {0x42, 0x00}, {0x65, 0x00}, {0x0F, 0xA0},
        {0x02, 0x02}, {0x42, 0x00},  // the second VCO calibration: no flag check
        {0x0B, 0x33}, {0x0C, 0x31}, {0x28, 0x1F}, {0xA0},
    };
    ASSERT_GE(t.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(t[i].bytes, want[i]) << "transaction " << i;
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);  // H107 binds at every start
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(Model.proto_opts[1], 5885);  // the vTX default
    Advance(11);
    auto p = Packets(log.Take());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].ch, CH);
    EXPECT_EQ(p[0].data, (Bytes{0x01, CH, 0x04, 0xDC, 0x30, 0xDA, 0x08, 0xE4, 0xEA, 0x9E, 0x50, 0xDB, 0x04,
                                0x26, 0x79, 0x5B}));
}

// The model answers in the receive windows after bind steps 1, 3, 1 and 9:
// the second answer's bytes 2-5 become the radio ID, the last one's byte 1
// = 9 ends the handshake; then data on the same channel every 10 ms.
TEST_F(Hubsan, H107HandshakeWithTheModelsAnswers)
{
    UseChips();
    Inject(Reply({{0, 2}}));
    Inject(Reply({{0, 4}, {2, 0x12}, {3, 0x34}, {4, 0x56}, {5, 0x78}}));
    Inject(Reply({{0, 6}}));
    Inject(Reply({{0, 10}, {1, 9}}));
    PROTOCOL_Init(1);
    const u64 start = EMU_ClockMicros();
    Advance(200);
    auto t = log.Take();
    auto p = Packets(t);
    ASSERT_GE(p.size(), 8u);
    const u8 steps[4] = {1, 3, 1, 9};
    // Bind step: TX, 3000 to the receive window, 4500 to the read, 500 to
    // the next step's TX.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].data[0], steps[i]);
        EXPECT_EQ(p[i].ch, CH);
        EXPECT_EQ(Sum(p[i].data), 0);
        EXPECT_EQ(p[i].t, start + 10000 + 8000 * i);
    }
    auto ids = Ids(t);  // the chip start's, then the model's
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].second, 0x12345678u);
    EXPECT_EQ(ids[1].first, p[1].t + 7500);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Data 28000 after the last read, then every 10 ms.
    EXPECT_EQ(p[4].t, p[3].t + 7500 + 28000);
    for (size_t i = 4; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(p[i].data[0] == 0x20 || p[i].data[0] == 0x40);
        EXPECT_EQ(p[i].ch, (i - 4) % 5 == 4 ? CH + 0x23 : CH);  // the fifth of every five
        if (i > 4) {
            EXPECT_EQ(p[i].t - p[i - 1].t, (unsigned)CYCLE_US);
        }
    }
    bool code = false;
    for (auto &x : t)
        code |= x.bytes == Bytes{0x1F, 0x0F};
    EXPECT_TRUE(code);
}

// Without an answer every read step sends the handshake back to step 1;
// the 20th pass there switches the radio ID to the other family's, whose
// bind packets carry zeros after the session ID (62 16 from the third
// bind state on).
TEST_F(Hubsan, NoAnswerRestartsAndTogglesTheRadioId)
{
    UseChips();
    PROTOCOL_Init(1);
    const u64 start = EMU_ClockMicros();
    Advance(10 + 12 * 21);
    auto t = log.Take();
    auto p = Packets(t);
    ASSERT_GE(p.size(), 20u);
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].t, start + 10000 + 12000 * i);  // TX 3000, window 4500, back to step 1 4500
        EXPECT_EQ(p[i].data[0], 1);
        if (i < 19)
            EXPECT_EQ(p[i].data[6], 0x08);
        else
            EXPECT_EQ(Bytes(p[i].data.begin() + 6, p[i].data.end() - 1), Bytes(9, 0));
    }
    auto ids = Ids(t);  // the chip start's, then the toggle
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].second, 0xAA201041u);
    EXPECT_EQ(ids[1].first, p[19].t);  // in the same step, before the packet
    // On that ID the handshake ends in the seventh bind state after the
    // tenth packet of its counter (0..9 in byte 2), answers or not.
    Inject(Reply({{0, 2}}));
    Inject(Reply({{0, 4}, {2, 0xA1}, {3, 0xB2}, {4, 0xC3}, {5, 0xD4}}));
    Inject(Reply({{0, 6}}));
    Advance(400);
    p = Packets(log.Take());
    std::vector<A7105Tx> seventh;
    size_t data_at = 0;
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i].data[0] == 9)
            seventh.push_back(p[i]);
        if (!data_at && (p[i].data[0] == 0x20 || p[i].data[0] == 0x40))
            data_at = i;
    }
    ASSERT_EQ(seventh.size(), 10u);
    for (size_t k = 0; k < seventh.size(); k++) {
        EXPECT_EQ(seventh[k].data[2], k);
        EXPECT_EQ(seventh[k].data[7], 0x62);
        EXPECT_EQ(seventh[k].data[8], 0x16);
    }
    ASSERT_GT(data_at, 0u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // H107 data on that ID: bytes 3, 5, 7 = 100.
    const Bytes &d = p[data_at + 1].data;
    EXPECT_EQ(d[5], 100);
    EXPECT_EQ(d[7], 100);
}

// H301 without binding starts on the session ID. Data: the vTX command
// first (5885 = 16 FD), sticks 128 + 128 x value / 10000 (rudder and
// elevator complemented), byte 9 = 2 in the start-up phase, then the flags.
TEST_F(Hubsan, H301StartsOnTheSessionIdWithItsDataPacket)
{
    Format(1);
    Channels[0] = 10000;   // aileron 256 -> 255
    Channels[1] = -10000;  // elevator 0 -> FF
    Channels[2] = 0;       // throttle 128
    Channels[3] = 5000;    // rudder 192 -> 3F
    PROTOCOL_Init(1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
    auto t = log.Take();
    auto ids = Ids(t);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].second, (u32)SESSION);
    Advance(10 + 10 * 102);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 102u);
    EXPECT_EQ(p[0].data, (Bytes{0x40, 0x16, 0xFD, 0x82, 0x3F, 0, 0xFF, 0, 0xFF, 0x02, 0x18, 0, 0x5C, 0, 0xF6,
                                (u8)(256 - ((0x40 + 0x16 + 0xFD + 0x82 + 0x3F + 0xFF + 0xFF + 0x02 + 0x18 + 0x5C +
                                             0xF6) & 0xFF))}));
    EXPECT_EQ(p[1].data[0], 0x20);
    EXPECT_EQ(p[1].data[2], 128);
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].ch, CH);  // no channel + 0x23 outside H107
        EXPECT_EQ(Sum(p[i].data), 0);
        EXPECT_EQ(p[i].data[9], i <= 98 ? 0x02 : 0x00);
        EXPECT_EQ(p[i].data[0], i == 0 || i == 99 ? 0x40 : 0x20);  // resent after the start-up
    }
    // Flags: Ch5 0x10, Ch6 0x02, Ch8 0x01, Ch10 0x40 (Ch7 and Ch9 nothing).
    for (int ch : {4, 5, 6, 7, 8, 9})
        Channels[ch] = 1;
    Advance(10);
    p = Packets(log.Take());
    EXPECT_EQ(p.back().data[9], 0x53);
    Model.num_channels = 8;  // Ch10 is not sent
    Advance(10);
    p = Packets(log.Take());
    EXPECT_EQ(p.back().data[9], 0x13);
}

// The packet counter stops at its top: however often the vTX frequency
// changes (each change counts a packet), the start-up phase never returns.
TEST_F(Hubsan, PacketCounterSaturates)
{
    Format(1);
    PROTOCOL_Init(1);
    Advance(10 + 10 * 100);
    log.Take();
    for (int i = 0; i < 300; i++) {
        Model.proto_opts[1] = (s16)(i & 1 ? 5645 : 5650);
        Advance(10);
    }
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 299u);
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].data[0], 0x40);
        EXPECT_EQ(p[i].data[9], 0x00);  // not the start-up 0x02
    }
}

// H501: bytes 3, 5, 7 zero; centred sticks and byte 9 = 6 in the start-up
// phase; every tenth packet E8 and every twentieth E9 with zeros.
TEST_F(Hubsan, H501DataAndSpecialPackets)
{
    Format(2);
    Channels[0] = 10000;
    PROTOCOL_Init(1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    Advance(10 + 10 * 120);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 120u);
    for (size_t i = 0; i < 120; i++) {
        SCOPED_TRACE(i);
        const Bytes &d = p[i].data;
        EXPECT_EQ(Sum(d), 0);
        if (i % 10 == 9) {
            Bytes want(16, 0);
            want[0] = i % 20 == 19 ? 0xE9 : 0xE8;
            want[15] = (u8)(256 - want[0]);
            EXPECT_EQ(d, want);
            continue;
        }
        EXPECT_EQ(d[5], 0);
        EXPECT_EQ(d[7], 0);
        if (i < 98) {
            EXPECT_EQ(d[8], 128);  // centred in the start-up phase
            EXPECT_EQ(d[9], 0x06);
        } else if (i > 100) {
            EXPECT_EQ(d[8], 255);
            EXPECT_EQ(d[9], 0x02);
        }
    }
    // Flags of the seven auxiliary channels.
    for (int ch = 4; ch <= 10; ch++)
        Channels[ch] = 1;
    Advance(30);
    p = Packets(log.Take());
    const Bytes &d = p[0].data[0] == 0x20 ? p[0].data : p[1].data;
    EXPECT_EQ(d[9], 0x1F);
    EXPECT_EQ(d[13], 0x07);
}

// Data cycle with telemetry on: the packet, the receive window 3000 later,
// six more 1 ms listen steps. Packets starting E1 or E7 with a good checksum
// give VOLT1 from byte 13; others are ignored. Telemetry off: no window.
TEST_F(Hubsan, TelemetryInTheListenSteps)
{
    UseChips();
    Format(1);
    PROTOCOL_Init(1);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_TELEMETRYTYPE), TELEM_DEVO);
    Advance(10 + 30);
    auto t = log.Take();
    auto p = Packets(t);
    auto rx = Strobes(t, 0xC0);
    ASSERT_GE(p.size(), 3u);
    ASSERT_GE(rx.size(), 1u);
    EXPECT_EQ(rx[0], p[0].t + 3000);
    struct Case {
        Bytes packet;
        s32 volt;
    };
    Bytes bad = Reply({{0, 0xE1}, {13, 77}});
    bad[15]++;
    const Case cases[] = {
        {Reply({{0, 0xE1}, {13, 42}}), 42},
        {Reply({{0, 0xE7}, {13, 0x99}}), 0x99},
        {bad, 0},
        {Reply({{0, 0xE2}, {13, 11}}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packet[0] * 1000 + c.packet[13]);
        memset(&Telemetry, 0, sizeof(Telemetry));
        Inject(c.packet);
        Advance(20);
        EXPECT_EQ(EMU_RadioQueued(A7105), 0u);
        EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], c.volt);
        EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1) != 0, c.volt != 0);
    }
    Model.proto_opts[2] = 1;  // Off
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    log.Take();
    Advance(50);
    t = log.Take();
    EXPECT_TRUE(Strobes(t, 0xC0).empty());
    EXPECT_EQ(Packets(t).size(), 5u);
}

TEST_F(Hubsan, OptionsAndChannelCount)
{
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_NUMCHAN), 11);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_CURRENT_ID), 0);
    Model.proto_opts[1] = 0;
    EXPECT_EQ((const char *const *)HUBSAN_Cmds(PROTOCMD_GETOPTIONS), hubsan_opts);
    EXPECT_EQ(Model.proto_opts[1], 5885);
    Model.proto_opts[1] = 5700;
    HUBSAN_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[1], 5700);
    Format(2);
    EXPECT_EQ(HUBSAN_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
}

}  // namespace
