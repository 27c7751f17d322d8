// AFHDS-2A on the A7105, on the virtual clock at real rate: identities and
// hop lists worked out by hand (see below) for two IDs, the 3850 us cycle,
// the packet types and their schedule, channel bounds and the LQI slot,
// and, over the A7105 model with the receiver's packets injected, the bind
// handshake, the settings request and telemetry.
//
// Expected identities, computed outside the firmware from the LFSR of the
// support library (seed 0x7649ECA9, the serial number AA BB CC DD EE FF 11
// 22 33 44 55 66 the board reports without a transmitter ID, the fixed ID,
// four zero steps, the four ID bytes with steps 0..3, four zero steps) and
// the LCG hop selection:
//   no fixed ID:  txid FD 25 F9 71, seed 0xBF2DCE91 (odd: even channels)
//   0x12345678:   txid 43 C7 DB 28, seed 0x29A6735D
#include "a7105_fixture.h"

namespace {

const Bytes hops_none = {28, 128, 30, 114, 94, 144, 120, 18, 150, 118, 26, 76, 62, 78, 138, 164};
const Bytes hops_12345678 = {120, 150, 108, 72, 94, 110, 12, 148, 86, 60, 144, 154, 130, 84, 82, 18};

enum { CYCLE_US = 3850 };

class Afhds2a : public A7105Fixture {
protected:
    void SetUp() override
    {
        A7105Fixture::SetUp();
        Model.protocol = PROTOCOL_AFHDS2A;
    }
    // Data packets of a start without binding, `n` of them.
    std::vector<A7105Tx> Run(unsigned n)
    {
        PROTOCOL_Init(1);
        Advance((50000 + CYCLE_US * (n - 1)) / 1000 + 1);
        auto p = Packets(log.Take());
        return p;
    }
    // Receiver packet: first byte, the IDs, then 4-byte records.
    static Bytes RxPacket(u8 first, const std::vector<Bytes> &records)
    {
        Bytes b = {first, 1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44};
        for (const Bytes &r : records)
            b.insert(b.end(), r.begin(), r.end());
        b.resize(37, 0xFF);
        return b;
    }
};

TEST_F(Afhds2a, IdentityHopListAndCycle)
{
    struct Case {
        u32 fixed_id;
        Bytes txid, hops;
    };
    const Case cases[] = {
        {0, {0xFD, 0x25, 0xF9, 0x71}, hops_none},
        {0x12345678, {0x43, 0xC7, 0xDB, 0x28}, hops_12345678},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        Model.fixed_id = c.fixed_id;
        Model.proto_opts[3] = 0x0102;  // RX ID
        Model.proto_opts[4] = -2;      // RX ID2: FF FE
        log.Take();
        const u64 start = EMU_ClockMicros();
        testing::internal::CaptureStdout();
        PROTOCOL_Init(1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Manufacturer id: AABBCCDDEEFF112233445566\r\n"), std::string::npos) << out;
        Advance((50000 + CYCLE_US * 17) / 1000 + 1);
        auto t = log.Take();
        auto p = Packets(t);
        ASSERT_EQ(p.size(), 18u);
        auto rx = Strobes(t, 0xC0);
        ASSERT_GE(rx.size(), 17u);
        for (size_t i = 0; i < p.size(); i++) {
            SCOPED_TRACE(i);
            ASSERT_EQ(p[i].data.size(), 38u);
            EXPECT_EQ(p[i].t, start + 50000 + CYCLE_US * i);
            EXPECT_EQ(p[i].ch, c.hops[i % 16]);
            EXPECT_EQ(Bytes(p[i].data.begin() + 1, p[i].data.begin() + 5), c.txid);
            EXPECT_EQ(Bytes(p[i].data.begin() + 5, p[i].data.begin() + 9), (Bytes{0x01, 0x02, 0xFF, 0xFE}));
            EXPECT_EQ(p[i].data[37], 0);
            // The receive window opens 1700 after the packet.
            if (i < rx.size()) {
                EXPECT_EQ(rx[i], p[i].t + 1700);
            }
            // Sticks, then settings (packet count 0 is a multiple of 1313).
            EXPECT_EQ(p[i].data[0], i == 1 ? 0xAA : 0x58);
        }
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
    }
}

// Slot value 1500 + v, v = value x 500 / 10000: +120 % gives 2100, from
// +125.2 % on 2125, -125.2 % and below 875. Slots the model does not send
// are 1500; a count past 14 reads 12 channels and fills the last two
// slots with 1500.
TEST_F(Afhds2a, SticksSlotsAndBounds)
{
    const s32 in[12] = {12000, 13000, -13000, 10000, -10000, 0, 12519, 12520, -12520, -12519, 1, -1};
    const u16 want[14] = {2100, 2125, 875, 2000, 1000, 1500, 2125, 2125, 875, 875, 1500, 1500, 1500, 1500};
    for (int i = 0; i < 12; i++)
        Channels[i] = in[i];
    for (int n : {14, 20, 255}) {
        SCOPED_TRACE(n);
        Model.num_channels = (u8)n;
        auto p = Run(1);
        ASSERT_EQ(p.size(), 1u);
        for (int ch = 0; ch < 14; ch++)
            EXPECT_EQ(Le(p[0].data, 9 + 2 * ch), want[ch]) << "slot " << ch;
    }
    Model.num_channels = 3;
    auto p = Run(1);
    for (int ch = 0; ch < 14; ch++)
        EXPECT_EQ(Le(p[0].data, 9 + 2 * ch), ch < 3 ? want[ch] : 1500) << "slot " << ch;
}

// "LQI output" Ch5..Ch12 puts 1000 + 10 x LQI into slot 4..11, with the LQI
// clamped to 0..100 (a receiver reporting an error count above 100 makes
// it negative).
TEST_F(Afhds2a, LqiSlotIsClamped)
{
    Model.num_channels = 12;
    Channels[4] = 10000;
    Channels[11] = 10000;
    struct Case {
        int option;
        s32 lqi;
        int slot;
        u16 value;
    };
    const Case cases[] = {
        {1, 37, 4, 1370}, {8, 37, 11, 1370}, {1, -155, 4, 1000}, {1, 150, 4, 2000}, {1, 0, 4, 1000},
        {1, 100, 4, 2000}, {0, 37, 4, 2000},  // None: the channel itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option * 1000 + c.lqi);
        Model.proto_opts[2] = (s16)c.option;
        PROTOCOL_Init(1);  // (clears the telemetry record)
        Telemetry.value[TELEM_FRSKY_LQI] = c.lqi;
        Advance(51);
        auto p = Packets(log.Take());
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(Le(p[0].data, 9 + 2 * c.slot), c.value);
        EXPECT_EQ(Le(p[0].data, 9 + 2 * (c.slot == 4 ? 11 : 4)), 2000);  // the other stays a channel
    }
}

TEST_F(Afhds2a, SettingsAndFailsafePacketsAndTheirSchedule)
{
    Model.num_channels = 4;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;  // 1000
    Model.limits[2].flags = CH_FAILSAFE_EN | CH_REVERSE;
    Model.limits[2].failsafe = 27;  // 1635
    Model.limits[5].flags = CH_FAILSAFE_EN;  // beyond the count: FF FF
    Model.limits[5].failsafe = 10;
    Model.proto_opts[0] = 3;    // PPM/SBUS
    Model.proto_opts[1] = 0;    // never set: sent as 50
    auto p = Run(1572);
    ASSERT_EQ(p.size(), 1572u);
    for (size_t i = 0; i < p.size(); i++) {
        u8 want = (i == 1 || i == 1314) ? 0xAA : i == 1570 ? 0x56 : 0x58;
        ASSERT_EQ(p[i].data[0], want) << i;
    }
    Bytes s(p[1].data.begin() + 9, p[1].data.end());
    Bytes want_s = {0xFD, 0xFF, 50, 0, 1, 0};
    want_s.resize(29, 0xFF);
    want_s[18 - 9] = 0x05;
    want_s[19 - 9] = 0xDC;
    want_s[20 - 9] = 0x05;
    want_s[21 - 9] = 0xDD;
    want_s[28] = 0;  // byte 37
    EXPECT_EQ(s, want_s);
    Bytes f(p[1570].data.begin() + 9, p[1570].data.end() - 1);
    Bytes want_f(28, 0xFF);
    want_f[0] = 0xE8;  // 1000
    want_f[1] = 0x03;
    want_f[4] = 0x63;  // 1635
    want_f[5] = 0x06;
    EXPECT_EQ(f, want_f);
    // PWM/IBUS at 400 Hz; 0x190 = 400.
    Model.proto_opts[0] = 0;
    Model.proto_opts[1] = 400;
    p = Run(2);
    EXPECT_EQ(Bytes(p[1].data.begin() + 9, p[1].data.begin() + 15), (Bytes{0xFD, 0xFF, 0x90, 0x01, 0, 0}));
    EXPECT_EQ(p[1].data[21], 0xDE);
}

TEST_F(Afhds2a, CommandAnswersAndServoHzCorrection)
{
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_NUMCHAN), 12);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 8);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_TELEMETRYTYPE), TELEM_FRSKY);
    Model.fixed_id = 4321;
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_CURRENT_ID), 4321);
    for (s16 hz : {0, 49, 401, -5}) {
        Model.proto_opts[1] = hz;
        EXPECT_EQ((const char *const *)AFHDS2A_Cmds(PROTOCMD_GETOPTIONS), afhds2a_opts);
        EXPECT_EQ(Model.proto_opts[1], 50) << hz;
    }
    for (s16 hz : {50, 235, 400}) {
        Model.proto_opts[1] = hz;
        AFHDS2A_Cmds(PROTOCMD_GETOPTIONS);
        EXPECT_EQ(Model.proto_opts[1], hz);
    }
}

// ---- Over the chip model, with the receiver's answers ---------------------------

// Bind: BIND1..BIND3 (first byte BB, BC, BC) on channels 140 and 13 in turn,
// each followed by a receive window, until the receiver answers BC with
// byte 9 = 1; its ID (bytes 5-8) goes into the RX ID options and four
// packets of the last bind state carry it; then data on the hop list from
// its second entry, and the bind box closes.
TEST_F(Afhds2a, BindHandshakeLearnsTheReceiverId)
{
    UseChips();
    Model.fixed_id = 0x12345678;
    PROTOCOL_Init(1);
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    Advance(50 + 10 * CYCLE_US / 1000);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 9u);
    const u8 first[3] = {0xBB, 0xBC, 0xBC}, nine[3] = {1, 0, 1};
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        const Bytes &d = p[i].data;
        EXPECT_EQ(p[i].ch, i % 2 ? 13 : 140);
        EXPECT_EQ(d[0], first[i % 3]);
        EXPECT_EQ(Bytes(d.begin() + 1, d.begin() + 5), (Bytes{0x43, 0xC7, 0xDB, 0x28}));
        EXPECT_EQ(Bytes(d.begin() + 5, d.begin() + 9), Bytes(4, 0xFF));
        EXPECT_EQ(d[9], nine[i % 3]);
        EXPECT_EQ(d[10], 0);
        EXPECT_EQ(Bytes(d.begin() + 11, d.begin() + 27), hops_12345678);
        Bytes tail(10, 0xFF);
        if (i % 3) {
            tail[0] = 0x01;
            tail[1] = 0x80;
        }
        EXPECT_EQ(Bytes(d.begin() + 27, d.begin() + 37), tail);
        EXPECT_EQ(d[37], 0);
    }
    // Answers the transmitter ignores: another first byte; BC without the
    // bind mark (its ID is kept, the handshake goes on).
    Inject(RxPacket(0xBD, {}));
    Advance(3 * CYCLE_US / 1000);
    EXPECT_EQ(Model.proto_opts[3], 0);
    Bytes answer = RxPacket(0xBC, {});
    answer[9] = 2;
    Inject(answer);
    Advance(3 * CYCLE_US / 1000);
    EXPECT_EQ(Model.proto_opts[3], 0x1122);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    p = Packets(log.Take());
    for (auto &x : p)
        EXPECT_EQ(Bytes(x.data.begin() + 5, x.data.begin() + 9), Bytes(4, 0xFF));
    // The answer.
    answer = RxPacket(0xBC, {});
    answer[5] = 0xA1;
    answer[6] = 0xB2;
    answer[7] = 0xC3;
    answer[8] = 0xD4;
    answer[9] = 1;
    Inject(answer);
    Advance(12 * CYCLE_US / 1000);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(Model.proto_opts[3], (s16)0xA1B2);
    EXPECT_EQ(Model.proto_opts[4], (s16)0xC3D4);
    p = Packets(log.Take());
    size_t k = 0;
    while (k < p.size() && p[k].data[5] != 0xA1)
        k++;
    ASSERT_LE(k + 8, p.size());
    for (size_t i = k; i < k + 4; i++) {
        SCOPED_TRACE(i);
        const Bytes &d = p[i].data;
        EXPECT_EQ(d[0], 0xBC);
        EXPECT_EQ(Bytes(d.begin() + 5, d.begin() + 9), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
        EXPECT_EQ(d[9], 2);
        EXPECT_EQ(Bytes(d.begin() + 11, d.begin() + 27), Bytes(16, 0xFF));
        EXPECT_EQ(d[27], 0x01);
        EXPECT_EQ(d[28], 0x80);
        EXPECT_EQ(p[i].t - p[i - 1].t, (unsigned)CYCLE_US);
    }
    // Data from hop entry 1: sticks, then settings.
    EXPECT_EQ(p[k + 4].data[0], 0x58);
    EXPECT_EQ(p[k + 5].data[0], 0xAA);
    for (size_t i = k + 4; i < p.size(); i++) {
        EXPECT_EQ(p[i].ch, hops_12345678[(i - k - 3) % 16]) << i;
        EXPECT_EQ(Bytes(p[i].data.begin() + 5, p[i].data.begin() + 9), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
    }
    // A later start without binding uses the stored receiver ID (the stop's
    // and the start's chip resets and the calibrations take 2.3 ms).
    PROTOCOL_Init(1);
    Advance(53);
    p = Packets(log.Take());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Bytes(p[0].data.begin() + 5, p[0].data.begin() + 9), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
}

// Telemetry from the receive windows: seven records from byte 9; RSSI,
// LQI = 100 - value, VOLT1 from instance 0, VOLT2 from a second voltage
// record with a nonzero instance. A packet is read once (the next window
// without one leaves the values alone); a first byte other than AA is
// ignored; FC as the first record asks for settings.
TEST_F(Afhds2a, TelemetryAndSettingsRequestFromTheReceiver)
{
    UseChips();
    Model.proto_opts[2] = 1;  // LQI on Ch5
    Model.num_channels = 8;
    PROTOCOL_Init(1);
    Advance(50 + 20 * CYCLE_US / 1000);  // past the scheduled settings packet
    log.Take();
    Inject(RxPacket(0xAA, {{0x00, 0x00, 0xE8, 0x03}, {0xFC, 0x00, 0x4B, 0x00}, {0x00, 0x01, 0x2C, 0x01},
                           {0xFE, 0x00, 0x0A, 0x00}, {0x00, 0x02, 0x99, 0x00}}));
    Advance(3 * CYCLE_US / 1000);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 1000);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 75);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 300);  // the third voltage record is not read
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 90);
    for (int v : {TELEM_FRSKY_VOLT1, TELEM_FRSKY_VOLT2, TELEM_FRSKY_RSSI, TELEM_FRSKY_LQI})
        EXPECT_TRUE(TELEMETRY_IsUpdated(v)) << v;
    Advance(2 * CYCLE_US / 1000);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(Le(p.back().data, 9 + 2 * 4), 1900);  // LQI 90 in slot 4
    for (auto &x : p)
        EXPECT_EQ(x.data[0], 0x58);
    // Read once: later windows bring nothing.
    memset(&Telemetry, 0, sizeof(Telemetry));
    Advance(5 * CYCLE_US / 1000);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(0xff));
    // Not a telemetry packet.
    Inject(RxPacket(0x55, {{0x00, 0x00, 0xE8, 0x03}}));
    Advance(3 * CYCLE_US / 1000);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
    // The settings request: one settings packet follows, then sticks again.
    log.Take();
    Inject(RxPacket(0xAA, {{0xFC, 0x00, 0x00, 0x00}}));
    Advance(6 * CYCLE_US / 1000);
    p = Packets(log.Take());
    int settings = 0;
    for (auto &x : p)
        settings += x.data[0] == 0xAA && x.data[9] == 0xFD;
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(p.back().data[0], 0x58);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0);  // a request carries no telemetry
}

}  // namespace
