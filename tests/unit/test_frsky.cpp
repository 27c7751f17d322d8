// The FrSky protocols on the CC2500 (one-way, two-way, X), on the virtual
// clock at real rate (protocol delays in microseconds) over the emulated SPI
// bus: CRCs worked out by hand, packets, hop sequences, bind counts, cycle
// timing, telemetry decoding (from the built-in samples on the echoing bus
// and from packets injected into the chip model), X failsafe frames and the
// sequence numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "common.h"
#include "emu_clock.h"
#include "protocol/frsky_common.h"
#include "protocol/interface.h"
#include "radio.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<u8>;

struct TxPacket {
    unsigned us;
    Bytes data;
};

class Frsky : public ::testing::Test {
protected:
    SpiLogCapture log;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        EMU_ClockSetProtocolMicros(1);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[CC2500].port = 0xBBBBBBBB;
        Transmitter.module_enable[CC2500].pin = 0x2000;
        Model.num_channels = 8;
        Model.fixed_id = 0;
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        EMU_ClockSetProtocolMicros(0);
        EMU_RadioSetMode(EMU_RADIO_ECHO);
    }
    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    void Start(u8 protocol, bool bind = false)
    {
        Model.protocol = protocol;
        log.Take();
        PROTOCOL_Init(0);
        if (bind)
            PROTOCOL_Bind();
    }
    // FIFO bursts written to the CC2500 and the channel each went out on.
    struct Sent {
        unsigned us;
        u8 channr;
        Bytes data;
    };
    static std::vector<Sent> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<Sent> p;
        u8 channr = 0;
        for (auto &t : txns) {
            if (t.chip != "CC2500" || t.bytes.empty())
                continue;
            if (t.bytes.size() == 2 && t.bytes[0] == 0x0A)
                channr = t.bytes[1];
            if (t.bytes.size() > 1 && t.bytes[0] == 0x7F)
                p.push_back({t.ms, channr, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        }
        return p;
    }
    static u16 Le16(const Bytes &p, int i) { return (u16)(p[i] | p[i + 1] << 8); }
};

TEST(FrskyCrc, TheThreeCrcsAgainstHandWorkedValues)
{
    const u8 check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(FRSKY_Crc8(0x00, check, 9), 0xF4);  // CRC-8, polynomial 07
    const u8 one[] = {0x01};
    // 01: 83, C2, 61, B3, DA, 6D, B5, D9 shift by shift.
    EXPECT_EQ(FRSKY_Crc8Le(0x00, one, 1), 0xD9);
    const u8 id[] = {0x12, 0x34};
    EXPECT_EQ(FRSKY_Crc8Le(0x6B, id, 2), 0x69);
    const u8 two[] = {0x01, 0x02};
    EXPECT_EQ(FRSKYX_Crc(one, 1), 0x1189);
    EXPECT_EQ(FRSKYX_Crc(two, 2), 0xAB1A);
    EXPECT_EQ(FRSKYX_Crc(check, 9), 0x604A);
}

// ---- One-way ----------------------------------------------------------------------

TEST_F(Frsky, OneWayDataPacketsGroupsAndHops)
{
    Model.num_channels = 6;
    Channels[0] = 10000;  // 1536 + 2248 = 3784 = 0x0EC8
    Channels[4] = -10000;  // 2248 - 1536 = 712 = 0x02C8
    Start(PROTOCOL_FRSKY1WAY);
    Advance(10 + 6 * 9006 / 1000 + 1);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 6u);
    for (size_t i = 1; i < p.size(); i++)
        EXPECT_EQ(p[i].us - p[i - 1].us, 9006u);
    const u8 groups[] = {0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x0F};
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(p[i].data.size(), 15u);
        EXPECT_EQ(p[i].data[0], 0x0E);
        EXPECT_EQ(p[i].data[5], groups[i]) << i;
    }
    EXPECT_EQ(Le16(p[0].data, 6), 0x0EC8);
    EXPECT_EQ(Le16(p[0].data, 8), 2248);
    EXPECT_EQ(Le16(p[1].data, 6), 0x02C8);  // channel 5
    EXPECT_EQ(Le16(p[1].data, 10), 2248);   // channel 7 is past the six
    EXPECT_EQ(Le16(p[1].data, 12), 2248);
    // Seeds 0xAA, 28900, 674: channels (seed & 0xFF) % 50 = 20, 28, 12.
    EXPECT_EQ(Le16(p[0].data, 3), 170);
    EXPECT_EQ(p[0].channr, 20 * 5 + 6);
    EXPECT_EQ(Le16(p[1].data, 3), 28900);
    EXPECT_EQ(p[1].channr, 28 * 5 + 6);
    EXPECT_EQ(Le16(p[2].data, 3), 674);
    EXPECT_EQ(p[2].channr, 12 * 5 + 6);
    // The last byte: CRC-8 of bytes 0-13 from the ID's own reflected CRC.
    const u8 id[] = {p[0].data[2], p[0].data[1]};
    EXPECT_LT(p[0].data[2], 0x80);  // a 15-bit ID
    u8 idcrc = FRSKY_Crc8Le(0x6B, id, 2);
    for (auto &pk : p)
        EXPECT_EQ(pk.data[14], FRSKY_Crc8(idcrc, pk.data.data(), 14));
}

TEST_F(Frsky, OneWayValuesFarBelowTheRangeStayAtZero)
{
    Channels[0] = -15000;  // 2248 - 2304 would be negative
    Start(PROTOCOL_FRSKY1WAY);
    Advance(20);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(Le16(p[0].data, 6), 0);
}

TEST_F(Frsky, OneWayBindsWithTwoHundredPacketsOnChannelZero)
{
    Start(PROTOCOL_FRSKY1WAY, true);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    Advance(10 + 200 * 53460 / 1000 + 30);
    auto p = Packets(log.Take());
    int bind = 0;
    for (auto &pk : p)
        bind += pk.data[1] == 0x03 && pk.data[2] == 0x01;
    EXPECT_EQ(bind, 200);
    ASSERT_GE(p.size(), 202u);
    // Packet k: 0E 03 01 id, k*5, k*25 + 6, +11, +16, +21, +26, 0 0 0, crc8(93).
    const Bytes &b3 = p[3].data;
    EXPECT_EQ(Bytes(b3.begin() + 5, b3.begin() + 14),
              (Bytes{15, 81, 86, 91, 96, 101, 0, 0, 0}));
    EXPECT_EQ(b3[14], FRSKY_Crc8(0x93, b3.data(), 14));
    EXPECT_EQ(p[3].channr, 0);
    EXPECT_EQ(p[1].us - p[0].us, 53460u);
    EXPECT_EQ(p[200].data[5], 0x0F);  // data follows
    EXPECT_FALSE(PROTOCOL_Binding());
}

// ---- Two-way ------------------------------------------------------------------------

TEST_F(Frsky, TwoWayDataCycleChannelsAndValues)
{
    Model.num_channels = 6;
    Channels[0] = 10000;  // 2850 = 0xB22
    Channels[3] = -5000;  // 1950 = 0x79E
    Start(PROTOCOL_FRSKY2WAY);
    Advance(2 + 3 * 360 / 1000 + 1);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 6u);
    // Three packets 90, 90 apart, then 75 + 13 + 92 of receive window.
    EXPECT_EQ(p[1].us - p[0].us, 90u);
    EXPECT_EQ(p[2].us - p[1].us, 75u + 13 + 92);
    EXPECT_EQ(p[3].us - p[2].us, 90u);
    EXPECT_EQ(p[4].us - p[3].us, 90u);
    const Bytes &d = p[0].data;
    ASSERT_EQ(d.size(), 18u);
    EXPECT_EQ(Bytes(d.begin() + 3, d.begin() + 6), (Bytes{1, 0x00, 0x01}));  // counter 1
    // Low bytes 22 CA CA 9E, nibbles B 8 | 8 7; channels 7 and 8 at 2250.
    EXPECT_EQ(Bytes(d.begin() + 6, d.begin() + 12), (Bytes{0x22, 0xCA, 0xCA, 0x9E, 0x8B, 0x78}));
    EXPECT_EQ(Bytes(d.begin() + 12, d.end()), (Bytes{0xCA, 0xCA, 0xCA, 0xCA, 0x88, 0x88}));
    // Channels: get_chan_num(counter % 47) = counter x 30 mod 235 (+1 at 3).
    EXPECT_EQ(p[0].channr, 30);
    EXPECT_EQ(p[1].channr, 60);
    // The receive window takes counter 3; the next packet has counter 4.
    EXPECT_EQ(p[2].channr, 120);
    EXPECT_EQ(p[2].data[3], 4);
}

TEST_F(Frsky, TwoWayBindPacketsAndTheirCount)
{
    Start(PROTOCOL_FRSKY2WAY, true);
    Advance(2);
    auto p = Packets(log.Take());
    int bind = 0;
    for (auto &pk : p)
        bind += pk.data[1] == 0x03 && pk.data[2] == 0x01;
    EXPECT_EQ(bind, 10);
    // Bind packet 1: k = 5, channels get_chan_num(5..9) = 150 180 210 5 35.
    EXPECT_EQ(Bytes(p[1].data.begin() + 5, p[1].data.end()),
              (Bytes{5, 150, 180, 210, 5, 35, 0, 0, 0, 0, 0, 0, 0x01}));
    // Bind packet 0 carries get_chan_num(3) = 91 (90 + 1).
    EXPECT_EQ(p[0].data[9], 91);
    EXPECT_FALSE(PROTOCOL_Binding());
}

TEST_F(Frsky, TwoWayTelemetryPacketRules)
{
    Start(PROTOCOL_FRSKY2WAY);
    Advance(1);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 1u);
    const u8 lo = p[0].data[1], hi = p[0].data[2];
    Model.proto_opts[3] = 10;  // AD2GAIN
    struct Case {
        const char *name;
        Bytes pkt;
        bool accepted;
    } cases[] = {
        {"good", {8, lo, hi, 100, 50, 77, 0, 0, 0, 0xEC, 0x80 | 55}, true},
        {"last byte without bit 7", {8, lo, hi, 100, 50, 77, 0, 0, 0, 0xEC, 55}, false},
        {"length does not match", {9, lo, hi, 100, 50, 77, 0, 0, 0, 0xEC, 0x80 | 55}, false},
        {"other transmitter", {8, (u8)(lo + 1), hi, 100, 50, 77, 0, 0, 0, 0xEC, 0x80 | 55}, false},
        {"length byte too small", {4, lo, hi, 100, 50, 0x80}, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEST_ClearTelemetry();
        FRSKY2WAY_ParseTelemetry(c.pkt.data(), (int)c.pkt.size());
        EXPECT_EQ((bool)TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 520);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 50 * 10 * 132 / 1000);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 77);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 55);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -20 / 2 - 70);
        }
    }
    // More than 39 bytes is never read.
    std::vector<u8> big(40, 0);
    big[0] = 37;
    big[1] = lo;
    big[2] = hi;
    big[39] = 0x80;
    TEST_ClearTelemetry();
    FRSKY2WAY_ParseTelemetry(big.data(), 40);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1));
}

TEST_F(Frsky, TwoWaySampleTelemetryOnTheEchoingBus)
{
    Start(PROTOCOL_FRSKY2WAY);
    // Samples: volt1 96, 95, 94, 93 (x 5.2), RSSI 90, 88, 92, 85, in turn.
    std::vector<std::pair<s32, s32>> seen;
    for (int i = 0; i < 6; i++) {
        Advance(1);
        seen.push_back({Telemetry.value[TELEM_FRSKY_VOLT1], Telemetry.value[TELEM_FRSKY_RSSI]});
    }
    const std::vector<std::pair<s32, s32>> samples = {{499, 90}, {494, 88}, {488, 92}, {483, 85}};
    for (auto &v : seen)
        EXPECT_NE(std::find(samples.begin(), samples.end(), v), samples.end())
            << v.first << " " << v.second;
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));
}

TEST_F(Frsky, TwoWayTelemetryFromTheChipModel)
{
    // The receive window is 105 us at real rate, shorter than the reply's air
    // time; with the emulator's millisecond counting it takes the reply.
    EMU_ClockSetProtocolMicros(0);
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_FRSKY2WAY);
    Advance(200);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 1u);
    // Nine bytes as sent by the receiver; the chip appends RSSI and LQI.
    const u8 rx[] = {8, p[0].data[1], p[0].data[2], 120, 0, 61, 0, 0, 0};
    ASSERT_EQ(EMU_RadioInject(CC2500, rx, sizeof(rx)), EMU_RADIO_QUEUED);
    Advance(400);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 120 * 52 / 10);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 61);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LRSSI));
}

// ---- X ------------------------------------------------------------------------------

// The twelve-bit values of a frame's eight slots.
// X calibrates 48 channels (900 us of chip wait each) before its first
// frame.
constexpr unsigned X_CAL_MS = 44;

static std::vector<u16> Slots(const Bytes &d)
{
    std::vector<u16> v;
    for (int i = 0; i < 4; i++) {
        v.push_back((u16)(d[9 + 3 * i] | (d[10 + 3 * i] & 0x0F) << 8));
        v.push_back((u16)((d[10 + 3 * i] >> 4) | d[11 + 3 * i] << 4));
    }
    return v;
}

TEST_F(Frsky, XCalibratesThenHopsWithItsSkip)
{
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 3);
    auto txns = log.Take();
    int scal = 0;
    for (auto &t : txns)
        scal += t.chip == "CC2500" && t.bytes == Bytes{0x33};
    EXPECT_EQ(scal, 48);  // 47 hop channels and channel 0
    auto p = Packets(txns);
    ASSERT_GE(p.size(), 20u);
    const Bytes &d = p[0].data;
    ASSERT_EQ(d.size(), 30u);
    // chanskip from byte 4 (ctr << 6 | channel) and byte 5 (counter_rst).
    u8 ctr = d[4] >> 6, rst = d[5];
    u8 skip = (u8)(ctr + 4 * rst);
    EXPECT_GT(skip, 0);
    EXPECT_LT(skip, 47);
    u8 ch = 0;
    for (size_t i = 0; i < 20; i++) {
        EXPECT_EQ(p[i].data[4] & 0x3F, ch) << i;
        // hop_data: (2 - 25 k) mod 235
        EXPECT_EQ(p[i].channr, ((2 - 25 * ch) % 235 + 235) % 235) << i;
        ch = (u8)((ch + skip) % 47);
        if (i > 0) {
            EXPECT_EQ(p[i].us - p[i - 1].us, 55u + 2 + 30 + 3);
        }
    }
    // CRC over bytes 3 .. 27, high byte first in 28-29.
    u16 crc = FRSKYX_Crc(&d[3], 25);
    EXPECT_EQ(d[28], crc >> 8);
    EXPECT_EQ(d[29], crc & 0xFF);
}

TEST_F(Frsky, XChannelBanksValuesAndRssiChannel)
{
    Channels[0] = 10000;  // 751 + 1024 = 1775
    Channels[1] = -20000;  // held at 1
    Model.proto_opts[4] = 1;  // RSSIChan LastChan
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 2);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 3u);
    auto a = Slots(p[0].data), b = Slots(p[1].data);
    EXPECT_EQ(a[0], 1775);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[2], 1024);
    // The eighth channel carries the RSSI x 21 (RSSI of the first sample, 70,
    // arrives after the first frame).
    EXPECT_EQ(Slots(p[2].data)[7], 70 * 21);
    // Upper bank: eight channels only, so it repeats the lower one + 0x800.
    EXPECT_EQ(b[0], 0x800 + 1775);
    EXPECT_EQ(b[2], 0x800 + 1024);
    // Fewer channels: the unused ones are 0x400 below and 0xC00 above.
    PROTOCOL_DeInit();
    Model.num_channels = 4;
    Model.proto_opts[4] = 0;
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 2);
    p = Packets(log.Take());
    a = Slots(p[0].data);
    b = Slots(p[1].data);
    EXPECT_EQ(a[5], 0x400);
    EXPECT_EQ(b[1], 0x800 + 1);  // channel 10 repeats channel 2
    EXPECT_EQ(b[5], 0xC00);
}

TEST_F(Frsky, XFailsafeTransferAfterSixtyFourFrames)
{
    Model.num_channels = 4;
    Model.limits[1].flags = CH_FAILSAFE_EN;
    Model.limits[1].failsafe = 50;  // 5000 -> 375 + 1024 = 1399
    Model.proto_opts[0] = 0;        // Hold
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 10);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 70u);
    size_t first = 0;
    while (first < p.size() && p[first].data[7] == 0)
        first++;
    ASSERT_LT(first + 4, p.size());
    EXPECT_EQ(first, 64u);  // the 65th frame, a lower-bank one
    // One channel a frame, the flag 0x10 | 2 x slot.
    const u8 flags[] = {0x10, 0x12, 0x14, 0x16};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(p[first + k].data[7], flags[k]) << k;
    EXPECT_EQ(p[first + 4].data[7], 0);
    EXPECT_EQ(Slots(p[first].data)[0], 0x7FF);      // channel 1: Hold, no failsafe
    EXPECT_EQ(Slots(p[first + 1].data)[1], 1399);   // channel 2's failsafe
    // With Failsafe "RX" no transfer starts.
    PROTOCOL_DeInit();
    Model.proto_opts[0] = 2;
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 10);
    for (auto &pk : Packets(log.Take()))
        EXPECT_EQ(pk.data[7], 0);
}

TEST_F(Frsky, XSequenceNumbersFollowTheReceiver)
{
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 2);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 4u);
    // Start: tx 8 (nothing sent yet), rx 0. Sample 0 says 8 (reset): rx 8, tx 0,
    // advanced to 1. Sample 1 says 0, matching rx & 3: rx 1; tx 2.
    EXPECT_EQ(p[0].data[21], 0x08);
    EXPECT_EQ(p[1].data[21], 0x81);
    EXPECT_EQ(p[2].data[21], 0x12);
    // The odd samples carry a voltage: byte 4 = 48 + k / 2, times 10.
    s32 v = Telemetry.value[TELEM_FRSKY_VOLT1];
    EXPECT_EQ(v % 10, 0);
    EXPECT_GE(v, 480);
    EXPECT_LE(v, 570);
}

TEST_F(Frsky, XTelemetryFromTheChipModelAndItsChecks)
{
    // As for two-way: the 30 us window at real rate is shorter than the
    // reply's air time, so the emulator's millisecond counting is used.
    EMU_ClockSetProtocolMicros(0);
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_FRSKYX);
    Advance(X_CAL_MS + 300);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 1u);
    Bytes rx = {0x0E, p[0].data[1], p[0].data[2], 0x00, 0x80 | 42, 0x08, 0, 0, 0, 0, 0, 0, 0};
    u16 crc = FRSKYX_Crc(&rx[3], 10);
    rx.push_back((u8)(crc >> 8));
    rx.push_back((u8)(crc & 0xFF));
    rx.push_back(0xEC);  // link RSSI -10 / 2 - 70
    rx.push_back(77);
    ASSERT_EQ(EMU_RadioInject(CC2500, rx.data(), (unsigned)rx.size()), EMU_RADIO_QUEUED);
    Advance(300);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 42);
    p = Packets(log.Take());
    ASSERT_GE(p.size(), 2u);
    // The receiver's reset (8) resets the exchange: later frames carry rx 8.
    EXPECT_EQ(p.back().data[21] >> 4, 8);
    // Direct checks: a bad CRC and a short packet are ignored.
    TEST_ClearTelemetry();
    rx[13] ^= 1;
    FRSKYX_CheckTelemetry(rx.data(), (int)rx.size());
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
    rx[13] ^= 1;
    FRSKYX_CheckTelemetry(rx.data(), 16);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
    FRSKYX_CheckTelemetry(rx.data(), 17);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
}

TEST_F(Frsky, XBindPacketsOnChannelZero)
{
    Start(PROTOCOL_FRSKYX, true);  // starts, then starts again to bind
    Advance(2 * X_CAL_MS + 6);
    auto p = Packets(log.Take());
    int bind = 0;
    for (auto &pk : p)
        bind += pk.data[1] == 0x03 && pk.data[2] == 0x01;
    EXPECT_EQ(bind, 50);
    const Bytes &b = p[1].data;
    // k = 5: hop_data[5..9] = (2 - 125) mod 235 = 112, 87, 62, 37, 12.
    EXPECT_EQ(Bytes(b.begin() + 5, b.begin() + 13), (Bytes{5, 112, 87, 62, 37, 12, 0x02, 0x10}));
    EXPECT_EQ(p[1].channr, 0);
    u16 crc = FRSKYX_Crc(&b[3], 25);
    EXPECT_EQ(b[28], crc >> 8);
    EXPECT_EQ(b[29], crc & 0xFF);
    EXPECT_FALSE(PROTOCOL_Binding());
}

}  // namespace
